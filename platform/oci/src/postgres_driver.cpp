#include "oci/postgres_driver.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "driver_common.h"
#include "oci/sqltranslate.h"

namespace oci {
namespace {

// Type identifiers of the server's own types that the driver reads apart.
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kDateOid = 1082;

constexpr const char* kSavepoint = "skedra_statement";

using detail::ParseDmy;
using detail::Upper;

// The client library's reason for a failed log-on, without the pieces of a
// password written into the connect string that it may quote (when the
// string cannot be parsed): the password's span, where the string's display
// form differs, and every quoted piece of that span.
std::string WithoutSecrets(std::string why, const std::string& connect) {
  const std::string shown = DataSourceForDisplay(connect);
  if (shown == connect) return why;
  size_t from = 0, to = connect.size();
  while (from < to && from < shown.size() && shown[from] == connect[from]) ++from;
  while (to > from && connect.size() - to < shown.size() - from &&
         shown[shown.size() - (connect.size() - to) - 1] == connect[to - 1])
    --to;
  const std::string span = connect.substr(from, to - from);
  if (span.size() >= 4)
    for (size_t at = why.find(span); at != std::string::npos; at = why.find(span, at + 5))
      why.replace(at, span.size(), "*****");
  for (size_t open = why.find('"'); open != std::string::npos;) {
    const size_t close = why.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::string quoted = why.substr(open + 1, close - open - 1);
    if (!quoted.empty() && span.find(quoted) != std::string::npos) {
      why.replace(open + 1, quoted.size(), "*****");
      open = why.find('"', open + 7);
    } else {
      open = why.find('"', close + 1);
    }
  }
  return why;
}

// The client library is loaded by the first log-on to a server, never at
// start-up: a program that reads a database file does not map it.
constexpr const char* kClientLibrary = "libpq.so.5";

struct ClientLibrary {
  decltype(&::PQclear) PQclear = nullptr;
  decltype(&::PQcmdStatus) PQcmdStatus = nullptr;
  decltype(&::PQcmdTuples) PQcmdTuples = nullptr;
  decltype(&::PQconnectdbParams) PQconnectdbParams = nullptr;
  decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
  decltype(&::PQexec) PQexec = nullptr;
  decltype(&::PQexecParams) PQexecParams = nullptr;
  decltype(&::PQfinish) PQfinish = nullptr;
  decltype(&::PQftype) PQftype = nullptr;
  decltype(&::PQgetisnull) PQgetisnull = nullptr;
  decltype(&::PQgetlength) PQgetlength = nullptr;
  decltype(&::PQgetvalue) PQgetvalue = nullptr;
  decltype(&::PQnfields) PQnfields = nullptr;
  decltype(&::PQntuples) PQntuples = nullptr;
  decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
  decltype(&::PQresultStatus) PQresultStatus = nullptr;
  decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor = nullptr;
  decltype(&::PQstatus) PQstatus = nullptr;
  decltype(&::PQtransactionStatus) PQtransactionStatus = nullptr;
};

struct LoadedClientLibrary {
  ClientLibrary lib;
  std::string error;  // why it could not be loaded; empty when it was
};

const LoadedClientLibrary& LoadClientLibrary() {
  static const LoadedClientLibrary loaded = [] {
    LoadedClientLibrary l;
    void* handle = dlopen(kClientLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      l.error = std::string("the PostgreSQL client library cannot be loaded: ") +
                (why ? why : kClientLibrary);
      return l;
    }
    ClientLibrary& lib = l.lib;
    std::string missing;
    if (!(
        detail::BindSymbol(handle, "PQclear", lib.PQclear, missing) &&
        detail::BindSymbol(handle, "PQcmdStatus", lib.PQcmdStatus, missing) &&
        detail::BindSymbol(handle, "PQcmdTuples", lib.PQcmdTuples, missing) &&
        detail::BindSymbol(handle, "PQconnectdbParams", lib.PQconnectdbParams, missing) &&
        detail::BindSymbol(handle, "PQerrorMessage", lib.PQerrorMessage, missing) &&
        detail::BindSymbol(handle, "PQexec", lib.PQexec, missing) &&
        detail::BindSymbol(handle, "PQexecParams", lib.PQexecParams, missing) &&
        detail::BindSymbol(handle, "PQfinish", lib.PQfinish, missing) &&
        detail::BindSymbol(handle, "PQftype", lib.PQftype, missing) &&
        detail::BindSymbol(handle, "PQgetisnull", lib.PQgetisnull, missing) &&
        detail::BindSymbol(handle, "PQgetlength", lib.PQgetlength, missing) &&
        detail::BindSymbol(handle, "PQgetvalue", lib.PQgetvalue, missing) &&
        detail::BindSymbol(handle, "PQnfields", lib.PQnfields, missing) &&
        detail::BindSymbol(handle, "PQntuples", lib.PQntuples, missing) &&
        detail::BindSymbol(handle, "PQresultErrorField", lib.PQresultErrorField, missing) &&
        detail::BindSymbol(handle, "PQresultStatus", lib.PQresultStatus, missing) &&
        detail::BindSymbol(handle, "PQsetNoticeProcessor", lib.PQsetNoticeProcessor, missing) &&
        detail::BindSymbol(handle, "PQstatus", lib.PQstatus, missing) &&
        detail::BindSymbol(handle, "PQtransactionStatus", lib.PQtransactionStatus, missing) &&
        true)) {
      l.error = std::string("the PostgreSQL client library ") + kClientLibrary + " lacks " + missing;
      l.lib = ClientLibrary{};
    }
    return l;
  }();
  return loaded;
}

// The loaded library; only called once a log-on has loaded it.
const ClientLibrary& Pq() { return LoadClientLibrary().lib; }

std::string TrimEnd(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

void IgnoreNotice(void*, const char*) {}

// One logged-on server session, shared by a session and its cursors.
struct Conn {
  PGconn* pg = nullptr;
  bool autocommit = false;
  std::string abortCause;  // why the server aborted the open transaction
  int lastRc = 0;
  std::string lastText;

  int Fail(int rc, const std::string& text) {
    lastRc = rc;
    lastText = text;
    return rc;
  }

  bool InTransaction() const {
    PGTransactionStatusType t = Pq().PQtransactionStatus(pg);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
  }
  bool Aborted() const { return Pq().PQtransactionStatus(pg) == PQTRANS_INERROR; }

  // The code and text of a failed result (or of the connection's failure).
  int Map(const PGresult* res, const std::vector<std::string>& sequences) {
    if (Pq().PQstatus(pg) != CONNECTION_OK)
      return Fail(kNotLoggedOn, "the connection to the server was lost: " +
                                    TrimEnd(Pq().PQerrorMessage(pg)));
    const char* stateP = res ? Pq().PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? Pq().PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* detail = res ? Pq().PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    std::string state = stateP ? stateP : "";
    std::string msg = primary ? primary : TrimEnd(Pq().PQerrorMessage(pg));
    if (detail && *detail) msg += std::string(" (") + detail + ")";
    int rc = kInternalError;
    if (state == "23505") rc = kUniqueViolated;
    else if (state == "23502") rc = kNotNullViolated;
    else if (state == "23503")
      rc = detail && std::strstr(detail, "still referenced") ? kChildRecordFound : kParentKeyMissing;
    else if (state == "23514") rc = kCheckViolated;
    else if (state == "42P01") {
      rc = kNoSuchTable;
      for (const std::string& s : sequences) {
        if (Upper(msg).find("\"" + Upper(s) + "\"") != std::string::npos) rc = kNoSuchSequence;
      }
    } else if (state == "42703" || state == "42883" || state == "42702") rc = kInvalidIdentifier;
    else if (state == "42601") rc = kInvalidSql;
    else if (state == "42804") rc = kInconsistentTypes;
    else if (state == "22P02") rc = kInvalidNumber;
    else if (state == "22007") rc = kDateFormat;
    else if (state == "22008") rc = kInvalidDate;
    else if (state == "22003") rc = kIntegerOverflow;
    else if (state == "55P03" || state == "40P01" || state == "40001") rc = kResourceBusy;
    else if (state == "42501" || state == "25006") rc = kNoReadWrite;
    else if (state == "25P02") rc = kTransactionRolledBack;
    return Fail(rc, msg);
  }

  // Runs a statement of the driver's own; kOk or the failure's code.
  int Exec(const std::string& sql) {
    PGresult* r = Pq().PQexec(pg, sql.c_str());
    int rc = Pq().PQresultStatus(r) == PGRES_COMMAND_OK ? kOk : Map(r, {});
    Pq().PQclear(r);
    return rc;
  }
  // The same, keeping the code and text of an earlier failure.
  void ExecQuietly(const std::string& sql) {
    int rc = lastRc;
    std::string text = lastText;
    PGresult* r = Pq().PQexec(pg, sql.c_str());
    Pq().PQclear(r);
    lastRc = rc;
    lastText = text;
  }

  // Sets the session's time zone to the client's current offset from UTC,
  // so that the server's local time is the client's (SYSDATE).
  int FollowClientZone() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    long offset = local.tm_gmtoff;
    char sql[96];
    std::snprintf(sql, sizeof sql, "SET TIME ZONE INTERVAL '%+03ld:%02ld' HOUR TO MINUTE",
                  offset / 3600, std::labs(offset % 3600) / 60);
    return Exec(sql);
  }
};

bool ParseNumber(const std::string& text, double* out, bool* integral, int64_t* asInt) {
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (*first == '+') ++first;
  auto ri = std::from_chars(first, last, *asInt);
  if (ri.ec == std::errc() && ri.ptr == last) {
    *integral = true;
    *out = static_cast<double>(*asInt);
    return true;
  }
  if (ri.ec == std::errc::result_out_of_range) {
    // An integer beyond 64 bits: still a number, too large for any buffer.
    *integral = false;
    *out = std::numeric_limits<double>::max();
    return true;
  }
  auto rd = std::from_chars(first, last, *out);
  if (rd.ec != std::errc() || rd.ptr != last || !std::isfinite(*out)) return false;
  *integral = false;
  return true;
}

// A date or timestamp as the server writes it in ISO style: the zone of a
// timestamp with time zone is dropped.
bool ParseServerDate(const std::string& s, DateFields* f) {
  if (s.size() > 19 && (s[19] == '+' || s[19] == '-')) return DateFromText(s.substr(0, 19), f);
  return DateFromText(s, f);
}

// Whether a translated statement only reads: a query without a lock.
bool OnlyReads(const std::string& sql) {
  size_t b = sql.find_first_not_of(" \t\r\n(");
  if (b == std::string::npos) return false;
  size_t e = b;
  while (e < sql.size() && std::isalpha(static_cast<unsigned char>(sql[e]))) ++e;
  std::string first = Upper(sql.substr(b, e - b));
  if (first != "SELECT" && first != "VALUES") return false;
  std::string up = Upper(sql);
  return up.find(" FOR UPDATE") == std::string::npos && up.find(" FOR SHARE") == std::string::npos;
}

class PgCursor : public detail::BoundCursor {
 public:
  explicit PgCursor(std::shared_ptr<Conn> conn) : conn_(std::move(conn)) {}
  ~PgCursor() override { Clear(); }

