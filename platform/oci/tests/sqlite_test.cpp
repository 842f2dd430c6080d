// What only the SQLite driver does: its connect string is a file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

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

  // A lock without waiting answers at once, and lasts until the commit.
  EXPECT_EQ(kOk, Exec(*a, "lock table t in exclusive mode nowait"));
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(kResourceBusy, Exec(*b, "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(kNoSuchTable, Exec(*a, "lock table missing in exclusive mode nowait"));
  EXPECT_EQ(kOk, a->Rollback());
  EXPECT_EQ(kOk, Exec(*b, "LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"));
  EXPECT_EQ(kOk, b->Commit());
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
