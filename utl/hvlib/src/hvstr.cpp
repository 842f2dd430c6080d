// String routines: allocator texts, cutting and padding, case, comparison,
// multibyte stepping, tab expansion, pattern matching, fixed-width numbers.
//
// Under a locale whose characters take more than one byte (every UTF-8
// locale) the routines step from character to character; otherwise they
// work byte by byte.
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "hvlib.h"

namespace {

// MB_CUR_MAX follows the current LC_CTYPE locale, so the answer changes after hvsetlcl.
bool multibyte() { return MB_CUR_MAX > 1; }

// Length in bytes of the character at p (at least 1; a byte that starts no
// valid character counts as one character).
size_t charLength(const char* p) {
  // strnlen bounds the length passed to mbrlen so it never reads past the terminator. Each call
  // starts from a fresh shift state. Invalid or incomplete sequences count as one byte, so every
  // loop over characters still moves forward.
  if (!multibyte() || *p == '\0') return 1;
  size_t available = strnlen(p, MB_CUR_MAX);
  mbstate_t state{};
  size_t n = mbrlen(p, available, &state);
  if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return 1;
  return n;
}

// Steps one byte past a terminator, so callers test for '\0' before stepping.
const char* nextChar(const char* p) { return p + charLength(p); }

// Changes the case of every single-byte character (the first byte of a
// longer character is never a letter of the C tables).
void changeCase(char* text, int (*change)(int)) {
  // Only one-byte characters pass through change, so the bytes of longer characters are kept as
  // they are.
  if (text == nullptr) return;
  for (char* p = text; *p != '\0';) {
    size_t n = charLength(p);
    if (n == 1) *p = static_cast<char>(change(static_cast<unsigned char>(*p)));
    p += n;
  }
}

// Copies the first maxChars characters (all of them when maxChars is negative, none when it is 0)
// and uppercases the copy.
std::string upperCopy(const char* text, long maxChars) {
  std::string copy;
  if (text == nullptr) return copy;
  const char* p = text;
  for (long count = 0; *p != '\0' && (maxChars < 0 || count < maxChars); ++count) p = nextChar(p);
  copy.assign(text, static_cast<size_t>(p - text));
  changeCase(copy.data(), toupper);
  return copy;
}

// Returns the difference of the first bytes that differ. A string that is a prefix of the other
// compares lower: "AB" against "ABC" gives 0 - 'C'.
int compareUpper(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
  unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
  return static_cast<int>(ca) - static_cast<int>(cb);
}

// Bytes of whole characters of source that fit in at most n bytes.
size_t wholeCharBytes(const char* source, size_t n) {
  // Stops before a character that would straddle n. Under UTF-8, "aé" with n = 2 gives 1, because
  // é takes two bytes.
  size_t used = 0;
  const char* p = source;
  while (*p != '\0') {
    size_t len = charLength(p);
    if (used + len > n) break;
    used += len;
    p += len;
  }
  return used;
}

// Copies text into buffer of size bytes, cut at a character boundary.
void boundedCopy(char* buffer, size_t size, const char* text, size_t length) {
  // Copying into part first means text need not be terminated at length. The result always ends in
  // '\0' and holds at most size - 1 bytes.
  if (buffer == nullptr || size == 0) return;
  std::string part(text, length);
  size_t n = wholeCharBytes(part.c_str(), size - 1);
  memcpy(buffer, part.data(), n);
  buffer[n] = '\0';
}

// Is the character at p (n bytes) one of the delimiter characters?
bool isDelimiter(const char* p, size_t n, const char* delimiters) {
  // Delimiters are compared as whole characters, so a multibyte delimiter matches only the same
  // full sequence.
  for (const char* d = delimiters; *d != '\0'; d = nextChar(d)) {
    if (charLength(d) == n && memcmp(d, p, n) == 0) return true;
  }
  return false;
}

// The block comes from hvmemmlc, so it is released with hvmemfre. The result is null when
// allocation fails.
char* newText(const std::string& text) {
  char* copy = static_cast<char*>(hvmemmlc(nullptr, text.size() + 1));
  if (copy != nullptr) memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

char decimalPoint() {
  const char* point = localeconv()->decimal_point;
  return (point != nullptr && point[0] != '\0') ? point[0] : '.';
}

// Pattern matching over pattern and text, character by character.
int matchPattern(const char* text, const char* pattern) {
  // '*' matches any run of characters, '?' matches one character, and "[x-y]" matches one
  // single-byte character in that byte range. Literal characters must be equal byte for byte.
  while (*pattern != '\0' && *text != '\0') {
    if (*pattern == '*') {
      const char* rest = pattern + 1;
      // A trailing '*' accepts whatever text is left.
      if (*rest == '\0') return 1;
      // Tries the rest of the pattern at each character start, the current one included. For
      // example, "*b" against "ab" fails at "ab" and matches at "b".
      for (const char* t = text; *t != '\0'; t = nextChar(t)) {
        if (matchPattern(t, rest)) return 1;
      }
      return 0;
    }
    if (*pattern == '?') {
      text = nextChar(text);
      pattern += 1;
      continue;
    }
    if (*pattern == '[') {
      const char* a = pattern + 1;
      // Only the exact five-byte form '[', char, '-', char, ']' is a class, so "[abc]" never
      // matches.
      if (*a == '\0' || charLength(a) != 1 || a[1] != '-' || a[2] == '\0' ||
          charLength(a + 2) != 1 || a[3] != ']' || charLength(text) != 1) {
        return 0;
      }
      unsigned char c = static_cast<unsigned char>(*text);
      if (c < static_cast<unsigned char>(a[0]) || c > static_cast<unsigned char>(a[2])) return 0;
      text += 1;
      pattern += 5;
      continue;
    }
    // A ']' outside a class never matches.
    if (*pattern == ']') return 0;
    size_t n = charLength(pattern);
    if (charLength(text) != n || memcmp(text, pattern, n) != 0) return 0;
    text += n;
    pattern += n;
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0' && *text == '\0';
}

}  // namespace

char* hvstrdup(const char* text) {
  HV_TRACE(18, HV_KIND_UTIL, "hvstrdup", HV_RET_PTR);
  // A null text gives null. Otherwise the copy is owned by the caller and released with hvmemfre.
  if (text == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(hvmemmlc(nullptr, size));
  if (copy != nullptr) memcpy(copy, text, size);
  HV_RETURN(copy);
}

char* hvstrcat(char* text, const char* added) {
  HV_TRACE(18, HV_KIND_UTIL, "hvstrcat", HV_RET_PTR);
  // text must come from this allocator, since it is resized with hvmemrlc and may move. Callers
  // keep only the returned pointer. A null text gives a fresh copy of added.
  if (added == nullptr) HV_RETURN(text);
  size_t addedLength = strlen(added);
  if (text == nullptr) {
    char* copy = static_cast<char*>(hvmemclc(nullptr, addedLength + 1));
    if (copy != nullptr) memcpy(copy, added, addedLength + 1);
    HV_RETURN(copy);
  }
  size_t length = strlen(text);
  char* grown = static_cast<char*>(hvmemrlc(text, length + addedLength + 1));
  if (grown != nullptr) memcpy(grown + length, added, addedLength + 1);
  HV_RETURN(grown);
}

void hvstrchk(HVGrowText* record, const char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrchk", HV_RET_NONE);
  if (record == nullptr || text == nullptr) return;
  size_t addedLength = strlen(text);
  // The step is the added length rounded down to hundreds plus 100, always more than addedLength.
  // Adding 250 bytes gives a step of 300, so a single growth always makes room.
  size_t step = (addedLength / 100) * 100 + 100;
  if (record->text == nullptr) {
    char* block = static_cast<char*>(hvmemclc(nullptr, step));
    if (block == nullptr) return;
    record->text = block;
    record->capacity = static_cast<int>(step);
  }
  size_t length = strlen(record->text);
  // Capacity counts the terminator. For example, capacity 100 with 90 bytes held and 20 added
  // gives step 100 and grows capacity to 200.
  if (length + addedLength >= static_cast<size_t>(record->capacity)) {
    size_t capacity = static_cast<size_t>(record->capacity) + step;
    char* grown = static_cast<char*>(hvmemrlc(record->text, capacity));
    if (grown == nullptr) return;
    record->text = grown;
    record->capacity = static_cast<int>(capacity);
  }
  memcpy(record->text + length, text, addedLength + 1);
}

char* hvstrlft(const char* text, int n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrlft", HV_RET_PTR);
  if (text == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  size_t bytes = n > 0 ? static_cast<size_t>(n) : 0;
  // n counts bytes, not characters. The zeroed block of n + 1 bytes keeps the copy terminated, and
  // only whole characters that fit in n bytes are copied. An n of 0 or less gives an empty string.
  char* left = static_cast<char*>(hvmemclc(nullptr, bytes + 1));
  if (left != nullptr) memcpy(left, text, wholeCharBytes(text, bytes));
  HV_RETURN(left);
}

char* hvstrrgh(const char* text, int n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrrgh", HV_RET_PTR);
  if (text == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  long count = 0;
  // Unlike hvstrlft, n counts characters here. When n is at least the character count, the whole
  // text is copied.
  for (const char* p = text; *p != '\0'; p = nextChar(p)) ++count;
  const char* start = text;
  for (long skip = count - (n > 0 ? n : 0); skip > 0; --skip) start = nextChar(start);
  HV_RETURN(newText(start));
}

void hvstrset(char* buffer, int character, int n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrset", HV_RET_NONE);
  if (n == 0) return;
  if (n < 0) {
    hverrorhook("STRSET s=<%s> n=%d", buffer != nullptr ? buffer : "", n);
    return;
  }
  if (buffer == nullptr) return;
  // n is the buffer size with the terminator: n - 1 copies are written, so n = 1 gives an empty
  // string.
  memset(buffer, character, static_cast<size_t>(n - 1));
  buffer[n - 1] = '\0';
}

void hvstrstb(char* buffer, int size) {
  HV_TRACE(18, HV_KIND_UTIL, "hvstrstb", HV_RET_NONE);
  if (buffer == nullptr) return;
  long length = static_cast<long>(strlen(buffer));
  // Pads with spaces so the text fills size bytes with its terminator: "ab" with size 5 becomes
  // "ab  ". A text of exactly size bytes is left alone, and a longer one is reported through
  // hverrorhook by hvstrset.
  hvstrset(buffer + length, ' ', static_cast<int>(size - length));
}

int hvstrbln(const char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrbln", HV_RET_INT);
  // Gives 1 for a null text, an empty text or a text of spaces only.
  HV_RETURN(hvstrful(text, ' '));
}

int hvstrful(const char* text, int character) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrful", HV_RET_INT);
  if (text == nullptr) HV_RETURN(1);
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != static_cast<char>(character)) HV_RETURN(0);
  }
  HV_RETURN(1);
}

void hvstrcac(char* text, int character, int mode) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrcac", HV_RET_NONE);
  if (text == nullptr) return;
  char c = static_cast<char>(character);
  // Mode 1 cuts trailing characters, mode 0 leading ones, and mode 2 both. Any other mode changes
  // nothing.
  if (mode == 1 || mode == 2) {
    size_t length = strlen(text);
    while (length > 0 && text[length - 1] == c) text[--length] = '\0';
  }
  if (mode == 0 || mode == 2) {
    size_t skip = 0;
    while (text[skip] != '\0' && text[skip] == c) ++skip;
    // The copy overlaps its source, so memmove is needed.
    if (skip > 0) memmove(text, text + skip, strlen(text + skip) + 1);
  }
}

void hvstrcpb(char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrcpb", HV_RET_NONE);
  hvstrcac(text, ' ', 0);
}

void hvstrctb(char* text) {
  HV_TRACE(18, HV_KIND_UTIL, "hvstrctb", HV_RET_NONE);
  hvstrcac(text, ' ', 1);
}

void hvstrcab(char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrcab", HV_RET_NONE);
  hvstrcac(text, ' ', 2);
}

void hvstrcl0(char* text, int mode) {
  HV_TRACE(18, HV_KIND_UTIL, "hvstrcl0", HV_RET_NONE);
  // Mode 0 turns "007" into "7", and mode 1 turns "1.500" into "1.5". An all-zero text becomes
  // empty.
  hvstrcac(text, '0', mode);
}

void hvrmvbl(char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvrmvbl", HV_RET_NONE);
  if (text == nullptr) return;
  char* out = text;
  // Compacts in place. Only the space byte is removed; tabs and other white space stay.
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != ' ') *out++ = *p;
  }
  *out = '\0';
}

