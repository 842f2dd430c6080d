// A seeded random walk through the chart window of the demo chart, as a
// planner would go: menu commands, keys, zooms with the band and the right
// button, clicks that select, filters, focus, date kinds, block moves,
// scroll bars and window sizes, all sent through the window's own event
// paths. After every step the window must tell the truth: the label rows
// stand beside their own lines and the time scale reads what the canvas
// shows. Further checks join the list of invariants.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <QAction>
#include <QMdiSubWindow>

#include "framework/window.h"
#include "hvlib.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qgdtablk.h"
#include "qgdtaviw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qgsqlitefile.h"
#include "qgsub.h"
#include "qgsubbar.h"
#include "qgsubgrd.h"
#include "qgsubinf.h"
#include "qgsubpal.h"
#include "qgsubscl.h"
#include "qgsubspl.h"
#include "qgsubsta.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::Reports;

// The viewer's own boxes get the cautious answer.
int CautiousBox(const char*, const char*, unsigned) { return IDCANCEL; }

HVMoment At(int day, int hour) {
  struct tm t = {};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = day;
  t.tm_hour = hour;
  return hvtmmmt(&t);
}

// The demo chart opened by a planner who may edit it, over a fresh copy of
// the demo database without stored moves and with the time fence near the
// chart's end, so that most blocks may move.
class PlannerWindow : public qgprogtest::Program {
 protected:
  PlannerWindow() : Program("walk", CautiousBox, true) {}

  void Open() {
    db = (folder / "demo.db").string();
    fs::copy_file(SKEDRA_DEMO_DB, db, fs::copy_options::overwrite_existing);
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    Sql("DELETE FROM M_UserMOStepMove");
    Sql("UPDATE M_SysParam SET ParamValue = '" + std::to_string(At(17, 0)) +
        "' WHERE paramNumber = 67");
    std::ofstream(folder / "script") << "GetZelvoInfo 1|" << db << "|planner||planner\n"
                                     << "GanttAccess 2\nGetLanguageList English|ENU\n";
    doc = Start({"/Open:demo.gna"});
    ASSERT_NE(doc, nullptr);
    win = doc->GetChartWindow();
    ctl = doc->GetController();
    data = doc->GetGanttData();
    ASSERT_NE(win, nullptr);
    ASSERT_NE(ctl, nullptr);
    ASSERT_EQ(1, ctl->GetEditAllowed());
  }

  void Sql(const std::string& sql) { qgsqlitefile::RunSql(db, sql); }

  // The rows of a query, each as its values joined by "|".
  std::vector<std::string> Rows(const std::string& sql) { return qgsqlitefile::QueryRows(db, sql); }

  std::string db;
  QGSDocument* doc = nullptr;
  CWindow* win = nullptr;
  QGSGanttSubview* ctl = nullptr;
  QGSGanttData* data = nullptr;
};

class Walk : public PlannerWindow {
 protected:
  void Open() {
    invariants.clear();
    PlannerWindow::Open();
    if (HasFatalFailure()) return;
    MeasureCtrlBar();
    AddInvariants();
  }

  // ---- Invariants ----

  // A check answers "" when it holds, else what is wrong.
  struct Invariant {
    std::string name;
    std::function<std::string()> check;
  };

  void AddInvariant(const std::string& name, std::function<std::string()> check) {
    invariants.push_back({name, std::move(check)});
  }

  // The width of a control bar that shows every button: measured once in a
  // window wide enough (the walk changes no button); 0 when none was.
  void MeasureCtrlBar() {
    barWidthForAll = 0;
    win->SetDesktopFrame(CRect(0, 0, 2000, 400));
    xvttest::processEvents();
    const QGSCtrlBar* bar = ctl->GetCtrlBar();
    if (bar->GetFirstButton() != 0 || bar->GetLastDrawn() != bar->CntCtrl() - 1) return;
    for (int i = 0; i < bar->CntCtrl(); ++i) {
      const CRect r = bar->GetCtrlRect(i);
      if (r.Width() > 0)
        barWidthForAll = std::max(barWidthForAll, r.Right() - bar->GetFrame().Left() + 16);
    }
  }

