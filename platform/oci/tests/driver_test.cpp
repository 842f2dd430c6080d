// Tests every registered driver through the client interface only.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "driver_target.h"
#include "oci/oci.h"

using namespace oci;

namespace {

// The password every session logs on with. The log-on failure test checks that it never appears in
// an error text.
constexpr const char* kPassword = "Pw-secret-4711";

// Fixture run once per DriverTarget. Every test gets a fresh scratch directory and database, plus
// the logged-on session a_. Tests open more sessions with Open to watch what a_ has or has not
// committed.
class DriverTest : public ::testing::TestWithParam<const DriverTarget*> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/skedra-oci-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    // The connect string is kept so that Open can log more sessions on to the same database.
    connect_ = GetParam()->makeDatabase(dir_);
    a_ = Open();
    ASSERT_TRUE(a_);
  }
  void TearDown() override {
    // The session is closed before its directory is removed, so no open database file is deleted
    // beneath it.
    a_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Logs a new session on to the test database. A failed log-on is recorded as a test failure with
  // its error text, and the call yields nullptr.
  std::unique_ptr<Session> Open() {
    auto s = GetParam()->driver().NewSession();
    int rc = s->LogOn("skedra", kPassword, connect_.c_str());
    EXPECT_EQ(kOk, rc) << s->ErrorText(rc);
    return rc == kOk ? std::move(s) : nullptr;
  }

  // A failure to open is recorded, but the empty pointer is still returned.
  std::unique_ptr<Cursor> Cur(Session& s) {
    std::unique_ptr<Cursor> c;
    EXPECT_EQ(kOk, s.OpenCursor(&c));
    return c;
  }

  // Parses and executes; returns the code of the first step that failed.
  int Exec(Session& s, const std::string& sql) {
    // A new cursor per call, so one statement's binds and state never reach the next. Execute runs
    // only if Parse succeeded, so the result is Parse's code or else Execute's.
    auto c = Cur(s);
    int rc = c->Parse(sql.c_str());
    if (rc == kOk) rc = c->Execute();
    return rc;
  }
  // Stops the test at the first statement that fails, then commits, so the tables and rows are
  // visible to sessions opened later.
  void Ddl(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) ASSERT_EQ(kOk, Exec(*a_, sql)) << sql;
    ASSERT_EQ(kOk, a_->Commit());
  }

  // The one integer a query answers (-1 for none, -2 for NULL).
  int QueryInt(Session& s, const std::string& sql) {
    auto c = Cur(s);
    int32_t v = -1;
    Indicator ind = 0;
    EXPECT_EQ(kOk, c->Parse(sql.c_str())) << s.ErrorText(c->ReturnCode());
    EXPECT_EQ(kOk, c->Define(1, {&v, 4, ExtType::Int32, &ind}));
    EXPECT_EQ(kOk, c->Execute()) << s.ErrorText(c->ReturnCode());
    // Only the first row's first column is read. If the first fetch already gives kNoMoreRows, v
    // keeps its -1.
    int rc = c->Fetch(1);
    if (rc == kNoMoreRows) return -1;
    EXPECT_EQ(kOk, rc) << s.ErrorText(rc);
    // A negative indicator marks NULL, which is reported as -2 without looking at v.
    return ind < 0 ? -2 : v;
  }

  std::string dir_, connect_;
  std::unique_ptr<Session> a_;
};

// A log-on with a connect string that cannot work must fail and leave the session logged off. Its
// error text must name the connect string but not the password, and the session must refuse to
// open a cursor.
TEST_P(DriverTest, LogOnFailureHasAClearTextWithoutThePassword) {
  auto s = GetParam()->driver().NewSession();
  std::string bad = GetParam()->badConnect(dir_);
  int rc = s->LogOn("skedra", kPassword, bad.c_str());
  EXPECT_NE(kOk, rc);
  EXPECT_FALSE(s->LoggedOn());
  std::string text = s->ErrorText(rc);
  EXPECT_NE(std::string::npos, text.find(bad)) << text;
  EXPECT_EQ(std::string::npos, text.find(kPassword)) << text;
  std::unique_ptr<Cursor> c;
  // The cursor pointer must stay empty when the session is not logged on.
  EXPECT_EQ(kNotLoggedOn, s->OpenCursor(&c));
  EXPECT_FALSE(c);
}

// Each failing statement is undone alone. After the duplicate key and the missing table, the
// UPDATE and the last INSERT still run in the same transaction, so the commit keeps three rows,
// one of them renamed to 'uno'.
TEST_P(DriverTest, FailedStatementUndoesOnlyItself) {
  Ddl({"CREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(10))", "INSERT INTO t VALUES (1, 'one')"});
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (2, 'two')"));
  // Key 1 was committed by Ddl, so this insert breaks the primary key.
  EXPECT_EQ(kUniqueViolated, Exec(*a_, "INSERT INTO t VALUES (1, 'again')"));
  EXPECT_EQ(kOk, Exec(*a_, "UPDATE t SET v = 'uno' WHERE k = 1"));
  EXPECT_EQ(kNoSuchTable, Exec(*a_, "DELETE FROM missing_table"));
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (3, 'three')"));
  EXPECT_EQ(kOk, a_->Commit());
  auto b = Open();
  EXPECT_EQ(3, QueryInt(*b, "SELECT count(*) FROM t"));
  EXPECT_EQ(1, QueryInt(*b, "SELECT count(*) FROM t WHERE v = 'uno'"));
}

