// Charts the window fuzz target found faults with: each opens in a chart
// window, is drawn, says what was wrong among its load warnings and reaches
// no contract check.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::Reports;

int ConfirmBox(const char*, const char*, unsigned) { return IDOK; }

struct Finding {
  const char* name;
  const char* file;  // the demo chart's companion file replaced
  const char* text;
  const char* warning;  // a piece of one load warning
};

void PrintTo(const Finding& f, std::ostream* out) { *out << f.name; }

class FuzzFinding : public qgprogtest::Program, public ::testing::WithParamInterface<Finding> {
 protected:
  FuzzFinding() : Program("fuzzfinding", ConfirmBox) {}
};

TEST_P(FuzzFinding, OpensWithAWarningAndNoCheck) {
  const Finding& f = GetParam();
  std::ofstream(folder / "charts" / f.file, std::ios::binary | std::ios::trunc) << f.text;
  // No database: the window opens without a connection.
  std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n";
  QGSDocument* doc =
      Start({"/dsn:none", "/user:planner", "/login:planner", "/Open:demo.gna"});
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetChartWindow(), nullptr);
  doc->GetChartWindow()->Invalidate();
  doc->GetChartWindow()->FlushInvalid();
  std::vector<std::string> warnings;
  const QGSGanttData* data = doc->GetGanttData();
  for (int i = 0; i < data->CntLoadWarning(); ++i) warnings.push_back(data->GetLoadWarning(i));
  bool found = false;
  for (const std::string& w : warnings) found = found || w.find(f.warning) != std::string::npos;
  EXPECT_TRUE(found) << ::testing::PrintToString(warnings);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FuzzFinding,
    ::testing::Values(
        // A view file whose view type is none the Views menu places.
        Finding{"ViewOfTypeZero", "demo.V01",
                "ZELVO Gantt\r\n1.00\r\nSchedule Constraints\r\n0\r\n9001 2024.03.04 06:00 2\r\n",
                "line     4: Warning: the view type 0 is none of 1, 2 and 3"},
        Finding{"ViewOfTypeNine", "demo.V02", "ZELVO Gantt\n1.00\nValues\n9 4\n9001 5\n",
                "line     4: Warning: the view type 9 is none of 1, 2 and 3"}),
    [](const ::testing::TestParamInfo<Finding>& info) { return std::string(info.param.name); });

}  // namespace
