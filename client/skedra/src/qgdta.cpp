// The chart data: construction, accessors, the file locale, and writing the
// chart files. The reader of the chart files is in qgdtaread.cpp.
#include "qgdta.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "qgdtasav.h"

// ---------------------------------------------------------------------------
// QGSFileLocale
// ---------------------------------------------------------------------------

namespace {

locale_t fileLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c != static_cast<locale_t>(nullptr) ? c : LC_GLOBAL_LOCALE;
}

}  // namespace

QGSFileLocale::QGSFileLocale() : previous(uselocale(fileLocale())) {
  QGS_TRACE("QGSFileLocale::DEFAULT_CONSTRUCTOR", HV_RET_NONE);
}

QGSFileLocale::~QGSFileLocale() {
  QGS_TRACE("QGSFileLocale::DESTRUCTOR", HV_RET_NONE);
  uselocale(previous);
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
  QGS_TRACE("QGSGanttData::FreeContents", HV_RET_NONE);
  // Codes read from the file lie in the code chunks, freed below.
  QGSGanttBlock* all = hvlstdat<QGSGanttBlock>(&blocks);
  for (int i = 0; i < blocks.count; ++i) {
    if ((all[i].texts & QGSGanttBlock::kOwned) != 0) hvmemfre(all[i].textsP);
  }
  hvlstfre(&blocks);
  hvlstfre(&sortedBlocks);
  for (int i = 0; i < labels.count; ++i) hvlstdat<QGSGanttLabel>(&labels)[i].FreeTexts();
  hvlstfre(&labels);
  for (int i = 0; i < connections.count; ++i) {
    hvlstdat<QGSGanttConnection>(&connections)[i].FreeChildren();
  }
  hvlstfre(&connections);
  for (char* chunk : codeChunks) hvmemfre(chunk);
  codeChunks.clear();
  codeChunkUsed = 0;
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
  QGS_TRACE("QGSGanttData::GetLabel", HV_RET_PTR);
  HV_RETURN(&hvlstget<QGSGanttLabel>(&labels, prmIndex));
}

QGSGanttBlock* QGSGanttData::GetBlock(int prmIndex) {
  QGS_TRACE("QGSGanttData::GetBlock", HV_RET_PTR);
  HV_RETURN(&hvlstget<QGSGanttBlock>(&blocks, prmIndex));
}

QGSGanttConnection* QGSGanttData::GetConnection(int prmIndex) {
  QGS_TRACE("QGSGanttData::GetConnection", HV_RET_PTR);
  HV_RETURN(&hvlstget<QGSGanttConnection>(&connections, prmIndex));
}

QGSGanttLabel* QGSGanttData::GetConnectionLabel(int prmConnectionIndex) {
  QGS_TRACE("QGSGanttData::GetConnectionLabel", HV_RET_PTR);
  HV_RETURN(GetLabel(GetConnection(prmConnectionIndex)->GetLabelIndex()));
}

int QGSGanttData::GetDateMode() const {
  QGS_TRACE("QGSGanttData::GetDateMode", HV_RET_INT);
  HV_ASSERT(dateMode >= QGSDUEDATE && dateMode <= QGSBACKUPDATE);
  HV_RETURN(dateMode);
}

void QGSGanttData::SetDateMode(int prmDateMode) {
  QGS_TRACE("QGSGanttData::SetDateMode", HV_RET_NONE);
  HV_PRECONDITION(prmDateMode >= QGSDUEDATE && prmDateMode <= QGSBACKUPDATE);
  dateMode = prmDateMode;
}

int16_t QGSGanttData::GetDateCount() const {
  QGS_TRACE("QGSGanttData::GetDateCount", HV_RET_INT);
  HV_POSTCONDITION(dateCount >= 0);
  HV_RETURN(dateCount);
}

int QGSGanttData::GetScheduleDate() const {
  QGS_TRACE("QGSGanttData::GetScheduleDate", HV_RET_INT);
  HV_POSTCONDITION(scheduleDate >= 0);
  HV_RETURN(scheduleDate);
}

