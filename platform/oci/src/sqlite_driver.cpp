/*
 * Implements the driver interface on SQLite, with one database file per session and the library
 * loaded through dlopen on first use. A session and its cursors share one Conn, which holds the
 * handle, the transaction flags, the last failure and statements prepared once; a shared_ptr keeps
 * it alive for cursors. A cursor translates its SQL with TranslateSql and prepares it. It then
 * binds the caller's arrays row by row inside savepoints and buffers every result row for Fetch to
 * convert. Outside a transaction, each statement first checks that the path still names the open
 * file. If not, it reopens the file and bumps a generation so cursors prepare again.
 */
#include "oci/sqlite_driver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "driver_common.h"
#include "files/fileopen.h"
#include "oci/sqltranslate.h"

namespace oci {
namespace {

// How long a statement waits on another connection's lock before failing busy. A NOWAIT statement
// sets the wait to 0 for its run, and Run puts this value back afterwards.
constexpr int kBusyTimeoutMs = 3000;

// The SQLite library is loaded when a database file is first opened, never
// at start-up: a program that reads a chart file does not map it.
constexpr const char* kSqliteLibrary = "libsqlite3.so.0";

// Every SQLite entry point the driver calls, typed from the header's own declarations.
// LoadSqliteLibrary fills all of them from the library or points all of them at NotLoaded.
struct SqliteLibrary {
  decltype(&::sqlite3_bind_double) bind_double = nullptr;
  decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&::sqlite3_bind_null) bind_null = nullptr;
  decltype(&::sqlite3_bind_text) bind_text = nullptr;
  decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
  decltype(&::sqlite3_changes) changes = nullptr;
  decltype(&::sqlite3_close_v2) close_v2 = nullptr;
  decltype(&::sqlite3_column_blob) column_blob = nullptr;
  decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
  decltype(&::sqlite3_column_count) column_count = nullptr;
  decltype(&::sqlite3_column_decltype) column_decltype = nullptr;
  decltype(&::sqlite3_column_double) column_double = nullptr;
  decltype(&::sqlite3_column_int64) column_int64 = nullptr;
  decltype(&::sqlite3_column_text) column_text = nullptr;
  decltype(&::sqlite3_column_type) column_type = nullptr;
  decltype(&::sqlite3_create_function_v2) create_function_v2 = nullptr;
  decltype(&::sqlite3_db_readonly) db_readonly = nullptr;
  decltype(&::sqlite3_errcode) errcode = nullptr;
  decltype(&::sqlite3_errmsg) errmsg = nullptr;
  decltype(&::sqlite3_errstr) errstr = nullptr;
  decltype(&::sqlite3_exec) exec = nullptr;
  decltype(&::sqlite3_extended_errcode) extended_errcode = nullptr;
  decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
  decltype(&::sqlite3_finalize) finalize = nullptr;
  decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
  decltype(&::sqlite3_open_v2) open_v2 = nullptr;
  decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
  decltype(&::sqlite3_reset) reset = nullptr;
  decltype(&::sqlite3_result_error) result_error = nullptr;
  decltype(&::sqlite3_result_error_code) result_error_code = nullptr;
  decltype(&::sqlite3_result_int64) result_int64 = nullptr;
  decltype(&::sqlite3_step) step = nullptr;
  decltype(&::sqlite3_stmt_readonly) stmt_readonly = nullptr;
  decltype(&::sqlite3_user_data) user_data = nullptr;
  decltype(&::sqlite3_value_text) value_text = nullptr;
};

// What a function of a library that could not be loaded does: nothing. Only
// the clean-up of a session that never opened a database calls one.
template <typename R, typename... A>
R NotLoaded(A...) {
  // The result is value-initialized: a null pointer, or 0 for the int-returning functions, which
  // is SQLITE_OK.
  if constexpr (!std::is_void_v<R>) return R{};
}

template <typename R, typename... A>
void Unbound(R (*&fn)(A...)) {
  // R and A are deduced from the pointer's own type, so each pointer gets the NotLoaded instance
  // of its exact signature.
  fn = &NotLoaded<R, A...>;
}

struct LoadedSqliteLibrary {
  SqliteLibrary lib;
  std::string error;  // why it could not be loaded; empty when it was
};

// Replaces every pointer, including those already bound before a missing symbol, so the table is
// never left half bound.
void UnbindAll(LoadedSqliteLibrary& l) {
  Unbound(l.lib.bind_double);
  Unbound(l.lib.bind_int64);
  Unbound(l.lib.bind_null);
  Unbound(l.lib.bind_text);
  Unbound(l.lib.busy_timeout);
  Unbound(l.lib.changes);
  Unbound(l.lib.close_v2);
  Unbound(l.lib.column_blob);
  Unbound(l.lib.column_bytes);
  Unbound(l.lib.column_count);
  Unbound(l.lib.column_decltype);
  Unbound(l.lib.column_double);
  Unbound(l.lib.column_int64);
  Unbound(l.lib.column_text);
  Unbound(l.lib.column_type);
  Unbound(l.lib.create_function_v2);
  Unbound(l.lib.db_readonly);
  Unbound(l.lib.errcode);
  Unbound(l.lib.errmsg);
  Unbound(l.lib.errstr);
  Unbound(l.lib.exec);
  Unbound(l.lib.extended_errcode);
  Unbound(l.lib.extended_result_codes);
  Unbound(l.lib.finalize);
  Unbound(l.lib.get_autocommit);
  Unbound(l.lib.open_v2);
  Unbound(l.lib.prepare_v2);
  Unbound(l.lib.reset);
  Unbound(l.lib.result_error);
  Unbound(l.lib.result_error_code);
  Unbound(l.lib.result_int64);
  Unbound(l.lib.step);
  Unbound(l.lib.stmt_readonly);
  Unbound(l.lib.user_data);
  Unbound(l.lib.value_text);
}

// Loads only once: the static is initialized on the first call, and every later call returns the
// same result, loaded or not. RTLD_NOW resolves all symbols at once, and RTLD_LOCAL keeps them out
// of the global namespace.
const LoadedSqliteLibrary& LoadSqliteLibrary() {
  static const LoadedSqliteLibrary loaded = [] {
    LoadedSqliteLibrary l;
    void* handle = dlopen(kSqliteLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      // dlerror may give no text, in which case the library's name is used.
      l.error = std::string("the SQLite library cannot be loaded: ") + (why ? why : kSqliteLibrary);
      UnbindAll(l);
      return l;
    }
    SqliteLibrary& lib = l.lib;
    std::string missing;
    // The && chain stops at the first symbol that cannot be bound, and the message below reports
    // it through missing. The closing true lets every binding line end alike.
    if (!(
        detail::BindSymbol(handle, "sqlite3_bind_double", lib.bind_double, missing) &&
        detail::BindSymbol(handle, "sqlite3_bind_int64", lib.bind_int64, missing) &&
        detail::BindSymbol(handle, "sqlite3_bind_null", lib.bind_null, missing) &&
        detail::BindSymbol(handle, "sqlite3_bind_text", lib.bind_text, missing) &&
        detail::BindSymbol(handle, "sqlite3_busy_timeout", lib.busy_timeout, missing) &&
        detail::BindSymbol(handle, "sqlite3_changes", lib.changes, missing) &&
        detail::BindSymbol(handle, "sqlite3_close_v2", lib.close_v2, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_blob", lib.column_blob, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_bytes", lib.column_bytes, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_count", lib.column_count, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_decltype", lib.column_decltype, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_double", lib.column_double, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_int64", lib.column_int64, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_text", lib.column_text, missing) &&
        detail::BindSymbol(handle, "sqlite3_column_type", lib.column_type, missing) &&
        detail::BindSymbol(handle, "sqlite3_create_function_v2", lib.create_function_v2, missing) &&
        detail::BindSymbol(handle, "sqlite3_db_readonly", lib.db_readonly, missing) &&
        detail::BindSymbol(handle, "sqlite3_errcode", lib.errcode, missing) &&
        detail::BindSymbol(handle, "sqlite3_errmsg", lib.errmsg, missing) &&
        detail::BindSymbol(handle, "sqlite3_errstr", lib.errstr, missing) &&
        detail::BindSymbol(handle, "sqlite3_exec", lib.exec, missing) &&
        detail::BindSymbol(handle, "sqlite3_extended_errcode", lib.extended_errcode, missing) &&
        detail::BindSymbol(handle, "sqlite3_extended_result_codes", lib.extended_result_codes, missing) &&
        detail::BindSymbol(handle, "sqlite3_finalize", lib.finalize, missing) &&
        detail::BindSymbol(handle, "sqlite3_get_autocommit", lib.get_autocommit, missing) &&
        detail::BindSymbol(handle, "sqlite3_open_v2", lib.open_v2, missing) &&
        detail::BindSymbol(handle, "sqlite3_prepare_v2", lib.prepare_v2, missing) &&
        detail::BindSymbol(handle, "sqlite3_reset", lib.reset, missing) &&
        detail::BindSymbol(handle, "sqlite3_result_error", lib.result_error, missing) &&
        detail::BindSymbol(handle, "sqlite3_result_error_code", lib.result_error_code, missing) &&
        detail::BindSymbol(handle, "sqlite3_result_int64", lib.result_int64, missing) &&
        detail::BindSymbol(handle, "sqlite3_step", lib.step, missing) &&
        detail::BindSymbol(handle, "sqlite3_stmt_readonly", lib.stmt_readonly, missing) &&
        detail::BindSymbol(handle, "sqlite3_user_data", lib.user_data, missing) &&
        detail::BindSymbol(handle, "sqlite3_value_text", lib.value_text, missing) &&
        true)) {
      l.error = std::string("the SQLite library ") + kSqliteLibrary + " lacks " + missing;
      UnbindAll(l);
    }
    return l;
  }();
  return loaded;
}

// Every SQLite call in the driver goes through here, so the first use of any function triggers the
// one load.
const SqliteLibrary& Sqlite() { return LoadSqliteLibrary().lib; }

using detail::ParseDmy;
using detail::Upper;

// One open database, shared by a session and its cursors.
struct Conn {
  // Null while the session is logged off; cursors test it to tell whether they may run.
  sqlite3* db = nullptr;
  // The file as named, and the file that is open: when the name comes to
  // stand for another file (replaced, or restored from a copy), the next
  // statement outside a transaction opens that one.
  std::string path;
  std::string where;  // the path made absolute at log-on
  // Device and inode of the file as opened: Follow and Unmoved compare a fresh stat of where
  // against them.
  dev_t device = 0;
  ino_t inode = 0;
  bool readOnly = false;  // the file may be read but not written
  unsigned generation = 0;  // counts the files opened; cursors prepare again

  // Makes the open handle the session's database, the file at the path.
  void Install(sqlite3* handle, const std::string& name, const struct stat& st);
  // Before a statement outside a transaction: a file gone is said so; a
  // file that is no longer the one open (replaced, restored) is opened.
  int Follow();
  // When set, RunRows commits after each statement that left a transaction open. When clear, the
  // first statement that changes data begins a transaction that lasts until Commit or Rollback.
  bool autocommit = false;
  bool inTx = false;    // a transaction we began is open
  bool aborted = false; // the database rolled our transaction back
  // The failure text that made the database end the transaction; the next Commit reports it.
  std::string abortCause;
  // Sequence -> highest value drawn by work not yet committed.
  std::map<std::string, int64_t> drawn;
  sqlite3_stmt* nextval = nullptr;       // skedra_nextval's statements, prepared once
  sqlite3_stmt* lastval = nullptr;
  // Set by NextvalFunction when it fails for its own reason. Map hands it out once in place of
  // SQLite's generic code and clears it.
  int functionRc = 0;                    // failure inside a function of the statement
  std::string functionText;
  // The code and text of the latest failure recorded through Fail; ErrorText reports these.
  int lastRc = 0;
  std::string lastText;

  // Returns rc so a caller can record and return a failure in one statement.
  int Fail(int rc, const std::string& text) {
    lastRc = rc;
    lastText = text;
    return rc;
  }

  // The code and text of the database's last failure.
  int Map(int sqliteRc) {
    // A failure raised by NextvalFunction takes precedence over SQLite's report of the same
    // failure.
    if (functionRc) {
      int rc = functionRc;
      functionRc = 0;
      return Fail(rc, functionText);
    }
    // Without a handle there is no connection message, so the code's generic text and the code
    // itself are used.
    std::string msg = db ? Sqlite().errmsg(db) : Sqlite().errstr(sqliteRc);
    int ext = db ? Sqlite().extended_errcode(db) : sqliteRc;
    int rc = kInternalError;
    // Extended codes are matched first, then the primary code in the low byte.
    // SQLITE_CONSTRAINT_CHECK matches no extended case and masks to SQLITE_CONSTRAINT, giving
    // kCheckViolated. Codes not listed give kInternalError with SQLite's message.
    switch (ext) {
      case SQLITE_CONSTRAINT_UNIQUE:
      case SQLITE_CONSTRAINT_PRIMARYKEY: rc = kUniqueViolated; break;
      case SQLITE_CONSTRAINT_NOTNULL: rc = kNotNullViolated; break;
      case SQLITE_CONSTRAINT_FOREIGNKEY: rc = kParentKeyMissing; break;
      default:
        switch (ext & 0xff) {
          case SQLITE_CONSTRAINT: rc = kCheckViolated; break;
          case SQLITE_BUSY:
          case SQLITE_LOCKED: rc = kResourceBusy; break;
          case SQLITE_READONLY:
            rc = kNoReadWrite;
            // SQLITE_READONLY_DBMOVED means the file moved or vanished under the open handle; the
            // text then says what became of it.
            msg = ext == SQLITE_READONLY_DBMOVED ? MovedText() : ReadOnlyText();
            break;
          case SQLITE_CORRUPT:
          case SQLITE_NOTADB: rc = kDatabaseCorrupt; break;
          case SQLITE_CANTOPEN: rc = kDatabaseNotFound; break;
          case SQLITE_MISMATCH: rc = kInvalidNumber; break;
          case SQLITE_ERROR:
            // rfind(prefix, 0) == 0 tests that the message begins with the prefix; plain
            // SQLITE_ERROR failures are told apart only by their text.
            if (msg.rfind("no such table", 0) == 0) rc = kNoSuchTable;
            else if (msg.rfind("no such column", 0) == 0) rc = kInvalidIdentifier;
            else if (msg.rfind("no such function", 0) == 0) rc = kInvalidIdentifier;
            else if (msg.find("syntax error") != std::string::npos ||
                     msg.rfind("incomplete input", 0) == 0 || msg.rfind("near ", 0) == 0)
              rc = kInvalidSql;
            break;
          default: break;
        }
    }
    return Fail(rc, msg);
  }

  // Whether the name still stands for the file that is open (true when
  // that cannot be told).
  bool Unmoved() const {
    struct stat st;
    // A stat failure other than the path or one of its folders missing leaves the question open.
    // It is answered true, so the open file keeps serving.
    if (stat(where.c_str(), &st) != 0) return errno != ENOENT && errno != ENOTDIR;
    return st.st_dev == device && st.st_ino == inode;
  }

  // What became of a file that was open and no longer stands at its path.
  std::string MovedText() const {
    struct stat st;
    // The file counts as gone when its path no longer stats; otherwise another file now stands
    // there.
    if (stat(where.c_str(), &st) != 0) return "the database file is gone: " + path;
    return "the database file was replaced since it was opened: " + path;
  }
  std::string ReadOnlyText() const {
    // readOnly separates a file SQLite opened read-only from other refusals to write.
    return readOnly ? "the database file can be read but not written: " + path
                    : "the database cannot be written: " + path;
  }

  int Exec(const char* sql) {
    int r = Sqlite().exec(db, sql, nullptr, nullptr, nullptr);
    return r == SQLITE_OK ? kOk : Map(r);
  }

  // The savepoint around every written row, its statements prepared once:
  // a save writes one row per execution.
  sqlite3_stmt* savepoint = nullptr;
  sqlite3_stmt* release = nullptr;
  // Prepares on first use and keeps the statement. A failed prepare is finalized and nulled so the
  // next call tries again. The reset after every step leaves the statement ready for the next row,
  // and only SQLITE_DONE counts as success.
  int ExecPrepared(sqlite3_stmt** stmt, const char* sql) {
    if (*stmt == nullptr && Sqlite().prepare_v2(db, sql, -1, stmt, nullptr) != SQLITE_OK) {
      int rc = Map(Sqlite().errcode(db));
      Sqlite().finalize(*stmt);
      *stmt = nullptr;
      return rc;
    }
    int r = Sqlite().step(*stmt);
    int rc = r == SQLITE_DONE ? kOk : Map(r);
    Sqlite().reset(*stmt);
    return rc;
  }
  void FinalizeStatements() {
    // The cached statements belong to the current handle, so they must go before it closes or is
    // replaced. Finalizing a null pointer does nothing.
    for (sqlite3_stmt** st : {&nextval, &lastval, &savepoint, &release}) {
      Sqlite().finalize(*st);
      *st = nullptr;
    }
  }

  // After a failure: a transaction the database ended by itself is aborted.
  void NoteAbort() {
    // SQLite may roll back a whole transaction on some errors. If get_autocommit turns true while
    // inTx is still set, that happened, and the next Commit reports it.
    if (inTx && Sqlite().get_autocommit(db)) {
      inTx = false;
      aborted = true;
      abortCause = lastText;
    }
  }

  // Sequence values drawn are never given again, whatever was rolled back.
  void ReapplySequences() {
    // Raises each sequence's last_value to at least the highest value handed out. For example,
    // with last_value 10, draws of 11 and 12 and a rollback to 10, the update sets 12, so the next
    // draw gives 13. NOCASE matches the upper-cased keys of drawn.
    if (drawn.empty() || !db) return;
    sqlite3_stmt* st = nullptr;
    std::string sql = std::string("UPDATE ") + kSequenceTable +
                      " SET last_value = max(last_value, ?2) WHERE name = ?1 COLLATE NOCASE";
    if (Sqlite().prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    for (const auto& [name, value] : drawn) {
      Sqlite().bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      Sqlite().bind_int64(st, 2, value);
      Sqlite().step(st);
      Sqlite().reset(st);
    }
    Sqlite().finalize(st);
  }
};

// skedra_nextval('NAME'): the next value of a sequence.
void NextvalFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // user_data is the Conn passed when OpenDatabase registered the function.
  Conn* c = static_cast<Conn*>(Sqlite().user_data(ctx));
  const char* raw = reinterpret_cast<const char*>(Sqlite().value_text(argv[0]));
  std::string name = raw ? raw : "";
  auto fail = [&](const std::string& text) {
    c->functionRc = kNoSuchSequence;
    c->functionText = text;
    Sqlite().result_error(ctx, text.c_str(), -1);
  };
  // Prepared once per connection: a save draws one value per row.
  if (c->nextval == nullptr || c->lastval == nullptr) {
    std::string up = std::string("UPDATE ") + kSequenceTable +
                     " SET last_value = last_value + 1 WHERE name = ?1";
    std::string get = std::string("SELECT last_value FROM ") + kSequenceTable + " WHERE name = ?1";
    // Both statements are prepared together. If either fails, both are finalized, so the next call
    // starts again from scratch.
    if (Sqlite().prepare_v2(c->db, up.c_str(), -1, &c->nextval, nullptr) != SQLITE_OK ||
        Sqlite().prepare_v2(c->db, get.c_str(), -1, &c->lastval, nullptr) != SQLITE_OK) {
      fail(std::string("sequence table ") + kSequenceTable + " missing: " + Sqlite().errmsg(c->db));
      c->FinalizeStatements();
      return;
    }
  }
  // The UPDATE both increments the value and reveals, through changes, whether a sequence of that
  // name exists. The SELECT then reads the new value.
  sqlite3_stmt* st = c->nextval;
  Sqlite().bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  int r = Sqlite().step(st);
  // The message is taken right after the failing step, before the reset.
  const std::string stepError = r == SQLITE_DONE ? std::string() : Sqlite().errmsg(c->db);
  Sqlite().reset(st);
  if (r == SQLITE_DONE && Sqlite().changes(c->db) == 1) {
    st = c->lastval;
    Sqlite().bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    r = Sqlite().step(st);
  } else if (r == SQLITE_DONE) {
    // With r still SQLITE_DONE, the code below reports that the sequence does not exist.
    st = c->lastval;  // no such sequence: nothing was updated
  }
  if (r == SQLITE_ROW) {
    int64_t v = Sqlite().column_int64(st, 0);
    Sqlite().reset(st);
    // drawn keeps the highest value per upper-cased name for ReapplySequences.
    int64_t& high = c->drawn[Upper(name)];
    high = std::max(high, v);
    Sqlite().result_int64(ctx, v);
    return;
  }
  std::string err = r == SQLITE_DONE ? "sequence does not exist: " + name
                                     : std::string("cannot draw from sequence ") + name + ": " +
                                           (stepError.empty() ? Sqlite().errmsg(c->db) : stepError);
  Sqlite().reset(st);
  if (r != SQLITE_DONE) {
    // Keep the database's own code (a lock, say).
    Sqlite().result_error(ctx, err.c_str(), -1);
    Sqlite().result_error_code(ctx, r);
    return;
  }
  // An unknown sequence is reported through functionRc, so Map returns kNoSuchSequence rather than
  // the generic SQLITE_ERROR the statement fails with.
  fail(err);
}

// One buffered column value. type is SQLite's storage class; i holds integers, d reals, and s the
// bytes of text or a blob. A NULL uses none of them.
struct Value {
  int type = SQLITE_NULL;
  int64_t i = 0;
  double d = 0;
  std::string s;
};

// Trims spaces and tabs, plus a leading '+', which from_chars does not accept. The integer reading
// wins when it takes the whole text, so ' 42 ' gives integral 42. Otherwise the text must read
// wholly as a finite double: '4.5' gives non-integral 4.5. Twenty nines overflow int64 and read as
// about 1e20, while 'inf', '4x' or blanks give false.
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
  auto rd = std::from_chars(first, last, *out);
  if (rd.ec != std::errc() || rd.ptr != last || !std::isfinite(*out)) return false;
  *integral = false;
  return true;
}

std::string RealText(double d) {
  char buf[64];
  // Fifteen significant digits in general form: 0.1 gives "0.1" and 1e20 gives "1e+20". 64 bytes
  // hold any such text.
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

// The columns of the database's tables: a declared type naming DATE or
// TIME marks a date column.
class SqliteSchema : public Schema {
 public:
  explicit SqliteSchema(sqlite3* db) : db_(db) {}
  std::vector<Column> Columns(const std::string& table) const override {
    std::vector<Column> out;
    sqlite3_stmt* st = nullptr;
    if (Sqlite().prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?1)", -1, &st,
                           nullptr) != SQLITE_OK)
      return out;
    Sqlite().bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (Sqlite().step(st) == SQLITE_ROW) {
      const char* name = reinterpret_cast<const char*>(Sqlite().column_text(st, 0));
      const char* type = reinterpret_cast<const char*>(Sqlite().column_text(st, 1));
      std::string t = Upper(type ? type : "");
      out.push_back({name ? name : "",
                     t.find("DATE") != std::string::npos || t.find("TIME") != std::string::npos});
    }
    Sqlite().finalize(st);
    return out;
  }

