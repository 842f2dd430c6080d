/*
 * Tests the report path: the text hcoreReportText builds from LOGNAME, the open HCOREStackFrame
 * objects, the file, the line and the fatal flag; the box shown for a failed check; reports made
 * while a box is still open; daemon mode; texts cut to 4095 characters; and how the process ends
 * after a fatal or aborted report. The fixture sends every box to recordBox, which records it and
 * gives back g_answer. It also pins the report clock and TZ, so every date line is the same.
 * TearDown removes the hooks and sets HDAEMON, so later tests in the process show no box.
 */
#include "hcoredbg.h"
#include "win/winshim.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Each recorded box fills these three vectors at the same index; SetUp clears them before every
// test.
std::vector<std::string> g_texts;
std::vector<std::string> g_captions;
std::vector<unsigned> g_types;
// The answer recordBox gives every box: IDIGNORE lets a failed check continue, and tests set
// another value to follow other paths.
int g_answer = IDIGNORE;

int recordBox(const char* text, const char* caption, unsigned type) {
  g_texts.push_back(text);
  g_captions.push_back(caption);
  g_types.push_back(type);
  return g_answer;
}

// Stands in for the report clock through hcoreSetReportClock, so the DATE part of every expected
// text is known.
time_t fixedClock() { return 1700000000; }  // 2023/11/14 22:13:20 UTC

// Shows the boxes (no HDAEMON), records them, and pins the clock and the zone.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("HDAEMON");
    ::unsetenv("LOGNAME");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    hcoreResetReportState();
    hcoreSetReportClock(fixedClock);
    g_texts.clear();
    g_captions.clear();
    g_types.clear();
    g_answer = IDIGNORE;
    winSetBoxAnswerer(recordBox);
  }
  void TearDown() override {
    winSetBoxAnswerer(nullptr);
    hcoreSetReportClock(nullptr);
    hcoreResetReportState();
    ::setenv("HDAEMON", "1", 1);
    ::unsetenv("LOGNAME");
    ::unsetenv("TZ");
    ::tzset();
  }
};
}  // namespace

// The expected texts show the rules. A USER part appears only when LOGNAME is set, and a file part
// only when a file is given. A fatal report says ERROR and any other says DBGERROR. The stack
// lists the open frames innermost first, joined by " < ", or says NO STACK! when none is open.
TEST_F(ReportTest, ReportTexts) {
  struct Case {
    const char* logname;
    std::vector<const char*> stack;
    const char* file;
    int fatal;
    std::string text;
  } cases[] = {
      {nullptr, {}, "hcorestr.cpp", 0,
       "DATE: 2023/11/14 22:13:20\nDBGERROR: broken (File: hcorestr.cpp: 42)\nStack: NO STACK!\n"},
      {"planner", {}, "hcorestr.cpp", 0,
       "USER : planner, DATE: 2023/11/14 22:13:20\nDBGERROR: broken (File: hcorestr.cpp: 42)\nStack: NO STACK!\n"},
      {nullptr, {"main", "Load", "Read"}, nullptr, 0,
       "DATE: 2023/11/14 22:13:20\nDBGERROR: broken\nStack: Read < Load < main\n"},
      {"planner", {"main"}, "x.cpp", 1,
       "USER : planner, DATE: 2023/11/14 22:13:20\nERROR: broken (File: x.cpp: 42)\nStack: main\n"},
  };
  for (const Case& c : cases) {
    if (c.logname) ::setenv("LOGNAME", c.logname, 1);
    else ::unsetenv("LOGNAME");
    std::vector<std::unique_ptr<HCOREStackFrame>> frames;
    // Frames are made outermost first and popped from the back, innermost first, so no frame stays
    // open for the next case.
    for (const char* name : c.stack) frames.push_back(std::make_unique<HCOREStackFrame>(name));
    EXPECT_EQ(c.text, hcoreReportText(c.file, 42, "broken", c.fatal));
    while (!frames.empty()) frames.pop_back();
  }
  EXPECT_EQ(nullptr, HCOREStackFrame::Innermost());
}

