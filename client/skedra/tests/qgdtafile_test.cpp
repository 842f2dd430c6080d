// Reading and writing the main chart file.
#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;

// The sample of the chart format: two resources, three steps and a down time.
const char* const kSample =
    "Demo chart file\n1.00\n4 8 1\nSteps by resource\n#1042\n%Y.%m.%d %H:%M\n"
    "2024.03.04 00:00\n2024.03.09 00:00\n"
    "0\n501\nMCH-01\nLathe 1\n"
    "1\n9001\n123:10\n2024.03.04 08:00\n2024.03.04 12:00\n"
    "1\n9002\n123:20\n2024.03.04 13:00\n2024.03.04 17:30\n"
    "2\n7001\nDT-01\n2024.03.05 00:00\n2024.03.05 23:59\n"
    "0\n502\nMCH-02\nMill 2\n"
    "1\n9003\n124:10\n2024.03.04 09:00\n2024.03.05 10:00\n";

class ChartMainFile : public ChartTest {};

TEST_F(ChartMainFile, SampleLoadsWithItsLinesBlocksAndDates) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("demo.gna", kSample).c_str()), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  EXPECT_EQ(chart.CntLabel(), 2);
  EXPECT_EQ(chart.CntBlock(), 4);
  EXPECT_EQ(chart.CntConnection(), 2);
  EXPECT_EQ(chart.GetDateCount(), 2);
  EXPECT_EQ(chart.GetScheduleDate(), 1042);
  EXPECT_STREQ(chart.GetTitle(), "Manufacturing Order Steps / Resources (Scheduled)");
  HVMoment begin = 0, end = 0;
  chart.GetFilterDate(&begin, &end);
  EXPECT_EQ(begin, At("2024.03.04 00:00"));
  EXPECT_EQ(end, At("2024.03.09 00:00"));
  chart.GetLimitDate(&begin, &end);
  EXPECT_EQ(begin, At("2024.03.04 08:00"));
  EXPECT_EQ(end, At("2024.03.05 10:00"));
  // Line MCH-01: the down time first, then the steps by begin.
  QGSGanttConnection* line = chart.GetConnection(0);
  ASSERT_EQ(line->CntChild(), 3);
  EXPECT_STREQ(chart.GetBlock(line->GetChild(0))->GetCode(), "DT-01");
  EXPECT_STREQ(chart.GetBlock(line->GetChild(1))->GetCode(), "123:10");
  EXPECT_STREQ(chart.GetBlock(line->GetChild(2))->GetCode(), "123:20");
  // A down time's two lines stand for every date kind.
  QGSGanttBlock* down = chart.GetBlock(chart.FindBlockIndex(7001));
  for (int mode : {1, 2, 4, 8, 16}) EXPECT_EQ(down->GetBeginDate(mode), At("2024.03.05 00:00"));
  EXPECT_TRUE(qgdtatest::Reports().empty());
}

}  // namespace

