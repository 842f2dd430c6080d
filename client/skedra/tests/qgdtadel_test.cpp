// Schedule constraints and the constraint file.
#include <algorithm>
#include <filesystem>

#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;
using qgdtatest::Reports;

// One constraint as a test writes it: type, moment, and whether its type
// counts.
struct Step {
  int type;
  HVMoment moment;
};

// The constraints of one block and what each query gives for them. Type 5
// is made not to count.
struct GapCase {
  const char* name;
  std::vector<Step> steps;
  // Positions in the block's stored list, or -1 when no constraint counts. In the first case the
  // moments 100, 60 and 50 differ by 40 and then 10, and max is 0 and min 1; first is the highest
  // counting position and last the lowest, 2 and 0 there.
  int max;
  int min;
  int first;
  int last;
};

class ChartDelayModel : public ChartTest {};

TEST_F(ChartDelayModel, QueriesOverMomentSequences) {
  const GapCase cases[] = {
      {"falling, largest gap first", {{1, 100}, {1, 60}, {1, 50}}, 0, 1, 2, 0},
      {"falling, largest gap last", {{1, 100}, {1, 90}, {1, 20}}, 1, 0, 2, 0},
      {"single", {{2, 70}}, 0, 0, 0, 0},
      {"empty", {}, -1, -1, -1, -1},
      {"a type that does not count is passed over",
       {{1, 100}, {5, 95}, {1, 60}, {1, 50}}, 0, 2, 3, 0},
      {"only types that do not count", {{5, 100}, {5, 50}}, -1, -1, -1, -1},
      {"a moment 0 counts as no previous moment", {{1, 0}, {1, 100}, {1, 40}}, 1, 1, 2, 0},
      {"rising", {{1, 10}, {1, 50}, {1, 200}}, 0, 1, 2, 0},
      {"equal gaps keep the first", {{1, 100}, {1, 80}, {1, 60}}, 0, 0, 2, 0},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Three entries, of which each case fills only entry 1, under block identifier 9001.
    QGSGanttDelay delay(3, QGSDELAYTYPES);
    for (const Step& s : c.steps) {
      // The last argument is the number of constraints the entry gets in all; each call of a case
      // passes the same count, as the next test does with 2.
      delay.AddDelay(1, 9001, s.type, s.moment, static_cast<int>(c.steps.size()));
    }
    // Type 5 is turned off after the adds, which mark each added type as counting, as the next
    // test shows.
    delay.SetValidType(5, 0);
    // The count takes every stored constraint, those whose type does not count included.
    EXPECT_EQ(delay.CntDelay_1(1), static_cast<int>(c.steps.size()));
    int id = 0, type = 0;
    HVMoment moment = 0;
    // The query returns a position and fills the identifier, type and moment of the constraint
    // there.
    EXPECT_EQ(delay.GetDelayMax(1, &id, &type, &moment), c.max);
    if (c.max >= 0) {
      EXPECT_EQ(id, 9001);
      EXPECT_EQ(moment, c.steps[static_cast<size_t>(c.max)].moment);
      EXPECT_EQ(type, c.steps[static_cast<size_t>(c.max)].type);
    } else {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(type, 0);
      EXPECT_EQ(moment, 0);
    }
    EXPECT_EQ(delay.GetDelayMin(1, &id, &type, &moment), c.min);
    EXPECT_EQ(delay.GetDelayFirst(1, &id, &type, &moment), c.first);
    if (c.first < 0) {
      EXPECT_EQ(type, 0);
      EXPECT_EQ(moment, 0);
    }
    EXPECT_EQ(delay.GetDelayLast(1, &id, &type, &moment), c.last);
    // The selector gives the same positions.
    EXPECT_EQ(delay.GetDelayIndex(1, 1), c.first);
    EXPECT_EQ(delay.GetDelayIndex(1, 2), c.last);
    EXPECT_EQ(delay.GetDelayIndex(1, 3), c.min);
    EXPECT_EQ(delay.GetDelayIndex(1, 4), c.max);
    // Selectors outside 1 to 4, here 0 and 5, give -1.
    EXPECT_EQ(delay.GetDelayIndex(1, 0), -1);
    EXPECT_EQ(delay.GetDelayIndex(1, 5), -1);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ChartDelayModel, ValidityAvailabilityAndEntries) {
  QGSGanttDelay delay(4, QGSDELAYTYPES);
  // The entry count given to the constructor; both tables below have one slot per type 1 to 12.
  EXPECT_EQ(delay.CntDelay_2(), 4);
  EXPECT_EQ(delay.GetValidTypes()->count, 12);
  EXPECT_EQ(delay.GetAvailability()->count, 12);
  for (int t = 1; t <= 12; ++t) EXPECT_EQ(delay.GetValidType(t), 0);

  // Adding a constraint makes its type available and counting; the loop below checks types 2 and 7
  // against all twelve.
  delay.AddDelay(2, 9003, 2, 500, 2);
  delay.AddDelay(2, 9003, 7, 400, 2);
  // The table is indexed from 0, so type t sits at t - 1.
  const int* available = hvvecdat<int>(delay.GetAvailability());
  for (int t = 1; t <= 12; ++t) {
    EXPECT_EQ(available[t - 1], t == 2 || t == 7 ? 1 : 0) << t;
    EXPECT_EQ(delay.GetValidType(t), t == 2 || t == 7 ? 1 : 0) << t;
  }

  // A type that stops counting: GetDelay says so, First passes over it, the
  // availability stays.
  delay.SetValidType(7, 0);
  int id = 0, type = 0;
  HVMoment moment = 0;
  // GetDelay returns false for a constraint whose type does not count, yet still fills its
  // identifier, type and moment.
  EXPECT_FALSE(delay.GetDelay(2, 1, &id, &type, &moment));
  EXPECT_EQ(id, 9003);
  EXPECT_EQ(type, 7);
  EXPECT_EQ(moment, 400);
  // Position 1 holds the non-counting type 7, so the query gives position 0 and its moment 500.
  EXPECT_EQ(delay.GetDelayFirst(2, &id, &type, &moment), 0);
  EXPECT_EQ(moment, 500);
  // Turning a type off changes its validity only; type 7 stays available.
  EXPECT_EQ(available[6], 1);
  EXPECT_EQ(delay.GetDelayDate(2, 0), 500);
  EXPECT_EQ(delay.GetDelayType(2, 1), 7);

  // An entry without constraints and a position past the end.
  EXPECT_TRUE(delay.GetDelay(0, 0, &id, &type, &moment));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(moment, 0);
  // Entry 2 holds positions 0 and 1, so position 2 gives identifier -1.
  delay.GetDelay(2, 2, &id, &type, &moment);
  EXPECT_EQ(id, -1);

  // Entries by identifier.
  EXPECT_EQ(delay.GetDelayBlockIndex(2, 9003), 2);
  EXPECT_EQ(delay.GetDelayBlockIndex(0, 9003), 2);
  EXPECT_EQ(delay.GetDelayBlockIndex(0, 9999), -1);
  EXPECT_TRUE(Reports().empty());
  // Entry 4 is past the last of the four: the call gives -1 and files the default report.
  EXPECT_EQ(delay.GetDelayBlockIndex(4, 9003), -1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "Default assertion failed!");

  // A type outside 1 to 12 is reported and changes nothing.
  Reports().clear();
  // Types 13 and 0 each file one report, and no type is changed.
  delay.SetValidType(13, 1);
  delay.SetValidType(0, 1);
  EXPECT_EQ(Reports().size(), 2u);
  EXPECT_EQ(delay.GetValidType(13), 0);
}

// ---------------------------------------------------------------------------
// The constraint file
// ---------------------------------------------------------------------------

// A chart of a down time and four work blocks, in the given date format,
// with its blocks in the order a save writes them.
std::string ChartText(const char* format, const std::vector<std::string>& dates) {
  // The head lines are the chart's name, its version, its three codes, its title and the date
  // format; kind 0 is a label with identifier 501, kind 2 a down time and kind 1 a work block,
  // each with a code and two dates.
  std::string text = std::string("Chart\n1.00\n4 8 1\nTitle\n") + format + "\n";
  text += "0\n501\nMCH-01\nLathe 1\n";
  text += "2\n7001\nDT\n" + dates[0] + "\n" + dates[1] + "\n";
  const int ids[] = {9001, 9002, 9003, 9004};
  for (int i = 0; i < 4; ++i) {
    text += "1\n" + std::to_string(ids[i]) + "\nc\n" + dates[0] + "\n" + dates[1] + "\n";
  }
  return text;
}

const std::string kHead = "ZELVO Gantt\n1.00\nSchedule Constraints\n0\n";

class ChartDelayFile : public ChartTest {
 protected:
  // Loads chart.gna with chart.sch; the chart in the default format.
  void LoadWith(QGSGanttData* chart, const std::string& sch) {
    // The constraint file is written first because Load reads chart.sch beside chart.gna; the file
    // test sees each warning once from Load.
    Write("chart.sch", sch);
    ASSERT_EQ(chart->Load(Write("chart.gna", ChartText(QGSDEFAULTDATEFORMAT,
                                                       {"2024.03.04 08:00", "2024.03.04 12:00"}))
                              .c_str()),
              1);
  }

  // The constraints of a block as "type@date" texts, in stored order.
  static std::vector<std::string> Of(QGSGanttData& chart, int id) {
    std::vector<std::string> result;
    QGSGanttDelay* delay = chart.GetGanttDelay();
    // An identifier without an entry gives -1, and the loop then adds nothing.
    int entry = delay->GetDelayBlockIndex(0, id);
    for (int p = 0; entry >= 0 && p < delay->CntDelay_1(entry); ++p) {
      int blockId = 0, type = 0;
      HVMoment moment = 0;
      delay->GetDelay(entry, p, &blockId, &type, &moment);
      // Moment 0 is written as 0, not as a date text, so a constraint without a date is told
      // apart.
      result.push_back(std::to_string(type) + "@" +
                       (moment == 0 ? "0" : hvMomentToString(moment, chart.GetDateFormat())));
    }
    return result;
  }
};

struct FileCase {
  const char* name;
  const char* head;  // the header lines; nullptr for kHead
  std::string body;  // after the header lines
  int result;
  std::vector<std::string> of9001;
  std::vector<std::string> of9002;
  std::vector<std::string> warnings;  // text found in each warning, in order
};

TEST_F(ChartDelayFile, ReadAsTheFormatSays) {
  // A block absent from the chart, a type outside 1 to 12 or an unreadable line is passed over
  // with a warning, while a date that does not match keeps its constraint with moment 0; the
  // header-only file and the bad count give 0.
  const FileCase cases[] = {
      {"header only", nullptr, "", 0, {}, {}, {}},
      {"two groups of one block merge in file order", nullptr,
       "9001 2024.03.04 06:00 1\n9002 2024.03.05 06:00 3\n9001 2024.03.06 06:00 2\n", 1,
       {"1@2024.03.04 06:00", "2@2024.03.06 06:00"}, {"3@2024.03.05 06:00"}, {}},
      {"CR LF, blanks and a blank line", nullptr,
       "9001   2024.03.04 06:00\t 4\r\n\r\n9002 2024.03.05 06:00 12  \r\n", 1,
       {"4@2024.03.04 06:00"}, {"12@2024.03.05 06:00"}, {}},
      {"the text of moment 0 reads as no date", nullptr, "9001 1900.01.00 00:00 1\n", 1, {"1@0"}, {}, {}},
      {"an unknown block and types outside 1 to 12 are passed over with a word", nullptr,
       "4242 2024.03.04 06:00 1\n9001 2024.03.04 06:00 13\n9001 2024.03.04 07:00 0\n"
       "9002 2024.03.04 08:00 1\n",
       1, {}, {"1@2024.03.04 08:00"},
       {"line     5: Warning: block 4242 is not in the chart",
        "line     6: Warning: constraint type 13 is not from 1 to 12",
        "line     7: Warning: constraint type 0 is not from 1 to 12"}},
      {"lines that cannot be read between good lines", nullptr,
       "9001 2024.03.04 06:00 1\nhello\n9001 2\n9001 2024.03.04 06:00 x\n"
       "9001 2024.03.05 06:00 2\n",
       1, {"1@2024.03.04 06:00", "2@2024.03.05 06:00"}, {},
       {"line     6: Warning: not a constraint line", "line     7: Warning: not a constraint line",
        "line     8: Warning: not a constraint line"}},
      {"a date that does not match keeps the constraint without a date", nullptr,
       "9001 yesterday 2\n", 1, {"2@0"}, {},
       {"line     5: Warning: the date \"yesterday\" does not match the date format"}},
      {"a count that is no number", "ZELVO Gantt\n1.00\nName\nmany\n", "", 0, {}, {}, {"line     4: Warning: the count line"}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string head = c.head != nullptr ? c.head : kHead;
    QGSGanttData chart;
    LoadWith(&chart, head + c.body);
    ASSERT_NE(chart.GetGanttDelay(), nullptr);
    // The constraint store has one entry per block of the chart.
    EXPECT_EQ(chart.GetGanttDelay()->CntDelay_2(), chart.CntBlock());
    // LoadDelay reads the file a second time; the expected lists hold no duplicates, so a second
    // reading leaves the constraints as one reading gives them.
    EXPECT_EQ(chart.LoadDelay(Path("chart.sch").c_str()), c.result);
    EXPECT_EQ(Of(chart, 9001), c.of9001);
    EXPECT_EQ(Of(chart, 9002), c.of9002);
    std::vector<std::string> warnings = Warnings(chart);
    // Load and the second reading give the same warnings.
    ASSERT_EQ(warnings.size(), 2 * c.warnings.size());
    for (size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
      EXPECT_NE(warnings[i].find("chart.sch"), std::string::npos) << warnings[i];
    }
    EXPECT_TRUE(Reports().empty());
  }
}

TEST_F(ChartDelayFile, NoFileNoConstraints) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("chart.gna", ChartText(QGSDEFAULTDATEFORMAT,
                                                    {"2024.03.04 08:00", "2024.03.04 12:00"}))
                           .c_str()),
            1);
  // Without chart.sch the chart holds no constraint store at all, and LoadDelay gives 0 without
  // making one.
  EXPECT_EQ(chart.GetGanttDelay(), nullptr);
  EXPECT_EQ(chart.LoadDelay(Path("none.sch").c_str()), 0);
  EXPECT_EQ(chart.GetGanttDelay(), nullptr);
  // Saved, it gets no constraint file.
  ASSERT_EQ(chart.SaveAs(Path("copy.gna").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("copy.sch")));
}

