// The chart data: construction, accessors, reading and writing the main
// chart file, and the loading of the companion files.
#include "qgdta.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// ---------------------------------------------------------------------------
// QGSFileLocale
// ---------------------------------------------------------------------------

namespace {

locale_t fileLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c != static_cast<locale_t>(nullptr) ? c : LC_GLOBAL_LOCALE;
}

}  // namespace

QGSFileLocale::QGSFileLocale() : previous(uselocale(fileLocale())) {}

QGSFileLocale::~QGSFileLocale() { uselocale(previous); }

// ---------------------------------------------------------------------------
// QGSChartText
// ---------------------------------------------------------------------------

QGSChartText::~QGSChartText() { std::free(text); }

bool QGSChartText::Open(const char* prmPathP) {
  std::free(text);
  text = nullptr;
  size = 0;
  Rewind();
  if (prmPathP == nullptr) return false;
  FILE* file = std::fopen(prmPathP, "rb");
  if (file == nullptr) return false;
  struct stat status {};
  bool ok = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  if (ok && status.st_size > 0) {
    // The size is only a hint: the file is read to its end once, whatever
    // it grows or shrinks to meanwhile.
    size_t capacity = static_cast<size_t>(status.st_size) + 1;
    text = static_cast<char*>(std::malloc(capacity));
    ok = text != nullptr;
    while (ok) {
      size += std::fread(text + size, 1, capacity - size, file);
      if (size < capacity) break;
      capacity *= 2;
      char* grown = static_cast<char*>(std::realloc(text, capacity));
      if (grown == nullptr) {
        ok = false;
        break;
      }
      text = grown;
    }
    if (ok && std::ferror(file)) ok = false;
  }
  std::fclose(file);
  if (!ok) {
    std::free(text);
    text = nullptr;
    size = 0;
  }
  return ok;
}

void QGSChartText::Seek(const Mark& prmMark) {
  position = prmMark.position <= size ? prmMark.position : size;
  lineNumber = prmMark.lineNumber;
  atLineStart = prmMark.atLineStart;
}

bool QGSChartText::ReadLine(char* prmBufferP) {
  if (position >= size) return false;
  if (atLineStart) ++lineNumber;
  size_t n = 0;
  const size_t limit = kLineSize - 1;
  atLineStart = false;
  while (n < limit && position < size) {
    char c = text[position++];
    prmBufferP[n++] = c;
    if (c == '\n') {
      atLineStart = true;
      break;
    }
  }
  prmBufferP[n] = '\0';
  // A line cut at the buffer's size, or one holding a NUL byte, is noted
  // once for the reader's warnings.
  auto note = [this](std::vector<int>& lines) {
    if (lines.empty() || lines.back() < lineNumber) lines.push_back(lineNumber);
  };
  if (!atLineStart && n == limit && position < size) {
    // A line of exactly the buffer's size ends here with its line end.
    size_t next = position;
    if (text[next] == '\r') ++next;
    if (next < size && text[next] == '\n') {
      position = next + 1;
      atLineStart = true;
    } else {
      note(longLines);
    }
  }
  if (std::memchr(prmBufferP, '\0', n) != nullptr) note(binaryLines);
  char* tab = std::strchr(prmBufferP, '\t');
  if (tab != nullptr) *tab = ' ';
  char* cut = std::strchr(prmBufferP, '\n');
  if (cut != nullptr) *cut = '\0';
  cut = std::strchr(prmBufferP, '\r');
  if (cut != nullptr) *cut = '\0';
  return true;
}

bool QGSChartText::ScanInt(int* prmValueP) {
  auto step = [this]() {
    char c = text[position++];
    if (atLineStart) ++lineNumber;
    atLineStart = c == '\n';
  };
  while (position < size && std::isspace(static_cast<unsigned char>(text[position]))) step();
  if (position >= size) return false;
  size_t start = position;
  size_t p = position;
  if (text[p] == '+' || text[p] == '-') ++p;
  if (p >= size || !std::isdigit(static_cast<unsigned char>(text[p]))) return false;
  long long value = 0;
  while (p < size && std::isdigit(static_cast<unsigned char>(text[p]))) {
    if (value < 10000000000LL) value = value * 10 + (text[p] - '0');
    ++p;
  }
  if (text[start] == '-') value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  while (position < p) step();
  *prmValueP = static_cast<int>(value);
  numberLine = lineNumber;
  while (position < size && std::isspace(static_cast<unsigned char>(text[position]))) step();
  return true;
}

// ---------------------------------------------------------------------------
// Construction, destruction, accessors
// ---------------------------------------------------------------------------

QGSGanttData::QGSGanttData() {
  QGS_TRACE("QGSGanttData::DEFAULT_CONSTRUCTOR", HV_RET_NONE);
  dateFormat = hvstrdup(QGSDEFAULTDATEFORMAT);
  hvvecini(&loadWarnings, 10);
}