  int Parse(const char* sql) override {
    if (int rc = Usable()) return rc;
    Clear();
    rowsProcessed_ = 0;
    ForgetBuffers();
    parsed_ = false;
    oracleSql_ = sql ? sql : "";
    tr_ = TranslateSql(oracleSql_, PostgresDialect());
    if (tr_.error) return Answer(conn_->Fail(tr_.error, tr_.errorText));
    if (tr_.kind == Translation::Kind::Statement) {
      size_t b = tr_.sql.find_first_not_of(" \t\r\n;");
      if (b == std::string::npos) return Answer(conn_->Fail(kInvalidSql, "empty statement"));
    }
    binds_.resize(tr_.placeholders.size());
    parsed_ = true;
    return Answer(kOk);
  }

  int Execute() override {
    if (int rc = Parsed()) return rc;
    rowsProcessed_ = 0;
    Clear();
    if (tr_.kind == Translation::Kind::SessionSetting) return Answer(kOk);  // set at log-on
    if (tr_.kind == Translation::Kind::TransactionMode) return Answer(TransactionMode());
    if (PieceDue()) return Answer(kNextPieceDue);
    return Run(0, 1, false);
  }

  int ExecuteArray(int rowCount, int firstRow) override {
    if (int rc = Parsed()) return rc;
    rowsProcessed_ = 0;
    Clear();
    if (firstRow < 0 || rowCount < firstRow)
      return Answer(conn_->Fail(kBadBuffer, "row count or first row out of range"));
    if (tr_.kind != Translation::Kind::Statement) return Answer(kOk);
    if (PieceDue()) return Answer(kNextPieceDue);
    return Run(firstRow, rowCount, true);
  }

