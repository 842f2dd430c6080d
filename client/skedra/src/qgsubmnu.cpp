// The chart window's menu state: which items and control-bar buttons are
// enabled and checked, the Views and Links menus built for the chart, the
// dynamic filters and the sequence keys after a link deletion.

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/menu.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtalnk.h"
#include "qgdtaviw.h"
#include "qggph.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubbar.h"

namespace {

// At most this many items per list of the Views and Links menus; the rest
// are reached through the list's "More..." item.
constexpr int kMaxListItems = 20;
// View items are numbered 11998 + view below the first submenu's number,
// link items 13001 + group below the custom-file submenu's number.
[[maybe_unused]] constexpr long kFirstViewCommand = 12001;
constexpr long kViewsMore[] = {12100, 12200, 12300, 12400};
constexpr long kFirstLinkCommand = 13001;
constexpr long kLinksCustomMenu = 13100;

int Bit(int prmWord, int prmBit) { return (prmWord >> prmBit) & 1; }

std::unique_ptr<CMenu> NewMenu(long prmNumber, long prmMessage) {
  return std::make_unique<CMenu>(prmNumber, QGSGetMenuString(prmMessage),
                                 QGSGetMenuMnemonic(prmMessage), true);
}

}  // namespace

// ---- The menu bar and the items ----

CMenuBar* QGSGanttSubview::ChartMenuBar() const {
  QGS_TRACE("QGSGanttSubview::ChartMenuBar", HV_RET_PTR);
  if (CWindow* window = GetCWindow(); window != nullptr && window->GetMenuBar() != nullptr)
    HV_RETURN(window->GetMenuBar());
  QGSApplication* app = QGSGetApplication();
  if (app == nullptr) HV_RETURN(nullptr);
  // The one bar shows the menus of the current chart only.
  const QGSDocument* doc = app->GetCurrentDocument();
  if (doc == nullptr || doc->GetController() != this) HV_RETURN(nullptr);
  HV_RETURN(app->GetMenuBar());
}

CMenu* QGSGanttSubview::ChartMenu(long prmNumber) const {
  QGS_TRACE("QGSGanttSubview::ChartMenu", HV_RET_PTR);
  CMenuBar* bar = ChartMenuBar();
  HV_RETURN(bar != nullptr ? bar->FindMenu(prmNumber) : nullptr);
}

void QGSGanttSubview::RedrawMenuBar(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::RedrawMenuBar", HV_RET_NONE);
  if (prmRedraw != 1) return;
  if (CMenuBar* bar = ChartMenuBar()) bar->Refresh();
}

void QGSGanttSubview::SetCtrl(long prmCommand, int prmEnabled, int prmChecked) {
  QGS_TRACE("QGSGanttSubview::SetCtrl", HV_RET_NONE);
  if (ganttCtrlBarP == nullptr) return;
  const int command = static_cast<int>(prmCommand);
  if (prmEnabled >= 0) ganttCtrlBarP->Enabled(command, prmEnabled, 1);
  if (prmChecked >= 0) ganttCtrlBarP->Checked(command, prmChecked, 1);
}

void QGSGanttSubview::SetItem(long prmCommand, int prmEnabled, int prmChecked, bool prmControl) {
  QGS_TRACE("QGSGanttSubview::SetItem", HV_RET_NONE);
  if (CMenuBar* bar = ChartMenuBar()) {
    if (CMenuItem* item = bar->FindItem(prmCommand); item != nullptr && item->GetSubmenu() == nullptr) {
      for (CMenu* menu : bar->GetMenus()) {
        if (menu->FindItem(prmCommand) == nullptr) continue;
        if (prmEnabled >= 0) menu->Enable(prmCommand, prmEnabled != 0);
        if (prmChecked >= 0) menu->Check(prmCommand, prmChecked != 0);
        break;
      }
    }
  }
  if (prmControl) SetCtrl(prmCommand, prmEnabled, prmChecked);
}

