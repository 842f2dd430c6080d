// The plant demo chart: its files are those its script writes, it reads
// without a warning, and the demo database holds every step and work centre
// of it, with qualifications that let some moves through and refuse others.
#include <cstdlib>
#include <map>

#include "qgdta.h"
#include "qgsqlmov.h"
#include "qgsqltest.h"

namespace {

using qgsqltest::Boxes;
using qgsqltest::Checks;

const std::string kDemo = SKEDRA_DEMO_DIR;

std::vector<std::string> Warnings(const QGSGanttData& chart) {
  std::vector<std::string> texts;
  for (int i = 0; i < chart.CntLoadWarning(); ++i) texts.push_back(chart.GetLoadWarning(i));
  return texts;
}

class PlantDemo : public qgsqltest::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    std::string command = "python3 " + kDemo + "/make_demo_db.py " + db_ + " > /dev/null";
    ASSERT_EQ(0, std::system(command.c_str()));
    Connect();
    ASSERT_EQ(1, chart_.Load((kDemo + "/plant.gna").c_str()));
  }

  // The step of a block from the database: "order code|step number|operation".
  std::string Step(int id) {
    auto rows = Rows(
        "SELECT M_MO.Code, M_MOStep.StepNumber, M_Operation.Code FROM M_MOStep "
        "JOIN M_MO ON M_MO.MOID = M_MOStep.MOID "
        "JOIN M_Operation ON M_Operation.OperationID = M_MOStep.OperationID "
        "WHERE M_MOStep.MOStepID = " +
        std::to_string(id));
    return rows.size() == 1 ? rows[0] : "<" + std::to_string(rows.size()) + " rows>";
  }

  QGSGanttData chart_;
};

// The checked-in files are exactly those the script writes, so the chart and
// the database (made from the same script) stay in step.
TEST_F(PlantDemo, FilesAreThoseTheScriptWrites) {
  std::filesystem::path out = dir_ / "written";
  std::filesystem::create_directories(out);
  ASSERT_EQ(0, std::system(("python3 " + kDemo + "/make_plant_chart.py " + out.string()).c_str()));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    ++files;
    std::string name = entry.path().filename().string();
    EXPECT_EQ(qgsqltest::ReadFile(entry.path().string()),
              qgsqltest::ReadFile(kDemo + "/" + name))
        << name << " differs from what make_plant_chart.py writes";
  }
  EXPECT_GE(files, 12);
}

// A planner's chart: eight work centres, some hundreds of steps over four to
// six weeks, down times, constraints, views and link groups, all read
// without a warning.
TEST_F(PlantDemo, ReadsWholeWithoutWarnings) {
  EXPECT_EQ(8, chart_.CntLabel());
  int steps = 0, downTimes = 0;
  for (int i = 0; i < chart_.CntBlock(); ++i) {
    (chart_.GetBlock(i)->GetType() == QGSWORKBLOCK ? steps : downTimes)++;
  }
  EXPECT_GE(steps, 200);
  EXPECT_GE(downTimes, 40);
  HVMoment begin = 0, end = 0;
  chart_.GetFilterDate(&begin, &end);
  EXPECT_GE(end - begin, 4 * 7 * 86400);
  EXPECT_LE(end - begin, 6 * 7 * 86400);
  ASSERT_NE(nullptr, chart_.GetGanttDelay());
  EXPECT_GE(chart_.GetGanttDelay()->CntDelay_2(), 1);

  // Every file view names blocks of the chart; reading each one's values
  // gives no warning.
  QGSGanttView* views = chart_.GetGanttView();
  int custom = 0;
  for (int v = 3; v < views->CntView(); ++v) {
    custom += views->IsCustomView(v);
    EXPECT_EQ(chart_.CntBlock(), views->GetViewSize(v)) << views->GetViewExt(v);
    EXPECT_EQ(1, chart_.OpenView((kDemo + "/").c_str(), "plant", views->GetViewExt(v)));
    EXPECT_TRUE(chart_.CloseView(views->GetViewExt(v)));
  }
  EXPECT_GE(views->CntView() - 3 - custom, 3);
  EXPECT_GE(custom, 4);

  QGSGanttLink* links = chart_.GetGanttLink();
  ASSERT_GE(links->CntGroup(), 2);
  for (int g = 0; g < links->CntGroup(); ++g) EXPECT_GT(links->CntLink(g), 0) << g;

  EXPECT_TRUE(Warnings(chart_).empty()) << Warnings(chart_)[0];
  EXPECT_TRUE(Checks().empty());
}

