// The real program on the test display under a limit on its address space
// (ulimit -v), at each megabyte of the band where a large chart's open
// meets the end of it: from the least limit at which its load runs to its
// end to a little above the least at which the chart opens. Every open ends
// with the chart opened and painted on the screen, or with the one box that
// says there is not enough memory. Never a crash, never a window the
// toolkit cannot paint, never a program that stops answering.
#include <sys/resource.h>

#include <algorithm>
#include <map>

#include "chartgen.h"
#include "e2edesk.h"

namespace {

using e2e::fs::path;

// How one open under a limit ended.
enum class Outcome { kOpenedAndDrawn, kOutOfMemory, kOther };

const char* Name(Outcome prmOutcome) {
  switch (prmOutcome) {
    case Outcome::kOpenedAndDrawn: return "opened and drawn";
    case Outcome::kOutOfMemory: return "out of memory";
    default: return "neither";
  }
}
void PrintTo(Outcome prmOutcome, std::ostream* prmOut) { *prmOut << Name(prmOutcome); }

struct LimitedOpen {
  Outcome outcome = Outcome::kOther;
  bool loaded = false;  // the load ran to its end (its progress reached 100)
  std::string what;     // for the failure message
};

class OpenUnderAnAddressLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::Xserver::Name().empty()) GTEST_SKIP() << "Xvfb is not installed";
    folder = e2e::fs::temp_directory_path() / ("skedra_e2e_memory_" + std::to_string(getpid()));
    e2e::fs::remove_all(folder);
    e2e::fs::create_directories(folder / "logs");
    ASSERT_TRUE(chartgen::WriteChart((folder / "big.gna").string(), 500000));
    std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n";
  }
  void TearDown() override {
    // What each limit tried ended with, for the log.
    for (const auto& [mib, run] : runs)
      std::printf("%ld MiB: %s%s\n", mib, Name(run.outcome), run.loaded ? " (loaded)" : "");
    if (!folder.empty()) e2e::fs::remove_all(folder);
  }

  // Opens the chart in a program of its own whose address space is limited
  // to kib KiB; waits, with a generous bound, for the program to end by
  // itself: a headless run ends once the toolkit has painted the chart
  // window on the screen, once the open failed, or, when the window is
  // never painted, after a bound of its own with "not drawn".
  LimitedOpen Open(long kib) {
    const path out = folder / ("out" + std::to_string(kib));
    const path err = folder / ("err" + std::to_string(kib));
    const path log = folder / ("log" + std::to_string(kib));
    const pid_t pid = fork();
    if (pid == 0) {
      const rlimit limit{static_cast<rlim_t>(kib) * 1024, static_cast<rlim_t>(kib) * 1024};
      if (chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
      for (const char* name : {"WAYLAND_DISPLAY", "HDAEMON", "LANGUAGE", "HVDBGN", "HVDBGT",
                               "QT_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"})
        unsetenv(name);
      setenv("DISPLAY", e2e::Xserver::Name().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
      setenv("SKEDRA_QUIT_AFTER_OPEN", "1", 1);
      setenv("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY, 1);
      setenv("SKEDRA_COMPANION_SCRIPT", (folder / "script").c_str(), 1);
      setenv("SKEDRA_COMPANION_LOG", log.c_str(), 1);
      setenv("GANTTFILEPATH", folder.c_str(), 1);
      setenv("ZELVOLOGFILES", (folder / "logs").c_str(), 1);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(e, 2);
      execl(SKEDRA_EXE, SKEDRA_EXE, "/Open:big.gna", static_cast<char*>(nullptr));
      _exit(127);
    }
    LimitedOpen run;
    int status = 0;
    const bool ended = e2e::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 150);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    const std::string printed = e2e::ReadAll(out);
    const std::string errors = e2e::ReadAll(err);
    const std::string boxes = e2e::ReadAll(log);
    run.what = (!ended ? std::string("the program never ended: it stopped answering")
                       : "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                             (WIFSIGNALED(status) ? " by signal " + std::to_string(WTERMSIG(status))
                                                  : "")) +
               "\nout: " + printed + "\nerr: " + errors.substr(0, 2000) + "\nlog: " +
               boxes.substr(boxes.size() > 2000 ? boxes.size() - 2000 : 0);
    run.loaded = boxes.find("PBSetProgression(1, 100)") != std::string::npos;
    if (!ended || !WIFEXITED(status)) return run;
    // What the toolkit says when it could not paint or start a thread.
    for (const char* fault : {"SEGMENTATION", "Painter not active", "engine == 0",
                              "failed to mmap", "Thread creation error", "bad_alloc"})
      if (errors.find(fault) != std::string::npos) return run;
    const bool oneBox = boxes.find("HMessageBox") == boxes.rfind("HMessageBox");
    if (WEXITSTATUS(status) == 0 && printed.rfind("skedra: opened big.gna", 0) == 0 &&
        printed.find("500000 blocks, drawn") != std::string::npos &&
        boxes.find("HMessageBox") == std::string::npos)
      run.outcome = Outcome::kOpenedAndDrawn;
    else if (WEXITSTATUS(status) == 1 && printed == "skedra: no chart opened\n" && oneBox &&
             boxes.find("There is not enough memory to open the chart") != std::string::npos)
      run.outcome = Outcome::kOutOfMemory;
    return run;
  }

  // The open under a limit of mib MiB, each limit tried once: an open that
  // ends neither way fails the test.
  const LimitedOpen& At(long mib) {
    auto found = runs.find(mib);
    if (found != runs.end()) return found->second;
    const LimitedOpen& run = runs[mib] = Open(mib * 1024);
    EXPECT_NE(run.outcome, Outcome::kOther) << "limit " << mib << " MiB: " << run.what;
    return run;
  }

  path folder;
  std::map<long, LimitedOpen> runs;  // by limit, in MiB
};

