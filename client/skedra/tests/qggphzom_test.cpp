// The chart canvas: zoom, the scroll bars, bringing a block into view, and
// scrolling that moves the picture instead of drawing it anew.
#include "qggphtest.h"

namespace {

using namespace qggphtest;

// ---------------------------------------------------------------------------
// Zoom and scrolling
// ---------------------------------------------------------------------------

TEST_F(Canvas, ZoomCommands) {
  Build(ThreeLines(), 22 * 8 + 16, kDay, kDay + 10 * 3600);
  struct Step {
    int mode;
    bool result;
    int64_t begin, end;  // seconds from the chart's start
    int zooms;
  };
  const Step steps[] = {
      {1, true, kDay + 9000, kDay + 27000, 3},
      {1, false, kDay + 9000, kDay + 27000, 3},  // 2.5 hours would be too short
      {2, true, kDay, kDay + 36000, 2},
      {2, true, 0, 10 * kDay, 1},
      {2, false, 0, 10 * kDay, 1},
      {4, true, 5 * kDay - 7200, 5 * kDay + 7200, 2},  // no current block: the middle
      {1, false, 5 * kDay - 7200, 5 * kDay + 7200, 2},
      {3, true, 0, 10 * kDay, 1},
      {3, false, 0, 10 * kDay, 1},
      {7, false, 0, 10 * kDay, 1},
  };
  int expectedBeeps = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mode);
    EXPECT_EQ(graph->Zoom_1(s.mode), s.result);
    if (!s.result) ++expectedBeeps;
    EXPECT_EQ(beeps, expectedBeeps);
    EXPECT_EQ(graph->GetDisplayBeginDate(), Moment(s.begin));
    EXPECT_EQ(graph->GetDisplayEndDate(), Moment(s.end));
    EXPECT_EQ(graph->CntZoom(), s.zooms);
  }
  // The current block, kept inside the chart's range.
  graph->SelectBlock(false, false, Block(1));
  EXPECT_TRUE(graph->Zoom_1(4));
  EXPECT_EQ(graph->GetDisplayBeginDate(), origin);
  EXPECT_EQ(graph->GetDisplayEndDate(), origin + 14400);
  EXPECT_TRUE(controller->Sent(QGS_CMD_DISPLAY_CHANGED).empty());
}

// On a chart shorter than the 4-hour minimum, zooming out and back to the
// whole range would leave a window under the minimum: both beep and keep
// the window.
TEST_F(Canvas, ZoomingOutOfAShortChartIsRefused) {
  chartEnd = 3 * 3600;
  Build(ThreeLines(), 22 * 8 + 16, 0, 3600);
  ASSERT_EQ(graph->CntZoom(), 2);
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    const int before = beeps;
    EXPECT_FALSE(graph->Zoom_1(mode));
    EXPECT_EQ(beeps, before + 1);
    EXPECT_EQ(graph->CntZoom(), 2);
    EXPECT_EQ(graph->GetDisplayBeginDate(), origin);
    EXPECT_EQ(graph->GetDisplayEndDate(), origin + 3600);
  }
}

