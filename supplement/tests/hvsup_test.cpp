// The further routines of the utility library.
#include "hvsup.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Texts sent to the fatal and error hooks during the current test, in order.
std::vector<std::string> reports;

void recordReport(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // Reports longer than 255 characters are cut.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  reports.emplace_back(text);
}

// Sends the check and error hooks to the record for one test.
class Recorded {
 public:
  // Clearing first means each test sees only its own reports; the destructor removes both hooks,
  // so later tests report nowhere.
  Recorded() {
    reports.clear();
    hvsetfat(recordReport);
    hvseterr(recordReport);
  }
  ~Recorded() {
    hvsetfat(nullptr);
    hvseterr(nullptr);
  }
};

// Pairs of singular and plural names per unit, from second to week, installed with hvsetdur(5, 2,
// kUnitNames).
const char* const kUnitNames[] = {"second", "seconds", "minute", "minutes", "hour",
                                  "hours",  "day",     "days",    "week",   "weeks"};

// Copies the returned text, releases it with hvmemfre and maps nullptr to "(null)", so EXPECT_EQ
// can compare owned results.
std::string take(char* text) {
  std::string copy = text != nullptr ? text : "(null)";
  hvmemfre(text);
  return copy;
}

}  // namespace

TEST(HvStrDur, ReadsANumberAndAUnitName) {
  Recorded recorded;
  hvsetdur(5, 2, kUnitNames);
  const struct {
    const char* text;
    int seconds;
  } cases[] = {
      {"2 hours", 7200},     {"2.5 hours", 9000}, {"1 hour", 3600},  {"3 minutes", 180},
      {"1 week", 604800},    {"0.5 day", 43200},  {"10 seconds", 10}, {"1.4 second", 1},
      {"hours", -1},         {"2", -1},           {"", -1},          {"2 fortnights", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(hvstrdur(c.text), c.seconds) << c.text;
  // Only "2 fortnights" reaches the unit lookup with a name; the other failures stop in sscanf
  // without a report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "INVUNT <fortnights>");
}

TEST(HvStrDur, UnitNamesAndTheirLimits) {
  Recorded recorded;
  hvsetdur(5, 2, kUnitNames);
  EXPECT_EQ(hvstrunt("weeks"), HV_UNIT_WEEK);
  // Trailing blanks are ignored.
  EXPECT_EQ(hvstrunt("minute   "), HV_UNIT_MINUTE);
  EXPECT_EQ(hvstrunt("Hours"), -1);  // the comparison keeps case
  EXPECT_EQ(hvstrunt(""), -1);
  EXPECT_EQ(hvstrunt("   "), -1);
  // A name longer than the unit buffer is cut, never overrun.
  EXPECT_EQ(hvstrunt(std::string(200, 'x').c_str()), -1);
  ASSERT_EQ(reports.size(), 2u);
  // 200 characters are cut to the 31 that fit the 32-byte unit buffer.
  EXPECT_EQ(reports[1], "INVUNT <" + std::string(31, 'x') + ">");
  int seconds = -7;
  EXPECT_EQ(hvuntdur(1.5, HV_UNIT_MINUTE, &seconds), 1);
  EXPECT_EQ(seconds, 90);
  seconds = -7;
  // 1e12 weeks is refused and the -7 placed before the call stays.
  EXPECT_EQ(hvuntdur(1e12, HV_UNIT_WEEK, &seconds), 0);  // does not fit 32 bits
  EXPECT_EQ(seconds, -7);
}

TEST(HvStrMid, CutsAtTheEndOfTheText) {
  Recorded recorded;
  const struct {
    const char* text;
    int position;
    int n;
    const char* result;
  } cases[] = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 1, 6, "abcdef"}, {"abcdef", 5, 10, "ef"},
      {"abcdef", 7, 2, ""},    {"abcdef", 99, 2, ""},      {"abcdef", 3, 0, ""},
      {"abcdef", 3, -4, ""},   {"", 1, 3, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(take(hvstrmid(c.text, c.position, c.n)), c.result) << c.text << c.position << c.n;
  // A null text gives nullptr without a report, unlike position 0 below.
  EXPECT_EQ(hvstrmid(nullptr, 1, 1), nullptr);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(hvstrmid("abc", 0, 1), nullptr);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "IDCNUL");
}

TEST(HvChr, InsertReplaceRemove) {
  EXPECT_EQ(take(hvinschr("a'b''c", '\'', '\'')), "a''b''''c");
  // Every character matches, so the result is twice the input's length.
  EXPECT_EQ(take(hvinschr("''''", '\'', '\\')), "\\'\\'\\'\\'");  // the copy doubles
  EXPECT_EQ(take(hvinschr("", 'x', 'y')), "");
  EXPECT_EQ(hvinschr(nullptr, 'x', 'y'), nullptr);

  char text[] = "a.b.c.d";
  hvchgrch(text, '.', '/', 1);
  EXPECT_STREQ(text, "a.b.c/d");
  // Asking for 5 with three dots left changes all three and stops at the start.
  hvchgrch(text, '.', '/', 5);
  EXPECT_STREQ(text, "a/b/c/d");
  hvchgchr(text, '/', '-');
  EXPECT_STREQ(text, "a-b-c-d");
  hvrmvchr(text, '-');
  EXPECT_STREQ(text, "abcd");

  // Mixed separators: each function changes only one direction.
  char path[] = "C:\\charts\\demo/a.gna";
  hvcnvslh(path);
  EXPECT_STREQ(path, "C:/charts/demo/a.gna");
  hvajsslh(path);
  EXPECT_STREQ(path, "C:\\charts\\demo\\a.gna");
  hvcnvslh(nullptr);  // nothing to do, no crash
}

TEST(HvChr, CodePageTables) {
  // Below 128 the standard library's rules.
  EXPECT_EQ(hvchrbas('e'), 'e');
  EXPECT_EQ(hvchrupr('q'), 'Q');
  EXPECT_EQ(hvchrlwr('Q'), 'q');
  const struct {
    int c, base, upper, lower;
  } cases[] = {
      {128, 'C', 128, 135},  // C cedilla
      {129, 'u', 154, 129},  // u diaeresis
      {130, 'e', 144, 130},  // e acute
      {133, 'a', 'A', 133},  // a grave
      {142, 'A', 142, 132},  // A diaeresis
      {144, 'E', 144, 130},  // E acute
      {145, ' ', 146, 145},
      {152, 'y', 'Y', 152},
      {154, 'U', 154, 129},
      {160, 'a', 'A', 160},
      {164, 'n', 165, 164},
      {165, 'N', 165, 164},
      {166, 'a', 166, 166},
      {167, 'o', 167, 167},
      {168, ' ', 168, 168},
      {255, ' ', 255, 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hvchrbas(c.c), c.base) << c.c;
    EXPECT_EQ(hvchrupr(c.c), c.upper) << c.c;
    EXPECT_EQ(hvchrlwr(c.c), c.lower) << c.c;
  }
  // A signed char of the upper half is read as its code.
  EXPECT_EQ(hvchrbas(static_cast<char>(130)), 'e');
}

TEST(HvFmtDat, LookupsInTheStandardTable) {
  Recorded recorded;
  // The table and convention are global, so each test that reads them installs the standard table
  // itself.
  hvfmtdat(HV_DATE_FORMAT_ROWS, HV_DATE_FORMAT_CONVENTIONS, hvStandardDateFormats);
  EXPECT_EQ(hvcnvdat(2), 0);
  EXPECT_STREQ(hvfmtstr(3, 2), "%y %b %d");
  EXPECT_EQ(hvgetcnv(), 2);
  // Row 99 is outside the table, so the text of the previous call comes back.
  EXPECT_STREQ(hvfmtstr(99, 0), "%y %b %d");  // outside: the last text stays
  EXPECT_STREQ(hvfmtstr(4, 1), "%a %m/%d/%y %H:%M");
  EXPECT_EQ(hvcnvdat(3), 2);  // refused
  EXPECT_EQ(hvgetcnv(), 2);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "CNVINV 3");
  // Puts the global convention back to 0 for later tests.
  EXPECT_EQ(hvcnvdat(0), 2);

  const struct {
    const char* format;
    int row, convention;
  } found[] = {
      {"%d %b %y %H:%M", 1, 0},  // the same text in convention 2 is found later
      {"%m.%d.%y", 7, 1},
      {"%y/%m/%d %H:%M:%S", 5, 2},
      {"%d/%m/%Y", -1, -1},
  };
  for (const auto& f : found) {
    // Preset to -1 so the absent format shows as untouched outputs.
    int row = -1, convention = -1;
    hvstrfmt(&row, &convention, f.format);
    EXPECT_EQ(row, f.row) << f.format;
    EXPECT_EQ(convention, f.convention) << f.format;
  }
}