namespace {

using qgdtatest::ChartTest;

// One expected date pair of a block; nullptr stands for no date.
struct ExpectedDates {
  int id;
  int mode;
  const char* begin;
  const char* end;
};

struct FileCase {
  const char* name;
  std::string text;
  int result;
  int labels;
  int blocks;
  int dateCount;
  std::vector<ExpectedDates> dates;
  std::vector<std::string> warnings;  // a fragment of each warning, in order
  const char* filterBegin;            // nullptr: no date
  const char* filterEnd;
};

const std::string kHead = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n";
const std::string kLabel = "0\n501\nMCH-01\nLathe 1\n";

std::vector<FileCase> FileCases() {
  const std::string longCode(1500, 'x');
  return {
      {"NoStampNoFilter", kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 12:00\n", 1, 1,
       1, 2, {{9001, 8, "2024.03.04 08:00", "2024.03.04 12:00"}}, {}, "2024.03.04 08:00",
       "2024.03.04 12:00"},
      {"StampWithoutFilter",
       "Chart\n1.00\n4 8 1\nTitle\n#77\n%Y.%m.%d %H:%M\n" + kLabel +
           "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 12:00\n",
       1, 1, 1, 2, {}, {}, "2024.03.04 08:00", "2024.03.04 12:00"},
      {"FilterBeginThenNoDate",
       kHead + "2024.03.01 00:00\nsoon\n" + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 12:00\n",
       1, 1, 1, 2, {}, {"line     7: Warning: the filter end is no date"}, "2024.03.01 00:00",
       nullptr},
      {"TenDateLinesFillEveryKind",
       kHead + kLabel +
           "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n2024.03.05 08:00\n2024.03.05 09:00\n"
           "2024.03.06 08:00\n2024.03.06 09:00\n2024.03.07 08:00\n2024.03.07 09:00\n"
           "2024.03.08 08:00\n2024.03.08 09:00\n",
       1, 1, 1, 10,
       {{9001, 8, "2024.03.04 08:00", "2024.03.04 09:00"},
        {9001, 2, "2024.03.05 08:00", "2024.03.05 09:00"},
        {9001, 1, "2024.03.06 08:00", "2024.03.06 09:00"},
        {9001, 4, "2024.03.07 08:00", "2024.03.07 09:00"},
        {9001, 16, "2024.03.08 08:00", "2024.03.08 09:00"}},
       {}, "2024.03.04 08:00", "2024.03.08 09:00"},
      {"ThreeDateLines",
       kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n2024.03.05 08:00\n", 1, 1,
       1, 3, {{9001, 2, "2024.03.05 08:00", nullptr}}, {}, "2024.03.04 08:00", "2024.03.04 09:00"},
      {"DownTimeSetsEveryKind",
       kHead + kLabel + "2\n7001\nDT\n2024.03.05 00:00\n2024.03.05 23:59\n", 1, 1, 1, 0,
       {{7001, 1, "2024.03.05 00:00", "2024.03.05 23:59"},
        {7001, 16, "2024.03.05 00:00", "2024.03.05 23:59"}},
       {}, nullptr, nullptr},
      {"DroppedLineTakesAPosition",
       kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n-\n2024.03.05 08:00\n", 1, 1, 1, 3,
       {{9001, 8, "2024.03.04 08:00", nullptr}, {9001, 2, "2024.03.05 08:00", nullptr}},
       {"line    14: Warning: neither a date nor a record kind"}, "2024.03.04 08:00", nullptr},
      {"NumberEndsTheDates",
       kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n1 rest\n9002\n1:20\n"
                        "2024.03.04 10:00\n2024.03.04 11:00\n",
       1, 1, 2, 2, {{9002, 8, "2024.03.04 10:00", "2024.03.04 11:00"}}, {}, "2024.03.04 08:00",
       "2024.03.04 11:00"},
      {"UnknownKindIsSkipped", kHead + "5\n" + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n",
       1, 1, 1, 2, {}, {"line     6: Warning: record kind 5 is unknown"}, "2024.03.04 08:00",
       "2024.03.04 09:00"},
      {"NonNumberEndsTheRecords",
       kHead + kLabel + "end\n0\n502\nX\nY\n", 1, 1, 0, 0, {},
       {"line    10: Warning: the line is not a record kind"}, nullptr, nullptr},
      {"BlockBeforeTheFirstLabel",
       kHead + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n" + kLabel, 1, 1, 1, 2, {},
       {"line     6: Warning: blocks before the first label"}, "2024.03.04 08:00", "2024.03.04 09:00"},
      {"ZeroDateText",
       kHead + kLabel + "1\n9001\n1:10\n1900.01.00 00:00\n2024.03.04 09:00\n", 1, 1, 1, 2,
       {{9001, 8, nullptr, "2024.03.04 09:00"}}, {}, nullptr, "2024.03.04 09:00"},
      {"LongLineIsReadInTwo",
       kHead + kLabel + "1\n9001\n" + longCode + "\n2024.03.04 08:00\n2024.03.04 09:00\n", 1, 1, 1, 3,
       {{9001, 8, nullptr, "2024.03.04 08:00"}, {9001, 2, "2024.03.04 09:00", nullptr}},
       {"line    12: Warning: neither a date nor a record kind"}, "2024.03.04 09:00", "2024.03.04 08:00"},
      {"CrLfLineEnds",
       "Chart\r\n1.00\r\n4 8 1\r\nTitle\r\n%Y.%m.%d %H:%M\r\n0\r\n501\r\nM\r\nL\r\n1\r\n9001\r\n1:10\r\n"
       "2024.03.04 08:00\r\n2024.03.04 12:00\r\n",
       1, 1, 1, 2, {{9001, 8, "2024.03.04 08:00", "2024.03.04 12:00"}}, {}, "2024.03.04 08:00",
       "2024.03.04 12:00"},
      {"LastLineWithoutLineEnd", kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 12:00", 1,
       1, 1, 2, {{9001, 8, "2024.03.04 08:00", "2024.03.04 12:00"}}, {}, "2024.03.04 08:00",
       "2024.03.04 12:00"},
      {"IdentifierZero", kHead + kLabel + "1\nzero\n1:10\n2024.03.04 08:00\n2024.03.04 12:00\n", 1, 1, 1,
       2, {}, {"line    11: Warning: the block identifier is not above 0"}, "2024.03.04 08:00",
       "2024.03.04 12:00"},
      {"UnusableDateFormat", "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %Q\n" + kLabel, 0, 0, 0, 0, {},
       {"Error: line 5: the date format \"%Y.%m.%d %Q\" cannot be used"}, nullptr, nullptr},
      // A format without a year, a month and a day gives no date, and its
      // dates could be taken for record kinds: the chart would change when saved.
      {"DateFormatWithoutFields", "Chart\n1.00\n4 8 1\nTitle\n2\n" + kLabel + "2\n9001\nD\n2\n2\n",
       0, 0, 0, 0, {}, {"Error: line 5: the date format \"2\" cannot be used"}, nullptr, nullptr},
      {"DateFormatWithoutYear", "Chart\n1.00\n4 8 1\nTitle\n%d/%m %H:%M\n" + kLabel, 0, 0, 0, 0,
       {}, {"Error: line 5: the date format \"%d/%m %H:%M\" cannot be used"}, nullptr, nullptr},
      {"HeaderCutShort", "Chart\n1.00\n4 8 1\n", 0, 0, 0, 0, {},
       {"Error: the file ends inside its header"}, nullptr, nullptr},
      {"EmptyFile", "", 0, 0, 0, 0, {}, {"Error: the file is empty"}, nullptr, nullptr},
      {"NegativeStamp", "Chart\n1.00\n4 8 1\nTitle\n#-5\n%Y.%m.%d %H:%M\n" + kLabel, 1, 1, 0, 0, {},
       {"line     5: Warning: the schedule stamp is out of range"}, nullptr, nullptr},
      {"HeaderCodesMissing", "Chart\n1.00\n4 8\nTitle\n%Y.%m.%d %H:%M\n" + kLabel, 1, 1, 0, 0, {},
       {"line     3: Warning: the line of the three chart codes is incomplete"}, nullptr, nullptr},
  };
}

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ChartFixtureFiles : public ChartTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ChartFixtureFiles, LoadAsTheFormatSays) {
  const FileCase& c = GetParam();
  QGSGanttData chart;
  EXPECT_EQ(chart.Load(Write("chart.gna", c.text).c_str()), c.result);
  EXPECT_EQ(chart.CntLabel(), c.labels);
  EXPECT_EQ(chart.CntConnection(), c.labels);
  EXPECT_EQ(chart.CntBlock(), c.blocks);
  EXPECT_EQ(chart.GetDateCount(), c.dateCount);
  for (const ExpectedDates& d : c.dates) {
    int index = chart.FindBlockIndex(d.id);
    ASSERT_GE(index, 0);
    EXPECT_EQ(chart.GetBlock(index)->GetBeginDate(d.mode), d.begin ? At(d.begin) : 0) << d.mode;
    EXPECT_EQ(chart.GetBlock(index)->GetEndDate(d.mode), d.end ? At(d.end) : 0) << d.mode;
  }
  std::vector<std::string> warnings = Warnings(chart);
  ASSERT_EQ(warnings.size(), c.warnings.size()) << (warnings.empty() ? "" : warnings[0]);
  for (size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i] << "\n" << c.warnings[i];
  }
  HVMoment begin = 0, end = 0;
  chart.GetFilterDate(&begin, &end);
  EXPECT_EQ(begin, c.filterBegin ? At(c.filterBegin) : 0);
  EXPECT_EQ(end, c.filterEnd ? At(c.filterEnd) : 0);
  // Whatever the file, the chart is whole: one line group per label, every
  // block once in the sorted order, and the three built-in views.
  EXPECT_EQ(chart.GetGanttView()->CntView(), 3);
  for (int i = 0; i < chart.CntBlock(); ++i) EXPECT_GE(chart.GetSortedBlockIndex(i), 0);
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports()[0];
}

