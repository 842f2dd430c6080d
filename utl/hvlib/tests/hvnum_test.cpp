// Number routines: rounding, random numbers, text to double, digit counts.
#include <gtest/gtest.h>

#include <string>

#include "hvlib.h"
#include "hvtest.h"

namespace {

using hvtest::LocaleGuard;

// Each row gives the function, x, the decimals and the result. hvtrndec cuts toward zero; hvrnddec
// rounds a half upward, so 2.375 gives 2.38 and -2.375 gives -2.37.
TEST(HvRound, RoundsTruncatesAndCuts) {
  const struct {
    double (*function)(double, int);
    double x;
    int decimals;
    double expected;
  } cases[] = {
      {hvtrndec, 2.567, 2, 2.56},  {hvtrndec, -2.567, 2, -2.56}, {hvtrndec, 7.0, 0, 7.0},
      {hvrnddec, 2.375, 2, 2.38},  {hvrnddec, -2.375, 2, -2.37}, {hvrnddec, 2.4, 0, 2.0},
      {hvceltol, 2.04, 2, 2.0},    {hvceltol, 2.3, 2, 3.0},      {hvceltol, 5.0, 2, 5.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.function(c.x, c.decimals), c.expected) << c.x << " " << c.decimals;
  }
  // hvround also sends halves upward (-2.5 gives -2), and hvtrunc cuts toward zero on both signs.
  EXPECT_EQ(hvround(2.5), 3.0);
  EXPECT_EQ(hvround(-2.5), -2.0);
  EXPECT_EQ(hvround(-2.6), -3.0);
  EXPECT_EQ(hvtrunc(2.7), 2.0);
  EXPECT_EQ(hvtrunc(-2.7), -2.0);
}

TEST(HvRand, FollowsTheLinearCongruentialSequence) {
  // The same seed restarts the same sequence, as the second hvsrand(1) shows.
  hvsrand(1);
  EXPECT_EQ(hvrand(), 16838);
  EXPECT_EQ(hvrand(), 5758);
  EXPECT_EQ(hvrand(), 10113);
  hvsrand(1);
  EXPECT_EQ(hvrand(), 16838);
}

// hveuclid divides both values in place by their common divisor and keeps the sign on the first;
// when one of them is zero, both stay as they are.
TEST(HvEuclid, ReducesByTheGreatestCommonDivisor) {
  const struct {
    int a, b, expectedA, expectedB;
  } cases[] = {
      {12, 18, 2, 3}, {7, 5, 7, 5}, {-4, 6, -2, 3}, {0, 5, 0, 5}, {9, 0, 9, 0}, {6, 6, 1, 1},
  };
  for (const auto& c : cases) {
    int a = c.a, b = c.b;
    hveuclid(&a, &b);
    EXPECT_EQ(a, c.expectedA) << c.a << "/" << c.b;
    EXPECT_EQ(b, c.expectedB) << c.a << "/" << c.b;
  }
}

// Counts the digits before the point plus one for a minus sign, without rounding: 9.96 gives 1 and
// -0.5 gives 2.
TEST(HvEntSig, CountsIntegerDigitsAndSign) {
  const struct {
    double x;
    int expected;
  } cases[] = {
      {0.0, 1}, {9.96, 1}, {10.0, 2}, {999.9, 3}, {1e6, 7}, {-5.0, 2}, {-0.5, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(hventsig(c.x), c.expected) << c.x;
}

TEST(HvDecSig, CountsSignificantDecimals) {
  EXPECT_EQ(hvdecsig(1.25, 10), 2);
  EXPECT_EQ(hvdecsig(3.0, 10), 0);
  EXPECT_EQ(hvdecsig(0.1, 10), 1);
  EXPECT_EQ(hvdecsig(2.5, 0), 0);
  int digits = -1, decimals = -1;
  // Takes doubles up to HV_DBL_END and gives the largest digit count (-123.0 gives 4, sign
  // included) and the largest decimal count (0.125 gives 3); with no values, both are 0.
  hvnbcsgn(&digits, &decimals, 1.5, -123.0, 0.125, HV_DBL_END);
  EXPECT_EQ(digits, 4);
  EXPECT_EQ(decimals, 3);
  hvnbcsgn(&digits, &decimals, HV_DBL_END);
  EXPECT_EQ(digits, 0);
  EXPECT_EQ(decimals, 0);
}

TEST(HvDecSig, CountsUnderACommaLocale) {
  LocaleGuard locale("fr_FR.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  EXPECT_EQ(hvdecsig(1.25, 10), 2);
}

// Non-numeric text and null both give 0.
TEST(HvAtof, ConvertsPointTexts) {
  EXPECT_DOUBLE_EQ(hvatof("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(hvatof("-0.25"), -0.25);
  EXPECT_DOUBLE_EQ(hvatof("abc"), 0.0);
  EXPECT_DOUBLE_EQ(hvatof(nullptr), 0.0);
  // Longer than any fixed copy: leading zeros must not cut the number off.
  std::string longText = std::string(200, '0') + "1.25";
  EXPECT_DOUBLE_EQ(hvatof(longText.c_str()), 1.25);
}

// Under a comma locale, both the point and the comma text read as 1.5.
TEST(HvAtof, ConvertsPointTextsUnderACommaLocale) {
  LocaleGuard locale("fr_FR.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  EXPECT_DOUBLE_EQ(hvatof("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(hvatof("1,5"), 1.5);
}

}  // namespace
