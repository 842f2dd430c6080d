// The control bar: buttons laid out by group, the menu command each button
// runs when the user clicks it, checked states, the set-up mode, hover
// labels and scrolling by groups.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qggntdrw.h"
#include "qglibtest.h"
#include "qgsubbar.h"
#include "qgwintest.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

// The chart window as the bar sees it: records the menu commands.
class Owner : public CSubview {
 public:
  Owner(CView* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}
  void DoMenuCommand(long command, bool shift, bool control) override {
    commands.push_back({command, shift, control});
    if (bar != nullptr && bar->FndCtrl(static_cast<int>(command)) >= 0)
      checkedDuring.push_back(bar->GetCtrl(bar->FndCtrl(static_cast<int>(command)))->checked);
  }
  struct Command {
    long command;
    bool shift, control;
  };
  std::vector<Command> commands;
  std::vector<int> checkedDuring;
  QGSCtrlBar* bar = nullptr;
};

constexpr int kTop = 10;

// Caption messages: "Codes", "Blocks", "Names", "Earlier", "Later", "Ontime".
enum { kCodes = 550175, kBlocks = 550172, kNames = 550274, kEarlier = 550213,
       kLater = 550253, kOntime = 550278 };

class CtrlBar : public qgwintest::WindowTest {
 protected:
  void SetUp() override {
    qglibtest::UseEnglishTexts();
    OpenWindow(800, 300, true);
    owner = new Owner(win, CRect(0, 0, 800, 300));
    xvttest::processEvents();
  }
  void TearDown() override {
    CloseWindow();
  }
  // Group 1: title, toggle, push; group 2: title and two radio buttons.
  void Build(int width = 600, int height = 40) {
    bar = new QGSCtrlBar(owner, CRect(0, kTop, static_cast<float>(width),
                                      static_cast<float>(kTop + height)));
    owner->bar = bar;
    bar->AddCtrl(101, QGS_CTRL_TITLE, 1, kCodes, QGS_COLOR_BLACK_);
    bar->AddCtrl(102, QGS_CTRL_TOGGLE, 1, kBlocks, 0x000080);
    bar->AddCtrl(103, QGS_CTRL_PUSH, 1, kNames, 0x000080);
    bar->AddCtrl(201, QGS_CTRL_TITLE, 2, kEarlier, QGS_COLOR_BLACK_);
    bar->AddCtrl(202, QGS_CTRL_RADIO, 2, kLater, 0x800000);
    bar->AddCtrl(203, QGS_CTRL_RADIO, 2, kOntime, 0x800000);
  }
  void Expand() {
    bar->SetFull(101, 1, 0);
    bar->SetFull(201, 1, 0);
  }
  CPoint Centre(int command) const {
    const CRect r = bar->GetCtrlRect(bar->FndCtrl(command));
    return CPoint((r.Left() + r.Right()) / 2, (r.Top() + r.Bottom()) / 2);
  }
  void Click(int command, Qt::MouseButton b = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const CPoint p = Centre(command);
    ClickAt(static_cast<int>(p.X()), static_cast<int>(p.Y()), b, mods);
  }
  void ClickAt(int x, int y, Qt::MouseButton b = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    xvttest::press(win, x, y, b, mods);
    xvttest::release(win, x, y, b, mods);
    xvttest::processEvents();
  }
  std::vector<xvt::DrawCall> Record() {
    return WindowTest::Record([&] { bar->Draw(bar->GetClientRect()); });
  }
  // The top-left colour of a button's bevel (the ring inside its box).
  static uint32_t BevelTop(const std::vector<xvt::DrawCall>& calls, const CRect& box) {
    const int y = static_cast<int>(box.Top()) + 1;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::LINE && c.from.y == y && c.to.y == y &&
          c.to.x == static_cast<int>(box.Left()) + 1)
        return xvt::rgbOf(c.tools.pen.color);
    return 0xDEAD;
  }
  long Last() const { return owner->commands.empty() ? 0 : owner->commands.back().command; }

  static constexpr int32_t QGS_COLOR_BLACK_ = 0x07000000;
  Owner* owner = nullptr;
  QGSCtrlBar* bar = nullptr;
};

