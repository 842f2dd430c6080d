// Broken main chart files: each is read as far as it can be, keeps what it
// holds, and says what was wrong in a load warning that names the line;
// none reaches a contract check.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qgdta.h"
#include "qgdtatest.h"

namespace qgdtatest {

const char kHeader[] =
    "ZELVO Manufacturing Scheduling - Gantt Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n";

// Two lines of two work blocks each, the blocks from 4 to 8 March 2024.
const char kRecords[] =
    "0\n1\nL1\nLine 1\n"
    "1\n11\nB11\n2024.03.04 06:00\n2024.03.05 06:00\n"
    "1\n12\nB12\n2024.03.06 06:00\n2024.03.07 06:00\n"
    "0\n2\nL2\nLine 2\n"
    "1\n21\nB21\n2024.03.05 06:00\n2024.03.06 06:00\n"
    "1\n22\nB22\n2024.03.07 06:00\n2024.03.08 06:00\n";

namespace {
std::string Replaced(std::string text, const std::string& what, const std::string& by) {
  return text.replace(text.find(what), what.size(), by);
}

}  // namespace

std::vector<BadCase> BadCases() {
  const std::string head = kHeader;
  const std::string records = kRecords;
  std::string longLabel = records;
  longLabel.replace(longLabel.find("Line 1"), 6, std::string(1500, 'x'));
  std::string before = records;
  before.replace(before.find("2024.03.04 06:00"), 16, "1985.12.31 06:00");
  std::string reversed = records;
  reversed.replace(reversed.find("2024.03.06 06:00\n2024.03.07"), 33,
                   "2024.03.07 06:00\n2024.03.06 06:00");
  std::string after = records;
  after.replace(after.find("2024.03.08 06:00"), 16, "2099.03.08 06:00");
  return {
      {"ReversedFilter", head + "2024.03.08 00:00\n2024.03.04 00:00\n" + records, 1, 2, 4,
       "line     6: Warning: the filter ends before it begins; the range of the blocks is used",
       true},
      {"EqualFilter", head + "2024.03.04 00:00\n2024.03.04 00:00\n" + records, 1, 2, 4,
       "line     6: Warning: the filter begins and ends at the same moment", true},
      {"FilterWithoutEnd", head + "2024.03.04 00:00\n" + records, 1, 2, 4,
       "line     6: Warning: the filter has no end date", true},
      {"FilterEndNoDate", head + "2024.03.04 00:00\nsoon\n" + records, 1, 2, 4,
       "line     7: Warning: the filter end is no date", true},
      {"FilterBeforeTheOrigin", head + "1980.01.01 00:00\n2024.03.04 00:00\n" + records, 1, 2, 4,
       "line     6: Warning: the date \"1980.01.01 00:00\" is outside the years 1986 to", true},
      {"Empty", "", 0, 0, 0, "Error: the file is empty", false},
      {"Binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24), 0,
       0, 0, "line 1 holds a NUL byte", false},
      {"NulInsideARecord", head + records.substr(0, 9) + std::string(1, '\0') + records.substr(9),
       1, 2, 4, "line     9: Warning: the line holds a NUL byte", true},
      {"TruncatedHeader", head.substr(0, 60), 0, 0, 0,
       "Error: the file ends inside its header, at line 4", false},
      {"TruncatedRecord", head + records.substr(0, records.find("B22")), 1, 2, 4,
       "line    30: Warning: the file ends inside a record", true},
      // The rest of the line is read as the next line, which ends the
      // records: what came before stays.
      {"LineOver1023Bytes", head + longLabel, 1, 1, 0,
       "line     9: Warning: the line is longer than 1023 bytes", false},
      {"DateBefore1986", head + before, 1, 2, 4,
       "line    13: Warning: the date \"1985.12.31 06:00\" is outside the years 1986 to", true},
      {"BlockEndsBeforeItBegins", head + reversed, 1, 2, 4,
       "line    16: Warning: the block 12 ends before it begins", true},
      // Identifiers and codes beyond 32 bits are neither clamped nor
      // wrapped: the block goes, the label and the code count as none.
      {"BlockIdentifierBeyond32Bits", head + Replaced(records, "\n12\n", "\n4294967308\n"), 1,
       2, 3, "line    16: Warning: the block identifier 4294967308 is beyond", true},
      {"BlockIdentifierJustBeyond", head + Replaced(records, "\n12\n", "\n2147483648\n"), 1, 2,
       3, "line    16: Warning: the block identifier 2147483648 is beyond", true},
      // A label beyond the range goes with its blocks: no line is left
      // whose identifier fails the label's checks.
      {"LabelIdentifierBeyond32Bits", head + Replaced(records, "0\n2\n", "0\n-99999999999\n"), 1,
       1, 2,
       "line    21: Warning: the label identifier -99999999999 is beyond the range of "
       "identifiers; the label and its blocks are dropped",
       true},
      {"LabelIdentifierJustBeyond", head + Replaced(records, "0\n1\n", "0\n2147483648\n"), 1, 1,
       2, "line     7: Warning: the label identifier 2147483648 is beyond", true},
      {"LabelIdentifierNotAbove0", head + Replaced(records, "0\n2\n", "0\n-7\n"), 1, 1, 2,
       "line    21: Warning: the label identifier is not above 0; the label and its blocks are "
       "dropped",
       true},
      // A record kind beyond 32 bits is no kind at all: it is neither
      // wrapped (4294967297 to a work block, 4294967296 to a label) nor
      // clamped, but named and skipped.
      {"RecordKindBeyondAfterADate", head + Replaced(records, "\n1\n12\n", "\n4294967297\n1\n12\n"),
       1, 2, 4,
       "line    15: Warning: the record kind 4294967297 is beyond the range of record kinds; the "
       "line is skipped",
       true},
      {"RecordKindWrappingToALabel",
       head + Replaced(records, "\n1\n12\n", "\n4294967296\n1\n12\n"), 1, 2, 4,
       "line    15: Warning: the record kind 4294967296 is beyond", true},
      {"RecordKindBeyondAfterALabel",
       head + Replaced(records, "Line 1\n", "Line 1\n-4294967295\n"), 1, 2, 4,
       "line    10: Warning: the record kind -4294967295 is beyond", true},
      {"RecordKindBeyondAfterTheFilter",
       head + "2024.03.04 00:00\n" + "99999999999999999999\n" + records, 1, 2, 4,
       "line     7: Warning: the record kind 99999999999999999999 is beyond", true},
      {"VersionBeyondItsType", Replaced(head, "1.00", "1e99999") + records, 1, 2, 4,
       "line     2: Warning: the version 1e99999 is beyond the range of versions; it counts as 0",
       true},
      {"ScheduleStampBeyond32Bits", Replaced(head, "Title\n", "Title\n#4294967297\n") + records, 1,
       2, 4, "line     5: Warning: the schedule stamp is out of range and counts as 0", true},
      {"ChartCodeBeyond32Bits", Replaced(head, "4 8 1", "4 4294967304 1") + records, 1, 2, 4,
       "line     3: Warning: the chart code 4294967304 is beyond", true},
      {"DateAfterTheLastYear", head + after, 1, 2, 4,
       "line    33: Warning: the date \"2099.03.08 06:00\" is outside the years 1986 to", true},
  };
}

}  // namespace qgdtatest

