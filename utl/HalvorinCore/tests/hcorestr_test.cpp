/*
 * Tests HCOREString searches, case changes, comparisons, substrings and stream output. Search
 * cases go through run, which maps an Op to the member it names. Each runs under the LC_CTYPE
 * locale LocaleGuard sets, C or C.UTF-8, which is put back to C after the case. The check count
 * before and after each case shows which start positions count a failed check. The C.UTF-8 cases
 * show the searches working on whole characters, so a lone continuation byte is not found.
 */
#include "hcoredbg.h"
#include "hcorestr.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>

namespace {
enum Op { FIND, RFIND, FIRST_OF, FIRST_NOT_OF, LAST_OF, LAST_NOT_OF };

size_t run(Op op, const HCOREString& s, const char* arg, size_t pos) {
  switch (op) {
    case FIND: return s.Find(arg, pos);
    case RFIND: return s.ReverseFind(arg, pos);
    case FIRST_OF: return s.FindFirstOf(arg, pos);
    case FIRST_NOT_OF: return s.FindFirstNotOf(arg, pos);
    case LAST_OF: return s.FindLastOf(arg, pos);
    case LAST_NOT_OF: return s.FindLastNotOf(arg, pos);
  }
  // Not reached for any listed Op; it gives the switch a return on every path.
  return 0;
}

struct SearchCase {
  const char* locale;
  const char* text;
  Op op;
  const char* arg;
  size_t pos;
  size_t expect;
  bool check;  // the position fails the check
};

class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name) { std::setlocale(LC_CTYPE, name); }
  // Puts LC_CTYPE back to C, so no case's locale reaches the next case or test.
  ~LocaleGuard() { std::setlocale(LC_CTYPE, "C"); }
};
}  // namespace

// "\xc3\xa9" is é in UTF-8; its second byte "\xa9" is no character of its own there.
TEST(HCOREString, Searches) {
  // As a start, N means from the beginning for forward searches and from the end for reverse ones;
  // as a result it means not found.
  const size_t N = HVNPOS;
  // A start equal to the length finds nothing forward and counts no check, but one past it counts
  // a failed check, as 7 does for Find on "abcabc". ReverseFind from p finds a match starting at
  // or before p, so "bc" from 3 gives 1 and from 4 gives 4. An empty needle or set finds nothing.
  const SearchCase cases[] = {
      {"C", "", FIND, "a", 0, N, false},
      {"C", "abc", FIND, "", 0, N, false},
      {"C", "abcabc", FIND, "bc", 0, 1, false},
      {"C", "abcabc", FIND, "bc", 2, 4, false},
      {"C", "abcabc", FIND, "bc", N, 1, false},
      {"C", "abcabc", FIND, "bc", 6, N, false},
      {"C", "abcabc", FIND, "bc", 7, N, true},
      {"C", "abcabc", FIND, "abcabcd", 0, N, false},
      {"C", "abcabc", RFIND, "bc", N, 4, false},
      {"C", "abcabc", RFIND, "bc", 3, 1, false},
      {"C", "abcabc", RFIND, "bc", 4, 4, false},
      {"C", "abcabc", RFIND, "bc", 6, 4, false},
      {"C", "abcabc", RFIND, "a", 0, 0, false},
      {"C", "abcabc", RFIND, "c", 0, N, false},
      {"C", "abcabc", RFIND, "c", 9, N, true},
      {"C", "a,b;c", FIRST_OF, ",;", 0, 1, false},
      {"C", "a,b;c", FIRST_OF, ",;", 2, 3, false},
      {"C", "a,b;c", FIRST_OF, "", 0, N, false},
      {"C", "", FIRST_OF, ",", 0, N, false},
      {"C", "  x ", FIRST_NOT_OF, " ", 0, 2, false},
      {"C", "   ", FIRST_NOT_OF, " ", 0, N, false},
      {"C", "a,b;c", LAST_OF, ",;", N, 3, false},
      {"C", "a,b;c", LAST_OF, ",;", 2, 1, false},
      {"C", "a,b;c", LAST_OF, ",;", 5, 3, false},
      {"C", "a,b;c", LAST_OF, ",;", 6, N, true},
      {"C", "x  ", LAST_NOT_OF, " ", N, 0, false},
      {"C", "é,b", FIND, "\xa9", 0, 1, false},
      {"C", "é,b", FIRST_OF, "\xa9", 0, 1, false},
      {"C.UTF-8", "é,b", FIND, "\xa9", 0, N, false},
      {"C.UTF-8", "é,b", FIND, ",", 0, 2, false},
      {"C.UTF-8", "é,b", FIND, "é", N, 0, false},
      {"C.UTF-8", "é,b", FIRST_OF, "\xa9,", 0, 2, false},
      {"C.UTF-8", "é,b", FIRST_NOT_OF, ",", 0, 0, false},
      {"C.UTF-8", "é,b", FIRST_NOT_OF, ",", 1, 3, false},
      {"C.UTF-8", "xé,", LAST_NOT_OF, ",", N, 1, false},
      {"C.UTF-8", "xé,", LAST_OF, "\xa9\xc3", N, N, false},
      {"C.UTF-8", "éé", RFIND, "é", N, 2, false},
      {"C.UTF-8", "éé", RFIND, "é", 1, 0, false},
  };
  for (const SearchCase& c : cases) {
    LocaleGuard locale(c.locale);
    int before = hcoreCheckCount();
    EXPECT_EQ(c.expect, run(c.op, c.text, c.arg, c.pos))
        << c.locale << " '" << c.text << "' op " << c.op << " '" << c.arg << "' at " << c.pos;
    EXPECT_EQ(c.check ? before + 1 : before, hcoreCheckCount()) << c.text << " op " << c.op;
  }
}