TEST_F(Canvas, HorizontalScrolling) {
  Build(ThreeLines(), 22 * 8 + 16, 2 * kDay, 4 * kDay);
  NScrollBar* bar = graph->GetHScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->GetMinimum(), 0);
  EXPECT_EQ(bar->GetMaximum(), 192);
  EXPECT_EQ(bar->GetPosition(), 48);
  EXPECT_EQ(bar->GetPageStep(), 48);
  const int lineStep = static_cast<int>(bar->GetLineStep());
  ASSERT_GE(lineStep, 1);
  struct Step {
    QAbstractSlider::SliderAction action;
    int64_t begin;
  };
  const Step steps[] = {
      {QAbstractSlider::SliderSingleStepAdd, 2 * kDay + lineStep * 3600},
      {QAbstractSlider::SliderPageStepSub, lineStep * 3600},
      {QAbstractSlider::SliderPageStepSub, 0},  // stops at the chart's begin
      {QAbstractSlider::SliderPageStepAdd, 2 * kDay},
      {QAbstractSlider::SliderToMaximum, 8 * kDay},
  };
  for (const Step& s : steps) {
    xvttest::scrollAction(bar, s.action);
    EXPECT_EQ(graph->GetDisplayBeginDate(), Moment(s.begin));
    EXPECT_EQ(graph->GetDisplayEndDate() - graph->GetDisplayBeginDate(), 2 * kDay);
  }
  EXPECT_EQ(controller->Sent(QGS_CMD_SCROLLED_TIME).size(), 5u);
  // Past the end: a beep and nothing else.
  xvttest::scrollAction(bar, QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(graph->GetDisplayBeginDate(), Moment(8 * kDay));
  EXPECT_EQ(controller->Sent(QGS_CMD_SCROLLED_TIME).size(), 5u);

  // Dragging the thumb moves the window without repainting until released.
  controller->commands.clear();
  graph->SetDrawFlags(QGS_DRAW_BACKGROUND);
  xvttest::dragThumb(bar, 100, false);
  EXPECT_EQ(graph->GetDisplayBeginDate(), Moment(100 * 3600));
  EXPECT_EQ(graph->GetDrawFlags(), static_cast<uint32_t>(QGS_DRAW_BACKGROUND));
  EXPECT_FALSE(controller->Sent(QGS_CMD_SCROLLED_TIME).empty());
  xvttest::dragThumb(bar, 100, true);
  EXPECT_EQ(graph->GetDrawFlags(), static_cast<uint32_t>(QGS_DRAW_ALL));
  EXPECT_EQ(graph->GetDisplayBeginDate(), Moment(100 * 3600));
}

TEST_F(Canvas, VerticalScrolling) {
  Build(ManyLines(20));
  NScrollBar* bar = graph->GetVScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_EQ(graph->GetLinesPerPage(), 8);
  EXPECT_EQ(bar->GetMaximum(), 13);
  EXPECT_EQ(graph->GetDisplayRect().Width(), 480 - xvttest::kScrollBarExtent);
  struct Step {
    QAbstractSlider::SliderAction action;
    int top;
    int beeps;
  };
  const Step steps[] = {
      {QAbstractSlider::SliderSingleStepSub, 0, 1},   // already at the top
      {QAbstractSlider::SliderPageStepAdd, 8, 1},
      {QAbstractSlider::SliderPageStepAdd, 13, 1},    // the lowest top line
      {QAbstractSlider::SliderSingleStepAdd, 13, 2},  // the last page: a beep
      {QAbstractSlider::SliderSingleStepSub, 12, 2},
  };
  for (const Step& s : steps) {
    xvttest::scrollAction(bar, s.action);
    EXPECT_EQ(graph->GetTopLine(), s.top);
    EXPECT_EQ(graph->GetBottomLine(), s.top + 8);
    EXPECT_EQ(beeps, s.beeps);
  }
  EXPECT_EQ(controller->Sent(QGS_CMD_SCROLLED_LINES).size(), 3u);
  EXPECT_TRUE(graph->IsVScroll(1));
  EXPECT_TRUE(graph->IsVScroll(4));
  EXPECT_FALSE(graph->IsVScroll(5));
}

