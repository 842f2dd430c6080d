/*
 * Checks a shim of Windows calls on Linux. MessageBoxA hands each box to an installed answerer, or
 * else picks a cautious default and counts the box as unanswered. A closed hook then runs after
 * every box and after each winBoxClosed call. Other tests cover DebugBreak with no debugger,
 * Sleep(0), and the mapping of signal table numbers to Linux signals. The answerer and hook are
 * process-wide, so each test installs what it needs first and removes it again.
 */
#include "win/winshim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {
std::string g_text, g_caption;
unsigned g_type = 0;
// Answerer that stores what it was shown in the globals and always answers IDRETRY.
int scripted(const char* text, const char* caption, unsigned type) {
  g_text = text;
  g_caption = caption;
  g_type = type;
  return IDRETRY;
}
}  // namespace

TEST(WinShimBox, InstalledAnswererReceivesTheBoxAndAnswers) {
  winSetBoxAnswerer(scripted);
  EXPECT_EQ(IDRETRY, MessageBoxA(nullptr, "text", "caption", MB_ABORTRETRYIGNORE | MB_ICONERROR));
  EXPECT_EQ("text", g_text);
  EXPECT_EQ("caption", g_caption);
  EXPECT_EQ(unsigned(MB_ABORTRETRYIGNORE | MB_ICONERROR), g_type);
  // Installing nullptr hands back the previous answerer and returns the shim to its default
  // answers for the later tests.
  EXPECT_EQ(scripted, winSetBoxAnswerer(nullptr));
}

TEST(WinShimBox, DefaultAnswerIsTheCautiousOne) {
  winSetBoxAnswerer(nullptr);
  // Each button set is paired with the answer expected when nobody answers: the cancelling or
  // negative button where the set has one.
  struct Case { unsigned type; int answer; } cases[] = {
      {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_ABORTRETRYIGNORE, IDABORT},
      {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}, {MB_RETRYCANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer, MessageBoxA(nullptr, "t", "c", c.type)) << c.type;
    // The tests expect 1 here after each box left to the default, and 0 after a box an answerer
    // took.
    EXPECT_EQ(1, winBoxUnanswered()) << c.type;
  }
}

int AnswerYes(const char*, const char*, unsigned) { return IDYES; }

TEST(WinShimBox, AnAnswererAnswersTheBox) {
  winSetBoxAnswerer(nullptr);
  MessageBoxA(nullptr, "t", "c", MB_YESNO);
  ASSERT_EQ(1, winBoxUnanswered());
  winSetBoxAnswerer(AnswerYes);
  EXPECT_EQ(IDYES, MessageBoxA(nullptr, "t", "c", MB_YESNO));
  EXPECT_EQ(0, winBoxUnanswered());
  winSetBoxAnswerer(nullptr);
}

// The closed hook hears of a box once it has been answered, and of the
// boxes of other libraries through winBoxClosed; the answer and whether
// anybody answered stay as the box left them.
int g_closed = 0;
bool g_answeredBeforeHook = false;
void Closed() {
  ++g_closed;
  // scripted stores the text before the hook runs, so seeing "shown" here shows the answerer came
  // first.
  g_answeredBeforeHook = g_text == "shown";
}

TEST(WinShimBox, TheClosedHookFollowsEveryBox) {
  g_text.clear();
  g_closed = 0;
  EXPECT_EQ(nullptr, winSetBoxClosedHook(Closed));
  winSetBoxAnswerer(scripted);
  EXPECT_EQ(IDRETRY, MessageBoxA(nullptr, "shown", "c", MB_RETRYCANCEL));
  EXPECT_EQ(1, g_closed);
  EXPECT_TRUE(g_answeredBeforeHook);
  winSetBoxAnswerer(nullptr);
  EXPECT_EQ(IDCANCEL, MessageBoxA(nullptr, "t", "c", MB_OKCANCEL));
  EXPECT_EQ(1, winBoxUnanswered());
  EXPECT_EQ(2, g_closed);
  // Called directly, as for a box shown by another library, it runs the hook once more.
  winBoxClosed();
  EXPECT_EQ(3, g_closed);
  EXPECT_EQ(Closed, winSetBoxClosedHook(nullptr));
  // With the hook removed, neither a box nor winBoxClosed reaches Closed, so the count stays at 3.
  MessageBoxA(nullptr, "t", "c", MB_OK);
  winBoxClosed();
  EXPECT_EQ(3, g_closed);
}

TEST(WinShimDebug, BreakWithoutDebuggerDoesNotStopTheProcess) {
  // The test holds only when no debugger is attached; the ASSERT ends it otherwise.
  ASSERT_EQ(0, winDebuggerAttached());
  DebugBreak();
  SUCCEED();
}

TEST(WinShimSleep, SleepsAtLeastOneMillisecond) {
  auto start = std::chrono::steady_clock::now();
  Sleep(0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1));
}

TEST(WinShimSignals, TableNumbersMapByMeaning) {
  struct Case { int table; int linux; } cases[] = {
      {2, SIGINT}, {4, SIGILL}, {8, SIGFPE}, {11, SIGSEGV}, {15, SIGTERM},
      {21, SIGQUIT}, {22, SIGABRT}, {-1, SIGHUP}, {-9, SIGBUS}, {-11, SIGSYS},
      {-14, SIGUSR1}, {-15, SIGUSR2}, {-7, 0}, {3, 0}};
  // A table number with no Linux counterpart maps to 0, as the cases -7 and 3 show.
  for (const Case& c : cases) EXPECT_EQ(c.linux, winSignalToLinux(c.table)) << c.table;
}
