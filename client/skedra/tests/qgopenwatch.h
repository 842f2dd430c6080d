// Whether anyone opened a file while it was watched: the system reports
// each open of the watched inode (a named pipe or a device included, and
// opens made by a child process), while a look at its status is no open.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qgopenwatch {

class OpenWatch {
 public:
  // Watches the file at the path, links followed (the file a link names).
  explicit OpenWatch(const std::string& prmPath) {
    descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor >= 0) watch = inotify_add_watch(descriptor, prmPath.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (descriptor >= 0) close(descriptor);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Whether the watch was set up at all.
  bool Watching() const { return descriptor >= 0 && watch >= 0; }
  // Whether the file was opened since the watch began.
  bool Opened() const {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(descriptor, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      return n > 0;
    }
  }

 private:
  int descriptor = -1;
  int watch = -1;
};

}  // namespace qgopenwatch
