// The chart window controller on the demo chart: the nine panes and their
// layout, the splitters, the selection in the status bar and the time scale
// following the canvas's zoom.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QMdiSubWindow>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/menu.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinf.h"
#include "qgsubpal.h"
#include "qgsubscl.h"
#include "qgsubspl.h"
#include "qgsubsta.h"
#include "win/winshim.h"
#include "xvt/xvt.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

// Boxes are recorded and confirmed.
int ConfirmBox(const char* text, const char*, unsigned) {
  Boxes().push_back(text != nullptr ? text : "");
  return IDOK;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// The program's application over the scripted companion library, with the
// demo chart opened on the command line.
class ChartWindow : public qgprogtest::Program {
 protected:
  ChartWindow() : Program("window", ConfirmBox, true) {}
  void SetUp() override {
    Program::SetUp();
    Boxes().clear();
  }

  // Opens the demo chart; the login as the script answers it.
  void Open(const std::string& login, int access) {
    std::ofstream(folder / "script") << "GetZelvoInfo " << login << "\nGanttAccess " << access
                                     << "\nGetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n";
    doc = Start({"/Open:demo.gna"});
    ASSERT_NE(doc, nullptr);
    win = doc->GetChartWindow();
    ASSERT_NE(win, nullptr);
    ctl = doc->GetController();
    ASSERT_NE(ctl, nullptr);
  }

  std::vector<std::pair<const char*, CRect>> Panes() const {
    return {{"control bar", ctl->GetCtrlBar()->GetFrame()},
            {"label list", ctl->GetLabelList()->GetFrame()},
            {"vertical splitter", ctl->GetVSplitter()->GetFrame()},
            {"time scale", ctl->GetScale()->GetFrame()},
            {"canvas", ctl->GetGraph()->GetFrame()},
            {"colour palette", ctl->GetColorPalette()->GetFrame()},
            {"horizontal splitter", ctl->GetHSplitter()->GetFrame()},
            {"information panel", ctl->GetTextBox()->GetFrame()},
            {"status bar", ctl->GetStatusBar()->GetFrame()}};
  }

  // Every pane inside the window, none of a negative size.
  void ExpectPanesInside() {
    const CRect client = win->GetClientRect();
    for (const auto& [name, r] : Panes()) {
      SCOPED_TRACE(name);
      EXPECT_GE(r.Left(), client.Left());
      EXPECT_GE(r.Top(), client.Top());
      EXPECT_LE(r.Right(), client.Right());
      EXPECT_LE(r.Bottom(), client.Bottom());
      EXPECT_LE(r.Left(), r.Right());
      EXPECT_LE(r.Top(), r.Bottom());
    }
  }
  // Every pane inside the window, no two shown panes overlapping, and the
  // panes covering the window from top to bottom.
  void ExpectLaidOut() {
    const CRect client = win->GetClientRect();
    EXPECT_EQ(ctl->GetFrame().Right(), client.Right());
    EXPECT_EQ(ctl->GetFrame().Bottom(), client.Bottom());
    ExpectPanesInside();
    const auto panes = Panes();
    std::vector<CView*> views = {ctl->GetCtrlBar(),   ctl->GetLabelList(), ctl->GetVSplitter(),
                                 ctl->GetScale(),     ctl->GetGraph(),     ctl->GetColorPalette(),
                                 ctl->GetHSplitter(), ctl->GetTextBox(),   ctl->GetStatusBar()};
    for (size_t i = 0; i < panes.size(); ++i)
      for (size_t j = i + 1; j < panes.size(); ++j) {
        if (!views[i]->IsVisible() || !views[j]->IsVisible()) continue;
        const CRect& a = panes[i].second;
        const CRect& b = panes[j].second;
        const bool overlap = a.Left() < b.Right() && b.Left() < a.Right() && a.Top() < b.Bottom() &&
                             b.Top() < a.Bottom();
        EXPECT_FALSE(overlap) << panes[i].first << " / " << panes[j].first;
      }
    // The fixed heights: bar 32, scale 36, status bar 22 at the bottom.
    EXPECT_EQ(panes[0].second.Height(), 32);
    EXPECT_EQ(panes[3].second.Height(), 36);
    EXPECT_EQ(panes[8].second.Bottom(), client.Bottom());
    EXPECT_EQ(panes[8].second.Height(), 22);
    EXPECT_EQ(panes[4].second.Bottom(), client.Bottom() - 22);
    EXPECT_EQ(panes[1].second.Right(), panes[2].second.Left());
    EXPECT_EQ(panes[2].second.Right(), panes[4].second.Left());
    EXPECT_EQ(panes[4].second.Right(), client.Right());
    // Above a vertical scroll bar of the canvas the scale stops short of it.
    const float bar = ctl->GetGraph()->GetVScrollBar()->IsVisible()
                          ? static_cast<float>(xvt::scrollBarWidth()) : 0;
    EXPECT_EQ(panes[3].second.Right(), client.Right() - bar);
  }

  QGSDocument* doc = nullptr;
  CWindow* win = nullptr;
  QGSGanttSubview* ctl = nullptr;
  WinBoxAnswerer previousAnswerer = nullptr;
};

// A database of the schema whose current schedule has the stamp given.
std::string MakeDatabase(const fs::path& folder, const std::string& name, int stamp) {
  const std::string path = (folder / (name + ".db")).string();
  std::ifstream in(SKEDRA_SCHEMA);
  const std::string schema((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string update =
      "UPDATE M_InterParam SET ParamValue = '" + std::to_string(stamp) + "' WHERE paramNumber = 10";
  EXPECT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  return path;
}

// Editing is offered to a planner (access level 2) whose database's current
// schedule is the chart's (the demo chart's stamp is 1042).
TEST_F(ChartWindow, EditingNeedsAccessTwoAndTheCurrentSchedule) {
  struct Case {
    int access;
    int stamp;
    int editAllowed;
  };
  const Case cases[] = {{2, 1042, 1}, {2, 1043, 0}, {1, 1042, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.access) + " " + std::to_string(c.stamp));
    const std::string path =
        MakeDatabase(folder, "plan" + std::to_string(c.access) + std::to_string(c.stamp), c.stamp);
    Open("1|" + path + "|planner|secret|planner", c.access);
    EXPECT_NE(ctl->GetConnection(), nullptr);
    EXPECT_EQ(ctl->GetEditAllowed(), c.editAllowed);
    EXPECT_EQ(ctl->GetFenceAllowed(), c.editAllowed);
    for (int command : {10100, 10200, 10300, 10400, 10500, 10900})
      EXPECT_EQ(ctl->GetCtrlBar()->FndCtrl(command) >= 0, c.editAllowed == 1) << command;
    EXPECT_TRUE(Boxes().empty());
    ExpectLaidOut();
    app->FinishFramework();
    app.reset();
    started = false;
    QGSFormsLibrary::Unload();
    doc = nullptr;
  }
}

// Leveled work-team charts and leveled order charts open on the leveled
// dates, every other chart on the calculated dates.
TEST_F(ChartWindow, DateModeFollowsTheChartKind) {
  struct Case {
    const char* kinds;  // object kind, line kind, schedule kind
    int dateMode;
  };
  const Case cases[] = {{"4 8 1", 8}, {"4 8 2", 4}, {"3 8 2", 4}, {"7 8 1", 4}, {"1 8 2", 8}};
  std::ifstream in(folder / "charts" / "demo.gna");
  const std::string original((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  const size_t at = original.find("\n4 8 1");
  ASSERT_NE(at, std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    std::string chart = original;
    chart.replace(at + 1, 5, c.kinds);
    std::ofstream(folder / "charts" / "demo.gna", std::ios::trunc) << chart;
    Open("1||planner||planner", 1);
    EXPECT_EQ(ctl->GetDateMode(), c.dateMode);
    EXPECT_EQ(doc->GetGanttData()->GetDateMode(), c.dateMode);
    app->FinishFramework();
    app.reset();
    started = false;
    QGSFormsLibrary::Unload();
    doc = nullptr;
  }
}

TEST_F(ChartWindow, FailedLogOnIsShownAndTheWindowOpensWithoutConnection) {
  Open("1|nowhere.db|planner|secret|planner", 2);
  // One box of the companion library's says it; no box of the program's own.
  std::ifstream in(folder / "log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string box = "The database nowhere.db cannot be used: there is no such file.";
  ASSERT_NE(log.find(box), std::string::npos) << log;
  EXPECT_EQ(log.find(box), log.rfind(box)) << log;
  EXPECT_TRUE(Boxes().empty()) << Boxes().front();
  EXPECT_EQ(ctl->GetConnection(), nullptr);
  EXPECT_EQ(ctl->GetEditAllowed(), 0);
  EXPECT_EQ(ctl->GetCtrlBar()->FndCtrl(10100), -1);
  ExpectLaidOut();
}

TEST_F(ChartWindow, NinePanesLaidOutAtTwoSizes) {
  Open("1||planner||planner", 1);
  ExpectLaidOut();
  // Without editing rights the bar holds no editing buttons.
  EXPECT_EQ(ctl->GetCtrlBar()->FndCtrl(10100), -1);
  EXPECT_GE(ctl->GetCtrlBar()->FndCtrl(14500), 0);
  EXPECT_EQ(ctl->GetEditAllowed(), 0);
  EXPECT_EQ(ctl->GetGridMode(), 0x24);
  EXPECT_EQ(ctl->GetBorderStyle(), 0x50);
  EXPECT_FALSE(ctl->GetColorPalette()->IsVisible());
  EXPECT_FALSE(ctl->GetTextBox()->IsVisible());
  EXPECT_FALSE(ctl->GetHSplitter()->IsVisible());
  // The chart's range and its displayed period, each a day wider.
  HVMoment filterBegin, filterEnd, limitBegin, limitEnd;
  doc->GetGanttData()->GetFilterDate(&filterBegin, &filterEnd);
  doc->GetGanttData()->GetLimitDate(&limitBegin, &limitEnd);
  const HVMoment chartBegin = std::min(filterBegin, limitBegin) - 86400;
  const HVMoment chartEnd = std::max(filterEnd, limitEnd) + 86400;
  EXPECT_EQ(ctl->GetGraph()->GetBeginDate(), chartBegin);
  EXPECT_EQ(ctl->GetGraph()->GetEndDate(), chartEnd);
  EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(),
            filterBegin <= limitBegin ? chartBegin : filterBegin);
  EXPECT_EQ(ctl->GetScale()->GetDisplayEndDate(), filterEnd >= limitEnd ? chartEnd : filterEnd);
  // Calculated dates on a chart of scheduled steps.
  EXPECT_EQ(ctl->GetDateMode(), 8);
  EXPECT_EQ(doc->GetGanttData()->GetDateMode(), 8);
  // The time scale covers the canvas's range.
  EXPECT_EQ(ctl->GetScale()->GetGanttBeginDate(), ctl->GetGraph()->GetBeginDate());
  EXPECT_EQ(ctl->GetScale()->GetGanttEndDate(), ctl->GetGraph()->GetEndDate());

  for (const CRect& frame : {CRect(20, 30, 820, 630), CRect(0, 0, 500, 320)}) {
    SCOPED_TRACE(frame.Width());
    win->SetDesktopFrame(frame);
    xvttest::processEvents();
    ExpectLaidOut();
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// With the compare view's palette and the information panel at three
// quarters of the window, a low window gives each pane what is left of its
// height and none less than nothing: the palette, the information panel and
// the status bar stay inside the window, the canvas and the label list
// shrink to none, and a redraw of the whole window draws no negative box.
TEST_F(ChartWindow, LowWindowsKeepEveryPaneInside) {
  Open("1||planner||planner", 1);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 11201));  // Analyze > Compare Date
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 15703));  // information panel at 75 %
  xvttest::key(win, Qt::Key_Question, Qt::NoModifier, "?");
  xvttest::processEvents();
  ASSERT_TRUE(ctl->GetColorPalette()->IsVisible());
  ASSERT_TRUE(ctl->GetTextBox()->IsVisible());

  auto expectInside = [this] {
    ExpectPanesInside();
    const CRect client = win->GetClientRect();
    const auto panes = Panes();
    // Top to bottom without a gap: bar, scale, canvas, palette, panel,
    // status bar at the window's bottom.
    EXPECT_EQ(panes[3].second.Top(), panes[0].second.Bottom());
    EXPECT_EQ(panes[4].second.Top(), panes[3].second.Bottom());
    EXPECT_EQ(panes[5].second.Top(), panes[4].second.Bottom());
    EXPECT_EQ(panes[7].second.Top(), panes[5].second.Bottom());
    EXPECT_EQ(panes[8].second.Top(), panes[7].second.Bottom());
    EXPECT_EQ(panes[8].second.Bottom(), client.Bottom());
    EXPECT_EQ(panes[1].second.Bottom(), panes[4].second.Bottom());
    // The whole window drawn again, every pane through its own Draw.
    ctl->Invalidate();
    win->FlushInvalid();
    xvttest::processEvents();
    EXPECT_TRUE(Reports().empty()) << Reports().front();
    Reports().clear();
  };
  {
    SCOPED_TRACE("as the window first opens");
    expectInside();
  }
  struct Case {
    float height;
    float canvas, palette, panel;  // the heights laid out
  };
  const Case cases[] = {
      {800, 800 - 90 - 62 - 600, 62, 600},  // all fit
      {600, 0, 62, 600 - 90 - 62},           // the panel gives way, the canvas has none
      {206, 0, 62, 206 - 90 - 62},
      {160, 0, 62, 160 - 90 - 62},
      {120, 0, 120 - 90, 0},                 // the palette, cut, draws nothing
      {70, 0, 0, 0},                         // the bar, the scale and 2 of the status bar
  };
  // The heights are the client area's, below the window's title.
  win->SetDesktopFrame(CRect(0, 0, 700, 600));
  xvttest::processEvents();
  const float title = 600 - win->GetClientRect().Height();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    win->SetDesktopFrame(CRect(0, 0, 700, c.height + title));
    xvttest::processEvents();
    ASSERT_EQ(win->GetClientRect().Height(), c.height);
    EXPECT_EQ(ctl->GetGraph()->GetFrame().Height(), c.canvas);
    EXPECT_EQ(ctl->GetColorPalette()->GetFrame().Height(), c.palette);
    EXPECT_EQ(ctl->GetTextBox()->GetFrame().Height(), c.panel);
    expectInside();
  }
}

// The information panel of custom height keeps its height in units through
// a window made small: maximised, restored, squeezed (to less than the
// panel's height, and to less than the fixed panes need) and maximised
// again, the panel comes back at its height. A height set with the splitter
// comes back the same way. Throughout, the Info button is checked exactly
// when the panel shows with some height, and the Custom item stays checked.
TEST_F(ChartWindow, CustomInformationPanelComesBackAfterASmallWindow) {
  Open("1||planner||planner", 1);
  QMdiSubWindow* sub = win->GetQMdiSubWindow();
  ASSERT_NE(sub, nullptr);
  win->SetDesktopFrame(CRect(0, 0, 900, 640));
  xvttest::processEvents();
  const float title = 640 - win->GetClientRect().Height();
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 15704));  // Settings > Info Box > Custom
  // The Info button, clicked.
  QGSCtrlBar* bar = ctl->GetCtrlBar();
  const int info = bar->FndCtrl(14500);
  ASSERT_GE(info, 0);
  auto clickInfo = [&] {
    const CRect button = bar->GetCtrlRect(info);
    ASSERT_GT(button.Width(), 0);
    const int bx = static_cast<int>(button.Left() + button.Width() / 2);
    const int by = static_cast<int>(button.Top() + button.Height() / 2);
    xvttest::press(win, bx, by);
    xvttest::release(win, bx, by);
    xvttest::processEvents();
  };
  auto typeInfo = [&] {
    xvttest::key(win, Qt::Key_Question, Qt::ShiftModifier, "?");
    xvttest::processEvents();
  };
  clickInfo();
  QGSTextBox* panel = ctl->GetTextBox();
  ASSERT_TRUE(panel->IsVisible());
  ASSERT_TRUE(ctl->GetHSplitter()->IsVisible());

  const float panelHeight = panel->GetFrame().Height();
  ASSERT_GT(panelHeight, 40);
  auto expectTruthful = [&] {
    const bool checked = bar->GetCtrl(info)->checked != 0;
    EXPECT_EQ(checked, panel->IsVisible() && panel->GetFrame().Height() > 0)
        << "panel " << panel->GetFrame().Height();
    EXPECT_EQ(checked, ctl->GetInfoBoxShown() != 0);
    const CMenuItem* custom = app->GetMenuBar()->FindItem(15704);
    EXPECT_TRUE(custom != nullptr && custom->IsChecked());
    EXPECT_EQ(ctl->GetTextBoxHeightMode(), 4);
  };
  // Top to bottom without a gap: canvas, splitter, panel, status bar.
  auto expectStacked = [&] {
    ExpectPanesInside();
    const auto panes = Panes();
    EXPECT_EQ(panes[6].second.Top(), panes[4].second.Bottom());
    EXPECT_EQ(panes[7].second.Top(), panes[6].second.Bottom());
    EXPECT_EQ(panes[8].second.Top(), panes[7].second.Bottom());
    EXPECT_EQ(panes[8].second.Bottom(), win->GetClientRect().Bottom());
  };
  expectTruthful();
  expectStacked();
  // Made small as a planner does it, then maximised: the panel has its
  // height again. With a way to switch Info, the panel is switched off and
  // on again while the window is small.
  using Switch = std::function<void()>;
  auto smallThenMaximised = [&](float prmClientHeight, float prmHeight,
                                const Switch& prmSwitch = nullptr) {
    SCOPED_TRACE(prmClientHeight);
    win->SetDesktopFrame(CRect(0, 0, 900, 640));
    xvttest::processEvents();
    EXPECT_EQ(panel->GetFrame().Height(), prmHeight);
    sub->showMaximized();
    xvttest::processEvents();
    ASSERT_GT(win->GetClientRect().Height(), prmHeight + 200);
    EXPECT_EQ(panel->GetFrame().Height(), prmHeight);
    sub->showNormal();
    xvttest::processEvents();
    EXPECT_EQ(panel->GetFrame().Height(), prmHeight);
    win->SetDesktopFrame(CRect(0, 0, 900, prmClientHeight + title));
    xvttest::processEvents();
    ASSERT_EQ(win->GetClientRect().Height(), prmClientHeight);
    // The panel gives way to the bar, the scale, the status bar and the
    // splitter only.
    const float cut = std::clamp(prmClientHeight - 32 - 36 - 22 - 6, 0.0f, prmHeight);
    EXPECT_EQ(panel->GetFrame().Height(), cut);
    expectStacked();
    if (cut > 0) expectTruthful();
    if (prmSwitch) {
      prmSwitch();
      EXPECT_EQ(ctl->GetInfoBoxShown(), 0);
      EXPECT_FALSE(panel->IsVisible());
      EXPECT_FALSE(bar->GetCtrl(info)->checked != 0);
      ExpectPanesInside();
      prmSwitch();
      EXPECT_NE(ctl->GetInfoBoxShown(), 0);
      EXPECT_EQ(panel->GetFrame().Height(), cut);
      expectStacked();
      if (cut > 0) expectTruthful();
    }
    sub->showMaximized();
    xvttest::processEvents();
    EXPECT_EQ(panel->GetFrame().Height(), prmHeight);
    expectTruthful();
    expectStacked();
    // Restored: small again.
    sub->showNormal();
    xvttest::processEvents();
    EXPECT_EQ(panel->GetFrame().Height(), cut);
  };
  for (float height : {panelHeight - 20, 300.0f, panelHeight + 60, 100.0f, 60.0f})
    smallThenMaximised(height, panelHeight);
  // Info switched off and on in a small window, by the "?" key and by the
  // Info button: the panel asks its whole height again once there is room.
  for (const auto& [way, toggle] : {std::pair<const char*, Switch>{"key", typeInfo},
                                    std::pair<const char*, Switch>{"button", clickInfo}}) {
    SCOPED_TRACE(way);
    for (float height : {panelHeight - 20, 100.0f, 60.0f})
      smallThenMaximised(height, panelHeight, toggle);
  }

  // The splitter dragged 70 units up: the panel takes that height, and
  // keeps it through a small window.
  win->SetDesktopFrame(CRect(0, 0, 900, 640));
  xvttest::processEvents();
  const CRect s = ctl->GetHSplitter()->GetFrame();
  const int x = static_cast<int>(s.Left() + s.Width() / 2), y = static_cast<int>(s.Top()) + 3;
  xvttest::press(win, x, y);
  xvttest::move(win, x, y - 70, Qt::LeftButton);
  xvttest::release(win, x, y - 70);
  xvttest::processEvents();
  const float dragged = panel->GetFrame().Height();
  EXPECT_NEAR(dragged, panelHeight + 70, 1);
  expectTruthful();
  for (float height : {dragged - 30, 80.0f}) smallThenMaximised(height, dragged);
  smallThenMaximised(80.0f, dragged, typeInfo);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

