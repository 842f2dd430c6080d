// The information table, the information connection, the detail queries
// and the schedule metrics, on SQLite databases made from db/schema.sql.
#include <climits>

#include "SQLDate.h"
#include "oci/recording_driver.h"
#include "qgsqltest.h"

namespace {

using qgsqltest::Boxes;
using qgsqltest::Cell;
using qgsqltest::Checks;
using qgsqltest::Dump;
using qgsqltest::ExpectLines;
using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Information table
// ---------------------------------------------------------------------------

class InfoTable : public ::testing::Test {
 protected:
  // Each test starts from an empty table that can grow, and TearDown frees the cells before the
  // vector itself, because QGSFreeInfoTable only empties the rows and leaves the vector usable, as
  // FreedTableIsEmptyAndCanBeFilledAgain shows.
  void SetUp() override { hvvecini(&table_, 10); }
  void TearDown() override {
    QGSFreeInfoTable(&table_);
    hvvecfre(&table_);
  }
  QGSInfoStruct table_ = {};
};

// The arguments go (third dump field, column, row, text), and Dump prints "row column third-field
// text" sorted by row and then column, so a second add on the same row and column (8, 5) replaces
// the text and the third field of the cell instead of adding one.
TEST_F(InfoTable, RowsAndColumnsStayInOrderAndCellsAreReplaced) {
  QGSAddInfo(0, 8, 5, "a", &table_);
  QGSAddInfo(0, 1, 2, "b", &table_);
  QGSAddInfo(0, 1, 5, "c", &table_);
  QGSAddInfo(0, 6, 5, "d", &table_);
  QGSAddInfo(6, 3, 9, nullptr, &table_);
  QGSAddInfo(2, 8, 5, "e", &table_);  // replaces "a"
  EXPECT_EQ((Lines{"2 1 0 b", "5 1 0 c", "5 6 0 d", "5 8 2 e", "9 3 6 <none>"}), Dump(&table_));

  // QGSFindInfoRow searches the sorted rows 2, 5, 9: it returns 1 with the index of a row it
  // finds, else 0 with the index the row would be inserted at, so 7 gives 2 (between 5 and 9) and
  // 10 gives 3 (past the end).
  int position = -1;
  EXPECT_EQ(0, QGSFindInfoRow(&table_, 7, &position));
  EXPECT_EQ(2, position);
  EXPECT_EQ(0, QGSFindInfoRow(&table_, 10, &position));
  EXPECT_EQ(3, position);
  EXPECT_EQ(1, QGSFindInfoRow(&table_, 2, &position));
  EXPECT_EQ(0, position);
}

TEST_F(InfoTable, FreedTableIsEmptyAndCanBeFilledAgain) {
  QGSFreeInfoTable(&table_);  // no row: nothing happens
  EXPECT_EQ(0, table_.count);
  std::string text(2000, 'x');  // a copy is kept, not the caller's text
  QGSAddInfo(15, 1, 1, text.c_str(), &table_);
  text[0] = 'y';
  EXPECT_EQ(std::string(2000, 'x'), Cell(&table_, 1, 1));
  QGSFreeInfoTable(&table_);
  EXPECT_EQ(0, table_.count);
  QGSAddInfo(0, 2, 3, "again", &table_);
  EXPECT_EQ((Lines{"3 2 0 again"}), Dump(&table_));
}

// TZ and the locale are pinned so the date text does not depend on the machine running the test.
TEST(InfoDateText, NullIsOneBlankAndDatesFollowTheLocale) {
  setenv("TZ", "UTC", 1);
  tzset();
  std::setlocale(LC_ALL, "C");
  hvsetorg(86);
  // A null SQLDate gives one blank rather than an empty string, so the cell still holds text.
  EXPECT_STREQ(" ", QGSInfoDateText(SQLDate()));
  struct tm broken = {};
  broken.tm_year = 97;
  broken.tm_mon = 2;
  broken.tm_mday = 5;
  broken.tm_hour = 14;
  broken.tm_min = 7;
  broken.tm_sec = 9;
  // In the "C" locale the date is month/day/two-digit year, followed by a 24-hour time with
  // seconds.
  EXPECT_STREQ("03/05/97 14:07:09", QGSInfoDateText(SQLDate(hvtmmmt(&broken))));
}

// ---------------------------------------------------------------------------
// Information connection
// ---------------------------------------------------------------------------

using InfoConnection = qgsqltest::DbTest;

TEST_F(InfoConnection, OpensOnTheDataSourceAndBecomesTheDefault) {
  testing::internal::CaptureStdout();
  DatabaseConnection* connection = QGSOpenInfoConnection(db_.c_str(), "planner", "secret");
  // The captured output is thrown away only to keep the connect messages out of the test log.
  testing::internal::GetCapturedStdout();
  ASSERT_NE(nullptr, connection);
  EXPECT_EQ(1, connection->IsConnected());
  EXPECT_EQ(connection, DatabaseConnection::GetDefault());
  QGSCloseInfoConnection(connection);
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault());
  // Closing a null connection is expected to do nothing and not to fail.
  QGSCloseInfoConnection(nullptr);
}

