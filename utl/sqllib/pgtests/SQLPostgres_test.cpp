// The database library on a PostgreSQL server: the log-on chosen by the
// data source, its failure, and the table utilities' server forms.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <map>

#include "DatabaseConnection.h"
#include "SQLOracle.h"
#include "SQLStatement.h"
#include "SQLUtilities.h"
#include "hvlib.h"
#include "pg_server.h"
#include "win/winshim.h"

namespace {

std::vector<std::string> g_boxes;
std::vector<std::string> g_checks;
std::string g_debug;

int AnswerOk(const char* text, const char*, unsigned) {
  g_boxes.push_back(text != nullptr ? text : "");
  return IDOK;
}
void RecordDebug(const char* piece) { g_debug += piece; }
void RecordCheck(const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  g_checks.push_back(buf);
}

class Messages : public SQLMessageSource {
 public:
  bool StartDefault(const char*) override { return true; }
  bool Fetch(long number, std::string* text) override {
    static const std::map<long, std::string> texts = {
        {226001, "Connected."},
        {226002, "Connecting to %s as user %s..."},
        {226003, "Log-on failed."},
        {226007, "Unable to log on to the database"},
        {226010, "Database Error"}};
    auto it = texts.find(number);
    *text = it == texts.end() ? "" : it->second;
    return true;
  }
};

class PostgresLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_checks.clear();
    g_debug.clear();
    old_ = SetSQLMessageSource(&messages_);
    winSetBoxAnswerer(AnswerOk);
    SetSQLDebugReceiver(RecordDebug);
    hvsetfat(RecordCheck);
    hvseterr(RecordCheck);
    connect_ = pgtest::NewDatabase();
  }
  void TearDown() override {
    SetSQLMessageSource(old_);
    winSetBoxAnswerer(nullptr);
    SetSQLDebugReceiver(nullptr);
    hvsetfat(nullptr);
    hvseterr(nullptr);
  }
  // A connection logged on to the test database; the standard output of
  // the log-on goes to *out.
  std::unique_ptr<DatabaseConnection> Connected(const char* password = pgtest::kPassword,
                                                std::string* out = nullptr,
                                                const std::string& connect = "") {
    auto c = std::make_unique<DatabaseConnection>(1);
    testing::internal::CaptureStdout();
    try {
      c->Connect(pgtest::kUser, password, (connect.empty() ? connect_ : connect).c_str());
    } catch (...) {
      std::string text = testing::internal::GetCapturedStdout();
      if (out) *out = text;
      throw;
    }
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return c;
  }
  void Sql(const std::string& sql) { ASSERT_EQ("", pgtest::Exec(connect_, sql)) << sql; }

  Messages messages_;
  SQLMessageSource* old_ = nullptr;
  std::string connect_;
};

TEST_F(PostgresLibrary, AServerDataSourceLogsOnToPostgreSql) {
  std::string out;
  const time_t before = time(nullptr);
  auto c = Connected(pgtest::kPassword, &out);
  EXPECT_EQ(1, c->IsConnected());
  EXPECT_EQ("PostgreSQL", c->GetDriverName());
  EXPECT_NE(std::string::npos, out.find("Connected")) << out;
  // The session settings took: dates are read day first, numbers with a
  // point, and the server's date is the client's local time. The server
  // takes it (rounded to the second) at the start of its transaction, some
  // time after the log-on began and before the answer came, however long
  // a busy machine makes that.
  setenv("TZ", "America/New_York", 1);
  tzset();
  SQLDate today;
  SQLDate::GetDatabaseDate(today, c.get());
  EXPECT_FALSE(today.IsNull());
  const time_t after = time(nullptr);
  auto local = [](time_t when) {
    struct tm broken {};
    localtime_r(&when, &broken);
    return hvtmmmt(&broken);
  };
  EXPECT_LE(local(before), today.GetMoment());
  EXPECT_LE(today.GetMoment(), local(after) + 1);
  unsetenv("TZ");
  tzset();
  EXPECT_TRUE(g_boxes.empty());
}

