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
  QGSGanttData* data = GetGanttData();
  const int topLine = ganttGraphP->GetTopLine();
  const int firstRow = ganttLabelListP->GetFirstRow();
  const int filters = filterMode;
  const bool hideEmpty = (filters & 0x01) != 0;
  const bool selectedGroups = (filters & 0x0C) != 0;
  const bool selectedBlocks = (filters & 0x08) != 0;
  const bool hideDownTimes = (filters & 0x10) != 0;

  DestroyDataDisplay();
  ganttGraphP->IniRowData(10);
  ganttLabelListP->ResetRows(0);

  HVVector lineEnds;  // HVMoment: the end of the last block of each line
  hvvecini(&lineEnds, 100);
  const int mode = data != nullptr ? data->GetDateMode() : dateMode;
  const int groups = data != nullptr ? data->CntConnection() : 0;
  for (int g = 0; g < groups; ++g) {
    QGSGanttConnection* group = data->GetConnection(g);
    const int children = group->CntChild();
    bool shown = true;
    bool downTimeMet = false;
    hvvectrc(&lineEnds, 0);
    const int base = ganttGraphP->CntRowData();

    if (selectedGroups && children > 0) {
      shown = false;
      for (int c = 0; c < children && !shown; ++c) {
        const int block = group->GetChild(c);
        shown = ganttGraphP->IsInCurrent(block) || ganttGraphP->IsBlockInFocusGroup(block);
      }
    }
    if (!shown) continue;

    if (children == 0) {
      if (hideEmpty) continue;
      ganttGraphP->SetRowData(base, -1);
    }
    for (int c = 0; c < children; ++c) {
      const int blockIndex = group->GetChild(c);
      const QGSGanttBlock* block = data->GetBlock(blockIndex);
      const HVMoment begin = block->GetBeginDate(mode);
      const HVMoment end = block->GetEndDate(mode);
      const bool workBlock = block->GetType() != kDownTime;
      // A hidden down time keeps no line for itself.
      if (!workBlock && hideDownTimes) continue;
      if (selectedBlocks && !ganttGraphP->IsInCurrent(blockIndex) &&
          !ganttGraphP->IsBlockInFocusGroup(blockIndex))
        continue;
      if (!workBlock) downTimeMet = true;
      HVMoment* ends = hvvecdat<HVMoment>(&lineEnds);
      int r = 0;
      while (r < lineEnds.count &&
             (ends[r] > begin || (r == 0 && downTimeMet && workBlock)))
        ++r;
      if (r < lineEnds.count) ends[r] = end;
      else hvvecadd(&lineEnds, &end, sizeof end);
      ganttGraphP->SetRowData(base + r, blockIndex);
    }
    // A group all of whose blocks were filtered away keeps one empty line,
    // so that its label row has a canvas line beside it.
    if (ganttGraphP->CntRowData() == base) ganttGraphP->SetRowData(base, -1);
    const int lines = ganttGraphP->CntRowData() - base;
    ganttLabelListP->SetRow(ganttLabelListP->CntRow(), group->GetLabelIndex(),
                            ganttGraphP->GetLineHeight() * std::max(lines, 1));
  }
  hvvecfre(&lineEnds);

  const int lineCount = ganttGraphP->CntRowData();
  if (moving == 1 && lineCount > topLine && ganttLabelListP->CntRow() > firstRow) {
    ganttGraphP->SetTopLine(topLine);
    ganttLabelListP->SetFirstRow(firstRow);
  } else {
    ganttGraphP->SetTopLine(0);
    ganttLabelListP->SetFirstRow(0);
  }
  ganttGraphP->SetFirstLine(0);
  ganttGraphP->SetLastLine(lineCount - 1);
  ComputeLabelStatistics(0);
  if (prmRedraw == 1) ganttGraphP->Size(ganttGraphP->GetFrame());
}

int QGSGanttSubview::UpdateDataDisplay() {
  QGS_TRACE("QGSGanttSubview::UpdateDataDisplay", HV_RET_INT);
  int result = 1;
  const int filters = filterMode;
  filterMode = 0;
  CreateDataDisplay(0);
  UpdateCompareView();
  UpdateSynchView();
  UpdateDelayView();
  if (focusMode == 0) ganttGraphP->DestroyFocusGroup_1();
  else ganttGraphP->UpdateFocusGroup(0);
  filterMode = filters;
  CreateDataDisplay(1);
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
