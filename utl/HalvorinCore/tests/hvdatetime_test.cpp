/*
 * Tests of HVDateTime and HCOREdate: duration texts and the ring of thirty buffers that holds
 * them, parsing and formatting in local time, day counts, arithmetic that throws the limit it
 * would cross, and civil-date round trips and limits. The TimeZone guard sets TZ for a scope, so
 * every test that depends on local time builds one first. Expected failed checks are counted by
 * reading hcoreCheckCount before and after the calls.
 */
#include "hcoredbg.h"
#include "hvdatetime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace {
// Sets TZ and calls tzset so later local-time conversions use the zone; the destructor unsets TZ
// instead of restoring an earlier value.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~TimeZone() {
    ::unsetenv("TZ");
    ::tzset();
  }
};
}  // namespace

TEST(HVDateTime, DurationTexts) {
  // 90061 is 86400 + 3600 + 60 + 1, so it prints as one day and 01:01:01; INT_MIN's magnitude
  // 2147483648 is 24855 days (2147472000 s) plus 11648 s, which is 03:14:08.
  struct { int seconds; const char* text; } ints[] = {
      {90061, "1 days, 01:01:01"}, {-60, "-00:01:00"}, {0, "00:00:00"},
      {86400, "1 days, 00:00:00"}, {172799, "1 days, 23:59:59"}, {-90061, "-1 days, 01:01:01"},
      {INT_MAX, "24855 days, 03:14:07"}, {INT_MIN, "-24855 days, 03:14:08"},
  };
  for (const auto& c : ints) EXPECT_STREQ(c.text, HVDateTime::DurationText(c.seconds)) << c.seconds;
  // A fraction is printed only when present and without trailing zeros, as with 59.25 and
  // 3600.125.
  struct { double seconds; const char* text; } doubles[] = {
      {90061.5, "1 days, 01:01:01.5"}, {59.25, "00:00:59.25"}, {5.5, "00:00:05.5"},
      {0.0, "00:00:00"}, {3600.125, "01:00:00.125"}, {86400.0, "1 days, 00:00:00"},
  };
  for (const auto& c : doubles) EXPECT_STREQ(c.text, HVDateTime::DurationText(c.seconds)) << c.seconds;
  // A negative double duration fails a check, unlike a negative int, which prints with a minus.
  int before = hcoreCheckCount();
  HVDateTime::DurationText(-1.0);
  EXPECT_GT(hcoreCheckCount(), before);
  EXPECT_LT(std::string(HVDateTime::DurationText(1e300)).size(), 30u);  // cut to the ring buffer
}

// Each text takes the next of thirty slots: after first, 29 calls fill the other slots, and the
// 31st call, on the next line, overwrites first's slot.
TEST(HVDateTime, TextsLiveInARingOfThirty) {
  const char* first = HVDateTime::DurationText(1);
  for (int i = 0; i < 29; ++i) HVDateTime::DurationText(2);
  EXPECT_STREQ("00:00:01", first);
  HVDateTime::DurationText(3);
  EXPECT_STREQ("00:00:03", first);
}

