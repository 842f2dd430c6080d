// The chart canvas: state, layout, row table, drawing, mouse and gestures.
// Hit tests and selection are in qggphsel.cpp; dates, zoom and scrolling in qggphzom.cpp.
#include "qggph.h"
#include "qggphpeek.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/window.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibutl.h"
#include "qgsubhst.h"
#include "xvt/xvt.h"

using namespace qggphgeo;

namespace {

// A snap candidate is taken when it lies strictly within this many pixels.
constexpr int kSnapDistance = 10;


// One candidate of a snap scan: the nearer of an edge pair (pixel and
// moment) to x; it becomes the best when it is no farther than the best so
// far, and otherwise ends the scan.
void SnapEdge(int prmX, int prmBeginX, int32_t prmBegin, int prmEndX, int32_t prmEnd,
              int* prmBestP, int32_t* prmMomentP, bool* prmStopP) {
  int d;
  int32_t m;
  if (std::abs(prmBeginX - prmX) < std::abs(prmEndX - prmX)) {
    d = prmBeginX - prmX;
    m = prmBegin;
  } else {
    d = prmEndX - prmX;
    m = prmEnd;
  }
  if (std::abs(d) <= std::abs(*prmBestP)) {
    *prmBestP = d;
    *prmMomentP = m;
  } else {
    *prmStopP = true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------

QGSGraph::QGSGraph(CView* prmEnclosure, const CRect& prmFrame, int32_t prmChartBegin,
                   int32_t prmChartEnd, int32_t prmDisplayBegin, int32_t prmDisplayEnd)
    : CSubview(prmEnclosure, prmFrame) {
  QGS_TRACE("QGSGraph::CONSTRUCTOR", HV_RET_NONE);
  QGS_CHECK_TEXT(prmEnclosure != nullptr, "precondition=> prmEnclosure != 0");
  zoomStack.reserve(10);
  zoomStack.emplace_back(prmChartBegin, prmChartEnd);
  if (prmDisplayBegin > prmChartBegin || prmDisplayEnd < prmChartEnd)
    zoomStack.emplace_back(prmDisplayBegin, prmDisplayEnd);
  linesPerPage = Trunc(prmFrame.Height() / static_cast<float>(lineHeight));
  bottomLine = topLine + linesPerPage;
  CreateCalendar(prmChartBegin, prmChartEnd);
  sketchRect = prmFrame;
  displayRect = prmFrame;
  const float sw = static_cast<float>(xvt::scrollBarWidth());
  const float sh = static_cast<float>(xvt::scrollBarHeight());
  vScrollBar = new NScrollBar(this,
                              CRect(prmFrame.Right() - sw, prmFrame.Top(), prmFrame.Right(),
                                    prmFrame.Bottom() - sh),
                              NScrollBar::VERTICAL);
  hScrollBar = new NScrollBar(this,
                              CRect(prmFrame.Left(), prmFrame.Bottom() - sh,
                                    prmFrame.Right() - sw, prmFrame.Bottom()),
                              NScrollBar::HORIZONTAL);
  vScrollBar->Hide();
  hScrollBar->Hide();
  SwitchStyleAndSize();
}

QGSGraph::~QGSGraph() {
  QGS_TRACE("QGSGraph::DESTRUCTOR", HV_RET_NONE);
  DestroyCalendar();
  DestroyFocusGroup_1();
  FreDateMarker();
}

QGSGanttPaneHost* QGSGraph::GetController() const {
  QGS_TRACE("QGSGraph::GetController", HV_RET_PTR);
  HV_RETURN(static_cast<QGSGanttPaneHost*>(GetEnclosure()));
}

QGSGanttData* QGSGraph::GetGanttData() const {
  QGS_TRACE("QGSGraph::GetGanttData", HV_RET_PTR);
  QGSGanttData* ganttDataP = GetController()->GetGanttData();
  QGS_CHECK_TEXT(ganttDataP != nullptr, "precondition=> ganttDataP != 0");
  HV_RETURN(ganttDataP);
}

bool QGSGraph::HasData() const {
  QGS_TRACE("QGSGraph::HasData", HV_RET_BOOL);
  if (GetController()->GetGanttData() != nullptr) HV_RETURN(true);
  GetGanttData();  // reports the missing chart
  HV_RETURN(false);
}

void QGSGraph::SwitchStyleAndSize() {
  QGS_TRACE("QGSGraph::SwitchStyleAndSize", HV_RET_NONE);
  // The marker labels are interface texts: a multibyte interface language
  // takes 10 points, for its characters stay legible.
  markerFontSize = QGSIsMultiByteLanguage() ? 10 : 8;
}

void QGSGraph::ChangeCaption() {
  QGS_TRACE("QGSGraph::ChangeCaption", HV_RET_NONE);
  SwitchStyleAndSize();
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

QGSGraph::Area QGSGraph::GetArea() const {
  QGS_TRACE("QGSGraph::GetArea", HV_RET_NONE);
  Area a;
  a.L = Trunc(displayRect.Left());
  a.T = Trunc(displayRect.Top());
  a.R = Trunc(displayRect.Right()) - 1;
  a.B = Trunc(displayRect.Bottom()) - 1;
  a.W = a.R - a.L + 1;
  return a;
}

int QGSGraph::DateMode() const {
  QGS_TRACE("QGSGraph::DateMode", HV_RET_INT);
  QGSGanttData* data = GetController()->GetGanttData();
  HV_RETURN(data != nullptr ? data->GetDateMode() : QGSCALCULATEDDATE);
}

int32_t QGSGraph::BlockBegin(int prmBlockIndex) const {
  QGS_TRACE("QGSGraph::BlockBegin", HV_RET_INT);
  QGSGanttData* data = GetController()->GetGanttData();
  QGSGanttBlock* block = data != nullptr ? data->GetBlock(prmBlockIndex) : nullptr;
  HV_RETURN(block != nullptr ? block->GetBeginDate(DateMode()) : 0);
}

int32_t QGSGraph::BlockEnd(int prmBlockIndex) const {
  QGS_TRACE("QGSGraph::BlockEnd", HV_RET_INT);
  QGSGanttData* data = GetController()->GetGanttData();
  QGSGanttBlock* block = data != nullptr ? data->GetBlock(prmBlockIndex) : nullptr;
  HV_RETURN(block != nullptr ? block->GetEndDate(DateMode()) : 0);
}

int QGSGraph::PixelOf(int32_t prmMoment, int prmWidth, bool prmUnclamped) const {
  QGS_TRACE("QGSGraph::PixelOf", HV_RET_INT);
  HV_RETURN(prmUnclamped ? QGSTimeToPixelUnclamped(GetDisplayBeginDate(), GetDisplayEndDate(),
                                                prmMoment, prmWidth)
                      : QGSTimeToPixel(GetDisplayBeginDate(), GetDisplayEndDate(), prmMoment,
                                       prmWidth));
}

int32_t QGSGraph::TimeOfPixel(int prmX) const {
  QGS_TRACE("QGSGraph::TimeOfPixel", HV_RET_INT);
  const Area a = GetArea();
  HV_RETURN(QGSPixelToTime(a.L, a.L + a.W, prmX, GetDisplayBeginDate(), GetDisplayEndDate()));
}

void QGSGraph::Send(long prmCommand, int prmValue) {
  QGS_TRACE("QGSGraph::Send", HV_RET_NONE);
  int value = prmValue;
  GetController()->DoCommand(prmCommand, CommandData(static_cast<void*>(&value)));
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void QGSGraph::Size(const CRect& prmFrame) {
  QGS_TRACE("QGSGraph::Size", HV_RET_NONE);
  CSubview::Size(prmFrame);
  SetupScrollBar(prmFrame);
}

void QGSGraph::SetupScrollBar(const CRect& prmFrame) {
  QGS_TRACE("QGSGraph::SetupScrollBar", HV_RET_NONE);
  displayRect = prmFrame;
  const float sw = static_cast<float>(xvt::scrollBarWidth());
  const float sh = static_cast<float>(xvt::scrollBarHeight());
  vScrollBar->Size(CRect(prmFrame.Right() - sw, prmFrame.Top(), prmFrame.Right(),
                         prmFrame.Bottom() - sh));
  hScrollBar->Size(CRect(prmFrame.Left(), prmFrame.Bottom() - sh, prmFrame.Right() - sw,
                         prmFrame.Bottom()));
  ResetScrollBars();
  if (vScrollBar->IsVisible()) displayRect.SetRight(prmFrame.Right() - sw);
  // The lines per page, and with them the top line, and the drawing area's
  // width may have changed: the panes beside the canvas follow.
  GetController()->FollowCanvas();
}

void QGSGraph::ResetScrollBars() {
  QGS_TRACE("QGSGraph::ResetScrollBars", HV_RET_NONE);
  // The horizontal bar decides the lines per page, which the vertical bar's
  // range depends on.
  ResetHScrollBar();
  ResetRowDataIndex(GetFrame());
  ResetVScrollBar();
}

void QGSGraph::Relayout() {
  QGS_TRACE("QGSGraph::Relayout", HV_RET_NONE);
  Invalidate();
  SetupScrollBar(GetFrame());
}

void QGSGraph::SetLineHeight(int prmHeight) {
  QGS_TRACE("QGSGraph::SetLineHeight", HV_RET_NONE);
  if (prmHeight < 1) {
    QGS_CHECK_TEXT(false, kDefault);
    return;
  }
  lineHeight = prmHeight;
}

void QGSGraph::ResetRowDataIndex(const CRect& prmFrame) {
  QGS_TRACE("QGSGraph::ResetRowDataIndex", HV_RET_NONE);
  const int h = hScrollBar->IsVisible() ? xvt::scrollBarHeight() : 0;
  linesPerPage = Trunc((prmFrame.Height() - static_cast<float>(h)) / static_cast<float>(lineHeight));
  if (linesPerPage < 0) linesPerPage = 0;
  const int lines = CntRowData();
  const int empty = linesPerPage - (lines - topLine);
  if (empty > 1) topLine = std::max(0, topLine - empty);
  bottomLine = topLine + linesPerPage;
}

// ---------------------------------------------------------------------------
// Row table
// ---------------------------------------------------------------------------

void QGSGraph::IniRowData(int prmChunk) {
  QGS_TRACE("QGSGraph::IniRowData", HV_RET_NONE);
  rows.clear();
  lineOfBlock.clear();
  if (prmChunk > 0) rows.reserve(static_cast<size_t>(prmChunk));
}

void QGSGraph::SetRowData(int prmLine, int prmBlockIndex) {
  QGS_TRACE("QGSGraph::SetRowData", HV_RET_NONE);
  if (!AddToRow(prmLine, prmBlockIndex)) QGS_CHECK_TEXT(false, kDefault);
}

bool QGSGraph::AddToRow(int prmLine, int prmBlockIndex) {
  const int lines = CntRowData();
  if (prmLine >= 0 && prmLine < lines) {
    rows[static_cast<size_t>(prmLine)].push_back(prmBlockIndex);
  } else if (prmLine == lines) {
    rows.emplace_back();
    rows.back().reserve(10);
    rows.back().push_back(prmBlockIndex);
  } else {
    return false;
  }
  if (prmBlockIndex >= 0) {
    if (lineOfBlock.size() <= static_cast<size_t>(prmBlockIndex))
      lineOfBlock.resize(static_cast<size_t>(prmBlockIndex) + 1, -1);
    if (lineOfBlock[static_cast<size_t>(prmBlockIndex)] < 0)
      lineOfBlock[static_cast<size_t>(prmBlockIndex)] = prmLine;
  }
  return true;
}

void QGSGraph::AppendRow(std::vector<int>&& prmBlocks) {
  const int line = CntRowData();
  for (const int block : prmBlocks) {
    if (block < 0) continue;
    if (lineOfBlock.size() <= static_cast<size_t>(block))
      lineOfBlock.resize(static_cast<size_t>(block) + 1, -1);
    if (lineOfBlock[static_cast<size_t>(block)] < 0) lineOfBlock[static_cast<size_t>(block)] = line;
  }
  rows.push_back(std::move(prmBlocks));
}

void QGSGraph::ReserveBlocks(int prmBlocks) {
  QGS_TRACE("QGSGraph::ReserveBlocks", HV_RET_NONE);
  if (prmBlocks > 0 && lineOfBlock.size() < static_cast<size_t>(prmBlocks))
    lineOfBlock.resize(static_cast<size_t>(prmBlocks), -1);
}

int QGSGraph::GetRowData(int prmLine, int prmPosition) const {
  QGS_TRACE("QGSGraph::GetRowData", HV_RET_INT);
  if (prmLine < 0 || prmLine >= CntRowData() || prmPosition < 0 ||
      prmPosition >= CntRowDataChild(prmLine)) {
    QGS_CHECK_TEXT(false, kDefault);
    HV_RETURN(-1);
  }
  HV_RETURN(rows[static_cast<size_t>(prmLine)][static_cast<size_t>(prmPosition)]);
}

int QGSGraph::CntRowDataChild(int prmLine) const {
  QGS_TRACE("QGSGraph::CntRowDataChild", HV_RET_INT);
  if (prmLine < 0 || prmLine >= CntRowData()) HV_RETURN(0);
  HV_RETURN(static_cast<int>(rows[static_cast<size_t>(prmLine)].size()));
}

void QGSGraph::FreRowData() {
  QGS_TRACE("QGSGraph::FreRowData", HV_RET_NONE);
  rows.clear();
  lineOfBlock.clear();
}

int QGSGraph::FindRow(int prmBlockIndex) const {
  QGS_TRACE("QGSGraph::FindRow", HV_RET_INT);
  // The row table keeps the line of every block it holds, so the answer
  // does not depend on the number of lines (a redraw of the links asks for
  // every end).
  if (prmBlockIndex < 0 || static_cast<size_t>(prmBlockIndex) >= lineOfBlock.size()) HV_RETURN(-1);
  const int line = lineOfBlock[static_cast<size_t>(prmBlockIndex)];
  if (line < firstLine || line > lastLine) HV_RETURN(-1);
  HV_RETURN(line);
}

// ---------------------------------------------------------------------------
// Selections
// ---------------------------------------------------------------------------

int QGSGraph::GetCurrentBlock(int prmIndex) const {
  QGS_TRACE("QGSGraph::GetCurrentBlock", HV_RET_INT);
  if (prmIndex < 0 || prmIndex >= currentBlocks.Count()) HV_RETURN(-1);
  HV_RETURN(currentBlocks.GetIndex1(prmIndex));
}

int QGSGraph::GetCurrentBlockId() const {
  QGS_TRACE("QGSGraph::GetCurrentBlockId", HV_RET_INT);
  if (!HasData()) HV_RETURN(0);
  if (currentBlocks.Count() == 0) HV_RETURN(0);
  QGSGanttBlock* block = GetGanttData()->GetBlock(currentBlocks.GetIndex1(0));
  HV_RETURN(block != nullptr ? block->GetId() : 0);
}

int QGSGraph::GetCurrentLinkGroup(int prmIndex) const {
  QGS_TRACE("QGSGraph::GetCurrentLinkGroup", HV_RET_INT);
  if (prmIndex < 0 || prmIndex >= currentLinks.Count()) HV_RETURN(-1);
  HV_RETURN(currentLinks.GetIndex1(prmIndex));
}

int QGSGraph::GetCurrentLink(int prmIndex) const {
  QGS_TRACE("QGSGraph::GetCurrentLink", HV_RET_INT);
  if (prmIndex < 0 || prmIndex >= currentLinks.Count()) HV_RETURN(-1);
  HV_RETURN(currentLinks.GetIndex2(prmIndex));
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

namespace {

// Blocks whose bar is narrower than this many pixels (x2 - x1) are drawn as
// runs: the neighbouring ones of one colour in one fill, without borders.
// A block whose bar has the canvas's own grey (no sequence key in edit mode,
// left out of a view, greyed by the focus) would vanish in a run: it is
// drawn whole, with its border.
constexpr int kRunWidth = 6;
// Pixels a line's drawing may reach above and below its bar (the glyphs of
// a block's code).
constexpr int kBarBleed = 3;

// What the drawing of blocks reads once per redraw: the chart's blocks, the
// current view's colours, the option words and the selections. The loops
// over every block read through it and call no traced code.
}  // namespace

struct QGSBlockPaint {
  xvt::Device* dev = nullptr;
  QGSGanttData* data = nullptr;
  const QGSGanttBlock* blocks = nullptr;
  int blockCount = 0;
  int pair = 0;                        // date pair of the chart's date mode
  int32_t begin = 0, end = 0;          // display window
  int L = 0, W = 0;                    // drawing area's left and width
  const QGSGanttViewEntry* view = nullptr;
  int viewCount = 0;
  bool editing = false;
  int focus = 0;
  int border = 0;
  CRect client;
  std::vector<int> current;       // current blocks, sorted
  // The focus group's block entries, read in place: they come first in the
  // group, in block order.
  const QGSFocusEntry* focusBlocks = nullptr;
  size_t focusCount = 0;
};

namespace {

bool Contains(const std::vector<int>& prmSorted, int prmValue) {
  return std::binary_search(prmSorted.begin(), prmSorted.end(), prmValue);
}

bool InFocus(const QGSBlockPaint& p, int k) {
  const QGSFocusEntry* end = p.focusBlocks + p.focusCount;
  const QGSFocusEntry* i = std::lower_bound(
      p.focusBlocks, end, k, [](const QGSFocusEntry& prmE, int prmK) { return prmE.third < prmK; });
  return i != end && i->third == k;
}

int32_t PeekBegin(const QGSBlockPaint& p, int k) { return p.blocks[k].PeekBeginDate(p.pair); }
int32_t PeekEnd(const QGSBlockPaint& p, int k) { return p.blocks[k].PeekEndDate(p.pair); }
int PixelAt(const QGSBlockPaint& p, int32_t prmMoment) {
  return p.L + QGSTimeToPixel(p.begin, p.end, prmMoment, p.W);
}

// The block's own colour and the colour of its bar (grey when the focus
// leaves it out).
void BarColors(const QGSBlockPaint& p, int k, int32_t* prmOwnP, int32_t* prmBarP) {
  const QGSGanttBlock& block = p.blocks[k];
  int32_t own;
  if (block.Kind() == QGSDOWNTIMEBLOCK) own = 0xB0B0B0;
  else if (p.editing) own = QGSGetColor(block.SequenceKey(), 1);
  else if (k < p.viewCount) own = p.view[k].color;
  else own = p.data->GetViewColor(k);  // reports the missing entry
  *prmOwnP = own;
  *prmBarP = p.focus != 0 && (p.current.empty() || !InFocus(p, k))
                 ? QGS_COLOR_DEFAULT_GREY
                 : own;
}

// Whether a colour shows as the canvas's background.
bool IsCanvasGrey(int32_t prmColor) {
  return (static_cast<uint32_t>(prmColor) & 0xFFFFFFu) ==
         (static_cast<uint32_t>(QGS_COLOR_DEFAULT_GREY) & 0xFFFFFFu);
}

// One block with its border, code and ring (see QGSGraph::DrawBlock).
bool PaintBlock(const QGSBlockPaint& p, int prmX1, int prmY1, int prmX2, int prmY2, int k) {
  int x1 = prmX1, y1 = prmY1, x2 = prmX2, y2 = prmY2;
  if (x2 - 1 <= x1) x2 = x1 + 2;
  if (x2 < p.client.Left() || x1 >= p.client.Right() || y2 < p.client.Top() ||
      y1 >= p.client.Bottom())
    return false;
  if (k < 0 || k >= p.blockCount) return false;
  const QGSGanttBlock& block = p.blocks[k];
  const bool work = block.Kind() != QGSDOWNTIMEBLOCK;
  if (!work) {
    y1 += 5;
    y2 -= 3;
  }
  int32_t ownColor, barColor;
  BarColors(p, k, &ownColor, &barColor);
  const bool current = Contains(p.current, k);

  int sides = QGS_SIDE_TOP | QGS_SIDE_BOTTOM;
  if (block.PeekBeginDate(p.pair) >= p.begin) sides |= QGS_SIDE_LEFT;
  if (block.PeekEndDate(p.pair) <= p.end) sides |= QGS_SIDE_RIGHT;

  const int s = p.border;
  const int32_t light = (s & 0x20) ? QGS_COLOR_LIGHT_GREY : QGS_COLOR_WHITE;
  const int32_t dark = (s & 0x20) ? QGS_COLOR_DARK_GREY : QGS_COLOR_BLACK;
  int type = 1, rings = 1;
  int32_t c1 = QGS_COLOR_YELLOW, c2 = QGS_COLOR_YELLOW;
  if (s & 0x1) c1 = c2 = barColor;
  if (s & 0x2) c1 = c2 = (s & 0x20) ? QGS_COLOR_WHITE : QGS_COLOR_BLACK;
  if (s & 0x4) {
    type = 5;
    rings = 2;
    c1 = current ? light : dark;
    c2 = current ? dark : light;
  }
  if (s & 0x8) {
    type = 5;
    rings = 2;
    c1 = current ? dark : light;
    c2 = current ? light : dark;
  }
  if (s & 0x10) {
    type = 2;
    rings = 1;
    c1 = current ? dark : light;
    c2 = current ? light : dark;
  }
  // A border in the bar's colour on a bar of the canvas's grey would leave
  // nothing of the block to see: it is drawn in the dark grey instead.
  if (IsCanvasGrey(barColor) && IsCanvasGrey(c1) && IsCanvasGrey(c2))
    c1 = c2 = QGS_COLOR_DARK_GREY;

  xvt::Device* dev = p.dev;
  QGSDrawBlock(dev, x1, y1, x2, y2, barColor, 0, 0);
  const char* code = block.Code();
  if (work && x2 - x1 > 75 && code != nullptr && code[0] != '\0') {
    const uint32_t rgb = static_cast<uint32_t>(barColor) & 0xFFFFFFu;
    const double lum = 0.212671 * ((rgb >> 16) & 0xFF) + 0.71516 * ((rgb >> 8) & 0xFF) +
                       0.072169 * (rgb & 0xFF);
    const int32_t fg = lum >= 128 ? QGS_COLOR_BLACK : QGS_COLOR_WHITE;
    // A block's code is chart data: drawn in the data language's font.
    QGSSelectLanguageFont(1);
    QGSDrawText(dev, x1 + 5, y1, x2 - 5, y2, code, barColor, fg, QGS_ALIGN_CENTER, 0, 0, 10, 0);
    QGSSelectLanguageFont(0);
  }
  if (work) QGSDrawBorder(dev, x1, y1, x2, y2, c1, c2, type, sides, rings);
  else QGSDrawBorder(dev, x1, y1, x2, y2, QGS_COLOR_DARK_GREY, QGS_COLOR_LIGHT_GREY, 2, sides, rings);
  if (x2 - x1 > 2 * rings && y2 - y1 > 2 * rings) {
    const int all = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;
    if (current)
      QGSDrawBorder(dev, x1 + rings, y1 + rings, x2 - rings, y2 - rings, QGS_COLOR_YELLOW,
                    QGS_COLOR_YELLOW, 1, all, 1);
    else if (p.focus != 0)
      QGSDrawBorder(dev, x1 + rings, y1 + rings, x2 - rings, y2 - rings, ownColor, ownColor, 1,
                    all, 1);
  }
  return true;
}

// The fills of the runs not drawn yet, drawn at once before anything that
// must lie over them. A fill lies over the pixels of the earlier fills of its
// bar that it reaches, so these are cut back: the fills of a line of runs
// follow each other without overlapping, and neighbours of one colour are
// one fill.
struct RunFills {
  std::vector<QGSBlockFill> fills;
  void Flush(xvt::Device* prmDev) {
    if (!fills.empty()) QGSDrawBlocks(prmDev, fills.data(), fills.size());
    fills.clear();
  }
  void Add(int prmX1, int prmY1, int prmX2, int prmY2, int32_t prmColor) {
    while (!fills.empty() && fills.back().y1 == prmY1 && fills.back().y2 == prmY2 &&
           fills.back().x2 >= prmX1) {
      if (fills.back().x1 >= prmX1) fills.pop_back();
      else fills.back().x2 = prmX1 - 1;
    }
    if (!fills.empty()) {
      QGSBlockFill& last = fills.back();
      if (last.color == prmColor && last.y1 == prmY1 && last.y2 == prmY2 && last.x2 + 1 == prmX1) {
        last.x2 = prmX2;
        return;
      }
    }
    fills.push_back({prmX1, prmY1, prmX2, prmY2, prmColor});
  }
};

// The blocks of one line whose pixels meet the columns left to right, in
// the line's order. Which blocks are drawn follows the whole area (the
// entries within the previous entry's right end and those that do not meet
// the area are left out), so that drawing part of the area paints there
// what drawing all of it paints. Narrow blocks go into runs; a current one,
// or one of the focus group while the focus is on, is drawn whole over the
// line's runs so that it shows.
void PaintLine(const QGSBlockPaint& p, const std::vector<int>& prmRow, int prmY, int prmLeft,
               int prmRight, int prmAreaRight, RunFills* prmFillsP, std::vector<int>* prmLaterP) {
  // The controller packs the blocks of a line without overlap in begin
  // order, so their ends ascend too: skip those that end left of the
  // columns without visiting them. Entries of -1 never count as before, so
  // the search stops no later than the first one needed.
  const int32_t leftTime = QGSPixelToTime(p.L, p.L + p.W, prmLeft - kRunWidth, p.begin, p.end);
  size_t lo = 0, hi = prmRow.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int k = prmRow[mid];
    if (k >= 0 && k < p.blockCount && PeekEnd(p, k) < leftTime) lo = mid + 1;
    else hi = mid;
  }
  int previousX2 = 0;
  for (size_t j = lo; j-- > 0;) {
    const int k = prmRow[j];
    if (k < 0 || k >= p.blockCount) continue;
    previousX2 = PixelAt(p, PeekEnd(p, k));
    break;
  }
  prmLaterP->clear();
  const int y1 = prmY, y2 = prmY + kBarHeight;
  for (size_t j = lo; j < prmRow.size(); ++j) {
    const int k = prmRow[j];
    if (k < 0 || k >= p.blockCount) continue;
    const int x1 = PixelAt(p, PeekBegin(p, k));
    if (x1 > prmRight) break;  // every later entry begins later still
    const int x2 = PixelAt(p, PeekEnd(p, k));
    const bool inside = previousX2 != 0 && previousX2 >= x1 && previousX2 >= x2;
    const bool meets = x1 < prmAreaRight && p.L < x2;
    previousX2 = x2;
    // A current block, or one of the focus group while the focus is on,
    // shows even within the pixels of the block before it.
    const bool special = Contains(p.current, k) || (p.focus != 0 && InFocus(p, k));
    if ((inside && !special) || !meets) continue;
    const int shownX2 = x2 - 1 <= x1 ? x1 + 2 : x2;
    if (shownX2 < prmLeft) continue;  // no pixel in the columns
    if (x2 - x1 < kRunWidth) {
      if (special) {
        prmLaterP->push_back(k);
        continue;
      }
      int32_t own, bar;
      BarColors(p, k, &own, &bar);
      if (!IsCanvasGrey(bar)) {
        if (p.blocks[k].Kind() == QGSDOWNTIMEBLOCK) prmFillsP->Add(x1, y1 + 5, shownX2, y2 - 3, bar);
        else prmFillsP->Add(x1, y1, shownX2, y2, bar);
        continue;
      }
    }
    prmFillsP->Flush(p.dev);
    PaintBlock(p, x1, y1, x2, y2, k);
  }
  prmFillsP->Flush(p.dev);
  for (int k : *prmLaterP)
    PaintBlock(p, PixelAt(p, PeekBegin(p, k)), y1, PixelAt(p, PeekEnd(p, k)), y2, k);
}

}  // namespace

void QGSGraph::GetBlockPaint(QGSBlockPaint* prmPaintP) const {
  QGS_TRACE("QGSGraph::GetBlockPaint", HV_RET_NONE);
  QGSBlockPaint* p = prmPaintP;
  QGSGanttPaneHost* ctl = GetController();
  QGSGanttData* data = ctl->GetGanttData();
  const Area a = GetArea();
  p->dev = GetXvtWindow();
  p->data = data;
  p->blockCount = data != nullptr ? data->CntBlock() : 0;
  p->blocks = p->blockCount > 0 ? data->GetBlock(0) : nullptr;
  p->pair = std::max(0, QGSGanttBlock::PairOf(data != nullptr ? data->GetDateMode() : QGSCALCULATEDDATE));
  p->begin = GetDisplayBeginDate();
  p->end = GetDisplayEndDate();
  p->L = a.L;
  p->W = a.W;
  if (data != nullptr) p->view = data->GetGanttView()->PeekCurrentEntries(&p->viewCount);
  p->editing = ctl->GetEditMode() == 1;
  p->focus = ctl->GetFocusMode();
  p->border = ctl->GetBorderStyle();
  p->client = GetClientRect();
  for (int i = 0; i < currentBlocks.Count(); ++i) p->current.push_back(currentBlocks.GetIndex1(i));
  std::sort(p->current.begin(), p->current.end());
  p->focusBlocks = focusGroup.data();
  p->focusCount = static_cast<size_t>(
      std::partition_point(focusGroup.begin(), focusGroup.end(),
                           [](const QGSFocusEntry& prmE) { return prmE.kind == 0; }) -
      focusGroup.begin());
}

void QGSGraph::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSGraph::Draw", HV_RET_NONE);
  if (!HasData()) return;
  const Area a = GetArea();
  if (a.R - a.L <= 8 || a.B - a.T <= 8) {
    CSubview::Draw(prmUpdate);
    return;
  }
  xvt::Rct u{Trunc(prmUpdate.Left()), Trunc(prmUpdate.Top()), Trunc(prmUpdate.Right()) - 1,
             Trunc(prmUpdate.Bottom()) - 1};  // right and bottom included
  if (u.right < a.L || u.left > a.R || u.bottom < a.T || u.top > a.B) {
    CSubview::Draw(prmUpdate);
    return;
  }
  u.left = std::max(u.left, a.L);
  u.top = std::max(u.top, a.T);
  u.right = std::min(u.right, a.R);
  u.bottom = std::min(u.bottom, a.B);

  xvt::Device* dev = GetXvtWindow();
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  dev->setClip({u.left, u.top, u.right + 1, u.bottom + 1});
  xvt::BusyCursor busy;
  ++drawDepth;
  const uint32_t flags = drawFlags;

  if (flags & QGS_DRAW_BACKGROUND)
    QGSDrawBlock(dev, u.left, u.top, u.right, u.bottom, QGS_COLOR_DEFAULT_GREY, 0, 0);
  if (flags & QGS_DRAW_CALENDAR) DrawCalendar(u.left, u.top, u.right, u.bottom);
  if (flags & QGS_DRAW_GRID) DrawGrid(u.left, u.right);
  if (flags & QGS_DRAW_BLOCKS) {
    QGSBlockPaint paint;
    GetBlockPaint(&paint);
    RunFills fills;
    std::vector<int> later;
    const int lines = CntRowData();
    for (int line = std::max(topLine, 0); line <= bottomLine + 2 && line < lines; ++line) {
      const int y = (line - topLine) * lineHeight + a.T + kBarOffset;
      if (y + kBarHeight + kBarBleed < u.top || y - kBarBleed > u.bottom) continue;
      PaintLine(paint, rows[static_cast<size_t>(line)], y, u.left, u.right, a.R, &fills, &later);
    }
  }
  if (flags & QGS_DRAW_LINKS) {
    QGSGanttData* data = GetGanttData();
    if (GetController()->GetEditMode() == 1) {
      QGSGanttLink* links = data->GetGanttLink();
      for (int g = 0; g < links->CntGroup(); ++g) {
        if (!links->GetIsSelected_2(g) || links->GetGroupDataType(g) != -1) continue;
        for (int l = 0; l < links->CntLink(g); ++l) DrawLink(g, l, 0);
      }
    }
    DrawFocusLinks();
  }
  if (flags & QGS_DRAW_MARKERS) DrawDateMarker();

  --drawDepth;
  drawFlags = QGS_DRAW_ALL;
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
  // What the window shows of the canvas: a drawing of every layer over the
  // whole area is the picture of the view it was drawn at; a part of it
  // keeps the picture only at that same view.
  if (QGSGetDrawWindow() == nullptr) {
    const bool whole = u.left == a.L && u.top == a.T && u.right == a.R && u.bottom == a.B;
    const PictureState now{a.L, a.T, a.R, a.B, topLine, GetDisplayBeginDate(),
                           GetDisplayEndDate()};
    if (flags != QGS_DRAW_ALL) pictureExact = false;
    else if (whole) pictureExact = true, picture = now;
    else if (!(picture == now)) pictureExact = false;
  }
  CSubview::Draw(prmUpdate);
}

bool QGSGraph::DrawBlock(int prmX1, int prmY1, int prmX2, int prmY2, int prmBlockIndex) {
  QGS_TRACE("QGSGraph::DrawBlock", HV_RET_BOOL);
  if (!HasData()) HV_RETURN(false);
  if (drawDepth == 0) pictureExact = false;
  QGSBlockPaint paint;
  GetBlockPaint(&paint);
  const bool drawn = PaintBlock(paint, prmX1, prmY1, prmX2, prmY2, prmBlockIndex);
  HV_RETURN(drawn);
}

bool QGSGraph::DrawBlock(const CRect& prmUpdate, int prmLine, int prmBlockIndex, int32_t prmBegin,
                         int32_t prmEnd) {
  QGS_TRACE("QGSGraph::DrawBlock", HV_RET_BOOL);
  const Area a = GetArea();
  const int x1 = a.L + QGSTimeToPixel(prmBegin, prmEnd, BlockBegin(prmBlockIndex), a.W);
  const int x2 = a.L + QGSTimeToPixel(prmBegin, prmEnd, BlockEnd(prmBlockIndex), a.W);
  const int y = (prmLine - topLine) * lineHeight + a.T + kBarOffset;
  if (!(x1 < prmUpdate.Right() && prmUpdate.Left() < x2)) HV_RETURN(false);
  if (y + kBarHeight < prmUpdate.Top() || y >= prmUpdate.Bottom()) HV_RETURN(false);
  HV_RETURN(DrawBlock(x1, y, x2, y + kBarHeight, prmBlockIndex));
}

void QGSGraph::UpdateBlocks(const std::vector<int>& prmBlocks) {
  QGS_TRACE("QGSGraph::UpdateBlocks", HV_RET_NONE);
  if (!HasData() || prmBlocks.empty()) return;
  if (drawDepth == 0) pictureExact = false;
  const Area a = GetArea();
  QGSBlockPaint paint;
  bool painting = false;
  xvt::Device* dev = GetXvtWindow();
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  const float left = displayRect.Left(), right = displayRect.Right();
  const float top = displayRect.Top(), bottom = displayRect.Bottom();
  for (int k : prmBlocks) {
    // As UpdateBlock: the block's line on the page, its extent meeting the
    // drawing area.
    if (k < 0 || static_cast<size_t>(k) >= lineOfBlock.size()) continue;
    const int line = lineOfBlock[static_cast<size_t>(k)];
    if (line < firstLine || line > lastLine || line < topLine || line > bottomLine + 2) continue;
    if (!painting) {
      GetBlockPaint(&paint);
      dev->setClip({a.L, a.T, a.R + 1, a.B + 1});
      painting = true;
    }
    if (k >= paint.blockCount) continue;
    const int x1 = PixelAt(paint, PeekBegin(paint, k));
    const int x2 = PixelAt(paint, PeekEnd(paint, k));
    const int y = (line - topLine) * lineHeight + a.T + kBarOffset;
    if (!(static_cast<float>(x1) < right && left < static_cast<float>(x2))) continue;
    if (static_cast<float>(y + kBarHeight) < top || static_cast<float>(y) >= bottom) continue;
    PaintBlock(paint, x1, y, x2, y + kBarHeight, k);
  }
  if (!painting) return;
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
}

void QGSGraph::UpdateBlock(int prmBlockIndex) {
  QGS_TRACE("QGSGraph::UpdateBlock", HV_RET_NONE);
  if (!HasData()) return;
  const int line = FindRow(prmBlockIndex);
  if (line < 0 || line < topLine || line > bottomLine + 2) return;
  xvt::Device* dev = GetXvtWindow();
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  const Area a = GetArea();
  dev->setClip({a.L, a.T, a.R + 1, a.B + 1});
  DrawBlock(displayRect, line, prmBlockIndex, GetDisplayBeginDate(), GetDisplayEndDate());
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
}

void QGSGraph::DrawGrid(int prmLeft, int prmRight) {
  QGS_TRACE("QGSGraph::DrawGrid", HV_RET_NONE);
  QGSGanttPaneHost* ctl = GetController();
  const int g = ctl->GetGridMode();
  if (g == 0) return;
  const Area a = GetArea();
  xvt::Device* dev = GetXvtWindow();
  const int32_t color = (ctl->GetBorderStyle() & 0x20) ? QGS_COLOR_LIGHT_GREY : QGS_COLOR_DARK_GREY;
  int style = QGS_LINE_DOTTED;
  if (g & 0x10) style = QGS_LINE_SOLID;
  if (g & 0x20) style = QGS_LINE_DOTTED;
  if (g & 0x40) style = QGS_LINE_DASHED;
  // A dotted or dashed time line starts its pattern (of 3 or 6 pixels) at
  // a fixed place of the chart's lines, up to 5 pixels above the area
  // (where it is cut off), so that the dots fall on the same pixels of a
  // line whichever line is at the top.
  int top = a.T;
  if (style != QGS_LINE_SOLID)
    top -= static_cast<int>(static_cast<int64_t>(std::max(topLine, 0)) * lineHeight % 6);
  // Rows outside the part being drawn are left out.
  const xvt::Rct clip = dev->clip();
  if (g & 0x3) {
    int32_t tb = GetDisplayBeginDate(), te = GetDisplayEndDate();
    double offset = 0, pixels = 0;
    int32_t step = 0;
    QGSComputeTimeScale(&tb, &te, a.W, &offset, &pixels, &step);
    if (step > 0) {
      for (int64_t t = tb; t <= GetDisplayEndDate(); t += step) {
        if (t < GetDisplayBeginDate()) continue;
        const int x = a.L + PixelOf(static_cast<int32_t>(t), a.W, false);
        if (x < prmLeft || x > prmRight) continue;
        bool draw = (g & 0x2) != 0;
        if (!draw && (g & 0x1)) {
          struct tm tmv {};
          hvmmttm(static_cast<HVMoment>(t), &tmv);
          draw = tmv.tm_hour == 0 && tmv.tm_min == 0;
        }
        if (draw) QGSDrawLine(dev, x, top, x, a.B, color, style, 1, 0, 0);
      }
    }
  }
  if (g & 0xC) {
    // Rows every line height. With labels only, the label list's rows give
    // the steps, from its first row shown and the part of it above the
    // top; a window without a label list, and the rows beyond its last,
    // step one line height.
    int hidden = 0;
    std::vector<int> steps;
    if ((g & 0x8) == 0 && !ctl->GetLabelRowSteps(a.B - a.T + 1, &hidden, &steps)) {
      hidden = 0;
      steps.clear();
    }
    size_t next = 0;
    for (int y = a.T - 1 - hidden;;) {
      const int step = next < steps.size() ? steps[next++] : lineHeight;
      if (step <= 0) continue;  // a row of no height adds no line
      y += step;
      if (y >= a.B) break;
      if (y >= a.T && y >= clip.top && y < clip.bottom)
        QGSDrawLine(dev, a.L, y, a.R, y, color, style, 1, 0, 0);
    }
  }
}

bool QGSGraph::DrawLink(int prmGroup, int prmLink, int prmGrey) {
  QGS_TRACE("QGSGraph::DrawLink", HV_RET_BOOL);
  if (!HasData()) HV_RETURN(true);
  QGSGanttData* data = GetGanttData();
  QGSGanttLink* links = data->GetGanttLink();
  int from = -1, to = -1, arrow = 2;
  if (prmGroup >= 0 && prmGroup < links->CntGroup() && prmLink >= 0 &&
      prmLink < links->CntLink(prmGroup))
    links->GetLink(&from, &to, &arrow, prmGroup, prmLink);
  int x1, y1, x2, y2;
  if (!FindLinkAttachement(&x1, &y1, &x2, &y2, from, to, 1)) HV_RETURN(true);
  if (std::abs(x2 - x1) <= 2 && std::abs(y2 - y1) <= 2) HV_RETURN(true);
  // A link wholly above, below, left or right of the area is not visible.
  const Area a = GetArea();
  if ((y1 < a.T && y2 < a.T) || (y1 > a.B && y2 > a.B) || (x1 < a.L && x2 < a.L) ||
      (x1 > a.R && x2 > a.R))
    HV_RETURN(true);
  int arrowBegin = 1, arrowEnd = 1;
  if (arrow == 0) arrowBegin = arrowEnd = 0;
  else if (arrow == 1) arrowBegin = 0;
  else if (arrow == -1) arrowEnd = 0;
  int32_t color = links->GetGroupColor(prmGroup);
  const int style =
      data->GetViewValue(from) == data->GetViewValue(to) ? QGS_LINE_DOTTED : QGS_LINE_SOLID;
  if (IsInCurrentLinkIndex(prmGroup, prmLink)) color = QGS_COLOR_YELLOW;
  if (prmGrey) color = QGS_COLOR_DEFAULT_GREY;

  xvt::Device* dev = GetXvtWindow();
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  // Inside a redraw the link stays within the part being drawn; drawn on
  // its own it lies over the picture.
  xvt::Rct area{a.L, a.T, a.R + 1, a.B + 1};
  if (drawDepth > 0 && hadClip) area = area.intersected(savedClip);
  else pictureExact = false;
  dev->setClip(area);
  if (linkWidth > 1) QGSDrawLine(dev, x1, y1, x2, y2, color, style, linkWidth, 0, 0);
  QGSDrawLine(dev, x1, y1, x2, y2, color, style, 1, arrowBegin, arrowEnd);
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
  HV_RETURN(true);
}

bool QGSGraph::FindLinkAttachement(int* prmX1P, int* prmY1P, int* prmX2P, int* prmY2P,
                                   int prmFrom, int prmTo, int prmUnclamped) {
  QGS_TRACE("QGSGraph::FindLinkAttachement", HV_RET_BOOL);
  const Placing p = PeekPlacing();
  Box from, to;
  if (prmFrom < 0 || prmTo < 0 ||
      !PlaceBlock(p, prmFrom, prmUnclamped != 0, &from.left, &from.top, &from.right, &from.bottom) ||
      !PlaceBlock(p, prmTo, prmUnclamped != 0, &to.left, &to.top, &to.right, &to.bottom)) {
    *prmX1P = *prmY1P = *prmX2P = *prmY2P = -1;
    HV_RETURN(false);
  }
  Attach(from, to, prmX1P, prmY1P, prmX2P, prmY2P);
  HV_RETURN(true);
}

bool QGSGraph::GetBlockLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP,
                              int prmBlockIndex, int prmUnclamped) {
  QGS_TRACE("QGSGraph::GetBlockLayout", HV_RET_BOOL);
  *prmLeftP = *prmTopP = *prmRightP = *prmBottomP = -1;
  if (prmBlockIndex == -1) {
    QGS_CHECK_TEXT(false, kDefault);
    HV_RETURN(false);
  }
  HV_RETURN(PlaceBlock(PeekPlacing(), prmBlockIndex, prmUnclamped != 0, prmLeftP, prmTopP,
                       prmRightP, prmBottomP));
}

bool QGSGraph::GetLinkLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP,
                             int prmGroup, int prmLink, int prmUnclamped) {
  QGS_TRACE("QGSGraph::GetLinkLayout", HV_RET_BOOL);
  *prmLeftP = *prmTopP = *prmRightP = *prmBottomP = -1;
  if (prmGroup == -1 || prmLink == -1 || !HasData()) HV_RETURN(false);
  HV_RETURN(PlaceLink(PeekPlacing(), prmGroup, prmLink, prmUnclamped != 0, prmLeftP, prmTopP,
                      prmRightP, prmBottomP));
}

QGSGraph::Placing QGSGraph::PeekPlacing() const {
  QGSGanttData* data = GetController()->GetGanttData();
  Placing p;
  p.a = GetArea();
  p.shownBegin = GetDisplayBeginDate();
  p.shownEnd = GetDisplayEndDate();
  p.mode = data != nullptr ? data->GetDateMode() : QGSCALCULATEDDATE;
  p.pair = QGSGanttBlock::PairOf(p.mode);
  p.count = data != nullptr ? data->CntBlock() : 0;
  p.blocks = p.count > 0 ? data->GetBlock(0) : nullptr;
  p.links = data != nullptr ? data->GetGanttLink() : nullptr;
  return p;
}

// The bar on the block's line (as FindRow gives it) from its begin to its
// end in the chart's date mode.
bool QGSGraph::PlaceBlock(const Placing& prmP, int prmBlock, bool prmUnclamped, int* prmLeftP,
                          int* prmTopP, int* prmRightP, int* prmBottomP) const {
  if (prmBlock < 0 || static_cast<size_t>(prmBlock) >= lineOfBlock.size()) return false;
  const int line = lineOfBlock[static_cast<size_t>(prmBlock)];
  if (line < 0 || line < firstLine || line > lastLine) return false;
  int32_t begin, end;
  if (prmBlock < prmP.count) {
    const QGSGanttBlock& block = prmP.blocks[prmBlock];
    begin = prmP.pair >= 0 ? block.PeekBeginDate(prmP.pair) : block.GetBeginDate(prmP.mode);
    end = prmP.pair >= 0 ? block.PeekEndDate(prmP.pair) : block.GetEndDate(prmP.mode);
  } else {
    begin = BlockBegin(prmBlock);  // a line's block the chart lacks: reported, moment 0
    end = BlockEnd(prmBlock);
  }
  auto pixel = [&](int32_t prmMoment) {
    return prmP.a.L + (prmUnclamped ? QGSTimeToPixelUnclamped(prmP.shownBegin, prmP.shownEnd,
                                                                prmMoment, prmP.a.W)
                                    : QGSTimeToPixel(prmP.shownBegin, prmP.shownEnd, prmMoment,
                                                     prmP.a.W));
  };
  *prmLeftP = pixel(begin);
  *prmRightP = pixel(end);
  *prmTopP = (line - topLine) * lineHeight + prmP.a.T + kBarOffset;
  *prmBottomP = *prmTopP + kBarHeight;
  return true;
}

// The box of the link's line between its blocks, 5 pixels around.
bool QGSGraph::PlaceLink(const Placing& prmP, int prmGroup, int prmLink, bool prmUnclamped,
                         int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP) const {
  const QGSGanttLink::Peek group =
      prmP.links != nullptr ? prmP.links->PeekGroup(prmGroup) : QGSGanttLink::Peek{};
  if (prmLink < 0 || prmLink >= group.count) return false;
  const QGSGanttLinkRecord& r = group.links[prmLink];
  Box from, to;
  if (r.fromIndex < 0 || r.toIndex < 0 ||
      !PlaceBlock(prmP, r.fromIndex, prmUnclamped, &from.left, &from.top, &from.right,
                  &from.bottom) ||
      !PlaceBlock(prmP, r.toIndex, prmUnclamped, &to.left, &to.top, &to.right, &to.bottom))
    return false;
  int x1, y1, x2, y2;
  Attach(from, to, &x1, &y1, &x2, &y2);
  *prmLeftP = std::min(x1, x2) - 5;
  *prmRightP = std::max(x1, x2) + 5;
  *prmTopP = std::min(y1, y2) - 5;
  *prmBottomP = std::max(y1, y2) + 5;
  return true;
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

void QGSGraph::MouseDown(const CPoint& prmWhere, int prmButton, bool, bool) {
  QGS_TRACE("QGSGraph::MouseDown", HV_RET_NONE);
  if (!HasData()) return;
  const Area a = GetArea();
  const int x = Trunc(prmWhere.X()), y = Trunc(prmWhere.Y());
  QGSGanttPaneHost* ctl = GetController();
  if (prmButton == MB_LEFT) {
    if (mouseMode != QGS_MOUSE_IDLE) return;
    const bool editing = ctl->GetEditMode() == 1 && ctl->GetTimeFenceShown() != 0;
    if (editing && ctl->GetMoveBlockMode() != 0 && CntCurrentBlock() > 0) {
      int line, block, id;
      if (FindBlock(&line, &block, &id, x, y) && block == GetCurrentBlock(0)) {
        int l, t, r, b;
        GetBlockLayout(&l, &t, &r, &b, block, 0);
        sketchRect = CRect(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r),
                           static_cast<float>(b));
        dragX = l - x - a.L;
        dragY = t - y - a.T;
        dragMoment = BlockBegin(block);
        mouseMode = QGS_MOUSE_MOVE_BLOCK;
        DrawSketch();
        return;
      }
    }
    if (editing) {
      pressedDateMarker = FndXDateMarker(x);
      if (pressedDateMarker >= 0 && GetDateMarkerEdit(pressedDateMarker)) {
        sketchRect = CRect(static_cast<float>(x + a.L), static_cast<float>(y + a.T),
                           static_cast<float>(x + a.L), static_cast<float>(y + a.T));
        HideDateMarker_1(GetDateMarkerId(pressedDateMarker), 1);
        mouseMode = QGS_MOUSE_MOVE_MARKER;
        DrawSketch();
        return;
      }
      pressedDateMarker = -1;
    }
    const float gx = prmWhere.X() + GetFrame().Left(), gy = prmWhere.Y() + GetFrame().Top();
    sketchRect = CRect(gx, gy, gx, gy);
    mouseMode = QGS_MOUSE_DOWN;
  } else if (prmButton == MB_RIGHT) {
    if (mouseMode == QGS_MOUSE_BAND || mouseMode == QGS_MOUSE_CANCELLED_BAND) {
      DrawSketch();
      mouseMode = mouseMode == QGS_MOUSE_BAND ? QGS_MOUSE_CANCELLED_BAND : QGS_MOUSE_BAND;
      DrawSketch();
    }
  } else if (prmButton != MB_MIDDLE) {
    QGS_CHECK_TEXT(false, kDefault);
  }
}

void QGSGraph::MouseMove(const CPoint& prmWhere, int, bool prmShift, bool) {
  QGS_TRACE("QGSGraph::MouseMove", HV_RET_NONE);
  if (!HasData()) return;
  const Area a = GetArea();
  QGSGanttPaneHost* ctl = GetController();
  int x = Trunc(prmWhere.X()), y = Trunc(prmWhere.Y());
  if (mouseMode == QGS_MOUSE_IDLE) {
    if (displayRect.Contains(CPoint(static_cast<float>(x + a.L), static_cast<float>(y + a.T)))) {
      TrapPointer();
      ctl->UpdateProbe(TimeOfPixel(x + a.L));
    } else {
      ReleasePointer();
      ctl->UpdateProbe(0);
    }
    return;
  }
  if (mouseMode > QGS_MOUSE_MOVE_MARKER) {
    QGS_CHECK_TEXT(false, kDefault);
    return;
  }
  x = std::clamp(x, 0, a.W);
  y = std::clamp(y, 0, a.B - a.T + 1);
  const int gx = x + a.L, gy = y + a.T;
  switch (mouseMode) {
    case QGS_MOUSE_DOWN: {
      TrapPointer();
      sketchRect.SetRight(static_cast<float>(gx));
      sketchRect.SetBottom(static_cast<float>(gy));
      const float w = std::fabs(sketchRect.Right() - sketchRect.Left());
      const float h = std::fabs(sketchRect.Bottom() - sketchRect.Top());
      if (w > 5 || h > 5) {
        mouseMode = QGS_MOUSE_BAND;
        DrawSketch();
      }
      break;
    }
    case QGS_MOUSE_BAND:
    case QGS_MOUSE_CANCELLED_BAND: {
      DrawSketch();
      int lx = Trunc(sketchRect.Left()), ty = Trunc(sketchRect.Top());
      int32_t m1 = 0, m2 = 0;
      FindSnapPosition(&lx, &ty, &m1);
      int rx = gx, by = gy;
      FindSnapPosition(&rx, &by, &m2);
      sketchRect = CRect(static_cast<float>(lx), static_cast<float>(ty), static_cast<float>(rx),
                         static_cast<float>(by));
      DrawSketch();
      ctl->UpdateDate(m2);
      ctl->UpdateDuration_2(std::abs(m2 - m1));
      break;
    }
    case QGS_MOUSE_MOVE_BLOCK: {
      DrawSketch();
      const int w = Trunc(sketchRect.Width()), h = Trunc(sketchRect.Height());
      // The outline's column as the pointer puts it, before it is held
      // inside the drawing area.
      const int pointerLeft = a.L + dragX + x;
      int left = std::clamp(pointerLeft, a.L, std::max(a.L, a.R - w));
      int top = std::clamp(a.T + dragY + y, a.T, std::max(a.T, a.B - h));
      const int block = GetCurrentBlock(0);
      // An outline on the block's own pixel column, or one that Shift holds
      // to the vertical axis, keeps the block's begin to the second: only
      // the line changes, and the canvas scrolls only over the lines. One
      // column aside, the outline moves with the pointer, so that the
      // smallest move is one column at any zoom.
      bool keepsBegin = false;
      if (prmShift && block >= 0) {
        int bl, bt, br, bb;
        if (GetBlockLayout(&bl, &bt, &br, &bb, block, 1)) {
          if (std::abs(top - bt) < std::abs(left - bl)) {
            top = bt;
          } else {
            left = bl;
            keepsBegin = true;
          }
        }
      }
      if (!keepsBegin && block >= 0) {
        int bl, bt, br, bb;
        keepsBegin = GetBlockLayout(&bl, &bt, &br, &bb, block, 0) && pointerLeft == bl;
      }
      if (keepsBegin) {
        const int middle = a.L + a.W / 2;
        if (!AutoScroll(15, middle, top)) AutoScroll(15, middle, top + h);
      } else if (!AutoScroll(15, left, top)) {
        AutoScroll(15, left + w, top + h);
      }
      int sx = left, sy = gy;
      int32_t moment = 0;
      FindSnapPosition(&sx, &sy, &moment);
      // Held inside the area, the outline of a block that reaches past an
      // end of it could stand on the other side of the block's column than
      // the pointer: it stays on the block's column, and the block keeps
      // its begin. A drag never moves a block against the way it went.
      int bl = 0, bt = 0, br = 0, bb = 0;
      const bool placed = block >= 0 && GetBlockLayout(&bl, &bt, &br, &bb, block, 0);
      const bool held =
          placed && ((pointerLeft > bl && left < bl) || (pointerLeft < bl && left > bl));
      if (placed && (keepsBegin || held)) {
        left = bl;
        moment = BlockBegin(block);
      } else {
        left = sx;
      }
      if ((ctl->GetGridMode() & 0x8) && (ctl->GetSnapMode() & 0x1)) top = sy;
      if (block >= 0 && !ctl->MoveBlockCheckConstraints(block, &moment))
        left = a.L + PixelOf(moment, a.W, false);
      // The moment shown is the moment the drop saves.
      dragMoment = moment;
      sketchRect = CRect(static_cast<float>(left), static_cast<float>(top),
                         static_cast<float>(left + w), static_cast<float>(top + h));
      DrawSketch();
      ctl->UpdateDate(moment);
      ctl->UpdateDuration_2(TimeOfPixel(left + w) - TimeOfPixel(left));
      break;
    }
    case QGS_MOUSE_MOVE_MARKER: {
      DrawSketch();
      AutoScroll(15, gx, gy);
      int sx = gx, sy = gy;
      int32_t moment = 0;
      FindSnapPosition(&sx, &sy, &moment);
      sketchRect.SetRight(static_cast<float>(sx));
      sketchRect.SetBottom(static_cast<float>(sy));
      DrawSketch();
      ctl->UpdateDate(moment);
      ctl->UpdateDuration_2(std::abs(moment - TimeOfPixel(Trunc(sketchRect.Left()))));
      break;
    }
    default:
      break;
  }
}

void QGSGraph::MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) {
  QGS_TRACE("QGSGraph::MouseUp", HV_RET_NONE);
  if (!HasData()) {
    mouseMode = QGS_MOUSE_IDLE;
    ReleasePointer();
    return;
  }
  const Area a = GetArea();
  QGSGanttPaneHost* ctl = GetController();
  if (prmButton == MB_LEFT) {
    ReleasePointer();
    // A drag showed its own date and duration in the status bar; whatever
    // becomes of it, the status bar then shows the selection again.
    const bool dragged = mouseMode == QGS_MOUSE_MOVE_BLOCK || mouseMode == QGS_MOUSE_BAND ||
                         mouseMode == QGS_MOUSE_CANCELLED_BAND ||
                         mouseMode == QGS_MOUSE_MOVE_MARKER;
    switch (mouseMode) {
      case QGS_MOUSE_MOVE_BLOCK: {
        DrawSketch();
        const int block = GetCurrentBlock(0);
        if (block >= 0) {
          const int oldLine = FindRow(block);
          const int32_t oldBegin = BlockBegin(block);
          // The line under the outline's top (snapped to a row when rows
          // snap); the begin is the one the drag showed last.
          int sx = Trunc(sketchRect.Left()), sy = Trunc(sketchRect.Top());
          int32_t unused = 0;
          FindSnapPosition(&sx, &sy, &unused);
          const int32_t newBegin = dragMoment;
          if (!ctl->IsDuplicated(block)) {
            const int newLine = (sy - a.T) / lineHeight + topLine;
            if (newLine >= firstLine && newLine <= lastLine &&
                (newBegin != oldBegin || newLine != oldLine))
              ctl->MoveBlock(block, newBegin, oldLine, newLine);
          }
        }
        break;
      }
      case QGS_MOUSE_DOWN:
        mouseMode = QGS_MOUSE_IDLE;
        SelectObject(prmShift, prmControl);
        break;
      case QGS_MOUSE_BAND:
        DrawSketch();
        mouseMode = QGS_MOUSE_IDLE;
        Zoom_2();
        break;
      case QGS_MOUSE_MOVE_MARKER: {
        DrawSketch();
        int sx = Trunc(prmWhere.X()) + a.L, sy = Trunc(prmWhere.Y()) + a.T;
        int32_t moment = 0;
        FindSnapPosition(&sx, &sy, &moment);
        if (pressedDateMarker >= 0) {
          SetDateMarkerDate(pressedDateMarker, moment, 0);
          ShowDateMarker_1(GetDateMarkerId(pressedDateMarker), 1);
          Send(QGS_CMD_DATE_MARKER_DROPPED, pressedDateMarker);
          pressedDateMarker = -1;
        }
        break;
      }
      case QGS_MOUSE_CANCELLED_BAND:
        DrawSketch();
        break;
      default:
        break;
    }
    mouseMode = QGS_MOUSE_IDLE;
    if (dragged) ctl->UpdateStatusBar();
  } else if (prmButton == MB_RIGHT) {
    if (mouseMode == QGS_MOUSE_IDLE) UnZoom();
  } else if (prmButton != MB_MIDDLE) {
    QGS_CHECK_TEXT(false, kDefault);
  }
}

void QGSGraph::MouseDouble(const CPoint&, int prmButton, bool prmShift, bool prmControl) {
  QGS_TRACE("QGSGraph::MouseDouble", HV_RET_NONE);
  if (!HasData()) return;
  if (prmButton == MB_LEFT) {
    if (mouseMode != QGS_MOUSE_IDLE) return;
    mouseMode = QGS_MOUSE_DOWN;
    SelectObject(prmShift, prmControl);
    mouseMode = QGS_MOUSE_IDLE;
  } else if (prmButton != MB_RIGHT && prmButton != MB_MIDDLE) {
    QGS_CHECK_TEXT(false, kDefault);
  }
}

// ---------------------------------------------------------------------------
// Gestures
// ---------------------------------------------------------------------------

void QGSGraph::DrawSketch() {
  QGS_TRACE("QGSGraph::DrawSketch", HV_RET_NONE);
  const Area a = GetArea();
  xvt::Device* dev = GetXvtWindow();
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  dev->setClip({a.L, a.T, a.R + 1, a.B + 1});
  const int x1 = Trunc(std::min(sketchRect.Left(), sketchRect.Right()));
  const int x2 = Trunc(std::max(sketchRect.Left(), sketchRect.Right()));
  const int h = std::min(Trunc(std::max(sketchRect.Top(), sketchRect.Bottom())), a.B);
  auto line = [dev](int ax, int ay, int bx, int by, int arrowBegin, int arrowEnd) {
    QGSSetDrawMode(6);
    QGSDrawLine(dev, ax, ay, bx, by, QGS_COLOR_GREEN, QGS_LINE_SOLID, 1, arrowBegin, arrowEnd);
  };
  switch (mouseMode) {
    case QGS_MOUSE_BAND:
    case QGS_MOUSE_CANCELLED_BAND:
      line(x1, a.T, x1, a.B, 0, 0);
      if (x2 != x1) line(x2, a.T, x2, a.B, 0, 0);
      if (mouseMode == QGS_MOUSE_BAND) {
        line(a.L, h, x1, h, 1, 0);
        line(a.R, h, x2, h, 1, 0);
      } else {
        line(x1, h, x2, h, 1, 1);
      }
      break;
    case QGS_MOUSE_MOVE_BLOCK:
      if (CntCurrentBlock() > 0) {
        QGSSetDrawMode(6);
        QGSDrawBorder(dev, Trunc(sketchRect.Left()), Trunc(sketchRect.Top()),
                      Trunc(sketchRect.Right()), Trunc(sketchRect.Bottom()), QGS_COLOR_YELLOW,
                      QGS_COLOR_YELLOW, 1,
                      QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT, 2);
      }
      break;
    case QGS_MOUSE_MOVE_MARKER: {
      const int px = Trunc(sketchRect.Right());
      line(px, a.T, px, a.B, 0, 0);
      break;
    }
    default:
      break;
  }
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
}

void QGSGraph::SnapScan(int prmX, int32_t prmBegin, int32_t prmEnd, int* prmBestP,
                        int32_t* prmMomentP, bool* prmStopP) const {
  QGS_TRACE("QGSGraph::SnapScan", HV_RET_NONE);
  const Area a = GetArea();
  SnapEdge(prmX, a.L + PixelOf(prmBegin, a.W, false), prmBegin, a.L + PixelOf(prmEnd, a.W, false),
           prmEnd, prmBestP, prmMomentP, prmStopP);
}

void QGSGraph::FindSnapPosition(int* prmXP, int* prmYP, int32_t* prmMomentP) {
  QGS_TRACE("QGSGraph::FindSnapPosition", HV_RET_NONE);
  const Area a = GetArea();
  QGSGanttPaneHost* ctl = GetController();
  int x = std::clamp(*prmXP, a.L, a.R);
  int y = std::clamp(*prmYP, a.T, a.B);
  *prmMomentP = TimeOfPixel(x);
  const int snap = ctl->GetSnapMode();
  const int grid = ctl->GetGridMode();
  int best = a.W;
  int32_t bestMoment = *prmMomentP;
  auto take = [&](int d, int32_t m) {
    if (std::abs(d) < std::abs(best)) {
      best = d;
      bestMoment = m;
    }
  };
  // 1. Rows.
  if ((grid & 0x8) && (snap & 0x1)) y = ((y - a.T) / lineHeight) * lineHeight + a.T + kBarOffset;
  // 2. Calendar marks.
  const int calendar = ctl->GetCalendarMode();
  if ((snap & 0x2) && calendar != 0) {
    int scanBest = a.W;
    int32_t scanMoment = 0;
    bool stop = false;
    for (const QGSCalendarMark& mark : calendarMarks) {
      const bool monthStart = mark.kind == 1;
      if (monthStart ? !(calendar & 0x1) : !(calendar & 0x2)) continue;
      SnapScan(x, mark.begin, mark.end, &scanBest, &scanMoment, &stop);
      if (stop) break;
    }
    if (scanBest != a.W) take(scanBest, scanMoment);
  }
  // 3. Block edges of the line under the point.
  if (snap & 0x4) {
    const int line = (y - a.T) / lineHeight + topLine;
    if (line >= firstLine && line <= lastLine && line < CntRowData()) {
      int scanBest = a.W;
      int32_t scanMoment = 0;
      bool stop = false;
      const QGSChartPeek peek(GetGanttData());
      const int32_t db = GetDisplayBeginDate(), de = GetDisplayEndDate();
      const std::vector<int>& row = rows[static_cast<size_t>(line)];
      for (size_t j = row.size(); j-- > 0 && !stop;) {
        if (row[j] < 0) continue;
        SnapEdge(x, a.L + QGSTimeToPixel(db, de, peek.Begin(row[j]), a.W), peek.Begin(row[j]),
                 a.L + QGSTimeToPixel(db, de, peek.End(row[j]), a.W), peek.End(row[j]), &scanBest,
                 &scanMoment, &stop);
      }
      if (scanBest != a.W) take(scanBest, scanMoment);
    }
  }
  // 4. Grid ticks.
  if ((snap & 0x1) && (grid & 0x3)) {
    int32_t tb = GetDisplayBeginDate(), te = GetDisplayEndDate();
    double offset = 0, pixels = 0;
    int32_t step = 0;
    QGSComputeTimeScale(&tb, &te, a.W, &offset, &pixels, &step);
    int scanBest = a.W;
    int32_t scanMoment = 0;
    int previousDay = -1;
    if (step > 0 && pixels > 0) {
      double px = a.L + offset;
      for (int64_t t = tb; px < a.R; t += step, px += pixels) {
        bool counts = (grid & 0x2) != 0;
        if (!counts) {
          struct tm tmv {};
          hvmmttm(static_cast<HVMoment>(t), &tmv);
          counts = tmv.tm_hour == 0 && tmv.tm_min == 0 && tmv.tm_mday != previousDay;
          previousDay = tmv.tm_mday;
        }
        if (!counts) continue;
        const int d = static_cast<int>(px - x);
        if (std::abs(d) < std::abs(scanBest)) {
          scanBest = d;
          scanMoment = static_cast<int32_t>(t);
        } else {
          break;
        }
      }
    }
    if (scanBest != a.W) take(scanBest, scanMoment);
  }
  // 5.
  if (best != a.W && std::abs(best) < kSnapDistance) {
    x += best;
    *prmMomentP = bestMoment;
  }
  *prmXP = x;
  *prmYP = y;
}

bool QGSGraph::AutoScroll(int prmMargin, int prmX, int prmY) {
  QGS_TRACE("QGSGraph::AutoScroll", HV_RET_BOOL);
  const CRect f = GetFrame();
  const int left = Trunc(f.Left()), top = Trunc(f.Top());
  const int width = Trunc(f.Width()), height = Trunc(f.Height());
  const int vw = vScrollBar->IsVisible() ? xvt::scrollBarWidth() : 0;
  const int hh = hScrollBar->IsVisible() ? xvt::scrollBarHeight() : 0;
  bool scrolled = false, result = false;
  if (prmX <= left + prmMargin) {
    scrolled = HScroll(1) || scrolled;
    result = true;
  } else if (prmX >= left + width - 1 - (prmMargin + vw)) {
    scrolled = HScroll(2) || scrolled;
    result = true;
  }
  if (prmY <= top + prmMargin) {
    const bool up = VScroll(1, -1);
    scrolled = up || scrolled;
    result = result || up;
  } else if (prmY >= top + height - 1 - (prmMargin + hh)) {
    scrolled = VScroll(2, 1) || scrolled;
    result = true;
  }
  // The gesture that scrolls holds the pointer until its button is
  // released, wherever that happens: a call that did not scroll keeps the
  // capture rather than dropping it mid-drag.
  if (scrolled) TrapPointer();
  HV_RETURN(result);
}
