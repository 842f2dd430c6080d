// The chart canvas's focus group: the current blocks with the blocks of the
// same colour and those reached through their links, kept as a sorted set of
// block and link entries; its drawing, extent and statistics.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qgdta.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qggphpeek.h"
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

}  // namespace

int QGSGraph::IndexInFocusGroup(const std::vector<QGSFocusEntry>& prmGroup,
                                const QGSFocusEntry& prmEntry, int prmAbsentOnly) const {
  QGS_TRACE("QGSGraph::IndexInFocusGroup", HV_RET_INT);
  int lo = 0, hi = static_cast<int>(prmGroup.size()) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(prmEntry, prmGroup[static_cast<size_t>(mid)]);
    if (c == 0) HV_RETURN(prmAbsentOnly == 1 ? -1 : mid);
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  HV_RETURN(lo);
}

// A focus search: each block's links in the order the search takes them
// (by group, then link), built once from the chart's links, and the entries
// found, marked so that each is taken once and added in one merge at the
// end. The group's entries stay sorted without an insertion per entry, and
// the search's time is linear in the links it visits.
struct QGSGraph::FocusSearch {
  // Tables by block index for the chart's blocks; a link end beyond them
  // (which names no block) is kept aside, so no table grows with it.
  std::vector<std::vector<std::pair<int, int>>> linksOf;  // block -> (group, link)
  std::unordered_map<int, std::vector<std::pair<int, int>>> linksOfOther;
  std::vector<std::vector<char>> linkIn;                  // group, link -> in the group
  std::vector<char> blockIn;                               // block -> in the group
  std::unordered_set<int> otherIn;
  std::vector<QGSFocusEntry> found;

  FocusSearch(QGSGanttLink* prmLinks, int prmBlocks, const std::vector<QGSFocusEntry>& prmGroup)
      : linksOf(static_cast<size_t>(std::max(prmBlocks, 0))),
        blockIn(static_cast<size_t>(std::max(prmBlocks, 0)), 0) {
    linkIn.resize(static_cast<size_t>(std::max(prmLinks->CntGroup(), 0)));
    for (int g = 0; g < prmLinks->CntGroup(); ++g) {
      const int n = std::max(prmLinks->CntLink(g), 0);
      linkIn[static_cast<size_t>(g)].assign(static_cast<size_t>(n), 0);
      for (int l = 0; l < n; ++l) {
        int from, to, arrow;
        prmLinks->GetLink(&from, &to, &arrow, g, l);
        if (from >= 0) LinksOf(from).emplace_back(g, l);
        if (to >= 0 && to != from) LinksOf(to).emplace_back(g, l);
      }
    }
    for (const QGSFocusEntry& e : prmGroup) Mark(e);
  }
  std::vector<std::pair<int, int>>& LinksOf(int prmBlock) {
    if (static_cast<size_t>(prmBlock) < linksOf.size()) return linksOf[static_cast<size_t>(prmBlock)];
    return linksOfOther[prmBlock];
  }
  const std::vector<std::pair<int, int>>* FindLinksOf(int prmBlock) const {
    if (prmBlock < 0) return nullptr;
    if (static_cast<size_t>(prmBlock) < linksOf.size()) return &linksOf[static_cast<size_t>(prmBlock)];
    const auto i = linksOfOther.find(prmBlock);
    return i != linksOfOther.end() ? &i->second : nullptr;
  }
  // Marks an entry as in the group; false when it was already.
  bool Mark(const QGSFocusEntry& prmEntry) {
    if (prmEntry.kind == 0 && prmEntry.third >= 0 &&
        static_cast<size_t>(prmEntry.third) >= blockIn.size())
      return otherIn.insert(prmEntry.third).second;
    char* in = nullptr;
    if (prmEntry.kind == 0 && prmEntry.third >= 0) {
      in = &blockIn[static_cast<size_t>(prmEntry.third)];
    } else if (prmEntry.kind == 1 && prmEntry.second >= 0 &&
               static_cast<size_t>(prmEntry.second) < linkIn.size() && prmEntry.third >= 0 &&
               static_cast<size_t>(prmEntry.third) < linkIn[static_cast<size_t>(prmEntry.second)].size()) {
      in = &linkIn[static_cast<size_t>(prmEntry.second)][static_cast<size_t>(prmEntry.third)];
    }
    if (in == nullptr) return true;  // outside the chart: compared by the merge alone
    if (*in) return false;
    *in = 1;
    return true;
  }
  bool IsIn(const QGSFocusEntry& prmEntry) const {
    if (prmEntry.kind == 1 && static_cast<size_t>(prmEntry.second) < linkIn.size() &&
        static_cast<size_t>(prmEntry.third) < linkIn[static_cast<size_t>(prmEntry.second)].size())
      return linkIn[static_cast<size_t>(prmEntry.second)][static_cast<size_t>(prmEntry.third)] != 0;
    return false;
  }
  void Add(const QGSFocusEntry& prmEntry) {
    if (Mark(prmEntry)) found.push_back(prmEntry);
  }
  // Merges the entries found into the sorted group.
  void MergeInto(std::vector<QGSFocusEntry>* prmGroupP) {
    auto less = [](const QGSFocusEntry& prmA, const QGSFocusEntry& prmB) {
      return Compare(prmA, prmB) < 0;
    };
    std::sort(found.begin(), found.end(), less);
    std::vector<QGSFocusEntry> merged;
    merged.reserve(prmGroupP->size() + found.size());
    auto i = prmGroupP->begin();
    for (const QGSFocusEntry& e : found) {
      while (i != prmGroupP->end() && less(*i, e)) merged.push_back(*i++);
      if (i != prmGroupP->end() && !less(e, *i)) continue;  // already there
      if (!merged.empty() && !less(merged.back(), e)) continue;
      merged.push_back(e);
    }
    merged.insert(merged.end(), i, prmGroupP->end());
    *prmGroupP = std::move(merged);
    found.clear();
  }
};

