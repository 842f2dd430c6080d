#include "MessageLib.h"
#include "msgtest_util.h"
#include "files/within.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace msgtest;

namespace {
const std::string kFixtures = MSG_FIXTURES;

// Points MSGLIBINI at an ini in dir naming ENU=enu.msg (relative) and fonts.
void writeIni(const TempDir& dir, const std::string& extra = "") {
  writeText(dir / "phrasebin.ini",
            "[Language Files]\nENU=enu.msg\nFRA = fra.msg\r\n" + extra +
                "\n[Language Fonts]\nENU=DejaVu Sans\n");
  ::setenv("MSGLIBINI", (dir / "phrasebin.ini").c_str(), 1);
}

class MessageLibTest : public ::testing::Test {
 protected:
  void SetUp() override { writeIni(dir); }
  void TearDown() override { ::unsetenv("MSGLIBINI"); }
  TempDir dir;
  BoxRecorder boxes;
  CheckRecorder checks;
};
}  // namespace

// The version is little-endian, the record fields big-endian: reading and
// writing must both reproduce the golden file.
TEST_F(MessageLibTest, GoldenFilePinsTheByteOrders) {
  {
    MessageLib lib;
    lib.SetFileName((kFixtures + "/golden.msg").c_str());
    ASSERT_EQ(1, lib.Open(0));
    EXPECT_EQ(16, lib.GetFileVersion());
    EXPECT_EQ("AB", lib.FetchMessage(0x00010203).Str());
    EXPECT_EQ("\xc3\xa9!", lib.FetchMessage(-2).Str());
    EXPECT_EQ("", lib.FetchMessage(7).Str());
    EXPECT_EQ(1, lib.Close());
  }
  std::string out = dir / "out.msg";
  MessageLib lib;
  lib.SetFileName(out.c_str());
  lib.SetVersionToCreate(16);
  ASSERT_EQ(1, lib.Open(1));
  EXPECT_EQ(1, lib.WriteMessage(-2, "\xc3\xa9!"));
  EXPECT_EQ(1, lib.WriteMessage(7, ""));
  EXPECT_EQ(1, lib.WriteMessage(0x00010203, "AB"));
  EXPECT_EQ(1, lib.Close());
  EXPECT_EQ(readFile(kFixtures + "/golden.msg"), readFile(out));
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_TRUE(checks.expressions.empty());
}

