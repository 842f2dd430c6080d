// The data display of a chart window: the line groups of the chart laid out
// into the canvas's display lines and the label list's rows. Blocks of one
// group that overlap in time go to separate lines of the group; the label
// row of a group is as high as all its lines, so the two panes line up.

#include <algorithm>

#include "hvlib.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qggph.h"
#include "qgsub.h"
#include "qgsubgrd.h"
#include "qgsubpal.h"

namespace {

constexpr int kDownTime = 2;

bool IsKnownDateMode(int prmDateMode) {
  return prmDateMode == 1 || prmDateMode == 2 || prmDateMode == 4 || prmDateMode == 8;
}

// Lays the chart's line groups out into the canvas's lines and the label
// list's rows under the filters word. After a block move (moving 1) the
// canvas and the list keep their scroll position when it still lies within
// them; otherwise they go back to the top. The blocks are read through the
// untraced getters: this runs over every block of the chart.
void LayOutLines(QGSGanttData* prmDataP, QGSGraph* prmGraphP, QGSLabelList* prmListP,
                 int prmFilters, int prmMoving, int prmFallbackMode) {
  const int topLine = prmGraphP->GetTopLine();
  const int firstRow = prmListP->GetFirstRow();
  const bool hideEmpty = (prmFilters & 0x01) != 0;
  const bool selectedGroups = (prmFilters & 0x0C) != 0;
  const bool selectedBlocks = (prmFilters & 0x08) != 0;
  const bool hideDownTimes = (prmFilters & 0x10) != 0;

  prmGraphP->FreRowData();
  prmListP->FreeRows();
  prmGraphP->IniRowData(10);
  if (prmDataP != nullptr) prmGraphP->ReserveBlocks(prmDataP->CntBlock());
  prmListP->ResetRows(0);

  HVVector lineEnds;  // HVMoment: the end of the last block of each line
  hvvecini(&lineEnds, 100);
  const int mode = prmDataP != nullptr ? prmDataP->GetDateMode() : prmFallbackMode;
  const int groups = prmDataP != nullptr ? prmDataP->CntConnection() : 0;
  const int lineHeight = prmGraphP->GetLineHeight();
  for (int g = 0; g < groups; ++g) {
    const QGSGanttConnection* group = prmDataP->GetConnection(g);
    const int children = group->ChildCount();
    bool shown = true;
    bool downTimeMet = false;
    hvvectrc(&lineEnds, 0);
    const int base = prmGraphP->CntRowData();

    if (selectedGroups && children > 0) {
      shown = false;
      for (int c = 0; c < children && !shown; ++c) {
        const int block = group->ChildAt(c);
        shown = prmGraphP->IsInCurrent(block) || prmGraphP->IsBlockInFocusGroup(block);
      }
    }
    if (!shown) continue;

    if (children == 0) {
      if (hideEmpty) continue;
      prmGraphP->SetRowData(base, -1);
    }
    for (int c = 0; c < children; ++c) {
      const int blockIndex = group->ChildAt(c);
      const QGSGanttBlock* block = &prmDataP->BlockAt(blockIndex);
      const bool workBlock = block->Kind() != kDownTime;
      // A hidden down time keeps no line for itself.
      if (!workBlock && hideDownTimes) continue;
      if (selectedBlocks && !prmGraphP->IsInCurrent(blockIndex) &&
          !prmGraphP->IsBlockInFocusGroup(blockIndex))
        continue;
      const HVMoment begin = block->BeginDate(mode);
      const HVMoment end = block->EndDate(mode);
      if (!workBlock) downTimeMet = true;
      HVMoment* ends = hvvecdat<HVMoment>(&lineEnds);
      int r = 0;
      while (r < lineEnds.count &&
             (ends[r] > begin || (r == 0 && downTimeMet && workBlock)))
        ++r;
      if (r < lineEnds.count) ends[r] = end;
      else hvvecadd(&lineEnds, &end, sizeof end);
      prmGraphP->AddToRow(base + r, blockIndex);
    }
    // A group all of whose blocks were filtered away keeps one empty line,
    // so that its label row has a canvas line beside it.
    if (prmGraphP->CntRowData() == base) prmGraphP->SetRowData(base, -1);
    const int lines = prmGraphP->CntRowData() - base;
    prmListP->SetRow(prmListP->CntRow(), group->LabelIndex(), lineHeight * std::max(lines, 1));
  }
  hvvecfre(&lineEnds);

  const int lineCount = prmGraphP->CntRowData();
  if (prmMoving == 1 && lineCount > topLine && prmListP->CntRow() > firstRow) {
    prmGraphP->SetTopLine(topLine);
    prmListP->SetFirstRow(firstRow);
  } else {
    prmGraphP->SetTopLine(0);
    prmListP->SetFirstRow(0);
  }
  prmGraphP->SetFirstLine(0);
  prmGraphP->SetLastLine(lineCount - 1);
}

}  // namespace

int QGSGanttSubview::ResetDataDateMode() {
  QGS_TRACE("QGSGanttSubview::ResetDataDateMode", HV_RET_INT);
  if (!IsKnownDateMode(dateMode)) {
    HV_DEFAULT_ASSERT();
    HV_RETURN(0);
  }
  if (QGSGanttData* data = GetGanttData()) {
    data->SetDateMode(dateMode);
    data->SortConnectionChild_1();
  }
  HV_RETURN(1);
}

void QGSGanttSubview::CreateDataDisplay(int prmRedraw) {
  QGS_TRACE("QGSGanttSubview::CreateDataDisplay", HV_RET_NONE);
  LayOutLines(GetGanttData(), ganttGraphP, ganttLabelListP, filterMode, moving, dateMode);
  ComputeLabelStatistics(0);
  if (prmRedraw == 1) ganttGraphP->Size(ganttGraphP->GetFrame());
}

int QGSGanttSubview::UpdateDataDisplay() {
  QGS_TRACE("QGSGanttSubview::UpdateDataDisplay", HV_RET_INT);
  int result = 1;
  // The analysis views and the focus group read the unfiltered lines; the
  // filtered display is then built once, with its statistics. Without
  // filters the unfiltered lines are the display itself.
  const int filters = filterMode;
  filterMode = 0;
  LayOutLines(GetGanttData(), ganttGraphP, ganttLabelListP, 0, moving, dateMode);
  UpdateCompareView();
  UpdateSynchView();
  UpdateDelayView();
  if (focusMode == 0) ganttGraphP->DestroyFocusGroup_1();
  else ganttGraphP->UpdateFocusGroup(0);
  filterMode = filters;
  if (filters != 0) {
    CreateDataDisplay(1);
  } else {
    ComputeLabelStatistics(0);
    ganttGraphP->Size(ganttGraphP->GetFrame());
  }
  ganttLabelListP->Invalidate();
  if (paletteShown == 1) {
    if (!ganttColorPaletteP->IsVisible()) {
      DisplayColorPalette();
      result = 0;
    } else {
      UpdateLateness();
      ganttColorPaletteP->Update();
    }
  } else if (ganttColorPaletteP->IsVisible()) {
    RemoveColorPalette();
    result = 0;
  }
  UpdateStatusBar();
  HV_RETURN(result);
}

void QGSGanttSubview::DestroyDataDisplay() {
  QGS_TRACE("QGSGanttSubview::DestroyDataDisplay", HV_RET_NONE);
  ganttGraphP->FreRowData();
  ganttLabelListP->FreeRows();
}
