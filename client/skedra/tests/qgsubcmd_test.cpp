// The chart window's commands and menu state, driven on the demo chart
// through the menu bar and the control bar as a user drives them: each
// command's state change with the check marks and buttons that follow it,
// the Edit and Analyze menus, the special views, the Views and Links menus,
// the re-texting on a change of language and the splitters' limits.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "framework/menu.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtalnk.h"
#include "qgdtaviw.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "qgprogtest.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinf.h"
#include "qgsubpal.h"
#include "qgsubspl.h"
#include "qgsubsta.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

int ConfirmBox(const char* text, const char*, unsigned) {
  Boxes().push_back(text != nullptr ? text : "");
  return IDOK;
}

// A database of the schema whose current schedule has the stamp given;
// the statements run after it (to take parameters away, for instance).
std::string MakeDatabase(const fs::path& folder, const std::string& name, int stamp,
                         const std::string& more = "") {
  const std::string path = (folder / (name + ".db")).string();
  std::ifstream in(SKEDRA_SCHEMA);
  const std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string update = "UPDATE M_InterParam SET ParamValue = '" + std::to_string(stamp) +
                             "' WHERE paramNumber = 10;" + more;
  EXPECT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  return path;
}

class Commands : public qgprogtest::Program {
 protected:
  Commands() : Program("commands", ConfirmBox, true) {}
  void SetUp() override {
    Program::SetUp();
    Boxes().clear();
  }
  // The program ends with the boxes still answered by the test.
  void TearDown() override {
    Close();
    Program::TearDown();
  }

  void Close() {
    Program::Close();
    doc = nullptr;
    ctl = nullptr;
    win = nullptr;
  }

  // Opens a chart of the chart folder; the login and access as the script
  // answers them, then the script's further lines.
  void Open(const std::string& login, int access, const std::string& more = "",
            const std::string& chart = "demo.gna") {
    std::ofstream(folder / "script")
        << "GetZelvoInfo " << login << "\nGanttAccess " << access
        << "\nGetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n"
        << more;
    doc = Start({"/Open:" + chart});
    ASSERT_NE(doc, nullptr);
    win = doc->GetChartWindow();
    ctl = doc->GetController();
    ASSERT_NE(ctl, nullptr);
    // Wide enough for every button of the control bar.
    win->SetDesktopFrame(CRect(0, 0, 1500, 700));
    xvttest::processEvents();
  }
  void OpenViewer() { Open("1||planner||planner", 1); }
  void OpenEditor(const std::string& more = "") {
    Open("1|" + MakeDatabase(folder, "plan", 1042, more) + "|planner|secret|planner", 2);
  }

  // The menu item as the bar holds it.
  const CMenuItem* Item(long id) const { return app->GetMenuBar()->FindItem(id); }
  bool Checked(long id) const { return Item(id) != nullptr && Item(id)->IsChecked(); }
  bool Enabled(long id) const { return Item(id) != nullptr && Item(id)->IsEnabled(); }
  const QGSCtrl* Ctrl(long id) const {
    const int i = ctl->GetCtrlBar()->FndCtrl(static_cast<int>(id));
    return i >= 0 ? ctl->GetCtrlBar()->GetCtrl(i) : nullptr;
  }
  int CtrlChecked(long id) const { return Ctrl(id) != nullptr ? Ctrl(id)->checked : -1; }
  int CtrlEnabled(long id) const { return Ctrl(id) != nullptr ? Ctrl(id)->enabled : -1; }

  // Chooses a menu item in the bar; false when it is absent or disabled.
  bool Choose(long id) {
    app->RefreshMenuBar();
    const bool chosen = xvttest::chooseMenu(app.get(), id);
    xvttest::processEvents();
    return chosen;
  }
  // Clicks a button of the control bar.
  void Press(long id) {
    QGSCtrlBar* bar = ctl->GetCtrlBar();
    const int i = bar->FndCtrl(static_cast<int>(id));
    ASSERT_GE(i, 0) << id;
    // A collapsed group is opened by a double click on its title first.
    if (bar->GetCtrlRect(i).Width() <= 0) {
      const int title = bar->FindCtrlGroup(bar->GetCtrl(i)->group, 0, 1);
      ASSERT_GE(title, 0);
      const CRect t = bar->GetCtrlRect(title);
      ASSERT_GT(t.Width(), 0) << "title of " << id;
      xvttest::doubleClick(win, static_cast<int>(t.Left() + 3), static_cast<int>(t.Top() + 5));
      xvttest::processEvents();
    }
    const CRect r = bar->GetCtrlRect(i);
    ASSERT_GT(r.Width(), 0) << "button " << id << " not laid out";
    const int x = static_cast<int>(r.Left() + r.Width() / 2);
    const int y = static_cast<int>(r.Top() + r.Height() / 2);
    xvttest::press(win, x, y);
    xvttest::release(win, x, y);
    xvttest::processEvents();
  }

  // Every item and its button agree on the checked and enabled states.
  void ExpectButtonsFollowItems() {
    for (int i = 0; i < ctl->GetCtrlBar()->CntCtrl(); ++i) {
      const QGSCtrl* c = ctl->GetCtrlBar()->GetCtrl(i);
      const CMenuItem* item = Item(c->command);
      if (c->kind == QGS_CTRL_TITLE || item == nullptr || item->GetSubmenu() != nullptr) continue;
      EXPECT_EQ(c->enabled != 0, item->IsEnabled()) << "button " << c->command;
      if (c->kind != QGS_CTRL_PUSH) {
        EXPECT_EQ(c->checked != 0, item->IsChecked()) << "button " << c->command;
      }
    }
  }

