// Moments, calendar names and durations.
//
// A moment is a count of seconds of local wall-clock time without daylight
// saving from the origin: moment m is calendar time origin + m, shown as the
// local standard-time reading of that instant.
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "hvlib.h"

namespace {

// Until hvsetorg runs, moments count from calendar time 0. originYear counts years since 1900.
int originYear = 70;
time_t origin = 0;
int originWeekday = 0;
// When nonzero, hvtmplcl returns this moment instead of reading the clock.
HVMoment forcedNow = 0;
// Caches the daylight-saving state so localtime_r runs at most about once per clock hour.
int daylightFlag = 0;
time_t daylightHour = 0;  // start of the clock hour of the last check

struct NamePair {
  std::string shortName;
  std::string longName;
};

std::array<NamePair, 12> monthNames = {{{"Jan", "January"},
                                        {"Feb", "February"},
                                        {"Mar", "March"},
                                        {"Apr", "April"},
                                        {"May", "May"},
                                        {"Jun", "June"},
                                        {"Jul", "July"},
                                        {"Aug", "August"},
                                        {"Sep", "September"},
                                        {"Oct", "October"},
                                        {"Nov", "November"},
                                        {"Dec", "December"}}};

// "Thuesday" as stored charts and the scanner have always had it.
std::array<NamePair, 7> weekdayNames = {{{"Sun", "Sunday"},
                                         {"Mon", "Monday"},
                                         {"Tue", "Tuesday"},
                                         {"Wed", "Wednesday"},
                                         {"Thu", "Thuesday"},
                                         {"Fri", "Friday"},
                                         {"Sat", "Saturday"}}};

// Seconds per unit, indexed by unit number. hvdurunt steps from HV_UNIT_WEEK down to
// HV_UNIT_SECOND by one index at a time through this table.
constexpr int kUnitSeconds[] = {1, 60, 3600, 86400, 604800};
constexpr int kUnitCount = 5;

int unitNameCount = 0;
int unitNameForms = 0;
// The table set by hvsetdur is kept by pointer, not copied, so it must outlive its use.
const char* const* unitNames = nullptr;
// The character that marks a date text as empty.
char emptyFieldChar = '_';

constexpr size_t kDateSize = 40;
// prndat cycles through six buffers, so each returned text stays valid until six more calls.
// durationText is overwritten by every hvdurstr.
char dateRing[6][kDateSize];
int dateNext = 0;
constexpr size_t kDurationSize = 50;
char durationText[kDurationSize];

// Four-digit year, then month and day joined by dots, a space, and the time with colons.
constexpr const char* kMomentFormat = "%Y.%m.%d %H:%M:%S";

bool validUnit(int unit) { return unit >= 0 && unit < kUnitCount; }

// A calendar time as a moment, 0 when it lies outside the moment range.
HVMoment toMoment(int64_t seconds) {
  // Moment 0 stands for "no date", so out-of-range times fold into that same value.
  if (seconds < INT32_MIN || seconds > INT32_MAX) return 0;
  return static_cast<HVMoment>(seconds);
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month counts from 0, as in struct tm.
int daysInMonth(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 1 && leapYear(year)) return 29;
  return days[month];
}

// Reads up to width digits as the standard "%<width>d" scan does: leading
// white space skipped, an optional sign counted in the width.
bool readNumber(const char*& p, int width, int* value) {
  while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
  int used = 0;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
    ++used;
  }
  int digits = 0;
  int number = 0;
  while (used < width && isdigit(static_cast<unsigned char>(*p))) {
    number = number * 10 + (*p - '0');
    ++p;
    ++used;
    ++digits;
  }
  if (digits == 0) return false;
  *value = negative ? -number : number;
  return true;
}

