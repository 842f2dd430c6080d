// A display rebuilt in pieces on several threads gives exactly what the
// rebuild on one thread gives: the canvas's lines and each block's line,
// the label list's rows, every label's statistics and their totals, the
// column widths, and the order of each line group's blocks after a change
// of the date kind. A chart of many small line groups (empty ones, groups
// of down times only, blocks that overlap, planned dates in another order
// than the calculated ones) is rebuilt under each change first in one piece,
// then in pieces of many sizes, down to one line group or line a piece.

#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "qgdta.h"
#include "qggph.h"
#include "qgsubgrd.h"
#include "qgsubinfotest.h"

namespace {

// Minutes from Monday 1 January 2024 00:00 in the chart's date format.
std::string Date(int prmMinutes) {
  struct tm t {};
  t.tm_year = 124;
  t.tm_mday = 1;
  t.tm_min = prmMinutes;
  const time_t moment = timegm(&t);
  struct tm at {};
  gmtime_r(&moment, &at);
  char text[32];
  std::strftime(text, sizeof text, "%Y.%m.%d %H:%M", &at);
  return text;
}

// A chart of many small line groups that lay out into one to several lines.
std::string PiecesChart() {
  std::string chart =
      "ZELVO Manufacturing Scheduling - Gantt Chart\r\n1.00\r\n4 8 1\r\nPieces\r\n#7\r\n"
      "%Y.%m.%d %H:%M\r\n2024.01.01 00:00\r\n2024.01.31 00:00\r\n";
  auto line = [&chart](const std::string& prmText) { chart += prmText + "\r\n"; };
  int step = 1, downTime = 5000;
  for (int g = 0; g < 31; ++g) {
    line("0");
    line(std::to_string(100 + g));
    line("RES-" + std::to_string(g));
    line("Resource " + std::to_string(g * g * 37 % 1000));
    if (g % 7 == 3) continue;  // no blocks
    for (int d = 0; d < (g % 7 == 5 ? 1 : g % 3); ++d) {
      const int begin = 600 + d * 2000 + g * 45;
      line("2");
      line(std::to_string(downTime++));
      line("DT-" + std::to_string(g));
      line(Date(begin));
      line(Date(begin + 300 + g * 17));
    }
    if (g % 7 == 5) continue;  // down times only
    const int work = 2 + g * 5 % 13;
    for (int i = 0; i < work; ++i, ++step) {
      const int begin = 360 + (i * 37 + g * 11) % 50 * 30;
      const int length = 60 + (step * 53) % 300;
      const int shift = ((i * 13 + g) % 7 - 3) * 45;
      line("1");
      line(std::to_string(step));
      line(std::to_string(1000 + step / 3) + ":" + std::to_string(step % 5 * 10 + 10));
      line(Date(begin));
      line(Date(begin + length));
      line(Date(begin + shift));
      line(Date(begin + shift + length + (i % 3 - 1) * 30));
    }
  }
  return chart;
}

class DisplayPieces : public qgsubinfotest::ChartWindow {
 protected:
  void SetUp() override {
    ChartWindow::SetUp();
    std::ofstream(folder / "charts" / "demo.gna", std::ios::binary | std::ios::trunc)
        << PiecesChart();
    OpenWithoutConnection();
  }
  void TearDown() override {
    QGSGanttSubview::SetDisplayPieceSize(0);
    QGSGanttData::SetSortPieceSize(0);
    ChartWindow::TearDown();
  }

  // Pieces of that size (0: the plain rebuild on one thread).
  static void UsePieces(size_t prmSize) {
    QGSGanttSubview::SetDisplayPieceSize(prmSize);
    QGSGanttData::SetSortPieceSize(prmSize);
  }

  void Choose(const std::vector<long>& prmCommands) {
    for (const long command : prmCommands) app->DispatchMenuCommand(command, false, false);
    xvttest::processEvents();
  }

