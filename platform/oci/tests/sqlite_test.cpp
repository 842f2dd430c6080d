// What only the SQLite driver does: its connect string is a file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "files/within.h"
#include "oci/sqlite_driver.h"

using namespace oci;

namespace {

class SqliteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/skedra-sqlite-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(SqliteFile, MissingCorruptOrOddFilesFailTheLogOnAndNothingIsCreated) {
  std::string missing = dir_ + "/missing.db", garbage = dir_ + "/garbage.db";
  std::ofstream(garbage) << std::string(4096, 'z');
  struct Case {
    std::string connect;
    int rc;
    const char* words;
  };
  const Case cases[] = {
      {missing, kDatabaseNotFound, "not found"},
      {"", kDatabaseNotFound, "no database file"},
      {dir_, kDatabaseNotFound, "not a database file"},
      {dir_, kDatabaseNotFound, "it is a folder"},
      {garbage, kDatabaseCorrupt, "not a usable database file"},
      // A pipe or a device is said, and never waited on nor read.
      {dir_ + "/pipe.db", kDatabaseNotFound, "it is a named pipe"},
      {"/dev/zero", kDatabaseNotFound, "it is a device"},
      {"/dev/null", kDatabaseNotFound, "it is a device"},
      {dir_ + "/loop.db", kDatabaseNotFound, std::strerror(ELOOP)},
  };
  ASSERT_EQ(0, mkfifo((dir_ + "/pipe.db").c_str(), 0600));
  std::filesystem::create_symlink("loop.db", dir_ + "/loop.db");
  for (const Case& c : cases) {
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&c] {
      auto s = SqliteDriver().NewSession();
      int rc = s->LogOn("user", "secret-password", c.connect.c_str());
      std::string text = s->ErrorText(rc);
      return c.rc == rc && text.find(c.words) != std::string::npos &&
             text.find("secret-password") == std::string::npos && !s->LoggedOn();
    })) << c.connect;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(3, std::distance(std::filesystem::directory_iterator(dir_),
                             std::filesystem::directory_iterator()));
}

int Exec(Session& s, const char* sql) {
  std::unique_ptr<Cursor> c;
  int rc = s.OpenCursor(&c);
  if (rc == kOk) rc = c->Parse(sql);
  if (rc == kOk) rc = c->Execute();
  return rc;
}

