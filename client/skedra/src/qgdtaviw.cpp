// Views of a chart and the view files.
#include "qgdtaviw.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qgdta.h"
#include "qgdtasav.h"
#include "qglibutl.h"

namespace {

// Text that QGS_CHECK_TEXT reports when a view id is outside the header list; it is shared by
// every method that goes through ValidView.
constexpr const char* kViewsText = "precondition=> prmViewId < ((viewHeaderV).lls)";
constexpr const char* kEntryText = "precondition=> prmIndex < ((*viewVP).lls)";

// Builds a heap-held entry list of count entries, reset to QGSCLEAREDENTRY unless clear is false.
// The list belongs to the header that takes it and is freed by RemoveView (hvlstfre, then
// hvmemfre) only while that header's state is 1.
HVList* newEntryList(int count, bool clear = true) {
  HVList* list = static_cast<HVList*>(hvmemclc(nullptr, sizeof(HVList)));
  hvlstini<QGSGanttViewEntry>(list, count);
  if (clear) {
    for (int i = 0; i < list->count; ++i) hvlstdat<QGSGanttViewEntry>(list)[i] = QGSCLEAREDENTRY;
  }
  return list;
}

// Resets every entry in place and keeps the count, so a list that is reused keeps its size but
// holds no values.
void clearEntries(HVList* list) {
  for (int i = 0; i < list->count; ++i) hvlstdat<QGSGanttViewEntry>(list)[i] = QGSCLEAREDENTRY;
}

}  // namespace

// ---------------------------------------------------------------------------
// QGSGanttView
// ---------------------------------------------------------------------------

QGSGanttView::QGSGanttView() { QGS_TRACE("QGSGanttView::DEFAULT_CONSTRUCTOR", HV_RET_NONE); }

// Each header's view is removed before the header list is freed, so owned lists are released
// first. The shared list is freed last because any header may still point at it.
QGSGanttView::~QGSGanttView() {
  QGS_TRACE("QGSGanttView::DESTRUCTOR", HV_RET_NONE);
  for (int i = 0; i < viewHeaderV.count; ++i) {
    RemoveView(i);
    QGSGanttViewHeader& header = Header(i);
    hvmemfre(header.viewNameP);
    hvmemfre(header.viewExtP);
  }
  hvlstfre(&viewHeaderV);
  hvlstfre(&sharedV);
}

// No bounds check here: callers test ValidView first, and an id outside the list would index past
// it.
QGSGanttView::QGSGanttViewHeader& QGSGanttView::Header(int prmViewId) {
  QGS_TRACE("QGSGanttView::Header", HV_RET_NONE);
  return hvlstdat<QGSGanttViewHeader>(&viewHeaderV)[prmViewId];
}

const QGSGanttView::QGSGanttViewHeader& QGSGanttView::Header(int prmViewId) const {
  QGS_TRACE("QGSGanttView::Header", HV_RET_NONE);
  return hvlstdat<QGSGanttViewHeader>(&viewHeaderV)[prmViewId];
}

// A failed check is reported and also returned, so callers return quietly instead of stopping.
bool QGSGanttView::ValidView(int prmViewId) const {
  QGS_TRACE("QGSGanttView::ValidView", HV_RET_BOOL);
  bool valid = prmViewId >= 0 && prmViewId < viewHeaderV.count;
  QGS_CHECK_TEXT(valid, kViewsText);
  HV_RETURN(valid);
}

// A header with no list yet counts as invalid, so value reads and writes on a view that was never
// loaded do nothing.
bool QGSGanttView::ValidEntry(const QGSGanttViewHeader& prmHeader, int prmIndex) const {
  QGS_TRACE("QGSGanttView::ValidEntry", HV_RET_BOOL);
  bool valid = prmHeader.viewVP != nullptr && prmIndex >= 0 && prmIndex < prmHeader.viewVP->count;
  QGS_CHECK_TEXT(valid, kEntryText);
  HV_RETURN(valid);
}

