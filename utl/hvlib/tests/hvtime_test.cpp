// Moments, date texts, calendar names, units and durations.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "hvlib.h"
#include "hvtest.h"

namespace {

// Pins the time zone (and the origin year 86) for one test.
class ZoneTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The forced moment is cleared with hvsetnow(0) before each test, so a moment forced by an
  // earlier test does not leak in; the guard sits in an optional so it can be built from GetParam
  // here and destroyed in TearDown.
  void SetUp() override {
    zone_.emplace(GetParam());
    hvsetorg(86);
    hvsetnow(0);
  }
  void TearDown() override {
    // Clears the forced moment before the zone goes back, so later tests read the real clock under
    // the restored TZ.
    hvsetnow(0);
    zone_.reset();
  }

 private:
  std::optional<hvtest::ZoneGuard> zone_;
};

// A separate suite, instantiated with Paris only, for tests whose expectations depend on that
// zone's summer time.
class ParisTest : public ZoneTest {};

// Every ZoneTest case runs once per listed zone, so each expectation must hold both with and
// without summer time.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest, ::testing::Values("Europe/Paris", "UTC"));
INSTANTIATE_TEST_SUITE_P(Paris, ParisTest, ::testing::Values("Europe/Paris"));

using hvtest::expectEndsProcess;

// Copies the text at once, since hvmmtstr hands out buffers that are reused after six calls.
std::string text(HVMoment m) { return hvmmtstr(m); }

// --- Origin and conversions -----------------------------------------------

TEST_P(ZoneTest, MomentOneIsTheStartOfTheOriginYear) {
  EXPECT_EQ(hvgetorg(), 86);
  EXPECT_EQ(hvorgjrn(), 3);  // 1 January 1986 was a Wednesday
  EXPECT_EQ(hvstrmmt("1986.01.01 00:00:00"), 1);
  EXPECT_EQ(text(1), "1986.01.01 00:00:00");
  // Moment 1 is 00:00:00, so adding one day, one hour and one minute (86400 + 3600 + 60) to it
  // lands on 1986.01.02 01:01:00.
  EXPECT_EQ(text(86400 + 3600 + 61), "1986.01.02 01:01:00");
  // The time_t of 1986-01-01 00:00 UTC is 504921600 (5844 days of 86400 seconds), one more than
  // the UTC value; Paris midnight is 23:00 UTC the day before, hence 3600 less.
  int64_t expectedOrigin = std::string(GetParam()) == "UTC" ? 504921599 : 504917999;
  EXPECT_EQ(hvgetdif(), expectedOrigin);
}

TEST_P(ZoneTest, TextsRoundTripAcrossTheYear) {
  // The list takes in the 02:xx hour that Paris skips in spring, both autumn 02:30s, and
  // 2038.01.19 03:14:08, one second past the largest 32-bit time_t in UTC.
  const char* texts[] = {
      "2020.01.14 12:00:00", "2020.03.29 01:59:59", "2020.03.29 02:00:00",
      "2020.03.29 02:30:00", "2020.03.29 03:00:00", "2020.07.14 12:00:00",
      "2020.10.25 01:30:00", "2020.10.25 02:30:00", "2020.10.25 03:30:00",
      "2020.12.31 23:59:59", "2038.01.19 03:14:08", "2054.01.01 00:00:00",
  };
  for (const char* t : texts) {
    HVMoment m = hvstrmmt(t);
    EXPECT_NE(m, 0) << t;
    EXPECT_EQ(text(m), t);
  }
}

