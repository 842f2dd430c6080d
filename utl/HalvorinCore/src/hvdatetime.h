// HVDateTime: a calendar time in seconds (signed 32-bit, 0 to 2147483647)
// with parsing and formatting by %H %M %S %d %m %Y %y %%, arithmetic that
// throws the limit it hits, duration texts and a fractional day count
// based on 30 December 1899.
// HCOREdate: a count of days from 1 January 1899 with civil-date
// conversion and formatting.
//
// Texts are returned in rings of buffers (30 of 30 bytes for date-times
// and durations, 10 of 20 bytes for dates), valid until the ring has been
// used through once more; longer texts are cut.
#pragma once

#include <cstdint>
#include <iosfwd>

class HVDateTime {
 public:
  static constexpr int32_t Smallest = 0;
  static constexpr int32_t Largest = 2147483647;

  HVDateTime(int32_t seconds = 0) : value_(seconds) {}
  // Parses text by format (local time).
  HVDateTime(const char* text, const char* format);
  // Whole days after 30 December 1899; the fraction is the time of day.
  explicit HVDateTime(double dayCount);

  int32_t Value() const { return value_; }
  const char* Format(const char* format) const;
  double ToDayCount() const;

  // Throw an HVDateTime holding the limit and leave the value unchanged
  // when the result would pass a limit.
  HVDateTime& operator+=(int32_t seconds);
  HVDateTime& operator-=(int32_t seconds);

  // "[-][N days, ]HH:MM:SS"
  static const char* DurationText(int seconds);
  // The same with the seconds as a floating-point number (duration >= 0).
  static const char* DurationText(double seconds);

 private:
  void Parse(const char* text, const char* format);
  int32_t value_;
};

std::ostream& operator<<(std::ostream& out, const HVDateTime& t);
std::istream& operator>>(std::istream& in, HVDateTime& t);

class HCOREdate {
 public:
  HCOREdate() = default;
  HCOREdate(int day, int month, int year);
  explicit HCOREdate(const HVDateTime& time);

  // Adds n days; a result below day 0 (or beyond the largest count) is refused.
  void AddDays(int n);
  int Difference(const HCOREdate& other) const { return days_ - other.days_; }
  int32_t Days() const { return days_; }
  int Year() const;
  int Month() const;
  int Day() const;
  // %Y %m %d %y %%
  const char* Format(const char* format) const;

  // Day number of a civil date (the year taken to begin in March).
  static int64_t DayNumber(int day, int month, int year);

 private:
  void Civil(int& day, int& month, int& year) const;
  int32_t days_ = 0;
};
