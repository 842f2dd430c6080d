// Reading and writing the main chart file.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "qgchartnames.h"
#include "qgdtasav.h"
#include "qgdtatest.h"

namespace {

// Run when a folder is made, before it is made: a test stands for another
// program that writes the chart's files while a save is under way.
std::function<void(const std::string&)> beforeMkdir;

}  // namespace

extern "C" int mkdir(const char* prmPath, mode_t prmMode) {
  static auto real = reinterpret_cast<int (*)(const char*, mode_t)>(dlsym(RTLD_NEXT, "mkdir"));
  if (beforeMkdir) beforeMkdir(prmPath);
  return real(prmPath, prmMode);
}
extern "C" int mkdirat(int prmDir, const char* prmPath, mode_t prmMode) {
  static auto real =
      reinterpret_cast<int (*)(int, const char*, mode_t)>(dlsym(RTLD_NEXT, "mkdirat"));
  if (beforeMkdir) beforeMkdir(prmPath);
  return real(prmDir, prmPath, prmMode);
}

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
       1, 1, 1, 2, {},
       {"line     7: Warning: the filter end is no date",
        "line     6: Warning: the filter has no end date; the range of the blocks is used"},
       "2024.03.04 08:00", "2024.03.04 12:00"},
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
       {"line    14: Warning: neither a date nor a record kind"}, "2024.03.04 08:00",
       "2024.03.05 08:00"},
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
       {{9001, 8, nullptr, "2024.03.04 09:00"}}, {}, "2024.03.04 09:00", "2024.03.05 09:00"},
      {"LongLineIsReadInTwo",
       kHead + kLabel + "1\n9001\n" + longCode + "\n2024.03.04 08:00\n2024.03.04 09:00\n", 1, 1, 1, 3,
       {{9001, 8, nullptr, "2024.03.04 08:00"}, {9001, 2, "2024.03.04 09:00", nullptr}},
       {"line    12: Warning: neither a date nor a record kind",
        "line    12: Warning: the line is longer than 1023 bytes"},
       "2024.03.04 08:00", "2024.03.04 09:00"},
      {"CrLfLineEnds",
       "Chart\r\n1.00\r\n4 8 1\r\nTitle\r\n%Y.%m.%d %H:%M\r\n0\r\n501\r\nM\r\nL\r\n1\r\n9001\r\n1:10\r\n"
       "2024.03.04 08:00\r\n2024.03.04 12:00\r\n",
       1, 1, 1, 2, {{9001, 8, "2024.03.04 08:00", "2024.03.04 12:00"}}, {}, "2024.03.04 08:00",
       "2024.03.04 12:00"},
      {"LastLineWithoutLineEnd", kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 12:00", 1,
       1, 1, 2, {{9001, 8, "2024.03.04 08:00", "2024.03.04 12:00"}}, {}, "2024.03.04 08:00",
       "2024.03.04 12:00"},
      // A block without an identifier is dropped: the chart window knows
      // blocks by their identifiers.
      {"IdentifierZero", kHead + kLabel + "1\nzero\n1:10\n2024.03.04 08:00\n2024.03.04 12:00\n", 1, 1, 0,
       2, {}, {"line    11: Warning: the block identifier is not above 0; the block is dropped"},
       nullptr, nullptr},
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

// A view file of the open chart that changed between the opening and the
// save (gone, or a pipe or a folder in its place) cannot give its values:
// the save fails, names that file and says why in the system's words, and
// changes nothing. Under the chart's own name a pipe or a folder there is
// in the way of the new view file: it is named before anything is read;
// and a file of the chart gone since it was read stops that save too, the
// planner told to open the chart again.
TEST_F(ChartSave, SaveThatCannotReadAViewNamesItAndLeavesEveryOldFileWhole) {
  struct Case {
    const char* target;  // the saved name
    const char* what;    // what stands at demo.V01 by the time of the save
    const char* said;    // the reason, after the view's path or name
    bool byName;         // named by its name alone (a file of the target)
    const char* whole = nullptr;  // else the whole reason
  };
  const Case cases[] = {
      {"demo.gna", "gone", "", false,
       "These files of the chart changed since it was opened, and saving would replace them: "
       "open the chart again. A view among them is read again from its file at every save, so "
       "the chart cannot be saved under another name either.\ndemo.V01"},
      {"demo.gna", "pipe", "it is a named pipe", true},
      {"demo.gna", "folder", "it is a folder", true},
      {"copy.gna", "gone", "No such file or directory", false},
      {"copy.gna", "pipe", "it is a named pipe", false},
      {"copy.gna", "folder", "it is a folder", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.what);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QGSGanttData chart;
    std::string original = Write("demo.gna", kSample);
    std::string view = Write("demo.V01", "Views\n1.00\nPriority\n1 20\n9001 3\n");
    ASSERT_EQ(chart.Load(original.c_str()), 1);
    ASSERT_EQ(chart.GetGanttView()->CntView(), 4);
    std::filesystem::remove(view);
    if (std::string(c.what) == "pipe") {
      ASSERT_EQ(mkfifo(view.c_str(), 0600), 0);
    }
    if (std::string(c.what) == "folder") std::filesystem::create_directory(view);
    EXPECT_EQ(chart.SaveAs(Path(c.target).c_str()), 0);
    EXPECT_EQ(chart.GetSaveFailure(),
              c.whole != nullptr ? c.whole : (c.byName ? "demo.V01" : view) + ": " + c.said);
    EXPECT_STREQ(chart.GetFileName(), "demo");
    EXPECT_EQ(Read(original), kSample);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      left.insert(entry.path().filename().string());
    // No temporary file is left behind, and nothing of the new name.
    EXPECT_EQ(left, (std::string(c.what) == "gone" ? std::set<std::string>{"demo.gna"}
                                                    : std::set<std::string>{"demo.gna",
                                                                            "demo.V01"}));
  }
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

// A chart's own files beside its main file: "<name>.sch", the "sch" in any
// case, and "<name>." then V, C, L or N in either case and one or more
// digits, the name matched exactly, case included. Nothing else of the
// folder is the chart's.
TEST_F(ChartSave, CompanionFilesAreTheChartsOwnByTheirExactNames) {
  struct Case {
    const char* entry;
    bool own;
  };
  const Case cases[] = {
      {"plan.V01", true},      {"plan.C99", true},       {"plan.L00", true},
      {"plan.N42", true},      {"plan.sch", true},       {"plan.V1", true},
      {"plan.v01", true},      {"plan.V001", true},      {"plan.n7", true},
      {"plan.SCH", true},      {"plan.Sch", true},       {"plan.c12345", true},
      {"plan.log", false},     {"Plan.V01", false},      {"PLAN.V01", false},
      {"plan.V01.bak", false}, {"plan.V01x", false},     {"plan.Vx1", false},
      {"plan.V", false},       {"plan.v", false},        {"plan.schx", false},
      {"plan.gna", false},     {"planb.V01", false},     {"xplan.V01", false},
      {"plan..V01", false},    {"plan.V0\xd9\xa1", false}, {"plan.X01", false},
      {"plan.sc", false},      {"plan", false},          {"plan.", false},
      {"plan.V 1", false},     {"plan.V-1", false},      {"plan.s01", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QGSChartFileSet::IsCompanion(c.entry, "plan"), c.own) << c.entry;
    Write(c.entry, "");
  }
  auto names = [this](const char* kind) {
    std::vector<std::string> found;
    for (const std::string& f :
         QGSGanttData::FindCompanionFiles((folder.string() + "/").c_str(), "plan", kind))
      found.push_back(std::filesystem::path(f).filename().string());
    return found;
  };
  // Each kind in both cases, by the value of its number.
  EXPECT_EQ(names("V"), (std::vector<std::string>{"plan.V001", "plan.V01", "plan.V1", "plan.v01"}));
  EXPECT_EQ(names("C"), (std::vector<std::string>{"plan.C99", "plan.c12345"}));
  EXPECT_EQ(names("N"), (std::vector<std::string>{"plan.n7", "plan.N42"}));
  EXPECT_EQ(names("sch"), (std::vector<std::string>{"plan.SCH", "plan.Sch", "plan.sch"}));
  std::vector<std::string> all;
  for (const std::string& f : QGSChartFileSet::Companions(folder.string() + "/", "plan"))
    all.push_back(std::filesystem::path(f).filename().string());
  EXPECT_EQ(all, (std::vector<std::string>{"plan.C99", "plan.c12345", "plan.L00", "plan.n7",
                                            "plan.N42", "plan.SCH", "plan.Sch", "plan.sch",
                                            "plan.V001", "plan.V01", "plan.V1", "plan.v01"}));
  // A "*" or "?" in the chart's name matches only itself; numbers of any
  // width go by their value.
  for (const char* name : {"a*b.V10", "a*b.V2", "a*b.V01", "axb.V01", "a?b.V01", "A*b.V03"})
    Write(name, "");
  std::vector<std::string> found;
  for (const std::string& f :
       QGSGanttData::FindCompanionFiles((folder.string() + "/").c_str(), "a*b", "V"))
    found.push_back(std::filesystem::path(f).filename().string());
  EXPECT_EQ(found, (std::vector<std::string>{"a*b.V01", "a*b.V2", "a*b.V10"}));
}

// The names of qgchartnames.h through the reader and Save As: the chart's
// own files are read, each kind as what it is, and saved under the
// extensions they were read from; the others are neither read, replaced
// nor removed.
TEST_F(ChartSave, TheChartsOwnFilesAreReadAndSavedUnderTheirOwnExtensions) {
  using qgchartnames::Content;
  using qgchartnames::kNames;
  Write("plan.gna", kSample);
  for (const auto& n : kNames) Write(n.entry, Content(n.kind));
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Path("plan.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  EXPECT_TRUE(chart.GetUnreadCompanions().empty());
  // Read: the views and the custom view in the reader's order, the link
  // groups, the constraints.
  std::vector<std::string> views, links;
  QGSGanttView* v = chart.GetGanttView();
  for (int i = 3; i < v->CntView(); ++i)
    views.push_back(v->GetViewExt(i) + std::string(v->IsCustomView(i) ? " custom" : ""));
  EXPECT_EQ(views, (std::vector<std::string>{".V1", ".v02", ".c01 custom"}));
  QGSGanttLink* l = chart.GetGanttLink();
  for (int g = 0; g < l->CntGroup(); ++g)
    links.push_back(l->GetGroupExt(g) + std::string(l->IsCustomLink(g) ? " custom" : ""));
  EXPECT_EQ(links, (std::vector<std::string>{".L1", ".N001 custom"}));
  ASSERT_NE(chart.GetGanttDelay(), nullptr);
  const QGSGanttDelay* delay = chart.GetGanttDelay();
  EXPECT_EQ(delay->CntDelay_1(delay->GetDelayBlockIndex(0, 9002)), 1);
  // Every view reads its values, also when another differs only in case.
  for (int i = 3; i < v->CntView(); ++i) {
    ASSERT_EQ(chart.OpenView(chart.GetFilePath(), "plan", v->GetViewExt(i)), 1);
    EXPECT_EQ(chart.GetGanttView()->GetValue(i, chart.FindBlockIndex(9001)),
              v->IsCustomView(i) ? 2 : 3);
    EXPECT_TRUE(chart.CloseView(v->GetViewExt(i)));
  }

  // Saved under a new name: each file under the extension it came from
  // (the constraint file as ".sch"), nothing else.
  ASSERT_EQ(chart.SaveAs(Path("new.gna").c_str()), 1);
  std::vector<std::string> written;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("new.", 0) == 0)
      written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"new.L1", "new.N001", "new.V1", "new.c01",
                                                "new.gna", "new.sch", "new.v02"}));

  // Another chart saved onto "plan": the chart's own files are replaced or
  // removed, the others stay byte for byte.
  Write("small.v02", Content('V'));
  QGSGanttData withView;
  ASSERT_EQ(withView.Load(Write("small.gna", kSample).c_str()), 1);
  ASSERT_EQ(withView.SaveAs(Path("plan.gna").c_str()), 1);
  for (const auto& n : kNames) {
    SCOPED_TRACE(n.entry);
    if (n.kind == 0) EXPECT_EQ(Read(Path(n.entry)), Content(0));
    else if (std::string(n.entry) == "plan.v02") EXPECT_NE(Read(Path(n.entry)), Content('V'));
    else EXPECT_FALSE(std::filesystem::exists(Path(n.entry)));
  }
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(back.GetGanttView()->CntView(), 4);
  EXPECT_EQ(back.GetGanttLink()->CntGroup(), 0);
  EXPECT_EQ(back.GetGanttDelay(), nullptr);
}

