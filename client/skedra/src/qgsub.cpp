// The chart window controller: construction of the window's connection and
// panes, their layout on every size change, the panes' commands and the
// status-bar summary of the selection.

#include "qgsub.h"

#include <algorithm>
#include <exception>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "DatabaseConnection.h"
#include "oci/postgres_driver.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtadel.h"
#include "qggph.h"
#include "qglibutl.h"
#include "qgsqlinf.h"
#include "qgsqlmov.h"
#include "qgsubapp.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinf.h"
#include "qgsubpal.h"
#include "qgsubscl.h"
#include "qgsubspl.h"
#include "qgsubsta.h"
#include "qglibdll.h"
#include "xvt/xvt.h"

namespace {

constexpr float kCtrlBarHeight = 32;
constexpr float kScaleHeight = 36;
constexpr float kStatusBarHeight = 22;
constexpr float kLabelListWidth = 170;
constexpr float kSplitterSize = 6;
constexpr float kPaletteHeight = 62;
constexpr int32_t kOneDay = 86400;
constexpr int32_t kCaptionColor = 0x07000000;

// The toolkit's vertical scroll-bar width, read once.
int VerticalScrollBarWidth() {
  static const int width = xvt::scrollBarWidth();
  return width;
}

struct CtrlEntry {
  int command;
  int kind;
  int group;
  int captionMessage;
  int needs;  // 0 always, 1 edit allowed, 2 fence allowed
};

const CtrlEntry kCtrls[] = {
    {QGS_MENU_EDIT, 0, 1, 550050, 0},
    {QGS_CMD_EDIT_MODE, 1, 1, 550277, 1},
    {QGS_CMD_UNDO, 2, 1, 550139, 1},
    {QGS_CMD_TIME_FENCE, 1, 1, 550137, 2},
    {QGS_CMD_SEQUENCES, 2, 1, 550302, 1},
    {QGS_CMD_MOVE_BLOCK, 1, 1, 550273, 1},
    {QGS_CMD_SAVE_TO_DATABASE, 2, 1, 550299, 1},
    {QGS_CMD_FIND, 2, 1, 550057, 0},
    {QGS_CMD_GOTO_CURRENT, 2, 1, 550061, 0},
    {QGS_MENU_DISPLAY_DATE, 0, 2, 550043, 0},
    {QGS_CMD_DATE_CONFIRMED, 3, 2, 550047, 0},
    {QGS_CMD_DATE_PLANNED, 3, 2, 550108, 0},
    {QGS_CMD_DATE_LEVELED, 3, 2, 550083, 0},
    {QGS_CMD_DATE_SCHEDULED, 3, 2, 550120, 0},
    {QGS_CTRL_COMPARE, 0, 3, 550033, 0},
    {QGS_CMD_COMPARE_DATE, 1, 3, 550099, 0},
    {QGS_CMD_COMPARE_CONFIRMED, 3, 3, 550047, 0},
    {QGS_CMD_COMPARE_PLANNED, 3, 3, 550108, 0},
    {QGS_CMD_COMPARE_LEVELED, 3, 3, 550083, 0},
    {QGS_CMD_COMPARE_SCHEDULED, 3, 3, 550120, 0},
    {QGS_CMD_COMPARE_BACKUP, 3, 3, 550017, 0},
    {QGS_CMD_COMPARE_START, 3, 3, 550018, 0},
    {QGS_CMD_COMPARE_END, 3, 3, 550051, 0},
    {QGS_CMD_COMPARE_DURATION, 3, 3, 550048, 0},
    {QGS_MENU_SYNCHRONISATION, 0, 4, 550134, 0},
    {QGS_CMD_SYNCH_JOBS, 1, 4, 550076, 0},
    {QGS_CMD_SYNCH_WAIT, 1, 4, 550145, 0},
    {QGS_CTRL_CONSTRAINTS, 0, 5, 550036, 0},
    {QGS_CMD_CONSTRAINTS, 1, 5, 550099, 0},
    {QGS_CMD_CONSTRAINT_MARKERS, 1, 5, 550088, 0},
    {QGS_CMD_CONSTRAINT_LEGEND, 1, 5, 550082, 0},
    {QGS_CMD_CONSTRAINTS_FIRST, 3, 5, 550059, 0},
    {QGS_CMD_CONSTRAINTS_LAST, 3, 5, 550081, 0},
    {QGS_CMD_CONSTRAINTS_LONGEST, 3, 5, 550087, 0},
    {QGS_MENU_FOCUS, 0, 6, 550060, 0},
    {QGS_CMD_FOCUS_SAME_COLOR, 1, 6, 550028, 0},
    {QGS_CMD_FOCUS_SAME_LINKS, 1, 6, 550085, 0},
    {QGS_MENU_FILTERS, 0, 7, 550056, 0},
    {QGS_CMD_FILTER_UPDATE, 2, 7, 550142, 0},
    {QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS, 1, 7, 550077, 0},
    {QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS, 1, 7, 550020, 0},
    {QGS_CMD_SHOW_INFORMATION, 1, 8, 550072, 0},
};

// The splitters send the new edge as a number or through the address of one.
float EdgeOf(const CommandData& prmData) {
  if (prmData.IsPointer())
    return prmData.AsIntPointer() != nullptr ? static_cast<float>(*prmData.AsIntPointer()) : 0;
  return static_cast<float>(prmData.AsLong());
}

bool NonEmpty(const char* prmTextP) { return prmTextP != nullptr && prmTextP[0] != '\0'; }

// Why a data source that names no server cannot be a database file; empty
// when it names a regular file (whether that is a database, the log-on
// tells).
std::string DatabaseFileProblem(const char* prmDataSourceP) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(prmDataSourceP, error);
  if (status.type() == std::filesystem::file_type::regular) return "";
  if (status.type() == std::filesystem::file_type::directory)
    return QGSGetFormat(550493, "", "it is a folder, not a database file");
  if (status.type() == std::filesystem::file_type::not_found ||
      status.type() == std::filesystem::file_type::none)
    return QGSGetFormat(550492, "", "there is no such file");
  return QGSGetFormat(550494, "", "it is no regular file");
}

}  // namespace

