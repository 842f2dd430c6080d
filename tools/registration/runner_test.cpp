// The test runner's own test (scripts/test-program.sh): how a program ended
// is what the runner passes on. A plain exit code stays that exit code, also
// one that a shell would take for a signal (137, 148); a death by a signal
// ends the runner by the same signal, without a core file of the runner's
// own; a program that stops itself, or its whole process group, is ended
// and fails at once, and the runner never stops itself. A runner that is
// ended (CTest's time limit kills it) takes the program's processes with it.
//
// Each case runs the runner on this program, whose case RunnerChild.EndsAsTold
// then ends the process as SKEDRA_RUNNER_END says ("exit N", "signal N",
// "stop group", or "hang": it starts a child, says both process ids and the
// premature-exit file, and waits for ever). The runner runs in a process group of its own whose parent (this
// program) is outside it, so that a stop signal stops it as it would under
// CTest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

TEST(RunnerChild, EndsAsTold) {
  const char* how = std::getenv("SKEDRA_RUNNER_END");
  if (how == nullptr) GTEST_SKIP() << "run by the runner's own cases";
  int number = 0;
  if (std::sscanf(how, "exit %d", &number) == 1) std::exit(number);
  if (std::strcmp(how, "stop group") == 0) {
    kill(0, SIGSTOP);
    ADD_FAILURE() << "went on after stopping its process group";
    return;
  }
  if (std::strcmp(how, "hang") == 0) {
    const pid_t child = fork();
    if (child == 0) {
      for (;;) pause();
    }
    const char* running = std::getenv("TEST_PREMATURE_EXIT_FILE");
    std::printf("pids %d %d %s\n", static_cast<int>(getpid()), static_cast<int>(child),
                running != nullptr ? running : "");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (std::sscanf(how, "signal %d", &number) == 1) {
    // By the signal's own default action: a sanitizer's handler would
    // report a fault and exit instead. No core file of its own: the
    // runner may be given a limit that allows one (below).
    struct rlimit core {};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
    std::signal(number, SIG_DFL);
    std::raise(number);
    ADD_FAILURE() << "went on after signal " << number;
  }
}

struct Ending {
  bool stopped = false;  // the runner stopped itself
  bool exited = false;
  int code = -1;    // the runner's exit code
  int signal = 0;   // the signal that ended the runner
  bool core = false;  // the runner dumped core
  std::string output;
};

struct Started {
  pid_t pid = -1;  // the runner, or -1
  std::filesystem::path log;  // its standard output and error
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the runner on this program's child case, ended as told (nullptr:
// not ended early). The runner may dump core, as far as the hard limit
// lets it: a core file of its own would show.
Started StartRunner(const char* how) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("skedra_runner_test_" + std::to_string(getpid()) + ".log");
  std::vector<std::string> args = {SKEDRA_TEST_RUNNER, self.string(),
                                   "--gtest_filter=RunnerChild.EndsAsTold"};
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "SKEDRA_RUNNER_END=", 18) != 0) env.emplace_back(*e);
  }
  if (how != nullptr) env.push_back(std::string("SKEDRA_RUNNER_END=") + how);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  struct rlimit core {};
  getrlimit(RLIMIT_CORE, &core);
  const struct rlimit ownCore = core;
  core.rlim_cur = core.rlim_max;
  setrlimit(RLIMIT_CORE, &core);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  setrlimit(RLIMIT_CORE, &ownCore);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(error);
    return {-1, log};
  }
  return {pid, log};
}

