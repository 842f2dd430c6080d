// String routines: allocator texts, cutting, case, tabs, patterns, paths,
// fixed-width numbers and multibyte stepping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hvlib.h"
#include "hvtest.h"

namespace {

using hvtest::expectEndsProcess;
using hvtest::LocaleGuard;

std::string take(char* text) {
  std::string copy = text != nullptr ? text : "<none>";
  hvmemfre(text);
  return copy;
}

// --- Fixed-width numbers --------------------------------------------------

struct DblCase {
  double value;
  // Field width, where a negative value means left-aligned.
  int width;
  // Decimals, where -1 lets hvdblstr choose as many as fit.
  int precision;
  const char* expected;
};

// hvdblstr writes exactly |width| characters and a terminator, and a number that does not fit
// fills the field with '-'. Rounding comes before the fit check: 9.96 at one decimal becomes 10.0,
// four characters in three.
TEST(HvDblStr, FormatsIntoExactlyTheField) {
  const DblCase cases[] = {
      {3.14159, 6, -1, "3.1416"},       // 4 decimals fit
      {12345.0, 4, 0, "----"},          // five digits in four
      {1.0 / 3.0, 20, 20, "   0.333333333333333"},  // at most 15 decimals
      {9.94, 3, 1, "9.9"},
      {9.96, 3, 1, "---"},              // rounds to 10.0: one more than fits
      {9.99, 3, -1, "---"},             // the same with free decimals
      {99.5, 2, 0, "--"},               // rounds to 100
      {99.4, 2, 0, "99"},
      {-1.5, 4, 1, "-1.5"},
      {-1.5, 3, 1, "---"},
      {2.5, -6, 1, "2.5   "},           // negative width: left-aligned
      {12.0, 6, -1, "12    "},          // trailing zeros and point blanked
      {12.5, 6, -1, "12.5  "},
      {1234.0, 4, -1, "1234"},
      {12345.0, 4, -1, "----"},
      {0.0, 0, -1, ""},
  };
  for (const DblCase& c : cases) {
    size_t field = static_cast<size_t>(c.width < 0 ? -c.width : c.width);
    // Filling with 'x' makes a missing terminator or a write past the field show in the
    // comparison.
    std::vector<char> buffer(field + 1, 'x');  // exactly the documented size
    char* result = hvdblstr(buffer.data(), c.value, c.width, c.precision);
    EXPECT_EQ(result, buffer.data());
    EXPECT_STREQ(buffer.data(), c.expected)
        << c.value << " width " << c.width << " precision " << c.precision;
  }
}

// hvstrctz turns trailing zeros after the point, and the point itself once nothing is left after
// it, into blanks, so the length stays the same; "1200" has no point and keeps its zeros. hvstrfmz
// formats and then does the same: "%.3f" of 2.5 gives "2.500", then "2.5  ".
TEST(HvStrCtz, BlanksTrailingZerosKeepingTheLength) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"12.000", "12    "}, {"12.500", "12.5  "}, {"1200", "1200"},
      {"0.0", "0  "},       {"12.", "12 "},       {"10.01", "10.01"},
  };
  for (const auto& c : cases) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%s", c.text);
    hvstrctz(buffer);
    EXPECT_STREQ(buffer, c.expected) << c.text;
  }
  char formatted[16];
  hvstrfmz(formatted, sizeof formatted, "%.3f", 2.5);
  EXPECT_STREQ(formatted, "2.5  ");
}