INSTANTIATE_TEST_SUITE_P(Table, ChartFixtureFiles, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using qgdtatest::ChartTest;

class ChartSave : public ChartTest {};

TEST_F(ChartSave, SecondSaveIsByteIdenticalAndWrittenWithCrLf) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("demo.gna", kSample).c_str()), 1);
  ASSERT_EQ(chart.SaveAs(Path("one.gna").c_str()), 1);
  ASSERT_EQ(chart.SaveAs(Path("two.gna").c_str()), 1);
  std::string one = Read(Path("one.gna"));
  EXPECT_EQ(one, Read(Path("two.gna")));
  EXPECT_EQ(one.find("\n"), one.find("\r\n") + 1);
  EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), std::count(one.begin(), one.end(), '\r'));
  EXPECT_STREQ(chart.GetFileName(), "two");

  // Read back, each label stands before its own blocks and a save gives the
  // same bytes again.
  QGSGanttData again;
  ASSERT_EQ(again.Load(Path("one.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(again).empty());
  EXPECT_EQ(again.GetScheduleDate(), 1042);
  int line = again.FindParentConnection(again.FindLabelIndex(501));
  ASSERT_GE(line, 0);
  EXPECT_EQ(again.GetConnection(line)->CntChild(), 3);
  ASSERT_EQ(again.SaveAs(Path("three.gna").c_str()), 1);
  EXPECT_EQ(one, Read(Path("three.gna")));
}

TEST_F(ChartSave, EveryWorkBlockKeepsItsDatesWhenTheLastHasFewer) {
  // The first block carries four date lines, the last two: all four of the
  // first must survive the save.
  std::string text = kHead + kLabel +
                     "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n2024.03.05 08:00\n"
                     "2024.03.05 09:00\n"
                     "1\n9002\n1:20\n2024.03.04 10:00\n2024.03.04 11:00\n";
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("a.gna", text).c_str()), 1);
  EXPECT_EQ(chart.GetDateCount(), 4);
  ASSERT_EQ(chart.SaveAs(Path("b.gna").c_str()), 1);
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("b.gna").c_str()), 1);
  QGSGanttBlock* first = back.GetBlock(back.FindBlockIndex(9001));
  EXPECT_EQ(first->GetBeginDate(QGSPLANNEDDATE), At("2024.03.05 08:00"));
  EXPECT_EQ(first->GetEndDate(QGSPLANNEDDATE), At("2024.03.05 09:00"));
  QGSGanttBlock* last = back.GetBlock(back.FindBlockIndex(9002));
  EXPECT_EQ(last->GetBeginDate(QGSPLANNEDDATE), 0);
}