TEST_P(ZoneTest, MomentsCountWallClockSecondsWithoutJumps) {
  // From winter to summer: exactly 182 days, whatever the clock did.
  EXPECT_EQ(hvstrmmt("2020.07.14 12:00:00") - hvstrmmt("2020.01.14 12:00:00"), 182 * 86400);
  // Over the spring change (02:00 -> 03:00 in Paris) and the autumn one
  // (03:00 -> 02:00): moments keep counting the clock texts.
  EXPECT_EQ(hvstrmmt("2020.03.29 03:00:00") - hvstrmmt("2020.03.29 01:00:00"), 7200);
  // In Paris two real hours pass between the first 02:00 and 03:00 that autumn day, yet the
  // moments differ by one hour.
  EXPECT_EQ(hvstrmmt("2020.10.25 03:00:00") - hvstrmmt("2020.10.25 02:00:00"), 3600);
  HVMoment spring = hvstrmmt("2020.03.29 01:59:59");
  // 02:00:00 on that day does not exist on a Paris clock, yet the moment after 01:59:59 still
  // prints it, so moments never pass through real elapsed time.
  EXPECT_EQ(text(spring + 1), "2020.03.29 02:00:00");
  EXPECT_EQ(text(spring + 3601), "2020.03.29 03:00:00");
  HVMoment autumn = hvstrmmt("2020.10.25 01:59:59");
  EXPECT_EQ(text(autumn + 1), "2020.10.25 02:00:00");
  EXPECT_EQ(text(autumn + 3601), "2020.10.25 03:00:00");
}

TEST_P(ParisTest, SummerMomentsBreakDownToTheClockText) {
  HVMoment m = hvstrmmt("2020.07.14 12:00:00");
  struct tm broken {};
  // tm_year counts from 1900 and tm_mon from 0, so 120 and 6 mean July 2020.
  ASSERT_EQ(hvmmttm(m, &broken), &broken);
  EXPECT_EQ(broken.tm_year, 120);
  EXPECT_EQ(broken.tm_mon, 6);
  EXPECT_EQ(broken.tm_mday, 14);
  EXPECT_EQ(broken.tm_hour, 12);
  EXPECT_EQ(broken.tm_wday, 2);  // a Tuesday
  struct tm scanned {};
  ASSERT_EQ(scndat("2020.07.14 12:00:00", "%Y.%m.%d %H:%M:%S", &scanned), 1);
  // Converting the scanned record gives back the same moment as the text path, even in summer.
  EXPECT_EQ(hvtmmmt(&scanned), m);
  EXPECT_EQ(scanned.tm_hour, 12);  // the caller's record is left as scanned
}

TEST_P(ZoneTest, MomentZeroIsNoDate) {
  struct tm broken;
  // The 0x5a fill shows that hvmmttm writes each checked field, rather than leaving old bytes.
  memset(&broken, 0x5a, sizeof broken);
  hvmmttm(0, &broken);
  EXPECT_EQ(broken.tm_year, 0);
  EXPECT_EQ(broken.tm_mon, 0);
  EXPECT_EQ(broken.tm_mday, 0);
  EXPECT_EQ(broken.tm_hour, 0);
  EXPECT_EQ(broken.tm_sec, 0);
  // Moment 0 prints as day 0 of January 1900, a text no real date has, and that text scans back to
  // 0.
  EXPECT_EQ(text(0), "1900.01.00 00:00:00");
  EXPECT_EQ(hvstrmmt("1900.01.00 00:00:00"), 0);  // reads back as no date
  struct tm zero {};
  EXPECT_EQ(hvtmmmt(&zero), 0);
}