char* hvrmvtab(const char* sourceString, int tabLength) {
  HV_TRACE(12, HV_KIND_UTIL, "hvrmvtab", HV_RET_PTR);
  HV_PRECONDITION(sourceString != ((void *)0));
  if (sourceString == nullptr || tabLength < 1) HV_RETURN(static_cast<char*>(nullptr));
  // Returns null when there is no tab at all, so the caller keeps the source. Otherwise the result
  // comes from hvmemmlc.
  if (strchr(sourceString, '\t') == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  std::string result;
  size_t tabs = 0;  // tabs waiting for the next piece
  for (const char* p = sourceString; *p != '\0'; ++p) {
    if (*p == '\t') {
      ++tabs;
      continue;
    }
    // Tabs are held until the next non-tab byte, so trailing tabs add nothing. Each tab moves to
    // the next multiple of tabLength, counted in bytes of the result. With tabLength 4, "ab\tc"
    // gives "ab  c", and "abcd\tx" gives four spaces.
    for (; tabs > 0; --tabs) {
      size_t tab = static_cast<size_t>(tabLength);
      result.append(tab - result.size() % tab, ' ');
    }
    result.push_back(*p);
  }
  char* detabbedString = newText(result);
  if (detabbedString != nullptr) {
    HV_ASSERT(strlen(detabbedString) < tabLength * strlen(sourceString) + 1);
  }
  HV_RETURN(detabbedString);
}

void hvstrctz(char* text) {
  HV_TRACE(13, HV_KIND_UTIL, "hvstrctz", HV_RET_NONE);
  if (text == nullptr) return;
  // Only the first decimal point counts. Trailing zeros after it become spaces, so the length
  // stays the same: "12.500" becomes "12.5  ". The point itself becomes a space when no decimal is
  // left, so "3.000" becomes "3    ".
  char* point = strchr(text, decimalPoint());
  if (point == nullptr) return;
  char* end = text + strlen(text);
  while (end > point + 1 && end[-1] == '0') *--end = ' ';
  if (end == point + 1) *point = ' ';
}

void hvstrfmz(char* buffer, size_t size, const char* format, double value) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrfmz", HV_RET_NONE);
  if (buffer == nullptr || size == 0 || format == nullptr) return;
  // format must take exactly one double. The output is cut to size - 1 bytes.
  snprintf(buffer, size, format, value);
  hvstrctz(buffer);
}

