// Views and view files.
#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;
using qgdtatest::Reports;

const char* const kChart =
    "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n"
    "0\n501\nMCH-01\nLathe 1\n"
    "1\n17\n1:10\n2024.03.04 08:00\n2024.03.04 12:00\n"
    "1\n18\n1:20\n2024.03.04 13:00\n2024.03.04 17:30\n"
    "1\n17\n2:10\n2024.03.05 08:00\n2024.03.05 12:00\n";

class ChartViews : public ChartTest {
 protected:
  // Searches the views in index order and returns the first whose extension matches `ext` exactly,
  // leading dot included, or -1 when none does; the callers depend on extensions being unique.
  int ViewOf(QGSGanttData& chart, const char* ext) {
    for (int i = 0; i < chart.GetGanttView()->CntView(); ++i) {
      if (std::string(chart.GetGanttView()->GetViewExt(i)) == ext) return i;
    }
    return -1;
  }
};

// With no view files beside the chart, loading yields only the three built-in views, and the first
// one, "Default", is current.
TEST_F(ChartViews, BuiltInViewsColourEveryBlock) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str()), 1);
  QGSGanttView* views = chart.GetGanttView();
  ASSERT_EQ(views->CntView(), 3);
  EXPECT_STREQ(views->GetViewName(0), "Default");
  EXPECT_STREQ(views->GetViewName(1), "Comparison");
  EXPECT_STREQ(views->GetViewName(2), "Schedule Constraints");
  EXPECT_EQ(views->GetViewType(2), -2);
  EXPECT_STREQ(views->GetViewExt(1), "RAM");
  EXPECT_EQ(views->GetCurrentViewIndex(), 0);
  // In view 1, block 1 takes its own identifier (18) as its value, and its colour is the one that
  // `QGSGetColor` derives from that value with mode 1.
  EXPECT_EQ(chart.GetViewValue(1), 18);
  EXPECT_EQ(chart.GetViewColor(1), QGSGetColor(18, 1));
  EXPECT_EQ(views->GetInformation(1, 2).color, 0x07000000);
}

// Loading the chart also picks up the view files named after it (`c.C01` and `c.V01`) and adds a
// header for each, giving 3 + 2 = 5 views.
TEST_F(ChartViews, HeadersAreNamedByDataTypeAndSizedByTheirBlocks) {
  Write("c.C01", "V\n1.00\nfrom file\n0 4\n17 3\n");
  Write("c.V01", "V\n1.00\nfrom file\n1 20\n99 3\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str()), 1);
  QGSGanttView* views = chart.GetGanttView();
  ASSERT_EQ(views->CntView(), 5);
  int custom = ViewOf(chart, ".C01");
  int plain = ViewOf(chart, ".V01");
  EXPECT_EQ(plain, 3);  // view files first, then the custom views
  // The name of the custom view comes from the code, not from the name line of the file ("from
  // file").
  EXPECT_STREQ(views->GetViewName(custom), "Manufacturing Order Steps");
  EXPECT_TRUE(views->IsCustomView(custom));
  EXPECT_EQ(views->GetViewType(custom), 0);  // as written; the colours use mode 10
  // The header's size is the chart's block count, 3, even though the file lists a single block.
  EXPECT_EQ(views->GetViewSize(custom), 3);
  EXPECT_STREQ(views->GetViewName(plain), "from file");
  EXPECT_FALSE(views->IsCustomView(plain));
  EXPECT_EQ(views->GetViewSize(plain), 0);  // names no block: shown disabled
  // Reading the chart only adds headers; a view's entries are not allocated until the view itself
  // is loaded.
  EXPECT_FALSE(views->IsViewAllreadyAllocated(custom));
  EXPECT_TRUE(Warnings(chart).empty());
}

// Each value line is parsed by its count of numbers. Bad lines are skipped with a warning, and the
// rest of the file is still read.
TEST_F(ChartViews, ValueLinesByTheirCountOfNumbers) {
  std::string file = Write("c.V01",
                           "V\n1.00\nmine\n2 20\n"
                           "17 5\n"         // two numbers: value and its colour
                           "18 255 128 0\n" // four: a colour, also the value
                           "17 5 9\n"       // three: nothing changes
                           "44 1\n"         // no such block
                           "\n"
                           "oops\n"
                           "4294967313 7\n" // beyond 32 bits: not block 17
                           "18 4294967301\n"); // nor value 5
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str()), 1);
  int view = ViewOf(chart, ".V01");
  // The load still succeeds (returns 1) even though four lines are warned about.
  ASSERT_EQ(chart.LoadView(file.c_str(), view), 1);
  QGSGanttView* views = chart.GetGanttView();
  EXPECT_EQ(views->GetInformation(view, 0).value, 5);
  EXPECT_EQ(views->GetInformation(view, 0).color, QGSGetColor(5, 2));
  // One identifier can name several blocks, so the line `17 5` sets the value of both block 0 and
  // block 2.
  EXPECT_EQ(views->GetInformation(view, 2).value, 5);  // both blocks of identifier 17
  // Four numbers pack the red, green and blue parts as 255<<16 | 128<<8 | 0 = 0xFF8000, and the
  // result is used both as the value and as the colour.
  EXPECT_EQ(views->GetInformation(view, 1).value, 0xFF8000);
  EXPECT_EQ(views->GetInformation(view, 1).color, 0xFF8000);
  std::vector<std::string> warnings = Warnings(chart);
  ASSERT_EQ(warnings.size(), 4u);
  EXPECT_EQ(warnings[0], "File: " + file + " at line     8: 44 1 Warning: 44 invalid block id");
  EXPECT_NE(warnings[1].find("line    10: Warning: not a value line"), std::string::npos);
  // i = 2 expects "line    11" and i = 3 expects "line    12"; these are the two lines with a
  // number beyond 32 bits.
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_NE(warnings[i].find("line    1" + std::to_string(i - 1) +
                               ": Warning: a number is beyond 32 bits; the line is passed over"),
              std::string::npos)
        << warnings[i];
  }
  // Warnings are logged separately from contract reports, so none of the bad lines raises a
  // precondition.
  EXPECT_TRUE(Reports().empty());
}