// Appends a value-initialised header and returns its index, which is the old count: with two
// headers, the new one is 2.
int QGSGanttView::AddViewHeader() {
  QGS_TRACE("QGSGanttView::AddViewHeader", HV_RET_INT);
  int oldLength = viewHeaderV.count;
  hvlstapp(&viewHeaderV, QGSGanttViewHeader{});
  QGS_CHECK_TEXT(viewHeaderV.count == oldLength + 1,
                 "postcondition=> ((viewHeaderV).lls) == (oldLength + 1)");
  HV_RETURN(oldLength);
}

// The view gets a list of its own (state 1). A view that already has a list is left as it is, so
// that list is never orphaned.
void QGSGanttView::AddView(int prmViewId, int prmCount, bool prmClear) {
  QGS_TRACE("QGSGanttView::AddView", HV_RET_NONE);
  if (!ValidView(prmViewId)) return;
  QGSGanttViewHeader& header = Header(prmViewId);
  HV_PRECONDITION(header.viewVP == 0);
  if (header.viewVP != nullptr) return;
  header.viewVP = newEntryList(prmCount, prmClear);
  header.state = 1;
}

// The view borrows the shared list (state 0) instead of owning one. The shared list grows to
// prmCount but never shrinks: with 100 entries, a request for 80 asserts and leaves the view
// unset, while 120 resizes it. Clearing it also empties what any other header still pointing at it
// sees.
void QGSGanttView::SetDynamicView(int prmViewId, int prmCount) {
  QGS_TRACE("QGSGanttView::SetDynamicView", HV_RET_NONE);
  if (!ValidView(prmViewId)) return;
  QGSGanttViewHeader& header = Header(prmViewId);
  HV_PRECONDITION(header.viewVP == 0);
  if (header.viewVP != nullptr) return;
  if (sharedV.count > prmCount) {
    HV_DEFAULT_ASSERT();
    return;
  }
  if (sharedV.count < prmCount) hvlstrsz<QGSGanttViewEntry>(&sharedV, prmCount);
  clearEntries(&sharedV);
  header.viewVP = &sharedV;
  header.state = 0;
}

// An owned list is freed. The shared list is only cleared, because other headers may use it. An
// unknown state is reported, but the pointer is still dropped.
void QGSGanttView::RemoveView(int prmViewId) {
  QGS_TRACE("QGSGanttView::RemoveView", HV_RET_NONE);
  if (!ValidView(prmViewId)) return;
  QGSGanttViewHeader& header = Header(prmViewId);
  if (header.viewVP == nullptr) return;
  if (header.state == 1) {
    hvlstfre(header.viewVP);
    hvmemfre(header.viewVP);
  } else if (header.state == 0) {
    clearEntries(&sharedV);
  } else {
    HV_DEFAULT_ASSERT();
  }
  header.viewVP = nullptr;
}

// Writes nothing when the view or the index is invalid; the checks report the fault.
void QGSGanttView::SetInformation(int prmViewId, int prmIndex, const QGSGanttViewEntry& prmEntry) {
  QGS_TRACE("QGSGanttView::SetInformation", HV_RET_NONE);
  if (!ValidView(prmViewId) || !ValidEntry(Header(prmViewId), prmIndex)) return;
  hvlstdat<QGSGanttViewEntry>(Header(prmViewId).viewVP)[prmIndex] = prmEntry;
}

// An invalid view or index yields QGSCLEAREDENTRY, so GetValue, GetViewValue and GetViewColor all
// fall back to the cleared entry's fields.
QGSGanttViewEntry QGSGanttView::GetInformation(int prmViewId, int prmIndex) const {
  QGS_TRACE("QGSGanttView::GetInformation", HV_RET_NONE);
  if (!ValidView(prmViewId) || !ValidEntry(Header(prmViewId), prmIndex)) return QGSCLEAREDENTRY;
  return hvlstdat<QGSGanttViewEntry>(Header(prmViewId).viewVP)[prmIndex];
}

void QGSGanttView::SetValue(int prmViewId, int prmIndex, int32_t prmValue) {
  QGS_TRACE("QGSGanttView::SetValue", HV_RET_NONE);
  if (!ValidView(prmViewId) || !ValidEntry(Header(prmViewId), prmIndex)) return;
  hvlstdat<QGSGanttViewEntry>(Header(prmViewId).viewVP)[prmIndex].value = prmValue;
}

