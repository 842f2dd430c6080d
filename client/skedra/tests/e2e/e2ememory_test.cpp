// The real program on the test display under a limit on its address space
// (ulimit -v), at each megabyte of the band where a large chart's open meets
// the end of it: every open ends with the chart opened and drawn, or with
// the one box that says there is not enough memory. Never a crash, never a
// window the toolkit cannot paint, never a program that stops answering.
#include <sys/resource.h>

#include "chartgen.h"
#include "e2edesk.h"

namespace {

using e2e::fs::path;

// How one open under a limit ended.
enum class Outcome { kOpenedAndDrawn, kOutOfMemory, kOther };

struct LimitedOpen {
  Outcome outcome = Outcome::kOther;
  std::string what;  // for the failure message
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
    if (!folder.empty()) e2e::fs::remove_all(folder);
  }

  // Opens the chart in a program of its own whose address space is limited
  // to kib KiB; waits, with a generous bound, for the program to end by
  // itself: a headless run ends once the chart window is drawn, or once
  // the open failed.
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
    bool ended = e2e::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 180);
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.what = "the program never ended: it stopped answering";
      return run;
    }
    const std::string printed = e2e::ReadAll(out);
    const std::string errors = e2e::ReadAll(err);
    const std::string boxes = e2e::ReadAll(log);
    run.what = "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
               (WIFSIGNALED(status) ? " by signal " + std::to_string(WTERMSIG(status)) : "") +
               "\nout: " + printed + "\nerr: " + errors.substr(0, 2000) + "\nlog: " + boxes;
    if (!WIFEXITED(status)) return run;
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

  path folder;
};

TEST_F(OpenUnderAnAddressLimit, EveryMegabyteOfTheBandOpensAndDrawsOrSaysOutOfMemory) {
  constexpr long kMiB = 1024;
  // The least limit at which the chart opens, by bisection: below it the
  // open says it is out of memory.
  long low = 96 * kMiB;    // too little for the chart
  long high = 512 * kMiB;  // plenty
  {
    const LimitedOpen plenty = Open(high);
    ASSERT_EQ(plenty.outcome, Outcome::kOpenedAndDrawn) << plenty.what;
  }
  while (high - low > 2 * kMiB) {
    const long middle = (low + high) / 2;
    const LimitedOpen run = Open(middle);
    ASSERT_NE(run.outcome, Outcome::kOther) << "limit " << middle << " KiB: " << run.what;
    (run.outcome == Outcome::kOpenedAndDrawn ? high : low) = middle;
  }
  // The band below it where the load fits and the window or the toolkit
  // did not (a few tens of megabytes), and a few megabytes above it: each
  // megabyte ends one of the two ways, and the opens switch once.
  bool opened = false;
  for (long kib = high - 32 * kMiB; kib <= high + 4 * kMiB; kib += kMiB) {
    const LimitedOpen run = Open(kib);
    ASSERT_NE(run.outcome, Outcome::kOther) << "limit " << kib << " KiB: " << run.what;
    if (opened) {
      EXPECT_EQ(run.outcome, Outcome::kOpenedAndDrawn) << "limit " << kib << " KiB";
    }
    opened = opened || run.outcome == Outcome::kOpenedAndDrawn;
  }
  EXPECT_TRUE(opened);
}

}  // namespace