// Reads a name into scratch (at most 24 bytes): with maxChars > 0 up to that
// many characters, else a whole word. Leading white space is skipped.
bool readName(const char*& p, int maxChars, std::string* scratch) {
  constexpr size_t kScratch = 24;
  while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) ++p;
  scratch->clear();
  int count = 0;
  while (*p != '\0' && (maxChars <= 0 || count < maxChars)) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (maxChars > 0 ? isspace(c) != 0 : (c < 0x80 && !isalpha(c))) break;
    size_t n = 1;
    if (MB_CUR_MAX > 1 && c >= 0x80) {
      mbstate_t state{};
      size_t len = mbrlen(p, strnlen(p, MB_CUR_MAX), &state);
      if (len != 0 && len != static_cast<size_t>(-1) && len != static_cast<size_t>(-2)) n = len;
    }
    if (scratch->size() + n > kScratch) return false;
    scratch->append(p, n);
    p += n;
    ++count;
  }
  return !scratch->empty();
}

template <size_t N>
int lookUp(const std::array<NamePair, N>& names, const std::string& word, bool longForm) {
  for (size_t i = 0; i < N; ++i) {
    if ((longForm ? names[i].longName : names[i].shortName) == word) return static_cast<int>(i);
  }
  return -1;
}

// The standard-time reading of calendar time t in the local zone.
bool standardTime(time_t t, struct tm* broken) {
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return false;
  if (local.tm_isdst <= 0) {
    *broken = local;
    return true;
  }
  // One hour back on the clock of t itself: breaking down t - 3600 would
  // take the offset of the earlier instant, wrong in the hour after the
  // clock goes forward.
  time_t shifted = t + local.tm_gmtoff - 3600;
  struct tm reading {};
  if (gmtime_r(&shifted, &reading) == nullptr) return false;
  reading.tm_isdst = local.tm_isdst;
  reading.tm_gmtoff = local.tm_gmtoff;
  reading.tm_zone = local.tm_zone;
  *broken = reading;
  return true;
}

}  // namespace

void hvsetorg(int year) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsetorg", HV_RET_NONE);
  if (year < 0 || year > 99) {
    hverrorhook("ORGINV");
    return;
  }
  // Fields left zero mean January 1 at 00:00:00. tm_isdst = 0 makes mktime read them as standard
  // time. origin is one second earlier, so moment 1 is the first second of the origin year.
  struct tm start {};
  start.tm_mday = 1;
  start.tm_year = year;
  start.tm_isdst = 0;
  time_t t = mktime(&start);
  originYear = year;
  origin = t - 1;
  originWeekday = start.tm_wday;
}

int hvgetorg() {
  HV_TRACE(6, HV_KIND_UTIL, "hvgetorg", HV_RET_INT);
  HV_RETURN(originYear);
}

int64_t hvgetdif() {
  HV_TRACE(6, HV_KIND_UTIL, "hvgetdif", HV_RET_LONG);
  HV_RETURN(static_cast<int64_t>(origin));
}

int hvorgjrn() {
  HV_TRACE(12, HV_KIND_UTIL, "hvorgjrn", HV_RET_INT);
  // Weekday of January 1 of the origin year, 0 for Sunday.
  HV_RETURN(originWeekday);
}

void hvsetnow(HVMoment moment) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsetnow", HV_RET_NONE);
  forcedNow = moment;
}

HVMoment hvtmplcl(int precise) {
  HV_TRACE(24, HV_KIND_UTIL, "hvtmplcl", HV_RET_INT);
  if (forcedNow != 0) HV_RETURN(forcedNow);
  time_t t = time(nullptr);
  // Checks daylight saving again once an hour has passed since the start of the clock hour last
  // checked.
  if (t - daylightHour >= 3600) {
    struct tm local {};
    if (localtime_r(&t, &local) != nullptr) {
      daylightFlag = local.tm_isdst > 0;
      daylightHour = t - (local.tm_min * 60 + local.tm_sec);
    }
  }
  // During daylight saving, adding the hour makes the moment's standard-time reading equal the
  // wall clock.
  if (daylightFlag) t += 3600;
  int64_t m = static_cast<int64_t>(t) - static_cast<int64_t>(origin);
  // Since moments count from 1, this rounds down to minute starts 1, 61, 121 and so on: 125
  // becomes 121.
  if (!precise) m = ((m - 1) / 60) * 60 + 1;
  HV_RETURN(toMoment(m));
}

