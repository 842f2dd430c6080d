// The chart canvas's focus group: the current blocks with the blocks of the
// same colour and those reached through their links, kept as a sorted set of
// block and link entries; its drawing, extent and statistics.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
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
#include "qgsubhst.h"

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
// (by group, then link), built from the chart's links in one table, and
// the entries found, marked so that each is taken once and added in one
// merge at the end. The group's entries stay sorted without an insertion per
// entry, and the search's time is linear in the links it visits.
//
// The canvas keeps one search for all its searches: each one fills the
// tables again over the memory of the last, so that a large group costs no
// fresh pages and no growth by copying from one search to the next.
struct QGSGraph::FocusSearch {
  // A step of the walk: a block, the way the walk goes on from it, its
  // depth, the block's next link to look at and the first link group to
  // take.
  struct Step {
    size_t next;
    int block, direction, depth, firstGroup;
  };

  std::vector<QGSGanttLink::Peek> groups;
  std::vector<size_t> firstLinkOf;            // group -> its first place in linkIn
  // Block b's links are byBlock[blockStart[b] .. blockStart[b + 1]), as
  // (group, link). A link end beyond the chart's blocks (which names no
  // block) is kept aside, so no table grows with it.
  std::vector<size_t> blockStart;
  std::vector<size_t> nextOf;                 // while the table is filled
  std::vector<std::pair<int, int>> byBlock;
  std::unordered_map<int, std::vector<std::pair<int, int>>> linksOfOther;
  std::vector<char> linkIn;                   // firstLinkOf[group] + link -> in the group
  std::vector<char> blockIn;                  // block -> in the group
  std::unordered_set<int> otherIn;
  std::vector<QGSFocusEntry> found;
  std::vector<QGSFocusEntry> merged;          // the group being merged
  std::vector<Step> stack;
  // A rebuild of the group: the group before it, the entries that left it
  // and those that joined it, and the blocks among them.
  std::vector<QGSFocusEntry> before, left, joined;
  std::vector<int> blocks;

