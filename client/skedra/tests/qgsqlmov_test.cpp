// User moves, resource qualification and time-fence parameters, on SQLite
// databases made from db/schema.sql; failures injected with the recording
// driver.
#include "oci/recording_driver.h"
#include "qgsqlmov.h"
#include "qgsqltest.h"

namespace {

using qgsqltest::Boxes;
using qgsqltest::Checks;
using Lines = std::vector<std::string>;

// moves_ is set up before each test and freed in TearDown before the database fixture is torn
// down.
class Moves : public qgsqltest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    hvvecini(&moves_, 10);
  }
  void TearDown() override {
    QGSFreeUserMoves(&moves_);
    DbTest::TearDown();
  }
  // The record's fields are, in order, the block, the moment, the from label and the to label.
  void Add(int32_t block, int32_t moment, int32_t from, int32_t to) {
    hvvecadd(&moves_, QGSMoveRecord{block, moment, from, to});
  }
  // Each stored row reads back as id|step|date|resource, with NULL for a missing date.
  Lines Stored() {
    return Rows("SELECT UserMOStepMoveID, MOStepID, NewDate, ResourceID FROM M_UserMOStepMove "
                "ORDER BY UserMOStepMoveID");
  }
  HVVector moves_ = {};
};

// The fields are local broken-down time with seconds at 0, so the value matches the date text
// written to the database.
HVMoment MomentOf(int year, int month, int day, int hour, int minute) {
  struct tm broken = {};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  return hvtmmmt(&broken);
}

TEST_F(Moves, SavedMovesReadBack) {
  DatabaseConnection* connection = Connect();
  HVMoment when = MomentOf(2024, 3, 5, 14, 30);
  // The stored row keeps the to label (502) as the resource; the from label 501 is not stored.
  Add(9001, when, 501, 502);
  Add(9002, 0, 503, 504);  // no date: stored as NULL
  ASSERT_EQ(1, QGSSaveUserMoves(connection, &moves_));
  // Identifiers are numbered 1 and 2 in the order of the records.
  EXPECT_EQ((Lines{"1|9001|2024-03-05 14:30:00|502", "2|9002|NULL|504"}), Stored());

  QGSFreeUserMoves(&moves_);
  EXPECT_EQ(0, moves_.count);
  ASSERT_EQ(1, QGSQueryUserMoves(connection, &moves_));
  ASSERT_EQ(2, moves_.count);
  const QGSMoveRecord* read = hvvecdat<QGSMoveRecord>(&moves_);
  // The line the block left is not stored: it reads back as 0.
  EXPECT_EQ(9001, read[0].blockId);
  EXPECT_EQ(when, read[0].moment);
  EXPECT_EQ(0, read[0].fromLabel);
  EXPECT_EQ(502, read[0].toLabel);
  EXPECT_EQ(9002, read[1].blockId);
  EXPECT_EQ(0, read[1].moment);
  EXPECT_EQ(504, read[1].toLabel);

  // A second save replaces the rows, with new identifiers.
  QGSFreeUserMoves(&moves_);
  Add(9003, when, 0, 505);
  ASSERT_EQ(1, QGSSaveUserMoves(connection, &moves_));
  // The new row gets id 3, not 1: identifiers keep counting after the replaced rows.
  EXPECT_EQ((Lines{"3|9003|2024-03-05 14:30:00|505"}), Stored());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Moves, EmptySaveEmptiesTheTable) {
  Sql("INSERT INTO M_UserMOStepMove VALUES (7, 9001, NULL, 501)");
  DatabaseConnection* connection = Connect();
  // Saving an empty vector still deletes the stored rows and returns 1.
  ASSERT_EQ(1, QGSSaveUserMoves(connection, &moves_));
  EXPECT_TRUE(Stored().empty());
}

