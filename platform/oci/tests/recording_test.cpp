/*
 * Wraps the SQLite driver in a RecordingDriver over a new temporary database. The test checks that
 * Fail makes the chosen operation return the given code, once unless a count is given, after which
 * the wrapped driver answers again. It checks that Parsed keeps every parsed statement in order,
 * and that a failed LogOff leaves the session logged on.
 */
#include "oci/recording_driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "driver_target.h"

using namespace oci;

TEST(RecordingDriver, RecordsStatementsAndFailsChosenOperations) {
  char tmpl[] = "/tmp/skedra-rec-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  std::string connect = SqliteTarget().makeDatabase(tmpl);
  RecordingDriver driver(SqliteDriver());
  auto s = driver.NewSession();
  driver.Fail(RecordingDriver::Op::LogOn, kLogOnFailed);
  EXPECT_EQ(kLogOnFailed, s->LogOn("u", "p", connect.c_str()));
  EXPECT_EQ("injected failure 1017", s->ErrorText(kLogOnFailed));
  ASSERT_EQ(kOk, s->LogOn("u", "p", connect.c_str()));

  std::unique_ptr<Cursor> c;
  ASSERT_EQ(kOk, s->OpenCursor(&c));
  EXPECT_EQ(kOk, c->Parse("ALTER SESSION SET NLS_SORT=BINARY"));
  EXPECT_EQ(kOk, c->Execute());
  driver.Fail(RecordingDriver::Op::Close, kInvalidCursor);
  EXPECT_EQ(kInvalidCursor, c->Close());
  EXPECT_EQ(kInvalidCursor, c->ReturnCode());
  EXPECT_EQ(kOk, c->Close()) << "one failure only";
  // The count of 2 makes two Execute calls fail with kResourceBusy, and the third reaches the
  // database.
  driver.Fail(RecordingDriver::Op::Execute, kResourceBusy, 2);
  ASSERT_EQ(kOk, s->OpenCursor(&c));
  EXPECT_EQ(kOk, c->Parse("SELECT 1 FROM DUAL"));
  EXPECT_EQ(kResourceBusy, c->Execute());
  EXPECT_EQ(kResourceBusy, c->Execute());
  EXPECT_EQ(kOk, c->Execute());
  EXPECT_EQ((std::vector<std::string>{"ALTER SESSION SET NLS_SORT=BINARY", "SELECT 1 FROM DUAL"}),
            driver.Parsed());
  driver.Fail(RecordingDriver::Op::LogOff, kInternalError);
  EXPECT_EQ(kInternalError, s->LogOff());
  EXPECT_TRUE(s->LoggedOn());
  EXPECT_EQ(kOk, s->LogOff());
  std::filesystem::remove_all(tmpl);
}