// A wrong password is the library's log-on failure: the failure message on
// the standard output, then the log-on exception; the password is nowhere.
TEST_F(PostgresLibrary, AWrongPasswordIsTheLogOnFailure) {
  const char* wrong = "Not-The-Password-99";
  std::string out;
  DatabaseConnection* seen = nullptr;
  try {
    auto c = Connected(wrong, &out);
    seen = c.get();
    ADD_FAILURE() << "logged on";
  } catch (const SQLException& e) {
    EXPECT_EQ("Unable to log on to the database", e.GetMessage());
    EXPECT_EQ(0, e.GetVendorCode());
    EXPECT_EQ("Unable to log on to the database", std::string(e.GetText()));
  }
  EXPECT_EQ(nullptr, seen);
  EXPECT_NE(std::string::npos, out.find("Log-on failed")) << out;
  EXPECT_EQ(std::string::npos, out.find(wrong)) << out;
  EXPECT_NE(std::string::npos, g_debug.find("password authentication failed")) << g_debug;
  EXPECT_EQ(std::string::npos, g_debug.find(wrong)) << g_debug;
  // The right password then logs on.
  EXPECT_EQ(1, Connected()->IsConnected());
}

// A password written into the data source itself is masked in what the
// log-on writes.
TEST_F(PostgresLibrary, APasswordInTheDataSourceIsNotShown) {
  std::string out;
  auto c = Connected("", &out, connect_ + " password=" + pgtest::kPassword);
  EXPECT_EQ(1, c->IsConnected());
  EXPECT_EQ(std::string::npos, out.find(pgtest::kPassword)) << out;
  EXPECT_NE(std::string::npos, out.find("password=*****")) << out;
}

// A data source with a password the client library cannot parse: the
// log-on fails, and no piece of the password reaches the output or the
// library's debugger output, although the client library quotes it.
TEST_F(PostgresLibrary, AnUnparsablePasswordInTheDataSourceIsNotQuoted) {
  const std::string sources[] = {
      connect_ + " password=Pw-first Pw-second",
      "postgresql://skedra:Pw%zz-third@/nothing",
  };
  const char* const pieces[] = {"Pw-first", "Pw-second", "Pw%zz-third"};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    g_debug.clear();
    std::string out;
    EXPECT_THROW(Connected("", &out, source), SQLException);
    EXPECT_FALSE(g_debug.empty());
    for (const char* piece : pieces) {
      EXPECT_EQ(std::string::npos, out.find(piece)) << out;
      EXPECT_EQ(std::string::npos, g_debug.find(piece)) << g_debug;
    }
  }
}

// Inserts a child of a missing order: 1 when the database took it (and
// committed), 0 when it refused it (rolled back).
int InsertOrphan(DatabaseConnection* c, int id) {
  SQLInsert insert(c);
  insert.From() << "M_Child";
  insert.AssignInt("ChildID", id);
  insert.AssignInt("MOID", 999);
  try {
    insert.Execute();
  } catch (const SQLException& e) {
    EXPECT_EQ(oci::kParentKeyMissing, e.GetVendorCode()) << e.GetText();
    EXPECT_EQ(1, c->Rollback());
    return 0;
  }
  EXPECT_EQ(1, c->Commit());
  return 1;
}

TEST_F(PostgresLibrary, ForeignKeysOffAndOn) {
  Sql("CREATE TABLE M_MO (MOID INTEGER PRIMARY KEY)");
  Sql("CREATE TABLE M_MOStep (MOStepID INTEGER PRIMARY KEY)");
  Sql("CREATE TABLE M_Child (ChildID INTEGER PRIMARY KEY, "
      "MOID INTEGER CONSTRAINT child_mo REFERENCES M_MO (MOID), "
      "MOStepID INTEGER CONSTRAINT child_step REFERENCES M_MOStep (MOStepID) ON DELETE CASCADE)");
  auto c = Connected();
  EXPECT_EQ(0, InsertOrphan(c.get(), 1));

  std::vector<std::string> names{"kept"};
  DisableForeignKeys("m_child", names);
  EXPECT_EQ((std::vector<std::string>{"kept", "child_mo", "child_step"}), names);
  EXPECT_EQ(1, c->Commit());
  EXPECT_EQ(1, InsertOrphan(c.get(), 1));

  // Already off: nothing to switch, nothing listed.
  std::vector<std::string> again;
  DisableForeignKeys("M_Child", again);
  EXPECT_TRUE(again.empty());

  // Switching on checks the rows there: the orphan keeps the key off, and
  // the failure is shown; the other key comes back.
  names.erase(names.begin());
  EnableForeignKeys("M_Child", names);
  EXPECT_EQ(1u, g_boxes.size());
  EXPECT_EQ(1, c->Commit());
  Sql("DELETE FROM M_Child");
  EnableForeignKeys("M_Child", {"child_mo"});
  EXPECT_EQ(1, c->Commit());
  EXPECT_EQ(0, InsertOrphan(c.get(), 3));
  // The definition came back whole (ON DELETE CASCADE included).
  EXPECT_EQ((std::vector<std::string>{"FOREIGN KEY (mostepid) REFERENCES m_mostep(mostepid) ON "
                                      "DELETE CASCADE"}),
            pgtest::Rows(connect_, "SELECT pg_get_constraintdef(oid) FROM pg_constraint "
                                   "WHERE conname = 'child_step'"));

  // All of them off and on; a key unknown here cannot be switched on.
  SetForeignKeys("M_Child", 0);
  EXPECT_EQ(1, InsertOrphan(c.get(), 4));
  Sql("DELETE FROM M_Child");
  SetForeignKeys("M_Child", 1);
  EXPECT_EQ(1, c->Commit());
  EXPECT_EQ(0, InsertOrphan(c.get(), 5));
  g_boxes.clear();
  EnableForeignKeys("M_Child", {"nothing_here"});
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("nothing_here")) << g_boxes[0];
}

