// Drawing rules of the chart canvas and its time scale, each held by a table
// of small charts: the zoom band's arrows, the focus statistics' gaps and
// the search along arrows written at a link's begin, the weekend line and
// the date markers' labels, and the scale's tick spacing and right edge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgsubscl.h"
#include "qgsubtest.h"
#include "qgwintest.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

using qglibtest::Reports;
using qgwintest::CanvasHost;

constexpr int kLeft = 20, kTop = 10;
constexpr int kDay = 86400;

// A canvas 480 pixels wide over ten days from Monday 2024.01.01 (UTC), with
// room for eight lines.
class Rules : public qgwintest::WindowTest {
 protected:
  void SetUp() override {
    qglibtest::StartChecks("UTC");
    OpenWindow(700, 600);
    xvttest::processEvents();
    folder = std::filesystem::temp_directory_path() / ("skedra_rules_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    CloseWindow();
    data.reset();
    QGSSetLanguage("ENU");
    hvsetfat(nullptr);
    std::filesystem::remove_all(folder);
  }

  static int32_t Moment(int64_t seconds) {
    struct tm tmv {};
    tmv.tm_year = 124;
    tmv.tm_mday = 1 + static_cast<int>(seconds / kDay);
    tmv.tm_hour = static_cast<int>(seconds / 3600 % 24);
    tmv.tm_min = static_cast<int>(seconds / 60 % 60);
    tmv.tm_isdst = 0;
    return hvtmmmt(&tmv);
  }
  static std::string Date(int64_t seconds) {
    time_t t = static_cast<time_t>(1704067200 + seconds);
    struct tm tmv {};
    gmtime_r(&t, &tmv);
    char text[32];
    strftime(text, sizeof text, "%Y.%m.%d %H:%M", &tmv);
    return text;
  }

  // The chart of the lines; block ids count from 1 in order.
  void Build(const std::vector<qgwintest::ChartLine>& lines) {
    const std::string path = (folder / "chart.gna").string();
    std::ofstream(path) << qgwintest::ChartText(lines, [](int64_t s) { return Date(s); });
    data = std::make_unique<QGSGanttData>();
    ASSERT_EQ(data->Load(path.c_str()), 1);
    controller = new CanvasHost(win, CRect(0, 0, 600, 500));
    controller->data = data.get();
    graph = new QGSGraph(controller, CRect(kLeft, kTop, kLeft + 480, kTop + 22 * 8 + 16),
                         Moment(0), Moment(10 * kDay), Moment(0), Moment(10 * kDay));
    graph->IniRowData(10);
    for (int i = 0; i < data->CntConnection(); ++i) {
      QGSGanttConnection* c = data->GetConnection(i);
      if (c->CntChild() == 0) graph->SetRowData(i, -1);
      for (int j = 0; j < c->CntChild(); ++j) graph->SetRowData(i, c->GetChild(j));
    }
    graph->SetFirstLine(0);
    graph->SetLastLine(data->CntConnection() - 1);
    graph->SetTopLine(0);
    graph->Size(graph->GetFrame());
  }
  // One block a line, so that block i has id i + 1 and sits on line i.
  void BuildBlocks(const std::vector<std::pair<int64_t, int64_t>>& blocks) {
    std::vector<qgwintest::ChartLine> lines = {{{0, 3600}, {10 * kDay - 3600, 10 * kDay}}};
    for (const auto& b : blocks) lines.push_back({b});
    Build(lines);
  }
  int Block(int id) const { return data->FindBlockIndex(id); }
  int32_t Begin(int block) const { return data->GetBlock(block)->GetBeginDate(data->GetDateMode()); }
  int32_t End(int block) const { return data->GetBlock(block)->GetEndDate(data->GetDateMode()); }
  // The drawing area: left, top, right and bottom pixels inside it.
  int L() const { return static_cast<int>(graph->GetDisplayRect().Left()); }
  int T() const { return static_cast<int>(graph->GetDisplayRect().Top()); }
  int R() const { return static_cast<int>(graph->GetDisplayRect().Right()) - 1; }
  int B() const { return static_cast<int>(graph->GetDisplayRect().Bottom()) - 1; }
  int X(int32_t moment) const {
    return L() + QGSTimeToPixel(graph->GetDisplayBeginDate(), graph->GetDisplayEndDate(), moment,
                                R() - L() + 1);
  }
  std::vector<xvt::DrawCall> Redraw() {
    return Record([this] { graph->Draw(graph->GetFrame()); });
  }
  std::set<int> FocusBlocks() const {
    std::set<int> s;
    for (int i = 0; i < graph->CntFocusGroup(); ++i)
      if (graph->GetFocusEntry(i).kind == 0) s.insert(graph->GetFocusEntry(i).third);
    return s;
  }

  std::filesystem::path folder;
  std::unique_ptr<QGSGanttData> data;
  CanvasHost* controller = nullptr;
  QGSGraph* graph = nullptr;
};

// ---------------------------------------------------------------------------
// The zoom band
// ---------------------------------------------------------------------------

struct SketchLine {
  int x1, y1, x2, y2;
  bool arrowBegin, arrowEnd;
  friend bool operator<(const SketchLine& a, const SketchLine& b) {
    return std::tie(a.x1, a.y1, a.x2, a.y2, a.arrowBegin, a.arrowEnd) <
           std::tie(b.x1, b.y1, b.x2, b.y2, b.arrowBegin, b.arrowEnd);
  }
  friend bool operator==(const SketchLine&, const SketchLine&) = default;
  friend std::ostream& operator<<(std::ostream& o, const SketchLine& l) {
    return o << "(" << l.x1 << "," << l.y1 << ")-(" << l.x2 << "," << l.y2 << ")"
             << (l.arrowBegin ? " <" : "") << (l.arrowEnd ? " >" : "");
  }
};

// The green lines of a recording, each drawn in an inverting mode, with
// the end points the primitive was given (the toolkit's line leaves out its
// last point, so the primitive hands it one pixel more).
std::multiset<SketchLine> Sketch(const std::vector<xvt::DrawCall>& calls) {
  std::multiset<SketchLine> lines;
  auto back = [](int from, int to) { return to - (to > from) + (to < from); };
  for (const xvt::DrawCall& c : calls) {
    if (c.kind != xvt::DrawCall::LINE || xvt::rgbOf(c.tools.pen.color) != 0x00FF00) continue;
    EXPECT_EQ(c.tools.mode, 6);
    lines.insert({c.from.x, c.from.y, back(c.from.x, c.to.x), back(c.from.y, c.to.y), c.arrowBegin,
                  c.arrowEnd});
  }
  return lines;
}

// The band spans the area's height at both its edges; a live band points
// from the area's edges inwards at its bottom, a cancelled one spans its
// width with an arrow at each end. Its bottom stops at the area's bottom.
TEST_F(Rules, TheZoomBandsArrows) {
  Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}}, {{kDay, 2 * kDay}}, {{3 * kDay, 4 * kDay}}});
  struct Case {
    const char* what;
    int pressX, pressY, toX, toY;  // offsets in the area
    int left, right, bottom;       // the band as the sketch shows it, offsets in the area
  };
  const Case cases[] = {
      {"right and down", 100, 30, 160, 70, 100, 160, 70},
      {"left and up", 200, 90, 120, 40, 120, 200, 90},
      {"below the area", 50, 20, 90, 400, -1, -1, -1},
      {"straight down", 300, 10, 300, 60, 300, 300, 60},
  };
  const int zooms = graph->CntZoom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int x1 = L() + (c.left < 0 ? c.pressX : c.left);
    const int x2 = L() + (c.right < 0 ? c.toX : c.right);
    const int h = c.bottom < 0 ? B() : T() + c.bottom;
    xvttest::press(win, L() + c.pressX, T() + c.pressY);
    const std::multiset<SketchLine> live = Sketch(Record(
        [&] { xvttest::move(win, L() + c.toX, T() + c.toY, Qt::LeftButton); }));
    ASSERT_EQ(graph->GetMouseMode(), QGS_MOUSE_BAND);
    std::multiset<SketchLine> edges = {{x1, T(), x1, B(), false, false}};
    if (x2 != x1) edges.insert({x2, T(), x2, B(), false, false});
    std::multiset<SketchLine> expected = edges;
    expected.insert({L(), h, x1, h, true, false});
    expected.insert({R(), h, x2, h, true, false});
    EXPECT_EQ(live, expected);

    // A right press cancels the band: the live sketch is erased (drawn once
    // more) and the cancelled one drawn.
    const std::multiset<SketchLine> toggled = Sketch(Record(
        [&] { xvttest::press(win, L() + c.toX, T() + c.toY, Qt::RightButton); }));
    ASSERT_EQ(graph->GetMouseMode(), QGS_MOUSE_CANCELLED_BAND);
    std::multiset<SketchLine> cancelled = edges;
    cancelled.insert({x1, h, x2, h, true, true});
    std::multiset<SketchLine> both = expected;
    both.insert(cancelled.begin(), cancelled.end());
    EXPECT_EQ(toggled, both);
    xvttest::release(win, L() + c.toX, T() + c.toY);
    ASSERT_EQ(graph->GetMouseMode(), 0);
  }
  EXPECT_EQ(graph->CntZoom(), zooms);
  EXPECT_TRUE(Reports().empty());
}

