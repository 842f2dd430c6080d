// The data display of a chart window: the line groups of the chart laid out
// into the canvas's display lines and the label list's rows. Blocks of one
// group that overlap in time go to separate lines of the group; the label
// row of a group is as high as all its lines, so the two panes line up.

#include <algorithm>
#include <utility>
#include <vector>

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

// The display lines of a run of line groups, laid out on their own: each
// group's lines in order, the blocks of each line in the group's order.
struct GroupLines {
  std::vector<int> lineCounts;          // per group: its lines, 0 when left out
  std::vector<std::vector<int>> lines;  // the lines of the run, in order
};

// What the layout of every group reads.
struct LayoutSetup {
  const QGSGanttData* data;
  const QGSGraph* graph;
  int mode;
  bool hideEmpty, selectedGroups, selectedBlocks, hideDownTimes;
};

// Lays out the groups [prmFrom, prmTo). Blocks of a group that overlap in
// time go to separate lines: each block to the first line whose last block
// ends at or before the block's begin; after a down time, work blocks keep
// off the first line. Calls nothing traced unless the selection filters are
// on (they ask the canvas for its selection).
void LayOutGroups(const LayoutSetup& prmSetup, int prmFrom, int prmTo, GroupLines* prmOutP) {
  QGSMemoryFaultAt(QGSMemoryFault::kLayout);
  GroupLines& out = *prmOutP;
  std::vector<HVMoment> lineEnds;  // the end of the last block of each line
  std::vector<int> lineOfChild;    // per child of the group: its line, -1 for none
  std::vector<int> blocksOfLine;
  const QGSGanttData& data = *prmSetup.data;
  const QGSGraph* graph = prmSetup.graph;
  auto selected = [graph](int prmBlock) {
    return graph->IsInCurrent(prmBlock) || graph->IsBlockInFocusGroup(prmBlock);
  };
  out.lineCounts.reserve(static_cast<size_t>(prmTo - prmFrom));
  for (int g = prmFrom; g < prmTo; ++g) {
    const QGSGanttConnection& group = data.ConnectionAt(g);
    const int children = group.ChildCount();
    bool shown = true;
    if (prmSetup.selectedGroups && children > 0) {
      shown = false;
      for (int c = 0; c < children && !shown; ++c) shown = selected(group.ChildAt(c));
    }
    if (!shown || (children == 0 && prmSetup.hideEmpty)) {
      out.lineCounts.push_back(0);
      continue;
    }

    lineEnds.clear();
    lineOfChild.assign(static_cast<size_t>(children), -1);
    bool downTimeMet = false;
    for (int c = 0; c < children; ++c) {
      const int blockIndex = group.ChildAt(c);
      const QGSGanttBlock& block = data.BlockAt(blockIndex);
      const bool workBlock = block.Kind() != kDownTime;
      // A hidden down time keeps no line for itself.
      if (!workBlock && prmSetup.hideDownTimes) continue;
      if (prmSetup.selectedBlocks && !selected(blockIndex)) continue;
      const HVMoment begin = block.BeginDate(prmSetup.mode);
      const HVMoment end = block.EndDate(prmSetup.mode);
      if (!workBlock) downTimeMet = true;
      const size_t count = lineEnds.size();
      size_t r = 0;
      while (r < count && (lineEnds[r] > begin || (r == 0 && downTimeMet && workBlock))) ++r;
      if (r < count) lineEnds[r] = end;
      else lineEnds.push_back(end);
      lineOfChild[static_cast<size_t>(c)] = static_cast<int>(r);
    }

    // A group without blocks, or all of whose blocks were filtered away,
    // keeps one empty line, so that its label row has a canvas line beside
    // it.
    const size_t lines = lineEnds.size();
    if (lines == 0) {
      out.lines.emplace_back(1, -1);
      out.lineCounts.push_back(1);
      continue;
    }
    blocksOfLine.assign(lines, 0);
    for (const int line : lineOfChild)
      if (line >= 0) ++blocksOfLine[static_cast<size_t>(line)];
    const size_t first = out.lines.size();
    out.lines.resize(first + lines);
    for (size_t r = 0; r < lines; ++r) out.lines[first + r].reserve(blocksOfLine[r]);
    for (int c = 0; c < children; ++c) {
      const int line = lineOfChild[static_cast<size_t>(c)];
      if (line >= 0) out.lines[first + static_cast<size_t>(line)].push_back(group.ChildAt(c));
    }
    out.lineCounts.push_back(static_cast<int>(lines));
  }
}