 private:
  sqlite3* db_;
};

// Opens the database file for the session: read-write, or for reading
// alone when the file may be read but not written. The handle is made
// ready (busy wait, foreign keys, the sequence function) but not installed.
int OpenDatabase(Conn& c, const std::string& path, sqlite3** out, struct stat* st) {
  *out = nullptr;
  if (path.empty()) return c.Fail(kDatabaseNotFound, "no database file given");
  // These checks come before the library is loaded, so a missing path or a folder is reported
  // without loading it.
  if (stat(path.c_str(), st) != 0)
    return c.Fail(kDatabaseNotFound, "database file not found: " + path);
  if (!S_ISREG(st->st_mode)) return c.Fail(kDatabaseNotFound, "not a database file: " + path);
  // A library that failed to load makes every open fail with the same reason, since loading is
  // tried only once.
  if (const std::string& unusable = LoadSqliteLibrary().error; !unusable.empty())
    return c.Fail(kDatabaseNotFound, "cannot open the database file " + path + ": " + unusable);
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE, a file that vanished after the stat is not created anew.
  int r = Sqlite().open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (r != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails; it is closed so it is not left open.
    std::string msg = db ? Sqlite().errmsg(db) : Sqlite().errstr(r);
    Sqlite().close_v2(db);
    return c.Fail(kDatabaseNotFound, "cannot open the database file " + path + ": " + msg);
  }
  Sqlite().extended_result_codes(db, 1);
  Sqlite().busy_timeout(db, kBusyTimeoutMs);
  // SQLite reads the file only on first use, so this query is what detects a file that is not a
  // database or is damaged.
  r = Sqlite().exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (r != SQLITE_OK) {
    std::string msg = Sqlite().errmsg(db);
    int ext = Sqlite().extended_errcode(db) & 0xff;
    Sqlite().close_v2(db);
    int rc = ext == SQLITE_NOTADB || ext == SQLITE_CORRUPT ? kDatabaseCorrupt : kLogOnFailed;
    return c.Fail(rc, "not a usable database file: " + path + ": " + msg);
  }
  // Foreign keys are off by default in SQLite and the setting is per connection, so each handle
  // turns them on.
  Sqlite().exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  // The Conn is the function's user data, so it must outlive the handle; the shared_ptr held by
  // the session and cursors keeps it alive.
  Sqlite().create_function_v2(db, "skedra_nextval", 1, SQLITE_UTF8, &c, NextvalFunction, nullptr,
                             nullptr, nullptr);
  *out = db;
  return kOk;
}