  void AddInvariants() {
    AddInvariant("label rows beside their lines", [this] { return LabelRowsMatchLines(); });
    AddInvariant("a control bar with room for every button shows them from the first", [this] {
      const QGSCtrlBar* bar = ctl->GetCtrlBar();
      if (barWidthForAll <= 0 || bar->GetFrame().Width() < barWidthForAll) return std::string();
      if (bar->GetFirstButton() != 0)
        return "a bar " + std::to_string(static_cast<int>(bar->GetFrame().Width())) +
               " wide begins at button " + std::to_string(bar->GetFirstButton());
      return std::string();
    });
    AddInvariant("the custom panel keeps its height through a low window", [this] {
      const float expected = panelHeightBack;
      panelHeightBack = -1;
      if (expected < 0 || ctl->GetInfoBoxShown() == 0 || ctl->GetTextBoxHeightMode() != 4)
        return std::string();
      const float now = ctl->GetTextBox()->GetFrame().Height();
      if (now != expected)
        return "the panel is " + std::to_string(static_cast<int>(now)) + " high, it was " +
               std::to_string(static_cast<int>(expected));
      return std::string();
    });
    AddInvariant("time scale reads the canvas", [this] { return ScaleMatchesCanvas(); });
    AddInvariant("the Info button tells whether the panel shows", [this] {
      return InfoButtonTruthful();
    });
    AddInvariant("no contract failure", [] {
      return Reports().empty() ? std::string() : Reports().front();
    });
    // The check marks that follow the window's option words. Marks of
    // further menus join here as they are brought to follow the window.
    struct Mark {
      long item;
      std::function<bool()> state;
    };
    const std::vector<Mark> marks = {
        {10100, [this] { return ctl->GetEditMode() == 1; }},
        {10300, [this] { return ctl->GetTimeFenceShown() != 0; }},
        {10500, [this] { return ctl->GetMoveBlockMode() != 0; }},
        {11101, [this] { return (ctl->GetDateMode() & 1) != 0; }},
        {11102, [this] { return (ctl->GetDateMode() & 2) != 0; }},
        {11103, [this] { return (ctl->GetDateMode() & 4) != 0; }},
        {11104, [this] { return (ctl->GetDateMode() & 8) != 0; }},
        {14101, [this] { return (ctl->GetFocusMode() & 1) != 0; }},
        {14102, [this] { return (ctl->GetFocusMode() & 2) != 0; }},
        {14203, [this] { return (ctl->GetFilterMode() & 1) != 0; }},
        {14204, [this] { return (ctl->GetFilterMode() & 2) != 0; }},
        {14205, [this] { return (ctl->GetFilterMode() & 4) != 0; }},
        {14206, [this] { return (ctl->GetFilterMode() & 8) != 0; }},
        {14207, [this] { return (ctl->GetFilterMode() & 16) != 0; }},
        {14401, [this] { return (ctl->GetGridMode() & 1) != 0; }},
        {14402, [this] { return (ctl->GetGridMode() & 2) != 0; }},
        {14403, [this] { return (ctl->GetGridMode() & 4) != 0; }},
        {14404, [this] { return (ctl->GetGridMode() & 8) != 0; }},
    };
    // The Snap, Settings and Compare marks, and the Views mark of the view
    // shown.
    std::vector<Mark> more = marks;
    auto bitMark = [&more](long prmItem, std::function<int()> prmWord, int prmBit) {
      more.push_back({prmItem, [prmWord, prmBit] { return ((prmWord() >> prmBit) & 1) != 0; }});
    };
    for (int i = 0; i < 3; ++i) bitMark(10801 + i, [this] { return ctl->GetSnapMode(); }, i);
    for (int i = 0; i < 2; ++i) bitMark(15101 + i, [this] { return ctl->GetCalendarMode(); }, i);
    for (int i = 0; i < 7; ++i) bitMark(15201 + i, [this] { return ctl->GetBorderStyle(); }, i);
    for (int i = 0; i < 3; ++i) bitMark(15301 + i, [this] { return ctl->GetGridMode(); }, 4 + i);
    for (int i = 0; i < 3; ++i)
      more.push_back({15601 + i, [this, i] { return ctl->GetGraph()->GetLinkWidth() == i + 1; }});
    more.push_back({11201, [this] {
                      return ctl->GetCompareOn() == 1 &&
                             data->GetGanttView()->GetCurrentViewIndex() == 1;
                    }});
    for (int v = 3; v < data->GetGanttView()->CntView(); ++v)
      more.push_back({11998 + v, [this, v] { return data->GetGanttView()->GetCurrentViewIndex() == v; }});
    AddInvariant("menu marks follow the window", [this, more] {
      for (const Mark& m : more) {
        QAction* action = xvttest::findAction(app.get(), m.item);
        if (action == nullptr) continue;
        if (action->isChecked() != m.state())
          return "item " + std::to_string(m.item) + " is " +
                 (action->isChecked() ? "checked" : "unchecked");
      }
      return std::string();
    });
  }

  // The label list's first row is the canvas's top line, its rows cover
  // the canvas's lines one for one, and every block on a row's lines
  // belongs to that row's label.
  std::string LabelRowsMatchLines() const {
    const QGSGraph* graph = ctl->GetGraph();
    const QGSLabelList* list = ctl->GetLabelList();
    if (list->GetFirstRow() != graph->GetTopLine())
      return "first row " + std::to_string(list->GetFirstRow()) + ", top line " +
             std::to_string(graph->GetTopLine());
    std::map<int, int> labelOfBlock;
    for (int g = 0; g < data->CntConnection(); ++g) {
      const QGSGanttConnection* group = data->GetConnection(g);
      for (int c = 0; c < group->ChildCount(); ++c) labelOfBlock[group->ChildAt(c)] = group->LabelIndex();
    }
    int line = 0;
    for (int r = 1; r < list->CntRow(); ++r) {
      const QGSLabelRow row = list->GetRow(r);
      const int lines = row.height / QGSLabelList::kCanvasLineHeight;
      for (int l = line; l < line + lines && l < graph->CntRowData(); ++l)
        for (int j = 0; j < graph->CntRowDataChild(l); ++j) {
          const int block = graph->GetRowDataChild(l, j);
          if (block >= 0 && labelOfBlock[block] != row.labelIndex)
            return "line " + std::to_string(l) + " holds a block of label " +
                   std::to_string(labelOfBlock[block]) + " beside row " + std::to_string(r) +
                   " of label " + std::to_string(row.labelIndex);
        }
      line += lines;
    }
    if (line != graph->CntRowData())
      return "the rows cover " + std::to_string(line) + " lines of " +
             std::to_string(graph->CntRowData());
    return "";
  }