TEST_P(ZoneTest, UnreadableTextsGiveNoDate) {
  const struct {
    const char* text;
    const char* format;
  } cases[] = {
      {"2020.01.01 __:00:00", "%Y.%m.%d %H:%M:%S"},  // empty field
      {"_", "%Y"},
      {"2020-01-01 00:00:00", "%Y.%m.%d %H:%M:%S"},  // not the format
      {"2020.01.01", "%Y.%m.%d %H:%M:%S"},           // text ends first
      {"1985.12.31 00:00:00", "%Y.%m.%d %H:%M:%S"},  // before the origin year
      {"2020.13.45 00:00:00", "%Y.%m.%d %H:%M:%S"},  // out of range
      {"2021.02.29 00:00:00", "%Y.%m.%d %H:%M:%S"},
      {"2020.04.31 00:00:00", "%Y.%m.%d %H:%M:%S"},
      {"2020.01.00 00:00:00", "%Y.%m.%d %H:%M:%S"},
      {"2020.01.01 24:00:00", "%Y.%m.%d %H:%M:%S"},
      {"2020.01.01 00:60:00", "%Y.%m.%d %H:%M:%S"},
      {"2020.01.01 00:00:60", "%Y.%m.%d %H:%M:%S"},
      {"2020.-1.01 00:00:00", "%Y.%m.%d %H:%M:%S"},
      {"2060.01.01 00:00:00", "%Y.%m.%d %H:%M:%S"},  // beyond the moment range
      {"10:30", "%H:%M"},                            // no year: before the origin
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hvStringToMoment(c.text, c.format), 0) << c.text;
  }
  // The same day as the 2021 case is accepted in the leap year 2020.
  EXPECT_NE(hvStringToMoment("2020.02.29 00:00:00", "%Y.%m.%d %H:%M:%S"), 0);
  EXPECT_NE(hvstrmmt("2020.01.01 00:00:00 and more"), 0);  // text after the format
  struct tm broken {};
  broken.tm_mday = 9;
  // tm_mday was preset to 9 and ends as 0, so a failed scan overwrites the field rather than
  // leaving it.
  hvstrtm("garbage", &broken, "%d");
  EXPECT_EQ(broken.tm_mday, 0);
}

// --- Scanning -------------------------------------------------------------

TEST_P(ZoneTest, ScansYearsNamesAndLiterals) {
  struct tm broken {};
  // With origin 86, two-digit years below 86 fall in the 2000s and 86 and above in the 1900s.
  ASSERT_EQ(scndat("85", "%y", &broken), 1);
  EXPECT_EQ(broken.tm_year, 185);  // 2085
  ASSERT_EQ(scndat("86", "%y", &broken), 1);
  EXPECT_EQ(broken.tm_year, 86);
  ASSERT_EQ(scndat("1986", "%Y", &broken), 1);
  EXPECT_EQ(broken.tm_year, 86);
  ASSERT_EQ(scndat("2085", "%Y", &broken), 1);
  EXPECT_EQ(broken.tm_year, 185);
  EXPECT_EQ(scndat("1985", "%Y", &broken), 0);  // no century window for %Y

  // %b takes the short month name and %B the full one; both set tm_mon to the zero-based index.
  ASSERT_EQ(scndat("14 Jul 2020", "%d %b %Y", &broken), 1);
  EXPECT_EQ(broken.tm_mon, 6);
  ASSERT_EQ(scndat("14 July 2020", "%d %B %Y", &broken), 1);
  EXPECT_EQ(broken.tm_mon, 6);
  EXPECT_EQ(scndat("14 jul 2020", "%d %b %Y", &broken), 0);  // case-sensitive
  EXPECT_EQ(scndat("14 Jly 2020", "%d %b %Y", &broken), 0);
  // %% needs a literal percent sign after the day, so the same text without it fails.
  ASSERT_EQ(scndat("Thuesday 5%", "%A %d%%", &broken), 1);
  EXPECT_EQ(broken.tm_wday, 4);
  EXPECT_EQ(broken.tm_mday, 5);
  EXPECT_EQ(scndat("Thuesday 5", "%A %d%%", &broken), 0);
  EXPECT_EQ(scndat("Thursday", "%A", &broken), 0);  // the table's spelling
  ASSERT_EQ(scndat("Sat,", "%a,", &broken), 1);
  EXPECT_EQ(broken.tm_wday, 6);
  std::string longWord(40, 'x');
  // A 40-letter word is refused as a month name instead of being read.
  EXPECT_EQ(scndat(longWord.c_str(), "%B", &broken), 0);
  // hvscndat fills no record; it gives 1 when the text matches the format and 0 when a separator
  // differs.
  EXPECT_EQ(hvscndat("12:34", "%H:%M"), 1);
  EXPECT_EQ(hvscndat("12-34", "%H:%M"), 0);
}

