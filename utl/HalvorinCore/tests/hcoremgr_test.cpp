/*
 * Tests the debug-manager layer: hcorePatternMatch, the letter options for log flags and output
 * targets, HCORELogStream output to the debugger hook and to files, HCOREDebugStream call tracing,
 * and HCOREDebugManager set-up. The manager tests cover trace points, crash handlers and log files
 * that take no bytes. TempFolder gives each test a fresh folder under /tmp and removes it with
 * everything in it. readAll reads a written file back for comparison. Tests that must show no box
 * set HDAEMON, and the bodies that crash or might block run in child processes.
 */
#include "hcoredbg.h"
#include "hcoremgr.h"

#include "files/fullfs.h"
#include "files/within.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace {
// Reads the whole file as text; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines handed to the debug-output hook, one entry per call, cleared by each test that uses them.
std::vector<std::string> g_debuggerLines;
void recordDebugger(const char* line) { g_debuggerLines.push_back(line); }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/hcoremgrXXXXXX";
    // mkdtemp replaces the X's with a unique suffix and creates the folder; the pattern must be a
    // writable array for that.
    path = ::mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  std::string path;
};
}  // namespace

// In these cases * matches any run, even an empty one, and ? matches exactly one character. A
// range such as [a-c] matches one character in it, but a list [abc] or a lone ] matches nothing.
// An empty pattern matches only empty text, a dot stands only for itself, and a non-ASCII byte in
// text or pattern gives no match.
TEST(HCOREPattern, Matches) {
  struct Case { const char* text; const char* pattern; int match; } cases[] = {
      {"MsgLoad", "Msg*", 1},   {"MsgLoad", "*Load", 1}, {"MsgLoad", "M*L*d", 1},
      {"MsgLoad", "Msg", 0},    {"Msg", "Msg*", 1},      {"Msg", "Msg**", 1},
      {"Msg", "M?g", 1},        {"Mg", "M?g", 0},        {"Msb", "Ms[a-c]", 1},
      {"Msd", "Ms[a-c]", 0},    {"Msb", "Ms[abc]", 0},   {"Ms]", "Ms]", 0},
      {"", "*", 1},             {"", "", 1},             {"a", "", 0},
      {"é", "*", 0},            {"abc", "é*", 0},        {".x", ".*", 1},
      {"abc", ".*", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.match, hcorePatternMatch(c.text, c.pattern)) << c.text << " ~ " << c.pattern;
}

// Null input gives the defaults: F|P for the flags and the log file for the targets. Letters work
// in either case ("fM", "cDl"). Any unknown letter makes the whole result 0 and counts one failed
// check, two here in all.
TEST(HCOREPattern, LetterOptions) {
  int before = hcoreCheckCount();
  EXPECT_EQ(HCORELOG_F | HCORELOG_P, hcoreParseLogFlags(nullptr));
  EXPECT_EQ(HCORELOG_F | HCORELOG_M, hcoreParseLogFlags("fM"));
  EXPECT_EQ(HCOREOUT_LOGFILE, hcoreParseOutputTargets(nullptr));
  EXPECT_EQ(HCOREOUT_CONSOLE | HCOREOUT_DEBUGGER | HCOREOUT_LOGFILE, hcoreParseOutputTargets("cDl"));
  EXPECT_EQ(before, hcoreCheckCount());
  EXPECT_EQ(0, hcoreParseLogFlags("FX"));
  EXPECT_EQ(0, hcoreParseOutputTargets("Q"));
  EXPECT_EQ(before + 2, hcoreCheckCount());
}

// With a 16-byte buffer, each newline ends a line that reaches the hook whole. The 40 characters
// without a newline arrive in pieces of at most 15, and joined they give the text back.
TEST(HCORELogStream, DebuggerTargetPassesWholeLines) {
  g_debuggerLines.clear();
  hcoreSetDebugOutput(recordDebugger);
  {
    HCORELogStream log(HCOREOUT_DEBUGGER, 16);
    log << "first line\nsecond " << 42 << "\n" << std::string(40, 'x') << std::flush;
    log << "\n";
  }
  hcoreSetDebugOutput(nullptr);
  ASSERT_GE(g_debuggerLines.size(), 4u);
  EXPECT_EQ("first line", g_debuggerLines[0]);
  EXPECT_EQ("second 42", g_debuggerLines[1]);
  std::string joined;
  for (size_t i = 2; i < g_debuggerLines.size(); ++i) {
    EXPECT_LE(g_debuggerLines[i].size(), 15u);
    joined += g_debuggerLines[i];
  }
  EXPECT_EQ(std::string(40, 'x'), joined);
}

// A switch writes a GOING TO line with the new path into the old file, and by the time of reading,
// the old file holds all of its text. A path that cannot be made makes the switch return 0 and
// count one failed check; HDAEMON keeps that check from showing a box.
TEST(HCORELogStream, SwitchingFilesLeavesAPointer) {
  TempFolder dir;
  HCORELogStream log(HCOREOUT_LOGFILE);
  ASSERT_EQ(1, log.SwitchFile(dir.path + "/a.log"));
  log << "in a\n";
  ASSERT_EQ(1, log.SwitchFile(dir.path + "/b.log"));
  log << "in b\n" << std::flush;
  EXPECT_EQ("in a\nGOING TO " + dir.path + "/b.log\n", readAll(dir.path + "/a.log"));
  EXPECT_EQ("in b\n", readAll(dir.path + "/b.log"));
  ::setenv("HDAEMON", "1", 1);
  int before = hcoreCheckCount();
  EXPECT_EQ(0, log.SwitchFile(dir.path + "/no/such/dir.log"));
  EXPECT_EQ(before + 1, hcoreCheckCount());
}

// A named pipe, a device or a folder where a log file goes fails the switch
// at once, as a file that cannot be made; the manager's set-up goes on
// without its error file. Each case runs in a child under a time limit.
TEST(HCORELogStream, AFileThatIsNoRegularFileFailsTheSwitchWithoutWaiting) {
  // Each kind puts something other than a regular file at the log path: a FIFO, a symlink to
  // /dev/zero, or a folder.
  const struct {
    const char* kind;
    int (*make)(const char* path);
  } kinds[] = {
      {"named pipe", [](const char* path) { return mkfifo(path, 0600); }},
      {"device", [](const char* path) { return symlink("/dev/zero", path); }},
      {"folder", [](const char* path) { return mkdir(path, 0700); }},
  };
  ::setenv("HDAEMON", "1", 1);
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    TempFolder dir;
    ASSERT_EQ(0, kind.make((dir.path + "/e.txt").c_str()));
    // HoldsWithin bounds the body by a time limit, so a switch or set-up that waited on the pipe
    // fails the case rather than hanging the run.
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      HCORELogStream log(HCOREOUT_LOGFILE);
      const int before = hcoreCheckCount();
      // The switch must return 0 and count exactly one failed check. SetUp with that same error
      // file name must then come back as well.
      if (log.SwitchFile(dir.path + "/e.txt") != 0 || hcoreCheckCount() != before + 1) return false;
      ::unsetenv("HVDEBUG");
      HCOREDebugManager::Get()->SetUp(dir.path.c_str(), "d.txt", "e.txt");
      return true;
    }));
    struct stat status {};
    // lstat looks at the path itself, so the symlink is seen as a link; the checks show nothing
    // swapped it for a regular file.
    EXPECT_EQ(0, lstat((dir.path + "/e.txt").c_str(), &status));
    EXPECT_FALSE(S_ISREG(status.st_mode)) << "replaced";
  }
}