  // How often the companion library's log names a text.
  int Told(const std::string& text) const {
    std::ifstream in(folder / "log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  CRect ClientRect() const { return win->GetClientRect(); }

  QGSDocument* doc = nullptr;
  CWindow* win = nullptr;
  QGSGanttSubview* ctl = nullptr;
};

// ---- Each option command: its word, its check mark and its button ----

TEST_F(Commands, OptionCommandsSetTheirWordCheckMarkAndButton) {
  OpenViewer();
  struct Step {
    long command;
    std::function<int(QGSGanttSubview*)> word;
    int value;           // the word after the command
    long item;           // the item whose check mark follows
    int checked;         // its check mark
    int buttonChecked;   // its button (-1: none)
  };
  auto snap = [](QGSGanttSubview* c) { return c->GetSnapMode(); };
  auto grid = [](QGSGanttSubview* c) { return c->GetGridMode(); };
  auto calendar = [](QGSGanttSubview* c) { return c->GetCalendarMode(); };
  auto borders = [](QGSGanttSubview* c) { return c->GetBorderStyle(); };
  auto scale = [](QGSGanttSubview* c) { return c->GetColorScale(); };
  auto width = [](QGSGanttSubview* c) { return c->GetGraph()->GetLinkWidth(); };
  auto height = [](QGSGanttSubview* c) { return c->GetTextBoxHeightMode(); };
  auto filters = [](QGSGanttSubview* c) { return c->GetFilterMode(); };
  auto automatic = [](QGSGanttSubview* c) { return c->GetAutomaticUpdate(); };
  auto focus = [](QGSGanttSubview* c) { return c->GetFocusMode(); };
  const std::vector<Step> steps = {
      {10801, snap, 1, 10801, 1, -1},
      {10803, snap, 5, 10803, 1, -1},
      {10801, snap, 4, 10801, 0, -1},
      {14401, grid, 0x25, 14401, 1, -1},
      {14404, grid, 0x2D, 14404, 1, -1},
      {14401, grid, 0x2C, 14401, 0, -1},
      {15301, grid, 0x1C, 15301, 1, -1},
      {15303, grid, 0x4C, 15302, 0, -1},
      {15303, grid, 0x4C, 15303, 1, -1},
      {15101, calendar, 2, 15101, 0, -1},
      {15102, calendar, 0, 15102, 0, -1},
      {15101, calendar, 1, 15101, 1, -1},
      // Borders: a radio over the styles, another over the colour bits.
      {15203, borders, 0x44, 15203, 1, -1},
      {15202, borders, 0x42, 15203, 0, -1},
      {15206, borders, 0x22, 15206, 1, -1},
      {15207, borders, 0x42, 15206, 0, -1},
      {15201, borders, 0x41, 15201, 1, -1},
      // The colour scale never loses both colours.
      {15501, scale, 2, 15501, 0, -1},
      {15502, scale, 2, 15502, 1, -1},
      {15501, scale, 3, 15501, 1, -1},
      {15603, width, 3, 15603, 1, -1},
      {15601, width, 1, 15603, 0, -1},
      {15701, height, 1, 15701, 1, -1},
      {15703, height, 3, 15701, 0, -1},
      {14204, filters, 3, 14204, 1, -1},
      {14207, filters, 0x13, 14207, 1, -1},
      {14203, filters, 0x12, 14203, 0, -1},
      {14202, automatic, 1, 14202, 1, -1},
      {14101, focus, 1, 14101, 1, 1},
      {14101, focus, 0, 14101, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    ASSERT_TRUE(Choose(s.command));
    EXPECT_EQ(s.word(ctl), s.value);
    EXPECT_EQ(Checked(s.item), s.checked != 0);
    if (s.buttonChecked >= 0) {
      EXPECT_EQ(CtrlChecked(s.item), s.buttonChecked);
    }
  }
  // Custom height gives a quarter of the window.
  ASSERT_TRUE(Choose(15704));
  EXPECT_EQ(ctl->GetTextBoxHeightMode(), 4);
  EXPECT_FLOAT_EQ(ctl->GetTextBoxHeightFraction(), 0.25f);
  ASSERT_TRUE(Choose(15702));
  EXPECT_FLOAT_EQ(ctl->GetTextBoxHeightFraction(), 0.5f);
  ExpectButtonsFollowItems();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// Check marks at open follow the window's words.
TEST_F(Commands, CheckMarksAtOpenFollowTheWindow) {
  OpenViewer();
  for (long id : {11104L, 14403L, 15101L, 15102L, 15205L, 15207L, 15302L, 15501L, 15502L,
                  15602L, 15704L, 14501L})
    EXPECT_TRUE(Checked(id)) << id;
  for (long id : {11101L, 11102L, 11103L, 14401L, 14402L, 14404L, 15201L, 15206L, 15301L,
                  15303L, 15601L, 15603L, 15701L, 14502L})
    EXPECT_FALSE(Checked(id)) << id;
  EXPECT_EQ(CtrlChecked(11104), 1);
  EXPECT_EQ(CtrlChecked(11101), 0);
  ExpectButtonsFollowItems();
}

// ---- Date kinds ----

TEST_F(Commands, DateKindButtonsActAsOneRadioGroup) {
  OpenViewer();
  // The demo chart carries four dates per block: Planned and Scheduled.
  EXPECT_EQ(CtrlEnabled(11101), 0);
  EXPECT_EQ(CtrlEnabled(11103), 0);
  EXPECT_FALSE(Enabled(11101));
  Press(11101);
  EXPECT_EQ(ctl->GetDateMode(), 8);
  EXPECT_EQ(CtrlChecked(11101), 0);
  Press(11102);
  EXPECT_EQ(ctl->GetDateMode(), 2);
  EXPECT_EQ(doc->GetGanttData()->GetDateMode(), 2);
  EXPECT_EQ(CtrlChecked(11102), 1);
  EXPECT_EQ(CtrlChecked(11104), 0);
  EXPECT_TRUE(Checked(11102));
  EXPECT_FALSE(Checked(11104));
  ASSERT_TRUE(Choose(11104));
  EXPECT_EQ(ctl->GetDateMode(), 8);
  EXPECT_EQ(CtrlChecked(11102), 0);
  EXPECT_EQ(CtrlChecked(11104), 1);
  ExpectButtonsFollowItems();
}

// The Analyze menu and the compare buttons by the number of dates per block.
TEST_F(Commands, AnalyzeMenuFollowsTheDateCount) {
  struct Case {
    int dates;
    bool confirmed, planned, leveled, scheduled;
  };
  const Case cases[] = {{2, false, false, false, true},
                        {4, false, true, false, true},
                        {6, true, true, false, true},
                        {8, true, true, true, true},
                        {10, true, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dates);
    std::string chart = "Chart\n1.00\n4 8 1\nTitle\n%Y.%m.%d %H:%M\n0\n1000\nL100\nname\n";
    for (int b = 0; b < 2; ++b) {
      chart += "1\n" + std::to_string(1 + b) + "\nC" + std::to_string(1 + b) + "\n";
      for (int d = 0; d < c.dates; ++d)
        chart += std::string(d % 2 == 0 ? "2024.03.05 06:00" : "2024.03.05 14:00") + "\n";
    }
    std::ofstream(folder / "charts" / "dates.gna", std::ios::trunc) << chart;
    Open("1||planner||planner", 1, "", "dates.gna");
    ASSERT_EQ(doc->GetGanttData()->GetDateCount(), c.dates);
    EXPECT_EQ(Enabled(11101), c.confirmed);
    EXPECT_EQ(Enabled(11102), c.planned);
    EXPECT_EQ(Enabled(11103), c.leveled);
    EXPECT_EQ(Enabled(11104), c.scheduled);
    EXPECT_TRUE(Enabled(11201));
    EXPECT_FALSE(Enabled(11301));  // no schedule constraints
    EXPECT_FALSE(Enabled(11401));
    EXPECT_FALSE(Enabled(11402));
    // Compare date kinds: in force only while the compare view is on.
    EXPECT_EQ(CtrlEnabled(11205), 0);
    ASSERT_TRUE(Choose(11201));
    const int needed[5] = {6, 4, 8, 2, 10};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CtrlEnabled(11202 + i), c.dates >= needed[i] ? 1 : 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CtrlEnabled(11207 + i), 1);
    EXPECT_TRUE(Enabled(11401));
    ExpectButtonsFollowItems();
    Close();
  }
}

// ---- Edit menu ----

TEST_F(Commands, EditMenuTruthTable) {
  // The schema's fence lies outside the demo chart: the question that asks
  // whether to show it in the middle of the display is answered Yes.
  Open("1|" + MakeDatabase(folder, "plan", 1042) + "|planner|secret|planner", 2,
       "HMessageBox Yes\n");
  ASSERT_EQ(ctl->GetEditAllowed(), 1);
  struct Row {
    const char* step;
    bool on, onChecked, undo, fence, fenceChecked, move, moveChecked, save, sequences;
  };
  auto expect = [&](const Row& r) {
    SCOPED_TRACE(r.step);
    EXPECT_EQ(Enabled(10100), r.on);
    EXPECT_EQ(Checked(10100), r.onChecked);
    EXPECT_EQ(Enabled(10200), r.undo);
    EXPECT_EQ(Enabled(10250), r.undo);
    EXPECT_EQ(Enabled(10300), r.fence);
    EXPECT_EQ(Checked(10300), r.fenceChecked);
    EXPECT_EQ(Enabled(10400), r.sequences);
    EXPECT_EQ(Enabled(10500), r.move);
    EXPECT_EQ(Checked(10500), r.moveChecked);
    EXPECT_EQ(Enabled(10900), r.save);
    ExpectButtonsFollowItems();
  };
  expect({"open", true, false, false, true, false, false, false, false, false});
  Press(10100);
  EXPECT_EQ(ctl->GetEditMode(), 1);
  expect({"edit on", true, true, false, true, false, false, false, false, false});
  ASSERT_TRUE(Choose(10300));
  EXPECT_EQ(ctl->GetTimeFenceShown(), 1);
  expect({"fence shown", true, true, false, true, true, true, false, false, false});
  Press(10500);
  EXPECT_EQ(ctl->GetMoveBlockMode(), 1);
  expect({"move on", true, true, false, true, true, true, true, false, false});
  // Any change of the date kind ends editing, Scheduled included.
  ASSERT_TRUE(Choose(11102));
  EXPECT_EQ(ctl->GetEditMode(), 0);
  expect({"date kind changed", true, false, false, true, true, false, true, false, false});
  ASSERT_TRUE(Choose(10100));
  ASSERT_TRUE(Choose(11104));
  EXPECT_EQ(ctl->GetEditMode(), 0);
  // A view change ends editing too.
  ASSERT_TRUE(Choose(10100));
  ASSERT_EQ(ctl->GetEditMode(), 1);
  ASSERT_TRUE(Choose(12001));
  EXPECT_EQ(ctl->GetEditMode(), 0);
  EXPECT_FALSE(Checked(10100));
}

TEST_F(Commands, EditingCommandsAreDisabledWithoutTheRight) {
  OpenViewer();
  for (long id : {10100L, 10200L, 10250L, 10300L, 10400L, 10500L, 10900L})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Choose(10100));
  // Even when sent, the command changes nothing.
  EXPECT_EQ(ctl->MyDoMenuCommand(10100, false, false), 1);
  EXPECT_EQ(ctl->GetEditMode(), 0);
  EXPECT_EQ(ctl->MyDoMenuCommand(10500, false, false), 1);
  EXPECT_EQ(ctl->GetMoveBlockMode(), 0);
  // Go to current follows the selection.
  EXPECT_FALSE(Enabled(10700));
  EXPECT_EQ(CtrlEnabled(10700), 0);
  ctl->GetGraph()->SelectBlock(false, false, doc->GetGanttData()->GetConnection(0)->GetChild(0));
  xvttest::processEvents();
  EXPECT_TRUE(Enabled(10700));
  EXPECT_EQ(CtrlEnabled(10700), 1);
}

TEST_F(Commands, MissingEditParametersMakeTheChartReadOnlyAndSaySoOnce) {
  struct Case {
    const char* name;
    const char* statements;
  };
  const Case cases[] = {{"time fence date", "DELETE FROM M_SysParam WHERE paramNumber = 67;"},
                        {"time fence offset", "DELETE FROM M_SysParam WHERE paramNumber = 68;"},
                        {"fence base", "DELETE FROM M_InterParam WHERE paramNumber = 0;"},
                        {"schedule stamp", "DELETE FROM M_InterParam WHERE paramNumber = 10;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "log");
    OpenEditor(c.statements);
    EXPECT_NE(ctl->GetConnection(), nullptr);
    EXPECT_EQ(ctl->GetEditAllowed(), 0);
    EXPECT_EQ(ctl->GetFenceAllowed(), 0);
    EXPECT_FALSE(Enabled(10100));
    EXPECT_EQ(Ctrl(10100), nullptr);
    EXPECT_EQ(Told("cannot be edited"), 1);
    // The window works on: activating it again says nothing more.
    doc->Activate();
    ctl->UpdateAllMenus();
    EXPECT_TRUE(Choose(14401));
    EXPECT_EQ(Told("cannot be edited"), 1);
    Close();
    fs::remove(folder / "plan.db");
  }
}

// ---- Special views ----

TEST_F(Commands, SpecialViewsExcludeEachOtherAndReturn) {
  OpenViewer();
  QGSGanttView* views = doc->GetGanttData()->GetGanttView();
  const CRect before = win->GetDesktopFrame();
  const float client = ClientRect().Bottom();
  // A custom view first: the special views return to it.
  ASSERT_TRUE(Choose(12001));
  ASSERT_EQ(views->GetCurrentViewIndex(), 3);

  ASSERT_TRUE(Choose(11201));
  EXPECT_EQ(ctl->GetCompareOn(), 1);
  EXPECT_EQ(views->GetCurrentViewIndex(), 1);
  EXPECT_TRUE(Checked(11201));
  EXPECT_EQ(CtrlChecked(11201), 1);
  EXPECT_TRUE(Enabled(11401));
  EXPECT_FALSE(app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS)->IsEnabled());
  // The palette takes its room inside the same window.
  EXPECT_TRUE(ctl->GetColorPalette()->IsVisible());
  EXPECT_EQ(ctl->GetColorPalette()->GetFrame().Height(), 62);
  EXPECT_EQ(ctl->GetGraph()->GetFrame().Bottom(), client - 22 - 62);
  EXPECT_EQ(win->GetDesktopFrame(), before);

  // Constraints on: compare goes off.
  ASSERT_TRUE(Choose(11301));
  EXPECT_EQ(views->GetCurrentViewIndex(), 2);
  EXPECT_EQ(ctl->GetCompareOn(), 0);
  EXPECT_FALSE(Checked(11201));
  EXPECT_EQ(CtrlChecked(11201), 0);
  EXPECT_TRUE(Checked(11301));
  EXPECT_EQ(CtrlChecked(11301), 1);
  EXPECT_TRUE(Enabled(11402));
  EXPECT_FALSE(Enabled(11401));

  // Constraints off: back to the chosen view, palette gone, size kept.
  Press(11301);
  EXPECT_FALSE(Checked(11301));
  EXPECT_EQ(views->GetCurrentViewIndex(), 3);
  EXPECT_FALSE(ctl->GetColorPalette()->IsVisible());
  EXPECT_EQ(ctl->GetGraph()->GetFrame().Bottom(), client - 22);
  EXPECT_EQ(win->GetDesktopFrame(), before);
  EXPECT_TRUE(app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS)->IsEnabled());

  // Synchronisation: jobs, then wait keeps it on; wait again turns it off.
  Press(11251);
  EXPECT_EQ(ctl->GetSynchronisation(), 1);
  EXPECT_EQ(views->GetCurrentViewIndex(), 1);
  Press(11252);
  EXPECT_EQ(ctl->GetSynchronisation(), 2);
  EXPECT_EQ(CtrlChecked(11251), 0);
  EXPECT_EQ(CtrlChecked(11252), 1);
  EXPECT_EQ(views->GetCurrentViewIndex(), 1);
  Press(11252);
  EXPECT_EQ(ctl->GetSynchronisation(), 0);
  EXPECT_EQ(views->GetCurrentViewIndex(), 3);
  EXPECT_FALSE(ctl->GetColorPalette()->IsVisible());
  ExpectButtonsFollowItems();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The one menu bar shows the state of the window in front.
TEST_F(Commands, MenusFollowTheActiveWindow) {
  OpenViewer();
  ASSERT_TRUE(Choose(11301));
  ASSERT_TRUE(Choose(14404));
  QGSGanttSubview* first = ctl;
  ASSERT_EQ(app->OpenGanttDocument("demo.gna"), 1);
  xvttest::processEvents();
  QGSDocument* second = app->GetCurrentDocument();
  ASSERT_NE(second, doc);
  EXPECT_FALSE(Checked(11301));
  EXPECT_FALSE(Checked(14404));
  EXPECT_TRUE(app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS)->IsEnabled());
  doc->GetChartWindow()->BringToFront();
  xvttest::processEvents();
  ASSERT_EQ(app->GetCurrentDocument(), doc);
  EXPECT_TRUE(Checked(11301));
  EXPECT_TRUE(Checked(14404));
  EXPECT_FALSE(app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS)->IsEnabled());
  EXPECT_EQ(first->GetGridMode() & 8, 8);
  EXPECT_EQ(second->GetController()->GetGridMode() & 8, 0);
}

