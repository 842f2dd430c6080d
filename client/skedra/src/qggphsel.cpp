// The chart canvas: hit tests (which block or link lies under the pointer)
// and the selection of blocks and links.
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

// ---------------------------------------------------------------------------
// Hit tests
// ---------------------------------------------------------------------------

bool QGSGraph::FindBlock(int* prmLineP, int* prmBlockIndexP, int* prmBlockIdP, int prmX,
                         int prmY) {
  // Looks up the block under a point given relative to the canvas frame. The row comes from the
  // line height and the top line, only the bar band of that row counts, and the row's blocks are
  // then tried against their pixel span. The outputs are reset first, so on false the line and
  // index are -1 and the id is 0.
  QGS_TRACE("QGSGraph::FindBlock", HV_RET_BOOL);
  *prmLineP = *prmBlockIndexP = -1;
  *prmBlockIdP = 0;
  if (prmY < 0) HV_RETURN(false);
  const int line = topLine + prmY / lineHeight;
  if (line < firstLine || line > lastLine || line >= CntRowData()) HV_RETURN(false);
  const int top = (line - topLine) * lineHeight + kBarOffset;
  // A point in the gap above or below the bar, still inside the row, hits nothing.
  if (prmY < top || prmY > top + kBarHeight) HV_RETURN(false);
  const Area a = GetArea();
  const QGSChartPeek peek(GetGanttData());
  const int32_t b = GetDisplayBeginDate(), e = GetDisplayEndDate();
  const std::vector<int>& row = rows[static_cast<size_t>(line)];
  // The row is walked from its end, so where spans overlap the last matching entry is reported.
  // Negative entries hold no block and are skipped.
  for (size_t j = row.size(); j-- > 0;) {
    const int k = row[j];
    if (k < 0) continue;
    // Both ends are mapped through the display window over the area width, and both edge pixels
    // count as inside.
    if (QGSTimeToPixel(b, e, peek.Begin(k), a.W) <= prmX &&
        prmX <= QGSTimeToPixel(b, e, peek.End(k), a.W)) {
      *prmLineP = line;
      *prmBlockIndexP = k;
      // The id is read through the full chart data rather than the peek. A null block still
      // reports a hit, with id 0.
      QGSGanttBlock* block = GetGanttData()->GetBlock(k);
      *prmBlockIdP = block != nullptr ? block->GetId() : 0;
      HV_RETURN(true);
    }
  }
  HV_RETURN(false);
}

// Works only in edit mode 1 with data, and tests only the links of groups that pass
// GetIsSelected_2 and have data type -1. The break leaves only the inner loop, so a hit in a later
// group replaces an earlier one: the result is the first hit link of the last group that has one.
bool QGSGraph::FindXYLink(int* prmGroupP, int* prmLinkP, int prmX, int prmY) {
  QGS_TRACE("QGSGraph::FindXYLink", HV_RET_BOOL);
  *prmGroupP = *prmLinkP = -1;
  if (GetController()->GetEditMode() != 1 || !HasData()) HV_RETURN(false);
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  bool found = false;
  for (int g = 0; g < links->CntGroup(); ++g) {
    if (!links->GetIsSelected_2(g) || links->GetGroupDataType(g) != -1) continue;
    for (int l = 0; l < links->CntLink(g); ++l) {
      int from, to, value;
      links->GetLink(&from, &to, &value, g, l);
      if (TestXYLink(from, to, prmX, prmY)) {
        *prmGroupP = g;
        *prmLinkP = l;
        found = true;
        break;
      }
    }
  }
  HV_RETURN(found);
}