namespace {

using qgdtatest::BadCase;
using qgdtatest::BadCases;
using qgdtatest::ChartTest;
using qgdtatest::kHeader;
using qgdtatest::kRecords;

class ChartBadFile : public ChartTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ChartBadFile, ReadsWhatItCanAndNamesTheLine) {
  const BadCase& c = GetParam();
  const std::string path = Write("bad.gna", c.text);
  QGSGanttData chart;
  EXPECT_EQ(chart.Load(path.c_str(), nullptr), c.loaded);
  EXPECT_EQ(chart.CntLabel(), c.labels);
  EXPECT_EQ(chart.CntBlock(), c.blocks);
  bool found = false;
  for (const std::string& w : Warnings(chart)) found = found || w.find(c.warning) != std::string::npos;
  EXPECT_TRUE(found) << ::testing::PrintToString(Warnings(chart));
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports().front();

  // The filter is always a period the window can show.
  HVMoment begin = 0, end = 0, limitBegin = 0, limitEnd = 0;
  chart.GetFilterDate(&begin, &end);
  chart.GetLimitDate(&limitBegin, &limitEnd);
  if (c.blockRangeFilter) {
    EXPECT_LT(begin, end);
    EXPECT_EQ(begin, limitBegin);
    EXPECT_EQ(end, limitEnd);
  }
  // No date outside the moments piles up at the origin: it counts as none.
  for (int i = 0; i < chart.CntBlock(); ++i) {
    const QGSGanttBlock* block = chart.GetBlock(i);
    const HVMoment b = block->GetBeginDate(QGSCALCULATEDDATE);
    const HVMoment e = block->GetEndDate(QGSCALCULATEDDATE);
    EXPECT_TRUE(b == 0 || b > At("2000.01.01 00:00")) << i;
    EXPECT_TRUE(e == 0 || e > At("2000.01.01 00:00")) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChartBadFile, ::testing::ValuesIn(BadCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                           return std::string(info.param.name);
                         });

// A file cut short inside a record keeps what it holds and gets the one
// warning that names the last line read, whatever the cut fell into.
struct CutCase {
  const char* name;
  const char* cutBefore;  // the records end here...
  int more;               // ...plus as many bytes
  int line;               // the last line read
  int labels;
  int blocks;
};

class ChartCutShort : public ChartTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(ChartCutShort, SaysTheFileEndsInsideARecord) {
  const CutCase& c = GetParam();
  const std::string records = kRecords;
  const std::string path =
      Write("cut.gna", kHeader + records.substr(0, records.find(c.cutBefore) + c.more));
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(path.c_str(), nullptr), 1);
  EXPECT_EQ(chart.CntLabel(), c.labels);
  EXPECT_EQ(chart.CntBlock(), c.blocks);
  char wanted[256];
  std::snprintf(wanted, sizeof wanted, "File: %s at line %5d: Warning: the file ends inside a record",
                path.c_str(), c.line);
  EXPECT_EQ(Warnings(chart), std::vector<std::string>{wanted});
  EXPECT_TRUE(qgdtatest::Reports().empty()) << qgdtatest::Reports().front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChartCutShort,
    ::testing::Values(CutCase{"InsideADate", "2024.03.08", 9, 33, 2, 4},
                      CutCase{"AfterTheBeginDate", "2024.03.08", 0, 32, 2, 4},
                      CutCase{"AfterTheCode", "2024.03.07 06:00\n2024.03.08", 0, 31, 2, 4},
                      CutCase{"InsideACode", "B22", 1, 31, 2, 4},
                      CutCase{"AfterTheKind", "22\nB22", 0, 29, 2, 3},
                      CutCase{"AfterALabelCode", "Line 2", 0, 22, 2, 2}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST_F(ChartTest, AWholeFilterIsKeptWithoutAWarning) {
  const std::string path =
      Write("good.gna", std::string(kHeader) + "2024.03.05 00:00\n2024.03.07 00:00\n" + kRecords);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(path.c_str(), nullptr), 1);
  EXPECT_EQ(chart.CntLoadWarning(), 0) << ::testing::PrintToString(Warnings(chart));
  HVMoment begin = 0, end = 0;
  chart.GetFilterDate(&begin, &end);
  EXPECT_EQ(begin, At("2024.03.05 00:00"));
  EXPECT_EQ(end, At("2024.03.07 00:00"));
}

TEST_F(ChartTest, ALineOfExactlyTheBufferSizeIsOneLine) {
  std::string records = kRecords;
  records.replace(records.find("Line 1"), 6, std::string(1023, 'y'));
  const std::string path = Write("exact.gna", std::string(kHeader) + records);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(path.c_str(), nullptr), 1);
  EXPECT_EQ(chart.CntLoadWarning(), 0) << ::testing::PrintToString(Warnings(chart));
  EXPECT_EQ(chart.CntBlock(), 4);
}

}  // namespace