TEST_F(ChartSave, ThreeDateLinesComeBackAsTwoPairs) {
  std::string text = kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n2024.03.05 08:00\n";
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("a.gna", text).c_str()), 1);
  ASSERT_EQ(chart.SaveAs(Path("b.gna").c_str()), 1);
  EXPECT_NE(Read(Path("b.gna")).find("2024.03.05 08:00\r\n1900.01.00 00:00\r\n"), std::string::npos);
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("b.gna").c_str()), 1);
  EXPECT_EQ(back.GetDateCount(), 4);
  EXPECT_EQ(back.GetBlock(0)->GetEndDate(QGSPLANNEDDATE), 0);
  ASSERT_EQ(back.SaveAs(Path("c.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("b.gna")), Read(Path("c.gna")));
}

TEST_F(ChartSave, FailedSaveKeepsTheOldNameAndLeavesNoFile) {
  QGSGanttData chart;
  std::string original = Write("demo.gna", kSample);
  ASSERT_EQ(chart.Load(original.c_str()), 1);
  EXPECT_EQ(chart.SaveAs(Path("missing/folder/x.gna").c_str()), 0);
  EXPECT_STREQ(chart.GetFilePath(), (folder.string() + "/").c_str());
  EXPECT_STREQ(chart.GetFileName(), "demo");
  EXPECT_STREQ(chart.GetFileExt(), ".gna");
  EXPECT_EQ(Read(original), kSample);
}

TEST_F(ChartSave, SaveThatCannotReadAViewLeavesEveryOldFileWhole) {
  QGSGanttData chart;
  std::string original = Write("demo.gna", kSample);
  std::string view = Write("demo.V01", "Views\n1.00\nPriority\n1 20\n9001 3\n");
  ASSERT_EQ(chart.Load(original.c_str()), 1);
  ASSERT_EQ(chart.GetGanttView()->CntView(), 4);
  // The view file goes away before the save under the chart's own name:
  // its values cannot be kept, so the save fails and changes nothing.
  std::filesystem::remove(view);
  EXPECT_EQ(chart.SaveAs(original.c_str()), 0);
  EXPECT_EQ(Read(original), kSample);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1);  // no temporary file is left behind
}

TEST_F(ChartSave, BlocksBeforeTheFirstLabelAreWarnedAbout) {
  std::string text = kHead + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n" + kLabel +
                     "1\n9002\n1:20\n2024.03.04 10:00\n2024.03.04 11:00\n";
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("a.gna", text).c_str()), 1);
  EXPECT_EQ(chart.CntBlock(), 2);
  EXPECT_EQ(chart.FindChildConnection_1(chart.FindBlockIndex(9001)), -1);
  ASSERT_EQ(Warnings(chart).size(), 1u);
}