void Conn::Install(sqlite3* handle, const std::string& name, const struct stat& st) {
  db = handle;
  // where is kept when the name is unchanged, so Follow reopens by the same absolute path even
  // after the working folder changes. LogOn clears where to force a fresh one.
  if (name != path || where.empty()) {
    path = name;
    // The file is followed by where it was when opened, whatever folder
    // the program works in later.
    where = name;
    if (!name.empty() && name[0] != '/') {
      char folder[4096];
      // If the working folder cannot be read, where stays relative.
      if (getcwd(folder, sizeof folder) != nullptr) where = std::string(folder) + "/" + name;
    }
  }
  device = st.st_dev;
  inode = st.st_ino;
  // A file opened for writing that SQLite may not write (its permissions)
  // is read: the statements that write are refused.
  readOnly = Sqlite().db_readonly(db, "main") == 1;
  // Cursors prepared at an older generation prepare again in Current before running.
  ++generation;
}

int Conn::Follow() {
  // Inside a transaction the open file keeps serving, so the work begun stays on one file; Commit
  // checks the path instead.
  if (db == nullptr || inTx || !Sqlite().get_autocommit(db)) return kOk;
  struct stat st {};
  if (stat(where.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Fail(kDatabaseNotFound, MovedText());
    return kOk;  // cannot be told: the open file serves
  }
  if (st.st_dev == device && st.st_ino == inode) return kOk;
  sqlite3* fresh = nullptr;
  struct stat now {};
  const std::string name = path;
  // When opening fails, the old handle stays installed and the failure is returned.
  if (int rc = OpenDatabase(*this, where, &fresh, &now)) {
    // Said by the name the file was given.
    if (lastText.find(where) != std::string::npos && where != name)
      lastText.replace(lastText.find(where), where.size(), name);
    return rc;
  }
  // drawn and the cached statements belong to the old handle, so they are discarded with it.
  drawn.clear();
  FinalizeStatements();
  // Statements still prepared on the old file keep it open until their
  // cursors prepare them again or close.
  Sqlite().close_v2(db);
  // name equals path, so Install keeps where and the followed absolute path is reused.
  Install(fresh, name, now);
  return kOk;
}

// A cursor on the shared Conn. Parse translates and prepares; Execute or ExecuteArray binds, runs
// and buffers every result row; Fetch hands the buffered rows to the base class's delivery.
class SqliteCursor : public detail::BoundCursor {
 public:
  explicit SqliteCursor(std::shared_ptr<Conn> conn) : conn_(std::move(conn)) {}
  ~SqliteCursor() override { Finalize(); }

  int Parse(const char* sql) override {
    if (int rc = Usable()) return rc;
    // The file is followed before translating, so the schema read for date columns is that of the
    // file the name stands for now.
    if (int rc = conn_->Follow()) return Answer(rc);
    // The previous statement and its results are dropped first, so a failing Parse leaves nothing
    // to run or fetch.
    Finalize();
    rowsProcessed_ = 0;
    ForgetBuffers();
    rows_.clear();
    haveResult_ = false;
    SqliteSchema schema(conn_->db);
    tr_ = TranslateSql(sql ? sql : "", SqliteDialect(), &schema);
    if (tr_.error) return Answer(conn_->Fail(tr_.error, tr_.errorText));
    // Other kinds of translation prepare nothing, and Execute then succeeds without running
    // anything.
    if (tr_.kind == Translation::Kind::Statement) {
      const char* tail = nullptr;
      int r = Sqlite().prepare_v2(conn_->db, tr_.sql.c_str(), -1, &stmt_, &tail);
      generation_ = conn_->generation;
      if (r != SQLITE_OK) return Answer(conn_->Map(r));
      // A text of only blanks or comments prepares to no statement, leaving stmt_ null.
      if (!stmt_) return Answer(conn_->Fail(kInvalidSql, "empty statement"));
      // Only blanks and semicolons may follow the first statement: "SELECT 1; SELECT 2" is
      // refused, while "SELECT 1;" passes.
      if (tail && std::strspn(tail, " \t\r\n;") != std::strlen(tail)) {
        Finalize();
        return Answer(conn_->Fail(kInvalidSql, "one statement at a time"));
      }
      int columns = Sqlite().column_count(stmt_);
      // A column whose declared type names DATE or TIME is a date column. Expression columns have
      // no declared type, so they never are.
      dateColumn_.assign(columns, false);
      for (int i = 0; i < columns; ++i) {
        const char* decl = Sqlite().column_decltype(stmt_, i);
        std::string t = Upper(decl ? decl : "");
        dateColumn_[i] = t.find("DATE") != std::string::npos || t.find("TIME") != std::string::npos;
      }
    }
    // One bind slot per placeholder, in the order TranslateSql lists them; BindRow binds slot k to
    // position k + 1.
    binds_.resize(tr_.placeholders.size());
    parsed_ = true;
    return Answer(kOk);
  }

  int Execute() override {
    if (int rc = Parsed()) return rc;
    rowsProcessed_ = 0;
    if (tr_.kind != Translation::Kind::Statement) return Answer(kOk);
    if (int rc = Current()) return Answer(rc);
    if (PieceDue()) return Answer(kNextPieceDue);
    // One execution, from row 0 of the bound buffers.
    return Run(0, 1);
  }

  int ExecuteArray(int rowCount, int firstRow) override {
    if (int rc = Parsed()) return rc;
    rowsProcessed_ = 0;
    // Rows firstRow to rowCount - 1 run: (10, 3) runs seven rows, and equal values run none.
    if (firstRow < 0 || rowCount < firstRow)
      return Answer(conn_->Fail(kBadBuffer, "row count or first row out of range"));
    if (tr_.kind != Translation::Kind::Statement) return Answer(kOk);
    if (int rc = Current()) return Answer(rc);
    // Array execution is only for statements that return no columns; a query must run through
    // Execute.
    if (Sqlite().column_count(stmt_) > 0)
      return Answer(conn_->Fail(kInvalidSql, "a query cannot run as an array"));
    if (PieceDue()) return Answer(kNextPieceDue);
    return Run(firstRow, rowCount);
  }

  int Fetch(int rowCount) override {
    if (int rc = Parsed()) return rc;
    // Rows come from those buffered at execution, delivered by the base class through RowWaiting,
    // ConvertColumn and NextRow.
    if (rowCount < 1 || rowCount > 32767)
      return Answer(conn_->Fail(kBadBuffer, "fetch of 1 to 32767 rows"));
    // haveResult_ is set only by a query's successful run and cleared by Cancel, a new Parse or a
    // new execution.
    if (!haveResult_) return Answer(conn_->Fail(kFetchOutOfSequence, CodeText(kFetchOutOfSequence)));
    return DeliverRows(rowCount);
  }

  int Cancel() override {
    // Drops the buffered rows but keeps the statement prepared, so Execute can run it again.
    rows_.clear();
    next_ = 0;
    haveResult_ = false;
    DropPieces();
    return Answer(kOk);
  }

  int Close() override {
    Finalize();
    closed_ = true;
    parsed_ = false;
    return Answer(kOk);
  }

 private:
  bool Connected() const override { return conn_->db != nullptr; }
  int Fail(int rc, const std::string& text) override { return conn_->Fail(rc, text); }
  bool HasColumn(int position) const override {
    return stmt_ && position <= Sqlite().column_count(stmt_);
  }
  bool RowWaiting() const override { return next_ < rows_.size(); }
  int ConvertColumn(size_t column, int element) override {
    // Fills one element of the column's define buffer from the row at next_; NextRow then moves
    // on.
    return Convert(rows_[next_][column], defines_[column].buf, element, dateColumn_[column]);
  }
  void NextRow() override { ++next_; }

  void Finalize() {
    if (stmt_) Sqlite().finalize(stmt_);
    stmt_ = nullptr;
  }

  // The statement runs on the file the name stands for now: prepared again
  // when the session opened another file since it was parsed.
  int Current() {
    if (int rc = conn_->Follow()) return rc;
    // Prepared again when stmt_ is null or the session installed another file since it was
    // prepared. For example, a statement prepared at generation 1 is prepared anew by the next
    // Execute once the file was replaced and reopened at generation 2.
    if (generation_ == conn_->generation && stmt_ != nullptr) return kOk;
    Finalize();
    int r = Sqlite().prepare_v2(conn_->db, tr_.sql.c_str(), -1, &stmt_, nullptr);
    generation_ = conn_->generation;
    return r == SQLITE_OK ? kOk : conn_->Map(r);
  }

  int BindRow(int row) {
    for (size_t k = 0; k < binds_.size(); ++k) {
      const Bind& b = binds_[k];
      int pos = int(k) + 1;
      // Every placeholder must be bound before any row runs; the first unbound one is named in the
      // failure.
      if (!b.set)
        return conn_->Fail(kNotAllBound, "not all variables bound: :" + tr_.placeholders[k]);
      int r;
      // A value supplied in pieces is bound whole as text; an empty one binds NULL.
      if (b.pieces) {
        r = b.longValue.empty() ? Sqlite().bind_null(stmt_, pos)
                                : Sqlite().bind_text(stmt_, pos, b.longValue.data(),
                                                    int(b.longValue.size()), SQLITE_TRANSIENT);
      } else {
        const char* p = Element(b.buf, row);
        Indicator* ind = IndicatorOf(b.buf, row);
        // A negative indicator binds NULL whatever the buffer holds.
        if (ind && *ind < 0) {
          r = Sqlite().bind_null(stmt_, pos);
        } else {
          switch (b.buf.type) {
            case ExtType::Int32: {
              int32_t v;
              // memcpy reads the element whatever its alignment in the caller's buffer.
              std::memcpy(&v, p, 4);
              r = Sqlite().bind_int64(stmt_, pos, v);
              break;
            }
            case ExtType::Float64: {
              double v;
              std::memcpy(&v, p, 8);
              r = Sqlite().bind_double(stmt_, pos, v);
              break;
            }
            case ExtType::Text: {
              // Text stops at the first NUL or at the buffer length, so it need not be terminated;
              // an empty string binds NULL.
              size_t n = strnlen(p, size_t(b.buf.length));
              r = n == 0 ? Sqlite().bind_null(stmt_, pos)
                         : Sqlite().bind_text(stmt_, pos, p, int(n), SQLITE_TRANSIENT);
              break;
            }
            case ExtType::Long:
              // A Long value binds exactly length bytes, or NULL when length is 0.
              r = b.buf.length == 0
                      ? Sqlite().bind_null(stmt_, pos)
                      : Sqlite().bind_text(stmt_, pos, p, b.buf.length, SQLITE_TRANSIENT);
              break;
            case ExtType::Date7: {
              DateFields f;
              // The seven bytes are checked and bound as text in DateToText's form; an invalid
              // date fails the row before any step.
              if (!DateFromBytes(reinterpret_cast<const unsigned char*>(p), &f))
                return conn_->Fail(kInvalidDate, "invalid date bound to :" + tr_.placeholders[k]);
              std::string t = DateToText(f);
              r = Sqlite().bind_text(stmt_, pos, t.c_str(), -1, SQLITE_TRANSIENT);
              break;
            }
            default: r = SQLITE_MISUSE;
          }
        }
      }
      if (r != SQLITE_OK) return conn_->Map(r);
    }
    return kOk;
  }

  int Step(bool query) {
    for (;;) {
      int r = Sqlite().step(stmt_);
      if (r == SQLITE_ROW) {
        // A statement that is not a query steps through any rows it yields without keeping them.
        if (!query) continue;
        int n = Sqlite().column_count(stmt_);
        // Each column is copied into a Value because SQLite's pointers last only until the next
        // step or reset.
        std::vector<Value> row(n);
        for (int i = 0; i < n; ++i) {
          Value& v = row[i];
          v.type = Sqlite().column_type(stmt_, i);
          switch (v.type) {
            case SQLITE_INTEGER: v.i = Sqlite().column_int64(stmt_, i); break;
            case SQLITE_FLOAT: v.d = Sqlite().column_double(stmt_, i); break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
              const void* p = v.type == SQLITE_TEXT
                                  ? static_cast<const void*>(Sqlite().column_text(stmt_, i))
                                  : Sqlite().column_blob(stmt_, i);
              int len = Sqlite().column_bytes(stmt_, i);
              // A NULL text or an empty blob gives a null pointer, which leaves s empty.
              if (p) v.s.assign(static_cast<const char*>(p), size_t(len));
              break;
            }
            default: break;
          }
        }
        rows_.push_back(std::move(row));
        continue;
      }
      if (r == SQLITE_DONE) {
        // The reset after the last row or a failure leaves the statement ready to run again, with
        // its bindings kept.
        Sqlite().reset(stmt_);
        return kOk;
      }
      Sqlite().reset(stmt_);
      return conn_->Map(r);
    }
  }

  // Runs rows first .. last - 1 of the bound arrays, each inside a savepoint
  // when it writes; stops at the first failing row.
  int Run(int first, int last) {
    Conn& c = *conn_;
    rows_.clear();
    next_ = 0;
    haveResult_ = false;
    // Whether this is a query is decided by the prepared statement's columns, not by the SQL text.
    bool query = Sqlite().column_count(stmt_) > 0;
    // A statement that only draws sequence values begins no transaction:
    // outside one, its draws are committed at once (they are never undone).
    bool changes = !Sqlite().stmt_readonly(stmt_);
    bool write = changes || tr_.usesSequence;
    // With autocommit off, the first statement that changes data opens a transaction for Commit or
    // Rollback to end. With autocommit on, no BEGIN is issued, so each row's outermost savepoint
    // is its own transaction and RELEASE commits it.
    if (changes && !c.autocommit && !c.inTx) {
      if (int rc = c.Exec("BEGIN")) return Answer(rc);
      c.inTx = true;
    }
    // NOWAIT makes a lock fail at once; the timeout is restored whatever RunRows returns.
    if (tr_.noWait) Sqlite().busy_timeout(c.db, 0);
    int rc = RunRows(first, last, query, write);
    if (tr_.noWait) Sqlite().busy_timeout(c.db, kBusyTimeoutMs);
    return rc;
  }

  int RunRows(int first, int last, bool query, bool write) {
    Conn& c = *conn_;
    for (int row = first; row < last; ++row) {
      if (write) {
        // Each written row gets its own savepoint, so a failing row undoes only itself. For
        // example, with rows 0 to 2 inserted and row 2 violating a unique key, rows 0 and 1 stay,
        // rowsProcessed_ is 2, and kUniqueViolated is returned.
        if (int rc = c.ExecPrepared(&c.savepoint, "SAVEPOINT skedra_statement")) return Answer(rc);
      }
      int rc = BindRow(row);
      if (rc == kOk) rc = Step(query);
      // Taken right after the row's step; only statements that are not queries add it to
      // rowsProcessed_.
      int changed = Sqlite().changes(c.db);
      if (rc == kOk && write) rc = c.ExecPrepared(&c.release, "RELEASE skedra_statement");
      if (rc != kOk) {
        rows_.clear();
        // The order matters: roll back the row, notice any transaction SQLite ended by itself,
        // then restore the sequence values a rollback took away.
        if (write) Undo();
        c.NoteAbort();
        c.ReapplySequences();
        return Answer(rc);
      }
      if (!query) rowsProcessed_ += uint32_t(changed);
    }
    if (query) haveResult_ = true;
    // With autocommit on, a transaction begun while it was off is committed here by the next
    // successful statement.
    if (c.autocommit && c.inTx) {
      if (int rc = c.Exec("COMMIT")) return Answer(rc);
      c.inTx = false;
    }
    if (!c.inTx) c.drawn.clear();  // committed
    return Answer(kOk);
  }

  // Undoes the failed statement, keeping the work before it.
  void Undo() {
    Conn& c = *conn_;
    if (Sqlite().get_autocommit(c.db)) return;  // nothing left to undo
    // The statement's own failure stays the one reported, whatever these commands do.
    std::string keepText = c.lastText;
    int keepRc = c.lastRc;
    Sqlite().exec(c.db, "ROLLBACK TO skedra_statement", nullptr, nullptr, nullptr);
    // ROLLBACK TO leaves the savepoint in place, and RELEASE then removes it.
    Sqlite().exec(c.db, "RELEASE skedra_statement", nullptr, nullptr, nullptr);
    // A transaction still open that the session did not begin is rolled back whole.
    if (!c.inTx && !Sqlite().get_autocommit(c.db))
      Sqlite().exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    c.lastRc = keepRc;
    c.lastText = keepText;
  }

  int Convert(const Value& v, const Buffer& b, int row, bool dateColumn) {
    char* p = Element(b, row);
    Indicator* ind = IndicatorOf(b, row);
    if (v.type == SQLITE_NULL) {
      // A NULL needs an indicator to signal it; without one the column fails and no text is
      // recorded.
      if (!ind) return kNullWithoutIndicator;
      *ind = -1;
      return kOk;
    }
    if (ind) *ind = 0;
    switch (b.type) {
      case ExtType::Int32:
      case ExtType::Float64: {
        double d = 0;
        int64_t i = 0;
        bool integral = false;
        // Integers keep their exact value for PutNumber, reals only the double. Text must read as
        // a number: ' 12 ' gives 12, while 'abc' gives kInvalidNumber quoting up to 40 characters.
        if (v.type == SQLITE_INTEGER) {
          i = v.i;
          d = double(v.i);
          integral = true;
        } else if (v.type == SQLITE_FLOAT) {
          d = v.d;
        } else if (v.type != SQLITE_TEXT || !ParseNumber(v.s, &d, &integral, &i)) {
          return conn_->Fail(kInvalidNumber, "invalid number: '" + v.s.substr(0, 40) + "'");
        }
        return PutNumber(p, b.type, d, i, integral);
      }
      case ExtType::Text: {
        std::string s;
        DateFields f;
        if (v.type == SQLITE_INTEGER) s = std::to_string(v.i);
        else if (v.type == SQLITE_FLOAT) s = RealText(v.d);
        else s = v.s;
        // Text in a date column that reads as a date is rewritten by DmyText. Numbers and other
        // text go out as they are, with 2.5 as "2.5" through RealText.
        if (v.type == SQLITE_TEXT && dateColumn && DateFromText(s, &f)) s = DmyText(f);
        return PutText(p, ind, b, s);
      }
      case ExtType::Date7: {
        DateFields f;
        // A date is fetched only from text, read first by DateFromText and then by ParseDmy.
        if (v.type != SQLITE_TEXT)
          return conn_->Fail(kInconsistentTypes, "a number cannot be fetched as a date");
        if (!DateFromText(v.s, &f) && !ParseDmy(v.s, &f))
          return conn_->Fail(kDateFormat, "not a date: '" + v.s.substr(0, 40) + "'");
        DateToBytes(f, reinterpret_cast<unsigned char*>(p));
        return kOk;
      }
      default: return conn_->Fail(kBadBuffer, CodeText(kBadBuffer));
    }
  }

  std::shared_ptr<Conn> conn_;
  // Finalized and replaced by Parse, Current and Close; null when nothing is prepared.
  sqlite3_stmt* stmt_ = nullptr;
  unsigned generation_ = 0;  // the session's file the statement was prepared on
  std::vector<bool> dateColumn_;
  // Every row of the last query run, converted on Fetch; next_ indexes the next row to deliver.
  std::vector<std::vector<Value>> rows_;
  size_t next_ = 0;
  bool haveResult_ = false;
};

