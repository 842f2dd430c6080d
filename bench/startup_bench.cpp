// Start-up: the program started on a small chart until the chart is open
// and drawn (a headless run, which ends by itself then), next to two Qt
// programs that quit once their window has painted: a bare one with a main
// window and a menu bar, and one that reads the same chart and draws its
// texts in the chart's fonts under a menu bar of a chart window's ten menus.
// Wall time of whole processes.
//
//   build/release/bin/startup_bench
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Runs the program to its end with the environment given on top of ours;
// false when it could not start or did not end with 0.
bool RunProgram(const std::vector<std::string>& prmArgs, const std::vector<std::string>& prmEnv) {
  std::vector<std::string> environment = prmEnv;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> envp, argv;
  for (std::string& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = prmArgs;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The programs' own output is not the benchmark's.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ProgramStart(benchmark::State& state) {
  const fs::path folder =
      fs::temp_directory_path() / ("skedra_startup_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "script") << "GetZelvoInfo 1||planner||planner\nGanttAccess 1\n"
                                      "GetLanguageList English|ENU\n";
  const std::vector<std::string> env = {
      "QT_QPA_PLATFORM=offscreen",
      "SKEDRA_QUIT_AFTER_OPEN=1",
      "SKEDRA_COMPANION_SCRIPT=" + (folder / "script").string(),
      "SKEDRA_COMPANION_LOG=" + (folder / "log").string(),
      "ZELVOLOGFILES=" + folder.string(),
      std::string("GANTTFILEPATH=") + SKEDRA_DEMO_DIR,
  };
  for (auto _ : state)
    if (!RunProgram({SKEDRA_EXE, "/Open:demo.gna"}, env)) state.SkipWithError("skedra failed");
  fs::remove_all(folder);
}
BENCHMARK(BM_ProgramStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareQtStart(benchmark::State& state) {
  for (auto _ : state)
    if (!RunProgram({BARE_QT_EXE}, {"QT_QPA_PLATFORM=offscreen"}))
      state.SkipWithError("the bare Qt program failed");
}
BENCHMARK(BM_BareQtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChartTextQtStart(benchmark::State& state) {
  const std::string chart = std::string(SKEDRA_DEMO_DIR) + "/demo.gna";
  for (auto _ : state)
    if (!RunProgram({CHART_TEXT_QT_EXE, chart}, {"QT_QPA_PLATFORM=offscreen"}))
      state.SkipWithError("the chart text Qt program failed");
}
BENCHMARK(BM_ChartTextQtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