// The index scan over files written byte by byte.
TEST_F(MessageLibTest, IndexCases) {
  struct Expect { int32_t number; const char* text; };  // text null: not indexed
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<Expect> expect;
    const char* check;  // the check the scan reports, or null
  };
  auto file = [](std::initializer_list<std::pair<int32_t, std::string>> records) {
    Bytes b = versionBytes(16);
    for (const auto& r : records) record(b, r.first, r.second);
    return b;
  };
  auto cut = [](Bytes b, size_t drop) {
    b.erase(b.end() - static_cast<std::ptrdiff_t>(std::min(drop, b.size())), b.end());
    return b;
  };
  auto withHead = [](Bytes b, int32_t number, uint32_t length) {
    be32(b, static_cast<uint32_t>(number));
    be32(b, length);
    return b;
  };
  const std::string t1023(1023, 'x');
  const std::string t1024(1024, 'y');
  const char* kCut = "it is cut short";
  const char* kLen = "a record is longer than a text can be";
  std::vector<Case> cases = {
      {"only the version", versionBytes(16), {{1, nullptr}}, nullptr},
      {"duplicates: the first wins", file({{1, "first"}, {1, "second"}, {2, "two"}}),
       {{1, "first"}, {2, "two"}}, nullptr},
      {"last record cut in its number", cut(file({{1, "a"}, {2, "b"}}), 7), {{1, "a"}, {2, nullptr}}, kCut},
      {"last record cut in its length", cut(file({{1, "a"}, {2, "b"}}), 3), {{1, "a"}, {2, nullptr}}, kCut},
      {"last record cut in its text", cut(file({{1, "a"}, {2, "bcd"}}), 1), {{1, "a"}, {2, nullptr}}, kCut},
      {"last record ends exactly at the end", file({{1, "a"}, {2, "bcd"}}), {{1, "a"}, {2, "bcd"}}, nullptr},
      {"length 0", file({{5, ""}, {6, "six"}}), {{5, ""}, {6, "six"}}, nullptr},
      {"length 1023", file({{5, t1023}, {6, "six"}}), {{5, t1023.c_str()}, {6, "six"}}, nullptr},
      {"length 1024 ends the scan", file({{1, "a"}, {5, t1024}, {6, "six"}}),
       {{1, "a"}, {5, nullptr}, {6, nullptr}}, kLen},
      {"huge length ends the scan", withHead(file({{1, "a"}}), 9, 0xFFFFFFF0u), {{1, "a"}, {9, nullptr}}, kLen},
      {"huge length, text present", [&] { Bytes b = withHead(file({{1, "a"}}), 9, 0x80000000u);
                                          b.insert(b.end(), 64, 'z'); return b; }(),
       {{1, "a"}, {9, nullptr}}, kLen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "case.msg";
    writeFile(path, c.bytes);
    checks.expressions.clear();
    boxes.texts.clear();
    boxes.captions.clear();
    MessageLib lib;
    lib.SetFileName(path.c_str());
    ASSERT_EQ(1, lib.Open(0));
    // A damaged file gets one box naming it, when it is opened; no check.
    EXPECT_TRUE(checks.expressions.empty());
    EXPECT_EQ(c.check != nullptr, lib.IsDamaged() != 0);
    if (c.check) {
      ASSERT_EQ(1u, boxes.texts.size());
      EXPECT_EQ("The message file " + path + " is damaged (" + c.check +
                    "); only the texts before the damage can be shown.",
                boxes.texts[0]);
      EXPECT_EQ("Message Library", boxes.captions[0]);
    } else {
      EXPECT_TRUE(boxes.texts.empty());
    }
    MessageLib::Index index;
    lib.BuildIndex(index);
    for (const Expect& e : c.expect) {
      boxes.texts.clear();
      HCOREString text = lib.FetchMessage(e.number);
      if (e.text != nullptr) {
        EXPECT_EQ(1u, index.count(e.number)) << e.number;
        EXPECT_EQ(e.text, text.Str()) << e.number;
        EXPECT_TRUE(boxes.texts.empty());
      } else {
        EXPECT_EQ(0u, index.count(e.number)) << e.number;
        EXPECT_EQ("", text.Str());
        if (c.check) {  // lost to the damage: already told
          EXPECT_TRUE(boxes.texts.empty());
          continue;
        }
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ("Can't read message text (message id: " + std::to_string(e.number) +
                      ") from message file: stop program execution?",
                  boxes.texts[0]);
        EXPECT_EQ("Message Library Fatal Error", boxes.captions[0]);
      }
    }
    lib.Close();
  }
}

// The texts are those of the file as it was opened: one written over it
// since changes nothing until it is opened again.
TEST_F(MessageLibTest, TextsAreThoseOfTheFileAsOpened) {
  const std::string path = dir / "opened.msg";
  Bytes first = versionBytes(16);
  record(first, 1, "one");
  record(first, 2, "two");
  writeFile(path, first);
  MessageLib lib;
  lib.SetFileName(path.c_str());
  ASSERT_EQ(1, lib.Open(0));
  Bytes second = versionBytes(16);
  record(second, 2, "zwei, longer");
  record(second, 1, "eins");
  writeFile(path, second);
  EXPECT_EQ("two", lib.FetchMessage(2).Str());
  EXPECT_EQ("one", lib.FetchMessage(1).Str());
  lib.Close();
  lib.SetFileName(path.c_str());
  ASSERT_EQ(1, lib.Open(0));
  EXPECT_EQ("eins", lib.FetchMessage(1).Str());
  EXPECT_EQ("zwei, longer", lib.FetchMessage(2).Str());
}

TEST_F(MessageLibTest, FileVersions) {
  std::string path = dir / "v.msg";
  struct Case { Bytes bytes; int version; bool box; } cases[] = {
      {versionBytes(15), 15, false},
      {versionBytes(16), 16, false},
      {Bytes{0x10, 0x00, 0x00}, -1, true},
      {Bytes{}, -1, true},
  };
  for (const Case& c : cases) {
    writeFile(path, c.bytes);
    boxes.texts.clear();
    MessageLib lib;
    lib.SetFileName(path.c_str());
    ASSERT_EQ(1, lib.Open(0));
    EXPECT_EQ(c.version, lib.GetFileVersion());
    if (c.box) {  // told once, at the open, naming the file
      ASSERT_EQ(1u, boxes.texts.size());
      EXPECT_EQ("The message file " + path +
                    " is damaged (it has no version); only the texts before the damage can be "
                    "shown.",
                boxes.texts[0]);
    } else {
      EXPECT_TRUE(boxes.texts.empty());
    }
    lib.Close();
  }
  MessageLib closed;
  boxes.texts.clear();
  EXPECT_EQ(-1, closed.GetFileVersion());
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("Can't read message file version: file is not open: stop program execution?", boxes.texts[0]);
}