// The control bar scrolled by its right arrow in a narrow window: a window
// grown so that every button fits shows them all again, from the first,
// where a wide window put them, and draws no arrow.
TEST_F(ChartWindow, GrownWindowShowsEveryButtonOfAScrolledControlBar) {
  Open("1||planner||planner", 1);
  QMdiSubWindow* sub = win->GetQMdiSubWindow();
  ASSERT_NE(sub, nullptr);
  QGSCtrlBar* bar = ctl->GetCtrlBar();
  const CRect wide(0, 0, 1500, 500), narrow(0, 0, 360, 400);
  win->SetDesktopFrame(wide);
  xvttest::processEvents();
  ASSERT_EQ(bar->GetFirstButton(), 0);
  ASSERT_EQ(bar->GetLastDrawn(), bar->CntCtrl() - 1) << "the wide window's bar has no room";
  std::vector<CRect> where;
  float need = 0;  // the bar's width that holds every button
  for (int i = 0; i < bar->CntCtrl(); ++i) {
    where.push_back(bar->GetCtrlRect(i));
    need = std::max(need, where.back().Right() - bar->GetFrame().Left() + 16);
  }

  struct Growth {
    const char* name;
    std::function<void()> grow;
  };
  const Growth growths[] = {
      {"wider", [&] { win->SetDesktopFrame(wide); }},
      {"maximised", [&] { sub->showMaximized(); }},
  };
  for (const Growth& g : growths) {
    SCOPED_TRACE(g.name);
    sub->showNormal();
    win->SetDesktopFrame(narrow);
    xvttest::processEvents();
    ASSERT_NE(bar->GetLastDrawn(), bar->CntCtrl() - 1) << "the narrow window's bar has room";
    // The right arrow, clicked twice.
    for (int i = 0; i < 2; ++i) {
      const CRect f = bar->GetFrame();
      const int x = static_cast<int>(f.Right()) - 8, y = static_cast<int>(f.Top()) + 17;
      xvttest::press(win, x, y);
      xvttest::release(win, x, y);
      xvttest::processEvents();
    }
    ASSERT_GT(bar->GetFirstButton(), 0);
    g.grow();
    xvttest::processEvents();
    ASSERT_GE(bar->GetFrame().Width(), need);
    EXPECT_EQ(bar->GetFirstButton(), 0);
    EXPECT_EQ(bar->GetLastDrawn(), bar->CntCtrl() - 1);
    for (int i = 0; i < bar->CntCtrl(); ++i) EXPECT_EQ(bar->GetCtrlRect(i), where[i]) << i;
    // Shown buttons answer clicks: the first one's box is the first button.
    for (int i = 0; i < bar->CntCtrl(); ++i) {
      const CRect r = where[i];
      if (r.Width() <= 0) continue;
      EXPECT_EQ(bar->FindCtrlIndex(CPoint(r.Left() - bar->GetFrame().Left() + 1, 12), 0), i);
    }
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(ChartWindow, VerticalSplitterReleaseMovesTheEdge) {
  Open("1||planner||planner", 1);
  win->SetDesktopFrame(CRect(0, 0, 800, 600));
  xvttest::processEvents();
  const CRect s = ctl->GetVSplitter()->GetFrame();
  const int x = static_cast<int>(s.Left()) + 3, y = static_cast<int>(s.Top() + s.Height() / 2);
  xvttest::press(win, x, y);
  xvttest::move(win, x + 60, y, Qt::LeftButton);
  xvttest::release(win, x + 60, y);
  xvttest::processEvents();
  const CRect moved = ctl->GetVSplitter()->GetFrame();
  EXPECT_GT(moved.Left(), s.Left() + 30);
  EXPECT_EQ(moved.Width(), 6);
  EXPECT_EQ(ctl->GetLabelList()->GetFrame().Right(), moved.Left());
  EXPECT_EQ(ctl->GetGraph()->GetFrame().Left(), moved.Right());
  EXPECT_EQ(ctl->GetScale()->GetFrame().Left(), moved.Right());
  ExpectLaidOut();
}

TEST_F(ChartWindow, SelectingABlockFillsTheStatusBar) {
  Open("1||planner||planner", 1);
  win->SetDesktopFrame(CRect(0, 0, 900, 600));
  xvttest::processEvents();
  QGSGraph* graph = ctl->GetGraph();
  const CRect g = graph->GetFrame();
  int hitX = -1, hitY = -1, block = -1;
  for (int y = 2; y < static_cast<int>(g.Height()) - 20 && hitX < 0; y += 3)
    for (int x = 2; x < static_cast<int>(g.Width()) - 20; x += 3) {
      int line, index, id;
      if (graph->FindBlock(&line, &index, &id, x, y)) {
        hitX = x + static_cast<int>(g.Left());
        hitY = y + static_cast<int>(g.Top());
        block = index;
        break;
      }
    }
  ASSERT_GE(block, 0);
  // Nothing selected: the displayed period.
  EXPECT_EQ(Trimmed(ctl->GetStatusBar()->GetCodeSlot().value), "");
  const std::string periodLength = ctl->GetStatusBar()->GetDurationSlot().value;
  xvttest::press(win, hitX, hitY);
  xvttest::release(win, hitX, hitY);
  xvttest::processEvents();
  ASSERT_EQ(graph->CntCurrentBlock(), 1);
  QGSGanttBlock* b = doc->GetGanttData()->GetBlock(block);
  EXPECT_EQ(Trimmed(ctl->GetStatusBar()->GetCodeSlot().value), Trimmed(b->GetCode()));
  EXPECT_NE(ctl->GetStatusBar()->GetDurationSlot().value, periodLength);
  // No connection (no password): the window opened all the same.
  EXPECT_EQ(ctl->GetConnection(), nullptr);
}

TEST_F(ChartWindow, ZoomKeepsTheScaleOnTheCanvasRange) {
  Open("1||planner||planner", 1);
  win->SetDesktopFrame(CRect(0, 0, 900, 600));
  xvttest::processEvents();
  QGSGraph* graph = ctl->GetGraph();
  const CRect g = graph->GetFrame();
  const int y = static_cast<int>(g.Bottom()) - 30;
  const int x1 = static_cast<int>(g.Left()) + 60, x2 = static_cast<int>(g.Left()) + 300;
  const int32_t before = graph->GetDisplayEndDate() - graph->GetDisplayBeginDate();
  xvttest::press(win, x1, y);
  xvttest::move(win, x1 + 40, y, Qt::LeftButton);
  xvttest::move(win, x2, y, Qt::LeftButton);
  xvttest::release(win, x2, y);
  xvttest::processEvents();
  ASSERT_EQ(graph->CntZoom(), 2);
  EXPECT_LT(graph->GetDisplayEndDate() - graph->GetDisplayBeginDate(), before);
  EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(), graph->GetDisplayBeginDate());
  EXPECT_EQ(ctl->GetScale()->GetDisplayEndDate(), graph->GetDisplayEndDate());
  // The scale spans the canvas's drawing area.
  EXPECT_EQ(ctl->GetScale()->GetFrame().Left(), graph->GetDisplayRect().Left());
  EXPECT_EQ(ctl->GetScale()->GetFrame().Bottom(), g.Top());

  xvttest::press(win, x1, y, Qt::RightButton);
  xvttest::release(win, x1, y, Qt::RightButton);
  xvttest::processEvents();
  EXPECT_EQ(graph->CntZoom(), 1);
  EXPECT_EQ(ctl->GetScale()->GetDisplayBeginDate(), graph->GetDisplayBeginDate());
  EXPECT_EQ(ctl->GetScale()->GetDisplayEndDate(), graph->GetDisplayEndDate());
}

TEST_F(ChartWindow, ScaleHalvesToggleTheGrid) {
  Open("1||planner||planner", 1);
  const CRect s = ctl->GetScale()->GetFrame();
  const int x = static_cast<int>(s.Left()) + 20;
  xvttest::press(win, x, static_cast<int>(s.Top()) + 5);
  xvttest::release(win, x, static_cast<int>(s.Top()) + 5);
  EXPECT_EQ(ctl->GetGridMode(), 0x25);
  xvttest::press(win, x, static_cast<int>(s.Bottom()) - 5);
  xvttest::release(win, x, static_cast<int>(s.Bottom()) - 5);
  EXPECT_EQ(ctl->GetGridMode(), 0x27);
}

}  // namespace

