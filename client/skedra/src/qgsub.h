// The chart window controller. QGSGanttPaneHost is the controller as its
// panes see it: the option words the canvas reads when it draws and handles
// the mouse, the checks and the recording of a block move, and the
// status-bar fields the canvas updates. The panes report to it through
// DoCommand (25002 to 25014). QGSGanttSubview is the controller itself: it
// builds the nine panes of a chart window, lays them out and keeps them in
// step.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/view.h"
#include "hvlib.h"
#include "qgsubscl.h"

class QGSGanttData;
class QGSCtrlBar;
class QGSGraph;
class QGSScale;
class QGSLabelList;
class QGSColorPalette;
class QGSTextBox;
class QGSStatusBar;
class QGSSplitter;
class DatabaseConnection;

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
  // the block may not move; MoveBlock records and performs a move.
  virtual bool MoveBlockCheckConstraints(int prmBlockIndex, int32_t* prmMomentP) = 0;
  virtual bool IsDuplicated(int prmBlockIndex) = 0;
  virtual void MoveBlock(int prmBlockIndex, int32_t prmNewBegin, int prmOldLine,
                         int prmNewLine) = 0;

  // The status bar's fields: the moment under the pointer (0 none), a date
  // and a duration in seconds.
  virtual void UpdateProbe(int32_t prmMoment) = 0;
  virtual void UpdateDate(int32_t prmMoment) = 0;
  virtual void UpdateDuration_2(int32_t prmSeconds) = 0;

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

class QGSGanttSubview : public QGSGanttPaneHost, public QGSScaleOwner {
 public:
  // The enclosure is the chart window, the frame its client rectangle.
  QGSGanttSubview(CView* prmEnclosure, const CRect& prmFrame);
  ~QGSGanttSubview() override;

  // A one-second timer of the chart window whose events do nothing; the
  // moment it started (qgsubtim.cpp).
  void AddProgressionTimer();
  void RemoveProgressionTimer();
  void DoTimer(long prmTimerId) override;
  long GetProgressionTimer() const { return progressionTimerId; }
  HVMoment GetProgressionStart() const { return progressionStart; }

  // Framework handlers.
  void DoCommand(long prmCommand, CommandData prmData) override;
  void Size(const CRect& prmFrame) override;
  // The window's menu commands (0: not handled).
  int MyDoMenuCommand(long prmCommand, bool prmShift, bool prmControl) override;

  // The panes' view of the controller.
  QGSGanttData* GetGanttData() const override;
  int GetEditMode() const override { return editMode; }
  int GetBorderStyle() const override { return borderStyle; }
  int GetFocusMode() const override { return focusMode; }
  int GetGridMode() const override { return gridMode; }
  int GetCalendarMode() const override { return calendarMode; }
  int GetSnapMode() const override { return snapMode; }
  int GetMoveBlockMode() const override { return moveBlockMode; }
  int GetTimeFenceShown() const override { return timeFenceShown; }
  bool MoveBlockCheckConstraints(int prmBlockIndex, int32_t* prmMomentP) override;
  bool IsDuplicated(int prmBlockIndex) override;
  void MoveBlock(int prmBlockIndex, int32_t prmNewBegin, int prmOldLine,
                 int prmNewLine) override;
  void UpdateProbe(int32_t prmMoment) override;
  void UpdateDate(int32_t prmMoment) override;
  void UpdateDuration_2(int32_t prmSeconds) override;
  bool GetLabelRowSteps(int prmPixels, int* prmHiddenP,
                        std::vector<int>* prmHeightsP) const override;  // qggphlbl.cpp

  // Option words.
  void SetSnapMode(int prmSnapMode) { snapMode = prmSnapMode; }
  void SetFocusMode(int prmFocusMode);
  int GetFilterMode() const { return filterMode; }
  void SetFilterMode(int prmFilterMode) { filterMode = prmFilterMode; }
  void SetCalendarMode(int prmCalendarMode) { calendarMode = prmCalendarMode; }
  void SetGridMode(int prmGridMode) { gridMode = prmGridMode; }
  int GetTextBoxHeightMode() const { return textBoxHeightMode; }
  void SetTextBoxHeightMode(int prmTextBoxHeightMode);
  void SetCompareDateMode(int prmMode) { compareDateMode = prmMode; }
  void SetCompareKind(int prmKind) { compareKind = prmKind; }
  void SetCompareOptions(int prmOptions) { compareOptions = prmOptions; }
  void SetConstraintTypes(int prmTypes) { constraintTypes = prmTypes; }
  void SetConstraintMode(int prmMode) { constraintKind = prmMode; }
  void SetConstraintOptions(int prmOptions) { constraintOptions = prmOptions; }
  int MoveBlockCount() const { return moves.count; }

  // State read by the tests and the document.
  int GetDateMode() const { return dateMode; }
  void SetDateMode(int prmDateMode) { dateMode = prmDateMode; }
  int GetMoving() const { return moving; }
  void SetMoving(int prmMoving) { moving = prmMoving; }
  int GetEditAllowed() const { return editAllowed; }
  int GetFenceAllowed() const { return fenceAllowed; }
  int GetConstraintTypes() const { return constraintTypes; }
  DatabaseConnection* GetConnection() const { return connection; }
  float GetTextBoxHeightFraction() const { return textBoxHeightFraction; }