TEST_F(Canvas, BringingTheCurrentBlockIntoView) {
  Build(ManyLines(30));
  // Visible in time, two pages below: only the lines move.
  graph->SelectBlock(false, false, graph->GetRowData(20, 5));
  controller->commands.clear();
  int lineShift;
  int32_t timeShift;
  EXPECT_TRUE(graph->FindScrollToCurrentBlock(&lineShift, &timeShift));
  EXPECT_EQ(lineShift, 16);
  EXPECT_EQ(timeShift, 0);
  graph->GotoCurrentBlock();
  EXPECT_EQ(graph->GetTopLine(), 16);
  EXPECT_TRUE(controller->Sent(QGS_CMD_DISPLAY_CHANGED).empty());
  EXPECT_EQ(controller->Sent(QGS_CMD_SCROLLED_LINES).size(), 1u);

  // Out of the window in time: the window is centred on the block.
  ASSERT_TRUE(graph->Zoom_1(4));  // four hours around the block
  graph->SelectBlock(false, false, graph->GetRowData(16, 30));
  const int block = graph->GetCurrentBlock(0);
  controller->commands.clear();
  graph->GotoCurrentBlock();
  EXPECT_EQ(controller->Sent(QGS_CMD_DISPLAY_CHANGED).size(), 1u);
  const int64_t middle = (static_cast<int64_t>(Begin(block)) + End(block)) / 2;
  EXPECT_EQ((static_cast<int64_t>(graph->GetDisplayBeginDate()) + graph->GetDisplayEndDate()) / 2,
            middle);
  EXPECT_EQ(graph->GetDisplayEndDate() - graph->GetDisplayBeginDate(), 14400);
  EXPECT_EQ(graph->GetTopLine(), 16);
}

// Bringing a block from outside the window into view centres it, but never
// moves the window past either end of the chart.
TEST_F(Canvas, BringingIntoViewStaysInsideTheChart) {
  struct Case {
    const char* what;
    int line, position;
    int64_t shift;  // seconds
  } cases[] = {
      {"near the start", 0, 0, -5 * kDay},
      {"near the end", 0, 2, 4 * kDay},
      {"in the middle", 1, 0, kDay + 3600 - kDay / 2 - 5 * kDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(ThreeLines(), 22 * 8 + 16, 5 * kDay, 6 * kDay);
    graph->SelectBlock(false, false, graph->GetRowData(c.line, c.position));
    int lineShift = 0;
    int32_t timeShift = 0;
    graph->FindScrollToCurrentBlock(&lineShift, &timeShift);
    EXPECT_EQ(timeShift, c.shift);
    EXPECT_EQ(lineShift, 0);
    graph->GotoCurrentBlock();
    EXPECT_EQ(graph->GetDisplayBeginDate(), Moment(5 * kDay + c.shift));
    EXPECT_EQ(graph->GetDisplayEndDate() - graph->GetDisplayBeginDate(), kDay);
    CloseWindow();
    OpenWindow(700, 600);
  }
}

// The time bar steps by the time scale's step in hours (one at least) and
// pages by the window's span in hours.
TEST_F(Canvas, TheTimeBarStepsByTheScaleAndPagesByTheSpan) {
  struct Case {
    int64_t span;
    int page;
  } cases[] = {{4 * 3600, 4}, {2 * kDay, 48}, {5 * kDay + 3600, 121}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    Build(ThreeLines(), 22 * 8 + 16, kDay, kDay + c.span);
    int32_t b = graph->GetDisplayBeginDate(), e = graph->GetDisplayEndDate();
    double offset = 0, pixels = 0;
    int32_t step = 0;
    QGSComputeTimeScale(&b, &e, static_cast<int>(graph->GetDisplayRect().Width()), &offset,
                        &pixels, &step);
    ASSERT_GT(step, 0);
    NScrollBar* bar = graph->GetHScrollBar();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetLineStep(), std::max(1, step / 3600));
    EXPECT_EQ(bar->GetPageStep(), c.page);
    CloseWindow();
    OpenWindow(700, 600);
  }
}

// A vertical bar is needed when the lines and one more do not fit in the
// frame's height less the horizontal bar's when that is shown.
TEST_F(Canvas, AVerticalBarIsNeededWhenTheLinesAndOneMoreDoNotFit) {
  struct Case {
    int lines;
    bool zoomed;  // the horizontal bar shown
    bool vertical;
  } cases[] = {{7, false, false}, {8, false, true}, {6, true, false}, {7, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << (c.zoomed ? " zoomed" : ""));
    // 8 lines fit, 7 beside a horizontal bar.
    Build(ManyLines(c.lines), 22 * 8 + 10, c.zoomed ? kDay : -1, c.zoomed ? 3 * kDay : -1);
    bool horizontal = false, vertical = false;
    graph->IsScroll(graph->GetFrame(), &horizontal, &vertical);
    EXPECT_EQ(horizontal, c.zoomed);
    EXPECT_EQ(vertical, c.vertical);
    CloseWindow();
    OpenWindow(700, 600);
  }
}