TEST_F(InfoConnection, MissingLoginWordsGiveNoConnection) {
  EXPECT_EQ(nullptr, QGSOpenInfoConnection(nullptr, "planner", "secret"));
  EXPECT_EQ(nullptr, QGSOpenInfoConnection(db_.c_str(), nullptr, "secret"));
  EXPECT_EQ(nullptr, QGSOpenInfoConnection(db_.c_str(), "planner", nullptr));
  // Missing arguments give no connection and show no message box.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(InfoConnection, FailedLogOnIsShownOnceAndLeavesNoDefault) {
  std::string missing = (dir_ / "none.db").string();
  testing::internal::CaptureStdout();
  DatabaseConnection* connection = QGSOpenInfoConnection(missing.c_str(), "planner", "wrong");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(nullptr, connection);
  EXPECT_EQ(1u, Boxes().size());
  EXPECT_EQ(std::string::npos, Boxes()[0].find("wrong"));  // no password in the text
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault());
}

// ---------------------------------------------------------------------------
// Detail queries
// ---------------------------------------------------------------------------

const char* const kDetails = R"sql(
INSERT INTO M_Item VALUES (1, 'ITEM-1', 'Housing');
INSERT INTO M_Process VALUES (1, 'PROC-1', 'Route');
INSERT INTO M_MOStatus VALUES (1, 'ENU', 'Released'), (1, 'FRA', 'Lancé'), (4, 'FRA', 'Bloqué');
INSERT INTO M_MOStepStatus VALUES (2, 'ENU', 'Started'), (2, 'DEU', 'Begonnen');
INSERT INTO M_MO VALUES (10, '000123', 1, 1, 1, '2024-03-04 06:00:00', '2024-03-05 18:00:00',
  '2024-03-04 00:00:00', NULL, '2024-03-01 08:00:00', 40, 30, 10);
INSERT INTO M_Operation VALUES (5, 'TURN');
INSERT INTO M_OperationBlock VALUES (7);
INSERT INTO M_Setup VALUES (1, 'SET-A'), (2, 'SET-B');
INSERT INTO M_OprBlkSetup VALUES (7, 1), (7, 2);
INSERT INTO M_MOStep VALUES (100, 10, 5, 7, 2, 20,
  '2024-03-04 06:00:00', '2024-03-04 10:00:00', '2024-03-04 05:00:00', '2024-03-04 09:00:00',
  '2024-03-04 07:00:00', '2024-03-04 11:00:00', NULL, '2024-03-04 08:00:00',
  '2024-03-02 09:30:00', 40, 30, 2, 10, 1);
