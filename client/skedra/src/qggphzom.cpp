// The chart canvas: the display window (zoom stack), zooming, bringing the
// current block into view and the two scroll bars.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "framework/view.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qgsubhst.h"
#include "xvt/xvt.h"

namespace {

// The text given to the check that rejects an unknown scroll kind.
constexpr const char* kDefault = "Default assertion failed!";
// The horizontal scroll bar counts in units of kHour date units. Example: a window 7200 units long
// gets a page step of 2.
constexpr int32_t kHour = 3600;
// The bar of a line starts this many pixels below the line's top.
constexpr int kBarOffsetPixels = 2;

// floor(v + 0.5): 2.5 becomes 3 and -2.5 becomes -2.
int RoundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

}  // namespace

// The zoom stack's front holds the whole range of the chart, and its back holds the window on
// display, which scrolling and GotoCurrentBlock move. The stack is expected to hold at least one
// entry.
void QGSGraph::SetLimitDate(int32_t prmBegin, int32_t prmEnd) {
  QGS_TRACE("QGSGraph::SetLimitDate", HV_RET_NONE);
  zoomStack.front() = {prmBegin, prmEnd};
}

void QGSGraph::GetLimitDate(int32_t* prmBeginP, int32_t* prmEndP) const {
  QGS_TRACE("QGSGraph::GetLimitDate", HV_RET_NONE);
  *prmBeginP = zoomStack.front().first;
  *prmEndP = zoomStack.front().second;
}

// ---------------------------------------------------------------------------
// Zoom
// ---------------------------------------------------------------------------

bool QGSGraph::Zoom_1(int prmMode) {
  // Mode 1 zooms in on the current window and pushes the result. Mode 2 goes back one level, mode
  // 3 goes back to the whole range, and mode 4 zooms to the current block, or to the whole range
  // when there is none, through QGSZoomMinimum. Any other mode, or a zoom that changes nothing,
  // beeps and returns false.
  QGS_TRACE("QGSGraph::Zoom_1", HV_RET_BOOL);
  const int32_t minimum = QGSGetMinimumSpan();
  bool changed = false;
  std::pair<int32_t, int32_t> window = zoomStack.back();
  bool push = false;
  size_t keep = zoomStack.size();  // entries left when the zoom is done
  switch (prmMode) {
    case 1:
      changed = QGSZoomIn(&window.first, &window.second);
      push = changed;
      break;
    case 2:
      if (zoomStack.size() >= 2) {
        keep = zoomStack.size() - 1;
        // Example: with 3 entries, keep is 2 and the new window is entry 1; resize(2) below then
        // drops the top, so entry 1 becomes the back.
        window = zoomStack[keep - 1];
        changed = true;
      }
      break;
    case 3:
      if (zoomStack.size() >= 2) {
        keep = 1;
        // With keep 1, only the front remains after the resize and it becomes the window on
        // display.
        window = zoomStack.front();
        changed = true;
      }
      break;
    case 4: {
      if (!HasData()) HV_RETURN(false);
      const int block = GetCurrentBlock(0);
      if (block >= 0) window = {BlockBegin(block), BlockEnd(block)};
      else window = zoomStack.front();
      changed = QGSZoomMinimum(&window.first, &window.second, GetBeginDate(), GetEndDate());
      push = changed;
      break;
    }
    default:
      break;
  }
  // Every zoom, out and back to the whole range too, is refused when the
  // window it leaves is shorter than the minimum (a chart shorter than
  // that is shown whole only from the start).
  if (static_cast<int64_t>(window.second) - window.first < minimum) changed = false;
  if (!changed) {
    xvt::beep();
    HV_RETURN(false);
  }
  // The resize happens before the push. Modes 2 and 3 push nothing, because their window is
  // already the entry left at the back.
  zoomStack.resize(keep);
  if (push) zoomStack.push_back(window);
  Relayout();
  HV_RETURN(true);
}

