// Opening a file by name without ever waiting on what stands at the path.
#include "files/fileopen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace fileopen {

namespace {

// Maps a stat mode to what stands at the path; a regular file gives Kind::None, so callers refuse
// on any other kind. Character and block devices both count as Device.
Kind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return Kind::None;
  if (S_ISDIR(mode)) return Kind::Folder;
  if (S_ISFIFO(mode)) return Kind::Pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Kind::Device;
  if (S_ISSOCK(mode)) return Kind::Socket;
  return Kind::Other;
}

// Every fault is written through here, so a caller may pass nullptr for fault and still get the
// plain result.
void Set(Fault* fault, const Fault& value) {
  if (fault != nullptr) *fault = value;
}

// What an open that the system refused ran into: the error, and what
// stands at the path when that explains it better (a pipe without a reader
// refuses a writer with ENXIO, a folder refuses one with EISDIR).
Fault Refused(const char* path, int error) {
  Fault fault;
  fault.error = error;
  // WithinLimits adds the limit, length and maximum when the path goes beyond one; when it finds
  // none (the system refused on its own limit), only the error is kept.
  if (error == ENAMETOOLONG) {
    WithinLimits(path, &fault);
    fault.error = ENAMETOOLONG;
    return fault;
  }
  struct stat status {};
  // The kind is looked up only for errors whose cause it may explain, such as ENXIO or EISDIR.
  if (error != ENOENT && error != ELOOP && error != EACCES && ::stat(path, &status) == 0)
    fault.kind = KindOf(status.st_mode);
  return fault;
}

}  // namespace

size_t MaxNameLength() { return NAME_MAX; }
// PATH_MAX counts the terminator, so a PATH_MAX of 4096 allows 4095 bytes.
size_t MaxPathLength() { return PATH_MAX - 1; }

bool WithinLimits(const char* path, Fault* fault) {
  if (path == nullptr) return true;
  const size_t length = std::strlen(path);
  if (length > MaxPathLength()) {
    Set(fault, Fault{ENAMETOOLONG, Kind::None, Limit::Path, length, MaxPathLength()});
    return false;
  }
  // Walks the path one name at a time between slashes; repeated slashes give names of length 0,
  // which pass. For "a//bbb" the names checked are 1, 0 and 3 bytes long.
  for (const char* p = path; *p != '\0';) {
    const char* slash = std::strchr(p, '/');
    const size_t name = slash != nullptr ? static_cast<size_t>(slash - p) : std::strlen(p);
    if (name > MaxNameLength()) {
      Set(fault, Fault{ENAMETOOLONG, Kind::None, Limit::Name, name, MaxNameLength()});
      return false;
    }
    p += name;
    if (*p == '/') ++p;
  }
  return true;
}

