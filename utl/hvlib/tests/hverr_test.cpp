// The error path: checks, hooks, the error handler and its log, exit
// handlers, signals and the library's start-up. Paths that end the process
// run in death-test children; so do paths that change process-wide state
// (the error count, the exit registry, signal handlers), which then end
// with exit code 0 after printing what the parent checks.
#include "hvlib.h"
#include "hvtest.h"

#include "files/fullfs.h"
#include "files/within.h"
#include "win/winshim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using hvtest::interactive;
using hvtest::readFile;

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Scripted box: records what was shown and gives the scripted answer.
int g_boxAnswer = IDIGNORE;
std::string g_boxText, g_boxCaption;
unsigned g_boxType = 0;
int g_boxCount = 0;
int scriptedBox(const char* text, const char* caption, unsigned type) {
  g_boxText = text;
  g_boxCaption = caption;
  g_boxType = type;
  ++g_boxCount;
  return g_boxAnswer;
}

void exitHandlerMessage() { std::fputs("exit handler ran\n", stderr); }

// Check hook that prints the report in brackets.
void bracketReport(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("[", stderr);
  std::vfprintf(stderr, format, args);
  std::fputs("]", stderr);
  va_end(args);
}

void quietReport(const char*, ...) {}

// Each test gets a fresh log directory; children start the trace facility
// there, so that the error log GNTERR exists.
class HverrDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("HDAEMON", "1", 1);
    setenv("LOGNAME", "planner", 1);
    unsetenv("HGODEVSITE");
    unsetenv("DEBUGBREAK");
    unsetenv("HVDBGE");
    unsetenv("HVDBGT");
    unsetenv("HVDBGOPN");
    setenv("NBMLC", "1", 1);
  }

  // Starts the trace facility in the child with the log in the test directory.
  void startLog() const {
    hvlibini();
    hvdbgini(dir_.c_str(), "GNTDBG", "GNTMNT", "GNTERR");
  }
  std::string log() const { return readFile(dir_ + "/GNTERR"); }

  hvtest::TempDir temp_{"hverr_test"};
  const std::string dir_ = temp_.path();
};

const char* const kEntryHeader =
    "DATE : [0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:00\tUSER : planner\tTTY : UNKNOWN\n";

TEST_F(HverrDeathTest, ErrorHookWritesTheLogEntryAndExits) {
  EXPECT_EXIT(
      {
        startLog();
        hverrorhook("IDXINV:%d", 7);
      },
      ::testing::ExitedWithCode(1), "");
  const std::string entry = log();
  EXPECT_EQ(1, countOf(entry, "DATE : "));
  EXPECT_THAT(entry, ::testing::ContainsRegex(kEntryHeader));
  EXPECT_NE(std::string::npos, entry.find("TTY : UNKNOWN\nSYS ERR (1) : IDXINV:7\nSTACK = NO STACK\n\n"))
      << entry;
}