// A progress bar that records what it is told and cancels from the n-th
// question on.
class ScriptedProgress : public QGSLoadProgress {
 public:
  explicit ScriptedProgress(int cancelAt) : cancelAt_(cancelAt) {}
  void Show(const char* title) override { calls.push_back(std::string("show ") + title); }
  void SetText(const char* text) override { calls.push_back(std::string("text ") + text); }
  void SetProgression(int percent) override { percents.push_back(percent); }
  int IsCancelled() override { return ++asked_ >= cancelAt_ ? 1 : 0; }
  void Hide() override { calls.push_back("hide"); }

  std::vector<std::string> calls;
  std::vector<int> percents;

 private:
  int cancelAt_;
  int asked_ = 0;
};

TEST_F(ChartSave, CancelAtEachCheckLeavesAWholeChart) {
  Write("demo.gna", kSample);
  Write("demo.V01", "Views\n1.00\nPriority\n1 20\n9001 3\n");
  Write("demo.C01", "Views\n1.00\nMine\n1 20\n9002 4\n");
  Write("demo.L01", "Links\n1.00\nPrecedence\n1 4\n255 0 0\n9001 9002 0\n");
  Write("demo.N01", "Links\n1.00\nMine\n1 4\n5\n9002 9003 0\n");
  // Questions: after the main file, before the views, after the view file,
  // before the custom views, after the custom view file, before the links,
  // after the link file, before the custom links, after the custom link file.
  struct Outcome {
    int cancelAt;
    int result;
    int views;
  };
  const Outcome outcomes[] = {{1, 0, 3}, {2, 0, 3}, {3, 0, 4}, {4, 0, 4}, {5, 0, 5},
                              {6, 0, 5}, {7, 0, 5}, {8, 0, 5}, {9, 1, 5}, {100, 1, 5}};
  for (const Outcome& o : outcomes) {
    SCOPED_TRACE(o.cancelAt);
    ScriptedProgress progress(o.cancelAt);
    QGSGanttData chart;
    EXPECT_EQ(chart.Load(Path("demo.gna").c_str(), &progress), o.result);
    EXPECT_EQ(chart.GetGanttView()->CntView(), o.views);
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "hide"), 1);
    EXPECT_EQ(progress.calls.back(), "hide");
    EXPECT_EQ(progress.calls.front(), "show Load Gantt");
    // The main file is read whole and sorted, whatever the moment of the cancel.
    EXPECT_EQ(chart.CntLabel(), 2);
    EXPECT_EQ(chart.CntConnection(), 2);
    EXPECT_EQ(chart.CntBlock(), 4);
    EXPECT_STREQ(chart.GetConnectionLabel(0)->GetCode(), "MCH-01");
    for (int i = 0; i < 4; ++i) EXPECT_GE(chart.GetSortedBlockIndex(i), 0);
    for (int p : progress.percents) {
      EXPECT_GE(p, 0);
      EXPECT_LE(p, 100);
    }
    if (o.result == 1) {
      EXPECT_EQ(progress.percents.back(), 100);
    }
  }
}

