// Colours by value and mode, moments and pixels, time-scale steps, zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qggntfct.h"
#include "qglibtest.h"

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

class ColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports().clear();
    hvsetfat(RecordReport);
  }
  void TearDown() override { hvsetfat(nullptr); }
};

TEST_F(ColourTest, ColourByValueAndMode) {
  struct Case {
    int32_t value;
    int mode;
    uint32_t colour;
    bool reported;
  } cases[] = {
      // Hashed modes: 0 is the default grey, any other value its hash.
      {0, 1, 0x09A0A0A0, false},
      {1, 1, 0x05802910, false},
      {2, 2, 0x0B005220, false},
      {299, 3, 0x26F91897, false},
      {300, 10, 0x22E4E427, false},
      {0, 10, 0x09A0A0A0, false},
      // Negative values give negative remainders; the sums wrap.
      {-1, 1, 0xFA7FD6F0, false},
      {123456, 1, 0x3779D3B2, false},
      {2147483647, 1, 0x092FEB6C, false},
      {-2147483647 - 1, 2, 0xF14FEB84, false},
      // The fixed table of the constraint kinds.
      {1, -2, 0xFF0000, false},
      {2, -2, 0x0000FF, false},
      {6, -2, 0xFF8000, false},
      {8, -2, 0x006060, false},
      {12, -2, 0x808000, false},
      {0, -2, 0x07000000, true},
      {13, -2, 0x07000000, true},
      {-5, -2, 0x07000000, true},
      // No colour.
      {5, -1, 0, false},
      {0, -1, 0, false},
      // Modes without colours.
      {5, 0, 0x07000000, true},
      {5, 4, 0x07000000, true},
      {5, 9, 0x07000000, true},
      {5, 11, 0x07000000, true},
      {5, -3, 0x07000000, true},
  };
  for (const Case& c : cases) {
    Reports().clear();
    EXPECT_EQ(c.colour, static_cast<uint32_t>(QGSGetColor(c.value, c.mode)))
        << "value " << c.value << " mode " << c.mode;
    if (c.reported) {
      ASSERT_EQ(1u, Reports().size()) << "value " << c.value << " mode " << c.mode;
      EXPECT_EQ("Default assertion failed!", Reports()[0]);
    } else {
      EXPECT_TRUE(Reports().empty()) << "value " << c.value << " mode " << c.mode;
    }
  }
  EXPECT_EQ(QGSGetColor(77, 1), QGSGetHashedColor(77));
}

// ---------------------------------------------------------------------------
// Moments and pixels
// ---------------------------------------------------------------------------

TEST(TimeMapping, MomentToPixelEdges) {
  struct Case {
    int32_t begin, end, t;
    int width, clamped, unclamped;
  } cases[] = {
      {1000, 2000, 1000, 100, 0, 0},      // the window's begin
      {1000, 2000, 2000, 100, 100, 100},  // its end
      {1000, 2000, 900, 100, 0, -10},     // before the window
      {1000, 2000, 2100, 100, 100, 110},  // after it
      {1000, 2000, 1005, 100, 1, 1},      // half a pixel in rounds up
      {0, 86400, 1980, 1200, 28, 28},     // also where the quotient is no exact double
      {0, 86400, 49680, 100, 58, 58},
      {1000, 2000, 1004, 100, 0, 0},
      {1000, 2000, 1500, 100, 50, 50},
      {0, 86400, 43200, 801, 401, 401},
      {1000, 2000, 995, 100, 0, 0},       // half a pixel out rounds toward the window
      // Far moments stay in the range of an int.
      {0, 14400, std::numeric_limits<int32_t>::max(), 30000, 30000, std::numeric_limits<int>::max()},
      {0, 14400, std::numeric_limits<int32_t>::min(), 30000, 0, std::numeric_limits<int>::min()},
      // No window: every moment is at the left edge, never a division by 0.
      {5000, 5000, 5000, 100, 0, 0},
      {5000, 5000, 9000, 100, 0, 0},
      {6000, 5000, 5500, 100, 0, 0},
      // No width.
      {1000, 2000, 1500, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.clamped, QGSTimeToPixel(c.begin, c.end, c.t, c.width))
        << c.begin << ".." << c.end << " t " << c.t << " width " << c.width;
    EXPECT_EQ(c.unclamped, QGSTimeToPixelUnclamped(c.begin, c.end, c.t, c.width))
        << c.begin << ".." << c.end << " t " << c.t << " width " << c.width;
  }
}

