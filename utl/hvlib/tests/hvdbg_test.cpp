// Trace facility and profiler: stack text, profile accounting and report,
// line routing, return kinds, settings and trace-file hand-over.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/fullfs.h"
#include "files/within.h"
#include "hvlib.h"
#include "hvtest.h"

namespace {

namespace fs = std::filesystem;

int64_t g_clock = 0;
int64_t fakeClock() { return g_clock; }

std::vector<std::string> g_printed;
int g_pauses = 0;

void capturePrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_printed.push_back(hvtest::formatText(format, args));
  va_end(args);
}

void countPause() { ++g_pauses; }

using hvtest::readFile;

void clearTraceEnvironment() {
  for (const char* name :
       {"HVDBGN", "HVDBGT", "HVDBGD", "HVDBGM", "HVDBGP", "HVDBGR", "HVDBGOPN"}) {
    unsetenv(name);
  }
}

// A started facility with a replaced clock and console, in its own directory
// of log files "TRC", "PRF" and "ERR".
class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearTraceEnvironment();
    setenv("HVDBGR", "0", 1);  // the clock unit outlives the facility: milliseconds
    g_clock = 0;
    g_printed.clear();
    g_pauses = 0;
    hvsetclk(fakeClock);
    hvsetprt(capturePrint);
    hvsetpau(countPause);
    hvsetlvl(10);
    hvdbgnl(1);
  }
  void TearDown() override {
    hvdbgend();
    hvsetclk(nullptr);
    hvsetprt(nullptr);
    hvsetpau(nullptr);
    hvsetlvl(10);
    hvdbgnl(1);
    clearTraceEnvironment();
  }
  void start() { hvdbgini(dir_.c_str(), "TRC", "PRF", "ERR"); }
  fs::path path(const char* name) const { return fs::path(dir_) / name; }

  hvtest::TempDir temp_{"hvdbg_test"};
  const std::string dir_ = temp_.path();
};

// Pushes the frames from the outermost to the innermost, pops them at the end.
class Frames {
 public:
  explicit Frames(const std::vector<const char*>& names, int kind = HV_KIND_VIEWER) {
    slots_.assign(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) hvdbgin(kind, names[i], HV_RET_NONE, &slots_[i]);
  }
  ~Frames() {
    for (size_t i = slots_.size(); i-- > 0;) hvdbgout(slots_[i]);
  }

 private:
  std::vector<int> slots_;
};

std::string stackText(int max) {
  char* text = hvdbgstk(max);
  if (text == nullptr) return "<none>";
  std::string result = text;
  hvmemfre(text);
  return result;
}

// ---------------------------------------------------------------------------
// Call-stack text

TEST_F(TraceTest, StackText) {
  start();
  static const std::string n1 = std::string(29, 'a') + "1";
  static const std::string n2 = std::string(29, 'b') + "2";
  static const std::string n3 = std::string(29, 'c') + "3";
  static const std::string n4 = std::string(29, 'd') + "4";
  struct Case {
    std::vector<const char*> frames;  // outermost first
    int max;
    std::string expected;
  };
  const Case cases[] = {
      {{}, 0, "<none>"},
      {{"A"}, 0, "A"},
      {{"A", "B", "B", "C"}, 0, "C < B (2) < A"},
      {{"A", "B", "B", "C"}, 13, "C < B (2) < A"},
      {{"A", "B", "B", "C"}, 12, "C < B (2)"},
      {{"A", "B", "B", "C"}, 8, "C"},
      {{"X", "X", "X"}, 0, "X (3)"},
      {{"A", "A", "B", "A"}, 0, "A < B < A (2)"},
      {{"Outer", "Inner"}, 3, ""},
      {{"List<int>::Add", "Data::Load"}, 12, "Data::Load"},
      // the average line reaches 70 characters before the third name
      {{n1.c_str(), n2.c_str(), n3.c_str(), n4.c_str()},
       0,
       n4 + " < " + n3 + " < \n        " + n2 + " < " + n1},
      {{n1.c_str(), n2.c_str(), n3.c_str(), n4.c_str()}, 70, n4 + " < " + n3},
  };
  for (const Case& c : cases) {
    Frames frames(c.frames);
    EXPECT_EQ(stackText(c.max), c.expected) << "max " << c.max << ", frames " << c.frames.size();
  }
  EXPECT_EQ(stackText(0), "<none>");
}

// ---------------------------------------------------------------------------
// Profile accounting, read back from the report

struct Row {
  long calls = -1;
  double with = -1;
  double without = -1;
  int active = 0;
};