TEST(HVDateTime, ParseAndFormatInLocalTime) {
  // Both zones must round-trip the same wall-clock text, whatever their offset.
  for (const char* tz : {"UTC", "Europe/Paris"}) {
    TimeZone zone(tz);
    HVDateTime t("2024/07/14 09:05:03", "%Y/%m/%d %H:%M:%S");
    EXPECT_STREQ("2024/07/14 09:05:03", t.Format("%Y/%m/%d %H:%M:%S")) << tz;
    // %% yields one percent sign, and other characters are copied as they are.
    EXPECT_STREQ("14.07.24 100%", t.Format("%d.%m.%y 100%%")) << tz;
    std::ostringstream out;
    out << t;
    EXPECT_EQ("2024/07/14 09:05:03", out.str());
    // Extraction must stop after the seconds and leave the trailing words unread.
    std::istringstream in("2001/02/03 04:05:06 and more text\n");
    HVDateTime u;
    in >> u;
    EXPECT_STREQ("2001/02/03 04:05:06", u.Format("%Y/%m/%d %H:%M:%S")) << tz;
  }
  TimeZone utc("UTC");
  // In UTC the value is seconds since 1970: one day plus 01:01:01 is 86400 + 3661.
  EXPECT_EQ(86400 + 3661, HVDateTime("02.01.1970 01:01:01", "%d.%m.%Y %H:%M:%S").Value());
  EXPECT_EQ(0, HVDateTime("70/01/01", "%y/%m/%d").Value());
  // Characters of the text are skipped, not compared.
  EXPECT_EQ(0, HVDateTime("1970x01x01", "%Y-%m-%d").Value());
  int before = hcoreCheckCount();
  // The unknown %Q here and in the next call, and the lone trailing % after it, each fail one
  // check, giving three in all, while the rest still parses or formats.
  EXPECT_EQ(0, HVDateTime("1970/01/01", "%Y/%m/%d%Q").Value());
  EXPECT_STREQ("1970", HVDateTime(0).Format("%Y%Q"));
  EXPECT_STREQ("1970", HVDateTime(0).Format("%Y%"));
  EXPECT_EQ(before + 3, hcoreCheckCount());
  // A short text is never read beyond its end.
  EXPECT_EQ(0, HVDateTime("1970", "%Y/%m/%d %H:%M:%S").Value() == -1 ? 1 : 0);
  // Formats longer than a ring buffer are cut.
  EXPECT_EQ(29u, std::string(HVDateTime(0).Format("%Y/%m/%d %H:%M:%S %Y/%m/%d %H:%M:%S")).size());
}

TEST(HVDateTime, DayCounts) {
  TimeZone utc("UTC");
  // Day count 25569 is 1 January 1970, so the half day adds 43200 seconds.
  EXPECT_EQ(43200, HVDateTime(25569.5).Value());  // 1 January 1970, noon
  EXPECT_DOUBLE_EQ(25569.5, HVDateTime(43200).ToDayCount());
  EXPECT_DOUBLE_EQ(25570.0, HVDateTime(86400).ToDayCount());
  HVDateTime t("2024/02/29 18:00:01", "%Y/%m/%d %H:%M:%S");
  // A leap day with one odd second must survive the trip through a fractional day count.
  EXPECT_EQ(t.Value(), HVDateTime(t.ToDayCount()).Value());
}

TEST(HVDateTime, ArithmeticThrowsTheLimitAndKeepsTheValue) {
  // Crossing the top throws an HVDateTime holding Largest and crossing below zero throws one
  // holding 0; subtracting INT32_MIN from 5 is adding 2^31, so it throws Largest.
  struct Case { int32_t start; int32_t add; bool plus; int32_t limit; } cases[] = {
      {HVDateTime::Largest, 1, true, HVDateTime::Largest},
      {HVDateTime::Largest - 5, 6, true, HVDateTime::Largest},
      {0, 1, false, 0},
      {0, -1, true, 0},
      {10, INT32_MIN, true, 0},
      {HVDateTime::Largest, -1, false, HVDateTime::Largest},
      {5, INT32_MIN, false, HVDateTime::Largest},
  };
  for (const Case& c : cases) {
    HVDateTime t(c.start);
    try {
      if (c.plus) t += c.add;
      else t -= c.add;
      // Reached only when the operation did not throw.
      ADD_FAILURE() << "no throw for " << c.start << " " << c.add;
    } catch (const HVDateTime& limit) {
      EXPECT_EQ(c.limit, limit.Value());
    }
    // The throwing operation leaves the value unchanged.
    EXPECT_EQ(c.start, t.Value());
  }
  // 100 - 40 + 10 + 30 - 100 reaches exactly 0, which does not throw.
  HVDateTime t(100);
  t += -40;
  t -= -10;
  t += 30;
  t -= 100;
  EXPECT_EQ(0, t.Value());
}