void QGSGanttView::SetColor(int prmViewId, int prmIndex, int32_t prmColor) {
  QGS_TRACE("QGSGanttView::SetColor", HV_RET_NONE);
  if (!ValidView(prmViewId) || !ValidEntry(Header(prmViewId), prmIndex)) return;
  hvlstdat<QGSGanttViewEntry>(Header(prmViewId).viewVP)[prmIndex].color = prmColor;
}

int32_t QGSGanttView::GetValue(int prmViewId, int prmIndex) const {
  QGS_TRACE("QGSGanttView::GetValue", HV_RET_INT);
  HV_RETURN(GetInformation(prmViewId, prmIndex).value);
}

// Zero both for an invalid id and for a view whose values are not loaded.
int QGSGanttView::CntEntry(int prmViewId) const {
  QGS_TRACE("QGSGanttView::CntEntry", HV_RET_INT);
  if (!ValidView(prmViewId)) HV_RETURN(0);
  const QGSGanttViewHeader& header = Header(prmViewId);
  HV_RETURN(header.viewVP != nullptr ? header.viewVP->count : 0);
}

void QGSGanttView::SetViewName(int prmViewId, const char* prmViewNameP) {
  QGS_TRACE("QGSGanttView::SetViewName", HV_RET_NONE);
  HV_PRECONDITION(prmViewNameP != 0);
  if (!ValidView(prmViewId) || prmViewNameP == nullptr) return;
  // The copy is made before the old name is freed, so passing the header's own current name still
  // works.
  char* copy = hvstrdup(prmViewNameP);
  hvmemfre(Header(prmViewId).viewNameP);
  Header(prmViewId).viewNameP = copy;
}

void QGSGanttView::SetViewExt(int prmViewIndex, const char* prmViewExtP) {
  QGS_TRACE("QGSGanttView::SetViewExt", HV_RET_NONE);
  HV_PRECONDITION(prmViewExtP != 0);
  // Checked inline rather than through ValidView, with its own check text.
  bool valid = prmViewIndex >= 0 && prmViewIndex < viewHeaderV.count;
  QGS_CHECK_TEXT(valid, "precondition=> prmViewIndex < ((viewHeaderV).lls)");
  if (!valid || prmViewExtP == nullptr) return;
  char* copy = hvstrdup(prmViewExtP);
  hvmemfre(Header(prmViewIndex).viewExtP);
  Header(prmViewIndex).viewExtP = copy;
}

void QGSGanttView::SetViewType(int prmViewId, int prmType) {
  QGS_TRACE("QGSGanttView::SetViewType", HV_RET_NONE);
  if (ValidView(prmViewId)) Header(prmViewId).viewType = prmType;
}

void QGSGanttView::SetViewDataType(int prmViewId, int prmDataType) {
  QGS_TRACE("QGSGanttView::SetViewDataType", HV_RET_NONE);
  if (ValidView(prmViewId)) Header(prmViewId).dataType = prmDataType;
}

void QGSGanttView::SetViewSize(int prmViewId, int prmSize) {
  QGS_TRACE("QGSGanttView::SetViewSize", HV_RET_NONE);
  if (ValidView(prmViewId)) Header(prmViewId).size = prmSize;
}

const char* QGSGanttView::GetViewName(int prmViewId) const {
  QGS_TRACE("QGSGanttView::GetViewName", HV_RET_TEXT);
  // An invalid id or an unset name both give "", so callers can print the result directly.
  if (!ValidView(prmViewId)) HV_RETURN("");
  const char* viewNameP = Header(prmViewId).viewNameP;
  HV_POSTCONDITION(viewNameP != 0);
  HV_RETURN(viewNameP != nullptr ? viewNameP : "");
}

const char* QGSGanttView::GetViewExt(int prmViewId) const {
  QGS_TRACE("QGSGanttView::GetViewExt", HV_RET_TEXT);
  if (!ValidView(prmViewId)) HV_RETURN("");
  const char* viewExtP = Header(prmViewId).viewExtP;
  HV_POSTCONDITION(viewExtP != 0);
  HV_RETURN(viewExtP != nullptr ? viewExtP : "");
}

