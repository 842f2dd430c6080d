// The slider: the value snapped to the step and the thumb placed from it,
// the value following a user's drag in whole steps and clamped to the range,
// and a range of less than one step.
#include <vector>

#include "qgsubsld.h"
#include "qgsubtest.h"

namespace {

using qgsubtest::PaneTest;

constexpr int kLeft = 50, kTop = 450;

class Slider : public PaneTest {
 protected:
  QGSBaseSlider* Make(double minimum, double maximum, double step, double value) {
    return new QGSBaseSlider(controller, CRect(kLeft, kTop, kLeft + 200, kTop + 30), 0, minimum,
                             maximum, step, value);
  }
};

TEST_F(Slider, ValueSnapsAndPlacesTheThumb) {
  QGSBaseSlider* s = Make(0, 100, 10, 35);
  EXPECT_DOUBLE_EQ(s->GetValue(), 40);
  EXPECT_DOUBLE_EQ(s->GetThumbPixel(), 80);
  EXPECT_EQ(s->GetThumbWidth(), 21);
  EXPECT_EQ(xvt::rgbOf(s->GetThumbColor()), 0xA0A0A0u);

  const std::vector<xvt::DrawCall> calls = Record([s] { s->Draw(s->GetFrame()); });
  // The track across the client: black above the centre line, white on it.
  const int centre = kTop + 15;
  bool black = false, white = false, thumb = false;
  for (const auto& c : calls) {
    if (c.kind == xvt::DrawCall::LINE && c.from.y == centre - 1 && c.to.y == centre - 1 &&
        c.from.x == kLeft && xvt::rgbOf(c.tools.pen.color) == 0u)
      black = true;
    if (c.kind == xvt::DrawCall::LINE && c.from.y == centre && c.to.y == centre &&
        c.from.x == kLeft && xvt::rgbOf(c.tools.pen.color) == 0xFFFFFFu)
      white = true;
    if (c.kind == xvt::DrawCall::RECT && xvt::rgbOf(c.tools.brush.color) == 0xA0A0A0u) {
      thumb = true;
      EXPECT_EQ(c.rect.left, kLeft + 80 - 10);
      EXPECT_EQ(c.rect.top, centre - 5);
    }
  }
  EXPECT_TRUE(black);
  EXPECT_TRUE(white);
  EXPECT_TRUE(thumb);
}

TEST_F(Slider, DragSetsTheValueInWholeSteps) {
  struct Case {
    int to;
    double value;
  } cases[] = {{93, 50}, {5, 0}, {111, 60}, {400, 100}, {-60, 0}};
  for (const Case& c : cases) {
    QGSBaseSlider* s = Make(0, 100, 10, 35);
    xvttest::press(win, kLeft + 80, kTop + 15);
    EXPECT_EQ(s->GetState(), 1);
    xvttest::move(win, kLeft + c.to, kTop + 15, Qt::LeftButton);
    EXPECT_EQ(s->GetState(), 2);
    xvttest::release(win, kLeft + c.to, kTop + 15);
    EXPECT_EQ(s->GetState(), 0);
    EXPECT_DOUBLE_EQ(s->GetValue(), c.value) << c.to;
    int l = 0, t = 0, r = 0, b = 0;
    s->GetThumbLayout(&l, &t, &r, &b);
    EXPECT_GE(l, kLeft);
    EXPECT_LT(r, kLeft + 200);
    s->Hide();
  }
}

TEST_F(Slider, OtherButtonsLeaveTheValue) {
  QGSBaseSlider* s = Make(0, 100, 10, 35);
  xvttest::press(win, kLeft + 150, kTop + 15, Qt::RightButton);
  xvttest::release(win, kLeft + 150, kTop + 15, Qt::RightButton);
  EXPECT_DOUBLE_EQ(s->GetValue(), 40);
  EXPECT_EQ(s->GetState(), 0);
}

TEST_F(Slider, RangeOfLessThanOneStepStaysAtTheMinimum) {
  QGSBaseSlider* s = Make(0, 5, 10, 3);
  EXPECT_DOUBLE_EQ(s->GetValue(), 0);
  EXPECT_EQ(s->GetThumbWidth(), 21);
  xvttest::press(win, kLeft + 120, kTop + 15);
  xvttest::move(win, kLeft + 150, kTop + 15, Qt::LeftButton);
  xvttest::release(win, kLeft + 150, kTop + 15);
  EXPECT_DOUBLE_EQ(s->GetValue(), 0);
  EXPECT_TRUE(qgsubtest::Reports().empty());
}

TEST_F(Slider, BrokenRangeIsReported) {
  QGSBaseSlider* s = Make(0, 100, 10, 40);
  s->SetRange(10, 0, 5);
  ASSERT_FALSE(qgsubtest::Reports().empty());
  EXPECT_NE(qgsubtest::Reports()[0].find("precondition=> prmMinimum <= prmMaximum"), std::string::npos);
}

// A redraw places the thumb by the value and never changes the value, even
// one that is no whole step of a step changed since (a palette's unit).
TEST_F(Slider, RedrawKeepsTheValue) {
  QGSBaseSlider* s = Make(0, 100, 10, 40);
  s->SetStep(30);
  Record([s] { s->Draw(s->GetFrame()); });
  EXPECT_DOUBLE_EQ(s->GetValue(), 40);
  s->UpdateThumbColor(0x01FF0000);
  EXPECT_DOUBLE_EQ(s->GetValue(), 40);
  // A drag still takes its value from the pointer, in whole steps.
  xvttest::press(win, kLeft + 2, kTop + 15);
  xvttest::release(win, kLeft + 2, kTop + 15);
  EXPECT_DOUBLE_EQ(s->GetValue(), 0);
}

}  // namespace
