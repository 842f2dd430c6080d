// The chart window's keyboard, find and settings file on the demo chart:
// real key events sent to the window, the find dialog of the scripted
// companion library, and the settings file read when a window opens.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/within.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtalnk.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgprogtest.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubpal.h"
#include "win/winshim.h"
#include "xvt/xvt.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A chart window controller whose menu commands are recorded (and then run
// as the window runs them) and whose edit mode the test sets.
class SpyController : public QGSGanttSubview {
 public:
  using QGSGanttSubview::QGSGanttSubview;
  int GetEditMode() const override { return edit; }
  int MyDoMenuCommand(long command, bool shift, bool control) override {
    commands.push_back(command);
    return QGSGanttSubview::MyDoMenuCommand(command, shift, control);
  }
  int edit = 0;
  std::vector<long> commands;
};

// The program's application over the scripted companion library, with the
// demo chart opened on the command line from the folder the program lies in.
class KeysWindow : public qgprogtest::Program {
 protected:
  KeysWindow() : Program("keys", nullptr, true) {}
  void TearDown() override {
    Close();
    Program::TearDown();
  }

  // Opens the demo chart with the companion library's answers given; the
  // program lies in the folder (or, with an empty directory, nowhere). With
  // a language, French and German are installed and the program is started
  // in that language.
  void Open(const std::string& answers = "", const std::string& program = "",
            const std::string& language = "") {
    std::ofstream(folder / "script")
        << "GetZelvoInfo 1||planner||planner\nGanttAccess 1\n"
        << (language.empty() ? "GetLanguageList English|ENU\n"
                             : "GetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n")
        << answers;
    std::vector<std::string> words = {"/Open:demo.gna"};
    if (!language.empty()) words.push_back("/Language:" + language);
    doc = Start(words, program);
    ASSERT_NE(doc, nullptr);
    win = doc->GetChartWindow();
    ASSERT_NE(win, nullptr);
    ctl = doc->GetController();
    ASSERT_NE(ctl, nullptr);
  }

  void Close() {
    if (spyWin != nullptr) {
      spyWin->Close();
      spyWin = nullptr;
      spy = nullptr;
      xvttest::processEvents();
    }
    Program::Close();
    doc = nullptr;
    ctl = nullptr;
    win = nullptr;
  }

  // A second window on the chart with a recording controller.
  void OpenSpy() {
    spyWin = new CWindow(doc, CRect(0, 0, 900, 400), "spy");
    spy = new SpyController(spyWin, spyWin->GetClientRect());
    spy->SetGlue(-1);
    xvttest::processEvents();
  }

