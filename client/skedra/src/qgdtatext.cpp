// The text of a chart file, read whole into memory and taken line by line.
#include "qgdta.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <string>
#include <vector>

#include "files/fileopen.h"
#include "qgdtasav.h"
#include "qglibutl.h"

// ---------------------------------------------------------------------------
// QGSChartText
// ---------------------------------------------------------------------------

namespace {

// Room for a text: a large one mapped with its pages at once, which costs
// far less than taking them one by one as the file is read into them.
constexpr size_t kMappedText = 1 << 20;

char* newText(size_t bytes) {
  try {
    QGSMemoryFaultAt(QGSMemoryFault::kReaderBuffer);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (bytes < kMappedText) return static_cast<char*>(std::malloc(bytes));
  void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return room != MAP_FAILED ? static_cast<char*>(room) : nullptr;
}

void freeText(char* text, size_t bytes) {
  if (text == nullptr) return;
  if (bytes < kMappedText) std::free(text);
  else munmap(text, bytes);
}

// The file at path opened for reading when it is a regular file, with its
// status; nullptr otherwise. Opened without waiting: a named pipe put where
// a chart was expected must not hold the program until someone writes to it.
FILE* openRegularFile(const char* path, struct stat* status) {
  const int fd = fileopen::OpenRegular(path, O_RDONLY, 0, nullptr);
  if (fd < 0) return nullptr;
  if (fstat(fd, status) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

QGSChartText::~QGSChartText() {
  if (quiet) {
    Release();
    return;
  }
  QGS_TRACE("QGSChartText::DESTRUCTOR", HV_RET_NONE);
  Close();
}

void QGSChartText::Close() {
  QGS_TRACE("QGSChartText::Close", HV_RET_NONE);
  Release();
}

void QGSChartText::Release() {
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
  freeText(text, capacity);
  text = nullptr;
  capacity = 0;
  size = 0;
  total = 0;
  limit = SIZE_MAX;
  base = 0;
  device = 0;
  inode = 0;
  identity = {};
  fault = false;
  outOfMemory = false;
  longLines.clear();
  binaryLines.clear();
  continued = false;
  beyondText.clear();
  position = 0;
  lineNumber = 0;
  atLineStart = true;
}

int QGSChartText::ScanNumbers(const char* prmLineP, long* prmValuesP, int prmMax,
                              bool* prmBeyondP) {
  if (prmBeyondP != nullptr) *prmBeyondP = false;
  int n = 0;
  const char* p = prmLineP;
  const char* const end = prmLineP + std::strlen(prmLineP);
  while (n < prmMax) {
    const NumberRead read = ReadNumber(p, end);
    if (read.kind == Number::kNone) break;
    if (read.kind == Number::kBeyond) {
      if (prmBeyondP != nullptr) *prmBeyondP = true;
      break;
    }
    prmValuesP[n++] = read.value;
    p = read.end;
  }
  return n;
}

bool QGSChartText::OpenStream(const char* prmPathP) {
  QGS_TRACE("QGSChartText::OpenStream", HV_RET_BOOL);
  Close();
  if (prmPathP == nullptr) HV_RETURN(false);
  struct stat status {};
  FILE* file = openRegularFile(prmPathP, &status);
  if (file == nullptr) HV_RETURN(false);
  // Unbuffered: the window is the buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  constexpr size_t kWindow = 256 * 1024;
  stream = file;
  device = status.st_dev;
  inode = status.st_ino;
  identity = QGSFileIdentity::Of(status);
  total = static_cast<size_t>(status.st_size);
  capacity = kWindow;
  text = newText(capacity);
  if (text == nullptr) {
    Close();
    outOfMemory = true;
    HV_RETURN(false);
  }
  Refill();
  if (stream != nullptr && std::ferror(stream)) {
    Close();
    HV_RETURN(false);
  }
  HV_RETURN(true);
}

bool QGSChartText::OpenStreamFrom(const char* prmPathP, const QGSChartText& prmSame,
                                  size_t prmOffset, const Mark& prmMark) {
  Release();
  quiet = true;
  if (prmPathP == nullptr) return false;
  struct stat status {};
  FILE* file = openRegularFile(prmPathP, &status);
  if (file == nullptr) return false;
  if (status.st_dev != prmSame.device || status.st_ino != prmSame.inode ||
      fseeko(file, static_cast<off_t>(prmOffset), SEEK_SET) != 0) {
    std::fclose(file);
    return false;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  constexpr size_t kWindow = 256 * 1024;
  stream = file;
  device = status.st_dev;
  inode = status.st_ino;
  identity = QGSFileIdentity::Of(status);
  total = prmSame.total;
  limit = prmSame.total;
  base = prmOffset;
  capacity = kWindow;
  text = newText(capacity);
  if (text == nullptr) {
    Release();
    outOfMemory = true;
    return false;
  }
  lineNumber = prmMark.lineNumber;
  atLineStart = prmMark.atLineStart;
  Refill();
  return true;
}

void QGSChartText::AddLineFaults(const std::vector<int>& prmLongLines,
                                 const std::vector<int>& prmBinaryLines, int prmShift) {
  for (int line : prmLongLines) {
    if (longLines.empty() || longLines.back() < line + prmShift) longLines.push_back(line + prmShift);
  }
  for (int line : prmBinaryLines) {
    if (binaryLines.empty() || binaryLines.back() < line + prmShift) {
      binaryLines.push_back(line + prmShift);
    }
  }
}

bool QGSChartText::Refill() { return quiet ? Fill() : TracedFill(); }

bool QGSChartText::TracedFill() {
  QGS_TRACE("QGSChartText::Refill", HV_RET_BOOL);
  HV_RETURN(Fill());
}

bool QGSChartText::Fill() {
  if (stream == nullptr) return false;
  // The text before position is done with, unless the header may still go
  // back to it: the first window is kept until it is read through.
  if (position > 0 && (base > 0 || position > capacity / 2)) {
    std::memmove(text, text + position, size - position);
    base += position;
    size -= position;
    position = 0;
  }
  if (size == capacity) {
    // A number longer than the window: the window grows.
    char* grown = newText(capacity * 2);
    if (grown == nullptr) {
      fault = true;
      outOfMemory = true;
      std::fclose(stream);
      stream = nullptr;
      return false;
    }
    std::memcpy(grown, text, size);
    freeText(text, capacity);
    text = grown;
    capacity *= 2;
  }
  const size_t before = size;
  while (size < capacity) {
    const size_t room = std::min(capacity - size, base + size < limit ? limit - (base + size) : 0);
    const size_t read = room > 0 ? std::fread(text + size, 1, room, stream) : 0;
    size += read;
    if (read == 0) {
      // The end of the file, or a fault reading it: either ends the text,
      // and a fault makes the load fail as a file that cannot be read.
      if (room > 0 && std::ferror(stream)) fault = true;
      std::fclose(stream);
      stream = nullptr;
      break;
    }
  }
  return size > before;
}

bool QGSChartText::Open(const char* prmPathP) {
  QGS_TRACE("QGSChartText::Open", HV_RET_BOOL);
  Close();
  if (prmPathP == nullptr) HV_RETURN(false);
  struct stat status {};
  FILE* file = openRegularFile(prmPathP, &status);
  if (file == nullptr) HV_RETURN(false);
  bool ok = true;
  bool refused = false;
  if (status.st_size > 0) {
    // The size is only a hint: the file is read to its end once, whatever
    // it grows or shrinks to meanwhile.
    capacity = static_cast<size_t>(status.st_size) + 1;
    text = newText(capacity);
    ok = text != nullptr;
    refused = !ok;
    while (ok) {
      size += std::fread(text + size, 1, capacity - size, file);
      if (size < capacity) break;
      char* grown = newText(capacity * 2);
      if (grown == nullptr) {
        ok = false;
        refused = true;
        break;
      }
      std::memcpy(grown, text, size);
      freeText(text, capacity);
      text = grown;
      capacity *= 2;
    }
    if (ok && std::ferror(file)) ok = false;
  }
  std::fclose(file);
  if (ok) identity = QGSFileIdentity::Of(status);
  if (!ok) {
    freeText(text, capacity);
    text = nullptr;
    capacity = 0;
    size = 0;
  }
  total = size;
  outOfMemory = refused;
  HV_RETURN(ok);
}

void QGSChartText::Seek(const Mark& prmMark) {
  QGS_TRACE("QGSChartText::Seek", HV_RET_NONE);
  position = prmMark.position <= size ? prmMark.position : size;
  lineNumber = prmMark.lineNumber;
  atLineStart = prmMark.atLineStart;
}