  // Everything the rebuilt display shows and counts, one fact a line.
  std::vector<std::string> Shown() const {
    std::vector<std::string> facts;
    const QGSGraph* graph = ctl->GetGraph();
    facts.push_back("lines " + std::to_string(graph->CntRowData()) + " top " +
                    std::to_string(graph->GetTopLine()) + " first " +
                    std::to_string(graph->GetFirstLine()) + " last " +
                    std::to_string(graph->GetLastLine()));
    for (int l = 0; l < graph->CntRowData(); ++l) {
      std::string fact = "line " + std::to_string(l) + ":";
      for (const int block : graph->RowAt(l)) fact += " " + std::to_string(block);
      facts.push_back(fact);
    }
    for (int b = 0; b < data->CntBlock(); ++b)
      facts.push_back("block " + std::to_string(b) + " on " + std::to_string(graph->FindRow(b)));
    const QGSLabelList* list = ctl->GetLabelList();
    facts.push_back("rows " + std::to_string(list->CntRow()) + " first " +
                    std::to_string(list->GetFirstRow()));
    for (int r = 0; r < list->CntRow(); ++r) {
      const QGSLabelRow row = list->GetRow(r);
      facts.push_back("row " + std::to_string(r) + " label " + std::to_string(row.labelIndex) +
                      " height " + std::to_string(row.height));
    }
    for (int c = 0; c < QGSLabelList::kColumnCount; ++c)
      facts.push_back("column " + std::to_string(c) + " " +
                      std::to_string(list->GetColumnWidth(c)));
    for (int i = 0; i < data->CntLabel(); ++i) {
      const QGSGanttLabel* label = data->GetLabel(i);
      facts.push_back("label " + std::to_string(i) + " " +
                      std::to_string(label->GetEarlierCount()) + " " +
                      std::to_string(label->GetOnTimeCount()) + " " +
                      std::to_string(label->GetLaterCount()) + " " +
                      std::to_string(label->GetBlockCount()) + " " +
                      std::to_string(label->GetDuration()) + " " +
                      std::to_string(label->GetDownTime()));
    }
    for (int t = 0; t < 4; ++t)
      facts.push_back("total " + std::to_string(t) + " " +
                      std::to_string(ctl->GetStatisticsTotal(t)));
    for (int g = 0; g < data->CntConnection(); ++g) {
      std::string fact = "group " + std::to_string(g) + ":";
      const QGSGanttConnection& group = data->ConnectionAt(g);
      for (int c = 0; c < group.ChildCount(); ++c) fact += " " + std::to_string(group.ChildAt(c));
      facts.push_back(fact);
    }
    return facts;
  }
};

// Each change is made, its display read, and the change undone, first in
// one piece, then in pieces of each size.
TEST_F(DisplayPieces, RebuildsInPiecesShowWhatTheRebuildInOnePieceShows) {
  struct Change {
    const char* name;
    std::vector<long> make, undo;
  };
  const std::vector<Change> changes = {
      {"down times hidden", {QGS_CMD_FILTER_DOWN_TIMES}, {QGS_CMD_FILTER_DOWN_TIMES}},
      {"empty lines hidden", {QGS_CMD_FILTER_EMPTY_LINES}, {QGS_CMD_FILTER_EMPTY_LINES}},
      {"empty lines and down times hidden",
       {QGS_CMD_FILTER_EMPTY_LINES, QGS_CMD_FILTER_DOWN_TIMES},
       {QGS_CMD_FILTER_DOWN_TIMES, QGS_CMD_FILTER_EMPTY_LINES}},
      {"planned dates", {QGS_CMD_DATE_PLANNED}, {QGS_CMD_DATE_SCHEDULED}},
      {"planned dates, down times hidden",
       {QGS_CMD_DATE_PLANNED, QGS_CMD_FILTER_DOWN_TIMES},
       {QGS_CMD_FILTER_DOWN_TIMES, QGS_CMD_DATE_SCHEDULED}},
      {"planned and back to scheduled", {QGS_CMD_DATE_PLANNED, QGS_CMD_DATE_SCHEDULED}, {}},
  };
  const size_t sizes[] = {1, 2, 3, 7, 40};
  const std::vector<std::string> opened = Shown();
  ASSERT_GT(ctl->GetGraph()->CntRowData(), data->CntConnection());  // groups of several lines
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    UsePieces(0);
    Choose(change.make);
    const std::vector<std::string> expected = Shown();
    if (!change.undo.empty()) {
      EXPECT_NE(expected, opened);
    }
    Choose(change.undo);
    for (const size_t size : sizes) {
      SCOPED_TRACE("pieces of " + std::to_string(size));
      UsePieces(size);
      Choose(change.make);
      EXPECT_EQ(Shown(), expected);
      Choose(change.undo);
      UsePieces(0);
    }
    ASSERT_EQ(Shown(), opened);
  }
}

// The label list covering only some of the canvas's lines, a label in
// two places of it, rows no line is left for: the statistics counted in
// pieces of lines are those counted in one piece.
TEST_F(DisplayPieces, StatisticsOfLabelRowsInPiecesAreThoseInOnePiece) {
  QGSLabelList* list = ctl->GetLabelList();
  const int lineHeight = ctl->GetGraph()->GetLineHeight();
  struct Rows {
    const char* name;
    std::vector<std::pair<int, int>> rows;  // label, lines
  };
  const std::vector<Rows> layouts = {
      {"first labels only", {{0, 1}, {1, 3}, {2, 1}}},
      {"a label in two places", {{4, 2}, {5, 1}, {4, 3}, {6, 2}}},
      {"the same label twice in a row", {{8, 2}, {8, 2}, {9, 1}}},
      {"a label the chart does not have", {{3, 1}, {999, 4}, {3, 2}}},
      {"more lines than the canvas has", {{10, 1000}}},
  };
  for (const Rows& layout : layouts) {
    SCOPED_TRACE(layout.name);
    auto count = [&](size_t prmSize) {
      UsePieces(prmSize);
      list->ResetRows(0);
      for (const auto& [label, lines] : layout.rows)
        list->SetRow(list->CntRow(), label, lines * lineHeight);
      for (int i = 0; i < data->CntLabel(); ++i) data->GetLabel(i)->SetBlockCount(-7);
      ctl->ComputeLabelStatistics(0);
      return Shown();
    };
    const std::vector<std::string> expected = count(0);
    for (const size_t size : {size_t{1}, size_t{2}, size_t{5}}) EXPECT_EQ(count(size), expected) << "pieces of " << size;
  }
  UsePieces(0);
}

}  // namespace