// The constraint file is named exactly after the chart: a file of that
// name in another case belongs to another chart, and is neither read nor
// replaced.
TEST_F(ChartDelayFile, AFileOfTheNameInAnotherCaseIsNotTheCharts) {
  const std::string other = kHead + "9003 2024.03.04 06:00 5\n";
  Write("CHART.SCH", other);
  Write("Chart.sch", other);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("chart.gna", ChartText(QGSDEFAULTDATEFORMAT,
                                                    {"2024.03.04 08:00", "2024.03.04 12:00"}))
                           .c_str()),
            1);
  // Both files differ from the chart's name in the case of its base name, so neither is read and
  // no store exists.
  EXPECT_EQ(chart.GetGanttDelay(), nullptr);
  // A save under the chart's own name writes no constraint file and leaves the other two byte for
  // byte.
  ASSERT_EQ(chart.SaveAs(Path("chart.gna").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("chart.sch")));
  EXPECT_EQ(Read(Path("CHART.SCH")), other);
  EXPECT_EQ(Read(Path("Chart.sch")), other);
}

// A constraint names its block first and its type last: the date between
// may be any number of words, as the chart's date format makes it.
TEST_F(ChartDelayFile, EveryDateFormatKeepsItsConstraints) {
  struct Format {
    const char* format;
    const char* begin;
    const char* end;
    const char* constraint;  // the text of the constraint's date
  };
  const Format formats[] = {
      {"%Y.%m.%d %H:%M", "2024.03.04 08:00", "2024.03.04 12:00", "2024.03.04 06:00"},
      {"%Y%m%d%H%M", "202403040800", "202403041200", "202403040600"},
      {"%d %b %Y %H:%M", "04 Mar 2024 08:00", "04 Mar 2024 12:00", "04 Mar 2024 06:00"},
      {"%A %d %B %Y, %H:%M:%S", "Monday 04 March 2024, 08:00:00", "Monday 04 March 2024, 12:00:00",
       "Monday 04 March 2024, 06:00:00"},
  };
  // Every format writes the same moment, so one expected value from the default format serves all.
  const HVMoment expected = At("2024.03.04 06:00");
  for (const Format& f : formats) {
    SCOPED_TRACE(f.format);
    // A fresh folder per format keeps the files of the previous round from being read.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Write("chart.sch", kHead + "9002 " + f.constraint + " 3\n9002 " + f.constraint + " 4\n");
    QGSGanttData chart;
    ASSERT_EQ(chart.Load(Write("chart.gna", ChartText(f.format, {f.begin, f.end})).c_str()), 1);
    EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
    ASSERT_NE(chart.GetGanttDelay(), nullptr);
    int entry = chart.GetGanttDelay()->GetDelayBlockIndex(0, 9002);
    ASSERT_GE(entry, 0);
    ASSERT_EQ(chart.GetGanttDelay()->CntDelay_1(entry), 2);
    // Constraints keep file order: position 0 is type 3 and position 1 type 4.
    EXPECT_EQ(chart.GetGanttDelay()->GetDelayDate(entry, 0), expected);
    EXPECT_EQ(chart.GetGanttDelay()->GetDelayType(entry, 1), 4);
    // Written and read back the same.
    ASSERT_EQ(chart.SaveAs(Path("one.gna").c_str()), 1);
    // The save writes the date in the chart's own format and ends the line with CR LF.
    EXPECT_NE(Read(Path("one.sch")).find(std::string("9002 ") + f.constraint + " 3\r\n"),
              std::string::npos);
    QGSGanttData back;
    ASSERT_EQ(back.Load(Path("one.gna").c_str()), 1);
    EXPECT_TRUE(Warnings(back).empty()) << Warnings(back)[0];
    ASSERT_EQ(back.SaveAs(Path("two.gna").c_str()), 1);
    // The reloaded chart saves the constraint file byte for byte as the first save did.
    EXPECT_EQ(Read(Path("one.sch")), Read(Path("two.sch")));
  }
}

