/*
 * Searches and case changes on HCOREString that move one whole character at a time, with the width
 * of each character taken from the current locale by mbrlen. FirstMatch and LastMatch always walk
 * from the start of the text so that they stop only at character boundaries, and each search
 * passes them a test lambda. PositionValid checks start and end positions first, and an invalid
 * position gives HVNPOS and a failed check.
 */
#include "hcorestr.h"

#include "hcoredbg.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

size_t HCOREString::CharLength(size_t position) const {
  // In a single-byte locale every byte is a character, so mbrlen is not called.
  if (MB_CUR_MAX == 1) return 1;
  std::mbstate_t state{};
  // A fresh state for each call: each character is measured on its own.
  size_t n = std::mbrlen(s_.data() + position, s_.size() - position, &state);
  // An invalid or cut sequence and the NUL character step one byte.
  if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return 1;
  return n;
}

bool HCOREString::PositionValid(size_t position) const {
  // The text's length is a valid position (the end) and HVNPOS means the whole text; anything
  // larger fails the check.
  if (position == HVNPOS || position <= s_.size()) return true;
  hcoreCheckFailed("prmPos == HVNPOS || prmPos <= strlen(str)", __FILE__, __LINE__);
  return false;
}

// Walks the characters from the start of the text; the first at or after
// start for which test(position, length) holds.
template <class Test>
size_t HCOREString::FirstMatch(size_t start, Test test) const {
  // Walking from 0 moves a start inside a multibyte character on to the next boundary: with a
  // 2-byte character at 0 and start 1, the first candidate is 2.
  if (start == HVNPOS) start = 0;
  for (size_t p = 0; p < s_.size();) {
    size_t n = CharLength(p);
    if (p >= start && test(p, n)) return p;
    p += n;
  }
  return HVNPOS;
}

// The last character starting at or before end for which test holds.
template <class Test>
size_t HCOREString::LastMatch(size_t end, Test test) const {
  size_t found = HVNPOS;
  // A match starting at end is included, and HVNPOS as end searches to the end of the text.
  for (size_t p = 0; p < s_.size() && (end == HVNPOS || p <= end);) {
    size_t n = CharLength(p);
    if (test(p, n)) found = p;
    p += n;
  }
  return found;
}

size_t HCOREString::Find(const char* text, size_t start) const {
  if (!PositionValid(start) || text == nullptr || *text == '\0' || s_.empty()) return HVNPOS;
  size_t len = std::strlen(text);
  // compare on a shorter rest of the text cannot be equal, so a match never runs past the end.
  return FirstMatch(start, [&](size_t p, size_t) { return s_.compare(p, len, text) == 0; });
}

size_t HCOREString::Find(char c, size_t start) const {
  // A NUL character gives an empty text, so Find returns HVNPOS.
  char text[2] = {c, '\0'};
  return Find(text, start);
}

size_t HCOREString::ReverseFind(const char* text, size_t end) const {
  if (!PositionValid(end) || text == nullptr || *text == '\0' || s_.empty()) return HVNPOS;
  size_t len = std::strlen(text);
  return LastMatch(end, [&](size_t p, size_t) { return s_.compare(p, len, text) == 0; });
}

size_t HCOREString::ReverseFind(char c, size_t end) const {
  char text[2] = {c, '\0'};
  return ReverseFind(text, end);
}

namespace {
bool inSet(const std::string& s, size_t p, size_t n, const char* set) {
  // NUL is excluded because strchr finds the set's own terminator; a multibyte character (n > 1)
  // is never in the set.
  return n == 1 && s[p] != '\0' && std::strchr(set, s[p]) != nullptr;
}
}  // namespace

size_t HCOREString::FindFirstOf(const char* set, size_t start) const {
  if (!PositionValid(start) || set == nullptr || *set == '\0' || s_.empty()) return HVNPOS;
  return FirstMatch(start, [&](size_t p, size_t n) { return inSet(s_, p, n, set); });
}

size_t HCOREString::FindFirstNotOf(const char* set, size_t start) const {
  if (!PositionValid(start) || set == nullptr || *set == '\0' || s_.empty()) return HVNPOS;
  return FirstMatch(start, [&](size_t p, size_t n) { return !inSet(s_, p, n, set); });
}

size_t HCOREString::FindLastOf(const char* set, size_t end) const {
  if (!PositionValid(end) || set == nullptr || *set == '\0' || s_.empty()) return HVNPOS;
  return LastMatch(end, [&](size_t p, size_t n) { return inSet(s_, p, n, set); });
}

size_t HCOREString::FindLastNotOf(const char* set, size_t end) const {
  if (!PositionValid(end) || set == nullptr || *set == '\0' || s_.empty()) return HVNPOS;
  return LastMatch(end, [&](size_t p, size_t n) { return !inSet(s_, p, n, set); });
}

HCOREString& HCOREString::ToUpper() {
  for (size_t p = 0; p < s_.size();) {
    size_t n = CharLength(p);
    s_[p] = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[p])));
    p += n;
  }
  return *this;
}

HCOREString& HCOREString::ToLower() {
  for (size_t p = 0; p < s_.size();) {
    size_t n = CharLength(p);
    s_[p] = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[p])));
    p += n;
  }
  return *this;
}

int HCOREString::IsEqual(const char* text, int ignoreCase) const {
  if (text == nullptr) text = "";
  if (!ignoreCase) return s_ == text;
  // Copies are changed, so *this keeps its case.
  HCOREString a(*this), b(text);
  return a.ToUpper().s_ == b.ToUpper().s_;
}

HCOREString HCOREString::SubString(size_t position, size_t length) const {
  // HVNPOS as position means from the start; a position equal to the length gives an empty string.
  if (position == HVNPOS) position = 0;
  if (!PositionValid(position)) return HCOREString();
  return HCOREString(s_.substr(position, length));
}

std::ostream& operator<<(std::ostream& out, const HCOREString& s) { return out << s.Str(); }