Row profileRow(const std::string& report, const std::string& name) {
  std::istringstream in(report);
  std::string line;
  int blankLines = 0;  // the rows lie between the headers and the footer
  while (std::getline(in, line)) {
    if (line.empty()) ++blankLines;
    if (blankLines != 1 || line.compare(0, name.size() + 1, name + " ") != 0) continue;
    Row row;
    double share = 0, perCall = 0, ownPerCall = 0, ownShare = 0;
    std::sscanf(line.c_str() + name.size(), "%ld %lf%% %lf (%lf) %lf (%lf) %lf%% - R(%d)",
                &row.calls, &share, &row.with, &perCall, &row.without, &ownPerCall, &ownShare,
                &row.active);
    return row;
  }
  return {};
}

// Times in whole seconds (HVDBGR), so that one tick prints as 1.00.
class ProfileTest : public TraceTest {
 protected:
  void SetUp() override {
    TraceTest::SetUp();
    setenv("HVDBGR", "1", 1);
    setenv("HVDBGM", "1", 1);
    start();
  }
  void in(const char* name, int* slot, int64_t t, int kind = HV_KIND_VIEWER) {
    g_clock = t;
    hvdbgin(kind, name, HV_RET_NONE, slot);
  }
  void out(int slot, int64_t t) {
    g_clock = t;
    hvdbgout(slot);
  }
  std::string report() {
    hvdbgend();
    return readFile(path("PRF"));
  }
};

TEST_F(ProfileTest, ZeroTimeCallCountsOneTick) {
  int f = -1;
  in("F", &f, 5);
  out(f, 5);
  Row row = profileRow(report(), "F");
  EXPECT_EQ(row.calls, 1);
  EXPECT_DOUBLE_EQ(row.with, 1.0);
  EXPECT_DOUBLE_EQ(row.without, 0.0);
}

TEST_F(ProfileTest, RecursiveCallCountsItsTimeOnceAtTheOutermostExit) {
  int f = -1;
  in("F", &f, 0);
  in("F", &f, 2);
  out(f, 5);
  out(f, 10);
  Row row = profileRow(report(), "F");
  EXPECT_EQ(row.calls, 2);
  EXPECT_DOUBLE_EQ(row.with, 10.0);
  EXPECT_DOUBLE_EQ(row.without, 10.0);
  EXPECT_EQ(row.active, 0);
}

TEST_F(ProfileTest, NestedProfiledCallIsTakenOffTheCallersOwnTime) {
  int parent = -1, child = -1, plain = -1;
  in("Parent", &parent, 0);
  in("Plain", &plain, 1, 2);  // kind 2 is not profiled: no entry, no effect
  in("Child", &child, 2);
  out(child, 7);
  out(plain, 8);
  out(parent, 10);
  std::string text = report();
  Row p = profileRow(text, "Parent");
  Row c = profileRow(text, "Child");
  EXPECT_DOUBLE_EQ(p.with, 10.0);
  EXPECT_DOUBLE_EQ(p.without, 5.0);
  EXPECT_DOUBLE_EQ(c.with, 5.0);
  EXPECT_DOUBLE_EQ(c.without, 5.0);
  EXPECT_EQ(profileRow(text, "Plain").calls, -1);
  EXPECT_NE(text.find("mesuree 10.0000\n"), std::string::npos) << text;
}

TEST_F(ProfileTest, ProfiledFunctionStaysProfiledAfterTheMaskIsCleared) {
  int f = -1, g = -1;
  in("F", &f, 0);
  out(f, 1);
  hvsetdbg(3, 1, 0);
  in("F", &f, 2);
  in("G", &g, 3);
  out(g, 4);
  out(f, 6);
  std::string text = report();
  EXPECT_EQ(profileRow(text, "F").calls, 2);
  EXPECT_DOUBLE_EQ(profileRow(text, "F").with, 5.0);
  EXPECT_EQ(profileRow(text, "G").calls, -1);
  EXPECT_EQ(g, -1);
}

// The outer call began before profiling and is left out, although it passes
// the slot that its inner call has filled in meanwhile.
TEST_F(ProfileTest, CallEnteredBeforeProfilingStartedIsNotCounted) {
  int f = -1;
  hvsetdbg(3, 1, 0);
  in("F", &f, 0);
  hvsetdbg(3, 1, 1);
  in("F", &f, 2);
  out(f, 5);
  out(f, 10);
  Row row = profileRow(report(), "F");
  EXPECT_EQ(row.calls, 1);
  EXPECT_DOUBLE_EQ(row.with, 3.0);
  EXPECT_DOUBLE_EQ(row.without, 3.0);
  EXPECT_EQ(row.active, 0);
}