// Call, Param, EndParams and Result build one line of the form "Name (p1, p2) = (r)". Each Indent
// adds two spaces to the lines that follow and each Outdent takes them back. A Result with no open
// call counts a failed check and adds nothing to the file.
TEST(HCOREDebugStream, CallsAndIndentation) {
  TempFolder dir;
  HCOREDebugStream dbg(HCOREOUT_LOGFILE);
  dbg.SwitchFile(dir.path + "/d.log");
  dbg.Line("start");
  dbg.Indent();
  dbg.Call("Load");
  dbg.Param("chart.gna");
  dbg.Param("1");
  dbg.EndParams();
  dbg.Result("0");
  dbg.Indent();
  dbg.Call("Close");
  dbg.EndParams();
  dbg.Result("1");
  dbg.Outdent();
  dbg.Outdent();
  dbg.Line("end");
  int before = hcoreCheckCount();
  dbg.Result("nothing to end");
  EXPECT_EQ(before + 1, hcoreCheckCount());
  dbg.flush();
  EXPECT_EQ("start\n  Load (chart.gna, 1) = (0)\n    Close () = (1)\nend\n", readAll(dir.path + "/d.log"));
}

// HVDEBUG holds patterns separated by ";" that pick which trace points get the HVLOG flags. Before
// SetUp no point has flags; after it the matching ones do, even a point made later. A report then
// goes to both the error file and the debug file.
TEST(HCOREDebugManager, SetUpEnablesTracePointsAndLogsReports) {
  TempFolder dir;
  ::setenv("HDAEMON", "1", 1);
  ::setenv("HVDEBUG", "Msg*;Ini?", 1);
  ::setenv("HVLOG", "fm", 1);
  ::unsetenv("HVOUTPUT");
  ::unsetenv("LOGNAME");
  hcoreResetReportState();
  HCORETracePoint load("MsgLoad"), ini("IniX"), other("Other");
  // Create makes the manager that Get hands out from then on.
  HCOREDebugManager* m = HCOREDebugManager::Create();
  ASSERT_EQ(m, HCOREDebugManager::Get());
  EXPECT_EQ(0, m->IsActive());
  EXPECT_EQ(0, load.Flags());
  ASSERT_EQ(1, m->SetUp(dir.path.c_str(), "dbg.txt", "err.txt"));
  EXPECT_EQ(HCORELOG_F | HCORELOG_M, load.Flags());
  EXPECT_EQ(HCORELOG_F | HCORELOG_M, ini.Flags());
  EXPECT_EQ(0, other.Flags());
  HCORETracePoint later("MsgLater");
  EXPECT_EQ(HCORELOG_F | HCORELOG_M, later.Flags());

  hcoreReport("f.cpp", 3, "logged", 0);
  std::string err = readAll(dir.path + "/err.txt");
  EXPECT_NE(std::string::npos, err.find("DBGERROR: logged (File: f.cpp: 3)\nStack: NO STACK!\n")) << err;
  EXPECT_NE(std::string::npos, readAll(dir.path + "/dbg.txt").find("DBGERROR: logged"));

  // DebugSwitch with a new pattern list stores it in HVDEBUG and applies it again: Other gains the
  // flags and MsgLoad loses them.
  m->DebugSwitch(1, "Other");
  EXPECT_STREQ("Other", std::getenv("HVDEBUG"));
  EXPECT_EQ(HCORELOG_F | HCORELOG_M, other.Flags());
  EXPECT_EQ(0, load.Flags());
  HCOREDebugManager::Release();
  ::unsetenv("HVDEBUG");
  ::unsetenv("HVLOG");

  int before = hcoreCheckCount();
  // An empty folder name makes SetUp fail: it returns 0 and counts one failed check.
  EXPECT_EQ(0, m->SetUp("", "d", "e"));
  EXPECT_EQ(before + 1, hcoreCheckCount());
}

