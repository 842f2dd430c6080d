// The chart window's keyboard, wheel and find: the key table of DoKey, the
// scroll bar the wheel turns, deleting the selected links of the sequence
// group, and the searches of the find dialog over the canvas's lines.

#include <string>

#include "qgappcmd.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtalnk.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubapp.h"
#include "qgsubgrd.h"

namespace {

constexpr long kMsgLinkNotDeletable = 550260;  // "Selected link cannot be deleted."
constexpr long kMsgDeleteLinks = 550255;       // "Do you want to delete the selected link(s)?"

// Home and End scroll this many pages: to the first or the last line.
constexpr int kAllPages = 1000;

// The block's code as the search compares it: a copy, lower-cased when case
// is ignored (the chart's own text is never changed).
std::string ComparedCode(const char* prmCodeP, int prmIgnoreCase) {
  std::string code = prmCodeP != nullptr ? prmCodeP : "";
  if (prmIgnoreCase == 1 && !code.empty()) hvstrlwr(code.data());
  return code;
}

}  // namespace

// ---- Keyboard ----

void QGSGanttSubview::DoKey(int prmKey, bool prmShift, bool prmControl) {
  QGS_TRACE("QGSGanttSubview::DoKey", HV_RET_NONE);
  if (ganttGraphP == nullptr) return;
  switch (prmKey) {
    case '+':
      MyDoMenuCommand(prmShift ? QGS_CMD_ZOOM_MAXIMUM : QGS_CMD_ZOOM_IN, prmShift, prmControl);
      return;
    case '-':
      MyDoMenuCommand(prmShift ? QGS_CMD_ZOOM_MINIMUM : QGS_CMD_ZOOM_OUT, prmShift, prmControl);
      return;
    // "_" and "*" zoom only with Shift held: then they are Shift with the
    // main keys' "-" (US and German keyboards) and with the main keys' "+"
    // (German), or with the keypad's "*". Alone they are keys of their own
    // (a French keyboard's 8 and the key beside Return), which zoom nothing.
    case '_':
      if (prmShift) MyDoMenuCommand(QGS_CMD_ZOOM_MINIMUM, prmShift, prmControl);
      return;
    case '*':
      if (prmShift) MyDoMenuCommand(QGS_CMD_ZOOM_MAXIMUM, prmShift, prmControl);
      return;
    case 7:  // control-G
      if (prmControl) MyDoMenuCommand(QGS_CMD_GOTO_CURRENT, prmShift, prmControl);
      return;
    case 26:  // control-Z: the Undo item, when it is enabled
      if (prmControl && UndoEnabled()) MyDoMenuCommand(QGS_CMD_UNDO, prmShift, prmControl);
      return;
    case K_TAB:
      ganttLabelListP->ScrollColumns(1);
      return;
    case K_BTAB:
      ganttLabelListP->ScrollColumns(-1);
      return;
    case '?':
      MyDoMenuCommand(QGS_CMD_SHOW_INFORMATION, prmShift, prmControl);
      return;
    case '~':
      if (QGSChartApplication* app = QGSGetChartApplication())
        app->DoMenuCommand(QGS_CMD_WINDOW_STACKED, false, false);
      return;
    case K_DEL:
      if (GetEditMode() == 1 && ganttGraphP->CntCurrentLink() > 0) DeleteSelectedLinks();
      return;
    case K_UP:
      ganttGraphP->VScroll(SC_LINE_BACK, -1);
      return;
    case K_DOWN:
      ganttGraphP->VScroll(SC_LINE_FORWARD, 1);
      return;
    case K_RIGHT:
      ganttGraphP->HScroll(SC_LINE_FORWARD);
      return;
    case K_LEFT:
      ganttGraphP->HScroll(SC_LINE_BACK);
      return;
    case K_PREV:
      ganttGraphP->VScroll(SC_PAGE_BACK, -1);
      return;
    case K_NEXT:
      ganttGraphP->VScroll(SC_PAGE_FORWARD, 1);
      return;
    case K_HOME:
      ganttGraphP->VScroll(SC_PAGE_BACK, -kAllPages);
      return;
    case K_END:
      ganttGraphP->VScroll(SC_PAGE_FORWARD, kAllPages);
      return;
    case K_F1 + 2:  // F3
      MyDoMenuCommand(QGS_CMD_FIND, prmShift, prmControl);
      return;
    default:
      return;
  }
}

// ---- Mouse wheel ----

NScrollBar* QGSGanttSubview::GetWheelScrollBar(bool prmVertical) const {
  if (ganttGraphP == nullptr) return CSubview::GetWheelScrollBar(prmVertical);
  return prmVertical ? ganttGraphP->GetVScrollBar() : ganttGraphP->GetHScrollBar();
}

// ---- Deleting the selected links ----

