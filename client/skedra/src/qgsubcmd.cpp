// The chart window's menu commands: the options the menus and the control
// bar switch, the date kinds, the special views (compare, constraints,
// synchronisation), the choice of a view and of link groups, the settings
// dialogs and the re-texting after a change of interface language.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/menu.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgappcmd.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtadel.h"
#include "qgdtalnk.h"
#include "qgdtaviw.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinf.h"
#include "qgsubpal.h"
#include "qgsubscl.h"
#include "qgsubsta.h"

namespace {

// The highest of the bits first..last that is set; -1 when none is.
int HighestBit(int prmWord, int prmFirst, int prmLast) {
  // Scans from prmLast downwards; e.g. word 6 (bits 1 and 2) in bits 0..4 gives 2.
  for (int b = prmLast; b >= prmFirst; --b)
    if ((prmWord >> b) & 1) return b;
  return -1;
}

}  // namespace

// ---- Shared steps ----

void QGSGanttSubview::RedrawWindow() { Invalidate(); }

void QGSGanttSubview::RebuildDataDisplay() {
  QGS_TRACE("QGSGanttSubview::RedrawWindow", HV_RET_NONE);
  // The window is repainted only when UpdateDataDisplay reports 1.
  if (UpdateDataDisplay() == 1) RedrawWindow();
}

void QGSGanttSubview::EndEditMode() {
  QGS_TRACE("QGSGanttSubview::EndEditMode", HV_RET_NONE);
  // Ending edit mode when it is already off leaves the edit menu untouched.
  if (editMode == 0) return;
  editMode = 0;
  UpdateEditMenu(1);
}

void QGSGanttSubview::CanvasRefresh() {
  QGS_TRACE("QGSGanttSubview::CanvasRefresh", HV_RET_NONE);
  // When the dynamic filter needs an update, the whole display is rebuilt instead of repainting
  // the canvas.
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  if (focusMode != 0) ganttGraphP->UpdateFocusGroup(0);
  ganttGraphP->Invalidate();
  UpdateStatusBar();
}

void QGSGanttSubview::FollowPaletteShown() {
  QGS_TRACE("QGSGanttSubview::FollowPaletteShown", HV_RET_NONE);
  if (focusMode != 0) ganttGraphP->UpdateFocusGroup(0);
  // Brings the palette's visibility into line with paletteShown. The canvas is invalidated here
  // only when the palette needs no change.
  const bool visible = ganttColorPaletteP->IsVisible();
  if (paletteShown == 1 && !visible)
    DisplayColorPalette();
  else if (paletteShown != 1 && visible)
    RemoveColorPalette();
  else
    ganttGraphP->Invalidate();
}

void QGSGanttSubview::ViewRefresh() {
  QGS_TRACE("QGSGanttSubview::ViewRefresh", HV_RET_NONE);
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  FollowPaletteShown();
  UpdateStatusBar();
}

// ---- Dispatch ----

