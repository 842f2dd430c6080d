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
#include "qglibutl.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

int ConfirmBox(const char*, const char*, unsigned) { return IDOK; }

struct Finding {
  const char* name;
  const char* file;  // the demo chart's companion file replaced
  const char* text;
  const char* warning;  // a piece of one load warning
};

void PrintTo(const Finding& f, std::ostream* out) { *out << f.name; }

class FuzzFinding : public ::testing::TestWithParam<Finding> {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    hvsetorg(86);
    Reports().clear();
    hvsetfat(RecordReport);
    xvttest::ensureApplication();
    oldDir = fs::current_path();
    folder = fs::temp_directory_path() / ("skedra_fuzzfinding_" + std::to_string(getpid()));
    qglibtest::UseCompanionFolder(folder, SKEDRA_DEMO_DIR, COMPANION_LIBRARY);
    qglibtest::UseEnglishTexts();
    QGSSetDataLanguage("");
    previousAnswerer = winSetBoxAnswerer(ConfirmBox);
  }
  void TearDown() override {
    if (app) {
      app->FinishFramework();
      app.reset();
    }
    xvttest::processEvents();
    QGSFormsLibrary::Unload();
    winSetBoxAnswerer(previousAnswerer);
    fs::current_path(oldDir);
    fs::remove_all(folder);
    unsetenv("GANTTFILEPATH");
    hvsetfat(nullptr);
  }

  fs::path oldDir, folder;
  std::unique_ptr<QGSApplication> app;
  WinBoxAnswerer previousAnswerer = nullptr;
};

TEST_P(FuzzFinding, OpensWithAWarningAndNoCheck) {
  const Finding& f = GetParam();
  std::ofstream(folder / "charts" / f.file, std::ios::binary | std::ios::trunc) << f.text;
  // No database: the window opens without a connection.
  std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n";
  ASSERT_NE(QGSFormsLibrary::Load(), nullptr);
  app = std::make_unique<QGSApplication>();
  std::vector<std::string> storage = {(folder / "skedra").string(), "/dsn:none", "/user:planner",
                                      "/login:planner", "/Open:demo.gna"};
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  ASSERT_EQ(app->Begin(argc, argv.data()), 1);
  xvttest::processEvents();
  QGSDocument* doc = nullptr;
  for (CDocument* d : app->GetDocuments())
    if (auto* q = dynamic_cast<QGSDocument*>(d)) doc = q;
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