bool QGSGanttSubview::ItemChecked(long prmCommand) const {
  QGS_TRACE("QGSGanttSubview::ItemChecked", HV_RET_BOOL);
  CMenuBar* bar = ChartMenuBar();
  if (bar == nullptr) {
    // Without the menus the button holds the same state.
    if (ganttCtrlBarP == nullptr) HV_RETURN(false);
    const int i = ganttCtrlBarP->FndCtrl(static_cast<int>(prmCommand));
    HV_RETURN(i >= 0 && ganttCtrlBarP->GetCtrl(i)->checked != 0);
  }
  const CMenuItem* item = bar->FindItem(prmCommand);
  HV_RETURN(item != nullptr && item->IsChecked());
}

void QGSGanttSubview::MirrorControls() {
  QGS_TRACE("QGSGanttSubview::MirrorControls", HV_RET_NONE);
  CMenuBar* bar = ChartMenuBar();
  if (bar == nullptr || ganttCtrlBarP == nullptr) return;
  for (int i = 0; i < ganttCtrlBarP->CntCtrl(); ++i) {
    const QGSCtrl* ctrl = ganttCtrlBarP->GetCtrl(i);
    if (ctrl->kind == QGS_CTRL_TITLE) continue;
    const CMenuItem* item = bar->FindItem(ctrl->command);
    if (item == nullptr || item->GetSubmenu() != nullptr) continue;
    ganttCtrlBarP->Enabled(ctrl->command, item->IsEnabled() ? 1 : 0, 1);
    if (ctrl->kind != QGS_CTRL_PUSH) ganttCtrlBarP->Checked(ctrl->command, item->IsChecked() ? 1 : 0, 1);
  }
}

bool QGSGanttSubview::SpecialViewOn() const {
  QGS_TRACE("QGSGanttSubview::SpecialViewOn", HV_RET_BOOL);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) HV_RETURN(false);
  const int current = data->GetGanttView()->GetCurrentViewIndex();
  return (compareOn == 1 && current == 1) || (ItemChecked(11301) && current == 2) ||
         synchronisation != 0;
}

// ---- The updates ----

bool QGSGanttSubview::UndoEnabled() const {
  QGS_TRACE("QGSGanttSubview::UndoEnabled", HV_RET_BOOL);
  bool nothingToUndo;
  if (ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0)
    nothingToUndo = FindUndoIndex(ganttGraphP->GetCurrentBlock(0)) == -1;
  else
    nothingToUndo = moves.count == 0;
  HV_RETURN(editMode == 1 && !nothingToUndo);
}