// A trigger fails a statement after it wrote a row: the row goes with the
// statement, in a transaction and in autocommit, and the work before it
// stays.
TEST_P(DriverTest, AStatementFailedAfterWritingLeavesNoRow) {
  Ddl(GetParam()->raisingSetup());
  Ddl({"CREATE TABLE t (k INTEGER)"});
  auto b = Open();
  // Runs the same steps first inside a transaction and then in autocommit, emptying both tables
  // between the rounds.
  for (bool autocommit : {false, true}) {
    SCOPED_TRACE(autocommit ? "autocommit" : "transaction");
    ASSERT_EQ(kOk, a_->SetAutoCommit(autocommit));
    EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (1)"));
    // Row 1 is written before the trigger refuses row 2. A count of 0 below therefore shows that
    // row 1 was taken back with the failed statement.
    int rc = Exec(*a_, "INSERT INTO raise_t (x) VALUES (1), (2), (3)");
    EXPECT_NE(kOk, rc);
    EXPECT_NE(std::string::npos, a_->ErrorText(rc).find("refuses 2")) << a_->ErrorText(rc);
    // Counted on a_ itself, so rows the failed statement left uncommitted would also show.
    EXPECT_EQ(0, QueryInt(*a_, "SELECT count(*) FROM raise_t"));
    EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO raise_t (x) VALUES (5)"));
    EXPECT_EQ(kOk, a_->Commit());
    // b sees only row 5 of raise_t and the row of t inserted before the failure, so the undo did
    // not touch earlier work.
    EXPECT_EQ(1, QueryInt(*b, "SELECT count(*) FROM raise_t"));
    EXPECT_EQ(1, QueryInt(*b, "SELECT count(*) FROM t"));
    EXPECT_EQ(kOk, Exec(*a_, "DELETE FROM raise_t"));
    EXPECT_EQ(kOk, Exec(*a_, "DELETE FROM t"));
    EXPECT_EQ(kOk, a_->Commit());
  }
}

// Oracle refuses an outer join under OR (it cannot be read as a join); so
// does every driver, rather than join and change what the query means.
TEST_P(DriverTest, AnOuterJoinUnderOrIsRefused) {
  // Table b stays empty, so every row that survives the join comes from the outer join.
  Ddl({"CREATE TABLE a (k INTEGER, j INTEGER)", "CREATE TABLE b (k INTEGER)",
       "INSERT INTO a VALUES (1, 1)", "INSERT INTO a VALUES (2, 2)"});
  // The three forms are OR at the top, OR above an AND that holds the join, and an AND holding the
  // join under an OR. In each, the outer join condition ends up as one branch of an OR.
  for (const char* sql : {"SELECT a.k FROM a, b WHERE a.k = b.k(+) OR a.j = 1",
                          "SELECT a.k FROM a, b WHERE a.k = b.k(+) AND a.j = 2 OR a.j = 1",
                          "SELECT a.k FROM a, b WHERE a.j = 1 OR a.j = 2 AND a.k = b.k(+)"}) {
    int rc = Exec(*a_, sql);
    EXPECT_EQ(kOuterJoinForm, rc) << sql;
    // The error text has to name OR, so the user sees why the query was refused.
    EXPECT_NE(std::string::npos, a_->ErrorText(rc).find("OR")) << a_->ErrorText(rc);
  }
  // With the OR in parentheses, the join sits on the top-level AND and is accepted. Both rows of a
  // survive the empty b, giving 2.
  EXPECT_EQ(2, QueryInt(*a_, "SELECT count(*) FROM a, b WHERE a.k = b.k(+) AND (a.j = 1 OR a.j = 2)"));
}

// A second session b sees a_'s insert only after it is committed. A rollback discards the insert.
// In autocommit, b sees the insert at once.
TEST_P(DriverTest, WorkIsSeenByOthersOnlyAfterCommitOrInAutocommit) {
  Ddl({"CREATE TABLE t (k INTEGER)"});
  auto b = Open();
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (1)"));
  EXPECT_EQ(0, QueryInt(*b, "SELECT count(*) FROM t"));
  EXPECT_EQ(kOk, a_->Rollback());
  EXPECT_EQ(0, QueryInt(*a_, "SELECT count(*) FROM t"));
  EXPECT_EQ(kOk, a_->SetAutoCommit(true));
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (2)"));
  EXPECT_EQ(1, QueryInt(*b, "SELECT count(*) FROM t"));
  // Commit with nothing pending in autocommit must still succeed.
  EXPECT_EQ(kOk, a_->Commit());
}

// The database, not the client, ends the transaction. Row 1 goes with it, and row 2, inserted
// afterwards, must not survive either. Commit reports kTransactionRolledBack, and b sees an empty
// t.
TEST_P(DriverTest, CommitOfATransactionTheDatabaseRolledBackFails) {
  Ddl({"CREATE TABLE t (k INTEGER)"});
  Ddl(GetParam()->abortingSetup());
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (1)"));
  // The code is ignored because the SQLite trigger fails this statement now, while PostgreSQL
  // accepts it and fails the deferred check at commit.
  Exec(*a_, GetParam()->abortingStatement);  // fails now or at commit
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (2)"));
  int rc = a_->Commit();
  EXPECT_EQ(kTransactionRolledBack, rc);
  EXPECT_NE(std::string::npos, a_->ErrorText(rc).find("rolled back")) << a_->ErrorText(rc);
  auto b = Open();
  EXPECT_EQ(0, QueryInt(*b, "SELECT count(*) FROM t"));
  // The session goes on normally.
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (3)"));
  // Row 3 committed on its own shows the session has left the failed state, so b counts 1.
  EXPECT_EQ(kOk, a_->Commit());
  EXPECT_EQ(1, QueryInt(*b, "SELECT count(*) FROM t"));
}