// Blocks narrower than a few pixels are drawn as runs of their colours,
// without borders; a current one among them is drawn whole over its run.
TEST_F(Canvas, NarrowBlocksShowAsRunsOfTheirColoursAndACurrentOneShows) {
  // Sixty 10-minute blocks (a third of a pixel each) on the second line:
  // twenty red, twenty blue, twenty red.
  std::vector<std::pair<int64_t, int64_t>> narrow;
  for (int i = 0; i < 60; ++i) narrow.push_back({2 * kDay + i * 600, 2 * kDay + (i + 1) * 600});
  Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}}, narrow});
  controller->border = 0x10;
  const int view = data->GetGanttView()->GetCurrentViewIndex();
  for (int j = 0; j < 60; ++j)
    data->GetGanttView()->SetColor(view, graph->GetRowData(1, j), j / 20 == 1 ? 0x0000FF : 0xFF0000);
  const int top = kTop + 22 + 2, middle = top + 8;
  auto at = [&](int x, int y) {
    win->Invalidate();
    win->FlushInvalid();
    return win->GetImage().pixel(kLeft + x, y) & 0xFFFFFFu;
  };
  // Pixel 96 is the first block's begin, 6.7 pixels a run.
  for (int y : {top, middle}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(at(99, y), 0xFF0000u);
    EXPECT_EQ(at(106, y), 0x0000FFu);
    EXPECT_EQ(at(112, y), 0xFF0000u);
  }
  // The blue block at pixel 106, current: sunken, its dark side on top.
  graph->SelectBlock(false, false, graph->GetRowData(1, 30));
  EXPECT_EQ(at(107, top), 0x000000u);
  EXPECT_EQ(at(107, middle), 0x0000FFu);
  EXPECT_EQ(at(99, top), 0xFF0000u);
}

// Narrow blocks whose bar has the canvas's own grey (no sequence key in edit
// mode, left out of a view, greyed by the focus) stay visible in every
// border style: every pixel column of their run shows something other than
// the background.
TEST_F(Canvas, NarrowBlocksOfTheCanvasGreyStayVisible) {
  // Sixty 10-minute blocks on the second line, pixels 96 to 116; one wide
  // block of a day on the third.
  std::vector<std::pair<int64_t, int64_t>> narrow;
  for (int i = 0; i < 60; ++i) narrow.push_back({2 * kDay + i * 600, 2 * kDay + (i + 1) * 600});
  Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}}, narrow, {{5 * kDay, 6 * kDay}}});
  struct Case {
    const char* what;
    int edit, border, focus;
    bool greyView;  // the current view gives the blocks the canvas grey
  };
  const Case cases[] = {
      {"edit mode, standard borders", 1, 0x42, 0, false},
      {"edit mode, no borders", 1, 0x41, 0, false},
      {"edit mode, no borders, light colours", 1, 0x21, 0, false},
      {"edit mode, 3D borders", 1, 0x50, 0, false},
      {"view leaving the blocks out, no borders", 0, 0x41, 0, true},
      {"view leaving the blocks out, dip borders", 0, 0x44, 0, true},
      {"focus without a current block, no borders", 0, 0x41, 1, false},
      {"focus without a current block, bump borders", 0, 0x48, 1, false},
  };
  const int view = data->GetGanttView()->GetCurrentViewIndex();
  const int top = kTop + 22 + 2, bottom = top + 15;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controller->edit = c.edit;
    controller->border = c.border;
    controller->focus = c.focus;
    for (int line : {1, 2})
      for (int j = 0; j < graph->CntRowDataChild(line); ++j)
        data->GetGanttView()->SetColor(view, graph->GetRowData(line, j),
                                       c.greyView ? QGS_COLOR_DEFAULT_GREY : 0xFF0000);
    win->Invalidate();
    win->FlushInvalid();
    const QImage image = win->GetImage();
    auto shows = [&](int x, int y1, int y2) {
      for (int y = y1; y <= y2; ++y)
        if ((image.pixel(kLeft + x, y) & 0xFFFFFFu) != 0xA0A0A0u) return true;
      return false;
    };
    for (int x = 96; x <= 116; ++x) EXPECT_TRUE(shows(x, top, bottom)) << "column " << x;
    // The wide block, a day from pixel 240 to 288: its outline shows.
    EXPECT_TRUE(shows(240, top + 22, bottom + 22));
    EXPECT_TRUE(shows(288, top + 22, bottom + 22));
    // Left of the run the background stays.
    EXPECT_FALSE(shows(90, top, bottom));
  }
}