// One writer at a time: the second waits a little, then is told the
// database is busy, and can try again once the first has committed.
TEST_F(SqliteFile, AWriterBlockedByAnotherSessionIsToldSoAndCanRetry) {
  std::string path = dir_ + "/db";
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE t (k INTEGER)", nullptr, nullptr, nullptr));
  sqlite3_close(db);
  auto a = SqliteDriver().NewSession(), b = SqliteDriver().NewSession();
  ASSERT_EQ(kOk, a->LogOn("", "", path.c_str()));
  ASSERT_EQ(kOk, b->LogOn("", "", path.c_str()));
  EXPECT_EQ(kOk, Exec(*a, "INSERT INTO t VALUES (1)"));
  int rc = Exec(*b, "INSERT INTO t VALUES (2)");
  EXPECT_EQ(kResourceBusy, rc);
  EXPECT_NE(std::string::npos, b->ErrorText(rc).find("locked")) << b->ErrorText(rc);
  EXPECT_EQ(kOk, a->Commit());
  EXPECT_EQ(kOk, Exec(*b, "INSERT INTO t VALUES (2)"));
  EXPECT_EQ(kOk, b->Commit());

  // A lock without waiting answers without the driver's wait for a busy
  // database (3 s, which a waiting lock spends whole before it gives up),
  // and lasts until the commit. The bound is that wait, not a guess at how
  // fast the machine is.
  EXPECT_EQ(kOk, Exec(*a, "lock table t in exclusive mode nowait"));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(kResourceBusy, Exec(*b, "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
  EXPECT_EQ(kNoSuchTable, Exec(*a, "lock table missing in exclusive mode nowait"));
  EXPECT_EQ(kOk, a->Rollback());
  EXPECT_EQ(kOk, Exec(*b, "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"));
  EXPECT_EQ(kOk, b->Commit());
}

// Makes a database file holding one table t with the given values.
void MakeFile(const std::string& path, const std::string& values) {
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
  std::string sql = "CREATE TABLE t (k INTEGER); INSERT INTO t VALUES " + values;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

// The sum of t's values read through the session; -1 when the read fails.
int Sum(Session& s, int* rc = nullptr) {
  std::unique_ptr<Cursor> c;
  int32_t sum = 0;
  Indicator ind = 0;
  int r = s.OpenCursor(&c);
  if (r == kOk) r = c->Parse("SELECT sum(k) FROM t");
  if (r == kOk) r = c->Define(1, Buffer{&sum, 4, ExtType::Int32, &ind});
  if (r == kOk) r = c->Execute();
  if (r == kOk) r = c->Fetch(1);
  if (rc != nullptr) *rc = r;
  return r == kOk ? sum : -1;
}

// The file a session opened is replaced under the same name (a copy
// renamed over it, as a restore does): the next statement outside a
// transaction reads and writes the file now there, also one parsed before.
TEST_F(SqliteFile, AReplacedFileIsOpenedAgainOutsideATransaction) {
  const std::string path = dir_ + "/plant.db", copy = dir_ + "/copy.db";
  MakeFile(path, "(1)");
  MakeFile(copy, "(10), (20)");
  auto s = SqliteDriver().NewSession();
  ASSERT_EQ(kOk, s->LogOn("", "", path.c_str()));
  EXPECT_FALSE(s->ReadOnly());
  EXPECT_EQ(1, Sum(*s));
  std::unique_ptr<Cursor> insert;
  ASSERT_EQ(kOk, s->OpenCursor(&insert));
  ASSERT_EQ(kOk, insert->Parse("INSERT INTO t VALUES (100)"));
  ASSERT_EQ(0, rename(copy.c_str(), path.c_str()));
  EXPECT_EQ(30, Sum(*s));
  EXPECT_EQ(kOk, insert->Execute());
  EXPECT_EQ(kOk, s->Commit());
  EXPECT_EQ(130, Sum(*s));
  s.reset();
  // The write is in the file on disk.
  auto other = SqliteDriver().NewSession();
  ASSERT_EQ(kOk, other->LogOn("", "", path.c_str()));
  EXPECT_EQ(130, Sum(*other));
}

// A file named relative to the folder the program worked in is followed
// there, whatever folder it works in later.
TEST_F(SqliteFile, ARelativeNameIsFollowedWhereItWasOpened) {
  MakeFile(dir_ + "/plant.db", "(7)");
  MakeFile(dir_ + "/copy.db", "(8)");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  auto s = SqliteDriver().NewSession();
  ASSERT_EQ(kOk, s->LogOn("", "", "plant.db"));
  std::filesystem::current_path("/");
  EXPECT_EQ(7, Sum(*s));
  ASSERT_EQ(0, rename((dir_ + "/copy.db").c_str(), (dir_ + "/plant.db").c_str()));
  EXPECT_EQ(8, Sum(*s));
  ASSERT_EQ(0, unlink((dir_ + "/plant.db").c_str()));
  int rc = kOk;
  EXPECT_EQ(-1, Sum(*s, &rc));
  EXPECT_EQ("SQL-12154: the database file is gone: plant.db", s->ErrorText(rc));
  std::filesystem::current_path(before);
}

// A file that is gone is said in those words, before a statement and at
// the commit of a transaction it ended; once restored, it is used again.
TEST_F(SqliteFile, AFileThatIsGoneIsSaidSoUntilItIsBack) {
  const std::string path = dir_ + "/plant.db", keep = dir_ + "/keep.db";
  MakeFile(path, "(1)");
  auto s = SqliteDriver().NewSession();
  ASSERT_EQ(kOk, s->LogOn("", "", path.c_str()));
  ASSERT_EQ(0, link(path.c_str(), keep.c_str()));
  ASSERT_EQ(0, unlink(path.c_str()));
  int rc = kOk;
  EXPECT_EQ(-1, Sum(*s, &rc));
  EXPECT_EQ(kDatabaseNotFound, rc);
  EXPECT_EQ("SQL-12154: the database file is gone: " + path, s->ErrorText(rc));
  EXPECT_EQ(kDatabaseNotFound, Exec(*s, "INSERT INTO t VALUES (2)"));

  // Gone while a transaction writes: the commit fails, naming the cause.
  ASSERT_EQ(0, link(keep.c_str(), path.c_str()));
  EXPECT_EQ(kOk, Exec(*s, "INSERT INTO t VALUES (2)"));
  ASSERT_EQ(0, unlink(path.c_str()));
  rc = s->Commit();
  EXPECT_EQ(kTransactionRolledBack, rc);
  EXPECT_NE(std::string::npos, s->ErrorText(rc).find("the database file is gone: " + path))
      << s->ErrorText(rc);

  // Restored: read and written again.
  ASSERT_EQ(0, link(keep.c_str(), path.c_str()));
  EXPECT_EQ(1, Sum(*s));
  EXPECT_EQ(kOk, Exec(*s, "INSERT INTO t VALUES (5)"));
  EXPECT_EQ(kOk, s->Commit());
  EXPECT_EQ(6, Sum(*s));
}

// A file its user may read but not write is opened for reading: reads
// work, a write is refused saying why, and the session says it is
// read-only. (A superuser writes every file: it is made an ordinary user
// for the log-on.)
TEST_F(SqliteFile, AFileThatCannotBeWrittenIsOpenedForReading) {
  const std::string path = dir_ + "/plant.db";
  MakeFile(path, "(1), (2)");
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  ASSERT_EQ(0, chmod(dir_.c_str(), 0755));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(0, seteuid(65534));
  }
  auto s = SqliteDriver().NewSession();
  const int logOn = s->LogOn("", "", path.c_str());
  if (root) {
    ASSERT_EQ(0, seteuid(0));
  }
  ASSERT_EQ(kOk, logOn) << s->ErrorText(logOn);
  EXPECT_TRUE(s->ReadOnly());
  EXPECT_EQ(3, Sum(*s));
  const int rc = Exec(*s, "INSERT INTO t VALUES (3)");
  EXPECT_EQ(kNoReadWrite, rc);
  EXPECT_EQ("SQL-01031: the database file can be read but not written: " + path,
            s->ErrorText(rc));
  EXPECT_EQ(3, Sum(*s));
  EXPECT_EQ(kOk, s->LogOff());
  EXPECT_FALSE(s->ReadOnly());
}

TEST_F(SqliteFile, TheCurrentDriverIsSqliteUnlessSet) {
  EXPECT_STREQ("SQLite", CurrentDriver().Name());
  struct Other : Driver {
    const char* Name() const override { return "other"; }
    std::unique_ptr<Session> NewSession() override { return nullptr; }
  } other;
  EXPECT_EQ(&SqliteDriver(), SetCurrentDriver(&other));
  EXPECT_STREQ("other", CurrentDriver().Name());
  EXPECT_EQ(&other, SetCurrentDriver(nullptr));
  EXPECT_STREQ("SQLite", CurrentDriver().Name());
}

}  // namespace
