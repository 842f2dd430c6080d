// The reader of the chart files: the dates of the chart's format, the main
// file and the search for the companion files.
#include "qgdta.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <cmath>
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

#include "files/fileopen.h"
#include "qgdtasav.h"
#include "qglibutl.h"
#include "qgdtarec.h"

using namespace qgsrecord;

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

namespace qgsrecord {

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

}  // namespace qgsrecord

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
  LineFaultsNamed named;
  WarnNewLineFaults(prmText, prmFileP, &named);
}

void QGSGanttData::WarnNewLineFaults(const QGSChartText& prmText, const char* prmFileP,
                                     LineFaultsNamed* prmNamedP) {
  const std::vector<int>& longLines = prmText.LongLines();
  const std::vector<int>& binaryLines = prmText.BinaryLines();
  if (prmNamedP->longLines == longLines.size() && prmNamedP->binaryLines == binaryLines.size()) {
    return;
  }
  QGS_TRACE("QGSGanttData::WarnNewLineFaults", HV_RET_NONE);
  for (; prmNamedP->longLines < longLines.size(); ++prmNamedP->longLines) {
    Warn(prmFileP, longLines[prmNamedP->longLines],
         QGSGetFormat(550555, "",
                      "the line is longer than 1023 bytes; its rest is read as further lines"));
  }
  for (; prmNamedP->binaryLines < binaryLines.size(); ++prmNamedP->binaryLines) {
    Warn(prmFileP, binaryLines[prmNamedP->binaryLines],
         QGSGetFormat(550556, "",
                      "the line holds a NUL byte: the file is no text; the line is cut there"));
  }
}

const char* QGSGanttData::KindBeyondFormat() {
  return QGSGetFormat(
      550549, "s",
      "the record kind %s is beyond the range of record kinds; the line is skipped");
}

const char* QGSGanttData::KindUnknownFormat() {
  return QGSGetFormat(550550, "d", "record kind %d is unknown; the line is skipped");
}

const char* QGSGanttData::NeitherDateNorKindText() {
  return QGSGetFormat(550551, "", "neither a date nor a record kind; the line is dropped");
}

const char* QGSGanttData::NotRecordKindText() {
  return QGSGetFormat(550552, "",
                      "the line is not a record kind; the rest of the file is not read");
}

const char* QGSGanttData::OrphansText() {
  return QGSGetFormat(550553, "",
                      "blocks before the first label belong to no line and are not shown");
}

const char* QGSGanttData::DateRangeFormat() {
  return QGSGetFormat(550554, "s,d,d",
                      "the date \"%s\" is outside the years %d to %d; it counts as no date");
}

void QGSGanttData::WarnDateRange(const char* prmFileP, int prmLine, const char* prmDateP) {
  QGS_TRACE("QGSGanttData::WarnDateRange", HV_RET_NONE);
  char what[QGSChartText::kLineSize + 128];
  hvsnfmt(what, sizeof what, DateRangeFormat(), prmDateP, hvgetorg() + 1900, lastMomentYear());
  Warn(prmFileP, prmLine, what);
}