// The link is attached to its blocks (mode 1) and clipped the way it is drawn. A 3-pixel box
// around the segment then rejects far points cheaply, and the final test takes the horizontal or
// vertical distance to the line through the two ends.
bool QGSGraph::TestXYLink(int prmFrom, int prmTo, int prmX, int prmY) {
  QGS_TRACE("QGSGraph::TestXYLink", HV_RET_BOOL);
  int x1, y1, x2, y2;
  if (!FindLinkAttachement(&x1, &y1, &x2, &y2, prmFrom, prmTo, 1)) HV_RETURN(false);
  // The line as it is drawn: far ends cut off along the line.
  if (!QGSClipLine(&x1, &y1, &x2, &y2)) HV_RETURN(false);
  if (prmX < std::min(x1, x2) - 3 || prmX > std::max(x1, x2) + 3 || prmY < std::min(y1, y2) - 3 ||
      prmY > std::max(y1, y2) + 3)
    HV_RETURN(false);
  // A zero run or rise becomes 1 so that neither division is by zero. Example: ends (10,10) and
  // (10,50) give dx 1, dy 40 and s 40; the point (12,30) gives lx = trunc(20/40 + 10) = 10, which
  // is 2 pixels away, so it is a hit.
  const double dx = x2 - x1 == 0 ? 1.0 : static_cast<double>(x2) - x1;
  const double dy = y2 - y1 == 0 ? 1.0 : static_cast<double>(y2) - y1;
  const double s = dy / dx;
  const double lx = std::trunc((prmY - y1) / s + x1);
  const double ly = std::trunc(s * (prmX - x1) + y1);
  HV_RETURN(std::fabs(lx - prmX) <= 3 || std::fabs(ly - prmY) <= 3);
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

void QGSGraph::SelectObject(bool prmShift, bool prmControl) {
  // The bottom-right corner of sketchRect is taken as the pointer. Links are tried first: focus
  // links when focus mode bit 0x2 is set, otherwise edited links in edit mode 1. A hit link
  // returns before any block is tested.
  QGS_TRACE("QGSGraph::SelectObject", HV_RET_NONE);
  QGSGanttPaneHost* ctl = GetController();
  const int px = Trunc(sketchRect.Right()), py = Trunc(sketchRect.Bottom());
  const bool sameLinks = (ctl->GetFocusMode() & 0x2) != 0;
  const bool editing = ctl->GetEditMode() == 1;
  int group = -1, link = -1;
  bool hit = false;
  if (sameLinks) hit = FindXYFocusLink(&group, &link, px, py);
  else if (editing) hit = FindXYLink(&group, &link, px, py);
  if (hit) {
    // Read before SelectLink, so a block is selected only when the link was already current and is
    // still current after the click.
    const bool wasCurrent = IsInCurrentLinkIndex(group, link);
    SelectLink(prmShift, prmControl, group, link);
    if (wasCurrent && IsInCurrentLinkIndex(group, link)) {
      int from, to, arrow;
      GetGanttData()->GetGanttLink()->GetLink(&from, &to, &arrow, group, link);
      // When exactly one end is already current, the other end is selected, so another click on
      // the link passes the block selection across it.
      const bool fromCurrent = IsInCurrent(from), toCurrent = IsInCurrent(to);
      // The walk ends at the arrow-head end: the from block for a link
      // drawn backwards (-1), the to block for every other value, a lag
      // (the value of a sequence link with a delay) among them.
      if (fromCurrent != toCurrent)
        SelectBlock(prmShift, prmControl, fromCurrent ? to : from);
      else
        SelectBlock(prmShift, prmControl, arrow == -1 ? from : to);
    }
    return;
  }
  // Only reached on a link miss. Without control this clears the selected links before blocks are
  // tested.
  if (sameLinks || editing) DeSelectLink(prmShift, prmControl);
  int line, block, id;
  // FindBlock expects frame-relative coordinates, so the frame's top-left corner is subtracted
  // from the pointer.
  if (FindBlock(&line, &block, &id, px - Trunc(GetFrame().Left()), py - Trunc(GetFrame().Top())))
    SelectBlock(prmShift, prmControl, block);
  else
    DeSelectBlock(prmShift, prmControl);
}

// A linear scan over the first index of each entry in currentBlocks.
bool QGSGraph::IsInCurrent(int prmBlockIndex) const {
  QGS_TRACE("QGSGraph::IsInCurrent", HV_RET_BOOL);
  for (int i = 0; i < currentBlocks.Count(); ++i)
    if (currentBlocks.GetIndex1(i) == prmBlockIndex) HV_RETURN(true);
  HV_RETURN(false);
}

// The entry is deleted before the notice, the focus-group removal and the repaint, so all three
// see the block as no longer current.
void QGSGraph::RemoveCurrentBlock(int prmPosition) {
  QGS_TRACE("QGSGraph::RemoveCurrentBlock", HV_RET_NONE);
  const int block = currentBlocks.GetIndex1(prmPosition);
  currentBlocks.Delete(prmPosition);
  Send(QGS_CMD_BLOCK_DESELECTED, block);
  RemoveInFocusGroup(block);
  UpdateBlock(block);
}

// The shift flag is ignored. For a block already current, control toggles it off; without control
// every other block is dropped. A new block goes to position 0: with control it joins the others,
// without control it replaces them. Every path ends by sending the current block id.
void QGSGraph::SelectBlock(bool, bool prmControl, int prmBlockIndex) {
  QGS_TRACE("QGSGraph::SelectBlock", HV_RET_NONE);
  if (!HasData()) return;
  if (IsInCurrent(prmBlockIndex)) {
    // Walked backwards so that a deletion does not shift the positions still to be visited.
    for (int i = currentBlocks.Count() - 1; i >= 0; --i) {
      const int k = currentBlocks.GetIndex1(i);
      if ((!prmControl && k != prmBlockIndex) || (prmControl && k == prmBlockIndex))
        RemoveCurrentBlock(i);
    }
  } else if (prmControl) {
    const int previous = GetCurrentBlock(0);
    // The block that was GetCurrentBlock(0) before this insert is repainted as well as the new
    // one.
    currentBlocks.Insert(0, prmBlockIndex, 0, 0);
    if (previous >= 0) UpdateBlock(previous);
    UpdateBlock(prmBlockIndex);
    Send(QGS_CMD_BLOCK_SELECTED, prmBlockIndex);
  } else {
    for (int i = currentBlocks.Count() - 1; i >= 0; --i) RemoveCurrentBlock(i);
    currentBlocks.Insert(0, prmBlockIndex, 0, 0);
    UpdateBlock(prmBlockIndex);
    Send(QGS_CMD_BLOCK_SELECTED, prmBlockIndex);
  }
  Send(QGS_CMD_CURRENT_BLOCK_ID, GetCurrentBlockId());
}

void QGSGraph::DeSelectBlock(bool, bool prmControl) {
  QGS_TRACE("QGSGraph::DeSelectBlock", HV_RET_NONE);
  if (!HasData()) return;
  // With control nothing is removed, but the current block id is still sent.
  if (!prmControl)
    for (int i = currentBlocks.Count() - 1; i >= 0; --i) RemoveCurrentBlock(i);
  Send(QGS_CMD_CURRENT_BLOCK_ID, GetCurrentBlockId());
}

// Gives the position of the (group, link) pair in currentLinks, or -1 when it is absent.
int QGSGraph::FndCurrentLinkIndex(int prmGroup, int prmLink) const {
  QGS_TRACE("QGSGraph::FndCurrentLinkIndex", HV_RET_INT);
  for (int i = 0; i < currentLinks.Count(); ++i)
    if (currentLinks.GetIndex1(i) == prmGroup && currentLinks.GetIndex2(i) == prmLink) HV_RETURN(i);
  HV_RETURN(-1);
}

bool QGSGraph::IsInCurrentLinkIndex(int prmGroup, int prmLink) const {
  QGS_TRACE("QGSGraph::IsInCurrentLinkIndex", HV_RET_BOOL);
  HV_RETURN(FndCurrentLinkIndex(prmGroup, prmLink) >= 0);
}

// Follows the same toggling as SelectBlock, but for links. Each link removed or added is redrawn
// with DrawLink(g, l, 0), and no notice is sent.
void QGSGraph::SelectLink(bool, bool prmControl, int prmGroup, int prmLink) {
  QGS_TRACE("QGSGraph::SelectLink", HV_RET_NONE);
  auto remove = [this](int i) {
    const int g = currentLinks.GetIndex1(i), l = currentLinks.GetIndex2(i);
    currentLinks.Delete(i);
    DrawLink(g, l, 0);
  };
  if (IsInCurrentLinkIndex(prmGroup, prmLink)) {
    for (int i = currentLinks.Count() - 1; i >= 0; --i) {
      const bool same = currentLinks.GetIndex1(i) == prmGroup && currentLinks.GetIndex2(i) == prmLink;
      if ((!prmControl && !same) || (prmControl && same)) remove(i);
    }
  } else {
    if (!prmControl)
      for (int i = currentLinks.Count() - 1; i >= 0; --i) remove(i);
    currentLinks.Insert(1, prmGroup, prmLink, 0);
    DrawLink(prmGroup, prmLink, 0);
  }
}

void QGSGraph::DeSelectLink(bool, bool prmControl) {
  QGS_TRACE("QGSGraph::DeSelectLink", HV_RET_NONE);
  // With control, a click that misses every link keeps the link selection as it is.
  if (prmControl) return;
  for (int i = currentLinks.Count() - 1; i >= 0; --i) {
    const int g = currentLinks.GetIndex1(i), l = currentLinks.GetIndex2(i);
    currentLinks.Delete(i);
    DrawLink(g, l, 0);
  }
}