// Fetching with no file open reports and returns the empty text; it never
// touches the (missing) index.
TEST_F(MessageLibTest, FetchWithoutAnOpenFileGivesTheEmptyText) {
  MessageLib lib;
  EXPECT_EQ("", lib.FetchMessage(1).Str());
  EXPECT_TRUE(CheckRecorder::saw("MessageStream.is_open() != false"));
}

// A failed switch leaves no language behind, so the same switch can be
// tried again once the file is there.
TEST_F(MessageLibTest, FailedSetLanguageCanBeRetried) {
  MessageLib lib;
  EXPECT_EQ(0, lib.SetLanguage("ENU"));
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("Can't open message file: " + dir.path() + "/enu.msg: stop program execution?", boxes.texts[0]);
  EXPECT_EQ("", lib.GetLanguageCode().Str());
  EXPECT_EQ("", lib.GetFileName().Str());
  EXPECT_EQ(0, lib.IsOpen());
  EXPECT_EQ("", lib.FetchMessage(1).Str());

  Bytes b = versionBytes(16);
  record(b, 1, "Hello");
  writeFile(dir / "enu.msg", b);
  EXPECT_EQ(1, lib.SetLanguage("ENU"));
  EXPECT_EQ("ENU", lib.GetLanguageCode().Str());
  EXPECT_EQ("Hello", lib.FetchMessage(1).Str());
}

