// The schedule analysis views on the demo chart: the label statistics
// against counts read from the chart file, compare values and the
// comparison view, the lateness increase, the constraint view and markers,
// the synchronisation view, and their refresh with the data display.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qgdtadel.h"
#include "qgdtalnk.h"
#include "qgdtaviw.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinfotest.h"
#include "qgsubpal.h"
#include "xvt/recorder.h"

namespace {

using qglibtest::Reports;
using qgsubinfotest::Access;

constexpr int32_t kGrey = 0x09A0A0A0;
constexpr int kPlanned = 2, kCalculated = 8;

class Analysis : public qgsubinfotest::ChartWindow {
 protected:
  void SetUp() override {
    ChartWindow::SetUp();
    OpenWithoutConnection();
    palette = ctl->GetColorPalette();
    views = data->GetGanttView();
    ASSERT_GT(palette->GetSteps(), 0);  // the scale tells early from late
  }

  // The block's compare value made v (end against the planned end).
  int Late(const std::string& code, int32_t seconds) {
    const int block = BlockIndex(QGSWORKBLOCK, code);
    EXPECT_GE(block, 0) << code;
    QGSGanttBlock* b = data->GetBlock(block);
    b->SetEndDate(kPlanned, b->GetEndDate(kCalculated) - seconds);
    return block;
  }

  QGSLabelRow RowOfLabel(int label) {
    QGSLabelList* list = ctl->GetLabelList();
    for (int r = 1; r < list->CntRow(); ++r)
      if (list->GetRow(r).labelIndex == label) return list->GetRow(r);
    return {0, -1};
  }