// Walks the sequence through both sessions. a_ draws 1 and 2, then 3 after the rollback, since
// drawn values are not given back. The failed INSERT draws 4 (4 - 3 = 1 is a duplicate key), and 4
// stays consumed, so b gets 5 and a_ gets 6.
TEST_P(DriverTest, SequenceValuesAreNeverGivenTwice) {
  Ddl(GetParam()->sequenceDdl("Move_S"));
  Ddl({"CREATE TABLE t (k INTEGER PRIMARY KEY)"});
  auto b = Open();
  const char* next = "SELECT Move_S.NEXTVAL FROM DUAL";
  EXPECT_EQ(1, QueryInt(*a_, next));
  EXPECT_EQ(2, QueryInt(*a_, next));
  EXPECT_EQ(kOk, a_->Rollback());
  EXPECT_EQ(3, QueryInt(*a_, next));
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (1)"));
  EXPECT_EQ(kUniqueViolated, Exec(*a_, "INSERT INTO t VALUES (Move_S.NEXTVAL - 3)"));
  EXPECT_EQ(kOk, a_->Commit());
  EXPECT_EQ(5, QueryInt(*b, next));
  EXPECT_EQ(kOk, b->Commit());
  EXPECT_EQ(6, QueryInt(*a_, next));
  EXPECT_EQ(kOk, a_->Commit());
  // An unknown sequence name has its own error code.
  EXPECT_EQ(kNoSuchSequence, Exec(*a_, "SELECT Nothing_S.NEXTVAL FROM DUAL"));
}

// a_ draws a value and keeps its transaction open, yet b must still write and commit t meanwhile.
// After a_ rolls back, b draws 2, so the drawn 1 was neither locked against b nor returned.
TEST_P(DriverTest, DrawingASequenceValueHoldsNoLock) {
  Ddl(GetParam()->sequenceDdl("Move_S"));
  Ddl({"CREATE TABLE t (k INTEGER)"});
  auto b = Open();
  EXPECT_EQ(1, QueryInt(*a_, "SELECT Move_S.NEXTVAL FROM DUAL"));
  EXPECT_EQ(kOk, Exec(*b, "INSERT INTO t VALUES (1)"));
  EXPECT_EQ(kOk, b->Commit());
  EXPECT_EQ(kOk, a_->Rollback());
  EXPECT_EQ(2, QueryInt(*b, "SELECT Move_S.NEXTVAL FROM DUAL"));
}