// The 60-character expression shows as its first 50 characters. Each failed check adds one to the
// count, and the nesting is back to 0 once the box returns.
TEST_F(ReportTest, CheckShowsTheBoxAndIgnoreContinues) {
  std::string expression(60, 'e');
  int before = hcoreCheckCount();
  hcoreCheckFailed(expression.c_str(), "file.cpp", 7);
  EXPECT_EQ(before + 1, hcoreCheckCount());
  ASSERT_EQ(1u, g_texts.size());
  EXPECT_EQ("DATE: 2023/11/14 22:13:20\nDBGERROR: Assertion failed: \"" + std::string(50, 'e') +
                "\" (File: file.cpp: 7)\nStack: NO STACK!\n",
            g_texts[0]);
  EXPECT_EQ("Abort = abort pgm, Retry = debug pgm, Ignore = continue pgm", g_captions[0]);
  EXPECT_EQ(unsigned(MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND), g_types[0]);
  EXPECT_EQ(0, hcoreReportNesting());

  g_answer = IDRETRY;  // no debugger attached: the break does nothing
  // A false HCORECHECK takes the same failed-check path and quotes its condition as written.
  HCORECHECK(1 == 2);
  ASSERT_EQ(2u, g_texts.size());
  EXPECT_NE(std::string::npos, g_texts[1].find("Assertion failed: \"1 == 2\""));
}

// The answerer reports again while its own box is open. Depths 1 and 2 make two inner reports, so
// three boxes show, and each inner text starts with its depth in parentheses.
TEST_F(ReportTest, NestedReportsShowTheirDepth) {
  static int depth = 0;
  winSetBoxAnswerer([](const char* text, const char*, unsigned) {
    g_texts.push_back(text);
    if (++depth < 3) hcoreReport("inner.cpp", depth, "again", 0);
    return int(IDIGNORE);
  });
  hcoreReport("outer.cpp", 1, "first", 0);
  ASSERT_EQ(3u, g_texts.size());
  EXPECT_EQ(0u, g_texts[0].find("DATE: "));
  EXPECT_EQ(0u, g_texts[1].find("(1)DATE: "));
  EXPECT_EQ(0u, g_texts[2].find("(2)DATE: "));
  EXPECT_EQ(0, hcoreReportNesting());
}

// With HDAEMON set before the reset, neither the failed check nor the non-fatal report shows a
// box. The check is still counted, and the count reads 1, so the reset set it back to 0.
TEST_F(ReportTest, DaemonShowsNothingAndReturns) {
  ::setenv("HDAEMON", "1", 1);
  hcoreResetReportState();
  hcoreCheckFailed("x", "f.cpp", 1);
  hcoreReport(nullptr, 0, "not fatal", 0);
  EXPECT_TRUE(g_texts.empty());
  EXPECT_EQ(1, hcoreCheckCount());
}

// A 10240-character user name and twenty 1000-character frames make a text far over the limit. The
// box gets 4095 characters, and they still start with the user part.
TEST_F(ReportTest, LongUserStackAndFormatsAreCut) {
  std::string user(10240, 'u');
  ::setenv("LOGNAME", user.c_str(), 1);
  std::vector<std::unique_ptr<HCOREStackFrame>> frames;
  std::string name(1000, 'f');
  for (int i = 0; i < 20; ++i) frames.push_back(std::make_unique<HCOREStackFrame>(name.c_str()));
  hcoreCheckFailed("x", "f.cpp", 1);
  ASSERT_EQ(1u, g_texts.size());
  EXPECT_EQ(4095u, g_texts[0].size());
  EXPECT_EQ(0u, g_texts[0].find("USER : uuu"));

  std::string big(10000, 'b');
  // hcoreFormat cuts a long result to the same 4095 characters, while a short one comes back
  // whole.
  const char* formatted = hcoreFormat("%s|%d", big.c_str(), 5);
  EXPECT_EQ(4095u, std::string(formatted).size());
  EXPECT_STREQ("7 items", hcoreFormat("%d %s", 7, "items"));
  frames.clear();  // in any order
  EXPECT_EQ(nullptr, HCOREStackFrame::Innermost());
}

TEST(ReportDeathTest, FatalReportExitsWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::setenv("HDAEMON", "1", 1);
  // In daemon mode a fatal report shows nothing and ends the process with exit code 1.
  EXPECT_EXIT(hcoreReport("f.cpp", 1, "fatal", 1), ::testing::ExitedWithCode(1), "");
}

// Abort ends the process; a report made after it (here from the abort
// signal's handler) shows no box.
TEST(ReportDeathTest, AfterAbortNoMoreBoxes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::unsetenv("HDAEMON");
        hcoreResetReportState();
        g_texts.clear();
        g_answer = IDABORT;
        winSetBoxAnswerer(recordBox);
        std::signal(SIGABRT, [](int) {
          // The handler's exit code carries what it saw. It is 3 only if the report state says
          // aborted and the one box from the check is still the only box recorded.
          hcoreReport("f.cpp", 2, "later", 0);
          _exit(hcoreReportAborted() && g_texts.size() == 1 ? 3 : 4);
        });
        hcoreCheckFailed("x", "f.cpp", 1);
      },
      ::testing::ExitedWithCode(3), "");
}