void QGSGanttData::SetScheduleDate(int prmScheduleDate) {
  QGS_TRACE("QGSGanttData::SetScheduleDate", HV_RET_NONE);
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
  ClearDayCache();
  dateReading.zeroText = hvMomentToString(0, dateFormat);
}

void QGSGanttData::GetLimitDate(HVMoment* prmBeginP, HVMoment* prmEndP) const {
  QGS_TRACE("QGSGanttData::GetLimitDate", HV_RET_NONE);
  *prmBeginP = limitBegin;
  *prmEndP = limitEnd;
}

void QGSGanttData::GetFilterDate(HVMoment* prmBeginP, HVMoment* prmEndP) const {
  QGS_TRACE("QGSGanttData::GetFilterDate", HV_RET_NONE);
  *prmBeginP = filterBegin;
  *prmEndP = filterEnd;
}

const char* QGSGanttData::GetLoadWarning(int prmIndex) const {
  QGS_TRACE("QGSGanttData::GetLoadWarning", HV_RET_TEXT);
  if (prmIndex < 0 || prmIndex >= loadWarnings.count) HV_RETURN("");
  const QGSInfoRow& row = hvvecdat<QGSInfoRow>(&loadWarnings)[prmIndex];
  if (row.cells.count == 0) HV_RETURN("");
  const char* text = hvvecdat<QGSInfoCell>(&row.cells)[0].text;
  HV_RETURN(text != nullptr ? text : "");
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
    hvsnfmt(text, sizeof text, "%s",
            QGSGetFormat(550548, "", "Further warnings are left out."));
  }
  QGSAddInfo(15, 1, loadWarnings.count + 1, text, &loadWarnings);
}

std::string QGSGanttData::FullName() const {
  QGS_TRACE("QGSGanttData::FullName", HV_RET_NONE);
  return std::string(filePath != nullptr ? filePath : "") + (fileName != nullptr ? fileName : "") +
         (fileExt != nullptr ? fileExt : "");
}

const char* QGSGanttData::NumberBeyond() {
  return QGSGetFormat(550580, "", "a number is beyond 32 bits; the line is passed over");
}

const char* QGSGanttData::ChangedText() {
  return QGSGetFormat(550641, "", "it changed since the chart was opened");
}

void QGSGanttData::Warn(const char* prmFileP, int prmLine, const char* prmWhatP) {
  QGS_TRACE("QGSGanttData::Warn", HV_RET_NONE);
  if (loadWarnings.count >= QGSMAXLOADWARNINGS) return;
  // The warning may be a text of the same fetcher as its frame: it is kept
  // before the frame is taken.
  const std::string what = prmWhatP != nullptr ? prmWhatP : "";
  PutLineError(QGSGetFormat(550545, "s,d,s", "File: %s at line %5d: Warning: %s"),
               prmFileP != nullptr ? prmFileP : "", prmLine, what.c_str());
}

int QGSGanttData::GetSortedBlockIndex(int prmPosition) const {
  QGS_TRACE("QGSGanttData::GetSortedBlockIndex", HV_RET_INT);
  if (prmPosition < 0 || prmPosition >= sortedBlocks.count) HV_RETURN(-1);
  HV_RETURN(SortedEntry(prmPosition));
}

void QGSGanttData::ReplaceSequenceKey(int prmOldKey, int prmNewKey) {
  QGS_TRACE("QGSGanttData::ReplaceSequenceKey", HV_RET_NONE);
  for (int i = 0; i < blocks.count; ++i) {
    if (Block(i).sequenceKey == prmOldKey) Block(i).sequenceKey = prmNewKey;
  }
}

