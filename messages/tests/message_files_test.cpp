// The message files and phrasebin.ini of the output folder work together.
#include "MessageLib.h"
#include "win/winshim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {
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