int QGSGanttView::GetViewType(int prmViewId) const {
  QGS_TRACE("QGSGanttView::GetViewType", HV_RET_INT);
  HV_RETURN(ValidView(prmViewId) ? Header(prmViewId).viewType : 0);
}

int QGSGanttView::GetViewDataType(int prmViewId) const {
  QGS_TRACE("QGSGanttView::GetViewDataType", HV_RET_INT);
  HV_RETURN(ValidView(prmViewId) ? Header(prmViewId).dataType : 0);
}

int QGSGanttView::GetViewSize(int prmViewId) const {
  QGS_TRACE("QGSGanttView::GetViewSize", HV_RET_INT);
  HV_RETURN(ValidView(prmViewId) ? Header(prmViewId).size : 0);
}

void QGSGanttView::SetCurrentViewIndex(int prmCurrentViewIndex) {
  QGS_TRACE("QGSGanttView::SetCurrentViewIndex", HV_RET_NONE);
  // Only the upper bound is checked. A negative index is stored, and GetViewValue and GetViewColor
  // then treat it as no current view.
  bool valid = prmCurrentViewIndex < viewHeaderV.count;
  QGS_CHECK_TEXT(valid, "precondition=> prmCurrentViewIndex < ((viewHeaderV).lls)");
  if (valid) currentViewIndex = prmCurrentViewIndex;
}

bool QGSGanttView::IsViewAllreadyAllocated(int prmViewId) const {
  QGS_TRACE("QGSGanttView::IsViewAllreadyAllocated", HV_RET_BOOL);
  HV_RETURN(ValidView(prmViewId) && Header(prmViewId).viewVP != nullptr);
}

bool QGSGanttView::IsCustomView(int prmViewId) const {
  QGS_TRACE("QGSGanttView::IsCustomView", HV_RET_BOOL);
  if (!ValidView(prmViewId)) HV_RETURN(false);
  const char* ext = Header(prmViewId).viewExtP;
  // Custom means an extension that starts with a dot followed by C in either case, e.g. ".C01" or
  // ".cx".
  HV_RETURN(ext != nullptr && ext[0] == '.' && (ext[1] == 'C' || ext[1] == 'c'));
}

// ---------------------------------------------------------------------------
// View files
// ---------------------------------------------------------------------------

void QGSGanttData::GetViewTypeName(int prmDataType, char** prmTextP) {
  QGS_TRACE("QGSGanttData::GetViewTypeName", HV_RET_NONE);
  long message = 0;
  // Data types 5, 6 and 7 share one message. Any unlisted type, or a message with no text, leaves
  // *prmTextP as it was.
  switch (prmDataType) {
    case 0: message = 550202; break;
    case 1: message = 550176; break;
    case 2: message = 550177; break;
    case 3: message = 550270; break;
    case 4: message = 550272; break;
    case 5:
    case 6:
    case 7: message = 550326; break;
    case 10: message = 550279; break;
    default: return;
  }
  const char* text = QGSGetString(message);
  if (text == nullptr || text[0] == '\0') return;
  char* copy = hvstrdup(text);
  // The caller's string is replaced and freed with hvmemfre, so it must come from the hv allocator
  // or be null.
  hvmemfre(*prmTextP);
  *prmTextP = copy;
}