TEST_F(Moves, InsertFailingMidSaveKeepsTheOldRows) {
  // The trigger aborts only the second of the three inserts, after the delete and one insert have
  // already run.
  Sql("INSERT INTO M_UserMOStepMove VALUES (7, 9001, NULL, 501), (8, 9002, NULL, 502);"
      "CREATE TRIGGER refuse BEFORE INSERT ON M_UserMOStepMove WHEN NEW.MOStepID = 666 "
      "BEGIN SELECT RAISE(ABORT, 'step 666 refused'); END;");
  Lines before = Stored();
  DatabaseConnection* connection = Connect();
  Add(9003, 0, 0, 503);
  Add(666, 0, 0, 504);
  Add(9004, 0, 0, 505);
  EXPECT_EQ(0, QGSSaveUserMoves(connection, &moves_));
  EXPECT_EQ(before, Stored());
  ASSERT_EQ(1u, Boxes().size());
  EXPECT_NE(std::string::npos, Boxes()[0].find("step 666 refused"));
  // Nothing of the failed save waits on the connection to be committed.
  EXPECT_EQ(1, connection->Commit());
  EXPECT_EQ(before, Stored());
}

TEST_F(Moves, FailedDeleteOrCommitKeepsTheOldRows) {
  struct Case {
    const char* name;
    oci::RecordingDriver::Op op;
    int rc;
  };
  // Each case makes a single driver operation fail, first the delete's execute and then the
  // commit, with the given result code.
  const Case cases[] = {
      {"delete", oci::RecordingDriver::Op::Execute, oci::kNoReadWrite},
      {"commit", oci::RecordingDriver::Op::Commit, oci::kTransactionRolledBack},
  };
  Sql("INSERT INTO M_UserMOStepMove VALUES (7, 9001, NULL, 501)");
  Lines before = Stored();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Boxes are cleared per case so each case can expect exactly one.
    Boxes().clear();
    oci::RecordingDriver recording(oci::SqliteDriver());
    // The driver is set before Connect so the new connection runs through the recording driver.
    oci::SetCurrentDriver(&recording);
    DatabaseConnection* connection = Connect();
    QGSFreeUserMoves(&moves_);
    Add(9003, 0, 0, 503);
    Add(9004, 0, 0, 504);
    recording.Fail(c.op, c.rc);
    EXPECT_EQ(0, QGSSaveUserMoves(connection, &moves_));
    EXPECT_EQ(before, Stored());
    EXPECT_EQ(1u, Boxes().size());
    // The connection is destroyed before the driver is unset and goes out of scope.
    connection_.reset();
    oci::SetCurrentDriver(nullptr);
  }
}

TEST_F(Moves, ReadFailureIsShownAndKeepsWhatWasRead) {
  DatabaseConnection* connection = Connect();
  // The table is dropped after Connect, so the read fails on a live connection; it returns 0, adds
  // nothing and shows one box.
  Sql("DROP TABLE M_UserMOStepMove");
  EXPECT_EQ(0, QGSQueryUserMoves(connection, &moves_));
  EXPECT_EQ(0, moves_.count);
  EXPECT_EQ(1u, Boxes().size());
}

TEST_F(Moves, NoConnectionTouchesNothing) {
  Sql("INSERT INTO M_UserMOStepMove VALUES (7, 9001, NULL, 501)");
  Connect();  // the default connection, which must not be used
  Add(9003, 0, 0, 503);
  EXPECT_EQ(0, QGSSaveUserMoves(nullptr, &moves_));
  EXPECT_EQ(0, QGSQueryUserMoves(nullptr, &moves_));
  EXPECT_EQ(0, QGSIsResourceQualified(nullptr, 9001, 501));
  long value = 0;
  EXPECT_EQ(0, QGSReadScheduleStamp(nullptr, &value));
  EXPECT_EQ(0, QGSWriteTimeFenceDate(nullptr, 1234));
  EXPECT_EQ((Lines{"7|9001|NULL|501"}), Stored());
  EXPECT_EQ("0", Rows("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67")[0]);
  // Each of the five calls with a null connection reports once to Checks and changes neither the
  // stored row nor parameter 67.
  EXPECT_EQ(5u, Checks().size());
}

