// The plant demo chart on the test desktop: its files in a folder of the
// test's own, the companion library's answers of the start-up, and the
// chart window as a planner sees it once maximised in the task window.
#pragma once

#include <QColor>

#include "e2edesk.h"

namespace e2e {

// Blocks of the plant chart (order:step), with what the tests rely on.
// The time fence is at Wednesday 6 March 12:00.
constexpr const char* kTurn = "4104:20";    // turning, CNC lathe 1, 27 Feb 16:00-21:00
constexpr const char* kLathe2 = "4116:20";  // turning, CNC lathe 2, 29 Feb 11:00-16:00
constexpr const char* kMill = "4104:10";    // milling, machining centre, 27 Feb 06:00-15:00
constexpr const char* kMiddle = "4139:20";  // turning, CNC lathe 1, 13 Mar 16:00-22:00
constexpr const char* kLate = "4174:50";    // grinding, 26 Mar 14:00-18:00, after the fence
constexpr int kTurnId = 20011;
constexpr const char* kTurnBegin = "2024-02-27 16:00:00";

// Hours of the blocks' begins from the chart's first day (26 Feb 00:00),
// and the first block's length.
constexpr double kTurnHour = 24 + 16;
constexpr double kTurnHours = 5;
constexpr double kMiddleHour = 16 * 24 + 16;
constexpr double kLateHour = 29 * 24 + 14;

// A folder with the plant chart and its companion files under charts/.
inline void PlantFolder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder / "charts");
  for (const auto& e : fs::directory_iterator(SKEDRA_DEMO_DIR))
    if (e.path().stem() == "plant" && e.path().extension() != ".db")
      fs::copy_file(e.path(), folder / "charts" / e.path().filename());
}

// The companion library's answers of the start-up: the login (completed
// from the command line), the access level that lets the planner move
// blocks, the data language and the installed languages.
inline std::string StartAnswers(const std::string& login = "1") {
  return "GetZelvoInfo " + login + "\nGanttAccess 2\nGetDBLanguage ENU\n"
         "GetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n";
}

// One find dialog per code, each searching for it once.
inline std::string Finds(const std::vector<const char*>& codes) {
  std::string s;
  for (const char* code : codes) s += std::string("ShowFinder ") + code + "|1|1\n";
  return s;
}

// The chart window of a running program, maximised in the task window.
class Desk {
 public:
  Desk() = default;
  explicit Desk(Program& program) : program_(&program) { task_ = program.Geometry(); }

  QImage Settled() { return last_ = program_->Settled(); }
  // The screen as the last action left it.
  QImage Current() { return last_.isNull() ? Settled() : last_; }
  // Waits for what the last action draws: when it changes the screen, until
  // the screen differs from before it; then until it stays the same.
  QImage After(const QImage& before, bool changes) {
    if (changes && !WaitUntil([&] { return program_->Shot() != before; }, 60))
      ADD_FAILURE() << "the screen did not change";
    return Settled();
  }
  void Key(const std::string& keys) {
    program_->Focus();
    program_->Keys(keys);
  }
  // A menu command through the keyboard (Alt and the menu's mnemonic, then
  // the item's mnemonic or arrows), once what it did is drawn.
  QImage Menu(const std::string& keys, bool changes) {
    const QImage before = Current();
    Key(keys);
    return After(before, changes);
  }

  // An item of the Edit menu, clicked as a hand does once the menu is open:
  // whichever items the state enables, each keeps its row.
  enum EditItem { kOn = 29, kUndo = 51, kUndoAll = 73, kTimeFence = 97, kMoveBlock = 141,
                  kSaveMoves = 163 };
  // The click waits for the menu's own window over the item's place (a
  // click there before it is shown would go to the chart, and the menu,
  // opened after it, would take the keys meant for the chart); the command
  // has its turn once the menu's window is gone.
  QImage Edit(EditItem item, bool changes) {
    const QImage before = Current();
    const QPoint at = task_.topLeft() + QPoint(110, item);
    Key("alt+e");
    if (!WaitUntil([&] { return MenuAt(at); })) ADD_FAILURE() << "the Edit menu did not open";
    Settled();
    program_->Click(at);
    if (!WaitUntil([&] { return !MenuAt(at); }))
      ADD_FAILURE() << "the Edit menu did not close";
    return After(before, changes);
  }
  // A window of the program other than the task window (a menu) shows at
  // the point.
  bool MenuAt(QPoint at) const {
    const unsigned long window = WindowAt(at);
    return window != 0 && std::to_string(window) != program_->Window();
  }

  // The chart window fills the task window: a double click on its title bar.
  void MaximiseChart() {
    const QImage before = Current();
    program_->DoubleClick(task_.topLeft() + QPoint(100, 80));
    After(before, true);
  }

  // Where the canvas shows the chart's eight work centres (two lines each),
  // with room to spare, once the window is maximised.
  QRect Canvas() const { return QRect(task_.left() + 180, task_.top() + 88, 820, 370); }
  // The information panel and the status bar under the canvas.
  QRect Details() const {
    return QRect(task_.left(), task_.top() + 560, task_.width(), task_.height() - 560);
  }

  // The selected block shows yellow: the pixels that turned yellow.
  static QRect TurnedYellow(const QImage& before, const QImage& after, const QRect& area) {
    const QRgb yellow = qRgb(255, 255, 0);
    int l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
    for (int y = area.top(); y <= area.bottom() && y < after.height(); ++y)
      for (int x = area.left(); x <= area.right() && x < after.width(); ++x)
        if ((after.pixel(x, y) & 0xFFFFFF) == (yellow & 0xFFFFFF) &&
            (before.isNull() || (before.pixel(x, y) & 0xFFFFFF) != (yellow & 0xFFFFFF))) {
          l = std::min(l, x);
          r = std::max(r, x);
          t = std::min(t, y);
          b = std::max(b, y);
        }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
  }

  // F3: the find dialog searches for the next code of the script; gives the
  // block it selected, as drawn (the one yellow block).
  QRect FindBlock(bool changes = true) {
    const QImage before = Current();
    const size_t finds = program_->LogLines("ShowFinder").size();
    Key("F3");
    if (!program_->WaitLog("ShowFinder", finds + 1)) return QRect();
    After(before, changes);
    return TurnedYellow(QImage(), last_, Canvas());
  }
  // Presses on a block and drags it by a hand's way to the point.
  QImage DragBlock(const QRect& block, QPoint to, bool changes = true) {
    const QImage before = Current();
    program_->Drag(block.center(), to);
    return After(before, changes);
  }
  QImage ClickAt(QPoint at, bool changes = true) {
    const QImage before = Current();
    program_->Click(at);
    return After(before, changes);
  }
  const QImage& Last() const { return last_; }
  const QRect& Task() const { return task_; }

 private:
  Program* program_ = nullptr;
  QRect task_;
  QImage last_;
};

inline QImage Crop(const QImage& image, const QRect& r) { return image.copy(r); }

}  // namespace e2e
