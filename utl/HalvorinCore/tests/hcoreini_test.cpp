#include "hcoreini.h"
#include "files/within.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
class IniFixture : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void SetUp() override {
    char pattern[] = "/tmp/initestXXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

const char kIni[] =
    "; comment before any section\n"
    "[Other]\n"
    "alpha=other\n"
    "[Language Files]\n"
    "alpha=v\n"
    "bravo = v\n"
    "charlie v\n"
    "delta\t=\tv\n"
    "echo =  a  b\t\tc \n"
    "fox = a=b\n"
    "; golf=commented\n"
    "hotel =\n"
    "ENU=english.msg\n"
    "  [Indented]\n"
    "juliet=hidden\n"
    "[Next]\n"
    "india=after\n"
    "num=42\n"
    "word=abc\n";
}  // namespace

TEST_F(IniFixture, Lookups) {
  HCOREIniFile ini(write("a.ini", kIni));
  struct Case { const char* section; const char* key; const char* expect; } cases[] = {
      {"Language Files", "alpha", "v"},
      {"Language Files", "bravo", "v"},
      {"Language Files", "charlie", "v"},
      {"Language Files", "delta", "v"},
      {"Language Files", "echo", "a b c"},
      {"Language Files", "fox", "a b"},
      {"Language Files", "golf", "default"},
      {"Language Files", "hotel", "default"},
      {"Language Files", "ENU", "english.msg"},
      {"language files", "enu", "english.msg"},
      {"Language Files", "EN", "english.msg"},     // a name matches the names it begins
      {"Language Files", "ENUX", "english.msg"},   // and the names that begin it
      {"Language", "ENU", "english.msg"},
      {"Other", "alpha", "other"},
      {"Language Files", "india", "default"},      // a "[" token ends the section
      {"Language Files", "juliet", "default"},
      {"Indented", "juliet", "default"},           // but starts one only in the first column
      {"Next", "india", "after"},
      {"Language Files", "", "default"},           // an empty name matches nothing
      {"", "alpha", "default"},
      {"Missing", "alpha", "default"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expect, ini.GetString(c.section, c.key, "default").Str()) << c.section << "/" << c.key;
  // A missing key, then a present one: each lookup starts from the top.
  EXPECT_EQ("default", ini.GetString("Next", "zulu", "default").Str());
  EXPECT_EQ("after", ini.GetString("Next", "india", "default").Str());
}

TEST_F(IniFixture, GetInt) {
  HCOREIniFile ini(write("a.ini", kIni));
  EXPECT_EQ(42, ini.GetInt("Next", "num", 7));
  EXPECT_EQ(0, ini.GetInt("Next", "word", 7));
  EXPECT_EQ(7, ini.GetInt("Next", "none", 7));
}

TEST_F(IniFixture, WindowsLineEndingsLongLinesAndMissingFiles) {
  HCOREIniFile crlf(write("crlf.ini", "[Language Files]\r\nENU=enu.msg\r\nFRA = fra.msg \r\n"));
  EXPECT_EQ("enu.msg", crlf.GetString("Language Files", "ENU", "").Str());
  EXPECT_EQ("fra.msg", crlf.GetString("Language Files", "FRA", "").Str());

  HCOREIniFile longLine(write("long.ini", "[S]\nlong=" + std::string(300, 'x') + "\nafter=found\n"));
  EXPECT_EQ("found", longLine.GetString("S", "after", "").Str());
  EXPECT_EQ(254u - 5u, longLine.GetString("S", "long", "").Length());

  HCOREIniFile missing(dir_ + "/none.ini");
  EXPECT_EQ("d", missing.GetString("S", "k", "d").Str());
  EXPECT_EQ(3, missing.GetInt("S", "k", 3));
}

TEST_F(IniFixture, ByteOrderMarkBeforeTheFirstSection) {
  // A file saved by an editor that puts a byte-order mark first: the first
  // section is found, and a mark anywhere else stays part of its line.
  HCOREIniFile marked(write("bom.ini", "\xEF\xBB\xBF[Language Files]\r\nENU=enu.msg\r\n[Fonts]\r\n"
                                       "\xEF\xBB\xBFkey=v\r\n"));
  EXPECT_EQ("enu.msg", marked.GetString("Language Files", "ENU", "").Str());
  EXPECT_EQ("enu.msg", marked.GetString("Language Files", "ENU", "").Str());  // read again
  EXPECT_EQ("d", marked.GetString("Fonts", "key", "d").Str());

  HCOREIniFile markedKey(write("bomkey.ini", "\xEF\xBB\xBF" "ENU=x\n[S]\nk=v\n"));
  EXPECT_EQ("v", markedKey.GetString("S", "k", "").Str());
}

// A folder, a pipe or a device where the ini file was expected is never
// waited on nor read: every lookup gives its default at once.
TEST_F(IniFixture, WhatIsNoIniFileGivesTheDefaults) {
  const std::string pipe = dir_ + "/pipe.ini";
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
  for (const std::string& path : {pipe, dir_, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(files_testing::HoldsWithin(5, [&] {
      HCOREIniFile ini(path.c_str());
      return ini.GetString("Language Files", "ENU", "none").Str() == std::string("none") &&
             ini.GetInt("Language Files", "ENU", 7) == 7;
    }));
  }
}