// A save given the rows its window last read or saved replaces stored rows
// it has not seen only after the caller asked: it writes nothing and names
// them. A row counts as seen when it is expected or is one of the records
// (same step, date and resource), as often as it is named there.
TEST_F(Moves, UnseenStoredRowsStopTheSave) {
  struct Row {
    int32_t step, moment, resource;
  };
  // expected lists the rows the window last read or saved, written is the new records, and unseen
  // lists the stored rows the save names when it refuses.
  struct Case {
    const char* name;
    std::vector<Row> stored, expected, written;
    int result;
    std::vector<int32_t> unseen;  // steps of the rows named
  };
  // A stored row counts as seen when it matches, by step, date and resource, an expected row or a
  // written record. A second copy of the same row needs a second match, so of two stored 9004 rows
  // only one is seen.
  const Case cases[] = {
      {"nothing stored", {}, {}, {{9001, 0, 501}}, QGS_SAVE_DONE, {}},
      {"stored rows as read", {{9002, 0, 502}}, {{9002, 0, 502}}, {{9001, 0, 501}},
       QGS_SAVE_DONE, {}},
      {"rows read are gone", {}, {{9002, 0, 502}}, {{9001, 0, 501}}, QGS_SAVE_DONE, {}},
      {"another planner's row", {{9002, 0, 502}, {9003, 7200, 503}}, {{9002, 0, 502}},
       {{9001, 0, 501}}, QGS_SAVE_CHANGED, {9003}},
      {"the same step moved elsewhere", {{9001, 3600, 502}}, {}, {{9001, 0, 501}},
       QGS_SAVE_CHANGED, {9001}},
      {"the same step to another date", {{9001, 3600, 501}}, {{9001, 0, 501}},
       {{9001, 0, 501}}, QGS_SAVE_CHANGED, {9001}},
      {"another planner stored what this one writes", {{9001, 0, 501}}, {}, {{9001, 0, 501}},
       QGS_SAVE_DONE, {}},
      {"a step stored twice, seen once", {{9004, 0, 504}, {9004, 0, 504}}, {{9004, 0, 504}},
       {}, QGS_SAVE_CHANGED, {9004}},
  };
  DatabaseConnection* connection = Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("DELETE FROM M_UserMOStepMove");
    int id = 1;
    for (const Row& r : c.stored)
      Sql("INSERT INTO M_UserMOStepMove VALUES (" + std::to_string(id++) + ", " +
          std::to_string(r.step) + ", " +
          (r.moment == 0 ? std::string("NULL")
                         : "'" + std::string(hvMomentToString(r.moment, "%Y-%m-%d %H:%M:%S")) +
                               "'") +
          ", " + std::to_string(r.resource) + ")");
    const Lines before = Stored();
    HVVector expected, unseen;
    hvvecini(&expected, 10);
    hvvecini(&unseen, 10);
    for (const Row& r : c.expected)
      hvvecadd(&expected, QGSMoveRecord{r.step, r.moment, 0, r.resource});
    QGSFreeUserMoves(&moves_);
    for (const Row& r : c.written) Add(r.step, r.moment, 0, r.resource);
    EXPECT_EQ(c.result, QGSSaveUserMoves(connection, &moves_, &expected, &unseen));
    std::vector<int32_t> steps;
    for (int i = 0; i < unseen.count; ++i)
      steps.push_back(hvvecdat<QGSMoveRecord>(&unseen)[i].blockId);
    EXPECT_EQ(c.unseen, steps);
    // A refused save writes nothing. The retry adds the named rows to the expected ones and passes
    // a null unseen vector, and it must then succeed.
    if (c.result == QGS_SAVE_CHANGED) {
      EXPECT_EQ(before, Stored());
      // Asked and agreed: saved with those rows added to the expected ones.
      for (int i = 0; i < unseen.count; ++i)
        hvvecadd(&expected, hvvecdat<QGSMoveRecord>(&unseen)[i]);
      EXPECT_EQ(QGS_SAVE_DONE, QGSSaveUserMoves(connection, &moves_, &expected, nullptr));
    }
    // After a successful save the table holds exactly the written records.
    EXPECT_EQ(c.written.size(), Stored().size());
    hvvecfre(&expected);
    hvvecfre(&unseen);
  }
  EXPECT_TRUE(Boxes().empty());
  // A commit after all the cases finds no work left open by any save or refusal.
  EXPECT_EQ(1, connection->Commit());  // nothing left open
}