// A quiet library shows no box: each failure is kept for its user to tell,
// and the index answers whether a number is held.
TEST_F(MessageLibTest, AQuietLibraryKeepsItsFailuresAndShowsNoBox) {
  Bytes b = versionBytes(16);
  record(b, 1, "Hello");
  record(b, 3, "");
  writeFile(dir / "enu.msg", b);
  {
    MessageLib lib(MessageLib::Quiet{});
    EXPECT_EQ(0, lib.HasMessage(1));  // nothing open
    struct Case {
      const char* code;
      std::string failure;
    } cases[] = {
        {"", "Invalid (empty) language code"},
        {"XYZ", "Can't get message file name associated to language code 'XYZ'"},
        {"FRA", "Can't open message file: " + dir.path() + "/fra.msg"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.code);
      lib.ForgetFailure();
      EXPECT_EQ(0, lib.SetLanguage(c.code));
      EXPECT_EQ(c.failure, lib.LastFailure().Str());
    }
    ASSERT_EQ(1, lib.SetLanguage("ENU"));
    EXPECT_EQ(1, lib.HasMessage(1));
    EXPECT_EQ(1, lib.HasMessage(3));  // held, with an empty text
    EXPECT_EQ(0, lib.HasMessage(2));
    lib.ForgetFailure();
    EXPECT_EQ("", lib.FetchMessage(2).Str());
    EXPECT_EQ("Can't read message text (message id: 2) from message file", lib.LastFailure().Str());
  }
  {  // a damaged file: no box either, and what was found is told
    b.resize(b.size() - 2);  // inside the last record's length
    writeFile(dir / "enu.msg", b);
    MessageLib lib(MessageLib::Quiet{});
    ASSERT_EQ(1, lib.SetLanguage("ENU"));
    EXPECT_EQ(1, lib.IsDamaged());
    EXPECT_EQ("it is cut short", lib.GetDamageText().Str());
    EXPECT_EQ(1, lib.HasMessage(1));
  }
  ::setenv("MSGLIBINI", (dir / "absent.ini").c_str(), 1);
  MessageLib noIni(MessageLib::Quiet{});
  EXPECT_EQ("Environment variable for message lib is invalid: " + dir.path() + "/absent.ini",
            noIni.LastFailure().Str());
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

TEST_F(MessageLibTest, SetLanguageErrors) {
  MessageLib lib;
  struct Case { const char* code; std::string box; } cases[] = {
      {"", "Invalid (empty) language code: stop program execution?"},
      {"XYZ", "Can't get message file name associated to language code 'XYZ': stop program execution?"},
  };
  for (const Case& c : cases) {
    boxes.texts.clear();
    EXPECT_EQ(0, lib.SetLanguage(c.code));
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(c.box, boxes.texts[0]);
  }
}

// Switching languages; a relative path in the ini is found from any
// current directory, and a CR LF ini line still names the file.
TEST_F(MessageLibTest, SwitchLanguagesAndFonts) {
  Bytes enu = versionBytes(16), fra = versionBytes(16);
  record(enu, 1, "Yes");
  record(fra, 1, "Oui");
  writeFile(dir / "enu.msg", enu);
  writeFile(dir / "fra.msg", fra);
  MessageLib lib;
  ASSERT_EQ(1, lib.SetLanguage("ENU"));
  EXPECT_EQ("Yes", lib.FetchMessage(1).Str());
  ASSERT_EQ(1, lib.SetLanguage("FRA"));
  EXPECT_EQ("Oui", lib.FetchMessage(1).Str());
  EXPECT_EQ(1, lib.ValidateLanguageCode("FRA"));
  EXPECT_EQ(0, lib.ValidateLanguageCode(""));
  EXPECT_EQ(0, lib.ValidateLanguageCode("DEU"));
  EXPECT_TRUE(boxes.texts.empty());

  EXPECT_EQ("DejaVu Sans", lib.GetLanguageFont("ENU").Str());
  EXPECT_EQ("", lib.GetLanguageFont().Str());  // FRA has no font
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("Can't get font name associated to language code 'FRA: stop program execution?", boxes.texts[0]);
  lib.Close();
  boxes.texts.clear();
  EXPECT_EQ("", lib.GetLanguageFont().Str());
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("The current language code is NOT set: stop program execution?", boxes.texts[0]);
}

TEST_F(MessageLibTest, CloseForgetsNameAndCode) {
  writeFile(dir / "enu.msg", versionBytes(16));
  MessageLib lib;
  ASSERT_EQ(1, lib.SetLanguage("ENU"));
  EXPECT_EQ(dir.path() + "/enu.msg", lib.GetFileName().Str());
  EXPECT_EQ(1, lib.Close());
  EXPECT_EQ("", lib.GetFileName().Str());
  EXPECT_EQ("", lib.GetLanguageCode().Str());
  boxes.texts.clear();
  EXPECT_EQ(0, lib.Open(0));
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("Invalid (empty) message file name: stop program execution?", boxes.texts[0]);
}

// Creating a file without a version is refused before anything is truncated.
TEST_F(MessageLibTest, CreateWithoutVersionKeepsTheFile) {
  std::string path = dir / "keep.msg";
  Bytes b = versionBytes(16);
  record(b, 1, "kept");
  writeFile(path, b);
  MessageLib lib;
  lib.SetFileName(path.c_str());
  EXPECT_EQ(0, lib.Open(1));
  EXPECT_TRUE(CheckRecorder::saw("PhraseboxToCreateVersion != INVALIDFILEVERSION"));
  EXPECT_EQ(0, lib.IsOpen());
  EXPECT_EQ(b, readFile(path));
}

TEST_F(MessageLibTest, CreateThenAppend) {
  std::string path = dir / "new.msg";
  MessageLib lib;
  lib.SetFileName(path.c_str());
  EXPECT_EQ(16, lib.SetVersionToCreate(16));
  ASSERT_EQ(1, lib.Open(1));
  EXPECT_EQ(1, lib.WriteMessage(2, "two"));
  ASSERT_EQ(1, lib.Close());
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0644 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }(), st.st_mode & 0777);

  lib.SetFileName(path.c_str());
  ASSERT_EQ(1, lib.Open(2));
  EXPECT_EQ(1, lib.WriteMessage(1, "one"));
  ASSERT_EQ(1, lib.Close());

  Bytes expect = versionBytes(16);
  record(expect, 2, "two");
  record(expect, 1, "one");
  EXPECT_EQ(expect, readFile(path));
  EXPECT_TRUE(boxes.texts.empty());
}

