// The chart canvas: the pane that shows the chart's lines, blocks, links,
// calendar, grid, focus group and date markers over a time axis, turns the
// mouse into selection, rubber-band zoom and block moves, and keeps the
// display window (zoom stack) and the two scroll bars.
//
// Layout: with L, T the drawing area's left and top, the bar of line i lies
// from y = (i - top line) * 22 + T + 2 to that + 15; a block spans
// L + pixel(begin) to L + pixel(end) over the drawing area's width.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/view.h"
#include "qgdtacur.h"

class NScrollBar;
class QGSGanttBlock;
class QGSGanttData;
class QGSGanttLink;
class QGSGanttPaneHost;
struct QGSBlockPaint;

// Layers of Draw.
enum QGSDrawFlags : uint32_t {
  QGS_DRAW_BACKGROUND = 0x1,
  QGS_DRAW_CALENDAR = 0x10,
  QGS_DRAW_GRID = 0x100,
  QGS_DRAW_BLOCKS = 0x1000,
  QGS_DRAW_LINKS = 0x10000,
  QGS_DRAW_MARKERS = 0x100000,
  QGS_DRAW_ALL = 0x11111111,
};

// Gesture states.
enum QGSMouseMode : int {
  QGS_MOUSE_IDLE = 0,
  QGS_MOUSE_DOWN = 1,
  QGS_MOUSE_BAND = 2,
  QGS_MOUSE_CANCELLED_BAND = 3,
  QGS_MOUSE_MOVE_BLOCK = 4,
  QGS_MOUSE_MOVE_MARKER = 6,
};

// An entry of a focus group: a block {0, line, block index} or a link
// {1, link group, link index}.
struct QGSFocusEntry {
  int kind;
  int second;
  int third;
};

// A calendar mark: a weekend {0, first second, last second} or a month start
// {1, midnight, midnight + 1}.
struct QGSCalendarMark {
  int kind;
  int32_t begin;
  int32_t end;
};

// A date marker, identified by (id, label row, moment).
struct QGSDateMarker {
  int id;
  int row;  // the label starts 15 * row + 15 pixels below the area's top
  int32_t moment;
  int32_t color;
  std::string label;  // empty: none
  int32_t labelColor;
  int shown;
  int editable;
};

class QGSGraph : public CSubview {
 public:
  // The enclosure is the chart window controller.
  QGSGraph(CView* prmEnclosure, const CRect& prmFrame, int32_t prmChartBegin,
           int32_t prmChartEnd, int32_t prmDisplayBegin, int32_t prmDisplayEnd);
  ~QGSGraph() override;

  QGSGanttPaneHost* GetController() const;
  QGSGanttData* GetGanttData() const;

  // Framework handlers.
  void Draw(const CRect& prmUpdate) override;
  void Size(const CRect& prmFrame) override;
  void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseMove(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseDouble(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void HScroll(int prmKind, float prmPosition) override;
  void VScroll(int prmKind, float prmPosition) override;

  // Drawing.
  void SetDrawFlags(uint32_t prmFlags) { drawFlags = prmFlags; }
  uint32_t GetDrawFlags() const { return drawFlags; }
  bool DrawBlock(int prmX1, int prmY1, int prmX2, int prmY2, int prmBlockIndex);
  bool DrawBlock(const CRect& prmUpdate, int prmLine, int prmBlockIndex, int32_t prmBegin,
                 int32_t prmEnd);
  void UpdateBlock(int prmBlockIndex);
  // UpdateBlock for each of the blocks, with one paint context.
  void UpdateBlocks(const std::vector<int>& prmBlocks);
  void DrawGrid(int prmLeft, int prmRight);
  bool DrawLink(int prmGroup, int prmLink, int prmGrey);
  bool FindLinkAttachement(int* prmX1P, int* prmY1P, int* prmX2P, int* prmY2P, int prmFrom,
                           int prmTo, int prmUnclamped);
  bool GetBlockLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP,
                      int prmBlockIndex, int prmUnclamped);
  bool GetLinkLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP, int prmGroup,
                     int prmLink, int prmUnclamped);

  // Row table: one row of block indices per chart line.
  void IniRowData(int prmChunk);
  void SetRowData(int prmLine, int prmBlockIndex);
  int GetRowData(int prmLine, int prmPosition) const;
  int GetRowDataChild(int prmLine, int prmPosition) const { return rows[prmLine][prmPosition]; }
  int CntRowData() const { return static_cast<int>(rows.size()); }
  int CntRowDataChild(int prmLine) const;
  void FreRowData();
  // Untraced twins for the loops over every block of the display: no trace
  // frame; RowAt does no index check.
  const std::vector<int>& RowAt(int prmLine) const { return rows[static_cast<size_t>(prmLine)]; }
  bool AddToRow(int prmLine, int prmBlockIndex);
  // A new last line holding these blocks (-1 alone: an empty line).
  void AppendRow(std::vector<int>&& prmBlocks);
  // Room for the line of every block of a chart of that many blocks.
  void ReserveBlocks(int prmBlocks);
  int FindRow(int prmBlockIndex) const;