TEST(HCOREString, CharacterSearchesAndTheNulCharacter) {
  HCOREString s("a.b.c");
  EXPECT_EQ(1u, s.Find('.'));
  EXPECT_EQ(3u, s.ReverseFind('.'));
  // The NUL character is never found, neither forward nor in reverse, and an empty string finds
  // nothing.
  EXPECT_EQ(HVNPOS, s.Find('\0'));
  EXPECT_EQ(HVNPOS, s.ReverseFind('\0'));
  EXPECT_EQ(HVNPOS, HCOREString().Find('a'));
  EXPECT_EQ(2u, s.Find(HCOREString("b")));
}

// In C.UTF-8, ToUpper and ToLower change the ASCII letters and leave é as it is. IsEqual ignores
// case when its second argument is 1, and a shorter text never equals a longer one.
TEST(HCOREString, CaseAndEquality) {
  LocaleGuard locale("C.UTF-8");
  HCOREString s("abc é Z");
  EXPECT_EQ("ABC é Z", HCOREString(s).ToUpper().Str());
  EXPECT_EQ("abc é z", HCOREString(s).ToLower().Str());
  EXPECT_EQ(1, HCOREString("Language").IsEqual("LANGUAGE", 1));
  EXPECT_EQ(0, HCOREString("Language").IsEqual("LANGUAGE"));
  EXPECT_EQ(1, HCOREString("Language").IsEqual(HCOREString("Language")));
  EXPECT_EQ(0, HCOREString("Lang").IsEqual("Language", 1));
}

// With no count, SubString takes the rest of the text. A start equal to the length gives the empty
// string; one past it also gives empty but counts a failed check.
TEST(HCOREString, SubStringAndOutput) {
  HCOREString s("message file");
  EXPECT_EQ("file", s.SubString(8).Str());
  EXPECT_EQ("mess", s.SubString(0, 4).Str());
  EXPECT_EQ("", s.SubString(12).Str());
  int before = hcoreCheckCount();
  EXPECT_EQ("", s.SubString(13).Str());
  EXPECT_EQ(before + 1, hcoreCheckCount());
  std::ostringstream out;
  out << s << '|' << (s + "s");
  EXPECT_EQ("message file|message files", out.str());
  EXPECT_TRUE(HCOREString("a") < HCOREString("b"));
  EXPECT_TRUE(HCOREString("a") != "b");
}