// Inserts three rows through one parsed statement, changing only the bound variables between
// executions. It then reads them back, each column in the type it was written in, and w a second
// time as text.
TEST_P(DriverTest, ValuesRoundTripWithNulls) {
  Ddl({"CREATE TABLE t (k INTEGER, i INTEGER, d DOUBLE PRECISION, s VARCHAR(40), w " +
       GetParam()->dateType + ")"});
  auto ins = Cur(*a_);
  ASSERT_EQ(kOk, ins->Parse("INSERT INTO t (k, i, d, s, w) VALUES (:1, :2, :3, :4, :5)"));
  int32_t k = 0, i = 0;
  double d = 0;
  char s[40] = "";
  unsigned char w[7] = {};
  Indicator iInd = 0, dInd = 0, sInd = 0, wInd = 0;
  // k has no indicator, so it is never NULL; it orders the rows when they are read back.
  ASSERT_EQ(kOk, ins->BindByNumber(1, {&k, 4, ExtType::Int32}));
  ASSERT_EQ(kOk, ins->BindByNumber(2, {&i, 4, ExtType::Int32, &iInd}));
  ASSERT_EQ(kOk, ins->BindByNumber(3, {&d, 8, ExtType::Float64, &dInd}));
  // Bind by name is tried both with and without the leading colon.
  ASSERT_EQ(kOk, ins->BindByName(":4", {s, sizeof s, ExtType::Text, &sInd}));
  ASSERT_EQ(kOk, ins->BindByName("5", {w, 7, ExtType::Date7, &wInd}));
  // Row 1: values at their edges. Row 2: NULLs by indicator. Row 3: an empty text.
  k = 1, i = -2147483647 - 1, d = 2.5, std::strcpy(s, "it's \"x\"");
  DateToBytes({1999, 12, 31, 23, 59, 59}, w);
  ASSERT_EQ(kOk, ins->Execute()) << a_->ErrorText(ins->ReturnCode());
  EXPECT_EQ(1u, ins->RowsProcessed());
  // An indicator of -1 makes each bound value NULL, whatever its buffer holds.
  k = 2, iInd = dInd = sInd = wInd = -1;
  ASSERT_EQ(kOk, ins->Execute());
  // The indicators go back to 0 and s is emptied. 2000 is divisible by 400, so 29 February is a
  // valid date.
  k = 3, iInd = dInd = sInd = wInd = 0, s[0] = 0;
  DateToBytes({2000, 2, 29, 0, 0, 0}, w);
  ASSERT_EQ(kOk, ins->Execute());
  ASSERT_EQ(kOk, a_->Commit());

  auto sel = Cur(*a_);
  // w is fetched twice: once as the seven date bytes and once as text.
  ASSERT_EQ(kOk, sel->Parse("SELECT i, d, s, w, w FROM t ORDER BY k"));
  int32_t oi;
  double od;
  char os[40], ow[20];
  unsigned char obytes[7];
  Indicator ind[5];
  ASSERT_EQ(kOk, sel->Define(1, {&oi, 4, ExtType::Int32, &ind[0]}));
  ASSERT_EQ(kOk, sel->Define(2, {&od, 8, ExtType::Float64, &ind[1]}));
  ASSERT_EQ(kOk, sel->Define(3, {os, sizeof os, ExtType::Text, &ind[2]}));
  ASSERT_EQ(kOk, sel->Define(4, {obytes, 7, ExtType::Date7, &ind[3]}));
  ASSERT_EQ(kOk, sel->Define(5, {ow, sizeof ow, ExtType::Text, &ind[4]}));
  ASSERT_EQ(kOk, sel->Execute());
  ASSERT_EQ(kOk, sel->Fetch(1));
  EXPECT_EQ(-2147483647 - 1, oi);
  EXPECT_EQ(2.5, od);
  EXPECT_STREQ("it's \"x\"", os);
  // The seven fetched bytes must match this layout exactly, whatever the column's type is on the
  // target.
  const unsigned char expected[7] = {119, 199, 12, 31, 24, 60, 60};
  EXPECT_EQ(0, std::memcmp(expected, obytes, 7));
  // The date comes back as text with no session statements run: day, month, year, then a 24-hour
  // time.
  EXPECT_STREQ("31/12/1999 23:59:59", ow);
  for (Indicator x : ind) EXPECT_EQ(0, x);
  ASSERT_EQ(kOk, sel->Fetch(1));
  // Row 2: every column reads back NULL.
  for (Indicator x : ind) EXPECT_EQ(-1, x);
  ASSERT_EQ(kOk, sel->Fetch(1));
  EXPECT_EQ(-1, ind[2]) << "an empty text is NULL";
  DateFields f;
  // obytes now holds row 3's date, decoded here to check that the leap day survived.
  ASSERT_TRUE(DateFromBytes(obytes, &f));
  EXPECT_EQ(2000, f.year);
  EXPECT_EQ(29, f.day);
  EXPECT_EQ(kNoMoreRows, sel->Fetch(1));
  // RowsProcessed counts all three single-row fetches, not only the last one.
  EXPECT_EQ(3u, sel->RowsProcessed());
}

// Each case fetches one column into a buffer of the given type and length and expects a code.
// 3000000000 overflows an int32 (max 2147483647), the text '12' converts, and 'abc' is no number.
// A NULL is an error without an indicator but fine with one. A text buffer of length L keeps L - 1
// characters plus the terminator.
TEST_P(DriverTest, FetchConversionsAndTheirFailures) {
  Ddl({"CREATE TABLE t (k INTEGER, n BIGINT, s VARCHAR(40))",
       "INSERT INTO t VALUES (1, 3000000000, '12')", "INSERT INTO t VALUES (2, NULL, 'abc')",
       "INSERT INTO t VALUES (3, 7, '2.5')", "INSERT INTO t VALUES (4, 7, 'a long text value')"});
  struct Case {
    const char* sql;
    ExtType type;
    int length;
    bool indicator;
    int rc;
  };
  const Case cases[] = {
      {"SELECT n FROM t WHERE k = 1", ExtType::Int32, 4, true, kIntegerOverflow},
      {"SELECT s FROM t WHERE k = 1", ExtType::Int32, 4, true, kOk},
      {"SELECT s FROM t WHERE k = 2", ExtType::Int32, 4, true, kInvalidNumber},
      {"SELECT s FROM t WHERE k = 2", ExtType::Float64, 8, true, kInvalidNumber},
      {"SELECT n FROM t WHERE k = 2", ExtType::Int32, 4, false, kNullWithoutIndicator},
      {"SELECT n FROM t WHERE k = 2", ExtType::Int32, 4, true, kOk},
      {"SELECT s FROM t WHERE k = 4", ExtType::Text, 7, true, kValueTruncated},
      {"SELECT s FROM t WHERE k = 2", ExtType::Date7, 7, true, kDateFormat},
      {"SELECT n FROM t WHERE k = 1", ExtType::Text, 4, true, kValueTruncated},
  };
  for (const Case& c : cases) {
    auto cur = Cur(*a_);
    // Aligned to 8 because the Int32 and Float64 cases write their value straight into it.
    alignas(8) char buf[64] = {};
    Indicator ind = 0;
    ASSERT_EQ(kOk, cur->Parse(c.sql));
    ASSERT_EQ(kOk, cur->Define(1, {buf, c.length, c.type, c.indicator ? &ind : nullptr}));
    ASSERT_EQ(kOk, cur->Execute());
    int rc = cur->Fetch(1);
    EXPECT_EQ(c.rc, rc) << c.sql << " " << int(c.type) << ": " << a_->ErrorText(rc);
    // On truncation, 'a long text value' in 7 bytes keeps 6 characters and its indicator must
    // exceed 6 (the full length is 17). 3000000000 in 4 bytes keeps '300'.
    if (rc == kValueTruncated) {
      EXPECT_EQ(c.length - 1, int(std::strlen(buf))) << c.sql;
      EXPECT_GT(ind, c.length - 1) << "the indicator holds the full length";
    }
  }
}

