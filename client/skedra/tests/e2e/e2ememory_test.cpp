// The real program on the test display under a limit on its address space
// (ulimit -v). It starts, or ends at once with one line that says there is
// not the memory to start. A large chart's open, at each megabyte of the
// band where it meets the end of the memory (from the least limit at which
// its load runs to its end to a little above the least at which the chart
// opens), and the plant chart's open with the companion library's own
// windows (the login, the progress window, the boxes) end with the chart
// opened and painted on the screen, or with the one box that says there is
// not enough memory; so does File > Open with the library's file dialog.
// Never a crash, never a window the toolkit cannot paint, never a program
// that stops answering. Every run gives fontconfig a cache of its own: a
// font cache written under a limit is written short, and none of these
// runs writes the machine's.
#include <sys/resource.h>

#include <algorithm>
#include <map>

#include "chartgen.h"
#include "e2edesk.h"
#include "e2eplant.h"

namespace {

using e2e::fs::path;

// How a run of the program in a process of its own ended.
struct Ended {
  bool ended = false;   // by itself, within the bound
  bool exited = false;  // with an exit code (not by a signal)
  int code = -1;
  std::string out, err, log;
  std::string What() const {
    return (!ended ? std::string("the program never ended: it stopped answering")
                   : exited ? "exit " + std::to_string(code) : std::string("ended by a signal")) +
           "\nout: " + out + "\nerr: " + err.substr(0, 2000) + "\nlog: " +
           log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
  }
};

// A folder of the test's own for runs of the scripted program (its name
// says what they try): its logs' folder and the companion library's script.
path ScriptedRunFolder(const std::string& prmWhat) {
  const path folder =
      e2e::fs::temp_directory_path() / ("skedra_e2e_" + prmWhat + "_" + std::to_string(getpid()));
  e2e::fs::remove_all(folder);
  e2e::fs::create_directories(folder / "logs");
  std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n";
  return folder;
}

// Runs the program in the folder, in a process of its own whose address
// space is limited to kib KiB, on the platform given (the test display or
// offscreen), with the scripted companion library answering from the
// folder's script; waits, with a generous bound, for it to end by itself.
// Every output goes to files named with the limit. Fontconfig reads the
// folder's own configuration (e2e::OwnFontConfig), made when it is not
// there yet.
Ended RunLimited(const path& prmFolder, long prmKiB, const char* prmPlatform,
                 const std::vector<std::string>& prmArguments, double prmBound) {
  const std::string tag = std::string(prmPlatform) + std::to_string(prmKiB);
  const path out = prmFolder / ("out" + tag);
  const path err = prmFolder / ("err" + tag);
  const path log = prmFolder / ("log" + tag);
  path fonts = prmFolder / "fontconfig" / "fonts.conf";
  if (!e2e::fs::exists(fonts)) fonts = e2e::OwnFontConfig(prmFolder);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{static_cast<rlim_t>(prmKiB) * 1024, static_cast<rlim_t>(prmKiB) * 1024};
    if (chdir(prmFolder.c_str()) != 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    for (const char* name : {"WAYLAND_DISPLAY", "HDAEMON", "LANGUAGE", "HVDBGN", "HVDBGT",
                             "QT_SCALE_FACTOR", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP"})
      unsetenv(name);
    if (std::string(prmPlatform) == "xcb") setenv("DISPLAY", e2e::Xserver::Name().c_str(), 1);
    else unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", prmPlatform, 1);
    setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
    setenv("SKEDRA_QUIT_AFTER_OPEN", "1", 1);
    setenv("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY, 1);
    setenv("SKEDRA_COMPANION_SCRIPT", (prmFolder / "script").c_str(), 1);
    setenv("SKEDRA_COMPANION_LOG", log.c_str(), 1);
    setenv("GANTTFILEPATH", prmFolder.c_str(), 1);
    setenv("ZELVOLOGFILES", (prmFolder / "logs").c_str(), 1);
    setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<std::string> words = {SKEDRA_EXE};
    words.insert(words.end(), prmArguments.begin(), prmArguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(SKEDRA_EXE, argv.data());
    _exit(127);
  }
  Ended run;
  int status = 0;
  run.ended = e2e::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, prmBound);
  if (!run.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  run.exited = run.ended && WIFEXITED(status);
  run.code = run.exited ? WEXITSTATUS(status) : -1;
  run.out = e2e::ReadAll(out);
  run.err = e2e::ReadAll(err);
  run.log = e2e::ReadAll(log);
  return run;
}

// The lines of the program's start that end it for want of memory, or
// because the toolkit could not start.
bool SaysItCannotStart(const std::string& prmErr) {
  size_t lines = 0;
  for (const char* start : {"skedra: not enough memory to start: ", "skedra: the toolkit could not start: "})
    for (size_t at = prmErr.find(start); at != std::string::npos; at = prmErr.find(start, at + 1))
      ++lines;
  return lines == 1;
}

// What the toolkit or the run time says when it crashed, aborted, could
// not paint or start a thread.
bool SaysItFailed(const std::string& prmErr) {
  for (const char* fault : {"SYS ERR", "SEGMENTATION", "terminate called", "Painter not active",
                            "engine == 0", "bad_alloc"})
    if (prmErr.find(fault) != std::string::npos) return true;
  return false;
}

// ---- The start ----

class StartUnderAnAddressLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::Xserver::Name().empty()) GTEST_SKIP() << "Xvfb is not installed";
    folder = ScriptedRunFolder("start");
  }
  void TearDown() override {
    if (!HasFailure() && !folder.empty()) e2e::fs::remove_all(folder);
  }
  path folder;
};

// From the least limit at which the program's own code runs (below it the
// system cannot even load its libraries) to above the least at which it
// starts on a display, a few megabytes apart: each run ends within seconds,
// started (the window shown, no chart to open) or with the one line that
// says why it cannot start; never by an abort or a signal, never waiting
// for a thread that was not started.
TEST_F(StartUnderAnAddressLimit, StartsOrSaysInOneLineThatItCannot) {
  std::vector<long> limits;
  for (long kib = 80000; kib <= 104000; kib += 3000) limits.push_back(kib);
  limits.push_back(112000);
  for (const char* platform : {"offscreen", "xcb"})
    for (long kib : limits) {
      SCOPED_TRACE(std::string(platform) + " at " + std::to_string(kib) + " KiB");
      const Ended run = RunLimited(folder, kib, platform, {}, 60);
      ASSERT_TRUE(run.ended && run.exited) << run.What();
      EXPECT_FALSE(SaysItFailed(run.err)) << run.What();
      const bool started = run.code == 1 && run.out == "skedra: no chart opened\n";
      const bool refused = run.code == 1 && run.out.empty() && SaysItCannotStart(run.err);
      // Below what the program's own code needs, the system's loader says so.
      const bool notLoaded =
          run.code == 127 && run.err.find("error while loading shared libraries") != std::string::npos;
      EXPECT_TRUE(started || refused || notLoaded) << run.What();
      std::printf("%s, %ld KiB: %s\n", platform, kib,
                  started ? "started" : refused ? "cannot start" : notLoaded ? "not loaded" : "?");
      // With room to spare, it starts.
      if (kib == limits.back()) {
        EXPECT_TRUE(started) << run.What();
      }
    }
}

// ---- A large chart's open ----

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
    folder = ScriptedRunFolder("memory");
    ASSERT_TRUE(chartgen::WriteChart((folder / "big.gna").string(), 500000));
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
    const Ended ended = RunLimited(folder, kib, "xcb", {"/Open:big.gna"}, 150);
    LimitedOpen run;
    run.what = ended.What();
    run.loaded = ended.log.find("PBSetProgression(1, 100)") != std::string::npos;
    if (!ended.exited) return run;
    // What the toolkit says when it could not paint or start a thread.
    for (const char* fault : {"SEGMENTATION", "Painter not active", "engine == 0",
                              "failed to mmap", "Thread creation error", "bad_alloc"})
      if (ended.err.find(fault) != std::string::npos) return run;
    const bool oneBox = ended.log.find("HMessageBox") == ended.log.rfind("HMessageBox");
    if (ended.code == 0 && ended.out.rfind("skedra: opened big.gna", 0) == 0 &&
        ended.out.find("500000 blocks, drawn") != std::string::npos &&
        ended.log.find("HMessageBox") == std::string::npos)
      run.outcome = Outcome::kOpenedAndDrawn;
    else if (ended.code == 1 && ended.out == "skedra: no chart opened (not enough memory)\n" &&
             oneBox &&
             ended.log.find("There is not enough memory to open the chart") != std::string::npos)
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

// ---- The companion library's own windows ----

// The plant chart and its database in a folder of the test's own, opened
// by the program with the companion library's own windows, as a planner
// has them on a display: the login confirmed with Return, the progress
// window of the load, a box answered with Return once its text was copied.
class CompanionWindowsUnderAnAddressLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (e2e::Xserver::Name().empty() || !e2e::HaveCommand("xdotool"))
      GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh)";
    folder = e2e::fs::temp_directory_path() /
             ("skedra_e2e_companion_" + std::to_string(getpid()));
    e2e::fs::remove_all(folder);
  }
  void TearDown() override {
    if (!HasFailure() && !folder.empty()) e2e::fs::remove_all(folder);
  }

  // The program under a limit of kib KiB in a folder of its own, with the
  // plant chart and its database; opens the chart when asked.
  std::unique_ptr<e2e::Program> Start(long prmKiB, bool prmOpen) {
    const path run = folder / std::to_string(prmKiB);
    e2e::PlantFolder(run);
    e2e::fs::copy_file(SKEDRA_E2E_DB, run / "plant.db");
    e2e::fs::create_directories(run / "logs");
    std::vector<std::string> words = {"/dsn:" + (run / "plant.db").string(), "/user:planner",
                                      "/login:planner"};
    if (prmOpen) words.push_back("/Open:plant.gna");
    std::map<std::string, std::string> environment = {
        {"SKEDRA_COMPANION_SCRIPT", ""},  // the library's own windows
        {"SKEDRA_COMPANION_LIB", COMPANION_LIBRARY},
        {"GANTTFILEPATH", (run / "charts").string()},
        {"ZELVOLOGFILES", (run / "logs").string()},
        {"FONTCONFIG_FILE", e2e::OwnFontConfig(run).string()},
        {"TZ", "UTC"}};
    if (prmOpen) environment.emplace("SKEDRA_QUIT_AFTER_OPEN", "1");
    return std::make_unique<e2e::Program>(run, words, environment, RLIM_INFINITY, prmKiB);
  }

  // Confirms the login, once it is shown; false when the program ended
  // first or it never came.
  static bool LogIn(e2e::Program& prmProgram) {
    if (!e2e::WaitUntil([&] { return !prmProgram.Running() || prmProgram.DialogShown("Log in"); },
                        60) ||
        !prmProgram.Running())
      return false;
    if (!prmProgram.WaitDialog("Log in", 5)) return false;
    prmProgram.Keys("Return");
    return true;
  }

  // Answers the box of that title now shown with Return, as a person
  // answers it; false when it was not there.
  static bool AnswerBox(e2e::Program& prmProgram, const std::string& prmTitle) {
    if (!prmProgram.WaitDialog(prmTitle, 5)) return false;
    prmProgram.Keys("Return");
    return true;
  }

  path folder;
};

