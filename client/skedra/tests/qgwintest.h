// Shared by the tests of the chart window's panes: the application with a
// document and an offscreen chart window, opened the way the program opens
// them but without the event loop, the recording of a drawing, a
// controller that stands in for the chart window around the canvas, and the
// text of a small chart.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "qggntdrw.h"
#include "qgsubhst.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace qgwintest {

// The chart window as the canvas sees it: what the canvas asks of it is
// set by the test, what it tells it is recorded.
class CanvasHost : public QGSGanttPaneHost {
 public:
  CanvasHost(CView* enclosure, const CRect& frame) : QGSGanttPaneHost(enclosure, frame) {}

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
  int MoveBlock(int block, int32_t begin, int oldLine, int newLine) override {
    moves.push_back({block, begin, oldLine, newLine});
    return 1;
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


// The blocks of a chart line: begin and end, in seconds.
using ChartLine = std::vector<std::pair<int64_t, int64_t>>;

// The text of a chart of the lines: line i is connection 1000 + i, coded
// L100 + i; its blocks, numbered from 1 across the chart and coded C<id>,
// run between the texts the date function gives for their seconds.
template <typename DateFn>
std::string ChartText(const std::vector<ChartLine>& lines, DateFn date) {
  std::string text = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n";
  int id = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += "0\n" + std::to_string(1000 + i) + "\nL" + std::to_string(100 + i) + "\nname\n";
    for (const auto& b : lines[i]) {
      text += "1\n" + std::to_string(id) + "\nC" + std::to_string(id) + "\n" + date(b.first) +
              "\n" + date(b.second) + "\n";
      ++id;
    }
  }
  return text;
}

class WindowTest : public ::testing::Test {
 protected:
  // Opens the chart window, width by height; with fixedFont the toolkit
  // measures texts with fixed metrics until the window is closed.
  void OpenWindow(int width, int height, bool fixedFont = false) {
    xvttest::ensureApplication();
    xvt::setScrollBarExtent(xvttest::kScrollBarExtent);
    fixedFont_ = fixedFont;
    if (fixedFont_) xvt::setFixedFontMetrics(true);
    app = std::make_unique<CApplication>();
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    app->StartFramework(argc, argv, "task");
    doc = new CDocument(app.get(), app->NextDocumentNumber());
    win = new CWindow(doc, CRect(0, 0, width, height), "chart");
    frame_ = {0, 0, width, height};
  }

  void CloseWindow() {
    QGSSetDrawWindow(nullptr);
    app->FinishFramework();
    app.reset();
    xvttest::processEvents();
    if (fixedFont_) xvt::setFixedFontMetrics(false);
  }

  // Records the calls as the window draws them: texts measured with the
  // screen's metrics, so that a drawing recorded through the print
  // redirection, unscaled, measures and places its texts as the screen does.
  class ScreenRecorder : public xvt::RecordingDevice {
   public:
    using RecordingDevice::RecordingDevice;
    xvt::FontMetrics metrics() const override { return xvt::fontMetrics(font()); }
    int textWidth(std::string_view prmText) const override { return xvt::textWidth(font(), prmText); }
  };

  // The calls of one drawing, made over the whole window.
  template <typename Fn>
  std::vector<xvt::DrawCall> Record(Fn draw) {
    ScreenRecorder rec(frame_);
    QGSSetDrawWindow(&rec);
    draw();
    QGSSetDrawWindow(nullptr);
    return rec.calls;
  }

  // The first text drawn with these letters, or nullptr.
  static const xvt::DrawCall* FindText(const std::vector<xvt::DrawCall>& calls,
                                       const std::string& text) {
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::TEXT && c.text == text) return &c;
    return nullptr;
  }

  // The last fill drawn before a call (its background box).
  static const xvt::DrawCall* FillBefore(const std::vector<xvt::DrawCall>& calls,
                                         const xvt::DrawCall* call) {
    const xvt::DrawCall* fill = nullptr;
    for (const auto& c : calls) {
      if (&c == call) break;
      if (c.kind == xvt::DrawCall::RECT) fill = &c;
    }
    return fill;
  }

  std::unique_ptr<CApplication> app;
  CDocument* doc = nullptr;
  CWindow* win = nullptr;

 private:
  bool fixedFont_ = false;
  xvt::Rct frame_;
};

}  // namespace qgwintest