TEST_F(ProfileTest, ActiveCallsAtTheEndAreShown) {
  int f = -1;
  in("F", &f, 0);
  in("F", &f, 1);
  Row row = profileRow(report(), "F");
  EXPECT_EQ(row.calls, 2);
  EXPECT_EQ(row.active, 2);
}

// A function's slot outlives the facility; a new start profiles it afresh.
TEST_F(ProfileTest, RestartForgetsTheOldEntries) {
  int f = -1, g = -1;
  in("G", &g, 0);
  out(g, 1);
  in("F", &f, 1);
  out(f, 3);
  EXPECT_EQ(f, 1);
  hvdbgend();
  EXPECT_EQ(f, -1);
  start();
  in("F", &f, 5);
  out(f, 6);
  EXPECT_EQ(f, 0);
  std::string text = report();
  EXPECT_EQ(profileRow(text, "F").calls, 1);
  EXPECT_EQ(profileRow(text, "G").calls, -1);
}

// The report's layout, in milliseconds of a replaced clock.
TEST_F(TraceTest, ProfileReportLayout) {
  setenv("HVDBGM", "1", 1);
  start();
  int top = -1, child = -1, open = -1;
  auto in = [](const char* name, int* slot, int64_t t) {
    g_clock = t;
    hvdbgin(HV_KIND_VIEWER, name, HV_RET_NONE, slot);
  };
  auto out = [](int slot, int64_t t) {
    g_clock = t;
    hvdbgout(slot);
  };
  in("Main", &top, 0);
  in("Child", &child, 100);
  out(child, 400);
  in("Child", &child, 500);
  out(child, 540);
  out(top, 1000);
  in("Open", &open, 1200);
  g_clock = 2000;
  hvdbgend();
  EXPECT_EQ(readFile(path("PRF")),
            "Nom     Pourcen   Temps   Temps /  T Fct -  T Fct-S/  Pourcen  Call Non\n"
            "Fonct # de Call     Fct      Call  T S-Fct      Call    Temps  Termine\n"
            "\n"
            "Main  1   25.0%    1.00  (  1.000)    0.66  (  0.660)   66.0% \n"
            "Child 2   50.0%    0.34  (  0.170)    0.34  (  0.170)   34.0% \n"
            "Open  1   25.0%    0.00  (  0.000)    0.00  (  0.000)    0.0%  - R(1)\n"
            "\n"
            "Duree d'execution : reelle 2.0000  mesuree 1.0000\n");
}

TEST_F(TraceTest, NoProfileNoReport) {
  start();
  { Frames frames({"A"}); }
  hvdbgend();
  EXPECT_FALSE(fs::exists(path("PRF")));
}

// ---------------------------------------------------------------------------
// Writing lines

TEST_F(TraceTest, LineRouting) {
  start();
  hvsetdbg(1, 1, 0x1);  // opens the trace file
  hvsetdbg(2, 1, 0x2);
  hvsetdbg(4, 1, 0x4);
  struct Case {
    const char* line;
    uint32_t mask;
    bool printed;
    bool paused;
  };
  const Case cases[] = {
      {"always", 0, true, true},  // never reaches the trace file
      {"file", 0x1, false, false},
      {"display", 0x2, true, false},
      {"pause", 0x4, true, true},
      {"none", 0x8, false, false},
      {"file and display", 0x3, true, false},
  };
  for (const Case& c : cases) {
    g_printed.clear();
    g_pauses = 0;
    hvdbgwrt(c.line, c.mask);
    EXPECT_EQ(g_printed.size(), c.printed ? 1u : 0u) << c.line;
    if (c.printed && !g_printed.empty()) {
      EXPECT_EQ(g_printed[0], c.line);
    }
    EXPECT_EQ(g_pauses, c.paused ? 1 : 0) << c.line;
  }
  EXPECT_EQ(readFile(path("TRC")), "file\nfile and display\n");
}

TEST_F(TraceTest, TraceFileIndentsUnderEntryLinesExceptAfterALineWithoutNewline) {
  setenv("HVDBGT", "1", 1);
  start();
  g_clock = 1500;
  int slot = -1;
  hvdbgin(HV_KIND_VIEWER, "F", HV_RET_NONE, &slot);
  ASSERT_EQ(hvdbgon(), 1);
  hvdbgbeg(nullptr);
  hvdbgnl(0);
  hvdbgwrt("a", 0x1);
  hvdbgnl(1);
  hvdbgwrt("b", 0x1);
  hvdbgwrt("c", 0x1);
  g_clock = 2000;
  hvdbgout(slot);
  EXPECT_EQ(readFile(path("TRC")), "{ F 1.50\n  ab\n  c\n} F 2.00 (0.50)\n");
  EXPECT_TRUE(g_printed.empty());
}

