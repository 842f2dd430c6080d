// The time scale: the day and hour texts and the tick lines for the step
// chosen over the display window, the end of the moments in 2038, frames too
// small to draw, and clicks on its halves reaching the controller's menu
// command handler.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "qggntfct.h"
#include "qggph.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgsubscl.h"
#include "qgsubtest.h"

namespace {

using qgsubtest::PaneTest;

constexpr int kTop = 10, kHeight = 36, kWidth = 600;

class Scale : public PaneTest {
 protected:
  void Make(int32_t chartBegin, int32_t chartEnd, int32_t displayBegin, int32_t displayEnd,
            const CRect& frame = CRect(0, kTop, kWidth, kTop + kHeight)) {
    scale = new QGSScale(controller, frame);
    scale->SetDates(chartBegin, chartEnd, displayBegin, displayEnd);
  }
  std::vector<xvt::DrawCall> DrawAll() {
    return Record([this] { scale->Draw(scale->GetFrame()); });
  }
  static std::string Hour(int32_t moment) {
    struct tm t {};
    hvmmttm(moment, &t);
    char text[16];
    snprintf(text, sizeof text, "%02d:%02d", t.tm_hour, t.tm_min);
    return text;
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
  int X(int32_t moment) const {
    return QGSTimeToPixel(scale->GetDisplayBeginDate(), scale->GetDisplayEndDate(), moment, kWidth);
  }

  QGSScale* scale = nullptr;
};

TEST_F(Scale, TenDaysShowOneDayTextPerTickAndNoHours) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  Make(b, e, b, e);
  const std::vector<xvt::DrawCall> calls = DrawAll();
  ASSERT_GE(scale->GetStep(), 86400);
  std::vector<std::string> expected;
  for (int64_t t = scale->GetFirstTick(); t <= e; t += scale->GetStep())
    expected.push_back(Day(static_cast<int32_t>(t)));
  // Every tick names its day; only a text reaching the right edge is left out.
  const std::vector<std::string> texts = Texts(calls);
  ASSERT_GE(texts.size() + 1, expected.size());
  ASSERT_LE(texts.size(), expected.size());
  EXPECT_TRUE(std::equal(texts.begin(), texts.end(), expected.begin()));
  EXPECT_GE(texts.size(), 9u);
  // The background first, light grey under the scale and the scroll bar.
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, xvt::DrawCall::RECT);
  EXPECT_EQ(xvt::rgbOf(calls[0].tools.brush.color), 0xC0C0C0u);
}

TEST_F(Scale, OneDayShowsHourTextsAndTickLinesAtEveryStep) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  const int32_t db = Moment(2024, 1, 2), de = Moment(2024, 1, 3);
  Make(b, e, db, de);
  const std::vector<xvt::DrawCall> calls = DrawAll();
  const int32_t step = scale->GetStep();
  ASSERT_LT(step, 86400);
  const int mid = kTop + kHeight / 2, bottom = kTop + kHeight - 1;

  std::vector<std::string> texts = Texts(calls);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Jan 02");  // the first tick always names its day
  std::vector<std::string> hours;
  std::vector<int> hourX;
  for (const auto& c : calls)
    if (c.kind == xvt::DrawCall::TEXT && c.text.find(':') != std::string::npos) {
      hours.push_back(c.text);
      hourX.push_back(c.from.x);
    }
  int ticks = 0;
  for (int64_t t = scale->GetFirstTick(); t <= de; t += step, ++ticks) {
    const int x1 = X(static_cast<int32_t>(t));
    if (ticks < static_cast<int>(hours.size())) {
      EXPECT_EQ(hours[ticks], Hour(static_cast<int32_t>(t)));
      EXPECT_EQ(hourX[ticks], x1 + 2);  // left aligned with a margin of 2
    }
    if (x1 > 0 && x1 < kWidth) {
      bool found = false;
      for (const auto& c : calls)
        found = found || (c.kind == xvt::DrawCall::LINE && c.from.x == x1 && c.to.x == x1 &&
                          std::min(c.from.y, c.to.y) == mid + 1 &&
                          std::max(c.from.y, c.to.y) >= bottom - 1 &&
                          xvt::rgbOf(c.tools.pen.color) == 0u);
      EXPECT_TRUE(found) << "tick line at " << x1;
    }
  }
  // Only a text that would reach the right edge may be left out.
  EXPECT_GE(static_cast<int>(hours.size()), ticks - 1);
  EXPECT_GT(ticks, 3);
}