// Waits for the runner's end. A runner that stops is ended here.
Ending FinishRunner(const Started& runner) {
  Ending ending;
  if (runner.pid < 0) return ending;
  const pid_t pid = runner.pid;
  int status = 0;
  while (waitpid(pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  if (WIFSTOPPED(status)) {
    ending.stopped = true;
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else if (WIFEXITED(status)) {
    ending.exited = true;
    ending.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    ending.signal = WTERMSIG(status);
    ending.core = WCOREDUMP(status);
  }
  ending.output = ReadFile(runner.log);
  std::filesystem::remove(runner.log);
  return ending;
}

Ending RunRunner(const char* how) { return FinishRunner(StartRunner(how)); }

std::string SignalEnd(int signal) { return "signal " + std::to_string(signal); }

// Whether a core dump goes to a file, which the core file size limit
// governs (a core pattern "|program" hands it to a program whatever the
// limit).
bool CoresAreFiles() {
  const std::string pattern = ReadFile("/proc/sys/kernel/core_pattern");
  return pattern.empty() || pattern[0] != '|';
}

TEST(Runner, PassesOnTheProgramsEnd) {
  struct Case {
    std::string how;  // empty: every case runs to its end
    int code;         // the runner's exit code, or -1
    int signal;       // the signal that ends the runner, or 0
    const char* report;  // in the runner's output, or nullptr for no report
  };
  const Case cases[] = {
      {"", 0, 0, nullptr},
      {"exit 0", 1, 0, "ended before its last case (exit code 0)"},
      {"exit 3", 3, 0, "ended before its last case (exit code 3)"},
      // Exit codes that a shell reports for a stop or a kill are exit codes.
      {"exit 137", 137, 0, "ended before its last case (exit code 137)"},
      {"exit 147", 147, 0, "ended before its last case (exit code 147)"},
      {"exit 148", 148, 0, "ended before its last case (exit code 148)"},
      {"exit 159", 159, 0, "ended before its last case (exit code 159)"},
      {SignalEnd(SIGKILL), -1, SIGKILL, "ended before its last case (killed by signal KILL)"},
      {SignalEnd(SIGSEGV), -1, SIGSEGV, "ended before its last case (killed by signal SEGV)"},
      {SignalEnd(SIGABRT), -1, SIGABRT, "ended before its last case (killed by signal ABRT)"},
      // Signals that a shell, or Python, treats in ways of its own.
      {SignalEnd(SIGQUIT), -1, SIGQUIT, "ended before its last case (killed by signal QUIT)"},
      {SignalEnd(SIGINT), -1, SIGINT, "ended before its last case (killed by signal INT)"},
      {SignalEnd(SIGTERM), -1, SIGTERM, "ended before its last case (killed by signal TERM)"},
      {SignalEnd(SIGHUP), -1, SIGHUP, "ended before its last case (killed by signal HUP)"},
      {SignalEnd(SIGPIPE), -1, SIGPIPE, "ended before its last case (killed by signal PIPE)"},
      {SignalEnd(SIGXFSZ), -1, SIGXFSZ, "ended before its last case (killed by signal XFSZ)"},
      {SignalEnd(SIGUSR1), -1, SIGUSR1, "ended before its last case (killed by signal USR1)"},
      {SignalEnd(SIGBUS), -1, SIGBUS, "ended before its last case (killed by signal BUS)"},
      // A program that stops itself, or its process group, fails at once.
      {SignalEnd(SIGSTOP), 1, 0, "ended before its last case (stopped by signal STOP, ended here)"},
      {SignalEnd(SIGTSTP), 1, 0, "ended before its last case (stopped by signal TSTP, ended here)"},
      {"stop group", 1, 0, "ended before its last case (stopped by signal STOP, ended here)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how.empty() ? "to its end" : c.how);
    const Ending ending = RunRunner(c.how.empty() ? nullptr : c.how.c_str());
    if (ending.stopped) {
      ADD_FAILURE() << "the runner stopped itself\n" << ending.output;
      continue;
    }
    if (c.signal != 0) {
      EXPECT_EQ(ending.signal, c.signal) << ending.output;
      EXPECT_FALSE(ending.exited) << "exit code " << ending.code << "\n" << ending.output;
      if (CoresAreFiles()) {
        EXPECT_FALSE(ending.core) << "the runner left a core file";
      }
    } else {
      EXPECT_TRUE(ending.exited) << "signal " << ending.signal << "\n" << ending.output;
      EXPECT_EQ(ending.code, c.code) << ending.output;
    }
    if (c.report != nullptr) {
      EXPECT_NE(ending.output.find(std::string("test-program: runner_tests ") + c.report),
                std::string::npos)
          << ending.output;
    } else {
      EXPECT_EQ(ending.output.find("test-program:"), std::string::npos) << ending.output;
    }
  }
}

// Whether a process is gone (a zombie is: it only waits for its parent).
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t name = line.rfind(')');
  return name != std::string::npos && line.compare(name, 3, ") Z") == 0;
}

// Waits, at most the given time, until done() holds.
template <typename Done>
bool WaitFor(Done done, std::chrono::seconds most = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(10000);
  }
  return true;
}

// CTest ends a program at its time limit by killing the runner: the program
// and every process it started end with it, none outlives its test, and the
// runner's file goes too.
TEST(Runner, EndedRunnerEndsTheProgramsProcesses) {
  const Started runner = StartRunner("hang");
  ASSERT_GT(runner.pid, 0);
  int program = 0;
  int child = 0;
  std::string running;
  const bool started = WaitFor([&] {
    std::istringstream output(ReadFile(runner.log));
    std::string word;
    while (output >> word) {
      if (word == "pids") return static_cast<bool>(output >> program >> child >> running);
    }
    return false;
  });
  kill(runner.pid, SIGKILL);
  const Ending ending = FinishRunner(runner);
  ASSERT_TRUE(started) << ending.output;
  EXPECT_EQ(ending.signal, SIGKILL);
  for (const pid_t pid : {program, child}) {
    EXPECT_TRUE(WaitFor([&] { return Gone(pid); }, std::chrono::seconds(30)))
        << "process " << pid << " outlived the runner";
    if (!Gone(pid)) kill(pid, SIGKILL);
  }
  EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists(running); }, std::chrono::seconds(30)))
      << running;
}

}  // namespace