TEST_P(ZoneTest, ReplacedNamesAreScanned) {
  struct tm broken {};
  // Form 1 of a month serves %B and form 0 of a day serves %a; the names are put back at the end
  // because the tables outlive the test.
  hvsetmon(6, 1, "Juillet");
  hvsetjrn(0, 0, "Dim");
  EXPECT_EQ(scndat("Juillet", "%B", &broken), 1);
  EXPECT_EQ(broken.tm_mon, 6);
  EXPECT_EQ(scndat("Dim", "%a", &broken), 1);
  EXPECT_EQ(broken.tm_wday, 0);
  hvsetmon(6, 1, "July");
  hvsetjrn(0, 0, "Sun");
  EXPECT_EQ(scndat("Juillet", "%B", &broken), 0);
}

TEST_P(ZoneTest, ValidatesBrokenDownTimes) {
  struct tm broken {};
  broken.tm_year = 120;
  broken.tm_mon = 1;
  broken.tm_mday = 29;
  broken.tm_hour = 12;
  // The 29 February 2020 is accepted and tm_isdst comes back as -1, leaving summer time to be
  // worked out.
  EXPECT_EQ(hvvaltm(&broken), 1);
  EXPECT_EQ(broken.tm_isdst, -1);
  broken.tm_mday = 30;
  EXPECT_EQ(hvvaltm(&broken), 0);
  broken.tm_mday = 1;
  broken.tm_year = 85;
  EXPECT_EQ(hvvaltm(&broken), 0);  // before the origin year
}

// --- Printing -------------------------------------------------------------

TEST_P(ZoneTest, DateTextsLiveInARingOfSix) {
  const char* results[6];
  // hvmmtstr hands out six buffers in turn, so six results stay readable at once.
  for (int i = 0; i < 6; ++i) results[i] = hvmmtstr(1 + 86400 * i);
  for (int i = 0; i < 6; ++i) {
    std::string expected = "1986.01.0" + std::to_string(i + 1) + " 00:00:00";
    EXPECT_STREQ(results[i], expected.c_str());
  }
  // i = 9 gives 1986.01.10, written over the first buffer while the second is untouched.
  hvmmtstr(1 + 86400 * 9);  // the seventh takes the first buffer again
  EXPECT_STREQ(results[0], "1986.01.10 00:00:00");
  EXPECT_STREQ(results[1], "1986.01.02 00:00:00");
  EXPECT_STREQ(hvMomentToString(1, "%d/%m/%y %H:%M"), "01/01/86 00:00");
  struct tm broken {};
  hvmmttm(1, &broken);
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += "1986";
  // Nine %Y give 36 characters; ten give 40, which with the terminator do not fit, and the result
  // is then empty.
  EXPECT_STREQ(prndat(&broken, "%Y%Y%Y%Y%Y%Y%Y%Y%Y"), nine.c_str());  // 36 fit
  EXPECT_STREQ(hvprndat(&broken, "%Y%Y%Y%Y%Y%Y%Y%Y%Y%Y"), "");  // 40 and the end do not
}

// --- Now ------------------------------------------------------------------

// The daylight-saving flag of now is cached for an hour, so one zone only.
TEST_P(ParisTest, NowIsTheClockOrTheForcedMoment) {
  hvsetnow(123457);
  // A forced moment comes back unchanged whether the argument asks for the precise second or the
  // minute.
  EXPECT_EQ(hvtmplcl(0), 123457);  // returned unchanged
  EXPECT_EQ(hvtmplcl(1), 123457);
  hvsetnow(0);
  time_t before = time(nullptr);
  HVMoment precise = hvtmplcl(1);
  HVMoment minute = hvtmplcl(0);
  struct tm local {};
  localtime_r(&before, &local);
  HVMoment expected = hvtmmmt(&local);  // the wall clock as a moment
  EXPECT_GE(precise, expected);
  EXPECT_LE(precise, expected + 2);
  // Moment 1 is 00:00:00, so minute starts are the moments 1 + 60k.
  EXPECT_EQ((minute - 1) % 60, 0);  // start of a minute
  EXPECT_GE(precise - minute, 0);
  EXPECT_LT(precise - minute, 62);
}