// ---- The data display: canvas lines and label rows built together ----

class DataDisplay : public ChartWindow {
 protected:
  struct Span {
    int kind;
    int beginHour;
    int endHour;
  };

  // The label rows (without the header) and, for each, the canvas lines
  // beside it; the label rows must cover the canvas lines exactly.
  std::vector<std::pair<int, int>> RowsWithLines() {
    QGSLabelList* list = ctl->GetLabelList();
    QGSGraph* graph = ctl->GetGraph();
    const int lineHeight = graph->GetLineHeight();
    std::vector<std::pair<int, int>> rows;
    int lines = 0;
    for (int r = 1; r < list->CntRow(); ++r) {
      const QGSLabelRow row = list->GetRow(r);
      EXPECT_EQ(row.height % lineHeight, 0) << "row " << r;
      EXPECT_GE(row.height, lineHeight) << "row " << r;
      rows.push_back({row.labelIndex, row.height / lineHeight});
      lines += row.height / lineHeight;
    }
    EXPECT_EQ(lines, graph->CntRowData());
    EXPECT_EQ(list->GetRow(0).height, 35);
    return rows;
  }

  // Every block on the canvas lies beside the label row of its own group,
  // and the rows follow the groups in the chart's order.
  void ExpectLinedUp() {
    QGSGanttData* data = doc->GetGanttData();
    QGSGraph* graph = ctl->GetGraph();
    std::vector<int> labelOfBlock(static_cast<size_t>(data->CntBlock()), -1);
    for (int g = 0; g < data->CntConnection(); ++g)
      for (int c = 0; c < data->GetConnection(g)->CntChild(); ++c)
        labelOfBlock[static_cast<size_t>(data->GetConnection(g)->GetChild(c))] =
            data->GetConnection(g)->GetLabelIndex();
    int line = 0, previousLabel = -1;
    for (const auto& [label, lines] : RowsWithLines()) {
      EXPECT_GT(label, previousLabel);
      previousLabel = label;
      for (int l = line; l < line + lines && l < graph->CntRowData(); ++l)
        for (int p = 0; p < graph->CntRowDataChild(l); ++p) {
          const int block = graph->GetRowDataChild(l, p);
          if (block >= 0) {
            EXPECT_EQ(labelOfBlock[static_cast<size_t>(block)], label) << "line " << l;
          }
        }
      line += lines;
    }
  }

