#include "driver_common.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace oci::detail {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool ParseDmy(const std::string& s, DateFields* f) {
  if (s.size() != 19 || s[2] != '/' || s[5] != '/' || s[10] != ' ' || s[13] != ':' ||
      s[16] != ':')
    return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18})
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  auto n = [&](size_t at, size_t len) { return std::stoi(s.substr(at, len)); };
  *f = DateFields{n(6, 4), n(3, 2), n(0, 2), n(11, 2), n(14, 2), n(17, 2)};
  return DateValid(*f);
}

std::string SessionErrorText(int rc, int lastRc, const std::string& lastText) {
  char head[32];
  std::snprintf(head, sizeof head, "SQL-%05d: ", rc);
  if (rc != kOk && rc == lastRc && !lastText.empty()) return head + lastText;
  const char* fixed = CodeText(rc);
  return std::string(head) + (*fixed ? fixed : "database error");
}

int BoundCursor::BindByNumber(int number, const Buffer& buffer) {
  return BindByName(std::to_string(number).c_str(), buffer);
}

int BoundCursor::BindByName(const char* name, const Buffer& buffer) {
  if (int rc = Parsed()) return rc;
  int idx = Find(name);
  if (idx < 0) return Answer(Fail(kBadVariable, std::string("no placeholder ") + name));
  if (!BufferValid(buffer, false)) return Answer(Fail(kBadBuffer, CodeText(kBadBuffer)));
  binds_[idx] = Bind{buffer, true, false, {}, false, false};
  return Answer(kOk);
}

int BoundCursor::BindLongInPieces(const char* name) {
  if (int rc = Parsed()) return rc;
  int idx = Find(name);
  if (idx < 0) return Answer(Fail(kBadVariable, std::string("no placeholder ") + name));
  binds_[idx] = Bind{Buffer{}, true, true, {}, false, false};
  return Answer(kOk);
}

int BoundCursor::Define(int position, const Buffer& buffer) {
  if (int rc = Parsed()) return rc;
  if (position < 1 || !HasColumn(position))
    return Answer(Fail(kNotInSelectList, CodeText(kNotInSelectList)));
  if (!BufferValid(buffer, true)) return Answer(Fail(kBadBuffer, CodeText(kBadBuffer)));
  if (defines_.size() < size_t(position)) defines_.resize(position);
  defines_[position - 1] = {buffer, true};
  return Answer(kOk);
}

int BoundCursor::GetPieceInfo(Piece* expected) {
  if (int rc = Parsed()) return rc;
  for (const Bind& b : binds_)
    if (b.pieces && !b.piecesDone) {
      *expected = b.piecesStarted ? Piece::Next : Piece::First;
      return Answer(kOk);
    }
  return Answer(Fail(kBadBuffer, "no piece is due"));
}

int BoundCursor::SetPiece(Piece kind, const void* data, size_t length) {
  if (int rc = Parsed()) return rc;
  for (Bind& b : binds_)
    if (b.pieces && !b.piecesDone) {
      if (length) b.longValue.append(static_cast<const char*>(data), length);
      b.piecesStarted = true;
      b.piecesDone = kind == Piece::Last || kind == Piece::One;
      return Answer(kOk);
    }
  return Answer(Fail(kBadBuffer, "no piece is due"));
}

int BoundCursor::Usable() {
  if (closed_) return Answer(kInvalidCursor);
  if (!Connected()) return Answer(kNotLoggedOn);
  return kOk;
}

int BoundCursor::Parsed() {
  if (int rc = Usable()) return rc;
  if (!parsed_) return Answer(Fail(kFetchOutOfSequence, "no statement parsed"));
  return kOk;
}

void BoundCursor::ForgetBuffers() {
  binds_.clear();
  defines_.clear();
}

bool BoundCursor::PieceDue() const {
  for (const Bind& b : binds_)
    if (b.pieces && !b.piecesDone) return true;
  return false;
}

void BoundCursor::DropPieces() {
  for (Bind& b : binds_)
    if (b.pieces) {
      b.longValue.clear();
      b.piecesStarted = b.piecesDone = false;
    }
}

int BoundCursor::Find(const char* name) const {
  std::string n = name ? name : "";
  if (!n.empty() && n[0] == ':') n.erase(0, 1);
  n = Upper(n);
  for (size_t i = 0; i < tr_.placeholders.size(); ++i)
    if (Upper(tr_.placeholders[i]) == n) return int(i);
  return -1;
}

int BoundCursor::DeliverRows(int rowCount) {
  bool nullSeen = false, cut = false;
  int delivered = 0;
  while (delivered < rowCount && RowWaiting()) {
    for (size_t c = 0; c < defines_.size(); ++c) {
      if (!defines_[c].set) continue;
      int rc = ConvertColumn(c, delivered);
      if (rc == kNullWithoutIndicator) nullSeen = true;
      else if (rc == kValueTruncated) cut = true;
      else if (rc != kOk) return Answer(rc);
    }
    ++delivered;
    NextRow();
    ++rowsProcessed_;
  }
  if (cut) return Answer(Fail(kValueTruncated, CodeText(kValueTruncated)));
  if (delivered < rowCount) return Answer(kNoMoreRows);
  if (nullSeen) return Answer(kNullWithoutIndicator);
  return Answer(kOk);
}

int BoundCursor::PutNumber(char* p, ExtType type, double d, int64_t i, bool integral) {
  if (type == ExtType::Float64) {
    std::memcpy(p, &d, 8);
    return kOk;
  }
  if (!integral) {
    if (!std::isfinite(d) || std::fabs(d) > 3e9)
      return Fail(kIntegerOverflow, CodeText(kIntegerOverflow));
    i = std::llround(d);
  }
  if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
    return Fail(kIntegerOverflow, CodeText(kIntegerOverflow));
  int32_t x = int32_t(i);
  std::memcpy(p, &x, 4);
  return kOk;
}

int BoundCursor::PutText(char* p, Indicator* ind, const Buffer& b, const std::string& s) {
  size_t room = size_t(b.length) - 1;
  if (s.size() <= room) {
    std::memcpy(p, s.data(), s.size());
    p[s.size()] = 0;
    return kOk;
  }
  std::memcpy(p, s.data(), room);
  p[room] = 0;
  if (ind) *ind = Indicator(std::min<size_t>(s.size(), 32767));
  return kValueTruncated;
}

std::string BoundCursor::DmyText(const DateFields& f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", f.day, f.month, f.year, f.hour,
                f.minute, f.second);
  return buf;
}

bool BoundCursor::BufferValid(const Buffer& b, bool define) {
  if (!b.data) return false;
  switch (b.type) {
    case ExtType::Int32: return b.length == 4;
    case ExtType::Float64: return b.length == 8;
    case ExtType::Date7: return b.length == 7;
    case ExtType::Text: return b.length >= (define ? 1 : 0);
    case ExtType::Long: return !define && b.length >= 0;
  }
  return false;
}

char* BoundCursor::Element(const Buffer& b, int row) {
  size_t skip = b.valueSkip ? b.valueSkip : size_t(b.length);
  return static_cast<char*>(b.data) + skip * size_t(row);
}

Indicator* BoundCursor::IndicatorOf(const Buffer& b, int row) {
  if (!b.indicator) return nullptr;
  size_t skip = b.indicatorSkip ? b.indicatorSkip : sizeof(Indicator);
  return reinterpret_cast<Indicator*>(reinterpret_cast<char*>(b.indicator) + skip * size_t(row));
}

}  // namespace oci::detail
