// Tests of writing logs: a folder whose files refuse every byte, so that
// every write of a file there fails with the system's real reason. Made in
// a child process, in one of two ways:
// - a full file system: a tiny tmpfs mounted in a mount namespace of the
//   child alone (the machine's mounts stay as they are), "No space left on
//   device";
// - where no mount namespace can be made (a container, as a rule), a file
//   size limit of 0 on the child, "File too large": every regular file the
//   child writes refuses bytes then, not only those in the folder.
// A test runs its cases in each way the machine offers (FullFolderWays), so
// that the second way is tested wherever the first one is, too.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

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

// Empties folder and puts a file size limit of 0 on the calling process:
// a file made in the folder afterwards takes its name, and its first byte
// fails with EFBIG, as does a write of every other regular file. The
// signal of a write past the limit (SIGXFSZ) is ignored, so that the write
// fails instead of ending the process. Call it in a child process only.
// Gives "" when done, else what failed.
inline std::string LimitFileSize(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::filesystem::remove_all(entry.path(), error);
    if (error) return "the folder cannot be emptied (" + error.message() + ")";
  }
  if (error) return "the folder cannot be read (" + error.message() + ")";
  if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
    return std::string("SIGXFSZ cannot be ignored (") + std::strerror(errno) + ")";
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return std::strerror(errno);
  limit.rlim_cur = 0;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
    return std::string("no file size limit (") + std::strerror(errno) + ")";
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

// One way of making a folder whose files refuse every byte.
struct FullFolder {
  const char* name;   // for a test's trace
  int error;          // what every write fails with
  bool everyFile;     // every regular file of the process refuses bytes, not only the folder's
  std::string (*make)(const std::string& folder);  // in a child: "" when done, else what failed
  // The system's reason, as a message gives it.
  std::string reason() const { return std::strerror(error); }
};

// Whether a child may fill a folder here; "" when it may, else why not.
inline std::string FullFolderUnavailable(const std::string& folder) {
  const ChildEnd end = RunInChild(30, [&] {
    const std::string failed = FillFolder(folder);
    std::fputs(failed.c_str(), stderr);
    return failed.empty() ? 0 : 1;
  });
  if (end.exited(0)) return "";
  return end.err.empty() ? "the probe failed" : end.err;
}

// The ways a child may make folder refuse bytes here: a full file system
// where a mount namespace can be made, and a file size limit everywhere.
inline std::vector<FullFolder> FullFolderWays(const std::string& folder) {
  std::vector<FullFolder> ways;
  if (FullFolderUnavailable(folder).empty())
    ways.push_back({"a full file system", ENOSPC, false, FillFolder});
  ways.push_back({"a file size limit", EFBIG, true, LimitFileSize});
  return ways;
}

}  // namespace files_testing
