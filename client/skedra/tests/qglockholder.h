// Another process holding a folder's lock, as a save of that folder holds
// it while it places its files, for as long as the object lives.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qglocktest {

class FolderLockHolder {
 public:
  // Returns once the other process holds the lock (Holding), or failed to.
  explicit FolderLockHolder(const std::string& prmFolder) {
    if (pipe(locked) != 0 || pipe(release) != 0) return;
    std::fflush(nullptr);
    holder = fork();
    if (holder == 0) {
      const int fd = open(prmFolder.c_str(), O_RDONLY | O_DIRECTORY);
      char c = 'x';
      if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(locked[1], &c, 1) != 1) _exit(1);
      _exit(read(release[0], &c, 1) == 1 ? 0 : 1);
    }
    char c = 0;
    holding = holder > 0 && read(locked[0], &c, 1) == 1;
  }
  // Lets go of the lock, and waits for the process to end.
  ~FolderLockHolder() {
    if (holder > 0) {
      const char c = 'x';
      if (write(release[1], &c, 1) != 1) kill(holder, SIGKILL);
      int status = 0;
      waitpid(holder, &status, 0);
    }
    for (int fd : {locked[0], locked[1], release[0], release[1]})
      if (fd >= 0) close(fd);
  }
  FolderLockHolder(const FolderLockHolder&) = delete;
  FolderLockHolder& operator=(const FolderLockHolder&) = delete;
  bool Holding() const { return holding; }

 private:
  int locked[2] = {-1, -1};
  int release[2] = {-1, -1};
  pid_t holder = -1;
  bool holding = false;
};

}  // namespace qglocktest