  int Fetch(int rowCount) override {
    if (int rc = Parsed()) return rc;
    if (rowCount < 1 || rowCount > 32767)
      return Answer(conn_->Fail(kBadBuffer, "fetch of 1 to 32767 rows"));
    if (!result_) return Answer(conn_->Fail(kFetchOutOfSequence, CodeText(kFetchOutOfSequence)));
    for (size_t c = 0; c < defines_.size(); ++c)
      if (defines_[c].set && int(c) >= Pq().PQnfields(result_))
        return Answer(conn_->Fail(kNotInSelectList, CodeText(kNotInSelectList)));
    return DeliverRows(rowCount);
  }

  int Cancel() override {
    Clear();
    DropPieces();
    return Answer(kOk);
  }

  int Close() override {
    Clear();
    closed_ = true;
    parsed_ = false;
    return Answer(kOk);
  }

 private:
  bool Connected() const override { return conn_->pg != nullptr; }
  int Fail(int rc, const std::string& text) override { return conn_->Fail(rc, text); }
  bool HasColumn(int position) const override {
    return position <= 1000 && tr_.kind == Translation::Kind::Statement;
  }
  bool RowWaiting() const override { return result_ && next_ < Pq().PQntuples(result_); }
  int ConvertColumn(size_t column, int element) override {
    return Convert(next_, int(column), defines_[column].buf, element);
  }
  void NextRow() override { ++next_; }

