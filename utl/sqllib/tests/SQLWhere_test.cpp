/*
 * Tests how SQLWhere builds condition text. Plain values are streamed in as SQL literals. Pointers
 * become numbered placeholders of the owning statement, and sub-selects are nested in parentheses.
 * AddOuterJoin rewrites the FROM and WHERE text, and BuildInList splits long value lists into
 * OR-ed groups. Each WhereTest case runs on the scratch SQLite database from DbTest with TZ set to
 * Asia/Tokyo, and several cases execute the built statement to check which rows it selects. A last
 * test checks FormatDouble under several locales.
 */
#include "SQLWhere.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <time.h>

#include <functional>

#include "SQLStatement.h"
#include "SQLUtilities.h"
#include "sqltest.h"

using sqltest::Date;
using sqltest::DbTest;
using sqltest::g_checks;

namespace {

class WhereTest : public DbTest {
 protected:
  // TZ is set before connecting, so the connection and every date conversion use the same zone.
  void SetUp() override {
    DbTest::SetUp();
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    c_ = Connected();
  }
  // The connection is released before TZ is restored and before DbTest deletes the directory that
  // holds the database file.
  void TearDown() override {
    c_.reset();
    unsetenv("TZ");
    tzset();
    DbTest::TearDown();
  }
  std::unique_ptr<DatabaseConnection> c_;
};

TEST_F(WhereTest, StreamedValues) {
  struct Case {
    std::function<void(SQLWhere&)> stream;
    const char* text;
  };
  // Each case streams into a fresh SQLWhere that has no owning statement, so only literal values
  // appear; a default SQLDate or SQLId becomes NULL.
  const Case cases[] = {
      {[](SQLWhere& w) { w << "A = " << 5; }, "A = 5"},
      {[](SQLWhere& w) { w << -5; }, "-5"},
      {[](SQLWhere& w) { w << 4000000000u; }, "4000000000"},
      {[](SQLWhere& w) { w << 2.5 << " " << 0.1 << " " << 1e20; }, "2.5 0.1 1e+20"},
      {[](SQLWhere& w) { w << SQLDate(); }, "NULL"},
      {[](SQLWhere& w) { w << Date("05/03/1997 14:07:09"); }, "'05/03/1997 14:07:09'"},
      {[](SQLWhere& w) { w << "ID IS" << SQLId(); }, "ID IS NULL"},
      {[](SQLWhere& w) { w << SQLId(7u); }, "7"},
      {[](SQLWhere& w) { w << HCOREString("h") << std::string("s"); }, "hs"},
  };
  for (const Case& k : cases) {
    SQLWhere w;
    k.stream(w);
    EXPECT_EQ(k.text, w.Text());
  }

  // Pointers become placeholders of the statement, numbered with its
  // other bound variables.
  int i = 3;
  unsigned u = 4;
  SQLId id(5u);
  SQLDate d = Date("05/03/1997 14:07:09");
  SQLUpdate s(c_.get());
  // AssignBound takes placeholder :1, so the pointers streamed afterwards are numbered from :2.
  s.AssignBound("Qty", &i);
  s.Where() << "a = " << &i << " AND b = " << &u << " AND c = " << &id << " AND d = " << &d;
  EXPECT_EQ("a = :2 AND b = :3 AND c = :4 AND d = :5", s.Where().Text());
  ASSERT_EQ(5u, s.GetBoundCount());
  // GetDynamicValueText counts from 0, so index 1 is placeholder :2, which holds i's value 3, and
  // index 4 is :5, the date.
  EXPECT_EQ("3", s.GetDynamicValueText(1));
  EXPECT_EQ("4", s.GetDynamicValueText(2));
  EXPECT_EQ("5", s.GetDynamicValueText(3));
  EXPECT_EQ("05/03/1997 14:07:09", s.GetDynamicValueText(4));

  // A sub-select is prepared and put between parentheses.
  SQLSelect sub(c_.get());
  sub.AddColumn("MOID");
  sub.From() << "M_MO";
  SQLSelect outer(c_.get());
  outer.AddColumn("Code");
  outer.From() << "M_Item";
  outer.Where() << "ItemID IN " << &sub;
  EXPECT_EQ("ItemID IN (SELECT MOID FROM M_MO)", outer.Where().Text());
  // Streaming the sub-select prepares it as a side effect.
  EXPECT_EQ(1, sub.IsPrepared());
  EXPECT_TRUE(g_checks.empty());

  // Without an owning statement nothing is appended.
  SQLWhere alone;
  alone << "a = " << &i;
  EXPECT_EQ("a = ", alone.Text());
  // With no statement the pointer is dropped, and the precondition failure reaches g_checks
  // through the hooks DbTest installs.
  EXPECT_EQ((std::vector<std::string>{"precondition=> itsStatementP != 0",
                                      "Default assertion failed!"}),
            g_checks);
}

TEST_F(WhereTest, BoundDatesSelectRows) {
  Sql("INSERT INTO M_Item (ItemID, Due) VALUES (1, '1997-03-05 14:07:09'), "
      "(2, '1997-03-06 00:00:00'), (3, NULL)");
  // Rows hold 5 March 14:07 and 6 March 00:00, so a limit of 23:00 on 5 March counts only row 1;
  // the NULL row never satisfies the comparison.
  SQLDate limit = Date("05/03/1997 23:00:00");
  int count = 0, zero = 0;
  SQLSelect s(c_.get());
  s.BindInt("count(*)", &count, &zero);
  s.From() << "M_Item";
  s.Where() << "Due < " << &limit;
  s.Execute();
  ASSERT_EQ(1, s.Fetch());
  EXPECT_EQ(1, count);
  // The limit is bound by address, so re-executing reads the new value: 7 March 00:00 admits rows
  // 1 and 2, giving 2.
  limit = Date("07/03/1997 00:00:00");
  s.Execute();
  ASSERT_EQ(1, s.Fetch());
  EXPECT_EQ(2, count);

  // The same as a literal.
  SQLSelect literal(c_.get());
  literal.BindInt("count(*)", &count, &zero);
  literal.From() << "M_Item";
  // As a literal, 6 March 00:00 exactly equals row 2's stored value.
  literal.Where() << "Due = " << Date("06/03/1997 00:00:00");
  literal.Execute();
  ASSERT_EQ(1, literal.Fetch());
  EXPECT_EQ(1, count);
}

TEST_F(WhereTest, OuterJoins) {
  struct Case {
    const char* from;
    const char* where;
    const char* main;
    const char* optional;
    const char* f1;
    const char* f2;
    const char* fromAfter;
    const char* whereAfter;
  };
  // A table already named in FROM, even under an alias, is not appended again, while partial names
  // such as M_MOX do not count. An unqualified field gets its table's prefix, an empty f2 reuses
  // f1's column, and an existing condition is joined with AND.
  const Case cases[] = {
      {"", "", "M_MO", "M_MOStep", "MOID", "", "M_MO,M_MOStep", "M_MO.MOID = M_MOStep.MOID(+)"},
      {"M_MOStep", "x = 1", "M_MO", "M_MOStep", "MOID", "MOID", "M_MOStep,M_MO",
       "x = 1 AND M_MO.MOID = M_MOStep.MOID(+)"},
      {"M_MO,M_MOStep", "", "M_MO", "M_MOStep", "M_MO.MOID", "S.MOID", "M_MO,M_MOStep",
       "M_MO.MOID = S.MOID(+)"},
      {"M_MOX,M_M", "", "M_MO", "M_MOStep", "MOID", "", "M_MOX,M_M,M_MO,M_MOStep",
       "M_MO.MOID = M_MOStep.MOID(+)"},
      {"M_MO m, M_MOStep", "", "M_MO", "M_MOStep", "m.MOID", "MOID", "M_MO m, M_MOStep",
       "m.MOID = M_MOStep.MOID(+)"},
  };
  for (const Case& k : cases) {
    SQLSelect s(c_.get());
    s.From().text = k.from;
    s.Where() << k.where;
    s.AddOuterJoin(k.main, k.optional, k.f1, k.f2);
    EXPECT_EQ(k.fromAfter, s.From().Text()) << k.from;
    EXPECT_EQ(k.whereAfter, s.Where().Text()) << k.from;
  }
  EXPECT_TRUE(g_checks.empty());

  // On the database: the orders without steps come with NULL steps.
  Sql("INSERT INTO M_MO VALUES (1, 'a'), (2, 'b')");
  Sql("INSERT INTO M_MOStep VALUES (10, 1, 'cut')");
  char code[8], name[8];
  SQLSelect s(c_.get());
  s.BindString("M_MO.Code", code, sizeof code);
  s.BindString("M_MOStep.Name", name, sizeof name);
  s.From() << "M_MOStep";
  // Order b has no step, so its name column comes back as an empty string.
  s.AddOuterJoin("M_MO", "M_MOStep", "MOID");
  s.AppendTail("ORDER BY M_MO.Code");
  s.Execute();
  std::string rows;
  while (s.Fetch()) rows += std::string(code) + "=" + name + ";";
  EXPECT_EQ("a=cut;b=;", rows);
}

TEST_F(WhereTest, InLists) {
  auto values = [](size_t n) {
    std::vector<unsigned> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = unsigned(i + 1);
    return v;
  };
  // Counts the values in each parenthesised group; "(NULL)" counts as zero.
  auto groups = [](const std::string& text) {
    std::vector<size_t> sizes;
    for (size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1)) {
      size_t end = text.find(')', at);
      std::string inside = text.substr(at + 1, end - at - 1);
      sizes.push_back(inside == "NULL" ? 0 : size_t(std::count(inside.begin(), inside.end(), ',') + 1));
    }
    return sizes;
  };
  struct Case {
    size_t n;
    std::vector<size_t> sizes;
  };
  // Groups hold at most 254 values, so 600 values split as 254, 254 and 92.
  const Case cases[] = {{0, {0}}, {1, {1}}, {254, {254}}, {255, {254, 1}}, {600, {254, 254, 92}}};
  for (const Case& k : cases) {
    std::string flag1 = "ID";
    // With flag 1 the text ends at the column name and " IN " is appended; with flag 0 the text
    // already holds "ID IN ".
    BuildInList(flag1, values(k.n), 1, "ID");
    EXPECT_EQ(k.sizes, groups(flag1)) << k.n;
    std::string flag0 = "ID IN ";
    BuildInList(flag0, values(k.n), 0, "ID");
    EXPECT_EQ(k.sizes, groups(flag0)) << k.n;
  }
  std::string small = "ID";
  BuildInList(small, values(2), 1, "ID");
  EXPECT_EQ("ID IN (1,2)", small);
  small = "ID";
  // An empty list becomes IN (NULL), which matches no row.
  BuildInList(small, std::vector<unsigned>(), 1, "ID");
  EXPECT_EQ("ID IN (NULL)", small);
  std::string two = "X IN ";
  BuildInList(two, values(255), 0, "X");
  // With flag 0 a space is still added after the given "X IN ", and each later group repeats that
  // prefix after OR.
  EXPECT_EQ(0u, two.find("X IN  (1,2,"));
  EXPECT_NE(std::string::npos, two.find(",254) OR X IN  (255)"));