// --- Units and durations --------------------------------------------------

const char* const kUnitNames[] = {"second", "seconds", "minute", "minutes", "hour",
                                  "hours",  "day",     "days",    "week",    "weeks"};

TEST(HvUnits, SecondsAndBounds) {
  const int seconds[] = {1, 60, 3600, 86400, 604800};
  // Units 0 to 4 are second, minute, hour, day and week.
  for (int u = 0; u < 5; ++u) EXPECT_EQ(hvuntsec(u), seconds[u]);
  // The bounds are those of a 32-bit int: 35791394 minutes are 2147483640 seconds while 35791395
  // are 2147483700; 24855 days are 2147472000 and 24856 are 2147558400; the negative side stops at
  // -2147483648.
  const struct {
    double number;
    int unit;
    int fits;
  } cases[] = {
      {35791394, HV_UNIT_MINUTE, 1}, {35791395, HV_UNIT_MINUTE, 0},
      {-35791394, HV_UNIT_MINUTE, 1}, {-35791395, HV_UNIT_MINUTE, 0},
      {596523, HV_UNIT_HOUR, 1},     {596524, HV_UNIT_HOUR, 0},
      {24855, HV_UNIT_DAY, 1},       {24856, HV_UNIT_DAY, 0},
      {3550, HV_UNIT_WEEK, 1},       {3551, HV_UNIT_WEEK, 0},
      {-3551, HV_UNIT_WEEK, 0},      {2147483647.0, HV_UNIT_SECOND, 1},
      {2147483648.0, HV_UNIT_SECOND, 0}, {-3e9, HV_UNIT_SECOND, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hvvalunt(c.number, c.unit), c.fits) << c.number << " unit " << c.unit;
  }
  double result = 0;
  // 90 minutes are 5400 seconds, which are 5400 / 3600 = 1.5 hours.
  hvuntunt(90, HV_UNIT_MINUTE, &result, HV_UNIT_HOUR);
  EXPECT_DOUBLE_EQ(result, 1.5);
}

TEST(HvDurUnt, ChoosesTheDisplayUnit) {
  // 5400 seconds, 1.5 hours, is shown as 90 minutes, while 9000 seconds is shown as 2.5 hours; a
  // negative duration keeps its sign in the value.
  const struct {
    HVDuration duration;
    double value;
    int unit;
  } cases[] = {
      {0, 0, HV_UNIT_SECOND},         {59, 59, HV_UNIT_SECOND},
      {61, 61, HV_UNIT_SECOND},       {3600, 1, HV_UNIT_HOUR},
      {5400, 90, HV_UNIT_MINUTE},     {6000, 100, HV_UNIT_MINUTE},
      {9000, 2.5, HV_UNIT_HOUR},      {3 * 86400, 3, HV_UNIT_DAY},
      {150 * 604800, 150, HV_UNIT_WEEK}, {-5400, -90, HV_UNIT_MINUTE},
  };
  for (const auto& c : cases) {
    double value = -1;
    int unit = -1;
    hvdurunt(c.duration, &value, &unit);
    EXPECT_DOUBLE_EQ(value, c.value) << c.duration;
    EXPECT_EQ(unit, c.unit) << c.duration;
  }
}

TEST(HvDurStr, NoTextBeforeTheNamesAreInstalled) {
  // With no name table installed, both the unit name and the duration text are empty.
  hvsetdur(0, 0, nullptr);
  EXPECT_STREQ(hvuntstr(HV_UNIT_HOUR, 0), "");
  EXPECT_STREQ(hvdurstr(9000, 5, 1, -1, 0), "");
}