// buffer must hold |width| + 1 bytes. A negative width left-aligns, as in printf.
char* hvdblstr(char* buffer, double value, int width, int precision) {
  HV_TRACE(12, HV_KIND_UTIL, "hvdblstr", HV_RET_TEXT);
  if (buffer == nullptr) HV_RETURN(buffer);
  int fieldLength = width < 0 ? -width : width;
  int integerDigits = hventsig(value);
  int decimals;
  bool fits;
  if (precision < 0) {
    // Automatic precision gives as many decimals as the field allows, with at most 15 digits.
    // Width 8 with 12.3456 gives 8 - 2 - 1 = 5 decimals. A result of -1 still fits: the integer
    // fills the field with no point, as with width 3 and 123.
    decimals = (fieldLength < 15 ? fieldLength : 15) - integerDigits - 1;
    fits = decimals >= -1;
  } else {
    decimals = precision < 15 ? precision : 15;
    // A fixed precision fits when the integer digits, the point and the decimals together fit the
    // field.
    fits = integerDigits + (decimals > 0 ? decimals + 1 : 0) <= fieldLength;
  }
  if (decimals < 0) decimals = 0;
  if (fits) {
    // The digit count is taken before rounding; a carry (9.96 -> 10.0) can
    // still make the text longer than the field.
    int length = snprintf(nullptr, 0, "%*.*f", width, decimals, value);
    fits = length >= 0 && length <= fieldLength;
  }
  if (!fits) {
    // A value that does not fit is shown as dashes filling the whole field.
    memset(buffer, '-', static_cast<size_t>(fieldLength));
    buffer[fieldLength] = '\0';
    HV_RETURN(buffer);
  }
  snprintf(buffer, static_cast<size_t>(fieldLength) + 1, "%*.*f", width, decimals, value);
  // Only automatic precision turns trailing zeros into spaces: "12.34560" becomes "12.3456 ".
  if (precision < 0) hvstrctz(buffer);
  HV_RETURN(buffer);
}