// Owns the Conn it shares with its cursors. A cursor outliving its session keeps the Conn but
// finds db null after LogOff.
class SqliteSession : public Session {
 public:
  SqliteSession() : conn_(std::make_shared<Conn>()) {}
  ~SqliteSession() override {
    if (conn_->db) LogOff();
  }

  // The user and password are unused; connect is the database file's path. Any open database is
  // logged off first.
  int LogOn(const char*, const char*, const char* connect) override {
    if (conn_->db) LogOff();
    std::string path = connect ? connect : "";
    if (path.empty()) return conn_->Fail(kDatabaseNotFound, "no database file given");
    // Tried first as the program opens every file by name, without waiting:
    // a folder, a pipe or a device is said and never handed to SQLite.
    fileopen::Fault fault;
    const int probe = fileopen::OpenRegular(path.c_str(), O_RDONLY, 0, &fault);
    if (probe >= 0) close(probe);
    // A missing path, a path naming something other than a regular file, and any other failure to
    // open each get their own text.
    if (probe < 0 && fault.error == ENOENT && fault.kind == fileopen::Kind::None)
      return conn_->Fail(kDatabaseNotFound, "database file not found: " + path);
    if (fault.kind != fileopen::Kind::None)
      return conn_->Fail(kDatabaseNotFound,
                         "not a database file: " + path + ": " + fileopen::Describe(fault));
    if (probe < 0)
      return conn_->Fail(kDatabaseNotFound,
                         "cannot open the database file " + path + ": " + fileopen::Describe(fault));
    sqlite3* db = nullptr;
    struct stat st {};
    if (int rc = OpenDatabase(*conn_, path, &db, &st)) return rc;
    // Cleared so that Install computes the absolute path afresh, even when the name is the same as
    // before.
    conn_->where.clear();
    conn_->Install(db, path, st);
    // Each log-on starts with autocommit off, no transaction and no recorded failure.
    conn_->autocommit = false;
    conn_->inTx = conn_->aborted = false;
    conn_->drawn.clear();
    conn_->lastRc = 0;
    conn_->lastText.clear();
    return kOk;
  }