// ---- Construction ----

QGSGanttSubview::QGSGanttSubview(CView* prmEnclosure, const CRect& prmFrame)
    : QGSGanttPaneHost(prmEnclosure, prmFrame), moves{} {
  QGS_TRACE("QGSGanttSubview::CONSTRUCTOR", HV_RET_NONE);
  // A construction that fails (no memory for the lines of a large chart)
  // runs no destructor: the connection and the move list go here. The
  // panes built go with the view's base.
  struct ReleaseOnThrow {
    QGSGanttSubview& view;
    const int pending = std::uncaught_exceptions();
    ~ReleaseOnThrow() {
      if (std::uncaught_exceptions() <= pending) return;
      hvvecfre(&view.moves);
      if (view.connection != nullptr) QGSCloseInfoConnection(view.connection);
      view.connection = nullptr;
    }
  } releaseOnThrow{*this};
  QGSGanttData* data = GetGanttData();
  OpenConnection();

  // Initial option words; the date kind follows the chart's kind.
  borderStyle = 0x50;
  gridMode = 0x24;
  dateMode = QGSCALCULATEDDATE;
  if (data != nullptr) {
    const int objectKind = data->GetObjectKind();
    if (((objectKind == 3 || objectKind == 4) && data->GetScheduleKind() == 2) || objectKind == 7)
      dateMode = QGSLEVELEDDATE;
    if (QGSGanttDelay* delay = data->GetGanttDelay()) {
      HVVector* valid = delay->GetValidTypes();
      for (int i = 0; i < valid->count && i < 31; ++i)
        if (hvvecdat<int>(valid)[i] != 0) constraintTypes |= 1 << i;
    }
    ResetDataDateMode();
  }
  previousConstraintTypes = constraintTypes;
  previousConstraintKind = 1;
  previousConstraintOptions = 0;

  ComputeEditPermission();
  hvvecini(&moves, 10);

  const CRect& f = prmFrame;
  const float palette = 0;
  ganttCtrlBarP = new QGSCtrlBar(this, CRect(f.Left(), f.Top(), f.Right(), f.Top() + kCtrlBarHeight));
  FillCtrlBar();
  const float barBottom = ganttCtrlBarP->GetFrame().Bottom();
  const float paneBottom = f.Bottom() - kStatusBarHeight - palette;
  ganttLabelListP = new QGSLabelList(
      this, CRect(f.Left(), barBottom, f.Left() + kLabelListWidth, paneBottom), data,
      static_cast<int>(kScaleHeight));
  ganttVSplitterP = new QGSSplitter(
      this,
      CRect(f.Left() + kLabelListWidth, barBottom, f.Left() + kLabelListWidth + kSplitterSize,
            paneBottom),
      0);

  // The chart's range and the displayed period, each widened by a day.
  HVMoment filterBegin = 0, filterEnd = 0, limitBegin = 0, limitEnd = 0;
  if (data != nullptr) {
    data->GetFilterDate(&filterBegin, &filterEnd);
    data->GetLimitDate(&limitBegin, &limitEnd);
  }
  limitBegin = std::min(limitBegin, filterBegin);
  limitEnd = std::max(limitEnd, filterEnd);
  if (filterBegin == limitBegin) filterBegin -= kOneDay;
  limitBegin -= kOneDay;
  if (filterEnd == limitEnd) filterEnd += kOneDay;
  limitEnd += kOneDay;

  const float splitRight = ganttVSplitterP->GetFrame().Right();
  ganttScaleP = new QGSScale(this, CRect(splitRight, barBottom, f.Right(), barBottom + kScaleHeight));
  ganttScaleP->SetDates(limitBegin, limitEnd, filterBegin, filterEnd);
  ganttGraphP = new QGSGraph(this,
                             CRect(splitRight, ganttScaleP->GetFrame().Bottom(), f.Right(),
                                   ganttLabelListP->GetFrame().Bottom()),
                             limitBegin, limitEnd, filterBegin, filterEnd);
  ganttGraphP->SetLineHeight(ganttGraphP->GetLineHeight());
  const float graphBottom = ganttGraphP->GetFrame().Bottom();
  ganttColorPaletteP =
      new QGSColorPalette(this, CRect(f.Left(), graphBottom, f.Right(), graphBottom + palette));

  CreateDataDisplay(0);
  ganttLabelListP->ComputeColumnsWidth((filterMode >> 1) & 1);
  ganttGraphP->ResetScrollBars();
  ganttColorPaletteP->Hide();
  ganttColorPaletteP->SetColorScale(2);

  const float paletteBottom = ganttColorPaletteP->GetFrame().Bottom();
  ganttHSplitterP = new QGSSplitter(
      this, CRect(f.Left(), paletteBottom, f.Right(), paletteBottom + kSplitterSize), 1);
  ganttHSplitterP->Hide();
  ganttTextBoxP = new QGSTextBox(this, CRect(f.Left(), paletteBottom, f.Right(), paletteBottom));
  ganttTextBoxP->Hide();
  ganttStatusBarP = new QGSStatusBar(
      this, CRect(f.Left(), ganttTextBoxP->GetFrame().Bottom(), f.Right(), f.Bottom()));
  LoadSettings();
  UpdateCompareMenu(1);
  UpdateDelayMenu(1);

  ganttStatusBarP->UpdateDuration_2(ganttScaleP->GetDisplayEndDate() -
                                    ganttScaleP->GetDisplayBeginDate());
  ganttStatusBarP->UpdateDate(ganttScaleP->GetDisplayBeginDate());

  // The canvas's lines are known now: the panes make room for its scroll bars.
  Size(GetFrame());
  if (CWindow* window = GetCWindow()) window->SetKeyboardView(this);
}