int QGSGanttSubview::MyDoMenuCommand(long prmCommand, bool, bool) {
  QGS_TRACE("QGSGanttSubview::MyDoMenuCommand", HV_RET_INT);
  // Taken as int16_t, the width the control bar stores for its keys; the language commands form
  // the half-open range from first to last.
  const int c = static_cast<int16_t>(prmCommand);
  if (c >= QGS_CMD_LANGUAGE_FIRST && c < QGS_CMD_LANGUAGE_LAST) {
    LanguageChanged();
    HV_RETURN(1);
  }
  QGSGanttData* data = GetGanttData();
  // Every command below needs chart data and a canvas. Returning 0 tells the caller the command
  // was not handled.
  if (data == nullptr || ganttGraphP == nullptr) HV_RETURN(0);
  const int views = data->GetGanttView()->CntView();
  // A view command is accepted when its view index is below the view count. The four list commands
  // open a chooser instead.
  if ((c >= QGS_CMD_FIRST_VIEW && c < QGS_MENU_OWNER_VIEWS && QGSCommandView(c) < views) ||
      c == QGS_MENU_OWNER_VIEWS || c == QGS_MENU_TYPE_VIEWS || c == QGS_MENU_SETUP_CLASS_VIEWS ||
      c == QGS_MENU_CUSTOM_VIEWS) {
    ChooseView(c);
    // This path returns before the common tail, so it mirrors the controls itself.
    MirrorControls();
    HV_RETURN(1);
  }
  const int groups = data->GetGanttLink()->CntGroup();
  // Link-group commands map by their offset: QGS_CMD_FIRST_LINK_GROUP + 2 switches group 2, but
  // only when at least three groups exist.
  if (c >= QGS_CMD_FIRST_LINK_GROUP && c < QGS_MENU_CUSTOM_LINKS &&
      c - QGS_CMD_FIRST_LINK_GROUP < groups) {
    SwitchLinkGroup(c - QGS_CMD_FIRST_LINK_GROUP);
    HV_RETURN(1);
  }
  if (c == QGS_CMD_LINKS_MORE || c == QGS_CMD_CUSTOM_LINKS_MORE) {
    ChooseMoreLinks(c);
    HV_RETURN(1);
  }

  switch (c) {
    case QGS_CMD_EDIT_MODE:
      if (editAllowed != 0) SwitchEditMode();
      break;
    case QGS_CMD_UNDO:
      // Undo works only while editing. movesState 1 is what lets Save to database run afterwards.
      if (editMode == 1 && MoveBlockUndo() != 0) {
        RebuildDataDisplay();
        movesState = 1;
        UpdateEditMenu(1);
      }
      break;
    case QGS_CMD_UNDO_ALL:
      if (editMode == 1 && MoveBlockCount() > 0) {
        // Each undo removes a record; the count bounds the loop.
        for (int left = MoveBlockCount(); left > 0 && MoveBlockUndo() != 0; --left) {
        }
        RebuildDataDisplay();
        movesState = 1;
        UpdateEditMenu(1);
      }
      break;
    case QGS_CMD_TIME_FENCE:
      if (fenceAllowed != 0) SwitchTimeFence();
      break;
    case QGS_CMD_SEQUENCES:
      if (editMode == 1) ShowSequences();
      break;
    case QGS_CMD_MOVE_BLOCK:
      if (editMode == 1 && movesEnabled == 1) {
        moveBlockMode = moveBlockMode != 0 ? 0 : 1;
        UpdateEditMenu(1);
      }
      break;
    case QGS_CMD_FIND:
      Find();
      break;
    case QGS_CMD_GOTO_CURRENT:
      if (ganttGraphP->CntCurrentBlock() > 0) ganttGraphP->GotoCurrentBlock();
      break;
    case QGS_CMD_SNAP_GRID:
    case QGS_CMD_SNAP_CALENDAR:
    case QGS_CMD_SNAP_BLOCKS:
      // Each snap command owns the bit given by its offset from QGS_CMD_SNAP_GRID. The bit is
      // toggled, and the menu item's check is set to its new value.
      snapMode ^= 1 << (c - QGS_CMD_SNAP_GRID);
      SetItem(c, -1, (snapMode >> (c - QGS_CMD_SNAP_GRID)) & 1);
      RedrawMenuBar(1);
      break;
    case QGS_CMD_SAVE_TO_DATABASE:
      // The moves count as saved only when the save was committed.
      if (editMode == 1 && movesState == 1) SaveMoves();
      break;
    case QGS_CMD_DATE_CONFIRMED:
    case QGS_CMD_DATE_PLANNED:
    case QGS_CMD_DATE_LEVELED:
    case QGS_CMD_DATE_SCHEDULED:
      ChooseDateMode(c);
      break;
    case QGS_CMD_COMPARE_DATE:
    case QGS_CMD_SYNCH_JOBS:
    case QGS_CMD_SYNCH_WAIT:
    case QGS_CMD_CONSTRAINTS:
      SwitchSpecialView(c);
      break;
    case QGS_CMD_COMPARE_CONFIRMED:
    case QGS_CMD_COMPARE_PLANNED:
    case QGS_CMD_COMPARE_LEVELED:
    case QGS_CMD_COMPARE_SCHEDULED:
    case QGS_CMD_COMPARE_BACKUP:
      // The five compare-date commands give modes 0..4 in the order of their offsets.
      compareDateMode = c - QGS_CMD_COMPARE_CONFIRMED;
      UpdateCompareMenu(0);
      CompareRefresh();
      break;
    case QGS_CMD_COMPARE_START:
    case QGS_CMD_COMPARE_END:
    case QGS_CMD_COMPARE_DURATION:
      compareKind = c - QGS_CMD_COMPARE_START;
      UpdateCompareMenu(0);
      CompareRefresh();
      break;
    case QGS_CMD_CONSTRAINT_MARKERS:
      // Bit 0 of constraintOptions shows markers and bit 1 the legend.
      constraintOptions ^= 1;
      UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
      ShowHideMarkersOfSelection(constraintOptions & 1);
      break;
    case QGS_CMD_CONSTRAINT_LEGEND:
      constraintOptions ^= 2;
      UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
      // Toggling the legend removes and re-adds the markers of the selection, so markers already
      // shown are drawn in the new form.
      if (constraintOptions & 1) {
        ShowHideMarkersOfSelection(0);
        ShowHideMarkersOfSelection(1);
      }
      break;
    case QGS_CMD_CONSTRAINTS_FIRST:
    case QGS_CMD_CONSTRAINTS_LAST:
    case QGS_CMD_CONSTRAINTS_LONGEST:
      // Choosing the kind that is already set refreshes only the menu, not the view.
      if (constraintKind != c - QGS_CMD_CONSTRAINTS_FIRST) {
        constraintKind = c - QGS_CMD_CONSTRAINTS_FIRST;
        UpdateDelayMenu(0);
        ConstraintViewRefresh();
      } else {
        UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
      }
      break;
    case QGS_CMD_COMPARE_SETTINGS:
      // The dialog works on local copies, and the values are stored only when it returns nonzero.
      // The forms object lives in its own block, so it is gone before the settings command is
      // dispatched. The callback lets the dialog apply values while it is still open.
      if (data->GetGanttView()->GetCurrentViewIndex() == 1) {
        int mode = compareDateMode, kind = compareKind, options = compareOptions;
        int answer;
        {
          QGSFormsLibrary forms;
          answer = forms.ShowCompSettings(&mode, &kind, &options, &QGSCompSettingsCallBack, this);
        }
        if (answer != 0) {
          compareDateMode = mode;
          compareKind = kind;
          compareOptions = options;
          UpdateCompareMenu(data->GetGanttView()->GetCurrentViewIndex() != 1 ? 1 : 0);
          DoCommand(QGS_CMD_COMPARE_SETTINGS, CommandData(0));
        }
      }
      break;
    case QGS_CMD_CONSTRAINT_SETTINGS:
      if (data->GetGanttView()->GetCurrentViewIndex() == 2) {
        int available = 0;
        if (QGSGanttDelay* delay = data->GetGanttDelay()) {
          HVVector* bits = delay->GetAvailability();
          // Turns the availability vector into a bit mask, stopping at 31 entries so the shift
          // stays inside int; e.g. entries 1, 0, 1 give 5.
          for (int i = 0; i < bits->count && i < 31; ++i)
            if (hvvecdat<int>(bits)[i] != 0) available |= 1 << i;
        }
        int types = constraintTypes, kind = constraintKind, options = constraintOptions;
        int answer;
        {
          QGSFormsLibrary forms;
          answer = forms.ShowSchSettings(&types, &available, &kind, &options,
                                         &QGSSchSettingsCallBack, this);
        }
        if (answer != 0) {
          constraintTypes = types;
          constraintKind = kind;
          constraintOptions = options;
          UpdateDelayMenu(data->GetGanttView()->GetCurrentViewIndex() != 2 ? 1 : 0);
          DoCommand(QGS_CMD_CONSTRAINT_SETTINGS, CommandData(0));
        }
      }
      break;
    case QGS_CMD_FOCUS_SAME_COLOR:
    case QGS_CMD_FOCUS_SAME_LINKS:
      // The two focus commands own bits 0 and 1 by their offset. Clearing both destroys the focus
      // group rather than updating it.
      focusMode ^= 1 << (c - QGS_CMD_FOCUS_SAME_COLOR);
      UpdateFilterMenu(0);
      SetItem(c, -1, (focusMode >> (c - QGS_CMD_FOCUS_SAME_COLOR)) & 1);
      RedrawMenuBar(1);
      if (UpdateDynamicFilterIsNeed() != 0) {
        RebuildDataDisplay();
      } else {
        if (focusMode == 0)
          ganttGraphP->DestroyFocusGroup_1();
        else
          ganttGraphP->UpdateFocusGroup(0);
        ganttGraphP->Invalidate();
      }
      UpdateStatusBar();
      break;
    case QGS_CMD_FILTER_UPDATE:
      // A manual update clears the pending flag and greys its item before the rebuild.
      updatePending = 0;
      SetItem(QGS_CMD_FILTER_UPDATE, 0, -1);
      RedrawMenuBar(1);
      RebuildDataDisplay();
      break;
    case QGS_CMD_FILTER_AUTOMATIC:
      automaticUpdate = automaticUpdate != 0 ? 0 : 1;
      SetItem(QGS_CMD_FILTER_AUTOMATIC, -1, automaticUpdate);
      RedrawMenuBar(1);
      break;
    case QGS_CMD_FILTER_EMPTY_LINES:
    case QGS_CMD_FILTER_EMPTY_COLUMN:
    case QGS_CMD_FILTER_LABELS_WITHOUT_FOCUS:
    case QGS_CMD_FILTER_BLOCKS_WITHOUT_FOCUS:
    case QGS_CMD_FILTER_DOWN_TIMES:
      // Filter commands own bits by offset from QGS_CMD_FILTER_EMPTY_LINES, and every change
      // re-creates the data display.
      filterMode ^= 1 << (c - QGS_CMD_FILTER_EMPTY_LINES);
      SetItem(c, -1, (filterMode >> (c - QGS_CMD_FILTER_EMPTY_LINES)) & 1);
      UpdateFilterMenu(0);
      RedrawMenuBar(1);
      CreateDataDisplay(1);
      RedrawWindow();
      break;
    case QGS_CMD_ZOOM_IN:
    case QGS_CMD_ZOOM_OUT:
    case QGS_CMD_ZOOM_MINIMUM:
    case QGS_CMD_ZOOM_MAXIMUM:
      // The zoom step is the offset from QGS_MENU_ZOOM. The canvas and status follow only when
      // Zoom_1 reports a change.
      if (ganttGraphP->Zoom_1(c - QGS_MENU_ZOOM)) {
        FollowCanvas();
        UpdateStatusBar();
      }
      break;
    case QGS_CMD_GRID_DAYS:
    case QGS_CMD_GRID_HOURS:
    case QGS_CMD_GRID_LABELS:
    case QGS_CMD_GRID_ROWS:
      // Bits 0..3 of gridMode are these four toggles; bits 4..6 hold the grid line style set
      // further down.
      gridMode ^= 1 << (c - QGS_CMD_GRID_DAYS);
      SetItem(c, -1, (gridMode >> (c - QGS_CMD_GRID_DAYS)) & 1);
      RedrawMenuBar(1);
      ganttScaleP->Invalidate();
      ganttGraphP->Invalidate();
      break;
    case QGS_CMD_SHOW_INFORMATION:
      infoBoxShown = infoBoxShown != 0 ? 0 : 1;
      // The control, the text box and the layout change only when UpdateInfoBox reports nonzero.
      if (UpdateInfoBox(ganttGraphP->GetCurrentBlockId()) != 0) {
        SetCtrl(QGS_CMD_SHOW_INFORMATION, -1, infoBoxShown);
        if (infoBoxShown != 0)
          ganttTextBoxP->Show();
        else
          ganttTextBoxP->Hide();
        Size(GetFrame());
        RedrawWindow();
      }
      break;
    case QGS_CMD_INFO_CURRENT_OBJECT:
    case QGS_CMD_INFO_LOAD_WARNINGS:
    case QGS_CMD_INFO_CHART_METRICS:
    case QGS_CMD_INFO_SCHEDULE_METRICS:
      // The item of the old infoMode is unchecked before infoMode takes the new offset.
      SetItem(QGS_CMD_SHOW_INFORMATION + infoMode, -1, 0, false);
      infoMode = c - QGS_CMD_SHOW_INFORMATION;
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      UpdateInfoBox(ganttGraphP->GetCurrentBlockId());
      Size(GetFrame());
      RedrawWindow();
      break;
    case QGS_CMD_CALENDAR_MONTH:
    case QGS_CMD_CALENDAR_WEEKEND:
      calendarMode ^= 1 << (c - QGS_CMD_CALENDAR_MONTH);
      SetItem(c, -1, (calendarMode >> (c - QGS_CMD_CALENDAR_MONTH)) & 1, false);
      RedrawMenuBar(1);
      ganttScaleP->Invalidate();
      ganttGraphP->Invalidate();
      break;
    case QGS_CMD_BORDER_NONE:
    case QGS_CMD_BORDER_STANDARD:
    case QGS_CMD_BORDER_DIP:
    case QGS_CMD_BORDER_BUMP:
    case QGS_CMD_BORDER_3D: {
      // Bits 0..4 of borderStyle hold one border style at a time. The highest set bit is cleared
      // and its item unchecked, then the new bit is set.
      const int old = HighestBit(borderStyle, 0, 4);
      if (old >= 0) {
        borderStyle &= ~(1 << old);
        SetItem(QGS_CMD_BORDER_NONE + old, -1, 0, false);
      }
      borderStyle |= 1 << (c - QGS_CMD_BORDER_NONE);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->Invalidate();
      break;
    }
    case QGS_CMD_LIGHT_COLORS:
    case QGS_CMD_DARK_COLORS: {
      // Bits 5..6 hold the colour choice. Both items are unchecked before the chosen one is
      // checked.
      const int old = HighestBit(borderStyle, 5, 6);
      if (old >= 0) borderStyle &= ~(1 << old);
      borderStyle |= 1 << (c - QGS_CMD_BORDER_NONE);
      SetItem(QGS_CMD_LIGHT_COLORS, -1, 0, false);
      SetItem(QGS_CMD_DARK_COLORS, -1, 0, false);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->Invalidate();
      break;
    }
    case QGS_CMD_GRID_SOLID:
    case QGS_CMD_GRID_DOT:
    case QGS_CMD_GRID_DASH: {
      const int old = HighestBit(gridMode, 4, 6);
      if (old >= 0) gridMode &= ~(1 << old);
      // Line styles use bits 4..6, so the command's offset from QGS_CMD_GRID_SOLID is shifted by
      // 4.
      gridMode |= 1 << (c - QGS_CMD_GRID_SOLID + 4);
      for (int i = 0; i < 3; ++i) SetItem(QGS_CMD_GRID_SOLID + i, -1, 0, false);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->Invalidate();
      break;
    }
    case QGS_CMD_SCALE_GREEN:
    case QGS_CMD_SCALE_RED:
      ChangeColorScale(c);
      break;
    case QGS_CMD_LINKS_THIN:
    case QGS_CMD_LINKS_STANDARD:
    case QGS_CMD_LINKS_THICK:
      for (int i = 0; i < 3; ++i) SetItem(QGS_CMD_LINKS_THIN + i, -1, 0, false);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      // The width passed to the canvas is the command's offset from QGS_MENU_LINK_WIDTH.
      ganttGraphP->SetLinkWidth(c - QGS_MENU_LINK_WIDTH);
      ganttGraphP->Invalidate();
      break;
    case QGS_CMD_INFO_BOX_25:
    case QGS_CMD_INFO_BOX_50:
    case QGS_CMD_INFO_BOX_75:
    case QGS_CMD_INFO_BOX_CUSTOM:
      SetItem(QGS_MENU_INFO_BOX + textBoxHeightMode, -1, 0, false);
      textBoxHeightMode = c - QGS_MENU_INFO_BOX;
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      // The preset items give a quarter of the mode, so a mode of 2 gives 0.5. The custom item
      // starts at 0.25.
      textBoxHeightFraction =
          c == QGS_CMD_INFO_BOX_CUSTOM ? 0.25f : static_cast<float>(textBoxHeightMode) * 0.25f;
      UpdateInfoBox(ganttGraphP->GetCurrentBlockId());
      Size(GetFrame());
      RedrawWindow();
      break;
    case QGS_CMD_SUITE_SCREENS:
      infoBoxOpensForms = infoBoxOpensForms != 0 ? 0 : 1;
      SetItem(QGS_CMD_SUITE_SCREENS, -1, infoBoxOpensForms, false);
      RedrawMenuBar(1);
      break;
    case QGS_CMD_SAVE_SETTINGS:
      SaveSettings();
      break;
    default:
      HV_RETURN(0);
  }
  // Every handled command reaches here, so the control bar mirrors the menu's new states.
  MirrorControls();
  HV_RETURN(1);
}