// The two files have the same content, so any difference in colour comes from how each kind of
// view is treated, not from the data.
TEST_F(ChartViews, CustomViewsColourWithTheirOwnMode) {
  std::string custom = Write("c.C01", "V\n1.00\nmine\n0 4\n17 5\n");
  std::string plain = Write("c.V01", "V\n1.00\nmine\n0 4\n17 5\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str()), 1);
  // The plain view's type 0 places it in no list of the Views menu: said
  // when the chart is read; the custom view is listed whatever its type.
  ASSERT_EQ(Warnings(chart).size(), 1u);
  EXPECT_NE(Warnings(chart)[0].find("c.V01 at line     4: Warning: the view type 0"),
            std::string::npos);
  int c = ViewOf(chart, ".C01");
  ASSERT_EQ(chart.LoadView(custom.c_str(), c), 1);
  // The custom view's colour comes from the value with mode 10, not from the type written in its
  // file (0).
  EXPECT_EQ(chart.GetGanttView()->GetInformation(c, 0).color, QGSGetColor(5, 10));
  // Loading the custom view adds no warning beyond the one given when the chart was read.
  EXPECT_EQ(Warnings(chart).size(), 1u);
  chart.GetGanttView()->RemoveView(c);
  // A file view whose type gives no colours is read with a warning, never
  // ending the program.
  int v = ViewOf(chart, ".V01");
  ASSERT_EQ(chart.LoadView(plain.c_str(), v), 1);
  EXPECT_EQ(chart.GetGanttView()->GetInformation(v, 0).value, 5);
  // The second warning comes from loading the plain view whose type 0 gives no colours. Its value
  // is still stored.
  EXPECT_EQ(Warnings(chart).size(), 2u);
  EXPECT_TRUE(Reports().empty());
}

// Opening one file view after another was closed reuses the same entry list, so the closed view's
// values do not carry over.
TEST_F(ChartViews, FileViewsShareOneEntryList) {
  Write("c.V01", "V\n1.00\nA\n1 20\n17 5\n");
  Write("c.V02", "V\n1.00\nB\n1 20\n18 6\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str()), 1);
  std::string path = folder.string() + "/";
  // `OpenView` builds the file name from the folder, the base name and the extension, and returns
  // 1 once the file is read.
  ASSERT_EQ(chart.OpenView(path.c_str(), "c", ".V01"), 1);
  int a = ViewOf(chart, ".V01");
  int b = ViewOf(chart, ".V02");
  EXPECT_EQ(chart.GetGanttView()->GetValue(a, 0), 5);
  EXPECT_TRUE(chart.CloseView(".V01"));
  EXPECT_FALSE(chart.GetGanttView()->IsViewAllreadyAllocated(a));
  ASSERT_EQ(chart.OpenView(path.c_str(), "c", ".V02"), 1);
  EXPECT_EQ(chart.GetGanttView()->GetValue(b, 0), 0);  // A's entries are gone
  EXPECT_EQ(chart.GetGanttView()->GetValue(b, 1), 6);
  // A missing file makes `OpenView` return 0, and closing a view that was never opened returns
  // false.
  EXPECT_EQ(chart.OpenView(path.c_str(), "c", ".V09"), 0);
  EXPECT_FALSE(chart.CloseView(".V09"));
}

// Saving under the chart's own name rewrites every view file with CRLF endings and a new first
// line. The file then holds one value line per block in block order (17, 18, 17), with 0 for any
// block the file gave no value.
TEST_F(ChartViews, SaveUnderTheOwnNameKeepsEveryValue) {
  std::string chartFile = Write("c.gna", kChart);
  Write("c.V01", "V\n1.00\nA\n1 20\n17 5\n18 7\n");
  Write("c.C01", "V\n1.00\nB\n2 20\n18 9\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(chartFile.c_str()), 1);
  std::string path = folder.string() + "/";
  ASSERT_EQ(chart.OpenView(path.c_str(), "c", ".V01"), 1);
  chart.GetGanttView()->SetCurrentViewIndex(ViewOf(chart, ".V01"));
  ASSERT_EQ(chart.SaveAs(chartFile.c_str()), 1);
  EXPECT_EQ(Read(Path("c.V01")), "ZELVO Gantt\r\n1.00\r\nA\r\n1 20\r\n17 5\r\n18 7\r\n17 5\r\n");
  EXPECT_EQ(Read(Path("c.C01")), "ZELVO Gantt\r\n1.00\r\nB\r\n2 20\r\n17 0\r\n18 9\r\n17 0\r\n");
  // The current view is loaded again from the saved file.
  int current = chart.GetGanttView()->GetCurrentViewIndex();
  // After the save, the current view is loaded again, so block 1 shows 7 from the rewritten file.
  EXPECT_EQ(chart.GetGanttView()->GetValue(current, 1), 7);
  // A second save gives the same files.
  std::string first = Read(Path("c.V01"));
  // A second save leaves the file unchanged, so saving is stable.
  ASSERT_EQ(chart.SaveAs(chartFile.c_str()), 1);
  EXPECT_EQ(Read(Path("c.V01")), first);
}

TEST_F(ChartViews, SavingKeepsTheCurrentViewLoadedWhateverItsPlace) {
  std::string chartFile = Write("c.gna", kChart);
  Write("c.V01", "V\n1.00\nA\n1 20\n17 5\n");
  Write("c.V02", "V\n1.00\nB\n1 20\n18 6\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(chartFile.c_str()), 1);
  std::string path = folder.string() + "/";
  int b = ViewOf(chart, ".V02");
  ASSERT_EQ(chart.OpenView(path.c_str(), "c", ".V02"), 1);
  chart.GetGanttView()->SetCurrentViewIndex(b);
  ASSERT_EQ(chart.SaveAs(chartFile.c_str()), 1);
  // Saving keeps the current view loaded whatever its index: here it is `.V02`, at a place after
  // `.V01`.
  EXPECT_EQ(chart.GetGanttView()->GetValue(b, 1), 6);
  EXPECT_FALSE(chart.GetGanttView()->IsViewAllreadyAllocated(ViewOf(chart, ".V01")));
  // `c.V01` lists only block 17, so block 1 (identifier 18) is written as `18 0`.
  EXPECT_EQ(Read(Path("c.V01")), "ZELVO Gantt\r\n1.00\r\nA\r\n1 20\r\n17 5\r\n18 0\r\n17 5\r\n");
  // A failed save loads the current view again from the files it came from.
  EXPECT_EQ(chart.SaveAs(Path("no/such/folder/c.gna").c_str()), 0);
  EXPECT_EQ(chart.GetGanttView()->GetValue(b, 1), 6);
  EXPECT_TRUE(Reports().empty()) << Reports()[0];
}

TEST_F(ChartViews, SaveUnderANewNameReadsBack) {
  Write("c.V01", "V\n1.00\nA\n1 20\n17 5\n18 255 128 0\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Write("c.gna", kChart).c_str()), 1);
  // Saving under a new name also writes `d.V01` next to `d.gna`, so the copy has its own view
  // files.
  ASSERT_EQ(chart.SaveAs(Path("d.gna").c_str()), 1);
  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("d.gna").c_str()), 1);
  int view = ViewOf(back, ".V01");
  ASSERT_EQ(view, 3);
  EXPECT_EQ(back.GetGanttView()->GetViewSize(view), 3);
  // `GetFilePath` gives the folder of the loaded chart, so the view is opened from beside `d.gna`.
  ASSERT_EQ(back.OpenView(back.GetFilePath(), "d", ".V01"), 1);
  EXPECT_EQ(back.GetGanttView()->GetValue(view, 0), 5);
  // A colour given by its parts comes back as the same colour, written by
  // its parts again.
  EXPECT_EQ(back.GetGanttView()->GetValue(view, 1), 0xFF8000);
  EXPECT_EQ(back.GetGanttView()->GetInformation(view, 1).color, 0xFF8000);
  EXPECT_NE(Read(Path("d.V01")).find("\r\n18 255 128 0\r\n"), std::string::npos);
  // The old files are untouched.
  EXPECT_EQ(Read(Path("c.V01")), "V\n1.00\nA\n1 20\n17 5\n18 255 128 0\n");
}

// The view list is built by hand with no chart. A header gets two entries, and the out-of-range
// calls are answered with a contract report instead of stopping the program.
TEST_F(ChartViews, ViewOperationsCheckTheirIndices) {
  QGSGanttView views;
  int v = views.AddViewHeader();
  views.AddView(v, 2);
  views.SetValue(v, 1, 4);
  EXPECT_EQ(views.GetValue(v, 1), 4);
  // Index 2 is past the two entries, so the call returns 0 and raises the single precondition
  // report checked below.
  EXPECT_EQ(views.GetValue(v, 2), 0);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "precondition=> prmIndex < ((*viewVP).lls)");
  Reports().clear();
  // Only header 0 exists, so view index 3 fails the header-count precondition.
  views.SetViewType(3, 1);
  EXPECT_EQ(Reports()[0], "precondition=> prmViewId < ((viewHeaderV).lls)");
}

}  // namespace
