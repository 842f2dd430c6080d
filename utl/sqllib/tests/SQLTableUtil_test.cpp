/*
 * Tests the foreign-key switches, the no-wait table lock and table truncation. Before connecting,
 * the fixture adds M_Child with two references. InsertOrphan then tells whether those keys are
 * enforced by inserting a child of the absent order 999. Each test moves the key state through a
 * sequence of switches and confirms it with such inserts. Every call first checks the table name,
 * and a bad name throws before any SQL is parsed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "SQLStatement.h"
#include "SQLUtilities.h"
#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::ConnectedTest;
using sqltest::g_boxes;
using sqltest::g_checks;

namespace {

class TableUtilTest : public ConnectedTest {
 protected:
  void BeforeConnect() override {
    // Two references give the two key names listed when the keys are disabled.
    Sql("CREATE TABLE M_Child (ChildID INTEGER PRIMARY KEY, "
        "MOID INTEGER REFERENCES M_MO(MOID), MOStepID INTEGER REFERENCES M_MOStep(MOStepID))");
  }
  // Inserts a child of a missing order: 1 when the database took it (and
  // committed), 0 when it refused it (the transaction is rolled back).
  int InsertOrphan(int id) {
    SQLInsert insert(c_.get());
    insert.From() << "M_Child";
    insert.AssignInt("ChildID", id);
    insert.AssignInt("MOID", 999);
    try {
      insert.Execute();
    } catch (const SQLException& e) {
      EXPECT_EQ(oci::kParentKeyMissing, e.GetVendorCode());
      EXPECT_EQ(1, c_->Rollback());
      return 0;
    }
    EXPECT_EQ(1, c_->Commit());
    return 1;
  }
};

TEST_F(TableUtilTest, ForeignKeysOffAndOn) {
  EXPECT_EQ(0, InsertOrphan(1));

  std::vector<std::string> names{"kept"};
  // The switched-off keys are appended after the entries already in the list, and their names use
  // the table name as given.
  DisableForeignKeys("m_child", names);
  EXPECT_EQ((std::vector<std::string>{"kept", "m_child_FK0", "m_child_FK1"}), names);
  EXPECT_EQ(1, InsertOrphan(1));

  // Already off: nothing to switch, nothing listed.
  std::vector<std::string> again;
  DisableForeignKeys("M_Child", again);
  EXPECT_TRUE(again.empty());
  EnableForeignKeys("M_Child", again);  // an empty list changes nothing
  EXPECT_EQ(1, InsertOrphan(2));

  // Re-enabling the listed keys makes orphans refused again.
  EnableForeignKeys("M_Child", names);
  EXPECT_EQ(0, InsertOrphan(3));

  // A table without foreign keys switches nothing.
  std::vector<std::string> none;
  DisableForeignKeys("M_MO", none);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(0, InsertOrphan(3));

  // SetForeignKeys switches the table's keys directly: 0 off, 1 on.
  SetForeignKeys("M_Child", 0);
  EXPECT_EQ(1, InsertOrphan(3));
  SetForeignKeys("M_Child", 1);
  EXPECT_EQ(0, InsertOrphan(4));
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(TableUtilTest, ForeignKeysStayWhileATransactionIsOpen) {
  SQLInsert insert(c_.get());
  insert.From() << "M_MO";
  insert.AssignInt("MOID", 1);
  insert.Execute();  // a transaction is open now

  std::vector<std::string> names;
  // With a transaction open, nothing is switched: a message box is shown and the list stays empty.
  DisableForeignKeys("M_Child", names);
  EXPECT_TRUE(names.empty()) << "nothing was switched off";
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos,
            g_boxes[0].find("Foreign keys cannot be switched while a transaction is open"));
  // SetForeignKeys throws in the same situation instead of showing a box.
  EXPECT_THROW(SetForeignKeys("M_Child", 0), SQLException);
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ(0, InsertOrphan(1)) << "still enforced";
  SetForeignKeys("M_Child", 0);
  EXPECT_EQ(1, InsertOrphan(1));
}

TEST_F(TableUtilTest, LockWithoutWaiting) {
  auto other = Connected(0);
  EXPECT_EQ(1, TryLockTable("M_MO"));
  EXPECT_EQ("lock table M_MO in exclusive mode nowait", recording_.Parsed().back());
  auto started = std::chrono::steady_clock::now();
  // The second session is refused at once because the table is already locked, and it shows
  // nothing.
  EXPECT_EQ(0, TryLockTable("M_MO", other.get()));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "no waiting";
  EXPECT_TRUE(g_boxes.empty()) << "a table locked elsewhere shows nothing";
  EXPECT_EQ(1, c_->Commit());
  // The commit released the lock, so the other session can take it; its rollback then releases it
  // again.
  EXPECT_EQ(1, TryLockTable("M_MO", other.get()));
  EXPECT_EQ(1, other->Rollback());
  // An unknown table also returns 0 without a box.
  EXPECT_EQ(0, TryLockTable("M_NoSuchTable"));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(TableUtilTest, TruncateEmptiesTheTable) {
  Sql("INSERT INTO M_MO VALUES (1, 'a'), (2, 'b')");
  TruncateTable("M_MO");
  EXPECT_EQ("truncate table M_MO reuse storage", recording_.Parsed().back());
  // The truncation is not committed yet, so Value still counts both rows.
  EXPECT_EQ("2", Value("SELECT count(*) FROM M_MO")) << "not committed yet";
  EXPECT_EQ(1, c_->Commit());
  EXPECT_EQ("0", Value("SELECT count(*) FROM M_MO"));
  EXPECT_THROW(TruncateTable("M_NoSuchTable"), SQLException);
}

TEST_F(TableUtilTest, TableNamesAreCheckedBeforeAnySql) {
  std::string longName(129, 'a');
  // Rejected names: empty or null, SQL after the name, a comment, a leading digit, a space, a
  // quote, non-ASCII letters, a schema prefix and a 129-character name.
  const char* const bad[] = {"",           nullptr,    "M_MO; DELETE FROM M_MO", "M_MO--",
                             "1M_MO",      "M_ MO",    "M_MO'",                  "\xC3\xA9t\xC3\xA9",
                             "main.M_MO", longName.c_str()};
  std::vector<std::string> names;
  const std::function<void(const char*)> calls[] = {
      [&](const char* t) { DisableForeignKeys(t, names); },
      [&](const char* t) { EnableForeignKeys(t, {"x"}); },
      [&](const char* t) { SetForeignKeys(t, 0); },
      [&](const char* t) { TryLockTable(t); },
      [&](const char* t) { TruncateTable(t); },
  };
  for (const char* name : bad) {
    for (size_t k = 0; k < std::size(calls); ++k) {
      SCOPED_TRACE(testing::Message() << (name ? name : "(none)") << ", call " << k);
      try {
        calls[k](name);
        ADD_FAILURE() << "taken";
      } catch (const SQLException& e) {
        EXPECT_EQ("Invalid table name", e.GetMessage());
      }
    }
  }
  // Each rejection happens before SQL is sent, so the driver parsed nothing.
  EXPECT_TRUE(recording_.Parsed().empty()) << recording_.Parsed().front();
  EXPECT_TRUE(names.empty());
  // Good names of every shape pass.
  for (const char* good : {"_x", "M_MO", "m_mo", "T1"}) EXPECT_NO_THROW(TryLockTable(good)) << good;
}

}  // namespace