  // The Info button is checked exactly when the information box is on; the
  // panel then shows, with some height whenever the window has room below
  // the fixed panes (bar, scale, palette, splitter, status bar).
  std::string InfoButtonTruthful() const {
    const QGSCtrlBar* bar = ctl->GetCtrlBar();
    const int info = bar->FndCtrl(14500);
    const bool on = ctl->GetInfoBoxShown() != 0;
    if (info >= 0 && (bar->GetCtrl(info)->checked != 0) != on)
      return std::string("the button says ") + (on ? "hidden" : "shown");
    const CView* panel = ctl->GetTextBox();
    if (panel->IsVisible() != on) return on ? "no panel" : "a panel shown";
    float room = win->GetClientRect().Height() - ctl->GetCtrlBar()->GetFrame().Height() -
                 ctl->GetScale()->GetFrame().Height() - ctl->GetStatusBar()->GetFrame().Height();
    for (const CView* pane : {static_cast<const CView*>(ctl->GetColorPalette()),
                              static_cast<const CView*>(ctl->GetHSplitter())})
      if (pane->IsVisible()) room -= pane->GetFrame().Height();
    if (on && room >= 1 && panel->GetFrame().Height() < 1)
      return "a panel of no height in a window with " + std::to_string(room) + " units for it";
    return "";
  }

  // The scale's range and window are the canvas's, and the scale spans the
  // canvas's drawing area: the moments it shows above the area's left and
  // right edges are the canvas's.
  std::string ScaleMatchesCanvas() const {
    const QGSGraph* graph = ctl->GetGraph();
    const QGSScale* scale = ctl->GetScale();
    if (scale->GetGanttBeginDate() != graph->GetBeginDate() ||
        scale->GetGanttEndDate() != graph->GetEndDate())
      return "the scale's range is not the canvas's";
    const CRect s = scale->GetFrame(), d = graph->GetDisplayRect();
    const int sl = static_cast<int>(s.Left()), sw = static_cast<int>(s.Right()) - sl;
    const int dl = static_cast<int>(d.Left()), dw = static_cast<int>(d.Right()) - dl;
    const int32_t b = scale->GetDisplayBeginDate(), e = scale->GetDisplayEndDate();
    const int32_t left = QGSPixelToTime(sl, sl + sw, dl, b, e);
    const int32_t right = QGSPixelToTime(sl, sl + sw, dl + dw, b, e);
    if (left != graph->GetDisplayBeginDate() || right != graph->GetDisplayEndDate())
      return "the scale reads " + std::to_string(left) + ".." + std::to_string(right) +
             " above the canvas's " + std::to_string(graph->GetDisplayBeginDate()) + ".." +
             std::to_string(graph->GetDisplayEndDate()) + " (scale " + std::to_string(sl) + "+" +
             std::to_string(sw) + ", canvas " + std::to_string(dl) + "+" + std::to_string(dw) +
             ")";
    return "";
  }

  // "" when every invariant holds, else the first that does not.
  std::string Broken() const {
    for (const Invariant& inv : invariants) {
      const std::string why = inv.check();
      if (!why.empty()) return inv.name + ": " + why;
    }
    return "";
  }

  // ---- Steps ----

  int Random(int low, int high) {  // low..high
    return std::uniform_int_distribution<int>(low, high)(rng);
  }

  // Window coordinates of a point of the canvas's drawing area.
  std::pair<int, int> CanvasPoint() {
    const CRect d = ctl->GetGraph()->GetDisplayRect();
    const int w = std::max(1, static_cast<int>(d.Width()) - 2);
    const int h = std::max(1, static_cast<int>(d.Height()) - 2);
    return {static_cast<int>(d.Left()) + 1 + Random(0, w - 1),
            static_cast<int>(d.Top()) + 1 + Random(0, h - 1)};
  }

  // A block drawn on the canvas now (its line shown), -1 when none.
  int VisibleBlock() {
    QGSGraph* graph = ctl->GetGraph();
    std::vector<int> blocks;
    for (int l = graph->GetTopLine();
         l < graph->GetTopLine() + graph->GetLinesPerPage() && l < graph->CntRowData(); ++l)
      for (int j = 0; j < graph->CntRowDataChild(l); ++j) {
        const int b = graph->GetRowDataChild(l, j);
        int x1, y1, x2, y2;
        if (b >= 0 && graph->GetBlockLayout(&x1, &y1, &x2, &y2, b, 0) && x2 > x1 + 2)
          blocks.push_back(b);
      }
    return blocks.empty() ? -1 : blocks[static_cast<size_t>(Random(0, static_cast<int>(blocks.size()) - 1))];
  }