QGSGanttSubview::~QGSGanttSubview() {
  QGS_TRACE("QGSGanttSubview::DESTRUCTOR", HV_RET_NONE);
  hvvecfre(&moves);
  if (connection != nullptr) {
    QGSCloseInfoConnection(connection);
    connection = nullptr;
  }
  formHandle = 0;
}

void QGSGanttSubview::OpenConnection() {
  QGS_TRACE("QGSGanttSubview::OpenConnection", HV_RET_NONE);
  QGSChartDocument* doc = QGSChartDocumentOf(this);
  if (doc == nullptr) return;
  const char* dataSource = nullptr;
  const char* user = nullptr;
  const char* password = nullptr;
  const char* login = nullptr;
  doc->GetLoginInfo(&dataSource, &user, &password, &login);
  // Without a data source the chart is shown from its files, as asked; a
  // planner without access has been told so at start-up.
  if (!NonEmpty(dataSource) || doc->GetAccessLevel() == 0) return;
  std::string reason;
  if (!NonEmpty(user) || !NonEmpty(login)) {
    reason = QGSGetFormat(550496, "", "no user was given at log-on");
  } else if (oci::IsServerDataSource(dataSource)) {
    // A server asks a password; a database file does not (its permissions
    // guard it). One written into the data source counts as given.
    if (!NonEmpty(password) && !oci::DataSourceHasPassword(dataSource))
      reason = QGSGetFormat(550495, "", "no password was given for the server");
  } else {
    reason = DatabaseFileProblem(dataSource);
  }
  if (reason.empty()) {
    connection = QGSOpenInfoConnection(dataSource, user, password != nullptr ? password : "",
                                       &reason);
    if (connection != nullptr) {
      if (connection->IsReadOnly()) ReportReadOnly(dataSource);
      return;
    }
    char refused[1024];
    hvsnfmt(refused, sizeof refused, QGSGetFormat(550497, "s", "the log-on was refused (%s)"),
            reason.c_str());
    reason = refused;
  }
  // The window goes on without the database; the planner is told once,
  // with the data source (its password masked) and what is lost.
  const std::string shown = oci::DataSourceForDisplay(dataSource);
  char text[2048];
  hvsnfmt(text, sizeof text,
          QGSGetFormat(550491, "s,s",
                       "The database %s cannot be used: %s.\nThe chart is shown from its files "
                       "only: blocks cannot be moved and their details cannot be looked up."),
          shown.c_str(), reason.c_str());
  const std::string title = QGSGetString(550490);
  QGSFormsLibrary forms;
  forms.WarningBox(title.c_str(), text);
}

void QGSGanttSubview::ReportReadOnly(const char* prmDataSourceP) {
  QGS_TRACE("QGSGanttSubview::ReportReadOnly", HV_RET_NONE);
  // Said once, when the window opens: details, find and the information
  // panel work; moves are not offered, so that none is made that could not
  // be saved.
  const std::string shown = oci::DataSourceForDisplay(prmDataSourceP);
  char text[2048];
  hvsnfmt(text, sizeof text,
          QGSGetFormat(550564, "s",
                       "The database %s can be read but not written: details can be looked up "
                       "and blocks found, but blocks cannot be moved and no move can be saved."),
          shown.c_str());
  const std::string title = QGSGetString(550563);
  QGSFormsLibrary forms;
  forms.WarningBox(title.c_str(), text);
}