HVMoment hvtmmmt(struct tm* broken) {
  HV_TRACE(12, HV_KIND_UTIL, "hvtmmmt", HV_RET_INT);
  if (broken == nullptr) HV_RETURN(static_cast<HVMoment>(0));
  // A struct with all fields zero, as hvstrtm leaves after a failed scan, gives moment 0.
  if (broken->tm_sec == 0 && broken->tm_min == 0 && broken->tm_hour == 0 &&
      broken->tm_mday == 0 && broken->tm_mon == 0 && broken->tm_year == 0) {
    HV_RETURN(static_cast<HVMoment>(0));
  }
  // mktime on a copy leaves the caller's fields unnormalized. Out-of-range fields still carry
  // over, for example 61 minutes into the next hour.
  struct tm copy = *broken;
  copy.tm_isdst = 0;
  time_t t = mktime(&copy);
  if (t == static_cast<time_t>(-1)) HV_RETURN(static_cast<HVMoment>(0));
  HV_RETURN(toMoment(static_cast<int64_t>(t) - static_cast<int64_t>(origin)));
}

struct tm* hvmmttm(HVMoment moment, struct tm* broken) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmmttm", HV_RET_PTR);
  if (broken == nullptr) HV_RETURN(broken);
  // Moment 0 gives a zeroed struct and not a calendar reading.
  if (moment == 0) {
    *broken = tm{};
    HV_RETURN(broken);
  }
  time_t t = static_cast<time_t>(static_cast<int64_t>(moment) + static_cast<int64_t>(origin));
  if (!standardTime(t, broken)) {
    hverrorhook("Invalid date conversion : %lld", static_cast<long long>(t));
    *broken = tm{};
  }
  HV_RETURN(broken);
}

int hvvaltm(struct tm* broken) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvaltm", HV_RET_INT);
  if (broken == nullptr) HV_RETURN(0);
  // This changes the caller's struct.
  broken->tm_isdst = -1;
  struct tm copy = *broken;
  // A date is valid only when mktime changes none of its fields: February 30 becomes March 2 and
  // fails. The year must also not come before the origin year.
  if (mktime(&copy) == static_cast<time_t>(-1)) HV_RETURN(0);
  HV_RETURN(broken->tm_year >= originYear && copy.tm_year == broken->tm_year &&
                    copy.tm_mon == broken->tm_mon && copy.tm_mday == broken->tm_mday &&
                    copy.tm_hour == broken->tm_hour && copy.tm_min == broken->tm_min &&
                    copy.tm_sec == broken->tm_sec
                ? 1
                : 0);
}