void QGSGanttSubview::UpdateEditMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateEditMenu", HV_RET_NONE);
  const bool undo = UndoEnabled();
  const int editing = editMode == 1 ? 1 : 0;
  SetItem(10100, editAllowed != 0, editing);
  SetItem(10200, undo, -1);
  SetItem(10250, undo, -1);
  SetItem(10300, fenceAllowed != 0, timeFenceShown != 0);
  SetItem(10400, 0, -1);
  SetItem(10500, editing && movesEnabled == 1, moveBlockMode != 0);
  for (int i = 0; i < 3; ++i) SetItem(10801 + i, -1, Bit(snapMode, i));
  SetItem(10900, editing && movesState == 1, -1);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateGotoMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateGotoMenu", HV_RET_NONE);
  SetItem(10700, ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0, -1);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateAnalyseMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateAnalyseMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  const int dates = data->GetDateCount();
  const int needed[4] = {6, 4, 8, 2};
  for (int i = 0; i < 4; ++i) SetItem(11101 + i, dates >= needed[i], Bit(dateMode, i));
  SetItem(11201, dates >= 2, compareOn == 1 && data->GetGanttView()->GetCurrentViewIndex() == 1);
  // The synchronisation view is reached through its buttons; its items
  // follow them.
  SetItem(11251, 1, Bit(synchronisation, 0));
  SetItem(11252, 1, Bit(synchronisation, 1));
  const int constraints = data->GetGanttDelay() != nullptr ? 1 : 0;
  // The constraint view's state is its check mark; each window keeps it on
  // its own button, which the shared menu takes over when it becomes active.
  int constraintView = -1;
  if (ganttCtrlBarP != nullptr) {
    const int i = ganttCtrlBarP->FndCtrl(11301);
    if (i >= 0) constraintView = ganttCtrlBarP->GetCtrl(i)->checked != 0 ? 1 : 0;
  }
  SetItem(11301, constraints, constraintView);
  SetCtrl(11302, constraints, -1);
  SetCtrl(11303, constraints, -1);
  const int current = data->GetGanttView()->GetCurrentViewIndex();
  SetItem(11401, current == 1, -1);
  SetItem(11402, current == 2, -1);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateCompareMenu(int prmNotInForce) {
  QGS_TRACE("QGSGanttSubview::UpdateCompareMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  const int dates = data->GetDateCount();
  const bool inForce = prmNotInForce != 1 && compareOn == 1;
  // Buttons 11202 to 11206: the date kinds due, planned, leveled,
  // calculated and backup, each offered when the chart carries its dates.
  const int needed[5] = {6, 4, 8, 2, 10};
  for (int i = 0; i < 5; ++i)
    SetCtrl(11202 + i, inForce && dates >= needed[i], compareDateMode == i);
  for (int i = 0; i < 3; ++i) SetCtrl(11207 + i, inForce, compareKind == i);
}

void QGSGanttSubview::UpdateViewMenu(int prmSpecialViewOn) {
  QGS_TRACE("QGSGanttSubview::UpdateViewMenu", HV_RET_NONE);
  if (CMenu* views = ChartMenu(QGS_MENU_VIEWS)) views->SetEnabled(prmSpecialViewOn != 1);
}

void QGSGanttSubview::UpdateViewsMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateViewsMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  CMenuBar* bar = ChartMenuBar();
  QGSApplication* app = QGSGetApplication();
  if (data == nullptr || bar == nullptr || app == nullptr || bar->FindMenu(QGS_MENU_VIEWS) == nullptr)
    return;
  QGSGanttView* views = data->GetGanttView();
  auto menu = NewMenu(QGS_MENU_VIEWS, 550144);
  const long messages[4] = {550104, 550138, 550126, 550055};
  std::unique_ptr<CMenu> subs[4];
  int counts[4] = {0, 0, 0, 0};
  bool more[4] = {false, false, false, false};
  for (int k = 0; k < 4; ++k) subs[k] = NewMenu(kViewsMore[k], messages[k]);
  const int current = views->GetCurrentViewIndex();
  for (int v = 3; v < views->CntView(); ++v) {
    int k;
    if (views->IsCustomView(v)) {
      k = 3;
    } else {
      switch (views->GetViewType(v)) {
        case 1: k = 0; break;
        case 3: k = 1; break;
        case 2: k = 2; break;
        case -1:
        case -2: continue;
        // Another type comes from a view file: the chart's load warnings
        // say that the view is not listed.
        default: continue;
      }
    }
    if (more[k]) continue;
    const long command = 11998 + v;
    // An item never takes a number of another command: past the list's
    // length, or past the numbers left for views, the list ends with
    // "More...", which opens the selection list of all its views.
    if (counts[k] >= kMaxListItems || command >= kViewsMore[0]) {
      subs[k]->AppendItem(kViewsMore[k], QGSGetMenuString(550271), QGSGetMenuMnemonic(550271));
      more[k] = true;
      continue;
    }
    const char* name = views->GetViewName(v);
    subs[k]->AppendItem(command, name != nullptr ? name : "", 0, views->GetViewSize(v) > 0, true,
                        v == current);
    ++counts[k];
  }
  for (int k = 0; k < 4; ++k) {
    subs[k]->SetEnabled(counts[k] > 0 || more[k]);
    if (k == 3) menu->AppendSeparator();
    menu->AppendSubmenu(std::move(subs[k]));
  }
  menu->SetEnabled(!SpecialViewOn());
  app->ReplaceChartMenu(std::move(menu), QGS_MENU_LINKS);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateLinksMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateLinksMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  QGSGanttLink* links = data->GetGanttLink();
  hasLinks = 0;
  for (int i = 0; i < links->CntGroup(); ++i)
    if (links->CntLink(i) > 0) hasLinks = 1;
  CMenuBar* bar = ChartMenuBar();
  QGSApplication* app = QGSGetApplication();
  if (bar == nullptr || app == nullptr || bar->FindMenu(QGS_MENU_LINKS) == nullptr) return;
  auto menu = NewMenu(QGS_MENU_LINKS, 550086);
  auto custom = NewMenu(kLinksCustomMenu, 550055);
  int counts[2] = {0, 0};
  bool more[2] = {false, false};
  const long moreCommands[2] = {QGS_CMD_LINKS_MORE, QGS_CMD_CUSTOM_LINKS_MORE};
  for (int i = 0; i < links->CntGroup(); ++i) {
    const int k = links->IsCustomLink(i) ? 1 : 0;
    CMenu* target = k == 1 ? custom.get() : menu.get();
    if (more[k]) continue;
    const long command = kFirstLinkCommand + i;
    if (counts[k] >= kMaxListItems || command >= kLinksCustomMenu) {
      target->AppendItem(moreCommands[k], QGSGetMenuString(550271), QGSGetMenuMnemonic(550271));
      more[k] = true;
      continue;
    }
    const char* name = links->GetGroupName(i);
    target->AppendItem(command, name != nullptr ? name : "", 0, links->CntLink(i) > 0, true,
                       links->GetIsSelected_2(i));
    ++counts[k];
  }
  custom->SetEnabled(counts[1] > 0 || more[1]);
  menu->AppendSeparator();
  menu->AppendSubmenu(std::move(custom));
  menu->SetEnabled((focusMode & 2) != 0 || getenv("QGSALLLNK") != nullptr);
  app->ReplaceChartMenu(std::move(menu), QGS_MENU_OPTIONS);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateOptionsMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateOptionsMenu", HV_RET_NONE);
  SetItem(14101, -1, Bit(focusMode, 0));
  SetItem(14102, hasLinks, Bit(focusMode, 1));
  SetItem(14201, updatePending == 1, -1);
  SetItem(14202, -1, automaticUpdate == 1);
  const bool selected = ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0;
  for (int i = 0; i < 5; ++i) {
    const long command = 14203 + i;
    const int enabled = (command == 14205 || command == 14206)
                            ? ((selected && focusMode != 0) || (focusMode != 0 && Bit(filterMode, i)))
                            : -1;
    SetItem(command, enabled, Bit(filterMode, i));
  }
  for (int i = 0; i < 4; ++i) SetItem(14301 + i, 1, -1);
  for (int i = 0; i < 4; ++i) SetItem(14401 + i, -1, Bit(gridMode, i));
  SetItem(14501, -1, infoMode == 1);
  SetItem(14502, -1, infoMode == 2);
  SetCtrl(14500, 1, infoBoxShown != 0);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateFilterMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateFilterMenu", HV_RET_NONE);
  if (focusMode == 0) {
    SetItem(14205, 0, 0);
    SetItem(14206, 0, 0);
    const int old = filterMode;
    filterMode &= ~0xC;
    updatePending = (updatePending == 1 || (automaticUpdate == 0 && old != filterMode)) ? 1 : 0;
  } else {
    const bool selected = ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0;
    SetItem(14205, Bit(filterMode, 2) || selected, -1);
    SetItem(14206, Bit(filterMode, 3) || selected, -1);
  }
  SetItem(14201, updatePending == 1, -1);
  if (CMenu* links = ChartMenu(QGS_MENU_LINKS))
    links->SetEnabled((focusMode & 2) != 0 || getenv("QGSALLLNK") != nullptr);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateSettingsMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateSettingsMenu", HV_RET_NONE);
  for (int i = 0; i < 7; ++i) SetItem(15201 + i, -1, Bit(borderStyle, i), false);
  for (int i = 0; i < 3; ++i) SetItem(15301 + i, -1, Bit(gridMode, 4 + i), false);
  for (int i = 0; i < 2; ++i) SetItem(15101 + i, -1, Bit(calendarMode, i), false);
  for (int i = 0; i < 2; ++i) SetItem(15501 + i, -1, Bit(colorScale, i), false);
  const int width = ganttGraphP != nullptr ? ganttGraphP->GetLinkWidth() : 0;
  for (int i = 0; i < 3; ++i) SetItem(15601 + i, -1, width == i + 1, false);
  for (int i = 0; i < 4; ++i) SetItem(15701 + i, -1, textBoxHeightMode == i + 1, false);
  QGSApplication* app = QGSGetApplication();
  SetItem(15710, app != nullptr && app->GetAutomation() != 0, infoBoxOpensForms != 0, false);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateAllMenus() {
  QGS_TRACE("QGSGanttSubview::UpdateAllMenus", HV_RET_NONE);
  UpdateAnalyseMenu(0);
  UpdateEditMenu(0);
  UpdateGotoMenu(0);
  UpdateViewsMenu(0);
  UpdateLinksMenu(0);
  UpdateOptionsMenu(0);
  UpdateFilterMenu(0);
  UpdateSettingsMenu(1);
  UpdateViewMenu(SpecialViewOn() ? 1 : 0);
  MirrorControls();
}

int QGSGanttSubview::UpdateDynamicFilterIsNeed() {
  QGS_TRACE("QGSGanttSubview::UpdateDynamicFilterIsNeed", HV_RET_INT);
  const bool dynamic = (filterMode & 0xC) != 0;
  int answer = 0;
  if (automaticUpdate == 1) {
    if (dynamic) {
      updatePending = 0;
      answer = 1;
    }
  } else if (dynamic) {
    updatePending = 1;
  }
  SetItem(14201, updatePending == 1, -1);
  RedrawMenuBar(1);
  HV_RETURN(answer);
}

void QGSGanttSubview::UpdateSequence(int prmBlockIndex) {
  QGS_TRACE("QGSGanttSubview::UpdateSequence", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || ganttGraphP == nullptr || prmBlockIndex < 0 ||
      prmBlockIndex >= data->CntBlock())
    return;
  QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
  const int oldKey = block->GetSequenceKey();
  const int value = data->GetViewValue(prmBlockIndex);
  ganttGraphP->DestroyFocusGroup_1();
  ganttGraphP->IsInTree(prmBlockIndex, 0, -1, -1, 0);
  if (ganttGraphP->CntFocusGroup() == 0) {
    block->SetSequenceKey(0);
  } else {
    for (int i = 0; i < ganttGraphP->CntFocusGroup(); ++i) {
      const QGSFocusEntry entry = ganttGraphP->GetFocusEntry(i);
      // Block entries are {0, line, block index}.
      if (entry.kind != 0 || entry.third < 0 || entry.third >= data->CntBlock()) continue;
      QGSGanttBlock* other = data->GetBlock(entry.third);
      if (other->GetSequenceKey() == oldKey) other->SetSequenceKey(value);
    }
  }
  ganttGraphP->DestroyFocusGroup_1();
}

void QGSGanttSubview::UpdateDelayMenu(int prmDisable) {
  QGS_TRACE("QGSGanttSubview::UpdateDelayMenu", HV_RET_NONE);
  ganttCtrlBarP->Checked(11304, constraintKind == 0 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(11305, constraintKind == 1 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(11306, constraintKind == 2 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(11302, (constraintOptions & 1) != 0 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(11303, (constraintOptions & 2) != 0 ? 1 : 0, 1);
  for (int command : {11304, 11305, 11306}) ganttCtrlBarP->Enabled(command, prmDisable == 1 ? 0 : 1, 1);
}
