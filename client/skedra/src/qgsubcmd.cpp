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
  for (int b = prmLast; b >= prmFirst; --b)
    if ((prmWord >> b) & 1) return b;
  return -1;
}

}  // namespace

// ---- Shared steps ----

void QGSGanttSubview::RedrawWindow() { Invalidate(); }

void QGSGanttSubview::RebuildDataDisplay() {
  QGS_TRACE("QGSGanttSubview::RedrawWindow", HV_RET_NONE);
  if (UpdateDataDisplay() == 1) RedrawWindow();
}

void QGSGanttSubview::EndEditMode() {
  QGS_TRACE("QGSGanttSubview::EndEditMode", HV_RET_NONE);
  if (editMode == 0) return;
  editMode = 0;
  UpdateEditMenu(1);
}

void QGSGanttSubview::CanvasRefresh() {
  QGS_TRACE("QGSGanttSubview::CanvasRefresh", HV_RET_NONE);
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
  const int c = static_cast<int16_t>(prmCommand);
  if (c >= 16001 && c <= 16998) {
    LanguageChanged();
    HV_RETURN(1);
  }
  QGSGanttData* data = GetGanttData();
  if (data == nullptr || ganttGraphP == nullptr) HV_RETURN(0);
  const int views = data->GetGanttView()->CntView();
  if ((c >= 12001 && c < 12100 && c - 11998 < views) || c == 12100 || c == 12200 || c == 12300 ||
      c == 12400) {
    ChooseView(c);
    MirrorControls();
    HV_RETURN(1);
  }
  const int groups = data->GetGanttLink()->CntGroup();
  if (c >= 13001 && c < 13100 && c - 13001 < groups) {
    SwitchLinkGroup(c - 13001);
    HV_RETURN(1);
  }
  if (c == QGS_CMD_LINKS_MORE || c == QGS_CMD_CUSTOM_LINKS_MORE) {
    ChooseMoreLinks(c);
    HV_RETURN(1);
  }

  switch (c) {
    case 10100:
      if (editAllowed != 0) SwitchEditMode();
      break;
    case 10200:
      if (editMode == 1 && MoveBlockUndo() != 0) {
        RebuildDataDisplay();
        movesState = 1;
        UpdateEditMenu(1);
      }
      break;
    case 10250:
      if (editMode == 1 && MoveBlockCount() > 0) {
        // Each undo removes a record; the count bounds the loop.
        for (int left = MoveBlockCount(); left > 0 && MoveBlockUndo() != 0; --left) {
        }
        RebuildDataDisplay();
        movesState = 1;
        UpdateEditMenu(1);
      }
      break;
    case 10300:
      if (fenceAllowed != 0) SwitchTimeFence();
      break;
    case 10400:
      if (editMode == 1) ShowSequences();
      break;
    case 10500:
      if (editMode == 1 && movesEnabled == 1) {
        moveBlockMode = moveBlockMode != 0 ? 0 : 1;
        UpdateEditMenu(1);
      }
      break;
    case 10600:
      Find();
      break;
    case 10700:
      if (ganttGraphP->CntCurrentBlock() > 0) ganttGraphP->GotoCurrentBlock();
      break;
    case 10801:
    case 10802:
    case 10803:
      snapMode ^= 1 << (c - 10801);
      SetItem(c, -1, (snapMode >> (c - 10801)) & 1);
      RedrawMenuBar(1);
      break;
    case 10900:
      // The moves count as saved only when the save was committed.
      if (editMode == 1 && movesState == 1) SaveMoves();
      break;
    case 11101:
    case 11102:
    case 11103:
    case 11104:
      ChooseDateMode(c);
      break;
    case 11201:
    case 11251:
    case 11252:
    case 11301:
      SwitchSpecialView(c);
      break;
    case 11202:
    case 11203:
    case 11204:
    case 11205:
    case 11206:
      compareDateMode = c - 11202;
      UpdateCompareMenu(0);
      CompareRefresh();
      break;
    case 11207:
    case 11208:
    case 11209:
      compareKind = c - 11207;
      UpdateCompareMenu(0);
      CompareRefresh();
      break;
    case 11302:
      constraintOptions ^= 1;
      UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
      ShowHideMarkersOfSelection(constraintOptions & 1);
      break;
    case 11303:
      constraintOptions ^= 2;
      UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
      if (constraintOptions & 1) {
        ShowHideMarkersOfSelection(0);
        ShowHideMarkersOfSelection(1);
      }
      break;
    case 11304:
    case 11305:
    case 11306:
      if (constraintKind != c - 11304) {
        constraintKind = c - 11304;
        UpdateDelayMenu(0);
        ConstraintViewRefresh();
      } else {
        UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
      }
      break;
    case 11401:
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
          DoCommand(11401, CommandData(0));
        }
      }
      break;
    case 11402:
      if (data->GetGanttView()->GetCurrentViewIndex() == 2) {
        int available = 0;
        if (QGSGanttDelay* delay = data->GetGanttDelay()) {
          HVVector* bits = delay->GetAvailability();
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
          DoCommand(11402, CommandData(0));
        }
      }
      break;
    case 14101:
    case 14102:
      focusMode ^= 1 << (c - 14101);
      UpdateFilterMenu(0);
      SetItem(c, -1, (focusMode >> (c - 14101)) & 1);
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
    case 14201:
      updatePending = 0;
      SetItem(14201, 0, -1);
      RedrawMenuBar(1);
      RebuildDataDisplay();
      break;
    case 14202:
      automaticUpdate = automaticUpdate != 0 ? 0 : 1;
      SetItem(14202, -1, automaticUpdate);
      RedrawMenuBar(1);
      break;
    case 14203:
    case 14204:
    case 14205:
    case 14206:
    case 14207:
      filterMode ^= 1 << (c - 14203);
      SetItem(c, -1, (filterMode >> (c - 14203)) & 1);
      UpdateFilterMenu(0);
      RedrawMenuBar(1);
      CreateDataDisplay(1);
      RedrawWindow();
      break;
    case 14301:
    case 14302:
    case 14303:
    case 14304:
      if (ganttGraphP->Zoom_1(c - 14300)) {
        FollowCanvas();
        UpdateStatusBar();
      }
      break;
    case 14401:
    case 14402:
    case 14403:
    case 14404:
      gridMode ^= 1 << (c - 14401);
      SetItem(c, -1, (gridMode >> (c - 14401)) & 1);
      RedrawMenuBar(1);
      ganttScaleP->Invalidate();
      ganttGraphP->Invalidate();
      break;
    case 14500:
      infoBoxShown = infoBoxShown != 0 ? 0 : 1;
      if (UpdateInfoBox(ganttGraphP->GetCurrentBlockId()) != 0) {
        SetCtrl(14500, -1, infoBoxShown);
        if (infoBoxShown != 0)
          ganttTextBoxP->Show();
        else
          ganttTextBoxP->Hide();
        Size(GetFrame());
        RedrawWindow();
      }
      break;
    case 14501:
    case 14502:
    case 14503:
    case 14504:
      SetItem(14500 + infoMode, -1, 0, false);
      infoMode = c - 14500;
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      UpdateInfoBox(ganttGraphP->GetCurrentBlockId());
      Size(GetFrame());
      RedrawWindow();
      break;
    case 15101:
    case 15102:
      calendarMode ^= 1 << (c - 15101);
      SetItem(c, -1, (calendarMode >> (c - 15101)) & 1, false);
      RedrawMenuBar(1);
      ganttScaleP->Invalidate();
      ganttGraphP->Invalidate();
      break;
    case 15201:
    case 15202:
    case 15203:
    case 15204:
    case 15205: {
      const int old = HighestBit(borderStyle, 0, 4);
      if (old >= 0) {
        borderStyle &= ~(1 << old);
        SetItem(15201 + old, -1, 0, false);
      }
      borderStyle |= 1 << (c - 15201);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->Invalidate();
      break;
    }
    case 15206:
    case 15207: {
      const int old = HighestBit(borderStyle, 5, 6);
      if (old >= 0) borderStyle &= ~(1 << old);
      borderStyle |= 1 << (c - 15201);
      SetItem(15206, -1, 0, false);
      SetItem(15207, -1, 0, false);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->Invalidate();
      break;
    }
    case 15301:
    case 15302:
    case 15303: {
      const int old = HighestBit(gridMode, 4, 6);
      if (old >= 0) gridMode &= ~(1 << old);
      gridMode |= 1 << (c - 15297);
      for (int i = 0; i < 3; ++i) SetItem(15301 + i, -1, 0, false);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->Invalidate();
      break;
    }
    case 15501:
    case 15502:
      ChangeColorScale(c);
      break;
    case 15601:
    case 15602:
    case 15603:
      for (int i = 0; i < 3; ++i) SetItem(15601 + i, -1, 0, false);
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      ganttGraphP->SetLinkWidth(c - 15600);
      ganttGraphP->Invalidate();
      break;
    case 15701:
    case 15702:
    case 15703:
    case 15704:
      SetItem(15700 + textBoxHeightMode, -1, 0, false);
      textBoxHeightMode = c - 15700;
      SetItem(c, -1, 1, false);
      RedrawMenuBar(1);
      textBoxHeightFraction = c == 15704 ? 0.25f : static_cast<float>(textBoxHeightMode) * 0.25f;
      UpdateInfoBox(ganttGraphP->GetCurrentBlockId());
      Size(GetFrame());
      RedrawWindow();
      break;
    case 15710:
      infoBoxOpensForms = infoBoxOpensForms != 0 ? 0 : 1;
      SetItem(15710, -1, infoBoxOpensForms, false);
      RedrawMenuBar(1);
      break;
    case 15800:
      SaveSettings();
      break;
    default:
      HV_RETURN(0);
  }
  MirrorControls();
  HV_RETURN(1);
}