int scndat(const char* text, const char* format, struct tm* broken) {
  HV_TRACE(11, HV_KIND_UTIL, "scndat", HV_RET_INT);
  if (format == nullptr) {
    hverrorhook("FMTNUL");
    HV_RETURN(0);
  }
  if (broken == nullptr) HV_RETURN(0);
  *broken = tm{};
  if (text == nullptr) HV_RETURN(0);
  bool haveYear = false, haveMonth = false, haveDay = false;
  std::string scratch;
  const char* p = text;
  const char* end = text + strlen(text);
  for (const char* f = format; *f != '\0'; ++f) {
    bool ok = true;
    if (*f != '%') {
      // Literal characters must match exactly, while numbers skip leading white space. Text left
      // over after the format ends is ignored.
      ok = *p == *f;
      if (ok) ++p;
    } else {
      ++f;
      int value = 0;
      switch (*f) {
        case '%':
          ok = *p == '%';
          if (ok) ++p;
          break;
        case 'H':
          ok = readNumber(p, 2, &broken->tm_hour) && broken->tm_hour >= 0 && broken->tm_hour <= 23;
          break;
        case 'M':
          ok = readNumber(p, 2, &broken->tm_min) && broken->tm_min >= 0 && broken->tm_min <= 59;
          break;
        case 'S':
          ok = readNumber(p, 2, &broken->tm_sec) && broken->tm_sec >= 0 && broken->tm_sec <= 59;
          break;
        case 'd':
          ok = readNumber(p, 2, &broken->tm_mday) && broken->tm_mday >= 1 &&
               broken->tm_mday <= 31;
          haveDay = true;
          break;
        case 'm':
          ok = readNumber(p, 2, &value) && value >= 1 && value <= 12;
          broken->tm_mon = value - 1;
          haveMonth = true;
          break;
        case 'Y':
          // The year as written; a year before the origin year is no date.
          ok = readNumber(p, 4, &value) && value - 1900 >= originYear;
          broken->tm_year = value - 1900;
          haveYear = true;
          break;
        case 'y':
          ok = readNumber(p, 2, &value) && value >= 0;
          // Two-digit years below the origin year move to the next century: with origin 70, "05"
          // gives 105 and "85" stays 85.
          broken->tm_year = value < originYear ? value + 100 : value;
          haveYear = true;
          break;
        case 'b':
        case 'B': {
          ok = readName(p, *f == 'b' ? 3 : 0, &scratch);
          int index = ok ? lookUp(monthNames, scratch, *f == 'B') : -1;
          ok = index >= 0;
          if (ok) broken->tm_mon = index;
          haveMonth = ok;
          break;
        }
        case 'a':
        case 'A': {
          ok = readName(p, *f == 'a' ? 3 : 0, &scratch);
          int index = ok ? lookUp(weekdayNames, scratch, *f == 'A') : -1;
          ok = index >= 0;
          if (ok) broken->tm_wday = index;
          break;
        }
        default:
          // An unknown conversion is reported through hverrorhook and the scan fails.
          hverrorhook("OPTINV");
          HV_RETURN(0);
      }
    }
    if (!ok || p > end) HV_RETURN(0);
  }
  // Fields out of range are refused rather than carried into the next
  // month or year.
  if (haveDay && haveMonth &&
      broken->tm_mday > daysInMonth(broken->tm_mon, haveYear ? broken->tm_year + 1900 : 2000)) {
    HV_RETURN(0);
  }
  HV_RETURN(1);
}

int hvscndat(const char* text, const char* format) {
  HV_TRACE(12, HV_KIND_UTIL, "hvscndat", HV_RET_INT);
  struct tm scratch {};
  // Only checks the text; the scanned fields are thrown away.
  HV_RETURN(scndat(text, format, &scratch));
}

struct tm* hvstrtm(const char* text, struct tm* broken, const char* format) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrtm", HV_RET_PTR);
  if (broken == nullptr) HV_RETURN(broken);
  // A failed scan leaves a zeroed struct, which hvtmmmt turns into moment 0.
  if (!scndat(text, format, broken)) *broken = tm{};
  HV_RETURN(broken);
}

const char* prndat(const struct tm* broken, const char* format) {
  HV_TRACE(11, HV_KIND_UTIL, "prndat", HV_RET_TEXT);
  char* buffer = dateRing[dateNext];
  dateNext = (dateNext + 1) % 6;
  buffer[0] = '\0';
  if (broken == nullptr || format == nullptr) HV_RETURN(static_cast<const char*>(buffer));
  // Month and day names come from the C library's locale, not from the tables that hvsetmon and
  // hvsetjrn change. A result that is empty or over 39 bytes gives an empty text.
  if (strftime(buffer, kDateSize, format, broken) == 0) buffer[0] = '\0';
  HV_RETURN(static_cast<const char*>(buffer));
}

const char* hvprndat(const struct tm* broken, const char* format) {
  HV_TRACE(12, HV_KIND_UTIL, "hvprndat", HV_RET_TEXT);
  HV_RETURN(prndat(broken, format));
}

const char* hvMomentToString(HVMoment moment, const char* format) {
  HV_TRACE(12, HV_KIND_UTIL, "hvMomentToString", HV_RET_TEXT);
  struct tm broken {};
  hvmmttm(moment, &broken);
  HV_RETURN(prndat(&broken, format));
}