  // On the database: every value found once, an empty list finds none.
  for (int i = 1; i <= 300; ++i) Sql("INSERT INTO M_MO VALUES (" + std::to_string(i) + ", 'x')");
  // Only 300 rows exist, so 600 values find 300; 255 values span two groups, yet each row is
  // counted once.
  for (auto [n, expected] : {std::pair{size_t(0), 0}, {size_t(255), 255}, {size_t(600), 300}}) {
    int count = -1, zero = 0;
    SQLSelect s(c_.get());
    s.BindInt("count(*)", &count, &zero);
    s.From() << "M_MO";
    // The parentheses keep the whole OR chain a single condition.
    s.Where() << "(MOID";
    BuildInList(s.Where().text, values(n), 1, "MOID");
    s.Where() << ")";
    s.Execute();
    ASSERT_EQ(1, s.Fetch());
    EXPECT_EQ(expected, count) << n;
  }

  std::string ids = "ID";
  BuildInList(ids, std::vector<SQLId>{SQLId(3u), SQLId(4u)}, 1, "ID");
  EXPECT_EQ("ID IN (3,4)", ids);
  EXPECT_TRUE(g_checks.empty());
  ids = "ID";
  // A null SQLId in the list is reported as an assertion.
  BuildInList(ids, std::vector<SQLId>{SQLId()}, 1, "ID");
  EXPECT_EQ(std::vector<std::string>{"assert=> prmIdV[i] != INV_ID"}, g_checks);
}

TEST(FormatDouble, DecimalPointWhateverTheLocale) {
  // The point stays '.' even where the locale uses a comma, and results carry at most 15
  // significant digits, as 1/3 and the 18-digit value show.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},        {1e20, "1e+20"},         {2.5, "2.5"},
      {-1e-6, "-1e-06"},   {1.0 / 3, "0.333333333333333"}, {1234567.5, "1234567.5"},
      {0, "0"},            {123456789012345678.0, "1.23456789012346e+17"},
  };
  for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    // A locale missing on the machine is reported as a failure and skipped.
    if (setlocale(LC_ALL, locale) == nullptr) {
      ADD_FAILURE() << "locale " << locale << " is not installed";
      continue;
    }
    for (auto [value, text] : cases) {
      char buffer[64];
      EXPECT_STREQ(text, FormatDouble(value, buffer)) << locale;
    }
    // The C locale is restored so later cases and tests are not affected.
    setlocale(LC_ALL, "C");
  }
}

}  // namespace