// The children of the death tests run this body again: they take the
// parent's folder from the environment instead of making their own.
TEST(HCOREDebugManagerDeathTest, CrashSignalsAndUnexpectedExceptionsEndWithOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::unique_ptr<TempFolder> own;
  if (std::getenv("HCOREMGR_TEST_DIR") == nullptr) {
    own = std::make_unique<TempFolder>();
    ::setenv("HCOREMGR_TEST_DIR", own->path.c_str(), 1);
  }
  // Parent and children use one folder, so the parent can read the error file the children wrote.
  std::string dir = std::getenv("HCOREMGR_TEST_DIR");
  ::setenv("HDAEMON", "1", 1);
  ::setenv("HVOUTPUT", "CL", 1);
  auto setUp = [&] { HCOREDebugManager::Get()->SetUp(dir.c_str(), "d.txt", "e.txt"); };
  // Each child sets the manager up and then dies by a signal or by std::terminate. Its handler
  // writes an ERROR line naming the cause to standard error and to the error log, then exits with
  // 1.
  EXPECT_EXIT({ setUp(); std::raise(SIGTERM); }, ::testing::ExitedWithCode(1), "ERROR: SOFTWARE TERMINATION SIGNAL");
  EXPECT_EXIT({ setUp(); std::raise(SIGSEGV); }, ::testing::ExitedWithCode(1), "ERROR: SEGMENTATION VIOLATION");
  EXPECT_EXIT({ setUp(); std::terminate(); }, ::testing::ExitedWithCode(1), "ERROR: UNEXPECTED EXCEPTION");
  // All three children wrote to the same e.txt, and the parent finds each report in it.
  std::string log = readAll(dir + "/e.txt");
  EXPECT_NE(std::string::npos, log.find("ERROR: SOFTWARE TERMINATION SIGNAL\n")) << log;
  EXPECT_NE(std::string::npos, log.find("ERROR: SEGMENTATION VIOLATION\n")) << log;
  EXPECT_NE(std::string::npos, log.find("ERROR: UNEXPECTED EXCEPTION\nStack: NO STACK!\n")) << log;
  ::unsetenv("HCOREMGR_TEST_DIR");
  ::unsetenv("HVOUTPUT");
}