void hvstrupr(char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrupr", HV_RET_NONE);
  changeCase(text, toupper);
}

void hvstrlwr(char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrlwr", HV_RET_NONE);
  changeCase(text, tolower);
}

int hvstricm(const char* a, const char* b) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstricm", HV_RET_INT);
  // Both texts are uppercased and compared byte by byte, with the sign of the result as in strcmp.
  HV_RETURN(compareUpper(upperCopy(a, -1), upperCopy(b, -1)));
}

int hvstrnic(const char* a, const char* b, int n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrnic", HV_RET_INT);
  // n counts characters. An n of 0 or less compares two empty copies and gives 0.
  long limit = n > 0 ? n : 0;
  HV_RETURN(compareUpper(upperCopy(a, limit), upperCopy(b, limit)));
}

char* hvmbsstr(const char* text, const char* searched) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbsstr", HV_RET_PTR);
  if (text == nullptr || searched == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  if (!multibyte()) HV_RETURN(const_cast<char*>(strstr(text, searched)));
  // Matches are tried only at character starts, so a match cannot begin inside a multibyte
  // character. An empty searched text matches at the start.
  size_t n = strlen(searched);
  for (const char* p = text;; p = nextChar(p)) {
    if (strncmp(p, searched, n) == 0) HV_RETURN(const_cast<char*>(p));
    if (*p == '\0') break;
  }
  HV_RETURN(static_cast<char*>(nullptr));
}