// The bar's Qt menus are made once: opening charts, switching between
// them, a change of language and closing update their items in place, and
// every action shows its item's text and state.
TEST_F(Commands, MenuBarIsMadeOnceAndUpdatedInPlace) {
  OpenViewer();
  QMenuBar* qbar = app->GetQMenuBar();
  std::vector<QPointer<QMenu>> menus;
  for (QAction* a : qbar->actions()) menus.emplace_back(a->menu());
  ASSERT_EQ(menus.size(), 10u);
  const QPointer<QAction> downTimes = xvttest::findAction(app.get(), 14207);
  const QPointer<QAction> close = xvttest::findAction(app.get(), QGS_CMD_CLOSE);
  ASSERT_TRUE(downTimes && close);
  auto languageCommand = [&](const char* code) {
    const auto& list = app->GetLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].code == code) return QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    return 0L;
  };
  // Each menu of the bar is the one made at the start, and each action
  // shows its item as the model holds it.
  auto expectSameMenusShowingTheModel = [&](const char* step) {
    SCOPED_TRACE(step);
    app->RefreshMenuBar();
    const QList<QAction*> shown = qbar->actions();
    ASSERT_EQ(static_cast<size_t>(shown.size()), menus.size());
    for (size_t i = 0; i < menus.size(); ++i) {
      EXPECT_EQ(shown[static_cast<qsizetype>(i)]->menu(), menus[i].data()) << i;
      const CMenu* model = app->GetMenuBar()->GetMenus()[i];
      EXPECT_EQ(menus[i]->title().remove(QLatin1Char('&')).toStdString(), model->GetTitle());
    }
    EXPECT_EQ(xvttest::findAction(app.get(), 14207), downTimes.data());
    EXPECT_EQ(xvttest::findAction(app.get(), QGS_CMD_CLOSE), close.data());
    for (long id : {14207L, long{QGS_CMD_CLOSE}, 11104L, 15202L}) {
      const CMenuItem* item = Item(id);
      QAction* a = xvttest::findAction(app.get(), id);
      ASSERT_TRUE(item != nullptr && a != nullptr) << id;
      EXPECT_EQ(a->text().remove(QLatin1Char('&')).toStdString(), item->GetTitle()) << id;
      EXPECT_EQ(a->isEnabled(), item->IsEnabled()) << id;
      EXPECT_EQ(a->isChecked(), item->IsChecked()) << id;
    }
  };
  expectSameMenusShowingTheModel("opened");
  const std::string englishTitle = downTimes->text().toStdString();

  ASSERT_TRUE(Choose(languageCommand("FRA")));
  expectSameMenusShowingTheModel("in French");
  EXPECT_NE(downTimes->text().toStdString(), englishTitle);

  ASSERT_TRUE(Choose(14207));
  EXPECT_TRUE(downTimes->isChecked());
  ASSERT_EQ(app->OpenGanttDocument("demo.gna"), 1);
  xvttest::processEvents();
  expectSameMenusShowingTheModel("second chart in front");
  EXPECT_FALSE(downTimes->isChecked());
  doc->GetChartWindow()->BringToFront();
  xvttest::processEvents();
  expectSameMenusShowingTheModel("first chart in front again");
  EXPECT_TRUE(downTimes->isChecked());

  ASSERT_TRUE(Choose(languageCommand("ENU")));
  expectSameMenusShowingTheModel("in English again");
  EXPECT_EQ(downTimes->text().toStdString(), englishTitle);
}