INSERT INTO M_Resource VALUES (501, 'MCH-01', 0), (601, 'EMP-A', 1), (602, 'EMP-B', 1),
  (603, 'EMP-C', 1), (701, 'TOOL-1', 2);
INSERT INTO M_SchWorkTeam VALUES
  (1000, 100, '2024-03-04 06:00:00', '2024-03-04 08:00:00', 7200, 25, 1),
  (1001, 100, '2024-03-04 04:00:00', '2024-03-04 05:00:00', 3600, 0, 0),
  (1002, 100, '2024-03-04 05:00:00', '2024-03-04 06:00:00', 3600, 5, 1),
  (1003, 100, '2024-03-04 07:00:00', '2024-03-04 08:00:00', 3600, 5, 1),
  (1004, 100, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 3600, 5, 1),
  (1005, NULL, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 3600, 5, 1);
INSERT INTO M_SchRsc VALUES (1000, 601), (1000, 501), (1000, 602), (1000, 701), (1000, 603),
  (1005, 501);
INSERT INTO M_HstWorkTeam VALUES
  (2000, 100, '2024-03-04 06:00:00', '2024-03-04 06:30:00', 1800, 12, 0, 2);
INSERT INTO M_HstRsc VALUES (2000, 501);
INSERT INTO M_LvlWorkTeam VALUES (3000, 100, 501, '2024-03-04 06:00:00', '2024-03-04 16:00:00');
)sql";

// The rows of kDetails are written to the file before Connect, so the connection reads them.
class DetailQuery : public qgsqltest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Sql(kDetails);
    Connect();
  }
};

// The rows of the order 10 from its title row r0 (a blank row 1 first when
// r0 is 2).
Lines OrderRows(int r0, const std::string& status) {
  // Each expected line starts with its absolute row, r0 + offset, so one list serves any starting
  // row.
  auto row = [r0](int offset, const std::string& rest) {
    return std::to_string(r0 + offset) + " " + rest;
  };
  // The worked values are 36 hours from 03/04 06:00 to 03/05 18:00, a planned end of NULL shown as
  // a blank date and a blank duration, and shares of the total of 40: 30 to process is 75 % and 10
  // processed is 25 %.
  return {row(0, "1 13 Manufacturing Orders"),
          row(1, "1 6 Code"),
          row(1, "2 0 000123"),
          row(1, "5 6 Status"),
          row(1, "6 0 " + status),
          row(1, "7 0 03/01/24 08:00:00"),
          row(2, "1 6 Process"),
          row(2, "2 0 PROC-1"),
          row(2, "3 0 Route"),
          row(2, "6 10 From"),
          row(2, "7 10 To"),
          row(2, "8 11 Duration"),
          row(3, "1 6 Item"),
          row(3, "2 0 ITEM-1"),
          row(3, "3 0 Housing"),
          row(3, "5 6 Scheduled"),
          row(3, "6 0 03/04/24 06:00:00"),
          row(3, "7 0 03/05/24 18:00:00"),
          row(3, "8 2      36 Hour"),
          row(4, "1 6 Quantity"),
          row(4, "2 0 40"),
          row(4, "5 6 Planned"),
          row(4, "6 0 03/04/24 00:00:00"),
          row(4, "7 0  "),
          row(4, "8 2  "),
          row(5, "1 6 To Process"),
          row(5, "2 0 30"),
          row(5, "3 2  75 %"),
          row(6, "1 6 Processed"),
          row(6, "2 0 10"),
          row(6, "3 2  25 %")};
}