char* hvmbsrst(const char* text, const char* searched) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbsrst", HV_RET_PTR);
  if (text == nullptr || searched == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  size_t n = strlen(searched);
  const char* found = nullptr;
  for (const char* p = text;; p = nextChar(p)) {
    // Keeps the last match. With an empty searched text, the match at the terminator comes last
    // and is returned.
    if (strncmp(p, searched, n) == 0) found = p;
    if (*p == '\0') break;
  }
  HV_RETURN(const_cast<char*>(found));
}

char* hvmbschr(const char* text, int character) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbschr", HV_RET_PTR);
  if (text == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  if (!multibyte()) HV_RETURN(const_cast<char*>(strchr(text, character)));
  char c = static_cast<char>(character);
  for (const char* p = text;; p = nextChar(p)) {
    // As with strchr, a character of 0 finds the terminator.
    if (*p == c) HV_RETURN(const_cast<char*>(p));
    if (*p == '\0') break;
  }
  HV_RETURN(static_cast<char*>(nullptr));
}

char* hvmbsrch(const char* text, int character) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbsrch", HV_RET_PTR);
  if (text == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  if (!multibyte()) HV_RETURN(const_cast<char*>(strrchr(text, character)));
  char c = static_cast<char>(character);
  const char* found = nullptr;
  for (const char* p = text;; p = nextChar(p)) {
    if (*p == c) found = p;
    if (*p == '\0') break;
  }
  HV_RETURN(const_cast<char*>(found));
}

char* hvmbsinc(const char* position) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbsinc", HV_RET_PTR);
  if (position == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  HV_RETURN(const_cast<char*>(nextChar(position)));
}

