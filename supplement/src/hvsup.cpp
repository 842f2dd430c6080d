// Further routines of the utility library (see hvsup.h).
#include "hvsup.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Code page 437, codes 128 to 167: the letter without its accent.
constexpr char kBase[40] = {'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i',
                            'A', 'A', 'E', ' ', ' ', 'o', 'o', 'o', 'u', 'u', 'y', ' ', 'U', ' ',
                            ' ', ' ', ' ', ' ', 'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o'};
// Codes 128 to 165 in upper and in lower case.
constexpr unsigned char kUpper[38] = {128, 154, 144, 'A', 'A', 'A', 'A', 128, 'E', 'E',
                                      'E', 'I', 'I', 'I', 142, 143, 144, 146, 146, 'O',
                                      153, 'O', 'U', 'U', 'Y', 153, 154, 155, 156, 157,
                                      158, 159, 'A', 'I', 'O', 'U', 165, 165};
// Indexed by c - 128, so its 38 entries cover codes 128 to 165; hvchrlwr reads it only below 166,
// and the test shows 128 giving 135 and 165 giving 164.
constexpr unsigned char kLower[38] = {135, 129, 130, 131, 132, 133, 134, 135, 136, 137,
                                      138, 139, 140, 141, 132, 134, 130, 145, 145, 147,
                                      148, 149, 150, 151, 152, 148, 129, 155, 156, 157,
                                      158, 159, 160, 161, 162, 163, 164, 164};

// The table state shared by every lookup below starts as the standard table; hvfmtdat replaces all
// three fields together, so the table pointer and its sizes stay consistent.
int formatRows = HV_DATE_FORMAT_ROWS;
int formatConventions = HV_DATE_FORMAT_CONVENTIONS;
const char* const* formatTable = hvStandardDateFormats;
// Column used by hvprnmmt and the drawers; hvfmtdat and hvcnvdat keep it below formatConventions,
// or at 0.
int currentConvention = 0;
// 21 bytes hold at most 20 characters plus the terminator; hvfmtstr overwrites it and hands out
// its address, so each call replaces the text a caller got before.
char formatBuffer[21] = "";

// Element i of an int vector, or the default when the vector is shorter.
int param(const HVVector* prmParams, int prmIndex, int prmDefault) {
  // A missing vector, a vector without data and an index past count all give the default, so a
  // short vector supplies only its leading values.
  if (prmParams == nullptr || prmParams->data == nullptr || prmIndex >= prmParams->count)
    return prmDefault;
  return hvvecget<int>(prmParams, prmIndex);
}

}  // namespace

// Row-major, so row r and convention k sit at r * 3 + k; row 3, convention 2 is element 11, "%y %b
// %d". Row 1 holds the same text in conventions 0 and 2.
const char* const hvStandardDateFormats[HV_DATE_FORMAT_ROWS * HV_DATE_FORMAT_CONVENTIONS] = {
    "%d/%m/%y %H:%M",       "%m/%d/%y %H:%M",       "%y/%m/%d %H:%M",
    "%d %b %y %H:%M",       "%b %d %y %H:%M",       "%d %b %y %H:%M",
    "%d/%m/%y",             "%m/%d/%y",             "%y/%m/%d",
    "%d %b %y",             "%b %d %y",             "%y %b %d",
    "%a %d/%m/%y %H:%M",    "%a %m/%d/%y %H:%M",    "%a %y/%m/%d %H:%M",
    "%d/%m/%y %H:%M:%S",    "%m/%d/%y %H:%M:%S",    "%y/%m/%d %H:%M:%S",
    "%d.%m.%y %H:%M",       "%m.%d.%y %H:%M",       "%y.%m.%d %H:%M",
    "%d.%m.%y",             "%m.%d.%y",             "%y.%m.%d",
    "%d.%m.%y %H:%M:%S",    "%m.%d.%y %H:%M:%S",    "%y.%m.%d %H:%M:%S",
};

