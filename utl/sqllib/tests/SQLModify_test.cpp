/*
 * Runs SQLInsert, SQLUpdate and SQLDelete over the ConnectedTest connection. It compares each text
 * the recording driver parsed with the expected SQL and reads stored values back with Value.
 * Literal statements write their values into the text and are expected to be empty and unprepared
 * after every Execute, whether it succeeds or fails, so one object can be refilled row after row.
 * Bound statements are parsed once and reread their variables at each execution. An identity
 * column takes its identifier from a sequence and is placed last in the column list. g_checks
 * gathers the texts of failed preconditions, so most tests end by expecting it to be empty.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <functional>

#include "SQLStatement.h"
#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::ConnectedTest;
using sqltest::Date;
using sqltest::g_boxes;
using sqltest::g_checks;
using Op = oci::RecordingDriver::Op;

namespace {

class ModifyTest : public ConnectedTest {
 protected:
  ModifyTest() : ConnectedTest("Europe/Paris") {}
};

TEST_F(ModifyTest, LiteralValues) {
  // Each case assigns one column: literal is the text expected in VALUES, and stored is the value
  // read back. Single quotes are doubled, trailing blanks are dropped and leading ones kept, a
  // blank-only text becomes '', and a null pointer becomes NULL. Dates are written day/month/year
  // but read back year-month-day.
  struct Case {
    const char* column;
    std::function<void(SQLInsert&, const char*)> assign;
    const char* literal;
    const char* stored;
  };
  const Case cases[] = {
      {"Code", [](SQLInsert& i, const char* c) { i.AssignText(c, "it's  "); }, "'it''s'", "it's"},
      {"Code", [](SQLInsert& i, const char* c) { i.AssignText(c, "a'); DELETE FROM M_MO; --"); },
       "'a''); DELETE FROM M_MO; --'", "a'); DELETE FROM M_MO; --"},
      {"Code", [](SQLInsert& i, const char* c) { i.AssignText(c, nullptr); }, "NULL", "NULL"},
      {"Code", [](SQLInsert& i, const char* c) { i.AssignText(c, "   "); }, "''", ""},
      {"Code", [](SQLInsert& i, const char* c) { i.AssignText(c, " a b "); }, "' a b'", " a b"},
      {"Qty", [](SQLInsert& i, const char* c) { i.AssignInt(c, -5); }, "-5", "-5"},
      {"Uns", [](SQLInsert& i, const char* c) { i.AssignULong(c, 4000000000u); }, "4000000000",
       "4000000000"},
      {"Amount", [](SQLInsert& i, const char* c) { i.AssignDouble(c, 0.1); }, "0.1", "0.1"},
      {"Uns", [](SQLInsert& i, const char* c) { i.Assign(c, SQLId()); }, "NULL", "NULL"},
      {"Uns", [](SQLInsert& i, const char* c) { i.Assign(c, SQLId(7u)); }, "7", "7"},
      {"Due", [](SQLInsert& i, const char* c) { i.Assign(c, Date("05/03/1997 14:07:09")); },
       "'05/03/1997 14:07:09'", "1997-03-05 14:07:09"},
      {"Due", [](SQLInsert& i, const char* c) { i.Assign(c, SQLDate()); }, "NULL", "NULL"},
      {"Code", [](SQLInsert& i, const char* c) { i.AssignRaw(c, nullptr); }, "NULL", "NULL"},
  };
  // One object for every row: a literal insert is empty again after each.
  SQLInsert insert(c_.get());
  int id = 0;
  for (const Case& k : cases) {
    ++id;
    // From is refilled on each pass because the previous Execute emptied the statement.
    insert.From() << "M_Item";
    insert.AssignInt("ItemID", id);
    k.assign(insert, k.column);
    insert.Execute();
    // ItemID comes first and the case's column second, in the order they were assigned.
    EXPECT_EQ(std::string("INSERT INTO M_Item (ItemID,") + k.column + ") VALUES (" +
                  std::to_string(id) + "," + k.literal + ")",
              LastParsed());
    EXPECT_EQ("", insert.GetText());
    EXPECT_EQ(0, insert.IsPrepared());
    EXPECT_EQ(1, c_->Commit());
    EXPECT_EQ(k.stored, Value(std::string("SELECT ") + k.column +
                              " FROM M_Item WHERE ItemID = " + std::to_string(id)))
        << k.literal;
  }
  // The text carrying a DELETE was stored as one literal, so M_MO still exists; WHERE 0 counts 0
  // rows whether or not the table has any.
  EXPECT_EQ("0", Value("SELECT count(*) FROM M_MO WHERE 0")) << "the table is still there";

  // The server's date.
  insert.From() << "M_Item";
  insert.AssignInt("ItemID", 100);
  // SYSDATE goes into the text unquoted, and the stored value has 19 characters, as in 1997-03-05
  // 14:07:09.
  insert.AssignSysdate("Due");
  insert.Execute();
  EXPECT_EQ("INSERT INTO M_Item (ItemID,Due) VALUES (100,SYSDATE)", LastParsed());
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ(19u, Value("SELECT Due FROM M_Item WHERE ItemID = 100").size());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ModifyTest, IdentityColumnFromTheSequence) {
  // Literal: drawn when prepared, the column last, once per row.
  SQLInsert literal(c_.get());
  // The sequence yields 100 and then 101 here, and the drawn value is written as a literal after
  // Code.
  for (HRId expected : {100u, 101u}) {
    literal.From() << "M_Item";
    literal.SetIdentityColumn("ItemID");
    literal.AssignText("Code", "lit");
    literal.Execute();
    EXPECT_EQ(expected, literal.GetNewId().GetValue());
    EXPECT_EQ("INSERT INTO M_Item (Code,ItemID) VALUES ('lit'," + std::to_string(expected) + ")",
              LastParsed());
  }
  // Bound: a fresh identifier on each execution of the one parsed text.
  char code[20] = "";
  SQLInsert bound(c_.get());
  bound.From() << "M_Item";
  bound.SetIdentityColumn("ItemID");
  bound.AssignBound("Code", code, sizeof code);
  // Parsed texts are cleared so that only those from the two executions remain; non-INSERT texts
  // are dropped below.
  recording_.ClearParsed();
  for (HRId expected : {102u, 103u}) {
    // code is rewritten before each execution and read when the insert runs, so row 103 stores
    // b103.
    std::snprintf(code, sizeof code, "b%u", expected);
    EXPECT_EQ(expected, bound.ExecuteReturningId().GetValue());
  }
  std::vector<std::string> inserts;
  for (const std::string& p : recording_.Parsed())
    if (p.rfind("INSERT", 0) == 0) inserts.push_back(p);
  EXPECT_EQ(std::vector<std::string>{"INSERT INTO M_Item (Code,ItemID) VALUES (:1,:2)"}, inserts);
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("b103", Value("SELECT Code FROM M_Item WHERE ItemID = 103"));
  // Two literal rows plus two bound rows.
  EXPECT_EQ("4", Value("SELECT count(*) FROM M_Item"));
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ModifyTest, InsertFromASubSelect) {
  Sql("INSERT INTO M_Item (ItemID, Code) VALUES (1, 'a'), (2, 'b')");
  SQLSelect sub(c_.get());
  sub.AddColumn("ItemID");
  sub.AddColumn("Code");
  sub.From() << "M_Item";
  SQLInsert insert(c_.get());
  insert.From() << "M_MO";
  // AssignRaw with nullptr names a target column without giving a value. The sub-select supplies
  // the rows, and Dump lists the bare column names.
  insert.AssignRaw("MOID", nullptr);
  insert.AssignRaw("Code", nullptr);
  insert.SetSubSelect(sub);
  std::string dump;
  insert.Dump(dump, 0);
  EXPECT_EQ("INSERT\nTABLE(S): M_MO\n\tMOID\n\tCode\n", dump);
  insert.Execute();
  EXPECT_EQ("INSERT INTO M_MO (MOID,Code) (SELECT ItemID,Code FROM M_Item )", LastParsed());
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("2", Value("SELECT count(*) FROM M_MO"));
  EXPECT_TRUE(g_checks.empty());
}

// The save of the moves reuses one insert per row; a failed row must not
// leak into the next one.
TEST_F(ModifyTest, FailedRowDoesNotLeakIntoTheNext) {
  SQLInsert insert(c_.get());
  // The lambda rebuilds the whole insert for each row, because Execute empties it whether it
  // succeeds or not.
  auto row = [&](const char* step) {
    insert.From() << "M_UserMOStepMove";
    insert.SetIdentityColumn("MoveID");
    insert.AssignText("MOStepID", step);
    insert.Assign("NewDate", Date("05/03/1997 14:07:09"));
    insert.Execute();
  };
  row("10");
  EXPECT_THROW(row(nullptr), SQLException) << "MOStepID may not be NULL";
  EXPECT_EQ("", insert.GetText());
  EXPECT_EQ(0, insert.IsPrepared());
  // The rejected row had already drawn identifier 2, so this row gets 3.
  row("30");
  EXPECT_EQ("INSERT INTO M_UserMOStepMove (MOStepID,NewDate,MoveID) VALUES "
            "('30','05/03/1997 14:07:09',3)",
            LastParsed());

  // Drawing the identifier fails: shown, then the row fails as a whole.
  recording_.Fail(Op::Execute, oci::kNoSuchSequence);
  // Drawing the identifier fails with kNoSuchSequence and one box is shown. No identifier is used
  // up, so row 50 gets 4, which gives 1:10,3:30,4:50.
  EXPECT_THROW(row("40"), SQLException);
  EXPECT_EQ(1u, g_boxes.size());
  EXPECT_EQ(0, insert.IsPrepared());
  row("50");
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("1:10,3:30,4:50",
            Value("SELECT group_concat(MoveID || ':' || MOStepID) FROM "
                  "(SELECT * FROM M_UserMOStepMove ORDER BY MoveID)"));
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ModifyTest, ArrayInsert) {
  struct Row {
    SQLId id;
    int step;
    SQLDate date;
  };
  Row rows[3] = {{SQLId(), 11, Date("01/02/2003 04:05:06")},
                 {SQLId(), 12, SQLDate()},
                 {SQLId(), 13, Date("31/12/1999 23:59:59")}};
  SQLInsert insert(c_.get());
  insert.From() << "M_UserMOStepMove";
  insert.SetIdentityColumn("MoveID");
  insert.AssignBound("MOStepID", &rows[0].step);
  insert.AssignBound("NewDate", &rows[0].date);
  // The bound addresses point into rows[0], and each later row lies sizeof(Row) bytes further on.
  // New identifiers go to &rows[0].id with the same stride, so rows[2].id is 3. The second row's
  // null date is stored as NULL, which ifnull shows as empty.
  EXPECT_EQ(3, insert.ExecuteArray(sizeof(Row), 3, 0, &rows[0].id));
  EXPECT_EQ("INSERT INTO M_UserMOStepMove (MOStepID,NewDate,MoveID) VALUES (:1,:2,:3)",
            LastParsed());
  EXPECT_EQ(1u, rows[0].id.GetValue());
  EXPECT_EQ(3u, rows[2].id.GetValue());
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("1:11:2003-02-01 04:05:06,2:12:,3:13:1999-12-31 23:59:59",
            Value("SELECT group_concat(MoveID || ':' || MOStepID || ':' || ifnull(NewDate, '')) "
                  "FROM (SELECT * FROM M_UserMOStepMove ORDER BY MoveID)"));

  // A failed prepare leaves no second identity column behind.
  int step = 1;
  SQLId ids[1];
  SQLInsert wrong(c_.get());
  wrong.From() << "M_UserMOStepMove";
  wrong.SetIdentityColumn("MoveID");
  wrong.AssignBound("NoSuchColumn", &step);
  // Both failed runs parse a single MoveID, so the identity column added when preparing is not
  // added twice.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(wrong.ExecuteArray(0, 1, 0, ids), SQLException);
    EXPECT_EQ("INSERT INTO M_UserMOStepMove (NoSuchColumn,MoveID) VALUES (:1,:2)", LastParsed());
  }

  // Rows after the first that fails are not sent; the count says so.
  struct Plain {
    int id;
    int step;
  };
  Plain dup[3] = {{20, 1}, {20, 2}, {21, 3}};
  SQLInsert plain(c_.get());
  plain.From() << "M_UserMOStepMove";
  plain.AssignBound("MoveID", &dup[0].id);
  plain.AssignBound("MOStepID", &dup[0].step);
  // MoveID 20 repeats in the second row, so ExecuteArray returns 1, the third row is not sent, and
  // no precondition fails.
  EXPECT_EQ(1, plain.ExecuteArray(sizeof(Plain), 3, 0));
  EXPECT_TRUE(g_checks.empty());

  // At most 32767 rows per call.
  std::vector<Plain> many(32768);
  // Identifiers from 1000 upward keep clear of the rows inserted above.
  for (size_t i = 0; i < many.size(); ++i) many[i] = {int(i) + 1000, 1};
  SQLInsert big(c_.get());
  big.From() << "M_UserMOStepMove";
  big.AssignBound("MoveID", &many[0].id);
  big.AssignBound("MOStepID", &many[0].step);
  // 32768 rows break the precondition; the call returns, and the breach is recorded in g_checks
  // instead.
  big.ExecuteArray(sizeof(Plain), 32768, 0);
  ASSERT_EQ(1u, g_checks.size());
  EXPECT_EQ("precondition=> prmNumElem < 32768", g_checks[0]);
}

TEST_F(ModifyTest, UpdateAndDelete) {
  Sql("INSERT INTO M_Item (ItemID, Code, Qty) VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)");
  SQLUpdate update(c_.get());
  update.From() << "M_Item";
  update.AssignInt("Qty", 9);
  update.AssignText("Code", "x");
  update.Where() << "ItemID = " << 1;
  update.Execute();
  // SET lists the assignments in the order they were made, and the Where stream is appended as
  // written.
  EXPECT_EQ("UPDATE M_Item SET Qty=9,Code='x' WHERE ItemID = 1", LastParsed());
  EXPECT_EQ("", update.GetText()) << "literal: empty again";
  update.From() << "M_Item";
  update.AssignText("Code", "all");
  update.Execute();
  // Without Where, the update covers every row.
  EXPECT_EQ("UPDATE M_Item SET Code='all'", LastParsed());

  int qty = 0;
  int id = 0;
  SQLUpdate bound(c_.get());
  bound.From() << "M_Item";
  bound.AssignBound("Qty", &qty);
  // Streaming a pointer binds a variable, :2 after the SET's :1, instead of writing its value.
  bound.Where() << "ItemID = " << &id;
  recording_.ClearParsed();
  for (int i : {2, 3}) {
    qty = i * 10;
    id = i;
    bound.Execute();
  }
  EXPECT_EQ(std::vector<std::string>{"UPDATE M_Item SET Qty=:1 WHERE ItemID = :2"},
            recording_.Parsed());
  EXPECT_EQ(1, c_->Commit());
  // Row 1 kept Qty 9 from the first update, every Code became all, and the bound runs set 20 and
  // 30.
  EXPECT_EQ("1:all:9,2:all:20,3:all:30",
            Value("SELECT group_concat(ItemID || ':' || Code || ':' || Qty) FROM "
                  "(SELECT * FROM M_Item ORDER BY ItemID)"));

  SQLDelete del(c_.get());
  del.From() << "M_Item";
  del.Where() << "ItemID = " << 1;
  del.Execute();
  EXPECT_EQ("DELETE FROM M_Item WHERE ItemID = 1", LastParsed());
  EXPECT_EQ("", del.GetText());
  del.From() << "M_Item";
  del.Execute();
  EXPECT_EQ("DELETE FROM M_Item", LastParsed());
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("0", Value("SELECT count(*) FROM M_Item"));

  // A failed literal update is empty again too.
  update.From() << "M_None";
  update.AssignInt("Qty", 1);
  // The failing update still empties itself, so the next one starts without M_None or the old Qty.
  EXPECT_THROW(update.Execute(), SQLException);
  EXPECT_EQ("", update.GetText());
  update.From() << "M_Item";
  update.AssignInt("Qty", 1);
  update.Execute();
  EXPECT_EQ("UPDATE M_Item SET Qty=1", LastParsed());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ModifyTest, DetailedDumps) {
  char code[20] = "abc";
  SQLInsert insert(c_.get());
  insert.From() << "M_Item";
  insert.AssignInt("ItemID", 1);
  insert.AssignBound("Code", code, sizeof code);
  insert.Assign("Due", Date("05/03/1997 14:07:09"));
  std::string out;
  insert.Dump(out, 0);
  // Dump shows literals as written, and bound values as :n followed by the variable's current
  // value in parentheses.
  EXPECT_EQ(
      "INSERT\nTABLE(S): M_Item\nFIELDS ASSIGNATION:\n"
      "\tItemID = 1\n\tCode = :1 (abc)\n\tDue = '05/03/1997 14:07:09'\n",
      out);

  int qty = 4;
  SQLId id(7u);
  SQLUpdate update(c_.get());
  update.From() << "M_Item";
  update.AssignBound("Qty", &qty);
  update.Where() << "ItemID = " << &id;
  out.clear();
  update.Dump(out, 0);
  // A bound Where variable appears as :2 in the clause and by its value under its own heading.
  EXPECT_EQ(
      "UPDATE\nTABLE(S): M_Item\nFIELDS ASSIGNATION:\n\tQty = :1 (4)\n"
      "WHERE CLAUSE: ItemID = :2\nBINDED WHERE VARIABLES:\n\t7\n",
      out);
  EXPECT_TRUE(g_checks.empty());

  // A quoted value with a comma is split like any other item.
  SQLUpdate comma(c_.get());
  comma.From() << "M_Item";
  comma.AssignText("Code", "a,b");
  out.clear();
  comma.Dump(out, 0);
  // The assignment list is split at each comma, including commas inside quotes, so 'a,b' prints as
  // two lines.
  EXPECT_EQ("UPDATE\nTABLE(S): M_Item\nFIELDS ASSIGNATION:\n\tCode = 'a\n\tb' = \n", out);
  EXPECT_TRUE(g_checks.empty());

  // A failing statement's exception carries its text.
  SQLInsert failing(c_.get());
  failing.From() << "M_None";
  failing.AssignInt("a", 1);
  failing.AssignInt("b", 2);
  try {
    failing.Execute();
    ADD_FAILURE() << "no exception";
  } catch (const SQLException& e) {
    // The exception keeps the vendor code and the raw statement text; its full text adds a space
    // after each comma.
    EXPECT_EQ(oci::kNoSuchTable, e.GetVendorCode());
    EXPECT_EQ("INSERT INTO M_None (a,b) VALUES (1,2)", e.GetStatementText());
    EXPECT_NE(std::string::npos, e.GetFullText().find("SQLStatement: INSERT INTO M_None (a, b)"));
  }
}

}  // namespace