// The decimal point comes from the current locale, both when blanking zeros and when hvdblstr
// prints.
TEST(HvStrCtz, UsesTheLocaleDecimalPoint) {
  LocaleGuard locale("fr_FR.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  char buffer[] = "12,500";
  hvstrctz(buffer);
  EXPECT_STREQ(buffer, "12,5  ");
  char number[8];
  EXPECT_STREQ(hvdblstr(number, 12.5, 6, -1), "12,5  ");
}

// --- Cutting, padding, blanks --------------------------------------------

TEST(HvStrCac, CutsTheCharacterAtTheChosenEnds) {
  // Mode 0 cuts the character at the start, 1 at the end and 2 at both; a text made only of that
  // character becomes empty in every mode, and inner ones stay.
  const struct {
    const char* text;
    char character;
    int mode;
    const char* expected;
  } cases[] = {
      {"  ab  ", ' ', 0, "ab  "}, {"  ab  ", ' ', 1, "  ab"}, {"  ab  ", ' ', 2, "ab"},
      {"   ", ' ', 0, ""},        {"   ", ' ', 1, ""},        {"   ", ' ', 2, ""},
      {"00120", '0', 0, "120"},   {"00120", '0', 1, "0012"},  {"00120", '0', 2, "12"},
      {"a b", ' ', 2, "a b"},     {"", ' ', 2, ""},
  };
  for (const auto& c : cases) {
    char buffer[16];
    snprintf(buffer, sizeof buffer, "%s", c.text);
    hvstrcac(buffer, c.character, c.mode);
    EXPECT_STREQ(buffer, c.expected) << '"' << c.text << "\" mode " << c.mode;
  }
  // The blank shortcuts give the results of modes 0, 1 and 2 with ' ', and hvstrcl0 with 2 cuts
  // '0' at both ends.
  char a[] = " x ", b[] = " x ", d[] = " x ", z[] = "0x0";
  hvstrcpb(a);
  hvstrctb(b);
  hvstrcab(d);
  hvstrcl0(z, 2);
  EXPECT_STREQ(a, "x ");
  EXPECT_STREQ(b, " x");
  EXPECT_STREQ(d, "x");
  EXPECT_STREQ(z, "x");
}

// The size counts the terminator: hvstrstb with 6 pads "ab" to five characters, hvstrset with 4
// writes three, and with 0 it leaves the text alone.
TEST(HvStrSet, FillsAndPads) {
  char buffer[8] = "ab";
  hvstrstb(buffer, 6);
  EXPECT_STREQ(buffer, "ab   ");
  hvstrset(buffer, 'x', 4);
  EXPECT_STREQ(buffer, "xxx");
  hvstrset(buffer, 'y', 0);
  EXPECT_STREQ(buffer, "xxx");
}

TEST(HvStrSetDeathTest, NegativeCountEndsTheProcess) {
  expectEndsProcess(
      [] {
        char buffer[] = "ab";
        hvstrset(buffer, 'x', -1);
      },
      "STRSET s=<ab> n=-1");
}

// hvstrbln and hvstrful return 1 for an empty text, and hvrmvbl removes every blank, not only
// those at the ends.
TEST(HvStrBln, BlankAndFullTexts) {
  EXPECT_EQ(hvstrbln(""), 1);
  EXPECT_EQ(hvstrbln("   "), 1);
  EXPECT_EQ(hvstrbln(" a "), 0);
  EXPECT_EQ(hvstrful("000", '0'), 1);
  EXPECT_EQ(hvstrful("", '0'), 1);
  EXPECT_EQ(hvstrful("010", '0'), 0);
  char text[] = " a b  c ";
  hvrmvbl(text);
  EXPECT_STREQ(text, "abc");
}

// --- Tabs -----------------------------------------------------------------

TEST(HvRmvTab, ExpandsTabsToTheNextStop) {
  // hvrmvtab returns a new allocator text with each tab widened to the next multiple of tab; a tab
  // at a stop goes a whole tab further, and tabs at the end are dropped. It returns null when
  // there is no tab or the length is not positive.
  const struct {
    const char* text;
    int tab;
    const char* expected;  // nullptr: no new text
  } cases[] = {
      {"\tab", 4, "    ab"},
      {"ab\tc", 4, "ab  c"},
      {"abcd\te", 4, "abcd    e"},  // at a stop: a whole tab further
      {"a\t\tb", 4, "a       b"},
      {"ab\t\t", 4, "ab"},           // tabs at the end are dropped
      {"a\tb", 1, "a b"},
      {"abc", 4, nullptr},           // no tab
      {"a\tb", 0, nullptr},          // no tab length
      {"a\tb", -3, nullptr},
  };
  for (const auto& c : cases) {
    char* result = hvrmvtab(c.text, c.tab);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, nullptr) << c.text;
      hvmemfre(result);
    } else {
      EXPECT_EQ(take(result), c.expected) << c.text;
    }
  }
}

// The hook is put back before the checks, so a failing expectation cannot leave recordReport in
// place for other tests.
TEST(HvRmvTab, NoTextFailsItsPrecondition) {
  HVReportHook saved = hvfatalhook;
  hvfatalhook = hvtest::recordReport;
  hvtest::g_reports.clear();
  EXPECT_EQ(hvrmvtab(nullptr, 4), nullptr);
  hvfatalhook = saved;
  const std::string lastCheck = hvtest::g_reports.empty() ? "" : hvtest::g_reports.back();
  EXPECT_EQ(lastCheck, "precondition=> sourceString != ((void *)0)");
}