// Under a locale whose decimal separator is a comma, a double must still become the text '2.5',
// and the text '0.25' must still convert to 0.25.
TEST_P(DriverTest, NumbersIgnoreTheLocale) {
  Ddl({"CREATE TABLE t (d DOUBLE PRECISION, s VARCHAR(20))",
       "INSERT INTO t VALUES (2.5, '0.25')"});
  const char* old = std::setlocale(LC_ALL, nullptr);
  // setlocale's returned string can be overwritten by the next call, so it is copied before
  // switching; C is the fallback.
  std::string keep = old ? old : "C";
  // The test needs this locale installed; without it the test stops here.
  ASSERT_NE(nullptr, std::setlocale(LC_ALL, "de_DE.UTF-8"));
  auto c = Cur(*a_);
  char text[20];
  double value = 0;
  ASSERT_EQ(kOk, c->Parse("SELECT d, s FROM t"));
  ASSERT_EQ(kOk, c->Define(1, {text, sizeof text, ExtType::Text}));
  ASSERT_EQ(kOk, c->Define(2, {&value, 8, ExtType::Float64}));
  ASSERT_EQ(kOk, c->Execute());
  EXPECT_EQ(kOk, c->Fetch(1));
  // The locale is restored before the checks, so later tests run in the original one.
  std::setlocale(LC_ALL, keep.c_str());
  EXPECT_STREQ("2.5", text);
  EXPECT_EQ(0.25, value);
}

// Inserts 25 rows in one array execution, then reads them ten at a time. With 25 rows the fetches
// give 10, 10 and a short 5 with kNoMoreRows. With 20 rows they give 10 and 10 with kOk, then an
// empty fetch with kNoMoreRows.
TEST_P(DriverTest, FetchInChunksCountsRowsCumulatively) {
  Ddl({"CREATE TABLE t (k INTEGER, s VARCHAR(8))"});
  auto ins = Cur(*a_);
  int32_t k[25];
  char s[25][8];
  Indicator sInd[25];
  for (int i = 0; i < 25; ++i) {
    k[i] = i;
    std::snprintf(s[i], sizeof s[i], "r%d", i);
    // Rows 0, 5, 10, 15 and 20 get a NULL s.
    sInd[i] = i % 5 == 0 ? -1 : 0;
  }
  ASSERT_EQ(kOk, ins->Parse("INSERT INTO t VALUES (:1, :2)"));
  ASSERT_EQ(kOk, ins->BindByName(":1", {k, 4, ExtType::Int32}));
  ASSERT_EQ(kOk, ins->BindByName(":2", {s, 8, ExtType::Text, sInd}));
  ASSERT_EQ(kOk, ins->ExecuteArray(25, 0)) << a_->ErrorText(ins->ReturnCode());
  EXPECT_EQ(25u, ins->RowsProcessed());

  for (int total : {25, 20}) {
    auto sel = Cur(*a_);
    int32_t ok[10];
    char os[10][8];
    Indicator oInd[10];
    std::string sql = "SELECT k, s FROM t WHERE k < " + std::to_string(total) + " ORDER BY k";
    ASSERT_EQ(kOk, sel->Parse(sql.c_str()));
    ASSERT_EQ(kOk, sel->Define(1, {ok, 4, ExtType::Int32}));
    ASSERT_EQ(kOk, sel->Define(2, {os, 8, ExtType::Text, oInd}));
    for (int run = 0; run < 2; ++run) {  // a second execution starts the count again
      ASSERT_EQ(kOk, sel->Execute());
      // Execute resets the count, so it is 0 before any fetch.
      EXPECT_EQ(0u, sel->RowsProcessed());
      uint32_t seen = 0;
      for (;;) {
        int rc = sel->Fetch(10);
        ASSERT_TRUE(rc == kOk || rc == kNoMoreRows) << a_->ErrorText(rc);
        // RowsProcessed is cumulative, so this chunk's rows are its growth since the last fetch.
        // Each chunk is written from index 0 of the define arrays, so the row number is seen + r.
        for (uint32_t r = 0; r < sel->RowsProcessed() - seen; ++r) {
          int row = int(seen + r);
          EXPECT_EQ(row, ok[r]);
          EXPECT_EQ(row % 5 == 0 ? -1 : 0, oInd[r]) << row;
          // Text is compared only for rows with a value; a NULL row's buffer is not checked.
          if (row % 5) {
            EXPECT_EQ("r" + std::to_string(row), os[r]);
          }
        }
        EXPECT_EQ(rc == kOk, sel->RowsProcessed() - seen == 10) << "a short chunk ends the rows";
        seen = sel->RowsProcessed();
        if (rc == kNoMoreRows) break;
      }
      EXPECT_EQ(uint32_t(total), seen);
      // Fetching past the end keeps answering kNoMoreRows and leaves the count at total.
      EXPECT_EQ(kNoMoreRows, sel->Fetch(10));
      EXPECT_EQ(uint32_t(total), sel->RowsProcessed());
    }
  }
}

