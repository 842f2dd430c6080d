#include "DatabaseConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "SQLStatement.h"
#include "files/fullfs.h"
#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::DbTest;
using sqltest::g_boxes;
using sqltest::g_checks;
using sqltest::g_debug;

namespace {

// Remembers what each log-on was given, then logs on to the real driver.
struct LogOnArgs {
  std::string user, password, connect;
};
std::vector<LogOnArgs> g_logOns;

class SpySession : public oci::ForwardingSession {
 public:
  using ForwardingSession::ForwardingSession;
  int LogOn(const char* user, const char* password, const char* connect) override {
    g_logOns.push_back({user, password, connect});
    return ForwardingSession::LogOn(user, password, connect);
  }
};

class SpyDriver : public oci::Driver {
 public:
  const char* Name() const override { return "spy"; }
  std::unique_ptr<oci::Session> NewSession() override {
    return std::make_unique<SpySession>(oci::SqliteDriver().NewSession());
  }
};

class ConnectionTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    g_logOns.clear();
    for (const char* v : {"OracleHost", "DatabaseName", "HGODEVSITE"}) unsetenv(v);
    DatabaseConnection::SetDevelopmentDefaults("", "");
  }
  void TearDown() override {
    for (const char* v : {"OracleHost", "DatabaseName", "HGODEVSITE"}) unsetenv(v);
    DatabaseConnection::SetDevelopmentDefaults("", "");
    DbTest::TearDown();
  }
};

// Copies the database file at path into memory, for the rest of the
// process: SQLite's in-memory files are made the default, and a database
// opened by the same name afterwards (a connection, Value()) is the copy.
// For a process whose files refuse every byte.
bool KeepDatabaseInMemory(const std::string& path) {
  sqlite3_vfs* memory = sqlite3_vfs_find("memdb");
  if (memory == nullptr || sqlite3_vfs_register(memory, 1) != SQLITE_OK) return false;
  // A name that starts with "/" is one database for every connection of
  // the process, as long as one of them is open: the copy's stays open.
  sqlite3* copy = nullptr;
  sqlite3* file = nullptr;
  if (sqlite3_open_v2(path.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK ||
      sqlite3_open_v2(path.c_str(), &file, SQLITE_OPEN_READONLY, "unix") != SQLITE_OK) {
    sqlite3_close(file);
    return false;
  }
  sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file, "main");
  const bool copied = backup != nullptr && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
  const bool finished = sqlite3_backup_finish(backup) == SQLITE_OK;
  sqlite3_close(file);
  return copied && finished;
}

TEST_F(ConnectionTest, DefaultConnectionOrders) {
  ASSERT_EQ(nullptr, DatabaseConnection::GetDefault());
  auto a = std::make_unique<DatabaseConnection>(1);
  auto b = std::make_unique<DatabaseConnection>(1);
  EXPECT_EQ(b.get(), DatabaseConnection::GetDefault());
  a.reset();
  EXPECT_EQ(b.get(), DatabaseConnection::GetDefault()) << "destroying A leaves B";
  a = std::make_unique<DatabaseConnection>(1);
  EXPECT_EQ(a.get(), DatabaseConnection::GetDefault());
  a.reset();
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault()) << "no earlier default comes back";
  DatabaseConnection c(0);
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault());
  EXPECT_EQ(0, c.IsConnected());
  EXPECT_EQ(0, c.GetAutoCommit());
  EXPECT_EQ("", c.GetUserName());
}