// ---------------------------------------------------------------------------
// Focus groups
// ---------------------------------------------------------------------------

// One link from A to B: the gap is how long B begins after A ends, or, when
// B begins before A ends, how far their begins lie apart; the from block's
// duration counts only for a link with a gap.
TEST_F(Rules, FocusStatisticsMeasureTheGapOfEachLink) {
  struct Case {
    const char* what;
    int64_t fromBegin, fromEnd, toBegin, toEnd;  // hours from 2024.01.02 00:00
    int64_t gap, duration;                       // hours
  };
  const Case cases[] = {
      {"after", 0, 10, 14, 20, 4, 10},
      {"touching", 0, 10, 10, 20, 0, 0},
      {"overlapping", 0, 10, 6, 20, 6, 10},
      {"to block first", 8, 10, 2, 4, 6, 2},
      {"same begin", 4, 10, 4, 6, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t h = 3600, d = kDay;
    BuildBlocks({{d + c.fromBegin * h, d + c.fromEnd * h}, {d + c.toBegin * h, d + c.toEnd * h}});
    const int A = Block(3), B = Block(4);
    QGSGanttLink* links = data->GetGanttLink();
    const int g = links->AddGroup("chain", ".L01", 1);
    links->SetLink(A, B, 1, g, 0);
    controller->focus = 0x2;
    graph->SelectBlock(false, true, A);
    graph->UpdateFocusGroup(0);
    ASSERT_EQ(FocusBlocks(), (std::set<int>{A, B}));
    int32_t begin = 0, end = 0, duration = -1, gap = -1;
    ASSERT_TRUE(graph->GetFocusStats(data->GetDateMode(), &begin, &end, &duration, &gap));
    EXPECT_EQ(begin, std::min(Begin(A), Begin(B)));
    EXPECT_EQ(end, std::max(End(A), End(B)));
    EXPECT_EQ(gap, c.gap * h);
    EXPECT_EQ(duration, c.duration * h);
    CloseWindow();
    data.reset();
    OpenWindow(700, 600);
  }
  // Two links, one with a gap and one without: their gaps add up, and only
  // the first one's from block counts.
  BuildBlocks({{kDay, kDay + 7200}, {kDay + 3 * 3600, kDay + 5 * 3600}, {kDay + 5 * 3600, 2 * kDay}});
  const int A = Block(3), B = Block(4), C = Block(5);
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("chain", ".L01", 2);
  links->SetLink(A, B, 1, g, 0);
  links->SetLink(B, C, 1, g, 1);
  controller->focus = 0x2;
  graph->SelectBlock(false, true, A);
  graph->UpdateFocusGroup(0);
  int32_t begin = 0, end = 0, duration = -1, gap = -1;
  ASSERT_TRUE(graph->GetFocusStats(data->GetDateMode(), &begin, &end, &duration, &gap));
  EXPECT_EQ(gap, 3600);
  EXPECT_EQ(duration, 7200);
  EXPECT_TRUE(Reports().empty());
}

// Links written with their arrow at the begin (-1) point from their to
// block to their from block, mixed with links whose arrow stands at the end.
TEST_F(Rules, TheSameLinksTreeFollowsArrowsAtEitherEnd) {
  BuildBlocks({{kDay, 2 * kDay}, {3 * kDay, 4 * kDay}, {5 * kDay, 6 * kDay}});
  const int A = Block(3), B = Block(4), C = Block(5);
  struct Link {
    int from, to, arrow;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;
    int start;
    std::set<int> tree;
  };
  const Case cases[] = {
      // A -> B written backwards, then B -> C.
      {"begin then end, from the head", {{B, A, -1}, {B, C, 1}}, A, {A, B, C}},
      {"begin then end, from the tail", {{B, A, -1}, {B, C, 1}}, C, {A, B, C}},
      // A -> B, then C -> B written backwards: the arrows meet at B.
      {"meeting arrows, from A", {{A, B, 1}, {B, C, -1}}, A, {A, B}},
      {"meeting arrows, from C", {{A, B, 1}, {B, C, -1}}, C, {B, C}},
      {"meeting arrows, from B", {{A, B, 1}, {B, C, -1}}, B, {A, B, C}},
      // B -> A and B -> C, both written backwards: the arrows part at B.
      {"parting arrows, from A", {{A, B, -1}, {C, B, -1}}, A, {A, B}},
      {"parting arrows, from B", {{A, B, -1}, {C, B, -1}}, B, {A, B, C}},
  };
  controller->focus = 0x2;
  int group = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QGSGanttLink* links = data->GetGanttLink();
    if (group > 0) links->SetIsSelected(0, group - 1);
    group = links->AddGroup(c.what, ".L01", static_cast<int>(c.links.size())) + 1;
    for (size_t i = 0; i < c.links.size(); ++i)
      links->SetLink(c.links[i].from, c.links[i].to, c.links[i].arrow, group - 1,
                     static_cast<int>(i));
    graph->DeSelectBlock(false, false);
    graph->SelectBlock(false, true, c.start);
    graph->UpdateFocusGroup(0);
    EXPECT_EQ(FocusBlocks(), c.tree);
  }
  EXPECT_TRUE(Reports().empty());
}