TEST_F(TraceTest, FreePrintLines) {
  start();
  hvdbgsel(HV_KIND_MEMORY);
  EXPECT_EQ(hvdbgtst(), 0);
  hvsetdbg(2, 1, 0x1000);
  EXPECT_EQ(hvdbgtst(), 1);
  hvdbgprt("%10ld - %s", 5L, "HVMLC");
  ASSERT_EQ(g_printed.size(), 1u);
  EXPECT_EQ(g_printed[0], "         5 - HVMLC");
  EXPECT_EQ(g_pauses, 0);

  hvdbgsel(0);  // kind 0: always
  hvsetdbg(2, 1, 0);
  EXPECT_EQ(hvdbgtst(), 1);
  hvdbgsel(HV_KIND_VIEWER);
  EXPECT_EQ(hvdbgtst(), 0);
}

// A facility call made while the facility works does nothing.
void printAndNest(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_printed.push_back(hvtest::formatText(format, args));
  va_end(args);
  hvdbgprt("nested");
  int slot = -1;
  hvdbgin(HV_KIND_VIEWER, "Nested", HV_RET_NONE, &slot);
}

TEST_F(TraceTest, NestedFacilityCallsDoNothing) {
  start();
  hvsetprt(printAndNest);
  hvdbgsel(0);
  hvdbgprt("outer %d", 1);
  EXPECT_EQ(g_printed, std::vector<std::string>{"outer 1"});
  EXPECT_EQ(stackText(0), "<none>");

  EXPECT_EQ(hvdbgent(), 1);
  EXPECT_EQ(hvdbgent(), 0);
  hvdbglev();
  hvdbglev();
  EXPECT_EQ(hvdbgent(), 1);
  hvdbglev();
}

TEST_F(TraceTest, InactiveFacilityDoesNothing) {
  int slot = -1;
  hvdbgin(HV_KIND_VIEWER, "F", HV_RET_NONE, &slot);
  EXPECT_EQ(hvdbgact(), 0);
  EXPECT_EQ(hvdbgon(), 0);
  EXPECT_EQ(stackText(0), "<none>");
  hvdbgout(slot);  // no frame, and no report either
  hvsetdbg(2, 1, 0x1);
  EXPECT_EQ(hvgetdbg(2), 0u);
  EXPECT_EQ(hvdbglog(), nullptr);
}

// ---------------------------------------------------------------------------
// The trace guard

template <class T>
T traced(int kind, T value) {
  HV_TRACE(10, HV_KIND_VIEWER, "Sample::Get", kind);
  HV_RETURN(value);
}

const char* tracedBuffer() {
  static char buffer[16] = "buffer";
  HV_TRACE(10, HV_KIND_VIEWER, "Sample::Buffer", HV_RET_TEXT);
  HV_RETURN(buffer);
}

void tracedVoid() { HV_TRACE(10, HV_KIND_VIEWER, "Sample::Run", HV_RET_NONE); }

int tracedArgs(int n, const char* text, long big) {
  HV_TRACE_ARGS(10, HV_KIND_VIEWER, "Sample::Args", HV_RET_INT, "%d %s %ld", n, text, big);
  HV_RETURN(n + 1);
}

class ViewerSample {
 public:
  int SetBeginDate(int moment) {
    QGS_TRACE_ARGS("ViewerSample::SetBeginDate", HV_RET_INT, "%d", moment);
    stack_ = stackText(0);
    HV_RETURN(moment);
  }
  bool IsEmpty() const {
    QGS_TRACE("ViewerSample::IsEmpty", HV_RET_BOOL);
    HV_RETURN(true);
  }
  std::string stack_;
};

int utilityFunction() {
  HV_TRACE(12, HV_KIND_UTIL, "hvsample", HV_RET_INT);
  HV_RETURN(static_cast<int>(stackText(0).size()));
}