// Inserts the struct array from its second entry. k = 2 and 3 go in, then k = 4 already exists and
// stops the run, so k = 5 and 6 are never tried. The count of 3 after commit (4, 2, 3) shows that
// k = 1 was skipped too.
TEST_P(DriverTest, ArrayExecutionStopsAtTheFirstFailingRow) {
  Ddl({"CREATE TABLE t (k INTEGER PRIMARY KEY, d DOUBLE PRECISION)", "INSERT INTO t VALUES (4, 0)"});
  struct Row {
    int32_t k;
    double d;
    Indicator dInd;
  } rows[6];
  // Row i has k = i + 1 and d = 1.5 * i; only k = 2 gets a NULL d.
  for (int i = 0; i < 6; ++i) rows[i] = {i + 1, i * 1.5, Indicator(i == 1 ? -1 : 0)};
  auto ins = Cur(*a_);
  ASSERT_EQ(kOk, ins->Parse("INSERT INTO t VALUES (:1, :2)"));
  // The binds point into the first struct and step by sizeof(Row), so each array row reads from
  // its own struct.
  ASSERT_EQ(kOk, ins->BindByName(":1", {&rows[0].k, 4, ExtType::Int32, nullptr, sizeof(Row)}));
  ASSERT_EQ(kOk, ins->BindByName(":2", {&rows[0].d, 8, ExtType::Float64, &rows[0].dInd,
                                       sizeof(Row), sizeof(Row)}));
  EXPECT_EQ(kUniqueViolated, ins->ExecuteArray(6, 1));  // rows 2, 3 go; 4 exists
  EXPECT_EQ(2u, ins->RowsProcessed());
  // The rows written before the failure stay and are committed.
  ASSERT_EQ(kOk, a_->Commit());
  EXPECT_EQ(3, QueryInt(*a_, "SELECT count(*) FROM t"));
  // k = 2 has a NULL d, so QueryInt answers -2. k = 3 has d = 3.0, which reads as 3.
  EXPECT_EQ(-2, QueryInt(*a_, "SELECT d FROM t WHERE k = 2"));
  EXPECT_EQ(3, QueryInt(*a_, "SELECT d FROM t WHERE k = 3"));
}

// Sends text of 0, 64000, 64001 and 128001 characters in pieces of at most 64000 and reads it back
// whole. The sizes take 1, 1, 2 and 3 pieces.
TEST_P(DriverTest, LongValuesInPieces) {
  Ddl({"CREATE TABLE t (k INTEGER, txt TEXT)"});
  for (size_t size : {size_t(0), size_t(64000), size_t(64001), size_t(128001)}) {
    std::string value(size, 'x');
    for (size_t i = 0; i < size; ++i) value[i] = char('a' + i % 26);
    auto ins = Cur(*a_);
    int32_t k = int32_t(size);
    ASSERT_EQ(kOk, ins->Parse("INSERT INTO t VALUES (:1, :2)"));
    ASSERT_EQ(kOk, ins->BindByNumber(1, {&k, 4, ExtType::Int32}));
    ASSERT_EQ(kOk, ins->BindLongInPieces(":2"));
    size_t sent = 0;
    int pieces = 0;
    int rc;
    // Execute asks for each next piece with kNextPieceDue and succeeds once the Last piece is in.
    // Even the empty value is sent as one Last piece of length 0.
    while ((rc = ins->Execute()) == kNextPieceDue) {
      Piece expected;
      ASSERT_EQ(kOk, ins->GetPieceInfo(&expected));
      EXPECT_EQ(pieces == 0 ? Piece::First : Piece::Next, expected);
      size_t n = std::min<size_t>(64000, size - sent);
      // The piece that brings the rest (at most 64000 remaining) is marked Last. Earlier pieces
      // echo the kind the driver asked for.
      Piece kind = size - sent <= 64000 ? Piece::Last : expected;
      ASSERT_EQ(kOk, ins->SetPiece(kind, value.data() + sent, n));
      sent += n;
      ++pieces;
      // Stops a driver that keeps asking for pieces from looping forever.
      ASSERT_LT(pieces, 10);
    }
    ASSERT_EQ(kOk, rc) << a_->ErrorText(rc);
    // The piece count is size / 64000, plus one for a remainder or for the empty value. So 64001
    // gives 1 + 1 = 2, 128001 gives 2 + 1 = 3, and 0 gives 0 + 1 = 1.
    EXPECT_EQ(int(size / 64000 + (size % 64000 || size == 0 ? 1 : 0)), pieces) << size;
    auto sel = Cur(*a_);
    // One byte more than the value, for the terminator.
    std::vector<char> back(size + 1, '?');
    Indicator ind = 0;
    std::string sql = "SELECT txt FROM t WHERE k = " + std::to_string(size);
    ASSERT_EQ(kOk, sel->Parse(sql.c_str()));
    ASSERT_EQ(kOk, sel->Define(1, {back.data(), int(back.size()), ExtType::Text, &ind}));
    ASSERT_EQ(kOk, sel->Execute());
    ASSERT_EQ(kOk, sel->Fetch(1));
    if (size == 0) {
      // The empty long value reads back as NULL.
      EXPECT_EQ(-1, ind);
    } else {
      EXPECT_EQ(value, std::string(back.data()));
    }
  }
}

