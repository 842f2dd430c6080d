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

class MainFile : public ChartTest {};

TEST_F(MainFile, SampleLoadsWithItsLinesBlocksAndDates) {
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
  std::vector<std::string> warnings;  // a piece of each warning, in order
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
      {"HeaderCutShort", "Chart\n1.00\n4 8 1\n", 0, 0, 0, 0, {},
       {"Error: the file ends inside its header"}, nullptr, nullptr},
      {"EmptyFile", "", 0, 0, 0, 0, {}, {"Error: the file is empty"}, nullptr, nullptr},
  };
}

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class FixtureFiles : public ChartTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FixtureFiles, LoadAsTheFormatSays) {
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

INSTANTIATE_TEST_SUITE_P(Table, FixtureFiles, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