TEST_F(Scale, NoTickReachesPastTheLastMoment) {
  constexpr int32_t kLast = 1640995200;  // 2038-01-01 00:00 from 1986
  const int32_t b = kLast - 10 * 86400, e = kLast + 5 * 86400;
  Make(b, e, kLast - 5 * 86400, e);
  const std::vector<xvt::DrawCall> calls = DrawAll();
  const int xLast = X(kLast);
  const std::vector<std::string> texts = Texts(calls);
  ASSERT_FALSE(texts.empty());
  for (const std::string& t : texts) EXPECT_EQ(t.rfind("Dec", 0), 0u) << t;
  for (const auto& c : calls)
    if (c.kind == xvt::DrawCall::LINE && c.from.x == c.to.x && c.from.x > 0 &&
        c.from.x < kWidth - 2) {
      EXPECT_LE(c.from.x, xLast);
    }
}

TEST_F(Scale, TooSmallFramesDrawNothing) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  const CRect frames[] = {CRect(0, kTop, kWidth, kTop + 9), CRect(0, kTop, 9, kTop + kHeight)};
  for (const CRect& f : frames) {
    Make(b, e, b, e, f);
    EXPECT_TRUE(DrawAll().empty());
  }
}

TEST_F(Scale, HalvesLookPressedWhileTheirGridIsOn) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  Make(b, e, b, e);
  // The top-left line of the upper half's border: white raised, black pressed.
  auto upperTop = [this](const std::vector<xvt::DrawCall>& calls) {
    uint32_t colour = 0x123456;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::LINE && c.from.y == kTop && c.to.y == kTop)
        colour = xvt::rgbOf(c.tools.pen.color);
    return colour;
  };
  EXPECT_EQ(upperTop(DrawAll()), 0xFFFFFFu);
  controller->grid = 0x1;
  EXPECT_EQ(upperTop(DrawAll()), 0u);
}

TEST_F(Scale, ClicksOnTheHalvesSendTheGridCommands) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  Make(b, e, b, e);
  xvttest::press(win, 100, kTop + 5);
  xvttest::release(win, 100, kTop + 5);
  xvttest::press(win, 200, kTop + kHeight - 5);
  xvttest::release(win, 200, kTop + kHeight - 5);
  xvttest::press(win, 300, kTop + 5, Qt::RightButton);
  xvttest::release(win, 300, kTop + 5, Qt::RightButton);
  EXPECT_EQ(controller->menuCommands, (std::vector<long>{14401, 14402}));
  EXPECT_TRUE(controller->commands.empty());
}

TEST_F(Scale, DisplayWindowOutsideTheChartIsReported) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  Make(b, e, b, e);
  scale->SetDisplayDates(b - 86400, e);
  ASSERT_FALSE(qgsubtest::Reports().empty());
  EXPECT_NE(qgsubtest::Reports().back().find("precondition=> prmDisplayBeginDate >= GetGanttBeginDate()"),
            std::string::npos);
}

TEST_F(Scale, FollowsTheDisplayWindowItIsGiven) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  Make(b, e, b, e);
  DrawAll();
  const int32_t wide = scale->GetStep();
  scale->SetDisplayDates(Moment(2024, 1, 5), Moment(2024, 1, 6));
  DrawAll();
  EXPECT_EQ(scale->GetGanttBeginDate(), b);
  EXPECT_EQ(scale->GetGanttEndDate(), e);
  EXPECT_EQ(scale->GetDisplayBeginDate(), Moment(2024, 1, 5));
  EXPECT_LT(scale->GetStep(), wide);
}