TEST_F(Commands, CompareSettingsDialogAppliesItsValues) {
  Open("1||planner||planner", 1, "ShowCompSettings 1|3|2|1|apply\n");
  EXPECT_FALSE(Enabled(11401));
  ASSERT_TRUE(Choose(11201));
  ASSERT_TRUE(Choose(11401));
  EXPECT_EQ(ctl->GetCompareDateMode(), 3);
  EXPECT_EQ(ctl->GetCompareKind(), 2);
  EXPECT_EQ(CtrlChecked(11205), 1);
  EXPECT_EQ(CtrlChecked(11203), 0);
  EXPECT_EQ(CtrlChecked(11209), 1);
  // The compare buttons choose too.
  Press(11203);
  EXPECT_EQ(ctl->GetCompareDateMode(), 1);
  EXPECT_EQ(CtrlChecked(11205), 0);
  EXPECT_EQ(CtrlChecked(11203), 1);
}

// ---- Views and Links menus ----

TEST_F(Commands, ViewsMenuListsTheChartsViews) {
  OpenViewer();
  QGSGanttView* views = doc->GetGanttData()->GetGanttView();
  CMenu* menu = app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS);
  ASSERT_NE(menu, nullptr);
  int items = 0;
  for (int v = 3; v < views->CntView(); ++v) {
    const CMenuItem* item = Item(11998 + v);
    ASSERT_NE(item, nullptr) << v;
    EXPECT_EQ(item->GetTitle(), views->GetViewName(v));
    ++items;
  }
  EXPECT_EQ(items, 4);
  // Choosing a view checks it; choosing it again returns to the default.
  ASSERT_TRUE(Choose(12002));
  EXPECT_EQ(views->GetCurrentViewIndex(), 4);
  EXPECT_TRUE(Checked(12002));
  ASSERT_TRUE(Choose(12001));
  EXPECT_EQ(views->GetCurrentViewIndex(), 3);
  EXPECT_FALSE(Checked(12002));
  EXPECT_TRUE(Checked(12001));
  ASSERT_TRUE(Choose(12001));
  EXPECT_EQ(views->GetCurrentViewIndex(), 0);
  EXPECT_FALSE(Checked(12001));
  EXPECT_EQ(ctl->GetSavedViewIndex(), 0);
}

