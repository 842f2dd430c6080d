// The slider: the thumb's place from the value and the value from the
// pointer, the track and the thumb, and the drag with the left button.
#include "qgsubsld.h"

#include <algorithm>
#include <cmath>

#include "hvlib.h"
#include "qggntdrw.h"
#include "qggntfct.h"

namespace {

// Each thumb is at least 21 pixels wide, even when a step spans fewer pixels; this is also the
// width used for a range with no whole step.
constexpr int kMinimumThumbWidth = 21;
// All four sides, so the bevel goes round the whole thumb.
constexpr int kAll = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;

// Truncates toward zero, so 3.9 gives 3 and -0.5 gives 0.
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

QGSBaseSlider::QGSBaseSlider(CView* prmEnclosure, const CRect& prmFrame, int prmState,
                             double prmMinimum, double prmMaximum, double prmStep, double prmValue)
    : CSubview(prmEnclosure, prmFrame) {
  QGS_TRACE("QGSBaseSlider::CONSTRUCTOR", HV_RET_NONE);
  HV_PRECONDITION(prmEnclosure != 0);
  thumbColor = QGS_COLOR_DEFAULT_GREY;
  // The step is stored before SetRange because SetRange calls SetThumb, which divides the range by
  // it.
  step = prmStep;
  SetRange(prmMinimum, prmMaximum, prmValue);
  state = prmState;
  SetThumb(1);
}

// The preconditions need minimum <= value <= maximum on entry. SetThumb then snaps and clamps the
// stored value, so GetValue can differ from prmValue: with range 0..10, step 2 and value 3, 3/2
// rounds to 2 and the value becomes 4.
void QGSBaseSlider::SetRange(double prmMinimum, double prmMaximum, double prmValue) {
  QGS_TRACE("QGSBaseSlider::SetRange", HV_RET_NONE);
  HV_PRECONDITION(prmMinimum <= prmMaximum);
  HV_PRECONDITION(prmValue >= prmMinimum);
  HV_PRECONDITION(prmValue <= prmMaximum);
  minimum = prmMinimum;
  maximum = prmMaximum;
  value = prmValue;
  SetThumb(1);
}

void QGSBaseSlider::UpdateThumbColor(int32_t prmColor) {
  QGS_TRACE("QGSBaseSlider::UpdateThumbColor", HV_RET_NONE);
  // SetThumbColor stores a colour without drawing; this method repaints, and only when the colour
  // changes.
  if (prmColor == thumbColor) return;
  thumbColor = prmColor;
  DrawThumb();
}

void QGSBaseSlider::SetThumb(int prmFromValue) {
  QGS_TRACE("QGSBaseSlider::SetThumb", HV_RET_NONE);
  const double w = GetClientRect().Width();
  // The number of whole steps in the range; a range of less than one step
  // (or no step at all) keeps the thumb at the left end on the minimum.
  const double steps = step > 0 ? std::trunc((maximum - minimum) / step) : 0;
  // The negated test is also true for NaN, and isfinite rejects an infinite count from an infinite
  // range.
  if (!(steps >= 1) || !std::isfinite(steps)) {
    value = minimum;
    thumbPixel = 0;
    pointer = 0;
    thumbWidth = kMinimumThumbWidth;
    return;
  }
  // p is the number of pixels per step: a 200-pixel client over 0..10 with step 1 gives 10 steps
  // of 20 pixels.
  const double p = w / steps;
  if (prmFromValue != 0) {
    // Rounding is to multiples of step counted from zero, while k below counts whole steps above
    // the minimum, truncated.
    value = std::round(value / step) * step;
    const double k = std::trunc((value - minimum) / step);
    thumbPixel = p * k;
    // The pointer follows the thumb, so a later SetThumb(0) starts from where the thumb was drawn.
    pointer = thumbPixel;
  } else {
    // The pointer snaps to the nearest step: with p 20, a pointer at 47 gives round(2.35) = 2, a
    // value of minimum + 2 steps, and the thumb at pixel 40.
    const double k = std::round(pointer / p);
    value = minimum + step * k;
    thumbPixel = k * p;
  }
  // The result is max(trunc(p), 21): p 20 gives 21 and p 30 gives 30.
  thumbWidth = Trunc(p) > kMinimumThumbWidth ? Trunc(p) : kMinimumThumbWidth;
  // The value stays in range even when the pointer is dragged past either end.
  value = std::clamp(value, minimum, maximum);
}

void QGSBaseSlider::GetThumbLayout(int* prmLeftP, int* prmTopP, int* prmRightP,
                                   int* prmBottomP) const {
  QGS_TRACE("QGSBaseSlider::GetThumbLayout", HV_RET_NONE);
  const CRect c = GetClientRect();
  const int clientLeft = Trunc(c.Left()), clientRight = Trunc(c.Right()) - 1;
  // The thumb is centred on the pointer, which is an offset from the client's left edge.
  // thumbWidth / 2 is an integer division, so 21 gives 10. Any of the four outputs may be null.
  int left = Trunc(c.Left() + pointer - thumbWidth / 2);
  if (left <= clientLeft) left = clientLeft;
  int right = left + thumbWidth - 1;
  // When the box reaches the frame's right edge, it is pinned to the client's last pixel column
  // and the left edge is moved back by the width.
  if (right >= Trunc(GetFrame().Right())) {
    right = clientRight;
    left = right - thumbWidth - 1;
  }
  const int centre = Trunc(c.Top() + c.Height() / 2);
  if (prmLeftP != nullptr) *prmLeftP = left;
  if (prmRightP != nullptr) *prmRightP = right;
  // The thumb is 11 pixels tall, from centre - 5 to centre + 5 inclusive.
  if (prmTopP != nullptr) *prmTopP = centre - 5;
  if (prmBottomP != nullptr) *prmBottomP = centre + 5;
}

CRect QGSBaseSlider::ThumbRect() const {
  QGS_TRACE("QGSBaseSlider::ThumbRect", HV_RET_NONE);
  int l = 0, t = 0, r = 0, b = 0;
  GetThumbLayout(&l, &t, &r, &b);
  // The layout's corners are inclusive, so 1 is added to reach the framework's excluded right and
  // bottom.
  return CRect(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r + 1),
               static_cast<float>(b + 1));
}