// The plant chart's open from below the least limit at which the toolkit
// can show its windows to well above the open's need, a few megabytes
// apart: the login comes, then the chart opens and is painted, or one box
// says there is not enough memory; never a black progress window, never a
// program that stops answering. Below the least limit at which its windows
// have their room, the program says in one line that it cannot start (in a
// box too, once the login was shown).
TEST_F(CompanionWindowsUnderAnAddressLimit, PlantChartOpensAndIsDrawnOrOneBoxSaysOutOfMemory) {
  long started = 0;  // the least limit tried at which the program started
  for (long mib = 96; mib <= 160; mib += 8) {
    SCOPED_TRACE("limit " + std::to_string(mib) + " MiB");
    std::unique_ptr<e2e::Program> program = Start(mib * 1024, true);
    LogIn(*program);
    int boxes = 0;
    const bool ended = e2e::WaitUntil(
        [&] {
          if (!program->Running()) return true;
          for (const char* title : {"Error : Open file", "Error : ZELVO Gantt"})
            if (program->DialogShown(title) && AnswerBox(*program, title)) ++boxes;
          return false;
        },
        90);
    const int code = program->WaitExit(1);
    const std::string what = "exit " + std::to_string(code) + "\nout: " + program->Out() +
                             "\nerr: " + program->Err() + "\nboxes: " + std::to_string(boxes);
    ASSERT_TRUE(ended) << "the program never ended: it stopped answering\n" << what;
    EXPECT_FALSE(SaysItFailed(program->Err())) << what;
    if (code == 1 && program->Out().empty()) {
      std::printf("%ld MiB: cannot start%s\n", mib, boxes > 0 ? " (box)" : "");
      // Only below every limit at which it started.
      EXPECT_EQ(started, 0) << what;
      EXPECT_TRUE(SaysItCannotStart(program->Err())) << what;
      EXPECT_LE(boxes, 1) << what;
      continue;
    }
    if (started == 0) started = mib;
    const bool opened = code == 0 && boxes == 0 &&
                        program->Out().find("skedra: opened plant.gna") != std::string::npos &&
                        program->Out().find(", drawn ") != std::string::npos;
    const bool outOfMemory =
        code == 1 && boxes == 1 &&
        program->Out().find("skedra: no chart opened (not enough memory)") != std::string::npos;
    EXPECT_TRUE(opened || outOfMemory) << what;
    std::printf("%ld MiB: %s\n", mib, opened ? "opened and drawn" : "out of memory");
    if (mib == 160) {
      EXPECT_TRUE(opened) << what;
    }
  }
}