TEST_F(ConnectionTest, ConnectSetsTheSessionUpInOrder) {
  oci::RecordingDriver recording(oci::SqliteDriver());
  oci::SetCurrentDriver(&recording);
  DatabaseConnection c(1);
  testing::internal::CaptureStdout();
  c.Connect("planner", "Secret", db_.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("Connecting to " + db_ + " as user planner..Connected\n", out);
  EXPECT_EQ(1, c.IsConnected());
  EXPECT_EQ("planner", c.GetUserName());
  EXPECT_EQ(0, c.GetAutoCommit());
  const std::vector<std::string> expected = {
      "ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,'",
      "ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY HH24:MI:SS'",
      "ALTER SESSION SET NLS_SORT=BINARY"};
  EXPECT_EQ(expected, recording.Parsed());
  EXPECT_TRUE(g_checks.empty());
  EXPECT_EQ(std::string::npos, g_debug.find("Secret"));

  // Autocommit off: a write is undone by a rollback.
  SQLInsert insert(&c);
  insert.From() << "M_MO";
  insert.AssignInt("MOID", 1);
  insert.Execute();
  EXPECT_EQ(1, c.Rollback());
  EXPECT_EQ("0", Value("SELECT count(*) FROM M_MO"));
}

TEST_F(ConnectionTest, FailedLogOnThrowsAndCanBeRetried) {
  DatabaseConnection c(1);
  std::string missing = (dir_ / "missing.db").string();
  testing::internal::CaptureStdout();
  try {
    c.Connect("planner", "Secret", missing.c_str());
    ADD_FAILURE() << "no exception";
  } catch (const SQLException& e) {
    EXPECT_EQ("Unable to log on to the database", e.GetFullText());
    EXPECT_EQ(0, e.GetVendorCode());
    EXPECT_EQ("", e.GetStatementText());
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("Connecting to " + missing + " as user planner..Log-on failed\n", out);
  EXPECT_EQ(0, c.IsConnected());
  EXPECT_NE(std::string::npos, g_debug.find("missing.db")) << "the driver's reason is kept";
  EXPECT_EQ(std::string::npos, g_debug.find("Secret"));
  EXPECT_THROW(SQLStatement s(&c), SQLException) << "no cursor without a session";

  testing::internal::CaptureStdout();
  c.Connect("planner", "Secret", db_.c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, c.IsConnected());
}

TEST_F(ConnectionTest, FailingSessionSettingThrowsWhileLoggedOn) {
  oci::RecordingDriver recording(oci::SqliteDriver());
  oci::SetCurrentDriver(&recording);
  DatabaseConnection c(1);
  recording.Fail(oci::RecordingDriver::Op::Execute, oci::kInvalidSql);
  testing::internal::CaptureStdout();
  try {
    c.Connect("planner", "", db_.c_str());
    ADD_FAILURE() << "no exception";
  } catch (const SQLException& e) {
    EXPECT_EQ(oci::kInvalidSql, e.GetVendorCode());
    EXPECT_EQ("ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,'", e.GetStatementText());
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, c.IsConnected());
}

TEST_F(ConnectionTest, CommandWords) {
  struct Case {
    std::vector<std::string> words;
    const char* user;
    const char* password;
    const char* host;
  };
  const std::string db = db_;
  const Case cases[] = {
      {{"/user:Planner", "/psw:TiGeR", "/dsn:" + db}, "Planner", "TiGeR", db.c_str()},
      {{"/USER:Planner", "/PSW:TiGeR", "/Dsn:" + db}, "Planner", "TiGeR", db.c_str()},
      {{"/user:scott/psw:Tiger/dsn:" + db}, "scott", "Tiger", db.c_str()},
      {{"/dsn:" + db, "/user:a", "/user:b"}, "b", "", db.c_str()},
      {{"-x", "/dsn:" + db, "/user:a/user:b"}, "a", "", db.c_str()},
  };
  for (const Case& c : cases) {
    SpyDriver spy;
    oci::SetCurrentDriver(&spy);
    g_logOns.clear();
    std::vector<std::string> words = {"skedra"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    DatabaseConnection connection(1);
    testing::internal::CaptureStdout();
    connection.Connect(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(1u, g_logOns.size()) << words[1];
    EXPECT_EQ(c.user, g_logOns[0].user) << words[1];
    EXPECT_EQ(c.password, g_logOns[0].password) << words[1];
    EXPECT_EQ(c.host, g_logOns[0].connect) << words[1];
  }
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ConnectionTest, DefaultsFromTheEnvironmentAndNoBuiltInPassword) {
  SpyDriver spy;
  oci::SetCurrentDriver(&spy);
  DatabaseConnection::SetDevelopmentDefaults(db_.c_str(), "devuser");
  EXPECT_EQ("", DatabaseConnection::DefaultHost());
  EXPECT_EQ("", DatabaseConnection::DefaultAccount());
  setenv("HGODEVSITE", "1", 1);
  EXPECT_EQ(db_, DatabaseConnection::DefaultHost().Str());
  EXPECT_EQ("devuser", DatabaseConnection::DefaultAccount());
  setenv("DatabaseName", "planner", 1);
  EXPECT_EQ("planner", DatabaseConnection::DefaultAccount());

  DatabaseConnection c(1);
  testing::internal::CaptureStdout();
  c.ConnectFromEnvironment();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(1u, g_logOns.size());
  EXPECT_EQ("planner", g_logOns[0].user);
  EXPECT_EQ("", g_logOns[0].password) << "the account name is no password";
  EXPECT_EQ(db_, g_logOns[0].connect);

  // Without user and host the log-on is tried and the check reports it.
  unsetenv("HGODEVSITE");
  unsetenv("DatabaseName");
  char prog[] = "skedra";
  char* argv[] = {prog};
  DatabaseConnection d(1);
  testing::internal::CaptureStdout();
  EXPECT_THROW(d.Connect(1, argv), SQLException);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(1u, g_checks.size());
  EXPECT_EQ("postcondition=> user.Length() > 0 && host.Length() > 0", g_checks[0]);
}

TEST_F(ConnectionTest, CommitAndRollback) {
  oci::RecordingDriver recording(oci::SqliteDriver());
  oci::SetCurrentDriver(&recording);
  auto c = Connected();
  c->SetAutoCommit(1);
  recording.Fail(oci::RecordingDriver::Op::Commit, oci::kTransactionRolledBack);
  EXPECT_EQ(1, c->Commit()) << "autocommit on: nothing to commit";
  EXPECT_EQ(1, c->Rollback());
  c->SetAutoCommit(0);
  EXPECT_EQ(0, c->Commit()) << "a commit that failed";
  EXPECT_EQ(1, c->Commit());
  recording.Fail(oci::RecordingDriver::Op::Rollback, oci::kNotLoggedOn);
  EXPECT_EQ(0, c->Rollback());
  EXPECT_EQ(1, c->Rollback());
}

// The trace file is process-wide and stays open once opened: the lines are
// written and checked in a process of their own.
std::string TraceOfTransactionsAndStatements(const std::filesystem::path& dir, DatabaseConnection* c) {
  c->SetAutoCommit(1);
  c->Commit();
  c->Rollback();
  c->SetAutoCommit(0);
  c->Commit();
  c->Rollback();
  SQLStatement s(c);
  s << "DELETE FROM M_MO";
  s.Execute();
  std::ifstream in(dir / "SqlLayerDBG.txt");
  std::string all, line;
  while (std::getline(in, line)) {
    for (const char* label : {"EXECUTE: ", "TRANSAC: ", "ELAPSED TIME OF ", "ELAPSED TIME: "}) {
      size_t p = line.find(label);
      if (p != std::string::npos) {
        line = line.substr(p);
        break;
      }
    }
    // Timings vary: the statements' lines come only when they took a
    // millisecond or more, the commit's always (in its form only).
    if (line.rfind("ELAPSED TIME: ", 0) == 0) continue;
    size_t secs = line.find("COMMIT: ");
    if (secs != std::string::npos && line.find(" Secs") != std::string::npos)
      line = line.substr(0, secs) + "COMMIT: <n> Secs";
    all += line + "\n";
  }
  return all;
}

TEST_F(ConnectionTest, TraceLinesOfTransactionsAndStatements) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::filesystem::current_path(dir_);
        setenv("SQLLIBDBG", "1", 1);
        auto c = Connected();
        std::string got = TraceOfTransactionsAndStatements(dir_, c.get());
        c.reset();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(dir_);
        const std::string expected =
            "EXECUTE: ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,'\n"
            "EXECUTE: ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY HH24:MI:SS'\n"
            "EXECUTE: ALTER SESSION SET NLS_SORT=BINARY\n"
            "TRANSAC: ** COMMIT TRANSACTION **\n"
            "ELAPSED TIME OF COMMIT: <n> Secs\n"
            "TRANSAC: ** ROLLBACK TRANSACTION **\n"
            "EXECUTE: DELETE FROM M_MO\n";
        if (got != expected) {
          std::fprintf(stderr, "trace:\n%s", got.c_str());
          std::exit(1);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The SQL trace file may be a named pipe, a device or a folder: the log-on
// and the statements go on without a trace, and the program says once why
// there is none. The child has a time limit: a log-on that waits on the
// trace file is ended by the alarm, and the case fails.
TEST_F(ConnectionTest, TraceFileThatIsNoRegularFileIsSaidOnceAndTheWorkGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* kind;
    int (*make)(const char* path);
    const char* words;
  } kinds[] = {
      {"named pipe", [](const char* path) { return mkfifo(path, 0600); }, "it is a named pipe"},
      {"device", [](const char* path) { return symlink("/dev/zero", path); }, "it is a device"},
      {"folder", [](const char* path) { return mkdir(path, 0700); }, "it is a folder"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    // A death-test child runs the test again in a directory of its own.
    const std::filesystem::path logs = dir_ / "logs";
    std::filesystem::remove_all(logs);
    std::filesystem::create_directories(logs);
    ASSERT_EQ(0, kind.make((logs / "SqlLayerDBG.txt").c_str()));
    EXPECT_EXIT(
        {
          alarm(30);  // far above the few milliseconds the work takes
          SQLSetTraceFolder(logs.c_str());
          setenv("SQLLIBDBG", "1", 1);
          auto c = Connected();
          SQLStatement s(c.get());
          s << "INSERT INTO M_MO (MOID, Code) VALUES (1, 'MO-1')";
          s.Execute();
          c->Commit();
          const bool untraced = SQLTraceOn() == 0;
          c.reset();
          const std::string code = Value("SELECT Code FROM M_MO WHERE MOID = 1");
          std::filesystem::remove_all(dir_);
          std::exit(untraced && code == "MO-1" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        std::string("^The SQL trace file [^\n]*/SqlLayerDBG\\.txt cannot be opened \\(") +
            kind.words + "\\); the program goes on without it\\.\n$");
  }
}

// On a full file system, or under a file size limit, the SQL trace file
// takes its name but refuses every line. The first line says so once, with
// the system's reason; the statements, the commit and the later trace lines
// go on without a word. Under the limit every file refuses bytes, the
// database's too: the child then keeps the database in memory.
TEST_F(ConnectionTest, TraceFileThatCannotBeWrittenIsSaidOnceAndTheWorkGoesOn) {
  const std::filesystem::path logs = dir_ / "logs";
  std::filesystem::create_directories(logs);
  const std::filesystem::path fresh = dir_ / "fresh.db";
  std::filesystem::copy_file(db_, fresh);  // each way starts from it
  for (const files_testing::FullFolder& full : files_testing::FullFolderWays(logs)) {
    SCOPED_TRACE(full.name);
    std::filesystem::copy_file(fresh, db_, std::filesystem::copy_options::overwrite_existing);
    const files_testing::ChildEnd end = files_testing::RunInChild(30, [&] {
      if (full.everyFile && !KeepDatabaseInMemory(db_)) return 4;
      if (!full.make(logs).empty()) return 2;
      SQLSetTraceFolder(logs.c_str());
      setenv("SQLLIBDBG", "1", 1);
      auto c = Connected();
      for (int id = 1; id <= 3; ++id) {
        SQLStatement s(c.get());
        const std::string n = std::to_string(id);
        s << ("INSERT INTO M_MO (MOID, Code) VALUES (" + n + ", 'MO-" + n + "')").c_str();
        s.Execute();
      }
      c->Commit();
      c.reset();
      return Value("SELECT COUNT(*) FROM M_MO") == "3" ? 0 : 1;
    });
    EXPECT_TRUE(end.exited(0)) << end.status << "\n" << end.err;
    EXPECT_EQ(end.err, "The SQL trace file " + (logs / "SqlLayerDBG.txt").string() +
                           " cannot be written (" + full.reason() +
                           "); the program goes on without it.\n");
  }
}

TEST_F(ConnectionTest, NextIdsFromTheTablesSequence) {
  oci::RecordingDriver recording(oci::SqliteDriver());
  oci::SetCurrentDriver(&recording);
  auto c = Connected();
  recording.ClearParsed();
  SQLId id;
  EXPECT_EQ(1u, c->GetNextId(id, "M_UserMOStepMove").GetValue());
  EXPECT_EQ(100u, c->GetNextId(id, "M_Item").GetValue());
  EXPECT_EQ(1u, c->GetNextId(id, "MX").GetValue()) << "a two-character name: \"_S\"";
  const std::vector<std::string> expected = {"SELECT UserMOStepMove_S.NEXTVAL FROM DUAL",
                                             "SELECT Item_S.NEXTVAL FROM DUAL",
                                             "SELECT _S.NEXTVAL FROM DUAL"};
  EXPECT_EQ(expected, recording.Parsed());

  // A select given again is parsed once and only executed after that.
  recording.ClearParsed();
  SQLSelect select(c.get());
  for (HRId expect : {101u, 102u, 103u})
    EXPECT_EQ(expect, c->GetNextId(id, "M_Item", &select).GetValue());
  EXPECT_EQ(1u, recording.Parsed().size());
  EXPECT_TRUE(g_checks.empty());

  // A missing sequence: the execution's failure is shown, the fetch throws.
  EXPECT_THROW(c->GetNextId(id, "M_Nothing"), SQLException);
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("Nothing_S"));
}

TEST_F(ConnectionTest, DestructorsNeverThrowAndReportFailures) {
  oci::RecordingDriver recording(oci::SqliteDriver());
  oci::SetCurrentDriver(&recording);
  {
    auto c = Connected();
    SQLSelect s(c.get());
    recording.Fail(oci::RecordingDriver::Op::Close, oci::kInvalidCursor);
    recording.Fail(oci::RecordingDriver::Op::LogOff, oci::kNotLoggedOn);
    s.AddColumn("1");
    s.Execute();
  }  // the select closes its cursor, then the connection logs off: both fail
  EXPECT_NE(std::string::npos, g_debug.find("injected failure 1001")) << g_debug;
  EXPECT_NE(std::string::npos, g_debug.find("Unable to log off")) << g_debug;
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ConnectionTest, StatementsRunOnTheirOwnConnection) {
  auto a = Connected(1);
  auto b = Connected(1);
  EXPECT_EQ(b.get(), DatabaseConnection::GetDefault());
  SQLInsert onA(a.get());
  SQLSelect onDefault;
  EXPECT_EQ(a.get(), onA.GetDatabaseConnectionP());
  EXPECT_EQ(b.get(), onDefault.GetDatabaseConnectionP());

  // B goes: its statement is closed and refuses every later use, and A's
  // statements keep their cursors although no default is left.
  b.reset();
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault());
  EXPECT_THROW(onDefault.GetDatabaseConnectionP(), SQLException);
  onDefault.AddColumn("1");
  EXPECT_THROW(onDefault.Execute(), SQLException);
  onA.From() << "M_MO";
  onA.AssignInt("MOID", 7);
  onA.Execute();
  EXPECT_EQ(1, a->Commit());
  EXPECT_EQ("7", Value("SELECT MOID FROM M_MO"));

  // A statement that outlives its connection closes nothing more.
  auto late = std::make_unique<SQLSelect>(a.get());
  a.reset();
  late.reset();
  EXPECT_NE(std::string::npos, g_debug.find("Static SQLStatement not destroyed.\n"));

  // No connection at all: an exception, never a null pointer.
  EXPECT_THROW(SQLSelect none, SQLException);
  ASSERT_FALSE(g_checks.empty());
  EXPECT_EQ("precondition=> databaseConnectionP != 0", g_checks.back());
}

}  // namespace
