// What only the PostgreSQL driver does: a server's connection string, a
// real log-on, and the server's own transaction states.
#include <gtest/gtest.h>

#include "oci/postgres_driver.h"
#include "pg_server.h"

using namespace oci;

namespace {

int Exec(Session& s, const std::string& sql) {
  std::unique_ptr<Cursor> c;
  int rc = s.OpenCursor(&c);
  if (rc == kOk) rc = c->Parse(sql.c_str());
  if (rc == kOk) rc = c->Execute();
  return rc;
}

TEST(PostgresDataSource, ServerFormsAndFilePaths) {
  struct Case {
    const char* connect;
    bool server;
  };
  const Case cases[] = {
      {"postgresql://db.example.com/plant", true},
      {"postgres://planner@db/plant?sslmode=require", true},
      {"host=db.example.com dbname=plant", true},
      {"  dbname = plant", true},
      {"service=plant", true},
      {"/var/lib/skedra/demo.db", false},
      {"demo.db", false},
      {"/tmp/a=b.db", false},
      {"data/host=x.db", false},
      {"colour=blue", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.server, IsServerDataSource(c.connect)) << c.connect;
  EXPECT_STREQ("SQLite", DriverFor("/tmp/demo.db").Name());
  EXPECT_STREQ("PostgreSQL", DriverFor("host=/tmp dbname=x").Name());
}

TEST(PostgresDataSource, PasswordsWrittenIntoItAreMaskedForDisplay) {
  struct Case {
    const char* connect;
    const char* shown;
  };
  const Case cases[] = {
      {"host=db dbname=plant", "host=db dbname=plant"},
      {"host=db password=Secret1 dbname=plant", "host=db password=***** dbname=plant"},
      {"host=db password = 'a b\\' c' dbname=plant", "host=db password = ***** dbname=plant"},
      {"postgresql://planner:Secret1@db/plant", "postgresql://planner:*****@db/plant"},
      {"postgresql://db/plant?user=p&password=Secret1&sslmode=require",
       "postgresql://db/plant?user=p&password=*****&sslmode=require"},
      {"/tmp/password=x.db", "/tmp/password=*****"},
      {"host=db password=Pw one dbname=plant", "host=db password=***** dbname=plant"},
      {"host=db password=Pw one  ", "host=db password=*****  "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, DataSourceForDisplay(c.connect)) << c.connect;
}

// A password written into the data source counts as given; left out, it
// leaves neither a piece nor its length behind.
TEST(PostgresDataSource, APasswordWrittenIntoItCountsAndCanBeLeftOut) {
  struct Case {
    const char* connect;
    bool password;
    const char* without;
  };
  const Case cases[] = {
      {"host=db dbname=plant", false, "host=db dbname=plant"},
      {"host=db password=Secret1 dbname=plant", true, "host=db password= dbname=plant"},
      {"host=db password=S dbname=plant", true, "host=db password= dbname=plant"},
      {"host=db password='a b' dbname=plant", true, "host=db password= dbname=plant"},
      {"postgresql://planner:Secret1@db/plant", true, "postgresql://planner:@db/plant"},
      {"postgresql://planner@db/plant", false, "postgresql://planner@db/plant"},
      {"postgresql://planner:@db/plant", false, "postgresql://planner:@db/plant"},
      {"postgresql://db/plant?password=Secret1&sslmode=require", true,
       "postgresql://db/plant?password=&sslmode=require"},
      {"/srv/skedra/plant.db", false, "/srv/skedra/plant.db"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.password, DataSourceHasPassword(c.connect)) << c.connect;
    EXPECT_EQ(c.without, DataSourceWithoutPasswords(c.connect)) << c.connect;
  }
}

class PostgresServer : public ::testing::Test {
 protected:
  void SetUp() override { connect_ = pgtest::NewDatabase(); }
  std::unique_ptr<Session> LogOn(const char* user, const char* password, int* rc) {
    auto s = PostgresDriver().NewSession();
    *rc = s->LogOn(user, password, connect_.c_str());
    return s;
  }
  std::string connect_;
};

// A wrong password is the log-on failure; a password holding the
// connection string's own syntax is one value, whole, and changes nothing
// else about the connection.
TEST_F(PostgresServer, TheLogOnChecksThePasswordAsOneValue) {
  const char* odd = "a b=c ' dbname=postgres host=/nowhere";
  // Roles belong to the whole server: one of this test's database's own.
  std::string role = "odd_" + connect_.substr(connect_.find("dbname=") + 7);
  ASSERT_EQ("", pgtest::Exec(connect_, "CREATE ROLE " + role +
                                           " LOGIN PASSWORD 'a b=c '' dbname=postgres "
                                           "host=/nowhere'"));
  struct Case {
    const char* user;
    const char* password;
    int rc;
  };
  const Case cases[] = {
      {pgtest::kUser, "wrong", kLogOnFailed},
      {pgtest::kUser, "", kLogOnFailed},
      {pgtest::kUser, "Pw-secret-4711 dbname=postgres", kLogOnFailed},
      {role.c_str(), "a b=c", kLogOnFailed},
      {role.c_str(), odd, kOk},
      {pgtest::kUser, pgtest::kPassword, kOk},
  };
  for (const Case& c : cases) {
    int rc = 0;
    auto s = LogOn(c.user, c.password, &rc);
    EXPECT_EQ(c.rc, rc) << c.user << " / " << c.password << ": " << s->ErrorText(rc);
    EXPECT_EQ(c.rc == kOk, s->LoggedOn());
    if (rc != kOk) {
      std::string text = s->ErrorText(rc);
      EXPECT_NE(std::string::npos, text.find("cannot log on to")) << text;
      if (*c.password) {
        EXPECT_EQ(std::string::npos, text.find(c.password)) << text;
      }
      std::unique_ptr<Cursor> cur;
      EXPECT_EQ(kNotLoggedOn, s->OpenCursor(&cur));
    } else {
      // The session is on the database the connection string names.
      std::unique_ptr<Cursor> cur;
      ASSERT_EQ(kOk, s->OpenCursor(&cur));
      char name[64] = "";
      ASSERT_EQ(kOk, cur->Parse("SELECT current_database() FROM DUAL"));
      ASSERT_EQ(kOk, cur->Define(1, {name, sizeof name, ExtType::Text}));
      ASSERT_EQ(kOk, cur->Execute());
      ASSERT_EQ(kOk, cur->Fetch(1));
      EXPECT_NE(std::string::npos, connect_.find(std::string("dbname=") + name)) << name;
    }
  }
}

TEST_F(PostgresServer, TheUriFormLogsOnToo) {
  // host=DIR port=P dbname=D  ->  postgresql:///D?host=DIR&port=P
  std::string host = connect_.substr(5, connect_.find(' ') - 5);
  std::string port = connect_.substr(connect_.find("port=") + 5);
  port = port.substr(0, port.find(' '));
  std::string db = connect_.substr(connect_.find("dbname=") + 7);
  std::string uri = "postgresql:///" + db + "?host=" + host + "&port=" + port;
  ASSERT_TRUE(IsServerDataSource(uri));
  auto s = DriverFor(uri.c_str()).NewSession();
  int rc = s->LogOn(pgtest::kUser, pgtest::kPassword, uri.c_str());
  EXPECT_EQ(kOk, rc) << s->ErrorText(rc);
}

// A transaction the server aborted (here: a statement that takes away the
// savepoint each statement runs in) ends in a failed commit: the server
// answers the COMMIT with ROLLBACK, and the driver says so.
TEST_F(PostgresServer, ACommitTheServerAnswersWithRollbackFails) {
  int rc = 0;
  auto s = LogOn(pgtest::kUser, pgtest::kPassword, &rc);
  ASSERT_EQ(kOk, rc);
  ASSERT_EQ(kOk, Exec(*s, "CREATE TABLE t (k INTEGER)"));
  ASSERT_EQ(kOk, s->Commit());
  EXPECT_EQ(kOk, Exec(*s, "INSERT INTO t VALUES (1)"));
  EXPECT_NE(kOk, Exec(*s, "RELEASE SAVEPOINT skedra_statement"));
  EXPECT_EQ(kTransactionRolledBack, Exec(*s, "INSERT INTO t VALUES (2)"));
  rc = s->Commit();
  EXPECT_EQ(kTransactionRolledBack, rc);
  EXPECT_NE(std::string::npos, s->ErrorText(rc).find("rolled back")) << s->ErrorText(rc);
  EXPECT_EQ((std::vector<std::string>{"0"}), pgtest::Rows(connect_, "SELECT count(*) FROM t"));
  // The session goes on.
  EXPECT_EQ(kOk, Exec(*s, "INSERT INTO t VALUES (3)"));
  EXPECT_EQ(kOk, s->Commit());
  EXPECT_EQ((std::vector<std::string>{"1"}), pgtest::Rows(connect_, "SELECT count(*) FROM t"));
}

// Readers begin no transaction: a reading session holds no lock that would
// keep another session from changing the tables it read.
TEST_F(PostgresServer, AQueryHoldsNoLock) {
  int rc = 0;
  auto s = LogOn(pgtest::kUser, pgtest::kPassword, &rc);
  ASSERT_EQ(kOk, rc);
  ASSERT_EQ("", pgtest::Exec(connect_, "CREATE TABLE t (k INTEGER)"));
  EXPECT_EQ(kOk, Exec(*s, "SELECT count(*) FROM t"));
  EXPECT_EQ("", pgtest::Exec(connect_, "SET lock_timeout = '2s'; DROP TABLE t"));
}

// The server waits a little for another session's lock, then the statement
// fails as busy, and the transaction goes on.
TEST_F(PostgresServer, ALockHeldElsewhereAnswersBusy) {
  int rc = 0;
  auto a = LogOn(pgtest::kUser, pgtest::kPassword, &rc);
  ASSERT_EQ(kOk, rc);
  auto b = LogOn(pgtest::kUser, pgtest::kPassword, &rc);
  ASSERT_EQ(kOk, rc);
  ASSERT_EQ(kOk, Exec(*a, "CREATE TABLE t (k INTEGER)"));
  ASSERT_EQ(kOk, a->Commit());
  EXPECT_EQ(kOk, Exec(*a, "lock table t in exclusive mode nowait"));
  EXPECT_EQ(kOk, Exec(*b, "CREATE TABLE u (k INTEGER)"));
  EXPECT_EQ(kResourceBusy, Exec(*b, "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"));
  EXPECT_EQ(kOk, Exec(*b, "INSERT INTO u VALUES (1)"));
  EXPECT_EQ(kOk, a->Commit());
  EXPECT_EQ(kOk, Exec(*b, "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"));
  EXPECT_EQ(kOk, Exec(*b, "truncate table t reuse storage"));
  EXPECT_EQ(kOk, b->Commit());
  EXPECT_EQ((std::vector<std::string>{"1"}), pgtest::Rows(connect_, "SELECT count(*) FROM u"));
}

}  // namespace