// Turns the horizontal extent of sketchRect, dragged in either direction, into dates clamped to
// the whole range, and pushes them as a new window. Unlike Zoom_1, it sends
// QGS_CMD_DISPLAY_CHANGED.
bool QGSGraph::Zoom_2() {
  QGS_TRACE("QGSGraph::Zoom_2", HV_RET_BOOL);
  const Area a = GetArea();
  const int left = static_cast<int>(std::min(sketchRect.Left(), sketchRect.Right()));
  const int right = static_cast<int>(std::max(sketchRect.Left(), sketchRect.Right()));
  int32_t b = QGSPixelToTime(a.L, a.L + a.W, left, GetDisplayBeginDate(), GetDisplayEndDate());
  int32_t e = QGSPixelToTime(a.L, a.L + a.W, right, GetDisplayBeginDate(), GetDisplayEndDate());
  b = std::clamp(b, GetBeginDate(), GetEndDate());
  e = std::clamp(e, GetBeginDate(), GetEndDate());
  if (static_cast<int64_t>(e) - b < QGSGetMinimumSpan()) {
    xvt::beep();
    HV_RETURN(false);
  }
  zoomStack.emplace_back(b, e);
  Relayout();
  Send(QGS_CMD_DISPLAY_CHANGED, 0);
  HV_RETURN(true);
}

bool QGSGraph::UnZoom() {
  QGS_TRACE("QGSGraph::UnZoom", HV_RET_BOOL);
  // The front entry, the whole range, is never popped.
  if (zoomStack.size() < 2) {
    xvt::beep();
    HV_RETURN(false);
  }
  zoomStack.pop_back();
  Relayout();
  Send(QGS_CMD_ZOOMED_BACK, 0);
  HV_RETURN(true);
}

// ---------------------------------------------------------------------------
// The current block
// ---------------------------------------------------------------------------

bool QGSGraph::FindScrollToCurrentBlock(int* prmLineShiftP, int32_t* prmTimeShiftP) {
  // A time shift is computed only when the current block lies wholly outside the window. It
  // centres the block in the window, clamped so the window stays inside the whole range. The
  // return value is true when a line shift is needed; when the block has no row, a nonzero time
  // shift decides. A block whose line is already visible gives false, even with a time shift.
  QGS_TRACE("QGSGraph::FindScrollToCurrentBlock", HV_RET_BOOL);
  *prmLineShiftP = 0;
  *prmTimeShiftP = 0;
  const int block = GetCurrentBlock(0);
  if (block < 0) HV_RETURN(false);
  const int64_t b = GetDisplayBeginDate(), e = GetDisplayEndDate();
  const int64_t c = BlockBegin(block), d = BlockEnd(block);
  if (d < b || c > e) {
    // Example: window 1000..2000 and block 3000..3200 give 3100 - 500 - 1000 = 1600, so the window
    // becomes 2600..3600. If the range ends at 3400, the shift is cut to 1400.
    int64_t shift = c + (d - c) / 2 - (e - b) / 2 - b;
    if (shift < 0 && b + shift < GetBeginDate()) shift = GetBeginDate() - b;
    if (shift > 0 && e + shift > GetEndDate()) shift = GetEndDate() - e;
    *prmTimeShiftP = static_cast<int32_t>(shift);
  }
  const int line = FindRow(block);
  if (line >= 0) {
    if (line < topLine || line > bottomLine) {
      *prmLineShiftP = std::max(0, line - linesPerPage / 2) - topLine;
      HV_RETURN(true);
    }
    HV_RETURN(false);
  }
  HV_RETURN(*prmTimeShiftP != 0);
}

// Uses the two shifts and ignores the return value. The window on display moves by the time shift.
// The repaint happens here only when no vertical scroll follows, because VScroll repaints through
// RepaintMoved.
void QGSGraph::GotoCurrentBlock() {
  QGS_TRACE("QGSGraph::GotoCurrentBlock", HV_RET_NONE);
  int lineShift = 0;
  int32_t timeShift = 0;
  FindScrollToCurrentBlock(&lineShift, &timeShift);
  if (timeShift != 0) {
    zoomStack.back().first += timeShift;
    zoomStack.back().second += timeShift;
    ResetHScrollBar();
    if (lineShift == 0) {
      Invalidate();
      UpdateNow();
    }
    Send(QGS_CMD_DISPLAY_CHANGED, 0);
  }
  // The signed line count is multiplied by the line step in VScroll(int, int), so kind 1 with a
  // negative count moves up and kind 2 with a positive count moves down.
  if (lineShift < 0) VScroll(1, lineShift);
  else if (lineShift > 0) VScroll(2, lineShift);
}