// ---- Edit mode ----

void QGSGanttSubview::SwitchEditMode() {
  QGS_TRACE("QGSGanttSubview::SwitchEditMode", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  QGSGanttView* views = data->GetGanttView();
  // Entering edit mode shows the default view (0); leaving returns to savedViewIndex. This is read
  // before editMode flips.
  const int show = editMode == 0 ? 0 : savedViewIndex;
  editMode = editMode != 0 ? 0 : 1;
  // Entering edit mode with a connection turns off whichever special view is current, since
  // special views are never edited.
  if (editMode == 1 && connection != nullptr) {
    if (ItemChecked(QGS_CMD_CONSTRAINTS) && views->GetCurrentViewIndex() == 2) {
      SetItem(QGS_CMD_CONSTRAINTS, -1, 0);
      paletteShown = 0;
      UpdateDelayMenu(1);
    }
    if (compareOn == 1 && views->GetCurrentViewIndex() == 1) {
      compareOn = 0;
      paletteShown = 0;
      SetItem(QGS_CMD_COMPARE_DATE, -1, 0);
      UpdateCompareMenu(1);
    }
    if (synchronisation != 0 && views->GetCurrentViewIndex() == 1) {
      synchronisation = 0;
      paletteShown = 0;
      SetItem(QGS_CMD_SYNCH_JOBS, -1, 0);
      SetItem(QGS_CMD_SYNCH_WAIT, -1, 0);
    }
    // Stored moves are offered only when none are recorded yet and movesState is -1.
    if (movesState == -1 && MoveBlockCount() == 0) OfferStoredMoves();
  }
  ShowView(show);
  UpdateViewMenu(SpecialViewOn() ? 1 : 0);
  UpdateAnalyseMenu(0);
  UpdateEditMenu(1);
  QGSGanttLink* links = data->GetGanttLink();
  if (links->CntGroup() > 0 && links->GetGroupDataType(0) == -1) links->SetIsSelected(1, 0);
  // A filter update rebuilds the display. Otherwise a palette that should no longer show is
  // removed before the repaint.
  if (UpdateDynamicFilterIsNeed() == 0) {
    if (paletteShown == 0 && ganttColorPaletteP->IsVisible()) RemoveColorPalette();
    RedrawWindow();
  } else {
    RebuildDataDisplay();
  }
}

// ---- Date kinds ----

void QGSGanttSubview::ChooseDateMode(int prmCommand) {
  QGS_TRACE("QGSGanttSubview::ChooseDateMode", HV_RET_NONE);
  // Bits 0..3 of dateMode hold one date kind at a time. The old item is unchecked before the new
  // bit is set.
  const int old = HighestBit(dateMode, 0, 3);
  const int bit = prmCommand - QGS_CMD_DATE_CONFIRMED;
  if (old >= 0) {
    dateMode &= ~(1 << old);
    SetItem(QGS_CMD_DATE_CONFIRMED + old, -1, 0);
  }
  dateMode |= 1 << bit;
  SetItem(prmCommand, -1, 1);
  RedrawMenuBar(1);
  // The recorded moves hold dates of the kind shown when they were made:
  // any change of the date kind ends editing.
  if (old != bit) EndEditMode();
  // The display is rebuilt once, with its statistics; the views' values
  // that follow change none of the figures the statistics count.
  if (ResetDataDateMode() == 1) {
    CreateDataDisplay(1);
    UpdateCompareView();
    UpdateLateness();
    UpdateDelayView();
  }
  UpdateStatusBar();
  RedrawWindow();
}

// ---- Special views ----

void QGSGanttSubview::SwitchSpecialView(int prmCommand) {
  QGS_TRACE("QGSGanttSubview::SwitchSpecialView", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  QGSGanttView* views = data->GetGanttView();
  bool on = false;
  int show = 0;
  if (prmCommand == QGS_CMD_COMPARE_DATE) {
    // Compare flips compareOn. The constraint view derives its new state from its menu check.
    on = compareOn == 0;
    compareOn = compareOn != 0 ? 0 : 1;
    show = 1;
  } else if (prmCommand == QGS_CMD_CONSTRAINTS) {
    on = !ItemChecked(QGS_CMD_CONSTRAINTS);
    show = 2;
  } else {
    // Synchronisation has two bits, jobs and wait, with at most one set. Choosing the set one
    // clears it; choosing the other switches to it. For example, with jobs on (1), choosing wait
    // clears bit 0 and sets bit 1, giving 2.
    const int bit = prmCommand - QGS_CMD_SYNCH_JOBS;
    if (synchronisation == 0) {
      synchronisation = 1 << bit;
      SetItem(prmCommand, -1, 1);
    } else {
      const int set = HighestBit(synchronisation, 0, 1);
      synchronisation &= ~(1 << set);
      SetItem(QGS_CMD_SYNCH_JOBS + set, -1, 0);
      if (set != bit) {
        synchronisation |= 1 << bit;
        SetItem(prmCommand, -1, 1);
      }
    }
    on = synchronisation != 0;
    show = 1;
  }
  // The view's own items, its settings item and the Views menu.
  long settings = 0;
  if (prmCommand == QGS_CMD_COMPARE_DATE) settings = QGS_CMD_COMPARE_SETTINGS;
  if (prmCommand == QGS_CMD_CONSTRAINTS) settings = QGS_CMD_CONSTRAINT_SETTINGS;
  if (on) {
    paletteShown = 1;
    if (prmCommand == QGS_CMD_COMPARE_DATE || prmCommand == QGS_CMD_CONSTRAINTS)
      SetItem(prmCommand, -1, 1);
    if (settings != 0) SetItem(settings, 1, -1);
    UpdateViewMenu(1);
  } else {
    // Switching off returns to the view the window keeps to return to.
    show = savedViewIndex;
    paletteShown = 0;
    if (prmCommand == QGS_CMD_COMPARE_DATE || prmCommand == QGS_CMD_CONSTRAINTS)
      SetItem(prmCommand, -1, 0);
    if (settings != 0) SetItem(settings, 0, -1);
    UpdateViewMenu(0);
  }
  // The special views are never edited.
  EndEditMode();
  // Any other special view that is on goes off.
  const int current = views->GetCurrentViewIndex();
  // Compare and synchronisation both use view 1 and constraints view 2, so another special view is
  // turned off only when its view is current.
  if (prmCommand != QGS_CMD_COMPARE_DATE && compareOn == 1 && current == 1) {
    compareOn = 0;
    SetItem(QGS_CMD_COMPARE_DATE, -1, 0);
    UpdateCompareMenu(1);
  }
  if (prmCommand != QGS_CMD_CONSTRAINTS && ItemChecked(QGS_CMD_CONSTRAINTS) && current == 2) {
    SetItem(QGS_CMD_CONSTRAINTS, -1, 0);
    UpdateDelayMenu(1);
  }
  if (prmCommand != QGS_CMD_SYNCH_JOBS && prmCommand != QGS_CMD_SYNCH_WAIT &&
      synchronisation != 0 && current == 1) {
    synchronisation = 0;
    SetItem(QGS_CMD_SYNCH_JOBS, -1, 0);
    SetItem(QGS_CMD_SYNCH_WAIT, -1, 0);
  }
  if (prmCommand == QGS_CMD_COMPARE_DATE || prmCommand == QGS_CMD_CONSTRAINTS) {
    // The synchronisation shares view 1 with the compare view.
    if (synchronisation != 0 && on) {
      synchronisation = 0;
      SetItem(QGS_CMD_SYNCH_JOBS, -1, 0);
      SetItem(QGS_CMD_SYNCH_WAIT, -1, 0);
    }
  } else if (on && compareOn == 1) {
    compareOn = 0;
    SetItem(QGS_CMD_COMPARE_DATE, -1, 0);
    UpdateCompareMenu(1);
  }
  // The view becomes current.
  ShowView(show);
  RedrawMenuBar(1);
  UpdateAnalyseMenu(0);
  // The buttons of the view's settings.
  if (prmCommand == QGS_CMD_CONSTRAINTS)
    UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
  else
    UpdateCompareMenu(paletteShown != 1 ? 1 : 0);
  // The view's values, the palette and the canvas.
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  // The chosen view's values are computed before the palette is shown. An already visible palette
  // is only repainted, with the lateness brought up to date.
  if (paletteShown == 1) {
    if (prmCommand == QGS_CMD_COMPARE_DATE)
      UpdateCompareView();
    else if (prmCommand == QGS_CMD_CONSTRAINTS)
      UpdateDelayView();
    else
      UpdateSynchView();
    if (focusMode != 0) ganttGraphP->UpdateFocusGroup(0);
    if (!ganttColorPaletteP->IsVisible()) {
      DisplayColorPalette();
    } else {
      UpdateLateness();
      ganttGraphP->Invalidate();
      ganttColorPaletteP->Invalidate();
    }
  } else {
    if (focusMode != 0) ganttGraphP->UpdateFocusGroup(0);
    if (ganttColorPaletteP->IsVisible())
      RemoveColorPalette();
    else
      ganttGraphP->Invalidate();
  }
  UpdateStatusBar();
}

void QGSGanttSubview::CompareRefresh() {
  QGS_TRACE("QGSGanttSubview::CompareRefresh", HV_RET_NONE);
  // A pending filter rebuild replaces the value updates, which the rebuild does itself.
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  UpdateCompareView();
  UpdateLateness();
  UpdateDelayView();
  ComputeLabelStatistics(0);
  RedrawWindow();
}

void QGSGanttSubview::ConstraintViewRefresh() {
  QGS_TRACE("QGSGanttSubview::ConstraintViewRefresh", HV_RET_NONE);
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  if (paletteShown == 1) UpdateDelayView();
  FollowPaletteShown();
  UpdateStatusBar();
}

void QGSGanttSubview::ShowHideMarkersOfSelection(int prmAdd) {
  QGS_TRACE("QGSGanttSubview::ShowHideMarkersOfSelection", HV_RET_NONE);
  // Applies to every selected block. prmAdd 0 removes the markers and 1 adds them.
  for (int i = 0; i < ganttGraphP->CntCurrentBlock(); ++i)
    UpdateConstraintMarkers(ganttGraphP->GetCurrentBlock(i), prmAdd, 1);
}

// ---- Settings dialogs ----

void QGSCompSettingsCallBack(int prmDateMode, int prmKind, int prmOptions, void* prmControllerP) {
  // The controller arrives as the void pointer the dialog was given (this). The values are applied
  // at once and the same settings command is dispatched, just as on the dialog's OK.
  auto* controller = static_cast<QGSGanttSubview*>(prmControllerP);
  if (controller == nullptr) return;
  controller->SetCompareDateMode(prmDateMode);
  controller->SetCompareKind(prmKind);
  controller->SetCompareOptions(prmOptions);
  controller->DoCommand(QGS_CMD_COMPARE_SETTINGS, CommandData(0));
}

void QGSSchSettingsCallBack(int prmTypes, int prmKind, int prmOptions, void* prmControllerP) {
  auto* controller = static_cast<QGSGanttSubview*>(prmControllerP);
  if (controller == nullptr) return;
  controller->SetConstraintTypes(prmTypes);
  controller->SetConstraintMode(prmKind);
  controller->SetConstraintOptions(prmOptions);
  controller->DoCommand(QGS_CMD_CONSTRAINT_SETTINGS, CommandData(0));
}

void QGSGanttSubview::ApplyCompareSettings() {
  QGS_TRACE("QGSGanttSubview::ApplyCompareSettings", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  // The menus follow in any view, but the values are recomputed only while the compare view (1) is
  // current.
  const int current = data->GetGanttView()->GetCurrentViewIndex();
  UpdateCompareMenu(current != 1 ? 1 : 0);
  UpdateDelayMenu(1);
  if (current != 1) return;
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  if (paletteShown == 1) UpdateCompareView();
  FollowPaletteShown();
  ComputeLabelStatistics(1);
  UpdateStatusBar();
}

void QGSGanttSubview::ApplyConstraintSettings() {
  QGS_TRACE("QGSGanttSubview::ApplyConstraintSettings", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  const int current = data->GetGanttView()->GetCurrentViewIndex();
  UpdateCompareMenu(1);
  UpdateDelayMenu(current != 2 ? 1 : 0);
  if (current != 2) return;
  // Each setting is compared with the value last applied, so only the work a change needs is done.
  const bool typesChanged = constraintTypes != previousConstraintTypes;
  const bool optionsChanged = constraintOptions != previousConstraintOptions;
  const bool kindChanged = constraintKind != previousConstraintKind;
  if (typesChanged)
    if (QGSGanttDelay* delay = data->GetGanttDelay())
      for (int t = 1; t <= 12; ++t) delay->SetValidType(t, (constraintTypes >> (t - 1)) & 1);
  // Markers are removed before the refresh and added back after it, so they reflect the new types
  // and options. This happens only when markers were on before or are on now.
  if ((typesChanged || optionsChanged) &&
      ((previousConstraintOptions & 1) != 0 || (constraintOptions & 1) != 0))
    ShowHideMarkersOfSelection(0);
  if (typesChanged || kindChanged) ConstraintViewRefresh();
  if ((typesChanged || optionsChanged) && (constraintOptions & 1) != 0)
    ShowHideMarkersOfSelection(1);
  // The applied values become the base for the next comparison.
  previousConstraintTypes = constraintTypes;
  previousConstraintKind = constraintKind;
  previousConstraintOptions = constraintOptions;
}

// ---- Sequences ----

void QGSGanttSubview::ShowSequences() {
  QGS_TRACE("QGSGanttSubview::ShowSequences", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  int one = 1, option2 = 1, option3 = 0;
  int answer;
  {
    QGSFormsLibrary forms;
    const intptr_t form = forms.SSCreate();
    answer = forms.SSShow(form, &one, &option2, &option3);
  }
  // A cancelled dialog changes nothing.
  if (answer == 0) return;
  QGSGanttLink* links = data->GetGanttLink();
  const int n = ganttGraphP->CntCurrentBlock();
  if (links->CntGroup() > 0) {
    int previous = -1;
    // Selected blocks are linked one after another in selection order, skipping entries of -1.
    for (int i = 0; i < n; ++i) {
      const int block = ganttGraphP->GetCurrentBlock(i);
      if (block == -1) continue;
      if (previous >= 0) links->SetLink(previous, block, -1, 0, links->CntLink(0));
      previous = block;
    }
  }
  int key = 0;
  if (n > 0 && ganttGraphP->GetCurrentBlock(0) >= 0)
    key = data->GetViewValue(ganttGraphP->GetCurrentBlock(0));
  for (int i = 0; i < n; ++i) {
    const int index = ganttGraphP->GetCurrentBlock(i);
    if (index < 0) continue;
    // When the first option is set, every selected block takes the view value of the first
    // selected block. Otherwise each block takes its own.
    if (one == 0) key = data->GetViewValue(index);
    QGSGanttBlock* block = data->GetBlock(index);
    // A block already in a sequence has its old key handed to ReplaceSequenceKey, together with
    // the new one.
    if (block->GetSequenceKey() == 0)
      block->SetSequenceKey(key);
    else
      data->ReplaceSequenceKey(block->GetSequenceKey(), key);
  }
  if (links->CntGroup() > 0) links->SetIsSelected(1, 0);
  CanvasRefresh();
}

// ---- Colour scale ----

void QGSGanttSubview::ChangeColorScale(int prmCommand) {
  QGS_TRACE("QGSGanttSubview::ChangeColorScale", HV_RET_NONE);
  // Bit 0 is green and bit 1 red. A change that would clear both is refused.
  const int word = colorScale ^ (1 << (prmCommand - QGS_CMD_SCALE_GREEN));
  if (word == colorScale || word == 0) return;  // never both colours off
  colorScale = word;
  SetItem(prmCommand, -1, (colorScale >> (prmCommand - QGS_CMD_SCALE_GREEN)) & 1, false);
  RedrawMenuBar(1);
  int scale = 0;
  switch (colorScale) {
    // Both colours (3) give scale 2. Green alone (1) gives -1 and red alone (2) gives 1.
    case 1: scale = -1; break;
    case 2: scale = 1; break;
    case 3: scale = 2; break;
    default: HV_DEFAULT_ASSERT(); break;
  }
  ganttColorPaletteP->SetColorScale(scale);
  ganttColorPaletteP->Invalidate();
}

// ---- Views and link groups ----

void QGSGanttSubview::ChooseView(int prmCommand) {
  QGS_TRACE("QGSGanttSubview::ChooseView", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  QGSGanttView* views = data->GetGanttView();
  int chosen = prmCommand;
  if (prmCommand == QGS_MENU_OWNER_VIEWS || prmCommand == QGS_MENU_TYPE_VIEWS ||
      prmCommand == QGS_MENU_SETUP_CLASS_VIEWS || prmCommand == QGS_MENU_CUSTOM_VIEWS) {
    // The chooser lists views 3 and above that have a size. Custom views are listed for the custom
    // command; the others are listed by type: 1 for owner, 3 for type, 2 for set-up class. Types
    // -1 and -2 are never listed.
    const long caption = prmCommand == QGS_MENU_OWNER_VIEWS         ? 550104
                         : prmCommand == QGS_MENU_TYPE_VIEWS        ? 550138
                         : prmCommand == QGS_MENU_SETUP_CLASS_VIEWS ? 550126
                                                                    : 550055;
    const std::string title = QGSGetString(550144);
    const std::string captionText = QGSGetString(caption);
    QGSFormsLibrary forms;
    forms.SELCreate(title.c_str(), captionText.c_str());
    for (int v = 3; v < views->CntView(); ++v) {
      if (views->GetViewSize(v) <= 0) continue;
      bool listed;
      if (views->IsCustomView(v)) {
        listed = prmCommand == QGS_MENU_CUSTOM_VIEWS;
      } else {
        const int type = views->GetViewType(v);
        if (type == -1 || type == -2) continue;
        if (type != 1 && type != 2 && type != 3) {
          HV_DEFAULT_ASSERT();
          continue;
        }
        listed = (type == 1 && prmCommand == QGS_MENU_OWNER_VIEWS) ||
                 (type == 3 && prmCommand == QGS_MENU_TYPE_VIEWS) ||
                 (type == 2 && prmCommand == QGS_MENU_SETUP_CLASS_VIEWS);
      }
      if (listed) {
        const char* name = views->GetViewName(v);
        forms.SELAddString(name != nullptr ? name : "", QGSViewCommand(v));
      }
    }
    chosen = forms.SELShow();
    // A chooser result of 0 or less cancels.
    if (chosen <= 0) return;
  }
  const int v = QGSCommandView(chosen);
  // Indices below 3 are the default and special views, which are not chosen here.
  if (v < 3 || v >= views->CntView()) return;
  // Views change what the recorded moves refer to: editing ends.
  EndEditMode();
  // The view shown is chosen again: the default view returns. Any other is
  // shown, whatever view was shown before (the default view while editing,
  // a special view) and whichever entries the window keeps to return to.
  savedViewIndex = v == views->GetCurrentViewIndex() ? 0 : v;
  ShowView(savedViewIndex);
  const int now = views->GetCurrentViewIndex();
  // The palette follows views of type -1.
  paletteShown = now >= 0 && views->GetViewType(now) == -1 ? 1 : 0;
  if (paletteShown == 1 && now < 3) {
    UpdateCompareMenu(0);
    UpdateDelayMenu(0);
  } else {
    UpdateCompareMenu(1);
    UpdateDelayMenu(1);
  }
  UpdateAnalyseMenu(0);
  RedrawMenuBar(1);
  ViewRefresh();
}

// Makes a view the one shown and the one the Views menu marks. The entries
// of one custom view at most are loaded (the custom views share one list):
// those of the view shown, or, while the default view (editing) or a special
// view is shown, those of the view the window returns to. A custom view
// whose file gives no entries is not shown: the default view is.
void QGSGanttSubview::ShowView(int prmView) {
  QGS_TRACE("QGSGanttSubview::ShowView", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  QGSGanttView* views = data->GetGanttView();
  // An index outside the views falls back to the default view.
  int view = prmView >= 0 && prmView < views->CntView() ? prmView : 0;
  const int keep = view >= 3 ? view : savedViewIndex;
  for (int v = 3; v < views->CntView(); ++v)
    if (v != keep && views->IsViewAllreadyAllocated(v)) views->RemoveView(v);
  if (view >= 3 && !views->IsViewAllreadyAllocated(view)) {
    const std::string ext = views->GetViewExt(view) != nullptr ? views->GetViewExt(view) : "";
    data->OpenView(data->GetFilePath(), data->GetFileName(), ext.c_str());
    // Checked again after OpenView: if it loaded nothing, the default view is shown and becomes
    // the view to return to.
    if (!views->IsViewAllreadyAllocated(view)) {
      view = 0;
      savedViewIndex = 0;
    }
  }
  views->SetCurrentViewIndex(view);
  MarkCurrentView();
}

// The Views menu marks the custom view shown, and no item while the default
// or a special view is shown.
void QGSGanttSubview::MarkCurrentView() {
  QGS_TRACE("QGSGanttSubview::MarkCurrentView", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
  QGSGanttView* views = data->GetGanttView();
  const int current = views->GetCurrentViewIndex();
  // Stops at the first view whose command reaches QGS_MENU_OWNER_VIEWS, where the list commands
  // begin.
  for (int v = 3; v < views->CntView() && QGSViewCommand(v) < QGS_MENU_OWNER_VIEWS; ++v)
    SetItem(QGSViewCommand(v), -1, v == current ? 1 : 0, false);
}

void QGSGanttSubview::SwitchLinkGroup(int prmGroup) {
  QGS_TRACE("QGSGanttSubview::SwitchLinkGroup", HV_RET_NONE);
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  // Flips the group's selection, and the menu item's check follows.
  const int selected = links->GetIsSelected_2(prmGroup) ? 0 : 1;
  SetItem(QGS_CMD_FIRST_LINK_GROUP + prmGroup, -1, selected, false);
  links->SetIsSelected(selected, prmGroup);
  RedrawMenuBar(1);
  CanvasRefresh();
}

void QGSGanttSubview::ChooseMoreLinks(int prmCommand) {
  QGS_TRACE("QGSGanttSubview::ChooseMoreLinks", HV_RET_NONE);
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  const bool custom = prmCommand == QGS_CMD_CUSTOM_LINKS_MORE;
  const std::string title = QGSGetString(550086);
  const std::string caption = QGSGetString(custom ? 550055 : 550086);
  int chosen;
  {
    QGSFormsLibrary forms;
    forms.SELCreate(title.c_str(), caption.c_str());
    for (int i = 0; i < links->CntGroup(); ++i)
      if (links->IsCustomLink(i) == custom && links->CntLink(i) > 0) {
        const char* name = links->GetGroupName(i);
        forms.SELAddString(name != nullptr ? name : "", QGS_CMD_FIRST_LINK_GROUP + i);
      }
    chosen = forms.SELShow();
  }
  const int group = chosen - QGS_CMD_FIRST_LINK_GROUP;
  // A cancel, or a command outside the current groups, changes nothing.
  if (chosen <= 0 || group < 0 || group >= links->CntGroup()) return;
  SwitchLinkGroup(group);
}

// ---- Interface language ----

void QGSGanttSubview::LanguageChanged() {
  QGS_TRACE("QGSGanttSubview::LanguageChanged", HV_RET_NONE);
  // The menus are rebuilt even when the panes do not exist yet.
  UpdateViewsMenu(1);
  UpdateLinksMenu(1);
  if (ganttCtrlBarP == nullptr) return;
  ganttCtrlBarP->ChangeCaption();
  ganttScaleP->LoadMonthNames();
  ganttLabelListP->UpdateColumnsWidth();
  ganttGraphP->ChangeCaption();
  RetextTimeFence();
  ganttColorPaletteP->ChangeCaption();
  ganttTextBoxP->ChangeCaption();
  ganttStatusBarP->ComputeCharUnit();
  UpdateInfoBox(ganttGraphP->GetCurrentBlockId());
  UpdateStatusBar();
  // Sizes are recomputed after every caption and column width, because the texts' widths change
  // with the language.
  Size(GetFrame());
  RedrawWindow();
}