TEST_F(ChartDelayFile, SavedInBlockOrderWithEveryConstraint) {
  QGSGanttData chart;
  LoadWith(&chart, kHead +
                       "9003 2024.03.06 06:00 2\n9001 2024.03.04 06:00 1\n"
                       "9001 1900.01.00 00:00 7\n7001 2024.03.07 06:00 9\n");
  ASSERT_NE(chart.GetGanttDelay(), nullptr);
  // Type 7 no longer counts, but it is still written.
  chart.GetGanttDelay()->SetValidType(7, 0);
  ASSERT_EQ(chart.SaveAs(Path("copy.gna").c_str()), 1);
  // The file order was 9003, 9001, 9001, 7001; the save writes the blocks in the order the chart
  // file lists them, 7001 first, with the two constraints of 9001 in file order and moment 0 as
  // 1900.01.00 00:00.
  EXPECT_EQ(Read(Path("copy.sch")),
            "ZELVO Gantt\r\n1.00\r\nSchedule Constraints\r\n0\r\n"
            "7001 2024.03.07 06:00 9\r\n9001 2024.03.04 06:00 1\r\n"
            "9001 1900.01.00 00:00 7\r\n9003 2024.03.06 06:00 2\r\n");
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("copy.gna").c_str()), 1);
  // Read back, 1900.01.00 00:00 is moment 0 again.
  EXPECT_EQ(Of(back, 9001), (std::vector<std::string>{"1@2024.03.04 06:00", "7@0"}));
  EXPECT_EQ(Of(back, 7001), std::vector<std::string>{"9@2024.03.07 06:00"});
  ASSERT_EQ(back.SaveAs(Path("again.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("copy.sch")), Read(Path("again.sch")));
}

TEST_F(ChartDelayFile, AConstraintFileThatCannotBeWrittenFailsTheSave) {
  // The constraint file is too large for the room left, the main file is
  // not: the save fails with the constraint file.
  const std::string name(243, 'c');
  std::string constraints = kHead;
  // Four hundred lines make a constraint file over twice the 4096-byte limit below, while the main
  // file fits within it.
  for (int i = 0; i < 400; ++i) constraints += "9001 2024.03.04 06:00 1\n";
  Write(name + ".sch", constraints);
  std::string main = Write(name + ".g", ChartText(QGSDEFAULTDATEFORMAT,
                                                 {"2024.03.04 08:00", "2024.03.04 12:00"}));
  const std::string before = Read(main);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(main.c_str()), 1);
  ASSERT_NE(chart.GetGanttDelay(), nullptr);
  {
    // The limit holds only inside this block, so the checks after it read and list files freely.
    qgdtatest::FileSizeLimit room(4096);
    EXPECT_EQ(chart.SaveAs(main.c_str()), 0);
  }
  // The save reports the system text for a file grown past the limit.
  EXPECT_EQ(chart.GetSaveFailure(), strerror(EFBIG));
  // Neither file is changed: the main file keeps its old bytes though it would fit.
  EXPECT_EQ(Read(main), before);
  EXPECT_EQ(Read(Path(name + ".sch")), constraints);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 2);  // no temporary file is left behind
}

}  // namespace
