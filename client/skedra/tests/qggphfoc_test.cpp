// The chart canvas's focus group (built from the selection, the colours and
// the links; greying; focus links), its calendar (weekends and month starts,
// snapping to them) and its date markers (adding, showing, hiding, dragging).
// A small controller stands in for the chart window.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qglibtest.h"
#include "qgsubhst.h"
#include "qgwintest.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;
using qgwintest::CanvasHost;

constexpr int kLeft = 20, kTop = 10;
constexpr int kDay = 86400;

class Focus : public qgwintest::WindowTest {
 protected:
  void SetUp() override { Start("UTC"); }
  void Start(const char* tz) {
    qglibtest::StartChecks(tz);
    OpenWindow(700, 600);
    xvttest::processEvents();
    folder = std::filesystem::temp_directory_path() / ("skedra_focus_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    CloseWindow();
    data.reset();
    hvsetfat(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Local time text of 2024.01.01 00:00 + seconds in the chart's format.
  std::string Date(int64_t seconds) const {
    struct tm tmv {};
    hvmmttm(Moment(seconds), &tmv);
    char text[32];
    strftime(text, sizeof text, "%Y.%m.%d %H:%M", &tmv);
    return text;
  }
  int32_t Moment(int64_t seconds) const {
    struct tm tmv {};
    tmv.tm_year = 124;
    tmv.tm_mday = 1 + static_cast<int>(seconds / kDay);
    tmv.tm_hour = static_cast<int>(seconds / 3600 % 24);
    tmv.tm_min = static_cast<int>(seconds / 60 % 60);
    tmv.tm_sec = static_cast<int>(seconds % 60);
    tmv.tm_isdst = 0;
    return hvtmmmt(&tmv);
  }
  using Line = qgwintest::ChartLine;

  // A chart of the lines (seconds from 2024.01.01 00:00); the range runs over
  // ten days from the first day given; block ids count from 1 in order.
  void Build(const std::vector<Line>& lines, int firstDay = 0) {
    const std::string path = (folder / "chart.gna").string();
    std::ofstream(path) << qgwintest::ChartText(lines, [this](int64_t s) { return Date(s); });
    data = std::make_unique<QGSGanttData>();
    ASSERT_EQ(data->Load(path.c_str()), 1);
    begin = Moment(int64_t{firstDay} * kDay);
    end = Moment(int64_t{firstDay + 10} * kDay);
    controller = new CanvasHost(win, CRect(0, 0, 600, 500));
    controller->data = data.get();
    graph = new QGSGraph(controller, CRect(kLeft, kTop, kLeft + 480, kTop + 22 * 8 + 16), begin,
                         end, begin, end);
    graph->IniRowData(10);
    for (int i = 0; i < data->CntConnection(); ++i) {
      QGSGanttConnection* c = data->GetConnection(i);
      std::vector<int> children;
      for (int j = 0; j < c->CntChild(); ++j) children.push_back(c->GetChild(j));
      std::stable_sort(children.begin(), children.end(),
                       [this](int x, int y) { return Begin(x) < Begin(y); });
      if (children.empty()) graph->SetRowData(i, -1);
      for (int k : children) graph->SetRowData(i, k);
    }
    graph->SetFirstLine(0);
    graph->SetLastLine(data->CntConnection() - 1);
    graph->SetTopLine(0);
    graph->Size(graph->GetFrame());
  }
  int32_t Begin(int block) const { return data->GetBlock(block)->GetBeginDate(data->GetDateMode()); }
  int32_t End(int block) const { return data->GetBlock(block)->GetEndDate(data->GetDateMode()); }
  int Block(int id) const { return data->FindBlockIndex(id); }
  int X(int32_t moment) const {
    return kLeft + QGSTimeToPixel(graph->GetDisplayBeginDate(), graph->GetDisplayEndDate(), moment,
                                  480);
  }
  std::vector<xvt::DrawCall> Record(void (*what)(QGSGraph*)) {
    return WindowTest::Record([&] { what(graph); });
  }
  std::vector<xvt::DrawCall> Redraw() {
    return Record([](QGSGraph* g) { g->Draw(g->GetFrame()); });
  }
  // The blocks of the focus group and its links as {group, link}.
  std::set<int> FocusBlocks() const {
    std::set<int> s;
    for (int i = 0; i < graph->CntFocusGroup(); ++i)
      if (graph->GetFocusEntry(i).kind == 0) s.insert(graph->GetFocusEntry(i).third);
    return s;
  }
  std::set<std::pair<int, int>> FocusLinks() const {
    std::set<std::pair<int, int>> s;
    for (int i = 0; i < graph->CntFocusGroup(); ++i) {
      const QGSFocusEntry e = graph->GetFocusEntry(i);
      if (e.kind == 1) s.insert({e.second, e.third});
    }
    return s;
  }
  void Select(std::initializer_list<int> blocks) {
    for (int k : blocks) graph->SelectBlock(false, true, k);
  }
  QImage Screen() {
    win->Invalidate();
    win->FlushInvalid();
    return win->GetImage().copy();
  }

  std::filesystem::path folder;
  std::unique_ptr<QGSGanttData> data;
  CanvasHost* controller = nullptr;
  QGSGraph* graph = nullptr;
  int32_t begin = 0, end = 0;
};

// A first line with the range's ends (ids 1 to 3), then four lines of one
// block each (ids 4 to 7), in time order 4, 7, 5, 6.
std::vector<std::vector<std::pair<int64_t, int64_t>>> FiveBlocks() {
  return {{{0, 3600}, {kDay, 2 * kDay}, {10 * kDay - 3600, 10 * kDay}},
          {{2 * kDay, 3 * kDay}},
          {{4 * kDay, 5 * kDay}},
          {{6 * kDay, 7 * kDay}},
          {{3 * kDay, 4 * kDay}}};
}

// ---------------------------------------------------------------------------
// Focus group
// ---------------------------------------------------------------------------

TEST_F(Focus, EntriesStaySortedAndUnique) {
  Build(FiveBlocks());
  std::vector<QGSFocusEntry> v;
  EXPECT_EQ(graph->IndexInFocusGroup(v, {1, 0, 0}, 1), 0);
  const QGSFocusEntry entries[] = {{1, 2, 0}, {0, 7, 5}, {1, 0, 3}, {0, 1, 2}, {1, 0, 1}, {0, 9, 9}};
  for (const QGSFocusEntry& e : entries) {
    const int i = graph->IndexInFocusGroup(v, e, 1);
    ASSERT_GE(i, 0);
    v.insert(v.begin() + i, e);
  }
  const std::vector<std::vector<int>> want = {{0, 1, 2}, {0, 7, 5}, {0, 9, 9},
                                              {1, 0, 1}, {1, 0, 3}, {1, 2, 0}};
  ASSERT_EQ(v.size(), want.size());
  for (size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ((std::vector<int>{v[i].kind, v[i].second, v[i].third}), want[i]) << i;
  // The line is no part of a block's key; present with absent-only gives -1.
  EXPECT_EQ(graph->IndexInFocusGroup(v, {0, 4, 5}, 1), -1);
  EXPECT_EQ(graph->IndexInFocusGroup(v, {0, 4, 5}, 0), 1);
  EXPECT_EQ(graph->IndexInFocusGroup(v, {1, 0, 2}, 0), 4);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(graph->IndexInFocusGroup(v, {3, 0, 0}, 0), 2);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "Default assertion failed!");
}

TEST_F(Focus, SameLinksFollowArrowsWithoutTurningBack) {
  Build(FiveBlocks());
  const int A = Block(4), B = Block(5), C = Block(6), D = Block(7), E = Block(2);
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("chain", ".L01", 3);
  links->SetGroupColor(g, 0xFF0000);
  links->SetLink(A, B, 1, g, 0);   // A -> B
  links->SetLink(B, C, 1, g, 1);   // B -> C
  links->SetLink(D, B, 1, g, 2);   // D -> B
  const int h = links->AddGroup("hidden", ".L02", 0);  // not selected
  links->SetLink(C, E, 0, h, 0);
  controller->focus = 0x2;
  struct Case {
    const char* what;
    int start;
    std::set<int> blocks;
    std::set<std::pair<int, int>> links;
  };
  const Case cases[] = {
      {"middle", B, {A, B, C, D}, {{g, 0}, {g, 1}, {g, 2}}},
      {"head", A, {A, B, C}, {{g, 0}, {g, 1}}},
      {"second head", D, {D, B, C}, {{g, 1}, {g, 2}}},
      {"tail", C, {A, B, C, D}, {{g, 0}, {g, 1}, {g, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph->DeSelectBlock(false, false);
    Select({c.start});
    graph->UpdateFocusGroup(0);
    EXPECT_EQ(FocusBlocks(), c.blocks);
    EXPECT_EQ(FocusLinks(), c.links);
    EXPECT_EQ(graph->IsInFocusTree(c.start), true);
    EXPECT_FALSE(graph->IsBlockInFocusGroup(E));
  }
  // A target ends the search; a depth limit of 1 stops after one link.
  graph->DestroyFocusGroup_1();
  EXPECT_TRUE(graph->IsInTree(A, 0, C, -1, 0));
  graph->DestroyFocusGroup_1();
  EXPECT_FALSE(graph->IsInTree(A, 0, C, 1, 0));
  EXPECT_EQ(FocusBlocks(), (std::set<int>{A, B}));
  // Data types other than the group's take no part.
  graph->DestroyFocusGroup_1();
  links->SetGroupDataType(g, 5);
  EXPECT_FALSE(graph->IsInTree(A, 4, C, -1, 0));
  EXPECT_TRUE(graph->IsInTree(A, 5, C, -1, 0));
  EXPECT_TRUE(Reports().empty());
}

// A link whose arrow stands at its begin (-1) points from its to block to
// its from block: a chain written that way gives the same trees as with
// arrows at the end.
TEST_F(Focus, ArrowsAtTheBeginPointTheOtherWay) {
  Build(FiveBlocks());
  const int A = Block(4), B = Block(5), C = Block(6), D = Block(7);
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("chain", ".L01", 3);
  links->SetLink(B, A, -1, g, 0);  // A -> B
  links->SetLink(C, B, -1, g, 1);  // B -> C
  links->SetLink(B, D, -1, g, 2);  // D -> B
  controller->focus = 0x2;
  struct Case {
    const char* what;
    int start;
    std::set<int> blocks;
  } cases[] = {
      {"middle", B, {A, B, C, D}},
      {"head", A, {A, B, C}},
      {"second head", D, {D, B, C}},
      {"tail", C, {A, B, C, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph->DeSelectBlock(false, false);
    Select({c.start});
    graph->UpdateFocusGroup(0);
    EXPECT_EQ(FocusBlocks(), c.blocks);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Focus, ACycleEndsOnceEveryLinkIsInTheGroup) {
  Build(FiveBlocks());
  const int A = Block(4), B = Block(5), C = Block(6);
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("cycle", ".L01", 3);
  links->SetLink(A, B, 1, g, 0);
  links->SetLink(B, C, 0, g, 1);
  links->SetLink(C, A, -1, g, 2);
  controller->focus = 0x2;
  Select({B});
  graph->UpdateFocusGroup(0);
  EXPECT_EQ(FocusBlocks(), (std::set<int>{A, B, C}));
  EXPECT_EQ(FocusLinks().size(), 3u);
  // An undirected link leaves the search open in both ways, unreported.
  EXPECT_TRUE(Reports().empty());
  // An arrow value outside -1..2 (a link file can hold any) leaves the
  // search open as an undirected link does, without a report.
  links->SetLink(A, Block(2), 7, g, 3);
  graph->DestroyFocusGroup_1();
  graph->IsInTree(A, 0, -1, -1, 0);
  EXPECT_TRUE(Reports().empty());
  EXPECT_GE(graph->CntFocusGroup(), 1);
}

// A chain of 100,000 links is searched whole from either end, without a
// stack that grows with the chain: the searches run on a thread with a
// small stack.
TEST_F(Focus, ALongChainIsSearchedWithoutADeepStack) {
  Build(FiveBlocks());
  const int A = Block(4);
  constexpr int kLinks = 100000, kFirst = 100;
  QGSGanttLink* links = data->GetGanttLink();
  // The chain runs through groups of 250 links (a link list grows one
  // record at a time), in order.
  constexpr int kPerGroup = 250;
  for (int i = 0; i < kLinks; ++i) {
    if (i % kPerGroup == 0) links->AddGroup("chain", ".L01", 3);
    links->SetLink(i == 0 ? A : kFirst + i - 1, kFirst + i, 1, i / kPerGroup, i % kPerGroup);
  }
  const int tail = kFirst + kLinks - 1;
  controller->focus = 0x2;
  Select({A});

  auto onSmallStack = [](const std::function<void()>& prmWork) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto* work = new std::function<void()>(prmWork);
    ASSERT_EQ(0, pthread_create(
                     &thread, &attr,
                     [](void* prmArg) -> void* {
                       auto* w = static_cast<std::function<void()>*>(prmArg);
                       (*w)();
                       delete w;
                       return nullptr;
                     },
                     work));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
  };
  onSmallStack([&] { graph->UpdateFocusGroup(0); });
  ASSERT_EQ(graph->CntFocusGroup(), 2 * kLinks + 1);
  EXPECT_TRUE(graph->IsBlockInFocusGroup(tail));
  auto key = [](const QGSFocusEntry& e) {
    return std::make_tuple(e.kind, e.kind == 1 ? e.second : 0, e.third);
  };
  for (int i = 1; i < graph->CntFocusGroup(); ++i)
    ASSERT_LT(key(graph->GetFocusEntry(i - 1)), key(graph->GetFocusEntry(i))) << i;
  // From the tail upstream to the head; a target ends it at once.
  graph->DestroyFocusGroup_1();
  bool reached = false;
  onSmallStack([&] { reached = graph->IsInTree(tail, 0, A, -1, 0); });
  EXPECT_TRUE(reached);
  EXPECT_EQ(graph->CntFocusGroup(), 2 * kLinks + 1);
  // A depth limit stops the walk after that many links.
  graph->DestroyFocusGroup_1();
  EXPECT_FALSE(graph->IsInTree(tail, 0, A, 10, 0));
  EXPECT_EQ(FocusLinks().size(), 10u);
  EXPECT_TRUE(Reports().empty());
}

// The canvas keeps its search's memory from one search to the next: each
// search sees only the links and the group of its own time, whether the
// last one was larger or smaller, built the group or served the
// synchronisation view.
TEST_F(Focus, EachSearchStartsAfreshOverTheMemoryOfTheLast) {
  Build(FiveBlocks());
  const int A = Block(4), B = Block(5), C = Block(6), D = Block(7), E = Block(2);
  QGSGanttLink* links = data->GetGanttLink();
  const int g1 = links->AddGroup("chain", ".L01", 3);
  links->SetLink(A, B, 1, g1, 0);
  links->SetLink(B, C, 1, g1, 1);
  links->SetLink(C, D, 1, g1, 2);
  const int g2 = links->AddGroup("pair", ".L02", 1);
  links->SetLink(E, A, 0, g2, 0);
  controller->focus = 0x2;
  struct Step {
    const char* what;
    bool chain, pair;  // the groups selected
    int start;
    std::set<int> blocks;
    size_t links;
  };
  const Step steps[] = {
      {"the chain from its head", true, false, A, {A, B, C, D}, 3},
      {"the pair alone", false, true, A, {A, E}, 1},
      {"both from the tail", true, true, D, {A, B, C, D, E}, 4},
      {"the chain from its middle", true, false, C, {A, B, C, D}, 3},
      {"no group", false, false, B, {B}, 0},
      {"the pair from its other end", false, true, E, {A, E}, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    links->SetIsSelected(s.chain ? 1 : 0, g1);
    links->SetIsSelected(s.pair ? 1 : 0, g2);
    graph->DeSelectBlock(false, false);
    Select({s.start});
    graph->UpdateFocusGroup(0);
    EXPECT_EQ(FocusBlocks(), s.blocks);
    EXPECT_EQ(FocusLinks().size(), s.links);
    // The synchronisation view's search, on its own: the head reaches the
    // tail along the chain only.
    graph->DestroyFocusGroup_1();
    EXPECT_EQ(graph->IsInTree(A, 0, D, -1, 0), s.chain);
  }
  // The chain shortened to one link: its other links are no longer seen.
  links->DelLink(g1, 2);
  links->DelLink(g1, 1);
  ASSERT_EQ(links->CntLink(g1), 1);
  links->SetIsSelected(1, g1);
  links->SetIsSelected(0, g2);
  graph->DeSelectBlock(false, false);
  Select({A});
  graph->UpdateFocusGroup(0);
  EXPECT_EQ(FocusBlocks(), (std::set<int>{A, B}));
  EXPECT_TRUE(Reports().empty());
}

// The focus rules walked as they are written: recursively, over every link
// of every group in order, with a set of what is in the group. Small charts
// only.
class RuleWalk {
 public:
  RuleWalk(QGSGanttLink* prmLinks, QGSGraph* prmGraph) : links(prmLinks), graph(prmGraph) {
    for (int i = 0; i < graph->CntFocusGroup(); ++i) Add(graph->GetFocusEntry(i));
  }
  void Add(const QGSFocusEntry& prmE) {
    const auto key = Key(prmE);
    if (entries.count(key) == 0) entries[key] = prmE;
  }
  bool Walk(int prmFirstGroup, int prmBlock, int prmDataType, int prmTarget, int prmDirection,
            int prmDepthLimit, int prmDepth) {
    for (int g = std::max(prmFirstGroup, 0); g < links->CntGroup(); ++g) {
      if (!links->GetIsSelected_2(g)) continue;
      if (prmDataType != 0 && links->GetGroupDataType(g) != prmDataType) continue;
      for (int l = 0; l < links->CntLink(g); ++l) {
        int from, to, arrow;
        links->GetLink(&from, &to, &arrow, g, l);
        const int b = prmBlock;
        const int other = b == from ? to : (b == to ? from : -1);
        int next = -1;
        if (prmDirection == 0 || arrow == 0 || arrow == 2) next = other;
        else if (prmDirection == 1) next = b == from && arrow == 1 ? to : (b == to && arrow == -1 ? from : -1);
        else if (prmDirection == -1) next = b == from && arrow == -1 ? to : (b == to && arrow == 1 ? from : -1);
        if (next < 0 || entries.count(Key({1, g, l})) != 0) continue;
        Add({1, g, l});
        Add({0, graph->FindRow(from), from});
        Add({0, graph->FindRow(to), to});
        if (next == prmTarget) return true;
        int direction = prmDirection;
        if (prmDirection == 0 && (arrow == 1 || arrow == -1))
          direction = (b == from) == (arrow == 1) ? 1 : -1;
        if ((prmDepthLimit == -1 || prmDepth + 1 < prmDepthLimit) &&
            Walk(0, next, prmDataType, prmTarget, direction, prmDepthLimit, prmDepth + 1))
          return true;
      }
    }
    return false;
  }
  // The group in its order, each block with the line it was first added with.
  std::vector<std::tuple<int, int, int>> Group() const {
    std::vector<std::tuple<int, int, int>> v;
    for (const auto& [key, e] : entries) v.emplace_back(e.kind, e.second, e.third);
    return v;
  }
  static std::vector<std::tuple<int, int, int>> Of(const QGSGraph* prmGraph) {
    std::vector<std::tuple<int, int, int>> v;
    for (int i = 0; i < prmGraph->CntFocusGroup(); ++i) {
      const QGSFocusEntry e = prmGraph->GetFocusEntry(i);
      v.emplace_back(e.kind, e.second, e.third);
    }
    return v;
  }

 private:
  static std::tuple<int, int, int> Key(const QGSFocusEntry& prmE) {
    return {prmE.kind, prmE.kind == 1 ? prmE.second : 0, prmE.third};
  }
  QGSGanttLink* links;
  QGSGraph* graph;
  std::map<std::tuple<int, int, int>, QGSFocusEntry> entries;
};

// Random link groups over the chart's seven blocks, with ends before the
// first block and beyond the last, self links, every arrow value, groups
// left out and of other data types, lines left out of the canvas: the group
// built for the current blocks (and its extent, the union of its entries'
// layouts),
// and the synchronisation view's searches (a target, a depth limit, a data
// type, over a group already built), hold what the rules walked one link
// at a time give, in the group's order, with each block's line.
TEST_F(Focus, TheGroupIsWhatTheRulesWalkGives) {
  Build(FiveBlocks());
  QGSGanttLink* links = data->GetGanttLink();
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  std::mt19937 random(4711);
  auto pick = [&random](int prmLow, int prmHigh) {
    return std::uniform_int_distribution<int>(prmLow, prmHigh)(random);
  };
  const int blocks = data->CntBlock();
  for (int g = 0; g < 3; ++g) links->AddGroup("g", ".L01", 0);
  std::vector<int32_t> colors(static_cast<size_t>(blocks));
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    // Three groups, each of up to 12 links (none: a group left empty).
    for (int g = 0; g < 3; ++g) {
      while (links->CntLink(g) > 0) links->DelLink(g, links->CntLink(g) - 1);
      const int count = pick(0, 12);
      links->SetGroupDataType(g, pick(0, 3) == 0 ? 5 : 3);
      links->SetIsSelected(pick(0, 4) == 0 ? 0 : 1, g);
      static const int kArrows[] = {-1, 0, 1, 2, 7};
      for (int l = 0; l < count; ++l) {
        // Mostly the chart's blocks; now and then an end before the first
        // or beyond the last.
        auto end = [&] { return pick(0, 4) == 0 ? pick(-1, blocks + 1) : pick(0, blocks - 1); };
        links->SetLink(end(), end(), kArrows[pick(0, 4)], g, l);
      }
    }
    for (int k = 0; k < blocks; ++k) {
      colors[static_cast<size_t>(k)] = pick(0, 1) ? 0x3366CC : 0xCC6633;
      views->SetColor(view, k, colors[static_cast<size_t>(k)]);
    }
    controller->focus = pick(0, 2) == 0 ? 0x3 : 0x2;
    // Now and then the first or last lines are left out of the canvas.
    const int firstLine = pick(0, 3) == 0 ? 1 : 0;
    const int lastLine = data->CntConnection() - (pick(0, 3) == 0 ? 2 : 1);
    graph->SetFirstLine(firstLine);
    graph->SetLastLine(lastLine);
    graph->DeSelectBlock(false, false);
    const int currents = pick(1, 2);
    for (int i = 0; i < currents; ++i) Select({pick(0, blocks - 1)});
    graph->UpdateFocusGroup(pick(0, 1));

    graph->DestroyFocusGroup_1();
    RuleWalk rules(links, graph);
    for (int i = 0; i < graph->CntCurrentBlock(); ++i) {
      const int c = graph->GetCurrentBlock(i);
      rules.Add({0, graph->FindRow(c), c});
      if (controller->focus & 0x1)
        for (int line = firstLine; line <= lastLine; ++line)
          for (int p = 0; p < graph->CntRowDataChild(line); ++p) {
            const int k = graph->GetRowData(line, p);
            if (k >= 0 && colors[static_cast<size_t>(k)] == colors[static_cast<size_t>(c)])
              rules.Add({0, line, k});
          }
      rules.Walk(0, c, 0, -1, 0, -1, 0);
    }
    graph->UpdateFocusGroup(0);
    ASSERT_EQ(RuleWalk::Of(graph), rules.Group());
    // The group's extent: the union of its entries' layouts.
    bool any = false;
    int want[4] = {0, 0, 0, 0};
    for (int i = 0; i < graph->CntFocusGroup(); ++i) {
      const QGSFocusEntry e = graph->GetFocusEntry(i);
      int box[4];
      if (e.kind == 0 ? !graph->GetBlockLayout(&box[0], &box[1], &box[2], &box[3], e.third, 0)
                      : !graph->GetLinkLayout(&box[0], &box[1], &box[2], &box[3], e.second,
                                              e.third, 0))
        continue;
      for (int j = 0; j < 4; ++j)
        want[j] = !any ? box[j] : (j < 2 ? std::min(want[j], box[j]) : std::max(want[j], box[j]));
      any = true;
    }
    int got[4] = {-7, -7, -7, -7};
    ASSERT_EQ(graph->GetFocusLayout(&got[0], &got[1], &got[2], &got[3]), any);
    if (any) {
      ASSERT_EQ(std::vector<int>(got, got + 4), std::vector<int>(want, want + 4));
    }

    // A search of the synchronisation view over the group just built.
    const int from = pick(0, blocks - 1), target = pick(-1, blocks - 1);
    const int depth = pick(0, 2) == 0 ? pick(1, 3) : -1, type = pick(0, 2) == 0 ? 5 : 0;
    const int first = pick(0, 2) == 0 ? 1 : 0, direction = pick(-1, 1);
    RuleWalk search(links, graph);
    const bool reached = search.Walk(first, from, type, target, direction, depth, 0);
    EXPECT_EQ(graph->SearchBlockInTree(first, from, type, target, direction, depth, 0) == 1,
              reached);
    ASSERT_EQ(RuleWalk::Of(graph), search.Group());
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Focus, SameColourGreysTheOthersAndDeselectingRemovesAtOnce) {
  Build(FiveBlocks());
  const int A = Block(4), B = Block(5), C = Block(6), D = Block(7);
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  for (int k = 0; k < data->CntBlock(); ++k) views->SetColor(view, k, 0x00AA00);
  views->SetColor(view, A, 0x3366CC);
  views->SetColor(view, C, 0x3366CC);
  views->SetColor(view, D, 0xCC6633);
  controller->focus = 0x1;
  // No current block: the group is empty and every block is grey.
  EXPECT_FALSE(graph->CreateFocusGroup());
  auto fills = [&] {
    std::vector<std::pair<int, uint32_t>> v;  // {left, colour} of each bar
    for (const xvt::DrawCall& c : Redraw())
      if (c.kind == xvt::DrawCall::RECT && c.rect.height() == 16)
        v.push_back({c.rect.left, xvt::rgbOf(c.tools.brush.color)});
    return v;
  };
  for (const auto& f : fills()) EXPECT_EQ(f.second, 0xA0A0A0u);
  Select({A});
  graph->UpdateFocusGroup(0);
  EXPECT_EQ(FocusBlocks(), (std::set<int>{A, C}));
  for (const auto& f : fills()) {
    const bool inGroup = f.first == X(Begin(A)) || f.first == X(Begin(C));
    EXPECT_EQ(f.second, inGroup ? 0x3366CCu : 0xA0A0A0u) << f.first;
  }
  // Ctrl-clicking a second block adds its colour at the next rebuild.
  Select({D});
  graph->UpdateFocusGroup(0);
  EXPECT_EQ(FocusBlocks(), (std::set<int>{A, C, D}));
  // Deselecting takes its block entries out before any rebuild.
  graph->SelectBlock(false, true, D);
  EXPECT_FALSE(graph->IsBlockInFocusGroup(D));
  EXPECT_TRUE(graph->IsBlockInFocusGroup(C));
  EXPECT_FALSE(graph->RemoveInFocusGroup(B));

  // The extent and the totals over the blocks of the group.
  int32_t b = 0, e = 0, total = 0;
  ASSERT_TRUE(graph->GetFocusLimitDate(&b, &e, &total));
  EXPECT_EQ(b, Begin(A));
  EXPECT_EQ(e, End(C));
  EXPECT_EQ(total, (End(A) - Begin(A)) + (End(C) - Begin(C)));
  int l, t, r, bottom;
  ASSERT_TRUE(graph->GetFocusLayout(&l, &t, &r, &bottom));
  EXPECT_EQ(l, X(Begin(A)));
  EXPECT_EQ(r, X(End(C)));
  graph->DestroyFocusGroup_1();
  EXPECT_FALSE(graph->GetFocusLimitDate(&b, &e, &total));
  l = 77;
  EXPECT_FALSE(graph->GetFocusLayout(&l, &t, &r, &bottom));
  EXPECT_EQ(l, 77);
}

TEST_F(Focus, SameColourInEditModeGroupsBySequenceKey) {
  Build(FiveBlocks());
  controller->edit = 1;
  controller->focus = 0x1;
  // The chart's blocks carry no sequence key: they all share the default grey.
  Select({Block(4)});
  EXPECT_TRUE(graph->CreateFocusGroup());
  EXPECT_EQ(static_cast<int>(FocusBlocks().size()), data->CntBlock());
}

TEST_F(Focus, FocusLinksAreDrawnFoundAndStatsSumTheirGaps) {
  Build(FiveBlocks());
  const int A = Block(4), B = Block(5), C = Block(6);
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("chain", ".L01", 2);
  links->SetGroupColor(g, 0xFF0000);
  links->SetLink(A, B, 1, g, 0);
  links->SetLink(B, C, 1, g, 1);
  controller->focus = 0x2;
  Select({A});
  graph->UpdateFocusGroup(0);
  // Drawn in any mode (not editing here), in the group's colour.
  int red = 0;
  for (const xvt::DrawCall& c : Redraw())
    if (c.kind == xvt::DrawCall::LINE && xvt::rgbOf(c.tools.pen.color) == 0xFF0000) ++red;
  EXPECT_GE(red, 2);
  int grey = 0;
  for (const xvt::DrawCall& c : Record([](QGSGraph* gr) { gr->EraseFocusLinks(); })) {
    EXPECT_EQ(xvt::rgbOf(c.tools.pen.color), 0xA0A0A0u);
    ++grey;
  }
  EXPECT_GE(grey, 2);
  // Found at the middle of the link, not away from it.
  int x1, y1, x2, y2;
  ASSERT_TRUE(graph->FindLinkAttachement(&x1, &y1, &x2, &y2, B, C, 1));
  int fg = -1, fl = -1;
  EXPECT_TRUE(graph->FindXYFocusLink(&fg, &fl, (x1 + x2) / 2, (y1 + y2) / 2));
  EXPECT_EQ(fg, g);
  EXPECT_EQ(fl, 1);
  EXPECT_FALSE(graph->FindXYFocusLink(&fg, &fl, x1, y1 + 60));
  EXPECT_EQ(fg, -1);
  // A -> B: B begins a day after A ends; B -> C: a day again.
  int32_t b, e, duration, gap;
  ASSERT_TRUE(graph->GetFocusStats(data->GetDateMode(), &b, &e, &duration, &gap));
  EXPECT_EQ(b, Begin(A));
  EXPECT_EQ(e, End(C));
  EXPECT_EQ(gap, (Begin(B) - End(A)) + (Begin(C) - End(B)));
  EXPECT_EQ(duration, (End(A) - Begin(A)) + (End(B) - Begin(B)));
  // Clicking a focus link selects it.
  xvttest::press(win, (x1 + x2) / 2, (y1 + y2) / 2);
  xvttest::release(win, (x1 + x2) / 2, (y1 + y2) / 2);
  ASSERT_EQ(graph->CntCurrentLink(), 1);
  EXPECT_EQ(graph->GetCurrentLink(0), 1);
}

TEST_F(Focus, RebuildingRedrawsOnlyWhatChanged) {
  Build(FiveBlocks());
  const int A = Block(4), C = Block(6);
  QGSGanttView* views = data->GetGanttView();
  const int view = views->GetCurrentViewIndex();
  views->SetColor(view, A, 0x3366CC);
  views->SetColor(view, C, 0xCC6633);
  controller->focus = 0x1;
  Select({A});
  graph->UpdateFocusGroup(0);
  auto redrawn = [&] {
    std::set<int> bars;
    for (const xvt::DrawCall& c : Record([](QGSGraph* g) { g->UpdateFocusGroup(1); }))
      if (c.kind == xvt::DrawCall::RECT && c.rect.height() == 16) bars.insert(c.rect.left);
    return bars;
  };
  // A second current block: only it enters the group.
  Select({C});
  EXPECT_EQ(redrawn(), (std::set<int>{X(Begin(C))}));
  // Focus off: both leave it.
  controller->focus = 0;
  EXPECT_EQ(redrawn(), (std::set<int>{X(Begin(A)), X(Begin(C))}));
  EXPECT_EQ(graph->CntFocusGroup(), 0);
}

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

class Calendar : public Focus {
 protected:
  // Outside UTC, so that the days are the local standard time's.
  void SetUp() override { Start("JST-9"); }
};

TEST_F(Calendar, WeekendsAndMonthStarts) {
  Build(FiveBlocks());
  // Marks in local midnights: moment 1 is the origin's midnight, so a day's
  // midnight is the moment the walk starts from.
  auto M = [this](int64_t seconds) { return Moment(seconds); };
  struct Mark {
    int kind;
    int32_t begin, end;
  };
  struct Case {
    const char* what;
    int64_t from, to;
    std::vector<Mark> marks;
  };
  const int64_t d = kDay;
  // 2023.12.31 was a Sunday, 2024.01.06 a Saturday, 2024.02.01 a Thursday.
  const Case cases[] = {
      {"starts on a Sunday", -d + 7200, 8 * d,
       {{0, M(-d), M(0) - 1}, {1, M(0), M(0) + 1}, {0, M(5 * d), M(7 * d) - 1}}},
      {"Sunday after the first day", d + 3600, 8 * d, {{0, M(5 * d), M(7 * d) - 1}}},
      {"cut at the end", 2 * d, 5 * d + 7200, {{0, M(5 * d), M(5 * d + 7200)}}},
      {"month start", 29 * d, 33 * d + 1, {{1, M(31 * d), M(31 * d) + 1}, {0, M(33 * d), M(33 * d + 1)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(graph->CreateCalendar(M(c.from), M(c.to)));
    const std::vector<QGSCalendarMark>& got = graph->GetCalendarMarks();
    ASSERT_EQ(got.size(), c.marks.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.marks[i].kind) << i;
      EXPECT_EQ(got[i].begin, c.marks[i].begin) << i;
      EXPECT_EQ(got[i].end, c.marks[i].end) << i;
    }
  }
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(graph->CreateCalendar(Moment(3 * d), Moment(2 * d)));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "precondition=> prmBeginPeriod <= prmEndPeriod");
  EXPECT_TRUE(graph->DestroyCalendar());
  EXPECT_FALSE(graph->DestroyCalendar());
}

TEST_F(Calendar, DrawnByTheCalendarWordAndSnappedTo) {
  // 2024.01.27 (a Saturday) to 2024.02.06.
  Build({{{26 * kDay, 27 * kDay}, {35 * kDay, 36 * kDay}}}, 26);
  const int32_t saturday = Moment(26 * kDay), february = Moment(31 * kDay);
  struct Case {
    int word;
    bool weekends, months;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false},
                        Case{3, true, true}}) {
    SCOPED_TRACE(c.word);
    controller->calendar = c.word;
    bool weekend = false, month = false;
    for (const xvt::DrawCall& call : Redraw()) {
      if (call.kind == xvt::DrawCall::RECT && xvt::rgbOf(call.tools.brush.color) == 0xB0B0B0 &&
          call.rect.left == X(saturday) && call.rect.top == kTop)
        weekend = true;
      if (call.kind == xvt::DrawCall::LINE && xvt::rgbOf(call.tools.pen.color) == 0xFFFFFF &&
          call.from.x == X(february + 1) && call.to.x == call.from.x)
        month = true;
    }
    EXPECT_EQ(weekend, c.weekends);
    EXPECT_EQ(month, c.months);
  }
  // Snapping to the month start within ten pixels, only with its bit shown.
  controller->snap = 0x2;
  for (int word : {1, 2}) {
    controller->calendar = word;
    int x = X(february) + 6, y = kTop + 30;
    int32_t moment = 0;
    graph->FindSnapPosition(&x, &y, &moment);
    if (word == 1) {
      EXPECT_EQ(x, X(february));
      EXPECT_TRUE(moment == february || moment == february + 1);
    } else {
      EXPECT_EQ(x, X(february) + 6);
    }
  }
}

// Zoomed in after a weekend, the weekend leaves no mark at the window's left
// edge; one that reaches into the window is shaded from the edge.
TEST_F(Calendar, WeekendsOutsideTheDisplayWindowDrawNothing) {
  Build(FiveBlocks());
  controller->calendar = 2;
  struct Case {
    int64_t from, to;  // display window, seconds from 2024.01.01
    bool shaded;
  };
  for (const Case& c : {Case{7 * kDay, 9 * kDay, false}, Case{6 * kDay + 3600, 9 * kDay, true},
                        Case{kDay, 4 * kDay, false}}) {
    SCOPED_TRACE(c.from);
    graph->SetDisplayBeginDate(Moment(c.from));
    graph->SetDisplayEndDate(Moment(c.to));
    int shades = 0, lines = 0;
    for (const xvt::DrawCall& call : Redraw()) {
      if (call.kind == xvt::DrawCall::RECT && xvt::rgbOf(call.tools.brush.color) == 0xB0B0B0) {
        ++shades;
        EXPECT_EQ(call.rect.left, kLeft);
      }
      if (call.kind == xvt::DrawCall::LINE && xvt::rgbOf(call.tools.pen.color) == 0x808080) ++lines;
    }
    EXPECT_EQ(shades, c.shaded ? 1 : 0);
    EXPECT_EQ(lines, c.shaded ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------
// Date markers
// ---------------------------------------------------------------------------

TEST_F(Focus, MarkersAreKeptOncePerIdRowAndMoment) {
  Build(FiveBlocks());
  const int32_t m = Moment(3 * kDay);
  graph->AddDateMarker(7, 0, m, 0xFF0000, "FENCE", 0x000000, 1, 0);
  graph->AddDateMarker(7, 0, m, 0x00FF00, nullptr, 0x000000, 0, 0);
  EXPECT_EQ(graph->CntDateMarker(), 1);
  graph->AddDateMarker(7, 0, m + 3600, 0x00FF00, nullptr, 0x000000, 0, 0);
  graph->AddDateMarker(8, 1, m, 0x0000FF, "X", 0x000000, 0, 0);
  EXPECT_EQ(graph->CntDateMarker(), 3);
  EXPECT_EQ(graph->FndDateMarker_1(7), 0);
  EXPECT_EQ(graph->FndDateMarker_2(7, 0, m + 3600), 1);
  EXPECT_EQ(graph->FndDateMarker_2(7, 1, m), -1);
  EXPECT_TRUE(graph->GetDateMarkerEdit(0));
  EXPECT_FALSE(graph->GetDateMarkerEdit(1));
  EXPECT_EQ(graph->GetDateMarkerId(2), 8);
  // Hidden markers are found within five pixels.
  EXPECT_EQ(graph->FndXDateMarker(X(m) - kLeft + 4), 0);
  EXPECT_EQ(graph->FndXDateMarker(X(m) - kLeft + 40), -1);
  graph->DelDateMarker(7, 0, m, 1);
  EXPECT_EQ(graph->CntDateMarker(), 2);
  EXPECT_EQ(graph->GetDateMarkerDate(0), m + 3600);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(graph->GetDateMarkerId(5), 0);
  EXPECT_EQ(Reports().size(), 1u);
  graph->FreDateMarker();
  EXPECT_EQ(graph->CntDateMarker(), 0);
}

TEST_F(Focus, ShowingDrawsOnceAndOnlyInsideTheDisplayWindow) {
  Build(FiveBlocks());
  const int32_t m = Moment(3 * kDay);
  graph->AddDateMarker(-1001, 0, m, 0xFF0000, "AB", 0x000000, 1, 0);
  graph->AddDateMarker(5, 0, Moment(12 * kDay), 0x00FF00, "Z", 0x000000, 0, 0);
  auto show = [](QGSGraph* g) { g->ShowDateMarker_1(-1001, 1); };
  const std::vector<xvt::DrawCall> first = Record(show);
  ASSERT_FALSE(first.empty());
  bool line = false;
  for (const xvt::DrawCall& c : first) {
    if (c.kind == xvt::DrawCall::LINE && c.from.x == X(m) && c.from.y == kTop &&
        xvt::rgbOf(c.tools.pen.color) == 0xFF0000 && c.tools.pen.width == 2)
      line = true;
  }
  EXPECT_TRUE(line);
  int texts = 0;
  for (const xvt::DrawCall& c : first) texts += c.kind == xvt::DrawCall::TEXT;
  EXPECT_EQ(texts, 2);
  EXPECT_TRUE(Record(show).empty());
  EXPECT_TRUE(graph->GetDateMarkerShown(0));
  // Beyond the display window: shown, but nothing drawn, not even the label.
  EXPECT_TRUE(Record([](QGSGraph* g) { g->ShowDateMarker_1(5, 1); }).empty());
  EXPECT_TRUE(graph->GetDateMarkerShown(1));
  // The redraw's last layer draws the shown markers.
  const std::vector<xvt::DrawCall> all = Redraw();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().kind, xvt::DrawCall::TEXT);
}

TEST_F(Focus, HidingAndDeletingRestoreThePicture) {
  Build(FiveBlocks());
  controller->calendar = 3;
  const QImage before = Screen();
  const int32_t m = Moment(3 * kDay);
  graph->AddDateMarker(-1001, 2, m, 0xFF0000, "FENCE", 0x000000, 1, 1);
  const QImage shown = win->GetImage().copy();
  EXPECT_NE(shown, before);
  // The marker drawn at once looks as in a full redraw.
  EXPECT_EQ(Screen(), shown);
  graph->HideDateMarker_1(-1001, 1);
  EXPECT_EQ(win->GetImage(), before);
  graph->ShowDateMarker_2(-1001, 2, m, 1);
  EXPECT_EQ(win->GetImage(), shown);
  graph->DelDateMarker(-1001, 2, m, 1);
  EXPECT_EQ(win->GetImage(), before);
}

TEST_F(Focus, DraggingAnEditableMarkerMovesItAndLeavesNoTrace) {
  Build(FiveBlocks());
  controller->edit = 1;
  controller->fence = 1;
  const int32_t m = Moment(3 * kDay);
  graph->AddDateMarker(-1000, 0, Moment(6 * kDay), 0x0000FF, nullptr, 0, 0, 1);
  graph->AddDateMarker(-1001, 0, m, 0xFF0000, "FENCE", 0x000000, 1, 1);
  Screen();
  const int x = X(m), y = kTop + 60;
  xvttest::press(win, x + 2, y);
  EXPECT_EQ(graph->GetMouseMode(), QGS_MOUSE_MOVE_MARKER);
  EXPECT_FALSE(graph->GetDateMarkerShown(1));
  xvttest::move(win, x + 30, y + 5, Qt::LeftButton);
  xvttest::move(win, x + 60, y + 5, Qt::LeftButton);
  xvttest::release(win, x + 60, y + 5);
  EXPECT_EQ(graph->GetMouseMode(), QGS_MOUSE_IDLE);
  const int32_t dropped = QGSPixelToTime(kLeft, kLeft + 480, x + 60, graph->GetDisplayBeginDate(),
                                         graph->GetDisplayEndDate());
  EXPECT_EQ(graph->GetDateMarkerDate(1), dropped);
  EXPECT_TRUE(graph->GetDateMarkerShown(1));
  ASSERT_FALSE(controller->commands.empty());
  EXPECT_EQ(controller->commands.back(), (std::pair<long, int>{QGS_CMD_DATE_MARKER_DROPPED, 1}));
  // What the screen shows equals a fresh redraw: no sketch, no old marker.
  const QImage after = win->GetImage().copy();
  EXPECT_EQ(after, Screen());
  // A marker that may not be edited is not dragged.
  xvttest::press(win, X(Moment(6 * kDay)), y);
  EXPECT_NE(graph->GetMouseMode(), QGS_MOUSE_MOVE_MARKER);
  xvttest::release(win, X(Moment(6 * kDay)), y);
}

}  // namespace