Lines StepRows(int r0) {
  auto row = [r0](int offset, const std::string& rest) {
    return std::to_string(r0 + offset) + " " + rest;
  };
  // The code 123:20 is the order code without its leading zeros, then the step's number. Each
  // window from 06:00 to 10:00, 05:00 to 09:00 and 07:00 to 11:00 lasts 4 hours, and 2 rejects of
  // 40 make 5 %. The backup has no start, so its start and duration are blank.
  return {row(0, "1 13 Manufacturing Order Steps"),
          row(1, "1 6 Code"),
          row(1, "2 0 123:20"),
          row(1, "5 6 Status"),
          row(1, "6 0 Started"),
          row(1, "7 0 03/02/24 09:30:00"),
          row(2, "1 6 Operation"),
          row(2, "2 0 TURN"),
          row(2, "6 10 From"),
          row(2, "7 10 To"),
          row(2, "8 11 Duration"),
          row(3, "1 6 Quantity"),
          row(3, "2 0 40"),
          row(3, "5 6 Scheduled"),
          row(3, "6 2 03/04/24 06:00:00"),
          row(3, "7 2 03/04/24 10:00:00"),
          row(3, "8 2       4 Hour"),
          row(4, "1 6 To Process"),
          row(4, "2 0 30"),
          row(4, "3 2  75 %"),
          row(4, "5 6 Planned"),
          row(4, "6 2 03/04/24 05:00:00"),
          row(4, "7 2 03/04/24 09:00:00"),
          row(4, "8 2       4 Hour"),
          row(5, "1 6 To Reject"),
          row(5, "2 0 2"),
          row(5, "3 2   5 %"),
          row(5, "5 6 Leveled"),
          row(5, "6 2 03/04/24 07:00:00"),
          row(5, "7 2 03/04/24 11:00:00"),
          row(5, "8 2       4 Hour"),
          row(6, "1 6 Processed"),
          row(6, "2 0 10"),
          row(6, "3 2  25 %"),
          row(6, "5 6 Backup"),
          row(6, "6 0  "),
          row(6, "7 0 03/04/24 08:00:00"),
          row(6, "8 2  "),
          row(7, "1 6 Rejected"),
          row(7, "2 0 1"),
          row(7, "3 2   2 %")};  // 2.5 rounds to even
}