TEST_F(TraceTest, ReturnKinds) {
  setenv("HVDBGD", "1", 1);
  start();
  g_clock = 2500;
  int pointee = 0;
  const void* pointer = &pointee;
  char pointerText[64];
  std::snprintf(pointerText, sizeof pointerText, " = <&%ld>",
                static_cast<long>(reinterpret_cast<intptr_t>(pointer)));
  struct Case {
    std::function<void()> call;
    std::string value;
  };
  const Case cases[] = {
      {[] { tracedVoid(); }, ""},
      {[] { traced(HV_RET_INT, 42); }, " = <42>"},
      {[] { traced(HV_RET_INT, -7L); }, " = <-7>"},
      {[] { traced(HV_RET_BOOL, true); }, " = <VRAI>"},
      {[] { traced(HV_RET_BOOL, false); }, " = <FAUX>"},
      {[] { traced(HV_RET_BOOL, 5); }, " = <VRAI>"},
      {[] { traced(HV_RET_LONG, 1234567890123L); }, " = <1234567890123>"},
      {[] { traced(HV_RET_CHAR, 'x'); }, " = <x>"},
      {[&] { traced(HV_RET_PTR, pointer); }, pointerText},
      {[] { traced(HV_RET_TEXT, "abc"); }, " = <abc>"},
      {[] { traced(HV_RET_TEXT, static_cast<const char*>(nullptr)); }, " = <NULL>"},
      {[] { tracedBuffer(); }, " = <buffer>"},
      {[] { traced(HV_RET_FLOAT, 1.5f); }, " = <1.500000>"},
      {[] { traced(HV_RET_DOUBLE, 2.25); }, " = <2.250000>"},
      {[] { traced(9, 7); }, " = <7>"},
      {[] { traced(42, 8); }, " = <8>"},
  };
  for (const Case& c : cases) {
    g_printed.clear();
    c.call();
    ASSERT_EQ(g_printed.size(), 2u) << c.value;
    EXPECT_EQ(g_printed[1], "} " + g_printed[0].substr(2) + " (0.00)" + c.value);
  }

  g_printed.clear();
  EXPECT_EQ(tracedArgs(3, "abc", 9000000000L), 4);
  EXPECT_EQ(g_printed,
            (std::vector<std::string>{"{ Sample::Args 2.50 : 3 abc 9000000000",
                                      "} Sample::Args 2.50 (0.00) = <4>"}));

  g_printed.clear();
  ViewerSample sample;
  EXPECT_EQ(sample.SetBeginDate(86), 86);
  EXPECT_TRUE(sample.IsEmpty());
  EXPECT_EQ(g_printed, (std::vector<std::string>{
                           "{ ViewerSample::SetBeginDate 2.50 : 86",
                           "} ViewerSample::SetBeginDate 2.50 (0.00) = <86>",
                           "{ ViewerSample::IsEmpty 2.50",
                           "} ViewerSample::IsEmpty 2.50 (0.00) = <VRAI>",
                       }));
}

TEST_F(TraceTest, EntryLineIsCutAt159Characters) {
  setenv("HVDBGD", "1", 1);
  start();
  std::string longText(300, 'x');
  int slot = -1;
  hvdbgin(HV_KIND_VIEWER, "F", HV_RET_TEXT, &slot);
  hvdbgbeg("%s", longText.c_str());
  hvdbgout(slot, longText.c_str());
  ASSERT_EQ(g_printed.size(), 2u);
  EXPECT_EQ(g_printed[0], "{ F 0.00 : " + longText.substr(0, 159 - 11));
  EXPECT_EQ(g_printed[1], "} F 0.00 (0.00) = <" + longText.substr(0, 159 - 19));
}

TEST_F(TraceTest, DefaultsKeepAFrameAndPrintNothing) {
  start();
  EXPECT_EQ(hvgetlvl(), 10);
  for (int mask = 1; mask <= 4; ++mask) EXPECT_EQ(hvgetdbg(mask), 0u);
  ViewerSample sample;
  EXPECT_EQ(sample.SetBeginDate(1), 1);
  EXPECT_EQ(sample.stack_, "ViewerSample::SetBeginDate");
  EXPECT_EQ(utilityFunction(), 6);  // threshold 12: no frame of its own
  EXPECT_EQ(stackText(0), "<none>");
  EXPECT_TRUE(g_printed.empty());
  EXPECT_EQ(g_pauses, 0);
  EXPECT_FALSE(fs::exists(path("TRC")));

  hvsetlvl(12);
  EXPECT_EQ(utilityFunction(), static_cast<int>(std::string("hvsample").size()));
  EXPECT_TRUE(g_printed.empty());
  hvdbgend();
  EXPECT_FALSE(fs::exists(path("PRF")));
}

// The guard balances its frame also when the function leaves by an exception.
TEST_F(TraceTest, GuardPopsOnException) {
  start();
  auto thrower = [] {
    QGS_TRACE("Sample::Throw", HV_RET_NONE);
    throw 1;
  };
  EXPECT_THROW(thrower(), int);
  EXPECT_EQ(stackText(0), "<none>");
}

