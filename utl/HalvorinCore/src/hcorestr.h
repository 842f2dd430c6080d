// HCOREString: the core library's owned text, with searches and case
// changes that step over multibyte characters of the current locale.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

// No position: as a result, not found; as a start or end, the whole text.
inline constexpr size_t HVNPOS = static_cast<size_t>(-1);

class HCOREString {
 public:
  HCOREString() = default;
  HCOREString(const char* text) : s_(text ? text : "") {}
  HCOREString(const char* text, size_t length) : s_(text ? std::string(text, length) : std::string()) {}
  HCOREString(const std::string& text) : s_(text) {}

  size_t Length() const { return s_.size(); }
  const char* Data() const { return s_.c_str(); }
  const std::string& Str() const { return s_; }

  HCOREString& operator+=(const HCOREString& other) { s_ += other.s_; return *this; }
  HCOREString& operator+=(const char* text) { if (text) s_ += text; return *this; }
  HCOREString& operator+=(char c) { s_ += c; return *this; }

  bool operator==(const HCOREString& other) const { return s_ == other.s_; }
  bool operator==(const char* text) const { return s_ == (text ? text : ""); }
  bool operator!=(const HCOREString& other) const { return !(*this == other); }
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator<(const HCOREString& other) const { return s_ < other.s_; }

  // First occurrence at or after start, at a character boundary.
  size_t Find(const char* text, size_t start = 0) const;
  size_t Find(const HCOREString& text, size_t start = 0) const { return Find(text.Data(), start); }
  size_t Find(char c, size_t start = 0) const;
  // Last occurrence that starts at or before end.
  size_t ReverseFind(const char* text, size_t end = HVNPOS) const;
  size_t ReverseFind(const HCOREString& text, size_t end = HVNPOS) const { return ReverseFind(text.Data(), end); }
  size_t ReverseFind(char c, size_t end = HVNPOS) const;
  // First/last single-byte character in (or not in) the set; a multibyte
  // character counts as not in the set.
  size_t FindFirstOf(const char* set, size_t start = 0) const;
  size_t FindFirstOf(const HCOREString& set, size_t start = 0) const { return FindFirstOf(set.Data(), start); }
  size_t FindFirstNotOf(const char* set, size_t start = 0) const;
  size_t FindFirstNotOf(const HCOREString& set, size_t start = 0) const { return FindFirstNotOf(set.Data(), start); }
  size_t FindLastOf(const char* set, size_t end = HVNPOS) const;
  size_t FindLastOf(const HCOREString& set, size_t end = HVNPOS) const { return FindLastOf(set.Data(), end); }
  size_t FindLastNotOf(const char* set, size_t end = HVNPOS) const;
  size_t FindLastNotOf(const HCOREString& set, size_t end = HVNPOS) const { return FindLastNotOf(set.Data(), end); }

  // Change the case of the first byte of every character.
  HCOREString& ToUpper();
  HCOREString& ToLower();

  // 1 when equal; with ignoreCase the upper-case forms are compared.
  int IsEqual(const char* text, int ignoreCase = 0) const;
  int IsEqual(const HCOREString& text, int ignoreCase = 0) const { return IsEqual(text.Data(), ignoreCase); }

  // length HVNPOS (or beyond the end): to the end.
  HCOREString SubString(size_t position, size_t length = HVNPOS) const;

 private:
  // Length of the character at position (at least 1).
  size_t CharLength(size_t position) const;
  // Checks a start/end position; false when it is beyond the text.
  bool PositionValid(size_t position) const;
  template <class Test>
  size_t FirstMatch(size_t start, Test test) const;
  template <class Test>
  size_t LastMatch(size_t end, Test test) const;

  std::string s_;
};

inline HCOREString operator+(HCOREString a, const HCOREString& b) { return a += b; }
inline HCOREString operator+(HCOREString a, const char* b) { return a += b; }
std::ostream& operator<<(std::ostream& out, const HCOREString& s);