// ---------------------------------------------------------------------------
// Scroll bars
// ---------------------------------------------------------------------------

bool QGSGraph::ResetHScrollBar() {
  QGS_TRACE("QGSGraph::ResetHScrollBar", HV_RET_BOOL);
  const Area a = GetArea();
  const int64_t lb = GetBeginDate(), le = GetEndDate();
  const int64_t span = static_cast<int64_t>(GetDisplayEndDate()) - GetDisplayBeginDate();
  // Integer division truncates. Example: a range of 100000, a window of 28000 and kHour 3600 give
  // a maximum of 20.
  const float maximum = static_cast<float>((le - lb - span) / kHour);
  int32_t tb = GetDisplayBeginDate(), te = GetDisplayEndDate();
  double offset = 0, pixels = 0;
  int32_t step = 0;
  // tb and te are copies, so the scale computation cannot alter the window on display; only its
  // step is used here.
  QGSComputeTimeScale(&tb, &te, a.W, &offset, &pixels, &step);
  hScrollBar->SetRange(0, std::max(0.0f, maximum));
  hScrollBar->SetPosition(static_cast<float>((GetDisplayBeginDate() - lb) / kHour));
  hScrollBar->SetLineStep(static_cast<float>(std::max<int32_t>(1, step / kHour)));
  hScrollBar->SetPageStep(static_cast<float>(std::max<int64_t>(1, span / kHour)));
  // Shown only when the range is not empty. The return value tells the caller whether the bar's
  // visibility changed.
  const bool show = hScrollBar->GetMinimum() != hScrollBar->GetMaximum();
  const bool was = hScrollBar->IsVisible();
  if (show) hScrollBar->Show();
  else hScrollBar->Hide();
  HV_RETURN(show != was);
}

bool QGSGraph::ResetVScrollBar() {
  QGS_TRACE("QGSGraph::ResetVScrollBar", HV_RET_BOOL);
  // The bar stops where the bottom line reaches lastLine + 2, the same bound VScroll keeps.
  // Example: firstLine 0, lastLine 49 and 20 lines per page give a maximum of 31.
  const int maximum = std::max(firstLine, lastLine - linesPerPage + 2);
  vScrollBar->SetRange(static_cast<float>(firstLine), static_cast<float>(maximum));
  vScrollBar->SetPosition(static_cast<float>(topLine));
  vScrollBar->SetLineStep(1);
  vScrollBar->SetPageStep(static_cast<float>(std::max(1, linesPerPage)));
  const bool show = vScrollBar->GetMinimum() != vScrollBar->GetMaximum();
  const bool was = vScrollBar->IsVisible();
  if (show) vScrollBar->Show();
  else vScrollBar->Hide();
  HV_RETURN(show != was);
}

bool QGSGraph::IsHScroll(int prmDirection) const {
  QGS_TRACE("QGSGraph::IsHScroll", HV_RET_BOOL);
  if (hScrollBar->GetMinimum() == hScrollBar->GetMaximum()) HV_RETURN(false);
  // Direction 1 is backward and 2 is forward.
  if (prmDirection == 1) HV_RETURN(hScrollBar->GetPosition() > hScrollBar->GetMinimum());
  if (prmDirection == 2) HV_RETURN(hScrollBar->GetPosition() < hScrollBar->GetMaximum());
  HV_RETURN(false);
}

