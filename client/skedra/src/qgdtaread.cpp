// The reader of the chart files: the text of a file read line by line, the
// dates of the chart's format, the main file and the search for the
// companion files.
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
#include <system_error>
#include <thread>
#include <string>
#include <vector>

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
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, status) != 0 || !S_ISREG(status->st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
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
  fault = false;
  longLines.clear();
  binaryLines.clear();
  position = 0;
  lineNumber = 0;
  atLineStart = true;
}

int QGSChartText::ScanNumbers(const char* prmLineP, long* prmValuesP, int prmMax,
                              bool* prmBeyondP) {
  if (prmBeyondP != nullptr) *prmBeyondP = false;
  int n = 0;
  const char* p = prmLineP;
  while (n < prmMax) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) {
      if (prmBeyondP != nullptr) *prmBeyondP = true;
      break;
    }
    prmValuesP[n++] = v;
    p = end;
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
  total = static_cast<size_t>(status.st_size);
  capacity = kWindow;
  text = newText(capacity);
  if (text == nullptr) {
    Close();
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
  total = prmSame.total;
  limit = prmSame.total;
  base = prmOffset;
  capacity = kWindow;
  text = newText(capacity);
  if (text == nullptr) {
    Release();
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
  if (status.st_size > 0) {
    // The size is only a hint: the file is read to its end once, whatever
    // it grows or shrinks to meanwhile.
    capacity = static_cast<size_t>(status.st_size) + 1;
    text = newText(capacity);
    ok = text != nullptr;
    while (ok) {
      size += std::fread(text + size, 1, capacity - size, file);
      if (size < capacity) break;
      char* grown = newText(capacity * 2);
      if (grown == nullptr) {
        ok = false;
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
  if (!ok) {
    freeText(text, capacity);
    text = nullptr;
    capacity = 0;
    size = 0;
  }
  total = size;
  HV_RETURN(ok);
}

void QGSChartText::Seek(const Mark& prmMark) {
  QGS_TRACE("QGSChartText::Seek", HV_RET_NONE);
  position = prmMark.position <= size ? prmMark.position : size;
  lineNumber = prmMark.lineNumber;
  atLineStart = prmMark.atLineStart;
}

// ---------------------------------------------------------------------------
// Dates and names of files
// ---------------------------------------------------------------------------

bool QGSGanttData::IsUsableDateFormat(const char* prmFormatP) {
  QGS_TRACE("QGSGanttData::IsUsableDateFormat", HV_RET_BOOL);
  if (prmFormatP == nullptr || prmFormatP[0] == '\0') HV_RETURN(false);
  bool year = false, month = false, day = false;
  for (const char* p = prmFormatP; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '\0' || std::strchr("YymdHMSbBaA%", *p) == nullptr) HV_RETURN(false);
    year = year || *p == 'Y' || *p == 'y';
    month = month || *p == 'm' || *p == 'b' || *p == 'B';
    day = day || *p == 'd';
  }
  // Without a year, a month and a day no line gives a date of the chart,
  // and short lines such as record kinds could be taken for dates.
  HV_RETURN(year && month && day);
}

namespace {

// The last year whose every moment a moment can hold.
int lastMomentYear() {
  struct tm last {};
  hvmmttm(INT32_MAX, &last);
  return last.tm_year + 1900 - 1;
}

// True when the text is a date of the format whose year lies before the
// origin year (the scanner refuses those as no date).
bool isDateBeforeOrigin(const char* prmLineP, const char* prmFormatP,
                        const QGSDateReading& prmReading) {
  if (prmFormatP == nullptr || std::strstr(prmFormatP, "%Y") == nullptr) return false;
  // hvgetorg is traced: a shared reading takes the origin it was given.
  const int origin = prmReading.shared ? prmReading.originYear : hvgetorg();
  struct tm broken {};
  hvsetorg(0);
  const bool scanned = scndat(prmLineP, prmFormatP, &broken) != 0;
  hvsetorg(origin);
  return scanned && broken.tm_year < origin;
}

// The last year of the moments, as the reading knows it when shared (the
// library is then not asked on every date).
int lastYear(const QGSDateReading& prmReading) {
  return prmReading.shared ? prmReading.lastYear : lastMomentYear();
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysOfMonth(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 1 && isLeapYear(year)) return 29;
  return days[month];
}

// Takes a chart's date format apart for the quick reader: it reads the
// dates whose every field is written in full digits (a year of four, the
// other fields of two) and whose text is no more than the format gives.
// Formats with names, or with the character that marks an empty date, go
// through the general scanner only.
void prepareDateReading(QGSDateReading& prmReading, const char* prmFormatP) {
  prmReading.pieceCount = 0;
  prmReading.fieldCount = 0;
  prmReading.length = 0;
  prmReading.quick = prmFormatP != nullptr;
  prmReading.hasLetter = false;
  for (QGSDateReading::Day& day : prmReading.days) day = QGSDateReading::Day{};
  for (const char* f = prmFormatP; prmReading.quick && *f != '\0'; ++f) {
    QGSDateReading::Piece piece{0, *f};
    size_t width = 1;
    if (*f == '%') {
      ++f;
      if (*f == '%') {
        piece.character = '%';
      } else if (*f != '\0' && std::strchr("YymdHMS", *f) != nullptr) {
        piece.field = *f;
        piece.character = 0;
        width = *f == 'Y' ? 4 : 2;
      } else {
        prmReading.quick = false;
        break;
      }
    }
    if (piece.field == 0) {
      // A text holding the empty-date mark reads as moment 0.
      const char c = piece.character;
      if (c == '_') {
        prmReading.quick = false;
        break;
      }
      if (c < '0' || c > '9') prmReading.hasLetter = true;
    }
    if (prmReading.pieceCount == QGSDateReading::kMostPieces) {
      prmReading.quick = false;
      break;
    }
    prmReading.pieces[prmReading.pieceCount++] = piece;
    if (piece.field != 0) {
      prmReading.fields[prmReading.fieldCount++] = {piece.field,
                                                    static_cast<uint8_t>(prmReading.length)};
    }
    for (size_t k = 0; k < width; ++k) prmReading.layout[prmReading.length + k] = piece.character;
    prmReading.length += width;
  }
  if (!prmReading.quick) prmReading.hasLetter = false;
  for (size_t w = 0; w < prmReading.length / 8; ++w) {
    unsigned char expect[8], addend[8];
    for (size_t k = 0; k < 8; ++k) {
      const char want = prmReading.layout[w * 8 + k];
      expect[k] = static_cast<unsigned char>(want == 0 ? '0' : want);
      addend[k] = want == 0 ? 0x76 : 0x7F;
    }
    std::memcpy(&prmReading.expect[w], expect, 8);
    std::memcpy(&prmReading.addend[w], addend, 8);
  }
  prmReading.originYear = hvgetorg();
}

// The moment of a date the scanner read: the moment of the day's midnight,
// kept, plus the time of day.
// The calls into the date library of the readers of a chart's pieces.
std::mutex dateLibrary;

// Takes the date library while it lives when the reading is shared.
class DateLibraryUse {
 public:
  explicit DateLibraryUse(const QGSDateReading& prmReading) : shared_(prmReading.shared) {
    if (shared_) dateLibrary.lock();
  }
  ~DateLibraryUse() {
    if (shared_) dateLibrary.unlock();
  }
  DateLibraryUse(const DateLibraryUse&) = delete;
  DateLibraryUse& operator=(const DateLibraryUse&) = delete;

 private:
  bool shared_;
};

HVMoment momentOf(QGSDateReading& prmReading, struct tm& prmBroken) {
  const int key = ((prmBroken.tm_year * 12) + prmBroken.tm_mon) * 32 + prmBroken.tm_mday;
  QGSDateReading::Day& day = prmReading.days[static_cast<unsigned>(key) % QGSDateReading::kDays];
  if (day.key != key) {
    DateLibraryUse use(prmReading);
    struct tm midnight = prmBroken;
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    day.key = key;
    day.midnight = hvtmmmt(&midnight);
  }
  int64_t moment = static_cast<int64_t>(day.midnight) + prmBroken.tm_hour * 3600 +
                   prmBroken.tm_min * 60 + prmBroken.tm_sec;
  if (day.midnight == 0 || moment > INT32_MAX) {
    DateLibraryUse use(prmReading);
    moment = hvtmmmt(&prmBroken);
  }
  if ((prmBroken.tm_year > 137 && prmBroken.tm_year + 1900 > lastYear(prmReading)) ||
      (moment == 0 && day.midnight == 0)) {
    prmReading.outOfRange = true;
    moment = 0;
  }
  return static_cast<HVMoment>(moment);
}

// Reads a date of the format through the general scanner; false when the
// text is none. A date the moments cannot hold (before the origin year,
// after the last year) reads as 0 and sets outOfRange.
bool readDate(QGSDateReading& prmReading, const char* prmFormatP, const char* prmLineP,
              HVMoment* prmMomentP) {
  prmReading.outOfRange = false;
  if (prmReading.zeroText == prmLineP) {
    *prmMomentP = 0;
    return true;
  }
  struct tm broken {};
  bool scanned = false;
  bool before = false;
  {
    DateLibraryUse use(prmReading);
    scanned = scndat(prmLineP, prmFormatP, &broken) != 0;
    before = !scanned && isDateBeforeOrigin(prmLineP, prmFormatP, prmReading);
  }
  if (!scanned) {
    // A date the moments cannot hold counts as no date, and is reported.
    if (!before) return false;
    prmReading.outOfRange = true;
    *prmMomentP = 0;
    return true;
  }
  if (std::strchr(prmLineP, '_') != nullptr) {
    *prmMomentP = 0;  // as hvStringToMoment reads such a text
    return true;
  }
  *prmMomentP = momentOf(prmReading, broken);
  return true;
}

// A line as ReadLine gives it, in a buffer of QGSChartText::kLineSize bytes.
const char* lineCopy(const QGSChartText::Line& prmLine, char* prmBufferP) {
  std::memcpy(prmBufferP, prmLine.text, prmLine.length);
  prmBufferP[prmLine.length] = '\0';
  if (prmLine.tab != nullptr) prmBufferP[prmLine.tab - prmLine.text] = ' ';
  return prmBufferP;
}

// Reads a date of the format from a line in place: a date written in full
// digits is read here, as the scanner reads it; any other text goes to the
// general scanner.
bool readDateLine(QGSDateReading& prmReading, const char* prmFormatP,
                  const QGSChartText::Line& prmLine, HVMoment* prmMomentP) {
  if (prmReading.quick && prmLine.tab == nullptr) {
    const char* p = prmLine.text;
    const std::string& zero = prmReading.zeroText;
    if (prmLine.length == prmReading.length &&
        (prmLine.length != zero.size() || p[0] != zero[0] ||
         std::memcmp(p, zero.data(), prmLine.length) != 0)) {
      struct tm broken {};
      // Every position holds its character or a digit, then each field
      // is read from where it stands.
      constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7FULL;
      uint64_t wrong = 0;
      const size_t words = prmLine.length / 8;
      for (size_t w = 0; w < words; ++w) {
        uint64_t word;
        std::memcpy(&word, p + w * 8, 8);
        const uint64_t diff = word ^ prmReading.expect[w];
        wrong |= ((diff & kLow) + prmReading.addend[w]) | diff;
      }
      bool ok = (wrong & ~kLow) == 0;
      for (size_t i = words * 8; i < prmLine.length; ++i) {
        const char want = prmReading.layout[i];
        const char c = p[i];
        ok &= want == 0 ? static_cast<unsigned char>(c - '0') <= 9 : c == want;
      }
      bool year = false, month = false, day = false;
      for (int i = 0; ok && i < prmReading.fieldCount; ++i) {
        const QGSDateReading::Field& field = prmReading.fields[i];
        const char* digits = p + field.at;
        int value = (digits[0] - '0') * 10 + (digits[1] - '0');
        if (field.field == 'Y') value = value * 100 + (digits[2] - '0') * 10 + (digits[3] - '0');
        switch (field.field) {
          case 'Y':
            ok = value - 1900 >= prmReading.originYear;
            broken.tm_year = value - 1900;
            year = true;
            break;
          case 'y':
            broken.tm_year = value < prmReading.originYear ? value + 100 : value;
            year = true;
            break;
          case 'm':
            ok = value >= 1 && value <= 12;
            broken.tm_mon = value - 1;
            month = true;
            break;
          case 'd':
            ok = value >= 1 && value <= 31;
            broken.tm_mday = value;
            day = true;
            break;
          case 'H': ok = value <= 23; broken.tm_hour = value; break;
          case 'M': ok = value <= 59; broken.tm_min = value; break;
          default: ok = value <= 59; broken.tm_sec = value; break;
        }
      }
      if (ok && day && month &&
          broken.tm_mday > daysOfMonth(broken.tm_mon, year ? broken.tm_year + 1900 : 2000)) {
        ok = false;
      }
      if (ok) {
        prmReading.outOfRange = false;
        *prmMomentP = momentOf(prmReading, broken);
        return true;
      }
    } else if (prmReading.hasLetter) {
      // A line of digits only (a record kind, an identifier) cannot hold the
      // format's other characters, nor is it the text of moment 0.
      size_t i = 0;
      while (i < prmLine.length && p[i] >= '0' && p[i] <= '9') ++i;
      if (i == prmLine.length) {
        prmReading.outOfRange = false;
        return false;
      }
    }
  }
  char buffer[QGSChartText::kLineSize];
  return readDate(prmReading, prmFormatP, lineCopy(prmLine, buffer), prmMomentP);
}

}  // namespace

void QGSGanttData::ClearDayCache() {
  QGS_TRACE("QGSGanttData::ClearDayCache", HV_RET_NONE);
  prepareDateReading(dateReading, dateFormat);
}

bool QGSGanttData::ReadDate(const char* prmLineP, HVMoment* prmMomentP) {
  QGS_TRACE("QGSGanttData::ReadDate", HV_RET_BOOL);
  const bool read = readDate(dateReading, dateFormat, prmLineP, prmMomentP);
  dateOutOfRange = dateReading.outOfRange;
  HV_RETURN(read);
}

void QGSGanttData::WarnLineFaults(const QGSChartText& prmText, const char* prmFileP) {
  QGS_TRACE("QGSGanttData::WarnLineFaults", HV_RET_NONE);
  for (int line : prmText.LongLines())
    Warn(prmFileP, line, "the line is longer than 1023 bytes; its rest is read as further lines");
  for (int line : prmText.BinaryLines())
    Warn(prmFileP, line, "the line holds a NUL byte: the file is no text; the line is cut there");
}

void QGSGanttData::WarnDateRange(const char* prmFileP, int prmLine, const char* prmDateP) {
  QGS_TRACE("QGSGanttData::WarnDateRange", HV_RET_NONE);
  char what[QGSChartText::kLineSize + 128];
  hvsnfmt(what, sizeof what, "the date \"%s\" is outside the years %d to %d; it counts as no date",
          prmDateP, hvgetorg() + 1900, lastMomentYear());
  Warn(prmFileP, prmLine, what);
}

namespace {

// A warning of the message files with one text argument.
std::string warningText(long prmMessage, const char* prmBuiltInP, const char* prmArgumentP) {
  char text[QGSChartText::kLineSize + 256];
  std::snprintf(text, sizeof text, QGSGetFormat(prmMessage, "s", prmBuiltInP), prmArgumentP);
  return text;
}

// The entries of the folder whose names begin with path + name + "." +
// prefix, compared without regard to case, in sorted order: the regular
// files, or else every other kind (folders, pipes, broken links).
std::vector<std::string> companionEntries(const char* prmPathP, const char* prmNameP,
                                          const char* prmExtPrefixP, bool prmRegular) {
  std::vector<std::string> names;
  std::string path = prmPathP != nullptr ? prmPathP : "";
  std::string prefix = std::string(prmNameP != nullptr ? prmNameP : "") + "." +
                       (prmExtPrefixP != nullptr ? prmExtPrefixP : "");
  std::error_code error;
  std::filesystem::directory_iterator it(path.empty() ? std::filesystem::path(".")
                                                      : std::filesystem::path(path),
                                         error);
  if (error) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::error_code kindError;
    if (it->is_regular_file(kindError) != prmRegular) continue;
    std::string name = it->path().filename().string();
    if (name.size() >= prefix.size() &&
        strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = path + name;
  return names;
}

// Whether a companion file can be opened for reading; reason says why not.
bool companionReadable(const std::string& prmFile, std::string* prmReasonP) {
  const int fd = open(prmFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *prmReasonP = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

}  // namespace

std::vector<std::string> QGSGanttData::FindCompanionFiles(const char* prmPathP,
                                                          const char* prmNameP,
                                                          const char* prmExtPrefixP) {
  QGS_TRACE("QGSGanttData::FindCompanionFiles", HV_RET_NONE);
  return companionEntries(prmPathP, prmNameP, prmExtPrefixP, true);
}

bool QGSGanttData::CompanionReadable(const std::string& prmFile) {
  QGS_TRACE("QGSGanttData::CompanionReadable", HV_RET_BOOL);
  std::string reason;
  if (companionReadable(prmFile, &reason)) HV_RETURN(true);
  PutLineError("File: %s: Warning: %s", prmFile.c_str(),
               warningText(550535, "the file cannot be read (%s); it is left out", reason.c_str())
                   .c_str());
  HV_RETURN(false);
}

void QGSGanttData::WarnIrregularCompanions(const char* prmExtPrefixP, size_t prmLength) {
  QGS_TRACE("QGSGanttData::WarnIrregularCompanions", HV_RET_NONE);
  for (const std::string& entry : companionEntries(filePath, fileName, prmExtPrefixP, false)) {
    if (prmLength != 0 && entry.size() != prmLength) continue;
    PutLineError("File: %s: Warning: %s", entry.c_str(),
                 QGSGetFormat(550536, "", "the file is no regular file; it is left out"));
  }
}

std::string QGSGanttData::ResolveCompanion(const char* prmPathP, const char* prmNameP,
                                           const char* prmExtP) {
  QGS_TRACE("QGSGanttData::ResolveCompanion", HV_RET_NONE);
  std::string path = prmPathP != nullptr ? prmPathP : "";
  std::string wanted = std::string(prmNameP != nullptr ? prmNameP : "") +
                       (prmExtP != nullptr ? prmExtP : "");
  std::string exact = path + wanted;
  if (access(exact.c_str(), F_OK) == 0) return exact;
  std::string ext = prmExtP != nullptr && prmExtP[0] == '.' ? prmExtP + 1 : "";
  for (const std::string& candidate : FindCompanionFiles(prmPathP, prmNameP, ext.c_str())) {
    if (candidate.size() == exact.size()) return candidate;
  }
  return exact;
}

// ---------------------------------------------------------------------------
// Reading the main file
// ---------------------------------------------------------------------------

struct QGSGanttData::ParseResult {
  bool build = false;
  std::string file;  // for the warnings
  int labelCount = 0;
  int blockCount = 0;
  // Building: whether the blocks of each line group came in the order of
  // the line (down times first, then by calculated begin).
  std::vector<char> inOrder;
};

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What a line starting with a decimal number holds.
enum class LineNumber { kNone, kValue, kBeyond };

// The decimal number a line starts with, as strtol reads it; kBeyond when
// it lies outside an int, with digits holding its text.
LineNumber lineNumberValue(const QGSChartText::Line& line, long* value, std::string* digits) {
  const char* p = line.text;
  const char* end = p + line.length;
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  const char* start = p;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p >= end || !isDigit(*p)) return LineNumber::kNone;
  long long v = 0;
  bool beyond = false;
  for (; p < end && isDigit(*p); ++p) {
    v = v * 10 + (*p - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) {
      beyond = true;
      v = static_cast<long long>(INT_MAX) + 1;
    }
  }
  if (negative) v = -v;
  if (beyond || v > INT_MAX || v < INT_MIN) {
    digits->assign(start, static_cast<size_t>(p - start));
    return LineNumber::kBeyond;
  }
  *value = static_cast<long>(v);
  return LineNumber::kValue;
}

// Whether a line reads as a record kind ("%d"), and which.
bool lineKind(const QGSChartText::Line& line, int* kind) {
  if (line.length > 0 && line.length < 10) {
    int v = 0;
    size_t i = 0;
    for (; i < line.length && isDigit(line.text[i]); ++i) v = v * 10 + (line.text[i] - '0');
    if (i == line.length) {
      *kind = v;
      return true;
    }
  }
  char buffer[QGSChartText::kLineSize];
  return std::sscanf(lineCopy(line, buffer), "%d", kind) == 1;
}

// A copy of a line as ReadLine gives it, allocated.
char* lineText(const QGSChartText::Line& line) {
  char* copy = static_cast<char*>(hvmemmlc(nullptr, line.length + 1));
  if (copy != nullptr) lineCopy(line, copy);
  return copy;
}

// A copy of a line in the chunks, which are freed all at once.
constexpr size_t kCodeChunk = 64 * 1024;
char* keepText(std::vector<char*>& chunks, size_t& used, const QGSChartText::Line& line) {
  if (chunks.empty() || used + line.length + 1 > kCodeChunk) {
    char* chunk = static_cast<char*>(hvmemmlc(nullptr, kCodeChunk));
    if (chunk == nullptr) return nullptr;
    chunks.push_back(chunk);
    used = 0;
  }
  char* copy = chunks.back() + used;
  used += line.length + 1;
  return const_cast<char*>(lineCopy(line, copy));
}

// Takes the pages of a large piece of new memory at once rather than one by
// one as it is first written (where the system can).
void prefault(void* from, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (end > begin + 16 * kPage) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#else
  (void)begin;
  (void)end;
#endif
}

// A list filled element by element, its room doubled as it fills; Finish
// cuts it to the elements filled.
template <class T>
class Filling {
 public:
  // Without a list (counting) nothing is filled.
  explicit Filling(HVList* list) : list_(list) {
    if (list_ != nullptr) hvlstfre(list_);
  }
  ~Filling() { Finish(); }
  Filling(const Filling&) = delete;
  Filling& operator=(const Filling&) = delete;
  // The next element, default-constructed; nullptr when no room is left.
  T* Next() {
    if (list_ == nullptr) return nullptr;
    if (filled_ == list_->count) {
      const int room = list_->count < 64 ? 64 : list_->count * 2;
      if (list_->count > INT_MAX / 2) return nullptr;
      hvlstrsz<T>(list_, room);
      if (list_->count != room) return nullptr;
    }
    if (filled_ >= ready_) {
      // The pages just ahead are taken while what the system writes into
      // them is still in the caches.
      const int step = static_cast<int>((256 * 1024) / sizeof(T));
      const int end = list_->count - filled_ > step ? filled_ + step : list_->count;
      prefault(hvlstdat<T>(list_) + filled_, sizeof(T) * static_cast<size_t>(end - filled_));
      ready_ = end;
    }
    T* element = &hvlstdat<T>(list_)[filled_++];
    *element = T{};
    return element;
  }
  int Count() const { return filled_; }
  void Finish() {
    if (list_ != nullptr && list_->count != filled_) hvlstrsz<T>(list_, filled_);
  }

 private:
  HVList* list_;
  int filled_ = 0;
  int ready_ = 0;  // the elements whose pages were taken
};

}  // namespace

bool QGSGanttData::ParseHeader(QGSChartText& prmText, bool prmBuild, std::string* prmErrorP) {
  QGS_TRACE("QGSGanttData::ParseHeader", HV_RET_NONE);
  char line[QGSChartText::kLineSize] = "";
  // The line after the last one read, where the header was cut off.
  auto truncated = [&prmText]() {
    char text[96];
    hvsnfmt(text, sizeof text, "the file ends inside its header, at line %d",
            prmText.NextLineNumber());
    return std::string(text);
  };
  if (!prmText.ReadLine(line)) {
    *prmErrorP = "the file is empty";
    return false;
  }
  if (!prmText.ReadLine(line)) {
    *prmErrorP = truncated();
    return false;
  }
  float fileVersion = 0.0f;
  if (std::sscanf(line, "%f", &fileVersion) == 1) {
    if (prmBuild) version = fileVersion;
  } else if (prmBuild) {
    Warn(FullName().c_str(),
         prmText.LineNumber(), "the version line is no number");
  }
  if (!prmText.ReadLine(line)) {
    *prmErrorP = truncated();
    return false;
  }
  int codes[3] = {-1, -1, -1};
  {
    // Read as "%d %d %d" reads them; a code beyond an int counts as none.
    int read = 0;
    const char* p = line;
    for (; read < 3; ++read) {
      char* end = nullptr;
      errno = 0;
      const long long code = std::strtoll(p, &end, 10);
      if (end == p) break;
      if (errno == ERANGE || code > INT_MAX || code < INT_MIN) {
        if (prmBuild) {
          while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
          const std::string digits(p, static_cast<size_t>(end - p));
          Warn(FullName().c_str(), prmText.LineNumber(),
               warningText(550534,
                           "the chart code %s is beyond the range of codes; it counts as none",
                           digits.c_str())
                   .c_str());
        }
      } else {
        codes[read] = static_cast<int>(code);
      }
      p = end;
    }
    if (read != 3 && prmBuild) {
      Warn(FullName().c_str(), prmText.LineNumber(),
           "the line of the three chart codes is incomplete");
    }
  }
  objectKind = codes[0];
  lineType = codes[1];
  scheduleKind = codes[2];
  if (!prmText.ReadLine(line)) {
    *prmErrorP = truncated();
    return false;
  }
  if (prmBuild) {
    std::string named = TitleOf(objectKind, lineType, scheduleKind);
    SetTitle(named.empty() ? line : named.c_str());
  }
  QGSChartText::Mark mark = prmText.Tell();
  if (!prmText.ReadLine(line)) {
    *prmErrorP = truncated();
    return false;
  }
  if (std::strlen(line) >= 2 && line[0] == '#') {
    long stamp = std::strtol(line + 1, nullptr, 10);
    if (stamp < 0 || stamp > INT_MAX) {
      if (prmBuild) {
        Warn(FullName().c_str(), prmText.LineNumber(),
             "the schedule stamp is out of range and counts as 0");
      }
      stamp = 0;
    }
    if (prmBuild) scheduleDate = static_cast<int>(stamp);
    if (!prmText.ReadLine(line)) {
      *prmErrorP = truncated();
      return false;
    }
  } else {
    prmText.Seek(mark);
    prmText.ReadLine(line);
  }
  if (!IsUsableDateFormat(line)) {
    char text[QGSChartText::kLineSize + 64];
    hvsnfmt(text, sizeof text, "line %d: the date format \"%s\" cannot be used",
            prmText.LineNumber(), line);
    *prmErrorP = text;
    return false;
  }
  SetDateFormat(line);
  mark = prmText.Tell();
  HVMoment begin = 0;
  if (prmText.ReadLine(line) && ReadDate(line, &begin)) {
    if (prmBuild) {
      filterLine = prmText.LineNumber();
      if (dateOutOfRange) WarnDateRange(FullName().c_str(), filterLine, line);
    }
    HVMoment end = 0;
    const QGSChartText::Mark endMark = prmText.Tell();
    int kind = 0;
    if (prmText.ReadLine(line)) {
      if (ReadDate(line, &end)) {
        if (dateOutOfRange && prmBuild) WarnDateRange(FullName().c_str(), prmText.LineNumber(), line);
      } else if (std::sscanf(line, "%d", &kind) == 1) {
        // No end date: the line is the first record's, and is read as such.
        end = 0;
        prmText.Seek(endMark);
      } else {
        end = 0;
        if (prmBuild) {
          Warn(FullName().c_str(), prmText.LineNumber(),
               "the filter end is no date; the line is dropped");
        }
      }
    }
    if (prmBuild) {
      filterBegin = begin;
      filterEnd = end;
    }
  } else {
    prmText.Seek(mark);
  }
  return true;
}

// The record logic of both readers. prmTo gives:
//   Pieced(), Stops(text, kindAt, kind, kindLine): whether it stops at a record
//     (a piece's reader, at the first one that begins at or after its end);
//   Warns(), Warn(line, text), WarnDateRange(line, date), EndsInside(line),
//     Orphans(line), and LabelBeyond(), BlockBeyond(), EndsBefore(): the
//     formats of the warnings that come from the message files;
//   NewLabel() (false: the label is only counted), SetLabel(id, code, name)
//     giving the label's index, NewBlock() (nullptr: the block is only
//     counted), KeepCode(code);
//   inOrder (of each label), groupOf (the label of each block), lastKind
//     and lastBegin (the last block of the current label), dateCount,
//     limitBegin, limitEnd, limitReset, progress, textSize, Progress(percent).
template <class Records>
bool QGSGanttData::ReadRecords(QGSChartText& prmText, Records& prmTo, QGSDateReading& prmReading,
                               const char* prmFormatP, bool prmHaveKind, int prmKind,
                               int prmKindLine, size_t prmKindAt) {
  int current = -1;  // the current label
  bool orphansNoted = false;
  // The file ends inside a record: said once, at the last line read.
  bool cutNoted = false;
  auto endsInside = [&]() {
    if (cutNoted) return;
    cutNoted = true;
    prmTo.EndsInside(prmText.LineNumber());
  };
  int lastPercent = -1;

  int kind = prmKind;
  int kindLine = prmKindLine;
  size_t kindAt = prmKindAt;
  bool haveKind = prmHaveKind;
  while (haveKind) {
    if constexpr (Records::Pieced()) {
      if (prmTo.Stops(prmText, kindAt, kind, kindLine)) return true;
    }
    bool pending = false;
    int nextKind = 0;
    const int recordLine = kindLine;
    // The lines of the record's head are used after all of them are taken.
    prmText.Ahead(3);
    if (kind == 0) {
      QGSChartText::Line id, code, name;
      bool whole = prmText.TakeLine(&id);
      const int idLine = prmText.LineNumber();
      whole = prmText.TakeLine(&code) && whole;
      whole = prmText.TakeLine(&name) && whole;
      if (!whole) endsInside();
      if (prmTo.NewLabel()) {
        long value = 0;
        std::string digits;
        const LineNumber number = lineNumberValue(id, &value, &digits);
        if (number == LineNumber::kBeyond) {
          char what[QGSChartText::kLineSize + 256];
          std::snprintf(what, sizeof what, prmTo.LabelBeyond(), digits.c_str());
          prmTo.Warn(idLine, what);
          value = QGSNULADR;
        } else if (number == LineNumber::kNone || value <= QGSNULADR) {
          prmTo.Warn(idLine, "the label identifier is not above 0");
        }
        current = prmTo.SetLabel(static_cast<int>(value), code, name);
        prmTo.lastKind = 0;
        prmTo.lastBegin = 0;
        prmTo.inOrder.push_back(1);
        if (prmTo.progress && prmTo.textSize > 0) {
          const size_t done = std::min(prmText.Offset(), prmTo.textSize);
          const int percent = static_cast<int>(static_cast<uint64_t>(done) * 50 / prmTo.textSize);
          if (percent != lastPercent) prmTo.Progress(percent);
          lastPercent = percent;
        }
      }
    } else if (kind == QGSWORKBLOCK || kind == QGSDOWNTIMEBLOCK) {
      QGSChartText::Line id, code, line;
      const bool haveId = prmText.TakeLine(&id);
      bool whole = haveId;
      const int idLine = prmText.LineNumber();
      whole = prmText.TakeLine(&code) && whole;
      if (!whole) endsInside();
      // A block is known by its identifier: one that is not above 0, or
      // beyond the range of identifiers, names no block, and the block is
      // dropped (its dates are passed over).
      long value = 0;
      std::string digits;
      const LineNumber number = lineNumberValue(id, &value, &digits);
      const bool named = number == LineNumber::kValue && value > QGSNULADR;
      if (number == LineNumber::kBeyond && prmTo.Warns()) {
        char what[QGSChartText::kLineSize + 256];
        std::snprintf(what, sizeof what, prmTo.BlockBeyond(), digits.c_str());
        prmTo.Warn(idLine, what);
      } else if (!named && haveId) {
        prmTo.Warn(idLine, "the block identifier is not above 0; the block is dropped");
      }
      QGSGanttBlock* block = named ? prmTo.NewBlock() : nullptr;
      if (block != nullptr) {
        block->kind = kind;
        block->id = static_cast<int>(value);
        block->ShareCode(prmTo.KeepCode(code));
      }
      int positions = 0;  // the date positions the block's lines took
      for (int j = 0; j < 10 && whole; ++j) {
        size_t lineAt = 0;
        if constexpr (Records::Pieced()) lineAt = prmText.Offset();
        if (!prmText.TakeLine(&line)) break;
        HVMoment moment = 0;
        if (readDateLine(prmReading, prmFormatP, line, &moment)) {
          ++positions;
          if (prmReading.outOfRange) prmTo.WarnDateRange(prmText.LineNumber(), line);
          if (kind == QGSWORKBLOCK && prmTo.dateCount < j + 1) {
            prmTo.dateCount = static_cast<int16_t>(j + 1);
          }
          if (block != nullptr) {
            const int from = j / 2;
            const int to = kind == QGSWORKBLOCK ? from : 4;
            for (int k = from; k <= to; ++k) {
              const int pair = QGSGanttBlock::PairIndex(kFileOrder[k]);
              if (j % 2 == 0) block->begin[pair] = moment;
              else block->end[pair] = moment;
            }
            if (kind == QGSWORKBLOCK && moment != 0) {
              if (j % 2 == 0) {
                HVMoment& least = prmTo.limitBegin;
                least = least == 0 ? moment : std::min(least, moment);
                if (least < 0) {
                  least = 0;
                  prmTo.limitReset = true;
                }
              } else {
                HVMoment& most = prmTo.limitEnd;
                most = most == 0 ? moment : std::max(most, moment);
                if (most < 0) most = 0;
              }
            }
          }
        } else if (prmText.EndsInsideLine()) {
          // The file was cut inside the date: what is left is no record kind.
          endsInside();
          break;
        } else if (lineKind(line, &nextKind)) {
          pending = true;
          kindLine = prmText.LineNumber();
          kindAt = lineAt;
          break;
        } else {
          ++positions;
          prmTo.Warn(prmText.LineNumber(), "neither a date nor a record kind; the line is dropped");
        }
      }
      // Every block is written with its begin and its end: fewer date lines
      // at the end of the file means the file was cut there.
      if (whole && !pending && positions < 2 && prmText.AtEnd()) endsInside();
      if (block != nullptr) {
        for (int pair = 0; pair < 5; ++pair) {
          if (block->begin[pair] != 0 && block->end[pair] != 0 &&
              block->end[pair] < block->begin[pair]) {
            char what[160];
            std::snprintf(what, sizeof what, prmTo.EndsBefore(), static_cast<long>(block->id));
            prmTo.Warn(idLine, what);
            break;
          }
        }
        prmTo.groupOf.push_back(current);
        if (current >= 0) {
          const HVMoment begin = block->begin[QGSGanttBlock::PairIndex(QGSCALCULATEDDATE)];
          const int lastKind = prmTo.lastKind;
          if (lastKind != 0 &&
              !(lastKind > kind || (lastKind == kind && prmTo.lastBegin <= begin))) {
            prmTo.inOrder[static_cast<size_t>(current)] = 0;
          }
          prmTo.lastKind = kind;
          prmTo.lastBegin = begin;
        } else if (!orphansNoted) {
          prmTo.Orphans(recordLine);
          orphansNoted = true;
        }
      }
    } else if (prmTo.Warns()) {
      char what[96];
      hvsnfmt(what, sizeof what, "record kind %d is unknown; the line is skipped", kind);
      prmTo.Warn(recordLine, what);
    }
    if (pending) {
      kind = nextKind;
      continue;
    }
    haveKind = prmText.TakeInt(&kind);
    kindLine = prmText.NumberLine();
    if constexpr (Records::Pieced()) kindAt = prmText.NumberOffset();
  }
  if (!prmText.AtEnd()) {
    prmTo.Warn(prmText.NextLineNumber(),
               "the line is not a record kind; the rest of the file is not read");
  }
  return false;
}

// Reads the records in one pass. Building, it fills the lists as it goes;
// counting (CountData) it only counts.
bool QGSGanttData::ParseRecords(QGSChartText& prmText, ParseResult* prmResultP,
                                QGSLoadProgress* prmProgressP) {
  QGS_TRACE("QGSGanttData::ParseRecords", HV_RET_BOOL);
  if (ParseRecordsInPieces(prmText, prmResultP, prmProgressP)) HV_RETURN(true);
  const bool build = prmResultP->build;
  dateReading.originYear = hvgetorg();
  // The records go straight into the chart's lists, the warnings to Warn.
  struct ChartRecords {
    static constexpr bool Pieced() { return false; }
    QGSGanttData& chart;
    ParseResult& result;
    const bool build;
    const char* const file;
    QGSLoadProgress* const progressP;
    Filling<QGSGanttLabel> labelList;
    Filling<QGSGanttBlock> blockList;
    QGSGanttLabel* label = nullptr;
    std::vector<char>& inOrder;
    std::vector<int> groupOf;  // the line group of every block read, -1: none
    int lastKind = 0;
    HVMoment lastBegin = 0;
    int16_t& dateCount;
    HVMoment& limitBegin;
    HVMoment& limitEnd;
    bool limitReset = false;
    const bool progress;
    const size_t textSize;

    ChartRecords(QGSGanttData& prmChart, ParseResult& prmResult, QGSLoadProgress* prmProgressP,
                 size_t prmTextSize)
        : chart(prmChart),
          result(prmResult),
          build(prmResult.build),
          file(prmResult.file.c_str()),
          progressP(prmProgressP),
          labelList(build ? &prmChart.labels : nullptr),
          blockList(build ? &prmChart.blocks : nullptr),
          inOrder(prmResult.inOrder),
          dateCount(prmChart.dateCount),
          limitBegin(prmChart.limitBegin),
          limitEnd(prmChart.limitEnd),
          progress(prmProgressP != nullptr),
          textSize(prmTextSize) {}
    bool Warns() const { return build; }
    void Warn(int prmLine, const char* prmWhatP) {
      if (build) chart.Warn(file, prmLine, prmWhatP);
    }
    void WarnDateRange(int prmLine, const QGSChartText::Line& prmDate) {
      if (!build) return;
      char text[QGSChartText::kLineSize];
      chart.WarnDateRange(file, prmLine, lineCopy(prmDate, text));
    }
    void EndsInside(int prmLine) {
      if (build) Warn(prmLine, QGSGetFormat(550530, "", "the file ends inside a record"));
    }
    void Orphans(int prmLine) {
      Warn(prmLine, "blocks before the first label belong to no line and are not shown");
    }
    const char* LabelBeyond() {
      return QGSGetFormat(
          550533, "s",
          "the label identifier %s is beyond the range of identifiers; it counts as none");
    }
    const char* BlockBeyond() {
      return QGSGetFormat(
          550532, "s",
          "the block identifier %s is beyond the range of identifiers; the block is dropped");
    }
    const char* EndsBefore() {
      return QGSGetFormat(550531, "ld", "the block %ld ends before it begins");
    }
    bool NewLabel() {
      ++result.labelCount;
      label = build ? labelList.Next() : nullptr;
      return label != nullptr;
    }
    int SetLabel(int prmId, const QGSChartText::Line& prmCode, const QGSChartText::Line& prmName) {
      label->id = prmId;
      label->codeP = lineText(prmCode);
      label->nameP = lineText(prmName);
      ++chart.loadCounter;
      return labelList.Count() - 1;
    }
    void Progress(int prmPercent) { progressP->SetProgression(prmPercent); }
    QGSGanttBlock* NewBlock() {
      QGSGanttBlock* block = build ? blockList.Next() : nullptr;
      if (!build || block != nullptr) ++result.blockCount;
      return block;
    }
    char* KeepCode(const QGSChartText::Line& prmCode) {
      return keepText(chart.codeChunks, chart.codeChunkUsed, prmCode);
    }
  };
  ChartRecords records(*this, *prmResultP, prmProgressP, prmText.Size());
  if (build) {
    // Room for the blocks of a chart of the usual density; more grow it.
    records.groupOf.reserve(prmText.Size() / 64);
  }
  int kind = 0;
  const bool haveKind = prmText.TakeInt(&kind);
  ReadRecords(prmText, records, dateReading, dateFormat, haveKind, kind, prmText.NumberLine(), 0);
  if (!build) HV_RETURN(true);

  // The lists take the size they were filled to.
  records.labelList.Finish();
  records.blockList.Finish();
  FinishRecords(records.groupOf.data(), records.groupOf.size(), prmResultP);
  HV_RETURN(true);
}

// The line groups, one per label, take the blocks read after their label,
// in file order.
void QGSGanttData::FinishRecords(const int* prmGroupOfP, size_t prmCount,
                                 ParseResult* prmResultP) {
  QGS_TRACE("QGSGanttData::FinishRecords", HV_RET_NONE);
  prmResultP->labelCount = labels.count;
  prmResultP->blockCount = blocks.count;
  std::vector<int> children(static_cast<size_t>(labels.count), 0);
  for (size_t b = 0; b < prmCount; ++b) {
    const int group = prmGroupOfP[b];
    if (group >= 0 && group < labels.count) ++children[static_cast<size_t>(group)];
  }
  hvlstini<QGSGanttConnection>(&connections, labels.count);
  QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  for (int g = 0; g < connections.count; ++g) {
    groups[g] = QGSGanttConnection{};
    groups[g].labelIndex = g;
    hvlstini<int>(&groups[g].childIndexCollection, children[static_cast<size_t>(g)]);
    children[static_cast<size_t>(g)] = 0;
  }
  for (size_t b = 0; b < prmCount; ++b) {
    const int group = prmGroupOfP[b];
    if (group < 0 || group >= connections.count) continue;
    hvlstdat<int>(&groups[group].childIndexCollection)[children[static_cast<size_t>(group)]++] =
        static_cast<int>(b);
  }
  hvlstini<int>(&sortedBlocks, blocks.count);
  int* sorted = hvlstdat<int>(&sortedBlocks);
  for (int b = 0; b < sortedBlocks.count; ++b) sorted[b] = b;
}

// ---------------------------------------------------------------------------
// Reading the main file in pieces, on several threads
// ---------------------------------------------------------------------------
//
// The file after its first record kind is cut into pieces of a fixed size.
// The reader of a piece starts at the first line of the piece that looks
// like the head of a record (a record kind, then an identifier) and reads
// on past the piece's end, to the first record whose kind begins at or
// after it, where it stops. A head guessed inside a file cannot be told
// from a code, a name or an identifier that reads as a record kind, so the
// pieces are joined in file order on the calling thread: a piece counts
// only when the reader before it stopped exactly at the head it started
// from; otherwise it is read again there. The joining does everything that
// depends on what came before: the load warnings in file order, the line
// numbers, the line group of the blocks before the piece's first label, the
// progress.

namespace {

size_t readPieceSize = 0;  // SetReadPieceSize; 0: the reader's own choice

constexpr size_t kPiece = 1 << 20;
// Smaller files are read on one thread.
constexpr size_t kLeastPiecedFile = 4 << 20;
// The most threads that read pieces.
constexpr unsigned kMostPieceThreads = 8;
// How far a guess of a record head is searched for in a piece.
constexpr size_t kGuessReach = 256 * 1024;

// Where a reader stands at the head of a record, its kind read: the kind,
// where its text began, its line, and where the text goes on.
struct RecordHead {
  size_t kindAt = 0;
  int kind = 0;
  int kindLine = 0;
  size_t next = 0;  // Offset() after the kind
  int lineNumber = 0;
  bool atLineStart = true;
};

RecordHead headOf(const QGSChartText& prmText, size_t prmKindAt, int prmKind, int prmKindLine) {
  const QGSChartText::Mark mark = prmText.Tell();
  return {prmKindAt, prmKind, prmKindLine, prmText.Offset(), mark.lineNumber, mark.atLineStart};
}

// Whether a head read from its own line count (lines counted shift lines
// before their place in the file) is the head the file's reader met.
bool sameHead(const RecordHead& prmFile, const RecordHead& prmOwn, int prmShift) {
  return prmFile.kindAt == prmOwn.kindAt && prmFile.kind == prmOwn.kind &&
         prmFile.next == prmOwn.next && prmFile.atLineStart == prmOwn.atLineStart &&
         prmFile.kindLine == prmOwn.kindLine + prmShift &&
         prmFile.lineNumber == prmOwn.lineNumber + prmShift;
}

// The first line starting in [prmFrom, prmTo) of the file that reads as the
// head of a label or a block: a record kind alone on its line, then a line
// that starts an identifier. false when none is found near enough.
bool guessHead(int prmFd, size_t prmFrom, size_t prmTo, size_t prmSize,
               std::vector<char>& prmBuffer, size_t* prmAtP) {
  if (prmFrom == 0 || prmTo <= prmFrom || prmFrom > prmSize) return false;
  const size_t start = prmFrom - 1;  // the line end before a line at prmFrom
  const size_t reach = std::min(std::min(prmTo - prmFrom, kGuessReach) + 1 + 2 * QGSChartText::kLineSize,
                                prmSize - start);
  prmBuffer.resize(reach);
  size_t have = 0;
  while (have < reach) {
    const ssize_t read = pread(prmFd, prmBuffer.data() + have, reach - have,
                               static_cast<off_t>(start + have));
    if (read <= 0) break;
    have += static_cast<size_t>(read);
  }
  const char* text = prmBuffer.data();
  const size_t last = std::min(have, std::min(prmTo - prmFrom, kGuessReach) + 1);
  for (size_t i = 1; i < last; ++i) {
    if (text[i - 1] != '\n') continue;
    size_t j = i;
    int kind = 0;
    while (j < have && j - i < 9 && isDigit(text[j])) kind = kind * 10 + (text[j++] - '0');
    if (j == i || (kind != 0 && kind != QGSWORKBLOCK && kind != QGSDOWNTIMEBLOCK)) continue;
    if (j < have && text[j] == '\r') ++j;
    if (j + 1 >= have || text[j] != '\n') continue;
    if (isDigit(text[j + 1]) || text[j + 1] == '-') {
      *prmAtP = start + i;
      return true;
    }
  }
  return false;
}

// A piece's copy of a code, in chunks of its own.
char* keepPieceText(std::vector<char*>& prmChunks, std::vector<size_t>& prmUsed,
                    const QGSChartText::Line& prmLine) {
  if (prmChunks.empty() || prmUsed.back() + prmLine.length + 1 > kCodeChunk) {
    char* chunk = static_cast<char*>(std::malloc(kCodeChunk));
    if (chunk == nullptr) return nullptr;
    prmChunks.push_back(chunk);
    prmUsed.push_back(0);
  }
  char* copy = prmChunks.back() + prmUsed.back();
  prmUsed.back() += prmLine.length + 1;
  return const_cast<char*>(lineCopy(prmLine, copy));
}

}  // namespace

void QGSGanttData::SetReadPieceSize(size_t prmBytes) { readPieceSize = prmBytes; }

// What the readers of the pieces share: read only while they run.
struct QGSGanttData::PieceSetup {
  std::string path;
  const QGSChartText* file = nullptr;  // the file's own reader
  size_t textSize = 0;
  const char* format = nullptr;
  const QGSDateReading* reading = nullptr;
  // The texts of the warnings that come from the message files, and the
  // years of the moments, taken before the readers start.
  std::string blockBeyond, labelBeyond, endsBefore;
  int firstYear = 0;
  int lastYear = 0;
};

// A piece of the file and what its reader found in it. Lines are counted
// from the line the piece's reader started on (guessed), or as in the file
// (a known head).
struct QGSGanttData::Piece {
  size_t begin = 0;
  size_t end = 0;
  bool known = false;  // read from the file's own head, not from a guess
  RecordHead start;
  bool started = false;  // a head was found and read from
  bool ended = false;    // the records end in this piece
  RecordHead stop;       // else: the first head at or after end
  bool failed = false;   // the file could not be opened again
  bool fault = false;

  struct Label {
    int id;
    size_t code, codeLength, name, nameLength;  // in labelTexts
  };
  enum WarningKind : uint8_t { kText, kOrphans, kCut };
  struct Warning {
    int line;
    WarningKind kind;
    std::string text;
  };
  std::vector<QGSGanttBlock> blocks;
  std::vector<int> groupOf;  // the piece's label of each block; -1: the one before
  std::vector<Label> labels;
  std::string labelTexts;
  std::vector<char> inOrder;  // of each label
  int lastKind = 0;           // the last block of the last label
  HVMoment lastBegin = 0;
  std::vector<char*> codeChunks;
  std::vector<size_t> codeUsed;
  std::vector<Warning> warnings;
  std::vector<int> percents;  // the progress at the labels, as it changes
  int16_t dateCount = 0;
  HVMoment limitEnd = 0;
  // The least begin from the last negative one on (which resets the range).
  HVMoment limitBegin = 0;
  bool limitReset = false;
  std::vector<int> longLines, binaryLines;

  ~Piece() {
    for (char* chunk : codeChunks) std::free(chunk);
  }
};

// Reads the records of a piece as ParseRecords reads them; untraced, for it
// runs on the helper threads.
void QGSGanttData::ReadPiece(const PieceSetup& prmSetup, int prmFd, std::vector<char>& prmBuffer,
                             Piece* prmPieceP) {
  Piece& piece = *prmPieceP;
  size_t at = piece.start.next;
  QGSChartText::Mark from{0, piece.start.lineNumber, piece.start.atLineStart};
  if (!piece.known) {
    if (!guessHead(prmFd, piece.begin, piece.end, prmSetup.textSize, prmBuffer, &at)) return;
    from = {0, 0, true};
  }
  QGSChartText text;
  if (!text.OpenStreamFrom(prmSetup.path.c_str(), *prmSetup.file, at, from)) {
    piece.failed = true;
    return;
  }
  int kind = piece.start.kind;
  int kindLine = piece.start.kindLine;
  size_t kindAt = piece.start.kindAt;
  if (!piece.known) {
    if (!text.TakeInt(&kind)) return;
    kindLine = text.NumberLine();
    kindAt = text.NumberOffset();
    piece.start = headOf(text, kindAt, kind, kindLine);
  }
  piece.started = true;
  const size_t expected = (std::min(piece.end, prmSetup.textSize) - piece.begin) / 64 + 16;
  piece.blocks.reserve(std::min<size_t>(expected, 1 << 20));
  piece.groupOf.reserve(piece.blocks.capacity());

  auto reading = std::make_unique<QGSDateReading>(*prmSetup.reading);
  reading->shared = true;
  reading->lastYear = prmSetup.lastYear;
  // The records go into the piece, the warnings queued with their lines,
  // for the joining; nothing traced is called, nor the library's allocator.
  struct PieceRecords {
    static constexpr bool Pieced() { return true; }
    const PieceSetup& setup;
    Piece& piece;
    std::vector<char>& inOrder;
    std::vector<int>& groupOf;
    int& lastKind;
    HVMoment& lastBegin;
    int16_t& dateCount;
    HVMoment& limitBegin;
    HVMoment& limitEnd;
    bool& limitReset;
    const bool progress = true;
    const size_t textSize;

    PieceRecords(const PieceSetup& prmSetup, Piece& prmPiece)
        : setup(prmSetup),
          piece(prmPiece),
          inOrder(prmPiece.inOrder),
          groupOf(prmPiece.groupOf),
          lastKind(prmPiece.lastKind),
          lastBegin(prmPiece.lastBegin),
          dateCount(prmPiece.dateCount),
          limitBegin(prmPiece.limitBegin),
          limitEnd(prmPiece.limitEnd),
          limitReset(prmPiece.limitReset),
          textSize(prmSetup.textSize) {}
    bool Stops(const QGSChartText& prmText, size_t prmKindAt, int prmKind, int prmKindLine) {
      if (prmKindAt < piece.end) return false;
      piece.stop = headOf(prmText, prmKindAt, prmKind, prmKindLine);
      return true;
    }
    static bool Warns() { return true; }
    void Warn(int prmLine, const char* prmWhatP) {
      piece.warnings.push_back({prmLine, Piece::kText, prmWhatP});
    }
    void WarnDateRange(int prmLine, const QGSChartText::Line& prmDate) {
      char date[QGSChartText::kLineSize];
      char what[QGSChartText::kLineSize + 128];
      hvsnfmt(what, sizeof what,
              "the date \"%s\" is outside the years %d to %d; it counts as no date",
              lineCopy(prmDate, date), setup.firstYear, setup.lastYear);
      Warn(prmLine, what);
    }
    void EndsInside(int prmLine) { piece.warnings.push_back({prmLine, Piece::kCut, {}}); }
    void Orphans(int prmLine) { piece.warnings.push_back({prmLine, Piece::kOrphans, {}}); }
    const char* LabelBeyond() const { return setup.labelBeyond.c_str(); }
    const char* BlockBeyond() const { return setup.blockBeyond.c_str(); }
    const char* EndsBefore() const { return setup.endsBefore.c_str(); }
    static bool NewLabel() { return true; }
    int SetLabel(int prmId, const QGSChartText::Line& prmCode, const QGSChartText::Line& prmName) {
      char copy[QGSChartText::kLineSize];
      Piece::Label label{prmId, piece.labelTexts.size(), prmCode.length, 0, prmName.length};
      piece.labelTexts.append(lineCopy(prmCode, copy), prmCode.length);
      label.name = piece.labelTexts.size();
      piece.labelTexts.append(lineCopy(prmName, copy), prmName.length);
      piece.labels.push_back(label);
      return static_cast<int>(piece.labels.size()) - 1;
    }
    void Progress(int prmPercent) { piece.percents.push_back(prmPercent); }
    QGSGanttBlock* NewBlock() { return &piece.blocks.emplace_back(); }
    char* KeepCode(const QGSChartText::Line& prmCode) {
      return keepPieceText(piece.codeChunks, piece.codeUsed, prmCode);
    }
  };
  PieceRecords records(prmSetup, piece);
  if (!ReadRecords(text, records, *reading, prmSetup.format, true, kind, kindLine, kindAt)) {
    piece.ended = true;
  }
  piece.longLines = text.LongLines();
  piece.binaryLines = text.BinaryLines();
  piece.fault = text.Faulted();
}

bool QGSGanttData::ParseRecordsInPieces(QGSChartText& prmText, ParseResult* prmResultP,
                                        QGSLoadProgress* prmProgressP) {
  QGS_TRACE("QGSGanttData::ParseRecordsInPieces", HV_RET_BOOL);
  // The helper threads run the date library untraced only below its level.
  if (!prmResultP->build || !prmText.Streaming() || hvdbglvl >= 11) HV_RETURN(false);
  const unsigned cores = QGSWorkThreads();
  const size_t pieceSize = readPieceSize != 0 ? readPieceSize : kPiece;
  if (readPieceSize == 0 && (cores < 2 || prmText.Size() < kLeastPiecedFile)) HV_RETURN(false);
  const unsigned helpers = readPieceSize != 0 ? 2 : std::min(cores, kMostPieceThreads) - 1;

  // Room for as many blocks as the file can hold (a block takes 5 bytes at
  // least, the last one 3): the pieces' blocks are copied straight to their
  // place, by several threads, and only the pages written are taken.
  const size_t most = prmText.Size() / 5 + 2;
  if (most > static_cast<size_t>(INT_MAX)) HV_RETURN(false);
  // The library's allocator ends the program when it gets no memory: the
  // room is asked of the system first.
  void* probe = std::malloc(most * sizeof(QGSGanttBlock));
  if (probe == nullptr) HV_RETURN(false);
  std::free(probe);
  hvlstfre(&blocks);
  hvlstrsz<QGSGanttBlock>(&blocks, static_cast<int>(most));
  std::unique_ptr<int[]> groupOf(new (std::nothrow) int[most]);
  if (blocks.count != static_cast<int>(most) || groupOf == nullptr) {
    hvlstfre(&blocks);
    HV_RETURN(false);
  }

  const char* file = prmResultP->file.c_str();
  dateReading.originYear = hvgetorg();
  Filling<QGSGanttLabel> labelList(&labels);
  size_t blockCount = 0;
  auto finish = [&]() {
    labelList.Finish();
    hvlstrsz<QGSGanttBlock>(&blocks, static_cast<int>(blockCount));
    FinishRecords(groupOf.get(), blockCount, prmResultP);
  };

  int kind = 0;
  if (!prmText.TakeInt(&kind)) {
    if (!prmText.AtEnd()) {
      Warn(file, prmText.NextLineNumber(),
           "the line is not a record kind; the rest of the file is not read");
    }
    finish();
    HV_RETURN(true);
  }
  RecordHead head = headOf(prmText, prmText.NumberOffset(), kind, prmText.NumberLine());

  PieceSetup setup;
  setup.path = prmResultP->file;
  setup.file = &prmText;
  setup.textSize = prmText.Size();
  setup.format = dateFormat;
  setup.reading = &dateReading;
  setup.blockBeyond = QGSGetFormat(
      550532, "s",
      "the block identifier %s is beyond the range of identifiers; the block is dropped");
  setup.labelBeyond = QGSGetFormat(
      550533, "s",
      "the label identifier %s is beyond the range of identifiers; it counts as none");
  setup.endsBefore = QGSGetFormat(550531, "ld", "the block %ld ends before it begins");
  const std::string cutText = QGSGetFormat(550530, "", "the file ends inside a record");
  setup.firstYear = hvgetorg() + 1900;
  setup.lastYear = lastMomentYear();

  // The pieces, from the first record kind on; the last one reaches to
  // wherever the file ends.
  const size_t first = head.kindAt;
  const size_t rest = setup.textSize > first ? setup.textSize - first : 0;
  const size_t count = std::max<size_t>(1, (rest + pieceSize - 1) / pieceSize);
  auto pieceAt = [&](size_t k) {
    auto piece = std::make_unique<Piece>();
    piece->begin = first + k * pieceSize;
    piece->end = k + 1 == count ? SIZE_MAX : first + (k + 1) * pieceSize;
    return piece;
  };

  // A piece joined, its blocks to be copied to their place.
  struct Placing {
    std::unique_ptr<Piece> piece;
    size_t at = 0;       // the index of its first block
    size_t blocks = 0;   // how many of them have room
    int firstLabel = 0;  // the index of its first label
    int before = -1;     // the line group of the blocks before its first label
    std::vector<char*> kept;  // the chart's chunks for its codes
  };
  QGSGanttBlock* const room = hvlstdat<QGSGanttBlock>(&blocks);
  int* const groups = groupOf.get();
  auto place = [room, groups](Placing& prmPlacing) {
    Piece& piece = *prmPlacing.piece;
    for (size_t c = 0; c < prmPlacing.kept.size(); ++c) {
      if (prmPlacing.kept[c] != nullptr) {
        std::memcpy(prmPlacing.kept[c], piece.codeChunks[c], piece.codeUsed[c]);
      }
    }
    size_t chunk = 0;
    for (size_t b = 0; b < prmPlacing.blocks; ++b) {
      QGSGanttBlock& block = room[prmPlacing.at + b];
      block = piece.blocks[b];
      if (block.textsP != nullptr) {
        while (chunk + 1 < piece.codeChunks.size() &&
               !(block.textsP >= piece.codeChunks[chunk] &&
                 block.textsP < piece.codeChunks[chunk] + piece.codeUsed[chunk])) {
          ++chunk;
        }
        char* kept = prmPlacing.kept[chunk];
        block.ShareCode(kept != nullptr ? kept + (block.textsP - piece.codeChunks[chunk]) : nullptr);
      }
      const int group = piece.groupOf[b];
      groups[prmPlacing.at + b] = group >= 0 ? prmPlacing.firstLabel + group : prmPlacing.before;
    }
    prmPlacing.piece.reset();
  };

  // The helpers read the pieces in order, a few ahead of those whose
  // blocks are in place at most (a piece read holds its blocks until then),
  // and copy the blocks of the pieces joined, first.
  const size_t ahead = helpers + 2;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Piece>> pieces(count);
  std::vector<char> done(count, 0);
  std::deque<Placing> placings;
  size_t taken = 1;    // piece 0 is read here, from the file's own head
  size_t released = 0;  // pieces joined whose blocks are in place
  bool over = false;   // no more pieces are read
  auto help = [&]() {
    const int fd = open(setup.path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer;
    for (;;) {
      Placing placing;
      size_t k = SIZE_MAX;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] {
          return !placings.empty() || over || (taken < count && taken < released + ahead);
        });
        if (!placings.empty()) {
          placing = std::move(placings.front());
          placings.pop_front();
        } else if (over) {
          break;
        } else {
          k = taken++;
        }
      }
      if (k == SIZE_MAX) {
        place(placing);
        std::lock_guard<std::mutex> hold(lock);
        ++released;
      } else {
        std::unique_ptr<Piece> piece = pieceAt(k);
        if (fd >= 0) ReadPiece(setup, fd, buffer, piece.get());
        std::lock_guard<std::mutex> hold(lock);
        pieces[k] = std::move(piece);
        done[k] = 1;
      }
      changed.notify_all();
    }
    if (fd >= 0) close(fd);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(help);
    } catch (const std::system_error&) {
      break;  // fewer helpers: this thread reads what no helper took
    }
  }
  // Copies the blocks of a piece joined while this thread would wait.
  auto placeOne = [&](std::unique_lock<std::mutex>& prmHold) {
    Placing placing = std::move(placings.front());
    placings.pop_front();
    prmHold.unlock();
    place(placing);
    prmHold.lock();
    ++released;
    changed.notify_all();
  };

  // The joining, on this thread, in file order.
  int current = -1;
  int currentKind = 0;
  HVMoment currentBegin = 0;
  bool orphanWarned = false;
  bool cutWarned = false;
  int lastPercent = -1;
  std::vector<char>& inOrder = prmResultP->inOrder;
  auto join = [&](std::unique_ptr<Piece> prmPiece, int shift) {
    Piece& piece = *prmPiece;
    const int before = current;
    for (const Piece::Warning& warning : piece.warnings) {
      const int line = warning.line + shift;
      if (warning.kind == Piece::kText) {
        Warn(file, line, warning.text.c_str());
      } else if (warning.kind == Piece::kCut) {
        if (!cutWarned) Warn(file, line, cutText.c_str());
        cutWarned = true;
      } else if (before < 0 && !orphanWarned) {
        Warn(file, line, "blocks before the first label belong to no line and are not shown");
        orphanWarned = true;
      }
    }
    // The blocks before the piece's first label belong to the line before.
    for (size_t b = 0; b < piece.blocks.size() && piece.groupOf[b] < 0 && current >= 0; ++b) {
      const QGSGanttBlock& block = piece.blocks[b];
      const HVMoment begin = block.begin[QGSGanttBlock::PairIndex(QGSCALCULATEDDATE)];
      if (currentKind != 0 && !(currentKind > block.kind ||
                                (currentKind == block.kind && currentBegin <= begin))) {
        inOrder[static_cast<size_t>(current)] = 0;
      }
      currentKind = block.kind;
      currentBegin = begin;
    }
    const int firstLabel = labelList.Count();
    for (size_t l = 0; l < piece.labels.size(); ++l) {
      const Piece::Label& read = piece.labels[l];
      QGSGanttLabel* label = labelList.Next();
      if (label == nullptr) break;
      label->id = read.id;
      label->codeP = static_cast<char*>(hvmemmlc(nullptr, read.codeLength + 1));
      if (label->codeP != nullptr) {
        std::memcpy(label->codeP, piece.labelTexts.data() + read.code, read.codeLength);
        label->codeP[read.codeLength] = '\0';
      }
      label->nameP = static_cast<char*>(hvmemmlc(nullptr, read.nameLength + 1));
      if (label->nameP != nullptr) {
        std::memcpy(label->nameP, piece.labelTexts.data() + read.name, read.nameLength);
        label->nameP[read.nameLength] = '\0';
      }
      current = labelList.Count() - 1;
      inOrder.push_back(piece.inOrder[l]);
      ++loadCounter;
    }
    if (!piece.labels.empty()) {
      currentKind = piece.lastKind;
      currentBegin = piece.lastBegin;
    }
    if (piece.dateCount > dateCount) dateCount = piece.dateCount;
    if (piece.limitReset) {
      limitBegin = piece.limitBegin;
    } else if (piece.limitBegin != 0) {
      limitBegin = limitBegin == 0 ? piece.limitBegin : std::min(limitBegin, piece.limitBegin);
    }
    limitEnd = std::max(limitEnd, piece.limitEnd);
    prmText.AddLineFaults(piece.longLines, piece.binaryLines, shift);
    if (piece.fault) prmText.SetFaulted();
    if (prmProgressP != nullptr) {
      for (int percent : piece.percents) {
        if (percent != lastPercent) prmProgressP->SetProgression(percent);
        lastPercent = percent;
      }
    }
    // The codes take chunks of the chart; the blocks, their room (a file
    // that grew while it was read may hold more than the room).
    Placing placing;
    placing.at = blockCount;
    placing.blocks = std::min(piece.blocks.size(), most - blockCount);
    placing.firstLabel = firstLabel;
    placing.before = before;
    for (size_t c = 0; c < piece.codeChunks.size(); ++c) {
      char* kept = static_cast<char*>(hvmemmlc(nullptr, std::max<size_t>(piece.codeUsed[c], 1)));
      if (kept != nullptr) codeChunks.push_back(kept);
      placing.kept.push_back(kept);
    }
    codeChunkUsed = kCodeChunk;
    blockCount += placing.blocks;
    placing.piece = std::move(prmPiece);
    return placing;
  };

  std::vector<char> buffer;
  for (size_t k = 0; k < count; ++k) {
    std::unique_ptr<Piece> piece;
    {
      std::unique_lock<std::mutex> hold(lock);
      if (taken <= k) {
        taken = k + 1;  // no helper took it: it is read here
      } else if (k > 0) {
        for (;;) {
          changed.wait(hold, [&] { return done[k] != 0 || !placings.empty(); });
          if (done[k] != 0) break;
          placeOne(hold);
        }
        piece = std::move(pieces[k]);
      }
    }
    const size_t end = k + 1 == count ? SIZE_MAX : first + (k + 1) * pieceSize;
    bool last = false;
    Placing placing;
    if (k == 0 || head.kindAt < end) {
      const int shift = piece != nullptr ? head.kindLine - piece->start.kindLine : 0;
      if (piece == nullptr || !piece->started || piece->failed ||
          !sameHead(head, piece->start, shift)) {
        // Read from the head reached: no helper read the piece, or its
        // guess was wrong.
        piece = pieceAt(k);
        piece->known = true;
        piece->start = head;
        ReadPiece(setup, -1, buffer, piece.get());
      }
      if (!piece->started || piece->failed) {
        // The file cannot be opened again: the load fails.
        prmText.SetFaulted();
        last = true;
      } else {
        const int lines = piece->known ? 0 : shift;
        last = piece->ended;
        head = piece->stop;
        head.kindLine += lines;
        head.lineNumber += lines;
        placing = join(std::move(piece), lines);
      }
    }
    // else no record begins in the piece.
    {
      std::lock_guard<std::mutex> hold(lock);
      if (placing.piece != nullptr) placings.push_back(std::move(placing));
      else ++released;
      if (last) over = true;
    }
    changed.notify_all();
    if (last) break;
  }
  {
    // Every block in place, the helpers done.
    std::unique_lock<std::mutex> hold(lock);
    over = true;
    changed.notify_all();
    while (!placings.empty()) placeOne(hold);
  }
  for (std::thread& thread : threads) thread.join();

  finish();
  HV_RETURN(true);
}

int QGSGanttData::CountData(int* prmLabelCountP, int* prmBlockCountP) {
  QGS_TRACE("QGSGanttData::CountData", HV_RET_INT);
  *prmLabelCountP = 0;
  *prmBlockCountP = 0;
  std::string full = std::string(filePath != nullptr ? filePath : "") +
                     (fileName != nullptr ? fileName : "") + (fileExt != nullptr ? fileExt : "");
  QGSChartText text;
  if (!text.Open(full.c_str())) HV_RETURN(0);
  std::string error;
  if (!ParseHeader(text, false, &error)) HV_RETURN(0);
  ParseResult result;
  result.file = full;
  dateCount = 0;
  ParseRecords(text, &result, nullptr);
  *prmLabelCountP = result.labelCount;
  *prmBlockCountP = result.blockCount;
  HV_RETURN(1);
}

void QGSGanttData::CreateBuiltInViews(int prmBlockCount) {
  QGS_TRACE("QGSGanttData::CreateBuiltInViews", HV_RET_NONE);
  static const struct {
    long message;
    int type;
  } kBuiltIn[3] = {{550209, 0}, {550183, -1}, {550195, -2}};
  for (const auto& builtIn : kBuiltIn) {
    int view = ganttView.AddViewHeader();
    ganttView.SetViewName(view, QGSGetString(builtIn.message));
    ganttView.SetViewType(view, builtIn.type);
    ganttView.SetViewDataType(view, -1);
    ganttView.SetViewExt(view, "RAM");
    ganttView.AddView(view, prmBlockCount, false);
  }
  ganttView.SetCurrentViewIndex(0);
  // The entries of every block: its identifier, its own colour in the
  // default view.
  HVList* entries[3] = {ganttView.EntriesOf(0), ganttView.EntriesOf(1), ganttView.EntriesOf(2)};
  const QGSGanttBlock* all = hvlstdat<QGSGanttBlock>(&blocks);
  QGSInParallel(static_cast<size_t>(std::max(prmBlockCount, 0)), 1 << 16,
                [&entries, all](size_t prmFrom, size_t prmTo) {
                  for (size_t i = prmFrom; i < prmTo; ++i) {
                    const int id = all[i].id;
                    const QGSGanttViewEntry entry[3] = {
                        {id, QGSGetColor(id, 1)}, {id, 0x07000000}, {id, 0x07000000}};
                    for (int view = 0; view < 3; ++view) {
                      if (entries[view] != nullptr && i < static_cast<size_t>(entries[view]->count)) {
                        hvlstdat<QGSGanttViewEntry>(entries[view])[i] = entry[view];
                      }
                    }
                  }
                });
}

// Reads the main file from its copy in memory, in one pass: the header is
// checked first, so that a file that is no chart gives its error alone, then
// read again with the records. Gives 1, or 0 with an error among the load
// warnings.
int QGSGanttData::LoadMain(QGSChartText& prmText, QGSLoadProgress* prmProgressP) {
  QGS_TRACE("QGSGanttData::LoadMain", HV_RET_INT);
  std::string full = std::string(filePath) + fileName + fileExt;
  std::string error;
  ParseResult result;
  result.file = full;
  dateCount = 0;
  if (!ParseHeader(prmText, false, &error)) {
    if (!prmText.BinaryLines().empty()) {
      char text[96];
      hvsnfmt(text, sizeof text, "line %d holds a NUL byte: the file is no chart text",
              prmText.BinaryLines().front());
      error = text;
    }
    PutLineError("File: %s: Error: %s", full.c_str(), error.c_str());
    CreateBuiltInViews(0);
    HV_RETURN(0);
  }

  prmText.Rewind();
  limitBegin = limitEnd = filterBegin = filterEnd = 0;
  filterLine = 0;
  ParseHeader(prmText, true, &error);
  result.build = true;
  ParseRecords(prmText, &result, prmProgressP);
  // Sorted before the views take their room: the sort's scratch room and
  // the views are not held at once.
  SortReadBlocks();
  CreateBuiltInViews(blocks.count);
  dateMode = QGSCALCULATEDDATE;
  for (int g = 0; g < connections.count; ++g) {
    if (result.inOrder[static_cast<size_t>(g)] == 0) SortConnectionChild_2(g);
  }
  WarnLineFaults(prmText, full.c_str());
  if (filterBegin != 0 || filterEnd != 0) {
    // A filter is a period: both dates, the end after the begin. Any other
    // gives way to the range of the blocks.
    const char* fault = nullptr;
    if (filterBegin == 0) fault = "the filter has no begin date";
    else if (filterEnd == 0) fault = "the filter has no end date";
    else if (filterEnd < filterBegin) fault = "the filter ends before it begins";
    else if (filterEnd == filterBegin) fault = "the filter begins and ends at the same moment";
    if (fault != nullptr) {
      char what[160];
      hvsnfmt(what, sizeof what, "%s; the range of the blocks is used", fault);
      Warn(full.c_str(), filterLine, what);
      filterBegin = filterEnd = 0;
    }
  }
  if (filterBegin == 0 && filterEnd == 0) {
    filterBegin = limitBegin;
    filterEnd = limitEnd;
    // Blocks whose ends come before their begins, or that have only one
    // date, can leave the range reversed, empty or open; the window is
    // given a period all the same.
    if (filterBegin != 0 || filterEnd != 0) {
      if (filterBegin == 0) filterBegin = filterEnd;
      if (filterEnd == 0) filterEnd = filterBegin;
      if (filterBegin > filterEnd) std::swap(filterBegin, filterEnd);
      if (filterBegin == filterEnd) filterEnd = filterBegin < INT32_MAX - 86400 ? filterBegin + 86400 : INT32_MAX;
      if (filterBegin == filterEnd) filterBegin = filterEnd - 86400;
    }
  }
  HV_RETURN(1);
}

int QGSGanttData::Load(const char* prmLongFileNameP, QGSLoadProgress* prmProgressP) {
  QGS_TRACE("QGSGanttData::Load", HV_RET_INT);
  HV_PRECONDITION(prmLongFileNameP != 0);
  HV_ASSERT(filePath == 0);
  HV_ASSERT(fileName == 0);
  HV_ASSERT(fileExt == 0);
  // A chart is read once; a second read would mix two charts.
  if (filePath != nullptr || fileName != nullptr || fileExt != nullptr) HV_RETURN(0);
  QGSNoProgress noProgress;
  QGSLoadProgress* progress = prmProgressP != nullptr ? prmProgressP : &noProgress;
  SplitFileName(prmLongFileNameP != nullptr ? prmLongFileNameP : "");
  QGSChartFileSet::Recover(filePath, fileName);

  progress->Show(QGSGetString(550242));
  progress->SetText(QGSGetString(550241));
  loadCounter = 0;

  int result = 0;
  {
    QGSChartText text;
    std::string full = std::string(filePath) + fileName + fileExt;
    if (text.OpenStream(full.c_str())) {
      QGSFileLocale fileLocale;
      result = LoadMain(text, progress);
      if (text.Faulted()) result = 0;
      mainFileRead = result == 1;
    } else {
      CreateBuiltInViews(0);
    }
  }

  QGSUseDataLocale();
  if (!mainFileRead) {
    // The reader sorted the blocks and the line groups it read.
    SortBlockId();
    SortConnectionChild_1();
  }
  SortConnection();
  QGSUseInterfaceLocale();

  auto cancelled = [progress]() {
    if (!progress->IsCancelled()) return false;
    progress->Hide();
    return true;
  };

  if (cancelled()) HV_RETURN(0);
  progress->SetText(QGSGetString(550196));
  progress->SetProgression(50);
  const size_t constraintLength = std::strlen(filePath) + std::strlen(fileName) + 4;
  WarnIrregularCompanions("sch", constraintLength);
  for (const std::string& file : FindCompanionFiles(filePath, fileName, "sch")) {
    if (file.size() == constraintLength) {
      if (CompanionReadable(file)) LoadDelay(file.c_str());
      break;
    }
  }

  struct Pattern {
    const char* prefix;
    long message;
    int base;
    bool links;
  };
  static const Pattern kPatterns[4] = {
      {"V", 550323, 60, false}, {"C", 550322, 70, false}, {"L", 550262, 80, true},
      {"N", 550261, 90, true}};
  for (const Pattern& pattern : kPatterns) {
    if (cancelled()) HV_RETURN(0);
    progress->SetText(QGSGetString(pattern.message));
    progress->SetProgression(pattern.base);
    WarnIrregularCompanions(pattern.prefix, 0);
    std::vector<std::string> files = FindCompanionFiles(filePath, fileName, pattern.prefix);
    loadCounter += static_cast<int>(files.size());
    int done = 0;
    for (const std::string& file : files) {
      if (!CompanionReadable(file)) {
        // named among the warnings
      } else if (pattern.links) {
        LoadLink(file.c_str());
      } else {
        LoadViewHeader(file.c_str());
      }
      ++done;
      if (progress->IsCancelled()) break;
      progress->SetProgression(pattern.base + done * 10 / static_cast<int>(files.size()));
    }
  }
  progress->SetProgression(100);
  progress->Hide();
  HV_RETURN(result);
}