void QGSBaseSlider::ClearThumb(const CRect& prmArea) {
  QGS_TRACE("QGSBaseSlider::ClearThumb", HV_RET_NONE);
  xvt::Device* dev = GetXvtWindow();
  const xvt::Rct a = prmArea.ToXvt();
  // The area is painted over, then the track is redrawn across the full client width, so clearing
  // a thumb leaves the track showing.
  QGSDrawBlock(dev, a.left, a.top, a.right - 1, a.bottom - 1, QGS_COLOR_LIGHT_GREY, 0, 0);
  const CRect c = GetClientRect();
  const int centre = Trunc(c.Top() + c.Height() / 2);
  const int l = Trunc(c.Left()), r = Trunc(c.Right()) - 1;
  QGSDrawLine(dev, l, centre - 1, r, centre - 1, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
  QGSDrawLine(dev, l, centre, r, centre, QGS_COLOR_WHITE, QGS_LINE_SOLID, 1, 0, 0);
}

void QGSBaseSlider::DrawThumb() {
  QGS_TRACE("QGSBaseSlider::DrawThumb", HV_RET_NONE);
  // Only a thumb the pointer holds takes its value from the pointer.
  if (state == STATE_PRESSED || state == STATE_DRAGGING) SetThumb(0);
  int l = 0, t = 0, r = 0, b = 0;
  GetThumbLayout(&l, &t, &r, &b);
  xvt::Device* dev = GetXvtWindow();
  QGSDrawBlock(dev, l, t, r, b, thumbColor, 0, 0);
  // Swapping the two bevel colours makes a held thumb look pressed in.
  const bool pressed = state == STATE_PRESSED || state == STATE_DRAGGING;
  QGSDrawBorder(dev, l, t, r, b, pressed ? QGS_COLOR_BLACK : QGS_COLOR_WHITE,
                pressed ? QGS_COLOR_WHITE : QGS_COLOR_BLACK, 2, kAll, 2);
}

void QGSBaseSlider::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSBaseSlider::Draw", HV_RET_NONE);
  ClearThumb(prmUpdate);
  // A redraw places the thumb by the value and leaves the value as it is.
  const double kept = value;
  SetThumb(1);
  value = kept;
  DrawThumb();
}

bool QGSBaseSlider::IsLeft(int prmButton) {
  QGS_TRACE("QGSBaseSlider::IsLeft", HV_RET_BOOL);
  if (prmButton == MB_LEFT) HV_RETURN(true);
  // Right and middle give false quietly; any other button fails the contract first.
  if (prmButton != MB_RIGHT && prmButton != MB_MIDDLE) HV_DEFAULT_ASSERT();
  HV_RETURN(false);
}

void QGSBaseSlider::MouseDown(const CPoint& prmWhere, int prmButton, bool, bool) {
  QGS_TRACE("QGSBaseSlider::MouseDown", HV_RET_NONE);
  if (!IsLeft(prmButton)) return;
  state = STATE_PRESSED;
  // The old box is cleared before the pointer moves, because ThumbRect is computed from the
  // pointer. In the pressed state DrawThumb calls SetThumb(0), so the value jumps to the step
  // nearest the click.
  ClearThumb(ThumbRect());
  pointer = prmWhere.X();
  DrawThumb();
}

void QGSBaseSlider::MouseMove(const CPoint& prmWhere, int prmButton, bool, bool) {
  QGS_TRACE("QGSBaseSlider::MouseMove", HV_RET_NONE);
  if (state != STATE_PRESSED && state != STATE_DRAGGING) return;
  (void)prmButton;
  ClearThumb(ThumbRect());
  // Any move while the button is held turns a press into a drag, whatever the button argument
  // says.
  state = STATE_DRAGGING;
  pointer = prmWhere.X();
  DrawThumb();
}

void QGSBaseSlider::MouseUp(const CPoint&, int prmButton, bool, bool) {
  QGS_TRACE("QGSBaseSlider::MouseUp", HV_RET_NONE);
  if (!IsLeft(prmButton)) return;
  ClearThumb(ThumbRect());
  // The state goes idle before DrawThumb, so the thumb is drawn raised and the value from the last
  // move is kept.
  state = STATE_IDLE;
  DrawThumb();
}