// ---------------------------------------------------------------------------
// Calendar and date markers
// ---------------------------------------------------------------------------

// A weekend is shaded from its first to its last pixel and closed by a grey
// line at its last pixel, over the update rectangle's height.
TEST_F(Rules, AWeekendEndsInAGreyLine) {
  Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}}});
  controller->calendar = 0x2;
  // Saturday 6 and Sunday 7 January.
  const int x1 = X(Moment(5 * kDay)), x2 = X(Moment(7 * kDay) - 1);
  struct Case {
    const char* what;
    int top, bottom;  // of the update rectangle, offsets in the area
  } cases[] = {{"whole", 0, 100}, {"a strip", 30, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<xvt::DrawCall> calls = Record([&] {
      graph->DrawCalendar(L(), T() + c.top, R(), T() + c.bottom);
    });
    std::vector<std::string> seen;
    for (const xvt::DrawCall& call : calls) {
      if (call.kind == xvt::DrawCall::RECT && xvt::rgbOf(call.tools.brush.color) == 0xB0B0B0) {
        EXPECT_EQ(call.rect.left, x1);
        EXPECT_EQ(call.rect.top, T() + c.top);
        seen.push_back("shade");
      }
      if (call.kind == xvt::DrawCall::LINE) {
        EXPECT_EQ(xvt::rgbOf(call.tools.pen.color), 0x808080u);
        EXPECT_EQ(call.tools.pen.style, 0);
        EXPECT_EQ(call.tools.pen.width, 1);
        EXPECT_EQ(call.from.x, x2);
        EXPECT_EQ(call.to.x, x2);
        seen.push_back("line");
      }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"shade", "line"}));
  }
}