// The exact pixel, floor(width * (moment - begin) / span + 1/2), worked out
// in 128 bits whatever the sizes, clamped to an int.
int ExactPixel(int32_t begin, int32_t end, int32_t moment, int width) {
  const __int128 span = static_cast<__int128>(end) - begin;
  if (span <= 0) return 0;
  const __int128 num = 2 * (static_cast<__int128>(moment) - begin) * width + span;
  __int128 q = num / (2 * span);
  if (num % (2 * span) != 0 && num < 0) --q;
  if (q > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (q < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(q);
}

TEST(TimeMapping, MomentToPixelAtTheLimitsOfTheArithmetic) {
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const int maxWidth = std::numeric_limits<int>::max(), minWidth = std::numeric_limits<int>::min();
  const int edge = 1 << 29;  // the widest width worked out in 64 bits
  const int widths[] = {1, 1920, 7680, 65535, edge - 1, edge, edge + 1, -edge, -edge - 1,
                        1 << 30, maxWidth, minWidth, -1};
  struct Window {
    int32_t begin, end;
  } windows[] = {{lo, hi}, {lo, lo + 1}, {hi - 1, hi}, {0, 1}, {0, 3}, {-7, 86393},
                 {1000, 2000}, {lo, 0}, {0, hi}};
  for (const Window& w : windows)
    for (int width : widths)
      for (int32_t t : {lo, lo + 1, -1, 0, 1, w.begin, w.end, int32_t((int64_t(w.begin) + w.end) / 2),
                        hi - 1, hi})
        EXPECT_EQ(ExactPixel(w.begin, w.end, t, width), QGSTimeToPixelUnclamped(w.begin, w.end, t, width))
            << w.begin << ".." << w.end << " t " << t << " width " << width;
  // Known values on both sides of the widest 64-bit width.
  EXPECT_EQ(edge, QGSTimeToPixelUnclamped(lo, hi, hi, edge));
  EXPECT_EQ(edge + 1, QGSTimeToPixelUnclamped(lo, hi, hi, edge + 1));
  EXPECT_EQ(-edge / 2, QGSTimeToPixelUnclamped(0, 2, -1, edge));  // exactly -2^28
  EXPECT_EQ(std::numeric_limits<int>::max(), QGSTimeToPixelUnclamped(hi - 1, hi, hi, maxWidth));
  EXPECT_EQ(std::numeric_limits<int>::min(), QGSTimeToPixelUnclamped(hi - 1, hi, lo, maxWidth));
  EXPECT_EQ(std::numeric_limits<int>::min(), QGSTimeToPixelUnclamped(lo, lo + 1, hi, minWidth));
}

TEST(TimeMapping, PixelToMomentEdges) {
  const int32_t big = std::numeric_limits<int32_t>::max();
  struct Case {
    int left, right, x;
    int32_t begin, end, moment;
  } cases[] = {
      {10, 110, 10, 1000, 2000, 1000},   // left is the begin
      {10, 110, 110, 1000, 2000, 2000},  // right is the end
      {10, 110, 60, 1000, 2000, 1500},
      {10, 110, 9, 1000, 2000, 999},     // left of left: one before the begin
      {10, 110, -500, 1000, 2000, 999},  // never more than one before
      {10, 110, 111, 1000, 2000, 2001},  // right of right: one after the end
      {10, 110, 5000, 1000, 2000, 2001},  // never more than one after
      {0, 3, 1, 0, 10, 3},                // 3.33 rounds down
      {0, 3, 2, 0, 10, 7},                // 6.67 rounds up
      {0, 10, 7, 0, 45, 32},              // exactly 31.5 rounds up
      // One pixel: no division by 0.
      {40, 40, 40, 1000, 2000, 1000},
      {40, 40, 90, 1000, 2000, 1000},
      // The moment after the end does not wrap around.
      {0, 100, 500, big - 100, big, big},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.moment, QGSPixelToTime(c.left, c.right, c.x, c.begin, c.end))
        << c.left << ".." << c.right << " x " << c.x << " window " << c.begin << ".." << c.end;
  }
}

TEST(TimeMapping, RoundTripsOverEveryPixel) {
  struct Window {
    int32_t begin, end;
    int width;
  } windows[] = {
      {0, 14400, 1000},           {276000000, 276086400, 800}, {1000, 2000, 1000},
      {100000, 2692000, 737},     {0, 31536000, 1920},         {-5000, 9400, 333},
  };
  for (const Window& w : windows) {
    for (int x = 0; x <= w.width; ++x) {
      const int32_t t = QGSPixelToTime(0, w.width, x, w.begin, w.end);
      ASSERT_GE(t, w.begin);
      ASSERT_LE(t, w.end);
      ASSERT_EQ(x, QGSTimeToPixel(w.begin, w.end, t, w.width))
          << "window " << w.begin << ".." << w.end << " width " << w.width << " x " << x;
    }
  }
}

// ---------------------------------------------------------------------------
// Time scale
// ---------------------------------------------------------------------------

class TimeScaleTest : public ::testing::Test {
 protected:
  void SetUp() override { QGSSetPixelsPerStep(40); }
  void TearDown() override { QGSSetPixelsPerStep(40); }
};

TEST_F(TimeScaleTest, StepChoice) {
  const int32_t day = 86400;
  struct Case {
    int pixels;
    int32_t begin, end;
    int width;
    int32_t step;
    double pixelsPerStep;
    int32_t firstTick, lastTick;
    double firstOffset;
  } cases[] = {
      // 108 s a pixel: 4320 s wanted, 5400 s taken, 50 pixels a step.
      {40, 10 * day, 11 * day, 800, 5400, 50, 10 * day + 1, 11 * day + 1, 0},
      // The first tick comes at the next multiple of the step, plus one.
      {40, 1000, 1000 + day, 800, 5400, 50, 5401, day + 1, 4400.0 / 108},
      // 30 days over 100 px: 25920 s a pixel, 12 whole days kept.
      {40, 0, 30 * day, 100, 12 * day, 40, 1, 24 * day + 1, 0},
      // 90000 s wanted: rounded up to two days.
      {40, 0, 225000, 100, 2 * day, 172800.0 / 2250, 1, 2 * day + 1, 0},
      // Exactly a day stays a day.
      {40, 0, 216000, 100, day, 40, 1, 2 * day + 1, 0},
      // Shorter than the width: 0 s a pixel after truncation, the smallest step.
      {40, 3600, 4100, 800, 1800, 1800 / 0.625, 3601, 3601, 0},
      // 60 pixels a step: 6480 s wanted, 7200 taken.
      {60, 10 * day, 11 * day, 800, 7200, 7200.0 / 108, 10 * day + 1, 11 * day + 1, 0},
      // 70 pixels a step: 7560 s wanted, 10800 taken.
      {70, 10 * day, 11 * day, 800, 10800, 100, 10 * day + 1, 11 * day + 1, 0},
  };
  for (const Case& c : cases) {
    QGSSetPixelsPerStep(c.pixels);
    int32_t begin = c.begin, end = c.end, step = 0;
    double offset = -1, pixelsPerStep = -1;
    EXPECT_TRUE(QGSComputeTimeScale(&begin, &end, c.width, &offset, &pixelsPerStep, &step));
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " over " << c.width);
    EXPECT_EQ(c.step, step);
    EXPECT_DOUBLE_EQ(c.pixelsPerStep, pixelsPerStep);
    EXPECT_EQ(c.firstTick, begin);
    EXPECT_EQ(c.lastTick, end);
    EXPECT_NEAR(c.firstOffset, offset, 1e-9);
    // Ticks fall on the same times of day: one past a multiple of the step.
    EXPECT_EQ(1, begin % step);
    EXPECT_EQ(1, end % step);
  }
}