bool QGSGraph::CreateFocusGroup() {
  QGS_TRACE("QGSGraph::CreateFocusGroup", HV_RET_BOOL);
  QGSGanttPaneHost* ctl = GetController();
  if (ctl->GetFocusMode() == 0 || CntCurrentBlock() == 0 || !HasData()) HV_RETURN(false);
  QGSGanttData* data = GetGanttData();
  const bool edit = ctl->GetEditMode() == 1;
  const QGSChartPeek peek(data);
  auto colorOf = [&](int prmBlock) -> int32_t {
    if (edit) return QGSGetColor(peek.SequenceKey(prmBlock), 1);
    return peek.ViewColor(prmBlock);
  };
  const int focus = ctl->GetFocusMode();
  // One index of the links for every current block's search.
  FocusSearch search(data->GetGanttLink(), data->CntBlock(), focusGroup);
  FocusSearch* const outer = focusSearch;
  focusSearch = &search;
  for (int i = 0; i < CntCurrentBlock(); ++i) {
    const int c = GetCurrentBlock(i);
    if (c < 0) continue;
    const int32_t color = colorOf(c);
    search.Add({0, FindRow(c), c});
    if (focus & 0x1) {
      for (int line = std::max(firstLine, 0); line <= lastLine && line < CntRowData(); ++line)
        for (int k : rows[static_cast<size_t>(line)])
          if (k >= 0 && colorOf(k) == color) search.Add({0, line, k});
    }
    if (focus & 0x2) IsInTree(c, 0, -1, -1, 0);
  }
  search.MergeInto(&focusGroup);
  focusSearch = outer;
  HV_RETURN(!focusGroup.empty());
}

bool QGSGraph::UpdateFocusGroup(int prmRedraw) {
  QGS_TRACE("QGSGraph::UpdateFocusGroup", HV_RET_BOOL);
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
  HV_RETURN(true);
}