// Each failing statement must map to its own code, with an error text longer than 12 characters.
// The test then checks bind and fetch misuse on a parsed cursor.
TEST_P(DriverTest, ErrorsMapToTheirCodes) {
  Ddl({"CREATE TABLE p (k INTEGER PRIMARY KEY)",
       "CREATE TABLE c (k INTEGER NOT NULL REFERENCES p (k))"});
  struct Case {
    const char* sql;
    int rc;
  };
  const Case cases[] = {
      {"SELECT k FROM no_table", kNoSuchTable},
      {"SELECT missing_col FROM p", kInvalidIdentifier},
      {"SELEC k FROM p", kInvalidSql},
      {"INSERT INTO c VALUES (NULL)", kNotNullViolated},
      {"INSERT INTO c VALUES (42)", kParentKeyMissing},
      {"INSERT INTO p VALUES (:1)", kNotAllBound},
      {"SELECT k FROM p, q WHERE p.k = r.k(+)", kOuterJoinForm},
  };
  for (const Case& c : cases) {
    int rc = Exec(*a_, c.sql);
    EXPECT_EQ(c.rc, rc) << c.sql << ": " << a_->ErrorText(rc);
    std::string text = a_->ErrorText(rc);
    EXPECT_GT(text.size(), 12u) << c.sql;
  }
  auto cur = Cur(*a_);
  int32_t v = 1;
  ASSERT_EQ(kOk, cur->Parse("INSERT INTO p VALUES (:1)"));
  // The statement has only :1, so :2 names no variable.
  EXPECT_EQ(kBadVariable, cur->BindByName(":2", {&v, 4, ExtType::Int32}));
  // An Int32 bound with a length of 2 instead of 4 is refused.
  EXPECT_EQ(kBadBuffer, cur->BindByNumber(1, {&v, 2, ExtType::Int32}));
  // Fetch on a cursor that was parsed but never executed is out of sequence.
  EXPECT_EQ(kFetchOutOfSequence, cur->Fetch(1));
}

// Runs the session statements every target must accept, then fetches SYSDATE as date bytes. Read
// as local time in the zone set in TZ, it has to fall between two readings of the clock.
TEST_P(DriverTest, SessionStatementsAndTheServerDate) {
  // A fixed zone, so mktime reads the fields in a known local time; tzset makes the change take
  // effect.
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  const time_t before = time(nullptr);
  for (const char* s : {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,'",
                        "ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY HH24:MI:SS'",
                        "ALTER SESSION SET NLS_SORT=BINARY"})
    EXPECT_EQ(kOk, Exec(*a_, s)) << s;
  auto c = Cur(*a_);
  unsigned char bytes[7];
  // The indicator starts at -1, so the check for 0 shows the fetch wrote it.
  Indicator ind = -1;
  ASSERT_EQ(kOk, c->Parse("SELECT SYSDATE FROM DUAL"));
  ASSERT_EQ(kOk, c->Define(1, {bytes, 7, ExtType::Date7, &ind}));
  ASSERT_EQ(kOk, c->Execute());
  ASSERT_EQ(kOk, c->Fetch(1)) << a_->ErrorText(c->ReturnCode());
  const time_t after = time(nullptr);
  EXPECT_EQ(0, ind);
  DateFields f;
  ASSERT_TRUE(DateFromBytes(bytes, &f));
  struct tm t{};
  t.tm_year = f.year - 1900, t.tm_mon = f.month - 1, t.tm_mday = f.day;
  // tm_isdst = -1 lets mktime decide whether summer time applies on that date.
  t.tm_hour = f.hour, t.tm_min = f.minute, t.tm_sec = f.second, t.tm_isdst = -1;
  // The server takes its time (rounded or cut to the second) at the start
  // of the statement or of the transaction the session statements began:
  // between the two readings of the clock here, however long a busy
  // machine makes that.
  const time_t sysdate = mktime(&t);
  EXPECT_LE(before, sysdate) << "SYSDATE is local time";
  EXPECT_LE(sysdate, after + 1) << "SYSDATE is local time";
  // TZ is cleared again, so later tests use the process's default zone.
  unsetenv("TZ");
  tzset();
}

// Date literals in day/month/year form must be stored as dates. As text, '01/01/2001' would sort
// first (k = 3) and all three would compare greater than '01/01/1997'. As dates, 1996 comes first
// (k = 2), and only the 1997 and 2001 rows are later.
TEST_P(DriverTest, DateLiteralsAreStoredSoTheySortAndCompare) {
  Ddl({"CREATE TABLE t (k INTEGER, w " + GetParam()->dateType + ")",
       "INSERT INTO t VALUES (1, '05/03/1997 14:07:09')",
       "INSERT INTO t VALUES (2, '28/02/1996 09:00:00')",
       "INSERT INTO t VALUES (3, '01/01/2001 00:00:00')"});
  EXPECT_EQ(2, QueryInt(*a_, "SELECT k FROM t ORDER BY w"));
  EXPECT_EQ(2, QueryInt(*a_, "SELECT count(*) FROM t WHERE w > '01/01/1997 00:00:00'"));
  auto c = Cur(*a_);
  unsigned char bytes[7];
  int32_t when = 1;
  ASSERT_EQ(kOk, c->Parse("SELECT w FROM t WHERE k = :1"));
  ASSERT_EQ(kOk, c->BindByNumber(1, {&when, 4, ExtType::Int32}));
  ASSERT_EQ(kOk, c->Define(1, {bytes, 7, ExtType::Date7}));
  ASSERT_EQ(kOk, c->Execute());
  ASSERT_EQ(kOk, c->Fetch(1));
  // Row k = 1's date must come back as exactly these seven bytes.
  const unsigned char expected[7] = {119, 197, 3, 5, 15, 8, 10};
  EXPECT_EQ(0, std::memcmp(expected, bytes, 7));
}