  // Indexes the chart's links and marks the entries of the group.
  void Reset(QGSGanttLink* prmLinks, int prmBlocks, const std::vector<QGSFocusEntry>& prmGroup) {
    const size_t blockCount = static_cast<size_t>(std::max(prmBlocks, 0));
    groups.clear();
    firstLinkOf.clear();
    linksOfOther.clear();
    otherIn.clear();
    found.clear();
    stack.clear();
    size_t links = 0;
    for (int g = 0; g < prmLinks->CntGroup(); ++g) {
      groups.push_back(prmLinks->PeekGroup(g));
      firstLinkOf.push_back(links);
      links += static_cast<size_t>(std::max(groups.back().count, 0));
    }
    linkIn.assign(links, 0);
    blockIn.assign(blockCount, 0);
    blockStart.assign(blockCount + 1, 0);
    // Two passes: the number of links of each block, then the links.
    auto ends = [&](auto prmVisit) {
      for (size_t g = 0; g < groups.size(); ++g)
        for (int l = 0; l < groups[g].count; ++l) {
          const QGSGanttLinkRecord& r = groups[g].links[l];
          if (r.fromIndex >= 0) prmVisit(r.fromIndex, static_cast<int>(g), l);
          if (r.toIndex >= 0 && r.toIndex != r.fromIndex) prmVisit(r.toIndex, static_cast<int>(g), l);
        }
    };
    ends([&](int prmBlock, int, int) {
      if (static_cast<size_t>(prmBlock) < blockCount) ++blockStart[static_cast<size_t>(prmBlock) + 1];
    });
    for (size_t b = 0; b < blockCount; ++b) blockStart[b + 1] += blockStart[b];
    byBlock.resize(blockStart[blockCount]);
    nextOf.assign(blockStart.begin(), blockStart.end() - 1);
    ends([&](int prmBlock, int prmGroup, int prmLink) {
      if (static_cast<size_t>(prmBlock) < blockCount)
        byBlock[nextOf[static_cast<size_t>(prmBlock)]++] = {prmGroup, prmLink};
      else
        linksOfOther[prmBlock].emplace_back(prmGroup, prmLink);
    });
    // A search finds each block and each link once at most, and its walk
    // is one step deeper for each link it takes: room for all of them is
    // reserved once (untouched memory costs no pages), so neither grows by
    // copying.
    const size_t most = blockCount + links + 1;
    if (found.capacity() < most) found.reserve(most);
    if (stack.capacity() < links + 1) stack.reserve(links + 1);
    for (const QGSFocusEntry& e : prmGroup) Mark(e);
  }
  // The links of a block, in search order: a pointer to the first and
  // their number.
  const std::pair<int, int>* LinksOf(int prmBlock, size_t* prmCountP) const {
    *prmCountP = 0;
    if (prmBlock < 0) return nullptr;
    if (static_cast<size_t>(prmBlock) < blockIn.size()) {
      const size_t b = static_cast<size_t>(prmBlock);
      *prmCountP = blockStart[b + 1] - blockStart[b];
      return byBlock.data() + blockStart[b];
    }
    const auto i = linksOfOther.find(prmBlock);
    if (i == linksOfOther.end()) return nullptr;
    *prmCountP = i->second.size();
    return i->second.data();
  }
  char* LinkFlag(int prmGroup, int prmLink) {
    if (prmGroup < 0 || static_cast<size_t>(prmGroup) >= groups.size() || prmLink < 0 ||
        prmLink >= groups[static_cast<size_t>(prmGroup)].count)
      return nullptr;
    return &linkIn[firstLinkOf[static_cast<size_t>(prmGroup)] + static_cast<size_t>(prmLink)];
  }
  // Marks an entry as in the group; false when it was already.
  bool Mark(const QGSFocusEntry& prmEntry) {
    if (prmEntry.kind == 0 && prmEntry.third >= 0 &&
        static_cast<size_t>(prmEntry.third) >= blockIn.size())
      return otherIn.insert(prmEntry.third).second;
    char* in = nullptr;
    if (prmEntry.kind == 0 && prmEntry.third >= 0) in = &blockIn[static_cast<size_t>(prmEntry.third)];
    else if (prmEntry.kind == 1) in = LinkFlag(prmEntry.second, prmEntry.third);
    if (in == nullptr) return true;  // outside the chart: compared by the merge alone
    if (*in) return false;
    *in = 1;
    return true;
  }
  bool IsIn(const QGSFocusEntry& prmEntry) {
    const char* in = prmEntry.kind == 1 ? LinkFlag(prmEntry.second, prmEntry.third) : nullptr;
    return in != nullptr && *in != 0;
  }
  void Add(const QGSFocusEntry& prmEntry) {
    if (Mark(prmEntry)) found.push_back(prmEntry);
  }
  // Merges the entries found into the sorted group.
  void MergeInto(std::vector<QGSFocusEntry>* prmGroupP) {
    auto less = [](const QGSFocusEntry& prmA, const QGSFocusEntry& prmB) {
      return Compare(prmA, prmB) < 0;
    };
    // The entries a search finds are blocks and links only: sorted by one
    // number each, in the order of Compare.
    auto key = [](const QGSFocusEntry& prmE) {
      if (prmE.kind == 0) return uint64_t{static_cast<uint32_t>(prmE.third) ^ 0x80000000u};
      // A link's group and link are not negative here.
      return (uint64_t{1} << 63) | (uint64_t{static_cast<uint32_t>(prmE.second)} << 32) |
             uint64_t{static_cast<uint32_t>(prmE.third)};
    };
    const bool simple = std::all_of(found.begin(), found.end(), [](const QGSFocusEntry& prmE) {
      return prmE.kind == 0 || (prmE.kind == 1 && prmE.second >= 0 && prmE.third >= 0);
    });
    if (simple)
      std::sort(found.begin(), found.end(), [&key](const QGSFocusEntry& prmA, const QGSFocusEntry& prmB) {
        return key(prmA) < key(prmB);
      });
    else
      std::sort(found.begin(), found.end(), less);
    merged.clear();
    merged.reserve(prmGroupP->size() + found.size());
    auto i = prmGroupP->begin();
    for (const QGSFocusEntry& e : found) {
      while (i != prmGroupP->end() && less(*i, e)) merged.push_back(*i++);
      if (i != prmGroupP->end() && !less(e, *i)) continue;  // already there
      if (!merged.empty() && !less(merged.back(), e)) continue;
      merged.push_back(e);
    }
    merged.insert(merged.end(), i, prmGroupP->end());
    // The group takes the merged entries; its old memory serves the next
    // merge.
    prmGroupP->swap(merged);
    merged.clear();
    found.clear();
  }
};

void QGSGraph::FocusSearchDelete::operator()(FocusSearch* prmSearchP) const { delete prmSearchP; }

QGSGraph::FocusSearch* QGSGraph::FocusMemory() {
  if (!focusMemory) focusMemory.reset(new FocusSearch);
  return focusMemory.get();
}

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
  // One index of the links for every current block's search; a search
  // already under way (none is, in practice) keeps its own.
  std::unique_ptr<FocusSearch> own;
  FocusSearch* const outer = focusSearch;
  if (outer != nullptr) own = std::make_unique<FocusSearch>();
  FocusSearch* search = own ? own.get() : FocusMemory();
  search->Reset(data->GetGanttLink(), data->CntBlock(), focusGroup);
  focusSearch = search;
  for (int i = 0; i < CntCurrentBlock(); ++i) {
    const int c = GetCurrentBlock(i);
    if (c < 0) continue;
    const int32_t color = colorOf(c);
    search->Add({0, FindRow(c), c});
    if (focus & 0x1) {
      for (int line = std::max(firstLine, 0); line <= lastLine && line < CntRowData(); ++line)
        for (int k : rows[static_cast<size_t>(line)])
          if (k >= 0 && colorOf(k) == color) search->Add({0, line, k});
    }
    if (focus & 0x2) IsInTree(c, 0, -1, -1, 0);
  }
  search->MergeInto(&focusGroup);
  focusSearch = outer;
  HV_RETURN(!focusGroup.empty());
}