// Whatever the order of view choices, edit mode, date kinds, special views
// and languages, the view shown, the Views menu's mark and the loaded view
// entries agree, and a view can always be chosen again.
TEST_F(Commands, ViewShownMarkAndEntriesAgreeInAnyOrder) {
  Open("1|" + MakeDatabase(folder, "plan", 1042) + "|planner|secret|planner", 2,
       "HMessageBox Yes\n");
  ASSERT_EQ(ctl->GetEditAllowed(), 1);
  QGSGanttView* views = doc->GetGanttData()->GetGanttView();
  long french = 0, english = 0;
  const auto& list = app->GetLanguageList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].code == "FRA") french = QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    if (list[i].code == "ENU") english = QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
  }
  ASSERT_NE(french, 0);
  struct Case {
    const char* what;
    std::vector<long> commands;
    int shown;  // the view shown at the end
  };
  const Case cases[] = {
      // Editing shows the default view; a date kind ends it there; the
      // custom view chosen again is shown.
      {"view, edit, date kind, same view", {12001, 10100, 11102, 12001}, 3},
      {"view, edit, date kind, other view, first view", {12001, 10100, 11102, 12002, 12001}, 3},
      {"view, edit on and off", {12001, 10100, 10100}, 3},
      {"view, edit, language, edit off", {12001, 10100, french, 10100}, 3},
      {"view, language, same view", {12001, french, 12001}, 0},
      {"view, compare on, edit, view", {12002, 11201, 10100, 12002}, 4},
      {"view, compare on and off, same view", {12002, 11201, 11201, 12002}, 0},
      {"view, edit, compare on and off, edit, date kind, view",
       {12001, 10100, 11201, 11201, 10100, 11102, 12001}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (long command : c.commands) {
      SCOPED_TRACE(command);
      ASSERT_TRUE(Choose(command));
      const int current = views->GetCurrentViewIndex();
      for (int v = 3; v < views->CntView(); ++v) {
        EXPECT_EQ(Checked(11998 + v), v == current) << "view " << v;
        // Only the view shown, or the one the window returns to, is loaded.
        if (views->IsViewAllreadyAllocated(v)) {
          EXPECT_TRUE(v == current || v == ctl->GetSavedViewIndex()) << "view " << v;
        }
      }
      if (current >= 3) {
        EXPECT_TRUE(views->IsViewAllreadyAllocated(current));
      }
      ASSERT_TRUE(Reports().empty()) << Reports().front();
    }
    EXPECT_EQ(views->GetCurrentViewIndex(), c.shown);
    // Back to the default view, editing off, in English, for the next case.
    if (ctl->GetEditMode() == 1) {
      ASSERT_TRUE(Choose(10100));
    }
    if (ctl->GetCompareOn() == 1) {
      ASSERT_TRUE(Choose(11201));
    }
    if (views->GetCurrentViewIndex() >= 3) {
      ASSERT_TRUE(Choose(11998 + views->GetCurrentViewIndex()));
    }
    if (std::string(app->GetLanguage()) != "ENU") {
      ASSERT_TRUE(Choose(english));
    }
    ASSERT_TRUE(Choose(11104));
    ASSERT_EQ(views->GetCurrentViewIndex(), 0);
  }
}