TEST_F(CtrlBar, ButtonsAndTheirStates) {
  Build();
  ASSERT_EQ(bar->CntCtrl(), 6);
  bar->AddCtrl(102, QGS_CTRL_PUSH, 3, kNames, 0);
  EXPECT_EQ(bar->CntCtrl(), 6);
  EXPECT_EQ(bar->GetCtrl(1)->kind, QGS_CTRL_TOGGLE);
  EXPECT_STREQ(bar->GetCtrl(1)->caption, "Blocks");
  EXPECT_STREQ(bar->GetCtrl(1)->firstChar, "B");
  EXPECT_EQ(bar->GetFull(101), 0);  // titles start collapsed
  EXPECT_EQ(bar->GetFull(102), 1);
  EXPECT_EQ(bar->GetHide(999), 0);
  EXPECT_EQ(bar->GetFull(999), 0);
  bar->DelCtrl(103);
  bar->DelCtrl(999);
  EXPECT_EQ(bar->CntCtrl(), 5);
  EXPECT_EQ(bar->FndCtrl(103), -1);
  EXPECT_EQ(bar->FndCtrl(201), 2);
  EXPECT_EQ(bar->FindCtrlGroup(1, 1, 0), 2);
  EXPECT_EQ(bar->FindCtrlGroup(2, -1, 0), 0);
  EXPECT_EQ(bar->FindCtrlGroup(2, 1, 0), -1);
  EXPECT_EQ(bar->FindCtrlGroup(1, 0, 1), 0);
}

// A collapsed title hides its group's buttons until the user double-clicks
// it; the layout starts at 16 with groups 10 apart.
TEST_F(CtrlBar, CollapsedGroupsAndLayout) {
  Build();
  EXPECT_EQ(bar->GetCtrlRect(1).Width(), 0);
  const CRect codes = bar->GetCtrlRect(0);
  EXPECT_EQ(codes.Left(), 16);
  EXPECT_EQ(codes.Top(), kTop + 8);
  EXPECT_EQ(codes.Bottom(), kTop + 27);
  EXPECT_EQ(codes.Width(), 5 * 7 + 6);  // 10-point fixed metrics
  // The collapsed group leaves no gap after its title.
  EXPECT_EQ(bar->GetCtrlRect(3).Left(), codes.Right());

  const CPoint p = Centre(101);
  xvttest::doubleClick(win, static_cast<int>(p.X()), static_cast<int>(p.Y()));
  xvttest::processEvents();
  EXPECT_EQ(bar->GetFull(101), 1);
  EXPECT_EQ(bar->GetCtrlRect(1).Left(), codes.Right());
  EXPECT_EQ(bar->GetCtrlRect(3).Left(), bar->GetCtrlRect(2).Right() + 10);
  EXPECT_TRUE(owner->commands.empty());  // a title runs no command
}

// Each kind of button runs its mirrored menu command as the user clicks.
TEST_F(CtrlBar, ClicksRunTheMirroredMenuCommands) {
  Build();
  Expand();
  Click(102, Qt::LeftButton, Qt::ShiftModifier);
  ASSERT_EQ(owner->commands.size(), 1u);
  EXPECT_EQ(owner->commands[0].command, 102);
  EXPECT_TRUE(owner->commands[0].shift);
  EXPECT_FALSE(owner->commands[0].control);
  EXPECT_EQ(bar->GetCtrl(1)->checked, 1);
  const auto calls = Record();
  EXPECT_EQ(BevelTop(calls, bar->GetCtrlRect(1)), 0x808080u);  // pressed
  EXPECT_EQ(BevelTop(calls, bar->GetCtrlRect(2)), 0xFFFFFFu);  // raised
  Click(102);
  EXPECT_EQ(bar->GetCtrl(1)->checked, 0);

  Click(103);  // push: checked while its command runs, then released
  EXPECT_EQ(Last(), 103);
  EXPECT_EQ(owner->checkedDuring.back(), 1);
  EXPECT_EQ(bar->GetCtrl(2)->checked, 0);

  Click(202);  // radio: once
  EXPECT_EQ(Last(), 202);
  const size_t before = owner->commands.size();
  Click(202);
  EXPECT_EQ(owner->commands.size(), before);

  bar->Enabled(203, 0, 1);
  Click(203);
  EXPECT_EQ(owner->commands.size(), before);
  const auto disabled = Record();
  const xvt::DrawCall* text = FindText(disabled, "Ontime");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(xvt::rgbOf(text->tools.fore), 0x808080u);
}