  // The group with the most blocks; its first blocks take the spans, the
  // rest follow them one after another, so they open no line of their own.
  int Rearrange(const std::vector<Span>& spans) {
    QGSGanttData* data = doc->GetGanttData();
    int best = 0;
    for (int g = 1; g < data->CntConnection(); ++g)
      if (data->GetConnection(g)->CntChild() > data->GetConnection(best)->CntChild()) best = g;
    QGSGanttConnection* group = data->GetConnection(best);
    EXPECT_GE(group->CntChild(), static_cast<int>(spans.size()));
    const int mode = data->GetDateMode();
    const HVMoment day = 1893456000;  // 2030-01-01 00:00 UTC
    std::vector<int> children;
    for (int c = 0; c < group->CntChild(); ++c) children.push_back(group->GetChild(c));
    for (size_t c = 0; c < children.size(); ++c) {
      QGSGanttBlock* block = data->GetBlock(children[c]);
      const Span s = c < spans.size() ? spans[c]
                                      : Span{1, 100 + 2 * static_cast<int>(c),
                                             101 + 2 * static_cast<int>(c)};
      block->SetKind(s.kind);
      block->SetBeginDate(mode, day + s.beginHour * 3600);
      block->SetEndDate(mode, day + s.endHour * 3600);
      if (c < spans.size()) arranged.push_back(children[c]);
    }
    EXPECT_EQ(ctl->ResetDataDateMode(), 1);
    ctl->CreateDataDisplay(1);
    return best;
  }