char* hvmbstok(char* text, const char* delimiters) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbstok", HV_RET_PTR);
  // The position is kept in a static between calls, so only one text can be split at a time, as
  // with strtok. Passing a null text continues the previous one.
  static char* next = nullptr;
  if (text != nullptr) next = text;
  if (next == nullptr || delimiters == nullptr) HV_RETURN(static_cast<char*>(nullptr));
  char* p = next;
  while (*p != '\0' && isDelimiter(p, charLength(p), delimiters)) p += charLength(p);
  if (*p == '\0') {
    next = nullptr;
    HV_RETURN(static_cast<char*>(nullptr));
  }
  char* token = p;
  while (*p != '\0' && !isDelimiter(p, charLength(p), delimiters)) p += charLength(p);
  if (*p == '\0') {
    next = nullptr;
  } else {
    size_t n = charLength(p);
    // Every byte of the delimiter character is cleared, so a multibyte delimiter leaves no partial
    // bytes at the start of the next token.
    memset(p, '\0', n);
    next = p + n;
  }
  HV_RETURN(token);
}

void hvmbsnct(char* destination, const char* source, size_t n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbsnct", HV_RET_NONE);
  if (destination == nullptr || source == nullptr) return;
  char* end = destination + strlen(destination);
  // Appends only whole characters that fit in n bytes. The destination needs room for n + 1 more
  // bytes.
  size_t bytes = wholeCharBytes(source, n);
  memcpy(end, source, bytes);
  end[bytes] = '\0';
}

void hvmbsncp(char* destination, const char* source, size_t n) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmbsncp", HV_RET_NONE);
  if (destination == nullptr || source == nullptr) return;
  size_t bytes = wholeCharBytes(source, n);
  memcpy(destination, source, bytes);
  // Zero-fills up to byte n, so the destination needs n + 1 bytes. Unlike strncpy, the result
  // always ends in '\0'.
  memset(destination + bytes, '\0', n - bytes + 1);
}

int hvstrptn(const char* text, const char* pattern, int ignoreCase) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrptn", HV_RET_INT);
  if (text == nullptr || pattern == nullptr) HV_RETURN(0);
  // Uppercasing the pattern also uppercases the bounds of a "[x-y]" class.
  if (ignoreCase) {
    std::string upperText = upperCopy(text, -1);
    std::string upperPattern = upperCopy(pattern, -1);
    HV_RETURN(matchPattern(upperText.c_str(), upperPattern.c_str()));
  }
  HV_RETURN(matchPattern(text, pattern));
}

void hvsplpth(const char* path, char* directory, size_t directorySize, char* name,
              size_t nameSize, char* extension, size_t extensionSize) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsplpth", HV_RET_NONE);
  if (path == nullptr) path = "";
  // On Linux "/" alone separates folders: a backslash is a character of a
  // name ("a\b.gna" is the chart "a\b").
  const char* separator = hvmbsrch(path, '/');
  // The directory keeps its trailing '/' and the extension keeps its '.': "dir/sub/a.b.c" gives
  // "dir/sub/", "a.b" and ".c". A dot inside the directory is not searched. With no dot, the
  // extension is empty.
  const char* rest = separator != nullptr ? separator + 1 : path;
  // Each part is cut at a character boundary to fit its buffer. A null buffer or a size of 0 skips
  // that part.
  boundedCopy(directory, directorySize, path, static_cast<size_t>(rest - path));
  const char* point = hvmbsrch(rest, '.');
  size_t restLength = strlen(rest);
  size_t nameLength = point != nullptr ? static_cast<size_t>(point - rest) : restLength;
  boundedCopy(name, nameSize, rest, nameLength);
  boundedCopy(extension, extensionSize, rest + nameLength, restLength - nameLength);
}

void hvsetlcl(const char* localeName) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsetlcl", HV_RET_NONE);
  if (localeName == nullptr) return;
  // The result of setlocale is not checked. The locale chosen here sets the decimal point and the
  // choice between byte and character stepping in these routines.
  setlocale(LC_ALL, localeName);
}
