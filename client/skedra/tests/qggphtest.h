// The chart canvas under test: a small controller stands in for the chart
// window and records what the canvas tells it; charts of a few lines.
#ifndef QGGPHTEST_H
#define QGGPHTEST_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgsubhst.h"
#include "qgwintest.h"
#include "xvt/qtdevice.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace qggphtest {


using qglibtest::RecordReport;
using qglibtest::Reports;
using qgwintest::CanvasHost;

// Canvas geometry of the tests: the canvas lies at (kLeft, kTop) in the
// window; 480 pixels of it show the chart's ten days (30 minutes a pixel)
// when the vertical bar is hidden.
inline constexpr int kLeft = 20, kTop = 10;
inline constexpr int kDay = 86400;
// The caption word of the tests' own Korean message file (the build's
// canvas_texts): two three-byte characters.
inline constexpr const char* kKoreanWord = "\xEC\x98\x81\xEC\x96\xB4";

// A controller whose window has a label list with rows of the heights given.
class LabelHost : public CanvasHost {
 public:
  using CanvasHost::CanvasHost;
  bool GetLabelRowSteps(int prmPixels, int* prmHiddenP,
                        std::vector<int>* prmHeightsP) const override {
    *prmHiddenP = hidden;
    prmHeightsP->clear();
    for (int h : heights) {
      if (prmPixels <= 0) break;
      prmHeightsP->push_back(h);
      prmPixels -= h;
    }
    return true;
  }
  int hidden = 0;
  std::vector<int> heights;
};

class Canvas : public qgwintest::WindowTest {
 protected:
  void SetUp() override {
    qglibtest::StartChecks("UTC");
    beeps = 0;
    xvt::setBeepHook([this] { ++beeps; });
    OpenWindow(700, 600);
    xvttest::processEvents();
    folder = std::filesystem::temp_directory_path() /
             ("skedra_canvas_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    CloseWindow();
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
  using Line = qgwintest::ChartLine;

  // Writes and loads a chart of the lines (with a block at each end of the
  // first line so that the chart's range is the ten days), builds the
  // controller and the canvas (height in lines of 22 pixels plus the
  // horizontal bar) and fills the row table as the controller does.
  void Build(const std::vector<Line>& lines, int canvasHeight = 22 * 8 + 16,
             int64_t displayBegin = -1, int64_t displayEnd = -1) {
    const std::string path = (folder / "chart.gna").string();
    std::ofstream(path) << qgwintest::ChartText(lines, [this](int64_t s) { return Date(s); });
    data = std::make_unique<QGSGanttData>();
    ASSERT_EQ(data->Load(path.c_str()), 1);
    origin = Moment(0);
    controller = withLabels ? new LabelHost(win, CRect(0, 0, 600, 500))
                            : new CanvasHost(win, CRect(0, 0, 600, 500));
    controller->data = data.get();
    const int32_t b = displayBegin < 0 ? origin : Moment(displayBegin);
    const int32_t e = displayEnd < 0 ? Moment(10 * kDay) : Moment(displayEnd);
    graph = new QGSGraph(controller, CRect(kLeft, kTop, kLeft + 480, kTop + canvasHeight),
                         origin, Moment(chartEnd), b, e);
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
    return WindowTest::Record([&] { graph->Draw(graph->GetFrame()); });
  }

  std::filesystem::path folder;
  std::unique_ptr<QGSGanttData> data;
  CanvasHost* controller = nullptr;
  bool withLabels = false;  // Build makes a LabelHost
  int64_t chartEnd = 10 * kDay;  // the canvas's range runs from 0 to this
  QGSGraph* graph = nullptr;
  int32_t origin = 0;
  int beeps = 0;
};

// Three lines; the chart spans the ten days through the first line's ends.
inline std::vector<std::vector<std::pair<int64_t, int64_t>>> ThreeLines() {
  return {{{0, 3600}, {2 * kDay, 3 * kDay}, {10 * kDay - 3600, 10 * kDay}},
          {{kDay, kDay + 7200}, {4 * kDay, 5 * kDay}},
          {{2 * kDay, 2 * kDay + 3 * 3600}}};
}

// A chart of many lines, each with a 4-hour block every 6 hours.
inline std::vector<std::vector<std::pair<int64_t, int64_t>>> ManyLines(int count) {
  std::vector<std::vector<std::pair<int64_t, int64_t>>> lines(static_cast<size_t>(count));
  for (auto& line : lines)
    for (int64_t t = 0; t < 10 * kDay; t += 6 * 3600) line.push_back({t, t + 4 * 3600});
  lines[0].back().second = 10 * kDay;
  return lines;
}

inline bool IsBar(const xvt::DrawCall& c) { return c.kind == xvt::DrawCall::RECT && c.rect.height() == 16; }

}  // namespace qggphtest

#endif  // QGGPHTEST_H