// The reader takes the chart's own companion files only: a file that looks
// like a view, a link group or constraints under another name is not read.
TEST_F(ChartSave, OnlyTheChartsOwnCompanionFilesAreRead) {
  const std::string view = "Views\n1.00\nPriority\n1 20\n9001 3\n";
  const std::string links = "Links\n1.00\nPrecedence\n1 4\n255 0 0\n9001 9002 0\n";
  const std::string constraints =
      "Constraints\n1.00\nSchedule Constraints\n0\n9002 2024.03.04 06:00 2\n";
  Write("plan.gna", kSample);
  for (const char* name : {"Plan.V01", "plan.V01.bak", "plan.V01x", "PLAN.V02", "plan.Cx",
                           "plan.c01.old"})
    Write(name, view);
  for (const char* name : {"plan.log", "Plan.L01", "plan.N01.old", "plan.Lx", "plan.l"})
    Write(name, links);
  for (const char* name : {"Plan.sch", "plan.sch.bak", "plan.schedule"}) Write(name, constraints);
  {
    QGSGanttData chart;
    ASSERT_EQ(chart.Load(Path("plan.gna").c_str()), 1);
    EXPECT_EQ(chart.GetGanttView()->CntView(), 3);
    EXPECT_EQ(chart.GetGanttLink()->CntGroup(), 0);
    EXPECT_EQ(chart.GetGanttDelay(), nullptr);
    EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  }
  // Its own files are read.
  Write("plan.V01", view);
  Write("plan.l01", links);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(chart.GetGanttView()->CntView(), 4);
  EXPECT_STREQ(chart.GetGanttView()->GetViewExt(3), ".V01");
  EXPECT_EQ(chart.GetGanttLink()->CntGroup(), 1);
  // Of two constraint files the one named ".sch" is read; the other is left
  // unread, and so a save under the chart's own name leaves it.
  Write("plan.SCH", "Constraints\n1.00\nSchedule Constraints\n0\n9001 2024.03.04 06:00 5\n");
  Write("plan.sch", constraints);
  QGSGanttData withConstraints;
  ASSERT_EQ(withConstraints.Load(Path("plan.gna").c_str()), 1);
  ASSERT_NE(withConstraints.GetGanttDelay(), nullptr);
  QGSGanttDelay* delay = withConstraints.GetGanttDelay();
  EXPECT_GE(delay->GetDelayBlockIndex(0, 9002), 0);
  EXPECT_LT(delay->GetDelayBlockIndex(0, 9001), 0);
  EXPECT_EQ(withConstraints.GetUnreadCompanions(), std::vector<std::string>{"plan.SCH"});
  ASSERT_EQ(withConstraints.SaveAs(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("plan.SCH")),
            "Constraints\n1.00\nSchedule Constraints\n0\n9001 2024.03.04 06:00 5\n");
  EXPECT_NE(Read(Path("plan.sch")), constraints);  // written anew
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

// ---------------------------------------------------------------------------
// Saving keeps every value, whatever the interface language
// ---------------------------------------------------------------------------

namespace {

using qgdtatest::ChartTest;

// Everything a chart holds, independent of the order of its lists: labels,
// blocks with all their dates, the values and colours of every file view,
// the link groups and the schedule constraints.
std::vector<std::string> Contents(QGSGanttData& chart) {
  std::vector<std::string> items;
  char text[512];
  for (int i = 0; i < chart.CntLabel(); ++i) {
    QGSGanttLabel* label = chart.GetLabel(i);
    snprintf(text, sizeof text, "label %d %s %s", label->GetId(), label->GetCode(),
             label->GetName());
    items.push_back(text);
  }
  std::vector<std::string> lineOf(static_cast<size_t>(chart.CntBlock()), " loose");
  for (int g = 0; g < chart.CntConnection(); ++g) {
    QGSGanttConnection* group = chart.GetConnection(g);
    for (int c = 0; c < group->CntChild(); ++c)
      lineOf[static_cast<size_t>(group->GetChild(c))] =
          std::string(" in ") + chart.GetConnectionLabel(g)->GetCode();
  }
  for (int i = 0; i < chart.CntBlock(); ++i) {
    QGSGanttBlock* block = chart.GetBlock(i);
    std::string line = "block " + std::to_string(block->GetId()) + " " +
                       std::to_string(block->GetType()) + " " + block->GetCode();
    for (int mode : {QGSDUEDATE, QGSPLANNEDDATE, QGSLEVELEDDATE, QGSCALCULATEDDATE, QGSBACKUPDATE})
      line += " " + std::to_string(block->GetBeginDate(mode)) + "-" +
              std::to_string(block->GetEndDate(mode));
    line += lineOf[static_cast<size_t>(i)];
    items.push_back(line);
  }
  QGSGanttView* views = chart.GetGanttView();
  for (int v = 3; v < views->CntView(); ++v) {
    std::string ext = views->GetViewExt(v);
    items.push_back("view " + ext + " " + views->GetViewName(v) + " " +
                    std::to_string(views->GetViewType(v)) + " " +
                    std::to_string(views->GetViewDataType(v)) + " " +
                    std::to_string(views->GetViewSize(v)));
    if (views->GetViewSize(v) == 0) continue;
    EXPECT_EQ(chart.OpenView(chart.GetFilePath(), chart.GetFileName(), ext.c_str()), 1) << ext;
    for (int b = 0; b < chart.CntBlock(); ++b) {
      QGSGanttViewEntry entry = views->GetInformation(v, b);
      snprintf(text, sizeof text, "value %s %d %d %#x", ext.c_str(), chart.GetBlock(b)->GetId(),
               entry.value, static_cast<unsigned>(entry.color));
      items.push_back(text);
    }
    chart.CloseView(ext.c_str());
  }
  QGSGanttLink* links = chart.GetGanttLink();
  for (int g = 0; g < links->CntGroup(); ++g) {
    // A link group's colour is written as red, green and blue: a colour
    // given as a number keeps those and drops the bits above them, which
    // no drawing uses.
    snprintf(text, sizeof text, "group %s %s %d %d %#x", links->GetGroupExt(g),
             links->GetGroupName(g), links->GetGroupType(g), links->GetGroupDataType(g),
             static_cast<unsigned>(links->GetGroupColor(g)) & 0xFFFFFFu);
    items.push_back(text);
    for (int l = 0; l < links->CntLink(g); ++l) {
      int from = 0, to = 0, value = 0;
      links->GetLink(&from, &to, &value, g, l);
      snprintf(text, sizeof text, "link %s %d %d %d", links->GetGroupExt(g),
               chart.GetBlock(from)->GetId(), chart.GetBlock(to)->GetId(), value);
      items.push_back(text);
    }
  }
  if (QGSGanttDelay* delay = chart.GetGanttDelay()) {
    for (int b = 0; b < std::min(chart.CntBlock(), delay->CntDelay_2()); ++b) {
      for (int p = 0; p < delay->CntDelay_1(b); ++p) {
        int id = 0, type = 0;
        HVMoment moment = 0;
        delay->GetDelay(b, p, &id, &type, &moment);
        snprintf(text, sizeof text, "constraint %d %d %d", chart.GetBlock(b)->GetId(), type,
                 static_cast<int>(moment));
        items.push_back(text);
      }
    }
  }
  std::sort(items.begin(), items.end());
  return items;
}

// The files of a folder, by name.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[entry.path().filename().string()] = s.str();
  }
  return files;
}

// A chart named with month names, with a date of moment 0 and a filter.
const std::string kNamedMonths =
    "Chart\n1.50\n4 8 1\nTitle\n%d %b %Y %H:%M\n04 Mar 2024 00:00\n09 Mar 2024 00:00\n"
    "0\n501\nMCH-01\nLathe 1\n"
    "1\n9001\n1:10\n04 Mar 2024 08:00\n04 Mar 2024 12:00\n00 Jan 1900 00:00\n05 Mar 2024 17:00\n"
    "2\n7001\nDT\n05 Mar 2024 00:00\n05 Mar 2024 23:59\n";