HVMoment hvStringToMoment(const char* text, const char* format) {
  HV_TRACE(12, HV_KIND_UTIL, "hvStringToMoment", HV_RET_INT);
  // A text holding the empty-field character (default '_') means no date, and gives moment 0.
  if (text == nullptr || strchr(text, emptyFieldChar) != nullptr) HV_RETURN(static_cast<HVMoment>(0));
  struct tm broken {};
  HV_RETURN(hvtmmmt(hvstrtm(text, &broken, format)));
}

void hvsetfil(char character) {
  HV_TRACE(6, HV_KIND_UTIL, "hvsetfil", HV_RET_NONE);
  emptyFieldChar = character;
}

char hvgetfil() {
  HV_TRACE(12, HV_KIND_UTIL, "hvgetfil", HV_RET_CHAR);
  HV_RETURN(emptyFieldChar);
}

const char* hvmmtstr(HVMoment moment) {
  HV_TRACE(12, HV_KIND_UTIL, "hvmmtstr", HV_RET_TEXT);
  HV_RETURN(hvMomentToString(moment, kMomentFormat));
}

HVMoment hvstrmmt(const char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvstrmmt", HV_RET_INT);
  if (text == nullptr || strchr(text, emptyFieldChar) != nullptr) HV_RETURN(static_cast<HVMoment>(0));
  HV_RETURN(hvStringToMoment(text, kMomentFormat));
}

// The text is copied into the table. The tables change only how %b, %B, %a and %A are scanned.
void hvsetmon(int month, int form, const char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsetmon", HV_RET_NONE);
  if (month < 0 || month > 11) {
    hverrorhook("MONINV");
    return;
  }
  if (form != 0 && form != 1) {
    hverrorhook("FMTINV");
    return;
  }
  (form == 0 ? monthNames[month].shortName : monthNames[month].longName) =
      text != nullptr ? text : "";
}

void hvsetjrn(int weekday, int form, const char* text) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsetjrn", HV_RET_NONE);
  if (weekday < 0 || weekday > 6) {
    hverrorhook("JRNINV");
    return;
  }
  if (form != 0 && form != 1) {
    hverrorhook("FMTINV");
    return;
  }
  (form == 0 ? weekdayNames[weekday].shortName : weekdayNames[weekday].longName) =
      text != nullptr ? text : "";
}

// Names are laid out unit by unit: the name for unit u and form f is at u * forms + f.
void hvsetdur(int units, int forms, const char* const* table) {
  HV_TRACE(12, HV_KIND_UTIL, "hvsetdur", HV_RET_NONE);
  unitNameCount = units > 0 ? units : 0;
  unitNameForms = forms > 0 ? forms : 0;
  unitNames = table;
}

int hvuntsec(int unit) {
  HV_TRACE(12, HV_KIND_UTIL, "hvuntsec", HV_RET_INT);
  if (!validUnit(unit)) {
    hverrorhook("UNT %d", unit);
    HV_RETURN(0);
  }
  HV_RETURN(kUnitSeconds[unit]);
}

const char* hvuntstr(int unit, int form) {
  HV_TRACE(12, HV_KIND_UTIL, "hvuntstr", HV_RET_TEXT);
  if (!validUnit(unit)) {
    hverrorhook("UNT %d", unit);
    HV_RETURN(static_cast<const char*>(nullptr));
  }
  // No table yet, or a unit the table does not name: no name.
  if (unitNames == nullptr || unit >= unitNameCount || unitNameForms < 1) {
    HV_RETURN(static_cast<const char*>(""));
  }
  // With two forms, unit 2 and form 1 give index 5. When the table has only one form, that form is
  // used for every request.
  int index = unit * unitNameForms + (form != 0 && unitNameForms > 1 ? 1 : 0);
  const char* name = unitNames[index];
  HV_RETURN(name != nullptr ? name : "");
}