// Team 1 has two rows: one matches only M_MchModel and the other only M_EmpModel. The outer joins
// must keep both, with the missing side NULL. The bound team filters out team 2's row.
TEST_P(DriverTest, OuterJoinsKeepRowsWithoutPartner) {
  Ddl({"CREATE TABLE M_RscModelList (QualifiedTeamID INTEGER, RscModelID INTEGER, "
       "ResourceID INTEGER)",
       "CREATE TABLE M_MchModel (RscModelID INTEGER, ResourceID INTEGER)",
       "CREATE TABLE M_EmpModel (RscModelID INTEGER, ResourceID INTEGER)",
       "INSERT INTO M_RscModelList VALUES (1, 10, 100)",
       "INSERT INTO M_RscModelList VALUES (1, 11, 101)",
       "INSERT INTO M_RscModelList VALUES (2, 12, 102)", "INSERT INTO M_MchModel VALUES (10, 200)",
       "INSERT INTO M_EmpModel VALUES (11, 300)"});
  auto c = Cur(*a_);
  int32_t list, mch, emp;
  Indicator mInd, eInd;
  ASSERT_EQ(kOk, c->Parse("SELECT M_RscModelList.ResourceID,M_MchModel.ResourceID,"
                          "M_EmpModel.ResourceID FROM M_RscModelList,M_MchModel,M_EmpModel "
                          "WHERE M_RscModelList.QualifiedTeamID = :1 AND "
                          "M_RscModelList.RscModelID = M_MchModel.RscModelID(+) AND "
                          "M_RscModelList.RscModelID = M_EmpModel.RscModelID(+) "
                          "ORDER BY M_RscModelList.ResourceID"))
      << a_->ErrorText(c->ReturnCode());
  int32_t team = 1;
  ASSERT_EQ(kOk, c->BindByNumber(1, {&team, 4, ExtType::Int32}));
  ASSERT_EQ(kOk, c->Define(1, {&list, 4, ExtType::Int32}));
  ASSERT_EQ(kOk, c->Define(2, {&mch, 4, ExtType::Int32, &mInd}));
  ASSERT_EQ(kOk, c->Define(3, {&emp, 4, ExtType::Int32, &eInd}));
  ASSERT_EQ(kOk, c->Execute());
  ASSERT_EQ(kOk, c->Fetch(1));
  EXPECT_EQ(100, list);
  EXPECT_EQ(200, mch);
  EXPECT_EQ(-1, eInd);
  ASSERT_EQ(kOk, c->Fetch(1));
  EXPECT_EQ(101, list);
  EXPECT_EQ(-1, mInd);
  EXPECT_EQ(300, emp);
  EXPECT_EQ(kNoMoreRows, c->Fetch(1));
}

// LogOff ends the session. The cursor opened before it, Commit, and a second LogOff all fail, and
// b no longer sees the uncommitted insert.
TEST_P(DriverTest, LogOffEndsTheSessionAndDropsUncommittedWork) {
  Ddl({"CREATE TABLE t (k INTEGER)"});
  auto c = Cur(*a_);
  EXPECT_EQ(kOk, Exec(*a_, "INSERT INTO t VALUES (1)"));
  EXPECT_EQ(kOk, a_->LogOff());
  EXPECT_FALSE(a_->LoggedOn());
  EXPECT_EQ(kNotLoggedOn, c->Parse("SELECT 1 FROM DUAL"));
  EXPECT_EQ(kNotLoggedOn, a_->Commit());
  EXPECT_NE(kOk, a_->LogOff());
  auto b = Open();
  EXPECT_EQ(0, QueryInt(*b, "SELECT count(*) FROM t"));
}

// Names each instantiation after its target. gtest allows only letters, digits and underscores in
// these names, and every target name keeps to that.
std::string TargetName(const ::testing::TestParamInfo<const DriverTarget*>& info) {
  return info.param->name;
}

// DriverTargets decides which targets this binary runs; the whole suite runs once per target.
INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::ValuesIn(DriverTargets()), TargetName);

}  // namespace

// DateToText pads each field to a fixed width: the year to four digits and the rest to two, so
// year 1 gives 0001.
TEST(DateText, FixedWidthFields) {
  const struct {
    oci::DateFields fields;
    const char* text;
  } cases[] = {{{1, 1, 1, 0, 0, 0}, "0001-01-01 00:00:00"},
               {{2024, 3, 5, 4, 0, 9}, "2024-03-05 04:00:09"},
               {{9999, 12, 31, 23, 59, 59}, "9999-12-31 23:59:59"}};
  for (const auto& c : cases) EXPECT_EQ(c.text, oci::DateToText(c.fields));
}
