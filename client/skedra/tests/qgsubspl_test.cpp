// The splitter: the edge reported on release after a user's drag with the
// pointer captured, the band kept inside the window, the inverted band that
// follows the pointer, and the bar drawn only at its exact thickness.
#include <vector>

#include "qgsubspl.h"
#include "qgsubtest.h"

namespace {

using qgsubtest::PaneTest;

// Two bars, each 6 pixels thick: a vertical one over x 200 to 206 and a horizontal one over y 420
// to 426. The fixed press points 203 and 423 lie 3 pixels inside each.
class Splitter : public PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    vertical = new QGSSplitter(controller, CRect(200, 50, 206, 400), QGSSplitter::VERTICAL);
    horizontal = new QGSSplitter(controller, CRect(0, 420, 600, 426), QGSSplitter::HORIZONTAL);
    // The whole client is painted once, so the pixel reads in the band test start from a drawn
    // window.
    win->Draw(win->GetClientRect());
  }
  // The first point is the press, and every later point is a move with the left button held. The
  // release comes at the last point, so a single point presses and releases in one place. The list
  // must not be empty.
  void Drag(std::vector<std::pair<int, int>> points) {
    xvttest::press(win, points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); ++i)
      xvttest::move(win, points[i].first, points[i].second, Qt::LeftButton);
    xvttest::release(win, points.back().first, points.back().second);
  }

  QGSSplitter* vertical = nullptr;
  QGSSplitter* horizontal = nullptr;
};

TEST_F(Splitter, ReleaseReportsTheNewEdge) {
  const int right = static_cast<int>(win->GetClientRect().Right());
  const int bottom = static_cast<int>(win->GetClientRect().Bottom());
  // The reported edge is the last pointer coordinate less 3, the press offset into the bar: 320
  // gives 317 and 300 gives 297. It is clamped to 0 and to the client's right or bottom less 6,
  // the bar's thickness. Vertical drags send 25013 and horizontal ones 25014.
  struct Case {
    std::vector<std::pair<int, int>> points;
    long command;
    int edge;
  } cases[] = {
      {{{203, 100}}, 25013, 200},                          // no movement: the press, less 3
      {{{203, 100}, {260, 120}, {320, 90}}, 25013, 317},   // the last position
      {{{203, 100}, {-40, 100}}, 25013, 0},                // stops 3 inside the left edge
      {{{203, 100}, {right + 50, 100}}, 25013, right - 6}, // and 3 inside the right one
      {{{100, 423}, {100, 300}}, 25014, 297},
      {{{100, 423}, {120, bottom + 80}}, 25014, bottom - 6},
  };
  for (const Case& c : cases) {
    // Cleared per case, so each drag must yield exactly one command.
    controller->commands.clear();
    Drag(c.points);
    ASSERT_EQ(controller->commands.size(), 1u);
    EXPECT_EQ(controller->commands[0].first, c.command);
    EXPECT_EQ(controller->commands[0].second, c.edge);
    // Both bars are checked because the last two cases drag the horizontal one.
    EXPECT_FALSE(vertical->IsDragging() || horizontal->IsDragging());
    EXPECT_EQ(win->Trapped(), nullptr);
  }
}

TEST_F(Splitter, PressCapturesThePointerAndOtherButtonsDoNothing) {
  xvttest::press(win, 203, 100);
  EXPECT_EQ(win->Trapped(), vertical);
  EXPECT_TRUE(vertical->IsDragging());
  xvttest::release(win, 203, 100);
  xvttest::press(win, 203, 100, Qt::RightButton);
  xvttest::release(win, 203, 100, Qt::RightButton);
  // Only the left-button drag sent a command; the right-button press and release added none.
  EXPECT_EQ(controller->commands.size(), 1u);
  EXPECT_FALSE(vertical->IsDragging());
  EXPECT_TRUE(qgsubtest::Reports().empty());
  // No such button: a contract failure, and the bar stays idle.
  vertical->MouseDown(CPoint(3, 10), 5, false, false);
  ASSERT_EQ(qgsubtest::Reports().size(), 1u);
  EXPECT_EQ(qgsubtest::Reports()[0], "Default assertion failed!");
  EXPECT_FALSE(vertical->IsDragging());
}

TEST_F(Splitter, BandFollowsThePointerAndDrawingItAgainRemovesIt) {
  const uint32_t before300 = xvttest::pixel(win, 300, 200);
  const uint32_t before350 = xvttest::pixel(win, 350, 200);
  xvttest::press(win, 203, 100);
  xvttest::move(win, 300, 100, Qt::LeftButton);
  // While dragging, the band shows each pixel's 24-bit colour inverted.
  EXPECT_EQ(xvttest::pixel(win, 300, 200), ~before300 & 0xFFFFFFu);
  xvttest::move(win, 350, 100, Qt::LeftButton);
  // Moving on inverts the old band again, which restores the pixel there.
  EXPECT_EQ(xvttest::pixel(win, 300, 200), before300);
  EXPECT_EQ(xvttest::pixel(win, 350, 200), ~before350 & 0xFFFFFFu);
  xvttest::release(win, 350, 100);
}

TEST_F(Splitter, DrawnOnlyAtItsThicknessSunkenWhileDragged) {
  // The top line of the inner bevel: white raised, grey sunken.
  auto bevelTop = [](const std::vector<xvt::DrawCall>& calls) {
    uint32_t colour = 0x123456;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::LINE && c.from.y == 50 && c.to.y == 50 && c.from.x >= 201)
        colour = xvt::rgbOf(c.tools.pen.color);
    return colour;
  };
  // The first call fills the bar light grey.
  std::vector<xvt::DrawCall> calls = Record([this] { vertical->Draw(vertical->GetFrame()); });
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(xvt::rgbOf(calls[0].tools.brush.color), 0xC0C0C0u);
  EXPECT_EQ(bevelTop(calls), 0xFFFFFFu);
  xvttest::press(win, 203, 100);
  calls = Record([this] { vertical->Draw(vertical->GetFrame()); });
  // Pressing sinks the bevel until the release.
  EXPECT_EQ(bevelTop(calls), 0x808080u);
  xvttest::release(win, 203, 100);

  // A bar 7 or 5 pixels wide, or one only 2 high, is not its exact size and draws nothing.
  const CRect wrong[] = {CRect(200, 50, 207, 400), CRect(200, 50, 205, 400), CRect(200, 50, 206, 52)};
  for (const CRect& f : wrong) {
    QGSSplitter* s = new QGSSplitter(controller, f, QGSSplitter::VERTICAL);
    EXPECT_TRUE(Record([s] { s->Draw(s->GetFrame()); }).empty());
    s->Hide();
  }
  // The same rule holds for a horizontal bar 7 pixels thick.
  QGSSplitter* flat = new QGSSplitter(controller, CRect(0, 420, 600, 427), QGSSplitter::HORIZONTAL);
  EXPECT_TRUE(Record([flat] { flat->Draw(flat->GetFrame()); }).empty());
}

}  // namespace