// A text that could never be read back is refused; a failed write is a failure.
TEST_F(MessageLibTest, WriteRefusesLongTextsAndReportsFailedWrites) {
  std::string path = dir / "w.msg";
  MessageLib lib;
  lib.SetFileName(path.c_str());
  lib.SetVersionToCreate(16);
  ASSERT_EQ(1, lib.Open(1));
  EXPECT_EQ(1, lib.WriteMessage(1, std::string(1023, 'a')));
  EXPECT_EQ(0, lib.WriteMessage(2, std::string(1024, 'b')));
  EXPECT_TRUE(CheckRecorder::saw("MsgLen < MSGRETURNBUFLEN"));
  ASSERT_EQ(1, lib.Close());
  Bytes expect = versionBytes(16);
  record(expect, 1, std::string(1023, 'a'));
  EXPECT_EQ(expect, readFile(path));

  // Not open for writing.
  boxes.texts.clear();
  EXPECT_EQ(0, lib.WriteMessage(3, "x"));
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_EQ("Can't write message to file: stop program execution?", boxes.texts[0]);

  // A full disk: the failure shows at a write or at the latest at Close. A
  // file may grow to 8 bytes here (a device such as /dev/full is no message
  // file and is refused at the open).
  struct rlimit before {};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &before));
  struct rlimit small = before;
  small.rlim_cur = 8;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
  boxes.texts.clear();
  const std::string full = dir / "full.msg";
  lib.SetFileName(full.c_str());
  lib.SetVersionToCreate(16);
  const int opened = lib.Open(1);
  int failedWrites = 0;
  for (int i = 0; i < 40; ++i) failedWrites += lib.WriteMessage(i, std::string(1000, 'c')) == 0;
  const int closed = lib.Close();
  const std::vector<std::string> firstBoxes = boxes.texts;

  boxes.texts.clear();
  lib.SetFileName(full.c_str());
  lib.SetVersionToCreate(16);
  const int openedAgain = lib.Open(1);
  const int written = lib.WriteMessage(1, "short");
  const int closedAgain = lib.Close();
  ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &before));
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(1, opened);
  EXPECT_GT(failedWrites, 0);
  EXPECT_EQ(0, closed);
  ASSERT_FALSE(firstBoxes.empty());
  EXPECT_EQ("Can't write message to file: stop program execution?", firstBoxes.back());
  EXPECT_EQ(1, openedAgain);
  EXPECT_EQ(1, written);
  EXPECT_EQ(0, closedAgain);
  EXPECT_EQ(1u, boxes.texts.size());
}

TEST_F(MessageLibTest, IniDiscovery) {
  std::string cwd = std::filesystem::current_path();
  writeFile(dir / "enu.msg", versionBytes(16));
  {  // MSGLIBINI names an existing file.
    boxes.texts.clear();
    MessageLib lib;
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(1, lib.ValidateLanguageCode("ENU"));
  }
  {  // MSGLIBINI names a missing file.
    ::setenv("MSGLIBINI", "/nonexistent/phrasebin.ini", 1);
    boxes.texts.clear();
    MessageLib lib;
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ("Environment variable for message lib is invalid: /nonexistent/phrasebin.ini: stop program execution?",
              boxes.texts[0]);
    EXPECT_EQ(0, lib.ValidateLanguageCode("ENU"));
  }
  ::unsetenv("MSGLIBINI");
  {  // phrasebin.ini in the current directory; found again after a change of directory.
    ASSERT_EQ(0, ::chdir(dir.path().c_str()));
    boxes.texts.clear();
    MessageLib lib;
    EXPECT_TRUE(boxes.texts.empty());
    ASSERT_EQ(0, ::chdir("/"));
    EXPECT_EQ(1, lib.ValidateLanguageCode("ENU"));
    EXPECT_EQ(1, lib.SetLanguage("ENU"));
  }
  {  // none.
    TempDir empty;
    ASSERT_EQ(0, ::chdir(empty.path().c_str()));
    boxes.texts.clear();
    MessageLib lib;
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ("phrasebin.ini for message lib is not found in:" + empty.path() + ": stop program execution?",
              boxes.texts[0]);
    EXPECT_EQ(0, lib.ValidateLanguageCode("ENU"));
    EXPECT_EQ(0, lib.SetLanguage("ENU"));
    ASSERT_EQ(0, ::chdir(cwd.c_str()));
  }
}