  // The middle of a block's bar, in window coordinates.
  bool BlockMiddle(int block, int* x, int* y) {
    int x1, y1, x2, y2;
    if (!ctl->GetGraph()->GetBlockLayout(&x1, &y1, &x2, &y2, block, 0)) return false;
    *x = (x1 + x2) / 2;
    *y = (y1 + y2) / 2;
    return *y < static_cast<int>(ctl->GetGraph()->GetDisplayRect().Bottom()) - 2;
  }

  struct Step {
    const char* name;
    int weight;
    std::function<std::string()> run;  // what was done
  };

  std::vector<Step> Steps() {
    auto menu = [this](std::vector<long> items) {
      return [this, items] {
        const long item = items[static_cast<size_t>(Random(0, static_cast<int>(items.size()) - 1))];
        const bool chosen = xvttest::chooseMenu(app.get(), item);
        return "menu " + std::to_string(item) + (chosen ? "" : " (disabled)");
      };
    };
    auto key = [this](int qtKey, Qt::KeyboardModifiers mods, const char* text,
                      const char* name) {
      return [this, qtKey, mods, text, name] {
        xvttest::key(win, qtKey, mods, QString::fromLatin1(text));
        return std::string("key ") + name;
      };
    };
    return {
        {"zoom", 6, menu({14301, 14302, 14303, 14304})},
        {"date kind", 3, menu({11101, 11102, 11103, 11104})},
        {"filter", 4, menu({14203, 14204, 14205, 14206, 14207, 14201, 14202})},
        {"focus", 2, menu({14101, 14102})},
        {"grid", 2, menu({14401, 14402, 14403, 14404})},
        {"editing", 4, menu({10100, 10300, 10500, 10200, 10250, 10700})},
        {"analysis", 1, menu({11201, 11301})},
        {"information", 1, menu({14501, 14502, 15701, 15702, 15703, 15704})},
        {"+", 2, key(Qt::Key_Plus, Qt::NoModifier, "+", "+")},
        {"-", 2, key(Qt::Key_Minus, Qt::NoModifier, "-", "-")},
        {"shift +", 1, key(Qt::Key_Plus, Qt::ShiftModifier, "+", "shift +")},
        {"shift -", 1, key(Qt::Key_Minus, Qt::ShiftModifier, "-", "shift -")},
        {"shift *", 1, key(Qt::Key_Asterisk, Qt::ShiftModifier, "*", "shift *")},
        {"_", 1, key(Qt::Key_Underscore, Qt::NoModifier, "_", "_")},
        {"down", 3, key(Qt::Key_Down, Qt::NoModifier, "", "down")},
        {"up", 2, key(Qt::Key_Up, Qt::NoModifier, "", "up")},
        {"page down", 2, key(Qt::Key_PageDown, Qt::NoModifier, "", "page down")},
        {"page up", 1, key(Qt::Key_PageUp, Qt::NoModifier, "", "page up")},
        {"end", 3, key(Qt::Key_End, Qt::NoModifier, "", "end")},
        {"home", 1, key(Qt::Key_Home, Qt::NoModifier, "", "home")},
        {"right", 2, key(Qt::Key_Right, Qt::NoModifier, "", "right")},
        {"left", 1, key(Qt::Key_Left, Qt::NoModifier, "", "left")},
        {"control G", 1, key(Qt::Key_G, Qt::ControlModifier, "\x07", "control G")},
        {"information on or off", 1, key(Qt::Key_Question, Qt::NoModifier, "?", "?")},
        {"maximised or restored", 1,
         [this] {
           QMdiSubWindow* sub = win->GetQMdiSubWindow();
           const bool maximise = !sub->isMaximized();
           if (maximise) sub->showMaximized();
           else sub->showNormal();
           return std::string(maximise ? "maximised" : "restored");
         }},
        {"click", 3,
         [this] {
           const auto [x, y] = CanvasPoint();
           xvttest::press(win, x, y);
           xvttest::release(win, x, y);
           return "click " + std::to_string(x) + "," + std::to_string(y);
         }},
        {"select a block", 5,
         [this] {
           const int block = VisibleBlock();
           int x, y;
           if (block < 0 || !BlockMiddle(block, &x, &y)) return std::string("no block to select");
           const bool control = Random(0, 3) == 0;
           const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
           xvttest::press(win, x, y, Qt::LeftButton, mods);
           xvttest::release(win, x, y, Qt::LeftButton, mods);
           return "select block " + std::to_string(block) + (control ? " with control" : "");
         }},
        {"move the block", 5,
         [this] {
           QGSGraph* graph = ctl->GetGraph();
           const int block = graph->GetCurrentBlock(0);
           int x, y;
           if (block < 0 || !BlockMiddle(block, &x, &y)) return std::string("no block to move");
           const int dx = Random(0, 2) == 0 ? 0 : Random(-120, 120);
           const int dy = 22 * Random(-3, 3);
           xvttest::press(win, x, y);
           xvttest::move(win, x + dx / 2, y + dy / 2, Qt::LeftButton);
           xvttest::move(win, x + dx, y + dy, Qt::LeftButton);
           xvttest::release(win, x + dx, y + dy);
           return "move block " + std::to_string(block) + " by " + std::to_string(dx) + "," +
                  std::to_string(dy);
         }},
        {"zoom band", 2,
         [this] {
           const auto [x1, y] = CanvasPoint();
           const auto [x2, y2] = CanvasPoint();
           (void)y2;
           xvttest::press(win, x1, y);
           xvttest::move(win, x1 + (x2 >= x1 ? 7 : -7), y, Qt::LeftButton);
           xvttest::move(win, x2, y, Qt::LeftButton);
           xvttest::release(win, x2, y);
           return "band " + std::to_string(x1) + ".." + std::to_string(x2);
         }},
        {"right click", 2,
         [this] {
           const auto [x, y] = CanvasPoint();
           xvttest::press(win, x, y, Qt::RightButton);
           xvttest::release(win, x, y, Qt::RightButton);
           return std::string("right click");
         }},
        {"scroll bar", 3,
         [this] {
           QGSGraph* graph = ctl->GetGraph();
           const bool vertical = Random(0, 1) == 0;
           NScrollBar* bar = vertical ? graph->GetVScrollBar() : graph->GetHScrollBar();
           if (!bar->IsVisible()) return std::string("no scroll bar");
           static const QAbstractSlider::SliderAction actions[] = {
               QAbstractSlider::SliderSingleStepAdd, QAbstractSlider::SliderSingleStepSub,
               QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderPageStepSub,
               QAbstractSlider::SliderToMinimum, QAbstractSlider::SliderToMaximum};
           const int a = Random(0, 5);
           xvttest::scrollAction(bar, actions[a]);
           return std::string(vertical ? "vertical" : "horizontal") + " scroll " +
                  std::to_string(a);
         }},
        {"information switched in a low window", 1,
         [this] {
           // The window made low, Info switched off and on by the "?" key or
           // the Info button, and the window as it was again.
           QMdiSubWindow* sub = win->GetQMdiSubWindow();
           const bool maximised = sub->isMaximized();
           const CRect frame = win->GetDesktopFrame();
           const QGSTextBox* panel = ctl->GetTextBox();
           // A custom panel shown whole (the canvas keeps some height) has
           // that height again afterwards.
           const bool whole = ctl->GetInfoBoxShown() != 0 && ctl->GetTextBoxHeightMode() == 4 &&
                              panel->GetFrame().Height() > 0 &&
                              ctl->GetGraph()->GetFrame().Height() > 0;
           const float height = panel->GetFrame().Height();
           if (maximised) sub->showNormal();
           const int low = Random(40, 150);
           win->SetDesktopFrame(CRect(frame.Left(), frame.Top(), frame.Right(),
                                      frame.Top() + static_cast<float>(low)));
           xvttest::processEvents();
           const bool button = Random(0, 1) == 0;
           for (int i = 0; i < 2; ++i) {
             if (button) {
               QGSCtrlBar* bar = ctl->GetCtrlBar();
               const CRect r = bar->GetCtrlRect(bar->FndCtrl(14500));
               if (r.Width() <= 0) return std::string("low window, no Info button to click");
               const int x = static_cast<int>(r.Left() + r.Width() / 2);
               const int y = static_cast<int>(r.Top() + r.Height() / 2);
               xvttest::press(win, x, y);
               xvttest::release(win, x, y);
             } else {
               xvttest::key(win, Qt::Key_Question, Qt::ShiftModifier, "?");
             }
             xvttest::processEvents();
           }
           win->SetDesktopFrame(frame);
           if (maximised) sub->showMaximized();
           xvttest::processEvents();
           if (whole) panelHeightBack = height;
           return "low " + std::to_string(low) + ", Info twice by " +
                  (button ? "button" : "key") + ", back";
         }},
        {"control bar arrow", 1,
         [this] {
           const CRect f = ctl->GetCtrlBar()->GetFrame();
           const bool right = Random(0, 2) != 0;
           const int x = static_cast<int>(right ? f.Right() - 8 : f.Left() + 8);
           const int y = static_cast<int>(f.Top()) + 17;
           xvttest::press(win, x, y);
           xvttest::release(win, x, y);
           return std::string(right ? "bar arrow right" : "bar arrow left");
         }},
        {"window size", 2,
         [this] {
           // Mostly low windows, where the canvas scrolls over its lines.
           const int w = Random(320, 1000), h = Random(0, 4) == 0 ? Random(360, 640) : Random(150, 360);
           win->SetDesktopFrame(CRect(0, 0, static_cast<float>(w), static_cast<float>(h)));
           return "size " + std::to_string(w) + "x" + std::to_string(h);
         }},
    };
  }

