#include "oci/oci.h"

#include "oci/postgres_driver.h"

#include <cctype>
#include <cstdio>

namespace oci {

namespace {
Driver* g_driver = nullptr;
}

Driver& CurrentDriver() { return g_driver ? *g_driver : SqliteDriver(); }

Driver& DriverFor(const char* connect) {
  if (g_driver) return *g_driver;
  return IsServerDataSource(connect ? connect : "") ? PostgresDriver() : SqliteDriver();
}

Driver* SetCurrentDriver(Driver* driver) {
  Driver* old = &CurrentDriver();
  g_driver = driver;
  return old;
}

bool DateValid(const DateFields& f) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1) return false;
  bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
  int last = days[f.month - 1] + (f.month == 2 && leap ? 1 : 0);
  return f.day <= last && f.hour >= 0 && f.hour < 24 && f.minute >= 0 && f.minute < 60 &&
         f.second >= 0 && f.second < 60;
}

bool DateFromBytes(const unsigned char b[7], DateFields* out) {
  DateFields f{(b[0] - 100) * 100 + (b[1] - 100), b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1};
  if (b[0] < 100 || b[1] < 100 || b[1] > 199 || !DateValid(f)) return false;
  *out = f;
  return true;
}

void DateToBytes(const DateFields& f, unsigned char b[7]) {
  b[0] = static_cast<unsigned char>(f.year / 100 + 100);
  b[1] = static_cast<unsigned char>(f.year % 100 + 100);
  b[2] = static_cast<unsigned char>(f.month);
  b[3] = static_cast<unsigned char>(f.day);
  b[4] = static_cast<unsigned char>(f.hour + 1);
  b[5] = static_cast<unsigned char>(f.minute + 1);
  b[6] = static_cast<unsigned char>(f.second + 1);
}

std::string DateToText(const DateFields& f) {
  // Written digit by digit: every bound date of a row goes through here.
  auto inRange = [](int v, int top) { return v >= 0 && v <= top; };
  if (inRange(f.year, 9999) && inRange(f.month, 99) && inRange(f.day, 99) && inRange(f.hour, 99) &&
      inRange(f.minute, 99) && inRange(f.second, 99)) {
    char text[19];
    auto put = [&text](int at, int value, int width) {
      for (int i = width - 1; i >= 0; --i, value /= 10)
        text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, f.year, 4);
    text[4] = '-';
    put(5, f.month, 2);
    text[7] = '-';
    put(8, f.day, 2);
    text[10] = ' ';
    put(11, f.hour, 2);
    text[13] = ':';
    put(14, f.minute, 2);
    text[16] = ':';
    put(17, f.second, 2);
    return std::string(text, sizeof text);
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return buf;
}

bool DateFromText(const std::string& s, DateFields* out) {
  // "YYYY-MM-DD", optionally followed by " HH:MM:SS" (or "T" between).
  auto digits = [&](size_t at, size_t n, int* v) {
    if (at + n > s.size()) return false;
    int x = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
      x = x * 10 + (s[i] - '0');
    }
    *v = x;
    return true;
  };
  DateFields f{0, 0, 0, 0, 0, 0};
  if (!digits(0, 4, &f.year) || s.size() < 10 || s[4] != '-' || !digits(5, 2, &f.month) ||
      s[7] != '-' || !digits(8, 2, &f.day))
    return false;
  if (s.size() != 10) {
    if (s.size() != 19 || (s[10] != ' ' && s[10] != 'T') || !digits(11, 2, &f.hour) ||
        s[13] != ':' || !digits(14, 2, &f.minute) || s[16] != ':' || !digits(17, 2, &f.second))
      return false;
  }
  if (!DateValid(f)) return false;
  *out = f;
  return true;
}

const char* CodeText(int rc) {
  switch (rc) {
    case kOk: return "normal, successful completion";
    case kUniqueViolated: return "unique constraint violated";
    case kResourceBusy: return "resource busy: the database is locked by another session";
    case kInvalidSql: return "invalid SQL statement";
    case kInvalidIdentifier: return "invalid identifier";
    case kInconsistentTypes: return "inconsistent datatypes";
    case kNoSuchTable: return "table or view does not exist";
    case kInvalidCursor: return "invalid cursor";
    case kFetchOutOfSequence: return "fetch out of sequence";
    case kNotInSelectList: return "variable not in select list";
    case kNotAllBound: return "not all variables bound";
    case kNotLoggedOn: return "not logged on";
    case kLogOnFailed: return "log-on failed";
    case kNoReadWrite: return "the database cannot be written";
    case kBadVariable: return "illegal variable name or number";
    case kNotNullViolated: return "cannot insert NULL";
    case kNoMoreRows: return "no data found";
    case kNullWithoutIndicator: return "fetched column value is NULL";
    case kValueTruncated: return "fetched column value was truncated";
    case kIntegerOverflow: return "converting column overflows integer datatype";
    case kDatabaseCorrupt: return "the database file is corrupt";
    case kOuterJoinForm: return "unsupported use of the outer join operator (+)";
    case kInvalidNumber: return "invalid number";
    case kInvalidDate: return "date not valid";
    case kDateFormat: return "literal does not match format string";
    case kTransactionRolledBack: return "transaction rolled back";
    case kNoSuchSequence: return "sequence does not exist";
    case kCheckViolated: return "check constraint violated";
    case kParentKeyMissing: return "integrity constraint violated - parent key not found";
    case kChildRecordFound: return "integrity constraint violated - child record found";
    case kNextPieceDue:
    case kNextPieceDue2: return "the next piece of a long value is due";
    case kBadBuffer: return "unsupported buffer type or length";
    case kDatabaseNotFound: return "the database cannot be found";
    default: return "";
  }
}

}  // namespace oci
