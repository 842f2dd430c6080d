// The chart canvas: what a redraw paints and in which order, hit tests and
// selection through the user's mouse events, block drags with snap and
// auto-scroll, zoom and the scroll bars. A small controller stands in for
// the chart window and records what the canvas tells it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qgsub.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

void RecordReport(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Reports().push_back(text);
}

// The chart window as the canvas sees it.
class FakeController : public QGSGanttSubview {
 public:
  FakeController(CView* enclosure, const CRect& frame) : QGSGanttSubview(enclosure, frame) {}

  QGSGanttData* GetGanttData() const override { return data; }
  int GetEditMode() const override { return edit; }
  int GetBorderStyle() const override { return border; }
  int GetFocusMode() const override { return focus; }
  int GetGridMode() const override { return grid; }
  int GetCalendarMode() const override { return calendar; }
  int GetSnapMode() const override { return snap; }
  int GetMoveBlockMode() const override { return moveBlock; }
  int GetTimeFenceShown() const override { return fence; }
  bool MoveBlockCheckConstraints(int, int32_t* moment) override {
    if (earliest != 0 && *moment < earliest) {
      *moment = earliest;
      return false;
    }
    return true;
  }
  bool IsDuplicated(int) override { return duplicated; }
  void MoveBlock(int block, int32_t begin, int oldLine, int newLine) override {
    moves.push_back({block, begin, oldLine, newLine});
  }
  void UpdateProbe(int32_t m) override { probe = m; }
  void UpdateDate(int32_t m) override { date = m; }
  void UpdateDuration_2(int32_t s) override { duration = s; }
  void DoCommand(long command, CommandData d) override {
    commands.push_back({command, d.AsIntPointer() != nullptr ? *d.AsIntPointer() : -999});
  }
  void Draw(const CRect& update) override { CSubview::Draw(update); }

  // Commands of one number, in order.
  std::vector<int> Sent(long command) const {
    std::vector<int> values;
    for (const auto& c : commands)
      if (c.first == command) values.push_back(c.second);
    return values;
  }

  struct Move {
    int block;
    int32_t begin;
    int oldLine, newLine;
  };
  QGSGanttData* data = nullptr;
  int edit = 0, border = 0, focus = 0, grid = 0, calendar = 0, snap = 0, moveBlock = 0, fence = 0;
  bool duplicated = false;
  int32_t earliest = 0;
  std::vector<Move> moves;
  int32_t probe = -1, date = -1, duration = -1;
  std::vector<std::pair<long, int>> commands;
};

// Canvas geometry of the tests: the canvas lies at (kLeft, kTop) in the
// window; 480 pixels of it show the chart's ten days (30 minutes a pixel)
// when the vertical bar is hidden.
constexpr int kLeft = 20, kTop = 10;
constexpr int kDay = 86400;

