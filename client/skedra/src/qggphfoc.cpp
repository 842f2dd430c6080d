// The chart canvas's focus group: the current blocks with the blocks of the
// same colour and those reached through their links, kept as a sorted set of
// block and link entries; its drawing, extent and statistics.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "qgdta.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qgsub.h"

namespace {

constexpr const char* kDefault = "Default assertion failed!";

// Order of the entries: blocks before links; blocks by block index alone,
// links by group then link. An unknown kind is reported and compares equal.
int Compare(const QGSFocusEntry& prmA, const QGSFocusEntry& prmB) {
  if (prmA.kind != prmB.kind) {
    if ((prmA.kind != 0 && prmA.kind != 1) || (prmB.kind != 0 && prmB.kind != 1)) {
      QGS_CHECK_TEXT(false, kDefault);
      return 0;
    }
    return prmA.kind < prmB.kind ? -1 : 1;
  }
  if (prmA.kind == 0) return prmA.third < prmB.third ? -1 : (prmA.third > prmB.third ? 1 : 0);
  if (prmA.kind == 1) {
    if (prmA.second != prmB.second) return prmA.second < prmB.second ? -1 : 1;
    return prmA.third < prmB.third ? -1 : (prmA.third > prmB.third ? 1 : 0);
  }
  QGS_CHECK_TEXT(false, kDefault);
  return 0;
}

// Inserts an entry unless it is there; true when it was new.
bool Insert(QGSGraph* prmGraph, std::vector<QGSFocusEntry>* prmGroupP, const QGSFocusEntry& prmEntry) {
  const int i = prmGraph->IndexInFocusGroup(*prmGroupP, prmEntry, 1);
  if (i < 0) return false;
  prmGroupP->insert(prmGroupP->begin() + i, prmEntry);
  return true;
}

}  // namespace

int QGSGraph::IndexInFocusGroup(const std::vector<QGSFocusEntry>& prmGroup,
                                const QGSFocusEntry& prmEntry, int prmAbsentOnly) const {
  int lo = 0, hi = static_cast<int>(prmGroup.size()) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(prmEntry, prmGroup[static_cast<size_t>(mid)]);
    if (c == 0) return prmAbsentOnly == 1 ? -1 : mid;
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return lo;
}

bool QGSGraph::CreateFocusGroup() {
  QGSGanttPaneHost* ctl = GetController();
  if (ctl->GetFocusMode() == 0 || CntCurrentBlock() == 0 || !HasData()) return false;
  QGSGanttData* data = GetGanttData();
  const bool edit = ctl->GetEditMode() == 1;
  auto colorOf = [&](int prmBlock) -> int32_t {
    if (edit) {
      QGSGanttBlock* block = data->GetBlock(prmBlock);
      return QGSGetColor(block != nullptr ? block->GetSequenceKey() : 0, 1);
    }
    return data->GetViewColor(prmBlock);
  };
  const int focus = ctl->GetFocusMode();
  for (int i = 0; i < CntCurrentBlock(); ++i) {
    const int c = GetCurrentBlock(i);
    if (c < 0) continue;
    const int32_t color = colorOf(c);
    Insert(this, &focusGroup, {0, FindRow(c), c});
    if (focus & 0x1) {
      for (int line = std::max(firstLine, 0); line <= lastLine && line < CntRowData(); ++line)
        for (int k : rows[static_cast<size_t>(line)])
          if (k >= 0 && colorOf(k) == color) Insert(this, &focusGroup, {0, line, k});
    }
    if (focus & 0x2) IsInTree(c, 0, -1, -1, 0);
  }
  return !focusGroup.empty();
}

bool QGSGraph::UpdateFocusGroup(int prmRedraw) {
  std::vector<QGSFocusEntry> old;
  CopyFocusGroup(focusGroup, &old);
  DestroyFocusGroup_1();
  CreateFocusGroup();
  if (prmRedraw == 1) {
    for (const QGSFocusEntry& e : old)
      if (IndexInFocusGroup(focusGroup, e, 1) >= 0) DrawFocusGroup(e);
    for (const QGSFocusEntry& e : focusGroup)
      if (IndexInFocusGroup(old, e, 1) >= 0) DrawFocusGroup(e);
  }
  DestroyFocusGroup_2(&old);
  return true;
}

bool QGSGraph::DestroyFocusGroup_1() { return DestroyFocusGroup_2(&focusGroup); }