// The check marks of the menu bar are those of the window in front: each
// window keeps its snap switches, edit mode and view, and the marks follow
// when the other window comes to the front.
TEST_F(Commands, CheckMarksFollowTheWindowInFront) {
  Open("1|" + MakeDatabase(folder, "plan", 1042) + "|planner|secret|planner", 2,
       "HMessageBox Yes\n");
  QGSGanttView* firstViews = doc->GetGanttData()->GetGanttView();
  QGSGanttSubview* first = ctl;
  ASSERT_TRUE(Choose(10801));
  ASSERT_TRUE(Choose(10803));
  ASSERT_TRUE(Choose(12002));
  ASSERT_EQ(app->OpenGanttDocument("demo.gna"), 1);
  xvttest::processEvents();
  QGSDocument* second = app->GetCurrentDocument();
  ASSERT_NE(second, doc);
  QGSGanttSubview* secondCtl = second->GetController();
  ASSERT_TRUE(Choose(10802));
  ASSERT_TRUE(Choose(10100));
  // The marks of each window, in front in turn.
  auto expectMarks = [&](QGSGanttSubview* c, QGSGanttView* views) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Checked(10801 + i), ((c->GetSnapMode() >> i) & 1) != 0) << i;
    EXPECT_EQ(Checked(10100), c->GetEditMode() == 1);
    for (int v = 3; v < views->CntView(); ++v)
      EXPECT_EQ(Checked(11998 + v), v == views->GetCurrentViewIndex()) << "view " << v;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    doc->GetChartWindow()->BringToFront();
    xvttest::processEvents();
    ASSERT_EQ(app->GetCurrentDocument(), doc);
    expectMarks(first, firstViews);
    second->GetChartWindow()->BringToFront();
    xvttest::processEvents();
    ASSERT_EQ(app->GetCurrentDocument(), second);
    expectMarks(secondCtl, second->GetGanttData()->GetGanttView());
  }
  // Choosing the item its window shows unchecked switches snapping on.
  EXPECT_FALSE(Checked(10801));
  ASSERT_TRUE(Choose(10801));
  EXPECT_EQ(secondCtl->GetSnapMode(), 3);
  EXPECT_EQ(first->GetSnapMode(), 5);
  doc->GetChartWindow()->BringToFront();
  xvttest::processEvents();
  ASSERT_TRUE(Choose(10801));
  EXPECT_EQ(first->GetSnapMode(), 4);
  EXPECT_FALSE(Checked(10801));
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// A seeded walk through the commands of two chart windows, brought to the
// front in turn: after every step each check mark of the menu bar is the
// state of the window in front.
TEST_F(Commands, EveryCheckMarkFollowsTheWindowInFrontThroughAWalk) {
  Open("1|" + MakeDatabase(folder, "plan", 1042) + "|planner|secret|planner", 2,
       "HMessageBox Yes\n");
  QGSDocument* first = doc;
  ASSERT_EQ(app->OpenGanttDocument("demo.gna"), 1);
  xvttest::processEvents();
  QGSDocument* second = app->GetCurrentDocument();
  ASSERT_NE(second, first);
  long french = 0, english = 0;
  const auto& list = app->GetLanguageList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].code == "FRA") french = QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    if (list[i].code == "ENU") english = QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
  }
  const std::vector<long> commands = {
      10100, 10500, 10801, 10802, 10803, 11102, 11104, 11201, 12001, 12002, 12003, 12004,
      14101, 14102, 14203, 14204, 14207, 14401, 14402, 14403, 14404, 15101, 15102, 15201,
      15202, 15203, 15204, 15205, 15206, 15207, 15301, 15302, 15303, 15601, 15602, 15603,
      french, english};
  auto bit = [](int word, int b) { return ((word >> b) & 1) != 0; };
  auto expectMarks = [&](QGSDocument* d) {
    const QGSGanttSubview* c = d->GetController();
    const QGSGanttView* views = d->GetGanttData()->GetGanttView();
    const int current = views->GetCurrentViewIndex();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Checked(10801 + i), bit(c->GetSnapMode(), i)) << 10801 + i;
    EXPECT_EQ(Checked(10100), c->GetEditMode() == 1);
    EXPECT_EQ(Checked(10500), c->GetMoveBlockMode() != 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(11101 + i), bit(c->GetDateMode(), i)) << 11101 + i;
    EXPECT_EQ(Checked(11201), c->GetCompareOn() == 1 && current == 1);
    for (int v = 3; v < views->CntView(); ++v) EXPECT_EQ(Checked(11998 + v), v == current) << 11998 + v;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Checked(14101 + i), bit(c->GetFocusMode(), i)) << 14101 + i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Checked(14203 + i), bit(c->GetFilterMode(), i)) << 14203 + i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Checked(14401 + i), bit(c->GetGridMode(), i)) << 14401 + i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Checked(15101 + i), bit(c->GetCalendarMode(), i)) << 15101 + i;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(Checked(15201 + i), bit(c->GetBorderStyle(), i)) << 15201 + i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Checked(15301 + i), bit(c->GetGridMode(), 4 + i)) << 15301 + i;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Checked(15601 + i), c->GetGraph()->GetLinkWidth() == i + 1) << 15601 + i;
  };
  std::mt19937 random(20261214);
  for (int step = 0; step < 160; ++step) {
    QGSDocument* front = app->GetCurrentDocument();
    if (random() % 6 == 0) {
      QGSDocument* other = front == first ? second : first;
      other->GetChartWindow()->BringToFront();
      xvttest::processEvents();
      ASSERT_EQ(app->GetCurrentDocument(), other);
      SCOPED_TRACE("step " + std::to_string(step) + ": the other window to the front");
      expectMarks(other);
    } else {
      const long command = commands[random() % commands.size()];
      Choose(command);  // a disabled item is not chosen
      SCOPED_TRACE("step " + std::to_string(step) + ": command " + std::to_string(command));
      expectMarks(app->GetCurrentDocument());
    }
    ASSERT_TRUE(Reports().empty()) << Reports().front();
    if (HasFailure()) break;
  }
}

TEST_F(Commands, ViewsMenuPastTwentyEndsWithMore) {
  // 25 more views of the first one's type.
  std::ifstream in(folder / "charts" / "demo.V01");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 4; i < 29; ++i) {
    char ext[8];
    snprintf(ext, sizeof ext, "V%02d", i);
    std::string copy = text;
    copy.replace(copy.find("Priority"), 8, "Extra " + std::to_string(i));
    std::ofstream(folder / "charts" / ("demo." + std::string(ext))) << copy;
  }
  Open("1||planner||planner", 1, "SELShow 0\nSELShow 12027\n");
  QGSGanttView* views = doc->GetGanttData()->GetGanttView();
  CMenu* owners = app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS)->FindSubmenu(12100);
  ASSERT_NE(owners, nullptr);
  int listed = 0;
  bool more = false;
  for (const auto& item : owners->GetItems()) {
    if (item->GetId() == 12100) more = true;
    else if (!item->IsSeparator()) ++listed;
    EXPECT_LT(item->GetId(), 12100 + 1);
  }
  EXPECT_EQ(listed, 20);
  EXPECT_TRUE(more);
  // Every item number of the bar names one thing only.
  std::vector<long> ids;
  std::function<void(const CMenu*)> walk = [&](const CMenu* m) {
    for (const auto& item : m->GetItems()) {
      if (item->IsSeparator()) continue;
      if (item->GetSubmenu() == nullptr) ids.push_back(item->GetId());
      else walk(item->GetSubmenu());
    }
  };
  for (const CMenu* m : app->GetMenuBar()->GetMenus()) walk(m);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // A cancelled list changes nothing; a chosen one shows that view. The
  // "More..." item bears its submenu's number, so it is sent the way its
  // menu entry sends it.
  app->DispatchMenuCommand(12100, false, false);
  EXPECT_EQ(views->GetCurrentViewIndex(), 0);
  app->DispatchMenuCommand(12100, false, false);
  EXPECT_EQ(views->GetCurrentViewIndex(), 12027 - 11998);
}

TEST_F(Commands, LinksMenuSwitchesGroups) {
  OpenViewer();
  QGSGanttLink* links = doc->GetGanttData()->GetGanttLink();
  ASSERT_GE(links->CntGroup(), 2);
  EXPECT_EQ(ctl->GetHasLinks(), 1);
  EXPECT_TRUE(Enabled(14102));
  // Without the same-links focus the Links menu is off.
  EXPECT_FALSE(app->GetMenuBar()->FindMenu(QGS_MENU_LINKS)->IsEnabled());
  ASSERT_TRUE(Choose(14102));
  EXPECT_TRUE(app->GetMenuBar()->FindMenu(QGS_MENU_LINKS)->IsEnabled());
  for (int g = 0; g < links->CntGroup(); ++g) {
    SCOPED_TRACE(g);
    ASSERT_NE(Item(13001 + g), nullptr);
    EXPECT_EQ(Item(13001 + g)->GetTitle(), links->GetGroupName(g));
    const bool custom = links->IsCustomLink(g);
    EXPECT_EQ(app->GetMenuBar()->FindMenu(QGS_MENU_LINKS)->FindSubmenu(13100)->FindItem(13001 + g) !=
                  nullptr,
              custom);
    const bool was = links->GetIsSelected_2(g);
    ASSERT_TRUE(Choose(13001 + g));
    EXPECT_EQ(links->GetIsSelected_2(g), !was);
    EXPECT_EQ(Checked(13001 + g), !was);
  }
}