// Charts of every kind the tests use, each a set of files with the main
// file "chart.gna".
std::vector<std::pair<std::string, std::map<std::string, std::string>>> FixtureCharts() {
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> charts;
  std::map<std::string, std::string> demo;
  for (const auto& entry : std::filesystem::directory_iterator(SKEDRA_DEMO_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("demo.", 0) != 0 || entry.path().extension() == ".py" ||
        entry.path().extension() == ".md" || entry.path().extension() == ".db" ||
        entry.path().extension() == ".script")
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    demo["chart" + entry.path().extension().string()] = s.str();
  }
  charts.push_back({"demo", demo});
  charts.push_back({"sample", {{"chart.gna", kSample}}});
  // The sample lists its down time after the work blocks of its line, where
  // the sorted chart shows it first: once saved, the blocks stand in another
  // order, and the companion files must follow it from the first save on.
  charts.push_back(
      {"sampleWithCompanions",
       {{"chart.gna", kSample},
        {"chart.V01", "Views\n1.00\nPriority\n1 3\n9001 3\n9002 1\n7001 2\n9003 5\n"},
        {"chart.L01", "Links\n1.00\nOrder\n1 4\n255 0 0\n9002 9003 0\n9001 9002 60\n"},
        {"chart.sch", "Constraints\n1.00\nSchedule Constraints\n0\n"
                      "9002 2024.03.04 06:00 2\n9001 2024.03.04 05:00 1\n7001 2024.03.05 00:00 3\n"}}});
  charts.push_back({"namedMonths",
                    {{"chart.gna", kNamedMonths},
                     {"chart.V01", "Views\n1.00\nColours\n2 20\n9001 255 128 0\n7001 4\n"},
                     {"chart.L01", "Links\n1.00\nOrder\n1 4\n0 0 255\n9001 9001 5\n"},
                     {"chart.sch", "Constraints\n1.00\nSchedule Constraints\n0\n"
                                   "9001 04 Mar 2024 06:00 2\n"}}});
  charts.push_back({"loose",
                    {{"chart.gna", kHead + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n" +
                                       kLabel + "1\n9002\n1:20\n2024.03.04 10:00\n2024.03.04 11:00\n"},
                     {"chart.C02", "Views\n1.00\nMine\n1 20\n9001 7\n9002 255 0 255\n"}}});
  // Every fixture file that reads as a chart, but the one whose line is
  // longer than a line of the format: it cannot be written back as it was
  // read (see ALineTooLongForTheFormatIsCutWhenSaved).
  for (const FileCase& c : FileCases()) {
    if (c.result == 1 && std::string(c.name) != "LongLineIsReadInTwo")
      charts.push_back({c.name, {{"chart.gna", c.text}}});
  }
  return charts;
}

class ChartRoundTrip : public ChartTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void TearDown() override {
    QGSSetLanguage("ENU");
    ChartTest::TearDown();
  }
};

// Load, save, load the saved chart and save it again: the chart keeps every
// value and the second save gives the bytes of the first, under every
// interface language.
TEST_P(ChartRoundTrip, SecondSaveGivesTheSameBytesAndTheChartKeepsEveryValue) {
  namespace fs = std::filesystem;
  ASSERT_EQ(QGSSetLanguage(GetParam()), std::string(GetParam()) == "ENU" ? 0 : 1);
  ASSERT_STREQ(QGSGetInterfaceLanguage(), GetParam());
  for (const auto& [name, files] : FixtureCharts()) {
    SCOPED_TRACE(name);
    const fs::path source = folder / name / "source";
    const fs::path one = folder / name / "one";
    const fs::path two = folder / name / "two";
    for (const fs::path& p : {source, one, two}) fs::create_directories(p);
    for (const auto& [file, text] : files) std::ofstream(source / file, std::ios::binary) << text;

    QGSGanttData original;
    ASSERT_EQ(original.Load((source / "chart.gna").c_str()), 1);
    const std::vector<std::string> contents = Contents(original);
    ASSERT_EQ(original.SaveAs((one / "chart.gna").c_str()), 1);
    QGSGanttData first;
    ASSERT_EQ(first.Load((one / "chart.gna").c_str()), 1);
    const std::vector<std::string> firstContents = Contents(first);
    EXPECT_EQ(firstContents.size(), contents.size());
    for (size_t i = 0; i < std::min(firstContents.size(), contents.size()); ++i) {
      if (firstContents[i] != contents[i]) {
        ADD_FAILURE() << "read back: " << firstContents[i] << "\nloaded:    " << contents[i];
        break;
      }
    }
    ASSERT_EQ(first.SaveAs((two / "chart.gna").c_str()), 1);
    const auto oneFiles = FolderFiles(one);
    const auto twoFiles = FolderFiles(two);
    EXPECT_EQ(oneFiles.size(), files.size());
    ASSERT_EQ(oneFiles.size(), twoFiles.size());
    for (const auto& [file, text] : oneFiles) {
      ASSERT_TRUE(twoFiles.count(file)) << file;
      EXPECT_EQ(text, twoFiles.at(file)) << file;
    }
    // Numbers and dates are written in the C locale.
    EXPECT_EQ(oneFiles.at("chart.gna").find(','), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ChartRoundTrip, ::testing::Values("ENU", "FRA", "DEU"),
                         [](const auto& info) { return std::string(info.param); });

class ChartDatesInEveryLanguage : public ChartRoundTrip {};

// Month names are the English ones whatever the interface: the chart reads
// with its label and its two blocks, moment 0 stays 0, and the saved file
// carries the same texts.
TEST_P(ChartDatesInEveryLanguage, MonthNamesAndMomentZero) {
  ASSERT_GE(QGSSetLanguage(GetParam()), 0);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("chart.gna", kNamedMonths).c_str()), 1);
  EXPECT_EQ(chart.CntLabel(), 1);
  ASSERT_EQ(chart.CntBlock(), 2);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  EXPECT_FLOAT_EQ(chart.GetVersion(), 1.5f);
  QGSGanttBlock* block = chart.GetBlock(chart.FindBlockIndex(9001));
  EXPECT_EQ(block->GetBeginDate(QGSCALCULATEDDATE), At("2024.03.04 08:00"));
  EXPECT_EQ(block->GetBeginDate(QGSPLANNEDDATE), 0);
  EXPECT_EQ(block->GetEndDate(QGSPLANNEDDATE), At("2024.03.05 17:00"));
  ASSERT_EQ(chart.SaveAs(Path("saved.gna").c_str()), 1);
  const std::string saved = Read(Path("saved.gna"));
  EXPECT_NE(saved.find("\r\n1.50\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n04 Mar 2024 08:00\r\n04 Mar 2024 12:00\r\n00 Jan 1900 00:00\r\n"),
            std::string::npos)
      << saved;
}

INSTANTIATE_TEST_SUITE_P(Interfaces, ChartDatesInEveryLanguage,
                         ::testing::Values("ENU", "FRA", "DEU"),
                         [](const auto& info) { return std::string(info.param); });

// The warnings of identifiers that name nothing are in the interface
// language, beside those of identifiers beyond the range, whether the main
// file is read on one thread or in pieces on several.
class ChartIdentifierWarnings : public ChartTest {
 protected:
  void TearDown() override {
    QGSSetLanguage("ENU");
    ChartTest::TearDown();
  }
};

TEST_F(ChartIdentifierWarnings, InTheInterfaceLanguageFromBothReaders) {
  const struct {
    const char* language;
    const char* at;     // the frame's words before the warning, of line %d
    const char* label;  // not above 0
    const char* block;  // not above 0
    const char* beyond;  // a block identifier beyond the range
  } cases[] = {
      {"ENU", "line %5d: Warning: ", "the label identifier is not above 0; the label and its blocks are dropped",
       "the block identifier is not above 0; the block is dropped",
       "the block identifier 4294967338 is beyond the range of identifiers"},
      {"FRA", "à la ligne %5d : Avertissement : ",
       "l'identifiant de ligne n'est pas supérieur à 0 ; la ligne et ses blocs sont ignorés",
       "l'identifiant de bloc n'est pas supérieur à 0 ; le bloc est ignoré",
       "l'identifiant de bloc 4294967338 dépasse la plage des identifiants"},
      {"DEU", "in Zeile %5d: Warnung: ",
       "die Zeilen-ID ist nicht größer als 0; die Zeile und ihre Blöcke werden verworfen",
       "die Block-ID ist nicht größer als 0; der Block wird verworfen",
       "die Block-ID 4294967338 liegt außerhalb des Bereichs der IDs"},
  };
  // A line whose identifier is 0 (its block goes with it), then a line with
  // a block of identifier -3, one beyond the range and a good one.
  const std::string file =
      Write("chart.gna",
            kHead + "0\n0\nMCH-00\nNone\n1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n" +
                kLabel + "1\n-3\n1:20\n2024.03.04 08:00\n2024.03.04 09:00\n" +
                "1\n4294967338\n1:30\n2024.03.04 08:00\n2024.03.04 09:00\n" +
                "1\n9004\n1:40\n2024.03.04 08:00\n2024.03.04 09:00\n");
  const char* environment = std::getenv("SKEDRA_TEST_READ_PIECE");
  const size_t asked = environment != nullptr ? std::strtoul(environment, nullptr, 10) : 0;
  for (const auto& c : cases) {
    ASSERT_GE(QGSSetLanguage(c.language), 0);
    ASSERT_STREQ(QGSGetInterfaceLanguage(), c.language);
    for (size_t piece : {size_t{0}, size_t{7}}) {
      SCOPED_TRACE(std::string(c.language) + (piece == 0 ? " on one thread" : " in pieces"));
      QGSGanttData::SetReadPieceSize(piece);
      QGSGanttData chart;
      const int loaded = chart.Load(file.c_str());
      QGSGanttData::SetReadPieceSize(asked);
      ASSERT_EQ(loaded, 1);
      EXPECT_EQ(chart.CntLabel(), 1);
      ASSERT_EQ(chart.CntBlock(), 1);
      EXPECT_EQ(chart.GetBlock(0)->GetId(), 9004);
      const std::vector<std::string> warnings = Warnings(chart);
      ASSERT_EQ(warnings.size(), 3u) << ::testing::PrintToString(warnings);
      auto at = [&c](int prmLine) {
        char text[64];
        std::snprintf(text, sizeof text, c.at, prmLine);
        return std::string(text);
      };
      const std::string expected[] = {at(7) + c.label, at(20) + c.block, at(25) + c.beyond};
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(warnings[i].find(expected[i]), std::string::npos)
            << warnings[i] << "\n" << expected[i];
    }
  }
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports()[0];
}

// A text of the message files (or a frame of the warnings) as a pattern:
// its directives stand for what they print; the last "%s" is prmLast when
// it is given (a pattern itself).
std::string MessagePattern(const std::string& prmText, const std::string& prmLast = "") {
  const size_t last = prmLast.empty() ? std::string::npos : prmText.rfind("%s");
  std::string pattern;
  for (size_t i = 0; i < prmText.size(); ++i) {
    const char c = prmText[i];
    if (c == '%' && i == last) {
      pattern += prmLast;
      ++i;
    } else if (c == '%') {
      size_t j = i + 1;
      while (j < prmText.size() && std::string("0123456789l").find(prmText[j]) != std::string::npos)
        ++j;
      pattern += j < prmText.size() && prmText[j] == 's' ? ".*" : " *-?[0-9]+";
      i = j;
    } else {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
      pattern += c;
    }
  }
  return pattern;
}