QGSGanttData::~QGSGanttData() {
  QGS_TRACE("QGSGanttData::DESTRUCTOR", HV_RET_NONE);
  delete delay;
  FreeContents();
  hvmemfre(filePath);
  hvmemfre(fileName);
  hvmemfre(fileExt);
  hvmemfre(title);
  QGSFreeInfoTable(&loadWarnings);
  hvvecfre(&loadWarnings);
  hvmemfre(dateFormat);
}

void QGSGanttData::FreeContents() {
  for (int i = 0; i < blocks.count; ++i) Block(i).FreeTexts();
  hvlstfre(&blocks);
  hvlstfre(&sortedBlocks);
  for (int i = 0; i < labels.count; ++i) hvlstdat<QGSGanttLabel>(&labels)[i].FreeTexts();
  hvlstfre(&labels);
  for (int i = 0; i < connections.count; ++i) {
    hvlstdat<QGSGanttConnection>(&connections)[i].FreeChildren();
  }
  hvlstfre(&connections);
}

void QGSGanttData::SetTitle(const char* prmTitleP) {
  QGS_TRACE("QGSGanttData::SetTitle", HV_RET_NONE);
  HV_PRECONDITION(prmTitleP != 0);
  if (prmTitleP == nullptr) return;
  char* copy = hvstrdup(prmTitleP);
  hvmemfre(title);
  title = copy;
  HV_POSTCONDITION(title != 0);
}

void QGSGanttData::SplitFileName(const char* prmLongFileNameP) {
  QGS_TRACE("QGSGanttData::SplitFileName", HV_RET_NONE);
  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  QGSSplitPath(prmLongFileNameP, drive, sizeof drive, dir, sizeof dir, name, sizeof name,
               ext, sizeof ext);
  hvmemfre(filePath);
  hvmemfre(fileName);
  hvmemfre(fileExt);
  std::string path = std::string(drive) + dir;
  filePath = hvstrdup(path.c_str());
  fileName = hvstrdup(name);
  fileExt = hvstrdup(ext);
  HV_POSTCONDITION(filePath != 0);
  HV_POSTCONDITION(fileName != 0);
  HV_POSTCONDITION(fileExt != 0);
}

QGSGanttLabel* QGSGanttData::GetLabel(int prmIndex) {
  return &hvlstget<QGSGanttLabel>(&labels, prmIndex);
}

QGSGanttBlock* QGSGanttData::GetBlock(int prmIndex) {
  return &hvlstget<QGSGanttBlock>(&blocks, prmIndex);
}

QGSGanttConnection* QGSGanttData::GetConnection(int prmIndex) {
  return &hvlstget<QGSGanttConnection>(&connections, prmIndex);
}

QGSGanttLabel* QGSGanttData::GetConnectionLabel(int prmConnectionIndex) {
  return GetLabel(GetConnection(prmConnectionIndex)->GetLabelIndex());
}

int QGSGanttData::GetDateMode() const {
  HV_ASSERT(dateMode >= QGSDUEDATE && dateMode <= QGSBACKUPDATE);
  return dateMode;
}

void QGSGanttData::SetDateMode(int prmDateMode) {
  QGS_TRACE("QGSGanttData::SetDateMode", HV_RET_NONE);
  HV_PRECONDITION(prmDateMode >= QGSDUEDATE && prmDateMode <= QGSBACKUPDATE);
  dateMode = prmDateMode;
}

int16_t QGSGanttData::GetDateCount() const {
  HV_POSTCONDITION(dateCount >= 0);
  return dateCount;
}

int QGSGanttData::GetScheduleDate() const {
  HV_POSTCONDITION(scheduleDate >= 0);
  return scheduleDate;
}

void QGSGanttData::SetScheduleDate(int prmScheduleDate) {
  HV_PRECONDITION(prmScheduleDate >= 0);
  scheduleDate = prmScheduleDate;
  HV_POSTCONDITION(scheduleDate >= 0);
}

void QGSGanttData::SetDateFormat(const char* prmFormat) {
  QGS_TRACE("QGSGanttData::SetDateFormat", HV_RET_NONE);
  HV_PRECONDITION(prmFormat != 0);
  if (prmFormat == nullptr) return;
  char* copy = hvstrdup(prmFormat);
  hvmemfre(dateFormat);
  dateFormat = copy;
  QGSFileLocale fileLocale;
  zeroText = hvMomentToString(0, dateFormat);
  ClearDayCache();
}

void QGSGanttData::GetLimitDate(HVMoment* prmBeginP, HVMoment* prmEndP) const {
  *prmBeginP = limitBegin;
  *prmEndP = limitEnd;
}

void QGSGanttData::GetFilterDate(HVMoment* prmBeginP, HVMoment* prmEndP) const {
  *prmBeginP = filterBegin;
  *prmEndP = filterEnd;
}