TEST_F(TimeScaleTest, NoWidthOrNoWindowGivesFiniteResults) {
  struct Case {
    int32_t begin, end;
    int width;
  } cases[] = {
      {1000, 87400, 0},  {1000, 87400, -5}, {5000, 5000, 300}, {9000, 5000, 300},
      {0, std::numeric_limits<int32_t>::max(), 1},
      {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1},
  };
  for (const Case& c : cases) {
    int32_t begin = c.begin, end = c.end, step = 0;
    double offset = 0, pixelsPerStep = 0;
    EXPECT_TRUE(QGSComputeTimeScale(&begin, &end, c.width, &offset, &pixelsPerStep, &step));
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << " over " << c.width);
    EXPECT_GT(step, 0);
    EXPECT_TRUE(std::isfinite(offset));
    EXPECT_TRUE(std::isfinite(pixelsPerStep));
    EXPECT_GT(pixelsPerStep, 0);
  }
}

// ---------------------------------------------------------------------------
// Zoom
// ---------------------------------------------------------------------------

class ZoomTest : public ::testing::Test {
 protected:
  void SetUp() override { QGSSetPreviousZoom(-1, -1); }
  void TearDown() override { QGSSetPreviousZoom(-1, -1); }
  // The remembered window, read by swapping twice.
  std::pair<int32_t, int32_t> Remembered() {
    int32_t b = 1, e = 2;
    if (!QGSSwapZoom(&b, &e)) return {-1, -1};
    const std::pair<int32_t, int32_t> r{b, e};
    QGSSwapZoom(&b, &e);
    return r;
  }
};