  // Runs a walk of the given length: "" when every invariant held at every
  // step, else the first broken one with the steps that led there.
  std::string WalkFailure(unsigned seed, int length) {
    rng.seed(seed);
    const std::vector<Step> steps = Steps();
    std::vector<int> weights;
    for (const Step& s : steps) weights.push_back(s.weight);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::deque<std::string> history;
    win->SetDesktopFrame(CRect(0, 0, 900, 206));
    xvttest::processEvents();
    const std::string start = Broken();
    if (!start.empty()) return "seed " + std::to_string(seed) + ", at the start: " + start;
    for (int i = 0; i < length; ++i) {
      const Step& step = steps[pick(rng)];
      history.push_back(std::to_string(i) + " " + step.run());
      if (history.size() > 12) history.pop_front();
      xvttest::processEvents();
      const std::string why = Broken();
      if (!why.empty()) {
        std::string trail;
        for (const std::string& h : history) trail += "\n  " + h;
        return "seed " + std::to_string(seed) + ", step " + std::to_string(i) + ": " + why +
               "\nafter:" + trail;
      }
    }
    return "";
  }

  void RunWalk(unsigned seed, int length) {
    const std::string why = WalkFailure(seed, length);
    if (!why.empty()) FAIL() << why;
  }

  std::vector<Invariant> invariants;
  std::mt19937 rng;
  float barWidthForAll = 0;
  float panelHeightBack = -1;  // the custom panel's height due after a step; -1 none
};

