// The label list: column widths and hidden columns, the rows beside the
// canvas's lines, the statistics texts, and column scrolling through the
// user's scroll-bar actions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgdta.h"
#include "qggntdrw.h"
#include "qglibtest.h"
#include "qgsubgrd.h"
#include "qgwintest.h"
#include "win/winshim.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

constexpr int kLeft = 5, kTop = 40, kHeader = 36;

class LabelList : public qgwintest::WindowTest {
 protected:
  void SetUp() override {
    qglibtest::StartChecks("UTC");
    OpenWindow(900, 700, true);
    xvttest::processEvents();
    folder = std::filesystem::temp_directory_path() /
             ("skedra_labels_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    CloseWindow();
    data.reset();
    hvsetfat(nullptr);
    std::filesystem::remove_all(folder);
  }

  // A chart of labels "L100", "L101", ... named "name <i>", each with one
  // block, and a list beside it with one row per label of the given lines.
  void Build(int labels, int width = 800, int height = 300, std::vector<int> lines = {}) {
    std::string text = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n";
    for (int i = 0; i < labels; ++i) {
      text += "0\n" + std::to_string(1000 + i) + "\nL" + std::to_string(100 + i) + "\nname " +
              std::to_string(i) + "\n";
      text += "1\n" + std::to_string(i + 1) + "\nC" + std::to_string(i + 1) +
              "\n2024.01.01 00:00\n2024.01.02 00:00\n";
    }
    const std::string path = (folder / "chart.gna").string();
    std::ofstream(path) << text;
    data = std::make_unique<QGSGanttData>();
    ASSERT_EQ(data->Load(path.c_str()), 1);
    list = new QGSLabelList(win, CRect(kLeft, kTop, kLeft + width, kTop + height), data.get(),
                            kHeader);
    list->ResetRows(0);
    for (int g = 0; g < data->CntConnection(); ++g) {
      const int n = g < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(g)] : 1;
      list->SetRow(g + 1, data->GetConnection(g)->GetLabelIndex(), 22 * n);
    }
  }
  std::vector<xvt::DrawCall> Record() {
    return WindowTest::Record([&] { list->Draw(list->GetClientRect()); });
  }
  static std::vector<const xvt::DrawCall*> Texts(const std::vector<xvt::DrawCall>& calls,
                                                 const std::string& text) {
    std::vector<const xvt::DrawCall*> found;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::TEXT && c.text == text) found.push_back(&c);
    return found;
  }
  int ColumnLeft(int column) const {
    int x = kLeft;
    for (int c = list->GetFirstColumn(); c < column; ++c) x += list->GetColumnWidth(c);
    return x;
  }
  static int Bold12(const char* text) {
    xvt::FontDesc font;
    font.style = xvt::FS_BOLD;
    font.size = 12;
    return xvt::textWidth(font, text);
  }

  std::unique_ptr<QGSGanttData> data;
  QGSLabelList* list = nullptr;
  std::filesystem::path folder;
};

TEST_F(LabelList, RowNumberColumnFollowsTheDigitsOfTheLabelCount) {
  const std::pair<int, int> cases[] = {{7, 20}, {150, 30}};
  for (const auto& k : cases) {
    Build(k.first);
    list->ComputeColumnsWidth(1);
    EXPECT_EQ(list->GetColumnWidth(0), k.second) << k.first << " labels";
    delete list;
  }
}

