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
  QGS_TRACE("QGSChartText::DESTRUCTOR", HV_RET_NONE);
  Close();
}

void QGSChartText::Close() {
  QGS_TRACE("QGSChartText::Close", HV_RET_NONE);
  if (stream != nullptr) std::fclose(stream);
  stream = nullptr;
  freeText(text, capacity);
  text = nullptr;
  capacity = 0;
  size = 0;
  total = 0;
  base = 0;
  fault = false;
  longLines.clear();
  binaryLines.clear();
  Rewind();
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

bool QGSChartText::Refill() {
  QGS_TRACE("QGSChartText::Refill", HV_RET_BOOL);
  if (stream == nullptr) HV_RETURN(false);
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
      HV_RETURN(false);
    }
    std::memcpy(grown, text, size);
    freeText(text, capacity);
    text = grown;
    capacity *= 2;
  }
  const size_t before = size;
  while (size < capacity) {
    const size_t read = std::fread(text + size, 1, capacity - size, stream);
    size += read;
    if (read == 0) {
      // The end of the file, or a fault reading it: either ends the text,
      // and a fault makes the load fail as a file that cannot be read.
      if (std::ferror(stream)) fault = true;
      std::fclose(stream);
      stream = nullptr;
      break;
    }
  }
  HV_RETURN(size > before);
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
bool isDateBeforeOrigin(const char* prmLineP, const char* prmFormatP) {
  if (prmFormatP == nullptr || std::strstr(prmFormatP, "%Y") == nullptr) return false;
  const int origin = hvgetorg();
  struct tm broken {};
  hvsetorg(0);
  const bool scanned = scndat(prmLineP, prmFormatP, &broken) != 0;
  hvsetorg(origin);
  return scanned && broken.tm_year < origin;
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
HVMoment momentOf(QGSDateReading& prmReading, struct tm& prmBroken) {
  const int key = ((prmBroken.tm_year * 12) + prmBroken.tm_mon) * 32 + prmBroken.tm_mday;
  QGSDateReading::Day& day = prmReading.days[static_cast<unsigned>(key) % QGSDateReading::kDays];
  if (day.key != key) {
    struct tm midnight = prmBroken;
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    day.key = key;
    day.midnight = hvtmmmt(&midnight);
  }
  int64_t moment = static_cast<int64_t>(day.midnight) + prmBroken.tm_hour * 3600 +
                   prmBroken.tm_min * 60 + prmBroken.tm_sec;
  if (day.midnight == 0 || moment > INT32_MAX) moment = hvtmmmt(&prmBroken);
  if ((prmBroken.tm_year > 137 && prmBroken.tm_year + 1900 > lastMomentYear()) ||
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
  if (!scndat(prmLineP, prmFormatP, &broken)) {
    // A date the moments cannot hold counts as no date, and is reported.
    if (!isDateBeforeOrigin(prmLineP, prmFormatP)) return false;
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

// Reads the records in one pass. Building, it fills the lists as it goes;
// counting (CountData) it only counts.
bool QGSGanttData::ParseRecords(QGSChartText& prmText, ParseResult* prmResultP,
                                QGSLoadProgress* prmProgressP) {
  QGS_TRACE("QGSGanttData::ParseRecords", HV_RET_BOOL);
  const bool build = prmResultP->build;
  const char* file = prmResultP->file.c_str();
  const char* format = dateFormat;
  dateReading.originYear = hvgetorg();
  Filling<QGSGanttLabel> labelList(build ? &labels : nullptr);
  Filling<QGSGanttBlock> blockList(build ? &blocks : nullptr);
  std::vector<int> groupOf;  // the line group of every block read, -1: none
  if (build) {
    // Room for the blocks of a chart of the usual density; more grow it.
    const size_t expected = prmText.Size() / 64;
    groupOf.reserve(expected);
  }
  int current = -1;          // the current line group
  struct GroupEnd {
    int kind;
    HVMoment begin;
  };
  std::vector<GroupEnd> groupEnds;  // the last block of each line group
  bool orphanWarned = false;
  // The file ends inside a record: said once, at the last line read.
  bool cutWarned = false;
  auto endsInside = [&]() {
    if (!build || cutWarned) return;
    cutWarned = true;
    Warn(file, prmText.LineNumber(),
         QGSGetFormat(550530, "", "the file ends inside a record"));
  };
  int lastPercent = -1;
  const size_t textSize = prmText.Size();

  int kind = 0;
  bool haveKind = prmText.TakeInt(&kind);
  int kindLine = prmText.NumberLine();
  while (haveKind) {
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
      ++prmResultP->labelCount;
      QGSGanttLabel* label = build ? labelList.Next() : nullptr;
      if (label != nullptr) {
        long value = 0;
        std::string digits;
        const LineNumber number = lineNumberValue(id, &value, &digits);
        if (number == LineNumber::kBeyond) {
          Warn(file, idLine,
               warningText(550533,
                           "the label identifier %s is beyond the range of identifiers; it "
                           "counts as none",
                           digits.c_str())
                   .c_str());
          value = QGSNULADR;
        } else if (number == LineNumber::kNone || value <= QGSNULADR) {
          Warn(file, idLine, "the label identifier is not above 0");
        }
        label->id = static_cast<int>(value);
        label->codeP = lineText(code);
        label->nameP = lineText(name);
        current = labelList.Count() - 1;
        groupEnds.push_back({0, 0});
        prmResultP->inOrder.push_back(1);
        ++loadCounter;
        if (prmProgressP != nullptr && textSize > 0) {
          const size_t done = std::min(prmText.Offset(), textSize);
          const int percent = static_cast<int>(static_cast<uint64_t>(done) * 50 / textSize);
          if (percent != lastPercent) prmProgressP->SetProgression(percent);
          lastPercent = percent;
        }
      } else if (!build) {
        current = prmResultP->labelCount - 1;
      }
    } else if (kind == QGSWORKBLOCK || kind == QGSDOWNTIMEBLOCK) {
      QGSChartText::Line id, code, line;
      const bool haveId = prmText.TakeLine(&id);
      bool whole = haveId;
      const int idLine = prmText.LineNumber();
      whole = prmText.TakeLine(&code) && whole;
      if (!whole) endsInside();
      QGSGanttBlock* block = nullptr;
      // A block is known by its identifier: one that is not above 0, or
      // beyond the range of identifiers, names no block, and the block is
      // dropped (its dates are passed over).
      long value = 0;
      std::string digits;
      const LineNumber number = lineNumberValue(id, &value, &digits);
      const bool named = number == LineNumber::kValue && value > QGSNULADR;
      if (number == LineNumber::kBeyond && build) {
        Warn(file, idLine,
             warningText(550532,
                         "the block identifier %s is beyond the range of identifiers; the block "
                         "is dropped",
                         digits.c_str())
                 .c_str());
      } else if (!named && build && haveId) {
        Warn(file, idLine, "the block identifier is not above 0; the block is dropped");
      }
      if (named && build) block = blockList.Next();
      if (block != nullptr) {
        block->kind = kind;
        block->id = static_cast<int>(value);
        block->ShareCode(keepText(codeChunks, codeChunkUsed, code));
      }
      int positions = 0;  // the date positions the block's lines took
      for (int j = 0; j < 10 && whole; ++j) {
        if (!prmText.TakeLine(&line)) break;
        HVMoment moment = 0;
        if (readDateLine(dateReading, format, line, &moment)) {
          ++positions;
          if (dateReading.outOfRange && build) {
            char text[QGSChartText::kLineSize];
            WarnDateRange(file, prmText.LineNumber(), lineCopy(line, text));
          }
          if (kind == QGSWORKBLOCK && dateCount < j + 1) dateCount = static_cast<int16_t>(j + 1);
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
                limitBegin = limitBegin == 0 ? moment : std::min(limitBegin, moment);
                if (limitBegin < 0) limitBegin = 0;
              } else {
                limitEnd = limitEnd == 0 ? moment : std::max(limitEnd, moment);
                if (limitEnd < 0) limitEnd = 0;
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
          break;
        } else {
          ++positions;
          if (build) {
            Warn(file, prmText.LineNumber(),
                 "neither a date nor a record kind; the line is dropped");
          }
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
            std::snprintf(what, sizeof what,
                          QGSGetFormat(550531, "ld", "the block %ld ends before it begins"),
                          static_cast<long>(block->id));
            Warn(file, idLine, what);
            break;
          }
        }
      }
      if (!named) {
        // counted nowhere
      } else if (!build) {
        ++prmResultP->blockCount;
      } else if (block != nullptr) {
        ++prmResultP->blockCount;
        groupOf.push_back(current);
        if (current >= 0) {
          GroupEnd& last = groupEnds[static_cast<size_t>(current)];
          const HVMoment begin = block->begin[QGSGanttBlock::PairIndex(QGSCALCULATEDDATE)];
          if (last.kind != 0 &&
              !(last.kind > kind || (last.kind == kind && last.begin <= begin))) {
            prmResultP->inOrder[static_cast<size_t>(current)] = 0;
          }
          last = {kind, begin};
        }
        if (current < 0 && !orphanWarned) {
          Warn(file, recordLine, "blocks before the first label belong to no line and are not shown");
          orphanWarned = true;
        }
      }
    } else if (build) {
      char what[96];
      hvsnfmt(what, sizeof what, "record kind %d is unknown; the line is skipped", kind);
      Warn(file, recordLine, what);
    }
    if (pending) {
      kind = nextKind;
      continue;
    }
    haveKind = prmText.TakeInt(&kind);
    kindLine = prmText.NumberLine();
  }
  if (!prmText.AtEnd() && build) {
    Warn(file, prmText.NextLineNumber(),
         "the line is not a record kind; the rest of the file is not read");
  }
  if (!build) HV_RETURN(true);

  // The lists take the size they were filled to; the line groups, one per
  // label, take the blocks read after their label, in file order.
  labelList.Finish();
  blockList.Finish();
  prmResultP->labelCount = labels.count;
  prmResultP->blockCount = blocks.count;
  std::vector<int> children(static_cast<size_t>(labels.count), 0);
  for (int group : groupOf) {
    if (group >= 0) ++children[static_cast<size_t>(group)];
  }
  hvlstini<QGSGanttConnection>(&connections, labels.count);
  QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  for (int g = 0; g < connections.count; ++g) {
    groups[g] = QGSGanttConnection{};
    groups[g].labelIndex = g;
    hvlstini<int>(&groups[g].childIndexCollection, children[static_cast<size_t>(g)]);
    children[static_cast<size_t>(g)] = 0;
  }
  for (size_t b = 0; b < groupOf.size(); ++b) {
    const int group = groupOf[b];
    if (group < 0 || group >= connections.count) continue;
    hvlstdat<int>(&groups[group].childIndexCollection)[children[static_cast<size_t>(group)]++] =
        static_cast<int>(b);
  }
  hvlstini<int>(&sortedBlocks, blocks.count);
  int* sorted = hvlstdat<int>(&sortedBlocks);
  for (int b = 0; b < sortedBlocks.count; ++b) sorted[b] = b;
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
  for (int i = 0; i < prmBlockCount; ++i) {
    const int id = Block(i).id;
    const QGSGanttViewEntry entry[3] = {{id, QGSGetColor(id, 1)}, {id, 0x07000000}, {id, 0x07000000}};
    for (int view = 0; view < 3; ++view) {
      if (entries[view] != nullptr && i < entries[view]->count) {
        hvlstdat<QGSGanttViewEntry>(entries[view])[i] = entry[view];
      }
    }
  }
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
