// Link groups and the link files; the demo chart's companion files.
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;
using qgdtatest::Reports;

// One link as the tests compare them: from block index, to block index,
// value.
using Link = std::tuple<int, int, int>;

std::vector<Link> LinksOf(QGSGanttData& chart, int group) {
  std::vector<Link> links;
  QGSGanttLink* all = chart.GetGanttLink();
  for (int i = 0; i < all->CntLink(group); ++i) {
    int from = 0, to = 0, value = 0;
    all->GetLink(&from, &to, &value, group, i);
    links.emplace_back(from, to, value);
  }
  return links;
}

class ChartLinkModel : public ChartTest {};

TEST_F(ChartLinkModel, GroupsAndTheirLinks) {
  QGSGanttLink links;
  EXPECT_FALSE(links.GetIsSelected_1());
  EXPECT_EQ(links.AddGroup("Empty", ".L01", 0), 0);
  EXPECT_EQ(links.AddGroup("Promised", ".n02", 3), 1);
  EXPECT_EQ(links.CntGroup(), 2);
  EXPECT_FALSE(links.GetIsSelected_2(0));
  EXPECT_TRUE(links.GetIsSelected_2(1));
  EXPECT_TRUE(links.GetIsSelected_1());
  links.SetIsSelected(0, 1);
  EXPECT_FALSE(links.GetIsSelected_1());
  EXPECT_FALSE(links.IsCustomLink(0));
  EXPECT_TRUE(links.IsCustomLink(1));
  EXPECT_STREQ(links.GetGroupExt(1), ".n02");
  links.SetGroupName(1, "Renamed");
  EXPECT_STREQ(links.GetGroupName(1), "Renamed");

  // A position below the count overwrites, any other appends.
  links.SetLink(5, 1, 10, 1, 0);
  links.SetLink(2, 1, 20, 1, 7);
  links.SetLink(5, 2, 30, 1, -1);
  links.SetLink(2, 3, 40, 1, 1);
  EXPECT_EQ(links.CntLink(1), 3);
  // Sorted by from block; the links of one block keep their order.
  links.SetLink(2, 0, 50, 1, 3);
  links.SortGroup(1);
  std::vector<Link> got;
  for (int i = 0; i < links.CntLink(1); ++i) {
    int from = 0, to = 0, value = 0;
    links.GetLink(&from, &to, &value, 1, i);
    got.emplace_back(from, to, value);
  }
  EXPECT_EQ(got, (std::vector<Link>{{2, 3, 40}, {2, 0, 50}, {5, 1, 10}, {5, 2, 30}}));
  links.DelLink(1, 1);
  EXPECT_EQ(links.CntLink(1), 3);
  int from = 0, to = 0, value = 0;
  links.GetLink(&from, &to, &value, 1, 1);
  EXPECT_EQ(value, 10);
  EXPECT_TRUE(Reports().empty());

  // Indices outside the lists are reported and change nothing.
  links.DelLink(1, 3);
  links.SetGroupType(2, 1);
  links.GetLink(&from, &to, &value, 0, 0);
  EXPECT_EQ(from, -1);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "precondition=> prmLinkIndex < ((linkV).lls)",
                           "precondition=> prmGroupIndex < ((linkHeaderV).lls)",
                           "precondition=> prmLinkIndex < ((linkV).lls)"}));
  EXPECT_EQ(links.CntLink(1), 3);
}

// ---------------------------------------------------------------------------
// Link files
// ---------------------------------------------------------------------------

// Two lines of blocks. Block indices: 0 down time 9004, 1 down time 9005,
// 2 work 9001, 3 work 9002, 4 work 9005 (line A); 5 work 9001, 6 and 7 work
// 9002, 8 work 9003 (line B). Written in the order a save writes them.
const char* const kChart =
    "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n"
    "0\n501\nA\nLine A\n"
    "2\n9004\nDT\n2024.03.04 00:00\n2024.03.04 06:00\n"
    "2\n9005\nDT\n2024.03.04 06:00\n2024.03.04 07:00\n"
    "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n"
    "1\n9002\n2:10\n2024.03.04 09:00\n2024.03.04 10:00\n"
    "1\n9005\n5:10\n2024.03.04 10:00\n2024.03.04 11:00\n"
    "0\n502\nB\nLine B\n"
    "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n"
    "1\n9002\n2:20\n2024.03.04 09:00\n2024.03.04 10:00\n"
    "1\n9002\n2:30\n2024.03.04 10:00\n2024.03.04 11:00\n"
    "1\n9003\n3:10\n2024.03.04 11:00\n2024.03.04 12:00\n";