// Every warning of the chart readers is in the interface language, in its
// frame: the main file's read on one thread and in pieces, the companion
// files', the errors of a file that is no chart and the last row of a full
// table.
TEST_F(ChartIdentifierWarnings, EveryReaderWarningInTheInterfaceLanguage) {
  enum Frame { kAtLine, kOfFile, kError, kBare };
  struct Case {
    long message;
    Frame frame;
    const char* english;  // a fragment of the English warning
    std::string main;     // the main file chart.gna
    std::vector<std::pair<std::string, std::string>> companions;  // a name ending in "/": a folder
    const char* view = nullptr;  // the extension of a view opened after the load
  };
  const std::string block = "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n";
  const std::string good = kHead + kLabel + block;
  const std::string head = "Chart\n1.00\n4 8 1\nTitle\n";
  const std::string linkHead = "ZELVO Gantt\n1.00\nPrecedence\n";
  const std::string delayHead = "ZELVO Gantt\n1.00\nSchedule Constraints\n";
  std::string unknownKinds = kHead + kLabel;
  for (int i = 0; i < QGSMAXLOADWARNINGS; ++i) unknownKinds += "5\n";
  std::string shared = kHead + kLabel;
  for (int i = 0; i < 4097; ++i) shared += block;
  const Case cases[] = {
      {550549, kAtLine,
       "the record kind 99999999999 is beyond the range of record kinds; the line is skipped",
       kHead + "99999999999\n" + kLabel + block, {}},
      {550550, kAtLine, "record kind 5 is unknown; the line is skipped",
       kHead + "5\n" + kLabel + block, {}},
      {550551, kAtLine, "neither a date nor a record kind; the line is dropped",
       kHead + kLabel + "1\n9001\n1:10\n2024.03.04 08:00\n-\n2024.03.05 08:00\n", {}},
      {550552, kAtLine, "the line is not a record kind; the rest of the file is not read",
       kHead + kLabel + "end\n0\n502\nX\nY\n", {}},
      {550552, kAtLine, "the line is not a record kind; the rest of the file is not read",
       kHead + "end\n" + kLabel, {}},
      {550553, kAtLine, "blocks before the first label belong to no line and are not shown",
       kHead + block + kLabel, {}},
      {550554, kAtLine, "the date \"1985.12.31 06:00\" is outside the years 1986 to",
       kHead + kLabel + "1\n9001\n1:10\n1985.12.31 06:00\n2024.03.04 09:00\n", {}},
      {550554, kAtLine, "the date \"1980.01.01 00:00\" is outside the years 1986 to",
       kHead + "1980.01.01 00:00\n2024.03.09 00:00\n" + kLabel + block, {}},
      {550555, kAtLine, "the line is longer than 1023 bytes; its rest is read as further lines",
       kHead + kLabel + "1\n9001\n" + std::string(1500, 'x') + "\n2024.03.04 08:00\n", {}},
      {550556, kAtLine, "the line holds a NUL byte: the file is no text; the line is cut there",
       kHead + kLabel + "1\n9001\n1:1" + std::string(1, '\0') + "0\n2024.03.04 08:00\n", {}},
      {550557, kError, "the file is empty", "", {}},
      {550558, kError, "the file ends inside its header, at line 4", "Chart\n1.00\n4 8 1\n", {}},
      {550559, kError, "line 5: the date format \"%Y.%m.%d %Q\" cannot be used",
       head + "%Y.%m.%d %Q\n" + kLabel, {}},
      {550570, kError, "line 5 holds a NUL byte: the file is no chart text",
       head + "%Y" + std::string(1, '\0') + ".%m\n" + kLabel, {}},
      {550571, kAtLine, "the version line is no number",
       "Chart\nvers\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n" + kLabel + block, {}},
      {550572, kAtLine, "the version 1e999 is beyond the range of versions; it counts as 0",
       "Chart\n1e999\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n" + kLabel + block, {}},
      {550573, kAtLine, "the line of the three chart codes is incomplete",
       "Chart\n1.00\n4 8\nTitle\n%Y.%m.%d %H:%M\n" + kLabel + block, {}},
      {550574, kAtLine, "the schedule stamp is out of range and counts as 0",
       head + "#-5\n%Y.%m.%d %H:%M\n" + kLabel + block, {}},
      {550575, kAtLine, "the filter end is no date; the line is dropped",
       kHead + "2024.03.01 00:00\nsoon\n" + kLabel + block, {}},
      {550576, kAtLine, "the filter has no begin date; the range of the blocks is used",
       kHead + "1900.01.00 00:00\n2024.03.09 00:00\n" + kLabel + block, {}},
      {550577, kAtLine, "the filter has no end date; the range of the blocks is used",
       kHead + "2024.03.01 00:00\n" + kLabel + block, {}},
      {550578, kAtLine, "the filter ends before it begins; the range of the blocks is used",
       kHead + "2024.03.09 00:00\n2024.03.01 00:00\n" + kLabel + block, {}},
      {550579, kAtLine,
       "the filter begins and ends at the same moment; the range of the blocks is used",
       kHead + "2024.03.01 00:00\n2024.03.01 00:00\n" + kLabel + block, {}},
      {550548, kBare, "Further warnings are left out.", unknownKinds, {}},
      {550580, kAtLine, "a number is beyond 32 bits; the line is passed over", good,
       {{"chart.L01", linkHead + "1 4\n255 0 0\n4294967297 9001 1\n"}}},
      {550581, kAtLine, "the file ends inside its header", good, {{"chart.sch", "ZELVO Gantt\n"}}},
      {550582, kAtLine, "the count line is no number; the line is passed over", good,
       {{"chart.sch", delayHead + "many\n"}}},
      {550583, kAtLine,
       "the count 99999999999 is beyond the range of counts; the line is passed over",
       good, {{"chart.sch", delayHead + "99999999999\n"}}},
      {550584, kAtLine, "not a constraint line (block, date, type); the line is passed over", good,
       {{"chart.sch", delayHead + "0\noops\n"}}},
      {550585, kAtLine, "block 4242 is not in the chart; the constraint is passed over", good,
       {{"chart.sch", delayHead + "0\n4242 2024.03.04 06:00 1\n"}}},
      {550586, kAtLine, "constraint type 13 is not from 1 to 12; the constraint is passed over",
       good, {{"chart.sch", delayHead + "0\n9001 2024.03.04 06:00 13\n"}}},
      {550587, kAtLine,
       "the date \"soon\" does not match the date format; the constraint has no date",
       good, {{"chart.sch", delayHead + "0\n9001 soon 1\n"}}},
      {550588, kAtLine, "the link type 99999999999 is beyond the range of types; it counts as 0",
       good, {{"chart.L01", linkHead + "99999999999 4\n255 0 0\n"}}},
      {550589, kAtLine, "the data type 99999999999 is beyond the range of types; it counts as 0",
       good, {{"chart.L01", linkHead + "1 99999999999\n255 0 0\n"}}},
      {550590, kAtLine, "the line of type and data type is incomplete", good,
       {{"chart.L01", linkHead + "1\n255 0 0\n"}}},
      {550591, kAtLine,
       "the colour 99999999999 is beyond the range of numbers; the group takes the colour of 0",
       good, {{"chart.L01", linkHead + "1 4\n99999999999 0 0\n"}}},
      {550592, kAtLine, "the colour line is no number", good,
       {{"chart.L01", linkHead + "1 4\nred\n"}}},
      {550593, kAtLine, "not a link line (from block, to block, value); the line is passed over",
       good, {{"chart.L01", linkHead + "1 4\n255 0 0\noops\n"}}},
      {550594, kAtLine,
       "the link group would hold more than 16777216 links; the line and the rest of the file "
       "are not read",
       shared, {{"chart.L01", linkHead + "1 4\n255 0 0\n9001 9001 0\n"}}},
      {550595, kAtLine, "the view type line is no number", good,
       {{"chart.V01", "V\n1.00\nmine\nxx\n"}}},
      {550596, kAtLine, "the view type 99999999999 is beyond the range of types; it counts as 0",
       good, {{"chart.V01", "V\n1.00\nmine\n99999999999 20\n"}}},
      {550597, kAtLine, "the data type 99999999999 is beyond the range of types; it counts as none",
       good, {{"chart.V01", "V\n1.00\nmine\n1 99999999999\n"}}},
      {550598, kAtLine,
       "the view type 0 is none of 1, 2 and 3; the Views menu does not list the view", good,
       {{"chart.V01", "V\n1.00\nmine\n0 20\n"}}},
      {550599, kAtLine, "not a value line, passed over", good,
       {{"chart.V01", "V\n1.00\nmine\n1 20\noops\n"}}, ".V01"},
      {550600, kAtLine, "the view type gives no colours", good,
       {{"chart.V01", "V\n1.00\nmine\n0 4\n9001 5\n"}}, ".V01"},
      {550536, kOfFile, "the file is no regular file; it is left out", good, {{"chart.V02/", ""}}},
  };
  // The frames, built in, and as the message files give them.
  const std::pair<Frame, long> frames[] = {{kAtLine, 550545}, {kOfFile, 550546}, {kError, 550547}};
  const std::map<Frame, std::string> english = {{kAtLine, "File: %s at line %5d: Warning: %s"},
                                                {kOfFile, "File: %s: Warning: %s"},
                                                {kError, "File: %s: Error: %s"},
                                                {kBare, "%s"}};
  const char* environment = std::getenv("SKEDRA_TEST_READ_PIECE");
  const size_t asked = environment != nullptr ? std::strtoul(environment, nullptr, 10) : 0;
  for (const Case& c : cases) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = Write("chart.gna", c.main);
    for (const auto& [name, text] : c.companions) {
      if (name.back() == '/') std::filesystem::create_directories(folder / name);
      else Write(name, text);
    }
    for (const char* language : {"ENU", "FRA", "DEU"}) {
      ASSERT_GE(QGSSetLanguage(language), 0);
      ASSERT_STREQ(QGSGetInterfaceLanguage(), language);
      const std::string text = QGSGetString(c.message);
      // The frames of the language, whatever the warning: no English one is left.
      std::vector<std::regex> framings;
      for (long number : {550545L, 550546L, 550547L, 550321L, 550256L, 550548L})
        framings.emplace_back(MessagePattern(QGSGetString(number)));
      std::string framed = "%s";
      for (const auto& [frame, number] : frames) {
        if (frame == c.frame) framed = QGSGetString(number);
      }
      const std::regex wanted(MessagePattern(framed, MessagePattern(text)));
      const std::regex wantedInEnglish(MessagePattern(english.at(c.frame), MessagePattern(text)));
      // In pieces of a few bytes, at most eight of them.
      for (size_t piece : {size_t{0}, std::max<size_t>(7, c.main.size() / 8)}) {
        SCOPED_TRACE(std::to_string(c.message) + " " + language +
                     (piece == 0 ? " on one thread" : " in pieces"));
        QGSGanttData::SetReadPieceSize(piece);
        QGSGanttData chart;
        chart.Load(file.c_str());
        QGSGanttData::SetReadPieceSize(asked);
        if (c.view != nullptr) {
          int view = -1;
          for (int i = 0; i < chart.GetGanttView()->CntView(); ++i) {
            if (std::string(chart.GetGanttView()->GetViewExt(i)) == c.view) view = i;
          }
          ASSERT_GE(view, 0);
          ASSERT_EQ(chart.LoadView(Path(std::string("chart") + c.view).c_str(), view), 1);
        }
        const std::vector<std::string> warnings = Warnings(chart);
        const auto said = std::find_if(warnings.begin(), warnings.end(), [&](const std::string& w) {
          return std::regex_match(w, wanted);
        });
        if (said == warnings.end()) {
          ADD_FAILURE() << "not said: " << ::testing::PrintToString(warnings);
          continue;
        }
        if (std::string(language) == "ENU") {
          EXPECT_TRUE(std::regex_match(*said, wantedInEnglish)) << *said;
          EXPECT_NE(said->find(c.english), std::string::npos) << *said;
        } else {
          EXPECT_EQ(said->find(c.english), std::string::npos) << *said;
          // Rows that differ only in their numbers are looked at once.
          std::set<std::string> kinds;
          for (const std::string& w : warnings) {
            std::string kind;
            for (char ch : w) {
              const bool digit = ch >= '0' && ch <= '9';
              if (!digit || kind.empty() || kind.back() != '#') kind += digit ? '#' : ch;
            }
            if (!kinds.insert(kind).second) continue;
            EXPECT_TRUE(std::any_of(framings.begin(), framings.end(), [&w](const std::regex& f) {
              return std::regex_match(w, f);
            })) << w;
          }
        }
      }
    }
  }
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports()[0];
}

