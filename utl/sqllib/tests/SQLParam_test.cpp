/*
 * Tests the readers and writers of the three parameter tables. Each table's ten accessors sit in
 * one row of function pointers, so most tests loop over all three tables. Every test starts from
 * the same five rows per table, written before the default connection opens. The recording driver
 * lists the statements each call parses, which lets the tests check the SQL text, count queries to
 * prove caching, and inject failures. The parameter cache is switched off again after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "SQLStatement.h"
#include "SQLUtilities.h"
#include "oci/recording_driver.h"
#include "sqltest.h"

using sqltest::ConnectedTest;
using sqltest::g_boxes;
using sqltest::g_checks;
using Op = oci::RecordingDriver::Op;

namespace {

// One row of accessors per parameter table. The last argument is the connection, and the tests
// pass nullptr to use the default one.
struct Table {
  const char* name;
  int (*getInt)(int, DatabaseConnection*);
  int (*getInteger)(int, DatabaseConnection*);
  long (*getLong)(int, DatabaseConnection*);
  double (*getDouble)(int, DatabaseConnection*);
  std::string (*getString)(int, DatabaseConnection*);
  int (*setInt)(int, int, DatabaseConnection*);
  int (*setInteger)(int, int, DatabaseConnection*);
  int (*setLong)(int, long, DatabaseConnection*);
  int (*setDouble)(int, double, DatabaseConnection*);
  int (*setString)(int, const char*, DatabaseConnection*);
};

// The order matters: checks that read the recorded statements after the loop expect M_InterParam
// to be the last table run.
const Table kTables[] = {
    {"M_UserParam", GetUserParamInt, GetUserParamInteger, GetUserParamLong, GetUserParamDouble,
     GetUserParamString, SetUserParamInt, SetUserParamInteger, SetUserParamLong,
     SetUserParamDouble, SetUserParamString},
    {"M_SysParam", GetSysParamInt, GetSysParamInteger, GetSysParamLong, GetSysParamDouble,
     GetSysParamString, SetSysParamInt, SetSysParamInteger, SetSysParamLong, SetSysParamDouble,
     SetSysParamString},
    {"M_InterParam", GetInterParamInt, GetInterParamInteger, GetInterParamLong,
     GetInterParamDouble, GetInterParamString, SetInterParamInt, SetInterParamInteger,
     SetInterParamLong, SetInterParamDouble, SetInterParamString},
};

class ParamTest : public ConnectedTest {
 protected:
  // Row 1 is a plain number, 2 is NULL, 3 a decimal, 4 text that is no number and 5 a negative
  // number. No table has row 99, which the tests use as the missing parameter.
  void BeforeConnect() override {
    for (const Table& t : kTables)
      Sql(std::string("INSERT INTO ") + t.name +
          " VALUES (1, '42'), (2, NULL), (3, '2.5'), (4, 'abc'), (5, '-7')");
  }
  // The cache is switched off before the base teardown so that values kept by one test never
  // answer reads in the next.
  void TearDown() override {
    DisableParamCache();
    ConnectedTest::TearDown();
  }
  // Statements parsed so far; when a count stays the same across reads, none of them reached the
  // database.
  size_t Queries() const { return recording_.Parsed().size(); }
};

TEST_F(ParamTest, ReadsEachTypeFromEachTable) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(42, t.getInt(1, nullptr));
    EXPECT_EQ(42, t.getInteger(1, nullptr));
    EXPECT_EQ(42L, t.getLong(1, nullptr));
    EXPECT_DOUBLE_EQ(42.0, t.getDouble(1, nullptr));
    EXPECT_EQ("42", t.getString(1, nullptr));
    // The string read was the last call for row 1, so the newest parsed statement is its query.
    EXPECT_EQ(std::string("SELECT ParamValue FROM ") + t.name + " WHERE paramNumber = 1",
              recording_.Parsed().back());
    // NULL reads as 0 or "".
    EXPECT_EQ(0, t.getInt(2, nullptr));
    EXPECT_EQ(0L, t.getLong(2, nullptr));
    EXPECT_DOUBLE_EQ(0.0, t.getDouble(2, nullptr));
    EXPECT_EQ("", t.getString(2, nullptr));
    EXPECT_DOUBLE_EQ(2.5, t.getDouble(3, nullptr));
    EXPECT_EQ("2.5", t.getString(3, nullptr));
    EXPECT_EQ(-7L, t.getLong(5, nullptr));
    // Passing the default connection explicitly must give the same answer as nullptr.
    EXPECT_EQ("abc", t.getString(4, c_.get()));
  }
  // The statement before the last one comes from getLong(5) on M_InterParam, the last table in the
  // loop, because getString(4) ran after it.
  EXPECT_EQ("SELECT ParamValue,ParamValue FROM M_InterParam WHERE paramNumber = 5",
            recording_.Parsed()[recording_.Parsed().size() - 2]);
  EXPECT_TRUE(g_checks.empty());
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ParamTest, AMissingRowIsAnErrorTheCallerHandles) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.name);
    // Kinds 0 to 3 try the int, long, double and string readers on the absent row 99.
    for (int kind = 0; kind < 4; ++kind) {
      try {
        switch (kind) {
          case 0: t.getInt(99, nullptr); break;
          case 1: t.getLong(99, nullptr); break;
          case 2: t.getDouble(99, nullptr); break;
          default: t.getString(99, nullptr); break;
        }
        ADD_FAILURE() << "a missing row read as a value, kind " << kind;
      } catch (const SQLException& e) {
        EXPECT_EQ("Can not read parameter number 99 from parameter table", e.GetMessage());
        // Vendor code 0: the missing row is found by the library itself, not reported by the
        // driver.
        EXPECT_EQ(0, e.GetVendorCode());
        EXPECT_NE(std::string::npos, e.GetStatementText().find("paramNumber = 99"));
      }
    }
  }
  // Reported to the caller only: no check, no error hook, no box.
  EXPECT_TRUE(g_checks.empty());
  EXPECT_TRUE(g_boxes.empty());

  // A text that is no number, read as a number.
  try {
    // Row 4 holds 'abc'; the conversion fails in the driver, and its invalid-number code reaches
    // the caller.
    GetSysParamInt(4);
    ADD_FAILURE() << "a text read as a number";
  } catch (const SQLException& e) {
    EXPECT_EQ(oci::kInvalidNumber, e.GetVendorCode());
  }
  EXPECT_THROW(GetUserParamDouble(4), SQLException);

  // A failed query is shown; the read then fails for the caller too.
  recording_.Fail(Op::Execute, oci::kInternalError);
  // The injected execute failure produces both a message box and an exception, unlike the
  // missing-row case, which only throws.
  EXPECT_THROW(GetSysParamInt(1), SQLException);
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("injected failure 600"));
}

TEST_F(ParamTest, ACachedParameterIsReadOnce) {
  EnableParamCache();
  // The first read after enabling the cache queries the database and keeps the text; the count
  // taken next is the baseline.
  EXPECT_EQ(42, GetSysParamInt(1));
  size_t queries = Queries();
  Sql("UPDATE M_SysParam SET ParamValue = '43' WHERE paramNumber = 1");
  // The direct update to '43' goes unseen: every reader answers from the kept '42', and Sql's own
  // statement is not counted.
  EXPECT_EQ(42, GetSysParamInt(1));
  EXPECT_EQ(42L, GetSysParamLong(1));
  EXPECT_DOUBLE_EQ(42.0, GetSysParamDouble(1));
  EXPECT_EQ("42", GetSysParamString(1));
  EXPECT_EQ(queries, Queries()) << "no query for a kept parameter";
  // Each table keeps its own parameters.
  EXPECT_EQ(42, GetUserParamInt(1));
  // The same parameter number in M_UserParam is kept apart, so it costs one query.
  EXPECT_EQ(queries + 1, Queries());
  // NULL is kept as "".
  EXPECT_EQ(0, GetInterParamInt(2));
  EXPECT_EQ("", GetInterParamString(2));
  // Only one query for row 2: the NULL was kept as "", so the string read needs none.
  EXPECT_EQ(queries + 2, Queries());

  // A write drops the kept text.
  EXPECT_EQ(1, SetSysParamInt(1, 44));
  EXPECT_EQ(44, GetSysParamInt(1));
  EXPECT_EQ("44", GetSysParamString(1));
  // Baseline plus 4: the earlier two queries, the UPDATE sent by the writer, and one fresh read
  // that keeps "44" for the string read.
  EXPECT_EQ(queries + 4, Queries());  // the update, then one read

  // Off: every read asks the database, and nothing kept is left.
  DisableParamCache();
  // The writer does not commit, so the write of 44 is committed before the table is updated
  // directly.
  EXPECT_EQ(1, c_->Commit());
  Sql("UPDATE M_SysParam SET ParamValue = '45' WHERE paramNumber = 1");
  EXPECT_EQ(45, GetSysParamInt(1));
  EXPECT_EQ(45, GetSysParamInt(1));
  // Two more queries for the two reads, because nothing is kept while the cache is off.
  EXPECT_EQ(queries + 6, Queries());
  EnableParamCache();
  Sql("UPDATE M_SysParam SET ParamValue = '46' WHERE paramNumber = 1");
  // Had the earlier kept value survived disabling, this read would return 44 instead of 46.
  EXPECT_EQ(46, GetSysParamInt(1)) << "disabling emptied the caches";
}

TEST_F(ParamTest, WritersUpdateWithoutCommitting) {
  // write returns the writer's result; sql is the UPDATE it must parse; stored is the committed
  // text, or nullptr for cases checked on their own.
  struct Case {
    std::function<int()> write;
    const char* sql;
    const char* stored;
  };
  // 300 bytes against a stored limit that keeps 249 of them, as the check after the commit shows.
  std::string tooLong(300, 'x');
  // With é at bytes 248 and 249, keeping 249 bytes would split the character, so only the 248 'y'
  // bytes are stored.
  std::string cutInside = std::string(248, 'y') + "\xC3\xA9";  // 250 bytes, é at 248
  // Numbers are written into the SQL text directly, while strings go through bind variable :1.
  // That is why the quote and "; --" in "it's; --" are stored as plain text.
  const Case cases[] = {
      {[] { return SetSysParamInt(1, -12, nullptr); },
       "UPDATE M_SysParam SET ParamValue=-12 WHERE paramNumber = 1", "-12"},
      {[] { return SetUserParamInteger(1, 7, nullptr); },
       "UPDATE M_UserParam SET ParamValue=7 WHERE paramNumber = 1", "7"},
      {[] { return SetInterParamLong(5, 2000000000L, nullptr); },
       "UPDATE M_InterParam SET ParamValue=2000000000 WHERE paramNumber = 5", "2000000000"},
      {[] { return SetSysParamDouble(3, 0.1, nullptr); },
       "UPDATE M_SysParam SET ParamValue=0.1 WHERE paramNumber = 3", "0.1"},
      {[] { return SetUserParamString(4, "it's; --", nullptr); },
       "UPDATE M_UserParam SET ParamValue=:1 WHERE paramNumber = 4", "it's; --"},
      {[&] { return SetInterParamString(4, tooLong.c_str(), nullptr); },
       "UPDATE M_InterParam SET ParamValue=:1 WHERE paramNumber = 4", nullptr},
      {[&] { return SetSysParamString(4, cutInside.c_str(), nullptr); },
       "UPDATE M_SysParam SET ParamValue=:1 WHERE paramNumber = 4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(1, c.write());
    EXPECT_EQ(c.sql, recording_.Parsed().back());
  }
  // Nothing is committed yet.
  EXPECT_EQ("42", Value("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 1"));
  EXPECT_EQ(1, c_->Commit());
  for (const Case& c : cases) {
    if (c.stored == nullptr) continue;
    // The table name is the word after "UPDATE " (offset 7), and the parameter number is the last
    // word. For "UPDATE M_SysParam SET ParamValue=-12 WHERE paramNumber = 1" this gives M_SysParam
    // and 1.
    std::string table = std::string(c.sql).substr(7, std::string(c.sql).find(' ', 7) - 7);
    std::string number = std::string(c.sql).substr(std::string(c.sql).rfind(' ') + 1);
    EXPECT_EQ(c.stored,
              Value("SELECT ParamValue FROM " + table + " WHERE paramNumber = " + number));
  }
  EXPECT_EQ(std::string(249, 'x'),
            Value("SELECT ParamValue FROM M_InterParam WHERE paramNumber = 4"));
  EXPECT_EQ(std::string(248, 'y'), Value("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 4"))
      << "cut before the character that does not fit";
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ParamTest, WritingAParameterWithoutARowFails) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.name);
    for (int kind = 0; kind < 4; ++kind) {
      try {
        switch (kind) {
          // An UPDATE that matches no row counts as a failed write and throws, rather than
          // returning 0 quietly.
          case 0: t.setInt(99, 1, nullptr); break;
          case 1: t.setLong(99, 1, nullptr); break;
          case 2: t.setDouble(99, 1.5, nullptr); break;
          default: t.setString(99, "x", nullptr); break;
        }
        ADD_FAILURE() << "a write of no row counted as done, kind " << kind;
      } catch (const SQLException& e) {
        EXPECT_EQ("Can not write parameter number 99 to parameter table", e.GetMessage());
        EXPECT_NE(std::string::npos,
                  e.GetStatementText().find(std::string("UPDATE ") + t.name));
      }
    }
  }
  EXPECT_TRUE(g_boxes.empty());

  // A failed update is shown and reported as not written.
  recording_.Fail(Op::Execute, oci::kInternalError);
  // A failed execute is not thrown here: the writer shows a box and returns 0. The next read
  // confirms that nothing changed.
  EXPECT_EQ(0, SetSysParamInt(1, 5));
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("injected failure 600"));
  EXPECT_EQ(42, GetSysParamInt(1));
  EXPECT_TRUE(g_checks.empty());
}

TEST_F(ParamTest, RunsOnTheConnectionGiven) {
  // A second, separate session; its uncommitted write is visible only to itself.
  auto other = Connected(0);
  EXPECT_EQ(1, SetSysParamInt(1, 77, other.get()));
  EXPECT_EQ(77, GetSysParamInt(1, other.get())) << "its own uncommitted write";
  EXPECT_EQ(42, GetSysParamInt(1)) << "the default connection sees the committed value";
  EXPECT_EQ(1, other->Commit());
  EXPECT_EQ("77", Value("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 1"));

  // Without a default connection, the given one still serves; without
  // either, the caller gets an exception.
  c_.reset();
  ASSERT_EQ(nullptr, DatabaseConnection::GetDefault());
  EXPECT_EQ("77", GetSysParamString(1, other.get()));
  EXPECT_THROW(GetSysParamInt(1), SQLException);
  EXPECT_THROW(SetSysParamInt(1, 1), SQLException);
}

}  // namespace
