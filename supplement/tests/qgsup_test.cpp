// The viewer routines beside the main roads: text size, date drawing and the
// time ranges.
#include "qgsup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "hvsup.h"
#include "xvt/recorder.h"

namespace {
constexpr int32_t kHour = 3600;
constexpr int32_t kDay = 24 * kHour;
}  // namespace

TEST(QgsWidenRange, Table) {
  // A 30-day chart with its middle 15 days from each end, leaving room to widen without touching a
  // bound.
  const int32_t min = 10 * kDay, max = 40 * kDay, middle = 25 * kDay;
  const struct {
    const char* what;
    int32_t begin, end;
    int result;
    int32_t newBegin, newEnd;
  } cases[] = {
      {"two hours in the middle: four hours around the same middle", middle - kHour,
       middle + kHour, 1, middle - 2 * kHour, middle + 2 * kHour},
      {"a range starting at min: min to min + 3w", min, min + kDay, 1, min, min + 3 * kDay},
      {"a range ending at max: max - 3w to max", max - kDay, max, 1, max - 3 * kDay, max},
      {"short ranges grow to an hour", middle, middle + 600, 1, middle - 300,
       middle - 300 + kHour},
      {"near max: the excess moves the begin left", max - 2 * kDay, max - 12 * kHour, 1,
       max - 3 * kDay, max},
      {"near min: the deficit moves the end right", min + 12 * kHour, min + 2 * kDay, 1, min,
       min + 3 * kDay},
      {"wider than the chart after widening: the whole chart", min + kDay, max - kDay, 1, min,
       max},
      {"the whole chart already", min, max, 0, min, max},
  };
  // Each case also checks that the range passed in, even the unchanged one, is remembered as the
  // previous range.
  for (const auto& c : cases) {
    int32_t begin = c.begin, end = c.end;
    EXPECT_EQ(QGSWidenRange(&begin, &end, min, max), c.result) << c.what;
    EXPECT_EQ(begin, c.newBegin) << c.what;
    EXPECT_EQ(end, c.newEnd) << c.what;
    int32_t previousBegin = 0, previousEnd = 0;
    QGSGetPreviousRange(&previousBegin, &previousEnd);
    EXPECT_EQ(previousBegin, c.begin) << c.what;
    EXPECT_EQ(previousEnd, c.end) << c.what;
  }
}

TEST(QgsWidenRange, NeverOverflowsThirtyTwoBits) {
  // A range across almost the whole moment type: the arithmetic is wider.
  const int32_t min = 1, max = 2147483000;
  // Width 1100000000, so half is 550000000 and the widened end passes 32 bits before clamping; the
  // excess then pushes the begin below min, where it clamps.
  int32_t begin = 1000000000, end = 2100000000;
  EXPECT_EQ(QGSWidenRange(&begin, &end, min, max), 1);
  EXPECT_EQ(begin, min);
  EXPECT_EQ(end, max);
  EXPECT_LE(begin, end);
}

TEST(QgsFullRange, SetsTheWholeChartOnce) {
  int32_t begin = 5 * kDay, end = 6 * kDay;
  EXPECT_EQ(QGSFullRange(&begin, &end, kDay, 9 * kDay), 1);
  EXPECT_EQ(begin, kDay);
  EXPECT_EQ(end, 9 * kDay);
  int32_t previousBegin = 0, previousEnd = 0;
  QGSGetPreviousRange(&previousBegin, &previousEnd);
  EXPECT_EQ(previousBegin, 5 * kDay);
  EXPECT_EQ(previousEnd, 6 * kDay);
  // The second call finds the whole chart already set, returns 0 and keeps 5d..6d as the previous
  // range.
  EXPECT_EQ(QGSFullRange(&begin, &end, kDay, 9 * kDay), 0);
  QGSGetPreviousRange(&previousBegin, &previousEnd);
  EXPECT_EQ(previousBegin, 5 * kDay);  // a call that changes nothing remembers nothing
}

TEST(QgsGetTextSize1, MeasuresInTheWindowsOwnFont) {
  xvt::RecordingDevice device;
  xvt::FontDesc font;
  font.size = 10;
  device.setFont(font);
  int width = 0, height = 0;
  QGSGetTextSize_1(&device, "abcd", &width, &height);
  const xvt::FontMetrics metrics = device.metrics();
  EXPECT_EQ(width, device.textWidth("abcd"));
  EXPECT_EQ(height, metrics.leading + metrics.ascent + metrics.descent);
  // Doubling the window's font size must enlarge both measures, showing the function reads the
  // window's current font.
  font.size = 20;
  device.setFont(font);
  int widthAt20 = 0, heightAt20 = 0;
  QGSGetTextSize_1(&device, "abcd", &widthAt20, &heightAt20);
  EXPECT_GT(widthAt20, width);
  EXPECT_GT(heightAt20, height);
}

TEST(QgsDrawDate, DrawsTheDateWhenItFits) {
  setenv("TZ", "UTC0", 1);
  tzset();
  hvsetorg(86);
  hvfmtdat(HV_DATE_FORMAT_ROWS, HV_DATE_FORMAT_CONVENTIONS, hvStandardDateFormats);
  hvcnvdat(0);
  const HVMoment moment = hvStringToMoment("04/03/24 08:30", "%d/%m/%y %H:%M");
  ASSERT_NE(moment, 0);

  xvt::RecordingDevice wide;
  // 300 pixels leave room for the text plus the 10-pixel margin, so a text call is expected.
  QGSDrawDate(&wide, CRect(0, 0, 300, 20), moment);
  bool drewText = false;
  for (const auto& call : wide.calls) {
    if (call.kind != xvt::DrawCall::TEXT) continue;
    drewText = true;
    EXPECT_EQ(call.text, "04/03/24 08:30");
    EXPECT_LT(call.from.x, 300);
  }
  EXPECT_TRUE(drewText);

  xvt::RecordingDevice narrow;
  // 40 pixels are too narrow, so no drawing call at all is recorded.
  QGSDrawDate(&narrow, CRect(0, 0, 40, 20), moment);
  EXPECT_TRUE(narrow.calls.empty());

  // Convention 2 switches row 0 to year-first; restored to 0 afterwards because the convention is
  // global.
  hvcnvdat(2);
  xvt::RecordingDevice yearFirst;
  QGSDrawDate(&yearFirst, CRect(0, 0, 300, 20), moment);
  bool drewYearFirst = false;
  for (const auto& call : yearFirst.calls)
    if (call.kind == xvt::DrawCall::TEXT) drewYearFirst = call.text == "24/03/04 08:30";
  EXPECT_TRUE(drewYearFirst);
  hvcnvdat(0);
}
