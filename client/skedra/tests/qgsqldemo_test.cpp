// The demo database agrees with the demo chart: every block and line of the
// chart is found in it with its code, the stamps match, and the stored moves
// replay onto qualified resources.
#include <cstdlib>

#include "qgdta.h"
#include "qgsqlmov.h"
#include "qgsqltest.h"

namespace {

using qgsqltest::Boxes;
using qgsqltest::Cell;
using qgsqltest::Checks;

// Each test gets its own demo database, written at db_ by the demo script, then a connection to it
// and the demo chart; the script runs before Connect, and a failed run stops setup there.
class DemoDatabase : public qgsqltest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    std::string command = std::string("python3 ") + SKEDRA_DEMO_DIR + "/make_demo_db.py " + db_ +
                          " > /dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    Connect();
    ASSERT_EQ(1, chart_.Load((std::string(SKEDRA_DEMO_DIR) + "/demo.gna").c_str()));
  }
  QGSGanttData chart_;
};

TEST_F(DemoDatabase, EveryBlockAndLineOfTheChartIsThere) {
  int steps = 0;
  for (int i = 0; i < chart_.CntBlock(); ++i) {
    QGSGanttBlock* block = chart_.GetBlock(i);
    // Only work blocks are checked; the other block types are skipped and not counted, so the 28
    // below counts work blocks alone.
    if (block->GetType() != QGSWORKBLOCK) continue;
    ++steps;
    // The table is freed before every query so each block's answer is read from an empty table.
    QGSFreeInfoTable(&table_);
    EXPECT_EQ(1, QGSQueryInfo(connection_.get(), chart_.GetObjectKind(), "ENU", block->GetId(),
                              block->GetCode(), &table_))
        << block->GetId() << " " << block->GetCode();
  }
  EXPECT_EQ(28, steps);
  for (int i = 0; i < chart_.CntLabel(); ++i) {
    QGSGanttLabel* label = chart_.GetLabel(i);
    // Each label of the chart must match exactly one resource row, found by its id, whose Code
    // equals the label's code.
    auto rows = Rows("SELECT Code FROM M_Resource WHERE ResourceID = " +
                     std::to_string(label->GetId()));
    ASSERT_EQ(1u, rows.size()) << label->GetId();
    EXPECT_EQ(label->GetCode(), rows[0]);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Checks().empty());
}

TEST_F(DemoDatabase, StatusesInThreeLanguages) {
  const char* const expected[][2] = {{"ENU", "Completed"}, {"FRA", "Terminé"},
                                     {"DEU", "Abgeschlossen"}};
  for (const auto& language : expected) {
    QGSFreeInfoTable(&table_);
    // Step 9001 with code "123:10", queried as object kind 4; cell (3, 6) holds its status text in
    // the asked language.
    ASSERT_EQ(1, QGSQueryInfo(connection_.get(), 4, language[0], 9001, "123:10", &table_));
    EXPECT_EQ(language[1], Cell(&table_, 3, 6));
  }
}

TEST_F(DemoDatabase, StampFenceAndStoredMoves) {
  long stamp = 0, fence = 0, offset = 0, base = 0, unused = 0;
  EXPECT_EQ(1, QGSReadScheduleStamp(connection_.get(), &stamp));
  // The database's schedule stamp must equal the chart's schedule date, and both are 1042 in the
  // demo.
  EXPECT_EQ(chart_.GetScheduleDate(), stamp);
  EXPECT_EQ(1042, stamp);
  EXPECT_EQ(1, QGSReadTimeFenceDate(connection_.get(), &fence));
  EXPECT_EQ(1, QGSReadTimeFenceOffset(connection_.get(), &offset));
  EXPECT_EQ(1, QGSReadTimeFenceBase(connection_.get(), &base, &unused));
  HVMoment begin = 0, end = 0;
  chart_.GetFilterDate(&begin, &end);
  // The stored time fence must lie strictly inside the chart's filter range.
  EXPECT_LT(begin, fence);
  EXPECT_LT(fence, end);
  EXPECT_GT(offset, 0);

  HVVector moves = {};
  hvvecini(&moves, 10);
  ASSERT_EQ(1, QGSQueryUserMoves(connection_.get(), &moves));
  ASSERT_EQ(3, moves.count);
  const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(&moves);
  // Each of the three stored moves must go to a resource its step is qualified for.
  for (int i = 0; i < moves.count; ++i) {
    EXPECT_EQ(1, QGSIsResourceQualified(connection_.get(), records[i].blockId, records[i].toLabel))
        << records[i].blockId;
  }
  QGSFreeUserMoves(&moves);
  // A turning step may go to the mill but not to the drill or the paint
  // booth; the assembly step to no machine but the bench.
  EXPECT_EQ(1, QGSIsResourceQualified(connection_.get(), 9001, 502));
  EXPECT_EQ(0, QGSIsResourceQualified(connection_.get(), 9001, 503));
  EXPECT_EQ(0, QGSIsResourceQualified(connection_.get(), 9001, 505));
  EXPECT_EQ(0, QGSIsResourceQualified(connection_.get(), 9004, 501));
}

TEST_F(DemoDatabase, ScheduleMetrics) {
  // Only the title cell is checked; the call's return value is not.
  QGSQueryGlobalScheduleMetrics(connection_.get(), 1, &table_);
  EXPECT_EQ("Global Schedule Metrics", Cell(&table_, 1, 1));
  EXPECT_TRUE(Checks().empty());
}

}  // namespace