  // Lines.
  void SetFirstLine(int prmLine) { firstLine = prmLine; }
  void SetLastLine(int prmLine) { lastLine = prmLine; }
  void SetTopLine(int prmLine) { topLine = prmLine; }
  void SetBottomLine(int prmLine) { bottomLine = prmLine; }
  void SetLinesPerPage(int prmLines) { linesPerPage = prmLines; }
  // A height below one pixel is a contract failure and is not taken.
  void SetLineHeight(int prmHeight);
  int GetFirstLine() const { return firstLine; }
  int GetLastLine() const { return lastLine; }
  int GetTopLine() const { return topLine; }
  int GetBottomLine() const { return bottomLine; }
  int GetLinesPerPage() const { return linesPerPage; }
  int GetLineHeight() const { return lineHeight; }
  void ResetRowDataIndex(const CRect& prmFrame);

  // Selections.
  int CntCurrentBlock() const { return currentBlocks.Count(); }
  int GetCurrentBlock(int prmIndex) const;
  int GetCurrentBlockId() const;
  int CntCurrentLink() const { return currentLinks.Count(); }
  int GetCurrentLinkGroup(int prmIndex) const;
  int GetCurrentLink(int prmIndex) const;

  void SetLinkWidth(int prmWidth) { linkWidth = prmWidth; }
  int GetLinkWidth() const { return linkWidth; }
  int GetMarkerFontSize() const { return markerFontSize; }
  CRect GetDisplayRect() const { return displayRect; }
  void ResetScrollBars();
  void SetupScrollBar(const CRect& prmFrame);
  void SwitchStyleAndSize();
  void ChangeCaption();
  NScrollBar* GetHScrollBar() const { return hScrollBar; }
  NScrollBar* GetVScrollBar() const { return vScrollBar; }

  // Mouse, hit tests and selection.
  int GetMouseMode() const { return mouseMode; }
  CRect GetSketchRect() const { return sketchRect; }
  bool FindBlock(int* prmLineP, int* prmBlockIndexP, int* prmBlockIdP, int prmX, int prmY);
  bool FindXYLink(int* prmGroupP, int* prmLinkP, int prmX, int prmY);
  bool TestXYLink(int prmFrom, int prmTo, int prmX, int prmY);
  void SelectObject(bool prmShift, bool prmControl);
  void SelectBlock(bool prmShift, bool prmControl, int prmBlockIndex);
  void DeSelectBlock(bool prmShift, bool prmControl);
  bool IsInCurrent(int prmBlockIndex) const;
  void SelectLink(bool prmShift, bool prmControl, int prmGroup, int prmLink);
  void DeSelectLink(bool prmShift, bool prmControl);
  bool IsInCurrentLinkIndex(int prmGroup, int prmLink) const;
  int FndCurrentLinkIndex(int prmGroup, int prmLink) const;
  void DrawSketch();
  void FindSnapPosition(int* prmXP, int* prmYP, int32_t* prmMomentP);
  bool AutoScroll(int prmMargin, int prmX, int prmY);

  // Dates, zoom and scrolling.
  void SetLimitDate(int32_t prmBegin, int32_t prmEnd);
  void GetLimitDate(int32_t* prmBeginP, int32_t* prmEndP) const;
  int32_t GetBeginDate() const { return zoomStack.front().first; }
  int32_t GetEndDate() const { return zoomStack.front().second; }
  void SetDisplayBeginDate(int32_t prmMoment) { zoomStack.back().first = prmMoment; }
  void SetDisplayEndDate(int32_t prmMoment) { zoomStack.back().second = prmMoment; }
  int32_t GetDisplayBeginDate() const { return zoomStack.back().first; }
  int32_t GetDisplayEndDate() const { return zoomStack.back().second; }
  int CntZoom() const { return static_cast<int>(zoomStack.size()); }
  bool Zoom_1(int prmMode);
  bool Zoom_2();
  bool UnZoom();
  bool FindScrollToCurrentBlock(int* prmLineShiftP, int32_t* prmTimeShiftP);
  void GotoCurrentBlock();
  bool ResetHScrollBar();
  bool ResetVScrollBar();
  bool IsHScroll(int prmDirection) const;
  bool IsVScroll(int prmDirection) const;
  bool HScroll(int prmDirection);            // one line step back (1) or forward (2)
  bool VScroll(int prmKind, int prmCount);  // count line (1, 2) or page (3, 4) steps
  void IsScroll(const CRect& prmFrame, bool* prmHorizontalP, bool* prmVerticalP) const;