class ChartSaveAs : public ChartTest {
 protected:
  // The demo chart as "demo.*" in the scratch folder, loaded.
  void LoadDemo(QGSGanttData* chart) {
    for (const auto& entry : std::filesystem::directory_iterator(SKEDRA_DEMO_DIR)) {
      const std::string name = entry.path().filename().string();
      // The chart's own files: not the database ./run makes beside them.
      if (name.rfind("demo.", 0) == 0 && entry.path().extension() != ".py" &&
          entry.path().extension() != ".script" && entry.path().extension() != ".db")
        std::filesystem::copy_file(entry.path(), folder / name);
    }
    ASSERT_EQ(chart->Load(Path("demo.gna").c_str()), 1);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }
};

TEST_F(ChartSaveAs, OntoAnotherChartLeavesNoneOfItsCompanionFiles) {
  // The target chart has views, links and constraints of its own; after the
  // save it holds the saved chart's files and nothing else of its set.
  const char* old[] = {"plan.V01", "plan.V07", "plan.C09", "plan.L05", "plan.N03", "plan.sch",
                       "plan.v02", "plan.n03", "plan.SCH", "plan.V1"};
  for (const char* name : old) Write(name, "ZELVO Gantt\n1.00\nOld\n1 3\n9001 1\n");
  Write("plan.gna", kSample);
  // Not the chart's files: another base, another extension, another case.
  const char* others[] = {"plan.gnb", "planb.V01", "Plan.v02", "plan.n03.old", "plan.SCHX",
                          "plan.Vx"};
  for (const char* name : others) Write(name, "kept");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("small.gna", kSample).c_str()), 1);
  ASSERT_EQ(chart.SaveAs(Path("plan.gna").c_str()), 1);
  for (const char* name : old) EXPECT_FALSE(std::filesystem::exists(Path(name))) << name;
  for (const char* name : others) EXPECT_EQ(Read(Path(name)), "kept") << name;
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(back.GetGanttView()->CntView(), 3);
  EXPECT_EQ(back.GetGanttLink()->CntGroup(), 0);
  EXPECT_EQ(back.GetGanttDelay(), nullptr);

  // The demo chart saved onto it: its own set replaces the target's.
  QGSGanttData demo;
  LoadDemo(&demo);
  Write("plan.V07", "ZELVO Gantt\n1.00\nOld\n1 3\n9001 1\n");
  ASSERT_EQ(demo.SaveAs(Path("plan.gna").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("plan.V07")));
  EXPECT_EQ(Count("plan."), Count("demo.") + 4);  // and the others of plan.
}

// The demo chart with its companion files named as the scheduler may name
// them, letters in either case and numbers of any width, reads as the demo
// does: every view, link group and constraint; saved, each file keeps its
// name's extension.
TEST_F(ChartSaveAs, DemoWithCompanionsOfAnyCaseAndWidthReadsWhole) {
  QGSGanttData demo;
  LoadDemo(&demo);
  const std::vector<std::string> original = Contents(demo);
  const std::map<std::string, std::string> renamed = {
      {".V01", ".V1"}, {".V02", ".v02"}, {".V03", ".V03"}, {".C01", ".c01"},
      {".L01", ".L1"}, {".N01", ".N001"}, {".sch", ".SCH"}};
  std::filesystem::create_directory(folder / "any");
  std::filesystem::copy_file(folder / "demo.gna", folder / "any" / "demo.gna");
  for (const auto& [from, to] : renamed)
    std::filesystem::copy_file(folder / ("demo" + from), folder / "any" / ("demo" + to));
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Path("any/demo.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  EXPECT_EQ(chart.GetGanttView()->CntView(), demo.GetGanttView()->CntView());
  EXPECT_EQ(chart.GetGanttLink()->CntGroup(), demo.GetGanttLink()->CntGroup());
  ASSERT_NE(chart.GetGanttDelay(), nullptr);
  // Everything the demo holds, each file's extension as it is named now.
  std::vector<std::string> expected;
  for (std::string item : original) {
    for (const auto& [from, to] : renamed) {
      const size_t at = item.find(" " + from + " ");
      if (at != std::string::npos) item.replace(at + 1, from.size(), to);
    }
    expected.push_back(item);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Contents(chart), expected);
  ASSERT_EQ(chart.SaveAs(Path("any/new.gna").c_str()), 1);
  for (const auto& [from, to] : renamed) {
    const std::string saved = to == ".SCH" ? ".sch" : to;
    EXPECT_TRUE(std::filesystem::exists(folder / "any" / ("new" + saved))) << saved;
  }
  int written = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder / "any"))
    written += e.path().filename().string().rfind("new.", 0) == 0 ? 1 : 0;
  EXPECT_EQ(written, 1 + static_cast<int>(renamed.size()));
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("any/new.gna").c_str()), 1);
  EXPECT_EQ(Contents(back), expected);
}

// Save As never removes a companion file whose content the chart never
// read: one it could not read when it was opened stays through a save
// under its own name, whatever stands there by then; one of another chart
// saved onto that cannot be read stays too. The rest of each set is
// replaced as always.
TEST_F(ChartSaveAs, WhatWasNeverReadStays) {
  namespace fs = std::filesystem;
  const std::string view = "Views\n1.00\nPriority\n1 20\n9001 3\n";
  Write("plan.gna", kSample);
  Write("plan.V01", view);
  ASSERT_EQ(mkfifo(Path("plan.v02").c_str(), 0600), 0);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(chart.GetUnreadCompanions(), std::vector<std::string>{"plan.v02"});
  // By the time of the save a file that can be read stands there: the
  // chart has not read it either.
  fs::remove(Path("plan.v02"));
  Write("plan.v02", "written meanwhile\n");
  EXPECT_EQ(chart.CompanionsKeptBySave(Path("plan.gna").c_str()),
            std::vector<std::string>{"plan.v02"});
  ASSERT_EQ(chart.SaveAs(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("plan.v02")), "written meanwhile\n");
  EXPECT_NE(Read(Path("plan.V01")), view);
  EXPECT_EQ(chart.GetUnreadCompanions(), std::vector<std::string>{"plan.v02"});

  // Under another name, the chart's own unread file is no file of the
  // target: nothing of that name is written, the file stays.
  ASSERT_EQ(chart.SaveAs(Path("copy.gna").c_str()), 1);
  EXPECT_TRUE(fs::exists(Path("copy.V01")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("copy.v02"))));
  EXPECT_EQ(Read(Path("plan.v02")), "written meanwhile\n");
  EXPECT_TRUE(chart.GetUnreadCompanions().empty());

  // Onto another chart: its files that cannot be read now stay, its file
  // that can goes.
  Write("other.gna", kSample);
  Write("other.V01", view);
  Write("other.N04", "Links\n1.00\nOld\n1 4\n255 0 0\n9001 9002 0\n");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_symlink(Path("pipe"), Path("other.L09"));
  fs::create_symlink(Path("nothing"), Path("other.C03"));
  fs::create_directory(Path("other.sch"));
  EXPECT_EQ(chart.CompanionsKeptBySave(Path("other.gna").c_str()),
            (std::vector<std::string>{"other.C03", "other.L09", "other.sch"}));
  ASSERT_EQ(chart.SaveAs(Path("other.gna").c_str()), 1);
  EXPECT_EQ(fs::read_symlink(Path("other.L09")), Path("pipe"));
  EXPECT_EQ(fs::read_symlink(Path("other.C03")), Path("nothing"));
  EXPECT_TRUE(fs::is_directory(Path("other.sch")));
  EXPECT_FALSE(fs::exists(Path("other.N04")));
  EXPECT_NE(Read(Path("other.V01")), view);
  EXPECT_EQ(chart.GetUnreadCompanions(),
            (std::vector<std::string>{"other.C03", "other.L09", "other.sch"}));
}

// On Linux a backslash is a character of a file name: the chart "a\b"
// reads its own view and link files, saves them under its own name and
// under a new one, like any chart; "b.V01" of no folder "a\" is no file
// of it.
TEST_F(ChartSaveAs, ABackslashIsACharacterOfTheName) {
  const std::string view = "Views\n1.00\nPriority\n1 20\n9001 3\n";
  const std::string links = "Links\n1.00\nPrecedence\n1 4\n255 0 0\n9001 9002 0\n";
  const std::string chart = Write("a\\b.gna", kSample);
  Write("a\\b.V01", view);
  Write("a\\b.L01", links);
  Write("b.V01", "not the chart's\n");
  QGSGanttData data;
  ASSERT_EQ(data.Load(chart.c_str()), 1);
  EXPECT_TRUE(Warnings(data).empty()) << Warnings(data)[0];
  EXPECT_STREQ(data.GetFilePath(), (folder.string() + "/").c_str());
  EXPECT_STREQ(data.GetFileName(), "a\\b");
  EXPECT_EQ(data.GetGanttView()->CntView(), 4);
  EXPECT_EQ(data.GetGanttLink()->CntGroup(), 1);
  EXPECT_TRUE(data.FilesBlockingSave(chart.c_str()).empty());
  ASSERT_EQ(data.SaveAs(chart.c_str()), 1) << data.GetSaveFailure();
  EXPECT_NE(Read(chart), kSample);  // written anew, with CR LF
  EXPECT_NE(Read(Path("a\\b.V01")).find("9001 3"), std::string::npos);
  EXPECT_NE(Read(Path("a\\b.L01")).find("9001 9002 0"), std::string::npos);
  ASSERT_EQ(data.SaveAs(Path("new.gna").c_str()), 1) << data.GetSaveFailure();
  EXPECT_STREQ(data.GetFileName(), "new");
  EXPECT_NE(Read(Path("new.V01")).find("9001 3"), std::string::npos);
  EXPECT_NE(Read(Path("new.L01")).find("9001 9002 0"), std::string::npos);
  EXPECT_EQ(Read(Path("b.V01")), "not the chart's\n");
  // And back under the backslash: the whole set again.
  ASSERT_EQ(data.SaveAs(Path("c\\d.gna").c_str()), 1) << data.GetSaveFailure();
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("c\\d.gna").c_str()), 1);
  EXPECT_EQ(back.GetGanttView()->CntView(), 4);
  EXPECT_EQ(back.GetGanttLink()->CntGroup(), 1);
}