std::string QGSGanttData::TitleOf(int objectKind, int lineType, int scheduleKind) {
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

long QGSGanttData::BuiltInViewMessage(int prmView) {
  static const long kMessages[3] = {550209, 550183, 550195};
  return prmView >= 0 && prmView < 3 ? kMessages[prmView] : 0;
}

void QGSGanttData::ChangeLanguage() {
  QGS_TRACE("QGSGanttData::ChangeLanguage", HV_RET_NONE);
  std::string newTitle = TitleOf(objectKind, lineType, scheduleKind);
  if (!newTitle.empty()) SetTitle(newTitle.c_str());
  // The built-in views are named from the message files at load: named
  // again in the new language. The views of files are named by their data
  // type where it has a name.
  for (int view = 0; view < 3 && view < ganttView.CntView(); ++view)
    ganttView.SetViewName(view, QGSGetString(BuiltInViewMessage(view)));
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
// Writing
// ---------------------------------------------------------------------------

namespace {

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

}  // namespace

std::vector<int> QGSGanttData::FileOrder() const {
  QGS_TRACE("QGSGanttData::FileOrder", HV_RET_NONE);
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
                 lineText(block.Code()).c_str());
    int pairs = block.kind == QGSWORKBLOCK ? (dateCount + 1) / 2 : 1;
    if (pairs < 1) pairs = 1;
    if (pairs > 5) pairs = 5;
    for (int k = 0; k < pairs; ++k) {
      int pair = QGSGanttBlock::PairIndex(kFileOrder[k]);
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
  QGS_TRACE("QGSGanttData::WriteCompanion", HV_RET_BOOL);
  if (savingSet == nullptr) HV_RETURN(false);
  std::string staged;
  FILE* f = savingSet->Create(prmFinal, &staged);
  if (f == nullptr) HV_RETURN(false);
  prmFilesP->emplace_back(staged, prmFinal);
  const bool ok = prmBody(f);
  HV_RETURN(savingSet->Close(f, ok));
}

std::vector<std::string> QGSGanttData::SaveNames(const std::string& prmPathP,
                                                 const std::string& prmNameP,
                                                 const std::string& prmExtP) const {
  QGS_TRACE("QGSGanttData::SaveNames", HV_RET_NONE);
  std::vector<std::string> names{prmPathP + prmNameP + prmExtP};
  for (int view = 3; view < ganttView.CntView(); ++view)
    names.push_back(prmPathP + prmNameP + ganttView.GetViewExt(view));
  for (int g = 0; g < ganttLink.CntGroup(); ++g)
    names.push_back(prmPathP + prmNameP + ganttLink.GetGroupExt(g));
  if (delay != nullptr && delay->CntDelay_2() != 0)
    names.push_back(ResolveCompanion(prmPathP.c_str(), prmNameP.c_str(), ".sch"));
  HV_RETURN(names);
}

namespace {

std::string EntryOf(const std::string& prmPath) {
  const size_t slash = prmPath.find_last_of('/');
  return slash == std::string::npos ? prmPath : prmPath.substr(slash + 1);
}

bool Among(const std::vector<std::string>& prmList, const std::string& prmEntry) {
  return std::find(prmList.begin(), prmList.end(), prmEntry) != prmList.end();
}

// A save's target path taken apart: its folder (with the final separator),
// the chart's name and the main file's extension.
struct SaveTarget {
  std::string path;
  std::string name;
  std::string ext;
};

SaveTarget SplitTarget(const char* prmLongFileNameP) {
  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  QGSSplitPath(prmLongFileNameP, drive, sizeof drive, dir, sizeof dir, name, sizeof name,
               ext, sizeof ext);
  return {std::string(drive) + dir, name, ext};
}

// A folder as a box names it: without its final separator ("/" stays),
// "." for the current one.
std::string FolderName(const std::string& prmPath) {
  if (prmPath.empty()) return ".";
  if (prmPath.size() > 1 && prmPath.back() == '/') return prmPath.substr(0, prmPath.size() - 1);
  return prmPath;
}

}  // namespace

// Whether the folder and name are the chart's own: the same name exactly,
// in the same folder.
bool QGSGanttData::IsOwnName(const std::string& prmPathP, const std::string& prmNameP) const {
  QGS_TRACE("QGSGanttData::IsOwnName", HV_RET_BOOL);
  if (fileName == nullptr || std::strcmp(fileName, prmNameP.c_str()) != 0) HV_RETURN(false);
  namespace fs = std::filesystem;
  const char* own = filePath != nullptr && filePath[0] != '\0' ? filePath : ".";
  std::error_code error;
  HV_RETURN(fs::equivalent(fs::path(own), fs::path(prmPathP.empty() ? "." : prmPathP), error));
}

std::vector<std::string> QGSGanttData::CompanionsKeptBySave(const char* prmLongFileNameP) const {
  QGS_TRACE("QGSGanttData::CompanionsKeptBySave", HV_RET_NONE);
  std::vector<std::string> kept;
  if (prmLongFileNameP == nullptr) HV_RETURN(kept);
  const auto [path, name, ext] = SplitTarget(prmLongFileNameP);
  const bool itself = IsOwnName(path, name);
  // A file the save writes is never left: it is replaced, or it stops the
  // save (FilesBlockingSave).
  std::vector<std::string> written;
  for (const std::string& final : SaveNames(path, name, ext)) written.push_back(EntryOf(final));
  const std::vector<std::string> unreadable = QGSChartFileSet::Unreadable(path, name);
  for (const std::string& entry : QGSChartFileSet::CompanionEntries(path, name)) {
    if (Among(written, entry)) continue;
    if (Among(unreadable, entry) || (itself && Among(unreadCompanions, entry)))
      kept.push_back(entry);
  }
  HV_RETURN(kept);
}

std::vector<std::string> QGSGanttData::FilesBlockingSave(const char* prmLongFileNameP) const {
  QGS_TRACE("QGSGanttData::FilesBlockingSave", HV_RET_NONE);
  std::vector<std::string> blocking;
  if (prmLongFileNameP == nullptr) HV_RETURN(blocking);
  const auto [path, name, ext] = SplitTarget(prmLongFileNameP);
  // The save makes its files in the folder: a folder it may not read,
  // write or enter stops it, and nothing else is tried there.
  const std::string folder = FolderName(path);
  struct stat status {};
  int error = 0;
  if (stat(folder.c_str(), &status) != 0) error = errno == ENOENT ? 0 : errno;
  else if (!S_ISDIR(status.st_mode)) error = ENOTDIR;
  else if (faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) error = errno;
  if (error != 0) {
    blocking.push_back(
        std::string(QGSGetFormat(550642, "", "The save cannot make its files in this folder:")) +
        "\n" + QGSNamedReason(folder, std::strerror(error)));
    HV_RETURN(blocking);
  }
  // Its hidden folder is named after the chart: a name whose hidden
  // folder the folder cannot hold leaves the save no way to be all or
  // nothing, and nothing else is tried.
  const std::string hidden = QGSChartFileSet::StagingName(name);
  const long longest = static_cast<long>(QGSChartFileSet::NameLimit(folder));
  if (static_cast<long>(hidden.size()) > longest) {
    char text[1024];
    hvsnfmt(text, sizeof text,
            QGSGetFormat(550662, "ld,ld",
                         "This name is too long to be saved safely: in this folder a chart's "
                         "name has at most %ld bytes, and this one has %ld."),
            longest - static_cast<long>(hidden.size() - name.size()),
            static_cast<long>(name.size()));
    blocking.push_back(text);
    HV_RETURN(blocking);
  }
  // What stands at that name and is no folder (a file, a link, even to a
  // folder) is never taken for it.
  if (lstat((path + hidden).c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
    blocking.push_back(QGSNamedReason(
        hidden, QGSGetFormat(550643, "",
                             "it stands where the save makes its hidden folder, and it is no "
                             "folder")));
  const bool itself = IsOwnName(path, name);
  for (const std::string& final : SaveNames(path, name, ext)) {
    const std::string entry = EntryOf(final);
    std::string why = QGSChartFileSet::Obstacle(final);
    // A file of the chart that it never read holds what no other file
    // holds: the save does not write over it.
    if (why.empty() && itself && Among(unreadCompanions, entry))
      why = QGSGetFormat(550611, "",
                         "it could not be read when the chart was opened, and the save would "
                         "replace it");
    if (!why.empty()) blocking.push_back(QGSNamedReason(entry, why));
  }
  HV_RETURN(blocking);
}

std::vector<std::string> QGSGanttData::FilesChangedSinceRead() const {
  QGS_TRACE("QGSGanttData::FilesChangedSinceRead", HV_RET_NONE);
  std::vector<std::string> changed;
  const std::string path = filePath != nullptr ? filePath : "";
  const std::string name = fileName != nullptr ? fileName : "";
  // An entry the chart left unread is left by the save too, whatever
  // stands there by then.
  auto differs = [this, &path](const std::string& prmEntry) {
    const auto read = filesRead.find(prmEntry);
    if (read == filesRead.end()) return true;  // added since
    return read->second.read && !(QGSFileIdentity::At(path + prmEntry) == read->second.identity);
  };
  std::vector<std::string> there{name + (fileExt != nullptr ? fileExt : "")};
  for (const std::string& entry : QGSChartFileSet::CompanionEntries(path, name))
    there.push_back(entry);
  for (const std::string& entry : there)
    if (differs(entry)) changed.push_back(entry);
  // Those gone since.
  for (const auto& [entry, read] : filesRead)
    if (read.read && !Among(there, entry)) changed.push_back(entry);
  HV_RETURN(changed);
}

std::vector<std::string> QGSGanttData::ViewsChangedSinceRead() const {
  QGS_TRACE("QGSGanttData::ViewsChangedSinceRead", HV_RET_NONE);
  std::vector<std::string> changed;
  const std::string ownPath = filePath != nullptr ? filePath : "";
  const std::string ownName = fileName != nullptr ? fileName : "";
  for (int view = 3; view < ganttView.CntView(); ++view) {
    if (ganttView.GetViewSize(view) == 0) continue;
    const std::string entry = ownName + ganttView.GetViewExt(view);
    const auto read = filesRead.find(entry);
    if (read != filesRead.end() && read->second.read &&
        QGSFileIdentity::At(ownPath + entry) == read->second.identity)
      continue;
    changed.push_back(entry);
  }
  HV_RETURN(changed);
}

std::string QGSGanttData::ChangedSinceRead(const char* prmLongFileNameP) const {
  QGS_TRACE("QGSGanttData::ChangedSinceRead", HV_RET_NONE);
  std::string text;
  if (prmLongFileNameP == nullptr) HV_RETURN(text);
  const auto [path, name, ext] = SplitTarget(prmLongFileNameP);
  // Under any name, the views the chart holds are read again from their
  // files at the save.
  const std::vector<std::string> views = ViewsChangedSinceRead();
  if (IsOwnName(path, name)) {
    const std::vector<std::string> changed = FilesChangedSinceRead();
    if (changed.empty()) HV_RETURN(text);
    // A save under another name goes through only when no view it reads
    // again changed: the box offers it only then.
    text = views.empty()
               ? QGSGetFormat(550640, "",
                              "These files of the chart changed since it was opened, and saving "
                              "would replace them: open the chart again, or save it under another "
                              "name.")
               : QGSGetFormat(550661, "",
                              "These files of the chart changed since it was opened, and saving "
                              "would replace them: open the chart again. A view among them is read "
                              "again from its file at every save, so the chart cannot be saved "
                              "under another name either.");
    for (const std::string& entry : changed) text += "\n" + entry;
    HV_RETURN(text);
  }
  // Under another name, only those views matter. Each is named with its
  // folder (it is none of the target's files), and with what stands there
  // now when it cannot be read at all.
  const std::string ownPath = filePath != nullptr ? filePath : "";
  for (const std::string& entry : views) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(ownPath + entry, error);
    std::string why = QGSChartFileSet::Obstacle(ownPath + entry);
    struct stat status {};
    if (why.empty() && lstat((ownPath + entry).c_str(), &status) != 0) why = std::strerror(errno);
    if (why.empty()) why = ChangedText();
    text += (text.empty() ? "" : "\n") +
            QGSNamedReason(error ? ownPath + entry : full.lexically_normal().string(), why);
  }
  HV_RETURN(text);
}

int QGSGanttData::SaveAs(const char* prmLongFileNameP) {
  QGS_TRACE("QGSGanttData::SaveAs", HV_RET_INT);
  HV_PRECONDITION(prmLongFileNameP != 0);
  saveFailure.clear();
  saveChangedChart = false;
  if (prmLongFileNameP == nullptr) HV_RETURN(0);
  QGSFileLocale fileLocale;
  std::string oldPath = filePath != nullptr ? filePath : "";
  std::string oldName = fileName != nullptr ? fileName : "";
  const auto [newPath, newName, ext] = SplitTarget(prmLongFileNameP);
  // What stands in the way of a file of the new set stops the save before
  // anything changes.
  const std::vector<std::string> blocking = FilesBlockingSave(prmLongFileNameP);
  if (!blocking.empty()) {
    for (const std::string& line : blocking)
      saveFailure += (saveFailure.empty() ? "" : "\n") + line;
    HV_RETURN(0);
  }
  // Nor does a save write over what the chart did not read.
  saveFailure = ChangedSinceRead(prmLongFileNameP);
  if (!saveFailure.empty()) HV_RETURN(0);

  // Every file is written into the save's own folder first; the old files
  // stay whole until all are written, so the views can be read from them,
  // and the whole set then takes the place of the old one.
  QGSChartFileSet set(newPath, newName, ext);
  const bool begun = set.Begin();
  recoveryNotice = QGSRecoveryNotice(set.Recovered());
  if (!begun) {
    saveFailure = set.Reason();
    HV_RETURN(0);
  }
  // What the chart never read of the target stays: no file holds it but
  // its own.
  const std::vector<std::string> leave = CompanionsKeptBySave(prmLongFileNameP);
  std::vector<std::pair<std::string, std::string>> files;  // staged, final
  auto write = [this, &files](const std::string& final, const std::function<bool(FILE*)>& body) {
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
  savingSet = &set;
  bool ok = write(newPath + newName + ext, [this, &order](FILE* f) { return WriteMain(f, order); });
  for (int view = 3; ok && view < ganttView.CntView(); ++view) {
    ok = write(newPath + newName + ganttView.GetViewExt(view), [&](FILE* f) {
      return WriteView(f, view, oldPath.c_str(), oldName.c_str(), order);
    });
  }
  ok = ok && SaveLinks(newPath, newName, &files, order);
  ok = ok && SaveDelay(newPath, newName, &files, order);
  savingSet = nullptr;
  // What was written since the check above stops the save as well, at the
  // last moment before the files are put in place.
  if (ok) {
    saveFailure = ChangedSinceRead(prmLongFileNameP);
    ok = saveFailure.empty();
  }
  // The new files as they were made: the chart knows them so after the save.
  std::vector<std::pair<std::string, QGSFileIdentity>> made;
  for (const auto& [staged, final] : files)
    made.emplace_back(EntryOf(final), QGSFileIdentity::At(staged));
  // Onto the chart's own name, every file the save replaces or removes must
  // still be the one read, up to the moment it is moved.
  const bool ontoItself = IsOwnName(newPath, newName);
  std::map<std::string, QGSFileIdentity> read;
  if (ontoItself)
    for (const auto& [entry, file] : filesRead)
      if (file.read) read[entry] = file.identity;
  if (!ok || !set.Commit(files, leave, ontoItself ? &read : nullptr)) {
    // A view file that could not be read again said why itself. A save
    // onto the chart that stopped with the chart as it was, for files
    // written since they were read, names them as before the question.
    saveChangedChart = set.Left().ChangedChart();
    if (saveFailure.empty() && ok && ontoItself &&
        set.Left().outcome == QGSChartFileSet::Recovery::Outcome::kNone)
      saveFailure = ChangedSinceRead(prmLongFileNameP);
    if (saveFailure.empty()) saveFailure = set.Reason();
    reopenCurrent(oldPath, oldName);
    HV_RETURN(0);
  }
  SplitFileName(prmLongFileNameP);
  unreadCompanions = leave;
  filesRead.clear();
  for (const auto& [entry, identity] : made) {
    // A new file put in place is the file made, unless the set put a copy.
    const QGSFileIdentity placed = QGSFileIdentity::At(newPath + entry);
    const bool moved = placed.device == identity.device && placed.inode == identity.inode;
    filesRead[entry] = {moved ? identity : placed, true};
  }
  for (const std::string& entry : leave) filesRead[entry] = {{}, false};
  reopenCurrent(newPath, newName);
  HV_RETURN(1);
}
