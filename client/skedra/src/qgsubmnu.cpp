// The chart window's menu state: which items and control-bar buttons are
// enabled and checked, the Views and Links menus built for the chart, the
// dynamic filters and the sequence keys after a link deletion.

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/menu.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgappcmd.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtalnk.h"
#include "qgdtaviw.h"
#include "qggph.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubapp.h"
#include "qgsubbar.h"

namespace {

// At most this many items per list of the Views and Links menus; the rest
// are reached through the list's "More..." item.
constexpr int kMaxListItems = 20;
// View items are numbered below the first list's number, link items below
// the custom-file list's number.
constexpr long kViewsMore[] = {QGS_MENU_OWNER_VIEWS, QGS_MENU_TYPE_VIEWS,
                               QGS_MENU_SETUP_CLASS_VIEWS, QGS_MENU_CUSTOM_VIEWS};

// Returns bit prmBit of prmWord as 0 or 1, so a packed mode word can drive check marks on a run of
// consecutive commands; for example, Bit(6, 1) is 1 and Bit(6, 0) is 0.
int Bit(int prmWord, int prmBit) { return (prmWord >> prmBit) & 1; }

// The menu's title and mnemonic both come from message prmMessage. The unique_ptr is moved into a
// parent menu or into the application, which then owns it.
std::unique_ptr<CMenu> NewMenu(long prmNumber, long prmMessage) {
  return std::make_unique<CMenu>(prmNumber, QGSGetMenuString(prmMessage),
                                 QGSGetMenuMnemonic(prmMessage), true);
}

}  // namespace

// ---- The menu bar and the items ----

CMenuBar* QGSGanttSubview::ChartMenuBar() const {
  QGS_TRACE("QGSGanttSubview::ChartMenuBar", HV_RET_PTR);
  // The window's own menu bar takes precedence. Without one, the application supplies the bar it
  // shows for this chart, and the result is null when neither exists.
  if (CWindow* window = GetCWindow(); window != nullptr && window->GetMenuBar() != nullptr)
    HV_RETURN(window->GetMenuBar());
  QGSChartApplication* app = QGSGetChartApplication();
  HV_RETURN(app != nullptr ? app->GetCurrentChartMenuBar(this) : nullptr);
}

CMenu* QGSGanttSubview::ChartMenu(long prmNumber) const {
  QGS_TRACE("QGSGanttSubview::ChartMenu", HV_RET_PTR);
  // Null when there is no bar or the bar has no menu with that number, so every caller tests the
  // result.
  CMenuBar* bar = ChartMenuBar();
  HV_RETURN(bar != nullptr ? bar->FindMenu(prmNumber) : nullptr);
}

void QGSGanttSubview::RedrawMenuBar(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::RedrawMenuBar", HV_RET_NONE);
  // Only a value of exactly 1 redraws. Callers that update several menus pass 0 and let the last
  // update redraw, as UpdateAllMenus does.
  if (prmRedraw != 1) return;
  if (CMenuBar* bar = ChartMenuBar()) bar->Refresh();
}

void QGSGanttSubview::SetCtrl(long prmCommand, int prmEnabled, int prmChecked) {
  QGS_TRACE("QGSGanttSubview::SetCtrl", HV_RET_NONE);
  if (ganttCtrlBarP == nullptr) return;
  // Any negative state leaves that side of the button unchanged, which is why callers pass -1 for
  // "do not touch".
  const int command = static_cast<int>(prmCommand);
  if (prmEnabled >= 0) ganttCtrlBarP->Enabled(command, prmEnabled, 1);
  if (prmChecked >= 0) ganttCtrlBarP->Checked(command, prmChecked, 1);
}