  bool ReadOnly() const override { return conn_->db != nullptr && conn_->readOnly; }

  int LogOff() override {
    if (!conn_->db) return conn_->Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    // An uncommitted transaction is rolled back, never committed half done.
    if (!Sqlite().get_autocommit(conn_->db)) conn_->Exec("ROLLBACK");
    conn_->inTx = false;
    // Rolled-back draws are written back before closing, outside any transaction, so they are
    // committed.
    conn_->ReapplySequences();
    conn_->drawn.clear();
    conn_->FinalizeStatements();
    // close_v2 keeps the file open until the statements cursors still hold are finalized. db is
    // nulled even if closing fails.
    int r = Sqlite().close_v2(conn_->db);
    conn_->db = nullptr;
    return r == SQLITE_OK ? kOk : conn_->Fail(kInternalError, Sqlite().errstr(r));
  }

  bool LoggedOn() const override { return conn_->db != nullptr; }

  int SetAutoCommit(bool on) override {
    if (!conn_->db) return conn_->Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    // Takes effect at the end of the next statement run, when RunRows commits any open
    // transaction.
    conn_->autocommit = on;
    return kOk;
  }

  int Commit() override {
    Conn& c = *conn_;
    if (!c.db) return c.Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    // A transaction SQLite ended by itself is reported here once, with the failure that ended it.
    // The flags are then cleared, so the next Commit succeeds.
    if (c.aborted) {
      if (!Sqlite().get_autocommit(c.db))
        Sqlite().exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      c.inTx = c.aborted = false;
      c.ReapplySequences();
      c.drawn.clear();
      return c.Fail(kTransactionRolledBack,
                    "transaction rolled back by the database after: " + c.abortCause);
    }
    if (!c.inTx) return kOk;
    // The work was done on the file that was open: when that is no longer
    // the file of the name, committing would keep nothing.
    if (!c.Unmoved()) {
      const std::string cause = c.MovedText();
      Sqlite().exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      c.inTx = false;
      c.drawn.clear();
      return c.Fail(kTransactionRolledBack, "transaction rolled back: " + cause);
    }
    int r = Sqlite().exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
    if (r == SQLITE_OK) {
      c.inTx = false;
      c.drawn.clear();
      return kOk;
    }
    int rc = c.Map(r);
    // A busy COMMIT leaves the transaction open, so the caller may try Commit again; any other
    // failure rolls it back.
    if (rc == kResourceBusy && !Sqlite().get_autocommit(c.db)) return rc;  // still open
    std::string cause = c.lastText;
    if (!Sqlite().get_autocommit(c.db)) Sqlite().exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
    c.inTx = false;
    c.ReapplySequences();
    c.drawn.clear();
    return c.Fail(kTransactionRolledBack, "transaction rolled back: " + cause);
  }

