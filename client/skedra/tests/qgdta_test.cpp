// The chart data model: blocks, line groups, warnings, sorts and lookups.
#include <clocale>
#include <cstring>

#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;
using qgdtatest::Reports;

// Each test writes a chart file named chart.gna from a fixed header and the records that Work,
// Down and Label build, then loads it and expects Load to return 1. The dates in the records
// follow the header's %Y.%m.%d %H:%M format.
class ChartModel : public ChartTest {
 protected:
  // Loads a chart made of the given records under a default header.
  void LoadRecords(QGSGanttData* chart, const std::string& records) {
    std::string text = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n" + records;
    ASSERT_EQ(chart->Load(Write("chart.gna", text).c_str()), 1);
  }
  // A work block record is type 1, then the identifier, code, begin and end, one per line. For
  // example, Work(10, "a", "2024.03.04 08:00", "2024.03.04 09:00") gives "1\n10\na\n2024.03.04
  // 08:00\n2024.03.04 09:00\n".
  static std::string Work(int id, const char* code, const char* begin, const char* end) {
    return "1\n" + std::to_string(id) + "\n" + code + "\n" + begin + "\n" + end + "\n";
  }
  // A down time record is type 2 and always has the code DT.
  static std::string Down(int id, const char* begin, const char* end) {
    return "2\n" + std::to_string(id) + "\nDT\n" + begin + "\n" + end + "\n";
  }
  // A label record is type 0 and always has the name "name". Each label gets its own line group.
  static std::string Label(int id, const char* code) {
    return "0\n" + std::to_string(id) + "\n" + code + "\nname\n";
  }
};

TEST_F(ChartModel, BlockDatesByMode) {
  struct Case {
    int mode;
    HVMoment begin;
    bool valid;
  };
  // The valid modes are the single bits 1 to 16, and each begin is the mode times 100, so every
  // kind's pair can be told apart. Mode 3 (two bits) and mode 0 read back as 0 and give exactly
  // four reports.
  const Case cases[] = {{1, 100, true}, {2, 200, true}, {4, 400, true}, {8, 800, true},
                        {16, 1600, true}, {3, 300, false}, {0, 1, false}};
  QGSGanttBlock block;
  block.SetId(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Cleared for each case so that the count of four reflects only this mode's calls.
    Reports().clear();
    block.SetBeginDate(c.mode, c.begin);
    block.SetEndDate(c.mode, c.begin + 1);
    EXPECT_EQ(block.GetBeginDate(c.mode), c.valid ? c.begin : 0);
    EXPECT_EQ(block.GetEndDate(c.mode), c.valid ? c.begin + 1 : 0);
    if (c.valid) {
      EXPECT_TRUE(Reports().empty());
    } else {
      ASSERT_EQ(Reports().size(), 4u);
      EXPECT_EQ(Reports()[0], "Default assertion failed!");
    }
  }
  // Each kind keeps its own pair.
  EXPECT_EQ(block.GetBeginDate(QGSDUEDATE), 100);
  // The invalid modes 3 and 0, written after mode 16, left the pairs of mode 1 and mode 16
  // unchanged.
  EXPECT_EQ(block.GetBeginDate(QGSBACKUPDATE), 1600);
  block.FreeTexts();
}

TEST_F(ChartModel, ChildrenAppendAtTheCountAndDeleteOnlyBelowIt) {
  QGSGanttConnection group;
  group.SetChild(0, 4);
  group.SetChild(1, 5);
  group.SetChild(0, 6);  // overwrites
  group.SetChild(7, 8);  // appends
  // Traced: [4], then [4,5], then [6,5], then [6,5,8]. Index 7 is past the count, so 8 lands at
  // position 2 rather than at position 7.
  ASSERT_EQ(group.CntChild(), 3);
  EXPECT_EQ(group.GetChild(0), 6);
  EXPECT_EQ(group.GetChild(2), 8);
  // Index 3 equals the count, so nothing is deleted. Deleting index 0 then shifts 5 and 8 down by
  // one.
  group.DelChild(3);
  EXPECT_EQ(group.CntChild(), 3);
  group.DelChild(0);
  EXPECT_EQ(group.CntChild(), 2);
  EXPECT_EQ(group.GetChild(0), 5);
  group.FreeChildren();
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ChartModel, SequenceKeyZeroReplacedGivesEveryFreeBlockTheKey) {
  QGSGanttData chart;
  LoadRecords(&chart, Label(1, "A") + Work(10, "a", "2024.03.04 08:00", "2024.03.04 09:00") +
                          Work(11, "b", "2024.03.04 10:00", "2024.03.04 11:00"));
  chart.GetBlock(0)->SetSequenceKey(3);
  // Only blocks whose key is 0 receive 9, so block 0 keeps its key of 3.
  chart.ReplaceSequenceKey(0, 9);
  EXPECT_EQ(chart.GetBlock(0)->GetSequenceKey(), 3);
  EXPECT_EQ(chart.GetBlock(1)->GetSequenceKey(), 9);
}