bool QGSGraph::DestroyFocusGroup_1() {
  QGS_TRACE("QGSGraph::DestroyFocusGroup_1", HV_RET_BOOL);
  HV_RETURN(DestroyFocusGroup_2(&focusGroup));
}

bool QGSGraph::DestroyFocusGroup_2(std::vector<QGSFocusEntry>* prmGroupP) {
  QGS_TRACE("QGSGraph::DestroyFocusGroup_2", HV_RET_BOOL);
  prmGroupP->clear();
  HV_RETURN(true);
}

bool QGSGraph::CopyFocusGroup(const std::vector<QGSFocusEntry>& prmSource,
                              std::vector<QGSFocusEntry>* prmDestinationP) {
  QGS_TRACE("QGSGraph::CopyFocusGroup", HV_RET_BOOL);
  *prmDestinationP = prmSource;
  HV_RETURN(true);
}

bool QGSGraph::IsBlockInFocusGroup(int prmBlockIndex) const {
  QGS_TRACE("QGSGraph::IsBlockInFocusGroup", HV_RET_BOOL);
  HV_RETURN(IndexInFocusGroup(focusGroup, {0, 0, prmBlockIndex}, 1) < 0);
}

bool QGSGraph::RemoveInFocusGroup(int prmBlockIndex) {
  QGS_TRACE("QGSGraph::RemoveInFocusGroup", HV_RET_BOOL);
  const size_t before = focusGroup.size();
  focusGroup.erase(std::remove_if(focusGroup.begin(), focusGroup.end(),
                                  [&](const QGSFocusEntry& e) {
                                    HV_RETURN(e.kind == 0 && e.third == prmBlockIndex);
                                  }),
                   focusGroup.end());
  HV_RETURN(focusGroup.size() != before);
}

bool QGSGraph::IsInTree(int prmBlockIndex, int prmDataType, int prmTarget, int prmDepthLimit,
                        int prmDirection) {
  QGS_TRACE("QGSGraph::IsInTree", HV_RET_BOOL);
  HV_RETURN(SearchBlockInTree(0, prmBlockIndex, prmDataType, prmTarget, prmDirection, prmDepthLimit,
                           0) == 1);
}

int QGSGraph::SearchBlockInTree(int prmFirstGroup, int prmBlockIndex, int prmDataType,
                                int prmTarget, int prmDirection, int prmDepthLimit, int prmDepth) {
  QGS_TRACE("QGSGraph::SearchBlockInTree", HV_RET_INT);
  if (!HasData()) HV_RETURN(0);
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  // Outside the building of the group a search has its own index, and
  // merges what it found when it ends.
  std::unique_ptr<FocusSearch> own;
  FocusSearch* search = focusSearch;
  if (search == nullptr) {
    own = std::make_unique<FocusSearch>(links, GetGanttData()->CntBlock(), focusGroup);
    search = own.get();
  }
  // A depth-first walk with its own stack, in the order of a walk that
  // follows each link as soon as it is found: a step goes on with the
  // block's next link once everything behind the link just taken is done.
  struct Step {
    int block, direction, depth;
    size_t next;  // the block's next link to look at
    int firstGroup;
  };
  // The line of a block, as FindRow gives it.
  auto lineOf = [this](int prmBlock) {
    if (prmBlock < 0 || static_cast<size_t>(prmBlock) >= lineOfBlock.size()) return -1;
    const int line = lineOfBlock[static_cast<size_t>(prmBlock)];
    return line < firstLine || line > lastLine ? -1 : line;
  };
  std::vector<Step> stack;
  stack.push_back({prmBlockIndex, prmDirection, prmDepth, 0, std::max(prmFirstGroup, 0)});
  int result = 0;
  while (!stack.empty() && result == 0) {
    Step& step = stack.back();
    const std::vector<std::pair<int, int>>* blockLinks = search->FindLinksOf(step.block);
    if (blockLinks == nullptr || step.next >= blockLinks->size()) {
      stack.pop_back();
      continue;
    }
    const auto [g, l] = (*blockLinks)[step.next++];
    if (g < step.firstGroup || !links->GetIsSelected_2(g)) continue;
    if (prmDataType != 0 && links->GetGroupDataType(g) != prmDataType) continue;
    const int b = step.block;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, g, l);
    const int other = b == from ? to : (b == to ? from : -1);
    int next = -1;
    if (step.direction == 0 || arrow == 0 || arrow == 2) {
      next = other;
    } else if (step.direction == 1) {
      if (b == from && arrow == 1) next = to;
      else if (b == to && arrow == -1) next = from;
    } else if (step.direction == -1) {
      if (b == from && arrow == -1) next = to;
      else if (b == to && arrow == 1) next = from;
    }
    if (next < 0 || search->IsIn({1, g, l})) continue;
    search->Add({1, g, l});
    search->Add({0, lineOf(from), from});
    search->Add({0, lineOf(to), to});
    if (next == prmTarget) {
      result = 1;
      break;
    }
    int direction = step.direction;
    if (step.direction == 0) {
      // An arrow sets the way the search goes on; an undirected link, and
      // an arrow kind a link file may hold but no rule knows, leave it open.
      if (arrow == 1) direction = b == from ? 1 : -1;
      else if (arrow == -1) direction = b == from ? -1 : 1;
    }
    const int depth = step.depth + 1;
    if (prmDepthLimit == -1 || depth < prmDepthLimit)
      stack.push_back({next, direction, depth, 0, 0});  // step is not used after this
  }
  if (own) own->MergeInto(&focusGroup);
  HV_RETURN(result);
}

