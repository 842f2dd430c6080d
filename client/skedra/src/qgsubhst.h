// The chart window as its panes see it: QGSGanttPaneHost gives the canvas,
// the time scale, the splitters and the colour palette the option
// words they read when they draw and handle the mouse, the checks and the
// recording of a block move, and the status-bar fields the canvas updates;
// the panes report to it through DoCommand with the pane commands below.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/view.h"

class QGSGanttData;

// Commands from the panes to their chart window.
enum QGSPaneCommand : long {
  QGS_CMD_BLOCK_SELECTED = 25002,
  QGS_CMD_BLOCK_DESELECTED = 25003,
  QGS_CMD_CURRENT_BLOCK_ID = 25004,
  QGS_CMD_DISPLAY_CHANGED = 25005,
  QGS_CMD_ZOOMED_BACK = 25006,
  QGS_CMD_SCROLLED_TIME = 25007,
  QGS_CMD_SCROLLED_LINES = 25008,
  QGS_CMD_DATE_MARKER_DROPPED = 25009,
  QGS_CMD_LEGEND_CHANGED = 25011,
  QGS_CMD_VSPLITTER_RELEASED = 25013,
  QGS_CMD_HSPLITTER_RELEASED = 25014,
};

class QGSGanttPaneHost : public CSubview {
 public:
  QGSGanttPaneHost(CView* prmEnclosure, const CRect& prmFrame) : CSubview(prmEnclosure, prmFrame) {}

  // The chart shown (the document's chart data).
  virtual QGSGanttData* GetGanttData() const = 0;

  // Option words of the chart window.
  virtual int GetEditMode() const = 0;        // 1: editing
  virtual int GetBorderStyle() const = 0;     // 0x1 .. 0x10 border kinds, 0x20 light colours
  virtual int GetFocusMode() const = 0;       // 0 off; bit 2 same links
  virtual int GetGridMode() const = 0;        // 0x1 days, 0x2 hours, 0x4 labels, 0x8 rows,
                                              // 0x10 solid, 0x20 dotted, 0x40 dashed
  virtual int GetCalendarMode() const = 0;    // 0x1 month starts, 0x2 weekends
  virtual int GetSnapMode() const = 0;        // 0x1 grid, 0x2 calendar, 0x4 block edges
  virtual int GetMoveBlockMode() const = 0;   // not 0: blocks may be dragged
  virtual int GetTimeFenceShown() const = 0;  // not 0: the time fence is shown

  // Block moves. MoveBlockCheckConstraints raises the moment to the block's
  // earliest allowed begin and then answers false; IsDuplicated is true when
  // the block may not move; MoveBlock records and performs a move (1 when
  // the time fence accepted it).
  virtual bool MoveBlockCheckConstraints(int prmBlockIndex, int32_t* prmMomentP) = 0;
  virtual bool IsDuplicated(int prmBlockIndex) = 0;
  virtual int MoveBlock(int prmBlockIndex, int32_t prmNewBegin, int prmOldLine,
                        int prmNewLine) = 0;

  // The status bar's fields: the moment under the pointer (0 none), a date
  // and a duration in seconds.
  virtual void UpdateProbe(int32_t prmMoment) = 0;
  virtual void UpdateDate(int32_t prmMoment) = 0;
  virtual void UpdateDuration_2(int32_t prmSeconds) = 0;

  // The canvas's top line, display window, chart range or drawing area may
  // have changed: the panes beside it follow it at once.
  virtual void FollowCanvas() {}
  // The status bar shows the selection (or the displayed period) again.
  virtual void UpdateStatusBar() {}

  // The label list's rows, which the canvas's labels grid follows: the
  // pixels of the first row shown that lie above the canvas's top, and the
  // heights of the rows from it on until they cover prmPixels; false when
  // the window has no label list.
  virtual bool GetLabelRowSteps(int prmPixels, int* prmHiddenP,
                                std::vector<int>* prmHeightsP) const {
    (void)prmPixels, (void)prmHiddenP, (void)prmHeightsP;
    return false;
  }
};