namespace {

// Variadic wrappers build a real va_list, since the printers take the caller's list by pointer.
std::string printMoment(const HVVector* params, ...) {
  va_list args;
  va_start(args, params);
  std::string text = take(hvprnmmt(params, &args));
  va_end(args);
  return text;
}

std::string printDuration(const HVVector* params, ...) {
  va_list args;
  va_start(args, params);
  std::string text = take(hvprndur(params, &args));
  va_end(args);
  return text;
}

}  // namespace

TEST(HvPrn, MomentAndDurationOfAParameterList) {
  Recorded recorded;
  // A fixed UTC zone makes converting the moment to and from text independent of the host's zone.
  setenv("TZ", "UTC0", 1);
  tzset();
  hvsetorg(86);
  hvfmtdat(HV_DATE_FORMAT_ROWS, HV_DATE_FORMAT_CONVENTIONS, hvStandardDateFormats);
  hvcnvdat(0);
  const HVMoment moment = hvStringToMoment("04/03/24 08:30", "%d/%m/%y %H:%M");
  ASSERT_NE(moment, 0);

  HVVector params;
  // An empty vector selects row 0.
  hvvecini(&params, 4);
  EXPECT_EQ(printMoment(&params, moment), "04/03/24 08:30");  // row 0 by default
  hvvecadd(&params, 2147483647);
  EXPECT_EQ(printMoment(&params, moment), "04/03/24 08:30");
  // Element 0 becomes 7, row 7 of convention 0, "%d.%m.%y".
  hvvecmov(&params, 0, 7);
  EXPECT_EQ(printMoment(&params, moment), "04.03.24");
  // Row 9 is one past the 9 standard rows, so an empty text comes back and FMTINV 9 is reported.
  hvvecmov(&params, 0, 9);
  EXPECT_EQ(printMoment(&params, moment), "");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "FMTINV 9");
  hvvecfre(&params);

  hvsetdur(5, 2, kUnitNames);
  HVVector widths;
  hvvecini(&widths, 4);
  hvvecadd(&widths, 6);
  hvvecadd(&widths, 1);
  hvvecadd(&widths, static_cast<int>(HV_UNIT_HOUR));
  // Width, decimals and unit come from the vector; the missing form falls back to 0.
  EXPECT_EQ(printDuration(&widths, 5400), std::string(hvdurstr(5400, 6, 1, HV_UNIT_HOUR, 0)));
  // A null vector takes every default.
  EXPECT_EQ(printDuration(nullptr, 5400), std::string(hvdurstr(5400, 10, 2, -1, 0)));
  hvvecfre(&widths);
}

TEST(HvFil, EmptyFieldCharacterMarksNoDate) {
  EXPECT_EQ(hvgetfil(), '_');
  EXPECT_EQ(hvstrmmt("____.__.__ __:__:__"), 0);
  hvsetfil('#');
  EXPECT_EQ(hvgetfil(), '#');
  EXPECT_EQ(hvstrmmt("####.##.## ##:##:##"), 0);
  // The empty-field character is global, so the test restores '_'.
  hvsetfil('_');
}

TEST(HvIsPtn, PatternCharacters) {
  const struct {
    const char* text;
    int pattern;
  } cases[] = {{"demo.gna", 0}, {"a*.gna", 1}, {"a?.gna", 1}, {"[ab].gna", 1},
               {"x].gna", 1},   {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(hvisptn(c.text), c.pattern) << c.text;
  EXPECT_EQ(hvisptn(nullptr), 0);
}