// --- Patterns -------------------------------------------------------------

TEST(HvStrPtn, MatchesWildcardsRangesAndCase) {
  // '*' matches any run, including an empty one, '?' matches one character, and "[x-y]" matches a
  // range; with ignoreCase, both the text and the range bounds compare without case. The other
  // bracket forms here match nothing.
  const struct {
    const char* text;
    const char* pattern;
    int ignoreCase;
    int expected;
  } cases[] = {
      {"QRS", "q*", 1, 1},        {"QRS", "q*", 0, 0},
      {"QRS", "[q-s]RS", 0, 0},   {"QRS", "[q-s]RS", 1, 1},
      {"QRS", "[Q-S]RS", 0, 1},   {"abcdef", "a*f", 0, 1},
      {"abcdef", "a*e", 0, 0},    {"abcdef", "*cd*", 0, 1},
      {"abc", "abc*", 0, 1},      {"ab", "ab**", 0, 1},
      {"abc", "*c", 0, 1},        {"abc", "*b", 0, 0},
      {"abc", "a?c", 0, 1},       {"ab", "ab?", 0, 0},
      {"ABC", "a?c", 1, 1},       {"b", "[a-c]", 0, 1},
      {"d", "[a-c]", 0, 0},       {"b", "[a-", 0, 0},
      {"b", "[abc]", 0, 0},       {"b", "[", 0, 0},
      {"a]", "a]", 0, 0},         {"", "*", 0, 1},
      {"", "", 0, 1},             {"a", "", 0, 0},
      {"", "a", 0, 0},            {"abc", "abd", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hvstrptn(c.text, c.pattern, c.ignoreCase), c.expected)
        << '"' << c.text << "\" against \"" << c.pattern << "\" ignore " << c.ignoreCase;
  }
}

// --- Paths ----------------------------------------------------------------

