// The program over bad input: run headless with the scripted companion
// library and no daemon flag, each broken chart gives its one box (the
// companion library's log records it), never the developer's contract box,
// and the run ends by itself with the exit code that says whether a chart
// was opened.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgprogtest.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The boxes of the log, one line each.
std::vector<std::string> Boxes(const std::string& log) {
  std::vector<std::string> boxes;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("HMessageBox(", 0) == 0) boxes.push_back(line);
  return boxes;
}

struct BadRun {
  const char* name;
  std::string chart;     // the text of bad.gna ("" with noFile: no file)
  bool noFile;
  int exitCode;
  const char* box;       // a piece of the one box shown
  const char* summary;   // the start of the summary line
};

std::string DemoWith(int line, const std::string& text) {
  std::istringstream in(ReadAll(fs::path(SKEDRA_DEMO_DIR) / "demo.gna"));
  std::string out, l;
  for (int n = 1; std::getline(in, l); ++n) {
    if (n == line) {
      if (text != "-") out += text + "\n";
    } else {
      out += l + "\n";
    }
  }
  return out;
}

std::vector<BadRun> BadRuns() {
  const char* kWarned = "parts of its files could not be read: do you want to see the warnings?";
  const char* kOpened = "skedra: opened bad.gna";
  const char* kNone = "skedra: no chart opened";
  std::string binary(3000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7919 + 13) % 256);
  return {
      {"ReversedFilter", DemoWith(8, "2024.03.01 00:00"), false, 0, kWarned, kOpened},
      {"EqualFilter", DemoWith(8, "2024.03.04 00:00"), false, 0, kWarned, kOpened},
      {"FilterWithoutEnd", DemoWith(8, "-"), false, 0, kWarned, kOpened},
      {"LineOver1023Bytes", DemoWith(12, std::string(1500, 'x')), false, 0, kWarned, kOpened},
      {"DateBefore1986", DemoWith(16, "1985.03.09 00:00"), false, 0, kWarned, kOpened},
      {"DateIn2099", DemoWith(16, "2099.03.09 00:00"), false, 0, kWarned, kOpened},
      // Found by the window fuzz target: a block without an identifier
      // reached the window's contract checks.
      {"BlockIdentifierZero", DemoWith(14, "0"), false, 0, kWarned, kOpened},
      {"Empty", "", false, 1, "Error: the file is empty", kNone},
      {"Binary", binary, false, 1, "holds a NUL byte: the file is no chart text", kNone},
      {"Truncated", DemoWith(5, "-").substr(0, 60), false, 1,
       "Error: the file ends inside its header, at line", kNone},
      {"Missing", "", true, 1, "Unable to find specified file", kNone},
  };
}

class ProgramOverBadInput : public ::testing::TestWithParam<BadRun> {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("skedra_bad_" + std::to_string(getpid()) + "_" + GetParam().name);
    qglibtest::UseCompanionFolder(folder, SKEDRA_DEMO_DIR, COMPANION_LIBRARY);
    std::ofstream(folder / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList "
                                        "English|ENU|Français|FRA\n";
  }
  void TearDown() override {
    fs::remove_all(folder);
    unsetenv("GANTTFILEPATH");
  }
  fs::path folder;
};

TEST_P(ProgramOverBadInput, OneClearBoxAndACleanEnd) {
  const BadRun& c = GetParam();
  if (!c.noFile) std::ofstream(folder / "charts" / "bad.gna", std::ios::binary) << c.chart;
  const std::string command =
      "cd " + folder.string() +
      " && env -u DISPLAY -u WAYLAND_DISPLAY -u HDAEMON QT_QPA_PLATFORM=offscreen "
      "SKEDRA_QUIT_AFTER_OPEN=1 ZELVOLOGFILES=" + folder.string() + " " SKEDRA_EXE
      " /dsn:" + folder.string() + "/demo.db /user:planner /login:planner /Open:bad.gna >" +
      (folder / "out").string() + " 2>" + (folder / "err").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "the program ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  const std::string out = ReadAll(folder / "out");
  const std::string err = ReadAll(folder / "err");
  EXPECT_EQ(out.rfind(c.summary, 0), 0u) << out;
  // Never the developer's box, in any form.
  EXPECT_EQ(err.find("precondition"), std::string::npos) << err;
  EXPECT_EQ(err.find("Abort = abort pgm"), std::string::npos) << err;
  const std::vector<std::string> boxes = Boxes(ReadAll(folder / "log"));
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
  EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramOverBadInput, ::testing::ValuesIn(BadRuns()),
                         [](const ::testing::TestParamInfo<BadRun>& info) {
                           return std::string(info.param.name);
                         });

// A box answered after its own event loop ran, as a box on a screen runs
// one: pending redraws are drawn while the box is up.
int g_loopBoxes = 0;
int AnswerAfterALoop(const char*, const char*, unsigned) {
  ++g_loopBoxes;
  xvttest::processEvents();
  return IDOK;
}

class ProgramAfterABox : public qgprogtest::Program {
 protected:
  ProgramAfterABox() : Program("boxdraw", AnswerAfterALoop, true) {}
};

TEST_F(ProgramAfterABox, TheChartWindowIsDrawnWholeAfterALogOnErrorBox) {
  std::ofstream(folder / "script") << "GetZelvoInfo 1|nowhere.db|planner|secret|planner\n"
                                      "GanttAccess 2\nGetLanguageList English|ENU\n";
  QGSDocument* doc = Start({"/Open:demo.gna"});
  ASSERT_NE(doc, nullptr);
  CWindow* window = doc->GetChartWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_GT(g_loopBoxes, 0);  // the failed log-on was shown while the window was built
  // What the window shows after the box is what it shows when drawn anew.
  const QImage shown = window->GetImage().copy();
  window->Invalidate();
  window->FlushInvalid();
  EXPECT_TRUE(shown == window->GetImage());
  EXPECT_TRUE(qglibtest::Reports().empty()) << qglibtest::Reports().front();
}

}  // namespace