TEST(HvDurStr, FormatsInTheFieldOrGivesNothing) {
  // Five units with two forms each, singular then plural, as kUnitNames lists them.
  hvsetdur(5, 2, kUnitNames);
  EXPECT_STREQ(hvuntstr(HV_UNIT_HOUR, 0), "hour");
  EXPECT_STREQ(hvuntstr(HV_UNIT_HOUR, 1), "hours");
  // A negative width pads on the right, decimals -1 give three decimals, and a number wider than
  // the field gives an empty text; 5976 seconds are 99.6 minutes, which round to 100 and no longer
  // fit in 2.
  const struct {
    HVDuration duration;
    int width;
    int decimals;
    int unit;
    int form;
    const char* expected;
  } cases[] = {
      {5400, 5, 1, -1, 1, " 90.0 minutes"},
      {9000, 4, 1, -1, 0, " 2.5 hour"},
      {9000, -5, 1, -1, 1, "2.5   hours"},
      {9000, 5, -1, -1, 1, "2.500 hours"},
      {5400, 1, 0, -1, 1, ""},                      // too narrow
      {5976, 2, 0, HV_UNIT_MINUTE, 1, ""},          // 99.6 rounds to 100
      {5940, 2, 0, HV_UNIT_MINUTE, 1, "99 minutes"},
      {7200, 2, 0, HV_UNIT_HOUR, 1, " 2 hours"},
      {60, 42, 0, HV_UNIT_MINUTE, 1, ""},            // 42 + 1 + 7 = 50: no terminator
      {0, 1, 0, -1, 0, "0 second"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(hvdurstr(c.duration, c.width, c.decimals, c.unit, c.form), c.expected)
        << c.duration << " width " << c.width << " decimals " << c.decimals;
  }
  // Width 41, a space and "minutes" make 49 characters, which fit with the terminator; width 42
  // makes 50 and does not. The form is the caller's choice, so 1 still reads "minutes".
  std::string widest = std::string(40, ' ') + "1 minutes";  // 49 characters
  EXPECT_EQ(hvdurstr(60, 41, 0, HV_UNIT_MINUTE, 1), widest);
  hvsetdur(2, 2, kUnitNames);  // a table that names seconds and minutes only
  EXPECT_STREQ(hvuntstr(HV_UNIT_DAY, 0), "");
  // Puts the five-unit table back, since the names outlive this test.
  hvsetdur(5, 2, kUnitNames);
}

// --- Errors that end the process ------------------------------------------

TEST(HvTimeDeathTest, InvalidArgumentsEndTheProcess) {
  // Each call runs in its own child; the message argument is a regular expression searched for in
  // the child's stderr.
  expectEndsProcess([] { hvsetorg(100); }, "ORGINV");
  expectEndsProcess([] { scndat("x", nullptr, nullptr); }, "FMTNUL");
  expectEndsProcess(
      [] {
        struct tm broken {};
        scndat("x", "%Q", &broken);
      },
      "OPTINV");
  expectEndsProcess([] { hvsetmon(12, 0, "x"); }, "MONINV");
  expectEndsProcess([] { hvsetmon(0, 2, "x"); }, "FMTINV");
  expectEndsProcess([] { hvsetjrn(7, 0, "x"); }, "JRNINV");
  expectEndsProcess([] { hvsetjrn(0, -1, "x"); }, "FMTINV");
  expectEndsProcess([] { hvuntsec(5); }, "UNT 5");
  expectEndsProcess([] { hvuntstr(-2, 0); }, "UNT -2");
  expectEndsProcess([] { hvvalunt(1.0, 9); }, "UNTINV 9");
  expectEndsProcess([] { hvuntunt(4000.0, HV_UNIT_WEEK, nullptr, HV_UNIT_DAY); }, "UNT 4");
}

}  // namespace
