// The message files and phrasebin.ini of the output folder work together.
#include "MessageLib.h"
#include "win/winshim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Reads a message source as the compiler does: NUMBER<TAB>TEXT lines with
// \n, \t and \\ escapes; '#' lines and blank lines are skipped.
std::map<int32_t, std::string> readSource(const std::string& path) {
  std::map<int32_t, std::string> texts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string text;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else {
        text += line[i];
      }
    }
    texts[std::stoi(line.substr(0, tab))] = text;
  }
  return texts;
}

int g_boxes = 0;
int countBox(const char*, const char*, unsigned) {
  ++g_boxes;
  return IDNO;
}
}  // namespace

TEST(MessageFiles, EveryLanguageOpensWithItsVersionAndFont) {
  ::setenv("MSGLIBINI", MSG_INI, 1);
  winSetBoxAnswerer(countBox);
  MessageLib lib;
  std::stringstream languages(MSG_LANGUAGES);
  std::string code;
  while (std::getline(languages, code, ',')) {
    SCOPED_TRACE(code);
    EXPECT_EQ(1, lib.ValidateLanguageCode(code.c_str()));
    ASSERT_EQ(1, lib.SetLanguage(code.c_str()));
    EXPECT_EQ(MSG_VERSION, lib.GetFileVersion());
  }
  for (const char* c : {"ENU", "FRA", "ESP", "ESM", "PTB", "DEU", "NLD", "KOR", "JPN", "CHS", "CHT"})
    EXPECT_NE("", lib.GetLanguageFont(c).Str()) << c;
  EXPECT_EQ(0, g_boxes);
  winSetBoxAnswerer(nullptr);
}

// Switching the language back and forth gives every text of the language
// switched to, as its source has it.
TEST(MessageFiles, SwitchingLanguageGivesEveryTextOfTheNewLanguage) {
  ::setenv("MSGLIBINI", MSG_INI, 1);
  winSetBoxAnswerer(countBox);
  g_boxes = 0;
  MessageLib lib;
  std::stringstream languages(MSG_LANGUAGES);
  std::string code;
  std::vector<std::string> codes;
  while (std::getline(languages, code, ',')) codes.push_back(code);
  ASSERT_GE(codes.size(), 2u);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& c : codes) {
      SCOPED_TRACE(c);
      const auto texts = readSource(std::string(MSG_SOURCE_DIR) + "/" + c + ".txt");
      ASSERT_FALSE(texts.empty());
      ASSERT_EQ(1, lib.SetLanguage(c.c_str()));
      for (const auto& [number, text] : texts)
        ASSERT_EQ(text, lib.FetchMessage(number).Str()) << number;
    }
  }
  EXPECT_EQ(0, g_boxes);
  winSetBoxAnswerer(nullptr);
}