const std::string kLinkHead = "ZELVO Gantt\n1.00\nPrecedence\n1 4\n255 0 0\n";

class ChartLinkFile : public ChartTest {
 protected:
  void LoadChart(QGSGanttData* chart) {
    ASSERT_EQ(chart->Load(Write("chart.gna", kChart).c_str()), 1);
  }
};

struct LinkCase {
  const char* name;
  std::string lines;  // after the header
  std::vector<Link> links;
  std::vector<std::string> warnings;  // text found in each warning, in order
  bool selected;
};

TEST_F(ChartLinkFile, LinesMakeLinksBetweenWorkBlocks) {
  const std::string file = Path("chart.L01");
  const LinkCase cases[] = {
      {"two blocks by three make six links", "9001 9002 15\n",
       {{2, 3, 15}, {2, 6, 15}, {2, 7, 15}, {5, 3, 15}, {5, 6, 15}, {5, 7, 15}}, {}, true},
      {"a target that is only a down time",
       "9001 9004 1\n",
       {},
       {"File: " + file +
        "    at line     6    from block: 9001    to block: 9004    Warning: No link possible "
        "beetween these blocks"},
       true},
      {"an identifier of a down time and a work block links the work block", "9005 9003 2\n",
       {{4, 8, 2}}, {}, true},
      {"a line that cannot be read between good lines",
       "9002 9003 1\nletters\n\n9003 9002 -4\n",
       {{3, 8, 1}, {6, 8, 1}, {7, 8, 1}, {8, 3, -4}, {8, 6, -4}, {8, 7, -4}},
       {"line     7: Warning: not a link line"}, true},
      {"a number too large is no identifier", "99999999999 9001 0\n9001 9003\n", {},
       {"line     6: Warning: a number is beyond 32 bits; the line is passed over",
        "line     7: Warning: not a link line"},
       false},
      {"no line links anything: every line has its warning",
       "4242 9001 0\r\n9001 4343 0\r\n", {},
       {"at line     6    from block: 4242    to block: 9001",
        "at line     7    from block: 9001    to block: 4343"},
       false},
      {"header only", "", {}, {}, false},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write("chart.L01", kLinkHead + c.lines);
    QGSGanttData chart;
    LoadChart(&chart);
    ASSERT_EQ(chart.GetGanttLink()->CntGroup(), 1);
    EXPECT_EQ(LinksOf(chart, 0), c.links);
    EXPECT_EQ(chart.GetGanttLink()->GetIsSelected_2(0), c.selected);
    std::vector<std::string> warnings = Warnings(chart);
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_NE(warnings[i].find(c.warnings[i]), std::string::npos) << warnings[i];
      EXPECT_NE(warnings[i].find(file), std::string::npos) << warnings[i];
    }
    EXPECT_TRUE(Reports().empty());
  }
}