// ---------------------------------------------------------------------------
// Scrolling moves the picture
// ---------------------------------------------------------------------------

// A window of 58 hours over the 464 pixels the canvas keeps beside its
// vertical bar: 450 s a pixel, so that the time steps move whole pixels.
constexpr int64_t kSpan = 58 * 3600;

// Forty lines of blocks from a few minutes (drawn as runs) to ten hours
// (wide enough for their codes).
std::vector<std::vector<std::pair<int64_t, int64_t>>> MixedLines() {
  std::vector<std::vector<std::pair<int64_t, int64_t>>> lines(40);
  for (size_t i = 0; i < lines.size(); ++i) {
    int64_t t = static_cast<int64_t>(i) * 1800;
    for (int j = 0; t < 10 * kDay - 11 * 3600; ++j) {
      const int64_t lengths[] = {600, 1200, 4 * 3600, 900, 10 * 3600, 300, 2 * 3600};
      const int64_t length = lengths[(static_cast<size_t>(j) + i) % 7];
      lines[i].push_back({t, t + length});
      t += length + (j % 3 == 0 ? 0 : 1800);
    }
  }
  lines[0].front().first = 0;
  lines[0].back().second = 10 * kDay;
  return lines;
}

class CanvasScroll : public Canvas {
 protected:
  // The canvas as the window shows it.
  QImage Shot() const {
    const CRect r = graph->GetDisplayRect();
    return win->GetImage()
        .copy(static_cast<int>(r.Left()), static_cast<int>(r.Top()), static_cast<int>(r.Width()),
              static_cast<int>(r.Height()))
        .convertToFormat(QImage::Format_RGB32);
  }
  // The window's picture after a scroll, and the canvas drawn afresh at
  // the same view, differ nowhere.
  void ExpectAsDrawnAfresh(const std::string& prmWhat) {
    const QImage moved = Shot();
    graph->Invalidate();
    graph->UpdateNow();
    const QImage fresh = Shot();
    ASSERT_EQ(moved.size(), fresh.size()) << prmWhat;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < fresh.height(); ++y)
      for (int x = 0; x < fresh.width(); ++x)
        if (moved.pixel(x, y) != fresh.pixel(x, y) && differing++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << prmWhat << ": first at " << firstX << "," << firstY;
  }
};