// Without compare dates the share columns hold no data and are hidden; with
// the flag clear every column shows at least its header's width + 16.
TEST_F(LabelList, EmptyColumnsAreHidden) {
  Build(3);
  for (int i = 0; i < 3; ++i) {
    data->GetLabel(i)->SetBlockCount(1);
    data->GetLabel(i)->SetDuration(86400);
  }
  list->ComputeColumnsWidth(1);
  for (int c : {3, 4, 5, 8}) EXPECT_EQ(list->GetColumnWidth(c), 0) << c;
  for (int c : {1, 2, 6, 7}) EXPECT_GT(list->GetColumnWidth(c), 0) << c;
  EXPECT_EQ(list->GetColumnWidth(1), Bold12("Codes") + 16);
  const auto calls = Record();
  EXPECT_TRUE(Texts(calls, "Earlier").empty());
  EXPECT_EQ(Texts(calls, "Codes").size(), 1u);

  list->ComputeColumnsWidth(0);
  EXPECT_EQ(list->GetHideEmptyColumns(), 0);
  const char* headers[] = {"Codes", "Names", "Earlier", "Ontime", "Later",
                           "Blocks", "Duration", "Down Time"};
  for (int c = 1; c < 9; ++c)
    EXPECT_GE(list->GetColumnWidth(c), Bold12(headers[c - 1]) + 16) << headers[c - 1];
  EXPECT_EQ(Texts(Record(), "Earlier").size(), 1u);
}

// Statistics texts of a label: shares right-aligned, counts and durations.
TEST_F(LabelList, StatisticsCells) {
  Build(2);
  QGSGanttLabel* label = data->GetLabel(0);
  label->SetBlockCount(4);
  label->SetEarlierCount(1);
  label->SetLaterCount(3);
  label->SetDuration(2 * 86400);
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 0), "1");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 1), "L100");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 2), "name 0");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 3), " 25 %");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 4), "  0 %");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 5), " 75 %");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 6), "4");
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 0, 7),
            std::string("   2.0 ") + hvuntstr(HV_UNIT_DAY, 1));
  EXPECT_EQ(QGSLabelList::CellText(data.get(), 1, 3), "  0 %");  // no blocks at all

  list->ComputeColumnsWidth(1);
  const auto calls = Record();
  const auto share = Texts(calls, " 25 %");
  ASSERT_EQ(share.size(), 1u);
  const xvt::DrawCall* fill = FillBefore(calls, share[0]);
  ASSERT_NE(fill, nullptr);
  const int right = ColumnLeft(3) + list->GetColumnWidth(3) - 1;
  EXPECT_EQ(share[0]->from.x, right - 4 - xvt::textWidth(share[0]->font, " 25 %"));
  EXPECT_EQ(fill->rect.top, kTop + kHeader - 1);  // the header row is 35 high
}