// File > Open with the companion library's file dialog, started without a
// chart: the dialog comes and is painted, and answers (Escape closes it),
// or one box says there is not the memory to show it; the program then
// ends by File > Exit.
TEST_F(CompanionWindowsUnderAnAddressLimit, FileDialogComesOrOneBoxSaysOutOfMemory) {
  for (long mib : {104, 124}) {
    SCOPED_TRACE("limit " + std::to_string(mib) + " MiB");
    std::unique_ptr<e2e::Program> program = Start(mib * 1024, false);
    ASSERT_TRUE(LogIn(*program)) << program->Err();
    ASSERT_TRUE(program->WaitWindow("ZELVO Gantt")) << program->Err();
    program->Settled();
    program->Focus();
    program->Keys("alt+f o");
    // The only box that File > Open shows before its dialog is the one that
    // says there is not the memory to show it.
    bool box = false;
    const bool shown = e2e::WaitUntil(
        [&] {
          if (program->DialogShown("Error : Open file")) {
            box = AnswerBox(*program, "Error : Open file");
            return true;
          }
          return program->DialogShown("Open file") || !program->Running();
        },
        60);
    ASSERT_TRUE(shown && program->Running()) << program->Err();
    std::printf("%ld MiB: %s\n", mib, box ? "out of memory" : "the file dialog");
    // Where the dialog's header once waited for a drawing thread without
    // end, there is the room for the dialog.
    if (mib == 124) {
      EXPECT_FALSE(box);
    }
    if (!box) {
      // Painted, and it answers: Escape closes it.
      program->Settled();
      ASSERT_TRUE(program->WaitDialog("Open file", 5));
      program->Keys("Escape");
      EXPECT_TRUE(e2e::WaitUntil([&] { return !program->DialogShown("Open file"); }, 60))
          << "the file dialog stopped answering";
    } else {
      EXPECT_TRUE(e2e::WaitUntil([&] { return !program->DialogShown("Error : Open file"); }, 60))
          << "the box stopped answering";
    }
    program->Focus();
    program->Keys("alt+f e");
    EXPECT_EQ(program->WaitExit(60), 0) << program->Err();
    EXPECT_FALSE(SaysItFailed(program->Err())) << program->Err();
  }
}