// Traced functions that run an action inside their frame. A frame that is
// neither profiled nor printed is pushed and popped without the clock; the
// tests below change the settings while such a frame is open.
void outerCall(const std::function<void()>& inside) {
  QGS_TRACE("Sample::Outer", HV_RET_NONE);
  inside();
}

void innerCall(const std::function<void()>& inside) {
  QGS_TRACE("Sample::Inner", HV_RET_NONE);
  inside();
}

int deepCall(int depth, std::string* bottom) {
  QGS_TRACE("Sample::Deep", HV_RET_INT);
  if (depth > 1) HV_RETURN(deepCall(depth - 1, bottom) + 1);
  *bottom = stackText(0);
  HV_RETURN(1);
}

// The display mask set inside a quiet frame: its exit line is written, from
// an entry time of 0 since it wrote no entry line.
TEST_F(TraceTest, DisplayMaskSetInsideAQuietFrameShowsItsExit) {
  start();
  g_clock = 1000;
  outerCall([] {
    g_clock = 3000;
    hvsetdbg(2, 1, 0x1);
  });
  EXPECT_EQ(g_printed, std::vector<std::string>{"} Sample::Outer 3.00 (3.00)"});
  EXPECT_EQ(stackText(0), "<none>");
}

// The profile mask set inside a quiet frame: the open frame stays out of the
// profile, the calls made from then on are counted.
TEST_F(TraceTest, ProfileMaskSetInsideAQuietFrameCountsOnlyLaterCalls) {
  setenv("HVDBGR", "1", 1);
  start();
  g_clock = 0;
  outerCall([] {
    hvsetdbg(3, 1, 0x1);
    g_clock = 2;
    innerCall([] { g_clock = 5; });
    g_clock = 10;
  });
  hvdbgend();
  const std::string text = readFile(path("PRF"));
  EXPECT_EQ(profileRow(text, "Sample::Outer").calls, -1) << text;
  const Row inner = profileRow(text, "Sample::Inner");
  EXPECT_EQ(inner.calls, 1) << text;
  EXPECT_DOUBLE_EQ(inner.with, 3.0);
  EXPECT_DOUBLE_EQ(inner.without, 3.0);
}

// Once profiled, a guarded function keeps being counted, with its time,
// after the profile mask is cleared; others are not profiled.
TEST_F(TraceTest, GuardedFunctionOnceProfiledStaysProfiled) {
  setenv("HVDBGR", "1", 1);
  setenv("HVDBGM", "1", 1);
  start();
  g_clock = 0;
  innerCall([] { g_clock = 1; });
  hvsetdbg(3, 1, 0);
  g_clock = 2;
  innerCall([] { g_clock = 6; });
  outerCall([] { g_clock = 7; });
  hvdbgend();
  const std::string text = readFile(path("PRF"));
  const Row inner = profileRow(text, "Sample::Inner");
  EXPECT_EQ(inner.calls, 2) << text;
  EXPECT_DOUBLE_EQ(inner.with, 5.0);
  EXPECT_EQ(profileRow(text, "Sample::Outer").calls, -1) << text;
}

// A stack deeper than its first chunk grows and shrinks back; the second
// descent finds the room already there.
TEST_F(TraceTest, GuardedRecursionDeeperThanAChunk) {
  start();
  for (int round = 0; round < 2; ++round) {
    std::string bottom;
    EXPECT_EQ(deepCall(60, &bottom), 60);
    EXPECT_EQ(bottom, "Sample::Deep (60)") << "round " << round;
    EXPECT_EQ(stackText(0), "<none>");
  }
  EXPECT_TRUE(g_printed.empty());
}

// A guarded call made while the facility works (here from the print hook
// while the outer entry line is written), or while it is inactive, keeps no
// frame.
std::string g_stackInHook;

void printAndProbe(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_printed.push_back(hvtest::formatText(format, args));
  va_end(args);
  if (g_stackInHook.empty()) innerCall([] { g_stackInHook = stackText(0); });
}

TEST_F(TraceTest, GuardedCallsWhileTheFacilityWorksOrIsInactiveKeepNoFrame) {
  std::string inactive;
  innerCall([&] { inactive = stackText(0); });
  EXPECT_EQ(inactive, "<none>");

  start();
  hvsetprt(printAndProbe);
  hvsetdbg(2, 1, 0x2);  // kind 2 prints; the viewer's kind does not
  g_stackInHook.clear();
  g_clock = 500;
  [] {
    HV_TRACE(10, HV_KIND_UTIL, "hvouter", HV_RET_NONE);
    innerCall([] {});
  }();
  EXPECT_EQ(g_stackInHook, "hvouter");
  EXPECT_EQ(g_printed, (std::vector<std::string>{"{ hvouter 0.50", "} hvouter 0.50 (0.00)"}));
  EXPECT_EQ(stackText(0), "<none>");
}