// Appends records to the chart file while the chart is being read.
class GrowingFile : public ScriptedProgress {
 public:
  explicit GrowingFile(std::string path) : ScriptedProgress(1000), path_(std::move(path)) {}
  void SetProgression(int percent) override {
    ScriptedProgress::SetProgression(percent);
    if (grown_) return;
    grown_ = true;
    std::ofstream out(path_, std::ios::binary | std::ios::app);
    for (int i = 0; i < 1000; ++i) out << "0\n" << 600 + i << "\nX\nY\n1\n" << i + 1 << "\nc\n";
  }

 private:
  std::string path_;
  bool grown_ = false;
};

TEST_F(ChartSave, AFileGrowingWhileItIsReadGivesTheChartAsItWas) {
  std::string file = Write("demo.gna", kSample);
  GrowingFile progress(file);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(file.c_str(), &progress), 1);
  EXPECT_GT(Read(file).size(), std::string(kSample).size());
  EXPECT_EQ(chart.CntLabel(), 2);
  EXPECT_EQ(chart.CntBlock(), 4);
  EXPECT_TRUE(Warnings(chart).empty());
}

TEST_F(ChartMainFile, ABrokenFileKeepsAThousandWarningsAtMost) {
  std::string text = kHead + kLabel;
  for (int i = 0; i < 1500; ++i) text += "1\n" + std::to_string(i + 1) + "\nc\n-\n";
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("broken.gna", text).c_str()), 1);
  EXPECT_EQ(chart.CntBlock(), 1500);
  ASSERT_EQ(chart.CntLoadWarning(), QGSMAXLOADWARNINGS);
  EXPECT_STREQ(chart.GetLoadWarning(QGSMAXLOADWARNINGS - 1), "Further warnings are left out.");
}

TEST_F(ChartMainFile, TitleComesFromTheCodesWhenAllThreeHaveNames) {
  QGSGanttData named;
  ASSERT_EQ(named.Load(Write("a.gna", "C\n1.00\n3 0 2\nMy title\n%Y.%m.%d %H:%M\n").c_str()), 1);
  EXPECT_STREQ(named.GetTitle(), "Manufacturing Orders / Customers (Leveled)");
  QGSGanttData unnamed;
  ASSERT_EQ(unnamed.Load(Write("b.gna", "C\n1.00\n3 9 2\nMy title\n%Y.%m.%d %H:%M\n").c_str()), 1);
  EXPECT_STREQ(unnamed.GetTitle(), "My title");
  EXPECT_EQ(unnamed.GetLineType(), 9);
}

// Dates read as the utility library reads them, also on the days the clocks
// change, in a zone with daylight saving and in one without.
TEST_F(ChartMainFile, DatesReadLikeTheMomentScanInEveryZone) {
  const char* const dates[] = {"2024.03.30 23:30", "2024.03.31 01:59", "2024.03.31 02:30",
                               "2024.03.31 03:00", "2024.10.27 02:30", "2024.10.27 03:30",
                               "1999.12.31 23:59", "2037.06.01 12:00", "2024.02.29 08:15"};
  for (const char* zone : {"Europe/Paris", "Asia/Tokyo", "America/New_York"}) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    hvsetorg(86);
    std::string text = kHead + kLabel;
    int id = 1;
    for (const char* date : dates) {
      text += "1\n" + std::to_string(id++) + "\nc\n" + date + "\n" + date + "\n";
    }
    QGSGanttData chart;
    ASSERT_EQ(chart.Load(Write(std::string(zone).substr(0, 4) + ".gna", text).c_str()), 1);
    for (int i = 0; i < chart.CntBlock(); ++i) {
      EXPECT_EQ(chart.GetBlock(i)->GetBeginDate(QGSCALCULATEDDATE), At(dates[i])) << dates[i];
      EXPECT_NE(chart.GetBlock(i)->GetBeginDate(QGSCALCULATEDDATE), 0) << dates[i];
    }
  }
}