namespace {

// A warning of the message files with one text argument.
std::string warningText(long prmMessage, const char* prmBuiltInP, const char* prmArgumentP) {
  char text[QGSChartText::kLineSize + 256];
  std::snprintf(text, sizeof text, QGSGetFormat(prmMessage, "s", prmBuiltInP), prmArgumentP);
  return text;
}

// The chart's companion files (QGSChartFileSet::IsCompanion) whose
// extension begins with the prefix, its letters in either case, as paths in
// the reader's order: the regular files, or else every other kind (folders,
// pipes, broken links).
std::vector<std::string> companionEntries(const char* prmPathP, const char* prmNameP,
                                          const char* prmExtPrefixP, bool prmRegular) {
  std::vector<std::string> names;
  const std::string path = prmPathP != nullptr ? prmPathP : "";
  const std::string name = prmNameP != nullptr ? prmNameP : "";
  const std::string prefix = prmExtPrefixP != nullptr ? prmExtPrefixP : "";
  for (const std::string& entry : QGSChartFileSet::CompanionEntries(path, name)) {
    if (strncasecmp(entry.c_str() + name.size() + 1, prefix.c_str(), prefix.size()) != 0) continue;
    std::error_code kindError;
    if (std::filesystem::is_regular_file(path + entry, kindError) != prmRegular) continue;
    names.push_back(path + entry);
  }
  return names;
}

// Whether a companion file can be opened for reading; reason says why not
// (the system's reason, or what stands there instead of a regular file).
bool companionReadable(const std::string& prmFile, std::string* prmReasonP) {
  fileopen::Fault fault;
  const int fd = fileopen::OpenRegular(prmFile.c_str(), O_RDONLY, 0, &fault);
  if (fd < 0) {
    *prmReasonP = QGSFaultText(fault);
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
  KeepUnread(prmFile);
  const std::string what =
      warningText(550535, "the file cannot be read (%s); it is left out", reason.c_str());
  PutLineError(QGSGetFormat(550546, "s,s", "File: %s: Warning: %s"), prmFile.c_str(),
               what.c_str());
  HV_RETURN(false);
}

void QGSGanttData::KeepUnread(const std::string& prmFile) {
  const size_t slash = prmFile.find_last_of('/');
  const std::string entry = slash == std::string::npos ? prmFile : prmFile.substr(slash + 1);
  unreadCompanions.push_back(entry);
  filesRead[entry] = {{}, false};
}

void QGSGanttData::NoteRead(const std::string& prmFile, const QGSFileIdentity& prmIdentity) {
  const size_t slash = prmFile.find_last_of('/');
  filesRead[slash == std::string::npos ? prmFile : prmFile.substr(slash + 1)] = {prmIdentity, true};
}

void QGSGanttData::WarnIrregularCompanions(const char* prmExtPrefixP) {
  QGS_TRACE("QGSGanttData::WarnIrregularCompanions", HV_RET_NONE);
  for (const std::string& entry : companionEntries(filePath, fileName, prmExtPrefixP, false)) {
    KeepUnread(entry);
    const std::string what =
        QGSGetFormat(550536, "", "the file is no regular file; it is left out");
    PutLineError(QGSGetFormat(550546, "s,s", "File: %s: Warning: %s"), entry.c_str(),
                 what.c_str());
  }
}

std::string QGSGanttData::ResolveCompanion(const char* prmPathP, const char* prmNameP,
                                           const char* prmExtP) {
  QGS_TRACE("QGSGanttData::ResolveCompanion", HV_RET_NONE);
  // A chart's companion files are named exactly after it, case included:
  // a file of that name in another case belongs to another chart.
  return std::string(prmPathP != nullptr ? prmPathP : "") + (prmNameP != nullptr ? prmNameP : "") +
         (prmExtP != nullptr ? prmExtP : "");
}

// ---------------------------------------------------------------------------
// Reading the main file
// ---------------------------------------------------------------------------

bool QGSGanttData::ParseHeader(QGSChartText& prmText, bool prmBuild, std::string* prmErrorP) {
  QGS_TRACE("QGSGanttData::ParseHeader", HV_RET_NONE);
  char line[QGSChartText::kLineSize] = "";
  // The line after the last one read, where the header was cut off.
  auto truncated = [&prmText]() {
    char text[256];
    hvsnfmt(text, sizeof text,
            QGSGetFormat(550558, "d", "the file ends inside its header, at line %d"),
            prmText.NextLineNumber());
    return std::string(text);
  };
  if (!prmText.ReadLine(line)) {
    *prmErrorP = QGSGetFormat(550557, "", "the file is empty");
    return false;
  }
  if (!prmText.ReadLine(line)) {
    *prmErrorP = truncated();
    return false;
  }
  {
    // Read as "%f" reads it; a version beyond a float counts as 0.
    char* end = nullptr;
    errno = 0;
    const float fileVersion = std::strtof(line, &end);
    if (end == line) {
      if (prmBuild) {
        Warn(FullName().c_str(), prmText.LineNumber(),
             QGSGetFormat(550571, "", "the version line is no number"));
      }
    } else if (!std::isfinite(fileVersion) || (errno == ERANGE && fileVersion != 0.0f)) {
      if (prmBuild) {
        const char* p = line;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        const std::string number(p, static_cast<size_t>(end - p));
        char what[QGSChartText::kLineSize + 96];
        hvsnfmt(what, sizeof what,
                QGSGetFormat(550572, "s",
                             "the version %s is beyond the range of versions; it counts as 0"),
                number.c_str());
        Warn(FullName().c_str(), prmText.LineNumber(), what);
      }
    } else if (prmBuild) {
      version = fileVersion;
    }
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
    const char* const lineEnd = line + std::strlen(line);
    for (; read < 3; ++read) {
      const QGSChartText::NumberRead code = QGSChartText::ReadNumber(p, lineEnd);
      if (code.kind == QGSChartText::Number::kNone) break;
      if (code.kind == QGSChartText::Number::kBeyond) {
        if (prmBuild) {
          Warn(FullName().c_str(), prmText.LineNumber(),
               warningText(550534,
                           "the chart code %s is beyond the range of codes; it counts as none",
                           code.Text().c_str())
                   .c_str());
        }
      } else {
        codes[read] = code.value;
      }
      p = code.end;
    }
    if (read != 3 && prmBuild) {
      Warn(FullName().c_str(), prmText.LineNumber(),
           QGSGetFormat(550573, "", "the line of the three chart codes is incomplete"));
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
    const QGSChartText::NumberRead number = QGSChartText::ReadNumber(line + 1);
    int stamp = number.kind == QGSChartText::Number::kValue ? number.value : 0;
    if (number.kind == QGSChartText::Number::kBeyond || stamp < 0) {
      if (prmBuild) {
        Warn(FullName().c_str(), prmText.LineNumber(),
             QGSGetFormat(550574, "", "the schedule stamp is out of range and counts as 0"));
      }
      stamp = 0;
    }
    if (prmBuild) scheduleDate = stamp;
    if (!prmText.ReadLine(line)) {
      *prmErrorP = truncated();
      return false;
    }
  } else {
    prmText.Seek(mark);
    prmText.ReadLine(line);
  }
  if (!IsUsableDateFormat(line)) {
    char text[QGSChartText::kLineSize + 256];
    hvsnfmt(text, sizeof text,
            QGSGetFormat(550559, "d,s", "line %d: the date format \"%s\" cannot be used"),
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
    if (prmText.ReadLine(line)) {
      if (ReadDate(line, &end)) {
        if (dateOutOfRange && prmBuild) WarnDateRange(FullName().c_str(), prmText.LineNumber(), line);
      } else if (QGSChartText::ReadNumber(line).kind != QGSChartText::Number::kNone) {
        // No end date: the line is the first record's, and is read as such.
        end = 0;
        prmText.Seek(endMark);
      } else {
        end = 0;
        if (prmBuild) {
          Warn(FullName().c_str(), prmText.LineNumber(),
               QGSGetFormat(550575, "", "the filter end is no date; the line is dropped"));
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
    void WarnOfBlock(int prmLine, const char* prmWhatP, bool) { Warn(prmLine, prmWhatP); }
    static void LabelMet(bool) {}
    void WarnDateRange(int prmLine, const QGSChartText::Line& prmDate) {
      if (!build) return;
      char text[QGSChartText::kLineSize];
      chart.WarnDateRange(file, prmLine, lineCopy(prmDate, text));
    }
    void EndsInside(int prmLine) {
      if (build) Warn(prmLine, QGSGetFormat(550530, "", "the file ends inside a record"));
    }
    void Orphans(int prmLine) {
      if (build) Warn(prmLine, QGSGanttData::OrphansText());
    }
    const char* LabelBeyond() {
      return QGSGetFormat(
          550533, "s",
          "the label identifier %s is beyond the range of identifiers; the label and its blocks "
          "are dropped");
    }
    const char* BlockBeyond() {
      return QGSGetFormat(
          550532, "s",
          "the block identifier %s is beyond the range of identifiers; the block is dropped");
    }
    const char* EndsBefore() {
      return QGSGetFormat(550531, "ld", "the block %ld ends before it begins");
    }
    const char* LabelNotAbove() {
      return QGSGetFormat(
          550538, "",
          "the label identifier is not above 0; the label and its blocks are dropped");
    }
    const char* BlockNotAbove() {
      return QGSGetFormat(550537, "", "the block identifier is not above 0; the block is dropped");
    }
    static const char* KindBeyond() { return KindBeyondFormat(); }
    static const char* KindUnknown() { return KindUnknownFormat(); }
    static const char* NeitherDateNorKind() { return NeitherDateNorKindText(); }
    static const char* NotRecordKind() { return NotRecordKindText(); }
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
  bool beyond = false;
  const bool haveKind = prmText.TakeInt(&kind, &beyond);
  ReadRecords(prmText, records, dateReading, dateFormat, haveKind, kind, prmText.NumberLine(), 0,
              beyond ? prmText.BeyondText() : std::string());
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
  size_t grouped = 0;
  for (size_t b = 0; b < prmCount; ++b) {
    const int group = prmGroupOfP[b];
    if (group >= 0 && group < labels.count) {
      ++children[static_cast<size_t>(group)];
      ++grouped;
    }
  }
  // The line groups, their children and the sorted order, asked of the
  // system first (see QGSEnsureRoom).
  QGSEnsureRoom(sizeof(QGSGanttConnection) * static_cast<size_t>(labels.count) +
                sizeof(int) * (grouped + static_cast<size_t>(blocks.count)));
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
  static const int kTypes[3] = {0, -1, -2};
  // The entries of the three views, asked of the system first (see
  // QGSEnsureRoom).
  QGSEnsureRoom(3 * sizeof(QGSGanttViewEntry) * static_cast<size_t>(std::max(prmBlockCount, 0)));
  for (int builtIn = 0; builtIn < 3; ++builtIn) {
    int view = ganttView.AddViewHeader();
    ganttView.SetViewName(view, QGSGetString(BuiltInViewMessage(builtIn)));
    ganttView.SetViewType(view, kTypes[builtIn]);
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
  // The threads of the reading, the sort and the views, started once.
  QGSWorkPool pool;
  std::string full = std::string(filePath) + fileName + fileExt;
  std::string error;
  ParseResult result;
  result.file = full;
  dateCount = 0;
  if (!ParseHeader(prmText, false, &error)) {
    if (!prmText.BinaryLines().empty()) {
      char text[256];
      hvsnfmt(text, sizeof text,
              QGSGetFormat(550570, "d", "line %d holds a NUL byte: the file is no chart text"),
              prmText.BinaryLines().front());
      error = text;
    }
    PutLineError(QGSGetFormat(550547, "s,s", "File: %s: Error: %s"), full.c_str(), error.c_str());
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
    if (filterBegin == 0) {
      fault = QGSGetFormat(550576, "",
                           "the filter has no begin date; the range of the blocks is used");
    } else if (filterEnd == 0) {
      fault = QGSGetFormat(550577, "",
                           "the filter has no end date; the range of the blocks is used");
    } else if (filterEnd < filterBegin) {
      fault = QGSGetFormat(550578, "",
                           "the filter ends before it begins; the range of the blocks is used");
    } else if (filterEnd == filterBegin) {
      fault = QGSGetFormat(550579, "",
                           "the filter begins and ends at the same moment; the range of the "
                           "blocks is used");
    }
    if (fault != nullptr) {
      Warn(full.c_str(), filterLine, fault);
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
  recoveryNotice = QGSRecoveryNotice(QGSChartFileSet::Recover(filePath, fileName, fileExt));

  progress->Show(QGSGetString(550242));
  progress->SetText(QGSGetString(550241));
  loadCounter = 0;

  int result = 0;
  {
    QGSChartText text;
    std::string full = std::string(filePath) + fileName + fileExt;
    if (text.OpenStream(full.c_str())) {
      NoteRead(full, text.Identity());
      QGSFileLocale fileLocale;
      result = LoadMain(text, progress);
      if (text.Faulted()) result = 0;
      mainFileRead = result == 1;
    } else {
      CreateBuiltInViews(0);
    }
    // No room for the buffer the file is read into: the open ends as out
    // of memory, whatever was read, as when any other allocation of the
    // load is refused.
    if (text.OutOfMemory()) throw std::bad_alloc();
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
  // One constraint file is read: the one named ".sch", else the first in
  // another case. Another one stays unread, and so a save leaves it.
  WarnIrregularCompanions("sch");
  {
    const std::vector<std::string> files = FindCompanionFiles(filePath, fileName, "sch");
    const std::string own = std::string(filePath) + fileName + ".sch";
    std::string chosen = files.empty() ? std::string() : files.front();
    if (std::find(files.begin(), files.end(), own) != files.end()) chosen = own;
    for (const std::string& file : files) {
      if (file != chosen) KeepUnread(file);
      else if (CompanionReadable(file)) LoadDelay(file.c_str());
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
    WarnIrregularCompanions(pattern.prefix);
    std::vector<std::string> files = FindCompanionFiles(filePath, fileName, pattern.prefix);
    loadCounter += static_cast<int>(files.size());
    int done = 0;
    for (const std::string& file : files) {
      if (!CompanionReadable(file)) {
        // named among the warnings
      } else if ((pattern.links ? LoadLink(file.c_str()) : LoadViewHeader(file.c_str())) == 0) {
        KeepUnread(file);
      }
      ++done;
      if (progress->IsCancelled()) {
        // The chart opens without the files after this one.
        for (size_t rest = static_cast<size_t>(done); rest < files.size(); ++rest)
          KeepUnread(files[rest]);
        break;
      }
      progress->SetProgression(pattern.base + done * 10 / static_cast<int>(files.size()));
    }
  }
  progress->SetProgression(100);
  progress->Hide();
  HV_RETURN(result);
}