  int Rollback() override {
    Conn& c = *conn_;
    if (!c.db) return c.Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    if (!Sqlite().get_autocommit(c.db)) {
      int r = Sqlite().exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
      // A failed ROLLBACK is reported, and the flags are left as they were.
      if (r != SQLITE_OK) return c.Map(r);
    }
    c.inTx = c.aborted = false;
    // The rollback took back the sequence draws, so the highest values are written again.
    c.ReapplySequences();
    c.drawn.clear();
    return kOk;
  }

  int OpenCursor(std::unique_ptr<Cursor>* cursor) override {
    cursor->reset();
    if (!conn_->db) return conn_->Fail(kNotLoggedOn, CodeText(kNotLoggedOn));
    *cursor = std::make_unique<SqliteCursor>(conn_);
    return kOk;
  }

  std::string ErrorText(int rc) const override {
    return detail::SessionErrorText(rc, conn_->lastRc, conn_->lastText);
  }

 private:
  std::shared_ptr<Conn> conn_;
};

class SqliteDriverImpl : public Driver {
 public:
  const char* Name() const override { return "SQLite"; }
  // Each session gets its own Conn and so its own database handle.
  std::unique_ptr<Session> NewSession() override { return std::make_unique<SqliteSession>(); }
};

}  // namespace

Driver& SqliteDriver() {
  // One driver for the whole program, built on the first call.
  static SqliteDriverImpl driver;
  return driver;
}

}  // namespace oci