TEST_F(ChartModel, LoadWarningsAreNumberedRowsCutTo1023Characters) {
  QGSGanttData chart;
  chart.PutLineError("first %d", 1);
  // The format is printf-style. A text that formats to nothing adds no row, which is why the count
  // is 2 and not 3.
  chart.PutLineError("%s", "");  // an empty text adds nothing
  std::string long1500(1500, 'w');
  chart.PutLineError("%s", long1500.c_str());
  ASSERT_EQ(chart.CntLoadWarning(), 2);
  const QGSInfoStruct* table = chart.GetLoadWarnings();
  // Rows are numbered from 1 in the order they were added. The 1500-character text is stored as
  // 1023 characters in column 1 with style 15.
  const QGSInfoRow* rows = hvvecdat<QGSInfoRow>(table);
  EXPECT_EQ(rows[0].key, 1);
  EXPECT_EQ(rows[1].key, 2);
  const QGSInfoCell& cell = hvvecdat<QGSInfoCell>(&rows[1].cells)[0];
  EXPECT_EQ(cell.style, 15);
  EXPECT_EQ(cell.column, 1);
  EXPECT_EQ(std::strlen(cell.text), 1023u);
  EXPECT_STREQ(chart.GetLoadWarning(0), "first 1");
}

TEST_F(ChartModel, SortedBlockIndexCoversEveryPositionFromZero) {
  QGSGanttData chart;
  LoadRecords(&chart, Label(1, "A") + Work(30, "c", "2024.03.04 08:00", "2024.03.04 09:00") +
                          Work(10, "a", "2024.03.04 10:00", "2024.03.04 11:00") +
                          Work(20, "b", "2024.03.04 12:00", "2024.03.04 13:00"));
  // The file positions 0, 1 and 2 hold identifiers 30, 10 and 20. Sorted by identifier they give
  // the positions 1, 2 and 0, and any sorted position outside 0 to 2 gives -1.
  EXPECT_EQ(chart.GetSortedBlockIndex(0), 1);
  EXPECT_EQ(chart.GetSortedBlockIndex(1), 2);
  EXPECT_EQ(chart.GetSortedBlockIndex(2), 0);
  EXPECT_EQ(chart.GetSortedBlockIndex(3), -1);
  EXPECT_EQ(chart.GetSortedBlockIndex(-1), -1);
}