bool QGSGraph::GetFocusLimitDate(int32_t* prmBeginP, int32_t* prmEndP, int32_t* prmTotalP) const {
  QGS_TRACE("QGSGraph::GetFocusLimitDate", HV_RET_BOOL);
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr) HV_RETURN(false);
  const QGSChartPeek peek(data);
  bool any = false;
  int32_t begin = INT32_MAX, end = INT32_MIN;
  int64_t total = 0;
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 0 || !peek.Valid(e.third)) continue;
    any = true;
    begin = std::min(begin, peek.Begin(e.third));
    end = std::max(end, peek.End(e.third));
    total += static_cast<int64_t>(peek.End(e.third)) - peek.Begin(e.third);
  }
  if (!any) HV_RETURN(false);
  *prmBeginP = begin;
  *prmEndP = end;
  *prmTotalP = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  HV_RETURN(true);
}

bool QGSGraph::GetFocusStats(int prmDateMode, int32_t* prmBeginP, int32_t* prmEndP,
                             int32_t* prmTotalDurationP, int32_t* prmTotalGapP) const {
  QGS_TRACE("QGSGraph::GetFocusStats", HV_RET_BOOL);
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr) HV_RETURN(false);
  bool any = false;
  int32_t begin = INT32_MAX, end = INT32_MIN;
  const int pair = QGSGanttBlock::PairOf(prmDateMode);
  const QGSChartPeek peek(data);
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 0 || !peek.Valid(e.third)) continue;
    any = true;
    const QGSGanttBlock& block = peek.blocks[e.third];
    begin = std::min(begin, pair >= 0 ? block.PeekBeginDate(pair) : block.GetBeginDate(prmDateMode));
    end = std::max(end, pair >= 0 ? block.PeekEndDate(pair) : block.GetEndDate(prmDateMode));
  }
  if (!any) HV_RETURN(false);
  QGSGanttLink* links = data->GetGanttLink();
  int64_t duration = 0, gaps = 0;
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 1 || e.second >= links->CntGroup() || e.third >= links->CntLink(e.second))
      continue;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, e.second, e.third);
    if (!peek.Valid(from) || !peek.Valid(to)) continue;
    const int64_t bf = peek.Begin(from), ef = peek.End(from);
    const int64_t bt = peek.Begin(to);
    const int64_t gap = bt >= ef ? std::llabs(bt - ef) : std::llabs(bf - bt);
    gaps += gap;
    if (gap > 0) duration += ef - bf;
  }
  *prmBeginP = begin;
  *prmEndP = end;
  *prmTotalDurationP = static_cast<int32_t>(std::clamp<int64_t>(duration, INT32_MIN, INT32_MAX));
  *prmTotalGapP = static_cast<int32_t>(std::clamp<int64_t>(gaps, INT32_MIN, INT32_MAX));
  HV_RETURN(true);
}