// A line links every block of one identifier with every block of the other:
// blocks that share identifiers could make a small file ask for more links
// than memory holds. The line that would pass the limit is refused with a
// warning and the file is read no further; the links before it are kept.
TEST_F(ChartLinkFile, ALineThatWouldPassTheLinkLimitEndsTheFile) {
  const int shared = 4097;  // 4097 * 4097 links pass the limit
  ASSERT_GT(int64_t{shared} * shared, int64_t{QGSMAXGROUPLINKS});
  std::string text = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n0\n501\nA\nLine A\n"
                     "1\n9002\n2:10\n2024.03.04 09:00\n2024.03.04 10:00\n";
  for (int i = 0; i < shared; ++i) text += "1\n9001\n1:10\n2024.03.04 08:00\n2024.03.04 09:00\n";
  Write("chart.gna", text);
  Write("chart.L01", kLinkHead + "9002 9002 7\n9001 9001 0\n9002 9002 8\n");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(Path("chart.gna").c_str()), 1);
  ASSERT_EQ(chart.GetGanttLink()->CntGroup(), 1);
  EXPECT_EQ(LinksOf(chart, 0), (std::vector<Link>{{0, 0, 7}}));
  std::vector<std::string> warnings = Warnings(chart);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("line     7: Warning: the link group would hold more than 16777216 "
                             "links; the line and the rest of the file are not read"),
            std::string::npos)
      << warnings[0];
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ChartLinkFile, HeaderGivesNameTypesAndColour) {
  struct Case {
    const char* file;
    const char* name;
    const char* types;
    const char* color;
    const char* expectedName;
    int type;
    int dataType;
    int32_t expectedColor;
    bool custom;
  };
  const Case cases[] = {
      {"chart.L01", "Precedence", "1 4", "255 128 0", "Manufacturing Order Step Links", 1, 4,
       0xFF8000, false},
      {"chart.L02", "Mine", "2 9", "5", "Mine", 2, 9, QGSGetColor(5, 1), false},
      {"chart.L03", "X", "3 1", "300 -1 256", "Customer Order Links", 3, 1,
       (44 << 16) | (255 << 8), false},
      {"chart.L04", "X", "0 8", "5 7", "Resource Links", 0, 8, QGSGetColor(5, 1), false},
      // A custom group is named by the data type of its file, then takes
      // data type 10.
      {"chart.N01", "Shared", "1 4", "0 0 255", "Manufacturing Order Step Links", 1, 10, 0x0000FF,
       true},
      {"chart.N02", "Lower", "1 9", "1 2 3", "Lower", 1, 10, 0x010203, true},
  };
  const char* const names[] = {"", "Customer Order Links", "Customer Order Line Links",
                               "Manufacturing Order Links", "Manufacturing Order Step Links",
                               "Historical Work Team Links", "Scheduled Work Team Links",
                               "Leveled Work Team Links", "Resource Links"};
  for (const Case& c : cases) {
    Write(c.file, std::string("Links\n1.00\n") + c.name + "\n" + c.types + "\n" + c.color +
                      "\n9001 9003 0\n");
  }
  QGSGanttData chart;
  LoadChart(&chart);
  QGSGanttLink* links = chart.GetGanttLink();
  ASSERT_EQ(links->CntGroup(), 6);
  for (int g = 0; g < 6; ++g) {
    const Case& c = cases[g];
    SCOPED_TRACE(c.file);
    EXPECT_STREQ(links->GetGroupName(g), c.expectedName);
    EXPECT_EQ(links->GetGroupType(g), c.type);
    EXPECT_EQ(links->GetGroupDataType(g), c.dataType);
    EXPECT_EQ(links->GetGroupColor(g), c.expectedColor);
    EXPECT_EQ(links->IsCustomLink(g), c.custom);
    EXPECT_EQ(links->CntLink(g), 2);
  }
  EXPECT_TRUE(Warnings(chart).empty());
  // Every data type from 1 to 8 names its group; others keep the name.
  for (int type = 0; type <= 10; ++type) {
    char* name = hvstrdup("From the file");
    chart.GetLinkTypeName(type, &name);
    EXPECT_STREQ(name, type >= 1 && type <= 8 ? names[type] : "From the file") << type;
    hvmemfre(name);
  }
  // A change of language names the groups again by their data type.
  links->SetGroupName(0, "Old");
  links->SetGroupName(4, "Custom");
  chart.ChangeLanguage();
  EXPECT_STREQ(links->GetGroupName(0), "Manufacturing Order Step Links");
  EXPECT_STREQ(links->GetGroupName(4), "Custom");
}