// Two charts whose names differ only in case are two charts: saving onto
// one leaves every file of the other as it was, and files of the folder
// that are not a chart's own (a ".V1", a ".log") are neither read, replaced
// nor removed.
TEST_F(ChartSaveAs, OntoAChartOfTheSameNameInAnotherCaseLeavesThatChartAlone) {
  const char* other[] = {"Plan.gna", "Plan.V01", "Plan.V02", "Plan.V03", "Plan.C01",
                         "Plan.L01", "Plan.N01", "PLAN.V09", "Plan.sch"};
  const char* strangers[] = {"plan.log", "plan.Vx", "plan.V01.bak", "plan.csv"};
  for (const char* name : other) Write(name, std::string("other chart: ") + name + "\n");
  for (const char* name : strangers)
    Write(name, "Links\n1.00\nStranger\n1 4\n255 0 0\n9001 9002 0\n");
  QGSGanttData demo;
  LoadDemo(&demo);
  ASSERT_EQ(demo.SaveAs(Path("plan.gna").c_str()), 1);
  for (const char* name : other)
    EXPECT_EQ(Read(Path(name)), std::string("other chart: ") + name + "\n") << name;
  for (const char* name : strangers)
    EXPECT_EQ(Read(Path(name)), "Links\n1.00\nStranger\n1 4\n255 0 0\n9001 9002 0\n") << name;
  // The saved chart has its own set, which reads back as the demo's.
  EXPECT_EQ(Count("plan."), Count("demo.") + 4);
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("plan.gna").c_str()), 1);
  EXPECT_EQ(back.GetGanttView()->CntView(), demo.GetGanttView()->CntView());
  EXPECT_EQ(back.GetGanttLink()->CntGroup(), demo.GetGanttLink()->CntGroup());
  EXPECT_TRUE(Warnings(back).empty()) << Warnings(back)[0];
  // And the other chart still reads its own files.
  EXPECT_EQ(Read(Path("Plan.sch")), "other chart: Plan.sch\n");
}

TEST_F(ChartSaveAs, FailureWhilePlacingTheFilesChangesNothingOfTheTarget) {
  QGSGanttData demo;
  LoadDemo(&demo);
  const std::string oldMain = "old main\n";
  const std::string oldView = "old view\n";
  Write("plan.gna", oldMain);
  Write("plan.V01", oldView);
  Write("plan.N07", "old custom links\n");
  // The link file cannot take its place: a folder has its name. The main
  // file and the views are in place by then, and go back.
  std::filesystem::create_directory(Path("plan.L01"));
  EXPECT_EQ(demo.SaveAs(Path("plan.gna").c_str()), 0);
  EXPECT_EQ(Read(Path("plan.gna")), oldMain);
  EXPECT_EQ(Read(Path("plan.V01")), oldView);
  EXPECT_EQ(Read(Path("plan.N07")), "old custom links\n");
  EXPECT_FALSE(std::filesystem::exists(Path("plan.V02")));
  EXPECT_FALSE(std::filesystem::exists(Path("plan.sch")));
  EXPECT_EQ(Count("plan."), 4);
  EXPECT_EQ(Count(".~"), 0);  // no temporary or kept file is left
  EXPECT_STREQ(demo.GetFileName(), "demo");
  // The chart is whole and still saves elsewhere.
  ASSERT_EQ(demo.SaveAs(Path("other.gna").c_str()), 1);
  EXPECT_EQ(Count("other."), Count("demo."));
}

TEST_F(ChartSaveAs, BlocksBeforeTheFirstLabelAreKept) {
  std::string text = kHead + "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n" +
                     "2\n7001\nDT\n2024.03.05 00:00\n2024.03.05 23:59\n" + kLabel +
                     "1\n9002\n1:20\n2024.03.04 10:00\n2024.03.04 11:00\n";
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("a.gna", text).c_str()), 1);
  ASSERT_EQ(chart.SaveAs(Path("b.gna").c_str()), 1);
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("b.gna").c_str()), 1);
  ASSERT_EQ(back.CntBlock(), 3);
  int loose = back.FindBlockIndex(9001);
  ASSERT_GE(loose, 0);
  EXPECT_EQ(back.FindChildConnection_1(loose), -1);
  EXPECT_EQ(back.GetBlock(loose)->GetEndDate(QGSCALCULATEDDATE), At("2024.03.04 09:00"));
  ASSERT_GE(back.FindBlockIndex(7001), 0);
  EXPECT_EQ(back.FindChildConnection_1(back.FindBlockIndex(7001)), -1);
  EXPECT_EQ(back.GetConnection(back.FindParentConnection(back.FindLabelIndex(501)))->CntChild(), 1);
}