int hvvalunt(double number, int unit) {
  HV_TRACE(12, HV_KIND_UTIL, "hvvalunt", HV_RET_INT);
  if (!validUnit(unit)) {
    hverrorhook("UNTINV %d", unit);
    HV_RETURN(1);
  }
  // The count in seconds must fit a signed 32-bit duration, either sign.
  HV_RETURN(fabs(number) * kUnitSeconds[unit] <= static_cast<double>(INT32_MAX) ? 1 : 0);
}

void hvuntunt(double number, int fromUnit, double* result, int toUnit) {
  HV_TRACE(12, HV_KIND_UTIL, "hvuntunt", HV_RET_NONE);
  if (!hvvalunt(number, fromUnit)) hverrorhook("UNT %d", fromUnit);
  int from = hvuntsec(fromUnit);
  int to = hvuntsec(toUnit);
  if (result == nullptr) return;
  *result = to != 0 ? number * from / to : 0.0;
}

void hvdurunt(HVDuration duration, double* value, int* unit) {
  HV_TRACE(12, HV_KIND_UTIL, "hvdurunt", HV_RET_NONE);
  int chosen = HV_UNIT_SECOND;
  double v = 0.0;
  if (duration != 0) {
    chosen = HV_UNIT_WEEK;
    // Starts at weeks and moves to smaller units while the value is fractional. Over 100 below
    // weeks, it steps back up one unit. 5400 s gives 90 minutes and 259200 s gives 3 days, while
    // 150 s reaches 150 seconds and goes back to 2.5 minutes.
    for (;;) {
      v = static_cast<double>(duration) / kUnitSeconds[chosen];
      if (v > 100) {
        if (chosen < HV_UNIT_WEEK) {
          ++chosen;
          v = static_cast<double>(duration) / kUnitSeconds[chosen];
        }
        break;
      }
      if (v != floor(v) && chosen > HV_UNIT_SECOND) {
        --chosen;
        continue;
      }
      break;
    }
  }
  if (value != nullptr) *value = v;
  if (unit != nullptr) *unit = chosen;
}

const char* hvdurstr(HVDuration duration, int width, int decimals, int unit, int form) {
  HV_TRACE(12, HV_KIND_UTIL, "hvdurstr", HV_RET_TEXT);
  durationText[0] = '\0';
  // The returned pointer is always durationText, which is left empty on every failure.
  const char* empty = durationText;
  double v = 0.0;
  if (unit == -1) {
    hvdurunt(duration, &v, &unit);
  } else {
    if (!validUnit(unit)) {
      hverrorhook("UNT %d", unit);
      HV_RETURN(empty);
    }
    hvuntunt(duration, HV_UNIT_SECOND, &v, unit);
  }
  int fieldLength = width < 0 ? -width : width;
  int integerDigits = hventsig(v);
  if (decimals < 0) {
    // Automatic decimals fill the field: 5400 s at width 4 gives 90 minutes with 1 decimal, that
    // is "90.0" followed by the unit name.
    decimals = fieldLength - integerDigits - 1;
    if (decimals < -1) HV_RETURN(empty);
  } else if (integerDigits + (decimals > 0 ? decimals + 1 : 0) > fieldLength) {
    HV_RETURN(empty);
  }
  if (decimals < 0) decimals = 0;
  // Without a name table, the text stays empty even though hvuntstr would give "".
  if (unitNames == nullptr) HV_RETURN(empty);
  const char* name = hvuntstr(unit, form);
  if (name == nullptr) HV_RETURN(empty);
  // The digit count is taken before rounding: check the real length.
  int numberLength = snprintf(nullptr, 0, "%*.*f", width, decimals, v);
  if (numberLength < 0 || numberLength > fieldLength) HV_RETURN(empty);
  int length = snprintf(durationText, kDurationSize, "%*.*f %s", width, decimals, v, name);
  if (length < 0 || static_cast<size_t>(length) >= kDurationSize) durationText[0] = '\0';
  HV_RETURN(empty);
}
