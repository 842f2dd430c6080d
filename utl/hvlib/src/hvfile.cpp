// Files, record locks, sleep and language identifiers.
#include "hvlib.h"

#include "files/fileopen.h"
#include "win/winshim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

int hvopnfic(const char* path, const char* mode, int report, FILE** stream) {
  return hvopnfic(path, mode, report, stream, nullptr);
}

int hvopnfic(const char* path, const char* mode, int report, FILE** stream, std::string* why) {
  HV_TRACE_ARGS(8, HV_KIND_UTIL, "hvopnfic", HV_RET_INT, "%s %s", path, mode);
  // Only a regular file is opened, and without waiting: a log named where a
  // pipe without a reader, a device or a folder stands is not opened.
  FILE* file = nullptr;
  fileopen::Fault fault;
  fault.error = EINVAL;
  if (path != nullptr && mode != nullptr) file = fileopen::OpenRegularStream(path, mode, &fault);
  if (file == nullptr && why != nullptr) *why = fileopen::Describe(fault);
  if (file == nullptr && report) {
    hverrorhook("OPEN : %s %s", path ? path : "", mode ? mode : "");
  }
  if (stream != nullptr) *stream = file;
  else if (file != nullptr) std::fclose(file);
  HV_RETURN(file != nullptr ? 1 : 0);
}

void hvclofic(FILE** stream) { hvclofic(stream, nullptr); }

namespace {

// The system's reason for error, in the words fileopen gives it.
void sayWhy(int error, std::string* why) {
  if (why == nullptr) return;
  fileopen::Fault fault;
  fault.error = error != 0 ? error : EIO;
  *why = fileopen::Describe(fault);
}

// Writes out the stream's buffer; 0 when it and every write before it
// reached the file, else the system's error. The error state is cleared.
int flushed(FILE* stream) {
  errno = 0;
  int error = 0;
  if (std::fflush(stream) != 0) {
    error = errno != 0 ? errno : EIO;
  } else if (std::ferror(stream)) {
    error = EIO;  // an earlier write of the buffer failed
  }
  std::clearerr(stream);
  return error;
}

}  // namespace