TEST_F(ChartSaveAs, ALineTooLongForTheFormatIsCutWhenSaved) {
  // Read from a file, a 1500-character code is a code of 1023 characters
  // and a dropped line; written whole, it would spill into the block's
  // dates. It is cut to what a line holds, and the dates stay.
  const std::string longCode(1500, 'x');
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("a.gna", kHead + kLabel + "1\n9001\n" + longCode +
                                          "\n2024.03.04 08:00\n2024.03.04 09:00\n")
                           .c_str()),
            1);
  ASSERT_EQ(chart.SaveAs(Path("b.gna").c_str()), 1);
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("b.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(back).empty()) << Warnings(back)[0];
  ASSERT_EQ(back.CntBlock(), 1);
  EXPECT_EQ(std::string(back.GetBlock(0)->GetCode()), std::string(1021, 'x'));
  EXPECT_EQ(back.GetBlock(0)->GetEndDate(QGSCALCULATEDDATE), At("2024.03.04 08:00"));
  EXPECT_EQ(back.GetBlock(0)->GetBeginDate(QGSPLANNEDDATE), At("2024.03.04 09:00"));
  ASSERT_EQ(back.SaveAs(Path("c.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("b.gna")), Read(Path("c.gna")));
}

TEST_F(ChartSaveAs, ColourGivenAsRedGreenBlueStaysAtEverySave) {
  Write("a.gna", kSample);
  Write("a.V01", "Views\n1.00\nColours\n2 20\n9001 255 128 0\n9002 4\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Path("a.gna").c_str()), 1);
  std::string path = Path("a.gna");
  for (const char* next : {"b", "c", "d"}) {
    SCOPED_TRACE(next);
    ASSERT_EQ(chart.OpenView(chart.GetFilePath(), chart.GetFileName(), ".V01"), 1);
    QGSGanttViewEntry entry = chart.GetGanttView()->GetInformation(3, chart.FindBlockIndex(9001));
    EXPECT_EQ(entry.color, 0xFF8000);
    EXPECT_EQ(chart.GetGanttView()->GetInformation(3, chart.FindBlockIndex(9002)).color,
              QGSGetColor(4, 2));
    chart.CloseView(".V01");
    ASSERT_EQ(chart.SaveAs(Path(std::string(next) + ".gna").c_str()), 1);
    EXPECT_NE(Read(Path(std::string(next) + ".V01")).find("\r\n9001 255 128 0\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(Read(Path("c.V01")), Read(Path("d.V01")));
}

// A file written anew the way the scheduler writes it: a new file put in
// the old one's place.
void SchedulerRewrite(const std::string& prmPath, const std::string& prmText) {
  const std::string part = prmPath + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(prmText.data(), 1, prmText.size(), f);
  std::fclose(f);
  ASSERT_EQ(std::rename(part.c_str(), prmPath.c_str()), 0);
}

// Every entry of the scratch folder with the bytes of each file.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& prmFolder) {
  std::map<std::string, std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(prmFolder)) {
    if (!e.is_regular_file()) {
      found[e.path().filename().string()] = "?";
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    found[e.path().filename().string()].assign(std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>());
  }
  return found;
}

const char kChangedSince[] =
    "These files of the chart changed since it was opened, and saving would replace them: open "
    "the chart again, or save it under another name.";
// The same when a view that a save under another name reads again is
// among them: that save would stop too, and is not offered.
const char kChangedSinceAView[] =
    "These files of the chart changed since it was opened, and saving would replace them: open "
    "the chart again. A view among them is read again from its file at every save, so the chart "
    "cannot be saved under another name either.";

// Saved under its own name, the chart never writes over what the scheduler
// wrote since it was read: any file of the chart written anew, added or
// removed stops the save before anything changes, naming each, and saying
// to save under another name only when that save would go through (no
// view it reads again changed). A file that is only touched the same way
// but stays the very file read is no change, and a save makes the files it
// wrote the chart's own: the next save goes through.
TEST_F(ChartSaveAs, OntoItselfStopsAtEveryFileWrittenSinceItWasRead) {
  const std::string view = "ZELVO Gantt\n1.00\nRush\n2 3\n9001 1\n";
  struct Case {
    const char* name;
    std::function<void()> scheduler;
    std::vector<std::string> changed;
    const char* said = kChangedSince;
  };
  const Case cases[] = {
      {"MainFileWritten", [this] { SchedulerRewrite(Path("demo.gna"), kSample); },
       {"demo.gna"}},
      {"ViewWrittenInPlace",
       [this, &view] {
         std::ofstream(Path("demo.V02"), std::ios::binary | std::ios::trunc) << view;
       },
       {"demo.V02"}, kChangedSinceAView},
      {"ViewWrittenAndLinksAdded",
       [this, &view] {
         SchedulerRewrite(Path("demo.V01"), view);
         Write("demo.L05", "Links\n1.00\nNew\n1 4\n255 0 0\n9001 9002 0\n");
       },
       {"demo.L05", "demo.V01"}, kChangedSinceAView},
      {"ConstraintsRemoved",
       [this] { std::filesystem::remove(Path("demo.sch")); }, {"demo.sch"}},
      {"ViewOfAnotherChartAdded", [this, &view] { Write("Demo.V05", view); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QGSGanttData chart;
    LoadDemo(&chart);
    c.scheduler();
    const auto before = FolderBytes(folder);
    EXPECT_EQ(chart.FilesChangedSinceRead(), c.changed);
    if (c.changed.empty()) {
      ASSERT_EQ(chart.SaveAs(Path("demo.gna").c_str()), 1) << chart.GetSaveFailure();
      EXPECT_TRUE(chart.FilesChangedSinceRead().empty());
      ASSERT_EQ(chart.SaveAs(Path("demo.gna").c_str()), 1) << chart.GetSaveFailure();
      EXPECT_EQ(Read(Path("Demo.V05")), view);
      // Then the scheduler writes again: the chart knows it.
      SchedulerRewrite(Path("demo.V01"), view);
      EXPECT_EQ(chart.FilesChangedSinceRead(), std::vector<std::string>{"demo.V01"});
      continue;
    }
    std::string said = c.said;
    for (const std::string& entry : c.changed) said += "\n" + entry;
    EXPECT_EQ(chart.ChangedSinceRead(Path("demo").c_str()), said);
    EXPECT_EQ(chart.SaveAs(Path("demo.gna").c_str()), 0);
    EXPECT_EQ(chart.GetSaveFailure(), said);
    EXPECT_EQ(FolderBytes(folder), before);
    EXPECT_STREQ(chart.GetFileName(), "demo");
  }
}

// A name whose hidden folder (".~NAME.saving") the folder cannot hold is
// refused before anything changes, said as too long to be saved safely,
// also where a chart of that name is; nothing of a save's recovery is
// said. A name just short enough saves.
TEST_F(ChartSaveAs, ANameTooLongForItsHiddenFolderFailsBeforeAnythingChanges) {
  QGSGanttData demo;
  LoadDemo(&demo);
  const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 20);
  const long longest = limit - 9;  // ".~" and ".saving"
  for (const long bytes : {longest + 1, longest + 2, limit - 4}) {
    SCOPED_TRACE(bytes);
    const std::string name(static_cast<size_t>(bytes), 'p');
    Write(name + ".gna", "old main\n");
    Write(name + ".V01", "old view\n");
    const auto before = FolderBytes(folder);
    EXPECT_EQ(demo.SaveAs(Path(name + ".gna").c_str()), 0);
    EXPECT_EQ(demo.GetSaveFailure(),
              "This name is too long to be saved safely: in this folder a chart's name has at "
              "most " + std::to_string(longest) + " bytes, and this one has " +
                  std::to_string(bytes) + ".");
    EXPECT_EQ(demo.GetRecoveryNotice(), "");
    EXPECT_EQ(FolderBytes(folder), before);
    EXPECT_STREQ(demo.GetFileName(), "demo");
    std::filesystem::remove(Path(name + ".gna"));
    std::filesystem::remove(Path(name + ".V01"));
  }
  const std::string name(static_cast<size_t>(longest), 'p');
  ASSERT_EQ(demo.SaveAs(Path(name + ".gna").c_str()), 1) << demo.GetSaveFailure();
  EXPECT_EQ(Count(name + "."), Count("demo."));
  EXPECT_EQ(Count(".~"), 0);
}

// The scheduler writes the chart's files while the save is under way, after
// every check before it. Saved under its own name, the chart stops at the
// last moment before its files are put in place (a file added) or where it
// reads a view again (a view written anew); under another name, a view
// read again that is not the file the chart read stops it, named. Nothing
// is written in either place: the header and the values of a view never
// come from two files.
TEST_F(ChartSaveAs, FilesWrittenWhileTheSaveIsUnderWayStopIt) {
  const std::string view = "ZELVO Gantt\n1.00\nRush\n2 3\n9001 1\n";
  const std::string links = "Links\n1.00\nNew\n1 4\n255 0 0\n9001 9002 0\n";
  struct Case {
    const char* target;
    const char* written;  // the file the scheduler writes
    std::string said;
  };
  const Case cases[] = {
      {"demo.gna", "demo.L05", std::string(kChangedSince) + "\ndemo.L05"},
      {"demo.gna", "demo.V01", Path("demo.V01") + ": it changed since the chart was opened"},
      {"copy.gna", "demo.V01", Path("demo.V01") + ": it changed since the chart was opened"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.written);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    QGSGanttData chart;
    LoadDemo(&chart);
    const std::string text = std::string(c.written) == "demo.L05" ? links : view;
    auto after = FolderBytes(folder);
    after[c.written] = text;
    // When the save makes its hidden folder.
    beforeMkdir = [this, &c, &text](const std::string& prmPath) {
      if (prmPath.find(".saving") != std::string::npos) SchedulerRewrite(Path(c.written), text);
    };
    const int saved = chart.SaveAs(Path(c.target).c_str());
    beforeMkdir = nullptr;
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(chart.GetSaveFailure(), c.said);
    EXPECT_EQ(FolderBytes(folder), after);
    EXPECT_STREQ(chart.GetFileName(), "demo");
  }
}

}  // namespace

namespace {

using qgdtatest::ChartTest;

// Lines and dates in the forms a chart file can hold them, read in place:
// line ends of every kind, lines at the buffer's size, TABs, and dates and
// numbers in forms that only the general scanner reads.
struct LineBlock {
  int id;
  const char* code;
  const char* begin;  // calculated begin and end; nullptr: no date
  const char* end;
};

struct LineCase {
  const char* name;
  std::string records;  // after a header and one label
  std::vector<LineBlock> blocks;
  std::vector<std::string> warnings;  // a fragment of each warning, in order
};

const std::string kReadHead = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n0\n501\nMCH-01\nLathe 1\n";

std::vector<LineCase> LineCases() {
  static const std::string x1023(1023, 'x');
  static const std::string x1024(1024, 'x');
  return {
      {"LastDateWithoutLineEnd", "1\r\n9001\r\nc\r\n2024.03.04 08:00\r\n2024.03.04 12:00",
       {{9001, "c", "2024.03.04 08:00", "2024.03.04 12:00"}}, {}},
      {"CrLfMixedWithLf", "1\r\n9001\nc1\r\n2024.03.04 08:00\n2024.03.04 12:00\r\n",
       {{9001, "c1", "2024.03.04 08:00", "2024.03.04 12:00"}}, {}},
      {"LoneCrCutsTheLine", "1\n9001\nab\rcd\n2024.03.04 08:00\rjunk\n2024.03.04 12:00\r\r\n",
       {{9001, "ab", "2024.03.04 08:00", "2024.03.04 12:00"}}, {}},
      {"FirstTabReadsAsABlank", "1\n9001\na\tb\tc\n2024.03.04\t08:00\n2024.03.04 12:00\n",
       {{9001, "a b\tc", "2024.03.04 08:00", "2024.03.04 12:00"}}, {}},
      {"CodeOf1023BytesWithCrLf", "1\n9001\n" + x1023 + "\r\n2024.03.04 08:00\r\n2024.03.04 12:00\r\n",
       {{9001, x1023.c_str(), "2024.03.04 08:00", "2024.03.04 12:00"}}, {}},
      {"CodeOf1024BytesWithCrLf", "1\n9001\n" + x1024 + "\r\n2024.03.04 08:00\r\n2024.03.04 12:00\r\n",
       {{9001, x1023.c_str(), nullptr, "2024.03.04 08:00"}},
       {"line    12: Warning: neither a date nor a record kind",
        "line    12: Warning: the line is longer than 1023 bytes"}},
      {"DatesTheGeneralScannerReads",
       "1\n9001\nc\n 2024.03.04 08:00\n2024.3.4 9:05\n"
       "1\n9002\nd\n2024.03.04 10:00 and more\n2024.03.04 11:00\n",
       {{9001, "c", "2024.03.04 08:00", "2024.03.04 09:05"},
        {9002, "d", "2024.03.04 10:00", "2024.03.04 11:00"}},
       {}},
      // No 31 April: the line is no date, and reads as the record kind 2024.
      {"ImpossibleDayIsNoDate", "1\n9001\nc\n2024.03.04 08:00\n2024.04.31 08:00\n",
       {{9001, "c", "2024.03.04 08:00", nullptr}},
       {"line    14: Warning: record kind 2024 is unknown"}},
      {"KindLinesInOtherForms",
       "1\n9001\nc\n2024.03.04 08:00\n2024.03.04 09:00\n 1\n9002\nd\n2024.03.04 10:00\n"
       "2024.03.04 11:00\n01\n9003\ne\n2024.03.04 12:00\n2024.03.04 13:00\n+1\n9004\nf\n"
       "2024.03.04 14:00\n2024.03.04 15:00\n",
       {{9001, "c", "2024.03.04 08:00", "2024.03.04 09:00"},
        {9002, "d", "2024.03.04 10:00", "2024.03.04 11:00"},
        {9003, "e", "2024.03.04 12:00", "2024.03.04 13:00"},
        {9004, "f", "2024.03.04 14:00", "2024.03.04 15:00"}},
       {}},
      // An identifier beyond 32 bits names no block: neither clamped nor
      // wrapped, the block is dropped.
      {"IdentifiersInOtherForms",
       "1\n 42\na\n1\n7x\nb\n1\n99999999999\nd\n1\n4294967338\ne\n1\n+5\nc\n"
       "2024.03.04 08:00\n2024.03.04 09:00\n",
       {{42, "a", nullptr, nullptr}, {7, "b", nullptr, nullptr},
        {5, "c", "2024.03.04 08:00", "2024.03.04 09:00"}},
       {"Warning: the block identifier 99999999999 is beyond the range of identifiers; the block "
        "is dropped",
        "Warning: the block identifier 4294967338 is beyond the range of identifiers; the block "
        "is dropped"}},
  };
}

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class ChartLines : public ChartTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ChartLines, ReadAsLinesOfAtMost1023Bytes) {
  const LineCase& c = GetParam();
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("lines.gna", kReadHead + c.records).c_str()), 1);
  ASSERT_EQ(chart.CntBlock(), static_cast<int>(c.blocks.size()));
  for (size_t i = 0; i < c.blocks.size(); ++i) {
    const LineBlock& b = c.blocks[i];
    const QGSGanttBlock* block = chart.GetBlock(static_cast<int>(i));
    EXPECT_EQ(block->GetId(), b.id) << i;
    EXPECT_STREQ(block->GetCode(), b.code) << i;
    EXPECT_EQ(block->GetBeginDate(QGSCALCULATEDDATE), b.begin ? At(b.begin) : 0) << i;
    EXPECT_EQ(block->GetEndDate(QGSCALCULATEDDATE), b.end ? At(b.end) : 0) << i;
  }
  std::vector<std::string> warnings = Warnings(chart);
  ASSERT_EQ(warnings.size(), c.warnings.size()) << ::testing::PrintToString(warnings);
  for (size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
  }
  EXPECT_EQ(chart.GetConnection(0)->CntChild(), chart.CntBlock());
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports()[0];
}

INSTANTIATE_TEST_SUITE_P(Table, ChartLines, ::testing::ValuesIn(LineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every date format a chart may use gives the moments the date scan gives,
// whether its dates are read in full digits or by the general scanner; the
// record kind after the dates is read as one.
struct FormatCase {
  const char* name;
  const char* format;
  const char* begin;    // in the format
  const char* end;
  const char* expectedBegin;  // in the default format
  const char* expectedEnd;
  int seconds;  // added to the expected begin
};

class ChartDateFormats : public ChartTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(ChartDateFormats, GiveTheMomentsOfTheDateScan) {
  const FormatCase& c = GetParam();
  std::string text = std::string("Chart\n1.00\n4 8 1\nTitle\n") + c.format + "\n0\n501\nM\nL\n";
  for (int id : {9001, 9002}) {
    text += "1\n" + std::to_string(id) + "\nc\n" + c.begin + "\n" + c.end + "\n";
  }
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("formats.gna", text).c_str()), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  ASSERT_EQ(chart.CntBlock(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(chart.GetBlock(i)->GetBeginDate(QGSCALCULATEDDATE), At(c.expectedBegin) + c.seconds);
    EXPECT_EQ(chart.GetBlock(i)->GetEndDate(QGSCALCULATEDDATE), At(c.expectedEnd));
  }
}

// A date of the default format with one character changed reads as the
// date scan reads it: the same moment when the scan takes it, no date when
// it does not.
TEST_F(ChartMainFile, ADateWithOneCharacterChangedReadsAsTheScanReadsIt) {
  const std::string date = "2024.03.04 08:00";
  for (size_t at = 0; at < date.size(); ++at) {
    for (char c : {'/', 'a', ':', ' ', '.', '9', '\xC3', '\x7F'}) {
      if (c == date[at] || (c == '9' && at < 4)) continue;  // no year out of range
      std::string line = date;
      line[at] = c;
      // Each in a chart of its own: a text that is no date may read as a
      // record kind.
      QGSGanttData chart;
      ASSERT_EQ(chart.Load(Write("changed.gna", kHead + kLabel + "1\n9001\nc\n" + line +
                                                    "\n2024.03.04 12:00\n")
                               .c_str()),
                1);
      ASSERT_GE(chart.CntBlock(), 1) << line;
      struct tm broken {};
      const bool scanned = scndat(line.c_str(), QGSDEFAULTDATEFORMAT, &broken) != 0;
      EXPECT_EQ(chart.GetBlock(0)->GetBeginDate(QGSCALCULATEDDATE), scanned ? At(line.c_str()) : 0)
          << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChartDateFormats,
    ::testing::Values(
        FormatCase{"Default", "%Y.%m.%d %H:%M", "2024.03.04 08:00", "2024.10.27 02:30",
                   "2024.03.04 08:00", "2024.10.27 02:30", 0},
        FormatCase{"Seconds", "%Y-%m-%d %H:%M:%S", "2024-03-04 08:00:30", "2024-03-31 02:30:00",
                   "2024.03.04 08:00", "2024.03.31 02:30", 30},
        FormatCase{"DayFirst", "%d.%m.%Y %H:%M", "29.02.2024 23:59", "04.03.2024 08:00",
                   "2024.02.29 23:59", "2024.03.04 08:00", 0},
        FormatCase{"ShortYear", "%d/%m/%y %H:%M", "31/12/99 23:59", "04/03/24 08:00",
                   "1999.12.31 23:59", "2024.03.04 08:00", 0},
        FormatCase{"DigitsOnly", "%Y%m%d%H%M", "202403040800", "202403041230", "2024.03.04 08:00",
                   "2024.03.04 12:30", 0},
        FormatCase{"PercentSign", "%Y.%m.%d %H:%M%%", "2024.03.04 08:00%", "2024.03.04 09:00%",
                   "2024.03.04 08:00", "2024.03.04 09:00", 0},
        FormatCase{"MonthNames", "%d %b %Y %H:%M", "04 Mar 2024 08:00", "05 Mar 2024 09:00",
                   "2024.03.04 08:00", "2024.03.05 09:00", 0},
        FormatCase{"DayNames", "%a %d %B %Y", "Mon 04 March 2024", "Tue 05 March 2024",
                   "2024.03.04 00:00", "2024.03.05 00:00", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Block codes live in chunks that the chart frees at once; a code replaced
// later is the block's own.
TEST_F(ChartMainFile, ManyCodesThenOneReplaced) {
  std::string text = kHead + kLabel;
  const int count = 3000;  // codes of more than one chunk
  for (int i = 1; i <= count; ++i) {
    text += "1\n" + std::to_string(i) + "\ncode-" + std::string(40, 'a' + i % 26) + "-" +
            std::to_string(i) + "\n";
  }
  auto* chart = new QGSGanttData;
  ASSERT_EQ(chart->Load(Write("codes.gna", text).c_str()), 1);
  ASSERT_EQ(chart->CntBlock(), count);
  for (int i : {0, 1499, count - 1}) {
    EXPECT_EQ(chart->GetBlock(i)->GetCode(),
              "code-" + std::string(40, 'a' + (i + 1) % 26) + "-" + std::to_string(i + 1));
  }
  chart->GetBlock(7)->SetCode("replaced");
  chart->GetBlock(7)->SetCode("again");
  EXPECT_STREQ(chart->GetBlock(7)->GetCode(), "again");
  EXPECT_STREQ(chart->GetBlock(8)->GetCode(), ("code-" + std::string(40, 'a' + 9) + "-9").c_str());
  delete chart;  // the sanitizer build sees a code freed twice or never
}

// A block's code and name share one text: each can be set without the
// other changing, on a block read from a file (its code in the chart's
// chunks) as on a new one.
TEST_F(ChartMainFile, CodeAndNameOfABlockAreSetApart) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("texts.gna", kSample).c_str()), 1);
  QGSGanttBlock* read = chart.GetBlock(0);
  EXPECT_EQ(read->GetName(), nullptr);
  read->SetName("first step");
  EXPECT_STREQ(read->GetCode(), "123:10");
  EXPECT_STREQ(read->GetName(), "first step");
  read->SetCode("123:11");
  EXPECT_STREQ(read->GetCode(), "123:11");
  EXPECT_STREQ(read->GetName(), "first step");
  read->SetName("");
  EXPECT_STREQ(read->GetCode(), "123:11");
  EXPECT_STREQ(read->GetName(), "");
  EXPECT_STREQ(chart.GetBlock(1)->GetCode(), "123:20");

  QGSGanttBlock fresh;
  fresh.SetId(5);
  EXPECT_EQ(fresh.Code(), nullptr);
  fresh.SetName("named before its code");
  EXPECT_EQ(fresh.Code(), nullptr);
  EXPECT_STREQ(fresh.GetName(), "named before its code");
  fresh.SetCode("");
  EXPECT_STREQ(fresh.GetCode(), "");
  EXPECT_STREQ(fresh.GetName(), "named before its code");
  fresh.FreeTexts();
  EXPECT_EQ(fresh.Code(), nullptr);
  EXPECT_EQ(fresh.GetName(), nullptr);
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports()[0];
}

// The blocks read are ordered by identifier, work blocks before down
// times of the same identifier, then in file order, whatever order the
// file gives them in.
struct BlockOrderCase {
  const char* name;
  // The identifier and kind of block i of n.
  std::pair<int, int> (*block)(int i, int n);
};

class ChartBlockOrder : public ChartTest, public ::testing::WithParamInterface<BlockOrderCase> {};

TEST_P(ChartBlockOrder, IsByIdentifierThenDownTimeThenFileOrder) {
  const int count = 5000;
  std::string text = kHead + kLabel;
  std::vector<std::pair<int, int>> blocks;
  for (int i = 0; i < count; ++i) {
    blocks.push_back(GetParam().block(i, count));
    text += std::to_string(blocks.back().second) + "\n" + std::to_string(blocks.back().first) +
            "\nc\n2024.03.04 08:00\n2024.03.04 09:00\n";
  }
  std::vector<int> expected(count);
  for (int i = 0; i < count; ++i) expected[i] = i;
  std::stable_sort(expected.begin(), expected.end(), [&blocks](int a, int b) {
    return blocks[a] < blocks[b];  // kind 1 (work) before kind 2 (down time)
  });
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("order.gna", text).c_str()), 1);
  ASSERT_EQ(chart.CntBlock(), count);
  for (int p = 0; p < count; ++p) ASSERT_EQ(chart.GetSortedBlockIndex(p), expected[p]) << p;
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChartBlockOrder,
    ::testing::Values(
        BlockOrderCase{"InOrder", [](int i, int) { return std::make_pair(i + 1, 1); }},
        BlockOrderCase{"Reversed", [](int i, int n) { return std::make_pair(n - i, 1); }},
        // Resources of 500 steps, each led by a down time numbered apart.
        BlockOrderCase{"StepsAfterTheirDownTime",
                       [](int i, int) {
                         return i % 500 == 0 ? std::make_pair(2000 + i / 500, 2)
                                             : std::make_pair(i + 1, 1);
                       }},
        BlockOrderCase{"FewIdentifiersOfBothKinds",
                       [](int i, int) { return std::make_pair(1 + i % 3, 1 + (i / 3) % 2); }},
        BlockOrderCase{"OneIdentifier", [](int i, int) { return std::make_pair(42, 1 + (i * 7) % 3 / 2); }},
        // Identifiers across the whole range, some given twice.
        BlockOrderCase{"WholeRange",
                       [](int i, int) {
                         const int k = i - i % 2 * (i % 7 == 1 ? 1 : 0);
                         const uint32_t mixed = static_cast<uint32_t>(k) * 2654435761u;
                         return std::make_pair(static_cast<int>(mixed % 2147483647u) + 1,
                                               1 + (i % 7 == 1 ? 1 : 0));
                       }},
        // Identifiers in a narrow band, the lowest bits in disorder.
        BlockOrderCase{"NarrowBand",
                       [](int i, int) {
                         return std::make_pair(1000000 + static_cast<int>((i * 37u) % 1500u), 1);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using qgdtatest::ChartTest;

class ChartLargeFile : public ChartTest {};

// A chart larger than the part of the file held at a time: the identifier,
// code and name of every record stay with their record wherever the file is
// read on, even lines of nearly 1 KB.
TEST_F(ChartLargeFile, EveryRecordKeepsItsLinesWhereverTheFileIsReadOn) {
  std::string text = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n";
  const int count = 700;
  for (int i = 1; i <= count; ++i) {
    if (i % 50 == 1) {
      text += "0\n" + std::string(990, '0') + std::to_string(i) + "\nL" + std::to_string(i) + "-" +
              std::string(900, 'l') + "\nname " + std::to_string(i) + "\n";
    }
    text += "1\n" + std::string(990, '0') + std::to_string(i) + "\nC" + std::to_string(i) + "-" +
            std::string(900, 'c') + "\n2024.03.04 08:00\n2024.03.04 09:00\n";
  }
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("large.gna", text).c_str()), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  ASSERT_EQ(chart.CntBlock(), count);
  ASSERT_EQ(chart.CntLabel(), count / 50);
  for (int i = 0; i < count; ++i) {
    const QGSGanttBlock* block = chart.GetBlock(i);
    ASSERT_EQ(block->GetId(), i + 1);
    ASSERT_EQ(std::string(block->GetCode()), "C" + std::to_string(i + 1) + "-" + std::string(900, 'c'));
    ASSERT_EQ(block->GetEndDate(QGSCALCULATEDDATE), At("2024.03.04 09:00")) << i;
  }
  for (int i = 0; i < chart.CntLabel(); ++i) {
    ASSERT_EQ(chart.GetLabel(i)->GetId(), i * 50 + 1);
    ASSERT_EQ(std::string(chart.GetLabel(i)->GetName()), "name " + std::to_string(i * 50 + 1));
    EXPECT_EQ(chart.GetConnection(i)->CntChild(), 50);
  }
}

}  // namespace