TEST_F(MessageLibTest, DefaultInstanceDoesNotReopenForTheSameLanguage) {
  Bytes b = versionBytes(16);
  record(b, 1, "default");
  writeFile(dir / "enu.msg", b);
  EXPECT_EQ(0, MessageLib::HasDefault());
  EXPECT_EQ(0, MessageLib::SetDefaultLanguage("EN"));
  EXPECT_EQ(1, MessageLib::SetDefaultLanguage("ENU"));
  ASSERT_EQ(1, MessageLib::HasDefault());
  std::filesystem::remove(dir / "enu.msg");
  EXPECT_EQ(1, MessageLib::SetDefaultLanguage("ENU"));
  EXPECT_EQ("default", MessageLib::GetDefault()->FetchMessage(1).Str());
  EXPECT_EQ(0, MessageLib::SetDefaultLanguage("FRA"));
}

TEST(MessageLibDeathTest, YesInTheFatalErrorBoxAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        winSetBoxAnswerer([](const char*, const char*, unsigned) { return int(IDYES); });
        MessageLib::FatalError("Invalid (empty) language code");
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// Without a hook of its own, a failed check reaches the planner through the
// box answerer, never standard error alone.
TEST(MessageLibChecks, DefaultReportGoesThroughTheBoxAnswerer) {
  TempDir dir;
  writeIni(dir);
  BoxRecorder boxes;
  msgSetCheckHook(nullptr);
  MessageLib lib;
  lib.Close();  // nothing open
  ::unsetenv("MSGLIBINI");
  ASSERT_EQ(1u, boxes.texts.size());
  EXPECT_NE(std::string::npos, boxes.texts[0].find("Assertion failed: MessageStream.is_open()"))
      << boxes.texts[0];
  EXPECT_EQ("Message Library", boxes.captions[0]);
}

namespace {
// Puts at path a folder, a named pipe, or a link to a device.
void putInPlace(const std::string& path, const std::string& what) {
  std::filesystem::remove_all(path);
  if (what == "folder") std::filesystem::create_directory(path);
  else if (what == "pipe") ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
  else std::filesystem::create_symlink(what, path);
}

const struct {
  const char* what;
  const char* words;
} kNoFiles[] = {
    {"folder", "it is a folder"},
    {"pipe", "it is a named pipe"},
    {"/dev/zero", "it is a device"},
    {"/dev/null", "it is a device"},
};
}  // namespace

// A folder, a pipe or a device in place of a message file is refused at
// once and said in its own words, to read, to create and to append; it is
// never waited on nor read.
TEST_F(MessageLibTest, WhatIsNoMessageFileIsSaidAndNeverWaitedOn) {
  const std::string path = dir / "enu.msg";
  for (const auto& c : kNoFiles) {
    SCOPED_TRACE(c.what);
    putInPlace(path, c.what);
    const std::string failure = "Can't open message file: " + path + " (" + c.words + ")";
    EXPECT_TRUE(files_testing::HoldsWithin(5, [&] {
      MessageLib lib(MessageLib::Quiet{});
      if (lib.SetLanguage("ENU") != 0 || lib.LastFailure().Str() != failure) return false;
      for (int mode : {1, 2}) {
        lib.ForgetFailure();
        lib.SetFileName(path.c_str());
        if (mode == 1) lib.SetVersionToCreate(16);
        if (lib.Open(mode) != 0 || lib.LastFailure().Str() != failure) return false;
      }
      return lib.IsOpen() == 0;
    }));
  }
}

// The same in place of the ini file, named by MSGLIBINI or in the current
// directory.
TEST_F(MessageLibTest, WhatIsNoIniFileIsSaidAndNeverWaitedOn) {
  const std::string cwd = std::filesystem::current_path();
  TempDir here;
  for (const auto& c : kNoFiles) {
    SCOPED_TRACE(c.what);
    const std::string named = dir / "named.ini";
    putInPlace(named, c.what);
    putInPlace(here / "phrasebin.ini", c.what);
    EXPECT_TRUE(files_testing::HoldsWithin(5, [&] {
      ::setenv("MSGLIBINI", named.c_str(), 1);
      MessageLib byVariable(MessageLib::Quiet{});
      if (byVariable.LastFailure().Str() !=
          "Environment variable for message lib is invalid: " + named + " (" + c.words + ")")
        return false;
      ::unsetenv("MSGLIBINI");
      if (::chdir(here.path().c_str()) != 0) return false;
      MessageLib inFolder(MessageLib::Quiet{});
      return inFolder.LastFailure().Str() == "phrasebin.ini for message lib cannot be used in:" +
                                                 here.path() + " (" + c.words + ")" &&
             inFolder.ValidateLanguageCode("ENU") == 0;
    }));
  }
  ASSERT_EQ(0, ::chdir(cwd.c_str()));
}
