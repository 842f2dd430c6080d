// The keys, the mouse wheel and the control bar's hover label as a planner
// meets them on a Linux desktop: the real program on an X server of its
// own, every shortcut the menus show typed with xdotool on a US, a German
// and a French keyboard layout, the wheel turned over the canvas and the
// label list, and the screen read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "e2edesk.h"
#include "e2eplant.h"
#include "e2eplantdb.h"

namespace {

using namespace e2e;

class DesktopInput : public PlantDesktopTest {
 protected:

  // The keyboard layout of the test display; false when the display cannot
  // take it.
  static bool Layout(const std::string& layout) {
    if (!HaveCommand("setxkbmap")) return false;
    const std::string set = "DISPLAY=" + Xserver::Name() + " setxkbmap -layout " + layout;
    if (std::system((set + " >/dev/null 2>&1").c_str()) != 0) return false;
    return Output("DISPLAY=" + Xserver::Name() + " setxkbmap -query").find(layout) !=
           std::string::npos;
  }

  void Start(const std::string& answers) {
    std::ofstream(folder_ / "script") << StartAnswers() << answers;
    const std::vector<std::string> arguments = {"/dsn:" + (folder_ / "plant.db").string(),
                                                "/user:planner", "/login:planner",
                                                "/Open:plant.gna"};
    const std::map<std::string, std::string> environment = {
        {"SKEDRA_COMPANION_SCRIPT", (folder_ / "script").string()},
        {"SKEDRA_COMPANION_LOG", (folder_ / "log").string()},
        {"SKEDRA_COMPANION_LIB", COMPANION_LIBRARY},
        {"GANTTFILEPATH", (folder_ / "charts").string()},
        {"ZELVOLOGFILES", folder_.string()},
        {"TZ", "UTC"}};
    program_ = std::make_unique<Program>(folder_, arguments, environment);
    ASSERT_TRUE(program_->WaitWindow("ZELVO Gantt")) << program_->Err();
    desk_ = Desk(*program_);
    desk_.MaximiseChart();
  }

  // The selected block as the screen shows it now (the one yellow block).
  QRect Selected() { return Desk::TurnedYellow(QImage(), desk_.Settled(), desk_.Canvas()); }

  // A key typed and what it does to the selected block: its width against
  // the whole chart's (twice as wide one step in, 0 for the maximum around
  // it), or kUnchanged when the key zooms nothing.
  static constexpr double kUnchanged = -1;
  struct ZoomStep {
    const char* keys;
    double times;
  };

  // The zoom shortcuts, typed: + and - a step in and back on the main keys
  // and on the keypad, Shift with the keypad's + and - the maximum around
  // the selected block and the whole chart; then the layout's own keys.
  // Each step but those that show the whole chart or zoom nothing finds
  // the block again (a find of the script).
  void ZoomKeys(const std::vector<ZoomStep>& layoutSteps = {}) {
    const QRect turn = desk_.FindBlock();
    ASSERT_FALSE(turn.isEmpty());
    std::vector<ZoomStep> steps = {
        {"plus", 2}, {"minus", 1}, {"KP_Add", 2}, {"KP_Subtract", 1},
        {"shift+KP_Add", 0}, {"shift+KP_Subtract", 1},
    };
    steps.insert(steps.end(), layoutSteps.begin(), layoutSteps.end());
    for (const ZoomStep& s : steps) {
      SCOPED_TRACE(s.keys);
      if (s.times == kUnchanged) {
        const QImage before = desk_.Current();
        EXPECT_TRUE(SameScreen(Crop(desk_.Menu(s.keys, false), desk_.Canvas()),
                               Crop(before, desk_.Canvas()), folder_, "unchanged"));
        continue;
      }
      desk_.Menu(s.keys, true);
      const QRect now = s.times == 1 ? Selected() : desk_.FindBlock(false);
      if (s.times == 0)  // the block fills most of the canvas
        EXPECT_GT(now.width(), desk_.Canvas().width() / 2) << now.width();
      else
        EXPECT_NEAR(now.width(), turn.width() * s.times, 2 * s.times) << now.width();
    }
  }

  // "?" shows and hides the information panel.
  void QuestionKey() {
    const QImage hidden = desk_.Settled();
    const QImage shown = desk_.Menu("question", true);
    EXPECT_FALSE(Crop(shown, desk_.Details()) == Crop(hidden, desk_.Details()));
    EXPECT_TRUE(SameScreen(Crop(desk_.Menu("question", true), desk_.Details()),
                           Crop(hidden, desk_.Details()), folder_, "question"));
  }