void QGSGanttSubview::ComputeEditPermission() {
  QGS_TRACE("QGSGanttSubview::ComputeEditPermission", HV_RET_NONE);
  editAllowed = 0;
  fenceAllowed = 0;
  QGSChartDocument* doc = QGSChartDocumentOf(this);
  QGSGanttData* data = GetGanttData();
  if (doc == nullptr || data == nullptr || connection == nullptr) return;
  // A database that cannot be written keeps no move.
  if (connection->IsReadOnly()) return;
  if (doc->GetAccessLevel() != 2 || data->GetScheduleDate() == 0 || data->CntBlock() == 0 ||
      data->GetObjectKind() != 4 || data->GetLineType() != 8)
    return;
  // Without the schedule stamp or the time-fence parameters no move could
  // be checked: the chart is not editable, and the planner is told once.
  long stamp = 0, offset = 0, fence = 0, base = 0, second = 0;
  if (QGSReadScheduleStamp(connection, &stamp) == 0 ||
      (stamp == data->GetScheduleDate() &&
       (QGSReadTimeFenceOffset(connection, &offset) == 0 ||
        QGSReadTimeFenceDate(connection, &fence) == 0 ||
        QGSReadTimeFenceBase(connection, &base, &second) == 0))) {
    CheckEditParameters();
    return;
  }
  if (stamp != data->GetScheduleDate()) return;
  editAllowed = 1;
  fenceAllowed = 1;
}

void QGSGanttSubview::CheckEditParameters() {
  QGS_TRACE("QGSGanttSubview::CheckEditParameters", HV_RET_NONE);
  if (editParametersReported != 0) return;
  editParametersReported = 1;
  const std::string title = QGSGetString(550004);
  const std::string text = QGSGetString(550340);
  QGSFormsLibrary forms;
  forms.WarningBox(title.c_str(), text.c_str());
}

void QGSGanttSubview::FillCtrlBar() {
  QGS_TRACE("QGSGanttSubview::FillCtrlBar", HV_RET_NONE);
  for (const CtrlEntry& c : kCtrls) {
    if (c.needs == 1 && editAllowed == 0) continue;
    if (c.needs == 2 && fenceAllowed == 0) continue;
    ganttCtrlBarP->AddCtrl(c.command, c.kind, c.group, c.captionMessage, kCaptionColor);
  }
  ganttCtrlBarP->SetSetupEvent(QGS_CMD_COMPARE_DATE, QGS_CMD_COMPARE_SETTINGS);
  ganttCtrlBarP->SetSetupEvent(QGS_CMD_CONSTRAINTS, QGS_CMD_CONSTRAINT_SETTINGS);
}

// ---- Accessors ----

QGSChartDocument* QGSChartDocumentOf(const CView* prmViewP) {
  return dynamic_cast<QGSChartDocument*>(prmViewP->GetDocument());
}

QGSChartApplication* QGSGetChartApplication() {
  return dynamic_cast<QGSChartApplication*>(GetApplication());
}

QGSGanttData* QGSGanttSubview::GetGanttData() const {
  QGSChartDocument* doc = QGSChartDocumentOf(this);
  return doc != nullptr ? doc->GetGanttData() : nullptr;
}

void QGSGanttSubview::SetFocusMode(int prmFocusMode) {
  QGS_TRACE("QGSGanttSubview::SetFocusMode", HV_RET_NONE);
  HV_PRECONDITION(prmFocusMode >= 0);
  focusMode = prmFocusMode;
}

void QGSGanttSubview::SetTextBoxHeightMode(int prmTextBoxHeightMode) {
  QGS_TRACE("QGSGanttSubview::SetTextBoxHeightMode", HV_RET_NONE);
  HV_PRECONDITION(prmTextBoxHeightMode >= 0);
  textBoxHeightMode = prmTextBoxHeightMode;
}

QGSCtrlBar* QGSGanttSubview::GetCtrlBar() const {
  QGS_TRACE("QGSGanttSubview::GetCtrlBar", HV_RET_PTR);
  HV_POSTCONDITION(ganttCtrlBarP != 0);
  HV_RETURN(ganttCtrlBarP);
}
QGSGraph* QGSGanttSubview::GetGraph() const {
  QGS_TRACE("QGSGanttSubview::GetGraph", HV_RET_PTR);
  HV_POSTCONDITION(ganttGraphP != 0);
  HV_RETURN(ganttGraphP);
}
QGSScale* QGSGanttSubview::GetScale() const {
  QGS_TRACE("QGSGanttSubview::GetScale", HV_RET_PTR);
  HV_POSTCONDITION(ganttScaleP != 0);
  HV_RETURN(ganttScaleP);
}
QGSLabelList* QGSGanttSubview::GetLabelList() const {
  QGS_TRACE("QGSGanttSubview::GetLabelList", HV_RET_PTR);
  HV_POSTCONDITION(ganttLabelListP != 0);
  HV_RETURN(ganttLabelListP);
}
QGSColorPalette* QGSGanttSubview::GetColorPalette() const {
  QGS_TRACE("QGSGanttSubview::GetColorPalette", HV_RET_PTR);
  HV_POSTCONDITION(ganttColorPaletteP != 0);
  HV_RETURN(ganttColorPaletteP);
}
QGSTextBox* QGSGanttSubview::GetTextBox() const {
  QGS_TRACE("QGSGanttSubview::GetTextBox", HV_RET_PTR);
  HV_POSTCONDITION(ganttTextBoxP != 0);
  HV_RETURN(ganttTextBoxP);
}
QGSStatusBar* QGSGanttSubview::GetStatusBar() const {
  QGS_TRACE("QGSGanttSubview::GetStatusBar", HV_RET_PTR);
  HV_POSTCONDITION(ganttStatusBarP != 0);
  HV_RETURN(ganttStatusBarP);
}