TEST_F(CtrlBar, RightClickRunsTheSetupCommand) {
  Build();
  Expand();
  bar->SetSetupEvent(102, 777);
  Click(102, Qt::RightButton);
  ASSERT_EQ(owner->commands.size(), 1u);
  EXPECT_EQ(Last(), 777);
  EXPECT_EQ(bar->GetSetupGroup(), -1);
}

// Set-up mode: entered by a right click on a title; hidden buttons show
// raised, shown ones pressed; a click shows a hidden button again; a left
// click elsewhere leaves, expanding a collapsed hidden title.
TEST_F(CtrlBar, SetupMode) {
  Build();
  bar->SetFull(201, 1, 0);
  bar->SetHide(103, 1, 0);
  EXPECT_EQ(bar->GetCtrlRect(1).Width(), 0);  // collapsed group

  Click(101, Qt::RightButton);
  ASSERT_EQ(bar->GetSetupGroup(), 1);
  ASSERT_GT(bar->GetCtrlRect(2).Width(), 0);  // hidden buttons laid out
  EXPECT_EQ(bar->GetCtrlRect(4).Width(), 0);  // other groups not
  auto calls = Record();
  EXPECT_EQ(BevelTop(calls, bar->GetCtrlRect(2)), 0xFFFFFFu);  // hidden: raised
  EXPECT_EQ(BevelTop(calls, bar->GetCtrlRect(1)), 0x808080u);  // shown: pressed
  const xvt::DrawCall* notice = FindText(calls, "Control Configuration");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(xvt::rgbOf(notice->tools.fore), 0xFF0000u);

  Click(103);  // shows it again
  EXPECT_EQ(bar->GetHide(103), 0);
  Click(101);  // hides the title
  EXPECT_EQ(bar->GetHide(101), 1);
  calls = Record();
  const xvt::DrawCall* title = FindText(calls, "Codes");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(xvt::rgbOf(title->tools.fore), 0xC0C0C0u);
  Click(102, Qt::RightButton);  // abbreviate
  EXPECT_EQ(bar->GetFull(102), 0);
  EXPECT_TRUE(owner->commands.empty());

  // Leaving expands the collapsed hidden title: its buttons show.
  ClickAt(500, kTop + 20);
  EXPECT_EQ(bar->GetSetupGroup(), -1);
  EXPECT_EQ(bar->GetFull(101), 1);
  EXPECT_EQ(bar->GetCtrlRect(0).Width(), 0);
  EXPECT_GT(bar->GetCtrlRect(1).Width(), 0);
  EXPECT_NE(FindText(Record(), "B"), nullptr);
}

// Hovering over an abbreviated button shows its caption; with the group's
// title hidden the label reads title, colon and caption.
TEST_F(CtrlBar, HoverLabels) {
  Build();
  Expand();
  bar->SetFull(102, 0, 0);
  const CPoint p = Centre(102);
  xvttest::move(win, static_cast<int>(p.X()), static_cast<int>(p.Y()));
  xvttest::processEvents();
  EXPECT_EQ(bar->GetLabelButton(), 1);
  EXPECT_TRUE(bar->HasPointer());
  xvt::RecordingDevice rec({0, 0, 800, 300});
  QGSSetDrawWindow(&rec);
  bar->DrawLabel(1);
  bar->SetHide(101, 1, 0);
  bar->SetFull(101, 1, 0);
  bar->DrawLabel(1);
  QGSSetDrawWindow(nullptr);
  const xvt::DrawCall* plain = FindText(rec.calls, "Blocks");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(xvt::rgbOf(plain->tools.fore), 0u);
  // That label is wider than the room left of the button: it starts at
  // the bar's left edge instead of off the window.
  const xvt::DrawCall* titled = FindText(rec.calls, "Codes : Blocks");
  ASSERT_NE(titled, nullptr);
  EXPECT_GE(titled->from.x, 0);

  // Over a full caption no label; off the buttons the label goes.
  bar->SetHide(101, 0, 0);
  const CPoint full = Centre(103);
  xvttest::move(win, static_cast<int>(full.X()), static_cast<int>(full.Y()));
  xvttest::processEvents();
  EXPECT_EQ(bar->GetLabelButton(), -1);
  EXPECT_FALSE(bar->HasPointer());
}