// a is taken by value, so the caller's list is left as it was.
Lines Join(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(DetailQuery, OrderRows) {
  // Kind 3 reads the order: row 1 holds a blank title cell, and the order starts in row 2.
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 3, "ENU", 10, "000123", &table_));
  ExpectLines(Join({"1 1 6 "}, OrderRows(2, "Released")), Dump(&table_));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DetailQuery, StepRowsAreFollowedByTheOrder) {
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 4, "ENU", 100, "123:20", &table_));
  // Kind 4 writes the step in rows 2 to 9, then its order from row 10 with no blank row between
  // them.
  ExpectLines(Join(Join({"1 1 6 "}, StepRows(2)), OrderRows(10, "Released")), Dump(&table_));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DetailQuery, ScheduledTeamWithEmployeesToolAndSetups) {
  // Team 1000 ranks 3 of 5 among step 100's teams by start (04:00, 05:00, 06:00, 07:00, 09:00),
  // and team 1005, which has no step, is not counted. Resources go by type: the machine to column
  // 2, employees to column 6, the tool to column 7 and the block's setups to column 8, one per row
  // from row 7.
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 6, "ENU", 1000, "123:20", &table_));
  Lines team = {"1 1 6 ",
                "2 1 13 Work Teams",
                "3 1 6 Work Team",
                "3 2 0 3   / 5  ",
                "3 5 6 Status",
                "3 6 0 Scheduled",
                "4 1 6 Type",
                "4 2 0 Production",
                "4 6 10 From",
                "4 7 10 To",
                "4 8 11 Duration",
                "5 1 6 Quantity",
                "5 2 0 25        ",
                "5 5 6 Scheduled",
                "5 6 2 03/04/24 06:00:00",
                "5 7 2 03/04/24 08:00:00",
                "5 8 2       2 Hour",
                "6 1 6 Reject",
                "6 2 0 0         ",
                "6 6 10 Employees",
                "6 7 10 Tools",
                "6 8 11 Setup States",
                "7 1 6 Machine",
                "7 2 0 MCH-01",
                "7 6 0 EMP-A",
                "7 7 0 TOOL-1",
                "7 8 0 SET-A",
                "8 6 0 EMP-B",
                "8 8 0 SET-B",
                "9 6 0 EMP-C"};
  // Employees fill rows r0+5 to r0+7: the step's title follows in r0+8.
  ExpectLines(Join(Join(team, StepRows(10)), OrderRows(18, "Released")), Dump(&table_));
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DetailQuery, HistoricalAndLeveledTeams) {
  // The team's rows; the step follows in row 8 (no employee, tool or setup
  // below the machine).
  auto teamRows = [](const std::string& kindName, const std::string& type,
                     const std::string& qty, const std::string& end,
                     const std::string& duration, const std::string& reject) {
    // Every team kind shares these rows, and only the status text changes between them.
    Lines rows = {"1 1 6 ",
                  "2 1 13 Work Teams",
                  "3 1 6 Work Team",
                  "3 2 0 1   / 1  ",
                  "3 5 6 Status",
                  "3 6 0 " + kindName,
                  "4 1 6 Type"};
    // A leveled team gets no type cell at all, not an empty one.
    if (!type.empty()) rows.push_back("4 2 0 " + type);
    Lines rest = {"4 6 10 From",
                  "4 7 10 To",
                  "4 8 11 Duration",
                  "5 1 6 Quantity",
                  "5 2 0 " + qty,
                  "5 5 6 Scheduled",
                  "5 6 2 03/04/24 06:00:00",
                  "5 7 2 " + end,
                  "5 8 2 " + duration,
                  "6 1 6 Reject",
                  "6 2 0 " + reject,
                  "6 6 10 Employees",
                  "6 7 10 Tools",
                  "6 8 11 Setup States",
                  "7 1 6 Machine",
                  "7 2 0 MCH-01"};
    // Below the machine row there is no employee, tool or setup row, so the step starts at row 8
    // and its order at row 16.
    return Join(Join(rows, rest), StepRows(8));
  };
  // Kind 5 reads a historical team, and a null code skips the code check. From 06:00 to 06:30 the
  // duration is shown as 30 Minute, not as a fraction of an hour.
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 5, "ENU", 2000, nullptr, &table_));
  Lines historical = teamRows("Historical", "Setup", "12        ", "03/04/24 06:30:00",
                              "     30 Minute", "2         ");
  ExpectLines(Join(historical, OrderRows(16, "Released")), Dump(&table_));

  QGSFreeInfoTable(&table_);
  // Kind 7 reads a leveled team; its 06:00 to 16:00 gives 10 Hour.
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 7, "ENU", 3000, nullptr, &table_));
  // A leveled team has no status of its own, and its dates give its
  // duration.
  Lines leveled = teamRows("Leveled", "", "0         ", "03/04/24 16:00:00", "     10 Hour",
                           "0         ");
  ExpectLines(Join(leveled, OrderRows(16, "Released")), Dump(&table_));
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DetailQuery, CodesAreComparedWithTheBlock) {
  struct Case {
    int kind;
    int id;
    const char* code;
    int result;
  };
  // A code must equal the generated text exactly: "000123:20" and "123:2" fail for a step, and
  // "123" fails for an order. A null code skips the check, and unknown order, step or team ids
  // give 0. A code with quotes in it matches nothing, because it is compared as a value.
  const Case cases[] = {
      {4, 100, "123:20", 1},     {4, 100, "000123:20", 0}, {4, 100, "123:2", 0},
      {4, 100, nullptr, 1},      {3, 10, "000123", 1},     {3, 10, "123", 0},
      {3, 11, nullptr, 0},       {4, 101, "123:20", 0},    {6, 4242, "123:20", 0},
      {4, 100, "123:20' OR '1'='1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.id) + " " +
                 (c.code ? c.code : "none"));
    QGSFreeInfoTable(&table_);
    EXPECT_EQ(c.result, QGSQueryInfo(connection_.get(), c.kind, "ENU", c.id, c.code, &table_));
    // A result of 0 must leave the table empty, and a result of 1 must fill it.
    EXPECT_EQ(c.result == 0, table_.count == 0);
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DetailQuery, StatusTextInTheLanguageElseInEnglish) {
  struct Case {
    const char* language;
    const char* orderStatus;
    const char* stepStatus;
  };
  // Each status falls back to English on its own: under FRA the order has French text but the step
  // does not, and under DEU it is the other way round.
  const Case cases[] = {
      {"ENU", "Released", "Started"},
      {"FRA", "Lancé", "Started"},
      {"DEU", "Released", "Begonnen"},
      {"EN'U", "Released", "Started"},  // a bound value, not SQL text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    QGSFreeInfoTable(&table_);
    EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 4, c.language, 100, "123:20", &table_));
    // Row 3 column 6 is the step's status and row 11 column 6 is the order's status, the order
    // starting at row 10.
    EXPECT_EQ(c.stepStatus, Cell(&table_, 3, 6));
    EXPECT_EQ(c.orderStatus, Cell(&table_, 11, 6));
  }
  // A status with no text at all shows none; the order is still found.
  Sql("UPDATE M_MO SET MOStatus = 4");
  QGSFreeInfoTable(&table_);
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 3, "DEU", 10, "000123", &table_));
  EXPECT_EQ("", Cell(&table_, 3, 6));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DetailQuery, ZeroTotalQuantityGivesZeroShares) {
  // With a total of 0 for the order and NULL for the step, every share must come out as 0 % rather
  // than a division error.
  Sql("UPDATE M_MO SET TotalQty = 0; UPDATE M_MOStep SET TotalQty = NULL");
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 4, "ENU", 100, "123:20", &table_));
  // Rows 6 to 9 are the step's four shares (To Process, To Reject, Processed, Rejected), and rows
  // 15 and 16 are the order's two.
  for (int row : {6, 7, 8, 9}) EXPECT_EQ("  0 %", Cell(&table_, row, 3)) << row;
  for (int row : {15, 16}) EXPECT_EQ("  0 %", Cell(&table_, row, 3)) << row;
}