TEST_F(HverrDeathTest, UserIsNonameWithoutLogname) {
  unsetenv("LOGNAME");
  EXPECT_EXIT(
      {
        startLog();
        hverrorhook("%s", "IDXINV");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(std::string::npos, log().find("\tUSER : NONAME\t")) << log();
}

TEST_F(HverrDeathTest, DaemonWritesNoConsoleReport) {
  EXPECT_EXIT(hverrorhook("IDXINV:%d", 7), ::testing::ExitedWithCode(1), "^$");
}

TEST_F(HverrDeathTest, ConsoleReportWithoutDaemon) {
  EXPECT_EXIT(
      {
        interactive();
        hvsetxit(exitHandlerMessage, 1);
        hverrorhook("IDXINV:%d", 7);
      },
      ::testing::ExitedWithCode(1), "^\rSYS ERR : IDXINV:7\nSTACK = NO STACK\nexit handler ran\n$");
}

TEST_F(HverrDeathTest, OpenTraceFileGetsTheReportToo) {
  EXPECT_EXIT(
      {
        setenv("HVDBGT", "2", 1);
        setenv("HVDBGE", "1", 1);
        startLog();
        hverrorhook("IDXINV:%d", 7);
      },
      ::testing::ExitedWithCode(1), "");
  const std::string trace = readFile(dir_ + "/GNTDBG");
  EXPECT_NE(std::string::npos, trace.find("SYS ERR (1) : IDXINV:7\nSTACK = NO STACK\n")) << trace;
}

TEST_F(HverrDeathTest, WarningIsShownNotLoggedAndEnds) {
  EXPECT_EXIT(
      {
        interactive();
        startLog();
        hvwarnhook("careful %d", 1);
      },
      ::testing::ExitedWithCode(1), "^\rcareful 1$");
  EXPECT_EQ("", log());
}

TEST_F(HverrDeathTest, LogThatCannotBeOpenedGoesToStandardError) {
  // A directory: no file opens there. (A death-test child finds it made.)
  mkdir((dir_ + "/GNTERR").c_str(), 0700);
  struct stat st {};
  ASSERT_EQ(0, stat((dir_ + "/GNTERR").c_str(), &st));
  ASSERT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EXIT(
      {
        startLog();
        hverrorhook("IDXINV:%d", 7);
      },
      ::testing::ExitedWithCode(1), "SYS ERR \\(1\\) : IDXINV:7\nSTACK = NO STACK");
}

TEST_F(HverrDeathTest, UnlocatedCheckIsLoggedAndTheProgramGoesOn) {
  EXPECT_EXIT(
      {
        startLog();
        hvfatalhook("CHUNK:%d", -1);
        std::fprintf(stderr, "in error %d\n", hvinerr());
        hvfatalhook("CHUNK:%d", -2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^in error 0\n$");
  // The count comes back down: both entries carry count 1.
  const std::string entries = log();
  EXPECT_NE(std::string::npos, entries.find("WARNING (1) : CHUNK:-1\nSTACK = NO STACK\n\n"))
      << entries;
  EXPECT_NE(std::string::npos, entries.find("WARNING (1) : CHUNK:-2\nSTACK = NO STACK\n\n"))
      << entries;
}

TEST_F(HverrDeathTest, UnlocatedCheckEndsTheProcessAtADevelopmentSite) {
  EXPECT_EXIT(
      {
        interactive();
        setenv("HGODEVSITE", "1", 1);
        startLog();
        hvsetxit(exitHandlerMessage, 1);
        hvfatalhook("%s", "assert=> 100%d sure");
      },
      ::testing::ExitedWithCode(1),
      "^\rSYS ERR : assert=> 100%d sure\nSTACK = NO STACK\nexit handler ran\n$");
  EXPECT_NE(std::string::npos, log().find("WARNING (1) : assert=> 100%d sure\n")) << log();
}

TEST_F(HverrDeathTest, StackHookDecidesWhetherACheckEndsTheProcess) {
  EXPECT_EXIT(
      {
        setenv("HGODEVSITE", "1", 1);
        hvsetstk([](const char* text, const char*, int count, va_list args) {
          char line[100];
          std::vsnprintf(line, sizeof line, text, args);
          std::fprintf(stderr, "hook %s %d\n", line, count);
          return 0;
        });
        hvfatalhook("CHUNK:%d", 3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^hook CHUNK:3 1\n$");
}

TEST_F(HverrDeathTest, LocatedCheckIgnoredReturnsAfterOneLogEntry) {
  EXPECT_EXIT(
      {
        interactive();
        startLog();
        winSetBoxAnswerer(scriptedBox);
        g_boxAnswer = IDIGNORE;
        HV_PRECONDITION(1 + 1 == 3);
        std::fprintf(stderr, "went on, %d box, in error %d\n", g_boxCount, hvinerr());
        std::fprintf(stderr, "%s|%s|%x", g_boxCaption.c_str(), g_boxText.c_str(), g_boxType);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^went on, 1 box, in error 0\n"
      "Abort = abort pgm, Retry = debug pgm, Ignore = continue pgm\\|"
      "precondition=> 1 \\+ 1 == 3\nFile: .*hverr_test.cpp\\([0-9]+\\)\nStack: \\|12012$");
  const std::string entries = log();
  EXPECT_EQ(1, countOf(entries, "DATE : ")) << entries;
  EXPECT_NE(std::string::npos, entries.find("WARNING (0) : precondition=> 1 + 1 == 3\n"))
      << entries;
}

TEST_F(HverrDeathTest, LocatedCheckRetriedLogsAgainAndExits) {
  EXPECT_EXIT(
      {
        interactive();
        startLog();
        winSetBoxAnswerer(scriptedBox);
        g_boxAnswer = IDRETRY;
        HV_ASSERT(sizeof(int) == 3);
      },
      ::testing::ExitedWithCode(1),
      "^\rSYS ERR : assert=> sizeof\\(int\\) == 3\nFILE .*hverr_test.cpp \\([0-9]+\\)\n"
      "STACK = NO STACK\n$");
  const std::string entries = log();
  EXPECT_EQ(2, countOf(entries, "DATE : ")) << entries;
  EXPECT_NE(std::string::npos, entries.find("WARNING (0) : assert=> sizeof(int) == 3\n"));
  EXPECT_NE(std::string::npos, entries.find("WARNING (1) : assert=> sizeof(int) == 3\n"));
}

TEST_F(HverrDeathTest, LocatedCheckAbortedEndsThroughTheAbortSignal) {
  EXPECT_EXIT(
      {
        interactive();
        startLog();
        hvinisig();
        winSetBoxAnswerer(scriptedBox);
        g_boxAnswer = IDABORT;
        HV_DEFAULT_ASSERT();
      },
      ::testing::ExitedWithCode(1), "SYS ERR : ABORT\n");
  const std::string entries = log();
  EXPECT_NE(std::string::npos, entries.find("WARNING (0) : Default assertion failed!\n"));
  EXPECT_NE(std::string::npos, entries.find("SYS ERR : ABORT\n"));
}

TEST_F(HverrDeathTest, BoxTextIsCutToItsBuffer) {
  EXPECT_EXIT(
      {
        interactive();
        winSetBoxAnswerer(scriptedBox);
        g_boxAnswer = IDIGNORE;
        std::string longText(5000, 'x');
        hvsetloc("file.cpp", 12, 1);
        hvfatalhook("%s", longText.c_str());
        hvsetloc(nullptr, 0, 0);
        std::fprintf(stderr, "box of %zu", g_boxText.size());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^box of 2047$");
}

TEST_F(HverrDeathTest, NoBoxInDaemonMode) {
  EXPECT_EXIT(
      {
        winSetBoxAnswerer(scriptedBox);
        HV_PRECONDITION(false);
      },
      ::testing::ExitedWithCode(1), "");
  // The located check ended the process without a box (the answerer would
  // have ignored it) and logged nothing, the facility not being started.
}

int g_outerSlot = -1;

TEST_F(HverrDeathTest, ReportCarriesTheCallStack) {
  EXPECT_EXIT(
      {
        interactive();
        startLog();
        hvdbgin(1, "outer", 0, &g_outerSlot);
        hverrorhook("%s", "LOST");
      },
      ::testing::ExitedWithCode(1), "^\rSYS ERR : LOST\nSTACK = outer[^\n]*\n$");
  EXPECT_NE(std::string::npos, log().find("SYS ERR (1) : LOST\nSTACK = outer")) << log();
}

// A trace file that cannot be opened while the error log is being written
// (the handler restores the trace-file mask for the log, HVDBGE) is said
// once on standard error; the report goes on with its stack and its entry.
TEST_F(HverrDeathTest, TraceFileThatCannotBeOpenedWhileLoggingIsSaidAndTheReportGoesOn) {
  mkdir((dir_ + "/GNTDBG").c_str(), 0700);  // the trace file cannot be opened
  EXPECT_EXIT(
      {
        interactive();
        setenv("HVDBGE", "1", 1);
        startLog();
        hvdbgin(1, "outer", 0, &g_outerSlot);  // the stack is not empty
        hvseterr(quietReport);
        hvsetdbg(1, 1, 0x2);
        hvseterr(nullptr);
        hverrorhook("%s", "FIRST");
      },
      ::testing::ExitedWithCode(1),
      "^The log file .*/GNTDBG cannot be opened \\(it is a folder\\); the program goes on "
      "without it.\n\rSYS ERR : FIRST\nSTACK = outer\n");
  EXPECT_NE(std::string::npos, log().find("SYS ERR (1) : FIRST\nSTACK = outer")) << log();
}

TEST_F(HverrDeathTest, LogMessageEntries) {
  EXPECT_EXIT(
      {
        startLog();
        hvlogmsg("disk full", "f < g");
        hvlogmsg(nullptr, nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string entries = log();
  EXPECT_NE(std::string::npos, entries.find("TTY : UNKNOWN\nERROR:  disk full\nSTACK = f < g\n\n"))
      << entries;
  EXPECT_NE(std::string::npos,
            entries.find("TTY : UNKNOWN\nERROR:   no error msg\nSTACK = NO STACK\n\n"))
      << entries;
}

TEST_F(HverrDeathTest, LogIsWrittenOnlyWhileTheFacilityIsActive) {
  EXPECT_EXIT(
      {
        hvlogmsg("early", nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
  EXPECT_EQ("", log());
}

// ---------------------------------------------------------------------------
// Exit handlers
// ---------------------------------------------------------------------------

void handlerA() { std::fputs("A", stderr); }
void handlerC() { std::fputs("C", stderr); }
void handlerD() { std::fputs("D", stderr); }
void handlerB() {
  std::fputs("B", stderr);
  hvsetxit(handlerD, 1);   // registered during the walk: not run by it
  hvsetxit(handlerA, 5);   // re-armed before its turn
}

TEST_F(HverrDeathTest, ExitHandlersRunLastFirstAndOnlyWhenArmed) {
  EXPECT_EXIT(
      {
        hvsetxit(handlerA, 1);
        hvsetxit(handlerB, 1);
        hvsetxit(handlerC, 1);
        hvsetxit(handlerA, 2);  // one registration, last value
        hvsetxit(handlerC, 0);  // disarmed
        hvrunxit();
        std::fputs("|", stderr);
        hvrunxit();  // the registry was emptied
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^BA\\|$");
}

TEST_F(HverrDeathTest, LiveBlocksAreReportedOnceThroughTheCheckHook) {
  EXPECT_EXIT(
      {
        unsetenv("NBMLC");
        hvsetfat(bracketReport);
        void* kept = hvmemmlc(nullptr, 8);
        hvrunxit();
        hvrunxit();
        hvmemfre(kept);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[NBMLC = [1-9][0-9]*\\]$");
}

TEST_F(HverrDeathTest, NoLiveBlockReportWithNbmlc) {
  EXPECT_EXIT(
      {
        hvsetfat(bracketReport);
        void* kept = hvmemmlc(nullptr, 8);
        hvrunxit();
        hvmemfre(kept);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST_F(HverrDeathTest, ExitHandlersRunWhenTheErrorHandlerEndsTheProcess) {
  EXPECT_EXIT(
      {
        hvsetxit(exitHandlerMessage, 1);
        hverrorhook("%s", "HVERR");
      },
      ::testing::ExitedWithCode(1), "^exit handler ran\n$");
}

// ---------------------------------------------------------------------------
// Signals
// ---------------------------------------------------------------------------

struct SignalCase {
  int signal;
  const char* name;
  bool crash;  // reported by the fixed report, not through the error hook
};

TEST_F(HverrDeathTest, SignalsAreReportedByNameAndExitWithOne) {
  const SignalCase cases[] = {
      {SIGTERM, "SOFTWARE TERMINATION SIGNAL", false},
      {SIGINT, "INTERRUPT", false},
      {SIGQUIT, "QUIT", false},
      {SIGHUP, "HANGUP", false},
      {SIGUSR1, "USER-DEFINED SIGNAL 1", false},
      {SIGUSR2, "USER-DEFINED SIGNAL 2", false},
      {SIGSYS, "BAD ARGUMENT TO SYSTEM CALL", false},
      {SIGSEGV, "SEGMENTATION VIOLATION", true},
      {SIGBUS, "BUS ERROR", true},
      {SIGFPE, "FLOATING POINT EXCEPTION", true},
      {SIGILL, "ILLEGAL INSTRUCTION", true},
      {SIGABRT, "ABORT", true},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string logPath = dir_ + "/GNTERR";
    std::remove(logPath.c_str());
    EXPECT_EXIT(
        {
          startLog();
          hvinisig();
          kill(getpid(), c.signal);
          std::exit(0);  // not reached
        },
        ::testing::ExitedWithCode(1), c.crash ? std::string("SYS ERR : ") + c.name : "");
    const std::string entry = log();
    const std::string expected =
        c.crash ? std::string("SYS ERR : ") + c.name + "\nSTACK = NO STACK\n\n"
                : std::string("SYS ERR (1) : ") + c.name + "\nSTACK = NO STACK\n\n";
    EXPECT_NE(std::string::npos, entry.find(expected)) << entry;
  }
}

TEST_F(HverrDeathTest, RealCrashIsReported) {
  EXPECT_EXIT(
      {
        hvinisig();
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED) std::_Exit(9);
        *static_cast<volatile int*>(page) = 1;
      },
      ::testing::ExitedWithCode(1), "SYS ERR : SEGMENTATION VIOLATION");
}

// Writes to a page nobody may touch: a real segmentation violation.
void crashForReal() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) std::_Exit(9);
  *static_cast<volatile int*>(page) = 1;
}

// The error log may be a named pipe, a device or a folder. A crash (the
// handler that may only make system calls) and a termination signal (the
// error handler) still end the process with their report: the log is passed
// over, and why is said on standard error. The child has a time limit: a
// handler that waits on the log is ended by the alarm, and the case fails.
TEST_F(HverrDeathTest, ErrorLogThatIsNoRegularFileIsPassedOverAndTheProcessEnds) {
  const std::string logPath = dir_ + "/GNTERR";
  const auto& kinds = files_testing::kNotRegular;
  const struct {
    const char* signal;
    bool crash;
    const char* report;  // on standard error
  } ends[] = {
      {"real crash", true, "\rSYS ERR : SEGMENTATION VIOLATION\n"},
      {"termination", false, "SYS ERR \\(1\\) : SOFTWARE TERMINATION SIGNAL\nSTACK = NO STACK\n"},
  };
  for (const auto& kind : kinds) {
    for (const auto& end : ends) {
      SCOPED_TRACE(std::string(kind.kind) + ", " + end.signal);
      // A death-test child finds the same directory: it makes the same file.
      std::filesystem::remove_all(logPath);
      ASSERT_EQ(0, kind.make(logPath.c_str()));
      const std::string said = std::string("The error log .*/GNTERR cannot be opened \\(") +
                               kind.words + "\\); [^\n]*\n";
      EXPECT_EXIT(
          {
            alarm(30);  // far above the few milliseconds a report takes
            startLog();
            hvinisig();
            if (end.crash) crashForReal();
            kill(getpid(), SIGTERM);
            std::exit(0);  // not reached
          },
          ::testing::ExitedWithCode(1),
          end.crash ? end.report + said : "^" + said + "DATE : [^\n]*\n" + end.report);
      struct stat status {};
      EXPECT_EQ(0, lstat(logPath.c_str(), &status));
      EXPECT_FALSE(S_ISREG(status.st_mode)) << "the log was replaced";
    }
  }
}

// On a full file system, or under a file size limit, the error log takes
// its name but refuses every byte. The first entry that cannot be written
// says so once, with the system's reason, and every entry then stands on
// standard error, so that none is lost; the program goes on where it would
// have gone on. The crash handler, which may make only system calls, says
// it too and ends with 1.
TEST_F(HverrDeathTest, ErrorLogThatCannotBeWrittenIsSaidOnceAndNoReportIsLost) {
  for (const files_testing::FullFolder& full : files_testing::FullFolderWays(dir_)) {
    SCOPED_TRACE(full.name);
    const std::string reason = "\\(" + full.reason() + "\\)";
    const std::string said = "The error log .*/GNTERR cannot be written " + reason + "; ";
    const char* const entry = "DATE : [^\n]*\n";
    const struct {
      const char* kind;
      bool traced;  // the trace file (on the same file system) gets each entry too
      void (*action)();
      int code;
      std::string err;  // the whole of standard error
    } cases[] = {
        {"entries, the program goes on", false,
         [] {
           hvlogmsg("first", nullptr);
           hvfatalhook("CHUNK:%d", -1);
           hvlogmsg("second", nullptr);
           std::fputs("went on\n", stderr);
         },
         0,
         "^" + said + "its entries are written here\\.\n" + entry +
             "ERROR:  first\nSTACK = NO STACK\n\n" + entry +
             "WARNING \\(1\\) : CHUNK:-1\nSTACK = NO STACK\n\n" + entry +
             "ERROR:  second\nSTACK = NO STACK\n\nwent on\n$"},
        {"error hook", false, [] { hverrorhook("IDXINV:%d", 7); }, 1,
         "^" + said + "its entries are written here\\.\n" + entry +
             "SYS ERR \\(1\\) : IDXINV:7\nSTACK = NO STACK\n\n$"},
        {"error hook, traced", true,
         [] {
           hverrorhook("IDXINV:%d", 7);
         },
         1,
         "^" + said + "its entries are written here\\.\n" + entry +
             "SYS ERR \\(1\\) : IDXINV:7\nSTACK = NO STACK\n\n"
             "The log file .*/GNTDBG cannot be written " + reason +
             "; the program goes on without it\\.\n$"},
        {"real crash", false, crashForReal, 1,
         "^\rSYS ERR : SEGMENTATION VIOLATION\n" + said + "the report is only here\\.\n$"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.kind);
      const files_testing::ChildEnd end = files_testing::RunInChild(30, [&] {
        if (!full.make(dir_).empty()) return 2;
        if (c.traced) {
          setenv("HVDBGT", "2", 1);
          setenv("HVDBGE", "1", 1);
        }
        startLog();
        c.action();
        return 0;
      });
      EXPECT_TRUE(end.exited(c.code)) << end.status << "\n" << end.err;
      EXPECT_THAT(end.err, ::testing::MatchesRegex(c.err));
    }
  }
}

int g_caught = 0;
void countSignal(int) { ++g_caught; }

TEST_F(HverrDeathTest, HandlerStaysInstalledAndTableNumbersMapByMeaning) {
  EXPECT_EXIT(
      {
        // Windows' 22 is SIGABRT here, not SIGTTOU.
        hvsetsig(22, countSignal);
        raise(SIGABRT);
        raise(SIGABRT);
        struct sigaction current {};
        sigaction(SIGTTOU, nullptr, &current);
        const bool ttouUntouched = current.sa_handler == SIG_DFL;
        // EMT does not exist: nothing installed, nothing returned.
        const bool emtIgnored = hvsetsig(-7, countSignal) == nullptr;
        const bool unknownIgnored = hvsetsig(3, countSignal) == nullptr;
        std::fprintf(stderr, "%d %d %d %d", g_caught, ttouUntouched, emtIgnored, unknownIgnored);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^2 1 1 1$");
}

// Prints how many of the table's signals have a lasting handler, and
// whether SIGTTIN (Windows' 21) was left alone.
void printInstalledSignals() {
  const int table[] = {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE,
                       SIGBUS, SIGSEGV, SIGSYS, SIGTERM, SIGUSR1, SIGUSR2};
  int count = 0;
  for (int s : table) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN &&
        (current.sa_flags & SA_RESETHAND) == 0) {
      ++count;
    }
  }
  struct sigaction other {};
  sigaction(SIGTTIN, nullptr, &other);
  std::fprintf(stderr, "%d %d", count, other.sa_handler == SIG_DFL);
}

TEST_F(HverrDeathTest, LibraryStartInstallsTheSignalsOfTheTable) {
  EXPECT_EXIT(
      {
        hvlibini();
        printInstalledSignals();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^12 1$");
}

TEST_F(HverrDeathTest, LibraryStartForcesTheMomentFromHvsdt) {
  EXPECT_EXIT(
      {
        const hvtest::ZoneGuard zone("Europe/Paris");
        setenv("HVSDT", "2001.02.03 04:05:06", 1);
        hvlibini();
        const HVMoment forced = hvstrmmt("2001.02.03 04:05:06");
        std::fprintf(stderr, "%d %d", forced != 0, hvtmplcl(1) == forced);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^1 1$");
}

// ---------------------------------------------------------------------------
// Location
// ---------------------------------------------------------------------------

TEST(HverrLocation, RecordedUntilCleared) {
  const int live = hvmemnbm();
  EXPECT_EQ(1, hvsetloc("src/a.cpp", 42, 1));
  ASSERT_NE(nullptr, hvgetloc());
  EXPECT_STREQ("src/a.cpp", hvgetloc());
  EXPECT_EQ(42, hvgetlin());
  EXPECT_EQ(0, hvsetloc(nullptr, 0, 0));
  EXPECT_EQ(nullptr, hvgetloc());
  EXPECT_EQ(0, hvgetlin());
  EXPECT_EQ(live, hvmemnbm());  // the copy of the file name was given back
}

TEST(HverrHooks, SettersInstallAndRestoreTheDefaults) {
  hvsetfat(quietReport);
  hvseterr(quietReport);
  EXPECT_EQ(quietReport, hvfatalhook);
  EXPECT_EQ(quietReport, hverrorhook);
  hvsetfat(nullptr);
  hvseterr(nullptr);
  EXPECT_EQ(hvfatal, hvfatalhook);
  EXPECT_EQ(hverror, hverrorhook);
  EXPECT_EQ(hvwarn, hvwarnhook);
}

}  // namespace