// Every block is a step of the database with the order and step number of
// its code and shows its details; every line is a machine of the database
// with the label's code.
TEST_F(PlantDemo, EveryStepAndWorkCentreIsInTheDatabase) {
  for (int i = 0; i < chart_.CntBlock(); ++i) {
    QGSGanttBlock* block = chart_.GetBlock(i);
    if (block->GetType() != QGSWORKBLOCK) continue;
    std::string code = block->GetCode();
    size_t colon = code.find(':');
    ASSERT_NE(std::string::npos, colon) << code;
    char order[16];
    std::snprintf(order, sizeof order, "%06d", std::atoi(code.substr(0, colon).c_str()));
    std::string step = Step(block->GetId());
    EXPECT_EQ(std::string(order) + "|" + code.substr(colon + 1),
              step.substr(0, step.rfind('|')))
        << block->GetId() << " " << code;
    QGSFreeInfoTable(&table_);
    EXPECT_EQ(1, QGSQueryInfo(connection_.get(), chart_.GetObjectKind(), "ENU", block->GetId(),
                              block->GetCode(), &table_))
        << block->GetId() << " " << code;
  }
  // Each step stands on the line of the work centre that the database
  // schedules it on, with the database's scheduled and planned dates.
  int placed = 0;
  for (int c = 0; c < chart_.CntConnection(); ++c) {
    QGSGanttConnection* line = chart_.GetConnection(c);
    const int centre = chart_.GetLabel(line->GetLabelIndex())->GetId();
    for (int j = 0; j < line->CntChild(); ++j) {
      QGSGanttBlock* block = chart_.GetBlock(line->GetChild(j));
      if (block->GetType() != QGSWORKBLOCK) continue;
      ++placed;
      auto rows = Rows(
          "SELECT DISTINCT M_MOStep.SchStartDate, M_MOStep.SchEndDate, "
          "M_MOStep.PlannedStartDate, M_MOStep.PlannedEndDate, M_LvlWorkTeam.ResourceID "
          "FROM M_MOStep JOIN M_LvlWorkTeam ON M_LvlWorkTeam.MOStepID = M_MOStep.MOStepID "
          "WHERE M_MOStep.MOStepID = " +
          std::to_string(block->GetId()));
      ASSERT_EQ(1u, rows.size()) << block->GetCode();
      std::string expected;
      for (int mode : {8, 2}) {
        for (HVMoment at : {block->GetBeginDate(mode), block->GetEndDate(mode)}) {
          expected += std::string(hvMomentToString(at, "%Y-%m-%d %H:%M:%S")) + "|";
        }
      }
      EXPECT_EQ(expected + std::to_string(centre), rows[0]) << block->GetCode();
    }
  }
  EXPECT_GE(placed, 200);
  for (int i = 0; i < chart_.CntLabel(); ++i) {
    QGSGanttLabel* label = chart_.GetLabel(i);
    auto rows = Rows("SELECT Code, RscType FROM M_Resource WHERE ResourceID = " +
                     std::to_string(label->GetId()));
    ASSERT_EQ(1u, rows.size()) << label->GetId();
    EXPECT_EQ(std::string(label->GetCode()) + "|0", rows[0]);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Checks().empty());
}

// Moves are allowed on this chart (same stamp), the time fence lies inside
// it, and the qualifications let some moves through and refuse others.
TEST_F(PlantDemo, StampFenceAndQualifications) {
  long stamp = 0, fence = 0;
  ASSERT_EQ(1, QGSReadScheduleStamp(connection_.get(), &stamp));
  EXPECT_EQ(chart_.GetScheduleDate(), stamp);
  ASSERT_EQ(1, QGSReadTimeFenceDate(connection_.get(), &fence));
  HVMoment begin = 0, end = 0;
  chart_.GetFilterDate(&begin, &end);
  EXPECT_LT(begin, fence);
  EXPECT_LT(fence, end);

  // The first block of each operation, found through the database.
  std::map<std::string, int> first;
  for (int i = 0; i < chart_.CntBlock(); ++i) {
    QGSGanttBlock* block = chart_.GetBlock(i);
    if (block->GetType() != QGSWORKBLOCK) continue;
    std::string step = Step(block->GetId());
    first.emplace(step.substr(step.rfind('|') + 1), block->GetId());
  }
  struct Case {
    const char* operation;
    int resource;
    int qualified;
  };
  const Case cases[] = {
      {"TURN", 802, 1},  {"TURN", 803, 1},     {"TURN", 804, 0},  // between the lathes only
      {"MILL", 804, 1},  {"MILL", 803, 1},     {"MILL", 802, 0},  // the mill-turn lathe
      {"TEST", 808, 1},  {"TEST", 807, 1},     {"TEST", 805, 0},
      {"ASSEMBLE", 807, 1}, {"ASSEMBLE", 611, 1}, {"ASSEMBLE", 808, 0},
      {"CUT", 801, 1},   {"CUT", 802, 0},      {"HEAT", 805, 0},  {"GRIND", 805, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(first.count(c.operation)) << c.operation;
    EXPECT_EQ(c.qualified,
              QGSIsResourceQualified(connection_.get(), first[c.operation], c.resource))
        << c.operation << " on " << c.resource;
  }
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