  // The lines of the companion library's log that start with the text.
  std::vector<std::string> LogLines(const std::string& start) const {
    std::vector<std::string> found;
    std::istringstream in(ReadFile(folder / "log"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  }

  QGSDocument* doc = nullptr;
  CWindow* win = nullptr;
  QGSGanttSubview* ctl = nullptr;
  CWindow* spyWin = nullptr;
  SpyController* spy = nullptr;
};

// ---- Keys ----

// Keys that run commands: the command each runs, with and without shift
// and control; other keys run none.
TEST_F(KeysWindow, KeysRunTheirCommands) {
  Open();
  OpenSpy();
  struct Case {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers mods;
    const char* text;
    std::vector<long> commands;
  };
  const Case cases[] = {
      // "+" zooms in however the layout types it (Shift and "=" on a US
      // keyboard); Shift with the keypad's + and - gives the maximum and
      // the minimum, and so does Shift with the main keys' "-", whatever
      // character the layout makes of it ("_" on a US keyboard), and Shift
      // with the main keys' "+" of a German keyboard, which makes "*" of it.
      // "_" and "*" alone (keys of their own on a French keyboard) zoom
      // nothing.
      {"+", Qt::Key_Plus, Qt::NoModifier, "+", {14301}},
      {"shift =, a US +", Qt::Key_Plus, Qt::ShiftModifier, "+", {14301}},
      {"keypad +", Qt::Key_Plus, Qt::KeypadModifier, "+", {14301}},
      {"shift keypad +", Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier, "+", {14304}},
      {"shift +, a German *", Qt::Key_Asterisk, Qt::ShiftModifier, "*", {14304}},
      {"shift +, the key kept, the character made", Qt::Key_Plus, Qt::ShiftModifier, "*",
       {14304}},
      {"shift keypad *", Qt::Key_Asterisk, Qt::ShiftModifier | Qt::KeypadModifier, "*", {14304}},
      {"* alone, a French key", Qt::Key_Asterisk, Qt::NoModifier, "*", {}},
      {"keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, "*", {}},
      {"-", Qt::Key_Minus, Qt::NoModifier, "-", {14302}},
      {"keypad -", Qt::Key_Minus, Qt::KeypadModifier, "-", {14302}},
      {"shift keypad -", Qt::Key_Minus, Qt::ShiftModifier | Qt::KeypadModifier, "-", {14303}},
      {"shift - on the main keys, a US _", Qt::Key_Underscore, Qt::ShiftModifier, "_", {14303}},
      {"shift - on the main keys, the key kept", Qt::Key_Minus, Qt::ShiftModifier, "-", {14303}},
      {"shift - on the main keys, the character made", Qt::Key_Minus, Qt::ShiftModifier, "_",
       {14303}},
      {"_ alone, a French 8", Qt::Key_Underscore, Qt::NoModifier, "_", {}},
      {"control _", Qt::Key_Underscore, Qt::ControlModifier, "_", {}},
      {"control Z outside edit mode", Qt::Key_Z, Qt::ControlModifier, "\x1a", {}},
      {"control G", Qt::Key_G, Qt::ControlModifier, "\x07", {10700}},
      {"G", Qt::Key_G, Qt::NoModifier, "g", {}},
      {"?", Qt::Key_Question, Qt::ShiftModifier, "?", {14500}},
      {"F3", Qt::Key_F3, Qt::NoModifier, "", {10600}},
      {"F4", Qt::Key_F4, Qt::NoModifier, "", {}},
      {"x", Qt::Key_X, Qt::NoModifier, "x", {}},
      {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    spy->commands.clear();
    xvttest::key(spyWin, c.qtKey, c.mods, QString::fromLatin1(c.text));
    xvttest::processEvents();
    EXPECT_EQ(spy->commands, c.commands);
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The zoom each key gives, through the window's key events, from a chart
// zoomed in two steps: the same as the menu's item, or none at all. Shift
// with "-" gives the minimum on the keypad and on the main keys, as the key
// with Shift or as the character Shift makes of it ("_" on US and German
// keyboards); Shift with "+" the maximum on the keypad and on a German
// keyboard's main keys ("*"); "+" typed with Shift on a US keyboard is one
// step in. "_" and "*" alone, keys of their own on a French keyboard, zoom
// nothing.
TEST_F(KeysWindow, EachZoomKeyGivesTheZoomOfItsItem) {
  Open();
  win->SetDesktopFrame(CRect(0, 0, 900, 500));
  xvttest::processEvents();
  QGSGraph* graph = ctl->GetGraph();
  graph->DeSelectBlock(false, false);  // the maximum is taken around the whole chart
  struct Zoom {
    int steps;  // the zoom stack's entries
    int32_t begin, end;
    bool operator==(const Zoom&) const = default;
  };
  auto now = [&] {
    EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(), graph->GetDisplayBeginDate());
    EXPECT_EQ(ctl->GetScale()->GetDisplayEndDate(), graph->GetDisplayEndDate());
    return Zoom{graph->CntZoom(), graph->GetDisplayBeginDate(), graph->GetDisplayEndDate()};
  };
  // The whole chart, then two steps in, through the menu.
  auto start = [&] {
    xvttest::chooseMenu(app.get(), 14303);
    xvttest::chooseMenu(app.get(), 14301);
    xvttest::chooseMenu(app.get(), 14301);
    xvttest::processEvents();
    return now();
  };
  const Zoom started = start();
  ASSERT_EQ(started.steps, 3);
  const Zoom whole = {1, graph->GetBeginDate(), graph->GetEndDate()};
  const auto kShift = Qt::ShiftModifier, kPad = Qt::KeypadModifier, kNone = Qt::NoModifier;
  struct Case {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers mods;
    const char* text;
    long item;  // the zoom item whose zoom the key gives; 0 for none
  };
  const Case cases[] = {
      {"+", Qt::Key_Plus, kNone, "+", 14301},
      {"US shift and =", Qt::Key_Plus, kShift, "+", 14301},
      {"keypad +", Qt::Key_Plus, kPad, "+", 14301},
      {"shift keypad +", Qt::Key_Plus, kShift | kPad, "+", 14304},
      {"German shift and +", Qt::Key_Asterisk, kShift, "*", 14304},
      {"US shift and 8", Qt::Key_Asterisk, kShift, "*", 14304},
      {"shift keypad *", Qt::Key_Asterisk, kShift | kPad, "*", 14304},
      {"French *", Qt::Key_Asterisk, kNone, "*", 0},
      {"keypad *", Qt::Key_Asterisk, kPad, "*", 0},
      {"-", Qt::Key_Minus, kNone, "-", 14302},
      {"keypad -", Qt::Key_Minus, kPad, "-", 14302},
      {"shift keypad -", Qt::Key_Minus, kShift | kPad, "-", 14303},
      {"US shift and -", Qt::Key_Underscore, kShift, "_", 14303},
      {"shift and -, the key kept", Qt::Key_Minus, kShift, "-", 14303},
      {"shift and -, the character made", Qt::Key_Minus, kShift, "_", 14303},
      {"French _, the unshifted 8", Qt::Key_Underscore, kNone, "_", 0},
      {"French shift and 8", Qt::Key_8, kShift, "8", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Zoom wanted = start();
    if (c.item != 0) {
      xvttest::chooseMenu(app.get(), c.item);
      xvttest::processEvents();
      wanted = now();
      ASSERT_NE(wanted, started) << "the item " << c.item << " zooms nothing";
      start();
    }
    xvttest::key(win, c.qtKey, c.mods, QString::fromLatin1(c.text));
    xvttest::processEvents();
    const Zoom got = now();
    EXPECT_EQ(got, wanted) << got.steps << " " << got.begin << "-" << got.end;
    if (c.item == 14303) {
      EXPECT_EQ(got, whole);
    }
    if (c.item == 14304) {
      EXPECT_LT(got.end - got.begin, started.end - started.begin);
    }
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The cursor and page keys scroll the canvas over its lines and its time,
// Tab and back tab the label list over its columns; the label list keeps
// the canvas's top line.
TEST_F(KeysWindow, KeysScrollTheCanvasAndTheLabelList) {
  Open();
  win->SetDesktopFrame(CRect(0, 0, 640, 190));
  xvttest::processEvents();
  QGSGraph* graph = ctl->GetGraph();
  QGSLabelList* list = ctl->GetLabelList();
  // Zoomed in, the canvas can scroll in time.
  ASSERT_TRUE(graph->Zoom_1(1));
  ASSERT_TRUE(graph->Zoom_1(1));
  xvttest::processEvents();
  const int32_t begin = graph->GetDisplayBeginDate();
  const int first = graph->GetFirstLine();
  const int perPage = graph->GetLinesPerPage();
  const int bottomTop = std::max(first, graph->GetLastLine() + 2 - perPage);
  ASSERT_GT(bottomTop, first + 1) << "the window shows every line";
  ASSERT_GE(perPage, 1);

  struct Step {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers mods;
    int top;         // the canvas's top line after the key
    int timeChange;  // -1 earlier, 0 the same, 1 later
  };
  const int secondPage = std::min(first + perPage, bottomTop);
  const Step steps[] = {
      {"Down", Qt::Key_Down, Qt::NoModifier, first + 1, 0},
      {"Up", Qt::Key_Up, Qt::NoModifier, first, 0},
      {"Up at the top", Qt::Key_Up, Qt::NoModifier, first, 0},
      {"Page Down", Qt::Key_PageDown, Qt::NoModifier, secondPage, 0},
      {"Page Up", Qt::Key_PageUp, Qt::NoModifier, first, 0},
      {"End", Qt::Key_End, Qt::NoModifier, bottomTop, 0},
      {"Down at the bottom", Qt::Key_Down, Qt::NoModifier, bottomTop, 0},
      {"Home", Qt::Key_Home, Qt::NoModifier, first, 0},
      {"Right", Qt::Key_Right, Qt::NoModifier, first, 1},
      {"Left", Qt::Key_Left, Qt::NoModifier, first, -1},
  };
  int32_t before = begin;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    xvttest::key(win, s.qtKey, s.mods);
    xvttest::processEvents();
    EXPECT_EQ(graph->GetTopLine(), s.top);
    EXPECT_EQ(list->GetFirstRow(), graph->GetTopLine());
    const int32_t now = graph->GetDisplayBeginDate();
    EXPECT_EQ(now > before ? 1 : now < before ? -1 : 0, s.timeChange);
    if (s.timeChange != 0) {
      EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(), now);
    }
    before = now;
  }
  EXPECT_EQ(graph->GetDisplayBeginDate(), begin);

  // The label list: nine columns in 170 units scroll by one column.
  const int column = list->GetFirstColumn();
  xvttest::key(win, Qt::Key_Tab);
  EXPECT_EQ(list->GetFirstColumn(), column + 1);
  xvttest::key(win, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(list->GetFirstColumn(), column);
  xvttest::key(win, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(list->GetFirstColumn(), column);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// "~" stacks the chart windows of the application: one window fills the
// desktop.
TEST_F(KeysWindow, TildeStacksTheChartWindows) {
  Open();
  win->SetDesktopFrame(CRect(30, 40, 330, 240));
  xvttest::processEvents();
  xvttest::key(win, Qt::Key_AsciiTilde, Qt::ShiftModifier, "~");
  xvttest::processEvents();
  const CRect desktop = app->GetDesktopRect();
  const CRect frame = win->GetDesktopFrame();
  EXPECT_EQ(frame.Left(), desktop.Left());
  EXPECT_EQ(frame.Top(), desktop.Top());
  EXPECT_EQ(frame.Width(), desktop.Width());
  EXPECT_EQ(frame.Height(), desktop.Height());
}

// ---- Deleting links ----

// The demo chart with a sequence group (data type -1) of three links
// 9001 -> 9007 -> 9011 -> 9015 beside its precedence group.
class LinkKeys : public KeysWindow {
 protected:
  void OpenWithSequence(const std::string& answers) {
    std::ofstream(folder / "charts" / "demo.L02")
        << "ZELVO Gantt\n1.00\nSequence\n1 -1\n0 0 255\n9001 9007 1\n9007 9011 1\n"
           "9011 9015 1\n";
    Open(answers);
    OpenSpy();
    QGSGanttLink* links = doc->GetGanttData()->GetGanttLink();
    for (int g = 0; g < links->CntGroup(); ++g) {
      if (links->GetGroupDataType(g) == -1 && sequence < 0) sequence = g;
      if (links->GetGroupDataType(g) != -1 && links->CntLink(g) > 0 && other < 0) other = g;
    }
    ASSERT_GE(sequence, 0);
    ASSERT_GE(other, 0);
    ASSERT_EQ(links->CntLink(sequence), 3);
  }

  // The sequence group's links as "from-id>to-id".
  std::vector<std::string> SequenceLinks() const {
    QGSGanttData* data = doc->GetGanttData();
    QGSGanttLink* links = data->GetGanttLink();
    std::vector<std::string> texts;
    for (int l = 0; l < links->CntLink(sequence); ++l) {
      int from, to, value;
      links->GetLink(&from, &to, &value, sequence, l);
      texts.push_back(std::to_string(data->GetBlock(from)->GetId()) + ">" +
                      std::to_string(data->GetBlock(to)->GetId()));
    }
    return texts;
  }

  void PressDelete() {
    xvttest::key(spyWin, Qt::Key_Delete);
    xvttest::processEvents();
  }

  int sequence = -1;
  int other = -1;
};

TEST_F(LinkKeys, DeleteNeedsEditModeAndASelectedLink) {
  OpenWithSequence("HMessageBox Yes\n");
  QGSGraph* graph = spy->GetGraph();
  // Outside edit mode a selected link stays.
  graph->SelectLink(false, false, sequence, 1);
  PressDelete();
  EXPECT_EQ(SequenceLinks().size(), 3u);
  // In edit mode without a selected link nothing is asked.
  spy->edit = 1;
  graph->DeSelectLink(false, false);
  PressDelete();
  EXPECT_EQ(SequenceLinks().size(), 3u);
  EXPECT_TRUE(LogLines("HMessageBox").empty());
}

TEST_F(LinkKeys, ALinkOfAnotherGroupIsNotDeleted) {
  OpenWithSequence("HMessageBox Yes\n");
  spy->edit = 1;
  QGSGraph* graph = spy->GetGraph();
  graph->SelectLink(false, false, sequence, 0);
  graph->SelectLink(false, true, other, 0);
  const int otherCount = doc->GetGanttData()->GetGanttLink()->CntLink(other);
  PressDelete();
  const auto boxes = LogLines("HMessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\"Selected link cannot be deleted.\", \"Error\""), std::string::npos)
      << boxes[0];
  EXPECT_EQ(SequenceLinks().size(), 3u);
  EXPECT_EQ(doc->GetGanttData()->GetGanttLink()->CntLink(other), otherCount);
  EXPECT_EQ(graph->CntCurrentLink(), 2);
}

TEST_F(LinkKeys, TheAnswerDecides) {
  struct Case {
    const char* answer;
    std::vector<std::string> left;
  };
  const Case cases[] = {{"No", {"9001>9007", "9007>9011", "9011>9015"}},
                        {"Yes", {"9007>9011"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    sequence = other = -1;
    OpenWithSequence(std::string("HMessageBox ") + c.answer + "\n");
    spy->edit = 1;
    QGSGraph* graph = spy->GetGraph();
    graph->SelectLink(false, false, sequence, 0);
    graph->SelectLink(false, true, sequence, 2);
    PressDelete();
    const auto boxes = LogLines("HMessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"Do you want to delete the selected link(s)?\\n\", \"\", 0x2024"),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(SequenceLinks(), c.left);
    EXPECT_EQ(graph->CntCurrentLink(), std::string(c.answer) == "Yes" ? 0 : 2);
    EXPECT_TRUE(Reports().empty()) << Reports().front();
    Close();
    fs::remove(folder / "log");
  }
}

// ---- Find ----

class FindKeys : public KeysWindow {
 protected:
  // The blocks of the canvas in row order, line by line.
  std::vector<std::vector<int>> Rows() const {
    QGSGraph* graph = ctl->GetGraph();
    std::vector<std::vector<int>> rows;
    for (int line = 0; line < graph->CntRowData(); ++line) {
      rows.emplace_back();
      for (int p = 0; p < graph->CntRowDataChild(line); ++p)
        if (graph->GetRowDataChild(line, p) >= 0)
          rows.back().push_back(graph->GetRowDataChild(line, p));
    }
    return rows;
  }
  std::string Code(int block) const { return doc->GetGanttData()->GetBlock(block)->GetCode(); }
  // The answers of the dialog's searches, in order.
  std::vector<int> Answers() const {
    std::vector<int> answers;
    for (const std::string& line : LogLines("  find(")) {
      const size_t arrow = line.rfind("-> ");
      answers.push_back(arrow == std::string::npos ? -99 : std::stoi(line.substr(arrow + 3)));
    }
    return answers;
  }
  // Runs the Find command with the dialog's searches given, then reads the
  // selection.
  void RunFind() {
    ctl->Find();
    xvttest::processEvents();
  }
};

// The first search of a dialog starts at the chart's beginning whatever is
// selected and replaces the selection; the next ones go on from the block
// found, forwards and backwards.
TEST_F(FindKeys, SearchesGoOnFromTheBlockFound) {
  // Every down time of MCH-02 and MCH-03, in row order.
  Open("ShowFinder dt-mch-0|1|1|dt-mch-0|1|1|dt-mch-0|-1|1\n");
  const auto rows = Rows();
  std::vector<int> matches;
  for (const auto& row : rows)
    for (int b : row)
      if (Code(b).rfind("DT-MCH-0", 0) == 0) matches.push_back(b);
  ASSERT_GE(matches.size(), 3u);
  QGSGraph* graph = ctl->GetGraph();
  // Two selected blocks before the dialog opens, the last match among them.
  graph->SelectBlock(false, false, matches.back());
  graph->SelectBlock(false, true, rows[0][0]);
  ASSERT_EQ(graph->CntCurrentBlock(), 2);
  RunFind();
  EXPECT_EQ(Answers(), (std::vector<int>{1, 1, 1}));
  // Forwards to the first, then the second match; backwards to the first.
  ASSERT_EQ(graph->CntCurrentBlock(), 1);
  EXPECT_EQ(graph->GetCurrentBlock(0), matches[0]);
  // The chart's codes keep their case.
  EXPECT_EQ(Code(matches[0]).rfind("DT-MCH-0", 0), 0u);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// A search backwards from a line's first block finds the previous line's
// last block; before the chart's first block there is none; the first
// search of a dialog backwards starts at the chart's last block.
TEST_F(FindKeys, BackwardsAcrossLines) {
  Open();
  const auto rows = Rows();
  const int blocks = doc->GetGanttData()->CntBlock();
  // A line after the first whose first block has a code of its own.
  size_t line = 0;
  std::string code;
  for (size_t l = 1; l < rows.size() && code.empty(); ++l) {
    if (rows[l].empty()) continue;
    const std::string c = Code(rows[l][0]);
    int holders = 0;
    for (int b = 0; b < blocks; ++b)
      if (Code(b).find(c) != std::string::npos) ++holders;
    if (holders == 1) {
      line = l;
      code = c;
    }
  }
  ASSERT_FALSE(code.empty());
  size_t previous = line - 1;
  while (previous > 0 && rows[previous].empty()) --previous;
  ASSERT_FALSE(rows[previous].empty());
  const int firstBlock = rows[0][0];
  size_t lastLine = rows.size() - 1;
  while (lastLine > 0 && rows[lastLine].empty()) --lastLine;
  const int lastBlock = rows[lastLine].back();
  Close();

  Open("ShowFinder " + code + "|1|0|*|-1|0\nShowFinder *|1|0|*|-1|0\nShowFinder *|-1|0\n");
  QGSGraph* graph = ctl->GetGraph();
  struct Step {
    std::vector<int> answers;  // of the dialogs so far
    int current;
  };
  const Step steps[] = {{{1, 1}, rows[previous].back()},
                        {{1, 1, 1, 0}, firstBlock},
                        {{1, 1, 1, 0, 1}, lastBlock}};
  for (const Step& s : steps) {
    RunFind();
    EXPECT_EQ(Answers(), s.answers);
    ASSERT_EQ(graph->CntCurrentBlock(), 1);
    EXPECT_EQ(graph->GetCurrentBlock(0), s.current) << Code(graph->GetCurrentBlock(0));
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(FindKeys, CaseEmptyTextAndNotFound) {
  struct Case {
    const char* name;
    const char* searches;
    std::vector<int> answers;
    bool selected;  // a block is selected afterwards
  };
  const Case cases[] = {
      {"pattern ignoring case", "dt-mch*|1|1", {1}, true},
      {"pattern with case", "dt-mch*|1|0", {0}, false},
      {"part with case", "DT-MCH|1|0", {1}, true},
      {"part ignoring case backwards", "t-pnt|-1|1", {1}, true},
      {"not found", "zz-9|1|1|zz-9|-1|0", {0, 0}, false},
      {"empty text", "|1|1", {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(std::string("ShowFinder ") + c.searches + "\n");
    RunFind();
    EXPECT_EQ(Answers(), c.answers);
    EXPECT_EQ(ctl->GetGraph()->CntCurrentBlock(), c.selected ? 1 : 0);
    if (c.selected) {
      std::string code = Code(ctl->GetGraph()->GetCurrentBlock(0));
      EXPECT_EQ(code.rfind("DT-", 0), 0u) << code;
    }
    Close();
    fs::remove(folder / "log");
  }
}

// ---- The settings file ----

// The file as the window writes it for the states given: the header, the
// seven control sections and the Settings section.
std::string SettingsText(const std::string& edit, const std::string& display,
                         const std::string& compare, const std::string& constraints,
                         const std::string& other, const std::string& focus,
                         const std::string& filters, const std::string& settings) {
  return "skedra - ZELVO Gantt chart viewer\n1.02\n0\nGantt Setup\n"
         "[CTREDT]\t10000\n" + edit + "\n[CTRDDT]\t11100\n" + display +
         "\n[CTRCMP]\t11200\n" + compare + "\n[CTRCST]\t11300\n" + constraints +
         "\n[CTROTH]\t14000\n" + other + "\n[CTRFOC]\t14100\n" + focus +
         "\n[CTRFLT]\t14200\n" + filters + "\n[MNUSTP]\t15000\n" + settings + "\n";
}

// A window of a user without editing rights: its bar lacks 10200, 10300,
// 10400, 10500 and 10900, which the file gives as collapsed (1).
const std::string kEditDefault = "0 1 1 1 1 1 0 0";

class SettingsFile : public KeysWindow {
 protected:
  void Write(const std::string& text) {
    std::ofstream(folder / "skedra.stp", std::ios::binary) << text;
  }

  // The seven settings as the window holds them.
  std::vector<int> Settings() const {
    return {ctl->GetCalendarMode(),       ctl->GetBorderStyle(), ctl->GetGridMode(),
            ctl->GetColorPalette()->GetColorScale(), ctl->GetGraph()->GetLinkWidth(),
            ctl->GetTextBoxHeightMode()};
  }
  // Collapsed (bit 0) and hidden (bit 1) of a control.
  int Control(int command) const {
    return (ctl->GetCtrlBar()->GetFull(command) == 0 ? 1 : 0) |
           (ctl->GetCtrlBar()->GetHide(command) != 0 ? 2 : 0);
  }
};

// Defaults of the window: calendar 3, borders 0x50, grid 0x24, the palette's
// scale 2 (both colours), link width 2, height mode 4.
const std::vector<int> kDefaults = {3, 0x50, 0x24, 2, 2, 4};

// A file written by the window reads back into the same states, and the
// window writes it again byte for byte.
TEST_F(SettingsFile, RoundTrip) {
  // The edit section: 10600 collapsed and 10700 hidden.
  const std::string edit = "0 1 1 1 1 1 1 2";
  const std::string full = SettingsText(edit, "1 0 2 0 3", "0 1 0 0 0 2 0 0 0 0 3 0 1",
                                        "3 0 0 1 0 0 2", "1", "0 2 1", "1 0 3 0",
                                        "1 85 73 1 3 2 1");
  Write(full);
  Open();
  EXPECT_EQ(Settings(), (std::vector<int>{1, 85, 73, -1, 3, 2}));
  EXPECT_FLOAT_EQ(ctl->GetTextBoxHeightFraction(), 0.5f);
  EXPECT_EQ(Control(10600), 1);
  EXPECT_EQ(Control(10700), 2);
  EXPECT_EQ(Control(11102), 2);
  EXPECT_EQ(Control(11104), 3);
  EXPECT_EQ(Control(14500), 1);
  fs::remove(folder / "skedra.stp");
  ASSERT_EQ(ctl->SaveSettings(), 1);
  EXPECT_EQ(ReadFile(folder / "skedra.stp"), full);
  // Nothing else is left in the folder.
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find("skedra.stp."), std::string::npos) << e.path();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// Damaged files: what can be read is read, the rest keeps the defaults,
// and the window opens.
TEST_F(SettingsFile, DamagedFilesKeepTheDefaults) {
  const std::string header = "notice\n1.02\n0\nGantt Setup\n";
  std::string garbage(100000, '\0');
  std::mt19937 random(7);
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  std::string badLines = std::string(500, 'x') + "\n";
  for (int i = 0; i < 100; ++i) badLines += "a b c\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> settings;
    int control11102;  // state of the control afterwards
    size_t reports;
  };
  const Case cases[] = {
      {"sections reordered",
       header + "[MNUSTP]\t15000\n1 80 72 2 1 1 0\n[CTRDDT]\t11100\n0 0 3 0 0\n",
       {1, 80, 72, 1, 1, 1}, 3, 0},
      {"names do not count", header + "[ANY]\t11100\n0 0 1 0 0\n[X]\t15000\n3 80 36 3 2 4 0\n",
       {3, 80, 36, 2, 2, 4}, 1, 0},
      {"sections missing", header + "[CTRDDT]\t11100\n0 0 2 0 0\n", kDefaults, 2, 0},
      {"a section without values", header + "[MNUSTP]\t15000\n[CTRDDT]\t11100\n0 0 2 0 0\n",
       kDefaults, 2, 0},
      {"unknown section", header + "[CTRXXX]\t12345\n1 1 1\n[MNUSTP]\t15000\n2 80 36 3 2 3 0\n",
       {2, 80, 36, 2, 2, 3}, 0, 2},
      {"overlong word",
       header + std::string(100000, 'W') + "\t15000\n1 80 36 3 2 4 0\n[MNUSTP]\t15000\n"
                "1 80 36 1 2 4 0\n",
       {1, 80, 36, -1, 2, 4}, 0, 2},
      {"out of range",
       header + "[MNUSTP]\t15000\n4 128 -1 0 4 5 2\n[CTRDDT]\t11100\n0 0 4 0 0\n",
       kDefaults, 0, 0},
      {"out of int range", header + "[MNUSTP]\t99999999999999999999\n1 1 1 1 1 1 1\n",
       kDefaults, 0, 2},
      {"short values line", header + "[MNUSTP]\t15000\n1 80\n[CTRDDT]\t11100\n0 0 x\n",
       {1, 80, 0x24, 2, 2, 4}, 0, 0},
      {"mode 4 after mode 2", header + "[MNUSTP]\t15000\n3 80 36 3 2 4 0\n", {3, 80, 36, 2, 2, 4},
       0, 0},
      {"header only", header, kDefaults, 0, 0},
      {"empty", "", kDefaults, 0, 0},
      {"binary garbage", garbage, kDefaults, 0, SIZE_MAX},
      {"many bad lines",
       header + std::string(5000, '\n') + badLines + "[MNUSTP]\t15000\n1 80 36 3 2 4 0\n",
       {1, 80, 36, 2, 2, 4}, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reports().clear();
    Write(c.text);
    Open();
    EXPECT_EQ(Settings(), c.settings);
    EXPECT_FLOAT_EQ(ctl->GetTextBoxHeightFraction(),
                    c.settings[5] == 4 ? 0.25f : 0.25f * static_cast<float>(c.settings[5]));
    if (c.reports != SIZE_MAX) {
      EXPECT_EQ(Control(11102), c.control11102);
      EXPECT_EQ(Reports().size(), c.reports);
    }
    for (const std::string& r : Reports()) EXPECT_NE(r.find("skedra.stp"), std::string::npos) << r;
    // Whatever was read, the window writes a whole file again.
    ASSERT_EQ(ctl->SaveSettings(), 1);
    const std::string written = ReadFile(folder / "skedra.stp");
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 20);
    Close();
  }
}

// Where the program's directory cannot be written, the file is written to
// and read from the user's configuration folder.
TEST_F(SettingsFile, ReadOnlyProgramDirectoryUsesTheUserFolder) {
  const fs::path home =
      fs::temp_directory_path() / ("skedra_keys_home_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "xdg");
  fs::permissions(home, fs::perms::all);
  fs::permissions(home / "xdg", fs::perms::all);
  const char* oldHome = getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  struct Case {
    const char* name;
    bool xdg;
    fs::path file;
  };
  const Case cases[] = {{"XDG_CONFIG_HOME", true, home / "xdg" / "skedra" / "skedra.stp"},
                        {"HOME", false, home / ".config" / "skedra" / "skedra.stp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("HOME", home.c_str(), 1);
    if (c.xdg)
      setenv("XDG_CONFIG_HOME", (home / "xdg").c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    Write(SettingsText(kEditDefault, "0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0",
                       "0", "0 0 0", "0 0 0 0", "1 80 36 3 2 4 0"));
    Open();
    // The program's folder is read-only from here on; a superuser is made
    // an ordinary user for it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const bool root = geteuid() == 0;
    const bool dropped = root && seteuid(65534) == 0;
    const int saved = ctl->SaveSettings();
    const bool written = fs::exists(c.file);
    // Another window reads it from there.
    std::string text = ReadFile(c.file);
    const size_t at = text.find("[MNUSTP]\t15000\n");
    if (at != std::string::npos) text.replace(at + 15, std::string::npos, "2 80 36 3 1 4 0\n");
    { std::ofstream(c.file, std::ios::trunc) << text; }
    const int loaded = ctl->LoadSettings();
    if (dropped) {
      ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(dropped, root);
    EXPECT_EQ(saved, 1);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_TRUE(written);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(ctl->GetCalendarMode(), 2);
    EXPECT_EQ(ctl->GetGraph()->GetLinkWidth(), 1);
    // The program's own file was left alone.
    EXPECT_NE(ReadFile(folder / "skedra.stp").find("1 80 36 3 2 4 0"), std::string::npos);
    Close();
  }
  if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
  fs::remove_all(home);
}

// The settings of a program folder that can be read but not written are
// read by every window until the user has saved settings of their own.
TEST_F(SettingsFile, ReadOnlyProgramDirectoryIsStillRead) {
  const fs::path home =
      fs::temp_directory_path() / ("skedra_keys_readonly_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  fs::permissions(home, fs::perms::all);
  const char* oldHome = getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  const std::string sections[] = {"0 0 0 0 0", "0 0 0 0 0 0 0 0 0 0 0 0 0", "0 0 0 0 0 0 0", "0",
                                  "0 0 0", "0 0 0 0"};
  Write(SettingsText(kEditDefault, sections[0], sections[1], sections[2], sections[3], sections[4],
                     sections[5], "1 80 36 3 2 4 0"));
  Open();
  EXPECT_EQ(ctl->GetCalendarMode(), 1);
  Write(SettingsText(kEditDefault, sections[0], sections[1], sections[2], sections[3], sections[4],
                     sections[5], "2 80 36 3 1 3 0"));
  // The program's folder is read-only from here on; a superuser is made
  // an ordinary user for it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const bool root = geteuid() == 0;
  const bool dropped = root && seteuid(65534) == 0;
  const bool writable = faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
  const int loaded = ctl->LoadSettings();
  if (dropped) {
    ASSERT_EQ(seteuid(0), 0);
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(dropped, root);
  EXPECT_FALSE(writable);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(ctl->GetCalendarMode(), 2);
  EXPECT_EQ(ctl->GetGraph()->GetLinkWidth(), 1);
  EXPECT_EQ(ctl->GetTextBoxHeightMode(), 3);
  EXPECT_FALSE(fs::exists(home / ".config" / "skedra" / "skedra.stp"));
  Close();
  if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
  fs::remove_all(home);
}

// A folder, a pipe or a device in place of the settings file is never
// waited on nor read: the window keeps its defaults, the reading logs what
// stands there, and a save says it and leaves it as it is.
TEST_F(SettingsFile, WhatIsNoSettingsFileIsSaidAndLeftAsItIs) {
  Open();
  const fs::path path = folder / "skedra.stp";
  const struct {
    const char* what;
    const char* words;
  } cases[] = {
      {"folder", "it is a folder"},
      {"pipe", "it is a named pipe"},
      {"/dev/zero", "it is a device"},
      {"/dev/null", "it is a device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    if (std::string(c.what) == "folder") fs::create_directory(path);
    else if (std::string(c.what) == "pipe") ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else fs::create_symlink(c.what, path);
    const std::string logged = path.string() + ": " + c.words + "; the settings are not read";
    const std::string said =
        "The settings file could not be written:\\n" + path.string() + "\\n" + c.words;
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      Reports().clear();
      if (ctl->LoadSettings() != 0 || Reports().size() != 1u ||
          Reports()[0].find(logged) == std::string::npos)
        return false;
      if (ctl->SaveSettings() != 0) return false;
      const auto boxes = LogLines("HMessageBox");
      return !boxes.empty() && boxes.back().find(said) != std::string::npos;
    }));
    EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path)));
  }
  fs::remove_all(path);
  Close();
}

// In French and German the box of a save onto what is no settings file
// says what stands there in the interface language.
TEST_F(SettingsFile, WhatIsNoSettingsFileIsSaidInTheInterfaceLanguage) {
  const fs::path path = folder / "skedra.stp";
  const struct {
    const char* language;
    const char* what;
    const char* words;
  } cases[] = {
      {"FRA", "folder", "c'est un dossier"},
      {"FRA", "pipe", "c'est un tube nommé"},
      {"FRA", "/dev/null", "c'est un périphérique"},
      {"DEU", "folder", "es ist ein Ordner"},
      {"DEU", "pipe", "es ist eine benannte Pipe"},
      {"DEU", "/dev/null", "es ist ein Gerät"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.what);
    fs::remove_all(path);
    if (std::string(c.what) == "folder") fs::create_directory(path);
    else if (std::string(c.what) == "pipe") ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else fs::create_symlink(c.what, path);
    fs::remove(folder / "log");
    Open("", "", c.language);
    ASSERT_STREQ(QGSGetInterfaceLanguage(), c.language);
    EXPECT_EQ(ctl->SaveSettings(), 0);
    const auto boxes = LogLines("HMessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\\n" + path.string() + "\\n" + c.words + "\""),
              std::string::npos)
        << boxes[0];
    for (const char* english : {"it is", "folder", "pipe", "device", "could not be written"})
      EXPECT_EQ(boxes[0].find(english), std::string::npos) << english << "\n" << boxes[0];
    Close();
  }
  fs::remove_all(path);
}

// A user's folder that cannot be made is the reason a save gives, not the
// missing file that follows from it.
TEST_F(SettingsFile, AUserFolderThatCannotBeMadeIsTheReasonGiven) {
  const fs::path home =
      fs::temp_directory_path() / ("skedra_keys_nofolder_" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  // Nobody but its owner may make a folder in it.
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  const char* oldHome = getenv("HOME");
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  Open();
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const bool root = geteuid() == 0;
  const bool dropped = root && seteuid(65534) == 0;
  const int saved = ctl->SaveSettings();
  if (dropped) {
    ASSERT_EQ(seteuid(0), 0);
  }
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(dropped, root);
  EXPECT_EQ(saved, 0);
  const auto boxes = LogLines("HMessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The folder " + (home / ".config" / "skedra").string() +
                          "/ could not be made: " + std::strerror(EACCES) + "."),
            std::string::npos)
      << boxes[0];
  EXPECT_EQ(boxes[0].find(std::strerror(ENOENT)), std::string::npos) << boxes[0];
  Close();
  if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1);
  else unsetenv("HOME");
  fs::remove_all(home);
}

// A write that fails is shown and leaves the old file and no temporary
// file behind; without a program directory nothing is read or written.
TEST_F(SettingsFile, FailedWriteIsShownAndNoDirectoryMeansNoFile) {
  fs::create_directories(folder / "skedra.stp");  // the place is taken
  Open();
  EXPECT_EQ(ctl->SaveSettings(), 0);
  const auto boxes = LogLines("HMessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The settings file could not be written:"), std::string::npos)
      << boxes[0];
  EXPECT_TRUE(fs::is_directory(folder / "skedra.stp"));
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find("skedra.stp."), std::string::npos) << e.path();
  Close();
  fs::remove(folder / "skedra.stp");

  Open("", "skedra");  // started by its bare name: no program directory
  EXPECT_EQ(ctl->SaveSettings(), 0);
  EXPECT_EQ(ctl->LoadSettings(), 0);
  EXPECT_FALSE(fs::exists(folder / "skedra.stp"));
  EXPECT_TRUE(LogLines("HMessageBox").size() == 1u);  // only the earlier box
}

}  // namespace