  // Lines of the group (from its first canvas line) of the arranged blocks.
  std::vector<int> LinesOfArranged(int prmGroup) {
    QGSGanttData* data = doc->GetGanttData();
    int base = 0;
    const auto rows = RowsWithLines();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].first == data->GetConnection(prmGroup)->GetLabelIndex()) break;
      base += rows[r].second;
    }
    std::vector<int> lines;
    for (int b : arranged) lines.push_back(ctl->GetGraph()->FindRow(b) - base);
    return lines;
  }

  int LinesOfGroup(int prmGroup) {
    const int label = doc->GetGanttData()->GetConnection(prmGroup)->GetLabelIndex();
    for (const auto& [l, lines] : RowsWithLines())
      if (l == label) return lines;
    return 0;
  }

  std::vector<int> arranged;
};

TEST_F(DataDisplay, DemoChartLabelRowsLineUpWithCanvasLines) {
  Open("1||planner||planner", 1);
  ExpectLinedUp();
  // Every group of the demo chart is shown (filters 1: it has no empty ones).
  QGSGanttData* data = doc->GetGanttData();
  int blocksShown = 0;
  for (int l = 0; l < ctl->GetGraph()->CntRowData(); ++l)
    for (int p = 0; p < ctl->GetGraph()->CntRowDataChild(l); ++p)
      if (ctl->GetGraph()->GetRowDataChild(l, p) >= 0) ++blocksShown;
  int blocks = 0;
  for (int g = 0; g < data->CntConnection(); ++g) blocks += data->GetConnection(g)->CntChild();
  EXPECT_EQ(blocksShown, blocks);
  // The same after a rebuild through the controller.
  EXPECT_EQ(ctl->UpdateDataDisplay(), 1);
  ExpectLinedUp();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(DataDisplay, OverlappingBlocksTakeSeparateLinesOfTheirGroup) {
  struct Case {
    const char* name;
    std::vector<Span> spans;
    std::vector<int> lines;
    int groupLines;
  };
  const std::vector<Case> cases = {
      {"three overlapping", {{1, 8, 10}, {1, 9, 11}, {1, 10, 12}}, {0, 1, 0}, 2},
      {"end meets begin", {{1, 8, 10}, {1, 10, 12}, {1, 12, 14}}, {0, 0, 0}, 1},
      {"down time keeps line 0", {{2, 0, 6}, {1, 8, 10}, {1, 10, 12}}, {0, 1, 1}, 2},
      {"three at once", {{1, 8, 12}, {1, 8, 12}, {1, 8, 12}}, {0, 1, 2}, 3},
  };
  Open("1||planner||planner", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arranged.clear();
    const int group = Rearrange(c.spans);
    EXPECT_EQ(LinesOfArranged(group), c.lines);
    EXPECT_EQ(LinesOfGroup(group), c.groupLines);
    ExpectLinedUp();
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(DataDisplay, FiltersHideAndShowLines) {
  Open("1||planner||planner", 1);
  QGSGanttData* data = doc->GetGanttData();
  QGSGraph* graph = ctl->GetGraph();
  const int allRows = ctl->GetLabelList()->CntRow();
  const int allLines = graph->CntRowData();

  // Selected groups only, nothing selected: no group with blocks is left.
  ctl->SetFilterMode(1 | 4);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(ctl->GetLabelList()->CntRow(), 1);
  EXPECT_EQ(graph->CntRowData(), 0);

  // Selecting a block brings back its group, and only its group.
  int group = 0;
  while (data->GetConnection(group)->CntChild() == 0) ++group;
  const int block = data->GetConnection(group)->GetChild(0);
  graph->SelectBlock(false, false, block);
  // Without a focus display the selection change clears the focus filters
  // (as the Options menu does); the display is tested with them set.
  ctl->SetFilterMode(1 | 4);
  ctl->UpdateDataDisplay();
  ASSERT_EQ(ctl->GetLabelList()->CntRow(), 2);
  EXPECT_EQ(ctl->GetLabelList()->GetRow(1).labelIndex, data->GetConnection(group)->GetLabelIndex());
  EXPECT_GE(graph->FindRow(block), 0);
  ExpectLinedUp();

  // Selected blocks only: the group keeps one line holding just that block.
  ctl->SetFilterMode(1 | 8);
  ctl->UpdateDataDisplay();
  ASSERT_EQ(graph->CntRowData(), 1);
  EXPECT_EQ(graph->CntRowDataChild(0), 1);
  EXPECT_EQ(graph->GetRowDataChild(0, 0), block);
  ExpectLinedUp();

  // Back to the default filters: everything is shown again, from the top.
  ctl->SetFilterMode(1);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(ctl->GetLabelList()->CntRow(), allRows);
  EXPECT_EQ(graph->CntRowData(), allLines);
  EXPECT_EQ(graph->GetTopLine(), 0);
  ExpectLinedUp();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(DataDisplay, EmptyGroupsAndHiddenDownTimes) {
  Open("1||planner||planner", 1);
  QGSGanttData* data = doc->GetGanttData();
  QGSGraph* graph = ctl->GetGraph();
  const int lineHeight = graph->GetLineHeight();

  // A group whose only blocks are hidden down times keeps one empty line,
  // so that the rows below still line up.
  arranged.clear();
  const int group = Rearrange({{2, 0, 6}, {2, 6, 8}});
  QGSGanttConnection* g = data->GetConnection(group);
  for (int c = 2; c < g->CntChild(); ++c) data->GetBlock(g->GetChild(c))->SetKind(2);
  ctl->SetFilterMode(1 | 16);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(LinesOfGroup(group), 1);
  for (int b : arranged) EXPECT_EQ(graph->FindRow(b), -1);
  ExpectLinedUp();

  // With bit 0 clear a group without blocks gets one empty line and a row
  // of one line height; with bit 0 set it disappears.
  HVList* children = g->GetChildIndexCollection();
  HVList saved{};
  hvlstcpy(&saved, children, sizeof(int));
  hvlstfre(children);
  hvlstini(children, 0, sizeof(int));
  ctl->SetFilterMode(0);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(LinesOfGroup(group), 1);
  bool found = false;
  for (int r = 1; r < ctl->GetLabelList()->CntRow(); ++r)
    if (ctl->GetLabelList()->GetRow(r).labelIndex == g->GetLabelIndex()) {
      found = true;
      EXPECT_EQ(ctl->GetLabelList()->GetRow(r).height, lineHeight);
    }
  EXPECT_TRUE(found);
  ExpectLinedUp();
  ctl->SetFilterMode(1);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(LinesOfGroup(group), 0);
  ExpectLinedUp();
  hvlstfre(children);
  hvlstcpy(children, &saved, sizeof(int));
  hvlstfre(&saved);
  ctl->UpdateDataDisplay();
  ExpectLinedUp();
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(DataDisplay, ScrollPositionKeptOnlyWhileMoving) {
  Open("1||planner||planner", 1);
  win->SetDesktopFrame(CRect(0, 0, 500, 260));
  xvttest::processEvents();
  QGSGraph* graph = ctl->GetGraph();
  ASSERT_GT(graph->CntRowData(), 3);
  graph->SetTopLine(2);
  ctl->GetLabelList()->SetFirstRow(2);
  ctl->SetMoving(1);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(graph->GetTopLine(), 2);
  EXPECT_EQ(ctl->GetLabelList()->GetFirstRow(), 2);
  ctl->SetMoving(0);
  ctl->UpdateDataDisplay();
  EXPECT_EQ(graph->GetTopLine(), 0);
  EXPECT_EQ(ctl->GetLabelList()->GetFirstRow(), 0);
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(DataDisplay, BadDateModeIsRefusedAndChangesNothing) {
  Open("1||planner||planner", 1);
  ctl->SetDateMode(3);
  EXPECT_EQ(ctl->ResetDataDateMode(), 0);
  EXPECT_EQ(doc->GetGanttData()->GetDateMode(), 8);
  ASSERT_FALSE(Reports().empty());
  EXPECT_NE(Reports().front().find("Default assertion failed!"), std::string::npos);
  ctl->SetDateMode(8);
}

TEST_F(ChartWindow, ProgressionTimerRunsOnceAndStops) {
  Open("1|||", 1);
  EXPECT_EQ(ctl->GetProgressionTimer(), 0);
  ctl->AddProgressionTimer();
  const long first = ctl->GetProgressionTimer();
  EXPECT_GT(first, 0);
  EXPECT_NE(ctl->GetProgressionStart(), 0);
  ctl->AddProgressionTimer();  // a second start while one runs makes no second timer
  EXPECT_EQ(ctl->GetProgressionTimer(), first);
  ctl->DoTimer(first);  // does nothing
  ctl->RemoveProgressionTimer();
  EXPECT_EQ(ctl->GetProgressionTimer(), 0);
  EXPECT_EQ(ctl->GetProgressionStart(), 0);
  ctl->RemoveProgressionTimer();  // nothing to stop
  ctl->AddProgressionTimer();     // a timer left running stops with the window
}

TEST_F(ChartWindow, UsageTextOnlyWhenAskedFor) {
  Open("1|||", 1);
  auto usageBoxes = [this] {
    std::ifstream in(folder / "log");
    int count = 0;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("HMessageBox", 0) == 0 && line.find("Usage: sked [options],") != std::string::npos &&
          line.find("Client version") != std::string::npos)
        ++count;
    return count;
  };
  app->CheckEnvironment();
  EXPECT_EQ(usageBoxes(), 0);
  app->SetUsageFlag(1);
  app->CheckEnvironment();
  EXPECT_EQ(usageBoxes(), 1);
}