bool QGSGraph::IsVScroll(int prmDirection) const {
  QGS_TRACE("QGSGraph::IsVScroll", HV_RET_BOOL);
  if (vScrollBar->GetMinimum() == vScrollBar->GetMaximum()) HV_RETURN(false);
  // Directions 1 and 3 (line and page) go up; 2 and 4 go down.
  if (prmDirection == 1 || prmDirection == 3)
    HV_RETURN(vScrollBar->GetPosition() > vScrollBar->GetMinimum());
  if (prmDirection == 2 || prmDirection == 4)
    HV_RETURN(vScrollBar->GetPosition() < vScrollBar->GetMaximum());
  HV_RETURN(false);
}

void QGSGraph::IsScroll(const CRect& prmFrame, bool* prmHorizontalP, bool* prmVerticalP) const {
  QGS_TRACE("QGSGraph::IsScroll", HV_RET_NONE);
  *prmHorizontalP = hScrollBar->IsVisible();
  const int h = *prmHorizontalP ? xvt::scrollBarHeight() : 0;
  // The vertical bar is needed when the rows plus one do not fit in the frame height, less the
  // horizontal bar when that bar is visible.
  const int fit = static_cast<int>((prmFrame.Height() - static_cast<float>(h)) /
                                   static_cast<float>(lineHeight));
  *prmVerticalP = CntRowData() + 1 > fit;
}

// Moves the window on display by a whole number of kHour steps while keeping its span. The thumb
// kinds give an absolute position, turned here into a shift from the current begin. The other
// kinds beep and stop when the position is at a bar limit and the window is already at that end of
// the range.
void QGSGraph::HScroll(int prmKind, float prmPosition) {
  QGS_TRACE("QGSGraph::HScroll", HV_RET_NONE);
  const int64_t lb = GetBeginDate(), le = GetEndDate();
  const int64_t b = GetDisplayBeginDate(), e = GetDisplayEndDate();
  const int64_t span = e - b;
  double shift = 0;
  switch (prmKind) {
    case SC_NONE: break;
    case SC_LINE_BACK: shift = -hScrollBar->GetLineStep(); break;
    case SC_LINE_FORWARD: shift = hScrollBar->GetLineStep(); break;
    case SC_PAGE_BACK: shift = -hScrollBar->GetPageStep(); break;
    case SC_PAGE_FORWARD: shift = hScrollBar->GetPageStep(); break;
    case SC_THUMB_RELEASED:
    case SC_THUMB_DRAGGED: shift = RoundHalfUp(prmPosition) - (b - lb) / kHour; break;
    default:
      QGS_CHECK_TEXT(false, kDefault);
      return;
  }
  if (prmKind != SC_THUMB_RELEASED && prmKind != SC_THUMB_DRAGGED) {
    if ((prmPosition <= hScrollBar->GetMinimum() && b <= lb) ||
        (prmPosition >= hScrollBar->GetMaximum() && e >= le)) {
      xvt::beep();
      return;
    }
  }
  if (prmKind == SC_NONE) return;
  // Example: with kHour 3600, a window from hour 10 to hour 20 and a page step of 10 moves to
  // hours 20..30. If the range ends at hour 25, the window is pinned to 15..25.
  int64_t nb = b + static_cast<int64_t>(shift * kHour), ne = e + static_cast<int64_t>(shift * kHour);
  if (nb <= lb) {
    nb = lb;
    ne = lb + span;
  } else if (ne >= le) {
    nb = le - span;
    ne = le;
  }
  zoomStack.back() = {static_cast<int32_t>(nb), static_cast<int32_t>(ne)};
  // While the thumb is dragged, the bar keeps its own position and nothing is repainted, but the
  // scroll notice is still sent.
  if (prmKind != SC_THUMB_DRAGGED) {
    hScrollBar->SetPosition(static_cast<float>((nb - lb) / kHour));
    RepaintMoved();
  }
  Send(QGS_CMD_SCROLLED_TIME, 0);
}

