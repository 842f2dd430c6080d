/*
 * Checks that SQLDate turns moments into its seven-byte buffer and back, keeps its null indicator
 * at 0 or -1 in step with that buffer, and formats, compares, parses and copies dates. Each test
 * runs once for every zone listed in INSTANTIATE_TEST_SUITE_P. SetUp sets TZ and calls tzset and
 * hvsetorg before any moment is built, and TearDown removes TZ again. BytesOf and MomentOf let the
 * cases be written as byte arrays and dotted date texts.
 */
#include "SQLDate.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>

namespace {

using Bytes = std::array<unsigned char, 7>;

// Copies exactly seven bytes, so buffers compare with == on std::array and print in failure
// messages.
Bytes BytesOf(const SQLDate& d) {
  Bytes b;
  std::memcpy(b.data(), d.GetDataP(), 7);
  return b;
}

HVMoment MomentOf(const char* text) { return hvStringToMoment(text, "%Y.%m.%d %H:%M:%S"); }

// Runs every case in a zone with daylight saving and in one without.
class SQLDateTest : public ::testing::TestWithParam<const char*> {
 protected:
  // tzset must follow setenv, or the C library keeps converting moments in the zone it read
  // before.
  void SetUp() override {
    setenv("TZ", GetParam(), 1);
    tzset();
    hvsetorg(86);
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_P(SQLDateTest, MomentsAndBytes) {
  struct Case {
    const char* moment;
    Bytes bytes;
  };
  const Case cases[] = {
      {"1999.12.31 23:59:59", {119, 199, 12, 31, 24, 60, 60}},
      {"2000.01.01 00:00:00", {120, 100, 1, 1, 1, 1, 1}},
      {"2000.02.29 12:00:00", {120, 100, 2, 29, 13, 1, 1}},
      {"1986.01.01 00:00:01", {119, 186, 1, 1, 1, 1, 2}},
      {"2001.07.14 15:30:00", {120, 101, 7, 14, 16, 31, 1}},
  };
  for (const Case& c : cases) {
    HVMoment m = MomentOf(c.moment);
    // A failed parse gives 0, and a date built from 0 is null, so the test stops here rather than
    // comparing bytes.
    ASSERT_NE(0, m) << c.moment;
    SQLDate d(m);
    EXPECT_FALSE(d.IsNull());
    EXPECT_EQ(0, *d.GetIndicatorP());
    EXPECT_EQ(c.bytes, BytesOf(d)) << c.moment;
    EXPECT_EQ(m, d.GetMoment()) << c.moment;
  }
}

TEST_P(SQLDateTest, NullDates) {
  SQLDate zero(0);
  EXPECT_TRUE(zero.IsNull());
  EXPECT_EQ(-1, *zero.GetIndicatorP());
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0}), BytesOf(zero));
  EXPECT_EQ(0, zero.GetMoment());
  EXPECT_EQ("", zero.Format("%d/%m/%Y"));
  EXPECT_EQ("NULL", zero.ToSQLText());
  SQLDate d(MomentOf("2000.01.01 00:00:00"));
  d.SetNull();
  EXPECT_TRUE(d.IsNull());
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0}), BytesOf(d));
  d.SetMoment(MomentOf("2000.01.01 00:00:00"));
  d.SetMoment(0);
  EXPECT_TRUE(d.IsNull());
}

TEST_P(SQLDateTest, TextsAndComparisons) {
  SQLDate d(MomentOf("1997.03.05 14:07:09"));
  EXPECT_EQ("'05/03/1997 14:07:09'", d.ToSQLText());
  EXPECT_EQ("1997-03-05", d.Format("%Y-%m-%d"));
  SQLDate morning(MomentOf("1997.03.05 06:00:00"));
  SQLDate nextDay(MomentOf("1997.03.06 06:00:00"));
  // == compares calendar days: 14:07:09 equals 06:00 on the same day, and the next day gives 0.
  EXPECT_EQ(1, d == morning);
  EXPECT_EQ(0, d == nextDay);
  // Subtraction gives seconds: 14:07:09 minus 06:00:00 is 8 h 7 min 9 s, which is 29229 seconds.
  EXPECT_EQ(8 * 3600 + 7 * 60 + 9, d - morning);
  EXPECT_EQ(-24 * 3600, morning - nextDay);
}