const char* QGSGanttData::GetLoadWarning(int prmIndex) const {
  if (prmIndex < 0 || prmIndex >= loadWarnings.count) return "";
  const QGSInfoRow& row = hvvecdat<QGSInfoRow>(&loadWarnings)[prmIndex];
  if (row.cells.count == 0) return "";
  const char* text = hvvecdat<QGSInfoCell>(&row.cells)[0].text;
  return text != nullptr ? text : "";
}

void QGSGanttData::PutLineError(const char* prmFormatP, ...) {
  QGS_TRACE("QGSGanttData::PutLineError", HV_RET_NONE);
  if (prmFormatP == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, prmFormatP);
  hvvsnfmt(text, prmFormatP, sizeof text, args);
  va_end(args);
  if (text[0] == '\0') return;
  // A badly broken file must not flood the table: past the last row, the
  // warnings are counted out.
  if (loadWarnings.count >= QGSMAXLOADWARNINGS) return;
  if (loadWarnings.count == QGSMAXLOADWARNINGS - 1) {
    hvsnfmt(text, sizeof text, "Further warnings are left out.");
  }
  QGSAddInfo(15, 1, loadWarnings.count + 1, text, &loadWarnings);
}

std::string QGSGanttData::FullName() const {
  return std::string(filePath != nullptr ? filePath : "") + (fileName != nullptr ? fileName : "") +
         (fileExt != nullptr ? fileExt : "");
}

void QGSGanttData::Warn(const char* prmFileP, int prmLine, const char* prmWhatP) {
  PutLineError("File: %s at line %5d: Warning: %s", prmFileP != nullptr ? prmFileP : "", prmLine,
               prmWhatP);
}

int QGSGanttData::GetSortedBlockIndex(int prmPosition) const {
  if (prmPosition < 0 || prmPosition >= sortedBlocks.count) return -1;
  return SortedEntry(prmPosition);
}

void QGSGanttData::ReplaceSequenceKey(int prmOldKey, int prmNewKey) {
  QGS_TRACE("QGSGanttData::ReplaceSequenceKey", HV_RET_NONE);
  for (int i = 0; i < blocks.count; ++i) {
    if (Block(i).sequenceKey == prmOldKey) Block(i).sequenceKey = prmNewKey;
  }
}

namespace {

// The chart's title from its header codes, or "" when a code has no name.
std::string titleOf(int objectKind, int lineType, int scheduleKind) {
  char* objectName = nullptr;
  char* lineName = nullptr;
  char* scheduleName = nullptr;
  QGSGetChartTypeNames(objectKind, &objectName, lineType, &lineName, scheduleKind, &scheduleName);
  std::string result;
  if (objectName != nullptr && lineName != nullptr && scheduleName != nullptr) {
    char text[1024];
    hvsnfmt(text, sizeof text, "%s / %s (%s)", objectName, lineName, scheduleName);
    result = text;
  }
  hvmemfre(objectName);
  hvmemfre(lineName);
  hvmemfre(scheduleName);
  return result;
}

}  // namespace

void QGSGanttData::ChangeLanguage() {
  QGS_TRACE("QGSGanttData::ChangeLanguage", HV_RET_NONE);
  std::string newTitle = titleOf(objectKind, lineType, scheduleKind);
  if (!newTitle.empty()) SetTitle(newTitle.c_str());
  for (int view = 3; view < ganttView.CntView(); ++view) {
    char* name = hvstrdup(ganttView.GetViewName(view));
    GetViewTypeName(ganttView.GetViewDataType(view), &name);
    ganttView.SetViewName(view, name);
    hvmemfre(name);
  }
  for (int group = 0; group < ganttLink.CntGroup(); ++group) {
    char* name = hvstrdup(ganttLink.GetGroupName(group));
    GetLinkTypeName(ganttLink.GetGroupDataType(group), &name);
    ganttLink.SetGroupName(group, name);
    hvmemfre(name);
  }
  QGSUseDataLocale();
  SortBlockId();
  SortConnectionChild_1();
  SortConnection();
  QGSUseInterfaceLocale();
}

// ---------------------------------------------------------------------------
// Dates and names of files
// ---------------------------------------------------------------------------

bool QGSGanttData::IsUsableDateFormat(const char* prmFormatP) {
  if (prmFormatP == nullptr || prmFormatP[0] == '\0') return false;
  bool year = false, month = false, day = false;
  for (const char* p = prmFormatP; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '\0' || std::strchr("YymdHMSbBaA%", *p) == nullptr) return false;
    year = year || *p == 'Y' || *p == 'y';
    month = month || *p == 'm' || *p == 'b' || *p == 'B';
    day = day || *p == 'd';
  }
  // Without a year, a month and a day no line gives a date of the chart,
  // and short lines such as record kinds could be taken for dates.
  return year && month && day;
}