TEST_F(DetailQuery, TeamRank) {
  struct Case {
    int kind;
    int step;
    int team;
    int rank;
    int count;
  };
  // The rank counts teams of the same step ordered by start. A team outside the step gets rank 0,
  // but the count is still the step's 5. An unknown step gives 0 and 0, and kind 2 also gives 0
  // and 0 and is reported once to Checks.
  const Case cases[] = {
      {6, 100, 1001, 1, 5}, {6, 100, 1000, 3, 5}, {6, 100, 1004, 5, 5},
      {6, 100, 1005, 0, 5}, {5, 100, 2000, 1, 1}, {7, 100, 3000, 1, 1},
      {6, 555, 1000, 0, 0}, {2, 100, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start at -1, so the test proves each one is written in every case.
    int rank = -1, count = -1;
    QGSQueryTeamRank(connection_.get(), c.kind, c.step, c.team, &rank, &count);
    EXPECT_EQ(c.rank, rank) << c.kind << " " << c.team;
    EXPECT_EQ(c.count, count) << c.kind << " " << c.team;
  }
  EXPECT_EQ(1u, Checks().size());  // kind 2
  // A team without a step: rank and count 0, and no step follows.
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 6, "ENU", 1005, nullptr, &table_));
  // Rank and count are each printed in a padded field, here both 0.
  EXPECT_EQ("0   / 0  ", Cell(&table_, 3, 2));
}

TEST_F(DetailQuery, UnknownKindLeavesTheTable) {
  QGSAddInfo(0, 1, 1, "kept", &table_);
  // An unknown kind still returns 1, keeps the existing cells and reports once through the default
  // assertion.
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 8, "ENU", 100, nullptr, &table_));
  EXPECT_EQ((Lines{"1 1 0 kept"}), Dump(&table_));
  ASSERT_EQ(1u, Checks().size());
  EXPECT_NE(std::string::npos, Checks()[0].find("Default assertion failed!"));
}