bool QGSGraph::GetFocusLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP) {
  QGS_TRACE("QGSGraph::GetFocusLayout", HV_RET_BOOL);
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
  if (!any) HV_RETURN(false);
  *prmLeftP = left;
  *prmTopP = top;
  *prmRightP = right;
  *prmBottomP = bottom;
  HV_RETURN(true);
}

bool QGSGraph::FindXYFocusLink(int* prmGroupP, int* prmLinkP, int prmX, int prmY) {
  QGS_TRACE("QGSGraph::FindXYFocusLink", HV_RET_BOOL);
  *prmGroupP = *prmLinkP = -1;
  if (!HasData()) HV_RETURN(false);
  QGSGanttLink* links = GetGanttData()->GetGanttLink();
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 1 || e.second >= links->CntGroup() || e.third >= links->CntLink(e.second))
      continue;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, e.second, e.third);
    if (TestXYLink(from, to, prmX, prmY)) {
      *prmGroupP = e.second;
      *prmLinkP = e.third;
      HV_RETURN(true);
    }
  }
  HV_RETURN(false);
}

void QGSGraph::DrawFocusGroup(const QGSFocusEntry& prmEntry) {
  QGS_TRACE("QGSGraph::DrawFocusGroup", HV_RET_NONE);
  if (prmEntry.kind == 0) {
    if (prmEntry.second >= 0) UpdateBlock(prmEntry.third);
  } else if (prmEntry.kind == 1) {
    DrawLink(prmEntry.second, prmEntry.third, 0);
  }
}

void QGSGraph::DrawFocusGroup() {
  QGS_TRACE("QGSGraph::DrawFocusGroup", HV_RET_NONE);
  DrawFocusBlocks();
  DrawFocusLinks();
  DrawDateMarker();
}

void QGSGraph::DrawFocusBlocks() {
  QGS_TRACE("QGSGraph::DrawFocusBlocks", HV_RET_NONE);
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 0) DrawFocusGroup(e);
}

void QGSGraph::DrawFocusLinks() {
  QGS_TRACE("QGSGraph::DrawFocusLinks", HV_RET_NONE);
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 1) DrawLink(e.second, e.third, 0);
}

void QGSGraph::EraseFocusLinks() {
  QGS_TRACE("QGSGraph::EraseFocusLinks", HV_RET_NONE);
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 1) DrawLink(e.second, e.third, 1);
}

bool QGSGraph::IsInFocusTree(int prmBlockIndex) const {
  QGS_TRACE("QGSGraph::IsInFocusTree", HV_RET_BOOL);
  QGSGanttData* data = GetController()->GetGanttData();
  if (data == nullptr) HV_RETURN(false);
  QGSGanttLink* links = data->GetGanttLink();
  for (const QGSFocusEntry& e : focusGroup) {
    if (e.kind != 1 || e.second >= links->CntGroup() || e.third >= links->CntLink(e.second))
      continue;
    int from, to, arrow;
    links->GetLink(&from, &to, &arrow, e.second, e.third);
    if (from == prmBlockIndex || to == prmBlockIndex) HV_RETURN(true);
  }
  HV_RETURN(false);
}

QGSFocusEntry QGSGraph::GetFocusEntry(int prmIndex) const {
  QGS_TRACE("QGSGraph::GetFocusEntry", HV_RET_NONE);
  if (prmIndex < 0 || prmIndex >= CntFocusGroup()) {
    QGS_CHECK_TEXT(false, kDefault);
    return {-1, -1, -1};
  }
  return focusGroup[static_cast<size_t>(prmIndex)];
}
