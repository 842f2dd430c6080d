/*
 * Tests SQLSelect, SQLInsert and SQLStatement against the SQLite-backed driver. The select text is
 * built from bound columns, From, Where, flags and tail. Fetches convert values into bound
 * variables and fill in null defaults. Errors carry the vendor code and the statement text. A
 * statement is parsed once and then run many times, and derived selects can fetch rows in chunks.
 * Long values are sent in pieces: a wrapping driver chain (driver, session, cursor) records each
 * SetPiece call in g_pieces before passing it to the real SQLite cursor. The dump output and the
 * server date are checked as well.
 */
#include "SQLStatement.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstring>

#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::ConnectedTest;
using sqltest::g_boxes;
using sqltest::g_checks;
using Op = oci::RecordingDriver::Op;

namespace {

// Records the pieces of long values handed to the cursors of the real
// driver: (kind, length) in order.
std::vector<std::pair<oci::Piece, size_t>> g_pieces;

// Records the kind and length of each piece, then forwards it so the data still reaches the
// database.
class PieceCursor : public oci::ForwardingCursor {
 public:
  using ForwardingCursor::ForwardingCursor;
  int SetPiece(oci::Piece kind, const void* data, size_t length) override {
    g_pieces.emplace_back(kind, length);
    return ForwardingCursor::SetPiece(kind, data, length);
  }
};

class PieceSession : public oci::ForwardingSession {
 public:
  // Wraps a real SQLite session, so statements run as usual.
  PieceSession() : ForwardingSession(oci::SqliteDriver().NewSession()) {}
  int OpenCursor(std::unique_ptr<oci::Cursor>* cursor) override {
    std::unique_ptr<oci::Cursor> inner;
    int rc = ForwardingSession::OpenCursor(&inner);
    // Only a successfully opened cursor is wrapped; on failure the output is left unset and the
    // code is returned.
    if (rc == oci::kOk) *cursor = std::make_unique<PieceCursor>(std::move(inner));
    return rc;
  }
};

class PieceDriver : public oci::Driver {
 public:
  const char* Name() const override { return "pieces"; }
  // Each connection made while this driver is current gets a recording session.
  std::unique_ptr<oci::Session> NewSession() override { return std::make_unique<PieceSession>(); }
};

class StatementTest : public ConnectedTest {
 protected:
  StatementTest() : ConnectedTest("Europe/Paris") {}
};

TEST_F(StatementTest, SelectTexts) {
  Sql("INSERT INTO M_Item (ItemID, Code, Qty) VALUES (1, 'a', 3), (2, 'b', 5)");
  char code[20];
  int qty = 0, zero = 0, five = 5;
  struct Case {
    void (*build)(SQLSelect&, char*, int*, int*, int*);
    const char* text;
    int rows;
  };
  // Without From, the text falls back to "FROM Dual".
  const Case cases[] = {
      {[](SQLSelect& s, char*, int* q, int*, int* z) { s.BindInt("1", q, z); }, "SELECT 1 FROM Dual",
       1},
      {[](SQLSelect& s, char* c, int*, int*, int*) {
         s.BindString("Code", c, 20);
         s.From() << "M_Item";
       },
       "SELECT Code FROM M_Item", 2},
      {[](SQLSelect& s, char* c, int* q, int*, int* z) {
         s.BindString("Code", c, 20);
         s.BindInt("Qty", q, z);
         s.SetDistinct();
         s.From() << "M_Item";
         // Streaming an int value puts the number into the text itself.
         s.Where() << "Qty > " << 3;
         s.AppendTail("ORDER BY Code");
       },
       "SELECT DISTINCT Code,Qty FROM M_Item WHERE Qty > 3 ORDER BY Code", 1},
      {[](SQLSelect& s, char* c, int*, int* f, int*) {
         s.BindString("Code", c, 20);
         s.From() << "M_Item";
         // Streaming a pointer adds a bind variable, numbered in order of use, so the same pointer
         // gives :1 and then :2. With *f equal to 5, only row 'b' matches.
         s.Where() << "Qty = " << f << " OR Qty = " << f;
         s.SetForUpdate();
       },
       "SELECT Code FROM M_Item WHERE Qty = :1 OR Qty = :2 FOR UPDATE", 1},
      {[](SQLSelect& s, char*, int* q, int*, int* z) {
         s.BindInt("count(*)", q, z);
         s.Where() << "1 = 1";
         // An empty tail adds nothing, not even a trailing space.
         s.AppendTail("");
       },
       "SELECT count(*) FROM Dual WHERE 1 = 1", 1},
  };
  for (const Case& k : cases) {
    SQLSelect s(c_.get());
    k.build(s, code, &qty, &five, &zero);
    s.Execute();
    EXPECT_EQ(k.text, s.GetText());
    // The text shown by GetText is exactly what the driver parsed.
    EXPECT_EQ(k.text, LastParsed());
    int rows = 0;
    while (s.Fetch()) ++rows;
    EXPECT_EQ(k.rows, rows) << k.text;
  }
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(StatementTest, FetchConversionsAndNullValues) {
  // Row 1 fills every column; 'abc   ' and '   ' test trailing-blank trimming. Row 2 is entirely
  // NULL.
  Sql("INSERT INTO M_Item VALUES (1, 'abc   ', 5, 2.5, '2024-03-05 14:07:09', '   ', 7)");
  Sql("INSERT INTO M_Item VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL)");
  char code[20], note[10];
  int qty = 0, qtyNull = -5;
  unsigned uns = 0, unsNull = 77;
  double amount = 0, amountNull = -1.5;
  SQLDate due;
  SQLId id;
  SQLNInt nint;
  HVMoment moment = 1;
  HRId hrid = 0;
  SQLSelect s(c_.get());
  s.BindString("Code", code, sizeof code);
  s.BindInt("Qty", &qty, &qtyNull);
  s.BindULong("Uns", &uns, &unsNull);
  s.BindDouble("Amount", &amount, &amountNull);
  s.BindDate("Due", &due);
  // A column may be bound more than once: Uns also feeds the id and hrid outputs, and Qty and Due
  // feed two outputs each.
  s.BindId("Uns", &id);
  s.BindNInt("Qty", &nint);
  s.BindMoment("Due", &moment);
  s.BindHRId("Uns", &hrid);
  s.BindString("Note", note, sizeof note);
  // The null row below still yields -5, which shows that the value-if-null was taken when binding.
  qtyNull = 99;  // the value-if-null was copied when binding
  s.From() << "M_Item";
  s.AppendTail("ORDER BY ItemID");
  s.Execute();

  ASSERT_EQ(1, s.Fetch());
  EXPECT_STREQ("abc", code) << "trailing blanks cut";
  EXPECT_STREQ("", note) << "blanks only";
  EXPECT_EQ(5, qty);
  EXPECT_EQ(7u, uns);
  EXPECT_EQ(2.5, amount);
  EXPECT_EQ("05/03/2024 14:07:09", due.Format("%d/%m/%Y %H:%M:%S"));
  EXPECT_EQ(7u, id.GetValue());
  EXPECT_EQ(0, nint.IsNull());
  EXPECT_EQ(5, nint.GetValue());
  EXPECT_EQ(due.GetMoment(), moment);
  EXPECT_NE(0, moment);
  EXPECT_EQ(7u, hrid);

  // The values a NULL column leaves: the value-if-null for int, unsigned and double, empty
  // strings, a null date, INV_ID for the ids, a null SQLNInt reading -1, and moment 0.
  auto expectNulls = [&](const char* where) {
    EXPECT_STREQ("", code) << where;
    EXPECT_STREQ("", note) << where;
    EXPECT_EQ(-5, qty) << where;
    EXPECT_EQ(77u, uns) << where;
    EXPECT_EQ(-1.5, amount) << where;
    EXPECT_EQ(1, due.IsNull()) << where;
    EXPECT_EQ(INV_ID, id.GetValue()) << where;
    EXPECT_EQ(1, nint.IsNull()) << where;
    EXPECT_EQ(-1, nint.GetValue()) << where;
    EXPECT_EQ(0, moment) << where;
    EXPECT_EQ(INV_ID, hrid) << where;
  };
  ASSERT_EQ(1, s.Fetch());
  expectNulls("NULL row");

  // Non-null values are set first, so the checks prove that a fetch past the last row resets every
  // output to its null value.
  std::strcpy(code, "x");
  std::strcpy(note, "y");
  qty = 1, uns = 1, amount = 1, id = 1u, nint = 1, moment = 1, hrid = 1;
  due.SetMoment(100);
  EXPECT_EQ(0, s.Fetch());
  expectNulls("after the last row");
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(StatementTest, ErrorsCarryCodeAndStatement) {
  SQLSelect missing(c_.get());
  char buf[8];
  missing.BindString("a", buf, sizeof buf);
  missing.From() << "M_None";
  try {
    missing.Execute();
    ADD_FAILURE() << "no exception";
  } catch (const SQLException& e) {
    EXPECT_EQ(oci::kNoSuchTable, e.GetVendorCode());
    EXPECT_EQ("SELECT a FROM M_None", e.GetStatementText());
    EXPECT_NE(std::string::npos, e.GetMessage().find("no such table")) << e.GetMessage();
  }
  // After the failed prepare nothing is kept, so once the table exists Execute prepares again and
  // parses the text once.
  EXPECT_EQ(0, missing.IsPrepared()) << "a failed prepare can be tried again";
  EXPECT_EQ("", missing.GetText());
  Sql("CREATE TABLE M_None (a TEXT)");
  recording_.ClearParsed();
  missing.Execute();
  EXPECT_EQ(std::vector<std::string>{"SELECT a FROM M_None"}, recording_.Parsed());
  EXPECT_EQ(0, missing.Fetch());

  // 1403 from an execution is dropped by a select, not by other statements.
  SQLSelect s(c_.get());
  int one = 0, zero = 0;
  s.BindInt("1", &one, &zero);
  // The injected code applies only to the next execute.
  recording_.Fail(Op::Execute, oci::kNoMoreRows);
  EXPECT_NO_THROW(s.Execute());
  SQLStatement plain(c_.get());
  plain << "DELETE FROM M_MO";
  recording_.Fail(Op::Execute, oci::kNoMoreRows);
  EXPECT_THROW(plain.Execute(), SQLException);

  // 1405 (a NULL without indicator) is no failure; other fetch codes are.
  s.Execute();
  // Code 1405 still yields a row; kValueTruncated throws with the select's text.
  recording_.Fail(Op::Fetch, oci::kNullWithoutIndicator);
  EXPECT_EQ(1, s.Fetch());
  s.Execute();
  recording_.Fail(Op::Fetch, oci::kValueTruncated);
  try {
    s.Fetch();
    ADD_FAILURE() << "no exception";
  } catch (const SQLException& e) {
    EXPECT_EQ(oci::kValueTruncated, e.GetVendorCode());
    EXPECT_EQ("SELECT 1 FROM Dual", e.GetStatementText());
  }
}

TEST_F(StatementTest, ParsedOnceExecutedManyTimes) {
  Sql("INSERT INTO M_Item (ItemID, Code, Qty) VALUES (1, 'a', 3), (2, 'b', 5), (3, 'c', 5)");
  int qty = 0, count = 0, zero = 0;
  SQLSelect s(c_.get());
  s.BindInt("count(*)", &count, &zero);
  s.From() << "M_Item";
  // qty is bound by address, so each Execute uses its current value. Qty 3 matches one row, qty 5
  // matches two and qty 4 none, all with a single parse.
  s.Where() << "Qty = " << &qty;
  for (auto [q, expected] : {std::pair{3, 1}, {5, 2}, {4, 0}}) {
    qty = q;
    s.Execute();
    ASSERT_EQ(1, s.Fetch());
    EXPECT_EQ(expected, count) << q;
  }
  EXPECT_EQ(1u, recording_.Parsed().size());

  // Reset drops the text, the bindings and the preparation, so a new statement can be built on the
  // same object.
  s.Reset();
  EXPECT_EQ(0, s.IsPrepared());
  EXPECT_EQ("", s.GetText());
  s.BindInt("max(ItemID)", &count, &zero);
  s.From() << "M_Item";
  s.Prepare();
  s.Execute();
  ASSERT_EQ(1, s.Fetch());
  EXPECT_EQ(3, count);
  EXPECT_EQ("SELECT max(ItemID) FROM M_Item", LastParsed());
  EXPECT_TRUE(g_checks.empty()) << g_checks.front();
}

// Chunks go into arrays that a derived select defines (as the batch select
// does).
class ChunkSelect : public SQLSelect {
 public:
  using SQLSelect::SQLSelect;
  // Defines column 1 as an array of two 4-byte ints with indicators, so one fetch fills at most
  // two rows into ids.
  void DefineColumns() override {
    oci::Buffer b;
    b.data = ids;
    b.length = 4;
    b.type = oci::ExtType::Int32;
    b.indicator = indicators;
    ASSERT_EQ(oci::kOk, GetCursor()->Define(1, b));
  }
  int ids[2] = {0, 0};
  oci::Indicator indicators[2] = {0, 0};
};

TEST_F(StatementTest, FetchInChunks) {
  for (int i = 1; i <= 5; ++i) Sql("INSERT INTO M_MO VALUES (" + std::to_string(i) + ", 'x')");
  ChunkSelect s(c_.get());
  s.AddColumn("MOID");
  s.From() << "M_MO";
  s.AppendTail("ORDER BY MOID");
  s.Execute();
  // n is both input and output: the chunk size goes in, and the total row count so far comes back.
  int n = 2;
  EXPECT_EQ(1, s.FetchRows(n));
  EXPECT_EQ(2, n) << "cumulative count";
  EXPECT_EQ(1, s.ids[0]);
  EXPECT_EQ(2, s.ids[1]);
  n = 2;
  EXPECT_EQ(1, s.FetchRows(n));
  EXPECT_EQ(4, n);
  EXPECT_EQ(4, s.ids[1]);
  n = 2;
  // Only row 5 is left, so this chunk is short; FetchRows returns 0 while n still becomes 5.
  EXPECT_EQ(0, s.FetchRows(n)) << "a short chunk ends the rows";
  EXPECT_EQ(5, n);
  EXPECT_EQ(5, s.ids[0]);

  // Executed again: the count starts anew.
  s.Execute();
  n = 2;
  EXPECT_EQ(1, s.FetchRows(n));
  EXPECT_EQ(2, n);
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(StatementTest, LongValuesGoInPiecesOf64000) {
  PieceDriver pieces;
  // Connections made from here on go through the recording wrappers.
  oci::SetCurrentDriver(&pieces);
  auto c = Connected(0);
  using P = oci::Piece;
  struct Case {
    size_t size;
    std::vector<std::pair<P, size_t>> pieces;
  };
  // Values up to 64000 bytes go as one Last piece, even when empty. Larger ones go as First,
  // Next..., then Last with the remainder: 128001 = 64000 + 64000 + 1.
  const Case cases[] = {
      {0, {{P::Last, 0}}},
      {10, {{P::Last, 10}}},
      {64000, {{P::Last, 64000}}},
      {64001, {{P::First, 64000}, {P::Last, 1}}},
      {128001, {{P::First, 64000}, {P::Next, 64000}, {P::Last, 1}}},
  };
  int id = 0;
  // One byte larger than the largest case, which covers every size.
  std::vector<char> body(128002);
  for (const Case& k : cases) {
    // A new statement per size: the long value's length is bound with it.
    SQLInsert row(c.get());
    row.From() << "M_Long";
    // The size doubles as the row key, so each case writes and reads its own row.
    id = static_cast<int>(k.size);
    row.AssignBound("ID", &id);
    std::fill(body.begin(), body.begin() + k.size, 'x');
    row.AssignLongBound("Body", body.data(), static_cast<int>(k.size));
    g_pieces.clear();
    row.Execute();
    EXPECT_EQ(k.pieces, g_pieces) << k.size;
    std::string stored =
        Value("SELECT ifnull(length(Body), 0) FROM M_Long WHERE ID = " + std::to_string(k.size));
    // The uncommitted row is not visible to Value's query.
    EXPECT_EQ("NULL", stored) << "not committed yet";
    EXPECT_EQ(1, c->Commit());
    EXPECT_EQ(std::to_string(k.size),
              Value("SELECT ifnull(length(Body), 0) FROM M_Long WHERE ID = " +
                    std::to_string(k.size)));
  }
  // Read back as text into a buffer of its size.
  std::vector<char> back(64002);
  SQLSelect s(c.get());
  s.BindLongText("Body", back.data(), static_cast<int>(back.size()));
  s.From() << "M_Long";
  s.Where() << "ID = " << 64001;
  s.Execute();
  ASSERT_EQ(1, s.Fetch());
  EXPECT_EQ(64001u, std::strlen(back.data()));
  EXPECT_EQ(back.data(), s.GetLongDataBuffer());
  EXPECT_EQ(64002, s.GetLongDataSize());
}

TEST_F(StatementTest, DetailedSelectDump) {
  char code[20];
  int qty = 4;
  SQLId id(12u);
  SQLDate when(hvStringToMoment("05/03/1997 14:07:09", "%d/%m/%Y %H:%M:%S"));
  SQLSelect s(c_.get());
  s.BindString("Code", code, sizeof code);
  s.AddColumn("Qty");
  s.From() << "M_Item";
  s.Where() << "Qty = " << &qty << " AND ItemID = " << &id << " AND Due < " << &when;
  s.Prepare();
  std::string out;
  // Mode 0 gives the text followed by the detailed breakdown; mode 1 gives the text alone.
  s.Dump(out, 0);
  EXPECT_EQ(
      "SELECT Code,Qty FROM M_Item WHERE Qty = :1 AND ItemID = :2 AND Due < :3\n"
      "DETAILLED SELECT:\n"
      "TABLE(S):         M_Item\n"
      "COLUMN(S):        Code,Qty\n"
      "WHERE CLAUSE:     Qty = :1 AND ItemID = :2 AND Due < :3\n"
      "BINDED WHERE VARIABLES:\n"
      "\t4\n"
      ",\t12\n"
      ",\t05/03/1997 14:07:09\n",
      out);
  out.clear();
  s.Dump(out, 1);
  EXPECT_EQ("SELECT Code,Qty FROM M_Item WHERE Qty = :1 AND ItemID = :2 AND Due < :3", out);

  // The values of every type as the dumps show them.
  SQLStatement t(c_.get());
  char text[8] = "abc";
  unsigned u = 4000000000u;
  double d = 2.5;
  SQLNInt nint;
  SQLId none;
  SQLDate noDate;
  // GenerateVarName numbers the variables :1 to :8 in order, while GetDynamicValueText takes the
  // zero-based index. Doubles show six decimals, empty nullable types show NULL, and the long text
  // shows nothing.
  const std::pair<HCOREString, const char*> shown[] = {
      {t.GenerateVarName(text, SQL_STRING_T, sizeof text), "abc"},
      {t.GenerateVarName(&qty, SQL_INT_T, -1), "4"},
      {t.GenerateVarName(&u, SQL_ULONG_T, -1), "4000000000"},
      {t.GenerateVarName(&d, SQL_DOUBLE_T, -1), "2.500000"},
      {t.GenerateVarName(&noDate, SQL_DATE_T, -1), "NULL"},
      {t.GenerateVarName(&none, SQL_ID_T, -1), "NULL"},
      {t.GenerateVarName(&nint, SQL_NINT_T, -1), "NULL"},
      {t.GenerateVarName(text, SQL_LONGTEXT_T, 3), ""},
  };
  for (size_t i = 0; i < std::size(shown); ++i) {
    EXPECT_EQ(":" + std::to_string(i + 1), shown[i].first.Str());
    EXPECT_EQ(shown[i].second, t.GetDynamicValueText(i)) << i;
  }
  // The dump reads the variable through its address, so a value set after binding shows up.
  nint = -3;
  EXPECT_EQ("-3", t.GetDynamicValueText(6));
}

TEST_F(StatementTest, ServerDate) {
  // Taken before the query, so the expected local date is known in advance.
  time_t before = time(nullptr);
  SQLDate date;
  SQLDate::GetDatabaseDate(date, c_.get());
  ASSERT_EQ(0, date.IsNull());
  struct tm local {};
  localtime_r(&before, &local);
  char expected[16];
  strftime(expected, sizeof expected, "%d/%m/%Y", &local);
  EXPECT_EQ(expected, date.Format("%d/%m/%Y")) << "the server's local date";
  SQLDate onDefault;
  // Without a connection, the default one is used and the fixed SYSDATE query is sent.
  EXPECT_EQ(0, SQLDate::GetDatabaseDate(onDefault).IsNull());
  EXPECT_EQ("SELECT SYSDATE FROM DUAL", LastParsed());
  EXPECT_TRUE(g_checks.empty());
}

}  // namespace