TEST_F(DetailQuery, MissingSubObjectsAreReportedAndLeftOut) {
  // With the item and the operation removed, only their label rows are missing: the other cells on
  // those rows stay, and each missing object adds one Checks entry.
  Sql("DELETE FROM M_Item; DELETE FROM M_Operation");
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 4, "ENU", 100, "123:20", &table_));
  // Row 4 is the step's operation row and row 13 is the order's item row, the order starting at
  // row 10.
  EXPECT_EQ("<no cell>", Cell(&table_, 4, 1));  // operation label
  EXPECT_EQ("From", Cell(&table_, 4, 6));
  EXPECT_EQ("<no cell>", Cell(&table_, 13, 1));  // item label
  EXPECT_EQ("Scheduled", Cell(&table_, 13, 5));
  EXPECT_EQ(2u, Checks().size());
}

TEST_F(DetailQuery, DatabaseFailureIsShownAndTheQueryGoesOn) {
  // A failed sub-query shows one box and leaves out only the process row (row 4); the item row
  // after it is still written, and the call still returns 1.
  Sql("DROP TABLE M_Process");
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 3, "ENU", 10, "000123", &table_));
  EXPECT_EQ(1u, Boxes().size());
  EXPECT_EQ("<no cell>", Cell(&table_, 4, 1));
  EXPECT_EQ("ITEM-1", Cell(&table_, 5, 2));
}

TEST_F(DetailQuery, RunsOnTheConnectionGivenNotTheDefault) {
  // A second window's connection on another database becomes the default
  // and is closed again: the first window's queries are not affected.
  std::string other = (dir_ / "other.db").string();
  Sql("");  // the scratch file exists; copy its schema without rows
  {
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, qgsqltest::ReadFile(SKEDRA_SCHEMA).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // The second connection is made and destroyed while connection_ stays open, so the test shows
  // QGSQueryInfo uses its argument and not the default.
  auto second = std::make_unique<DatabaseConnection>(1);
  testing::internal::CaptureStdout();
  second->Connect("planner", "secret", other.c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 3, "ENU", 10, "000123", &table_));
  // Destroying the second connection clears the default, yet the next query on connection_ still
  // succeeds.
  second.reset();
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault());
  QGSFreeInfoTable(&table_);
  EXPECT_EQ(1, QGSQueryInfo(connection_.get(), 4, "ENU", 100, "123:20", &table_));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(DetailQuery, NoConnectionReadsNothing) {
  // A null connection reads nothing, returns 0 and reports to Checks; it does not fall back to the
  // default.
  EXPECT_EQ(0, QGSQueryInfo(nullptr, 4, "ENU", 100, "123:20", &table_));
  EXPECT_EQ(0, table_.count);
  EXPECT_FALSE(Checks().empty());
}

// ---------------------------------------------------------------------------
// Schedule metrics
// ---------------------------------------------------------------------------

class Metrics : public qgsqltest::DbTest {
 protected:
  // Metrics starts with no rows in M_SchWorkTeam, and each test adds its own teams.
  void SetUp() override {
    DbTest::SetUp();
    Connect();
  }
  // start and end are pasted in as SQL text, so callers pass quoted dates or NULL.
  void Team(int id, int status, const char* start, const char* end) {
    Sql("INSERT INTO M_SchWorkTeam (SchWorkTeamID, StartDate, EndDate, TeamStatus) VALUES (" +
        std::to_string(id) + ", " + start + ", " + end + ", " + std::to_string(status) + ")");
  }
};

TEST_F(Metrics, NoTeamWritesNothing) {
  QGSQueryGlobalScheduleMetrics(connection_.get(), 1, &table_);
  EXPECT_EQ(0, table_.count);
}