bool QGSGraph::DestroyFocusGroup_2(std::vector<QGSFocusEntry>* prmGroupP) {
  prmGroupP->clear();
  return true;
}

bool QGSGraph::CopyFocusGroup(const std::vector<QGSFocusEntry>& prmSource,
                              std::vector<QGSFocusEntry>* prmDestinationP) {
  *prmDestinationP = prmSource;
  return true;
}

bool QGSGraph::IsBlockInFocusGroup(int prmBlockIndex) const {
  return IndexInFocusGroup(focusGroup, {0, 0, prmBlockIndex}, 1) < 0;
}

bool QGSGraph::RemoveInFocusGroup(int prmBlockIndex) {
  const size_t before = focusGroup.size();
  focusGroup.erase(std::remove_if(focusGroup.begin(), focusGroup.end(),
                                  [&](const QGSFocusEntry& e) {
                                    return e.kind == 0 && e.third == prmBlockIndex;
                                  }),
                   focusGroup.end());
  return focusGroup.size() != before;
}

bool QGSGraph::IsInTree(int prmBlockIndex, int prmDataType, int prmTarget, int prmDepthLimit,
                        int prmDirection) {
  return SearchBlockInTree(0, prmBlockIndex, prmDataType, prmTarget, prmDirection, prmDepthLimit,
                           0) == 1;
}

int QGSGraph::SearchBlockInTree(int prmFirstGroup, int prmBlockIndex, int prmDataType,
                                int prmTarget, int prmDirection, int prmDepthLimit, int prmDepth) {
  if (!HasData()) return 0;
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  const int b = prmBlockIndex;
  for (int g = std::max(prmFirstGroup, 0); g < links->CntGroup(); ++g) {
    if (!links->GetIsSelected_2(g)) continue;
    if (prmDataType != 0 && links->GetGroupDataType(g) != prmDataType) continue;
    for (int l = 0; l < links->CntLink(g); ++l) {
      int from, to, arrow;
      links->GetLink(&from, &to, &arrow, g, l);
      const int other = b == from ? to : (b == to ? from : -1);
      int next = -1;
      if (prmDirection == 0 || arrow == 0 || arrow == 2) {
        next = other;
      } else if (prmDirection == 1) {
        if (b == from && arrow == 1) next = to;
        else if (b == to && arrow == -1) next = from;
      } else if (prmDirection == -1) {
        if (b == from && arrow == -1) next = to;
        else if (b == to && arrow == 1) next = from;
      }
      if (next < 0 || IndexInFocusGroup(focusGroup, {1, g, l}, 1) < 0) continue;
      Insert(this, &focusGroup, {1, g, l});
      Insert(this, &focusGroup, {0, FindRow(from), from});
      Insert(this, &focusGroup, {0, FindRow(to), to});
      if (next == prmTarget) return 1;
      int direction = prmDirection;
      if (prmDirection == 0) {
        // An arrow sets the way the search goes on; an undirected link, and
        // an arrow kind a link file may hold but no rule knows, leave it open.
        if (arrow == 1) direction = b == from ? 1 : -1;
        else if (arrow == -1) direction = b == from ? -1 : 1;
      }
      if (prmDepthLimit == -1 || prmDepth + 1 < prmDepthLimit) {
        if (SearchBlockInTree(0, next, prmDataType, prmTarget, direction, prmDepthLimit,
                              prmDepth + 1) == 1)
          return 1;
      }
    }
  }
  return 0;
}

bool QGSGraph::GetFocusLimitDate(int32_t* prmBeginP, int32_t* prmEndP, int32_t* prmTotalP) const {
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr) return false;
  const int mode = data->GetDateMode();
  bool any = false;
  int32_t begin = INT32_MAX, end = INT32_MIN;
  int64_t total = 0;
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 0) continue;
    QGSGanttBlock* block = data->GetBlock(e.third);
    if (block == nullptr) continue;
    any = true;
    begin = std::min(begin, block->GetBeginDate(mode));
    end = std::max(end, block->GetEndDate(mode));
    total += static_cast<int64_t>(block->GetEndDate(mode)) - block->GetBeginDate(mode);
  }
  if (!any) return false;
  *prmBeginP = begin;
  *prmEndP = end;
  *prmTotalP = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  return true;
}