TEST_F(Commands, LinksMenuPastTwentyEndsWithMore) {
  std::ifstream in(folder / "charts" / "demo.L01");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 2; i < 25; ++i) {
    char ext[8];
    snprintf(ext, sizeof ext, "L%02d", i);
    std::string copy = text;
    copy.replace(copy.find("Precedence"), 10, "Chain " + std::to_string(i));
    std::ofstream(folder / "charts" / ("demo." + std::string(ext))) << copy;
  }
  Open("1||planner||planner", 1, "SELShow 13023\n");
  QGSGanttLink* links = doc->GetGanttData()->GetGanttLink();
  CMenu* menu = app->GetMenuBar()->FindMenu(QGS_MENU_LINKS);
  int listed = 0;
  bool more = false;
  for (const auto& item : menu->GetItems()) {
    if (item->IsSeparator() || item->GetSubmenu() != nullptr) continue;
    if (item->GetId() == QGS_CMD_LINKS_MORE) more = true;
    else ++listed;
  }
  EXPECT_EQ(listed, 20);
  EXPECT_TRUE(more);
  // The custom-file group keeps its own list.
  EXPECT_NE(menu->FindSubmenu(13100)->GetItems().size(), 0u);
  ASSERT_GT(links->CntGroup(), 22);
  const bool was = links->GetIsSelected_2(22);
  app->DispatchMenuCommand(QGS_CMD_LINKS_MORE, false, false);
  EXPECT_EQ(links->GetIsSelected_2(22), !was);
}

// ---- Information panel and language ----

TEST_F(Commands, InformationPanelShowsAndHides) {
  OpenViewer();
  const float client = ClientRect().Bottom();
  ASSERT_TRUE(Choose(15702));
  Press(14500);
  EXPECT_EQ(ctl->GetInfoBoxShown(), 1);
  EXPECT_TRUE(ctl->GetTextBox()->IsVisible());
  EXPECT_EQ(CtrlChecked(14500), 1);
  EXPECT_EQ(ctl->GetTextBox()->GetFrame().Height(), static_cast<int>(client * 0.5f));
  ASSERT_TRUE(Choose(14502));
  EXPECT_EQ(ctl->GetInfoMode(), 2);
  EXPECT_TRUE(Checked(14502));
  EXPECT_FALSE(Checked(14501));
  Press(14500);
  EXPECT_FALSE(ctl->GetTextBox()->IsVisible());
  EXPECT_EQ(ctl->GetGraph()->GetFrame().Bottom(), client - 22);
}

// A chart read in part offers its load warnings when it opens; seen, they
// are what Options > Show Information marks: "Error" alone, and still one
// item after each choice.
TEST_F(Commands, LoadWarningsSeenAtOpenMarkTheErrorItemAlone) {
  // The demo chart with its filter period reversed: opened, with a warning.
  std::ifstream in(folder / "charts" / "demo.gna");
  std::ostringstream chart;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) chart << (n == 8 ? "2024.03.01 00:00" : line) << "\n";
  std::ofstream(folder / "charts" / "warned.gna", std::ios::trunc) << chart.str();
  Open("1||planner||planner", 1, "HMessageBox Yes\n", "warned.gna");
  ASSERT_GT(doc->GetGanttData()->CntLoadWarning(), 0);
  ASSERT_EQ(ctl->GetInfoMode(), 2);
  ASSERT_EQ(ctl->GetInfoBoxShown(), 1);
  EXPECT_TRUE(ctl->GetTextBox()->IsVisible());
  EXPECT_EQ(CtrlChecked(14500), 1);
  auto checkedItems = [this] {
    std::vector<long> checked;
    for (long id : {14501L, 14502L})
      if (Checked(id)) checked.push_back(id);
    return checked;
  };
  EXPECT_EQ(checkedItems(), std::vector<long>{14502});
  struct Choice {
    long item;
    int mode;
  };
  for (const Choice& c : {Choice{14502, 2}, Choice{14501, 1}, Choice{14502, 2}}) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(Choose(c.item));
    EXPECT_EQ(ctl->GetInfoMode(), c.mode);
    EXPECT_EQ(checkedItems(), std::vector<long>{c.item});
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(Commands, LanguageChangeRetextsEveryPane) {
  OpenViewer();
  struct Case {
    const char* code;
    const char* display;  // the Display group's title
    const char* views;    // the Views menu's title
    const char* dateCaption;
  };
  const Case cases[] = {{"FRA", "Affichage", "Vues", "Date ordonnancée"},
                        {"DEU", "Anzeige", "Ansichten", "Terminiertes Datum"},
                        {"ENU", "Display", "Views", nullptr}};
  const float bottom = ctl->GetStatusBar()->GetFrame().Bottom();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    long command = 0;
    const auto& list = app->GetLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].code == c.code) command = QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    ASSERT_NE(command, 0);
    ASSERT_TRUE(Choose(command));
    EXPECT_STREQ(app->GetLanguage(), c.code);
    ASSERT_NE(Ctrl(11100), nullptr);
    EXPECT_STREQ(Ctrl(11100)->caption, c.display);
    EXPECT_EQ(app->GetMenuBar()->FindMenu(QGS_MENU_VIEWS)->GetTitle(), c.views);
    if (c.dateCaption != nullptr) {
      EXPECT_EQ(ctl->GetStatusBar()->GetDateSlot().caption, c.dateCaption);
    }
    EXPECT_EQ(ctl->GetStatusBar()->GetFrame().Bottom(), bottom);
    ExpectButtonsFollowItems();
  }
}

// ---- The display after a filter or a date-kind change ----

// The display as the panes hold it: the canvas's lines with the identifiers
// of their blocks, the label list's rows, the labels' statistics and the
// column widths.
std::string DisplayDump(QGSGanttSubview* prmCtl, QGSGanttData* prmData) {
  std::string out;
  auto add = [&](const std::string& text) { out += text; };
  QGSGraph* graph = prmCtl->GetGraph();
  QGSLabelList* list = prmCtl->GetLabelList();
  add("date mode " + std::to_string(prmData->GetDateMode()) + ", lines " +
      std::to_string(graph->CntRowData()) + " from " + std::to_string(graph->GetFirstLine()) +
      " to " + std::to_string(graph->GetLastLine()) + ", top " +
      std::to_string(graph->GetTopLine()) + "\n");
  for (int line = 0; line < graph->CntRowData(); ++line) {
    add("line " + std::to_string(line) + ":");
    for (int p = 0; p < graph->CntRowDataChild(line); ++p) {
      const int block = graph->GetRowDataChild(line, p);
      add(" " + std::to_string(block < 0 ? -1 : prmData->GetBlock(block)->GetId()));
    }
    add("\n");
  }
  for (int r = 0; r < list->CntRow(); ++r) {
    const QGSLabelRow row = list->GetRow(r);
    add("row " + std::to_string(r) + ": label " + std::to_string(row.labelIndex) + ", height " +
        std::to_string(row.height) + "\n");
  }
  for (int i = 0; i < prmData->CntLabel(); ++i) {
    const QGSGanttLabel* label = prmData->GetLabel(i);
    add("label " + std::to_string(i) + ": " + std::to_string(label->GetEarlierCount()) + " " +
        std::to_string(label->GetOnTimeCount()) + " " + std::to_string(label->GetLaterCount()) +
        " " + std::to_string(label->GetBlockCount()) + " " + std::to_string(label->GetDuration()) +
        " " + std::to_string(label->GetDownTime()) + "\n");
  }
  add("totals");
  for (int t = 0; t < 4; ++t) add(" " + std::to_string(prmCtl->GetStatisticsTotal(t)));
  add("\nwidths");
  for (int c = 0; c < QGSLabelList::kColumnCount; ++c)
    add(" " + std::to_string(list->GetColumnWidth(c)));
  add("\n");
  return out;
}