class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    hvsetorg(86);
    Reports().clear();
    hvsetfat(RecordReport);
    beeps = 0;
    xvt::setBeepHook([this] { ++beeps; });
    xvttest::ensureApplication();
    xvt::setScrollBarExtent(xvttest::kScrollBarExtent);
    app = std::make_unique<CApplication>();
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    app->StartFramework(argc, argv, "task");
    doc = new CDocument(app.get(), app->NextDocumentNumber());
    win = new CWindow(doc, CRect(0, 0, 700, 600), "chart");
    xvttest::processEvents();
    folder = std::filesystem::temp_directory_path() /
             ("skedra_canvas_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    QGSSetDrawWindow(nullptr);
    app->FinishFramework();
    app.reset();
    xvttest::processEvents();
    data.reset();
    xvt::setBeepHook(nullptr);
    hvsetfat(nullptr);
    std::filesystem::remove_all(folder);
  }

  static std::string Date(int64_t seconds) {
    // Seconds from 2024.01.01 00:00 UTC in the chart's date format.
    time_t t = static_cast<time_t>(1704067200 + seconds);
    struct tm tmv {};
    gmtime_r(&t, &tmv);
    char text[32];
    strftime(text, sizeof text, "%Y.%m.%d %H:%M", &tmv);
    return text;
  }
  // One line: {begin, end} in seconds from the chart's start per block.
  using Line = std::vector<std::pair<int64_t, int64_t>>;

  // Writes and loads a chart of the lines (with a block at each end of the
  // first line so that the chart's range is the ten days), builds the
  // controller and the canvas (height in lines of 22 pixels plus the
  // horizontal bar) and fills the row table as the controller does.
  void Build(const std::vector<Line>& lines, int canvasHeight = 22 * 8 + 16,
             int64_t displayBegin = -1, int64_t displayEnd = -1) {
    std::string text = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n";
    int id = 1;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += "0\n" + std::to_string(1000 + i) + "\nL" + std::to_string(100 + i) + "\nname\n";
      for (const auto& b : lines[i]) {
        text += "1\n" + std::to_string(id) + "\nC" + std::to_string(id) + "\n" + Date(b.first) +
                "\n" + Date(b.second) + "\n";
        ++id;
      }
    }
    const std::string path = (folder / "chart.gna").string();
    std::ofstream(path) << text;
    data = std::make_unique<QGSGanttData>();
    ASSERT_EQ(data->Load(path.c_str()), 1);
    origin = Moment(0);
    controller = new FakeController(win, CRect(0, 0, 600, 500));
    controller->data = data.get();
    const int32_t b = displayBegin < 0 ? origin : Moment(displayBegin);
    const int32_t e = displayEnd < 0 ? Moment(10 * kDay) : Moment(displayEnd);
    graph = new QGSGraph(controller, CRect(kLeft, kTop, kLeft + 480 + 16, kTop + canvasHeight),
                         origin, Moment(10 * kDay), b, e);
    Fill();
    graph->Size(graph->GetFrame());
  }
  // The row table from the chart's line groups, each in begin order.
  void Fill() {
    graph->FreRowData();
    graph->IniRowData(10);
    for (int i = 0; i < data->CntConnection(); ++i) {
      QGSGanttConnection* c = data->GetConnection(i);
      std::vector<int> children;
      for (int j = 0; j < c->CntChild(); ++j) children.push_back(c->GetChild(j));
      std::stable_sort(children.begin(), children.end(), [this](int x, int y) {
        return Begin(x) < Begin(y);
      });
      if (children.empty()) graph->SetRowData(i, -1);
      for (int k : children) graph->SetRowData(i, k);
    }
    graph->SetFirstLine(0);
    graph->SetLastLine(data->CntConnection() - 1);
    graph->SetTopLine(0);
  }
  int32_t Moment(int64_t seconds) const {
    struct tm tmv {};
    tmv.tm_year = 124;
    tmv.tm_mday = 1;
    tmv.tm_sec = static_cast<int>(seconds % 60);
    tmv.tm_min = static_cast<int>(seconds / 60 % 60);
    tmv.tm_hour = static_cast<int>(seconds / 3600 % 24);
    tmv.tm_mday = 1 + static_cast<int>(seconds / kDay);
    tmv.tm_isdst = 0;
    return hvtmmmt(&tmv);
  }
  int32_t Begin(int block) const { return data->GetBlock(block)->GetBeginDate(data->GetDateMode()); }
  int32_t End(int block) const { return data->GetBlock(block)->GetEndDate(data->GetDateMode()); }
  // The block index of the block with an id.
  int Block(int id) const { return data->FindBlockIndex(id); }
  // Window x of a moment, y of the middle of a line.
  int X(int32_t moment) const {
    const CRect r = graph->GetDisplayRect();
    return static_cast<int>(r.Left()) +
           QGSTimeToPixel(graph->GetDisplayBeginDate(), graph->GetDisplayEndDate(), moment,
                          static_cast<int>(r.Width()));
  }
  int Y(int line) const { return kTop + (line - graph->GetTopLine()) * 22 + 10; }

  // Records one redraw of the whole canvas.
  std::vector<xvt::DrawCall> Record() {
    xvt::RecordingDevice rec({0, 0, 700, 600});
    QGSSetDrawWindow(&rec);
    graph->Draw(graph->GetFrame());
    QGSSetDrawWindow(nullptr);
    return rec.calls;
  }

  std::unique_ptr<CApplication> app;
  CDocument* doc = nullptr;
  CWindow* win = nullptr;
  std::filesystem::path folder;
  std::unique_ptr<QGSGanttData> data;
  FakeController* controller = nullptr;
  QGSGraph* graph = nullptr;
  int32_t origin = 0;
  int beeps = 0;
};

// Three lines; the chart spans the ten days through the first line's ends.
std::vector<std::vector<std::pair<int64_t, int64_t>>> ThreeLines() {
  return {{{0, 3600}, {2 * kDay, 3 * kDay}, {10 * kDay - 3600, 10 * kDay}},
          {{kDay, kDay + 7200}, {4 * kDay, 5 * kDay}},
          {{2 * kDay, 2 * kDay + 3 * 3600}}};
}

TEST_F(Canvas, LayoutFollowsTheFrame) {
  Build(ThreeLines());
  // Eight lines fit above the horizontal bar; with three lines no bar shows.
  EXPECT_EQ(graph->GetLinesPerPage(), 8);
  EXPECT_FALSE(graph->GetHScrollBar()->IsVisible());
  EXPECT_FALSE(graph->GetVScrollBar()->IsVisible());
  EXPECT_EQ(graph->GetDisplayRect().Width(), 496);
  int l, t, r, b;
  ASSERT_TRUE(graph->GetBlockLayout(&l, &t, &r, &b, Block(4), 0));
  EXPECT_EQ(t, kTop + 22 + 2);
  EXPECT_EQ(b, t + 15);
  EXPECT_EQ(l, X(Begin(Block(4))));
  EXPECT_EQ(graph->FindRow(Block(6)), 2);
  EXPECT_EQ(graph->FindRow(-1), -1);
  EXPECT_EQ(graph->CntRowDataChild(7), 0);
  EXPECT_EQ(graph->GetRowData(9, 0), -1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "Default assertion failed!");
}

}  // namespace