// On a full file system, or under a file size limit, the manager's error
// and debug files take their names but refuse every byte. Each says so
// once, with the system's reason, however many reports it is given, and
// the program goes on; the crash handler, which may make only system calls,
// says that its report is not in the error file and ends with 1.
TEST(HCOREDebugManager, LogFilesThatCannotBeWrittenAreSaidOnce) {
  TempFolder dir;
  // Each way makes the folder refuse writes and gives the reason text the system reports for it.
  for (const files_testing::FullFolder& full : files_testing::FullFolderWays(dir.path)) {
    SCOPED_TRACE(full.name);
    // The part of each expected message that holds the system's reason, in parentheses.
    const std::string words = " cannot be written (" + full.reason() + "); ";
    const struct {
      const char* kind;
      bool crash;
      int code;
      std::string err;  // the whole of standard error
    } cases[] = {
        {"reports, the program goes on", false, 0,
         "The log file " + dir.path + "/d.txt" + words + "the program goes on without it.\n" +
             "The log file " + dir.path + "/e.txt" + words + "the program goes on without it.\n" +
             "went on\n"},
        {"crash signal", true, 1,
         "ERROR: SEGMENTATION VIOLATION\nThe error log " + dir.path + "/e.txt" + words +
             "the report is only here.\n"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      // RunInChild runs the body in a child under a time limit and gives back its exit status and
      // standard error. Returns 2 and 3 mark a set-up step that failed, so they never pass as the
      // expected code.
      const files_testing::ChildEnd end = files_testing::RunInChild(30, [&] {
        // A manager of its own: the one of the earlier tests still holds
        // their files open, and a file size limit would refuse them too.
        HCOREDebugManager::Release();
        HCOREDebugManager::Create();
        if (!full.make(dir.path).empty()) return 2;
        ::setenv("HDAEMON", "1", 1);
        ::setenv("HVDEBUG", "Msg*", 1);  // the debug file too
        ::unsetenv("HVOUTPUT");
        ::unsetenv("HVLOG");
        // SetUp still returns 1: the files take their names even though they take no byte.
        if (HCOREDebugManager::Get()->SetUp(dir.path.c_str(), "d.txt", "e.txt") != 1) return 3;
        if (c.crash) std::raise(SIGSEGV);
        // Three reports are made, yet each file speaks only once; "went on" on standard error
        // shows the program carried on.
        for (int i = 0; i < 3; ++i) hcoreReport("f.cpp", i, "lost", 0);
        std::fputs("went on\n", stderr);
        return 0;
      });
      EXPECT_TRUE(end.exited(c.code)) << end.status << "\n" << end.err;
      // Standard error must match exactly, so a repeated message or any extra line fails the case.
      EXPECT_EQ(end.err, c.err);
    }
  }
}
