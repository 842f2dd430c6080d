// The information panel's contents by mode, with and without the window's
// connection to a copy of the demo database, the suite's forms, and the
// status bar's texts for the selection.
#include <cstdio>
#include <string>
#include <vector>

#include "qgsqlinf.h"
#include "qgsubbar.h"
#include "qgsubinf.h"
#include "qgsubinfotest.h"
#include "qgsubsta.h"

namespace {

using qglibtest::Reports;
using qgsubinfotest::Access;

// The panel's rows, one line per cell: "row column style text".
std::vector<std::string> PanelLines(const QGSTextBox* panel) {
  std::vector<std::string> lines;
  const HVVector* rows = panel->GetRows();
  for (int r = 0; r < rows->count; ++r) {
    const QGSInfoRow& row = hvvecget<QGSInfoRow>(rows, r);
    for (int c = 0; c < row.cells.count; ++c) {
      const QGSInfoCell& cell = hvvecget<QGSInfoCell>(&row.cells, c);
      lines.push_back(std::to_string(row.key) + " " + std::to_string(cell.column) + " " +
                      std::to_string(cell.style) + " " + (cell.text != nullptr ? cell.text : ""));
    }
  }
  return lines;
}

// A table's rows the same way, with texts stripped as the panel stores them.
std::vector<std::string> TableLines(const QGSInfoStruct* table, QGSTextBox* scratch) {
  scratch->ClearText();
  scratch->SetText(table);
  return PanelLines(scratch);
}

class InfoPanel : public qgsubinfotest::ChartWindow {
 protected:
  // Shows the information panel in a mode, as the commands leave it.
  void ShowPanel(int mode) {
    Access::InfoMode(ctl) = mode;
    Access::InfoBoxShown(ctl) = 1;
    ctl->GetTextBox()->Show();
    ctl->Size(ctl->GetFrame());
  }
  QGSTextBox* Panel() { return ctl->GetTextBox(); }
  std::vector<std::string> Warnings() const { return LogLines("HMessageBox("); }
};

// Mode 1 with a connection: a click on a step fills the panel with its
// details from the database; the panel stays open.
TEST_F(InfoPanel, BlockDetailsFromTheDatabase) {
  OpenWithDatabase();
  ASSERT_NE(ctl->GetConnection(), nullptr);
  ShowPanel(1);
  const int block = BlockIndex(QGSWORKBLOCK, "125:30");
  ASSERT_GE(block, 0);
  Select(block);
  ASSERT_EQ(ctl->GetGraph()->CntCurrentBlock(), 1);

  QGSInfoStruct expected;
  hvvecini(&expected, 10);
  ASSERT_EQ(1, QGSQueryInfo(ctl->GetConnection(), 4, "ENU", data->GetBlock(block)->GetId(),
                            "125:30", &expected));
  QGSTextBox* scratch = new QGSTextBox(ctl, CRect(0, 0, 400, 100));
  const std::vector<std::string> want = TableLines(&expected, scratch);
  QGSFreeInfoTable(&expected);
  hvvecfre(&expected);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(PanelLines(Panel()), want);
  EXPECT_EQ(Access::InfoBoxShown(ctl), 1);
  EXPECT_TRUE(Panel()->IsVisible());
  EXPECT_TRUE(Warnings().empty());

  // The selection emptied, and a down time: an empty panel, no warning.
  Deselect();
  EXPECT_EQ(Panel()->GetRows()->count, 0);
  Select(BlockIndex(QGSDOWNTIMEBLOCK));
  EXPECT_EQ(Panel()->GetRows()->count, 0);
  EXPECT_EQ(ctl->UpdateInfoBox(0), 1);
  EXPECT_EQ(Panel()->GetRows()->count, 0);
  EXPECT_TRUE(Warnings().empty());
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// A block whose code the database no longer has (an outdated chart): the
// warning, and the panel closes with its control unchecked.
TEST_F(InfoPanel, OutdatedBlockWarnsAndClosesThePanel) {
  OpenWithDatabase();
  ShowPanel(1);
  ctl->GetCtrlBar()->Checked(14500, 1, 0);
  const int block = BlockIndex(QGSWORKBLOCK, "123:10");
  data->GetBlock(block)->SetCode("999:10");
  const float canvasBottom = ctl->GetGraph()->GetFrame().Bottom();
  Select(block);
  const std::vector<std::string> warnings = Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Unable to find information for this block."), std::string::npos)
      << warnings[0];
  EXPECT_EQ(Access::InfoBoxShown(ctl), 0);
  EXPECT_FALSE(Panel()->IsVisible());
  EXPECT_EQ(ctl->GetCtrlBar()->GetCtrl(ctl->GetCtrlBar()->FndCtrl(14500))->checked, 0);
  EXPECT_GT(ctl->GetGraph()->GetFrame().Bottom(), canvasBottom);  // laid out again
  // Asked again directly: the answer says the panel was closed.
  Access::InfoBoxShown(ctl) = 1;
  EXPECT_EQ(ctl->UpdateInfoBox(data->GetBlock(block)->GetId()), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// Charts of kinds without details in the database (none, or resources read
// from the chart file): the warning and the panel closes, without any
// developer's box.
TEST_F(InfoPanel, ChartsWithoutDetailsWarnAndClose) {
  for (const char* kinds : {"-1 8 1", "8 8 1"}) {
    SCOPED_TRACE(kinds);
    SetChartKinds(kinds);
    OpenWithDatabase();
    ShowPanel(1);
    Select(BlockIndex(QGSWORKBLOCK));
    EXPECT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Access::InfoBoxShown(ctl), 0);
    EXPECT_TRUE(Reports().empty()) << Reports().front();
    Close();
    std::filesystem::remove(folder / "log");
    ASSERT_TRUE(Reports().empty()) << Reports().front();
  }
}

// Without a connection mode 1 empties the panel and mode 4 leaves it as it
// was; modes 2 and 3 need no database.
TEST_F(InfoPanel, WithoutAConnection) {
  OpenWithoutConnection();
  ASSERT_EQ(ctl->GetConnection(), nullptr);
  ShowPanel(3);
  EXPECT_EQ(ctl->UpdateInfoBox(0), 1);
  const std::vector<std::string> metrics = PanelLines(Panel());
  ASSERT_FALSE(metrics.empty());
  Access::InfoMode(ctl) = 4;
  EXPECT_EQ(ctl->UpdateInfoBox(0), 1);
  EXPECT_EQ(PanelLines(Panel()), metrics);
  Access::InfoMode(ctl) = 1;
  Select(BlockIndex(QGSWORKBLOCK));
  EXPECT_EQ(Panel()->GetRows()->count, 0);
  EXPECT_EQ(Access::InfoBoxShown(ctl), 1);
  EXPECT_TRUE(Warnings().empty());

  // Mode 2: the chart's load warnings; a selection does not refill it.
  data->PutLineError("%s", "a load warning");
  Access::InfoMode(ctl) = 2;
  EXPECT_EQ(ctl->UpdateInfoBox(0), 1);
  QGSTextBox* scratch = new QGSTextBox(ctl, CRect(0, 0, 400, 100));
  const std::vector<std::string> warnings = TableLines(data->GetLoadWarnings(), scratch);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(PanelLines(Panel()), warnings);
  Deselect();
  EXPECT_EQ(PanelLines(Panel()), warnings);

  // A hidden panel is only emptied.
  Access::InfoBoxShown(ctl) = 0;
  EXPECT_EQ(ctl->UpdateInfoBox(0), 1);
  EXPECT_EQ(Panel()->GetRows()->count, 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// Mode 4 with a connection: the schedule metrics of the database.
TEST_F(InfoPanel, ScheduleMetricsFromTheDatabase) {
  OpenWithDatabase();
  ShowPanel(4);
  EXPECT_EQ(ctl->UpdateInfoBox(0), 1);
  QGSInfoStruct expected;
  hvvecini(&expected, 10);
  QGSQueryGlobalScheduleMetrics(ctl->GetConnection(), 1, &expected);
  QGSTextBox* scratch = new QGSTextBox(ctl, CRect(0, 0, 400, 100));
  const std::vector<std::string> want = TableLines(&expected, scratch);
  QGSFreeInfoTable(&expected);
  hvvecfre(&expected);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(PanelLines(Panel()), want);
}

// Mode 3: the shares of earlier, on-time and later blocks of the last
// statistics.
TEST_F(InfoPanel, GlobalMetricsShares) {
  OpenWithoutConnection();
  ShowPanel(3);
  struct Case {
    int totals[4];
    const char* shares[3];
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {"0.00%", "0.00%", "0.00%"}},
      {{2, 1, 1, 4}, {"50.00%", "25.00%", "25.00%"}},
      {{0, 3, 0, 3}, {"0.00%", "100.00%", "0.00%"}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) Access::Totals(ctl)[i] = c.totals[i];
    ctl->UpdateInfoBox(0);
    const std::vector<std::string> want = {
        "2 1 6 ",
        "3 1 13 Global Gantt Metrics",
        "4 3 11 Earlier",
        "4 4 11 On Time",
        "4 5 11 Later",
        "5 1 6 Compare Date",
        std::string("5 3 2 ") + c.shares[0],
        std::string("5 4 2 ") + c.shares[1],
        std::string("5 5 2 ") + c.shares[2],
    };
    EXPECT_EQ(PanelLines(Panel()), want);
  }
}

// The suite's forms open for the chart's object kind, only for a block.
TEST_F(InfoPanel, SuiteFormsForOrderStepsOnly) {
  OpenWithoutConnection("GetMOStepInfo 77\n");
  Access::InfoBoxOpensForms(ctl) = 1;
  const int block = BlockIndex(QGSWORKBLOCK);
  Select(block);
  const std::vector<std::string> calls = LogLines("GetMOStepInfo(");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("GetMOStepInfo(" + std::to_string(data->GetBlock(block)->GetId()), 0),
            0u)
      << calls[0];
  EXPECT_EQ(Access::FormHandle(ctl), 77);
  // No block: no form.
  Deselect();
  EXPECT_EQ(LogLines("GetMOStepInfo(").size(), 1u);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(InfoPanel, NoSuiteFormsForOtherKinds) {
  SetChartKinds("8 8 1");
  OpenWithoutConnection();
  Access::InfoBoxOpensForms(ctl) = 1;
  Select(BlockIndex(QGSWORKBLOCK));
  for (const char* entry : {"GetMOInfo(", "GetMOStepInfo(", "GetHSTWorkTeamInfo(",
                            "GetSCHWorkTeamInfo(", "GetLVLWorkTeamInfo("})
    EXPECT_TRUE(LogLines(entry).empty()) << entry;
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// ---- The status bar's texts ----

class StatusTexts : public qgsubinfotest::ChartWindow {};

TEST_F(StatusTexts, DateCaptionFollowsTheDateMode) {
  OpenWithoutConnection();
  struct Case {
    int mode;
    const char* caption;
  };
  const Case cases[] = {{1, "Confirmed Date"}, {2, "Planned Date"}, {4, "Leveled Date"},
                        {8, "Scheduled Date"}, {6, "Planned Date"}, {12, "Leveled Date"}};
  for (const Case& c : cases) {
    data->SetDateMode(c.mode);
    ctl->UpdateStatusBar();
    EXPECT_EQ(ctl->GetStatusBar()->GetDateSlot().caption, c.caption) << c.mode;
    EXPECT_EQ(ctl->GetStatusBar()->GetCodeSlot().caption, "Code");
    EXPECT_EQ(ctl->GetStatusBar()->GetDurationSlot().caption, "Duration");
  }
  data->SetDateMode(8);
}

// Two selected blocks: the earliest begin and the sum of the durations (not
// the span); nothing selected: the displayed period.
TEST_F(StatusTexts, SelectionDateAndDuration) {
  OpenWithoutConnection();
  const int a = BlockIndex(QGSWORKBLOCK, "123:10"), b = BlockIndex(QGSWORKBLOCK, "124:10");
  struct tm t {};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 20;
  t.tm_isdst = -1;
  const int32_t day = hvtmmmt(&t);
  data->GetBlock(a)->SetBeginDate(8, day + 8 * 3600);
  data->GetBlock(a)->SetEndDate(8, day + 10 * 3600);
  data->GetBlock(b)->SetBeginDate(8, day + 9 * 3600);
  data->GetBlock(b)->SetEndDate(8, day + 12 * 3600);
  Select(b);
  Select(a, true);
  ASSERT_EQ(ctl->GetGraph()->CntCurrentBlock(), 2);
  const QGSStatusBar* bar = ctl->GetStatusBar();
  EXPECT_EQ(bar->GetCodeSlot().value, "123:10");
  EXPECT_EQ(bar->GetDateSlot().value, hvMomentToString(day + 8 * 3600, "%x %X"));
  EXPECT_EQ(bar->GetDurationSlot().value, "   5.0 Hour(s)");

  Deselect();
  QGSGraph* graph = ctl->GetGraph();
  EXPECT_EQ(bar->GetCodeSlot().value, "");
  EXPECT_EQ(bar->GetDateSlot().value, hvMomentToString(graph->GetDisplayBeginDate(), "%x %X"));
  const int32_t period = graph->GetDisplayEndDate() - graph->GetDisplayBeginDate();
  double value = 0;
  int unit = 0;
  hvdurunt(period, &value, &unit);
  char text[64];
  std::snprintf(text, sizeof text, "%6.1lf %s", value, hvuntstr(unit, 1));
  EXPECT_EQ(bar->GetDurationSlot().value, text);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

}  // namespace