// Lays the chart's line groups out into the canvas's lines and the label
// list's rows under the filters word. After a block move (moving 1) the
// canvas and the list keep their scroll position when it still lies within
// them; otherwise they go back to the top. The blocks are read through the
// untraced getters: this runs over every block of the chart. A large chart
// is laid out in runs of groups on several threads (unless the selection
// filters are on), the runs joined in order here.
void LayOutLines(QGSGanttData* prmDataP, QGSGraph* prmGraphP, QGSLabelList* prmListP,
                 int prmFilters, int prmMoving, int prmFallbackMode) {
  const int topLine = prmGraphP->GetTopLine();
  const int firstRow = prmListP->GetFirstRow();

  prmGraphP->FreRowData();
  prmListP->FreeRows();
  prmGraphP->IniRowData(10);
  if (prmDataP != nullptr) prmGraphP->ReserveBlocks(prmDataP->CntBlock());
  prmListP->ResetRows(0);

  const LayoutSetup setup{prmDataP,
                          prmGraphP,
                          prmDataP != nullptr ? prmDataP->GetDateMode() : prmFallbackMode,
                          (prmFilters & 0x01) != 0,
                          (prmFilters & 0x0C) != 0,
                          (prmFilters & 0x08) != 0,
                          (prmFilters & 0x10) != 0};
  const int groups = prmDataP != nullptr ? prmDataP->CntConnection() : 0;
  const int lineHeight = prmGraphP->GetLineHeight();
  const QGSDisplayPieces pieces = QGSGanttSubview::DisplayPieces(
      prmDataP != nullptr ? prmDataP->CntBlock() : 0);
  std::vector<int> ends;
  if (pieces.threads && !setup.selectedGroups && groups > 1) {
    ends = QGSPieceEnds(groups, pieces.blocks, [prmDataP](int prmGroup) {
      return static_cast<size_t>(prmDataP->ConnectionAt(prmGroup).ChildCount());
    });
  } else {
    ends.push_back(groups);
  }
  std::vector<GroupLines> runs(ends.size());
  if (groups > 0) {
    QGSInPieces(ends.size(), ends.size() > 1, [&](size_t prmPiece) {
      LayOutGroups(setup, prmPiece == 0 ? 0 : ends[prmPiece - 1], ends[prmPiece], &runs[prmPiece]);
    });
  }

  int g = 0;
  for (GroupLines& run : runs) {
    size_t line = 0;
    for (const int lines : run.lineCounts) {
      const QGSGanttConnection& group = prmDataP->ConnectionAt(g++);
      if (lines == 0) continue;
      for (int r = 0; r < lines; ++r) prmGraphP->AppendRow(std::move(run.lines[line++]));
      prmListP->SetRow(prmListP->CntRow(), group.LabelIndex(), lineHeight * lines);
    }
  }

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

constexpr size_t kDisplayPiece = 1 << 14;     // blocks
constexpr int kLeastPiecedDisplay = 1 << 16;  // blocks
size_t displayPieceSize = 0;  // SetDisplayPieceSize; 0: the display's own choice

}  // namespace

void QGSGanttSubview::SetDisplayPieceSize(size_t prmBlocks) { displayPieceSize = prmBlocks; }

QGSDisplayPieces QGSGanttSubview::DisplayPieces(int prmBlocks) {
  if (displayPieceSize != 0) return {true, displayPieceSize};
  return {prmBlocks >= kLeastPiecedDisplay, kDisplayPiece};
}

std::vector<int> QGSPieceEnds(int prmCount, size_t prmLeast,
                              const std::function<size_t(int)>& prmWeight) {
  std::vector<int> ends;
  size_t held = 0;
  for (int i = 0; i < prmCount; ++i) {
    held += prmWeight(i) + 1;
    if (held >= prmLeast) {
      ends.push_back(i + 1);
      held = 0;
    }
  }
  if (ends.empty() || ends.back() != prmCount) ends.push_back(prmCount);
  return ends;
}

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
