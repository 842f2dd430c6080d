// The database client interface the database library calls.
//
// A driver gives sessions (one logged-on connection each); a session opens
// cursors (one statement each). The library writes Oracle SQL; each driver
// turns it into its own dialect (see sqltranslate.h), so traces and error
// texts keep the library's own text.
//
// Every operation answers a return code: 0 for success, otherwise one of the
// Oracle-numbered codes below (the library tests some of them by number).
// A cursor also keeps the code of its last operation and the count of rows
// processed by its current execution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace oci {

// Client indicator: -1 NULL, 0 a value, > 0 the full length of a cut text.
using Indicator = int16_t;

// External types of bound and defined buffers.
enum class ExtType : int {
  Int32 = 3,    // 4-byte signed integer
  Float64 = 4,  // 8-byte floating point
  Text = 5,     // NUL-terminated text in a buffer of the given length
  Long = 8,     // text of exactly the given length, or sent piece by piece
  Date7 = 12,   // 7-byte date (see DateBytes below)
};

// Return codes.
enum : int {
  kOk = 0,
  kUniqueViolated = 1,
  kResourceBusy = 54,
  kInternalError = 600,
  kInvalidSql = 900,
  kInvalidIdentifier = 904,
  kInconsistentTypes = 932,
  kNoSuchTable = 942,
  kInvalidCursor = 1001,
  kFetchOutOfSequence = 1002,
  kNotInSelectList = 1007,
  kNotAllBound = 1008,
  kNotLoggedOn = 1012,
  kLogOnFailed = 1017,
  kNoReadWrite = 1031,
  kBadVariable = 1036,
  kNotNullViolated = 1400,
  kNoMoreRows = 1403,
  kNullWithoutIndicator = 1405,
  kValueTruncated = 1406,
  kIntegerOverflow = 1455,
  kDatabaseCorrupt = 1578,
  kOuterJoinForm = 1719,
  kInvalidNumber = 1722,
  kInvalidDate = 1839,
  kDateFormat = 1861,
  kTransactionRolledBack = 2091,
  kNoSuchSequence = 2289,
  kCheckViolated = 2290,
  kParentKeyMissing = 2291,
  kChildRecordFound = 2292,
  kNextPieceDue = 3129,
  kNextPieceDue2 = 3130,
  kBadBuffer = 3115,
  kDatabaseNotFound = 12154,
};

// Piece marks of long values sent in pieces.
enum class Piece : int { One = 0, First = 1, Next = 2, Last = 3 };

// A caller's buffer: one element, or an array of elements that lie
// valueSkip bytes apart (0: length bytes apart), with indicators that lie
// indicatorSkip bytes apart (0: consecutive). No indicator: a NULL can be
// neither sent nor received (fetching one answers kNullWithoutIndicator).
struct Buffer {
  void* data = nullptr;
  int length = 0;
  ExtType type = ExtType::Text;
  Indicator* indicator = nullptr;
  size_t valueSkip = 0;
  size_t indicatorSkip = 0;
};

class Cursor {
 public:
  virtual ~Cursor() = default;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // Code of the last operation.
  int ReturnCode() const { return returnCode_; }
  // Rows processed by the current execution: for a query, cumulative over
  // its fetches; for the other statements, the rows they changed (an array
  // execution: the rows done before a failing one).
  uint32_t RowsProcessed() const { return rowsProcessed_; }

  // Takes a new statement; drops earlier binds and defines.
  virtual int Parse(const char* sql) = 0;
  // Binds the placeholder ":n".
  virtual int BindByNumber(int number, const Buffer& buffer) = 0;
  // Binds the placeholder named (":name" or "name").
  virtual int BindByName(const char* name, const Buffer& buffer) = 0;
  // Binds a long value that is sent in pieces: Execute answers
  // kNextPieceDue until SetPiece has handed over the last piece.
  virtual int BindLongInPieces(const char* name) = 0;
  // Defines output column position (from 1). Fetched rows go into
  // consecutive elements (see Buffer).
  virtual int Define(int position, const Buffer& buffer) = 0;
  // Runs the statement with the first element of each bound array.
  virtual int Execute() = 0;
  // Runs the statement once per row, rows firstRow to rowCount - 1, and
  // stops at the first row that fails.
  virtual int ExecuteArray(int rowCount, int firstRow) = 0;
  // Fetches up to rowCount (1 to 32767) rows into the defined buffers;
  // answers kNoMoreRows when fewer came back.
  virtual int Fetch(int rowCount) = 0;
  // The piece the cursor expects next (First or Next).
  virtual int GetPieceInfo(Piece* expected) = 0;
  // Hands over one piece: kind First, Next, Last, or One for a whole value.
  virtual int SetPiece(Piece kind, const void* data, size_t length) = 0;
  // Drops the current execution's rows and pending pieces.
  virtual int Cancel() = 0;
  // Releases the statement; the cursor takes no statement any more.
  virtual int Close() = 0;

 protected:
  Cursor() = default;
  int Answer(int rc) { return returnCode_ = rc; }
  int returnCode_ = 0;
  uint32_t rowsProcessed_ = 0;
};

class Session {
 public:
  virtual ~Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The connect string's form is the driver's (SQLite: a database file
  // path; PostgreSQL: a libpq connection string). The password is used for the log-on only: never stored, traced
  // or put in an error text.
  virtual int LogOn(const char* user, const char* password, const char* connect) = 0;
  virtual int LogOff() = 0;
  virtual bool LoggedOn() const = 0;
  // Autocommit is off after log-on.
  virtual int SetAutoCommit(bool on) = 0;
  // Commits; a transaction that the database rolled back answers
  // kTransactionRolledBack and commits nothing.
  virtual int Commit() = 0;
  virtual int Rollback() = 0;
  // Opens a cursor on this session (nullptr when not logged on).
  virtual int OpenCursor(std::unique_ptr<Cursor>* cursor) = 0;
  // The text of a return code: the database's own message when the last
  // failure answered that code, a fixed text otherwise.
  virtual std::string ErrorText(int rc) const = 0;
  // Whether the database can be read but not written (a database file its
  // user may not write): statements that write are refused.
  virtual bool ReadOnly() const { return false; }

 protected:
  Session() = default;
};

class Driver {
 public:
  virtual ~Driver() = default;
  virtual const char* Name() const = 0;
  virtual std::unique_ptr<Session> NewSession() = 0;
};

// The driver new connections use: SQLite unless another was set.
Driver& CurrentDriver();
// Sets the driver for new connections (nullptr restores SQLite); returns
// the previous one.
Driver* SetCurrentDriver(Driver* driver);
Driver& SqliteDriver();
// The driver a log-on to the connect string uses: the one set with
// SetCurrentDriver when one was set; otherwise PostgreSQL when the string
// names a server (see postgres_driver.h), SQLite when it names a file.
Driver& DriverFor(const char* connect);

// 7-byte dates: century + 100, year in century + 100, month, day,
// hour + 1, minute + 1, second + 1.
struct DateFields {
  int year, month, day, hour, minute, second;
};
bool DateFromBytes(const unsigned char bytes[7], DateFields* out);
void DateToBytes(const DateFields& fields, unsigned char bytes[7]);
// Stored form "YYYY-MM-DD HH:MM:SS" (a date alone reads as midnight).
std::string DateToText(const DateFields& fields);
bool DateFromText(const std::string& text, DateFields* out);
// A valid calendar date and time of day.
bool DateValid(const DateFields& fields);

// Fixed text of a return code ("" when it has none).
const char* CodeText(int rc);

}  // namespace oci