// Each filter and date-kind change, chosen in the menu bar or on the
// control bar, builds the display once: the trace shows one layout and one
// count of the statistics per change. The display each change leaves is
// the one stored in the golden file (made before the display was built
// once per change). After a deliberate change of the display, store it
// anew with
//   SKEDRA_UPDATE_GOLDEN=1 QT_QPA_PLATFORM=offscreen build/release/bin/skedra_commands_tests
//       --gtest_filter=Commands.EachFilterOrDateKindChangeBuildsTheDisplayOnce
TEST_F(Commands, EachFilterOrDateKindChangeBuildsTheDisplayOnce) {
  for (const auto& e : fs::directory_iterator(SKEDRA_DEMO_DIR))
    if (e.path().filename().string().rfind("plant.", 0) == 0 && e.path().extension() != ".py")
      fs::copy_file(e.path(), folder / "charts" / e.path().filename());
  Open("1||planner||planner", 1, "", "plant.gna");
  QGSGanttData* data = doc->GetGanttData();

  // The viewer's entry lines go to the trace file while a change runs.
  const fs::path traces = folder / "traces";
  fs::create_directories(traces);
  hvdbgini(traces.c_str(), "TRC", "PRF", "ERR");
  size_t read = 0;
  auto entries = [&](const std::string& name) {
    std::ifstream in(traces / "TRC");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    const std::string entry = "{ " + name + " ";
    for (size_t at = text.find(entry, read); at != std::string::npos; at = text.find(entry, at + 1))
      ++n;
    return n;
  };

  struct Step {
    const char* what;
    long command;
    bool button;  // pressed on the control bar, else chosen in the menu bar
  };
  const Step steps[] = {
      {"down times hidden", 14207, false},
      {"planned dates", 11102, false},
      {"empty lines shown", 14203, false},
      {"scheduled dates (button)", 11104, true},
      {"planned dates (button)", 11102, true},
      {"down times shown", 14207, false},
      {"empty columns hidden", 14204, false},
      {"scheduled dates", 11104, false},
      {"empty lines hidden", 14203, false},
  };
  std::string dump = "opened\n" + DisplayDump(ctl, data);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    hvsetdbg(1, 1, 0x1);
    if (step.button) Press(step.command);
    else ASSERT_TRUE(Choose(step.command));
    hvsetdbg(1, 1, 0);
    if (FILE* file = hvdbgfic()) std::fflush(file);
    EXPECT_EQ(entries("QGSGanttSubview::CreateDataDisplay"), 1);
    EXPECT_EQ(entries("QGSGanttSubview::ComputeLabelStatistics"), 1);
    {
      std::ifstream in(traces / "TRC", std::ios::ate);
      read = static_cast<size_t>(in.tellg());
    }
    dump += std::string(step.what) + "\n" + DisplayDump(ctl, data);
  }
  hvdbgend();

  const std::string golden = std::string(SKEDRA_GOLDEN_DIR) + "/plant_display.txt";
  if (std::getenv("SKEDRA_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden) << dump;
    GTEST_SKIP() << "stored " << golden;
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in.good()) << golden << " is missing: store it (see above)";
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(dump, want);
}

// ---- The selection ----

// Selecting a block outside the displayed period brings it into view, the
// time scale following; a block in view moves nothing.
TEST_F(Commands, SelectionBringsTheCurrentBlockIntoView) {
  OpenViewer();
  QGSGraph* graph = ctl->GetGraph();
  QGSGanttData* data = doc->GetGanttData();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Choose(14301));
  const int32_t begin = graph->GetDisplayBeginDate(), end = graph->GetDisplayEndDate();
  EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(), begin);
  int outside = -1, inside = -1;
  for (int b = 0; b < data->CntBlock(); ++b) {
    if (graph->FindRow(b) < 0) continue;
    const int32_t at = data->GetBlock(b)->GetBeginDate(data->GetDateMode());
    if (at > end && outside < 0) outside = b;
    if (at >= begin && data->GetBlock(b)->GetEndDate(data->GetDateMode()) <= end && inside < 0)
      inside = b;
  }
  ASSERT_GE(outside, 0);
  if (inside >= 0) {
    graph->SelectBlock(false, false, inside);
    xvttest::processEvents();
    EXPECT_EQ(graph->GetDisplayBeginDate(), begin);
  }
  graph->SelectBlock(false, false, outside);
  xvttest::processEvents();
  const int32_t at = data->GetBlock(outside)->GetBeginDate(data->GetDateMode());
  EXPECT_LE(graph->GetDisplayBeginDate(), at);
  EXPECT_GT(graph->GetDisplayEndDate(), at);
  EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(), graph->GetDisplayBeginDate());
  EXPECT_TRUE(Enabled(10700));
}

// ---- Splitters and unknown commands ----

TEST_F(Commands, SplittersAreKeptInsideTheWindow) {
  OpenViewer();
  const CRect client = ClientRect();
  struct Case {
    long command;
    long edge;
  };
  const Case cases[] = {{25013, -500}, {25013, 100000}, {25013, 0}, {25014, -300}};
  ASSERT_TRUE(Choose(15704));
  Press(14500);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + std::to_string(c.edge));
    ctl->DoCommand(c.command, CommandData(c.edge));
    EXPECT_GT(ctl->GetLabelList()->GetFrame().Width(), 0);
    EXPECT_GT(ctl->GetGraph()->GetFrame().Width(), 0);
    EXPECT_GT(ctl->GetGraph()->GetFrame().Height(), 0);
    EXPECT_LE(ctl->GetVSplitter()->GetFrame().Right(), client.Right());
    EXPECT_GE(ctl->GetVSplitter()->GetFrame().Left(), client.Left());
  }
}

TEST_F(Commands, UnknownCommandsAndGapsAreNotHandled) {
  OpenViewer();
  for (long id : {15604L, 15705L, 15709L, 15711L, 15799L, 10804L, 14305L, 11210L, 12099L, 13099L,
                  10000L, 99999L})
    EXPECT_EQ(ctl->MyDoMenuCommand(id, false, false), 0) << id;
  EXPECT_EQ(ctl->MyDoMenuCommand(15800, false, false), 1);
}

}  // namespace