TEST(HvSplPth, SplitsDirectoryNameAndExtension) {
  // Only "/" separates, and the directory keeps it; the extension starts at the last point of the
  // name part, so a name that starts with its only point is all extension.
  const struct {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  } cases[] = {
      // A backslash is a character of a name: "/" alone separates.
      {"C:\\dir\\file.txt", "", "C:\\dir\\file", ".txt"},
      {"/a/b.c/name", "/a/b.c/", "name", ""},  // a point in a directory
      {"dir/sub\\x.tar.gz", "dir/", "sub\\x.tar", ".gz"},
      {"a\\b/c.d", "a\\b/", "c", ".d"},
      {"/charts/a\\b.gna", "/charts/", "a\\b", ".gna"},
      {"a\\", "", "a\\", ""},
      {"name", "", "name", ""},
      {".profile", "", "", ".profile"},
      {"dir/", "dir/", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    char directory[32], name[32], extension[32];
    hvsplpth(c.path, directory, sizeof directory, name, sizeof name, extension,
             sizeof extension);
    EXPECT_STREQ(directory, c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(extension, c.extension) << c.path;
  }
}

// Each part is cut to its buffer size less one for the terminator: 4 gives "/lo", 3 gives "fi",
// and 1 gives an empty text.
TEST(HvSplPth, CutsPartsToTheirBuffers) {
  std::vector<char> directory(4), name(3), extension(1);
  hvsplpth("/long/directory/filename.extension", directory.data(), directory.size(),
           name.data(), name.size(), extension.data(), extension.size());
  EXPECT_STREQ(directory.data(), "/lo");
  EXPECT_STREQ(name.data(), "fi");
  EXPECT_STREQ(extension.data(), "");
}

// --- Case and comparison --------------------------------------------------

TEST(HvStrIcm, ComparesUpperCaseForms) {
  // The result is the difference of the upper-case forms at the first mismatch, with the
  // terminator counting as 0, so "a" against "" gives 'A'; hvstrnic stops after n characters.
  EXPECT_EQ(hvstricm("abc", "ABC"), 0);
  EXPECT_EQ(hvstricm("abc", "ABD"), 'C' - 'D');
  EXPECT_EQ(hvstricm("a", ""), 'A');
  EXPECT_EQ(hvstricm("", "b"), -'B');
  EXPECT_EQ(hvstrnic("abcX", "ABCy", 3), 0);
  EXPECT_EQ(hvstrnic("abc", "abd", 3), 'C' - 'D');
  EXPECT_EQ(hvstrnic("ab", "abc", 3), -'C');
  char upper[] = "mIxEd 1", lower[] = "mIxEd 1";
  hvstrupr(upper);
  hvstrlwr(lower);
  EXPECT_STREQ(upper, "MIXED 1");
  EXPECT_STREQ(lower, "mixed 1");
}

TEST(HvMbsTok, SplitsAtDelimitersByteWise) {
  // Runs of delimiters are skipped and no empty token is returned; a null first argument continues
  // in the same text.
  char text[] = ",,a,b;;c;";
  std::vector<std::string> tokens;
  for (char* t = hvmbstok(text, ",;"); t != nullptr; t = hvmbstok(nullptr, ",;")) {
    tokens.push_back(t);
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
  char none[] = ",,,";
  EXPECT_EQ(hvmbstok(none, ","), nullptr);
}

TEST(HvMbs, CopiesWholeBytesWithTheDocumentedTerminator) {
  // hvmbsncp copies at most n bytes and zero-fills up to n, so "ab" leaves three zeros; a longer
  // source is cut at n and terminated at index n. hvmbsnct appends at most n bytes and then a
  // terminator.
  std::vector<char> destination(5, 'x');  // n + 1 bytes for n = 4
  hvmbsncp(destination.data(), "ab", 4);
  EXPECT_EQ(std::string(destination.data(), 5), std::string("ab\0\0\0", 5));
  hvmbsncp(destination.data(), "abcdefg", 4);
  EXPECT_STREQ(destination.data(), "abcd");
  char joined[8] = "ab";
  hvmbsnct(joined, "cdefgh", 3);
  EXPECT_STREQ(joined, "abcde");
}

// --- Multibyte (UTF-8) ----------------------------------------------------

TEST(HvMbs, StepsUtf8Characters) {
  // In a UTF-8 locale these routines step over whole characters: from text+1 hvmbsinc skips a
  // two-byte character, and from text+4 a three-byte one. Searches match only at character starts.
  LocaleGuard locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "C.UTF-8 not installed";
  const char* text = "a\xC3\xA9" "b\xE2\x82\xAC" "c";  // a é b € c
  EXPECT_EQ(hvmbsinc(text + 1), text + 3);
  EXPECT_EQ(hvmbsinc(text + 4), text + 7);
  EXPECT_EQ(hvmbschr(text, 'c'), text + 7);
  EXPECT_EQ(hvmbschr(text, 0xE2), text + 4);
  EXPECT_EQ(hvmbschr(text, 0x82), nullptr);  // a continuation byte starts nothing
  EXPECT_EQ(hvmbsrch(text, 'b'), text + 3);

  const char* repeated = "a\xC3\xA9" "b\xC3\xA9" "b";
  EXPECT_EQ(hvmbsstr(repeated, "\xC3\xA9" "b"), repeated + 1);
  EXPECT_EQ(hvmbsrst(repeated, "\xC3\xA9" "b"), repeated + 4);
  EXPECT_EQ(hvmbsstr(repeated, "\xA9"), nullptr);  // only inside a character

  // Case changes touch single-byte letters only; the two-byte character passes through unchanged.
  char upper[] = "a\xC3\xA9z";
  hvstrupr(upper);
  EXPECT_STREQ(upper, "A\xC3\xA9Z");
  EXPECT_EQ(hvstricm("a\xC3\xA9", "A\xC3\xA9"), 0);

  std::vector<char> copy(4, 'x');  // n = 3
  // Three bytes hold the one-byte and the two-byte character; the three-byte one would pass the
  // limit and is left out whole.
  hvmbsncp(copy.data(), "a\xC3\xA9\xE2\x82\xAC", 3);
  EXPECT_STREQ(copy.data(), "a\xC3\xA9");
  hvmbsncp(copy.data(), "\xE2\x82\xAC", 2);  // the character does not fit
  EXPECT_STREQ(copy.data(), "");
  char joined[8] = "x";
  // With n = 4 the two-byte character fits, and the three-byte one after it would need 5, so it is
  // left out.
  hvmbsnct(joined, "\xC3\xA9\xE2\x82\xAC", 4);
  EXPECT_STREQ(joined, "x\xC3\xA9");

  // '?' takes a whole character, so a two-byte character counts once.
  EXPECT_EQ(hvstrptn("a\xC3\xA9" "b", "a?b", 0), 1);
  EXPECT_EQ(hvstrptn("a\xC3\xA9" "b", "a??b", 0), 0);

  // A multibyte delimiter works as one unit, and two in a row give no empty token.
  char tokens[] = "a\xE2\x82\xAC" "b\xE2\x82\xAC\xE2\x82\xAC" "c";
  std::vector<std::string> found;
  for (char* t = hvmbstok(tokens, "\xE2\x82\xAC"); t != nullptr;
       t = hvmbstok(nullptr, "\xE2\x82\xAC")) {
    found.push_back(t);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "c"}));

  // The 8-byte name buffer holds 7 bytes: four two-byte characters need 8, so three are kept.
  char directory[8], name[8], extension[8];
  hvsplpth("d/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.x", directory, sizeof directory, name,
           sizeof name, extension, sizeof extension);
  EXPECT_STREQ(name, "\xC3\xA9\xC3\xA9\xC3\xA9");  // cut between characters
}

TEST(HvMbs, AllocatedCutsKeepWholeCharacters) {
  LocaleGuard locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "C.UTF-8 not installed";
  // A four-byte cut keeps the two-byte character and leaves out the three-byte one that would end
  // at byte 5.
  EXPECT_EQ(take(hvstrlft("\xC3\xA9\xE2\x82\xAC", 4)), "\xC3\xA9");
  EXPECT_EQ(take(hvstrlft("\xC3\xA9\xE2\x82\xAC", 5)), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(take(hvstrrgh("a\xC3\xA9\xE2\x82\xAC", 2)), "\xC3\xA9\xE2\x82\xAC");
}

// --- Allocator texts ------------------------------------------------------

TEST(HvStrDup, CopiesAndCuts) {
  // hvstrdup and hvstrlft give null for null. hvstrcat on null acts as a copy. hvstrlft and
  // hvstrrgh asked for more than the length return the whole text.
  EXPECT_EQ(hvstrdup(nullptr), nullptr);
  EXPECT_EQ(take(hvstrdup("text")), "text");
  EXPECT_EQ(take(hvstrcat(nullptr, "x")), "x");
  EXPECT_EQ(take(hvstrcat(hvstrdup("ab"), "cd")), "abcd");
  char* kept = hvstrdup("ab");
  // A null piece returns the same block unchanged, so it is freed only once.
  EXPECT_EQ(hvstrcat(kept, nullptr), kept);
  hvmemfre(kept);
  EXPECT_EQ(take(hvstrlft("abcdef", 3)), "abc");
  EXPECT_EQ(take(hvstrlft("ab", 5)), "ab");
  EXPECT_EQ(take(hvstrrgh("abcdef", 2)), "ef");
  EXPECT_EQ(take(hvstrrgh("ab", 5)), "ab");
  EXPECT_EQ(hvstrlft(nullptr, 2), nullptr);
}

TEST(HvStrChk, GrowsAndKeepsTheText) {
  // The record starts with no block; the first hvstrchk allocates it with capacity 100.
  HVGrowText record{0, nullptr};
  std::string expected;
  hvstrchk(&record, "abc");
  expected += "abc";
  EXPECT_EQ(record.capacity, 100);
  std::string piece(98, 'p');
  hvstrchk(&record, piece.c_str());  // 3 + 98 >= 100: grows by 100
  expected += piece;
  EXPECT_EQ(record.capacity, 200);
  std::string large(250, 'q');
  hvstrchk(&record, large.c_str());  // 101 + 250 >= 200: grows by 300
  expected += large;
  EXPECT_EQ(record.capacity, 500);
  // After these appends, the only check is that the capacity stays larger than the text, leaving
  // room for its terminator.
  for (int i = 0; i < 20; ++i) {
    hvstrchk(&record, "0123456789");
    expected += "0123456789";
  }
  ASSERT_NE(record.text, nullptr);
  EXPECT_EQ(std::string(record.text), expected);
  EXPECT_GT(record.capacity, static_cast<int>(expected.size()));
  hvmemfre(record.text);
}

}  // namespace