bool QGSGraph::HScroll(int prmDirection) {
  QGS_TRACE("QGSGraph::HScroll", HV_RET_BOOL);
  // Moves the bar one line step (1 backward, 2 forward), clamped to its range, then passes the
  // direction as the scroll kind along with the new position.
  if (!IsHScroll(prmDirection)) HV_RETURN(false);
  const float step = prmDirection == 1 ? -hScrollBar->GetLineStep() : hScrollBar->GetLineStep();
  const float position = std::clamp(hScrollBar->GetPosition() + step, hScrollBar->GetMinimum(),
                                    hScrollBar->GetMaximum());
  hScrollBar->SetPosition(position);
  HScroll(prmDirection, position);
  HV_RETURN(true);
}

// Works like the horizontal HScroll but counts in lines. The bottom line is bounded by lastLine +
// 2 and the top line by firstLine.
void QGSGraph::VScroll(int prmKind, float prmPosition) {
  QGS_TRACE("QGSGraph::VScroll", HV_RET_NONE);
  int shift = 0;
  switch (prmKind) {
    case SC_NONE: break;
    case SC_LINE_BACK: shift = -static_cast<int>(vScrollBar->GetLineStep()); break;
    case SC_LINE_FORWARD: shift = static_cast<int>(vScrollBar->GetLineStep()); break;
    case SC_PAGE_BACK: shift = -static_cast<int>(vScrollBar->GetPageStep()); break;
    case SC_PAGE_FORWARD: shift = static_cast<int>(vScrollBar->GetPageStep()); break;
    case SC_THUMB_RELEASED:
    case SC_THUMB_DRAGGED: shift = RoundHalfUp(prmPosition) - topLine; break;
    default:
      QGS_CHECK_TEXT(false, kDefault);
      return;
  }
  if (prmKind != SC_THUMB_RELEASED && prmKind != SC_THUMB_DRAGGED) {
    if ((prmPosition <= vScrollBar->GetMinimum() && topLine == firstLine) ||
        (prmPosition >= vScrollBar->GetMaximum() && bottomLine == lastLine + 2)) {
      xvt::beep();
      return;
    }
  }
  if (prmKind == SC_NONE) return;
  int top = topLine + shift, bottom = bottomLine + shift;
  if (top <= firstLine) {
    top = firstLine;
    bottom = firstLine + linesPerPage;
  } else if (bottom >= lastLine + 2) {
    top = std::max(firstLine, lastLine + 2 - linesPerPage);
    bottom = top + linesPerPage;
  }
  topLine = top;
  bottomLine = bottom;
  // Unlike the horizontal scroll, the notice is sent before the bar is updated and the canvas
  // repainted.
  Send(QGS_CMD_SCROLLED_LINES, 0);
  if (prmKind != SC_THUMB_DRAGGED) {
    vScrollBar->SetPosition(static_cast<float>(topLine));
    RepaintMoved();
  }
}

bool QGSGraph::VScroll(int prmKind, int prmCount) {
  QGS_TRACE("QGSGraph::VScroll", HV_RET_BOOL);
  float add = 0;
  // Kinds 1 and 2 multiply the line step and kinds 3 and 4 the page step by a signed count. The
  // result is applied as an absolute thumb release.
  if (prmKind == 1 || prmKind == 2) add = static_cast<float>(prmCount) * vScrollBar->GetLineStep();
  else if (prmKind == 3 || prmKind == 4) add = static_cast<float>(prmCount) * vScrollBar->GetPageStep();
  if (!IsVScroll(prmKind)) HV_RETURN(false);
  const float position = std::clamp(vScrollBar->GetPosition() + add, vScrollBar->GetMinimum(),
                                    vScrollBar->GetMaximum());
  vScrollBar->SetPosition(position);
  VScroll(SC_THUMB_RELEASED, position);
  HV_RETURN(true);
}

// ---------------------------------------------------------------------------
// Repainting after a scroll
// ---------------------------------------------------------------------------

