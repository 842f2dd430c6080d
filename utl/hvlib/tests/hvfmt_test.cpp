// The bounded text formatter.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hvfmtchk.h"
#include "hvlib.h"

namespace {

// Formats into a heap buffer of exactly size bytes (so that the sanitizer
// build sees any overrun) and returns the text and the returned length.
struct Result {
  std::string text;
  // This is hvsnfmt's return value. The table requires it to equal the length of the stored text,
  // so truncated output reports what was kept, e.g. 9 for size 10, and not the full length.
  int length;
};

template <class... Args>
Result format(size_t size, const char* fmt, Args... args) {
  std::vector<char> buffer(size);
  int n = hvsnfmt(buffer.data(), size, fmt, args...);
  // Reading up to the first NUL yields exactly what a C caller would see in the buffer.
  return {std::string(buffer.data()), n};
}

std::string pointerText(const void* p) {
  // The expected %p text is '&' followed by the address as a signed decimal integer, e.g. an
  // address of 0x1000 gives "&4096".
  return "&" + std::to_string(reinterpret_cast<intptr_t>(p));
}

// At 200 characters this is longer than any buffer it is printed into (16 bytes), so it exercises
// cutting.
const std::string kLong200(200, 'x');
// The %p cases print the address of this object.
int anObject = 0;

struct Case {
  const char* name;
  // The call is deferred so that each case formats inside its own SCOPED_TRACE.
  std::function<Result()> run;
  std::string expected;
};

TEST(HvFormat, DirectiveTable) {
  // The length counts the '%'. At 20 characters it is over the 15-character limit, so the
  // directive is refused and only its first 15 characters are echoed.
  const std::string longDirective = "%-+ #-+ #-+ #-+ 10d";  // 20 characters
  // A refused directive becomes "FMT INV (" plus its text and ")", and it reads no argument. An
  // unknown letter is left out of the parentheses ("%5y" gives "(%5)"), while a known but refused
  // one is kept ("(%n)", "(%hf)"). Output keeps size - 1 characters: size 5 with "ab%d" and 12345
  // gives "ab12". A width of 300 prints 298 spaces and "42" when 400 bytes fit, but only 159
  // spaces in 160 bytes.
  const std::vector<Case> cases = {
      {"plain text", [] { return format(64, "abc"); }, "abc"},
      {"b zero", [] { return format(64, "%b", 0); }, "FAUX"},
      {"b non-zero", [] { return format(64, "%b", 5); }, "VRAI"},
      {"b through the directive", [] { return format(64, "%-6b|", 1); }, "VRAI  |"},
      {"p", [] { return format(64, "%p", static_cast<void*>(&anObject)); },
       pointerText(&anObject)},
      {"p ignores flags and width",
       [] { return format(64, "%-30p|", static_cast<void*>(&anObject)); },
       pointerText(&anObject) + "|"},
      {"p null", [] { return format(64, "%p", static_cast<void*>(nullptr)); }, "&0"},
      {"hf is invalid and takes no argument", [] { return format(64, "%hf %d", 7); },
       "FMT INV (%hf) 7"},
      {"unknown letter dropped", [] { return format(64, "a%yb"); }, "aFMT INV (%)b"},
      {"unknown letter after a width", [] { return format(64, "%5y|"); }, "FMT INV (%5)|"},
      {"trailing percent", [] { return format(64, "abc%"); }, "abcFMT INV (%)"},
      {"n rejected", [] { return format(64, "%n%d", 3); }, "FMT INV (%n)3"},
      {"lc rejected", [] { return format(64, "%lc", 65); }, "FMT INV (%lc)"},
      {"ls rejected", [] { return format(64, "%ls", "x"); }, "FMT INV (%ls)"},
      {"hb rejected", [] { return format(64, "%hb", 1); }, "FMT INV (%hb)"},
      {"s null", [] { return format(64, "%s", static_cast<const char*>(nullptr)); }, "NULL"},
      {"s null through the directive",
       [] { return format(64, "%-6s|", static_cast<const char*>(nullptr)); }, "NULL  |"},
      {"star width", [] { return format(64, "%*d", 5, 42); }, "   42"},
      {"negative star width left-aligns", [] { return format(64, "%*d|", -5, 42); }, "42   |"},
      {"star precision", [] { return format(64, "%.*f", 2, 3.14159); }, "3.14"},
      {"negative star precision counts as none", [] { return format(64, "%.*f", -1, 1.5); },
       "1.500000"},
      {"star width and precision", [] { return format(64, "%*.*f|", 8, 3, 2.5); },
       "   2.500|"},
      {"left-aligned text", [] { return format(64, "%-5s|", "ab"); }, "ab   |"},
      {"text precision", [] { return format(64, "%.3s", "abcdef"); }, "abc"},
      {"int", [] { return format(64, "%d %i %u %o %x %X", -3, 4, 5u, 8, 255, 255); },
       "-3 4 5 10 ff FF"},
      {"h int", [] { return format(64, "%hd", 65537); }, "1"},
      {"hh int", [] { return format(64, "%hhd", 257); }, "1"},
      {"ll reads a long long, a text follows",
       [] { return format(64, "%lld %s", 1LL << 40, "ok"); }, std::to_string(1LL << 40) + " ok"},
      {"llx", [] { return format(64, "%llx|%d", -1LL, 4); }, "ffffffffffffffff|4"},
      {"z reads a size", [] { return format(64, "%zu %s", static_cast<size_t>(7), "ok"); },
       "7 ok"},
      {"j reads an intmax", [] { return format(64, "%jd %d", static_cast<intmax_t>(-9), 2); },
       "-9 2"},
      {"t reads a ptrdiff", [] { return format(64, "%td %d", static_cast<ptrdiff_t>(5), 6); },
       "5 6"},
      {"L reads a long double", [] { return format(64, "%.1Lf %d", 2.5L, 3); }, "2.5 3"},
      {"L integer is invalid and takes no argument", [] { return format(64, "%Ld %d", 3); },
       "FMT INV (%Ld) 3"},
      {"z floating is invalid and takes no argument", [] { return format(64, "%zf %d", 3); },
       "FMT INV (%zf) 3"},
      {"l reads a long", [] { return format(64, "%ld", LONG_MAX); }, std::to_string(LONG_MAX)},
      {"l hex of a long", [] { return format(64, "%lx", -1L); }, "ffffffffffffffff"},
      {"long then int stay aligned", [] { return format(64, "%ld %d", 1L << 40, 9); },
       std::to_string(1L << 40) + " 9"},
      {"flags", [] { return format(64, "%+d % d %#x %05d", 5, 5, 255, 42); },
       "+5  5 0xff 00042"},
      {"doubles",
       [] { return format(64, "%5.1f %e %g %lf %E %G", 3.14159, 1234.5, 0.5, 2.5, 1.0, 2.0); },
       "  3.1 1.234500e+03 0.5 2.500000 1.000000E+00 2"},
      {"char", [] { return format(64, "%c%c", 'o', 'k'); }, "ok"},
      {"percent", [] { return format(64, "100%% %5%"); }, "100% %"},
      {"size 10 keeps 9 characters", [] { return format(10, "abcdefghijklmnop"); }, "abcdefghi"},
      {"a piece is cut", [] { return format(5, "ab%d", 12345); }, "ab12"},
      {"an invalid directive is cut", [] { return format(6, "%y"); }, "FMT I"},
      {"long s into a small buffer", [] { return format(16, "%s", kLong200.c_str()); },
       std::string(15, 'x')},
      {"long s through the directive", [] { return format(16, "%-8s", kLong200.c_str()); },
       std::string(15, 'x')},
      {"wide width cut", [] { return format(160, "%300d", 42); }, std::string(159, ' ')},
      {"wide width whole", [] { return format(400, "%300d", 42); },
       std::string(298, ' ') + "42"},
      {"wide left width", [] { return format(16, "%-300d|", 42); }, "42" + std::string(13, ' ')},
      {"long directive is invalid",
       [longDirective] { return format(64, (longDirective + "|%d").c_str(), 7); },
       "FMT INV (" + longDirective.substr(0, 15) + ")|7"},
      {"15 characters are allowed", [] { return format(64, "%-+ #-+ #-+ 10d", 7); },
       "+7        "},
      {"size 1", [] { return format(1, "abc"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = c.run();
    EXPECT_EQ(r.text, c.expected);
    // The returned length must match the text actually stored, for cut output as well as whole.
    EXPECT_EQ(r.length, static_cast<int>(r.text.size()));
  }
}

TEST(HvFormat, SizeZeroWritesNothing) {
  // The buffer is pre-filled so that any write at size 0, even a terminating NUL, would change it.
  char buffer[4] = {'k', 'e', 'e', 'p'};
  EXPECT_EQ(hvsnfmt(buffer, 0, "abc"), 0);
  EXPECT_EQ(std::string(buffer, 4), "keep");
}

// Huge fields are bounded (glibc alone would pad billions of characters)
// and never overrun.
TEST(HvFormat, HugeFieldsAreBounded) {
  // Each field asks for about two billion characters, but only 31 fit in 32 bytes. The padding or
  // zeros come first, so the kept part is all fill apart from "1." in the precision case.
  Result width = format(32, "%2000000000d", 42);
  Result precision = format(32, "%.2000000000f", 1.0);
  Result intPrecision = format(32, "%.2000000000d|", 7);
  Result text = format(32, "%2000000000s", "ab");
  EXPECT_EQ(width.text, std::string(31, ' '));
  EXPECT_EQ(precision.text, "1." + std::string(29, '0'));
  EXPECT_EQ(intPrecision.text, std::string(31, '0'));
  EXPECT_EQ(text.text, std::string(31, ' '));
}

// hvfmtargs lists what the formatter reads for each directive, and the
// formatter agrees: a directive listed is printed from arguments of the
// listed kinds and the text after it comes out whole; a refused one ("?")
// prints "FMT INV" and reads no value, so the text argument after it is
// still the next one read.
TEST(HvFormat, ArgumentListsMatchWhatTheFormatterReads) {
  // The list gives one comma-separated kind per argument read, with '?' for a refused directive
  // and nothing for "%%". A star adds a 'd' ahead of the value, so "%*Ld" gives "d,?": the star's
  // int is listed before the refusal.
  const struct {
    const char* directive;
    const char* list;
  } cases[] = {
      {"%d", "d"},         {"%-+5.2i", "d"},    {"%hd", "d"},        {"%hhx", "d"},
      {"%#o", "d"},        {"%X", "d"},         {"%lu", "ld"},       {"%lld", "lld"},
      {"%zu", "zu"},       {"%jd", "jd"},       {"%td", "td"},       {"%.3f", "f"},
      {"%le", "f"},        {"%G", "f"},         {"%Lg", "Lf"},       {"%c", "c"},
      {"%-8s", "s"},       {"%.2s", "s"},       {"%b", "b"},         {"%p", "p"},
      {"%%", ""},          {"%*d", "d,d"},      {"%-*.*f", "d,d,f"}, {"%.*s", "d,s"},
      {"%-+ #-+ #-+ 10d", "d"},  // 15 characters, the longest directive
      {"%-+ #-+ #-+ #10d", "?"},  // 16 characters
      {"%Ld", "?"},        {"%lc", "?"},        {"%ls", "?"},        {"%hf", "?"},
      {"%hs", "?"},        {"%lb", "?"},        {"%lp", "?"},        {"%l%", "?"},
      {"%hhf", "?"},       {"%Lx", "?"},        {"%n", "?"},         {"%y", "?"},
      {"%5", "?"},         {"%*Ld", "d,?"},     {"%", "?"},
  };
  // Prints "<directive> |%s" with arguments of the listed kinds, then "end".
  const std::map<std::string, std::function<Result(const char*)>> print = {
      {"d", [](const char* f) { return format(256, f, 7, "end"); }},
      {"ld", [](const char* f) { return format(256, f, 7L, "end"); }},
      {"lld", [](const char* f) { return format(256, f, 7LL, "end"); }},
      {"zu", [](const char* f) { return format(256, f, size_t{7}, "end"); }},
      {"jd", [](const char* f) { return format(256, f, intmax_t{7}, "end"); }},
      {"td", [](const char* f) { return format(256, f, ptrdiff_t{7}, "end"); }},
      {"f", [](const char* f) { return format(256, f, 7.0, "end"); }},
      {"Lf", [](const char* f) { return format(256, f, 7.0L, "end"); }},
      {"c", [](const char* f) { return format(256, f, 'x', "end"); }},
      {"s", [](const char* f) { return format(256, f, "text", "end"); }},
      {"b", [](const char* f) { return format(256, f, 1, "end"); }},
      {"p", [](const char* f) { return format(256, f, static_cast<void*>(&anObject), "end"); }},
      {"", [](const char* f) { return format(256, f, "end"); }},
      {"d,d", [](const char* f) { return format(256, f, 6, 7, "end"); }},
      {"d,d,f", [](const char* f) { return format(256, f, 6, 2, 7.0, "end"); }},
      {"d,s", [](const char* f) { return format(256, f, 2, "text", "end"); }},
      {"?", [](const char* f) { return format(256, f, "end"); }},
      {"d,?", [](const char* f) { return format(256, f, 6, "end"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directive);
    EXPECT_EQ(c.list, hvfmtargs(c.directive));
    // Appending " |%s" shows whether the walk goes past the directive and whether "end" is still
    // the argument that %s reads.
    const std::string withText = std::string(c.directive) + " |%s";
    // For example, "%*d |%s" gives "d,d,s" and "%% |%s" gives "s".
    EXPECT_EQ(std::string(c.list) + (c.list[0] != '\0' ? ",s" : "s"),
              hvfmtargs(withText.c_str()))
        << "the walk goes on after the directive";
    if (std::string(c.directive) == "%") continue;  // ends the format
    // map::at throws for an unlisted kind, so every list in the cases needs a matching entry in
    // print.
    const Result r = print.at(c.list)(withText.c_str());
    const bool refused = std::string(c.list).find('?') != std::string::npos;
    EXPECT_EQ(refused, r.text.find("FMT INV") != std::string::npos) << r.text;
    // If the directive read one argument too many or too few, %s would print a different argument
    // and the text would not end in "|end".
    EXPECT_EQ("|end", r.text.substr(r.text.size() - 4)) << r.text;
  }
}

TEST(HvFormat, ArgumentListOfAWholeFormat) {
  EXPECT_EQ("", hvfmtargs(nullptr));
  EXPECT_EQ("", hvfmtargs("100%% plain"));
  // A width such as in "%5d" does not change the kind, and "%ld" lists as "ld".
  EXPECT_EQ("s,d,s,ld", hvfmtargs("File: %s at line %5d: %s Warning: %ld invalid block id"));
  EXPECT_EQ("s,?,d", hvfmtargs("%s %y %d"));  // a letter outside the list is dropped
  EXPECT_EQ("d,?", hvfmtargs("%d%"));
}

}  // namespace

// The check of a format from outside finds every field written wider than
// the formatter prints: the run time's formatters would pad it whole (a
// width of a billion takes seconds).
TEST(HvFormat, FieldsWiderThanTheFormatterPrintsAreFound) {
  // The cases place the limit: 1024 is accepted and 1025 is flagged, for width and precision
  // alike. Star values come from the caller at run time and are not judged, and "%%" starts no
  // directive.
  const struct {
    const char* format;
    int wide;
  } cases[] = {
      {"the block %ld ends before it begins", 0},
      {"the block %999999999ld ends before it begins", 1},
      {"%1024d", 0},
      {"%1025d", 1},
      {"%.1024f", 0},
      {"%.1025f", 1},
      {"%-0999999999s", 1},
      {"%.99999s", 1},
      {"%*.*d", 0},  // the caller's values
      {"%%99999d", 0},  // no directive: "%%" and plain text
      {"%s %d %5000x", 1},
      {"%99999", 1},  // refused anyway, and wide
      {"", 0},
  };
  // hvfmtwide returns 1 for a wide field and 0 otherwise, including for an empty format.
  for (const auto& c : cases) EXPECT_EQ(c.wide, hvfmtwide(c.format)) << c.format;
  // A null format counts as having no wide field.
  EXPECT_EQ(0, hvfmtwide(nullptr));
}