  void Clear() {
    if (result_) Pq().PQclear(result_);
    result_ = nullptr;
    next_ = 0;
  }

  // SET TRANSACTION: opens the transaction it sets (it must come first in
  // it, as the server and Oracle both require).
  int TransactionMode() {
    Conn& c = *conn_;
    if (!c.autocommit && !c.InTransaction()) {
      if (int rc = c.Exec("BEGIN")) return rc;
    }
    return c.Exec(oracleSql_);
  }

  // The text form of each bound value of one row; false (and the failure
  // noted) when a value cannot be sent.
  int Values(int row, std::vector<std::string>* texts, std::vector<bool>* nulls) {
    texts->assign(binds_.size(), std::string());
    nulls->assign(binds_.size(), false);
    for (size_t k = 0; k < binds_.size(); ++k) {
      const Bind& b = binds_[k];
      std::string& t = (*texts)[k];
      if (!b.set)
        return conn_->Fail(kNotAllBound, "not all variables bound: :" + tr_.placeholders[k]);
      if (b.pieces) {
        t = b.longValue;
        (*nulls)[k] = t.empty();
        continue;
      }
      const char* p = Element(b.buf, row);
      Indicator* ind = IndicatorOf(b.buf, row);
      if (ind && *ind < 0) {
        (*nulls)[k] = true;
        continue;
      }
      switch (b.buf.type) {
        case ExtType::Int32: {
          int32_t v;
          std::memcpy(&v, p, 4);
          t = std::to_string(v);
          break;
        }
        case ExtType::Float64: {
          double v;
          std::memcpy(&v, p, 8);
          if (!std::isfinite(v))
            return conn_->Fail(kInvalidNumber, "not a finite number bound to :" +
                                                   tr_.placeholders[k]);
          char buf[64];
          auto r = std::to_chars(buf, buf + sizeof buf, v);
          t.assign(buf, r.ptr);
          break;
        }
        case ExtType::Text:
          t.assign(p, strnlen(p, size_t(b.buf.length)));
          (*nulls)[k] = t.empty();
          break;
        case ExtType::Long:
          t.assign(p, size_t(b.buf.length));
          (*nulls)[k] = t.empty();
          break;
        case ExtType::Date7: {
          DateFields f;
          if (!DateFromBytes(reinterpret_cast<const unsigned char*>(p), &f))
            return conn_->Fail(kInvalidDate, "invalid date bound to :" + tr_.placeholders[k]);
          t = DateToText(f);
          break;
        }
      }
      if (t.find('\0') != std::string::npos)
        return conn_->Fail(kBadBuffer, "a text bound to :" + tr_.placeholders[k] +
                                           " holds a NUL character");
    }
    return kOk;
  }

