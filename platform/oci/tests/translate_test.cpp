/*
 * Checks TranslateSql, which turns Oracle statements into SQLite or PostgreSQL text and returns a
 * Translation holding the new sql, the bind names in order, a kind, and an error code with text.
 * For SQLite a Schema is passed, so the translator can tell which columns hold dates and rewrite
 * date literals only there; the PostgreSQL calls pass none. Each table of cases is run in a loop,
 * and a failure message names the input statement.
 */
#include "oci/sqltranslate.h"

#include <gtest/gtest.h>

#include "oci/oci.h"

using oci::Translation;
using oci::TranslateSql;

namespace {

// The name at index i of placeholders is bound as ?i+1, so for "UPDATE T SET a=:2,b=:1 WHERE c=:2"
// the result is ?1,?2,?1 with {"2", "1"}.
struct Case {
  const char* oracle;
  const char* sqlite;
  std::vector<std::string> placeholders;
};

// The qualification query of the user moves, as the library writes it.
const char* kQualificationQuery =
    "SELECT DISTINCT M_RscModelList.ResourceID,M_EmpModel.ResourceID,M_MchModel.ResourceID,"
    "M_ToolModel.ResourceID FROM M_MOStep,M_Operation,M_QualifiedTeam,M_QualTeamList,"
    "M_RscModelList,M_MchModel,M_ToolModel,M_EmpModel WHERE M_MOStep.MOStepID = 5 AND "
    "M_MOStep.OperationID = M_Operation.OperationID AND M_Operation.OperationID = "
    "M_QualTeamList.OperationID AND M_QualTeamList.QualifiedTeamID = "
    "M_QualifiedTeam.QualifiedTeamID AND M_QualifiedTeam.QualifiedTeamID = "
    "M_RscModelList.QualifiedTeamID AND M_RscModelList.RscModelID = M_MchModel.RscModelID(+) AND "
    "M_RscModelList.RscModelID = M_ToolModel.RscModelID(+) AND M_RscModelList.RscModelID = "
    "M_EmpModel.RscModelID(+)";

// Each (+) table has M_RscModelList as its parent, so those three tables leave the comma list and
// follow it as LEFT JOINs, each with its condition in ON; the remaining conditions stay in WHERE
// in their order.
const char* kQualificationSqlite =
    "SELECT DISTINCT M_RscModelList.ResourceID,M_EmpModel.ResourceID,M_MchModel.ResourceID,"
    "M_ToolModel.ResourceID FROM M_MOStep, M_Operation, M_QualifiedTeam, M_QualTeamList, "
    "M_RscModelList LEFT JOIN M_MchModel ON M_RscModelList.RscModelID = M_MchModel.RscModelID "
    "LEFT JOIN M_ToolModel ON M_RscModelList.RscModelID = M_ToolModel.RscModelID "
    "LEFT JOIN M_EmpModel ON M_RscModelList.RscModelID = M_EmpModel.RscModelID "
    "WHERE M_MOStep.MOStepID = 5 AND M_MOStep.OperationID = M_Operation.OperationID AND "
    "M_Operation.OperationID = M_QualTeamList.OperationID AND M_QualTeamList.QualifiedTeamID = "
    "M_QualifiedTeam.QualifiedTeamID AND M_QualifiedTeam.QualifiedTeamID = "
    "M_RscModelList.QualifiedTeamID";

// Tables T(a, b, c TEXT, d DATE, w DATE) and M_UserMOStepMove.
class TestSchema : public oci::Schema {
 public:
  // Table names match regardless of case, and the bool marks date columns (d and w in T, NewDate
  // in the move table); an unknown table gives no columns, so a literal compared with U.d stays
  // text.
  std::vector<Column> Columns(const std::string& table) const override {
    std::string t = table;
    for (char& ch : t) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (t == "T") return {{"a", false}, {"b", false}, {"c", false}, {"d", true}, {"w", true}};
    if (t == "M_USERMOSTEPMOVE")
      return {{"UserMOStepMoveID", false}, {"MOStepID", false}, {"NewDate", true},
              {"ResourceID", false}};
    return {};
  }
};

TEST(SqlTranslation, SqliteTable) {
  TestSchema schema;
  // Date literals are read day first, so '05/03/1997 14:07:09' becomes '1997-03-05 14:07:09';
  // '31/02/1997' is no real date and 'at 05/...' is not a whole date, so both stay as written.
  // TRUNCATE becomes DELETE, and LOCK TABLE becomes a DELETE whose WHERE 0 changes no row.
  const Case cases[] = {
      // placeholders, numbered by first appearance, repeated ones shared
      {"SELECT a FROM T WHERE b = :1 AND c = :2", "SELECT a FROM T WHERE b = ?1 AND c = ?2",
       {"1", "2"}},
      {"UPDATE T SET a=:2,b=:1 WHERE c=:2", "UPDATE T SET a=?1,b=?2 WHERE c=?1", {"2", "1"}},
      {"INSERT INTO T (a) VALUES (:name)", "INSERT INTO T (a) VALUES (?1)", {"name"}},
      // quoted texts and names are left alone
      {"SELECT a FROM T WHERE b = 'x :1 y' AND c = :1", "SELECT a FROM T WHERE b = 'x :1 y' AND c = ?1",
       {"1"}},
      {"SELECT a FROM T WHERE b = 'it''s :1 (+)' AND c = :1",
       "SELECT a FROM T WHERE b = 'it''s :1 (+)' AND c = ?1", {"1"}},
      {"SELECT a FROM T WHERE b = 'T.X = U.Y(+)'", "SELECT a FROM T WHERE b = 'T.X = U.Y(+)'", {}},
      {"SELECT \"a:1\" FROM T WHERE b = 'SYSDATE' AND c = 'S.NEXTVAL'",
       "SELECT \"a:1\" FROM T WHERE b = 'SYSDATE' AND c = 'S.NEXTVAL'", {}},
      {"SELECT a FROM T -- :1 (+)\nWHERE b = 1", "SELECT a FROM T -- :1 (+)\nWHERE b = 1", {}},
      // sequences, the one-row table, the server date
      {"SELECT UserMOStepMove_S.NEXTVAL FROM DUAL", "SELECT skedra_nextval('UserMOStepMove_S')", {}},
      {"SELECT SYSDATE FROM Dual", "SELECT datetime('now','localtime')", {}},
      {"SELECT 1 FROM DUAL WHERE 1 = 1", "SELECT 1 WHERE 1 = 1", {}},
      {"SELECT a FROM dual_table", "SELECT a FROM dual_table", {}},
      {"INSERT INTO T (a,d) VALUES (1,SYSDATE)", "INSERT INTO T (a,d) VALUES (1,datetime('now','localtime'))",
       {}},
      {"SELECT T.SYSDATE FROM T", "SELECT T.SYSDATE FROM T", {}},
      // date literals in the session's format go into the stored form
      {"INSERT INTO T (d) VALUES ('05/03/1997 14:07:09')",
       "INSERT INTO T (d) VALUES ('1997-03-05 14:07:09')", {}},
      {"SELECT a FROM T WHERE d < '31/02/1997 14:07:09'",
       "SELECT a FROM T WHERE d < '31/02/1997 14:07:09'", {}},
      {"SELECT a FROM T WHERE c = 'at 05/03/1997 14:07:09'",
       "SELECT a FROM T WHERE c = 'at 05/03/1997 14:07:09'", {}},
      // FOR UPDATE, sub-select inserts, truncation
      {"SELECT a FROM T WHERE b = 1 FOR UPDATE", "SELECT a FROM T WHERE b = 1", {}},
      {"SELECT a FROM T FOR UPDATE OF a NOWAIT", "SELECT a FROM T", {}},
      {"INSERT INTO T (a,b) (SELECT x,y FROM U WHERE z = :1 )",
       "INSERT INTO T (a,b) SELECT x,y FROM U WHERE z = ?1 ", {"1"}},
      {"truncate table M_X reuse storage", "DELETE FROM M_X", {}},
      {"lock table M_X in exclusive mode nowait", "DELETE FROM M_X WHERE 0", {}},
      // outer joins
      {"SELECT A.x,B.y FROM A,B WHERE A.k = B.k(+)", "SELECT A.x,B.y FROM A LEFT JOIN B ON A.k = B.k",
       {}},
      {"SELECT A.x FROM B,A WHERE B.k(+) = A.k AND A.z = :1 ORDER BY A.x",
       "SELECT A.x FROM A LEFT JOIN B ON B.k = A.k WHERE A.z = ?1 ORDER BY A.x", {"1"}},
      {"SELECT a.x FROM A a,B b WHERE a.k = b.k(+) AND a.j = b.j(+) AND a.x BETWEEN 1 AND 2",
       "SELECT a.x FROM A a LEFT JOIN B b ON a.k = b.k AND a.j = b.j WHERE a.x BETWEEN 1 AND 2", {}},
      {"SELECT A.x FROM A,B,C WHERE A.k = B.k(+) AND B.m = C.m(+)",
       "SELECT A.x FROM A LEFT JOIN B ON A.k = B.k LEFT JOIN C ON B.m = C.m", {}},
      {"SELECT x FROM T WHERE k IN (SELECT A.k FROM A,B WHERE A.k = B.k(+))",
       "SELECT x FROM T WHERE k IN (SELECT A.k FROM A LEFT JOIN B ON A.k = B.k)", {}},
      {kQualificationQuery, kQualificationSqlite, {}},
  };
  for (const Case& c : cases) {
    Translation t = TranslateSql(c.oracle, oci::SqliteDialect(), &schema);
    EXPECT_EQ(0, t.error) << c.oracle << ": " << t.errorText;
    EXPECT_EQ(Translation::Kind::Statement, t.kind) << c.oracle;
    EXPECT_EQ(c.sqlite, t.sql) << c.oracle;
    EXPECT_EQ(c.placeholders, t.placeholders) << c.oracle;
  }
}

// A text shaped like a date is a date only where it stands as one: an
// argument of TO_DATE, or compared with, stored into or set in a date
// column. Codes and names that look like dates stay as they are.
TEST(SqlTranslation, DateTextsBecomeDatesOnlyWhereTheyStandAsDates) {
  TestSchema schema;
  // The same moment in the session's day-first form and in the stored form.
  const char* kDate = "'05/03/1997 14:07:09'";
  const char* kIso = "'1997-03-05 14:07:09'";
  struct Case {
    std::string oracle;
    bool rewritten;
  };
  // Replaces only the first @; each form holds exactly one, so the literal lands where the case
  // puts the date.
  auto with = [&](const std::string& form) {
    std::string s = form;
    s.replace(s.find("@"), 1, kDate);
    return s;
  };
  // A literal becomes a date when it is compared with, set in, or inserted into a date column of a
  // known table, either by name or by position in a VALUES list without a column list. In a text
  // column, the select list, a LIKE, a concatenation, or an unknown table it stays text.
  const Case cases[] = {
      // dates
      {"SELECT a FROM T WHERE d < @", true},
      {"SELECT a FROM T WHERE @ >= T.w", true},
      {"SELECT a FROM T x WHERE x.d <> @", true},
      {"SELECT a FROM T WHERE d BETWEEN @ AND '01/01/2000 00:00:00'", true},
      {"SELECT a FROM T WHERE d NOT IN ('01/01/2000 00:00:00', @)", true},
      {"INSERT INTO T (a,d) VALUES (1,@)", true},
      {"INSERT INTO T VALUES (1,2,'x',@,NULL)", true},
      {"INSERT INTO M_UserMOStepMove (MOStepID,NewDate,ResourceID,UserMOStepMoveID) "
       "VALUES (9001,@,502,1)",
       true},
      {"UPDATE T SET a = 1, w = @ WHERE a = 2", true},
      {"SELECT a FROM T WHERE a = 1 AND (d = @)", true},
      // texts
      {"INSERT INTO T (a,c) VALUES (1,@)", false},
      {"INSERT INTO T VALUES (1,2,@,NULL,NULL)", false},
      {"INSERT INTO T (c,d) VALUES (@,NULL)", false},
      {"UPDATE T SET c = @ WHERE d IS NULL", false},
      {"SELECT a FROM T WHERE c = @", false},
      {"SELECT a FROM T WHERE c LIKE @", false},
      {"SELECT a FROM T WHERE c IN (@)", false},
      {"SELECT a FROM U WHERE d = @", false},  // a table it does not know
      {"SELECT @ FROM T", false},
      {"SELECT a FROM T WHERE c = 'at ' || @", false},
  };
  for (const Case& c : cases) {
    std::string oracle = with(c.oracle);
    Translation t = TranslateSql(oracle, oci::SqliteDialect(), &schema);
    ASSERT_EQ(0, t.error) << oracle << ": " << t.errorText;
    // Exactly one form must appear: a rewritten case must lose the session form and hold the
    // stored form, any other case the reverse. This catches both a missed rewrite and a stray one.
    EXPECT_EQ(c.rewritten, t.sql.find(kIso) != std::string::npos) << oracle << " -> " << t.sql;
    EXPECT_EQ(!c.rewritten, t.sql.find(kDate) != std::string::npos) << oracle << " -> " << t.sql;
  }
  // TO_DATE: the literal in the stored form on SQLite; the server's own
  // function, keeping the time of day, on PostgreSQL.
  const char* toDate = "SELECT a FROM T WHERE c = TO_DATE('05/03/1997 14:07:09', "
                       "'DD/MM/YYYY HH24:MI:SS')";
  // TO_DATE makes the text a date even against text column c; on SQLite the whole call becomes the
  // literal in stored form.
  EXPECT_EQ("SELECT a FROM T WHERE c = '1997-03-05 14:07:09'",
            TranslateSql(toDate, oci::SqliteDialect(), &schema).sql);
  // The same format string goes to to_timestamp, and the cast to timestamp(0) drops fractional
  // seconds but keeps the time of day.
  EXPECT_EQ("SELECT a FROM T WHERE c = CAST(to_timestamp('05/03/1997 14:07:09', "
            "'DD/MM/YYYY HH24:MI:SS') AS timestamp(0))",
            TranslateSql(toDate, oci::PostgresDialect()).sql);
  // TO_DATE applied to a column rather than a literal is refused on SQLite with kInvalidSql.
  EXPECT_EQ(oci::kInvalidSql,
            TranslateSql("SELECT TO_DATE(c, 'DD/MM/YYYY') FROM T", oci::SqliteDialect(), &schema)
                .error);
  // PostgreSQL reads the session's date texts itself: nothing is rewritten.
  EXPECT_EQ(with("SELECT a FROM T WHERE d < @"),
            TranslateSql(with("SELECT a FROM T WHERE d < @"), oci::PostgresDialect()).sql);
}

TEST(SqlTranslation, PostgresPlaceholdersAndSequences) {
  Translation t = TranslateSql("SELECT X_S.NEXTVAL, SYSDATE FROM DUAL WHERE a = :2 OR b = ':1' "
                               "FOR UPDATE",
                               oci::PostgresDialect());
  // Placeholders become $n by first appearance, so :2 is $1, and ':1' in quotes stays text. Unlike
  // SQLite, FOR UPDATE is kept; FROM DUAL is dropped, and the sequence and SYSDATE map to nextval
  // and LOCALTIMESTAMP(0).
  EXPECT_EQ("SELECT nextval('X_S'), LOCALTIMESTAMP(0) WHERE a = $1 OR b = ':1' FOR UPDATE", t.sql);
  // The outer join is rewritten here too, but the date text is left for the server to read.
  EXPECT_EQ("SELECT A.x FROM A LEFT JOIN B ON A.k = B.k WHERE A.z = '05/03/1997 14:07:09'",
            TranslateSql("SELECT A.x FROM A,B WHERE A.k = B.k(+) AND A.z = '05/03/1997 14:07:09'",
                         oci::PostgresDialect())
                .sql);
}

TEST(SqlTranslation, StatementsTakenByTheDriver) {
  // These three settings come back as SessionSetting with no error rather than as statements to
  // run; another setting, such as SQL_TRACE, gives kInvalidSql.
  for (const char* s : {"ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,'",
                        "ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY HH24:MI:SS'",
                        "ALTER SESSION SET NLS_SORT=BINARY"}) {
    Translation t = TranslateSql(s, oci::SqliteDialect());
    EXPECT_EQ(0, t.error) << s;
    EXPECT_EQ(Translation::Kind::SessionSetting, t.kind) << s;
  }
  EXPECT_EQ(Translation::Kind::TransactionMode,
            TranslateSql("SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", oci::SqliteDialect()).kind);
  EXPECT_EQ(oci::kInvalidSql,
            TranslateSql("ALTER SESSION SET SQL_TRACE = TRUE", oci::SqliteDialect()).error);
}

// A (+) condition under OR, inside parentheses, naming a table missing from FROM, using an
// expression rather than a plain column, or giving a table two parents fails with kOuterJoinForm
// and a text on both dialects. An OR in its own parentheses stays in WHERE while the join moves
// into ON.
TEST(SqlTranslation, OuterJoinsItCannotRewriteAreErrors) {
  for (const char* s : {
           "SELECT a FROM A,B WHERE A.k = B.k(+) OR A.j = 1",     // (+) under OR
           "SELECT a FROM A,B WHERE A.k = B.k(+) AND A.x = 1 OR A.j = 1",
           "SELECT a FROM A,B WHERE A.j = 1 OR A.x = 1 AND B.k(+) = A.k",
           "SELECT a FROM A,B WHERE A.k = C.k(+)",                // table not listed
           "SELECT a FROM A,B,C WHERE A.k = C.k(+) AND B.k = C.k(+)",  // two parents
           "SELECT a FROM A,B WHERE A.k + 1 = B.k(+)",            // not a plain column
           "SELECT a FROM A,B WHERE (A.k = B.k(+))",              // inside parentheses
       }) {
    for (const oci::Dialect* d : {&oci::SqliteDialect(), &oci::PostgresDialect()}) {
      Translation t = TranslateSql(s, *d);
      EXPECT_EQ(oci::kOuterJoinForm, t.error) << s;
      EXPECT_FALSE(t.errorText.empty()) << s;
    }
  }
  // OR inside parentheses of its own leaves the join a join.
  EXPECT_EQ("SELECT a FROM A LEFT JOIN B ON A.k = B.k WHERE (A.j = 1 OR A.j = 2)",
            TranslateSql("SELECT a FROM A,B WHERE A.k = B.k(+) AND (A.j = 1 OR A.j = 2)",
                         oci::SqliteDialect())
                .sql);
}

}  // namespace
