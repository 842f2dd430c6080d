/*
 * Implements the shared test fixtures. DbTest creates a fresh SQLite file in a temporary
 * directory, loads the schema, and routes library messages, contract checks, debugger output and
 * message boxes into globals that tests inspect. TearDown undoes each hook. Sql and Value open
 * their own short-lived handles on the file, apart from the library's connection. ConnectedTest
 * adds a TZ override, a BeforeConnect hook and a recording driver, which is installed before the
 * connection is made.
 */
#include "sqltest.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <time.h>

#include <cstdarg>
#include <cstdio>

#include "hvlib.h"
#include "win/winshim.h"

namespace sqltest {

std::vector<std::string> g_checks;
std::string g_debug;
std::vector<std::string> g_boxes;

namespace {

// The formatted text is cut off at 4096 bytes by vsnprintf.
void RecordCheck(const char* format, ...) {
  char buf[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  g_checks.push_back(buf);
}

void RecordDebug(const char* piece) { g_debug += piece; }

// Every box the library shows is recorded and answered as if OK were pressed.
int AnswerOk(const char* text, const char*, unsigned) {
  g_boxes.push_back(text);
  return IDOK;
}

const char* const kSchema[] = {
    "CREATE TABLE skedra_sequences (name TEXT PRIMARY KEY COLLATE NOCASE, "
    "last_value INTEGER NOT NULL)",
    "INSERT INTO skedra_sequences VALUES ('Item_S', 99), ('UserMOStepMove_S', 0), ('_S', 0)",
    "CREATE TABLE M_Item (ItemID INTEGER PRIMARY KEY, Code TEXT, Qty INTEGER, Amount REAL, "
    "Due DATE, Note TEXT, Uns INTEGER)",
    "CREATE TABLE M_UserMOStepMove (MoveID INTEGER PRIMARY KEY, MOStepID INTEGER NOT NULL, "
    "NewDate DATE, FromID INTEGER, ToID INTEGER)",
    "CREATE TABLE M_Long (ID INTEGER, Body TEXT)",
    "CREATE TABLE M_MO (MOID INTEGER PRIMARY KEY, Code TEXT)",
    "CREATE TABLE M_MOStep (MOStepID INTEGER PRIMARY KEY, MOID INTEGER, Name TEXT)",
    "CREATE TABLE M_UserParam (paramNumber INTEGER NOT NULL PRIMARY KEY, "
    "ParamValue VARCHAR(249))",
    "CREATE TABLE M_SysParam (paramNumber INTEGER NOT NULL PRIMARY KEY, "
    "ParamValue VARCHAR(249))",
    "CREATE TABLE M_InterParam (paramNumber INTEGER NOT NULL PRIMARY KEY, "
    "ParamValue VARCHAR(249))",
};

}  // namespace

// An unknown number yields an empty text but still reports success.
bool MapSource::Fetch(long number, std::string* text) {
  auto it = texts.find(number);
  *text = it == texts.end() ? "" : it->second;
  return true;
}

void DbTest::SetUp() {
  char tmpl[] = "/tmp/skedra-sql-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so tmpl then names the new directory.
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  dir_ = tmpl;
  db_ = (dir_ / "test.db").string();
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(db_.c_str(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr));
  for (const char* sql : kSchema)
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql, nullptr, nullptr, nullptr)) << sql;
  // The set-up handle is closed before any library connection opens the file.
  sqlite3_close(db);

  source_.texts = {{226001, "Connected."},
                   {226002, "Connecting to %s as user %s..."},
                   {226003, "Log-on failed."},
                   {226007, "Unable to log on to the database"},
                   {226009, "Unable to log off"},
                   {226010, "Database Error"}};
  // The previous source is kept so TearDown can restore it.
  oldSource_ = SetSQLMessageSource(&source_);
  g_checks.clear();
  g_debug.clear();
  g_boxes.clear();
  // Fatal and error hooks share one recorder, so g_checks shows both kinds in order.
  hvsetfat(RecordCheck);
  hvseterr(RecordCheck);
  SetSQLDebugReceiver(RecordDebug);
  winSetBoxAnswerer(AnswerOk);
}

void DbTest::TearDown() {
  SetSQLMessageSource(oldSource_);
  hvsetfat(nullptr);
  hvseterr(nullptr);
  SetSQLDebugReceiver(nullptr);
  winSetBoxAnswerer(nullptr);
  // Clears any driver ConnectedTest installed, so later tests start without it.
  oci::SetCurrentDriver(nullptr);
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  std::filesystem::remove_all(dir_, ec);
}

void DbTest::Sql(const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // Waits up to 3000 ms for locks held by the library's own connection instead of failing at once.
  sqlite3_busy_timeout(db, 3000);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  EXPECT_EQ(SQLITE_OK, rc) << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

std::string DbTest::Value(const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_busy_timeout(db, 3000);
  sqlite3_stmt* st = nullptr;
  // "NULL" is returned for no row, a null value or a failed query. The check below fails only when
  // preparing fails, because st is then still null.
  std::string result = "NULL";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
    result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  else
    EXPECT_NE(nullptr, st) << sql << ": " << sqlite3_errmsg(db);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

std::unique_ptr<DatabaseConnection> DbTest::Connected(int makeDefault) {
  auto connection = std::make_unique<DatabaseConnection>(makeDefault);
  // Stdout is captured so connection messages do not clutter the test output.
  testing::internal::CaptureStdout();
  connection->Connect("planner", "", db_.c_str());
  testing::internal::GetCapturedStdout();
  return connection;
}

void ConnectedTest::SetUp() {
  DbTest::SetUp();
  if (timeZone_ != nullptr) {
    setenv("TZ", timeZone_, 1);
    tzset();
  }
  BeforeConnect();
  // The recording driver must be current before Connected runs, and ClearParsed then drops the
  // log-on statements, so LastParsed sees only the test's own.
  oci::SetCurrentDriver(&recording_);
  c_ = Connected();
  recording_.ClearParsed();
}

void ConnectedTest::TearDown() {
  // The connection is released before TZ is restored.
  c_.reset();
  if (timeZone_ != nullptr) {
    unsetenv("TZ");
    tzset();
  }
  DbTest::TearDown();
}

const std::string& ConnectedTest::LastParsed() {
  // A static empty string keeps the returned reference valid when nothing was parsed.
  static const std::string none;
  return recording_.Parsed().empty() ? none : recording_.Parsed().back();
}

// The format reads the day first, so "05/03/1997" is 5 March.
SQLDate Date(const char* text) { return SQLDate(hvStringToMoment(text, "%d/%m/%Y %H:%M:%S")); }

}  // namespace sqltest