TEST(TraceDeathTest, UnbalancedExitIsAnInvalidIndex) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With every mask 0 and nothing profiled the facility writes no file.
  const std::string dir = ::testing::TempDir();
  EXPECT_EXIT(
      {
        clearTraceEnvironment();
        hvtest::interactive();
        hvdbgini(dir.c_str(), "TRC", "PRF", "ERR");
        hvdbgout(-1);
      },
      ::testing::ExitedWithCode(1), "SYS ERR : IDXINV:-1");
}

// ---------------------------------------------------------------------------
// Settings, mask numbers and the trace file

TEST_F(TraceTest, SettingsFromTheEnvironment) {
  setenv("HVDBGN", "15", 1);
  setenv("HVDBGT", "1a", 1);
  setenv("HVDBGD", "2", 1);
  setenv("HVDBGM", "1", 1);
  setenv("HVDBGP", "40", 1);
  start();
  EXPECT_EQ(hvdbgact(), 1);
  EXPECT_EQ(hvgetlvl(), 15);
  EXPECT_EQ(hvgetdbg(1), 0x1au);
  EXPECT_EQ(hvgetdbg(2), 0x2u);
  EXPECT_EQ(hvgetdbg(3), 0x1u);
  EXPECT_EQ(hvgetdbg(4), 0x40u);
  EXPECT_STREQ(std::getenv("HVDBGOPN"), "V");
  EXPECT_NE(hvdbgfic(), nullptr);
  EXPECT_EQ(hvdbglog(), path("ERR").string());
  hvdbgend();
  EXPECT_EQ(hvdbgact(), 0);
  EXPECT_EQ(hvdbgfic(), nullptr);
  EXPECT_EQ(hvgetdbg(1), 0u);
  EXPECT_EQ(hvgetdbg(3), 0u);
}

TEST_F(TraceTest, TraceFileIsCreatedUnlessAnotherProcessOfTheRunDidIt) {
  {
    std::ofstream old(path("TRC"));
    old << "old\n";
  }
  setenv("HVDBGT", "1", 1);
  start();
  hvdbgsel(0);
  hvdbgprt("new");
  hvdbgend();
  EXPECT_EQ(readFile(path("TRC")), "");  // free-print kind 0 never reaches the file

  {
    std::ofstream old(path("TRC"));
    old << "old\n";
  }
  setenv("HVDBGT", "1", 1);  // HVDBGOPN is now set: append
  start();
  hvdbgsel(HV_KIND_VIEWER);
  hvdbgprt("new");
  hvdbgend();
  EXPECT_EQ(readFile(path("TRC")), "old\nnew\n");
}

TEST_F(TraceTest, BadMaskNumbersAndFlushWithoutFile) {
  HVReportHook saved = hverrorhook;
  hverrorhook = hvtest::recordReport;
  hvtest::g_reports.clear();
  setenv("HVDBGT", "1", 1);
  hvdbgini(dir_.c_str(), nullptr, "PRF", "ERR");  // no trace file name: no file
  EXPECT_EQ(hvgetdbg(0), 0u);
  EXPECT_EQ(hvgetdbg(5), 0u);
  hvdbgflh();
  hvdbgend();
  start();
  hvsetdbg(5, 1, 1);
  hverrorhook = saved;
  EXPECT_EQ(hvtest::g_reports,
            (std::vector<std::string>{"HVERR GETDBG", "HVERR GETDBG", "HVERR FLH", "HVERR SETDBG"}));
}

TEST_F(TraceTest, FlushRecreatesTheTraceFile) {
  setenv("HVDBGT", "1", 1);
  start();
  hvdbgsel(HV_KIND_VIEWER);
  hvdbgprt("before");
  hvdbgflh();
  hvdbgprt("after");
  EXPECT_EQ(readFile(path("TRC")), "after\n");
}