// The list keeps the widths of the cells it measured, by their texts and
// numbers: after a change of a label's texts or figures, or of the names of
// the duration units, its columns are as wide as those of a list that
// measures everything afresh. Each change widens a column past its header.
TEST_F(LabelList, ColumnWidthsFollowEveryChangeOfWhatTheCellsShow) {
  // The unit names in force before, put back at the end.
  static std::string before[10];
  static const char* beforeTable[10];
  bool named = false;
  for (int i = 0; i < 10; ++i) {
    before[i] = hvuntstr(i / 2, i % 2);
    beforeTable[i] = before[i].c_str();
    named = named || !before[i].empty();
  }
  static const char* const kNames[10] = {"s", "secondsecondsecond", "m", "minutes", "h",
                                         "hourshours", "d", "daysdaysdays", "w", "weeks"};
  static const char* const kLonger[10] = {
      "s", "secondsecondsecond", "m", "minutes", "h", "hourshourshourshourshours",
      "d", "daysdaysdaysdaysdays", "w", "weeks"};
  hvsetdur(5, 2, kNames);

  struct Change {
    const char* name;
    std::function<void(QGSGanttData&)> make;
  };
  const std::vector<Change> changes = {
      {"a longer code", [](QGSGanttData& d) { d.GetLabel(1)->SetCode("A-much-longer-code"); }},
      {"a longer name",
       [](QGSGanttData& d) { d.GetLabel(2)->SetName("a much longer name than any before"); }},
      {"more blocks", [](QGSGanttData& d) { d.GetLabel(0)->SetBlockCount(2000000000); }},
      {"a duration in seconds", [](QGSGanttData& d) { d.GetLabel(1)->SetDuration(59); }},
      {"a down time in seconds", [](QGSGanttData& d) { d.GetLabel(2)->SetDownTime(59); }},
      {"longer unit names", [](QGSGanttData&) { hvsetdur(5, 2, kLonger); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Build(4);
    for (int i = 0; i < 4; ++i) {
      QGSGanttLabel* label = data->GetLabel(i);
      label->SetBlockCount(4 + i);
      label->SetLaterCount(i);
      label->SetOnTimeCount(1);
      label->SetDuration(86400 + 3600 * i);
      label->SetDownTime(i == 0 ? 3600 : 7200);
    }
    list->ComputeColumnsWidth(0);
    std::vector<int> old;
    for (int c = 0; c < QGSLabelList::kColumnCount; ++c) old.push_back(list->GetColumnWidth(c));
    change.make(*data);
    list->ComputeColumnsWidth(0);
    auto* fresh = new QGSLabelList(win, CRect(kLeft, kTop, kLeft + 800, kTop + 300), data.get(),
                                   kHeader);
    fresh->ComputeColumnsWidth(0);
    std::vector<int> kept, measured;
    for (int c = 0; c < QGSLabelList::kColumnCount; ++c) {
      kept.push_back(list->GetColumnWidth(c));
      measured.push_back(fresh->GetColumnWidth(c));
    }
    EXPECT_EQ(kept, measured);
    EXPECT_NE(measured, old);  // the change shows
    delete fresh;
    delete list;
    hvsetdur(5, 2, kNames);
  }
  if (named) hvsetdur(5, 2, beforeTable);
  else hvsetdur(0, 0, nullptr);
}

// Rows follow the canvas: a label scrolled half out shows shortened and
// without its top border; lines past the last label are 22 high with "-".
TEST_F(LabelList, RowsFollowTheCanvas) {
  Build(3, 800, 300, {3, 2, 1});
  list->ComputeColumnsWidth(1);
  list->SetFirstRow(1);  // one line of label 0 above the pane
  const auto calls = Record();
  // Label 0's row number box: from below the header to 2 lines further.
  const auto one = Texts(calls, "1");
  ASSERT_EQ(one.size(), 1u);
  const xvt::DrawCall* fill = FillBefore(calls, one[0]);
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->rect.top, kTop + kHeader - 1);
  EXPECT_EQ(fill->rect.bottom - 1, kTop + kHeader - 1 + 44 - 1);
  // No border line along its top.
  for (const auto& c : calls)
    if (c.kind == xvt::DrawCall::LINE && c.from.y == kTop + kHeader - 1 &&
        c.to.y == kTop + kHeader - 1 && c.from.x != c.to.x)
      ADD_FAILURE() << "a top border at the hidden row";

  const auto dashes = Texts(calls, "-");
  ASSERT_GE(dashes.size(), 2u);
  const xvt::DrawCall* first = FillBefore(calls, dashes[0]);
  const xvt::DrawCall* second = FillBefore(calls, dashes[1]);
  EXPECT_EQ(first->rect.top, kTop + kHeader - 1 + 44 + 44 + 22);
  EXPECT_EQ(second->rect.top - first->rect.top, 22);
}

// The canvas scrolled down past its last line shows empty lines under the
// header: the list shows as many lines of "-", each 22 high, and no row of
// a label.
TEST_F(LabelList, FirstRowPastTheLastLabelShowsEmptyLines) {
  hvsetfat(RecordReport);
  Reports().clear();
  Build(2, 800, 150, {2, 1});
  list->ComputeColumnsWidth(1);
  for (int first : {3, 4, 6}) {
    SCOPED_TRACE(first);
    list->SetFirstRow(first);
    const auto calls = Record();
    EXPECT_TRUE(Texts(calls, "1").empty());
    EXPECT_TRUE(Texts(calls, "2").empty());
    const auto dashes = Texts(calls, "-");
    ASSERT_GE(dashes.size(), 2u);
    const xvt::DrawCall* fill = FillBefore(calls, dashes[0]);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->rect.top, kTop + kHeader - 1);
    EXPECT_EQ(FillBefore(calls, dashes[1])->rect.top - fill->rect.top, 22);
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(LabelList, SetRowRefusesGaps) {
  Build(2);
  list->ResetRows(0);
  list->SetRow(1, 0, 22);
  list->SetRow(2, 1, 44);
  ASSERT_EQ(list->CntRow(), 3);
  list->SetRow(5, 0, 22);
  EXPECT_EQ(list->CntRow(), 3);
  EXPECT_FALSE(Reports().empty());
  list->SetRow(3, 0, 66);
  EXPECT_EQ(list->CntRow(), 4);
  EXPECT_EQ(list->GetRow(3).height, 66);
  EXPECT_EQ(list->GetRow(0).height, kHeader - 1);
  Reports().clear();
  EXPECT_EQ(list->GetRow(9).labelIndex, -1);
  EXPECT_FALSE(Reports().empty());
}

// A narrow list: the user scrolls by whole columns with the bar; the tab
// keys' ScrollColumns stops at the range.
TEST_F(LabelList, ColumnScrolling) {
  Build(2, 120, 200);
  list->ComputeColumnsWidth(0);
  list->Size(list->GetFrame());
  NScrollBar* bar = list->GetHScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->GetLineStep(), 1);
  xvttest::scrollAction(bar, QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(list->GetFirstColumn(), 1);
  const auto calls = Record();
  EXPECT_TRUE(Texts(calls, "Codes").size() == 1u);
  EXPECT_TRUE(Texts(calls, "1").empty());  // column 0 scrolled out
  list->ScrollColumns(-5);
  EXPECT_EQ(list->GetFirstColumn(), 0);
  list->ScrollColumns(100);
  EXPECT_EQ(list->GetFirstColumn(), static_cast<int>(bar->GetMaximum()));
  EXPECT_LE(list->GetFirstColumn(), 8);
}

TEST_F(LabelList, RowWithoutItsLabelDrawsEmptyCells) {
  Build(2);
  list->ComputeColumnsWidth(0);
  list->SetRow(2, 99, 22);
  const auto calls = Record();
  EXPECT_EQ(Texts(calls, "1").size(), 1u);
  EXPECT_TRUE(Texts(calls, "100").empty());
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(QGSLabelList::CellText(data.get(), -1, 1), "");
}

TEST_F(LabelList, EmptyFrameDrawsNothing) {
  Build(2, 0, 100);
  list->ComputeColumnsWidth(1);
  EXPECT_TRUE(Record().empty());
}

// A failed check inside a constructor names the constructor in the stack of
// its report as "Class::CONSTRUCTOR" (the report's box, answered Ignore).
std::string g_boxText;

int IgnoreBox(const char* text, const char*, unsigned) {
  g_boxText = text;
  return IDIGNORE;
}

TEST_F(LabelList, CheckInTheConstructorNamesItInTheStack) {
  hvdbgini(folder.c_str(), "TRC", "PRF", "ERR");
  hvsetfat(nullptr);
  const char* daemon = std::getenv("HDAEMON");
  const std::string savedDaemon = daemon != nullptr ? daemon : "";
  unsetenv("HDAEMON");
  g_boxText.clear();
  const WinBoxAnswerer previous = winSetBoxAnswerer(IgnoreBox);
  auto* orphan = new QGSLabelList(win, CRect(kLeft, kTop, kLeft + 300, kTop + 200), nullptr, kHeader);
  winSetBoxAnswerer(previous);
  if (daemon != nullptr) setenv("HDAEMON", savedDaemon.c_str(), 1);
  delete orphan;
  hvdbgend();
  const std::string stack = "\nStack: QGSLabelList::CONSTRUCTOR";
  ASSERT_GE(g_boxText.size(), stack.size()) << g_boxText;
  EXPECT_EQ(g_boxText.substr(g_boxText.size() - stack.size()), stack) << g_boxText;
  EXPECT_NE(g_boxText.find("precondition=> prmDataP != nullptr"), std::string::npos) << g_boxText;
}

}  // namespace