// ---- Edit mode ----

void QGSGanttSubview::SwitchEditMode() {
  QGS_TRACE("QGSGanttSubview::SwitchEditMode", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  QGSGanttView* views = data->GetGanttView();
  const int show = editMode == 0 ? 0 : savedViewIndex;
  editMode = editMode != 0 ? 0 : 1;
  if (editMode == 1 && connection != nullptr) {
    if (ItemChecked(11301) && views->GetCurrentViewIndex() == 2) {
      SetItem(11301, -1, 0);
      paletteShown = 0;
      UpdateDelayMenu(1);
    }
    if (compareOn == 1 && views->GetCurrentViewIndex() == 1) {
      compareOn = 0;
      paletteShown = 0;
      SetItem(11201, -1, 0);
      UpdateCompareMenu(1);
    }
    if (synchronisation != 0 && views->GetCurrentViewIndex() == 1) {
      synchronisation = 0;
      paletteShown = 0;
      SetItem(11251, -1, 0);
      SetItem(11252, -1, 0);
    }
    if (movesState == -1 && MoveBlockCount() == 0) OfferStoredMoves();
  }
  ShowView(show);
  UpdateViewMenu(SpecialViewOn() ? 1 : 0);
  UpdateAnalyseMenu(0);
  UpdateEditMenu(1);
  QGSGanttLink* links = data->GetGanttLink();
  if (links->CntGroup() > 0 && links->GetGroupDataType(0) == -1) links->SetIsSelected(1, 0);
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
  const int old = HighestBit(dateMode, 0, 3);
  const int bit = prmCommand - 11101;
  if (old >= 0) {
    dateMode &= ~(1 << old);
    SetItem(11101 + old, -1, 0);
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
  if (prmCommand == 11201) {
    on = compareOn == 0;
    compareOn = compareOn != 0 ? 0 : 1;
    show = 1;
  } else if (prmCommand == 11301) {
    on = !ItemChecked(11301);
    show = 2;
  } else {
    const int bit = prmCommand - 11251;
    if (synchronisation == 0) {
      synchronisation = 1 << bit;
      SetItem(prmCommand, -1, 1);
    } else {
      const int set = HighestBit(synchronisation, 0, 1);
      synchronisation &= ~(1 << set);
      SetItem(11251 + set, -1, 0);
      if (set != bit) {
        synchronisation |= 1 << bit;
        SetItem(prmCommand, -1, 1);
      }
    }
    on = synchronisation != 0;
    show = 1;
  }
  // The view's own items, its settings item and the Views menu.
  const long settings = prmCommand == 11201 ? 11401 : prmCommand == 11301 ? 11402 : 0;
  if (on) {
    paletteShown = 1;
    if (prmCommand == 11201 || prmCommand == 11301) SetItem(prmCommand, -1, 1);
    if (settings != 0) SetItem(settings, 1, -1);
    UpdateViewMenu(1);
  } else {
    show = savedViewIndex;
    paletteShown = 0;
    if (prmCommand == 11201 || prmCommand == 11301) SetItem(prmCommand, -1, 0);
    if (settings != 0) SetItem(settings, 0, -1);
    UpdateViewMenu(0);
  }
  // The special views are never edited.
  EndEditMode();
  // Any other special view that is on goes off.
  const int current = views->GetCurrentViewIndex();
  if (prmCommand != 11201 && compareOn == 1 && current == 1) {
    compareOn = 0;
    SetItem(11201, -1, 0);
    UpdateCompareMenu(1);
  }
  if (prmCommand != 11301 && ItemChecked(11301) && current == 2) {
    SetItem(11301, -1, 0);
    UpdateDelayMenu(1);
  }
  if (prmCommand != 11251 && prmCommand != 11252 && synchronisation != 0 && current == 1) {
    synchronisation = 0;
    SetItem(11251, -1, 0);
    SetItem(11252, -1, 0);
  }
  if (prmCommand == 11201 || prmCommand == 11301) {
    // The synchronisation shares view 1 with the compare view.
    if (synchronisation != 0 && on) {
      synchronisation = 0;
      SetItem(11251, -1, 0);
      SetItem(11252, -1, 0);
    }
  } else if (on && compareOn == 1) {
    compareOn = 0;
    SetItem(11201, -1, 0);
    UpdateCompareMenu(1);
  }
  // The view becomes current.
  ShowView(show);
  RedrawMenuBar(1);
  UpdateAnalyseMenu(0);
  // The buttons of the view's settings.
  if (prmCommand == 11301)
    UpdateDelayMenu(paletteShown != 1 ? 1 : 0);
  else
    UpdateCompareMenu(paletteShown != 1 ? 1 : 0);
  // The view's values, the palette and the canvas.
  if (UpdateDynamicFilterIsNeed() != 0) {
    RebuildDataDisplay();
    return;
  }
  if (paletteShown == 1) {
    if (prmCommand == 11201)
      UpdateCompareView();
    else if (prmCommand == 11301)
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
  for (int i = 0; i < ganttGraphP->CntCurrentBlock(); ++i)
    UpdateConstraintMarkers(ganttGraphP->GetCurrentBlock(i), prmAdd, 1);
}

// ---- Settings dialogs ----

void QGSCompSettingsCallBack(int prmDateMode, int prmKind, int prmOptions, void* prmControllerP) {
  auto* controller = static_cast<QGSGanttSubview*>(prmControllerP);
  if (controller == nullptr) return;
  controller->SetCompareDateMode(prmDateMode);
  controller->SetCompareKind(prmKind);
  controller->SetCompareOptions(prmOptions);
  controller->DoCommand(11401, CommandData(0));
}

void QGSSchSettingsCallBack(int prmTypes, int prmKind, int prmOptions, void* prmControllerP) {
  auto* controller = static_cast<QGSGanttSubview*>(prmControllerP);
  if (controller == nullptr) return;
  controller->SetConstraintTypes(prmTypes);
  controller->SetConstraintMode(prmKind);
  controller->SetConstraintOptions(prmOptions);
  controller->DoCommand(11402, CommandData(0));
}

void QGSGanttSubview::ApplyCompareSettings() {
  QGS_TRACE("QGSGanttSubview::ApplyCompareSettings", HV_RET_NONE);
  QGSGanttData* data = GetGanttData();
  if (data == nullptr) return;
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
  const bool typesChanged = constraintTypes != previousConstraintTypes;
  const bool optionsChanged = constraintOptions != previousConstraintOptions;
  const bool kindChanged = constraintKind != previousConstraintKind;
  if (typesChanged)
    if (QGSGanttDelay* delay = data->GetGanttDelay())
      for (int t = 1; t <= 12; ++t) delay->SetValidType(t, (constraintTypes >> (t - 1)) & 1);
  if ((typesChanged || optionsChanged) &&
      ((previousConstraintOptions & 1) != 0 || (constraintOptions & 1) != 0))
    ShowHideMarkersOfSelection(0);
  if (typesChanged || kindChanged) ConstraintViewRefresh();
  if ((typesChanged || optionsChanged) && (constraintOptions & 1) != 0)
    ShowHideMarkersOfSelection(1);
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
  if (answer == 0) return;
  QGSGanttLink* links = data->GetGanttLink();
  const int n = ganttGraphP->CntCurrentBlock();
  if (links->CntGroup() > 0) {
    int previous = -1;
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
    if (one == 0) key = data->GetViewValue(index);
    QGSGanttBlock* block = data->GetBlock(index);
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
  const int word = colorScale ^ (1 << (prmCommand - 15501));
  if (word == colorScale || word == 0) return;  // never both colours off
  colorScale = word;
  SetItem(prmCommand, -1, (colorScale >> (prmCommand - 15501)) & 1, false);
  RedrawMenuBar(1);
  int scale = 0;
  switch (colorScale) {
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
  if (prmCommand == 12100 || prmCommand == 12200 || prmCommand == 12300 || prmCommand == 12400) {
    const long caption = prmCommand == 12100   ? 550104
                         : prmCommand == 12200 ? 550138
                         : prmCommand == 12300 ? 550126
                                               : 550055;
    const std::string title = QGSGetString(550144);
    const std::string captionText = QGSGetString(caption);
    QGSFormsLibrary forms;
    forms.SELCreate(title.c_str(), captionText.c_str());
    for (int v = 3; v < views->CntView(); ++v) {
      if (views->GetViewSize(v) <= 0) continue;
      bool listed;
      if (views->IsCustomView(v)) {
        listed = prmCommand == 12400;
      } else {
        const int type = views->GetViewType(v);
        if (type == -1 || type == -2) continue;
        if (type != 1 && type != 2 && type != 3) {
          HV_DEFAULT_ASSERT();
          continue;
        }
        listed = (type == 1 && prmCommand == 12100) || (type == 3 && prmCommand == 12200) ||
                 (type == 2 && prmCommand == 12300);
      }
      if (listed) {
        const char* name = views->GetViewName(v);
        forms.SELAddString(name != nullptr ? name : "", 11998 + v);
      }
    }
    chosen = forms.SELShow();
    if (chosen <= 0) return;
  }
  const int v = chosen - 11998;
  if (v < 3 || v >= views->CntView()) return;
  // Views change what the recorded moves refer to: editing ends.
  EndEditMode();
  // The view shown is chosen again: the default view returns. Any other is
  // shown, whatever view was shown before (the default view while editing,
  // a special view) and whichever entries the window keeps to return to.
  savedViewIndex = v == views->GetCurrentViewIndex() ? 0 : v;
  ShowView(savedViewIndex);
  const int now = views->GetCurrentViewIndex();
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
  int view = prmView >= 0 && prmView < views->CntView() ? prmView : 0;
  const int keep = view >= 3 ? view : savedViewIndex;
  for (int v = 3; v < views->CntView(); ++v)
    if (v != keep && views->IsViewAllreadyAllocated(v)) views->RemoveView(v);
  if (view >= 3 && !views->IsViewAllreadyAllocated(view)) {
    const std::string ext = views->GetViewExt(view) != nullptr ? views->GetViewExt(view) : "";
    data->OpenView(data->GetFilePath(), data->GetFileName(), ext.c_str());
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
  for (int v = 3; v < views->CntView() && 11998 + v < 12100; ++v)
    SetItem(11998 + v, -1, v == current ? 1 : 0, false);
}

void QGSGanttSubview::SwitchLinkGroup(int prmGroup) {
  QGS_TRACE("QGSGanttSubview::SwitchLinkGroup", HV_RET_NONE);
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  const int selected = links->GetIsSelected_2(prmGroup) ? 0 : 1;
  SetItem(13001 + prmGroup, -1, selected, false);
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
        forms.SELAddString(name != nullptr ? name : "", 13001 + i);
      }
    chosen = forms.SELShow();
  }
  const int group = chosen - 13001;
  if (chosen <= 0 || group < 0 || group >= links->CntGroup()) return;
  SwitchLinkGroup(group);
}

// ---- Interface language ----

void QGSGanttSubview::LanguageChanged() {
  QGS_TRACE("QGSGanttSubview::LanguageChanged", HV_RET_NONE);
  UpdateViewsMenu(1);
  UpdateLinksMenu(1);
  if (ganttCtrlBarP == nullptr) return;
  ganttCtrlBarP->ChangeCaption();
  ganttScaleP->LoadMonthNames();
  ganttLabelListP->UpdateColumnsWidth();
  ganttGraphP->ChangeCaption();
  ganttColorPaletteP->ChangeCaption();
  ganttTextBoxP->ChangeCaption();
  ganttStatusBarP->ComputeCharUnit();
  UpdateInfoBox(ganttGraphP->GetCurrentBlockId());
  UpdateStatusBar();
  Size(GetFrame());
  RedrawWindow();
}