void QGSGanttSubview::SetItem(long prmCommand, int prmEnabled, int prmChecked, bool prmControl) {
  QGS_TRACE("QGSGanttSubview::SetItem", HV_RET_NONE);
  if (CMenuBar* bar = ChartMenuBar()) {
    // Items that open a submenu are never changed. Only the first menu of the bar holding the
    // command is updated, because the loop breaks after it.
    if (CMenuItem* item = bar->FindItem(prmCommand); item != nullptr && item->GetSubmenu() == nullptr) {
      for (CMenu* menu : bar->GetMenus()) {
        if (menu->FindItem(prmCommand) == nullptr) continue;
        if (prmEnabled >= 0) menu->Enable(prmCommand, prmEnabled != 0);
        if (prmChecked >= 0) menu->Check(prmCommand, prmChecked != 0);
        break;
      }
    }
  }
  // The button is updated even when there is no bar or the bar lacks the item. The settings items
  // pass false so their states stay on the menu only.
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

// Copies each item's enabled and checked state onto its button. Title controls and submenu items
// are skipped, push buttons take only the enabled state, and nothing happens unless both the bar
// and the control bar exist.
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
  // True in three cases: the compare mode while view 1 is current, the checked constraint item
  // while view 2 is current, or any synchronisation bit set. A true result disables the Views
  // menu.
  HV_RETURN((compareOn == 1 && current == 1) ||
            (ItemChecked(QGS_CMD_CONSTRAINTS) && current == 2) || synchronisation != 0);
}

// ---- The updates ----