// ---- The machine's font cache ----

// A run under a limit that scans a font folder whose cache is missing (the
// case of a machine whose cache is stale) writes that cache into the test's
// own folder, never into the machine's cache folders.
TEST(FontCacheUnderAnAddressLimit, IsWrittenInTheTestsFolderNeverInTheMachines) {
  if (e2e::Xserver::Name().empty()) GTEST_SKIP() << "Xvfb is not installed";
  path font;
  for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
    std::error_code error;
    for (auto it = e2e::fs::recursive_directory_iterator(root, error);
         !error && it != e2e::fs::recursive_directory_iterator(); it.increment(error))
      if (it->path().filename() == "DejaVuSans.ttf") font = it->path();
  }
  if (font.empty()) GTEST_SKIP() << "DejaVu Sans is not installed (fonts-dejavu-core)";
  const path folder = ScriptedRunFolder("fontcache");
  e2e::fs::create_directories(folder / "fonts");
  e2e::fs::copy_file(font, folder / "fonts" / "DejaVuSans.ttf");
  // The runs' own configuration, with the folder that has no cache yet.
  e2e::OwnFontConfig(folder, {folder / "fonts"});
  const Ended run = RunLimited(folder, 160 * 1024, "offscreen", {}, 60);
  ASSERT_TRUE(run.ended && run.exited) << run.What();
  std::vector<std::string> written;
  for (const auto& entry : e2e::fs::directory_iterator(folder / "fontconfig" / "cache"))
    if (entry.path().filename().string().find(".cache-") != std::string::npos)
      written.push_back(entry.path().filename().string());
  EXPECT_FALSE(written.empty()) << "no font cache written in the test's folder\n" << run.What();
  std::vector<path> machine = {"/var/cache/fontconfig"};
  if (const char* home = std::getenv("HOME")) machine.push_back(path(home) / ".fontconfig");
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/')
    machine.push_back(path(cache) / "fontconfig");
  else if (const char* home = std::getenv("HOME"))
    machine.push_back(path(home) / ".cache" / "fontconfig");
  for (const std::string& name : written)
    for (const path& cache : machine) EXPECT_FALSE(e2e::fs::exists(cache / name)) << cache / name;
  if (!HasFailure()) e2e::fs::remove_all(folder);
}

}  // namespace