TEST_F(ChartModel, LookupsWithSharedIdentifiersAreDeterministic) {
  QGSGanttData chart;
  // Identifier 7: a down time first in the file, then two work blocks.
  LoadRecords(&chart, Label(1, "A") + Down(7, "2024.03.05 00:00", "2024.03.05 23:59") +
                          Work(7, "x", "2024.03.04 08:00", "2024.03.04 09:00") +
                          Work(5, "y", "2024.03.04 10:00", "2024.03.04 11:00") +
                          Work(7, "z", "2024.03.04 12:00", "2024.03.04 13:00") +
                          Work(9, "w", "2024.03.04 14:00", "2024.03.04 15:00"));
  struct Case {
    int id;
    int position;
  };
  // The file indexes are: down 7 at 0, x at 1, 5 at 2, z at 3 and 9 at 4. Sorted, 5 sits at
  // position 0, the three blocks with identifier 7 at positions 1 to 3, and 9 at position 4.
  // FindSortIndex returns the first position of an identifier.
  const Case cases[] = {{7, 1}, {5, 0}, {9, 4}, {8, -1}, {0, -1}, {100, -1}};
  for (const Case& c : cases) EXPECT_EQ(chart.FindSortIndex(c.id), c.position) << c.id;
  // From the position found, the work blocks of the identifier come first,
  // in file order, then the down time.
  std::vector<int> walk;
  // The walk ends at position 4, where identifier 9 breaks the run.
  for (int p = chart.FindSortIndex(7); p < chart.CntBlock(); ++p) {
    int index = chart.GetSortedBlockIndex(p);
    if (chart.GetBlock(index)->GetId() != 7) break;
    walk.push_back(index);
  }
  EXPECT_EQ(walk, (std::vector<int>{1, 3, 0}));
  // FindBlockIndex returns the file index 0 of the down time, not the first work block.
  EXPECT_EQ(chart.FindBlockIndex(7), 0);
  EXPECT_EQ(chart.FindLabelIndex(1), 0);
  EXPECT_EQ(chart.FindLabelIndex(2), -1);

  // On a chart with no blocks or lines, every lookup returns -1.
  QGSGanttData empty;
  EXPECT_EQ(empty.FindSortIndex(7), -1);
  EXPECT_EQ(empty.FindBlockIndex(7), -1);
  EXPECT_EQ(empty.FindChildConnection_1(0), -1);
}

TEST_F(ChartModel, LineGroupsSortByTheDataLanguageCollation) {
  // The codes are Zebre, Etude, Été and École, with the accented letters written as UTF-8 bytes.
  const char* const codes[] = {"Zebre", "Etude", "\xC3\x89t\xC3\xA9", "\xC3\x89" "cole"};
  std::string records;
  for (int i = 0; i < 4; ++i) records += Label(i + 1, codes[i]);
  std::vector<std::string> order;
  QGSSetDataLanguage("FRA");
  {
    QGSGanttData chart;
    LoadRecords(&chart, records);
    for (int i = 0; i < chart.CntConnection(); ++i) order.push_back(chart.GetConnectionLabel(i)->GetCode());
  }
  // The language is set back so that later tests sort with the default collation.
  QGSSetDataLanguage("");
  // Accents weigh less than letters: Ecole, Ete, Etude, Zebre.
  EXPECT_EQ(order, (std::vector<std::string>{codes[3], codes[2], codes[1], codes[0]}));
}

TEST_F(ChartModel, ChildrenListDownTimesFirstThenByBeginInTheDateMode) {
  QGSGanttData chart;
  // These work records carry a second pair of dates. Block 0 has 12:00 in the first pair and 08:00
  // in the second; block 1 has 10:00 and 15:00.
  LoadRecords(&chart, Label(1, "A") + "1\n10\na\n2024.03.04 12:00\n2024.03.04 13:00\n2024.03.04 08:00\n"
                                      "2024.03.04 09:00\n" +
                          "1\n11\nb\n2024.03.04 10:00\n2024.03.04 11:00\n2024.03.04 15:00\n"
                          "2024.03.04 16:00\n" +
                          Down(12, "2024.03.05 00:00", "2024.03.05 23:59"));
  QGSGanttConnection* line = chart.GetConnection(0);
  // In the default mode the down time comes first, then block 1 at 10:00 before block 0 at 12:00.
  EXPECT_EQ(line->GetChild(0), 2);
  EXPECT_EQ(line->GetChild(1), 1);
  EXPECT_EQ(line->GetChild(2), 0);
  chart.SetDateMode(QGSPLANNEDDATE);
  chart.SortConnectionChild_2(0);
  // With planned dates and a new sort, block 0 at 08:00 comes before block 1 at 15:00.
  EXPECT_EQ(line->GetChild(1), 0);
  EXPECT_EQ(line->GetChild(2), 1);
}