TEST_F(ChartLinkFile, AHeaderThatCannotBeReadIsWarnedAbout) {
  Write("chart.L01", "Links\n1.00\nName\nfour\n");
  QGSGanttData chart;
  LoadChart(&chart);
  ASSERT_EQ(chart.GetGanttLink()->CntGroup(), 1);
  std::vector<std::string> warnings = Warnings(chart);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("line     4: Warning: the line of type and data type"),
            std::string::npos);
  EXPECT_NE(warnings[1].find("the file ends inside its header"), std::string::npos);
  EXPECT_EQ(chart.LoadLink(Path("missing.L01").c_str()), 0);
  EXPECT_EQ(chart.GetGanttLink()->CntGroup(), 1);
}

TEST_F(ChartLinkFile, SavedAndReadBackTheSame) {
  Write("chart.L01", kLinkHead + "9002 9003 1\n9001 9002 -30\n9005 9001 0\n");
  Write("chart.N01", "Links\n1.00\nShared\n1 10\n5\n9003 9005 7\n");
  QGSGanttData chart;
  LoadChart(&chart);
  ASSERT_EQ(chart.GetGanttLink()->CntGroup(), 2);
  const std::vector<Link> precedence = LinksOf(chart, 0);
  EXPECT_EQ(precedence.size(), 1u * 3 + 2 * 3 + 1 * 2);
  ASSERT_EQ(chart.SaveAs(Path("copy.gna").c_str()), 1);
  // One line per pair of identifiers, in from-block order.
  EXPECT_EQ(Read(Path("copy.L01")),
            "ZELVO Gantt\r\n1.00\r\nManufacturing Order Step Links\r\n1 4\r\n255 0 0\r\n"
            "9001 9002 -30\r\n9002 9003 1\r\n9005 9001 0\r\n");
  const int32_t color = QGSGetColor(5, 1);
  std::ostringstream custom;
  custom << "ZELVO Gantt\r\n1.00\r\nShared\r\n1 10\r\n" << ((color / 65536) & 0xFF) << " "
         << ((color / 256) & 0xFF) << " " << (color & 0xFF) << "\r\n9003 9005 7\r\n";
  EXPECT_EQ(Read(Path("copy.N01")), custom.str());

  QGSGanttData back;
  ASSERT_EQ(back.Load(Path("copy.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(back).empty());
  QGSGanttLink* links = back.GetGanttLink();
  ASSERT_EQ(links->CntGroup(), 2);
  EXPECT_EQ(LinksOf(back, 0), precedence);
  EXPECT_EQ(LinksOf(back, 1), LinksOf(chart, 1));
  for (int g = 0; g < 2; ++g) {
    EXPECT_STREQ(links->GetGroupName(g), chart.GetGanttLink()->GetGroupName(g));
    EXPECT_EQ(links->GetGroupType(g), chart.GetGanttLink()->GetGroupType(g));
    EXPECT_EQ(links->GetGroupDataType(g), chart.GetGanttLink()->GetGroupDataType(g));
    EXPECT_EQ(links->GetGroupColor(g) & 0xFFFFFF, chart.GetGanttLink()->GetGroupColor(g) & 0xFFFFFF);
  }
  ASSERT_EQ(back.SaveAs(Path("again.gna").c_str()), 1);
  EXPECT_EQ(Read(Path("copy.L01")), Read(Path("again.L01")));
  EXPECT_EQ(Read(Path("copy.N01")), Read(Path("again.N01")));
}

TEST_F(ChartLinkFile, ALinkFileThatCannotBeWrittenFailsTheSave) {
  // The second link file is too large for the room left, the main file
  // and the first link file are not: the save fails with the second.
  const std::string ext = ".L02";
  const std::string before = kLinkHead + "9001 9003 0\n";
  std::string large = kLinkHead;
  for (int value = 0; value < 400; ++value) large += "9001 9003 " + std::to_string(value) + "\n";
  Write("chart" + ext, large);
  Write("chart.L01", before);
  QGSGanttData chart;
  LoadChart(&chart);
  ASSERT_EQ(chart.GetGanttLink()->CntGroup(), 2);
  chart.GetGanttLink()->SetLink(2, 8, 99, 1, 0);
  {
    qgdtatest::FileSizeLimit room(4096);
    EXPECT_EQ(chart.SaveAs(Path("chart.gna").c_str()), 0);
  }
  EXPECT_EQ(Read(Path("chart.gna")), kChart);
  EXPECT_EQ(Read(Path("chart.L01")), before);
  EXPECT_EQ(Read(Path("chart" + ext)), large);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 3);  // no temporary file is left behind
  EXPECT_STREQ(chart.GetFileName(), "chart");
}

// ---------------------------------------------------------------------------
// The demo chart's constraint and link files
// ---------------------------------------------------------------------------

class ChartDemoCompanions : public ChartTest {
 protected:
  // The lines of a file after its first skip lines, without line ends.
  static std::multiset<std::string> Lines(const std::string& path, int skip) {
    std::multiset<std::string> lines;
    std::istringstream in(Read(path));
    std::string line;
    for (int n = 0; std::getline(in, line); ++n) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (n >= skip) lines.insert(line);
    }
    return lines;
  }
};

TEST_F(ChartDemoCompanions, ReadWithoutAWarningAndSavedTheSame) {
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(SKEDRA_DEMO_DIR "/demo.gna"), 1);
  EXPECT_TRUE(Warnings(chart).empty()) << Warnings(chart)[0];
  EXPECT_TRUE(Reports().empty());

  // Constraints: the release of each order's first step, as a wait.
  QGSGanttDelay* delay = chart.GetGanttDelay();
  ASSERT_NE(delay, nullptr);
  int constraints = 0;
  for (int e = 0; e < delay->CntDelay_2(); ++e) constraints += delay->CntDelay_1(e);
  EXPECT_EQ(constraints, 6);  // the release of each order
  int first = delay->GetDelayBlockIndex(0, 9001);
  ASSERT_GE(first, 0);
  EXPECT_EQ(delay->GetDelayType(first, 0), 6);  // a wait
  EXPECT_EQ(delay->GetDelayDate(first, 0), At("2024.03.04 06:00"));
  for (int type = 1; type <= 12; ++type)
    EXPECT_EQ(hvvecdat<int>(delay->GetAvailability())[type - 1], type == 6 ? 1 : 0) << type;

  // Links: precedence and the custom shared-fixture links.
  QGSGanttLink* links = chart.GetGanttLink();
  ASSERT_EQ(links->CntGroup(), 2);
  EXPECT_STREQ(links->GetGroupExt(0), ".L01");
  EXPECT_EQ(links->CntLink(0), 22);
  EXPECT_EQ(links->GetGroupColor(0), 0xFF0000);
  EXPECT_TRUE(links->IsCustomLink(1));
  EXPECT_EQ(links->GetGroupDataType(1), 10);
  EXPECT_STREQ(links->GetGroupName(1), "Shared fixture");
  EXPECT_EQ(links->CntLink(1), 5);

  // Saved, the files hold the same constraints and links; saved again from
  // the copy, the same bytes.
  ASSERT_EQ(chart.SaveAs(Path("copy.gna").c_str()), 1);
  EXPECT_EQ(Lines(Path("copy.sch"), 4), Lines(SKEDRA_DEMO_DIR "/demo.sch", 4));
  EXPECT_EQ(Lines(Path("copy.L01"), 5), Lines(SKEDRA_DEMO_DIR "/demo.L01", 5));
  EXPECT_EQ(Lines(Path("copy.N01"), 5), Lines(SKEDRA_DEMO_DIR "/demo.N01", 5));
  QGSGanttData copy;
  ASSERT_EQ(copy.Load(Path("copy.gna").c_str()), 1);
  EXPECT_TRUE(Warnings(copy).empty()) << Warnings(copy)[0];
  ASSERT_EQ(copy.SaveAs(Path("again.gna").c_str()), 1);
  for (const char* ext : {".gna", ".sch", ".L01", ".N01"}) {
    EXPECT_EQ(Read(Path(std::string("copy") + ext)), Read(Path(std::string("again") + ext))) << ext;
  }
}

}  // namespace