// The seeds of a longer walk run by hand: SKEDRA_WALK_SEEDS="FIRST-LAST"
// (or one seed); none when it is not set or does not read as a range.
bool WalkSeedsFromEnvironment(unsigned* prmFirstP, unsigned* prmLastP) {
  const char* text = std::getenv("SKEDRA_WALK_SEEDS");
  if (text == nullptr || *text == '\0') return false;
  unsigned first = 0, last = 0;
  char dash = 0, extra = 0;
  const int n = std::sscanf(text, "%u%c%u%c", &first, &dash, &last, &extra);
  if (n == 1) last = first;
  else if (n != 3 || dash != '-') return false;
  if (last < first) return false;
  *prmFirstP = first;
  *prmLastP = last;
  return true;
}

TEST_F(Walk, PanesStayInStepThroughARandomWalk) {
  unsigned first = 0, last = 0;
  if (WalkSeedsFromEnvironment(&first, &last)) {
    // Each seed in a window of its own, so that a failing seed is seen
    // again when it runs alone; with SKEDRA_WALK_WINDOW=one the seeds go on
    // in one window, each from where the one before left it, as the few
    // seeds below do, and a window of its own only after a failure. Every
    // failing seed is named and the walk goes on with the next.
    const char* window = std::getenv("SKEDRA_WALK_WINDOW");
    const bool oneWindow = window != nullptr && std::string(window) == "one";
    std::vector<unsigned> failed;
    bool open = false;
    for (unsigned seed = first; seed <= last; ++seed) {
      if (!open) {
        Open();
        if (HasFatalFailure()) return;  // the chart does not open
        open = true;
      }
      const std::string why = WalkFailure(seed, 300);
      if (!why.empty()) {
        ADD_FAILURE() << why;
        failed.push_back(seed);
      }
      std::printf("walk seed %u %s\n", seed, why.empty() ? "passed" : "FAILED");
      std::fflush(stdout);
      if (!oneWindow || !why.empty()) {
        TearDown();
        SetUp();
        open = false;
      }
    }
    std::string names;
    for (unsigned seed : failed) names += " " + std::to_string(seed);
    std::printf("walk seeds %u-%u: %zu failed%s\n", first, last, failed.size(), names.c_str());
    return;
  }
  Open();
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    RunWalk(seed, 300);
    if (HasFatalFailure()) return;
  }
}

