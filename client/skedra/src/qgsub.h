// The chart window controller. QGSGanttSubview builds the nine panes of a
// chart window, lays them out and keeps them in step; the panes see it as
// the QGSGanttPaneHost of qgsubhst.h and report to it through DoCommand
// (25002 to 25014).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

#include "framework/view.h"
#include "hvlib.h"
#include "qgappcmd.h"
#include "qgsqlmov.h"
#include "qgsubhst.h"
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
class CMenu;
class CMenuBar;

// How the display of a chart is cut into pieces, laid out and counted on
// several threads and joined in order on the calling one.
struct QGSDisplayPieces {
  bool threads;   // false: one piece, on the calling thread
  size_t blocks;  // the least blocks of a piece
};

// Cuts [0, prmCount) into pieces holding at least prmLeast of the weights
// (each item weighs one more than prmWeight says; the last piece may hold
// less); the ends of the pieces, in order (qgsubdsp.cpp).
std::vector<int> QGSPieceEnds(int prmCount, size_t prmLeast,
                              const std::function<size_t(int)>& prmWeight);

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
  int MoveBlock(int prmBlockIndex, int32_t prmNewBegin, int prmOldLine,
                int prmNewLine) override;
  void UpdateProbe(int32_t prmMoment) override;
  void UpdateDate(int32_t prmMoment) override;
  void UpdateDuration_2(int32_t prmSeconds) override;
  bool GetLabelRowSteps(int prmPixels, int* prmHiddenP,
                        std::vector<int>* prmHeightsP) const override;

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
  void UpdateStatusBar() override;
  // The label list's first row becomes the canvas's top line; the time
  // scale takes the canvas's range and display window and spans its
  // drawing area. Each pane is redrawn when it changed.
  void FollowCanvas() override;
  // Show and hide the colour palette pane; the panes are laid out again
  // within the same window frame.
  void DisplayColorPalette();
  void RemoveColorPalette();

  // The chart's lines on the canvas and the rows of the label list, built
  // together under the filters (qgsubdsp.cpp).
  int ResetDataDateMode();
  void CreateDataDisplay(int prmRedraw);
  int UpdateDataDisplay();
  void DestroyDataDisplay();
  // The pieces of the display of a chart of that many blocks: a large
  // chart's on several threads, a small one's in one piece.
  static QGSDisplayPieces DisplayPieces(int prmBlocks);
  // For the tests: pieces of at least that many blocks (each line group
  // or line counting one more), on several threads whatever the chart's
  // size; 0 goes back to the display's own choice.
  static void SetDisplayPieceSize(size_t prmBlocks);

  // Menu commands and menu state (qgsubcmd.cpp, qgsubmnu.cpp).

  // The menu items and control-bar buttons of the window. Each update sets
  // the enabled and checked states from the controller's option words and
  // the chart; the buttons take the same states as the items they mirror.
  // With redraw 1 the menu bar is redrawn at the end. The menus are those
  // of the one menu bar and follow the current chart only: a window whose
  // chart is not the current one sets its buttons alone.
  void UpdateEditMenu(int prmRedraw);
  // Whether Undo (10200) is enabled: editing, with a move of the selected
  // block (of any block when none is selected) to take back.
  bool UndoEnabled() const;
  void UpdateGotoMenu(int prmRedraw);
  void UpdateAnalyseMenu(int prmRedraw);
  // 1: the compare settings are not in force (their buttons disabled).
  void UpdateCompareMenu(int prmNotInForce);
  // The constraint controls of the control bar; 1 disables the choice.
  void UpdateDelayMenu(int prmDisable);
  // 1: a special view is on (the Views menu is disabled).
  void UpdateViewMenu(int prmSpecialViewOn);
  void UpdateViewsMenu(int prmRedraw);
  void UpdateLinksMenu(int prmRedraw);
  void UpdateOptionsMenu(int prmRedraw);
  void UpdateFilterMenu(int prmRedraw);
  void UpdateSettingsMenu(int prmRedraw);
  // 1 when a change must rebuild the data display now; keeps the Update
  // item and button enabled while a rebuild waits for the user.
  int UpdateDynamicFilterIsNeed();
  // Sequence keys after a link of the block was deleted.
  void UpdateSequence(int prmBlockIndex);
  // Every update, as when the window becomes the active one.
  void UpdateAllMenus();

  // The canvas refresh and the view refresh that end many commands.
  void CanvasRefresh();
  void ViewRefresh();
  // The focus group brought up to date, then the palette shown or hidden as
  // paletteShown says, which lays the panes out again; else the canvas
  // redrawn.
  void FollowPaletteShown();

  // Option words read by the document and the tests.
  int GetMovesState() const { return movesState; }
  int GetInfoMode() const { return infoMode; }
  int GetInfoBoxShown() const { return infoBoxShown; }
  int GetInfoBoxOpensForms() const { return infoBoxOpensForms; }
  int GetColorScale() const { return colorScale; }
  int GetPaletteShown() const { return paletteShown; }
  int GetCompareOn() const { return compareOn; }
  int GetCompareDateMode() const { return compareDateMode; }
  int GetCompareKind() const { return compareKind; }
  int GetConstraintKind() const { return constraintKind; }
  int GetConstraintOptions() const { return constraintOptions; }
  int GetSynchronisation() const { return synchronisation; }
  int GetSavedViewIndex() const { return savedViewIndex; }
  int GetUpdatePending() const { return updatePending; }
  int GetAutomaticUpdate() const { return automaticUpdate; }
  int GetHasLinks() const { return hasLinks; }

  // end of menu commands and menu state

  // Block moves, undo, the stored moves and the time fence (qgsubmov.cpp).
  // The move list's records are in the date mode of the first of them (the
  // moves' date mode): undo, replay and save read and write that date kind
  // whatever the chart shows, and a move in another date kind is refused
  // while the list holds records.
  int MoveBlockCheckLabels(int prmBlockIndex, int32_t prmNewBegin, int prmOldLine,
                           int prmNewLine);
  // The label index of the label row beside a canvas line; -1 when none.
  int LineToLabelIndex(int prmLine) const;
  int MoveBlockUndo();
  int MoveBlockUndo(int prmUndoIndex);
  int MoveBlockRedo(int prmUndoIndex);
  // The last record of the block (found by the block's identifier), -1 when none.
  int FindUndoIndex(int prmBlockIndex) const;
  // Record i of the move list (nullptr outside it).
  const QGSMoveRecord* GetMoveRecord(int prmIndex) const;
  int GetMovesEnabled() const { return movesEnabled; }
  int GetMovesDateMode() const { return movesDateMode; }
  int32_t GetFenceDate() const { return fenceDate; }
  int32_t GetFenceOffset() const { return fenceOffset; }
  // Edit mode has just been switched on (command 10100): the moves stored
  // in the database are offered once and replayed when the planner keeps
  // them. A replay that fails for one record undoes every record it applied.
  void OfferStoredMoves();
  // Command 10900: saves the moves (DoCommand 10902) and updates the Edit
  // menu. The moves count as saved only once the save committed.
  void SaveMoves();
  // The body of DoCommand 10902: one row per moved block replaces the
  // stored moves, in one transaction. Stored moves that this window has not
  // read or saved are replaced only when the planner says so. 1 committed
  // (moves state 0); 0 when there is no connection, the planner kept the
  // stored moves, another save held the table too long (told) or the save
  // failed (shown, rolled back): the moves stay unsaved and undoable.
  int SaveMovesToDatabase();
  // Command 10300: the time fence on or off.
  void SwitchTimeFence();
  // Pane command 25009: the date marker of that index was dropped.
  void DropTimeFenceMarker(int prmMarkerIndex);
  // After a change of interface language: the fence's label in the new
  // language (the canvas draws it at its next redraw, on screen and paper).
  void RetextTimeFence();
  // Closing the window with unsaved moves asks whether to save them: 1 the
  // window may close (saved, or discarded with No), 0 it stays open
  // (Cancel, no answer, or a save that failed).
  int AskToSaveMoves();
  // How many blocks' moves a save would store that are not stored yet: 0
  // when nothing is unsaved, at least 1 while something is (an undo after
  // a save counts as one).
  int UnsavedMoveCount() const;
  // The rows a save writes: one per moved block, its begin now and the
  // labels of its last record.
  std::vector<QGSMoveRecord> RowsToSave() const;

  // end of block moves

  // Information panel texts and analysis views (qgsubtxt.cpp, qgsubana.cpp).

  // Fills the information panel for the first selected block (id 0: none)
  // by the information mode, and opens the suite's form of the block when
  // the panel opens forms. 0 when the details could not be found and the
  // panel was closed, else 1.
  int UpdateInfoBox(int prmBlockId);
  // Opens the information panel on the chart's load warnings (mode 2), as
  // the planner asked when the chart opened with warnings.
  void ShowLoadWarnings();

  // The analysis views. A block is an index into the chart's blocks.
  // The block's reference dates of the compare date mode (0, 0: none).
  void GetCompareDates(int prmBlockIndex, int32_t* prmBeginP, int32_t* prmEndP);
  // Seconds the block is later than its reference (negative: earlier).
  int32_t GetCompareValue(int prmBlockIndex);
  // The palette's current value: the first selected block's lateness.
  void UpdateLateness();
  // The comparison view's values and colours; 1 when computed.
  int UpdateCompareView();
  // How much later the block is than its predecessor (negative: earlier).
  int32_t GetLatenessIncrease(int prmBlockIndex);
  int IsIncrease(int prmPredecessor, int prmBlockIndex, int32_t* prmValueP);
  // The type of the constraint that governs the block, 0 for none.
  int GetChildConstraintType(int prmBlockIndex);
  // Shows (add 1) or removes (add 0) the block's constraints as date markers.
  void UpdateConstraintMarkers(int prmBlockIndex, int prmAdd, int prmRedraw);
  // The constraint view's values and colours; 1 when computed.
  int UpdateDelayView();
  // The synchronisation view's values and colours; 1 when computed.
  int UpdateSynchView();
  // Per-label statistics of the displayed lines, and their totals.
  void ComputeLabelStatistics(int prmRedraw);
  // Earlier, on-time, later and block totals of the last statistics.
  int GetStatisticsTotal(int prmIndex) const {
    return prmIndex >= 0 && prmIndex < 4 ? statisticsTotals[prmIndex] : 0;
  }

  // end of information panel texts and analysis views

  // Keyboard, find and the settings file (qgsubkey.cpp, qgsubstp.cpp).

  // Framework keyboard handler: zoom, go to current, find and information
  // by command, scrolling of the canvas and of the label list, window
  // arrangement, and deletion of the selected sequence links.
  void DoKey(int prmKey, bool prmShift, bool prmControl) override;
  // The mouse wheel over a pane without a scroll bar of its own (the label
  // list vertically, the time scale, ...) turns the canvas's scroll bar.
  NScrollBar* GetWheelScrollBar(bool prmVertical) const override;
  // The Find command (10600): the companion library's find dialog, whose
  // searches run FindCallBack on this controller.
  void Find();
  // One search of the find dialog over the canvas's lines: the text as a
  // part of a block's code or as a pattern; direction -1 backwards, 1
  // forwards; case ignored when prmIgnoreCase is 1. The first search of a
  // dialog starts at the chart's first (last) block and replaces the
  // selection, a later one starts after the current block. Non-zero when a
  // block was found (it is then selected and brought into view).
  static int FindCallBack(const char* prmTextP, int prmDirection, int prmIgnoreCase,
                          void* prmControllerP);
  // The settings file: 1 when it was written (read), 0 otherwise. A failed
  // write is shown in an error box.
  int SaveSettings();
  int LoadSettings();

  // end of keyboard, find and settings

 private:
  void OpenConnection();
  // Tells the planner once that the database can be read but not written.
  void ReportReadOnly(const char* prmDataSourceP);
  void ComputeEditPermission();
  void FillCtrlBar();

  intptr_t formHandle = 0;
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
  // The height that the custom panel asks at the next layout (0: none): the
  // one the last layout cut short for want of room, or the one it had when
  // it was switched off; see Size.
  float customInfoHeight = 0;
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
  int editParametersReported = 0;  // 1 once the missing parameters were told
  bool inMenuCommand = false;
  CMenuBar* ChartMenuBar() const;
  CMenu* ChartMenu(long prmNumber) const;
  void RedrawMenuBar(int prmRedraw);
  // State of one item and of its button; -1 leaves a state as it is.
  void SetItem(long prmCommand, int prmEnabled, int prmChecked, bool prmControl = true);
  void SetCtrl(long prmCommand, int prmEnabled, int prmChecked);
  bool ItemChecked(long prmCommand) const;
  // The buttons take the states of the menu items they mirror.
  void MirrorControls();
  void RedrawWindow();
  void RebuildDataDisplay();
  void EndEditMode();
  void LanguageChanged();
  void SwitchEditMode();
  void ChooseDateMode(int prmCommand);
  void SwitchSpecialView(int prmCommand);
  void CompareRefresh();
  void ConstraintViewRefresh();
  void ShowSequences();
  void ChooseView(int prmCommand);
  void ShowView(int prmView);
  void MarkCurrentView();
  void SwitchLinkGroup(int prmGroup);
  void ChooseMoreLinks(int prmCommand);
  void ChangeColorScale(int prmCommand);
  void ApplyCompareSettings();
  void ApplyConstraintSettings();
  void ShowHideMarkersOfSelection(int prmAdd);
  bool SpecialViewOn() const;
  void CheckEditParameters();
  // end of state of the menu commands

  // State of the block moves.
  int movesDateMode = 0;  // date kind of the recorded moves (0: none yet)
  // The stored moves this window last read or saved: a save that would
  // replace other stored moves asks first.
  std::vector<QGSMoveRecord> storedMoves;
  // Steps whose stored move, replayed, had no date: saved without a date
  // while their begin is the one they had then.
  std::set<int32_t> undatedReplays;

  // end of state of the block moves

  // State of the information panel and the analysis views.

  // Mode 1 of the information panel: the details of a block from the
  // database; 0 when the panel had to be closed.
  int ShowBlockDetails(int prmBlockId);
  void ShowGlobalMetrics();
  void ShowInfoTable(const HVVector* prmTableP);
  void CloseInfoBox();
  void OpenSuiteForm(int prmBlockId);
  // Test access to the settings the panel and the views read.
  friend struct QGSGanttSubviewInfoAccess;

  // end of state of the information panel and the analysis views

  // State of the keyboard, find and settings.

  void DeleteSelectedLinks();
  // The settings file's path, for reading or for writing (which creates the
  // user's configuration folder when it is the one); "" when there is none.
  std::string SettingsPath(int prmForWriting) const;
  void SaveControlValue(std::ostream& prmOut, int prmCommand, int prmLast);
  void LoadControlValue(std::istream& prmIn, int prmCommand);
  // 1 from the opening of a find dialog until its first successful search.
  int firstSearch = 0;

  // end of state of the keyboard, find and settings
};

// Call-backs of the compare and constraint settings dialogs: store the
// values the user applied and have the controller apply them.
void QGSCompSettingsCallBack(int prmDateMode, int prmKind, int prmOptions, void* prmControllerP);
void QGSSchSettingsCallBack(int prmTypes, int prmKind, int prmOptions, void* prmControllerP);
