// The test runner's own test (scripts/test-program.sh): how a program ended
// is what the runner passes on. A plain exit code stays that exit code, also
// one that a shell would take for a signal (137, 148); a death by a signal
// ends the runner by the same signal; a program that stops itself is ended
// and fails at once, and the runner never stops itself.
//
// Each case runs the runner on this program, whose case RunnerChild.EndsAsTold
// then ends the process as SKEDRA_RUNNER_END says ("exit N", "signal N").
// The runner runs in a process group of its own whose parent (this program)
// is outside it, so that a stop signal stops it as it would under CTest.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
  if (std::sscanf(how, "signal %d", &number) == 1) {
    // By the signal's own default action: a sanitizer's handler would
    // report a fault and exit instead.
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
  std::string output;
};

// Runs the runner on this program's child case, ended as told (nullptr: not
// ended early). A runner that stops is ended here.
Ending RunRunner(const char* how) {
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
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  Ending ending;
  if (error != 0) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(error);
    return ending;
  }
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
  }
  std::ifstream in(log);
  std::ostringstream text;
  text << in.rdbuf();
  ending.output = text.str();
  std::filesystem::remove(log);
  return ending;
}

std::string SignalEnd(int signal) { return "signal " + std::to_string(signal); }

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
      // A program that stops itself fails at once.
      {SignalEnd(SIGSTOP), 1, 0, "ended before its last case (stopped by signal STOP, ended here)"},
      {SignalEnd(SIGTSTP), 1, 0, "ended before its last case (stopped by signal TSTP, ended here)"},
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

}  // namespace