bool QGSGanttData::ReadViewTypes(const char* prmLineP, int* prmViewTypeP, int* prmDataTypeP,
                                 const char* prmFileP, int prmLine) {
  QGS_TRACE("QGSGanttData::ReadViewTypes", HV_RET_BOOL);
  // Read as "%d %d" reads them; a number beyond 32 bits is named (when a
  // file is given) and counts as 0 for the view type, as none for the data
  // type.
  *prmViewTypeP = 0;
  *prmDataTypeP = -1;
  // Examples: "2 5" gives type 2, data 5 and true; "2" gives type 2, data -1 and true; "x" gives
  // false with a warning; a first number beyond range gives type 0 and false, though the data type
  // is still read.
  const char* const end = prmLineP + std::strlen(prmLineP);
  const QGSChartText::NumberRead type = QGSChartText::ReadNumber(prmLineP, end);
  // Room for a number as long as a whole line plus the message text around it.
  char what[QGSChartText::kLineSize + 128];
  if (type.kind == QGSChartText::Number::kNone) {
    if (prmFileP != nullptr) {
      Warn(prmFileP, prmLine, QGSGetFormat(550595, "", "the view type line is no number"));
    }
    HV_RETURN(false);
  }
  if (type.kind == QGSChartText::Number::kValue) {
    *prmViewTypeP = type.value;
  } else if (prmFileP != nullptr) {
    hvsnfmt(what, sizeof what,
            QGSGetFormat(550596, "s",
                         "the view type %s is beyond the range of types; it counts as 0"),
            type.Text().c_str());
    Warn(prmFileP, prmLine, what);
  }
  const QGSChartText::NumberRead data = QGSChartText::ReadNumber(type.end, end);
  if (data.kind == QGSChartText::Number::kValue) {
    *prmDataTypeP = data.value;
  } else if (data.kind == QGSChartText::Number::kBeyond && prmFileP != nullptr) {
    hvsnfmt(what, sizeof what,
            QGSGetFormat(550597, "s",
                         "the data type %s is beyond the range of types; it counts as none"),
            data.Text().c_str());
    Warn(prmFileP, prmLine, what);
  }
  HV_RETURN(type.kind == QGSChartText::Number::kValue);
}

int QGSGanttData::LoadViewHeader(const char* prmViewFile) {
  QGS_TRACE("QGSGanttData::LoadViewHeader", HV_RET_INT);
  HV_PRECONDITION(prmViewFile != 0);
  QGSChartText text;
  // Returns 0 when the file cannot be opened, and in that case no header is added.
  if (prmViewFile == nullptr || !text.Open(prmViewFile)) HV_RETURN(0);
  // Records the file's identity; WriteView later compares against it before reusing the file's
  // values.
  NoteRead(prmViewFile, text.Identity());
  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], name[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  QGSSplitPath(prmViewFile, drive, sizeof drive, dir, sizeof dir, name, sizeof name,
               ext, sizeof ext);

  // The faults of its lines are named here, once, when the chart is read.
  LineFaultsNamed faults;
  char line[QGSChartText::kLineSize] = "";
  // The first two lines are read only so their faults get named; their text is not kept.
  ReadCompanionLine(text, line, prmViewFile, &faults);
  ReadCompanionLine(text, line, prmViewFile, &faults);
  // Emptied before reading the name, so a missing name line cannot hand on the text of the line
  // before.
  line[0] = '\0';
  ReadCompanionLine(text, line, prmViewFile, &faults);
  char* viewName = hvstrdup(line);
  line[0] = '\0';
  ReadCompanionLine(text, line, prmViewFile, &faults);
  int viewType = 0;
  int dataType = -1;
  const int typeLine = text.LineNumber();
  const bool typeRead = ReadViewTypes(line, &viewType, &dataType, prmViewFile, typeLine);
  // A data type with a message replaces the name from the file with that message's text.
  GetViewTypeName(dataType, &viewName);

  int view = ganttView.AddViewHeader();
  ganttView.SetViewName(view, viewName);
  ganttView.SetViewType(view, viewType);
  ganttView.SetViewDataType(view, dataType);
  ganttView.SetViewExt(view, ext);
  hvmemfre(viewName);
  // Warned only when the type was actually read, since an unread or out-of-range type has already
  // been named, and never for custom views.
  if (typeRead && !ganttView.IsCustomView(view) && (viewType < 1 || viewType > 3)) {
    char what[256];
    hvsnfmt(what, sizeof what,
            QGSGetFormat(550598, "d",
                         "the view type %d is none of 1, 2 and 3; the Views menu does not list "
                         "the view"),
            viewType);
    Warn(prmViewFile, typeLine, what);
  }

  bool named = false;
  // The loop reads to the end so every line's faults are named once. The size becomes CntBlock()
  // at the first line whose id is a known block; without such a line it stays at its initial
  // value, and WriteView then writes only the header.
  while (ReadCompanionLine(text, line, prmViewFile, &faults)) {
    long id = 0;
    if (!named && QGSChartText::ScanNumbers(line, &id, 1) == 1 &&
        FindSortIndex(static_cast<int>(id)) >= 0) {
      ganttView.SetViewSize(view, CntBlock());
      named = true;
    }
  }
  HV_RETURN(1);
}