char* hvprndur(const HVVector* prmParams, va_list* prmArgs) {
  HV_TRACE(12, HV_KIND_UTIL, "hvprndur", HV_RET_TEXT);
  // Each setting falls back to its default on its own, so a vector of two ints sets width and
  // decimals and leaves unit -1 and form 0.
  const int width = param(prmParams, 0, 10);
  const int decimals = param(prmParams, 1, 2);
  const int unit = param(prmParams, 2, -1);
  const int form = param(prmParams, 3, 0);
  // Exactly one int is taken from the caller's list; because the list is passed by pointer, the
  // caller's position advances past it.
  const HVDuration duration = va_arg(*prmArgs, int);
  // hvstrdup hands back a fresh copy that the caller owns; the tests release it with hvmemfre.
  HV_RETURN(hvstrdup(hvdurstr(duration, width, decimals, unit, form)));
}

char* hvprnmmt(const HVVector* prmParams, va_list* prmArgs) {
  HV_TRACE(12, HV_KIND_UTIL, "hvprnmmt", HV_RET_TEXT);
  int row = param(prmParams, 0, 0);
  // INT_MAX is read as "no row given" and becomes row 0, the same as an empty vector.
  if (row == INT_MAX) row = 0;
  // The argument is consumed before the row is checked, so the caller's argument list stays in
  // step even when the row is refused.
  const HVMoment moment = va_arg(*prmArgs, int);
  // A row outside the installed table, or no table, is reported as FMTINV with the row and yields
  // an owned empty text rather than nullptr; row 9 of the standard 9-row table is refused.
  if (row < 0 || row >= formatRows || formatTable == nullptr) {
    hvfatalhook("FMTINV %d", row);
    HV_RETURN(hvstrdup(""));
  }
  // Same indexing as hvStandardDateFormats: row 7 in convention 0 gives "%d.%m.%y".
  const char* format = formatTable[row * formatConventions + currentConvention];
  HV_RETURN(hvstrdup(hvMomentToString(moment, format != nullptr ? format : "")));
}

int hvstrdur(const char* prmText) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrdur", HV_RET_INT);
  if (prmText == nullptr) HV_RETURN(-1);
  double number = 0;
  char name[11] = "";
  // The text must parse as a number followed by a word of at most 10 characters; "hours" and ""
  // fail the number and "2" lacks the word, so each returns -1 before any unit lookup.
  if (sscanf(prmText, "%lf%10s", &number, name) != 2) HV_RETURN(-1);
  const int unit = hvstrunt(name);
  if (unit < 0) HV_RETURN(-1);
  int seconds = 0;
  // "2.5 hours" becomes 2.5 * 3600 = 9000, and "1.4 second" rounds to 1.
  if (hvuntdur(number, unit, &seconds) == 0) HV_RETURN(-1);
  HV_RETURN(seconds);
}

int hvstrunt(const char* prmName) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrunt", HV_RET_INT);
  if (prmName == nullptr) HV_RETURN(-1);
  char name[32];
  // Copying into a 32-byte buffer cuts longer names at 31 characters, which is also the text later
  // reported.
  snprintf(name, sizeof name, "%s", prmName);
  // After this step trailing blanks are gone ("minute   " matches minute), and an all-blank name
  // is empty, so the next line returns -1 without a report.
  hvstrctb(name);
  if (name[0] == '\0') HV_RETURN(-1);
  // Units are tried from week down to second, each with both installed forms; the first exact,
  // case-sensitive match wins, so "Hours" matches nothing.
  for (int unit = HV_UNIT_WEEK; unit >= HV_UNIT_SECOND; --unit) {
    for (int form = 0; form < 2; ++form) {
      const char* candidate = hvuntstr(unit, form);
      // Empty installed names are skipped.
      if (candidate[0] != '\0' && strcmp(candidate, name) == 0) HV_RETURN(unit);
    }
  }
  // Only a non-empty name that matches no unit is reported.
  hverrorhook("INVUNT <%s>", name);
  HV_RETURN(-1);
}

int hvuntdur(double prmNumber, int prmUnit, int* prmResult) {
  HV_TRACE(12, HV_KIND_UTIL, "hvuntdur", HV_RET_INT);
  // A number and unit that hvvalunt refuses give 0 without touching the result.
  if (hvvalunt(prmNumber, prmUnit) == 0) HV_RETURN(0);
  const double seconds = hvround(prmNumber * hvuntsec(prmUnit));
  // Written as a negated range test so a NaN product also fails; 1e12 weeks does not fit and
  // leaves the result as it was.
  if (!(seconds >= INT_MIN && seconds <= INT_MAX)) HV_RETURN(0);
  // The result pointer is optional, so a caller can only ask whether a value fits.
  if (prmResult != nullptr) *prmResult = static_cast<int>(seconds);
  HV_RETURN(1);
}