  Desk desk_;
};

// On a US keyboard: the zoom keys, Control-G, F3, "?" and Control-Z each do
// what their menu item does. "+" is Shift and "=": typed with Shift it is
// still one step in; Shift and "-" make "_", the minimum, and Shift and 8
// make "*", the maximum.
TEST_F(DesktopInput, EveryShortcutOfTheMenusOnAUSKeyboard) {
  ASSERT_TRUE(Layout("us"));
  Start(Finds({kTurn, kTurn, kTurn, kTurn, kTurn, kTurn, kLathe2, kTurn, kTurn, kTurn}));
  ZoomKeys({{"shift+plus", 2}, {"shift+minus", 1}, {"asterisk", 0}, {"shift+minus", 1}});

  // Control-G brings the selected block back into view once the canvas
  // has scrolled away from it.
  desk_.Menu("plus plus", true);
  for (int i = 0; i < 20 && !Selected().isEmpty(); ++i) desk_.Menu("Right Right Right", true);
  ASSERT_TRUE(Selected().isEmpty());
  desk_.Menu("ctrl+g", true);
  EXPECT_FALSE(Selected().isEmpty());
  desk_.Menu("shift+KP_Subtract", true);

  QuestionKey();

  // Control-Z: nothing while Undo is disabled; once a block has moved it
  // takes the move back, as Undo does.
  const QRect lathe2 = desk_.FindBlock();
  const QRect turn = desk_.FindBlock();
  const QImage still = desk_.Current();
  EXPECT_TRUE(SameScreen(Crop(desk_.Menu("ctrl+z", false), desk_.Canvas()),
                         Crop(still, desk_.Canvas()), folder_, "undo_disabled"));
  desk_.Edit(Desk::kOn, false);
  desk_.Edit(Desk::kTimeFence, true);
  desk_.Edit(Desk::kMoveBlock, false);
  desk_.DragBlock(turn, QPoint(turn.center().x(), lathe2.center().y()));
  ASSERT_EQ(desk_.FindBlock(false).center().y(), lathe2.center().y());
  desk_.Menu("ctrl+z", true);
  EXPECT_EQ(desk_.FindBlock(false), turn);
  EXPECT_TRUE(program_->LogLines("HMessageBox").empty()) << program_->Log();
}

// On a German keyboard + and - are keys of their own and "?" is Shift and
// the sharp s: they do the same. Shift and "+" make "*": the maximum, as
// the menu shows it; Shift and "-" make "_": the minimum. The keypad's "*"
// alone zooms nothing.
TEST_F(DesktopInput, TheZoomKeysOnAGermanKeyboard) {
  if (!Layout("de")) GTEST_SKIP() << "the test display has no German layout (xkb-data)";
  Start(Finds({kTurn, kTurn, kTurn, kTurn, kTurn}));
  ZoomKeys({{"shift+plus", 0}, {"shift+minus", 1}, {"KP_Multiply", kUnchanged}});
  QuestionKey();
}

// On a French keyboard "-" is a key of its own and "+" is Shift and "=";
// "_" (the 8 key) and "*" are keys of their own too, and zoom nothing.
TEST_F(DesktopInput, TheZoomKeysOnAFrenchKeyboard) {
  if (!Layout("fr")) GTEST_SKIP() << "the test display has no French layout (xkb-data)";
  Start(Finds({kTurn, kTurn, kTurn, kTurn, kTurn}));
  ZoomKeys({{"plus", 2}, {"underscore", kUnchanged}, {"asterisk", kUnchanged}, {"minus", 1}});
}

// The wheel over the canvas scrolls its lines and the label list's rows
// together, over the label list the same; Shift with the wheel scrolls the
// canvas in time.
TEST_F(DesktopInput, TheWheelScrollsTheCanvasAndTheLabelListTogether) {
  ASSERT_TRUE(Layout("us"));
  Start("");
  // The information panel shown, three quarters of the height: the lines
  // no longer fit.
  desk_.Menu("question", true);
  desk_.Menu("alt+s i 7", true);
  const QRect canvas(desk_.Canvas().left(), desk_.Canvas().top(), desk_.Canvas().width(), 60);
  const QRect labels(desk_.Task().left(), canvas.top(), canvas.left() - desk_.Task().left() - 10,
                     canvas.height());
  const QPoint overCanvas = canvas.center(), overLabels = labels.center();
  auto wheel = [&](QPoint at, const char* how) {
    const QImage before = desk_.Current();
    Xdo("mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " + how);
    return desk_.After(before, true);
  };
  const QImage top = desk_.Settled();
  const QImage down = wheel(overCanvas, "click 5");
  EXPECT_FALSE(Crop(down, canvas) == Crop(top, canvas));
  EXPECT_FALSE(Crop(down, labels) == Crop(top, labels));
  const QImage up = wheel(overLabels, "click 4");
  EXPECT_TRUE(SameScreen(Crop(up, canvas), Crop(top, canvas), folder_, "canvas"));
  EXPECT_TRUE(SameScreen(Crop(up, labels), Crop(top, labels), folder_, "labels"));

  desk_.Menu("plus", true);
  const QImage zoomed = desk_.Settled();
  const QImage later = wheel(overCanvas, "keydown shift click 5 keyup shift");
  EXPECT_FALSE(Crop(later, canvas) == Crop(zoomed, canvas));
  EXPECT_TRUE(Crop(later, labels) == Crop(zoomed, labels));
  const QImage back = wheel(overCanvas, "keydown shift click 4 keyup shift");
  EXPECT_TRUE(SameScreen(Crop(back, canvas), Crop(zoomed, canvas), folder_, "time"));
}

// The control bar's hover label goes without a trace: the bar looks as it
// did before the pointer came.
TEST_F(DesktopInput, TheHoverLabelLeavesNoTrail) {
  ASSERT_TRUE(Layout("us"));
  Start("");
  const QRect task = desk_.Task();
  const QRect bar(task.left(), task.top() + 19, task.width(), 32);
  const QPoint title(task.left() + 30, task.top() + 37);
  // The Edit group's title hidden in the set-up mode: its buttons then
  // carry labels naming the group.
  program_->Click(title, 3);
  program_->Click(title, 1);
  program_->Click(QPoint(task.right() - 60, title.y()), 1);
  const QImage before = desk_.Settled();
  Xdo("mousemove " + std::to_string(title.x()) + " " + std::to_string(title.y()));
  const QImage label = desk_.After(before, true);
  EXPECT_FALSE(Crop(label, bar) == Crop(before, bar));
  Xdo("mousemove " + std::to_string(title.x()) + " " + std::to_string(task.top() + 300));
  EXPECT_TRUE(SameScreen(Crop(desk_.After(label, true), bar), Crop(before, bar), folder_, "bar"));
}

}  // namespace