  // The panes.
  QGSCtrlBar* GetCtrlBar() const;
  QGSGraph* GetGraph() const;
  QGSScale* GetScale() const;
  QGSLabelList* GetLabelList() const;
  QGSColorPalette* GetColorPalette() const;
  QGSTextBox* GetTextBox() const;
  QGSStatusBar* GetStatusBar() const;
  QGSSplitter* GetVSplitter() const { return ganttVSplitterP; }
  QGSSplitter* GetHSplitter() const { return ganttHSplitterP; }
  void SetCtrlBar(QGSCtrlBar* prmCtrlP);
  void SetGraph(QGSGraph* prmGraphP);
  void SetScale(QGSScale* prmScaleP);
  void SetLabelList(QGSLabelList* prmLabelListP);
  void SetColorPalette(QGSColorPalette* prmColorPaletteP);
  void SetTextBox(QGSTextBox* prmTextBoxP);
  void SetStatusBar(QGSStatusBar* prmStatusBarP);
  void SetVSplitter(QGSSplitter* prmVSplitterP);
  void SetHSplitter(QGSSplitter* prmHSplitterP);

  // The selection changed: id of the first selected block (0: none).
  void UpdateCurrent(int prmBlockId);
  // The code, date and duration of the selection (or of the displayed
  // period) in the status bar.
  void UpdateStatusBar();
  // Show and hide the colour palette pane; the window grows or shrinks by
  // one unit so that the panes are laid out again.
  void DisplayColorPalette();
  void RemoveColorPalette();

  // The chart's lines on the canvas and the rows of the label list, built
  // together under the filters (qgsubdsp.cpp).
  int ResetDataDateMode();
  void CreateDataDisplay(int prmRedraw);
  int UpdateDataDisplay();
  void DestroyDataDisplay();

  // Menu commands and menu state (qgsubcmd.cpp, qgsubmnu.cpp).

  // end of menu commands and menu state

  // Block moves, undo, the stored moves and the time fence (qgsubmov.cpp).

  // end of block moves

  // Information panel texts and analysis views (qgsubtxt.cpp, qgsubana.cpp).

  // end of information panel texts and analysis views

  // Keyboard, find and the settings file (qgsubkey.cpp, qgsubstp.cpp).

  // end of keyboard, find and settings

 private:
  void OpenConnection();
  void ComputeEditPermission();
  void FillCtrlBar();
  void GiveWindowFrame(float prmHeightChange);

  void* formHandle = nullptr;
  long progressionTimerId = 0;
  int progressionActive = 0;
  HVMoment progressionStart = 0;
  DatabaseConnection* connection = nullptr;
  int editMode = 0;
  int moveBlockMode = 0;
  int timeFenceShown = 0;
  int editAllowed = 0;
  int fenceAllowed = 0;
  int movesEnabled = 0;
  int hasLinks = 0;
  int32_t fenceDate = 0;
  int32_t fenceOffset = 0;
  int constraintTypes = 0;
  int constraintKind = 1;
  int constraintOptions = 0;
  int previousConstraintTypes = 0;
  int previousConstraintKind = 1;
  int previousConstraintOptions = 0;
  int snapMode = 0;
  int focusMode = 0;
  int filterMode = 1;
  int updatePending = 0;
  int automaticUpdate = 0;
  int infoMode = 1;
  int infoBoxShown = 0;
  int infoBoxOpensForms = 0;
  int calendarMode = 3;
  int borderStyle = 0x50;
  int gridMode = 0x24;
  int colorScale = 3;
  int textBoxHeightMode = 4;
  float textBoxHeightFraction = 0.25f;
  int dateMode = 8;
  int compareOn = 0;
  int compareDateMode = 1;
  int compareKind = 1;
  int compareOptions = 3;
  int movesState = -1;
  int synchronisation = 0;
  int synchronisationParameter = 1;
  int savedViewIndex = 0;
  int paletteShown = 0;
  HVVector moves;
  QGSCtrlBar* ganttCtrlBarP = nullptr;
  QGSGraph* ganttGraphP = nullptr;
  QGSScale* ganttScaleP = nullptr;
  QGSLabelList* ganttLabelListP = nullptr;
  QGSColorPalette* ganttColorPaletteP = nullptr;
  QGSTextBox* ganttTextBoxP = nullptr;
  QGSStatusBar* ganttStatusBarP = nullptr;
  QGSSplitter* ganttVSplitterP = nullptr;
  QGSSplitter* ganttHSplitterP = nullptr;
  int moving = 0;
  int statisticsTotals[4] = {0, 0, 0, 0};

  // State of the menu commands.

  // end of state of the menu commands

  // State of the block moves.

  // end of state of the block moves

  // State of the information panel and the analysis views.

  // end of state of the information panel and the analysis views

  // State of the keyboard, find and settings.

  // end of state of the keyboard, find and settings
};