  // Focus group: the current blocks and the blocks related to them (same
  // colour, same links), with the links that connect them.
  bool CreateFocusGroup();
  bool UpdateFocusGroup(int prmRedraw);
  bool DestroyFocusGroup_1();
  bool DestroyFocusGroup_2(std::vector<QGSFocusEntry>* prmGroupP);
  bool CopyFocusGroup(const std::vector<QGSFocusEntry>& prmSource,
                      std::vector<QGSFocusEntry>* prmDestinationP);
  // Position of the entry, or where it would be inserted; -1 when it is
  // present and prmAbsentOnly is 1.
  int IndexInFocusGroup(const std::vector<QGSFocusEntry>& prmGroup, const QGSFocusEntry& prmEntry,
                        int prmAbsentOnly) const;
  bool IsBlockInFocusGroup(int prmBlockIndex) const;
  bool RemoveInFocusGroup(int prmBlockIndex);
  bool IsInTree(int prmBlockIndex, int prmDataType, int prmTarget, int prmDepthLimit,
                int prmDirection);
  int SearchBlockInTree(int prmFirstGroup, int prmBlockIndex, int prmDataType, int prmTarget,
                        int prmDirection, int prmDepthLimit, int prmDepth);
  bool GetFocusLimitDate(int32_t* prmBeginP, int32_t* prmEndP, int32_t* prmTotalP) const;
  bool GetFocusStats(int prmDateMode, int32_t* prmBeginP, int32_t* prmEndP,
                     int32_t* prmTotalDurationP, int32_t* prmTotalGapP) const;
  bool GetFocusLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP);
  bool FindXYFocusLink(int* prmGroupP, int* prmLinkP, int prmX, int prmY);
  void DrawFocusGroup();
  void DrawFocusGroup(const QGSFocusEntry& prmEntry);
  void DrawFocusBlocks();
  void DrawFocusLinks();
  void EraseFocusLinks();
  // Redraws the entries of a focus group that a second one does not hold
  // (both sorted as a group is): the blocks, then the links.
  void DrawFocusEntries(const std::vector<QGSFocusEntry>& prmEntries,
                        const std::vector<QGSFocusEntry>& prmExcept);
  bool IsInFocusTree(int prmBlockIndex) const;
  int CntFocusGroup() const { return static_cast<int>(focusGroup.size()); }
  QGSFocusEntry GetFocusEntry(int prmIndex) const;

  // Calendar: weekends and month starts over the chart's range.
  bool CreateCalendar(int32_t prmBegin, int32_t prmEnd);
  bool DestroyCalendar();
  void DrawCalendar(int prmLeft, int prmTop, int prmRight, int prmBottom);
  const std::vector<QGSCalendarMark>& GetCalendarMarks() const { return calendarMarks; }

  // Date markers: vertical lines at moments, with an optional vertical label.
  void IniDateMarker();
  void FreDateMarker();
  void AddDateMarker(int prmId, int prmRow, int32_t prmMoment, int32_t prmColor,
                     const char* prmLabelP, int32_t prmLabelColor, int prmEditable, int prmShow);
  void DelDateMarker(int prmId, int prmRow, int32_t prmMoment, int prmRedraw);
  void ShowDateMarker_1(int prmId, int prmDraw);
  void HideDateMarker_1(int prmId, int prmRedraw);
  void ShowDateMarker_2(int prmId, int prmRow, int32_t prmMoment, int prmDraw);
  void HideDateMarker_2(int prmId, int prmRow, int32_t prmMoment, int prmRedraw);
  void ShowDateMarker_3(int prmRow, int32_t prmMoment, int32_t prmColor, const char* prmLabelP,
                        int32_t prmLabelColor);
  void HideDateMarker_3(int prmRow, int32_t prmMoment);
  int FndDateMarker_1(int prmId) const;
  int FndDateMarker_2(int prmId, int prmRow, int32_t prmMoment) const;
  int FndXDateMarker(int prmX) const;  // x relative to the canvas
  void DrawDateMarker();
  int CntDateMarker() const { return static_cast<int>(dateMarkers.size()); }
  int GetDateMarkerId(int prmMarker) const;
  bool GetDateMarkerEdit(int prmMarker) const;
  int32_t GetDateMarkerDate(int prmMarker) const;
  bool GetDateMarkerShown(int prmMarker) const;
  const char* GetDateMarkerLabel(int prmMarker) const;  // "" for none
  void SetDateMarkerDate(int prmMarker, int32_t prmMoment, int prmDraw);
  // A new label (nullptr or "" for none), drawn at the next redraw.
  void SetDateMarkerLabel(int prmMarker, const char* prmLabelP);

 private:
  struct Area {
    int L, T, R, B, W;
  };
  Area GetArea() const;
  // False (after reporting it) when the window has no chart data.
  bool HasData() const;
  int DateMode() const;
  int32_t BlockBegin(int prmBlockIndex) const;
  int32_t BlockEnd(int prmBlockIndex) const;
  int PixelOf(int32_t prmMoment, int prmWidth, bool prmUnclamped) const;
  int32_t TimeOfPixel(int prmX) const;
  // What the layouts of blocks and links are made of, read once for a loop
  // over many of them; PlaceBlock and PlaceLink give, without a traced call,
  // the layouts GetBlockLayout and GetLinkLayout give (false where those do).
  struct Placing {
    Area a;
    int32_t shownBegin, shownEnd;
    int mode, pair, count;
    const QGSGanttBlock* blocks;
    const QGSGanttLink* links;
  };
  Placing PeekPlacing() const;
  bool PlaceBlock(const Placing& prmP, int prmBlock, bool prmUnclamped, int* prmLeftP,
                  int* prmTopP, int* prmRightP, int* prmBottomP) const;
  bool PlaceLink(const Placing& prmP, int prmGroup, int prmLink, bool prmUnclamped,
                 int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP) const;
  void Relayout();
  // What the drawing of blocks reads once per redraw.
  void GetBlockPaint(QGSBlockPaint* prmPaintP) const;
  // Brings the window's picture of the canvas to the current lines and
  // display window: by moving what is drawn and drawing the uncovered
  // strips where the picture allows it, by drawing the whole canvas
  // otherwise.
  void RepaintMoved();
  // Whether the links are drawn over the blocks.
  bool LinksShown() const;
  void Send(long prmCommand, int prmValue);
  void RemoveCurrentBlock(int prmPosition);
  void SnapScan(int prmX, int32_t prmBegin, int32_t prmEnd, int* prmBestP, int32_t* prmMomentP,
                bool* prmStopP) const;

  CRect sketchRect;
  std::vector<std::pair<int32_t, int32_t>> zoomStack;
  uint32_t drawFlags = QGS_DRAW_ALL;
  int mouseMode = QGS_MOUSE_IDLE;
  int dragX = 0, dragY = 0;
  int32_t dragMoment = 0;  // the begin a block drag shows and drops at
  std::vector<std::vector<int>> rows;
  std::vector<int> lineOfBlock;  // block index -> line, -1 for none
  int firstLine = 0, topLine = 0, bottomLine = 0, lastLine = 0;
  int linesPerPage = 0;
  int lineHeight = 22;
  QGSCurrentData currentBlocks;
  QGSCurrentData currentLinks;
  int pressedDateMarker = -1;
  std::vector<QGSFocusEntry> focusGroup;
  // The focus search's working memory: each block's links, the entries
  // found so far, the walk's stack and the group before a rebuild (see
  // qggphfoc.cpp). It is kept from one search to the next, so that a
  // search of a large group does not grow its tables afresh each time.
  struct FocusSearch;
  struct FocusSearchDelete {
    void operator()(FocusSearch* prmSearchP) const;
  };
  std::unique_ptr<FocusSearch, FocusSearchDelete> focusMemory;
  // The search in use while the focus group is built, null otherwise.
  FocusSearch* focusSearch = nullptr;
  FocusSearch* FocusMemory();
  std::vector<QGSCalendarMark> calendarMarks;
  std::vector<QGSDateMarker> dateMarkers;
  int linkWidth = 2;
  int markerFontSize = 8;
  CRect displayRect;
  NScrollBar* hScrollBar = nullptr;
  NScrollBar* vScrollBar = nullptr;
  // The window's picture of the canvas: the view it shows, and whether it
  // is exactly what drawing that view afresh paints (nothing drawn over it
  // since, no part of it drawn at another view).
  struct PictureState {
    int L = 0, T = 0, R = 0, B = 0;
    int topLine = 0;
    int32_t begin = 0, end = 0;
    friend bool operator==(const PictureState&, const PictureState&) = default;
  };
  PictureState picture;
  bool pictureExact = false;
  int drawDepth = 0;  // Draw is running
};