  QGSColorPalette* palette = nullptr;
  QGSGanttView* views = nullptr;
};

// ---- Label statistics ----

// Every label's counts and durations as the chart file gives them, the
// last line group (the paint booth) included, and the totals over all.
TEST_F(Analysis, StatisticsMatchTheChartFile) {
  const auto expected =
      qgsubinfotest::ReadDemoChart(std::filesystem::path(SKEDRA_DEMO_DIR) / "demo.gna");
  ASSERT_EQ(expected.size(), static_cast<size_t>(data->CntLabel()));
  int blocks = 0, later = 0, onTime = 0, earlier = 0;
  for (int i = 0; i < data->CntLabel(); ++i) {
    QGSGanttLabel* label = data->GetLabel(i);
    SCOPED_TRACE(label->GetCode());
    const auto it = expected.find(label->GetCode());
    ASSERT_NE(it, expected.end());
    const qgsubinfotest::FileLabel& want = it->second;
    EXPECT_GT(want.blocks, 0);
    EXPECT_EQ(label->GetBlockCount(), want.blocks);
    EXPECT_EQ(label->GetLaterCount(), want.later);
    EXPECT_EQ(label->GetOnTimeCount(), want.onTime);
    EXPECT_EQ(label->GetEarlierCount(), want.earlier);
    EXPECT_EQ(label->GetDuration(), want.duration);
    EXPECT_EQ(label->GetDownTime(), want.downTime);
    blocks += want.blocks;
    later += want.later;
    onTime += want.onTime;
    earlier += want.earlier;
  }
  EXPECT_EQ(blocks, 28);
  EXPECT_GT(later, 0);
  EXPECT_EQ(ctl->GetStatisticsTotal(0), earlier);
  EXPECT_EQ(ctl->GetStatisticsTotal(1), onTime);
  EXPECT_EQ(ctl->GetStatisticsTotal(2), later);
  EXPECT_EQ(ctl->GetStatisticsTotal(3), blocks);

  // The last row of the label list, as the planner sees it.
  QGSLabelList* list = ctl->GetLabelList();
  const QGSLabelRow last = list->GetRow(list->CntRow() - 1);
  const auto& paint = expected.at(data->GetLabel(last.labelIndex)->GetCode());
  EXPECT_EQ(QGSLabelList::CellText(data, last.labelIndex, 6), std::to_string(paint.blocks));
  EXPECT_EQ(QGSLabelList::CellText(data, last.labelIndex, 7).find("Second"), std::string::npos);
  EXPECT_GT(list->GetColumnWidth(6), 0);
  EXPECT_GT(list->GetColumnWidth(7), 0);

  // The same after a rebuild of the display.
  EXPECT_EQ(ctl->UpdateDataDisplay(), 1);
  EXPECT_EQ(ctl->GetStatisticsTotal(3), blocks);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// A group spread over several display lines is counted once, into its own
// label; lines that no label row covers are counted nowhere.
TEST_F(Analysis, MultiLineGroupsAndLinesWithoutALabel) {
  const int group = 0;
  QGSGanttConnection* g = data->GetConnection(group);
  std::vector<int> work;
  for (int c = 0; c < g->CntChild(); ++c)
    if (data->GetBlock(g->GetChild(c))->GetType() == QGSWORKBLOCK) work.push_back(g->GetChild(c));
  ASSERT_GE(work.size(), 3u);
  // Three work blocks at the same hours: three lines.
  const int32_t begin = data->GetBlock(work[0])->GetBeginDate(kCalculated);
  for (size_t i = 0; i < 3; ++i) {
    data->GetBlock(work[i])->SetBeginDate(kCalculated, begin);
    data->GetBlock(work[i])->SetEndDate(kCalculated, begin + 3600);
  }
  ASSERT_EQ(ctl->ResetDataDateMode(), 1);
  ctl->CreateDataDisplay(1);
  const int label = g->GetLabelIndex();
  ASSERT_GE(RowOfLabel(label).height / ctl->GetGraph()->GetLineHeight(), 3);
  EXPECT_EQ(data->GetLabel(label)->GetBlockCount(), static_cast<int>(work.size()));
  const int totalBefore = ctl->GetStatisticsTotal(3);

  // The label list covers the first group only: the other labels keep
  // what they had and nothing is written for the uncovered lines.
  std::vector<int> before;
  for (int i = 0; i < data->CntLabel(); ++i) before.push_back(data->GetLabel(i)->GetBlockCount());
  QGSLabelList* list = ctl->GetLabelList();
  const QGSLabelRow first = RowOfLabel(label);
  list->ResetRows(0);
  list->SetRow(1, first.labelIndex, first.height);
  for (int i = 0; i < data->CntLabel(); ++i) data->GetLabel(i)->SetBlockCount(-7);
  data->GetLabel(label)->SetBlockCount(0);
  ctl->ComputeLabelStatistics(0);
  EXPECT_EQ(data->GetLabel(label)->GetBlockCount(), static_cast<int>(work.size()));
  EXPECT_EQ(ctl->GetStatisticsTotal(3), static_cast<int>(work.size()));
  EXPECT_LT(ctl->GetStatisticsTotal(3), totalBefore);
  for (int i = 0; i < data->CntLabel(); ++i) {
    if (i != label) {
      EXPECT_EQ(data->GetLabel(i)->GetBlockCount(), -7) << i;
    }
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// ---- Compare values ----

TEST_F(Analysis, CompareValueByKind) {
  const int block = BlockIndex(QGSWORKBLOCK, "123:10");
  QGSGanttBlock* b = data->GetBlock(block);
  const int32_t begin = b->GetBeginDate(kCalculated);
  b->SetEndDate(kCalculated, begin + 3 * 3600);           // 3 hours
  b->SetBeginDate(kPlanned, begin - 1800);                // began half an hour earlier
  b->SetEndDate(kPlanned, begin - 1800 + 2 * 3600);       // for 2 hours
  ctl->SetCompareDateMode(1);                             // against the planned dates
  struct Case {
    int kind;
    int32_t value;
  };
  const Case cases[] = {{0, 1800}, {1, 3 * 3600 - (2 * 3600 - 1800)}, {2, 3600}};
  for (const Case& c : cases) {
    ctl->SetCompareKind(c.kind);
    EXPECT_EQ(ctl->GetCompareValue(block), c.value) << c.kind;
  }
  // No reference begin: no value.
  b->SetBeginDate(kPlanned, 0);
  ctl->SetCompareKind(0);
  EXPECT_EQ(ctl->GetCompareValue(block), 0);
  // Against the due dates, which the demo chart does not carry.
  ctl->SetCompareDateMode(0);
  ctl->SetCompareKind(1);
  EXPECT_EQ(ctl->GetCompareValue(block), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
  // A custom view gives its own value.
  ASSERT_GE(views->CntView(), 4);
  views->SetCurrentViewIndex(3);
  if (views->CntEntry(3) > block) {
    EXPECT_EQ(ctl->GetCompareValue(block), views->GetValue(3, block));
  }
  views->SetCurrentViewIndex(0);
  // A kind the settings cannot hold is a contract failure and gives 0.
  ctl->SetCompareKind(5);
  ctl->SetCompareDateMode(1);
  EXPECT_EQ(ctl->GetCompareValue(block), 0);
  ASSERT_FALSE(Reports().empty());
  EXPECT_NE(Reports().front().find("Default assertion failed!"), std::string::npos);
}

// The comparison view: each block's value and colour, grey for the values
// that the options leave out.
TEST_F(Analysis, ComparisonViewColoursAndGreys) {
  const int later = Late("125:30", 7200);
  const int earlier = Late("123:10", -3600);
  const int onTime = Late("124:10", 0);
  Access::CompareOn(ctl) = 1;
  views->SetCurrentViewIndex(1);
  struct Case {
    int options;
    bool laterGrey, earlierGrey;
  };
  const Case cases[] = {{3, false, false}, {1, true, false}, {2, false, true}, {0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ctl->SetCompareOptions(c.options);
    ASSERT_EQ(ctl->UpdateCompareView(), 1);
    EXPECT_EQ(views->GetValue(1, later), 7200);
    EXPECT_EQ(views->GetValue(1, earlier), -3600);
    EXPECT_EQ(views->GetValue(1, onTime), 0);
    EXPECT_EQ(data->GetViewColor(later), c.laterGrey ? kGrey : palette->GetDurationColor_1(7200));
    EXPECT_EQ(data->GetViewColor(earlier),
              c.earlierGrey ? kGrey : palette->GetDurationColor_1(-3600));
    EXPECT_EQ(data->GetViewColor(onTime), palette->GetDurationColor_1(0));
  }
  EXPECT_NE(palette->GetDurationColor_1(7200), kGrey);
  // Off, or another view current: nothing computed.
  Access::CompareOn(ctl) = 0;
  EXPECT_EQ(ctl->UpdateCompareView(), 0);
  Access::CompareOn(ctl) = 1;
  views->SetCurrentViewIndex(2);
  EXPECT_EQ(ctl->UpdateCompareView(), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The palette's value follows the first selected block.
TEST_F(Analysis, LatenessOfTheSelection) {
  const int later = Late("125:30", 7200);
  Select(later);
  EXPECT_EQ(palette->GetCurrentValue(), 7200);
  EXPECT_EQ(palette->GetCurrentValid(), 1);
  // In the lateness-increase mode the comparison view's value counts.
  views->SetValue(1, later, 123);
  ctl->SetCompareOptions(7);
  ctl->UpdateLateness();
  EXPECT_EQ(palette->GetCurrentValue(), 123);
  Deselect();
  EXPECT_EQ(palette->GetCurrentValid(), 0);
}

// ---- Lateness increase ----

TEST_F(Analysis, LatenessIncreaseOverLinks) {
  QGSGanttLink* links = data->GetGanttLink();
  for (int g = 0; g < links->CntGroup(); ++g) links->SetGroupDataType(g, -1);
  // 123:30 has no constraint of its own: its predecessors are its links.
  const int block = Late("123:30", 0);
  ASSERT_EQ(ctl->GetChildConstraintType(block), 0);
  const int p1 = Late("123:20", 0), p2 = Late("124:20", 0);
  // A group of a kind read from a link file that no view knows takes no part.
  const int odd = links->AddGroup("Odd", ".L09", 2);
  links->SetGroupDataType(odd, 9);
  links->SetLink(p1, block, 1, odd, 0);
  const int group = links->AddGroup("Steps", ".L08", 2);
  links->SetGroupDataType(group, 4);
  links->SetLink(p1, block, 1, group, 0);
  links->SetLink(block, p2, -1, group, 1);
  struct Case {
    int32_t block, p1, p2;
    int32_t increase;
  };
  const Case cases[] = {
      {1800, 1200, 600, 1200},      // later than both: the larger increase
      {-1800, -1200, -600, -1200},  // earlier than both: the larger decrease
      {1800, 2400, 3000, 0},        // less late than its predecessors
      {0, 600, 0, 0},               // on time
  };
  for (const Case& c : cases) {
    Late("123:30", c.block);
    Late("123:20", c.p1);
    Late("124:20", c.p2);
    EXPECT_EQ(ctl->GetLatenessIncrease(block), c.increase) << c.block;
  }
  EXPECT_EQ(ctl->GetLatenessIncrease(-1), 0);

  // The comparison view in the lateness-increase mode: the increase, and
  // grey for a block whose lateness does not grow.
  Late("123:30", 1800);
  Late("123:20", 1200);
  Late("124:20", 600);
  Access::CompareOn(ctl) = 1;
  views->SetCurrentViewIndex(1);
  ctl->SetCompareOptions(7);
  ASSERT_EQ(ctl->UpdateCompareView(), 1);
  EXPECT_EQ(views->GetValue(1, block), 1200);
  EXPECT_EQ(data->GetViewColor(block), palette->GetDurationColor_1(1200));
  EXPECT_EQ(views->GetValue(1, p1), ctl->GetLatenessIncrease(p1));
  if (views->GetValue(1, p1) == 0) {
    EXPECT_EQ(data->GetViewColor(p1), kGrey);
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// A resource constraint compares with the block just before in the chart's
// block order, whatever its line.
TEST_F(Analysis, LatenessIncreaseUnderAResourceConstraint) {
  QGSGanttDelay* delay = data->GetGanttDelay();
  ASSERT_NE(delay, nullptr);
  // A work block after a work block, given a machine constraint (type 1:
  // the chart's own constraints are waits).
  int block = -1;
  for (int i = 1; i < data->CntBlock() && block < 0; ++i) {
    if (ctl->GetChildConstraintType(i) == 0 && data->GetBlock(i)->GetType() == QGSWORKBLOCK &&
        data->GetBlock(i - 1)->GetType() == QGSWORKBLOCK)
      block = i;
  }
  ASSERT_GE(block, 1);
  delay->AddDelay(block, data->GetBlock(block)->GetId(), 1,
                  data->GetBlock(block)->GetBeginDate(kCalculated) - 600, 1);
  ASSERT_EQ(ctl->GetChildConstraintType(block), 1);
  QGSGanttBlock* b = data->GetBlock(block);
  QGSGanttBlock* p = data->GetBlock(block - 1);
  b->SetEndDate(kPlanned, b->GetEndDate(kCalculated) - 5000);
  p->SetEndDate(kPlanned, p->GetEndDate(kCalculated) - 2000);
  EXPECT_EQ(ctl->GetLatenessIncrease(block), 3000);
  int32_t v = -1;
  EXPECT_EQ(ctl->IsIncrease(block - 1, block, &v), 1);
  EXPECT_EQ(v, 3000);
  EXPECT_EQ(ctl->IsIncrease(block, block - 1, &v), 0);
  EXPECT_EQ(v, 0);
}

// ---- Constraints ----

TEST_F(Analysis, ConstraintTypeByChoice) {
  QGSGanttDelay* delay = data->GetGanttDelay();
  const int block = BlockIndex(QGSWORKBLOCK, "123:30");
  const int id = data->GetBlock(block)->GetId();
  EXPECT_EQ(ctl->GetChildConstraintType(block), 0);  // none yet
  const int32_t b = data->GetBlock(block)->GetBeginDate(kCalculated);
  delay->AddDelay(block, id, 4, b - 7200, 3);
  delay->AddDelay(block, id, 7, b - 600, 3);
  delay->AddDelay(block, id, 6, b - 300, 3);
  const int entry = delay->GetDelayBlockIndex(block, id);
  ASSERT_GE(entry, 0);
  for (int choice = 0; choice < 3; ++choice) {
    int i = 0, t = 0;
    HVMoment m = 0;
    const int position = choice == 0   ? delay->GetDelayFirst(entry, &i, &t, &m)
                         : choice == 1 ? delay->GetDelayLast(entry, &i, &t, &m)
                                       : delay->GetDelayMax(entry, &i, &t, &m);
    ASSERT_GE(position, 0);
    ctl->SetConstraintMode(choice);
    EXPECT_EQ(ctl->GetChildConstraintType(block), t) << choice;
  }
  // The three choices do not all agree on this block.
  std::vector<int> types;
  for (int choice = 0; choice < 3; ++choice) {
    ctl->SetConstraintMode(choice);
    types.push_back(ctl->GetChildConstraintType(block));
  }
  EXPECT_NE(std::count(types.begin(), types.end(), types[0]), 3);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The constraint view: the constraint colour, grey for blocks without a
// constraint and for the values the options leave out.
TEST_F(Analysis, ConstraintViewGreys) {
  // Three blocks that carry a constraint, made late, early and on time.
  std::vector<int> constrained;
  for (int i = 0; i < data->CntBlock() && constrained.size() < 3; ++i)
    if (data->GetBlock(i)->GetType() == QGSWORKBLOCK && ctl->GetChildConstraintType(i) != 0)
      constrained.push_back(i);
  ASSERT_EQ(constrained.size(), 3u);
  const int32_t values[3] = {7200, -7200, 0};
  for (int k = 0; k < 3; ++k) {
    QGSGanttBlock* b = data->GetBlock(constrained[static_cast<size_t>(k)]);
    b->SetEndDate(kPlanned, b->GetEndDate(kCalculated) - values[k]);
  }
  const int free = BlockIndex(QGSWORKBLOCK, "123:30");
  views->SetCurrentViewIndex(2);
  struct Case {
    int options;
    bool grey[3];  // late, early, on time
  };
  const Case cases[] = {{3, {false, false, false}},
                        {2, {false, true, true}},
                        {1, {true, false, true}},
                        {0, {true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ctl->SetCompareOptions(c.options);
    ASSERT_EQ(ctl->UpdateDelayView(), 1);
    for (int k = 0; k < 3; ++k) {
      const int block = constrained[static_cast<size_t>(k)];
      const int type = ctl->GetChildConstraintType(block);
      EXPECT_EQ(views->GetValue(2, block), type);
      EXPECT_EQ(data->GetViewColor(block), c.grey[k] ? kGrey : QGSGetColor(type, -2)) << k;
    }
    EXPECT_EQ(views->GetValue(2, free), 0);
    EXPECT_EQ(data->GetViewColor(free), kGrey);
  }
  views->SetCurrentViewIndex(1);
  EXPECT_EQ(ctl->UpdateDelayView(), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The constraints of a selected block as date markers, with the legend's
// texts when asked for; removed when the block leaves the selection.
TEST_F(Analysis, ConstraintMarkers) {
  QGSGanttDelay* delay = data->GetGanttDelay();
  const int block = BlockIndex(QGSWORKBLOCK, "123:30");
  const int id = data->GetBlock(block)->GetId();
  const int32_t b = data->GetBlock(block)->GetBeginDate(kCalculated);
  delay->AddDelay(block, id, 12, b - 3600, 2);
  delay->AddDelay(block, id, 2, b - 7200, 2);
  QGSGraph* graph = ctl->GetGraph();

  // Markers off: nothing.
  Select(block);
  EXPECT_EQ(graph->CntDateMarker(), 0);
  Deselect();

  // Markers without the legend: two markers, no texts.
  Access::ConstraintOptions(ctl) = 1;
  Select(block);
  ASSERT_EQ(graph->CntDateMarker(), 2);
  const int transfer = graph->FndDateMarker_2(block, 12, b - 3600);
  ASSERT_GE(transfer, 0);
  EXPECT_TRUE(graph->GetDateMarkerShown(transfer));
  EXPECT_FALSE(graph->GetDateMarkerEdit(transfer));
  auto texts = [&] {
    xvt::RecordingDevice rec(win->GetClientRect().ToXvt());
    QGSSetDrawWindow(&rec);
    graph->DrawDateMarker();
    QGSSetDrawWindow(nullptr);
    std::string all;
    for (const auto& c : rec.calls)
      if (c.kind == xvt::DrawCall::TEXT) all += c.text;
    return all;
  };
  EXPECT_EQ(texts(), "");
  Deselect();
  EXPECT_EQ(graph->CntDateMarker(), 0);

  // With the legend: the type's texts, the transfer time a fixed one.
  Access::ConstraintOptions(ctl) = 3;
  Select(block);
  ASSERT_EQ(graph->CntDateMarker(), 2);
  const std::string shown = texts();
  EXPECT_NE(shown.find("TRANSFER TIME"), std::string::npos) << shown;
  EXPECT_NE(shown.find("EMPLOYEE"), std::string::npos) << shown;
  Deselect();

  // A type the constraint settings do not show makes a hidden marker.
  delay->SetValidType(12, 0);
  Select(block);
  ASSERT_EQ(graph->CntDateMarker(), 2);
  EXPECT_FALSE(graph->GetDateMarkerShown(graph->FndDateMarker_2(block, 12, b - 3600)));
  EXPECT_TRUE(graph->GetDateMarkerShown(graph->FndDateMarker_2(block, 2, b - 7200)));
  Deselect();
  EXPECT_EQ(graph->CntDateMarker(), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The plant demo's constraints carry the types the viewer names for them:
// 6 "WAIT" (the order's release) and 7 "RAW MATERIAL" (the castings), never
// a machine, employee or tool.
TEST_F(Analysis, PlantDemoConstraintsNameTheirKinds) {
  Close();
  for (const auto& e : std::filesystem::directory_iterator(SKEDRA_DEMO_DIR))
    if (e.path().filename().string().rfind("plant.", 0) == 0 && e.path().extension() != ".py")
      std::filesystem::copy_file(e.path(), folder / "charts" / e.path().filename());
  std::ofstream(folder / "script") << "GetZelvoInfo 1||planner||planner\nGanttAccess 1\n"
                                   << "GetLanguageList English|ENU\n";
  doc = Start({"/Open:plant.gna"});
  ASSERT_NE(doc, nullptr);
  win = doc->GetChartWindow();
  ctl = doc->GetController();
  data = doc->GetGanttData();
  ASSERT_NE(ctl, nullptr);
  QGSGanttDelay* delay = data->GetGanttDelay();
  ASSERT_NE(delay, nullptr);
  std::map<int, int> types;  // type: blocks that have it
  int pumpHousing = -1;       // a block with both kinds
  for (int b = 0; b < data->CntBlock(); ++b) {
    const int entry = delay->GetDelayBlockIndex(b, data->GetBlock(b)->GetId());
    if (entry < 0) continue;
    std::set<int> own;
    for (int i = 0; i < delay->CntDelay_1(entry); ++i) own.insert(delay->GetDelayType(entry, i));
    for (int t : own) ++types[t];
    if (own.size() == 2 && pumpHousing < 0) pumpHousing = b;
  }
  EXPECT_EQ(2u, types.size());
  EXPECT_GT(types[6], 0);
  EXPECT_GT(types[7], 0);
  ASSERT_GE(pumpHousing, 0);
  // Selected with the legend on, the block shows both as markers.
  ctl->SetConstraintOptions(3);
  Select(pumpHousing);
  EXPECT_EQ(ctl->GetGraph()->CntDateMarker(), 2);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(Analysis, ConstraintControls) {
  QGSCtrlBar* bar = ctl->GetCtrlBar();
  auto state = [&](int command) {
    const QGSCtrl* c = bar->GetCtrl(bar->FndCtrl(command));
    return std::make_pair(c->checked, c->enabled);
  };
  Access::ConstraintKind(ctl) = 2;
  Access::ConstraintOptions(ctl) = 2;
  ctl->UpdateDelayMenu(0);
  EXPECT_EQ(state(11304), std::make_pair(0, 1));
  EXPECT_EQ(state(11305), std::make_pair(0, 1));
  EXPECT_EQ(state(11306), std::make_pair(1, 1));
  EXPECT_EQ(state(11302).first, 0);
  EXPECT_EQ(state(11303).first, 1);
  Access::ConstraintKind(ctl) = 0;
  Access::ConstraintOptions(ctl) = 1;
  ctl->UpdateDelayMenu(1);
  EXPECT_EQ(state(11304), std::make_pair(1, 0));
  EXPECT_EQ(state(11306), std::make_pair(0, 0));
  EXPECT_EQ(state(11302).first, 1);
  EXPECT_EQ(state(11303).first, 0);
}

// ---- Synchronisation ----

TEST_F(Analysis, SynchronisationView) {
  views->SetCurrentViewIndex(1);
  EXPECT_EQ(ctl->UpdateSynchView(), 0);  // off
  // Precedence links of one step each: the linked blocks' total duration.
  QGSGanttLink* links = data->GetGanttLink();
  for (int g = 0; g < links->CntGroup(); ++g) links->SetIsSelected(0, g);
  const int a = BlockIndex(QGSWORKBLOCK, "123:10"), b = BlockIndex(QGSWORKBLOCK, "123:20");
  const int group = links->AddGroup("Steps", ".L08", 1);
  links->SetGroupDataType(group, 4);
  links->SetLink(a, b, 1, group, 0);
  links->SetIsSelected(1, group);
  // b begins an hour after a ends.
  QGSGanttBlock* first = data->GetBlock(a);
  QGSGanttBlock* second = data->GetBlock(b);
  const int32_t length = first->GetEndDate(kCalculated) - first->GetBeginDate(kCalculated);
  const int32_t secondLength = second->GetEndDate(kCalculated) - second->GetBeginDate(kCalculated);
  second->SetBeginDate(kCalculated, first->GetEndDate(kCalculated) + 3600);
  second->SetEndDate(kCalculated, first->GetEndDate(kCalculated) + 3600 + secondLength);
  // Jobs: the duration of the linked predecessors; wait: the gaps.
  Access::Synchronisation(ctl) = 1;
  ASSERT_EQ(ctl->UpdateSynchView(), 1);
  EXPECT_EQ(views->GetValue(1, b), length);
  EXPECT_EQ(data->GetViewColor(b), palette->GetDurationColor_1(length));
  EXPECT_EQ(ctl->GetGraph()->CntFocusGroup(), 0);
  Access::Synchronisation(ctl) = 2;
  ASSERT_EQ(ctl->UpdateSynchView(), 1);
  EXPECT_EQ(views->GetValue(1, b), 3600);
  // Mode 4: every work block 0.
  Access::Synchronisation(ctl) = 4;
  ASSERT_EQ(ctl->UpdateSynchView(), 1);
  EXPECT_EQ(views->GetValue(1, b), 0);
  // The palette's value is the view's.
  views->SetValue(1, b, 4321);
  Select(b);
  EXPECT_EQ(palette->GetCurrentValue(), 4321);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// ---- Refresh with the data display ----

TEST_F(Analysis, DataDisplayRecomputesTheViewsAndStatistics) {
  const int later = Late("125:30", 7200);
  const int earlier = Late("123:10", -3600);
  Access::CompareOn(ctl) = 1;
  views->SetCurrentViewIndex(1);
  EXPECT_EQ(ctl->UpdateDataDisplay(), 1);
  EXPECT_EQ(views->GetValue(1, later), 7200);
  EXPECT_EQ(views->GetValue(1, earlier), -3600);
  EXPECT_EQ(ctl->GetStatisticsTotal(0), 1);
  // A change of the palette's scale recomputes the views and the
  // statistics without a new display.
  Late("123:10", 0);
  ctl->DoCommand(QGS_CMD_LEGEND_CHANGED, CommandData(static_cast<void*>(nullptr)));
  EXPECT_EQ(views->GetValue(1, earlier), 0);
  EXPECT_EQ(ctl->GetStatisticsTotal(0), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

}  // namespace