TEST_F(TraceTest, ChangeOfTraceFile) {
  setenv("HVDBGT", "1", 1);
  start();
  hvdbgsel(HV_KIND_VIEWER);
  hvdbgprt("first");
  hvdbgchg("NEW");
  hvdbgprt("second");
  std::string oldPath = path("TRC").string();
  std::string newPath = path("NEW").string();
  EXPECT_EQ(readFile(path("TRC")), "first\n      Changement de fichier --> " + newPath + "\n");
  EXPECT_EQ(readFile(path("NEW")), "      Arrivee du fichier    <-- " + oldPath + "\nsecond\n");

  // Without the trace-file mask the old file is closed and no new one opened.
  hvsetdbg(1, 1, 0);
  hvdbgchg("THIRD");
  EXPECT_EQ(readFile(path("NEW")), "      Arrivee du fichier    <-- " + oldPath +
                                       "\nsecond\n      Changement de fichier --> " +
                                       path("THIRD").string() + "\n");
  EXPECT_FALSE(fs::exists(path("THIRD")));
  EXPECT_EQ(hvdbgfic(), nullptr);
}

}  // namespace

TEST_F(TraceTest, TraceFileThatCannotBeOpenedIsSaidOnceAndTracingGoesOn) {
  HVReportHook saved = hverrorhook;
  hverrorhook = hvtest::recordReport;
  hvtest::g_reports.clear();
  setenv("HVDBGT", "1", 1);
  setenv("HVDBGM", "1", 1);
  const std::string missing = (fs::path(dir_) / "no" / "such" / "folder").string();
  ::testing::internal::CaptureStderr();
  hvdbgini(missing.c_str(), "TRC", "PRF", "ERR");
  hvsetdbg(1, 1, 3);  // asks for the trace file again
  hvdbgsel(HV_KIND_VIEWER);
  hvdbgprt("lost");
  hvdbgflh();
  hvdbgend();
  const std::string err = ::testing::internal::GetCapturedStderr();
  hverrorhook = saved;
  EXPECT_TRUE(hvtest::g_reports.empty()) << hvtest::g_reports[0];
  const std::string said = "The log file " + missing + "/TRC cannot be opened";
  const size_t first = err.find(said);
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find(said, first + 1), std::string::npos) << err;
}

// The trace file and the profile file may be a named pipe, a device or a
// folder: each is said once, in its own words, and tracing goes on without
// it. Opening them never waits: the check runs in a child with a time limit.
TEST_F(TraceTest, LogFilesThatAreNoRegularFilesAreSaidInTheirOwnWords) {
  const auto& kinds = files_testing::kNotRegular;
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    for (const char* name : {"TRC", "PRF"}) {
      fs::remove_all(path(name));
      ASSERT_EQ(0, kind.make(path(name).c_str()));
    }
    const fs::path err = path("err");
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      if (std::freopen(err.c_str(), "w", stderr) == nullptr) return false;
      setenv("HVDBGT", "1", 1);
      setenv("HVDBGM", "1", 1);
      start();
      int slot = -1;
      hvdbgin(HV_KIND_VIEWER, "Traced", HV_RET_NONE, &slot);
      hvdbgbeg(nullptr);
      hvdbgout(slot);
      hvdbgflh();
      hvdbgend();
      return true;
    }));
    const std::string words = std::string(" cannot be opened (") + kind.words +
                              "); the program goes on without it.\n";
    EXPECT_EQ(readFile(err), "The log file " + path("TRC").string() + words + "The log file " +
                                 path("PRF").string() + words);
  }
}

// On a full file system, or under a file size limit, the trace file and
// the profile file take their names but refuse every byte. Each says so
// once, with the system's reason, however often it is written (lines, a
// flush that makes the file anew, the report at the end), and tracing goes
// on to the end.
TEST_F(TraceTest, LogFilesThatCannotBeWrittenAreSaidOnceAndTracingGoesOn) {
  for (const files_testing::FullFolder& full : files_testing::FullFolderWays(dir_)) {
    SCOPED_TRACE(full.name);
    const files_testing::ChildEnd end = files_testing::RunInChild(30, [&] {
      if (!full.make(dir_).empty()) return 2;
      setenv("HVDBGT", "1", 1);
      setenv("HVDBGM", "1", 1);
      start();
      int slot = -1;  // the function's profile slot, as a traced function's own static
      for (int i = 0; i < 3; ++i) {
        hvdbgin(HV_KIND_VIEWER, "Traced", HV_RET_NONE, &slot);
        hvdbgbeg(nullptr);
        hvdbgsel(HV_KIND_VIEWER);
        hvdbgprt("line %d", i);
        hvdbgout(slot);
        hvdbgflh();
      }
      hvdbgend();
      std::fputs("went on\n", stderr);
      return 0;
    });
    EXPECT_TRUE(end.exited(0)) << end.status << "\n" << end.err;
    const std::string words =
        " cannot be written (" + full.reason() + "); the program goes on without it.\n";
    EXPECT_EQ(end.err, "The log file " + path("TRC").string() + words + "The log file " +
                           path("PRF").string() + words + "went on\n");
  }
}