TEST_F(Metrics, SetupAndProductionShares) {
  // Status 0 counts as setup (1 hour) and status 1 as production (3 hours), so the total is 4
  // hours, setup is 25.00 % and production is 75.00 %. Status 2 is left out and reported once, and
  // the team with a NULL start adds no time.
  Team(1, 0, "'2024-03-04 06:00:00'", "'2024-03-04 07:00:00'");
  Team(2, 1, "'2024-03-04 07:00:00'", "'2024-03-04 10:00:00'");
  Team(3, 2, "'2024-03-04 07:00:00'", "'2024-03-05 10:00:00'");  // left out, reported
  Team(4, 1, "NULL", "'2024-03-05 10:00:00'");                   // no duration
  QGSQueryGlobalScheduleMetrics(connection_.get(), 1, &table_);
  EXPECT_EQ((Lines{"1 1 13 Global Schedule Metrics", "2 1 6 Total Duration Of Schedule",
                   "2 2 2       4 Hour", "3 2 11 Setup", "3 4 11 Production",
                   "4 1 6 Ratio (Setup / Production)", "4 2 2       1 Hour", "4 3 2 25.00 %",
                   "4 4 2       3 Hour", "4 5 2 75.00 %"}),
            Dump(&table_));
  ASSERT_EQ(1u, Checks().size());
  EXPECT_NE(std::string::npos, Checks()[0].find("Default assertion failed!"));
}

TEST_F(Metrics, EdgeCases) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> teams;  // status, end (start fixed)
    Lines cells;                                     // row 2 col 2, row 4 cols 2..5
  };
  // One setup team of 2 hours gives 100 % setup and "0 Second" of production. All-zero durations
  // give 0.00 % rather than a division by zero. 3.456e9 s divided by 604800 s a week is 5714.29
  // Week, which checks that the sum is not held in 32 bits.
  const Case cases[] = {
      {"only setup",
       {{0, "'2024-03-04 08:00:00'"}},
       {"      2 Hour", "      2 Hour", "100.00 %", "      0 Second", "0.00 %"}},
      {"zero durations",
       {{0, "'2024-03-04 06:00:00'"}, {1, "'2024-03-04 06:00:00'"}},
       {"      0 Second", "      0 Second", "0.00 %", "      0 Second", "0.00 %"}},
      // 40 teams of 1000 days: 8.64e7 s each, 3.456e9 s in all (above 2^31).
      {"long sums",
       std::vector<std::pair<int, std::string>>(40, {1, "'2026-11-29 06:00:00'"}),
       {"5714.29 Week", "      0 Second", "0.00 %", "5714.29 Week", "100.00 %"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Teams are cleared before each case so the sums do not carry over; every case starts at
    // 06:00.
    Sql("DELETE FROM M_SchWorkTeam");
    int id = 1;
    for (const auto& [status, end] : c.teams) Team(id++, status, "'2024-03-04 06:00:00'", end.c_str());
    QGSFreeInfoTable(&table_);
    QGSQueryGlobalScheduleMetrics(connection_.get(), 1, &table_);
    EXPECT_EQ(c.cells, (Lines{Cell(&table_, 2, 2), Cell(&table_, 4, 2), Cell(&table_, 4, 3),
                              Cell(&table_, 4, 4), Cell(&table_, 4, 5)}));
  }
  // No case has a status-2 team, so nothing is reported.
  EXPECT_TRUE(Checks().empty());
}

TEST_F(Metrics, FailureIsShownOnceAndWritesNothing) {
  Sql("DROP TABLE M_SchWorkTeam");
  // A failed query shows one box and writes no cell, not even the title.
  QGSQueryGlobalScheduleMetrics(connection_.get(), 1, &table_);
  EXPECT_EQ(0, table_.count);
  EXPECT_EQ(1u, Boxes().size());
}

}  // namespace