TEST_F(ChartSave, MissingMainFileGivesAnEmptyWholeChart) {
  ScriptedProgress progress(100);
  QGSGanttData chart;
  EXPECT_EQ(chart.Load(Path("nothing.gna").c_str(), &progress), 0);
  EXPECT_EQ(chart.CntBlock(), 0);
  EXPECT_EQ(chart.GetGanttView()->CntView(), 3);
  EXPECT_STREQ(chart.GetFileName(), "nothing");
  EXPECT_EQ(progress.calls.back(), "hide");
}

TEST_F(ChartSave, CompanionFilesMatchTheBaseNameWithoutCaseInSortedOrder) {
  for (const char* name : {"demo.V02", "DEMO.v01", "demo.Vx", "demo.V", "demox.V01", "demo.gna.V03",
                           "xdemo.V01", "demo.C9"}) {
    Write(name, "");
  }
  std::vector<std::string> found = QGSGanttData::FindCompanionFiles(
      (folder.string() + "/").c_str(), "demo", "V");
  std::vector<std::string> names;
  for (const std::string& f : found) names.push_back(std::filesystem::path(f).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"DEMO.v01", "demo.V", "demo.V02", "demo.Vx"}));
  // A "*" or "?" in the chart's name matches only itself.
  Write("a*b.V01", "");
  Write("axb.V01", "");
  Write("a?b.V01", "");
  found = QGSGanttData::FindCompanionFiles((folder.string() + "/").c_str(), "a*b", "V");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::filesystem::path(found[0]).filename().string(), "a*b.V01");
}

}  // namespace

namespace {

using qgdtatest::ChartTest;

class ChartDemo : public ChartTest {};

TEST_F(ChartDemo, LoadsWithoutAWarning) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(SKEDRA_DEMO_DIR "/demo.gna"), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  EXPECT_TRUE(qgdtatest::Reports().empty());
  EXPECT_EQ(chart.CntLabel(), 5);
  EXPECT_EQ(chart.GetScheduleDate(), 1042);
  EXPECT_EQ(chart.GetDateCount(), 4);
  int work = 0, down = 0;
  for (int i = 0; i < chart.CntBlock(); ++i) {
    (chart.GetBlock(i)->GetType() == QGSWORKBLOCK ? work : down)++;
    if (chart.GetBlock(i)->GetType() == QGSWORKBLOCK) {
      EXPECT_NE(std::string(chart.GetBlock(i)->GetCode()).find(':'), std::string::npos);
    }
  }
  EXPECT_GE(work, 24);
  EXPECT_GE(down, 10);
  // Every file view names blocks of the chart, and reads without a warning.
  QGSGanttView* views = chart.GetGanttView();
  ASSERT_EQ(views->CntView(), 7);
  EXPECT_TRUE(views->IsCustomView(6));
  for (int v = 3; v < views->CntView(); ++v) {
    EXPECT_EQ(views->GetViewSize(v), chart.CntBlock());
    EXPECT_EQ(chart.OpenView(chart.GetFilePath(), chart.GetFileName(), views->GetViewExt(v)), 1);
    chart.CloseView(views->GetViewExt(v));
  }
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  // Saved elsewhere, it reads back the same.
  ASSERT_EQ(chart.SaveAs(Path("copy.gna").c_str()), 1);
  QGSGanttData copy;
  ASSERT_EQ(copy.Load(Path("copy.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(copy).empty());
  EXPECT_EQ(copy.CntBlock(), chart.CntBlock());
  ASSERT_EQ(copy.SaveAs(Path("again.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("copy.gna")), Read(Path("again.gna")));
}

}  // namespace