// A label stands in a column left of its marker's line, as wide as the
// marker font's size and 4, from 15 pixels per label row below the area's
// top; a column that would begin left of the area is left out, the line
// not. A multibyte interface language draws the labels larger.
TEST_F(Rules, MarkerLabelsStandLeftOfTheirLine) {
  struct Case {
    const char* language;
    int64_t at;  // seconds of the marker
    int row;
    bool label;
  };
  const Case cases[] = {
      {"ENU", 3 * kDay, 0, true},  {"ENU", 3 * kDay, 2, true},  {"KOR", 3 * kDay, 1, true},
      {"ENU", 3600, 0, false},     {"KOR", 7200, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.at << " row " << c.row);
    QGSSetLanguage(c.language);
    ASSERT_STREQ(QGSGetInterfaceLanguage(), c.language);
    Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}}});
    const int size = std::string(c.language) == "KOR" ? 10 : 8;
    ASSERT_EQ(graph->GetMarkerFontSize(), size);
    const int32_t m = Moment(c.at);
    const int x = X(m);
    graph->AddDateMarker(5, c.row, m, 0x00FF00, "AB", 0x000000, 0, 0);
    const std::vector<xvt::DrawCall> calls =
        Record([this] { graph->ShowDateMarker_1(5, 1); });
    int lines = 0, texts = 0;
    const xvt::DrawCall* box = nullptr;
    for (const xvt::DrawCall& call : calls) {
      if (call.kind == xvt::DrawCall::LINE && call.from.x == x && call.to.x == x) ++lines;
      if (call.kind == xvt::DrawCall::TEXT) ++texts;
      if (call.kind == xvt::DrawCall::RECT && box == nullptr &&
          xvt::rgbOf(call.tools.brush.color) == 0x00FF00)
        box = &call;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(texts, c.label ? 2 : 0);
    if (c.label) {
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->rect.left, x - (size + 4) + 1);
      EXPECT_EQ(box->rect.top, T() + 15 * c.row + 15);
    }
    CloseWindow();
    data.reset();
    OpenWindow(700, 600);
  }
  EXPECT_TRUE(Reports().empty());
}