void QGSGanttSubview::DeleteSelectedLinks() {
  QGS_TRACE("QGSGanttSubview::DeleteSelectedLinks", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  QGSGanttLink* links = data->GetGanttLink();
  int sequence = -1;
  for (int g = 0; g < links->CntGroup() && sequence < 0; ++g)
    if (links->GetGroupDataType(g) == -1) sequence = g;
  if (sequence < 0) return;

  for (int i = 0; i < ganttGraphP->CntCurrentLink(); ++i) {
    if (ganttGraphP->GetCurrentLinkGroup(i) != sequence) {
      // The fetched text is copied: the box fetches its caption word.
      const std::string text = QGSGetString(kMsgLinkNotDeletable);
      QGSFormsLibrary forms;
      forms.ErrorBox("", text.c_str());
      return;
    }
  }
  const std::string question = std::string(QGSGetString(kMsgDeleteLinks)) + "\n";
  bool yes;
  {
    QGSFormsLibrary forms;
    yes = forms.YesNoBox("", question.c_str());
  }
  if (!yes) return;

  int deleted = 0;
  for (int l = links->CntLink(sequence) - 1; l >= 0; --l) {
    if (ganttGraphP->FndCurrentLinkIndex(sequence, l) < 0) continue;
    int from = -1, to = -1, value = 0;
    links->GetLink(&from, &to, &value, sequence, l);
    ganttGraphP->SelectLink(false, true, sequence, l);  // off the selection
    links->DelLink(sequence, l);
    UpdateSequence(from);
    UpdateSequence(to);
    ++deleted;
  }
  if (deleted == 0) return;
  // The canvas refresh, without the status bar.
  if (UpdateDynamicFilterIsNeed() != 0) {
    if (UpdateDataDisplay() == 1) Invalidate();
    return;
  }
  if (focusMode != 0) ganttGraphP->UpdateFocusGroup(0);
  ganttGraphP->Invalidate();
}

// ---- Find ----

void QGSGanttSubview::Find() {
  QGS_TRACE("QGSGanttSubview::Find", HV_RET_NONE);
  firstSearch = 1;
  {
    QGSFormsLibrary forms;
    forms.ShowFinder(&QGSGanttSubview::FindCallBack, this);
  }
  firstSearch = 0;
}

int QGSGanttSubview::FindCallBack(const char* prmTextP, int prmDirection, int prmIgnoreCase,
                                  void* prmControllerP) {
  QGS_TRACE("QGSGanttSubview::FindCallBack", HV_RET_INT);
  auto* self = static_cast<QGSGanttSubview*>(prmControllerP);
  if (prmTextP == nullptr || prmTextP[0] == '\0' || self == nullptr) HV_RETURN(0);
  QGSGraph* graph = self->ganttGraphP;
  QGSGanttData* data = self->GetGanttData();
  if (graph == nullptr || data == nullptr) HV_RETURN(0);
  const std::string text = ComparedCode(prmTextP, prmIgnoreCase);
  const bool forward = prmDirection >= 0;
  const int lines = graph->CntRowData();
  if (lines == 0) HV_RETURN(0);

  // The start: the chart's first (last) block, or the one after (before)
  // the first selected block once a search has found one.
  int line = forward ? 0 : lines - 1;
  int position = forward ? 0 : graph->CntRowDataChild(line) - 1;
  if (self->firstSearch == 0 && graph->CntCurrentBlock() > 0) {
    const int current = graph->GetCurrentBlock(0);
    const int currentLine = graph->FindRow(current);
    int at = -1;
    for (int p = 0; currentLine >= 0 && p < graph->CntRowDataChild(currentLine) && at < 0; ++p)
      if (graph->GetRowDataChild(currentLine, p) == current) at = p;
    if (at >= 0) {
      line = currentLine;
      position = at + (forward ? 1 : -1);
      if (position < 0 || position >= graph->CntRowDataChild(line)) {
        line += forward ? 1 : -1;
        position = forward ? 0 : graph->CntRowDataChild(line) - 1;
      }
    }
  }

  for (; line >= 0 && line < lines; line += forward ? 1 : -1) {
    const int count = graph->CntRowDataChild(line);
    if (position < 0 || position >= count) position = forward ? 0 : count - 1;
    for (; position >= 0 && position < count; position += forward ? 1 : -1) {
      const int block = graph->GetRowDataChild(line, position);
      if (block < 0 || block >= data->CntBlock()) continue;  // an empty line's mark
      const std::string code = ComparedCode(data->GetBlock(block)->GetCode(), prmIgnoreCase);
      if (hvmbsstr(code.c_str(), text.c_str()) == nullptr &&
          hvstrptn(code.c_str(), text.c_str(), prmIgnoreCase == 1 ? 1 : 0) == 0)
        continue;
      if (self->firstSearch == 1) graph->DeSelectBlock(false, false);
      graph->SelectBlock(false, false, block);
      graph->GotoCurrentBlock();
      self->firstSearch = 0;
      HV_RETURN(1);
    }
    position = -1;  // the next line from its first (last) block
  }
  HV_RETURN(0);
}