TEST_F(Scale, TicksLineUpWithTheCanvasGridAfterAZoom) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 11);
  QGSGraph* graph = new QGSGraph(controller, CRect(0, kTop + kHeight, kWidth, 400), b, e, b, e);
  graph->Size(graph->GetFrame());
  ASSERT_TRUE(graph->Zoom_1(1));
  ASSERT_TRUE(graph->Zoom_1(1));
  // What the controller does after every zoom.
  Make(graph->GetBeginDate(), graph->GetEndDate(), graph->GetDisplayBeginDate(),
       graph->GetDisplayEndDate());
  controller->grid = 0x2;
  auto columns = [](const std::vector<xvt::DrawCall>& calls, int top) {
    std::vector<int> xs;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::LINE && c.from.x == c.to.x && std::min(c.from.y, c.to.y) == top &&
          xvt::rgbOf(c.tools.pen.color) != 0xFFFFFFu)
        xs.push_back(c.from.x);
    return xs;
  };
  const std::vector<int> grid =
      columns(Record([graph] { graph->DrawGrid(0, kWidth - 1); }), kTop + kHeight);
  std::vector<int> ticks = columns(DrawAll(), kTop + kHeight / 2 + 1);
  ASSERT_GT(grid.size(), 3u);
  // The scale draws no line on its left edge.
  std::vector<int> inner;
  for (int x : grid)
    if (x > 0) inner.push_back(x);
  EXPECT_EQ(ticks, inner);
}

// A multibyte interface language: the day texts are 10 points and not bold,
// the hour texts 10 points, and the ticks are spaced for 70 pixels; the
// single-byte fonts and spacing come back with English.
TEST_F(Scale, AMultibyteLanguageTakesLargerFontsAndWiderTicks) {
  const int32_t b = Moment(2024, 1, 1), e = Moment(2024, 1, 3);
  struct Case {
    const char* language;
    int dayStyle, daySize, hourSize, pixels;
  } cases[] = {{"KOR", 0, 10, 10, 70}, {"ENU", 1, 8, 8, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    QGSSetLanguage(c.language);
    ASSERT_STREQ(QGSGetInterfaceLanguage(), c.language);
    Make(b, e, b, e);
    scale->LoadMonthNames();
    const std::vector<xvt::DrawCall> calls = DrawAll();
    ASSERT_LT(scale->GetStep(), 86400);
    int days = 0, hours = 0;
    for (const xvt::DrawCall& call : calls) {
      if (call.kind != xvt::DrawCall::TEXT) continue;
      if (call.text.find(':') != std::string::npos) {
        ++hours;
        EXPECT_EQ(call.font.size, c.hourSize) << call.text;
      } else {
        ++days;
        EXPECT_EQ(call.font.size, c.daySize) << call.text;
        EXPECT_EQ(call.font.style & 1, c.dayStyle) << call.text;
      }
    }
    EXPECT_GT(days, 0);
    EXPECT_GT(hours, 0);
    // The step is the shortest that gives each tick at least the spacing.
    EXPECT_GE(scale->GetPixelsPerStep(), c.pixels);
  }
}

// With the calendar's month starts shown, a day text is white when its cell
// begins a month or crosses into the next one; every other text is black,
// and all are black without month starts.
TEST_F(Scale, MonthStartsTurnTheirDayTextWhite) {
  struct Case {
    int fromDay, toDay;  // of January 2024, past 31 into February
    int calendar;
  } cases[] = {{20, 41, 0x1}, {20, 41, 0x2}, {29, 34, 0x1}, {10, 50, 0x1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromDay << ".." << c.toDay << " " << c.calendar);
    controller->calendar = c.calendar;
    const int32_t b = Moment(2024, 1, c.fromDay), e = Moment(2024, 1, c.toDay);
    Make(b, e, b, e);
    const std::vector<xvt::DrawCall> calls = DrawAll();
    const int32_t step = scale->GetStep();
    auto dayOf = [](int64_t t) {
      struct tm tmv {};
      hvmmttm(static_cast<int32_t>(t), &tmv);
      return tmv.tm_mday;
    };
    int whites = 0;
    for (const xvt::DrawCall& call : calls) {
      if (call.kind != xvt::DrawCall::TEXT || call.text.find(':') != std::string::npos) continue;
      // The tick this day text names.
      int64_t t = scale->GetFirstTick();
      while (t <= e && Day(static_cast<int32_t>(t)) != call.text) t += step;
      ASSERT_LE(t, e) << call.text;
      const bool white = (c.calendar & 0x1) != 0 &&
                         (dayOf(t) == 1 || (dayOf(t + step) < dayOf(t) && dayOf(t + step) != 1));
      EXPECT_EQ(xvt::rgbOf(call.tools.fore), white ? 0xFFFFFFu : 0x000000u) << call.text;
      whites += white;
    }
    EXPECT_EQ(whites > 0, (c.calendar & 0x1) != 0);
  }
}

}  // namespace