bool QGSGanttSubview::UndoEnabled() const {
  QGS_TRACE("QGSGanttSubview::UndoEnabled", HV_RET_BOOL);
  bool nothingToUndo;
  // With a selection, Undo depends only on whether the first selected block has an undo entry (-1
  // means none); otherwise it depends on any recorded move. Outside edit mode Undo is always off.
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
  SetItem(QGS_CMD_EDIT_MODE, editAllowed != 0, editing);
  SetItem(QGS_CMD_UNDO, undo, -1);
  SetItem(QGS_CMD_UNDO_ALL, undo, -1);
  SetItem(QGS_CMD_TIME_FENCE, fenceAllowed != 0, timeFenceShown != 0);
  // The Sequences item is always disabled here.
  SetItem(QGS_CMD_SEQUENCES, 0, -1);
  SetItem(QGS_CMD_MOVE_BLOCK, editing && movesEnabled == 1, moveBlockMode != 0);
  // The three snap items are checked by bits 0 to 2 of snapMode.
  for (int i = 0; i < 3; ++i) SetItem(QGS_CMD_SNAP_GRID + i, -1, Bit(snapMode, i));
  SetItem(QGS_CMD_SAVE_TO_DATABASE, editing && movesState == 1, -1);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateGotoMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateGotoMenu", HV_RET_NONE);
  SetItem(QGS_CMD_GOTO_CURRENT, ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0, -1);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateAnalyseMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateAnalyseMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  const int dates = data->GetDateCount();
  // These are the date counts each of the four date items needs. For example, with 4 dates the
  // first item (needs 6) and the third (needs 8) are disabled, while the second and fourth are
  // enabled.
  const int needed[4] = {6, 4, 8, 2};
  for (int i = 0; i < 4; ++i)
    SetItem(QGS_CMD_DATE_CONFIRMED + i, dates >= needed[i], Bit(dateMode, i));
  SetItem(QGS_CMD_COMPARE_DATE, dates >= 2,
          compareOn == 1 && data->GetGanttView()->GetCurrentViewIndex() == 1);
  // The synchronisation view is reached through its buttons; its items
  // follow them.
  SetItem(QGS_CMD_SYNCH_JOBS, 1, Bit(synchronisation, 0));
  SetItem(QGS_CMD_SYNCH_WAIT, 1, Bit(synchronisation, 1));
  // The constraint items are offered only when the chart has delay data.
  const int constraints = data->GetGanttDelay() != nullptr ? 1 : 0;
  // The constraint view's state is its check mark; each window keeps it on
  // its own button, which the shared menu takes over when it becomes active.
  int constraintView = -1;
  // The check mark is taken from this window's own button, not from the shared menu. It stays -1
  // (unchanged) when there is no such button.
  if (ganttCtrlBarP != nullptr) {
    const int i = ganttCtrlBarP->FndCtrl(QGS_CMD_CONSTRAINTS);
    if (i >= 0) constraintView = ganttCtrlBarP->GetCtrl(i)->checked != 0 ? 1 : 0;
  }
  SetItem(QGS_CMD_CONSTRAINTS, constraints, constraintView);
  SetCtrl(QGS_CMD_CONSTRAINT_MARKERS, constraints, -1);
  SetCtrl(QGS_CMD_CONSTRAINT_LEGEND, constraints, -1);
  const int current = data->GetGanttView()->GetCurrentViewIndex();
  SetItem(QGS_CMD_COMPARE_SETTINGS, current == 1, -1);
  SetItem(QGS_CMD_CONSTRAINT_SETTINGS, current == 2, -1);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateCompareMenu(int prmNotInForce) {
  QGS_TRACE("QGSGanttSubview::UpdateCompareMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  const int dates = data->GetDateCount();
  // Passing 1 disables every compare button, whatever compareOn holds.
  const bool inForce = prmNotInForce != 1 && compareOn == 1;
  // Buttons 11202 to 11206: the date kinds due, planned, leveled,
  // calculated and backup, each offered when the chart carries its dates.
  const int needed[5] = {6, 4, 8, 2, 10};
  // Each button is checked only when its index equals compareDateMode, so at most one is checked.
  // For example, with 8 dates the fifth button (needs 10) is disabled. The three kind buttons
  // below follow compareKind in the same way.
  for (int i = 0; i < 5; ++i)
    SetCtrl(QGS_CMD_COMPARE_CONFIRMED + i, inForce && dates >= needed[i], compareDateMode == i);
  for (int i = 0; i < 3; ++i) SetCtrl(QGS_CMD_COMPARE_START + i, inForce, compareKind == i);
}

void QGSGanttSubview::UpdateViewMenu(int prmSpecialViewOn) {
  QGS_TRACE("QGSGanttSubview::UpdateViewMenu", HV_RET_NONE);
  // Disables the whole Views menu while a special view is shown.
  if (CMenu* views = ChartMenu(QGS_MENU_VIEWS)) views->SetEnabled(prmSpecialViewOn != 1);
}

void QGSGanttSubview::UpdateViewsMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateViewsMenu", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  CMenuBar* bar = ChartMenuBar();
  QGSChartApplication* app = QGSGetChartApplication();
  if (data == nullptr || bar == nullptr || app == nullptr || bar->FindMenu(QGS_MENU_VIEWS) == nullptr)
    return;
  QGSGanttView* views = data->GetGanttView();
  // The Views menu is rebuilt from scratch on every call and handed to the application. It is
  // skipped when the bar has no Views menu.
  auto menu = NewMenu(QGS_MENU_VIEWS, 550144);
  const long messages[4] = {550104, 550138, 550126, 550055};
  std::unique_ptr<CMenu> subs[4];
  int counts[4] = {0, 0, 0, 0};
  bool more[4] = {false, false, false, false};
  for (int k = 0; k < 4; ++k) subs[k] = NewMenu(kViewsMore[k], messages[k]);
  const int current = views->GetCurrentViewIndex();
  // Indexes 0 to 2 are never listed; 1 and 2 are the views that SpecialViewOn tests.
  for (int v = 3; v < views->CntView(); ++v) {
    int k;
    if (views->IsCustomView(v)) {
      k = 3;
    } else {
      // View types 1, 3 and 2 map to the first three lists, and a custom view goes to the fourth
      // whatever its type.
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
    // Once a list has its "More..." item, its remaining views are skipped, so "More..." is
    // appended only once per list.
    if (more[k]) continue;
    const long command = QGSViewCommand(v);
    // An item never takes a number of another command: past the list's
    // length, or past the numbers left for views, the list ends with
    // "More...", which opens the selection list of all its views.
    if (counts[k] >= kMaxListItems || command >= kViewsMore[0]) {
      subs[k]->AppendItem(kViewsMore[k], QGSGetMenuString(550271), QGSGetMenuMnemonic(550271));
      more[k] = true;
      continue;
    }
    const char* name = views->GetViewName(v);
    // An item is enabled only when its view has a size above zero, and only the current view is
    // checked. A null name shows as an empty item.
    subs[k]->AppendItem(command, name != nullptr ? name : "", 0, views->GetViewSize(v) > 0, true,
                        v == current);
    ++counts[k];
  }
  for (int k = 0; k < 4; ++k) {
    // A list is disabled when it has neither items nor "More...". A separator precedes only the
    // custom list.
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
  // hasLinks is computed before any menu test, so UpdateOptionsMenu can use it even without a menu
  // bar. UpdateAllMenus calls this method first so the value is fresh.
  hasLinks = 0;
  for (int i = 0; i < links->CntGroup(); ++i)
    if (links->CntLink(i) > 0) hasLinks = 1;
  CMenuBar* bar = ChartMenuBar();
  QGSChartApplication* app = QGSGetChartApplication();
  if (bar == nullptr || app == nullptr || bar->FindMenu(QGS_MENU_LINKS) == nullptr) return;
  auto menu = NewMenu(QGS_MENU_LINKS, 550086);
  auto custom = NewMenu(QGS_MENU_CUSTOM_LINKS, 550055);
  int counts[2] = {0, 0};
  bool more[2] = {false, false};
  const long moreCommands[2] = {QGS_CMD_LINKS_MORE, QGS_CMD_CUSTOM_LINKS_MORE};
  for (int i = 0; i < links->CntGroup(); ++i) {
    const int k = links->IsCustomLink(i) ? 1 : 0;
    CMenu* target = k == 1 ? custom.get() : menu.get();
    if (more[k]) continue;
    // Commands follow the group index across custom and non-custom groups together. As a result,
    // the numbers within one menu can have gaps.
    const long command = QGS_CMD_FIRST_LINK_GROUP + i;
    // Numbering stops below the custom list's menu number, with "More..." closing the list as in
    // the Views menu.
    if (counts[k] >= kMaxListItems || command >= QGS_MENU_CUSTOM_LINKS) {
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
  // The Links menu is enabled only when focus bit 1 is set or the environment variable QGSALLLNK
  // exists, whatever its value.
  menu->SetEnabled((focusMode & 2) != 0 || getenv("QGSALLLNK") != nullptr);
  app->ReplaceChartMenu(std::move(menu), QGS_MENU_OPTIONS);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateOptionsMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateOptionsMenu", HV_RET_NONE);
  SetItem(QGS_CMD_FOCUS_SAME_COLOR, -1, Bit(focusMode, 0));
  SetItem(QGS_CMD_FOCUS_SAME_LINKS, hasLinks, Bit(focusMode, 1));
  SetItem(QGS_CMD_FILTER_UPDATE, updatePending == 1, -1);
  SetItem(QGS_CMD_FILTER_AUTOMATIC, -1, automaticUpdate == 1);
  const bool selected = ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0;
  for (int i = 0; i < 5; ++i) {
    const long command = QGS_CMD_FILTER_EMPTY_LINES + i;
    // The two without-focus filters need focus on, plus either a selected block or their own bit
    // already set, so a set filter can still be unchecked. The other filters keep their enabled
    // state (-1).
    const int enabled =
        (command == QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS ||
         command == QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS)
            ? ((selected && focusMode != 0) || (focusMode != 0 && Bit(filterMode, i)))
            : -1;
    SetItem(command, enabled, Bit(filterMode, i));
  }
  // The four zoom items are always enabled.
  for (int i = 0; i < 4; ++i) SetItem(QGS_CMD_ZOOM_IN + i, 1, -1);
  // Bits 0 to 3 of gridMode check the grid-unit items; bits 4 to 6 belong to the settings items.
  for (int i = 0; i < 4; ++i) SetItem(QGS_CMD_GRID_DAYS + i, -1, Bit(gridMode, i));
  SetItem(QGS_CMD_INFO_CURRENT_OBJECT, -1, infoMode == 1);
  SetItem(QGS_CMD_INFO_LOAD_WARNINGS, -1, infoMode == 2);
  SetCtrl(QGS_CMD_SHOW_INFORMATION, 1, infoBoxShown != 0);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateFilterMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateFilterMenu", HV_RET_NONE);
  // With focus off, the two focus filters (bits 2 and 3) are disabled, unchecked and cleared.
  // Clearing them marks an update as pending when automatic update is off. For example, filterMode
  // 13 becomes 1 and updatePending becomes 1, and an already pending update stays pending.
  if (focusMode == 0) {
    SetItem(QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS, 0, 0);
    SetItem(QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS, 0, 0);
    const int old = filterMode;
    filterMode &= ~0xC;
    updatePending = (updatePending == 1 || (automaticUpdate == 0 && old != filterMode)) ? 1 : 0;
  } else {
    const bool selected = ganttGraphP != nullptr && ganttGraphP->CntCurrentBlock() > 0;
    SetItem(QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS, Bit(filterMode, 2) || selected, -1);
    SetItem(QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS, Bit(filterMode, 3) || selected, -1);
  }
  SetItem(QGS_CMD_FILTER_UPDATE, updatePending == 1, -1);
  if (CMenu* links = ChartMenu(QGS_MENU_LINKS))
    links->SetEnabled((focusMode & 2) != 0 || getenv("QGSALLLNK") != nullptr);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateSettingsMenu(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::UpdateSettingsMenu", HV_RET_NONE);
  // The settings items pass false, so their states are never mirrored onto buttons.
  for (int i = 0; i < 7; ++i) SetItem(QGS_CMD_BORDER_NONE + i, -1, Bit(borderStyle, i), false);
  for (int i = 0; i < 3; ++i) SetItem(QGS_CMD_GRID_SOLID + i, -1, Bit(gridMode, 4 + i), false);
  for (int i = 0; i < 2; ++i) SetItem(QGS_CMD_CALENDAR_MONTH + i, -1, Bit(calendarMode, i), false);
  for (int i = 0; i < 2; ++i) SetItem(QGS_CMD_SCALE_GREEN + i, -1, Bit(colorScale, i), false);
  const int width = ganttGraphP != nullptr ? ganttGraphP->GetLinkWidth() : 0;
  // Link widths 1 to 3 check the thin to thick items; any other width checks none.
  for (int i = 0; i < 3; ++i) SetItem(QGS_CMD_LINKS_THIN + i, -1, width == i + 1, false);
  for (int i = 0; i < 4; ++i)
    SetItem(QGS_CMD_INFO_BOX_25 + i, -1, textBoxHeightMode == i + 1, false);
  QGSChartApplication* app = QGSGetChartApplication();
  // Enabled only when the application runs with automation.
  SetItem(QGS_CMD_SUITE_SCREENS, app != nullptr && app->GetAutomation() != 0,
          infoBoxOpensForms != 0, false);
  RedrawMenuBar(prmRedraw);
}

void QGSGanttSubview::UpdateAllMenus() {
  QGS_TRACE("QGSGanttSubview::UpdateAllMenus", HV_RET_NONE);
  // Every update but the settings one passes 0, so the bar is redrawn once.
  UpdateAnalyseMenu(0);
  UpdateEditMenu(0);
  UpdateGotoMenu(0);
  UpdateViewsMenu(0);
  UpdateLinksMenu(0);
  UpdateOptionsMenu(0);
  UpdateFilterMenu(0);
  UpdateSettingsMenu(1);
  UpdateViewMenu(SpecialViewOn() ? 1 : 0);
  // Runs last so the buttons copy the final item states.
  MirrorControls();
}

int QGSGanttSubview::UpdateDynamicFilterIsNeed() {
  QGS_TRACE("QGSGanttSubview::UpdateDynamicFilterIsNeed", HV_RET_INT);
  // Bits 2 and 3 of filterMode are the dynamic filters.
  const bool dynamic = (filterMode & 0xC) != 0;
  int answer = 0;
  // Returns 1 only when a dynamic filter is set and automatic update is on; the caller refreshes
  // now and nothing stays pending. With automatic update off, the update is only marked pending
  // and 0 is returned. Without a dynamic filter, updatePending is left as it was.
  if (automaticUpdate == 1) {
    if (dynamic) {
      updatePending = 0;
      answer = 1;
    }
  } else if (dynamic) {
    updatePending = 1;
  }
  SetItem(QGS_CMD_FILTER_UPDATE, updatePending == 1, -1);
  RedrawMenuBar(1);
  HV_RETURN(answer);
}

void QGSGanttSubview::UpdateSequence(int prmBlockIndex) {
  QGS_TRACE("QGSGanttSubview::UpdateSequence", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  // Negative or out-of-range block indexes, including the -1 a failed link lookup leaves, are
  // ignored.
  if (data == nullptr || ganttGraphP == nullptr || prmBlockIndex < 0 ||
      prmBlockIndex >= data->CntBlock())
    return;
  QGSGanttBlock* block = data->GetBlock(prmBlockIndex);
  const int oldKey = block->GetSequenceKey();
  const int value = data->GetViewValue(prmBlockIndex);
  // The focus group is cleared before it is rebuilt around this block and cleared again at the
  // end, so the group built here does not remain.
  ganttGraphP->DestroyFocusGroup_1();
  ganttGraphP->IsInTree(prmBlockIndex, 0, -1, -1, 0);
  if (ganttGraphP->CntFocusGroup() == 0) {
    // A block whose group is empty gets sequence key 0.
    block->SetSequenceKey(0);
  } else {
    for (int i = 0; i < ganttGraphP->CntFocusGroup(); ++i) {
      const QGSFocusEntry entry = ganttGraphP->GetFocusEntry(i);
      // Block entries are {0, line, block index}.
      if (entry.kind != 0 || entry.third < 0 || entry.third >= data->CntBlock()) continue;
      QGSGanttBlock* other = data->GetBlock(entry.third);
      // Every block in the group still carrying the block's old key takes the block's view value.
      if (other->GetSequenceKey() == oldKey) other->SetSequenceKey(value);
    }
  }
  ganttGraphP->DestroyFocusGroup_1();
}

void QGSGanttSubview::UpdateDelayMenu(int prmDisable) {
  QGS_TRACE("QGSGanttSubview::UpdateDelayMenu", HV_RET_NONE);
  // Dereferences ganttCtrlBarP unchecked, so callers must have a control bar. The three kind
  // buttons are checked by constraintKind 0, 1 or 2, and the marker and legend buttons by bits 0
  // and 1 of constraintOptions.
  ganttCtrlBarP->Checked(QGS_CMD_CONSTRAINTS_FIRST, constraintKind == 0 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(QGS_CMD_CONSTRAINTS_LAST, constraintKind == 1 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(QGS_CMD_CONSTRAINTS_LONGEST, constraintKind == 2 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(QGS_CMD_CONSTRAINT_MARKERS, (constraintOptions & 1) != 0 ? 1 : 0, 1);
  ganttCtrlBarP->Checked(QGS_CMD_CONSTRAINT_LEGEND, (constraintOptions & 2) != 0 ? 1 : 0, 1);
  // The three kind buttons are disabled only when prmDisable is 1.
  for (int command :
       {QGS_CMD_CONSTRAINTS_FIRST, QGS_CMD_CONSTRAINTS_LAST, QGS_CMD_CONSTRAINTS_LONGEST})
    ganttCtrlBarP->Enabled(command, prmDisable == 1 ? 0 : 1, 1);
}
