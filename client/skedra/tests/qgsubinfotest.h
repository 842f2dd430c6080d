// Shared by the tests of the information panel's texts and the analysis
// views: the program's application over the scripted companion library
// with the demo chart opened on the command line, optionally with a copy of
// the demo database; access to the window's settings; and the demo chart
// read independently of the viewer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgprogtest.h"
#include "qgsub.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

// The window's settings that the commands set.
struct QGSGanttSubviewInfoAccess {
  static int& InfoMode(QGSGanttSubview* c) { return c->infoMode; }
  static int& InfoBoxShown(QGSGanttSubview* c) { return c->infoBoxShown; }
  static int& InfoBoxOpensForms(QGSGanttSubview* c) { return c->infoBoxOpensForms; }
  static int& CompareOn(QGSGanttSubview* c) { return c->compareOn; }
  static int& Synchronisation(QGSGanttSubview* c) { return c->synchronisation; }
  static int& ConstraintKind(QGSGanttSubview* c) { return c->constraintKind; }
  static int& ConstraintOptions(QGSGanttSubview* c) { return c->constraintOptions; }
  static int& CompareOptions(QGSGanttSubview* c) { return c->compareOptions; }
  static int& CompareKind(QGSGanttSubview* c) { return c->compareKind; }
  static int& CompareDateMode(QGSGanttSubview* c) { return c->compareDateMode; }
  static int* Totals(QGSGanttSubview* c) { return c->statisticsTotals; }
  static intptr_t FormHandle(QGSGanttSubview* c) { return c->formHandle; }
};

namespace qgsubinfotest {

namespace fs = std::filesystem;
using Access = QGSGanttSubviewInfoAccess;

inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

inline int ConfirmBox(const char* text, const char*, unsigned) {
  Boxes().push_back(text != nullptr ? text : "");
  return IDOK;
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One line of the demo chart as its file holds it.
struct FileLabel {
  std::string code;
  int blocks = 0;
  int later = 0, earlier = 0, onTime = 0;
  int64_t duration = 0, downTime = 0;
};

// The demo chart's lines, read from its file without the viewer: blocks,
// their calculated durations, down times, and how their calculated ends
// compare with their planned ends. Keyed by the line's code.
inline std::map<std::string, FileLabel> ReadDemoChart(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto seconds = [](const std::string& text) {
    struct tm t {};
    sscanf(text.c_str(), "%d.%d.%d %d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
           &t.tm_min);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    return static_cast<int64_t>(timegm(&t));
  };
  std::map<std::string, FileLabel> labels;
  std::string current;
  size_t i = 8;  // after the header
  while (i < lines.size()) {
    const std::string kind = lines[i];
    if (kind == "0") {
      current = lines[i + 2];
      labels[current].code = current;
      i += 4;
    } else if (kind == "1") {
      FileLabel& l = labels[current];
      const int64_t begin = seconds(lines[i + 3]), end = seconds(lines[i + 4]);
      const int64_t plannedEnd = seconds(lines[i + 6]);
      ++l.blocks;
      l.duration += end - begin;
      if (end > plannedEnd) ++l.later;
      else if (end < plannedEnd) ++l.earlier;
      else ++l.onTime;
      i += 7;
    } else if (kind == "2") {
      labels[current].downTime += seconds(lines[i + 4]) - seconds(lines[i + 3]);
      i += 5;
    } else {
      ADD_FAILURE() << "unexpected line " << i << ": " << kind;
      break;
    }
  }
  return labels;
}

// The test's folder is named after the test.
inline std::string InfoFolderName() {
  return std::string("info_") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

class ChartWindow : public qgprogtest::Program {
 protected:
  ChartWindow() : Program(InfoFolderName().c_str(), ConfirmBox, true) {}
  void SetUp() override {
    Program::SetUp();
    Boxes().clear();
  }
  // The program ends with the boxes still answered by the test.
  void TearDown() override {
    Close();
    Program::TearDown();
  }

  // A copy of the demo database, made by the demo's own script.
  std::string MakeDemoDatabase() {
    const std::string path = (folder / "demo.db").string();
    const std::string command =
        std::string("python3 ") + SKEDRA_DEMO_DIR + "/make_demo_db.py " + path + " > /dev/null";
    EXPECT_EQ(0, std::system(command.c_str()));
    return path;
  }

  // Opens the demo chart; the login and further script lines as given.
  void Open(const std::string& login, int access, const std::string& script = "") {
    std::ofstream(folder / "script") << "GetZelvoInfo " << login << "\nGanttAccess " << access
                                     << "\nGetLanguageList English|ENU\n"
                                     << script;
    doc = Start({"/Open:demo.gna"});
    ASSERT_NE(doc, nullptr);
    win = doc->GetChartWindow();
    ASSERT_NE(win, nullptr);
    ctl = doc->GetController();
    ASSERT_NE(ctl, nullptr);
    data = doc->GetGanttData();
  }
  // Without a connection: no data source.
  void OpenWithoutConnection(const std::string& script = "") {
    Open("1||planner||planner", 1, script);
  }
  void OpenWithDatabase(const std::string& script = "") {
    Open("1|" + MakeDemoDatabase() + "|planner|secret|planner", 1, script);
  }

  void Close() {
    Program::Close();
    doc = nullptr;
    ctl = nullptr;
    data = nullptr;
  }

  // Replaces the demo chart's header codes (object, line and schedule kind).
  void SetChartKinds(const std::string& kinds) {
    const fs::path chart = folder / "charts" / "demo.gna";
    std::string text = ReadText(std::filesystem::path(SKEDRA_DEMO_DIR) / "demo.gna");
    const size_t at = text.find("\n4 8 1");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, 5, kinds);
    std::ofstream(chart, std::ios::trunc) << text;
  }

  // The companion library's log lines that begin with the text.
  std::vector<std::string> LogLines(const std::string& start) const {
    std::vector<std::string> found;
    std::istringstream in(ReadText(folder / "log"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  }

  // The index of the first block of the kind whose code is given ("" any).
  int BlockIndex(int kind, const std::string& code = "") const {
    for (int i = 0; i < data->CntBlock(); ++i) {
      QGSGanttBlock* b = data->GetBlock(i);
      if (b->GetType() == kind && (code.empty() || code == b->GetCode())) return i;
    }
    return -1;
  }

  // Selects the block as a click does (the canvas tells the window).
  void Select(int block, bool add = false) { ctl->GetGraph()->SelectBlock(false, add, block); }
  void Deselect() { ctl->GetGraph()->DeSelectBlock(false, false); }

  QGSDocument* doc = nullptr;
  CWindow* win = nullptr;
  QGSGanttSubview* ctl = nullptr;
  QGSGanttData* data = nullptr;
};

}  // namespace qgsubinfotest