TEST_F(OpenUnderAnAddressLimit, EveryMegabyteOfTheBandOpensAndDrawsOrSaysOutOfMemory) {
  constexpr long kPlenty = 384;     // MiB: the chart opens
  constexpr long kTooLittle = 128;  // MiB: its load cannot run to its end
  ASSERT_EQ(At(kPlenty).outcome, Outcome::kOpenedAndDrawn) << At(kPlenty).what;
  // By bisection, each limit tried ending one of the two ways: the least
  // limit at which the chart opens, and the least at which its load runs to
  // its end (between the two the window and the toolkit would not have
  // their room, and the open says it is out of memory).
  long opens = kPlenty, notOpen = kTooLittle;
  long loads = kPlenty, notLoaded = kTooLittle;
  while (opens - notOpen > 1) {
    const long middle = (opens + notOpen) / 2;
    const LimitedOpen& run = At(middle);
    if (HasFailure()) return;
    (run.outcome == Outcome::kOpenedAndDrawn ? opens : notOpen) = middle;
    if (run.loaded) loads = std::min(loads, middle);
    else notLoaded = std::max(notLoaded, middle);
  }
  while (loads - notLoaded > 1) {
    const long middle = (loads + notLoaded) / 2;
    const LimitedOpen& run = At(middle);
    if (HasFailure()) return;
    (run.loaded ? loads : notLoaded) = middle;
  }
  // A megabyte at a time across the band above the load's need, where the
  // window and the toolkit met the end of the memory as the window was
  // built or painted, up to the open's need, where the room left for them
  // is at its least, and a few megabytes each side. Each limit ends one of
  // the two ways; from the least that opens, the chart opens.
  ASSERT_GT(loads, kTooLittle + 1) << "the load needs more than the least limit assumed";
  ASSERT_LE(loads, opens);
  ASSERT_LE(opens - loads, 96) << "the band is bounded: the window's room is a few tens of MiB";
  for (long mib = loads - 3; mib <= opens + 6; ++mib) {
    const LimitedOpen& run = At(mib);
    if (HasFailure()) return;
    if (mib >= opens) {
      EXPECT_EQ(run.outcome, Outcome::kOpenedAndDrawn) << "limit " << mib << " MiB";
    } else {
      EXPECT_EQ(run.outcome, Outcome::kOutOfMemory) << "limit " << mib << " MiB";
    }
  }
}

}  // namespace