namespace {

// A colour for a value line; false when the colour mode has no colours.
bool safeColor(int32_t value, int mode, int32_t* color) {
  // Modes -1, 1, 2, 3 and 10 colour any value; mode -2 only values 1 to 12. Every other case
  // stores the fixed fallback and returns false.
  switch (mode) {
    case -1:
    case 1:
    case 2:
    case 3:
    case 10: *color = QGSGetColor(value, mode); return true;
    case -2:
      if (value >= 1 && value <= 12) {
        *color = QGSGetColor(value, mode);
        return true;
      }
      break;
    default: break;
  }
  *color = 0x07000000;
  return false;
}

}  // namespace

int QGSGanttData::LoadView(const char* prmViewFile, int prmViewIndex,
                           const QGSFileIdentity* prmSameP) {
  QGS_TRACE("QGSGanttData::LoadView", HV_RET_INT);
  QGSChartText text;
  // The same file must be readable again. When prmSameP is given, it must also still be the file
  // recorded when the chart was read; otherwise nothing is loaded and 0 is returned.
  if (prmViewFile == nullptr || !text.Open(prmViewFile)) HV_RETURN(0);
  if (prmSameP != nullptr && !(text.Identity() == *prmSameP)) HV_RETURN(0);
  if (prmViewIndex < 0 || prmViewIndex >= ganttView.CntView()) {
    HV_DEFAULT_ASSERT();
    HV_RETURN(0);
  }
  char line[QGSChartText::kLineSize] = "";
  int counter = 0;
  // The header lines are read silently; only the fourth, with the types, is kept.
  for (int i = 0; i < 3; ++i) {
    if (text.ReadLine(line)) ++counter;
  }
  line[0] = '\0';
  if (text.ReadLine(line)) ++counter;
  // Its faults were named when the chart was read.
  int colorMode = 0;
  int dataType = -1;
  ReadViewTypes(line, &colorMode, &dataType, nullptr, 0);
  // A custom view's colours come from mode 10, whatever its type line says.
  if (ganttView.IsCustomView(prmViewIndex)) colorMode = 10;

  // Borrows the shared list sized to the blocks, which clears any values loaded there before.
  ganttView.SetDynamicView(prmViewIndex, CntBlock());
  bool colorWarned = false;
  while (text.ReadLine(line)) {
    counter = text.LineNumber();  // the rest of a long line keeps its number
    long numbers[4] = {0, 0, 0, 0};
    bool beyond = false;
    // At most four numbers are taken. One or three numbers (n of 1 or 3) are skipped without a
    // warning once the id is known.
    int n = QGSChartText::ScanNumbers(line, numbers, 4, &beyond);
    if (beyond) {
      if (!quietViews) Warn(prmViewFile, counter, NumberBeyond());
      continue;
    }
    // A line with no number is named only when it is neither blank nor the tail of a long line.
    if (n < 1) {
      // The rest of a long line was named with it.
      if (!QGSChartText::IsBlankLine(line) && !text.Continued() && !quietViews) {
        Warn(prmViewFile, counter, QGSGetFormat(550599, "", "not a value line, passed over"));
      }
      continue;
    }
    int id = static_cast<int>(numbers[0]);
    int position = FindSortIndex(id);
    if (position < 0) {
      if (!quietViews)
        PutLineError(QGSGetFormat(550321, "s,d,s,ld",
                                  "File: %s at line %5d: %s Warning: %ld invalid block id"),
                     prmViewFile, counter, line, numbers[0]);
      continue;
    }
    QGSGanttViewEntry entry = QGSCLEAREDENTRY;
    if (n == 2) {
      entry.value = static_cast<int32_t>(numbers[1]);
      // Only the first value line whose mode gives no colour is warned about in each file.
      if (!safeColor(entry.value, colorMode, &entry.color) && !colorWarned && !quietViews) {
        Warn(prmViewFile, counter, QGSGetFormat(550600, "", "the view type gives no colours"));
        colorWarned = true;
      }
    } else if (n == 4) {
      // Each channel keeps its low 8 bits. For "7 255 128 0" the packed colour is 255*65536 +
      // 128*256 + 0 = 16744448, and both fields of the entry take it. A channel of 300 becomes 44.
      int32_t color = static_cast<int32_t>((numbers[1] & 0xFF) * 65536 + (numbers[2] & 0xFF) * 256 +
                                           (numbers[3] & 0xFF));
      entry = {color, color};
    } else {
      continue;
    }
    HVList* entries = ganttView.EntriesOf(prmViewIndex);
    // Every sorted position from the found one onward with the same id gets the entry, so blocks
    // that share an id share the value.
    for (; position < sortedBlocks.count && Block(SortedEntry(position)).id == id; ++position) {
      const int block = SortedEntry(position);
      // Writes directly when the block fits the loaded list; otherwise SetInformation checks the
      // block and reports it.
      if (entries != nullptr && block >= 0 && block < entries->count) {
        hvlstdat<QGSGanttViewEntry>(entries)[block] = entry;
      } else {
        ganttView.SetInformation(prmViewIndex, block, entry);  // reports the fault
      }
    }
  }
  HV_RETURN(1);
}