// Parse returns 1 on success. An empty text returns 0 and keeps a date that is set, but returns 1
// on a null date. An impossible day or a non-date text returns 0 and leaves the date null.
TEST_P(SQLDateTest, Parse) {
  const char* fmt = "%d/%m/%Y %H:%M:%S";
  SQLDate d;
  EXPECT_EQ(1, d.Parse("05/03/1997 14:07:09", fmt));
  EXPECT_EQ(MomentOf("1997.03.05 14:07:09"), d.GetMoment());
  EXPECT_EQ(0, d.Parse("", fmt)) << "empty text: the date stays";
  EXPECT_FALSE(d.IsNull());
  EXPECT_EQ(0, d.Parse("31/02/1997 14:07:09", fmt));
  EXPECT_TRUE(d.IsNull());
  EXPECT_EQ(0, d.Parse("yesterday", fmt));
  EXPECT_TRUE(d.IsNull());
  EXPECT_EQ(1, d.Parse("", fmt)) << "empty text on a NULL date";
  EXPECT_EQ(0, d.Parse("5/3/1997 14:07:09", fmt)) << "read, but not written back alike";
  EXPECT_FALSE(d.IsNull());
}

TEST_P(SQLDateTest, CopiesKeepDatesNoMomentHolds) {
  // Dates as a fetch leaves them: before the origin, a far "never" date, a
  // time in the hour that repeats when the clocks go back.
  const Bytes fetched[] = {
      {119, 150, 6, 1, 13, 1, 1}, {199, 199, 12, 31, 24, 60, 60}, {120, 120, 10, 25, 3, 31, 1}};
  for (const Bytes& b : fetched) {
    SQLDate src;
    std::memcpy(src.GetDataP(), b.data(), 7);
    *src.GetIndicatorP() = 0;
    // The buffer and the indicator are written first, as a fetch does, and MarkFetched comes after
    // them.
    src.MarkFetched();
    ASSERT_FALSE(src.IsNull());
    SQLDate copy(src);
    // Starts non-null, so the assignment must overwrite every byte and the indicator.
    SQLDate assigned(MomentOf("2000.01.01 00:00:00"));
    assigned = src;
    for (const SQLDate* d : {&copy, &assigned}) {
      EXPECT_FALSE(d->IsNull());
      EXPECT_EQ(0, *const_cast<SQLDate*>(d)->GetIndicatorP());
      EXPECT_EQ(b, BytesOf(*d));
      EXPECT_EQ(src.ToSQLText(), d->ToSQLText());
    }
  }
  SQLDate never;
  std::memcpy(never.GetDataP(), fetched[1].data(), 7);
  *never.GetIndicatorP() = 0;
  never.MarkFetched();
  EXPECT_EQ("'31/12/9999 23:59:59'", SQLDate(never).ToSQLText());
  SQLDate null;
  SQLDate nullCopy(MomentOf("2000.01.01 00:00:00"));
  nullCopy = null;
  EXPECT_TRUE(nullCopy.IsNull());
  EXPECT_EQ(-1, *nullCopy.GetIndicatorP());
  // A fetched NULL.
  SQLDate f(MomentOf("2000.01.01 00:00:00"));
  *f.GetIndicatorP() = -1;
  // An indicator of -1 set by the fetch wins over the date already held, and the buffer is
  // cleared.
  f.MarkFetched();
  EXPECT_TRUE(f.IsNull());
  EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 0}), BytesOf(f));
}

INSTANTIATE_TEST_SUITE_P(Zones, SQLDateTest, ::testing::Values("Europe/Paris", "Asia/Tokyo"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           // gtest parameter names may hold only letters, digits and underscores,
                           // so each zone name is cut at its '/'.
                           return std::string(i.param).substr(0, std::string(i.param).find('/'));
                         });

}  // namespace