// While another session holds the moves table, a save waits a bounded time,
// then writes nothing and shows nothing: the caller tells the planner.
TEST_F(Moves, ASaveWaitsForAnotherSaveOnlySoLong) {
  Sql("INSERT INTO M_UserMOStepMove VALUES (7, 9001, NULL, 501)");
  const Lines before = Stored();
  DatabaseConnection* connection = Connect();
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db_.c_str(), &other));
  // BEGIN IMMEDIATE takes the write lock in the other session, so the save cannot write.
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  Add(9003, 0, 0, 503);
  // The save returns QGS_SAVE_BUSY and shows no box, leaving it to the caller to tell the planner.
  EXPECT_EQ(QGS_SAVE_BUSY, QGSSaveUserMoves(connection, &moves_));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(other);
  EXPECT_EQ(before, Stored());
  EXPECT_EQ(QGS_SAVE_DONE, QGSSaveUserMoves(connection, &moves_));
  // The id is left out of the query because only the content is checked here.
  EXPECT_EQ((Lines{"9003|NULL|503"}),
            Rows("SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove"));
}

// ---------------------------------------------------------------------------
// Qualification
// ---------------------------------------------------------------------------

const char* const kQualification = R"sql(
INSERT INTO M_Operation VALUES (1, 'TURN'), (2, 'PAINT');
INSERT INTO M_MOStep (MOStepID, OperationID) VALUES (100, 1), (200, 2), (300, NULL);
INSERT INTO M_QualifiedTeam VALUES (10), (11);
INSERT INTO M_QualTeamList VALUES (10, 1), (11, 1);
-- team 10: resource 501 itself, and the machine model 20 (502, 503)
INSERT INTO M_RscModelList VALUES (10, NULL, 501), (10, 20, NULL);
INSERT INTO M_MchModel VALUES (20, 502), (20, 503);
-- team 11: the tool model 21 (701) and the employee model 22 (601)
INSERT INTO M_RscModelList VALUES (11, 21, NULL), (11, 22, NULL);
INSERT INTO M_ToolModel VALUES (21, 701);
INSERT INTO M_EmpModel VALUES (22, 601);
-- models that belong to no team of the operation
INSERT INTO M_MchModel VALUES (23, 504);
INSERT INTO M_EmpModel VALUES (23, 602);
)sql";