// ---------------------------------------------------------------------------
// The time scale
// ---------------------------------------------------------------------------

class ScaleRules : public qgsubtest::PaneTest {
 protected:
  void TearDown() override {
    QGSSetLanguage("ENU");
    PaneTest::TearDown();
  }
  static std::string Day(int32_t moment) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    struct tm t {};
    hvmmttm(moment, &t);
    char text[16];
    snprintf(text, sizeof text, "%s %02d", months[t.tm_mon], t.tm_mday);
    return text;
  }
};

// Ticks are spaced for 70 pixels in a multibyte interface language and for
// 60 otherwise: over ten hours on 600 pixels, hourly ticks are 60 pixels
// apart, too close for a multibyte language.
TEST_F(ScaleRules, TicksAreSpacedWiderForAMultibyteLanguage) {
  struct Case {
    const char* language;
    int hours;  // the span shown
    int32_t step;
  } cases[] = {{"ENU", 10, 3600}, {"KOR", 10, 5400}, {"ENU", 5, 1800}, {"KOR", 5, 3600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.language << " " << c.hours);
    QGSSetLanguage(c.language);
    const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 3);
    auto* scale = new QGSScale(controller, CRect(0, 10, 600, 46));
    scale->LoadMonthNames();
    scale->SetDates(b, e, b, b + c.hours * 3600);
    Record([scale] { scale->Draw(scale->GetFrame()); });
    EXPECT_EQ(scale->GetStep(), c.step);
    delete scale;
  }
}

// A day text is drawn only when it ends more than 4 pixels left of the
// scale's last pixel column; the window is moved a few minutes at a time so
// that the last day text crosses that edge.
TEST_F(ScaleRules, DayTextsStopShortOfTheRightEdge) {
  const int32_t chartBegin = Moment(2024, 1, 1), chartEnd = Moment(2024, 2, 1);
  const int right = 600 - 1;  // the last column of a scale from 0 to 600
  auto* scale = new QGSScale(controller, CRect(0, 10, 600, 46));
  scale->LoadMonthNames();
  bool drawnAtTheEdge = false, leftOutAtTheEdge = false;
  for (int k = 0; k < 120; ++k) {
    const int32_t b = Moment(2024, 1, 10) + k * 720, e = b + 10 * kDay;
    scale->SetDates(chartBegin, chartEnd, b, e);
    const std::vector<xvt::DrawCall> calls = Record([scale] { scale->Draw(scale->GetFrame()); });
    ASSERT_EQ(scale->GetStep(), kDay);
    std::set<std::string> texts;
    for (const xvt::DrawCall& call : calls)
      if (call.kind == xvt::DrawCall::TEXT) texts.insert(call.text);
    ASSERT_FALSE(texts.empty());
    for (int64_t t = scale->GetFirstTick(); t <= e; t += kDay) {
      const int x = QGSTimeToPixel(b, e, static_cast<int32_t>(t), 600);
      // Measured on the scale's window in the day font: bold, 8 points.
      int width = 0, leading = 0, ascent = 0, descent = 0;
      QGSGetTextSize(scale->GetXvtWindow(), Day(static_cast<int32_t>(t)).c_str(), &width, &leading, &ascent,
                     &descent, 1, 8);
      ASSERT_GT(width, 0);
      const bool fits = x + width + 4 < right;
      EXPECT_EQ(texts.count(Day(static_cast<int32_t>(t))) == 1, fits)
          << k << " " << x << " w=" << width << " " << Day(static_cast<int32_t>(t)) << " "
          << ::testing::PrintToString(texts);
      if (x + width + 4 == right - 1) drawnAtTheEdge = true;
      if (x + width + 4 == right) leftOutAtTheEdge = true;
    }
  }
  EXPECT_TRUE(drawnAtTheEdge);
  EXPECT_TRUE(leftOutAtTheEdge);
  delete scale;
}

}  // namespace