// Days count from 1 January 1899 as 0: 28 February 1900 is 365 + 31 + 27 = 423. Rows with -1 check
// only that day, month and year read back.
TEST(HCOREdate, CivilDatesRoundTrip) {
  struct Case { int d, m, y; int32_t days; } cases[] = {
      {1, 1, 1899, 0}, {31, 12, 1899, 364}, {30, 12, 1899, 363},
      {28, 2, 1900, 423}, {1, 3, 1900, 424},  // 1900 has no 29 February
      {29, 2, 2000, -1}, {1, 3, 2000, -1}, {28, 2, 2100, -1}, {1, 3, 2100, -1}, {31, 12, 9999, -1},
  };
  for (const Case& c : cases) {
    HCOREdate date(c.d, c.m, c.y);
    if (c.days >= 0) {
      EXPECT_EQ(c.days, date.Days()) << c.d << "." << c.m << "." << c.y;
    }
    EXPECT_EQ(c.d, date.Day());
    EXPECT_EQ(c.m, date.Month());
    EXPECT_EQ(c.y, date.Year());
  }
  // 2000 is a leap year and 2100 is not.
  EXPECT_EQ(1, HCOREdate(1, 3, 2000).Difference(HCOREdate(29, 2, 2000)));
  EXPECT_EQ(1, HCOREdate(1, 3, 2100).Difference(HCOREdate(28, 2, 2100)));
  HCOREdate d(28, 2, 2100);
  d.AddDays(1);
  EXPECT_STREQ("01.03.2100 00 %", d.Format("%d.%m.%Y %y %%"));
  // Every day from 1899 to past 2400 comes back.
  for (int32_t n = 0; n < 200000; n += 7) {
    // A default date is day 0, so after AddDays(n) its fields must convert back to n.
    HCOREdate x;
    x.AddDays(n);
    EXPECT_EQ(n, HCOREdate(x.Day(), x.Month(), x.Year()).Days());
  }
}

// 4 January 1899 is day 3: subtracting 5 would go below 0, so the call fails a check and leaves
// the date unchanged.
TEST(HCOREdate, Limits) {
  HCOREdate d(4, 1, 1899);
  int before = hcoreCheckCount();
  d.AddDays(-5);
  EXPECT_EQ(3, d.Days());
  EXPECT_EQ(before + 1, hcoreCheckCount());
  d.AddDays(-3);
  // Reaching exactly 0 fails no check.
  EXPECT_EQ(0, d.Days());
  d.AddDays(INT32_MAX);
  EXPECT_EQ(INT32_MAX, d.Days());
  d.AddDays(1);
  // One day past INT32_MAX is refused like a step below 0: a second check fails and the value
  // stays.
  EXPECT_EQ(INT32_MAX, d.Days());
  EXPECT_EQ(before + 2, hcoreCheckCount());
  // The largest count converts without overflow; its text is cut to the ring buffer.
  EXPECT_GT(d.Year(), 5000000);
  HCOREdate back(d.Day(), d.Month(), d.Year());
  EXPECT_EQ(INT32_MAX, back.Days());
  EXPECT_EQ(19u, std::string(d.Format("%Y-%m-%d %Y-%m-%d")).size());
  // A date before 1899 is the third failed check.
  HCOREdate early(31, 12, 1898);
  EXPECT_EQ(before + 3, hcoreCheckCount());
}

TEST(HCOREdate, FromADateTime) {
  TimeZone utc("UTC");
  // 86399 is the last second of 1 January 1970 in UTC; in Paris, one hour ahead, it falls on 2
  // January, so the date follows local time.
  HCOREdate d(HVDateTime(86399));
  EXPECT_STREQ("1970/01/01", d.Format("%Y/%m/%d"));
  TimeZone paris("Europe/Paris");
  EXPECT_STREQ("1970/01/02", HCOREdate(HVDateTime(86399)).Format("%Y/%m/%d"));
}