TEST_F(ChartModel, ChangeBlockLabelMovesBetweenLineGroupsOnly) {
  QGSGanttData chart;
  LoadRecords(&chart, Label(1, "A") + Work(10, "a", "2024.03.04 08:00", "2024.03.04 09:00") +
                          Label(2, "B") + Work(11, "b", "2024.03.04 10:00", "2024.03.04 11:00"));
  // Block 0 moves from line group 0 to line group 1, which then holds both blocks.
  EXPECT_TRUE(chart.ChangeBlockLabel(0, 0, 1));
  EXPECT_EQ(chart.GetConnection(0)->CntChild(), 0);
  EXPECT_EQ(chart.GetConnection(1)->CntChild(), 2);
  EXPECT_EQ(chart.FindChildConnection_1(0), 1);
  EXPECT_FALSE(chart.ChangeBlockLabel(0, 0, 1));  // no longer on line A
  EXPECT_FALSE(chart.ChangeBlockLabel(1, 1, 5));  // no line group for label 5
  // A source group that does not exist also fails and leaves group 1 unchanged.
  EXPECT_FALSE(chart.ChangeBlockLabel(1, 7, 0));
  EXPECT_EQ(chart.GetConnection(1)->CntChild(), 2);
}

TEST_F(ChartModel, ChangeLanguageRenamesBuiltInViewsAndViewsByDataTypeAndKeepsOthers) {
  Write("chart.V01", "V\n1.00\nfile name kept\n1 20\n");
  Write("chart.V02", "V\n1.00\nrenamed\n1 4\n");
  QGSGanttData chart;
  LoadRecords(&chart, Label(2, "B") + Label(1, "A"));
  QGSGanttView* views = chart.GetGanttView();
  // The three built-in views are followed by the two read from chart.V01 and chart.V02.
  ASSERT_EQ(views->CntView(), 5);
  views->SetViewName(4, "old");
  for (int builtIn = 0; builtIn < 3; ++builtIn) views->SetViewName(builtIn, "old");
  chart.SetTitle("other");
  chart.ChangeLanguage();
  EXPECT_STREQ(views->GetViewName(0), "Default");
  EXPECT_STREQ(views->GetViewName(1), QGSGetString(550183));
  EXPECT_STREQ(views->GetViewName(2), QGSGetString(550195));
  EXPECT_STRNE(views->GetViewName(2), "old");
  EXPECT_STREQ(views->GetViewName(3), "file name kept");
  // The view from chart.V02 takes its name from its data type and drops both "old" and its file
  // name. The view from chart.V01 keeps its file name.
  EXPECT_STREQ(views->GetViewName(4), "Manufacturing Order Steps");
  EXPECT_STREQ(chart.GetTitle(), "Manufacturing Order Steps / Resources (Scheduled)");
  // Label B was written before A, yet A is line group 0, and changing the language leaves its code
  // as it was.
  EXPECT_STREQ(chart.GetConnectionLabel(0)->GetCode(), "A");
}

TEST_F(ChartModel, DateModeOutsideTheKindsIsReported) {
  QGSGanttData chart;
  // A new chart starts in the calculated date mode.
  EXPECT_EQ(chart.GetDateMode(), QGSCALCULATEDDATE);
  chart.SetDateMode(17);
  ASSERT_FALSE(Reports().empty());
  // 17 lies above the last kind, so the range precondition is the first report.
  EXPECT_EQ(Reports()[0], "precondition=> prmDateMode >= QGSDUEDATE && prmDateMode <= QGSBACKUPDATE");
}

TEST_F(ChartModel, SplitFileNameKeepsSeparatorAndDot) {
  QGSGanttData chart;
  // Only the last dot starts the extension, and the path keeps its trailing separator.
  chart.SplitFileName("/data/charts/plan.v2.gna");
  EXPECT_STREQ(chart.GetFilePath(), "/data/charts/");
  EXPECT_STREQ(chart.GetFileName(), "plan.v2");
  EXPECT_STREQ(chart.GetFileExt(), ".gna");
  // With no separator and no dot, the path and the extension are both empty.
  chart.SplitFileName("plan");
  EXPECT_STREQ(chart.GetFilePath(), "");
  EXPECT_STREQ(chart.GetFileName(), "plan");
  EXPECT_STREQ(chart.GetFileExt(), "");
}

TEST(ChartColors, HashedAndFixedColours) {
  // The first two results have bits set above the low 24; the fixed colours with a negative second
  // argument fit in 24 bits, and -1 with index 5 gives 0.
  EXPECT_EQ(QGSGetColor(0, 1), 0x09A0A0A0);
  EXPECT_EQ(QGSGetColor(1, 1), 0x05802910);
  EXPECT_EQ(QGSGetColor(12, -2), 0x808000);
  EXPECT_EQ(QGSGetColor(5, -1), 0);
}

}  // namespace
