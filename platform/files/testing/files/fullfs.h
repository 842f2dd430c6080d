// Tests of writing logs: a folder on a full file system, so that every
// write of a file there fails with the system's real "No space left on
// device". The file system is a tiny tmpfs mounted in a mount namespace of
// the calling child process alone: the machine's mounts stay as they are.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace files_testing {

namespace detail {

inline bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// A mount namespace of this process alone; without root's rights, inside a
// user namespace of its own that maps the user to itself.
inline std::string privateMounts() {
  if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0) {
    // fall through: the mounts below stay in this namespace
  } else {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace (") + std::strerror(errno) + ")";
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return "no user mapping in the new user namespace";
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("the mounts cannot be made private (") + std::strerror(errno) + ")";
  return "";
}

}  // namespace detail

// Mounts a 16 KiB tmpfs over folder, in a mount namespace of the calling
// process, and fills it: a file made there afterwards takes its name, and
// its first byte fails with ENOSPC. Call it in a child process only. Gives
// "" when done, else what failed.
inline std::string FillFolder(const std::string& folder) {
  std::string failed = detail::privateMounts();
  if (!failed.empty()) return failed;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
    return std::string("no tmpfs can be mounted (") + std::strerror(errno) + ")";
  const std::string filler = folder + "/.filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::string("no filler file (") + std::strerror(errno) + ")";
  static const char block[4096] = {};
  while (::write(fd, block, sizeof block) > 0) {
  }
  const int error = errno;
  ::close(fd);
  if (error != ENOSPC) return std::string("the tmpfs did not fill (") + std::strerror(error) + ")";
  return "";
}

// What a child process left: how it ended and what it wrote on standard
// error.
struct ChildEnd {
  int status = 0;  // as waitpid gives it
  std::string err;
  bool exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs body in a child process whose standard error is caught; the child
// ends with body's result as its exit code, or by the alarm after seconds.
inline ChildEnd RunInChild(int seconds, const std::function<int()>& body) {
  ChildEnd end;
  int pipeEnds[2];
  std::fflush(nullptr);
  if (::pipe(pipeEnds) != 0) {
    end.status = -1;
    return end;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::dup2(pipeEnds[1], STDERR_FILENO);
    ::close(pipeEnds[1]);
    ::alarm(static_cast<unsigned>(seconds));
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code);
  }
  ::close(pipeEnds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      end.err.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeEnds[0]);
  if (child < 0) {
    end.status = -1;
    return end;
  }
  while (::waitpid(child, &end.status, 0) < 0 && errno == EINTR) {
  }
  return end;
}

// Whether a child may fill a folder here; "" when it may, else why not (the
// reason a test skips with).
inline std::string FullFolderUnavailable(const std::string& folder) {
  std::string why;
  const ChildEnd end = RunInChild(30, [&] {
    const std::string failed = FillFolder(folder);
    std::fputs(failed.c_str(), stderr);
    return failed.empty() ? 0 : 1;
  });
  if (end.exited(0)) return "";
  return end.err.empty() ? "the probe failed" : end.err;
}

}  // namespace files_testing