namespace {

// The view of an extension: the one of exactly that extension, else the
// first whose extension differs from it only in case ("plan.V01" and
// "plan.v01" are two views of one chart). -1 when none.
int viewOfExtension(const QGSGanttView& prmViews, const char* prmExtP) {
  // Holds the first match that ignores case. An exact match later in the list still wins: with
  // ".v01" at 0 and ".V01" at 1, looking up ".V01" returns 1.
  int other = -1;
  for (int i = 0; i < prmViews.CntView(); ++i) {
    const char* ext = prmViews.GetViewExt(i);
    if (std::strcmp(ext, prmExtP) == 0) return i;
    if (other < 0 && strcasecmp(ext, prmExtP) == 0) other = i;
  }
  return other;
}

}  // namespace

int QGSGanttData::OpenView(const char* prmPathP, const char* prmNameP, const char* prmExtP) {
  QGS_TRACE("QGSGanttData::OpenView", HV_RET_INT);
  // Returns 0 when there is no extension or no view has it; otherwise returns LoadView's result
  // for the resolved file.
  if (prmExtP == nullptr) HV_RETURN(0);
  const int view = viewOfExtension(ganttView, prmExtP);
  if (view < 0) HV_RETURN(0);
  std::string file = ResolveCompanion(prmPathP, prmNameP, prmExtP);
  HV_RETURN(LoadView(file.c_str(), view));
}

bool QGSGanttData::CloseView(const char* prmExtP) {
  QGS_TRACE("QGSGanttData::CloseView", HV_RET_BOOL);
  if (prmExtP == nullptr) HV_RETURN(false);
  const int view = viewOfExtension(ganttView, prmExtP);
  if (view < 0) HV_RETURN(false);
  // Drops the view's values; a borrowed shared list is cleared rather than freed.
  ganttView.RemoveView(view);
  HV_RETURN(true);
}

int32_t QGSGanttData::GetViewValue(int prmBlockIndex) const {
  QGS_TRACE("QGSGanttData::GetViewValue", HV_RET_INT);
  int view = ganttView.GetCurrentViewIndex();
  // 0 when no current view is set or it lies outside the headers.
  if (view < 0 || view >= ganttView.CntView()) HV_RETURN(0);
  HV_RETURN(ganttView.GetInformation(view, prmBlockIndex).value);
}

int32_t QGSGanttData::GetViewColor(int prmBlockIndex) const {
  QGS_TRACE("QGSGanttData::GetViewColor", HV_RET_INT);
  int view = ganttView.GetCurrentViewIndex();
  if (view < 0 || view >= ganttView.CntView()) HV_RETURN(QGSCLEAREDENTRY.color);
  HV_RETURN(ganttView.GetInformation(view, prmBlockIndex).color);
}