void QGSGanttSubview::SetCtrlBar(QGSCtrlBar* prmCtrlP) {
  QGS_TRACE("QGSGanttSubview::SetCtrlBar", HV_RET_NONE);
  HV_PRECONDITION(prmCtrlP != 0);
  ganttCtrlBarP = prmCtrlP;
  HV_POSTCONDITION(ganttCtrlBarP != 0);
}
void QGSGanttSubview::SetGraph(QGSGraph* prmGraphP) {
  QGS_TRACE("QGSGanttSubview::SetGraph", HV_RET_NONE);
  HV_PRECONDITION(prmGraphP != 0);
  ganttGraphP = prmGraphP;
  HV_POSTCONDITION(ganttGraphP != 0);
}
void QGSGanttSubview::SetScale(QGSScale* prmScaleP) {
  QGS_TRACE("QGSGanttSubview::SetScale", HV_RET_NONE);
  HV_PRECONDITION(prmScaleP != 0);
  ganttScaleP = prmScaleP;
  HV_POSTCONDITION(ganttScaleP != 0);
}
void QGSGanttSubview::SetLabelList(QGSLabelList* prmLabelListP) {
  QGS_TRACE("QGSGanttSubview::SetLabelList", HV_RET_NONE);
  HV_PRECONDITION(prmLabelListP != 0);
  ganttLabelListP = prmLabelListP;
  HV_POSTCONDITION(ganttLabelListP != 0);
}
void QGSGanttSubview::SetColorPalette(QGSColorPalette* prmColorPaletteP) {
  QGS_TRACE("QGSGanttSubview::SetColorPalette", HV_RET_NONE);
  HV_PRECONDITION(prmColorPaletteP != 0);
  ganttColorPaletteP = prmColorPaletteP;
  HV_POSTCONDITION(ganttColorPaletteP != 0);
}
void QGSGanttSubview::SetTextBox(QGSTextBox* prmTextBoxP) {
  QGS_TRACE("QGSGanttSubview::SetTextBox", HV_RET_NONE);
  HV_PRECONDITION(prmTextBoxP != 0);
  ganttTextBoxP = prmTextBoxP;
  HV_POSTCONDITION(ganttTextBoxP != 0);
}
void QGSGanttSubview::SetStatusBar(QGSStatusBar* prmStatusBarP) {
  QGS_TRACE("QGSGanttSubview::SetStatusBar", HV_RET_NONE);
  HV_PRECONDITION(prmStatusBarP != 0);
  ganttStatusBarP = prmStatusBarP;
  HV_POSTCONDITION(ganttStatusBarP != 0);
}
void QGSGanttSubview::SetVSplitter(QGSSplitter* prmVSplitterP) {
  QGS_TRACE("QGSGanttSubview::SetVSplitter", HV_RET_NONE);
  HV_PRECONDITION(prmVSplitterP != 0);
  ganttVSplitterP = prmVSplitterP;
  HV_POSTCONDITION(ganttVSplitterP != 0);
}
void QGSGanttSubview::SetHSplitter(QGSSplitter* prmHSplitterP) {
  QGS_TRACE("QGSGanttSubview::SetHSplitter", HV_RET_NONE);
  HV_PRECONDITION(prmHSplitterP != 0);
  ganttHSplitterP = prmHSplitterP;
  HV_POSTCONDITION(ganttHSplitterP != 0);
}

// ---- Status bar ----

void QGSGanttSubview::UpdateProbe(int32_t prmMoment) {
  QGS_TRACE("QGSGanttSubview::UpdateProbe", HV_RET_NONE);
  if (ganttStatusBarP != nullptr) ganttStatusBarP->UpdateProbe(prmMoment);
}
void QGSGanttSubview::UpdateDate(int32_t prmMoment) {
  QGS_TRACE("QGSGanttSubview::UpdateDate", HV_RET_NONE);
  if (ganttStatusBarP != nullptr) ganttStatusBarP->UpdateDate(prmMoment);
}
void QGSGanttSubview::UpdateDuration_2(int32_t prmSeconds) {
  QGS_TRACE("QGSGanttSubview::UpdateDuration_2", HV_RET_NONE);
  if (ganttStatusBarP != nullptr) ganttStatusBarP->UpdateDuration_2(prmSeconds);
}