TEST_F(CanvasScroll, LinesAndPagesInBothDirectionsPaintWhatARedrawPaints) {
  Build(MixedLines(), 22 * 10 + 16, 3 * kDay, 3 * kDay + kSpan);
  controller->grid = 0x1 | 0x8;
  controller->calendar = 0x3;
  controller->border = 0x10;
  // A selection, and the time fence with its label.
  graph->SelectBlock(false, false, graph->GetRowData(3, 12));
  graph->SelectBlock(false, true, graph->GetRowData(5, 40));
  graph->AddDateMarker(1, 0, Moment(3 * kDay + 20 * 3600), 0xFF0000, "FENCE", 0xFFFFFF, 1, 1);
  graph->AddDateMarker(2, 1, Moment(4 * kDay + 5 * 3600), 0x0000FF, "", 0xFFFFFF, 0, 1);
  win->Invalidate();
  win->FlushInvalid();
  NScrollBar* lines = graph->GetVScrollBar();
  NScrollBar* time = graph->GetHScrollBar();
  ASSERT_TRUE(lines->IsVisible());
  ASSERT_TRUE(time->IsVisible());
  struct Step {
    NScrollBar* bar;
    QAbstractSlider::SliderAction action;
    const char* what;
  };
  const Step steps[] = {
      {lines, QAbstractSlider::SliderSingleStepAdd, "a line down"},
      {lines, QAbstractSlider::SliderSingleStepAdd, "another line down"},
      {lines, QAbstractSlider::SliderPageStepAdd, "a page down"},
      {lines, QAbstractSlider::SliderSingleStepSub, "a line up"},
      {lines, QAbstractSlider::SliderPageStepSub, "a page up"},
      {time, QAbstractSlider::SliderSingleStepAdd, "a step later"},
      {time, QAbstractSlider::SliderSingleStepAdd, "another step later"},
      {time, QAbstractSlider::SliderSingleStepSub, "a step earlier"},
      {time, QAbstractSlider::SliderPageStepAdd, "a page later"},
      {time, QAbstractSlider::SliderPageStepSub, "a page earlier"},
      {lines, QAbstractSlider::SliderSingleStepAdd, "a line down again"},
  };
  for (int focus : {0, 1}) {
    controller->focus = focus;
    graph->UpdateFocusGroup(1);
    for (const Step& s : steps) {
      xvttest::scrollAction(s.bar, s.action);
      ExpectAsDrawnAfresh(std::string(s.what) + (focus ? " with the focus on" : ""));
    }
  }
  // Links between lines, while editing.
  controller->focus = 0;
  graph->UpdateFocusGroup(1);
  controller->edit = 1;
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("links", ".L01", 2);
  links->SetGroupDataType(g, -1);
  links->SetGroupColor(g, 0xFF0000);
  links->SetLink(graph->GetRowData(6, 30), graph->GetRowData(9, 33), 1, g, 0);
  links->SetLink(graph->GetRowData(2, 20), graph->GetRowData(30, 25), 2, g, 1);
  for (const Step& s : steps) {
    xvttest::scrollAction(s.bar, s.action);
    ExpectAsDrawnAfresh(std::string(s.what) + " with links");
  }
}

// Scrolling moves what the window shows and draws only what comes in;
// what cannot be moved (a zoom) is drawn whole.
TEST_F(CanvasScroll, AScrollMovesThePictureAZoomRedrawsIt) {
  Build(MixedLines(), 22 * 10 + 16, 3 * kDay, 3 * kDay + kSpan);
  win->Invalidate();
  win->FlushInvalid();
  // A dot the canvas did not draw, in a line that stays on the page.
  const CRect r = graph->GetDisplayRect();
  const int x = static_cast<int>(r.Left()) + 300, y = static_cast<int>(r.Top()) + 22 * 5 + 20;
  auto dot = [&](int prmY) {
    xvt::Device* dev = win->GetDevice();
    xvt::DrawTools tools;
    tools.pen.color = tools.brush.color = 0x123456;
    dev->setTools(tools);
    dev->drawRect({x, prmY, x + 1, prmY + 1});
  };
  auto at = [&](int prmY) { return win->GetImage().pixel(x, prmY) & 0xFFFFFFu; };
  dot(y);
  xvttest::scrollAction(graph->GetVScrollBar(), QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(at(y - 22), 0x123456u);
  dot(y - 22);  // still there: the canvas does not know of it
  xvttest::scrollAction(graph->GetHScrollBar(), QAbstractSlider::SliderSingleStepAdd);
  const int dx = QGSTimeToPixel(0, kSpan, static_cast<int32_t>(graph->GetHScrollBar()->GetLineStep() * 3600),
                                static_cast<int>(r.Width()));
  EXPECT_NE(at(y - 22), 0x123456u);
  EXPECT_EQ(win->GetImage().pixel(x - dx, y - 22) & 0xFFFFFFu, 0x123456u);
  EXPECT_TRUE(graph->Zoom_1(1));
  win->FlushInvalid();
  EXPECT_NE(win->GetImage().pixel(x - dx, y - 22) & 0xFFFFFFu, 0x123456u);
}

}  // namespace