char* hvinschr(const char* prmText, char prmC, char prmD) {
  HV_TRACE(12, HV_KIND_UTIL, "hvinschr", HV_RET_TEXT);
  if (prmText == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  const size_t length = strlen(prmText);
  // Room for the worst case where every character matches: "''''" grows to 8 characters plus the
  // terminator.
  char* copy = static_cast<char*>(hvmemmlc(nullptr, 2 * length + 1));
  char* out = copy;
  for (const char* p = prmText; *p != '\0'; ++p) {
    // The inserted character goes before the matched one, so doubling a quote is hvinschr(text,
    // '\'', '\'').
    if (*p == prmC) *out++ = prmD;
    *out++ = *p;
  }
  *out = '\0';
  HV_RETURN(copy);
}

char* hvstrmid(const char* prmText, int prmPosition, int prmN) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrmid", HV_RET_TEXT);
  if (prmText == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  // Position 0 is reported as IDCNUL and yields nullptr; negative positions are read as 1.
  if (prmPosition == 0) {
    hvfatalhook("%s", "IDCNUL");
    HV_RETURN(static_cast<char*>(nullptr));
  }
  const size_t length = strlen(prmText);
  size_t from = prmPosition > 0 ? static_cast<size_t>(prmPosition) - 1 : 0;
  // Both limits clamp instead of failing: "abcdef" from 5 for 10 starts at index 4 and keeps 2
  // bytes, "ef"; position 99 starts at the end and gives "".
  if (from > length) from = length;
  size_t n = prmN > 0 ? static_cast<size_t>(prmN) : 0;
  // from never exceeds length here, so the subtraction cannot wrap; a zero or negative count gives
  // an empty copy.
  if (n > length - from) n = length - from;
  char* copy = static_cast<char*>(hvmemmlc(nullptr, n + 1));
  memcpy(copy, prmText + from, n);
  copy[n] = '\0';
  HV_RETURN(copy);
}

void hvchgchr(char* prmText, char prmA, char prmB) {
  HV_TRACE(12, HV_KIND_UTIL, "hvchgchr", HV_RET_NONE);
  if (prmText == nullptr) return;
  for (char* p = prmText; *p != '\0'; ++p)
    if (*p == prmA) *p = prmB;
}

void hvchgrch(char* prmText, char prmA, char prmB, int prmN) {
  HV_TRACE(12, HV_KIND_UTIL, "hvchgrch", HV_RET_NONE);
  if (prmText == nullptr) return;
  int left = prmN;
  // Walks backward from the terminator and stops at the start or after prmN changes; with
  // "a.b.c.d" and 1 only the last dot changes, and a count above the number of matches changes
  // them all.
  for (char* p = prmText + strlen(prmText); p != prmText && left > 0;) {
    --p;
    if (*p == prmA) {
      *p = prmB;
      --left;
    }
  }
}

void hvrmvchr(char* prmText, char prmC) {
  HV_TRACE(12, HV_KIND_UTIL, "hvrmvchr", HV_RET_NONE);
  if (prmText == nullptr) return;
  char* out = prmText;
  // The write pointer never passes the read pointer, so compacting within the same buffer never
  // overwrites an unread character.
  for (const char* p = prmText; *p != '\0'; ++p)
    if (*p != prmC) *out++ = *p;
  *out = '\0';
}

void hvcnvslh(char* prmPath) {
  HV_TRACE(12, HV_KIND_UTIL, "hvcnvslh", HV_RET_NONE);
  hvchgchr(prmPath, '\\', '/');
}

void hvajsslh(char* prmPath) {
  HV_TRACE(12, HV_KIND_UTIL, "hvajsslh", HV_RET_NONE);
  hvchgchr(prmPath, '/', '\\');
}

int hvchrbas(int prmC) {
  HV_TRACE(12, HV_KIND_UTIL, "hvchrbas", HV_RET_INT);
  // Masking to 0..255 lets a signed char of the upper half, such as (char)130 stored as -126, be
  // read as code 130.
  const int c = prmC & 0xFF;
  if (c < 128) HV_RETURN(c);
  // Codes 128 to 167 come from kBase; every code from 168 up has no base letter and gives a blank.
  if (c < 168) HV_RETURN(static_cast<int>(kBase[c - 128]));
  HV_RETURN(static_cast<int>(' '));
}

int hvchrupr(int prmC) {
  HV_TRACE(12, HV_KIND_UTIL, "hvchrupr", HV_RET_INT);
  const int c = prmC & 0xFF;
  if (c < 128) HV_RETURN(toupper(c));
  // Only 128 to 165 have table entries; 166 and above come back unchanged.
  if (c < 166) HV_RETURN(static_cast<int>(kUpper[c - 128]));
  HV_RETURN(c);
}

int hvchrlwr(int prmC) {
  HV_TRACE(12, HV_KIND_UTIL, "hvchrlwr", HV_RET_INT);
  const int c = prmC & 0xFF;
  if (c < 128) HV_RETURN(tolower(c));
  if (c < 166) HV_RETURN(static_cast<int>(kLower[c - 128]));
  HV_RETURN(c);
}

void hvfmtdat(int prmRows, int prmConventions, const char* const* prmTable) {
  HV_TRACE(12, HV_KIND_UTIL, "hvfmtdat", HV_RET_NONE);
  // A null table or a non-positive size gives zero rows or conventions, so every lookup afterwards
  // is refused instead of indexing the table.
  formatRows = prmTable != nullptr && prmRows > 0 ? prmRows : 0;
  formatConventions = prmTable != nullptr && prmConventions > 0 ? prmConventions : 0;
  // Only the pointer is kept, so the table must stay alive while it is installed.
  formatTable = prmTable;
  // Keeps the current convention inside the new table by falling back to 0.
  if (currentConvention >= formatConventions) currentConvention = 0;
}

int hvcnvdat(int prmConvention) {
  HV_TRACE(12, HV_KIND_UTIL, "hvcnvdat", HV_RET_INT);
  const int previous = currentConvention;
  // An out-of-range convention is reported as CNVINV and the current one stays; the previous value
  // is returned either way, so refusal does not show in the result.
  if (prmConvention < 0 || prmConvention >= formatConventions) {
    hvfatalhook("CNVINV %d", prmConvention);
    HV_RETURN(previous);
  }
  currentConvention = prmConvention;
  HV_RETURN(previous);
}

int hvgetcnv() {
  HV_TRACE(12, HV_KIND_UTIL, "hvgetcnv", HV_RET_INT);
  HV_RETURN(currentConvention);
}

const char* hvfmtstr(int prmRow, int prmConvention) {
  HV_TRACE(10, HV_KIND_UTIL, "hvfmtstr", HV_RET_TEXT);
  // Outside the table nothing is copied and the buffer keeps its last text, so a bad lookup
  // returns the previous format (or "" before any).
  if (formatTable != nullptr && prmRow >= 0 && prmRow < formatRows && prmConvention >= 0 &&
      prmConvention < formatConventions) {
    const char* text = formatTable[prmRow * formatConventions + prmConvention];
    // Texts longer than 20 characters are cut to fit formatBuffer.
    snprintf(formatBuffer, sizeof formatBuffer, "%s", text != nullptr ? text : "");
  }
  HV_RETURN(static_cast<const char*>(formatBuffer));
}

void hvstrfmt(int* prmRowP, int* prmConventionP, const char* prmFormat) {
  HV_TRACE(6, HV_KIND_UTIL, "hvstrfmt", HV_RET_NONE);
  if (prmFormat == nullptr || formatTable == nullptr) return;
  // Convention is the outer loop, so a text present in several columns is found in the lowest
  // convention first: "%d %b %y %H:%M" gives row 1, convention 0.
  for (int convention = 0; convention < formatConventions; ++convention) {
    for (int row = 0; row < formatRows; ++row) {
      const char* text = formatTable[row * formatConventions + convention];
      if (text != nullptr && strcmp(text, prmFormat) == 0) {
        if (prmRowP != nullptr) *prmRowP = row;
        if (prmConventionP != nullptr) *prmConventionP = convention;
        // Outputs are written only on a match; callers preset them to detect absence.
        return;
      }
    }
  }
}

int hvisptn(const char* prmText) {
  HV_TRACE(12, HV_KIND_UTIL, "hvisptn", HV_RET_INT);
  if (prmText == nullptr) HV_RETURN(0);
  // Any one of the four characters counts, even an unmatched "]".
  HV_RETURN(strpbrk(prmText, "*?[]") != nullptr ? 1 : 0);
}