// Short runs a planner made in a low window, each changing the canvas's
// top line or its width by another road than its scroll bars: the window's
// height is one at which the run once left a pane behind.
TEST_F(Walk, SeenRunsKeepThePanesInStep) {
  Open();
  struct Run {
    const char* name;
    int height;
    std::vector<std::function<void()>> steps;
  };
  auto menu = [this](long item) { return [this, item] { xvttest::chooseMenu(app.get(), item); }; };
  auto key = [this](int qtKey, const char* text) {
    return [this, qtKey, text] { xvttest::key(win, qtKey, Qt::NoModifier, text); };
  };
  const std::function<void()> end = key(Qt::Key_End, "");
  const Run runs[] = {
      {"zoom in, end, zoom back to the whole chart", 206, {menu(14301), end, menu(14303)}},
      {"end, then + and -", 369, {end, key(Qt::Key_Plus, "+"), key(Qt::Key_Minus, "-")}},
      {"end, then the compare view on and off", 369, {end, menu(11201), end, menu(11201)}},
      {"end, then another date kind and back", 369, {end, menu(11102), end, menu(11104)}},
      {"end, then empty lines shown and hidden", 369, {end, menu(14203), end, menu(14203)}},
      {"down times hidden and shown", 300, {menu(14207), end, menu(14207)}},
      {"focus on the same colour, labels without focus hidden",
       300,
       {menu(14101), menu(14205), menu(14201), menu(14205), menu(14101)}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    win->SetDesktopFrame(CRect(0, 0, 900, static_cast<float>(run.height)));
    xvttest::processEvents();
    for (size_t i = 0; i < run.steps.size(); ++i) {
      run.steps[i]();
      xvttest::processEvents();
      const std::string why = Broken();
      EXPECT_EQ("", why) << "after step " << i;
      if (!why.empty()) break;
    }
  }
}

// ---- Dragging a block ----

// Editing with the time fence shown and block moves on, in a window large
// enough for every line of the demo chart.
class Drag : public PlannerWindow {
 protected:
  void StartEditing() {
    Open();
    if (HasFatalFailure()) return;
    win->SetDesktopFrame(CRect(0, 0, 1000, 900));
    xvttest::processEvents();
    for (long item : {10100L, 10300L, 10500L}) {
      ASSERT_TRUE(xvttest::chooseMenu(app.get(), item)) << item;
    }
    xvttest::processEvents();
    ASSERT_EQ(1, ctl->GetMovesEnabled());
  }

  int Block(int id) const { return data->FindBlockIndex(id); }
  int32_t Begin(int id) const {
    return data->GetBlock(Block(id))->GetBeginDate(data->GetDateMode());
  }
  int32_t End(int id) const { return data->GetBlock(Block(id))->GetEndDate(data->GetDateMode()); }
  // The resource whose line group holds the block.
  int ResourceOf(int id) {
    for (int g = 0; g < data->CntConnection(); ++g)
      if (data->FindChildConnection_2(Block(id), g) >= 0)
        return data->GetConnectionLabel(g)->GetId();
    return -1;
  }
  // The first canvas line of a resource's label row.
  int LineOfResource(int resource) const {
    const QGSLabelList* list = ctl->GetLabelList();
    int line = 0;
    for (int r = 1; r < list->CntRow(); ++r) {
      const QGSLabelRow row = list->GetRow(r);
      if (data->GetLabel(row.labelIndex)->GetId() == resource) return line;
      line += row.height / QGSLabelList::kCanvasLineHeight;
    }
    return -1;
  }
  // The middle of the block's bar as drawn, in window coordinates.
  void Middle(int id, int* x, int* y) {
    int x1, y1, x2, y2;
    ASSERT_TRUE(ctl->GetGraph()->GetBlockLayout(&x1, &y1, &x2, &y2, Block(id), 0));
    ASSERT_GT(x2, x1 + 4);
    *x = (x1 + x2) / 2;
    *y = (y1 + y2) / 2;
  }
  void Click(int x, int y) {
    xvttest::press(win, x, y);
    xvttest::release(win, x, y);
    xvttest::processEvents();
  }
  // Presses at (x, y), drags in two moves to (x + dx, y + dy) and leaves
  // the button down; the status bar then shows the drag.
  void DragTo(int x, int y, int dx, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    xvttest::press(win, x, y, Qt::LeftButton, mods);
    xvttest::move(win, x + dx / 2, y + dy / 2, Qt::LeftButton, mods);
    xvttest::move(win, x + dx, y + dy, Qt::LeftButton, mods);
    xvttest::processEvents();
  }
  void Drop(int x, int y) {
    xvttest::release(win, x, y);
    xvttest::processEvents();
  }
  std::string StatusDate() const { return ctl->GetStatusBar()->GetDateSlot().value; }
  std::string StatusCode() const { return ctl->GetStatusBar()->GetCodeSlot().value; }
  static std::string Shown(int32_t moment) { return hvMomentToString(moment, "%x %X"); }
  static std::string Stored(int32_t moment) {
    return hvMomentToString(moment, "%Y-%m-%d %H:%M:%S");
  }
};

// Dragging a block to another resource keeps its begin to the second when
// the outline stays on the block's pixel column, or when Shift holds it to
// the vertical axis: at the whole chart's zoom, where a pixel is over half
// an hour, and zoomed onto the block, where it is cut by both ends of the
// window. The begin saved to the database is that begin.
TEST_F(Drag, StraightDownKeepsTheBeginAndSavesIt) {
  struct Case {
    const char* name;
    long zoom;  // menu command before the drag, 0 none
    int dx;
    Qt::KeyboardModifiers mods;
  };
  const Case cases[] = {
      {"whole chart, straight", 0, 0, Qt::NoModifier},
      {"whole chart, shift", 0, 15, Qt::ShiftModifier},
      {"zoomed on the block, straight", 14304, 0, Qt::NoModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartEditing();
    if (HasFatalFailure()) return;
    const int32_t begin = Begin(9001), end = End(9001);
    ASSERT_EQ(501, ResourceOf(9001));
    int x, y;
    Middle(9001, &x, &y);
    Click(x, y);
    ASSERT_EQ(Block(9001), ctl->GetGraph()->GetCurrentBlock(0));
    if (c.zoom != 0) {
      ASSERT_TRUE(xvttest::chooseMenu(app.get(), c.zoom));
    }
    xvttest::processEvents();
    Middle(9001, &x, &y);
    const int dy = (LineOfResource(502) - ctl->GetGraph()->FindRow(Block(9001))) * 22;
    ASSERT_NE(dy, 0);
    DragTo(x, y, c.dx, dy, c.mods);
    EXPECT_EQ(Shown(begin), StatusDate());
    Drop(x + c.dx, y + dy);
    EXPECT_EQ(502, ResourceOf(9001));
    EXPECT_EQ(begin, Begin(9001));
    EXPECT_EQ(end, End(9001));
    ASSERT_TRUE(xvttest::chooseMenu(app.get(), 10900));
    EXPECT_EQ(std::vector<std::string>{"9001|" + Stored(begin) + "|502"},
              Rows("SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove"));
    TearDown();
    SetUp();
  }
}

// One pixel column aside, or a few, the block moves with the pointer, on
// its own line or onto another resource's: at the whole chart's zoom, where
// a column is over half an hour, the smallest move is one column. The
// moment the status bar shows while dragging is the one the block takes
// and the one the database keeps.
TEST_F(Drag, OneColumnAsideMovesToTheMomentShownAndSavesIt) {
  struct Case {
    const char* name;
    int dx;
    int resource;  // the resource dropped on
  };
  const Case cases[] = {
      {"whole chart, one column right", 1, 501},
      {"whole chart, one column left", -1, 501},
      {"whole chart, one column right, onto another resource", 1, 502},
      {"whole chart, 4 columns aside, onto another resource", 4, 502},
      {"whole chart, 9 columns back", -9, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartEditing();
    if (HasFatalFailure()) return;
    const int32_t begin = Begin(9001), end = End(9001);
    ASSERT_EQ(501, ResourceOf(9001));
    int x, y;
    Middle(9001, &x, &y);
    Click(x, y);
    ASSERT_EQ(Block(9001), ctl->GetGraph()->GetCurrentBlock(0));
    const int dy =
        (LineOfResource(c.resource) - ctl->GetGraph()->FindRow(Block(9001))) * 22;
    DragTo(x, y, c.dx, dy);
    const std::string shown = StatusDate();
    EXPECT_NE(Shown(begin), shown);
    Drop(x + c.dx, y + dy);
    EXPECT_EQ(shown, Shown(Begin(9001)));
    if (c.dx > 0) EXPECT_GT(Begin(9001), begin);
    else EXPECT_LT(Begin(9001), begin);
    EXPECT_EQ(end - begin, End(9001) - Begin(9001));
    EXPECT_EQ(c.resource, ResourceOf(9001));
    ASSERT_EQ(1, ctl->MoveBlockCount());
    ASSERT_TRUE(xvttest::chooseMenu(app.get(), 10900));
    EXPECT_EQ(std::vector<std::string>{"9001|" + Stored(Begin(9001)) + "|" +
                                       std::to_string(c.resource)},
              Rows("SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove"));
    TearDown();
    SetUp();
  }
}

// A drag farther sideways moves the begin: the moment the status bar shows
// while dragging is the one the block takes and the database keeps.
TEST_F(Drag, SidewaysDropsAtTheMomentShown) {
  StartEditing();
  const int32_t begin = Begin(9001), end = End(9001);
  int x, y;
  Middle(9001, &x, &y);
  Click(x, y);
  DragTo(x, y, 37, 0);
  const std::string shown = StatusDate();
  EXPECT_NE(Shown(begin), shown);
  Drop(x + 37, y);
  EXPECT_EQ(shown, Shown(Begin(9001)));
  EXPECT_GT(Begin(9001), begin);
  EXPECT_EQ(end - begin, End(9001) - Begin(9001));
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 10900));
  EXPECT_EQ(std::vector<std::string>{"9001|" + Stored(Begin(9001)) + "|501"},
            Rows("SELECT MOStepID, NewDate, ResourceID FROM M_UserMOStepMove"));
}

// While a block is dragged the status bar shows the drag; once it is
// dropped where the block may not go, or back where it was, the status bar
// shows the selected block again.
TEST_F(Drag, RefusedOrUndoneDragShowsTheBlockAgain) {
  struct Case {
    const char* name;
    int resource;  // the line dropped on: 0 the block's own
    int dx;        // where the drag goes first
    int back;      // 1: the drop is back at the press point
  };
  const Case cases[] = {
      {"resource not qualified", 503, 60, 0},
      {"back where it was", 0, 80, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartEditing();
    if (HasFatalFailure()) return;
    const int32_t begin = Begin(9001), end = End(9001);
    int x, y;
    Middle(9001, &x, &y);
    Click(x, y);
    const std::string code = StatusCode();
    ASSERT_EQ(Shown(begin), StatusDate());
    const std::string duration = ctl->GetStatusBar()->GetDurationSlot().value;
    const int dy = c.resource == 0
                       ? 0
                       : (LineOfResource(c.resource) - ctl->GetGraph()->FindRow(Block(9001))) * 22;
    DragTo(x, y, c.dx, dy);
    ASSERT_NE(Shown(begin), StatusDate());
    if (c.back == 1) {
      xvttest::move(win, x, y, Qt::LeftButton);
      Drop(x, y);
    } else {
      Drop(x + c.dx, y + dy);
    }
    EXPECT_EQ(begin, Begin(9001));
    EXPECT_EQ(end, End(9001));
    EXPECT_EQ(501, ResourceOf(9001));
    EXPECT_EQ(0, ctl->MoveBlockCount());
    EXPECT_EQ(code, StatusCode());
    EXPECT_EQ(Shown(begin), StatusDate());
    EXPECT_EQ(duration, ctl->GetStatusBar()->GetDurationSlot().value);
    TearDown();
    SetUp();
  }
}

}  // namespace