int hvclofic(FILE** stream, std::string* why) {
  HV_TRACE(8, HV_KIND_UTIL, "hvclofic", HV_RET_INT);
  if (stream == nullptr || *stream == nullptr) HV_RETURN(1);
  // A buffered stream's last bytes are written at its close: a full disk
  // shows there, so the flush and the close are both looked at.
  int error = flushed(*stream);
  errno = 0;
  if (std::fclose(*stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  *stream = nullptr;
  if (error != 0) sayWhy(error, why);
  HV_RETURN(error == 0 ? 1 : 0);
}

int hvflsfic(FILE* stream, std::string* why) {
  if (stream == nullptr) return 1;
  const int error = flushed(stream);
  if (error != 0) sayWhy(error, why);
  return error == 0 ? 1 : 0;
}

int hvfilstt(const char* path, HVFileStatus* status) {
  HV_TRACE_ARGS(8, HV_KIND_UTIL, "hvfilstt", HV_RET_INT, "%s", path);
  struct stat st {};
  if (path == nullptr || ::stat(path, &st) != 0) {
    int error = path == nullptr ? EINVAL : errno;
    hverrorhook("FNFND %s %d", path ? path : "", error);
    HV_RETURN(-1);
  }
  if (status != nullptr) {
    status->mode = static_cast<uint32_t>(st.st_mode);
    status->links = static_cast<uint64_t>(st.st_nlink);
    status->owner = static_cast<uint32_t>(st.st_uid);
    status->group = static_cast<uint32_t>(st.st_gid);
    status->size = static_cast<int64_t>(st.st_size);
    status->accessTime = static_cast<int64_t>(st.st_atime);
    status->modifyTime = static_cast<int64_t>(st.st_mtime);
    status->changeTime = static_cast<int64_t>(st.st_ctime);
  }
  HV_RETURN(0);
}

int hvfsssiz(const char* path) {
  HV_TRACE_ARGS(8, HV_KIND_UTIL, "hvfsssiz", HV_RET_INT, "%s", path);
  HV_RETURN(0);
}

namespace {

// -1 until the first lock call, then 1 without NOLOCKF and 0 with it.
int g_lockMode = -1;

// A region this process locked, so that the unlock releases that very region.
struct LockedRegion {
  dev_t device;
  ino_t inode;
  off_t start;
  off_t length;
};
std::vector<LockedRegion> g_locked;

bool fileOf(int descriptor, dev_t* device, ino_t* inode) {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

int setLock(int descriptor, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return ::fcntl(descriptor, F_SETLK, &lock);
}

// Locks length bytes from start; remembers the region when it is taken.
int lockRegion(int descriptor, off_t start, off_t length, int attempts) {
  dev_t device;
  ino_t inode;
  if (!fileOf(descriptor, &device, &inode)) return -1;
  for (int attempt = 1;; ++attempt) {
    if (setLock(descriptor, F_WRLCK, start, length) == 0) break;
    if ((errno != EACCES && errno != EAGAIN) || attempt >= attempts) return -1;
    hvsleep(1000);
  }
  g_locked.push_back({device, inode, start, length});
  return 0;
}

int unlockRegion(int descriptor, off_t length) {
  dev_t device;
  ino_t inode;
  if (!fileOf(descriptor, &device, &inode)) return -1;
  for (auto it = g_locked.rbegin(); it != g_locked.rend(); ++it) {
    if (it->device == device && it->inode == inode && it->length == length) {
      off_t start = it->start;
      g_locked.erase(std::next(it).base());
      return setLock(descriptor, F_UNLCK, start, length) == 0 ? 0 : -1;
    }
  }
  off_t position = ::lseek(descriptor, 0, SEEK_CUR);
  if (position < 0) return -1;
  return setLock(descriptor, F_UNLCK, position, length) == 0 ? 0 : -1;
}

}  // namespace

int hvlockf(int descriptor, int command, long length) {
  if (g_lockMode == -1) g_lockMode = std::getenv("NOLOCKF") == nullptr ? 1 : 0;
  const off_t len = static_cast<off_t>(length);
  switch (command) {
    case 0:
      return unlockRegion(descriptor, len);
    case 1:
      if (g_lockMode == 1) return lockRegion(descriptor, 0, len, 1);
      [[fallthrough]];
    case 2: {
      off_t position = ::lseek(descriptor, 0, SEEK_CUR);
      if (position < 0) return -1;
      return lockRegion(descriptor, position, len, command == 1 ? 10 : 1);
    }
    default:
      return -1;
  }
}

void hvsleep(int milliseconds) {
  Sleep(milliseconds < 1 ? 1u : static_cast<unsigned>(milliseconds));
}

namespace {
constexpr int makeLangId(int primary, int sub) { return primary + (sub << 10); }
}  // namespace

int hvlngid(const char* code) {
  if (code == nullptr || std::strlen(code) != 3) return 0;
  const int first = std::toupper(static_cast<unsigned char>(code[0]));
  const int second = std::toupper(static_cast<unsigned char>(code[1]));
  const int third = std::toupper(static_cast<unsigned char>(code[2]));
  switch (first) {
    case 'C':
      if (third == 'S') return makeLangId(4, 2);  // Chinese, simplified
      if (third == 'T') return makeLangId(4, 1);  // Chinese, traditional
      return 4;
    case 'D': return third == 'U' ? makeLangId(7, 1) : 7;
    case 'E':
      if (second == 'N') return third == 'U' ? makeLangId(9, 1) : 9;
      if (second == 'S') {
        if (third == 'M') return makeLangId(10, 2);
        if (third == 'P') return makeLangId(10, 1);
        return 10;
      }
      return 0;
    case 'F': return third == 'A' ? makeLangId(12, 1) : 12;
    case 'J': return 17;
    case 'K': return third == 'R' ? makeLangId(18, 1) : 18;
    case 'N': return third == 'D' ? makeLangId(19, 1) : 19;
    case 'P': return third == 'B' ? makeLangId(22, 1) : 22;
    default: return 0;
  }
}