void QGSGanttSubview::UpdateStatusBar() {
  QGS_TRACE("QGSGanttSubview::UpdateStatusBar", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  const int n = ganttGraphP->CntCurrentBlock();
  ganttStatusBarP->UpdateCodeToken(QGSGetMessage(550174));
  const int mode = data->GetDateMode();
  long dateToken = 0;
  if (mode & 1)
    dateToken = 550203;
  else if (mode & 2)
    dateToken = 550205;
  else if (mode & 4)
    dateToken = 550204;
  else if (mode & 8)
    dateToken = 550206;
  if (dateToken != 0) ganttStatusBarP->UpdateDateToken(QGSGetMessage(dateToken));
  ganttStatusBarP->UpdateDurationToken(QGSGetMessage(550211));

  std::string code;
  int32_t date = 0;
  int32_t duration = 0;
  if (n == 0) {
    date = ganttGraphP->GetDisplayBeginDate();
    duration = ganttGraphP->GetDisplayEndDate() - ganttGraphP->GetDisplayBeginDate();
  } else {
    const char* first = data->GetBlock(ganttGraphP->GetCurrentBlock(0))->GetCode();
    code = first != nullptr ? first : "";
    if (focusMode != 0) {
      int32_t end = 0;
      ganttGraphP->GetFocusLimitDate(&date, &end, &duration);
    } else {
      for (int i = 0; i < n; ++i) {
        QGSGanttBlock* block = data->GetBlock(ganttGraphP->GetCurrentBlock(i));
        const int32_t b = block->GetBeginDate(mode);
        date = date == 0 ? b : std::min(date, b);
        duration += block->GetEndDate(mode) - b;
      }
    }
  }
  ganttStatusBarP->UpdateCode(code.c_str());
  ganttStatusBarP->UpdateDate(date);
  ganttStatusBarP->UpdateDuration_2(duration);
}

// ---- Layout ----

void QGSGanttSubview::Size(const CRect& prmFrame) {
  QGS_TRACE("QGSGanttSubview::Size", HV_RET_NONE);
  const CRect old = GetFrame();
  QGSGanttPaneHost::Size(prmFrame);
  if (ganttStatusBarP == nullptr) return;  // still being built
  const CRect& r = prmFrame;
  const float height = r.Height();
  float p = paletteShown == 1 ? kPaletteHeight : 0;

  float h = 0;
  const bool custom = infoBoxShown != 0 && textBoxHeightMode == 4;
  // A custom panel switched off keeps the height it had (or the whole one
  // it asked when a low window cut it short) until it is switched on again,
  // whatever the window's height meanwhile.
  const bool customOff = infoBoxShown == 0 && textBoxHeightMode == 4;
  if (customOff && customInfoHeight <= 0) customInfoHeight = ganttTextBoxP->GetFrame().Height();
  if (infoBoxShown != 0) {
    if (!custom) {
      h = static_cast<float>(static_cast<int>(height * textBoxHeightFraction));
    } else {
      // The custom panel keeps its height in units: the height it was laid
      // out with (between the splitter and the status bar), or the one a
      // window too low for it cut short. Its fraction follows the windows
      // it fits in, so that a low window never takes the panel away.
      const int s = static_cast<int>(ganttHSplitterP->GetFrame().Bottom());
      const int l = static_cast<int>(old.Bottom() - kStatusBarHeight);
      bool kept = true;
      if (customInfoHeight > 0) {
        h = customInfoHeight;
      } else if (l > s) {
        h = static_cast<float>(l - s);
      } else {
        h = static_cast<float>(static_cast<int>(height * textBoxHeightFraction));
        kept = false;
      }
      if (kept && height > 0 && h <= height) textBoxHeightFraction = h / height;
    }
  }
  float v = 0;
  if (infoBoxShown != 0 && textBoxHeightMode == 4) {
    ganttHSplitterP->Show();
    v = kSplitterSize;
  } else {
    ganttHSplitterP->Hide();
  }

  // A low window gives each pane what is left of its height, never less
  // than none: the control bar, the time scale and the status bar first,
  // then the palette, the splitter and the information panel; the canvas
  // and the label list take the rest. Every pane stays inside the window.
  const float bottom = std::max(r.Bottom(), r.Top());
  float room = std::max(0.0f, height);
  const float barHeight = std::min(kCtrlBarHeight, room);
  room -= barHeight;
  const float scaleHeight = std::min(kScaleHeight, room);
  room -= scaleHeight;
  const float statusHeight = std::min(kStatusBarHeight, room);
  room -= statusHeight;
  p = std::min(p, room);
  room -= p;
  v = std::min(v, room);
  room -= v;
  // A custom panel cut short asks its whole height again at the next layout.
  if (!customOff) customInfoHeight = custom && h > room ? h : 0;
  h = std::min(h, room);

  bool needH = false, needV = false;
  ganttGraphP->IsScroll(CRect(r.Left(), r.Top() + barHeight + scaleHeight, r.Right(),
                              bottom - (h + p + statusHeight)),
                        &needH, &needV);
  const float w = needV ? static_cast<float>(VerticalScrollBarWidth()) : 0;

  const float paneBottom = bottom - (h + v + p + statusHeight);
  ganttCtrlBarP->Resize(CRect(r.Left(), r.Top(), r.Right(), r.Top() + barHeight));
  const float barBottom = ganttCtrlBarP->GetFrame().Bottom();
  const float x = std::clamp(ganttVSplitterP->GetFrame().Left(), r.Left() + 1,
                             std::max(r.Left() + 1, r.Right() - kSplitterSize - 1));
  ganttVSplitterP->Resize(CRect(x, barBottom, x + kSplitterSize, paneBottom));
  ganttLabelListP->DoSize(CRect(r.Left(), barBottom, x, paneBottom));
  const float splitRight = ganttVSplitterP->GetFrame().Right();
  ganttScaleP->Resize(
      CRect(splitRight, barBottom, std::max(splitRight, r.Right() - w), barBottom + scaleHeight));
  ganttGraphP->DoSize(CRect(splitRight, ganttScaleP->GetFrame().Bottom(), r.Right(), paneBottom));
  const float graphBottom = ganttGraphP->GetFrame().Bottom();
  ganttColorPaletteP->DoSize(CRect(r.Left(), graphBottom, r.Right(), graphBottom + p));
  const float paletteBottom = ganttColorPaletteP->GetFrame().Bottom();
  // A hidden splitter keeps its own height where the window has room for it.
  const float splitterHeight =
      ganttHSplitterP->IsVisible() ? v : std::min(kSplitterSize, bottom - paletteBottom);
  ganttHSplitterP->Resize(CRect(r.Left(), paletteBottom, r.Right(), paletteBottom + splitterHeight));
  ganttTextBoxP->DoSize(CRect(r.Left(), paletteBottom + v, r.Right(), paletteBottom + v + h));
  ganttStatusBarP->Resize(CRect(r.Left(), ganttTextBoxP->GetFrame().Bottom(), r.Right(), bottom));
  ganttLabelListP->SetFirstRow(ganttGraphP->GetTopLine());
  ganttLabelListP->Invalidate();
  FollowCanvas();
}

void QGSGanttSubview::FollowCanvas() {
  QGS_TRACE("QGSGanttSubview::FollowCanvas", HV_RET_NONE);
  // The canvas reports its changes while the panes are still being built.
  if (ganttGraphP == nullptr || ganttScaleP == nullptr || ganttLabelListP == nullptr ||
      ganttCtrlBarP == nullptr)
    return;
  const int top = ganttGraphP->GetTopLine();
  if (ganttLabelListP->GetFirstRow() != top) {
    ganttLabelListP->SetFirstRow(top);
    ganttLabelListP->Invalidate();
  }
  int32_t limitBegin = 0, limitEnd = 0;
  ganttGraphP->GetLimitDate(&limitBegin, &limitEnd);
  const int32_t begin = ganttGraphP->GetDisplayBeginDate();
  const int32_t end = ganttGraphP->GetDisplayEndDate();
  if (ganttScaleP->GetGanttBeginDate() != limitBegin ||
      ganttScaleP->GetGanttEndDate() != limitEnd || ganttScaleP->GetDisplayBeginDate() != begin ||
      ganttScaleP->GetDisplayEndDate() != end) {
    ganttScaleP->SetDates(limitBegin, limitEnd, begin, end);
    ganttScaleP->Invalidate();
  }
  // The scale spans the canvas's drawing area, so that its dates stand
  // above the canvas's pixels whether the canvas shows its vertical bar.
  const CRect display = ganttGraphP->GetDisplayRect();
  const CRect frame(display.Left(), ganttCtrlBarP->GetFrame().Bottom(), display.Right(),
                    ganttGraphP->GetFrame().Top());
  if (!(ganttScaleP->GetFrame() == frame)) {
    ganttScaleP->Invalidate();
    ganttScaleP->Resize(frame);
    ganttScaleP->Invalidate();
  }
}

// The label list's rows as the chart canvas's labels grid follows them.
bool QGSGanttSubview::GetLabelRowSteps(int prmPixels, int* prmHiddenP,
                                       std::vector<int>* prmHeightsP) const {
  QGS_TRACE("QGSGanttSubview::GetLabelRowSteps", HV_RET_BOOL);
  const QGSLabelList* list = GetLabelList();
  if (list == nullptr) HV_RETURN(false);
  // Row 0 is the header; the canvas's top line lies that many line heights
  // down the rows that follow it.
  int pixels = list->GetFirstRow() * QGSLabelList::kCanvasLineHeight;
  int row = 1;
  while (row < list->CntRow() && pixels >= list->GetRow(row).height) {
    pixels -= list->GetRow(row).height;
    ++row;
  }
  *prmHiddenP = pixels;
  prmHeightsP->clear();
  for (int covered = -pixels; row < list->CntRow() && covered < prmPixels; ++row) {
    const int height = list->GetRow(row).height;
    prmHeightsP->push_back(height);
    covered += height;
  }
  HV_RETURN(true);
}

// The palette's height is taken from the panes' own room: the panes are
// laid out again within the same window frame.
void QGSGanttSubview::DisplayColorPalette() {
  QGS_TRACE("QGSGanttSubview::DisplayColorPalette", HV_RET_NONE);
  if (ganttColorPaletteP->IsVisible()) return;
  ganttColorPaletteP->Show();
  Size(GetFrame());
  Invalidate();
}

void QGSGanttSubview::RemoveColorPalette() {
  QGS_TRACE("QGSGanttSubview::RemoveColorPalette", HV_RET_NONE);
  if (!ganttColorPaletteP->IsVisible()) return;
  ganttColorPaletteP->Hide();
  Size(GetFrame());
  Invalidate();
}

// ---- The panes' commands ----

void QGSGanttSubview::UpdateCurrent(int prmBlockId) {
  QGS_TRACE("QGSGanttSubview::UpdateCurrent", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  UpdateLateness();
  int lineShift = 0;
  int32_t timeShift = 0;
  // A shift in time is needed as much as one over the lines.
  const bool shift = ganttGraphP->FindScrollToCurrentBlock(&lineShift, &timeShift) ||
                     lineShift != 0 || timeShift != 0;
  const bool selected = ganttGraphP->CntCurrentBlock() > 0;
  if (!selected || UpdateDynamicFilterIsNeed() == 0) {
    if (focusMode != 0) {
      const bool linkFocus = (focusMode & 2) != 0 && data != nullptr &&
                             data->GetGanttLink()->GetIsSelected_1();
      int l = 0, t = 0, r = 0, b = 0;
      if (shift) {
        ganttGraphP->UpdateFocusGroup(0);
      } else if (!selected) {
        if (!linkFocus) {
          if (ganttGraphP->CntFocusGroup() > 0) ganttGraphP->DrawFocusGroup();
          ganttGraphP->DestroyFocusGroup_1();
        } else if (ganttGraphP->GetFocusLayout(&l, &t, &r, &b)) {
          ganttGraphP->DestroyFocusGroup_1();
          ganttGraphP->Invalidate(CRect(static_cast<float>(l), static_cast<float>(t),
                                        static_cast<float>(r), static_cast<float>(b)));
        } else {
          ganttGraphP->DrawFocusGroup();
          ganttGraphP->DestroyFocusGroup_1();
        }
      } else if (!linkFocus) {
        ganttGraphP->UpdateFocusGroup(1);
      } else if (ganttGraphP->GetFocusLayout(&l, &t, &r, &b)) {
        ganttGraphP->DestroyFocusGroup_1();
        ganttGraphP->CreateFocusGroup();
        ganttGraphP->SetDrawFlags(0xFFEEFFFF);
        ganttGraphP->DrawClipped(CRect(static_cast<float>(l), static_cast<float>(t),
                                       static_cast<float>(r), static_cast<float>(b)));
        ganttGraphP->SetDrawFlags(0x11111111);
        ganttGraphP->DrawFocusGroup();
      } else {
        ganttGraphP->UpdateFocusGroup(1);
      }
    }
    ganttColorPaletteP->Update();
  } else if (UpdateDataDisplay() == 1 && !shift) {
    Invalidate();
  }
  if (shift) ganttGraphP->GotoCurrentBlock();
  UpdateStatusBar();
  if (infoMode != 2) UpdateInfoBox(prmBlockId);
  UpdateGotoMenu(1);
  UpdateFilterMenu(1);
  MirrorControls();
}

void QGSGanttSubview::DoCommand(long prmCommand, CommandData prmData) {
  QGS_TRACE("QGSGanttSubview::DoCommand", HV_RET_NONE);
  switch (prmCommand) {
    case QGS_CMD_BLOCK_SELECTED:
    case QGS_CMD_BLOCK_DESELECTED: {
      const int* block = prmData.AsIntPointer();
      const int index = block != nullptr ? *block : -1;
      UpdateConstraintMarkers(index, prmCommand == QGS_CMD_BLOCK_SELECTED ? 1 : 0, 1);
      return;
    }
    case QGS_CMD_DATE_MARKER_DROPPED: {
      const int* marker = prmData.IsPointer() ? prmData.AsIntPointer() : nullptr;
      DropTimeFenceMarker(marker != nullptr ? *marker : static_cast<int>(prmData.AsLong()));
      return;
    }
    case QGS_CMD_CURRENT_BLOCK_ID: {
      const int* id = prmData.AsIntPointer();
      UpdateCurrent(id != nullptr ? *id : 0);
      UpdateEditMenu(1);
      return;
    }
    case QGS_CMD_SAVE_MOVES: {
      // The answer goes back through the data word: 1 when committed.
      const int saved = SaveMovesToDatabase();
      if (int* answer = prmData.AsIntPointer()) *answer = saved;
      return;
    }
    case QGS_CMD_COMPARE_SETTINGS:
      ApplyCompareSettings();
      return;
    case QGS_CMD_CONSTRAINT_SETTINGS:
      ApplyConstraintSettings();
      return;
    case QGS_CMD_DISPLAY_CHANGED:
    case QGS_CMD_ZOOMED_BACK:
    case QGS_CMD_SCROLLED_TIME:
      FollowCanvas();
      UpdateStatusBar();
      return;
    case QGS_CMD_SCROLLED_LINES:
      FollowCanvas();
      return;
    case QGS_CMD_LEGEND_CHANGED:
      if (UpdateDynamicFilterIsNeed() == 0) {
        UpdateCompareView();
        UpdateSynchView();
        UpdateDelayView();
        ComputeLabelStatistics(1);
        FollowPaletteShown();
        UpdateStatusBar();
      } else if (UpdateDataDisplay() == 1) {
        Invalidate();
      }
      return;
    case QGS_CMD_VSPLITTER_RELEASED: {
      // The label list and the canvas each keep at least one unit.
      const CRect f = GetFrame();
      const float x = std::clamp(EdgeOf(prmData), f.Left() + 1,
                                 std::max(f.Left() + 1, f.Right() - kSplitterSize - 1));
      const CRect s = ganttVSplitterP->GetFrame();
      ganttVSplitterP->Resize(CRect(x, s.Top(), x + kSplitterSize, s.Bottom()));
      Size(GetFrame());
      Invalidate();
      return;
    }
    case QGS_CMD_HSPLITTER_RELEASED: {
      // The canvas keeps at least one unit of height above the splitter.
      const float p = paletteShown == 1 ? kPaletteHeight : 0;
      const float lowest = GetFrame().Top() + kCtrlBarHeight + kScaleHeight + p + 1;
      const float y = std::max(EdgeOf(prmData), lowest);
      const CRect s = ganttHSplitterP->GetFrame();
      ganttHSplitterP->Resize(CRect(s.Left(), y, s.Right(), y + kSplitterSize));
      // The panel takes its height from where the splitter now is.
      customInfoHeight = 0;
      Size(GetFrame());
      Invalidate();
      return;
    }
    default:
      break;
  }
  QGSGanttPaneHost::DoCommand(prmCommand, prmData);
}