// Writes one file view: its header lines, then for every block the block's
// identifier and its value, read from the view's file under the old name.
// That file is the very one the chart read: the header and the values come
// from one file, never from two.
bool QGSGanttData::WriteView(FILE* prmFileP, int prmViewIndex, const char* prmOldPathP,
                             const char* prmOldNameP, const std::vector<int>& prmOrder) {
  QGS_TRACE("QGSGanttData::WriteView", HV_RET_BOOL);
  // Four header lines ending in CR LF; a version of 3 is written as "3.00".
  std::fprintf(prmFileP, "%s\r\n%.2f\r\n%s\r\n%d %d\r\n", QGSGetString(550244),
               static_cast<double>(version), ganttView.GetViewName(prmViewIndex),
               ganttView.GetViewType(prmViewIndex), ganttView.GetViewDataType(prmViewIndex));
  // The loaded values are dropped first, because SetDynamicView in LoadView refuses a view that
  // still has a list.
  if (ganttView.IsViewAllreadyAllocated(prmViewIndex)) ganttView.RemoveView(prmViewIndex);
  // A view with size 0 (no known block found when the header was read) gets only its header.
  if (ganttView.GetViewSize(prmViewIndex) == 0) HV_RETURN(true);
  std::string old = ResolveCompanion(prmOldPathP, prmOldNameP, ganttView.GetViewExt(prmViewIndex));
  // Looked up by the old name plus the view's extension.
  const auto read = filesRead.find(std::string(prmOldNameP != nullptr ? prmOldNameP : "") +
                                   ganttView.GetViewExt(prmViewIndex));
  // A view the chart holds was read from its file: one it knows nothing of
  // is taken as changed.
  QGSFileIdentity same;
  if (read != filesRead.end() && read->second.read) same = read->second.identity;
  // Warnings are silenced for the reload, since they were named when the chart was read.
  quietViews = true;
  int loaded = same.known ? LoadView(old.c_str(), prmViewIndex, &same) : 0;
  quietViews = false;
  // The reason is picked in this order: the file set's obstacle, then a changed identity, then the
  // system error from lstat, with EIO when lstat succeeds.
  if (!loaded) {
    // The file changed since the chart was opened: the save names it and
    // says why, in the system's words.
    std::string why = QGSChartFileSet::Obstacle(old);
    struct stat status {};
    if (why.empty() && !(QGSFileIdentity::At(old) == same)) why = ChangedText();
    if (why.empty()) why = std::strerror(lstat(old.c_str(), &status) != 0 ? errno : EIO);
    saveFailure = QGSNamedReason(old, why);
    HV_RETURN(false);
  }
  // The same colour mode LoadView used, so a value maps to the same colour both times.
  const int colorMode =
      ganttView.IsCustomView(prmViewIndex) ? 10 : ganttView.GetViewType(prmViewIndex);
  for (int b : prmOrder) {
    const QGSGanttViewEntry entry = ganttView.EntryAt(prmViewIndex, b);
    int32_t valueColor = 0;
    // The return value is ignored: for a mode with no colours, valueColor becomes the fallback
    // colour, and any entry with a different colour is written in colour form.
    safeColor(entry.value, colorMode, &valueColor);
    const bool cleared =
        entry.value == QGSCLEAREDENTRY.value && entry.color == QGSCLEAREDENTRY.color;
    // An entry read from "7 255 128 0" has a colour its value would not give, so it is written
    // back as "7 255 128 0". A cleared entry is always written as id and value.
    if (!cleared && entry.color != valueColor) {
      // A colour of its own (read from red, green and blue) is written the
      // same way: its value would give another colour.
      std::fprintf(prmFileP, "%ld %ld %ld %ld\r\n", static_cast<long>(Block(b).id),
                   static_cast<long>((entry.color >> 16) & 0xFF),
                   static_cast<long>((entry.color >> 8) & 0xFF),
                   static_cast<long>(entry.color & 0xFF));
    } else {
      std::fprintf(prmFileP, "%ld %ld\r\n", static_cast<long>(Block(b).id),
                   static_cast<long>(entry.value));
    }
  }
  // Drops the values loaded for the save, so the view is left unloaded afterwards as it was
  // before.
  ganttView.RemoveView(prmViewIndex);
  HV_RETURN(true);
}