bool QGSGraph::UpdateFocusGroup(int prmRedraw) {
  QGS_TRACE("QGSGraph::UpdateFocusGroup", HV_RET_BOOL);
  FocusSearch* memory = FocusMemory();
  std::vector<QGSFocusEntry>& old = memory->before;
  CopyFocusGroup(focusGroup, &old);
  DestroyFocusGroup_1();
  CreateFocusGroup();
  if (prmRedraw == 1) {
    // The entries that left the group, then those that joined it: both
    // groups are sorted, so one walk over them finds both.
    auto less = [](const QGSFocusEntry& prmA, const QGSFocusEntry& prmB) {
      return Compare(prmA, prmB) < 0;
    };
    memory->left.clear();
    memory->joined.clear();
    std::set_difference(old.begin(), old.end(), focusGroup.begin(), focusGroup.end(),
                        std::back_inserter(memory->left), less);
    std::set_difference(focusGroup.begin(), focusGroup.end(), old.begin(), old.end(),
                        std::back_inserter(memory->joined), less);
    DrawFocusEntries(memory->left);
    DrawFocusEntries(memory->joined);
    memory->left.clear();
    memory->joined.clear();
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
  // Outside the building of the group a search indexes the links itself,
  // in the canvas's search memory, and merges what it found when it ends.
  FocusSearch* search = focusSearch;
  const bool alone = search == nullptr;
  if (alone) {
    search = FocusMemory();
    search->Reset(links, GetGanttData()->CntBlock(), focusGroup);
  }
  // A depth-first walk with its own stack, in the order of a walk that
  // follows each link as soon as it is found: a step goes on with the
  // block's next link once everything behind the link just taken is done.
  using Step = FocusSearch::Step;
  // The line of a block, as FindRow gives it.
  auto lineOf = [this](int prmBlock) {
    if (prmBlock < 0 || static_cast<size_t>(prmBlock) >= lineOfBlock.size()) return -1;
    const int line = lineOfBlock[static_cast<size_t>(prmBlock)];
    return line < firstLine || line > lastLine ? -1 : line;
  };
  // The walks of the current blocks follow one another on one stack.
  std::vector<Step>& stack = search->stack;
  stack.clear();
  stack.push_back({0, prmBlockIndex, prmDirection, prmDepth, std::max(prmFirstGroup, 0)});
  int result = 0;
  while (!stack.empty() && result == 0) {
    Step& step = stack.back();
    size_t count = 0;
    const std::pair<int, int>* blockLinks = search->LinksOf(step.block, &count);
    if (step.next >= count) {
      stack.pop_back();
      continue;
    }
    const auto [g, l] = blockLinks[step.next++];
    const QGSGanttLink::Peek& group = search->groups[static_cast<size_t>(g)];
    if (g < step.firstGroup || !group.selected) continue;
    if (prmDataType != 0 && group.dataType != prmDataType) continue;
    const int b = step.block;
    const QGSGanttLinkRecord& record = group.links[l];
    const int from = record.fromIndex, to = record.toIndex, arrow = record.value;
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
      stack.push_back({0, next, direction, depth, 0});  // step is not used after this
  }
  stack.clear();
  if (alone) search->MergeInto(&focusGroup);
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
  std::vector<int> blocks;
  for (const QGSFocusEntry& e : focusGroup)
    if (e.kind == 0 && e.second >= 0) blocks.push_back(e.third);
  UpdateBlocks(blocks);
}

void QGSGraph::DrawFocusEntries(const std::vector<QGSFocusEntry>& prmEntries) {
  QGS_TRACE("QGSGraph::DrawFocusEntries", HV_RET_NONE);
  std::vector<int>& blocks = FocusMemory()->blocks;
  blocks.clear();
  for (const QGSFocusEntry& e : prmEntries)
    if (e.kind == 0 && e.second >= 0) blocks.push_back(e.third);
  UpdateBlocks(blocks);
  blocks.clear();
  if (!HasData()) return;
  // A link whose ends both lie on lines above the page, or both below it,
  // does not cross the page: it is passed over before its layout is made.
  const QGSGanttLink* links = GetGanttData()->GetGanttLink();
  auto lineOf = [this](int prmBlock) {
    if (prmBlock < 0 || static_cast<size_t>(prmBlock) >= lineOfBlock.size()) return -1;
    return lineOfBlock[static_cast<size_t>(prmBlock)];
  };
  for (const QGSFocusEntry& e : prmEntries) {
    if (e.kind != 1) continue;
    const QGSGanttLink::Peek group = links->PeekGroup(e.second);
    if (e.third >= 0 && e.third < group.count) {
      const int a = lineOf(group.links[e.third].fromIndex), b = lineOf(group.links[e.third].toIndex);
      if (a >= 0 && b >= 0 && ((a < topLine && b < topLine) || (a > bottomLine + 2 && b > bottomLine + 2)))
        continue;
    }
    DrawLink(e.second, e.third, 0);
  }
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