bool QGSGraph::GetFocusStats(int prmDateMode, int32_t* prmBeginP, int32_t* prmEndP,
                             int32_t* prmTotalDurationP, int32_t* prmTotalGapP) const {
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr) return false;
  bool any = false;
  int32_t begin = INT32_MAX, end = INT32_MIN;
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 0) continue;
    QGSGanttBlock* block = data->GetBlock(e.third);
    if (block == nullptr) continue;
    any = true;
    begin = std::min(begin, block->GetBeginDate(prmDateMode));
    end = std::max(end, block->GetEndDate(prmDateMode));
  }
  if (!any) return false;
  const int mode = data->GetDateMode();
  QGSGanttLink* links = data->GetGanttLink();
  int64_t duration = 0, gaps = 0;
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 1 || e.second >= links->CntGroup() || e.third >= links->CntLink(e.second))
      continue;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, e.second, e.third);
    QGSGanttBlock* f = data->GetBlock(from);
    QGSGanttBlock* t = data->GetBlock(to);
    if (f == nullptr || t == nullptr) continue;
    const int64_t bf = f->GetBeginDate(mode), ef = f->GetEndDate(mode);
    const int64_t bt = t->GetBeginDate(mode);
    const int64_t gap = bt >= ef ? std::llabs(bt - ef) : std::llabs(bf - bt);
    gaps += gap;
    if (gap > 0) duration += ef - bf;
  }
  *prmBeginP = begin;
  *prmEndP = end;
  *prmTotalDurationP = static_cast<int32_t>(std::clamp<int64_t>(duration, INT32_MIN, INT32_MAX));
  *prmTotalGapP = static_cast<int32_t>(std::clamp<int64_t>(gaps, INT32_MIN, INT32_MAX));
  return true;
}

bool QGSGraph::GetFocusLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP) {
  bool any = false;
  int left = 0, top = 0, right = 0, bottom = 0;
  for (const QGSFocusEntry& e : focusGroup) {
    int l, t, r, b;
    const bool placed = e.kind == 0 ? GetBlockLayout(&l, &t, &r, &b, e.third, 0)
                                    : GetLinkLayout(&l, &t, &r, &b, e.second, e.third, 0);
    if (!placed) continue;
    if (!any) {
      left = l, top = t, right = r, bottom = b;
      any = true;
    } else {
      left = std::min(left, l), top = std::min(top, t);
      right = std::max(right, r), bottom = std::max(bottom, b);
    }
  }
  if (!any) return false;
  *prmLeftP = left;
  *prmTopP = top;
  *prmRightP = right;
  *prmBottomP = bottom;
  return true;
}

bool QGSGraph::FindXYFocusLink(int* prmGroupP, int* prmLinkP, int prmX, int prmY) {
  *prmGroupP = *prmLinkP = -1;
  if (!HasData()) return false;
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 1 || e.second >= links->CntGroup() || e.third >= links->CntLink(e.second))
      continue;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, e.second, e.third);
    if (TestXYLink(from, to, prmX, prmY)) {
      *prmGroupP = e.second;
      *prmLinkP = e.third;
      return true;
    }
  }
  return false;
}

void QGSGraph::DrawFocusGroup(const QGSFocusEntry& prmEntry) {
  if (prmEntry.kind == 0) {
    if (prmEntry.second >= 0) UpdateBlock(prmEntry.third);
  } else if (prmEntry.kind == 1) {
    DrawLink(prmEntry.second, prmEntry.third, 0);
  }
}

void QGSGraph::DrawFocusGroup() {
  DrawFocusBlocks();
  DrawFocusLinks();
  DrawDateMarker();
}

void QGSGraph::DrawFocusBlocks() {
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 0) DrawFocusGroup(e);
}

void QGSGraph::DrawFocusLinks() {
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 1) DrawLink(e.second, e.third, 0);
}

void QGSGraph::EraseFocusLinks() {
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 1) DrawLink(e.second, e.third, 1);
}

bool QGSGraph::IsInFocusTree(int prmBlockIndex) const {
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr) return false;
  QGSGanttLink* links = data->GetGanttLink();
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 1 || e.second >= links->CntGroup() || e.third >= links->CntLink(e.second))
      continue;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, e.second, e.third);
    if (from == prmBlockIndex || to == prmBlockIndex) return true;
  }
  return false;
}

QGSFocusEntry QGSGraph::GetFocusEntry(int prmIndex) const {
  if (prmIndex < 0 || prmIndex >= CntFocusGroup()) {
    QGS_CHECK_TEXT(false, kDefault);
    return {-1, -1, -1};
  }
  return focusGroup[static_cast<size_t>(prmIndex)];
}