void QGSGanttData::ClearDayCache() {
  for (DayCache& day : dayCache) day = DayCache{};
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

}  // namespace

bool QGSGanttData::ReadDate(const char* prmLineP, HVMoment* prmMomentP) {
  dateOutOfRange = false;
  if (zeroText == prmLineP) {
    *prmMomentP = 0;
    return true;
  }
  struct tm broken {};
  if (!scndat(prmLineP, dateFormat, &broken)) {
    // A date the moments cannot hold counts as no date, and is reported.
    if (!isDateBeforeOrigin(prmLineP, dateFormat)) return false;
    dateOutOfRange = true;
    *prmMomentP = 0;
    return true;
  }
  if (std::strchr(prmLineP, '_') != nullptr) {
    *prmMomentP = 0;  // as hvStringToMoment reads such a text
    return true;
  }
  // The moment of the day's midnight is kept: dates of a chart fall on few
  // days, and the time of day adds to it.
  int key = ((broken.tm_year * 12) + broken.tm_mon) * 32 + broken.tm_mday;
  DayCache& day = dayCache[static_cast<unsigned>(key) % 64];
  if (day.key != key) {
    struct tm midnight = broken;
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    day.key = key;
    day.midnight = hvtmmmt(&midnight);
  }
  int64_t moment = static_cast<int64_t>(day.midnight) + broken.tm_hour * 3600 +
                   broken.tm_min * 60 + broken.tm_sec;
  if (day.midnight == 0 || moment > INT32_MAX) moment = hvtmmmt(&broken);
  if ((broken.tm_year > 137 && broken.tm_year + 1900 > lastMomentYear()) ||
      (moment == 0 && day.midnight == 0)) {
    dateOutOfRange = true;
    moment = 0;
  }
  *prmMomentP = static_cast<HVMoment>(moment);
  return true;
}

void QGSGanttData::WarnLineFaults(const QGSChartText& prmText, const char* prmFileP) {
  for (int line : prmText.LongLines())
    Warn(prmFileP, line, "the line is longer than 1023 bytes; its rest is read as further lines");
  for (int line : prmText.BinaryLines())
    Warn(prmFileP, line, "the line holds a NUL byte: the file is no text; the line is cut there");
}

void QGSGanttData::WarnDateRange(const char* prmFileP, int prmLine, const char* prmDateP) {
  char what[QGSChartText::kLineSize + 128];
  hvsnfmt(what, sizeof what, "the date \"%s\" is outside the years %d to %d; it counts as no date",
          prmDateP, hvgetorg() + 1900, lastMomentYear());
  Warn(prmFileP, prmLine, what);
}