// A hover label that goes leaves the bar as it was under it, border and
// all, as the pointer moves from button to button and off them.
TEST_F(CtrlBar, AHoverLabelLeavesNoTrail) {
  Build();
  Expand();
  bar->SetFull(102, 0, 0);
  bar->SetFull(202, 0, 0);
  bar->Draw(bar->GetClientRect());
  xvttest::processEvents();
  const QImage before = win->GetImage().copy();
  for (int command : {102, 202, 102}) {
    const CPoint p = Centre(command);
    xvttest::move(win, static_cast<int>(p.X()), static_cast<int>(p.Y()));
    xvttest::processEvents();
    ASSERT_EQ(bar->GetLabelButton(), bar->FndCtrl(command));
    ASSERT_NE(win->GetImage(), before) << "the label is shown";
  }
  xvttest::move(win, 590, kTop + 20);  // off the buttons
  xvttest::processEvents();
  EXPECT_EQ(bar->GetLabelButton(), -1);
  const QImage after = win->GetImage();
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      ASSERT_EQ(before.pixel(x, y), after.pixel(x, y)) << "at " << x << ", " << y;
}

// More groups than fit: the right arrow shows and a click near the right
// edge scrolls by one whole group; the left arrow then shows.
TEST_F(CtrlBar, ScrollingByGroups) {
  Build(200);
  Expand();
  auto calls = Record();
  EXPECT_LT(bar->GetLastDrawn(), bar->CntCtrl() - 1);
  auto arrows = [](const std::vector<xvt::DrawCall>& cs) {
    int n = 0;
    for (const auto& c : cs)
      if (c.kind == xvt::DrawCall::LINE && c.arrowEnd && xvt::rgbOf(c.tools.pen.color) == 0x404040)
        ++n;
    return n;
  };
  EXPECT_EQ(arrows(calls), 1);
  ClickAt(200 - 5, kTop + 20);
  EXPECT_EQ(bar->GetFirstButton(), 3);
  calls = Record();
  EXPECT_NE(FindText(calls, "Earlier"), nullptr);
  EXPECT_EQ(FindText(calls, "Codes"), nullptr);
  EXPECT_EQ(arrows(calls), 1);  // left arrow only: the rest fits
  EXPECT_EQ(bar->GetLastDrawn(), bar->CntCtrl() - 1);
  ClickAt(5, kTop + 20);
  EXPECT_EQ(bar->GetFirstButton(), 0);
  EXPECT_TRUE(owner->commands.empty());
}

TEST_F(CtrlBar, TooSmallBarDrawsNothing) {
  for (const auto& size : std::vector<std::pair<int, int>>{{8, 40}, {600, 31}}) {
    Build(size.first, size.second);
    EXPECT_TRUE(Record().empty());
    delete bar;
  }
}

// A printed page measures the captions on paper, where they may take less
// of the width than on the screen: the page may show more buttons, but the
// screen's bar keeps its own last button, and a click near its right edge
// still scrolls.
TEST_F(CtrlBar, PrintingLeavesTheScreensLayoutAlone) {
  Build(200);
  Expand();
  win->Invalidate();
  win->FlushInvalid();
  const int lastOnScreen = bar->GetLastDrawn();
  ASSERT_LT(lastOnScreen, bar->CntCtrl() - 1);
  xvt::RecordingDevice paper({0, 0, 2400, 300});
  QGSSetDrawWindow(&paper);
  QGSSetDrawScale(3.0f, 1.0f);  // the captions take a third of their width
  bar->Draw(bar->GetClientRect());
  QGSSetDrawWindow(nullptr);
  QGSSetDrawScale(1.0f, 1.0f);
  EXPECT_NE(FindText(paper.calls, "Later"), nullptr);  // more buttons on paper
  EXPECT_EQ(bar->GetLastDrawn(), lastOnScreen);
  ClickAt(200 - 5, kTop + 20);
  EXPECT_EQ(bar->GetFirstButton(), 3);
}

}  // namespace
