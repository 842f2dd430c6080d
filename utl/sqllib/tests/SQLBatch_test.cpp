/*
 * Runs the batch select, insert and update classes against a recording driver over SQLite.
 * BatchTest connects through ConnectedTest and exposes the recording driver as recording_. Tests
 * use recording_ to arm one-off failures and to read the SQL text that was parsed. The shared
 * g_checks and g_debug collect failed checks and reported messages, and most tests end by
 * asserting that no check failed. Items fills M_Item and Count reads through the test's own
 * session, so rows that are sent but not yet committed can be counted.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SQLBatchEmulator.h"
#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::ConnectedTest;
using sqltest::g_checks;
using sqltest::g_debug;
using Op = oci::RecordingDriver::Op;

namespace {

class BatchTest : public ConnectedTest {
 protected:
  // The zone name goes to ConnectedTest unchanged.
  BatchTest() : ConnectedTest("Europe/Paris") {}
  void BeforeConnect() override {
    // Registers the message text that a chunk-size change is expected to carry, before the
    // connection exists.
    source_.texts[226008] = "The fetch chunk size of a batch select cannot change.";
  }
  // Rows of M_Item 1..n with Code "c<i>".
  void Items(int n) {
    // The anchor SELECT 1 always yields a row, so n below 1 would still insert ItemID 1; callers
    // guard n > 0. For n = 3 the rows are (1,'c1',1), (2,'c2',2), (3,'c3',3), and Qty equal to
    // ItemID lets readers check row order.
    Sql("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " +
        std::to_string(n) + ") INSERT INTO M_Item (ItemID, Code, Qty) SELECT i, 'c' || i, i FROM k");
  }
  // Rows of a table as seen by the test's own (uncommitted) session.
  int Count(const char* table) {
    // The indicator target is needed by BindInt, but count(*) is never NULL, and the single Fetch
    // always finds its one row.
    int n = 0, none = 0;
    SQLSelect s(c_.get());
    s.BindInt("count(*)", &n, &none);
    s.From() << table;
    s.Execute();
    s.Fetch();
    return n;
  }
};

// Fetches every row; notes the fetches at which a chunk is read from the
// cursor (a read made to fail once shows itself, and is then made again).
struct ReadLog {
  // A Fetch served from the chunk already in memory never reaches the driver, so the armed failure
  // only fires on calls that read.
  std::vector<int> reads;  // 1-based numbers of the Fetch calls that read
  int rows = 0;
  std::vector<int> codes;
};

TEST_F(BatchTest, ChunkedReadsAndTheirEnd) {
  struct Case {
    int rows;
    int chunk;
    std::vector<int> reads;
  };
  // 7 rows with a chunk of 3: Execute reads rows 1-3, call 4 reads 4-6, and call 7 reads the short
  // chunk holding row 7. Call 8 ends without a read because a short chunk marks the end. 1000 rows
  // in a chunk of 1000 need a read at call 1001 that comes back empty, and 999 rows never read
  // after Execute.
  const Case cases[] = {
      {2500, 1000, {1001, 2001}},  // 1000, 1000, 500, then no further read
      {1000, 1000, {1001}},        // a full chunk: a second, empty read
      {999, 1000, {}},
      {0, 1000, {}},
      {7, 3, {4, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, chunk " << c.chunk);
    Sql("DELETE FROM M_Item");
    if (c.rows > 0) Items(c.rows);
    int code = 0, none = -1;
    SQLBatchSelect select(c_.get());
    select.BindInt("Qty", &code, &none);
    select.From() << "M_Item";
    select.AppendTail("ORDER BY ItemID");
    select.Execute(c.chunk);
    ReadLog log;
    for (int call = 1;; ++call) {
      // Arms a single Fetch failure before every call; a call that does not read leaves it unused.
      recording_.Fail(Op::Fetch, oci::kInternalError, 1);
      int got = 0;
      try {
        got = select.Fetch();
      } catch (const SQLException& e) {
        EXPECT_EQ(oci::kInternalError, e.GetVendorCode());
        log.reads.push_back(call);
        // Retries with the failure disarmed; the check at 572 shows that the failed read lost or
        // repeated no row.
        recording_.Fail(Op::Fetch, 0, 0);
        got = select.Fetch();
      }
      // Disarms in both branches so that no armed failure outlives the loop.
      recording_.Fail(Op::Fetch, 0, 0);
      if (!got) break;
      ++log.rows;
      EXPECT_EQ(log.rows, code);
    }
    EXPECT_EQ(c.rows, log.rows);
    EXPECT_EQ(c.reads, log.reads);
    // The delivered total must equal the rows handed out, not the chunk capacity.
    EXPECT_EQ(c.rows, select.GetTotalDelivered());
  }
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, ExecutedAgainWithTheSameChunkOnly) {
  Items(5);
  int qty = 0, none = 0;
  SQLBatchSelect select(c_.get());
  select.BindInt("Qty", &qty, &none);
  select.From() << "M_Item";
  select.AppendTail("ORDER BY ItemID");
  // With a chunk of 2, three fetches span two reads and end on row 3.
  select.Execute(2);
  ASSERT_EQ(1, select.Fetch());
  ASSERT_EQ(1, select.Fetch());
  ASSERT_EQ(1, select.Fetch());
  EXPECT_EQ(3, qty);

  // The same chunk starts from the first row again.
  select.Execute(2);
  ASSERT_EQ(1, select.Fetch());
  EXPECT_EQ(1, qty);

  try {
    // Only a different chunk size is refused: the exception has vendor code 0 and the failed
    // assert is recorded.
    select.Execute(3);
    FAIL() << "a changed chunk size was taken";
  } catch (const SQLException& e) {
    EXPECT_EQ("The fetch chunk size of a batch select cannot change", e.GetMessage());
    EXPECT_EQ(0, e.GetVendorCode());
  }
  ASSERT_EQ(1u, g_checks.size());
  EXPECT_EQ("assert=> fetchChunk == prmNumRowsToFetch", g_checks[0]);

  // After Reset the select is built anew, with any chunk.
  select.Reset();
  select.BindInt("Qty", &qty, &none);
  select.From() << "M_Item";
  select.Where() << "ItemID = " << 4;
  select.Execute(10);
  ASSERT_EQ(1, select.Fetch());
  EXPECT_EQ(4, qty);
  EXPECT_EQ(0, select.Fetch());

  // A chunk of one row fails the check of Fetch.
  g_checks.clear();
  SQLBatchSelect single(c_.get());
  single.BindInt("Qty", &qty, &none);
  single.From() << "M_Item";
  // Execute accepts a chunk of 1; only Fetch checks the range 2..32767.
  single.Execute(1);
  single.Fetch();
  ASSERT_FALSE(g_checks.empty());
  EXPECT_EQ("precondition=> fetchChunk > 1 && fetchChunk < 32768", g_checks[0]);
}

TEST_F(BatchTest, PreparedBeforeItsFirstExecution) {
  Items(3);
  int qty = 0, none = 0;
  SQLBatchSelect select(c_.get());
  select.BindInt("Qty", &qty, &none);
  select.From() << "M_Item";
  select.AppendTail("ORDER BY ItemID");
  select.Prepare();
  g_checks.clear();  // defining before the buffers exist is checked
  select.Execute(2);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_EQ(1, select.Fetch());
    EXPECT_EQ(i, qty);
  }
  EXPECT_EQ(0, select.Fetch());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, NullsInsideAChunk) {
  Sql("INSERT INTO M_Item (ItemID, Code, Qty, Amount, Due, Note, Uns) VALUES "
      "(1, 'one  ', 10, 1.5, '2003-02-01 04:05:06', 'n1', 7), "
      "(2, NULL, NULL, NULL, NULL, NULL, NULL), "
      "(3, 'three', 30, 3.25, '1999-12-31 23:59:59', '   ', 9)");
  // The buffers are sized to hold each value with its terminator; 'one  ' arrives as "one",
  // without trailing blanks.
  char code[16];
  int qty = 0, qtyNull = -1;
  double amount = 0, amountNull = -2.5;
  SQLDate due;
  SQLId uns;
  SQLNInt nint;
  HVMoment moment = 5;
  HRId hrid = 5;
  char note[8];
  SQLBatchSelect select(c_.get());
  select.BindString("Code", code, sizeof code);
  // The third argument of BindInt and BindDouble is the value written for NULL, so row 2 gives qty
  // -1 and amount -2.5.
  select.BindInt("Qty", &qty, &qtyNull);
  select.BindDouble("Amount", &amount, &amountNull);
  select.BindDate("Due", &due);
  select.BindId("Uns", &uns);
  // A column may be bound twice with different targets: Qty, Due and Uns each feed two variables.
  select.BindNInt("Qty", &nint);
  select.BindMoment("Due", &moment);
  select.BindHRId("Uns", &hrid);
  select.BindString("Note", note, sizeof note);
  select.From() << "M_Item";
  select.AppendTail("ORDER BY ItemID");
  // One chunk holds all three rows, so the NULL row between two full ones shows that values do not
  // leak between rows of a chunk.
  select.Execute(1000);

  ASSERT_EQ(1, select.Fetch());
  EXPECT_STREQ("one", code);
  EXPECT_EQ(10, qty);
  EXPECT_DOUBLE_EQ(1.5, amount);
  EXPECT_EQ("01/02/2003 04:05:06", due.Format("%d/%m/%Y %H:%M:%S"));
  EXPECT_EQ(7u, uns.GetValue());
  EXPECT_EQ(10, nint.GetValue());
  EXPECT_FALSE(nint.IsNull());
  EXPECT_EQ(due.GetMoment(), moment);
  EXPECT_EQ(7u, hrid);
  EXPECT_STREQ("n1", note);

  ASSERT_EQ(1, select.Fetch());
  EXPECT_STREQ("", code);
  EXPECT_EQ(-1, qty);
  EXPECT_DOUBLE_EQ(-2.5, amount);
  EXPECT_TRUE(due.IsNull());
  EXPECT_EQ(INV_ID, uns.GetValue());
  EXPECT_TRUE(nint.IsNull());
  EXPECT_EQ(0, moment);
  EXPECT_EQ(INV_ID, hrid);
  EXPECT_STREQ("", note);

  ASSERT_EQ(1, select.Fetch());
  EXPECT_STREQ("three", code);
  EXPECT_EQ(30, qty);
  EXPECT_DOUBLE_EQ(3.25, amount);
  EXPECT_EQ("31/12/1999 23:59:59", due.Format("%d/%m/%Y %H:%M:%S"));
  EXPECT_EQ(9u, hrid);
  EXPECT_STREQ("", note) << "blanks only arrive empty";
  EXPECT_EQ(0, select.Fetch());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, InsertSendsFullChunksAndTheRestOnFlush) {
  char code[8];
  int qty = 0;
  std::vector<SQLId> ids;
  {
    SQLBatchInsert insert(c_.get());
    insert.From() << "M_Item";
    insert.SetIdentityColumn("ItemID");
    insert.AssignBound("Code", code, sizeof code);
    insert.AssignBound("Qty", &qty);
    for (int i = 0; i < 1500; ++i) {
      std::snprintf(code, sizeof code, "c%d", i);
      qty = i;
      // Rows are only collected until 1000 are held. At i = 998 the table is still empty, and the
      // 1000th row (i = 999) sends the chunk.
      insert.AddRow(1000, &ids);
      if (i == 998) {
        EXPECT_EQ(0, Count("M_Item")) << "nothing sent before the chunk is full";
      }
      if (i == 999) {
        EXPECT_EQ(1000, Count("M_Item"));
      }
    }
    EXPECT_EQ(1000, Count("M_Item"));
    EXPECT_EQ(500, insert.GetCollectedRows());
    // Flush sends the 500 rows left over and appends their identifiers after the first 1000.
    insert.Flush(&ids);
    EXPECT_EQ(0, insert.GetCollectedRows());
    EXPECT_EQ(1500, insert.GetTotalProcessed());
    // Parsed once, then executed per chunk.
    EXPECT_EQ(1, std::count(recording_.Parsed().begin(), recording_.Parsed().end(),
                            "INSERT INTO M_Item (Code,Qty,ItemID) VALUES (:1,:2,:3)"));
  }
  EXPECT_EQ(1500, Count("M_Item"));
  ASSERT_EQ(1500u, ids.size());
  // Identifiers in row order, drawn from the sequence, each the row's own.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(100u + i, ids[i].GetValue()) << i;
  EXPECT_EQ(1, c_->Commit());
  for (int i : {0, 1, 999, 1000, 1499})
    EXPECT_EQ(std::to_string(ids[size_t(i)].GetValue()),
              Value("SELECT ItemID FROM M_Item WHERE Code = 'c" + std::to_string(i) + "'"))
        << i;
  EXPECT_EQ("1499", Value("SELECT Qty FROM M_Item WHERE ItemID = " +
                          std::to_string(ids.back().GetValue())));
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, DestructionSendsWhatIsLeft) {
  int step = 0;
  SQLDate date;
  {
    SQLBatchInsert insert(c_.get());
    insert.From() << "M_UserMOStepMove";
    insert.SetIdentityColumn("MoveID");
    insert.AssignBound("MOStepID", &step);
    insert.AssignBound("NewDate", &date);
    for (step = 1; step <= 1500; ++step) {
      // Odd steps get a date and even steps NULL, so 750 of the 1500 rows have a NULL NewDate.
      date = step % 2 ? SQLDate(hvStringToMoment("01/02/2003 04:05:06", "%d/%m/%Y %H:%M:%S"))
                      : SQLDate();
      // Execute takes no chunk argument; nothing sends the rows before the scope ends, and all
      // 1500 are stored when the insert is destroyed.
      insert.Execute();
    }
  }
  EXPECT_EQ(1500, Count("M_UserMOStepMove"));
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("750", Value("SELECT count(*) FROM M_UserMOStepMove WHERE NewDate IS NULL"));
  EXPECT_EQ("2003-02-01 04:05:06", Value("SELECT NewDate FROM M_UserMOStepMove WHERE MOStepID = 1"));
  // An empty g_debug shows that the destructor reported nothing.
  EXPECT_EQ("", g_debug);
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, AFailureAtDestructionIsReportedNeverThrown) {
  int step = 0;
  {
    SQLBatchInsert insert(c_.get());
    insert.From() << "M_UserMOStepMove";
    insert.AssignBound("MOStepID", &step);
    for (step = 1; step <= 3; ++step) insert.Execute();
    // Armed after the last row, so the failure hits the send made by the destructor, which reports
    // the three lost rows instead of throwing.
    recording_.Fail(Op::Execute, oci::kInternalError);
  }
  EXPECT_EQ(0, Count("M_UserMOStepMove"));
  EXPECT_NE(std::string::npos,
            g_debug.find("SQLBatchInsert: 3 collected row(s) were not stored: injected failure 600"))
      << g_debug;

  // The same for an update, and for a connection that went first.
  Items(2);
  g_debug.clear();
  int qty = 5;
  SQLId id(1u);
  auto other = Connected(0);
  auto update = std::make_unique<SQLBatchUpdate>(other.get());
  update->From() << "M_Item";
  update->AssignBound("Qty", &qty);
  update->Where() << "ItemID = " << &id;
  update->Execute();
  // The connection goes first; destroying the update afterwards still reports its one unsent row.
  other.reset();
  update.reset();
  EXPECT_NE(std::string::npos, g_debug.find("SQLBatchUpdate: 1 collected row(s) were not stored"))
      << g_debug;
}

TEST_F(BatchTest, AFailingChunkThrowsAndDropsItsRows) {
  SQLNInt step;
  std::vector<SQLId> ids;
  SQLBatchInsert insert(c_.get());
  insert.From() << "M_UserMOStepMove";
  insert.SetIdentityColumn("MoveID");
  insert.AssignBound("MOStepID", &step);
  for (int i = 1; i <= 4; ++i) {
    if (i == 3) {
      // With a chunk of 10, all four rows reach Flush together, and row 3 breaks the NOT NULL
      // rule.
      step.SetNull();  // MOStepID is NOT NULL
    } else {
      step = i;
    }
    insert.AddRow(10, &ids);
  }
  try {
    insert.Flush(&ids);
    FAIL() << "a chunk with a failing row was taken";
  } catch (const SQLException& e) {
    EXPECT_EQ(oci::kNotNullViolated, e.GetVendorCode());
    EXPECT_NE(std::string::npos, e.GetStatementText().find("INSERT INTO M_UserMOStepMove"));
  }
  EXPECT_EQ(0, insert.GetCollectedRows()) << "the chunk's rows are dropped";
  EXPECT_TRUE(ids.empty()) << "no identifiers for a chunk that failed";
  // Rows 1 and 2 were stored before row 3 failed and stay in the uncommitted session, yet the
  // chunk yields no identifiers.
  EXPECT_EQ(2, Count("M_UserMOStepMove")) << "the rows before the failing one stay";

  // The statement goes on with the next rows.
  step = 9;
  // The same statement still works: row 9 is sent and gets the one identifier.
  insert.AddRow(10, &ids);
  insert.Flush(&ids);
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ(3, Count("M_UserMOStepMove"));
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, ChunkSizesAndValuesABatchCannotTake) {
  int step = 1;
  {
    SQLBatchInsert insert(c_.get());
    insert.From() << "M_UserMOStepMove";
    insert.AssignBound("MOStepID", &step);
    // The failed check falls back to a chunk of one, so the row is sent at once and nothing stays
    // collected.
    insert.AddRow(0, nullptr);  // checked; one row per chunk then
    ASSERT_EQ(1u, g_checks.size());
    EXPECT_EQ("precondition=> prmChunk >= 1 && prmChunk <= kMaxChunk", g_checks[0]);
    EXPECT_EQ(0, insert.GetCollectedRows());
    EXPECT_EQ(1, Count("M_UserMOStepMove"));
  }

  // A long value goes in pieces, never in an array.
  char body[8] = "text";
  int id = 1;
  SQLBatchInsert longs(c_.get());
  longs.From() << "M_Long";
  longs.AssignBound("ID", &id);
  longs.AssignLongBound("Body", body, 4);
  // The failed Execute collects nothing.
  EXPECT_THROW(longs.Execute(), SQLException);
  EXPECT_EQ(0, longs.GetCollectedRows());
}

TEST_F(BatchTest, UpdateCountsRowsThatMatchedNothing) {
  Items(3);
  int qty = 0;
  SQLId id;
  SQLBatchUpdate update(c_.get());
  update.From() << "M_Item";
  update.AssignBound("Qty", &qty);
  update.Where() << "ItemID = " << &id;
  // IDs 7 and 8 match no row, and item 2 is never named, so it keeps Qty 2 (hence "10,2,30").
  const std::pair<unsigned, int> rows[] = {{1, 10}, {7, 70}, {3, 30}, {8, 80}};
  for (const auto& [i, q] : rows) {
    id = i;
    qty = q;
    update.AddRow(100);
  }
  update.Flush();
  EXPECT_EQ("UPDATE M_Item SET Qty=:1 WHERE ItemID = :2", recording_.Parsed().back());
  ASSERT_EQ(1u, g_checks.size());
  // Two rows matched nothing, but one check is recorded for the flush; the processed total still
  // counts all four rows.
  EXPECT_EQ("Default assertion failed!", g_checks[0]);
  EXPECT_EQ(4, update.GetTotalProcessed());
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("10,2,30", Value("SELECT group_concat(Qty) FROM (SELECT Qty FROM M_Item ORDER BY ItemID)"));

  // A failing row throws and the chunk is dropped, also when the rows
  // before it updated as many rows as the chunk holds.
  Sql("CREATE TRIGGER no_99 BEFORE UPDATE ON M_Item WHEN NEW.Qty = 99 "
      "BEGIN SELECT RAISE(ABORT, 'no 99'); END");
  g_checks.clear();
  SQLBatchUpdate upTo(c_.get());
  upTo.From() << "M_Item";
  upTo.AssignBound("Qty", &qty);
  upTo.Where() << "ItemID <= " << &id;
  // Row 1 (ItemID <= 2) updates two rows, as many as the chunk holds, before row 2 hits the
  // trigger. A matched count alone could not reveal the failure, and Flush must still throw.
  for (const auto& [i, q] : {std::pair<unsigned, int>{2, 11}, {1, 99}}) {
    id = i;
    qty = q;
    upTo.AddRow(100);
  }
  EXPECT_THROW(upTo.Flush(), SQLException);
  EXPECT_EQ(0, upTo.GetCollectedRows());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, PlainUpdateAsArrays) {
  Items(3);
  int qty[3] = {100, 200, 300};
  SQLId ids[3] = {SQLId(3u), SQLId(1u), SQLId(2u)};
  SQLUpdate update(c_.get());
  update.From() << "M_Item";
  update.AssignBound("Qty", &qty[0]);
  update.Where() << "ItemID = " << &ids[0];
  // The second argument is the first array index used: entries 1 and 2 set item 1 to 200 and item
  // 2 to 300, item 3 keeps 3, and 2 rows are returned.
  EXPECT_EQ(2, update.ExecuteArray(3, 1));
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("200,300,3", Value("SELECT group_concat(Qty) FROM (SELECT Qty FROM M_Item ORDER BY ItemID)"));

  // Executed once as a single row first, then as arrays.
  qty[0] = 5;
  // A single-row Execute before the array call does not disturb it: all three entries then run,
  // and item 3 gets 5 both times.
  update.Execute();
  EXPECT_EQ(3, update.ExecuteArray(3, 0));
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("200,300,5", Value("SELECT group_concat(Qty) FROM (SELECT Qty FROM M_Item ORDER BY ItemID)"));
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(BatchTest, DumpShowsTheChunkRow) {
  char code[8] = "x";
  unsigned uns = 4000000000u;
  double amount = 2.5;
  SQLDate due;
  SQLBatchInsert insert(c_.get());
  insert.From() << "M_Item";
  insert.AssignBound("Code", code, sizeof code);
  insert.AssignBound("Uns", &uns);
  insert.AssignBound("Amount", &amount);
  insert.AssignBound("Due", &due);
  // With a chunk of 2, the one row stays collected, which is why the processed count below is 0.
  insert.AddRow(2, nullptr);
  std::string out;
  insert.Dump(out, 0);
  // The unsigned value prints without sign, the double in %f form and the NULL date as "Nul".
  EXPECT_EQ("INSERT\nTABLE(S): M_Item\nFIELDS ASSIGNATION:\n\tCode = :1 (x)\n\tUns = :2 (4000000000)\n"
            "\tAmount = :3 (2.500000)\n\tDue = :4 (Nul)\n\nROW PROCESSED COUNT: 0",
            out);
  out.clear();
  insert.Dump(out, 1);
  EXPECT_EQ("", out) << "not prepared yet";
  EXPECT_TRUE(g_checks.empty());
}

// In a process of its own: the trace file opens once per process.
TEST_F(BatchTest, TraceLines) {
  // The threadsafe style re-runs the test binary for the child, so the fixture connects again
  // there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [this] {
    std::filesystem::current_path(dir_);
    setenv("SQLLIBDBG", "1", 1);
    Items(2);
    int qty = 5;
    SQLId id(1u);
    {
      SQLBatchUpdate update(c_.get());
      update.From() << "M_Item";
      update.AssignBound("Qty", &qty);
      update.Where() << "ItemID = " << &id;
      // Flush sends the first row; the second Execute is left for the destructor, which fails on
      // the armed error.
      update.Execute();
      update.Flush();
      update.Execute();
      recording_.Fail(Op::Execute, oci::kInternalError);
    }
    std::ifstream in(dir_ / "SqlLayerDBG.txt");
    // Reads the whole trace file; each expected piece only has to occur somewhere in it.
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::current_path("/");
    const char* const expected[] = {
        "BATCH EXECUTE: UPDATE M_Item SET Qty=:1 WHERE ItemID = :2\n",
        "SQLException: SQLBatchUpdate: 1 collected row(s) were not stored: injected failure 600"};
    for (const char* e : expected) {
      if (all.find(e) == std::string::npos) {
        std::fprintf(stderr, "missing \"%s\" in:\n%s", e, all.c_str());
        return 1;
      }
    }
    return 0;
  };
  // The child's return value becomes its exit code; any stderr output is accepted.
  EXPECT_EXIT(std::exit(child()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
