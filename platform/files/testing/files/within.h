// Tests of opening by name: a check that may wait forever runs in a child
// process that the time limit ends, so a wait fails the test instead of
// hanging it.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

namespace files_testing {

// Runs check in a child process; the assertion holds when the child ended
// within the seconds given with check() true. asNobody: the child gives up
// root's rights first (user and group 65534), so permissions count.
inline ::testing::AssertionResult HoldsWithin(int seconds, const std::function<bool()>& check,
                                              bool asNobody = false) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return ::testing::AssertionFailure() << "no child process";
  if (child == 0) {
    if (asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    alarm(static_cast<unsigned>(seconds));
    const bool held = check();
    std::fflush(nullptr);
    _exit(held ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
    return ::testing::AssertionFailure() << "still waiting after " << seconds << " s";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return ::testing::AssertionFailure() << "the check failed (status " << status << ")";
  return ::testing::AssertionSuccess();
}

// What may stand at a path in place of a regular file: its name for the
// test's trace, how it is made at the path, and the words an open's fault
// says of it.
struct NotRegular {
  const char* kind;
  int (*make)(const char* path);
  const char* words;
};
inline const NotRegular kNotRegular[] = {
    {"named pipe", [](const char* path) { return mkfifo(path, 0600); }, "it is a named pipe"},
    {"device", [](const char* path) { return symlink("/dev/zero", path); }, "it is a device"},
    {"folder", [](const char* path) { return mkdir(path, 0700); }, "it is a folder"},
};

}  // namespace files_testing