TEST_F(ZoomTest, ZoomInKeepsTheMiddleHalfDownToTheMinimum) {
  EXPECT_EQ(14400, QGSGetMinimumSpan());
  struct Case {
    int32_t begin, end;
    bool changed;
    int32_t newBegin, newEnd;
  } cases[] = {
      {100000, 128800, true, 107200, 121600},  // 28800 s: the middle 14400 s
      {100000, 128798, true, 107199, 121599},  // quarter 7199 leaves 14400 s
      {100000, 128797, false, 100000, 128797}, // would leave 14399 s
      {100000, 100000 + 86400 * 8, true, 100000 + 86400 * 2, 100000 + 86400 * 6},
      {100000, 110000, false, 100000, 110000},
  };
  for (const Case& c : cases) {
    QGSSetPreviousZoom(-1, -1);
    int32_t begin = c.begin, end = c.end;
    EXPECT_EQ(c.changed, QGSZoomIn(&begin, &end)) << c.begin << ".." << c.end;
    EXPECT_EQ(c.newBegin, begin) << c.begin << ".." << c.end;
    EXPECT_EQ(c.newEnd, end) << c.begin << ".." << c.end;
    const std::pair<int32_t, int32_t> remembered =
        c.changed ? std::pair<int32_t, int32_t>{c.begin, c.end} : std::pair<int32_t, int32_t>{-1, -1};
    EXPECT_EQ(remembered, Remembered()) << c.begin << ".." << c.end;
  }
}

TEST_F(ZoomTest, MinimumZoomStaysInsideTheLimits) {
  struct Case {
    int32_t begin, end, limitBegin, limitEnd;
    bool changed;
    int32_t newBegin, newEnd;
  } cases[] = {
      {150000, 160000, 100000, 200000, true, 147800, 162200},  // around the centre
      {100000, 103000, 100000, 200000, true, 100000, 114400},  // touches the limit's begin
      {190000, 200000, 100000, 200000, true, 185600, 200000},  // runs past the limit's end
      {100000, 114400, 100000, 114400, true, 100000, 114400},  // limits exactly the minimum
      {100000, 110000, 100000, 114399, false, 100000, 110000}, // limits too short
  };
  for (const Case& c : cases) {
    QGSSetPreviousZoom(-1, -1);
    int32_t begin = c.begin, end = c.end;
    EXPECT_EQ(c.changed, QGSZoomMinimum(&begin, &end, c.limitBegin, c.limitEnd)) << c.begin;
    EXPECT_EQ(c.newBegin, begin) << c.begin;
    EXPECT_EQ(c.newEnd, end) << c.begin;
    if (c.changed) {
      EXPECT_EQ(14400, end - begin);
      EXPECT_EQ((std::pair<int32_t, int32_t>{c.begin, c.end}), Remembered());
    }
  }
}

TEST_F(ZoomTest, SwapExchangesWithTheRememberedWindow) {
  int32_t begin = 1000, end = 20000;
  EXPECT_FALSE(QGSSwapZoom(&begin, &end));  // nothing remembered
  EXPECT_EQ(1000, begin);
  EXPECT_EQ(20000, end);

  QGSSetPreviousZoom(1000, 20000);
  EXPECT_FALSE(QGSSwapZoom(&begin, &end));  // the same window

  begin = 5000;
  end = 60000;
  EXPECT_TRUE(QGSSwapZoom(&begin, &end));
  EXPECT_EQ(1000, begin);
  EXPECT_EQ(20000, end);
  EXPECT_TRUE(QGSSwapZoom(&begin, &end));  // and back
  EXPECT_EQ(5000, begin);
  EXPECT_EQ(60000, end);

  // Zooming in from one window and swapping returns to it.
  begin = 0;
  end = 86400;
  ASSERT_TRUE(QGSZoomIn(&begin, &end));
  EXPECT_TRUE(QGSSwapZoom(&begin, &end));
  EXPECT_EQ(0, begin);
  EXPECT_EQ(86400, end);
}

}  // namespace