std::vector<std::string> QGSGanttData::FindCompanionFiles(const char* prmPathP,
                                                          const char* prmNameP,
                                                          const char* prmExtPrefixP) {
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
    if (!it->is_regular_file(kindError)) continue;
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

std::string QGSGanttData::ResolveCompanion(const char* prmPathP, const char* prmNameP,
                                           const char* prmExtP) {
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
  std::string file;         // for the warnings
  int labelCount = 0;
  int blockCount = 0;
  std::vector<int> children;  // blocks per label, from the first pass
};

namespace {

// The decimal number a line starts with; false when it has none.
bool lineNumberValue(const char* line, long* value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(line, &end, 10);
  if (end == line) return false;
  if (errno == ERANGE || v > INT_MAX || v < INT_MIN) v = v < 0 ? INT_MIN : INT_MAX;
  *value = v;
  return true;
}

// The date kind set by date line j of a block, in file order.
constexpr int kFileOrder[5] = {QGSCALCULATEDDATE, QGSPLANNEDDATE, QGSDUEDATE, QGSLEVELEDDATE,
                               QGSBACKUPDATE};

}  // namespace

bool QGSGanttData::ParseHeader(QGSChartText& prmText, bool prmBuild, std::string* prmErrorP) {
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
  if (std::sscanf(line, "%d %d %d", &codes[0], &codes[1], &codes[2]) != 3 && prmBuild) {
    Warn(FullName().c_str(), prmText.LineNumber(),
         "the line of the three chart codes is incomplete");
  }
  objectKind = codes[0];
  lineType = codes[1];
  scheduleKind = codes[2];
  if (!prmText.ReadLine(line)) {
    *prmErrorP = truncated();
    return false;
  }
  if (prmBuild) {
    std::string named = titleOf(objectKind, lineType, scheduleKind);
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

// Both passes read the records here, the first to count, the second (build)
// to fill the lists that the first sized.
bool QGSGanttData::ParseRecords(QGSChartText& prmText, ParseResult* prmResultP,
                                QGSLoadProgress* prmProgressP) {
  const bool build = prmResultP->build;
  const char* file = prmResultP->file.c_str();
  char line[QGSChartText::kLineSize] = "";
  int labelIndex = 0;
  int blockIndex = 0;
  int current = -1;  // the current line group
  std::vector<int> filled;
  if (build) filled.assign(static_cast<size_t>(labels.count), 0);
  else prmResultP->children.clear();
  bool orphanWarned = false;

  int kind = 0;
  bool haveKind = prmText.ScanInt(&kind);
  int kindLine = prmText.NumberLine();
  while (haveKind) {
    bool pending = false;
    int nextKind = 0;
    const int recordLine = kindLine;
    if (kind == 0) {
      char id[QGSChartText::kLineSize] = "";
      char code[QGSChartText::kLineSize] = "";
      char name[QGSChartText::kLineSize] = "";
      bool whole = prmText.ReadLine(id);
      int idLine = prmText.LineNumber();
      whole = prmText.ReadLine(code) && whole;
      whole = prmText.ReadLine(name) && whole;
      if (!whole && build) Warn(file, recordLine, "the file ends inside a label record");
      if (!build) {
        prmResultP->children.push_back(0);
        ++prmResultP->labelCount;
        current = static_cast<int>(prmResultP->children.size()) - 1;
      } else if (labelIndex < labels.count) {
        long value = 0;
        if (!lineNumberValue(id, &value) || value <= QGSNULADR) {
          Warn(file, idLine, "the label identifier is not above 0");
        }
        QGSGanttLabel& label = hvlstdat<QGSGanttLabel>(&labels)[labelIndex];
        label = QGSGanttLabel{};
        label.id = static_cast<int>(value);
        label.codeP = hvstrdup(code);
        label.nameP = hvstrdup(name);
        QGSGanttConnection& group = hvlstdat<QGSGanttConnection>(&connections)[labelIndex];
        group = QGSGanttConnection{};
        group.labelIndex = labelIndex;
        hvlstini<int>(&group.childIndexCollection, prmResultP->children[labelIndex]);
        current = labelIndex;
        ++labelIndex;
        ++loadCounter;
        if (prmProgressP != nullptr && labels.count > 0) {
          prmProgressP->SetProgression(static_cast<int>(static_cast<int64_t>(loadCounter) * 50 /
                                                        labels.count));
        }
      }
    } else if (kind == QGSWORKBLOCK || kind == QGSDOWNTIMEBLOCK) {
      char id[QGSChartText::kLineSize] = "";
      char code[QGSChartText::kLineSize] = "";
      bool whole = prmText.ReadLine(id);
      int idLine = prmText.LineNumber();
      whole = prmText.ReadLine(code) && whole;
      if (!whole && build) Warn(file, recordLine, "the file ends inside a block record");
      QGSGanttBlock* block = nullptr;
      // A block is known by its identifier: one that is not above 0 names
      // no block, and the block is dropped (its dates are passed over).
      long value = 0;
      const bool named = lineNumberValue(id, &value) && value > QGSNULADR;
      if (!named && build) {
        Warn(file, idLine, "the block identifier is not above 0; the block is dropped");
      }
      if (named && build && blockIndex < blocks.count) {
        block = &Block(blockIndex);
        *block = QGSGanttBlock{};
        block->kind = kind;
        block->id = static_cast<int>(value);
        block->codeP = hvstrdup(code);
        hvlstdat<int>(&sortedBlocks)[blockIndex] = blockIndex;
      }
      for (int j = 0; j < 10 && whole; ++j) {
        if (!prmText.ReadLine(line)) break;
        HVMoment moment = 0;
        if (ReadDate(line, &moment)) {
          if (dateOutOfRange && build) WarnDateRange(file, prmText.LineNumber(), line);
          if (kind == QGSWORKBLOCK && !build && dateCount < j + 1) {
            dateCount = static_cast<int16_t>(j + 1);
          }
          if (block != nullptr) {
            int from = j / 2;
            int to = kind == QGSWORKBLOCK ? from : 4;
            for (int k = from; k <= to; ++k) {
              int pair = QGSGanttBlock::PairOf(kFileOrder[k]);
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
        } else if (std::sscanf(line, "%d", &nextKind) == 1) {
          pending = true;
          kindLine = prmText.LineNumber();
          break;
        } else if (build) {
          Warn(file, prmText.LineNumber(), "neither a date nor a record kind; the line is dropped");
        }
      }
      if (!named) {
        // counted nowhere
      } else if (!build) {
        ++prmResultP->blockCount;
        if (current >= 0) ++prmResultP->children[static_cast<size_t>(current)];
      } else if (block != nullptr) {
        int32_t color = QGSGetColor(block->id, 1);
        ganttView.SetInformation(0, blockIndex, {block->id, color});
        ganttView.SetInformation(1, blockIndex, {block->id, 0x07000000});
        ganttView.SetInformation(2, blockIndex, {block->id, 0x07000000});
        if (current >= 0) {
          QGSGanttConnection& group = hvlstdat<QGSGanttConnection>(&connections)[current];
          int& at = filled[static_cast<size_t>(current)];
          if (at < group.childIndexCollection.count) {
            hvlstdat<int>(&group.childIndexCollection)[at++] = blockIndex;
          }
        } else if (!orphanWarned) {
          Warn(file, recordLine, "blocks before the first label belong to no line and are not shown");
          orphanWarned = true;
        }
        ++blockIndex;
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
    haveKind = prmText.ScanInt(&kind);
    kindLine = prmText.NumberLine();
  }
  if (!prmText.AtEnd() && build) {
    Warn(file, prmText.NextLineNumber(),
         "the line is not a record kind; the rest of the file is not read");
  }
  return true;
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
    ganttView.AddView(view, prmBlockCount);
  }
  ganttView.SetCurrentViewIndex(0);
}

// Reads the main file from its copy in memory: the first pass counts, the
// second fills the lists sized by the first. Gives 1, or 0 with an error
// among the load warnings.
int QGSGanttData::LoadMain(QGSChartText& prmText, QGSLoadProgress* prmProgressP) {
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
    return 0;
  }
  ParseRecords(prmText, &result, nullptr);

  prmText.Rewind();
  limitBegin = limitEnd = filterBegin = filterEnd = 0;
  filterLine = 0;
  ParseHeader(prmText, true, &error);
  hvlstini<QGSGanttLabel>(&labels, result.labelCount);
  hvlstini<QGSGanttConnection>(&connections, result.labelCount);
  hvlstini<QGSGanttBlock>(&blocks, result.blockCount);
  hvlstini<int>(&sortedBlocks, result.blockCount);
  CreateBuiltInViews(result.blockCount);
  result.build = true;
  ParseRecords(prmText, &result, prmProgressP);
  WarnLineFaults(prmText, full.c_str());
  dateMode = QGSCALCULATEDDATE;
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
  return 1;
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

  progress->Show(QGSGetString(550242));
  progress->SetText(QGSGetString(550241));
  loadCounter = 0;

  int result = 0;
  {
    QGSChartText text;
    std::string full = std::string(filePath) + fileName + fileExt;
    if (text.Open(full.c_str())) {
      QGSFileLocale fileLocale;
      result = LoadMain(text, progress);
      mainFileRead = result == 1;
    } else {
      CreateBuiltInViews(0);
    }
  }

  QGSUseDataLocale();
  SortBlockId();
  SortConnectionChild_1();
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
  for (const std::string& file : FindCompanionFiles(filePath, fileName, "sch")) {
    if (file.size() == std::strlen(filePath) + std::strlen(fileName) + 4) {
      LoadDelay(file.c_str());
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
    std::vector<std::string> files = FindCompanionFiles(filePath, fileName, pattern.prefix);
    loadCounter += static_cast<int>(files.size());
    int done = 0;
    for (const std::string& file : files) {
      if (pattern.links) LoadLink(file.c_str());
      else LoadViewHeader(file.c_str());
      ++done;
      if (progress->IsCancelled()) break;
      progress->SetProgression(pattern.base + done * 10 / static_cast<int>(files.size()));
    }
  }
  progress->SetProgression(100);
  progress->Hide();
  HV_RETURN(result);
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

namespace {

// A new file in the folder of final, to be renamed into place, with the
// permissions final has (or would get).
FILE* openTemporary(const std::string& final, std::string* temporary) {
  size_t slash = final.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : final.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? final : final.substr(slash + 1);
  std::string pattern = folder + ".~" + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int descriptor = mkstemp(name.data());
  if (descriptor < 0) return nullptr;
  *temporary = name.data();
  struct stat status {};
  mode_t mode;
  if (stat(final.c_str(), &status) == 0) {
    mode = status.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(descriptor, mode);
  FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    unlink(temporary->c_str());
  }
  return file;
}

// A text as a line of a chart file can hold it: the reader takes at most
// 1023 bytes a line, line end included, so a longer text would spill into
// the next line and shift every line after it. Cut at a character
// boundary.
std::string lineText(const char* text) {
  constexpr size_t kMost = QGSChartText::kLineSize - 3;
  std::string line = text != nullptr ? text : "";
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  if (line.size() <= kMost) return line;
  size_t cut = kMost;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  line.resize(cut);
  return line;
}

// Closes a written file; false when anything failed on the way.
bool closeWritten(FILE* file) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  ok = fsync(fileno(file)) == 0 && ok;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

std::vector<int> QGSGanttData::FileOrder() const {
  std::vector<int> order;
  order.reserve(static_cast<size_t>(blocks.count));
  std::vector<char> grouped(static_cast<size_t>(blocks.count), 0);
  const QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  for (int g = 0; g < connections.count; ++g) {
    const int* children = hvlstdat<int>(&groups[g].childIndexCollection);
    for (int c = 0; c < groups[g].childIndexCollection.count; ++c) {
      if (children[c] >= 0 && children[c] < blocks.count) {
        grouped[static_cast<size_t>(children[c])] = 1;
      }
    }
  }
  // Blocks of no line group stand before the first label, where reading
  // the file back finds them again.
  for (int b = 0; b < blocks.count; ++b) {
    if (grouped[static_cast<size_t>(b)] == 0) order.push_back(b);
  }
  for (int g = 0; g < connections.count; ++g) {
    const int* children = hvlstdat<int>(&groups[g].childIndexCollection);
    for (int c = 0; c < groups[g].childIndexCollection.count; ++c) {
      if (children[c] >= 0 && children[c] < blocks.count) order.push_back(children[c]);
    }
  }
  return order;
}

bool QGSGanttData::WriteMain(FILE* prmFileP, const std::vector<int>& prmOrder) {
  QGS_TRACE("QGSGanttData::WriteMain", HV_RET_BOOL);
  FILE* f = prmFileP;
  std::fprintf(f, "%s\r\n%.2f\r\n%d %d %d\r\n%s\r\n", QGSGetString(550243),
               static_cast<double>(version), objectKind, lineType, scheduleKind,
               lineText(title).c_str());
  if (scheduleDate != 0) std::fprintf(f, "#%ld\r\n", static_cast<long>(scheduleDate));
  std::fprintf(f, "%s\r\n", dateFormat);
  std::fprintf(f, "%s\r\n", hvMomentToString(filterBegin, dateFormat));
  std::fprintf(f, "%s\r\n", hvMomentToString(filterEnd, dateFormat));
  auto writeBlock = [this, f](int index) {
    const QGSGanttBlock& block = Block(index);
    std::fprintf(f, "%d\r\n%ld\r\n%s\r\n", block.kind, static_cast<long>(block.id),
                 lineText(block.codeP).c_str());
    int pairs = block.kind == QGSWORKBLOCK ? (dateCount + 1) / 2 : 1;
    if (pairs < 1) pairs = 1;
    if (pairs > 5) pairs = 5;
    for (int k = 0; k < pairs; ++k) {
      int pair = QGSGanttBlock::PairOf(kFileOrder[k]);
      std::fprintf(f, "%s\r\n", hvMomentToString(block.begin[pair], dateFormat));
      std::fprintf(f, "%s\r\n", hvMomentToString(block.end[pair], dateFormat));
    }
  };
  const QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  const QGSGanttLabel* all = hvlstdat<QGSGanttLabel>(&labels);
  // The order lists the blocks of no line group first.
  size_t grouped = 0;
  for (int g = 0; g < connections.count; ++g) {
    const int* children = hvlstdat<int>(&groups[g].childIndexCollection);
    for (int c = 0; c < groups[g].childIndexCollection.count; ++c) {
      if (children[c] >= 0 && children[c] < blocks.count) ++grouped;
    }
  }
  for (size_t i = 0; i + grouped < prmOrder.size(); ++i) writeBlock(prmOrder[i]);
  for (int g = 0; g < connections.count; ++g) {
    const QGSGanttLabel& label = all[groups[g].labelIndex];
    std::fprintf(f, "0\r\n%ld\r\n%s\r\n%s\r\n", static_cast<long>(label.id),
                 lineText(label.codeP).c_str(), lineText(label.nameP).c_str());
    const int* children = hvlstdat<int>(&groups[g].childIndexCollection);
    for (int c = 0; c < groups[g].childIndexCollection.count; ++c) {
      if (children[c] >= 0 && children[c] < blocks.count) writeBlock(children[c]);
    }
  }
  HV_RETURN(!std::ferror(f));
}

bool QGSGanttData::WriteCompanion(const std::string& prmFinal,
                                  std::vector<std::pair<std::string, std::string>>* prmFilesP,
                                  const std::function<bool(FILE*)>& prmBody) {
  std::string temporary;
  FILE* f = openTemporary(prmFinal, &temporary);
  if (f == nullptr) return false;
  prmFilesP->emplace_back(temporary, prmFinal);
  bool ok = prmBody(f);
  return closeWritten(f) && ok;
}

bool QGSGanttData::PlaceFiles(const std::vector<std::pair<std::string, std::string>>& prmFilesP) {
  // Each target that exists is kept under a second name until every file
  // is in place, so that a failure half-way can put all of them back.
  std::vector<std::string> kept(prmFilesP.size());
  std::vector<bool> placed(prmFilesP.size(), false);
  auto keep = [](const std::string& final, std::string* copy) {
    struct stat status {};
    if (lstat(final.c_str(), &status) != 0) return errno == ENOENT;
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) return false;
    std::string temporary;
    FILE* f = openTemporary(final, &temporary);
    if (f == nullptr) return false;
    std::fclose(f);
    unlink(temporary.c_str());
    if (link(final.c_str(), temporary.c_str()) != 0) {
      std::error_code error;
      if (!std::filesystem::copy_file(final, temporary, error) || error) {
        unlink(temporary.c_str());
        return false;
      }
    }
    *copy = temporary;
    return true;
  };
  size_t failed = prmFilesP.size();
  for (size_t i = 0; i < prmFilesP.size(); ++i) {
    const auto& [temporary, final] = prmFilesP[i];
    if (!keep(final, &kept[i]) || std::rename(temporary.c_str(), final.c_str()) != 0) {
      failed = i;
      break;
    }
    placed[i] = true;
  }
  if (failed == prmFilesP.size()) {
    for (const std::string& copy : kept) {
      if (!copy.empty()) unlink(copy.c_str());
    }
    return true;
  }
  for (size_t i = 0; i < prmFilesP.size(); ++i) {
    const auto& [temporary, final] = prmFilesP[i];
    if (placed[i]) {
      if (kept[i].empty()) unlink(final.c_str());
      else std::rename(kept[i].c_str(), final.c_str());
    } else {
      unlink(temporary.c_str());
      if (!kept[i].empty()) unlink(kept[i].c_str());
    }
  }
  return false;
}

int QGSGanttData::SaveAs(const char* prmLongFileNameP) {
  QGS_TRACE("QGSGanttData::SaveAs", HV_RET_INT);
  HV_PRECONDITION(prmLongFileNameP != 0);
  if (prmLongFileNameP == nullptr) HV_RETURN(0);
  QGSFileLocale fileLocale;
  std::string oldPath = filePath != nullptr ? filePath : "";
  std::string oldName = fileName != nullptr ? fileName : "";
  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  QGSSplitPath(prmLongFileNameP, drive, sizeof drive, dir, sizeof dir, name, sizeof name,
               ext, sizeof ext);
  std::string newPath = std::string(drive) + dir;
  std::string newName = name;

  // Every file is written beside its final name first; the old files stay
  // whole until all are written, so the views can be read from them.
  std::vector<std::pair<std::string, std::string>> files;  // temporary, final
  auto discard = [&files]() {
    for (const auto& file : files) unlink(file.first.c_str());
  };
  auto write = [&files](const std::string& final, const std::function<bool(FILE*)>& body) {
    return WriteCompanion(final, &files, body);
  };

  // The file views share one entry list: each is released before the views
  // are written, and the current one is loaded again afterwards.
  const int current = ganttView.GetCurrentViewIndex();
  for (int view = 3; view < ganttView.CntView(); ++view) {
    if (ganttView.IsViewAllreadyAllocated(view)) ganttView.RemoveView(view);
  }
  auto reopenCurrent = [this, current](const std::string& path, const std::string& name) {
    if (current >= 3 && current < ganttView.CntView()) {
      OpenView(path.c_str(), name.c_str(), ganttView.GetViewExt(current));
    }
  };

  // Every file lists the blocks in the order of the main file, which is the
  // order they have when the chart is read back: a second save gives the
  // same bytes.
  const std::vector<int> order = FileOrder();
  bool ok = write(newPath + newName + ext, [this, &order](FILE* f) { return WriteMain(f, order); });
  for (int view = 3; ok && view < ganttView.CntView(); ++view) {
    ok = write(newPath + newName + ganttView.GetViewExt(view), [&](FILE* f) {
      return WriteView(f, view, oldPath.c_str(), oldName.c_str(), order);
    });
  }
  ok = ok && SaveLinks(newPath, newName, &files, order);
  ok = ok && SaveDelay(newPath, newName, &files, order);
  if (!ok) {
    discard();
    reopenCurrent(oldPath, oldName);
    HV_RETURN(0);
  }
  if (!PlaceFiles(files)) {
    reopenCurrent(oldPath, oldName);
    HV_RETURN(0);
  }
  // The target's companion files that this chart does not have would join
  // it the next time it is read.
  std::vector<std::string> written;
  for (const auto& file : files) written.push_back(file.second);
  const size_t constraintSize = newPath.size() + newName.size() + 4;
  for (const char* prefix : {"V", "C", "L", "N", "sch"}) {
    for (const std::string& found : FindCompanionFiles(newPath.c_str(), newName.c_str(), prefix)) {
      if (std::strcmp(prefix, "sch") == 0 && found.size() != constraintSize) continue;
      if (std::find(written.begin(), written.end(), found) == written.end()) {
        unlink(found.c_str());
      }
    }
  }
  SplitFileName(prmLongFileNameP);
  reopenCurrent(newPath, newName);
  HV_RETURN(1);
}
