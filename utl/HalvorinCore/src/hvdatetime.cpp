/*
 * Date and time in two forms: HVDateTime holds a 32-bit count of seconds, converted to and from
 * fields of the local time zone through mktime and localtime_r, and HCOREdate holds a day count
 * from 1 January 1899 computed with integer calendar arithmetic in DayNumber and Civil. Parsing
 * and formatting go through small fixed-width %-codes. The text results are kept in static ring
 * buffers of fixed size, so a returned pointer stays valid only until the ring comes round to its
 * slot again, and a result longer than the slot is cut.
 */
#include "hvdatetime.h"

#include "hcoredbg.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

namespace {
constexpr size_t kTimeRingCount = 30, kTimeRingSize = 30;
constexpr size_t kDateRingCount = 10, kDateRingSize = 20;

// Thirty slots of 30 bytes shared by every caller: a text returned here is overwritten 30 calls
// later and holds at most 29 characters.
char* nextTimeBuffer() {
  static char ring[kTimeRingCount][kTimeRingSize];
  static size_t next = 0;
  char* buf = ring[next];
  next = (next + 1) % kTimeRingCount;
  return buf;
}

// Ten slots of 20 bytes, for HCOREdate::Format only.
char* nextDateBuffer() {
  static char ring[kDateRingCount][kDateRingSize];
  static size_t next = 0;
  char* buf = ring[next];
  next = (next + 1) % kDateRingCount;
  return buf;
}

// Copies text into a ring buffer of size n, cut to fit.
const char* toRing(char* buf, size_t n, const std::string& text) {
  std::snprintf(buf, n, "%s", text.c_str());
  return buf;
}

void appendNumber(std::string& out, const char* format, long long value) {
  char num[32];
  std::snprintf(num, sizeof num, format, value);
  out += num;
}

// Reads up to maxDigits digits of text from pos (never past its end).
int readNumber(const char* text, size_t length, size_t pos, int maxDigits) {
  int value = 0;
  for (int i = 0; i < maxDigits && pos + i < length; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The day number of 30 December 1899, day 0 of the fractional day count.
const int64_t kDayCountBase = HCOREdate::DayNumber(30, 12, 1899);
// The day number of 1 January 1899, day 0 of HCOREdate.
const int64_t kDateBase = HCOREdate::DayNumber(1, 1, 1899);

// The standard library's conversion of a local broken-down time, in the
// 32-bit range of the value (-1 outside, as a 32-bit run time gives).
int32_t toValue(struct tm& parts) {
  // mktime normalises fields that are out of range, such as day 40 or second 90000, into a real
  // local time.
  time_t t = std::mktime(&parts);
  if (t < INT32_MIN || t > INT32_MAX) return -1;
  return static_cast<int32_t>(t);
}

struct tm localParts(int32_t value) {
  time_t t = value;
  struct tm parts {};
  localtime_r(&t, &parts);
  return parts;
}
}  // namespace

HVDateTime::HVDateTime(const char* text, const char* format) : value_(0) { Parse(text, format); }

void HVDateTime::Parse(const char* text, const char* format) {
  struct tm parts {};
  // -1 lets mktime decide whether daylight saving time applies.
  parts.tm_isdst = -1;
  if (text == nullptr) text = "";
  if (format == nullptr) format = "";
  size_t length = std::strlen(text);
  size_t pos = 0;
  for (const char* f = format; *f != '\0'; ++f) {
    // Each byte of the format other than a code skips one byte of the text, whatever it holds.
    if (*f != '%') {
      ++pos;
      continue;
    }
    switch (*++f) {
      // Fields have a fixed width: pos moves 2 even when fewer digits were read, so "%H:%M" needs
      // "09:05", not "9:05".
      case 'H': parts.tm_hour = readNumber(text, length, pos, 2); pos += 2; break;
      case 'M': parts.tm_min = readNumber(text, length, pos, 2); pos += 2; break;
      case 'S': parts.tm_sec = readNumber(text, length, pos, 2); pos += 2; break;
      case 'd': parts.tm_mday = readNumber(text, length, pos, 2); pos += 2; break;
      case 'm': parts.tm_mon = readNumber(text, length, pos, 2) - 1; pos += 2; break;
      case 'Y': parts.tm_year = readNumber(text, length, pos, 4) - 1900; pos += 4; break;
      // The two digits go straight into tm_year, the years since 1900, so "05" means 1905.
      case 'y': parts.tm_year = readNumber(text, length, pos, 2); pos += 2; break;
      case '%': ++pos; break;
      // A trailing '%' steps back so the loop's ++f lands on the terminator and the loop ends.
      case '\0': --f; HCORECHECK(false); break;
      default: HCORECHECK(false); break;
    }
  }
  value_ = toValue(parts);
}

HVDateTime::HVDateTime(double dayCount) : value_(0) {
  // floor keeps the fraction non-negative: -0.25 gives whole -1 and 64800 seconds, which is 29
  // December 1899 18:00 local time.
  double whole = std::floor(dayCount);
  if (!std::isfinite(whole) || std::fabs(whole) > 1e7) {  // far beyond the limits
    HCORECHECK(false);
    return;
  }
  // The fraction is rounded to whole seconds and left in tm_sec for mktime to carry over into
  // minutes, hours and days.
  long long seconds = std::llround((dayCount - whole) * 86400.0);
  struct tm parts {};
  parts.tm_isdst = -1;
  parts.tm_year = 1899 - 1900;
  parts.tm_mon = 11;
  parts.tm_mday = 30 + static_cast<int>(whole);
  parts.tm_sec = static_cast<int>(seconds);
  value_ = toValue(parts);
}

const char* HVDateTime::Format(const char* format) const {
  // The fields are those of the local time zone.
  struct tm parts = localParts(value_);
  std::string out;
  for (const char* f = format ? format : ""; *f != '\0'; ++f) {
    if (*f != '%') {
      out += *f;
      continue;
    }
    switch (*++f) {
      case 'H': appendNumber(out, "%02lld", parts.tm_hour); break;
      case 'M': appendNumber(out, "%02lld", parts.tm_min); break;
      case 'S': appendNumber(out, "%02lld", parts.tm_sec); break;
      case 'd': appendNumber(out, "%02lld", parts.tm_mday); break;
      case 'm': appendNumber(out, "%02lld", parts.tm_mon + 1); break;
      case 'Y': appendNumber(out, "%04lld", parts.tm_year + 1900LL); break;
      case 'y': appendNumber(out, "%02lld", (parts.tm_year + 1900LL) % 100); break;
      case '%': out += '%'; break;
      case '\0': --f; HCORECHECK(false); break;
      default: HCORECHECK(false); break;
    }
  }
  // A result longer than 29 characters is cut.
  return toRing(nextTimeBuffer(), kTimeRingSize, out);
}

double HVDateTime::ToDayCount() const {
  struct tm parts = localParts(value_);
  // Whole days since 30 December 1899 plus the part of the day passed, the inverse of the double
  // constructor.
  int64_t days = HCOREdate::DayNumber(parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900) - kDayCountBase;
  return static_cast<double>(days) + (parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec) / 86400.0;
}

HVDateTime& HVDateTime::operator+=(int32_t n) {
  if (n < 0) {
    if (n == INT32_MIN) {  // -n does not exist; nothing can be subtracted that far
      throw HVDateTime(Smallest);
    }
    return *this -= -n;
  }
  // A step past the bound throws an HVDateTime holding that bound and leaves value_ unchanged; a
  // negative n is handled by -=.
  if (Largest - value_ < n) throw HVDateTime(Largest);
  value_ += n;
  return *this;
}

HVDateTime& HVDateTime::operator-=(int32_t n) {
  if (n < 0) {
    if (n == INT32_MIN) throw HVDateTime(Largest);
    return *this += -n;
  }
  // Worked in 64 bits so the difference cannot overflow.
  if (static_cast<int64_t>(value_) - Smallest < n) throw HVDateTime(Smallest);
  value_ -= n;
  return *this;
}

const char* HVDateTime::DurationText(int seconds) {
  std::string out;
  long long d = seconds;  // 64 bits: the absolute value of INT_MIN exists
  if (d < 0) {
    out += '-';
    d = -d;
  }
  // 90061 seconds gives "1 days, 01:01:01"; -59 gives "-00:00:59".
  long long days = d / 86400, rest = d % 86400;
  if (days > 0) {
    appendNumber(out, "%lld", days);
    out += " days, ";
  }
  appendNumber(out, "%02lld", rest / 3600);
  out += ':';
  appendNumber(out, "%02lld", rest % 3600 / 60);
  out += ':';
  appendNumber(out, "%02lld", rest % 60);
  return toRing(nextTimeBuffer(), kTimeRingSize, out);
}

const char* HVDateTime::DurationText(double prmDurationR) {
  HCORECHECK(prmDurationR >= 0);
  double duration = prmDurationR;
  // Whole days and hours and minutes come out by floor, and rest keeps the fractional seconds:
  // 3725.5 gives "01:02:05.5".
  double days = std::floor(duration / 86400.0);
  HCORECHECK(days >= 0);
  double rest = duration - days * 86400.0;
  double hourPart = std::floor(rest / 3600.0);
  rest -= hourPart * 3600.0;
  double minutePart = std::floor(rest / 60.0);
  rest -= minutePart * 60.0;
  // Non-finite parts, as from an infinite or NaN duration, are shown as 0.
  int hours = std::isfinite(hourPart) ? static_cast<int>(hourPart) : 0;
  int minutes = std::isfinite(minutePart) ? static_cast<int>(minutePart) : 0;
  HCORECHECK(hours >= 0);
  HCORECHECK(minutes >= 0);
  HCORECHECK(duration >= 0);
  std::string out;
  if (days > 0) {
    // %.0f of a very large double can print more than 300 digits, hence a buffer of this size.
    char num[400];
    std::snprintf(num, sizeof num, "%.0f", days);
    out += num;
    out += " days, ";
  }
  appendNumber(out, "%02lld", hours);
  out += ':';
  appendNumber(out, "%02lld", minutes);
  out += ':';
  std::ostringstream secs;
  // The classic locale gives '.' as the decimal point whatever the global locale is.
  secs.imbue(std::locale::classic());
  // The leading '0' makes two digits before the point, as in "05.5".
  if (rest < 10) secs << '0';
  secs << rest;
  out += secs.str();
  return toRing(nextTimeBuffer(), kTimeRingSize, out);
}

std::ostream& operator<<(std::ostream& out, const HVDateTime& t) {
  return out << t.Format("%Y/%m/%d %H:%M:%S");
}

std::istream& operator>>(std::istream& in, HVDateTime& t) {
  std::string line;
  if (std::getline(in, line)) {
    char* buf = nextTimeBuffer();
    // Only the first 29 characters of the line are parsed, with the fixed format of operator<<.
    toRing(buf, kTimeRingSize, line);  // up to 29 characters
    t = HVDateTime(buf, "%Y/%m/%d %H:%M:%S");
  }
  return in;
}

int64_t HCOREdate::DayNumber(int day, int month, int year) {
  // January and February count as months 10 and 11 of the year before, so a year's days run from 1
  // March; DayNumber(1, 3, 2000) = 0 + 0 + 730485 + 1 = 730486.
  int64_t y = month < 3 ? int64_t(year) - 1 : year;
  int64_t m = month < 3 ? month + 9 : month - 3;
  return (153 * m + 2) / 5 + (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 + day;
}

HCOREdate::HCOREdate(int day, int month, int year) {
  int64_t days = DayNumber(day, month, year) - kDateBase;
  // Clamped to the 32-bit range; a date before 1899 gives a negative count, which the check below
  // catches.
  if (days > INT32_MAX) days = INT32_MAX;
  if (days < INT32_MIN) days = INT32_MIN;
  days_ = static_cast<int32_t>(days);
  HCORECHECK(days_ >= 0);
}

HCOREdate::HCOREdate(const HVDateTime& time) {
  struct tm parts = localParts(time.Value());
  // Calendar day of the local time, not of UTC.
  days_ = static_cast<int32_t>(DayNumber(parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900) - kDateBase);
  HCORECHECK(days_ >= 0);
}

void HCOREdate::AddDays(int n) {
  // The result is checked, whatever the sign of n: it never goes below day 0.
  int64_t result = int64_t(days_) + n;
  if (result < 0) {
    hcoreCheckFailed("days_ + n >= 0", __FILE__, __LINE__);
    return;
  }
  if (result > INT32_MAX) {
    hcoreCheckFailed("days_ + n <= 2147483647", __FILE__, __LINE__);
    return;
  }
  days_ = static_cast<int32_t>(result);
}

void HCOREdate::Civil(int& day, int& month, int& year) const {
  // The inverse of DayNumber: days_ 0 gives s 2774147, c 18, s 144403, t 1532, m 10, day 1, y
  // 1898, and m > 9 turns that into 1 January 1899.
  int64_t s = (int64_t(days_) + kDateBase) * 4 - 1;
  int64_t c = s / 146097;
  s = (s - 146097 * c) | 3;
  int64_t t = ((s % 1461 + 4) / 4) * 5 - 3;
  int64_t m = t / 153;
  day = static_cast<int>((t - 153 * m + 5) / 5);
  int64_t y = s / 1461 + 100 * c;
  if (m > 9) {
    m -= 9;
    ++y;
  } else {
    m += 3;
  }
  month = static_cast<int>(m);
  year = static_cast<int>(y);
}

// Each accessor runs the whole conversion; Format calls Civil once for all three.
int HCOREdate::Year() const { int d, m, y; Civil(d, m, y); return y; }
int HCOREdate::Month() const { int d, m, y; Civil(d, m, y); return m; }
int HCOREdate::Day() const { int d, m, y; Civil(d, m, y); return d; }

const char* HCOREdate::Format(const char* format) const {
  int d, m, y;
  Civil(d, m, y);
  std::string out;
  for (const char* f = format ? format : ""; *f != '\0'; ++f) {
    if (*f != '%') {
      out += *f;
      continue;
    }
    switch (*++f) {
      case 'Y': appendNumber(out, "%04lld", y); break;
      case 'm': appendNumber(out, "%02lld", m); break;
      case 'd': appendNumber(out, "%02lld", d); break;
      case 'y': appendNumber(out, "%02lld", y % 100); break;
      case '%': out += '%'; break;
      case '\0': --f; HCORECHECK(false); break;
      default: HCORECHECK(false); break;
    }
  }
  // Uses the date ring, so a text of at most 19 characters.
  return toRing(nextDateBuffer(), kDateRingSize, out);
}