TEST_F(Moves, QualificationPaths) {
  Sql(kQualification);
  DatabaseConnection* connection = Connect();
  struct Case {
    const char* path;
    int step;
    int resource;
    int qualified;
  };
  // A resource qualifies through a team of the step's operation, either listed itself or through a
  // machine, tool or employee model. Models of no such team, operations without teams, steps
  // without an operation and unknown steps all give 0.
  const Case cases[] = {
      {"resource of the list", 100, 501, 1},
      {"machine model", 100, 503, 1},
      {"tool model", 100, 701, 1},
      {"employee model only", 100, 601, 1},
      {"model of no team", 100, 504, 0},
      {"employee of no team", 100, 602, 0},
      {"operation without qualified team", 200, 501, 0},
      {"step without operation", 300, 501, 0},
      {"unknown step", 999, 501, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.qualified, QGSIsResourceQualified(connection, c.step, c.resource)) << c.path;
  }
  EXPECT_TRUE(Boxes().empty());
  Sql("DROP TABLE M_ToolModel");
  // When one model table is missing, the whole check fails with one box, even for resource 501,
  // which is listed directly.
  EXPECT_EQ(0, QGSIsResourceQualified(connection, 100, 501));
  EXPECT_EQ(1u, Boxes().size());
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------

TEST_F(Moves, ParametersAreRead) {
  // Parameter 67 in M_SysParam is the fence date and 68 the offset. In M_InterParam, 0 and 1 are
  // the fence base pair and 10 is the schedule stamp.
  Sql("UPDATE M_SysParam SET ParamValue = '1204804801' WHERE paramNumber = 67;"
      "UPDATE M_SysParam SET ParamValue = '28800' WHERE paramNumber = 68;"
      "UPDATE M_InterParam SET ParamValue = '1204588801' WHERE paramNumber = 0;"
      "UPDATE M_InterParam SET ParamValue = '7' WHERE paramNumber = 1;"
      "UPDATE M_InterParam SET ParamValue = '1042' WHERE paramNumber = 10");
  DatabaseConnection* connection = Connect();
  long value = 0, first = 0, second = 0;
  EXPECT_EQ(1, QGSReadTimeFenceDate(connection, &value));
  EXPECT_EQ(1204804801, value);
  EXPECT_EQ(1, QGSReadTimeFenceOffset(connection, &value));
  EXPECT_EQ(28800, value);
  EXPECT_EQ(1, QGSReadScheduleStamp(connection, &value));
  EXPECT_EQ(1042, value);
  EXPECT_EQ(1, QGSReadTimeFenceBase(connection, &first, &second));
  EXPECT_EQ(1204588801, first);
  EXPECT_EQ(7, second);
}

TEST_F(Moves, MissingParameterRowsAreAnErrorResult) {
  Sql("DELETE FROM M_SysParam; DELETE FROM M_InterParam WHERE paramNumber = 1");
  DatabaseConnection* connection = Connect();
  // The outputs are preset to -5 to show that failed reads leave them untouched.
  long value = -5, first = -5, second = -5;
  EXPECT_EQ(0, QGSReadTimeFenceDate(connection, &value));
  EXPECT_EQ(0, QGSReadTimeFenceOffset(connection, &value));
  EXPECT_EQ(0, QGSReadTimeFenceBase(connection, &first, &second));
  EXPECT_EQ(-5, value);
  EXPECT_EQ(-5, first);
  EXPECT_TRUE(Checks().empty());  // nothing went to the error hook
  EXPECT_TRUE(Boxes().empty());
  // The stamp's row in M_InterParam was not deleted, so this read still returns 1.
  EXPECT_EQ(1, QGSReadScheduleStamp(connection, &value));
  EXPECT_EQ(0, value);
  // Writing the fence date without its row fails and commits nothing.
  EXPECT_EQ(0, QGSWriteTimeFenceDate(connection, 1234));
  EXPECT_TRUE(Rows("SELECT * FROM M_SysParam").empty());
  EXPECT_TRUE(Checks().empty());
  EXPECT_EQ(1u, Boxes().size());
}

TEST_F(Moves, FenceDateIsWrittenAndCommitted) {
  DatabaseConnection* connection = Connect();
  EXPECT_EQ(1, QGSWriteTimeFenceDate(connection, 1204804801));
  // Seen from another session: committed.
  EXPECT_EQ("1204804801", Rows("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67")[0]);
  long value = 0;
  EXPECT_EQ(1, QGSReadTimeFenceDate(connection, &value));
  EXPECT_EQ(1204804801, value);
}

TEST_F(Moves, FenceWriteWithAFailedCommitIsRolledBack) {
  oci::RecordingDriver recording(oci::SqliteDriver());
  oci::SetCurrentDriver(&recording);
  DatabaseConnection* connection = Connect();
  recording.Fail(oci::RecordingDriver::Op::Commit, oci::kTransactionRolledBack);
  // With the commit made to fail, the write returns 0 and shows one box; the later commit finds
  // nothing pending, and the value stays "0".
  EXPECT_EQ(0, QGSWriteTimeFenceDate(connection, 1204804801));
  EXPECT_EQ(1u, Boxes().size());
  EXPECT_EQ(1, connection->Commit());
  EXPECT_EQ("0", Rows("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67")[0]);
  connection_.reset();  // before the driver it came from
}

TEST_F(Moves, TwoWindowsEachUseTheirOwnConnection) {
  // Window B opens after window A and closes first: A's saves and fence
  // writes still run, on A's own connection, and are committed there.
  DatabaseConnection* a = Connect();
  std::string other = (dir_ / "other.db").string();
  {
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    sqlite3_exec(db, qgsqltest::ReadFile(SKEDRA_SCHEMA).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  // Connection b opens on another file while a is already open; the test's comment says b becomes
  // the default.
  auto b = std::make_unique<DatabaseConnection>(1);
  testing::internal::CaptureStdout();
  b->Connect("planner", "secret", other.c_str());
  testing::internal::GetCapturedStdout();
  Add(9001, 0, 0, 501);
  EXPECT_EQ(1, QGSSaveUserMoves(a, &moves_));
  EXPECT_EQ(1, QGSWriteTimeFenceDate(a, 4242));
  b.reset();
  EXPECT_EQ(nullptr, DatabaseConnection::GetDefault());
  // After b is gone, a second save on a replaces row 1 with row 2, which shows the save ran on a.
  EXPECT_EQ(1, QGSSaveUserMoves(a, &moves_));
  EXPECT_EQ((Lines{"2|9001|NULL|501"}), Stored());
  EXPECT_EQ("4242", Rows("SELECT ParamValue FROM M_SysParam WHERE paramNumber = 67")[0]);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