  // Runs rows first .. last - 1; inside a transaction each row runs inside
  // a savepoint. Stops at the first failing row.
  int Run(int first, int last, bool array) {
    Conn& c = *conn_;
    bool reads = OnlyReads(tr_.sql);
    if (array && reads)
      return Answer(c.Fail(kInvalidSql, "a query cannot run as an array"));
    if (tr_.usesSysdate) {
      if (int rc = c.FollowClientZone()) return Answer(rc);
    }
    if (!reads && !c.autocommit && !c.InTransaction()) {
      if (int rc = c.Exec("BEGIN")) return Answer(rc);
    }
    std::vector<std::string> texts;
    std::vector<bool> nulls;
    std::vector<const char*> values;
    for (int row = first; row < last; ++row) {
      int rc = Values(row, &texts, &nulls);
      if (rc != kOk) return Answer(rc);
      values.assign(texts.size(), nullptr);
      for (size_t k = 0; k < texts.size(); ++k)
        if (!nulls[k]) values[k] = texts[k].c_str();
      bool guarded = c.InTransaction();
      if (guarded) {
        if (c.Aborted()) {
          return Answer(c.Fail(kTransactionRolledBack,
                               "the transaction was rolled back by the server after: " +
                                   c.abortCause));
        }
        if (int r = c.Exec(std::string("SAVEPOINT ") + kSavepoint)) return Answer(r);
      }
      PGresult* res = Pq().PQexecParams(c.pg, tr_.sql.c_str(), int(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
      ExecStatusType st = Pq().PQresultStatus(res);
      if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        if (guarded) rc = c.Exec(std::string("RELEASE SAVEPOINT ") + kSavepoint);
        if (rc != kOk) {
          Pq().PQclear(res);
          NoteAbort();
          return Answer(rc);
        }
        if (st == PGRES_TUPLES_OK) {
          result_ = res;
          next_ = 0;
        } else {
          const char* n = Pq().PQcmdTuples(res);
          rowsProcessed_ += uint32_t(n && *n ? std::strtoul(n, nullptr, 10) : 0);
          Pq().PQclear(res);
        }
        continue;
      }
      rc = c.Map(res, tr_.sequences);
      Pq().PQclear(res);
      if (guarded) {
        c.ExecQuietly(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        c.ExecQuietly(std::string("RELEASE SAVEPOINT ") + kSavepoint);
      }
      NoteAbort();
      return Answer(rc);
    }
    if (c.autocommit && c.InTransaction()) {
      if (int rc = c.Exec("COMMIT")) return Answer(rc);
    }
    return Answer(kOk);
  }

  void NoteAbort() {
    Conn& c = *conn_;
    if (c.pg && c.Aborted() && c.abortCause.empty()) c.abortCause = c.lastText;
  }

  int Convert(int row, int col, const Buffer& b, int element) {
    char* p = Element(b, element);
    Indicator* ind = IndicatorOf(b, element);
    if (Pq().PQgetisnull(result_, row, col)) {
      if (!ind) return kNullWithoutIndicator;
      *ind = -1;
      return kOk;
    }
    if (ind) *ind = 0;
    std::string v(Pq().PQgetvalue(result_, row, col), size_t(Pq().PQgetlength(result_, row, col)));
    Oid type = Pq().PQftype(result_, col);
    bool dateType = type == kTimestampOid || type == kTimestampTzOid || type == kDateOid;
    switch (b.type) {
      case ExtType::Int32:
      case ExtType::Float64: {
        double d = 0;
        int64_t i = 0;
        bool integral = false;
        if (dateType || !ParseNumber(v, &d, &integral, &i))
          return conn_->Fail(kInvalidNumber, "invalid number: '" + v.substr(0, 40) + "'");
        return PutNumber(p, b.type, d, i, integral);
      }
      case ExtType::Text: {
        DateFields f;
        if (dateType && ParseServerDate(v, &f)) v = DmyText(f);
        return PutText(p, ind, b, v);
      }
      case ExtType::Date7: {
        DateFields f;
        if (!ParseServerDate(v, &f) && !ParseDmy(v, &f))
          return conn_->Fail(kDateFormat, "not a date: '" + v.substr(0, 40) + "'");
        DateToBytes(f, reinterpret_cast<unsigned char*>(p));
        return kOk;
      }
      default: return conn_->Fail(kBadBuffer, CodeText(kBadBuffer));
    }
  }

  std::shared_ptr<Conn> conn_;
  std::string oracleSql_;
  PGresult* result_ = nullptr;
  int next_ = 0;
};

class PgSession : public Session {
 public:
  PgSession() : conn_(std::make_shared<Conn>()) {}
  ~PgSession() override {
    if (conn_->pg) LogOff();
  }

  int LogOn(const char* user, const char* password, const char* connect) override {
    if (conn_->pg) LogOff();
    std::string source = connect ? connect : "";
    std::string shown = DataSourceForDisplay(source);
    if (source.empty()) return conn_->Fail(kDatabaseNotFound, "no data source given");
    if (const std::string& unusable = LoadClientLibrary().error; !unusable.empty())
      return conn_->Fail(kDatabaseNotFound, "cannot log on to " + shown + ": " + unusable);
    // The connect string first (expanded into its settings); the log-on's
    // user and password after it, as values of their own, which override
    // whatever the string says.
    std::vector<const char*> keys{"dbname", "client_encoding", "fallback_application_name",
                                  "connect_timeout"};
    std::vector<const char*> values{source.c_str(), "UTF8", "skedra", "10"};
    if (user && *user) {
      keys.push_back("user");
      values.push_back(user);
    }
    if (password && *password) {
      keys.push_back("password");
      values.push_back(password);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* pg = Pq().PQconnectdbParams(keys.data(), values.data(), 1);
    if (pg == nullptr) return conn_->Fail(kLogOnFailed, "cannot log on to " + shown);
    if (Pq().PQstatus(pg) != CONNECTION_OK) {
      std::string why = WithoutSecrets(TrimEnd(Pq().PQerrorMessage(pg)), source);
      Pq().PQfinish(pg);
      bool refused = why.find("password") != std::string::npos ||
                     why.find("authentication") != std::string::npos ||
                     why.find("role") != std::string::npos;
      return conn_->Fail(refused ? kLogOnFailed : kDatabaseNotFound,
                         "cannot log on to " + shown + ": " + why);
    }
    Pq().PQsetNoticeProcessor(pg, IgnoreNotice, nullptr);
    conn_->pg = pg;
    conn_->autocommit = false;
    conn_->abortCause.clear();
    int rc = conn_->Exec(
        "SET DateStyle = 'ISO, DMY'; SET IntervalStyle = 'postgres';"
        " SET standard_conforming_strings = on; SET lock_timeout = '3s';"
        " SET client_min_messages = warning");
    if (rc != kOk) {
      std::string why = conn_->lastText;
      Pq().PQfinish(pg);
      conn_->pg = nullptr;
      return conn_->Fail(kLogOnFailed, "cannot set up the session on " + shown + ": " + why);
    }
    conn_->lastRc = 0;
    conn_->lastText.clear();
    return kOk;
  }

  int LogOff() override {
    if (!conn_->pg) return conn_->Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    // An uncommitted transaction is rolled back, never committed half done.
    if (conn_->InTransaction()) conn_->ExecQuietly("ROLLBACK");
    Pq().PQfinish(conn_->pg);
    conn_->pg = nullptr;
    return kOk;
  }

  bool LoggedOn() const override { return conn_->pg != nullptr; }

  int SetAutoCommit(bool on) override {
    if (!conn_->pg) return conn_->Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    conn_->autocommit = on;
    return kOk;
  }

  int Commit() override {
    Conn& c = *conn_;
    if (!c.pg) return c.Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    std::string cause = c.abortCause;
    c.abortCause.clear();
    if (!c.InTransaction()) return kOk;
    PGresult* r = Pq().PQexec(c.pg, "COMMIT");
    ExecStatusType st = Pq().PQresultStatus(r);
    std::string tag = Pq().PQcmdStatus(r) ? Pq().PQcmdStatus(r) : "";
    int rc = kOk;
    if (st != PGRES_COMMAND_OK) {
      c.Map(r, {});
      rc = c.Fail(kTransactionRolledBack, "transaction rolled back: " + c.lastText);
    } else if (tag != "COMMIT") {
      rc = c.Fail(kTransactionRolledBack,
                  "transaction rolled back by the server" +
                      (cause.empty() ? std::string() : " after: " + cause));
    }
    Pq().PQclear(r);
    if (c.pg && Pq().PQstatus(c.pg) == CONNECTION_OK && c.InTransaction()) c.ExecQuietly("ROLLBACK");
    return rc;
  }

  int Rollback() override {
    Conn& c = *conn_;
    if (!c.pg) return c.Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    c.abortCause.clear();
    if (!c.InTransaction()) return kOk;
    return c.Exec("ROLLBACK");
  }

  int OpenCursor(std::unique_ptr<Cursor>* cursor) override {
    cursor->reset();
    if (!conn_->pg) return conn_->Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    *cursor = std::make_unique<PgCursor>(conn_);
    return kOk;
  }

  std::string ErrorText(int rc) const override {
    return detail::SessionErrorText(rc, conn_->lastRc, conn_->lastText);
  }

 private:
  std::shared_ptr<Conn> conn_;
};

class PgDriverImpl : public Driver {
 public:
  const char* Name() const override { return "PostgreSQL"; }
  std::unique_ptr<Session> NewSession() override { return std::make_unique<PgSession>(); }
};

bool IsKeyword(const std::string& word) {
  static const char* const keywords[] = {
      "host",        "hostaddr",        "port",           "dbname",   "user",
      "password",    "passfile",        "service",        "sslmode",  "connect_timeout",
      "options",     "application_name", "target_session_attrs", "sslrootcert", "sslcert",
      "sslkey",      "gssencmode",      "krbsrvname",     "channel_binding", "keepalives"};
  for (const char* k : keywords)
    if (word == k) return true;
  return false;
}

}  // namespace

Driver& PostgresDriver() {
  static PgDriverImpl driver;
  return driver;
}

bool IsServerDataSource(const std::string& connect) {
  size_t b = connect.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string rest = connect.substr(b);
  if (rest.rfind("postgresql://", 0) == 0 || rest.rfind("postgres://", 0) == 0) return true;
  size_t e = 0;
  while (e < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[e])) || rest[e] == '_'))
    ++e;
  std::string word = rest.substr(0, e);
  size_t eq = rest.find_first_not_of(" \t", e);
  return !word.empty() && eq != std::string::npos && rest[eq] == '=' && IsKeyword(word);
}

namespace {

// The end of an unquoted value that begins at v: the next "&", or the
// blanks before the next "word=", or the end (trailing blanks left out).
size_t UnquotedValueEnd(const std::string& text, size_t v) {
  auto blank = [&text](size_t i) { return std::isspace(static_cast<unsigned char>(text[i])) != 0; };
  size_t end = v;
  while (end < text.size() && text[end] != '&') {
    if (blank(end)) {
      size_t k = end;
      while (k < text.size() && blank(k)) ++k;
      size_t e = k;
      while (e < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_'))
        ++e;
      size_t eq = e;
      while (eq < text.size() && blank(eq)) ++eq;
      if (k == text.size() || (e > k && eq < text.size() && text[eq] == '=')) break;
    }
    ++end;
  }
  return end;
}

}  // namespace

// The connect string with each password replaced by the mask.
static std::string MaskPasswords(const std::string& connect, const std::string& mask) {
  std::string out = connect;
  // URI form: scheme://user:password@host...
  size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    size_t start = scheme + 3;
    size_t end = out.find_first_of("/?", start);
    size_t at = out.rfind('@', end == std::string::npos ? out.size() : end);
    if (at != std::string::npos && at >= start) {
      size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at)
        out = out.substr(0, colon + 1) + mask + out.substr(at);
    }
  }
  // password=... as a setting or a URI parameter, quoted or not.
  std::string lower = out;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (size_t at = lower.find("password"); at != std::string::npos;
       at = lower.find("password", at + 1)) {
    bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(lower[at - 1])) ||
                                  lower[at - 1] == '_');
    size_t eq = lower.find_first_not_of(" \t", at + 8);
    if (!wordStart || eq == std::string::npos || lower[eq] != '=') continue;
    size_t v = lower.find_first_not_of(" \t", eq + 1);
    if (v == std::string::npos) v = lower.size();
    size_t end = v;
    if (end < lower.size() && lower[end] == '\'') {
      ++end;
      while (end < lower.size() && lower[end] != '\'') end += lower[end] == '\\' ? 2 : 1;
      end = std::min(end + 1, lower.size());
    } else {
      // Unquoted: up to the next setting ("word=", or "&" in a URI), so
      // that no piece of a password written with a blank in it shows.
      end = UnquotedValueEnd(lower, v);
    }
    out = out.substr(0, v) + mask + out.substr(end);
    lower = lower.substr(0, v) + mask + lower.substr(end);
  }
  return out;
}

std::string DataSourceForDisplay(const std::string& connect) {
  return MaskPasswords(connect, "*****");
}

bool DataSourceHasPassword(const std::string& connect) {
  return DataSourceWithoutPasswords(connect) != connect;
}

std::string DataSourceWithoutPasswords(const std::string& connect) {
  return MaskPasswords(connect, "");
}

}  // namespace oci