// A foreign key switched off in one process is switched on in another: its
// definition is kept in the database, and only once the drop committed.
TEST_F(PostgresLibrary, AKeySwitchedOffInOneProcessIsSwitchedOnInAnother) {
  Sql("CREATE TABLE M_MO (MOID INTEGER PRIMARY KEY)");
  Sql("CREATE TABLE M_MOStep (MOStepID INTEGER PRIMARY KEY)");
  Sql("CREATE TABLE M_Child (ChildID INTEGER PRIMARY KEY, "
      "MOID INTEGER CONSTRAINT child_mo REFERENCES M_MO (MOID), "
      "MOStepID INTEGER CONSTRAINT child_step REFERENCES M_MOStep (MOStepID) ON DELETE CASCADE)");
  const std::string keys =
      "SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
      "WHERE contype = 'f' ORDER BY 1";
  const std::vector<std::string> before = pgtest::Rows(connect_, keys);
  ASSERT_EQ(2u, before.size());
  {
    // Switched off and rolled back: nothing changed, nothing kept.
    auto c = Connected();
    std::vector<std::string> names;
    DisableForeignKeys("M_Child", names, c.get());
    EXPECT_EQ(2u, names.size());
    EXPECT_EQ(1, c->Rollback());
    EXPECT_EQ(before, pgtest::Rows(connect_, keys));
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    auto c = std::make_unique<DatabaseConnection>(1);
    int rc = 1;
    try {
      c->Connect(pgtest::kUser, pgtest::kPassword, connect_.c_str());
      std::vector<std::string> names;
      DisableForeignKeys("M_Child", names, c.get());
      rc = names.size() == 2 && c->Commit() == 1 ? 0 : 2;
    } catch (...) {
      rc = 3;
    }
    c.reset();
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  EXPECT_TRUE(pgtest::Rows(connect_, keys).empty());

  auto c = Connected();
  SetForeignKeys("M_Child", 1, c.get());
  EXPECT_EQ(1, c->Commit());
  EXPECT_EQ(before, pgtest::Rows(connect_, keys));
  EXPECT_EQ((std::vector<std::string>{"0"}),
            pgtest::Rows(connect_, "SELECT count(*) FROM M_DisabledForeignKey"));
  EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

TEST_F(PostgresLibrary, LockAndTruncate) {
  Sql("CREATE TABLE M_MO (MOID INTEGER PRIMARY KEY); INSERT INTO M_MO VALUES (1), (2)");
  auto a = Connected();
  auto b = std::make_unique<DatabaseConnection>(0);
  testing::internal::CaptureStdout();
  b->Connect(pgtest::kUser, pgtest::kPassword, connect_.c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, TryLockTable("M_MO", a.get()));
  EXPECT_EQ(0, TryLockTable("M_MO", b.get()));
  EXPECT_TRUE(g_boxes.empty()) << "a lock held elsewhere shows nothing";
  EXPECT_EQ(1, a->Commit());
  EXPECT_EQ(1, TryLockTable("M_MO", b.get()));
  TruncateTable("M_MO", b.get());
  EXPECT_EQ(1, b->Commit());
  EXPECT_EQ((std::vector<std::string>{"0"}), pgtest::Rows(connect_, "SELECT count(*) FROM M_MO"));
}

}  // namespace