int OpenRegular(const char* path, int flags, mode_t mode, Fault* fault) {
  Set(fault, Fault{});
  // A null or empty path is reported as ENOENT, as the system reports an empty name.
  if (path == nullptr || *path == '\0') {
    Set(fault, Fault{ENOENT});
    return -1;
  }
  Fault tooLong;
  if (!WithinLimits(path, &tooLong)) {
    Set(fault, tooLong);
    return -1;
  }
  // What stands there is looked at before it is opened: opening the read
  // end of a pipe releases a writer waiting on it, and some devices act
  // when they are opened. A path that names nothing yet is opened (a new
  // file); the check after the open still holds against a file replaced
  // in between.
  struct stat before {};
  if (::stat(path, &before) == 0 && !S_ISREG(before.st_mode)) {
    const Kind kind = KindOf(before.st_mode);
    // Only a folder gets an error number (EISDIR); the other kinds carry 0, and kind alone says
    // why.
    Set(fault, Fault{kind == Kind::Folder ? EISDIR : 0, kind});
    return -1;
  }
  int fd = -1;
  do {
    // O_NONBLOCK keeps a pipe or device from blocking the open itself, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and an open cut short by a signal is retried.
    fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Set(fault, Refused(path, errno));
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    Set(fault, Fault{error});
    return -1;
  }
  // Checked again on the descriptor itself, so a path replaced by a non-regular file between the
  // stat and the open is still refused.
  const Kind kind = KindOf(status.st_mode);
  if (kind != Kind::None) {
    ::close(fd);
    Set(fault, Fault{kind == Kind::Folder ? EISDIR : 0, kind});
    return -1;
  }
  // The descriptor is made blocking again, so its reads and writes wait as a regular file's do.
  const int state = ::fcntl(fd, F_GETFL);
  if (state == -1 || ::fcntl(fd, F_SETFL, state & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    Set(fault, Fault{error});
    return -1;
  }
  return fd;
}

FILE* OpenRegularStream(const char* path, const char* mode, Fault* fault) {
  Set(fault, Fault{});
  // The first letter picks the flags; any mode not starting with r, w or a is refused with EINVAL.
  if (mode == nullptr || mode[0] == '\0' || std::strchr("rwa", mode[0]) == nullptr) {
    Set(fault, Fault{EINVAL});
    return nullptr;
  }
  const bool update = std::strchr(mode, '+') != nullptr;
  int flags = 0;
  switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    default: flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
  }
  if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  const int fd = OpenRegular(path, flags, 0666, fault);
  if (fd < 0) return nullptr;
  // fdopen gets only the first letter and '+': the open has already applied creating, truncating
  // and O_EXCL, and "b" means nothing here. "wbx" becomes "w", "a+" stays "a+".
  char streamMode[4] = {mode[0], '\0', '\0', '\0'};
  if (update) streamMode[1] = '+';
  FILE* stream = ::fdopen(fd, streamMode);
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    Set(fault, Fault{error});
  }
  return stream;
}

bool ReadRegular(const char* path, std::string* content, Fault* fault) {
  if (content != nullptr) content->clear();
  const int fd = OpenRegular(path, O_RDONLY, 0, fault);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    Set(fault, Fault{error});
    return false;
  }
  // The buffer is sized to the length at open time: growth afterwards is not read, and a shorter
  // file ends the loop early and is trimmed by the resize below.
  std::string text(static_cast<size_t>(status.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n == 0) break;  // the file became shorter
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      Set(fault, Fault{error});
      return false;
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  if (content != nullptr) *content = std::move(text);
  return true;
}

std::string DescriptorPath(int descriptor) {
  // Names the descriptor through Linux's /proc, so it opens the file only while the descriptor
  // stays open.
  return "/proc/self/fd/" + std::to_string(descriptor);
}

std::string What(Kind kind) { return WhatText(kind); }

const char* WhatText(Kind kind) {
  switch (kind) {
    case Kind::Folder: return "a folder";
    case Kind::Pipe: return "a named pipe";
    case Kind::Device: return "a device";
    case Kind::Socket: return "a socket";
    case Kind::Other: return "no regular file";
    case Kind::None: break;
  }
  return "";
}

std::string Describe(const Fault& fault) {
  // The kind comes first, so a folder with EISDIR reads "it is a folder" rather than the system's
  // reason.
  if (fault.kind != Kind::None) return "it is " + What(fault.kind);
  // A fault with neither kind nor error is described with EIO's reason, so it never yields an
  // empty text.
  const std::string reason = std::strerror(fault.error != 0 ? fault.error : EIO);
  switch (fault.limit) {
    case Limit::Name:
      return "a name in the path has " + std::to_string(fault.length) + " bytes, at most " +
             std::to_string(fault.maximum) + " (" + reason + ")";
    case Limit::Path:
      return "the path has " + std::to_string(fault.length) + " bytes, at most " +
             std::to_string(fault.maximum) + " (" + reason + ")";
    case Limit::None: break;
  }
  return reason;
}

}  // namespace fileopen