bool QGSGraph::LinksShown() const {
  // True when a focus entry of kind 1 exists, or when edit mode 1 shows a selected group of data
  // type -1 that has links. RepaintMoved uses this to decline moving the picture, because links
  // are not moved with it.
  QGS_TRACE("QGSGraph::LinksShown", HV_RET_BOOL);
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 1) HV_RETURN(true);
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr || GetController()->GetEditMode() != 1) HV_RETURN(false);
  QGSGanttLink* links = data->GetGanttLink();
  for (int g = 0; g < links->CntGroup(); ++g)
    if (links->GetIsSelected_2(g) && links->GetGroupDataType(g) == -1 && links->CntLink(g) > 0)
      HV_RETURN(true);
  HV_RETURN(false);
}

void QGSGraph::RepaintMoved() {
  QGS_TRACE("QGSGraph::RepaintMoved", HV_RET_NONE);
  // What waits to be drawn is drawn first (at the new view: a part of it
  // leaves the picture inexact, and the whole canvas is drawn below).
  UpdateNow();
  // Tries to shift the pixels already on screen by the change of window and top line, redrawing
  // only the uncovered strips and the parts that do not move. Anything else falls back to a full
  // invalidate and repaint.
  const Area a = GetArea();
  const int width = a.W, height = a.B - a.T + 1;
  const PictureState now{a.L, a.T, a.R, a.B, topLine, GetDisplayBeginDate(), GetDisplayEndDate()};
  const int64_t span = static_cast<int64_t>(now.end) - now.begin;
  const int64_t shift = static_cast<int64_t>(now.begin) - picture.begin;
  xvt::Device* dev = GetXvtWindow();
  // A picture can be moved when it is exact, of the same area and span, and
  // everything in it moves with the view: the links (drawn between lines
  // and cut at the toolkit's limits) and rows that follow the label list
  // are drawn afresh.
  bool movable = pictureExact && dev != nullptr && QGSGetDrawWindow() == nullptr &&
                 picture.L == now.L && picture.T == now.T && picture.R == now.R &&
                 picture.B == now.B && span > 0 &&
                 static_cast<int64_t>(picture.end) - picture.begin == span &&
                 (shift * width) % span == 0 && width > 8 && height > 8;
  // The pixel shift must be exact. Example: span 36000, width 720 and a shift of 3600 give 3600 *
  // 720 / 36000 = 72, so dx is -72 and the picture moves left.
  const int dx = movable ? static_cast<int>(-(shift * width) / span) : 0;
  const int dy = movable ? (picture.topLine - topLine) * lineHeight : 0;
  if (movable) {
    const int grid = GetController()->GetGridMode();
    // Dotted and dashed time lines keep their pattern to the chart's lines
    // by starting up to 5 pixels above the area: not above the window.
    const bool patterned = (grid & 0x3) && ((grid & 0x60) || !(grid & 0x10));
    movable = std::abs(dx) < width && std::abs(dy) < height && !LinksShown() &&
              (grid & 0xC) != 0x4 && !(dy != 0 && patterned && a.T < 6);
  }
  if (!movable) {
    Invalidate();
    UpdateNow();
    return;
  }
  if (dx == 0 && dy == 0) return;
  // The rectangle's right and bottom are exclusive, hence the + 1. A refused move falls back to a
  // full repaint.
  if (!dev->moveArea({a.L, a.T, a.R + 1, a.B + 1}, dx, dy)) {
    Invalidate();
    UpdateNow();
    return;
  }
  // The moved picture shows the new view but for what comes into the area
  // and what does not move with it.
  const PictureState old = picture;
  // The stored picture takes the new state only after the move succeeds.
  picture = now;
  std::vector<xvt::Rct> strips;  // left, top, right, bottom included
  // Example: dy -60 with a.B 499 exposes rows 440 to 499 at the bottom.
  if (dy < 0) strips.push_back({a.L, a.B + 1 + dy, a.R, a.B});
  if (dy > 0) strips.push_back({a.L, a.T, a.R, a.T + dy - 1});
  if (dx != 0) {
    // The columns that come in, and a few at each edge: a block beside an
    // edge is drawn or left out by where it lies in the area.
    const int edge = 4;
    // On a move left, the columns entering at the right are redrawn together with the 4-pixel edge
    // margin.
    if (dx < 0) strips.push_back({a.R + 1 + dx - edge, a.T, a.R, a.B});
    else strips.push_back({a.L, a.T, a.L + dx - 1 + edge, a.B});
    strips.push_back({a.L, a.T, a.L + edge, a.B});
    strips.push_back({a.R - edge, a.T, a.R, a.B});
    // Blocks cut by an edge of the window, before or after the move, are
    // cut elsewhere now (and their codes centred elsewhere).
    QGSGanttData* data = GetGanttData();
    const int pair = std::max(0, QGSGanttBlock::PairOf(data->GetDateMode()));
    const QGSGanttBlock* blocks = data->CntBlock() > 0 ? data->GetBlock(0) : nullptr;
    const int count = data->CntBlock();
    // Each block that spans either old edge or either new edge of the window is redrawn.
    const int32_t edges[4] = {old.begin, old.end, now.begin, now.end};
    for (int line = std::max(topLine, 0); line <= bottomLine + 2 && line < CntRowData(); ++line) {
      const int y = (line - topLine) * lineHeight + a.T + kBarOffsetPixels;
      const std::vector<int>& row = rows[static_cast<size_t>(line)];
      for (int32_t t : edges) {
        // The binary search finds the first entry whose end is not before t; the scan below stops
        // at the first begin after t. Both rely on the row's entries being ordered by date.
        size_t lo = 0, hi = row.size();
        while (lo < hi) {
          const size_t mid = lo + (hi - lo) / 2;
          const int k = row[mid];
          if (k >= 0 && k < count && blocks[k].PeekEndDate(pair) < t) lo = mid + 1;
          else hi = mid;
        }
        for (size_t j = lo; j < row.size(); ++j) {
          const int k = row[j];
          if (k < 0 || k >= count) continue;
          if (blocks[k].PeekBeginDate(pair) > t) break;
          const int x1 = a.L + QGSTimeToPixel(now.begin, now.end, blocks[k].PeekBeginDate(pair), width);
          const int x2 = a.L + QGSTimeToPixel(now.begin, now.end, blocks[k].PeekEndDate(pair), width);
          // Covers the bar from 1 pixel left of its start to 3 pixels right of its end, and from 3
          // pixels above to 18 pixels below the bar top, clipped to the area.
          strips.push_back({std::max(a.L, x1 - 1), std::max(a.T, y - 3), std::min(a.R, x2 + 3),
                            std::min(a.B, y + 18)});
        }
      }
    }
  }
  // Dotted and dashed rows begin their pattern at the area's left edge:
  // they are drawn afresh after a move in time. (The time lines keep their
  // pattern to the chart's lines.)
  const int grid = GetController()->GetGridMode();
  // With grid bit 0x8 set, a one-pixel row at each line boundary is redrawn.
  if (dx != 0 && (grid & 0x8))
    for (int y = a.T - 1 + lineHeight; y < a.B; y += lineHeight) strips.push_back({a.L, y, a.R, y});
  // Date marker labels stay at their rows whatever the lines, and are left
  // out near the area's left edge: their columns are drawn afresh.
  for (const QGSDateMarker& m : dateMarkers) {
    if (!m.shown) continue;
    // The redrawn column reaches markerFontSize + 8 pixels left of the marker and 3 pixels right
    // of it.
    const int x = a.L + PixelOf(m.moment, width, true);
    if (x < a.L || x > a.R) continue;
    strips.push_back({std::max(a.L, x - (markerFontSize + 8)), a.T, std::min(a.R, x + 3), a.B});
  }
  for (const xvt::Rct& r : strips) {
    // Clipping can leave a strip inverted; such strips are skipped.
    if (r.right < r.left || r.bottom < r.top) continue;
    // drawFlags is set before every Draw. Draw takes an exclusive right and bottom, hence the + 1.
    drawFlags = QGS_DRAW_ALL;
    Draw(CRect(static_cast<float>(r.left), static_cast<float>(r.top),
               static_cast<float>(r.right + 1), static_cast<float>(r.bottom + 1)));
  }
}
