// The status bar: layout of the slots, the value and caption updates, the
// pointer date in the information slot, and the whole bar's drawing.
#include "qgsubsta.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hvlib.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibutl.h"
#include "xvt/xvt.h"

namespace {

constexpr int kAll = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;
// These are the minimum widths of the value boxes in character units; SetValue multiplies them by
// charUnit.
constexpr int kCodeUnits = 20, kDateUnits = 14, kDurationUnits = 10;
// The same format is handed to hvMomentToString for the date slot and for the probed moment.
constexpr const char* kDateFormat = "%x %X";

int Trunc(float v) { return static_cast<int>(v); }

// A rectangle's edges truncated to integers.
struct Box {
  int l, t, r, b;
};
Box BoxOf(const CRect& r) { return {Trunc(r.Left()), Trunc(r.Top()), Trunc(r.Right()), Trunc(r.Bottom())}; }

// Whether a box (its corners included) meets a framework rectangle.
bool Meets(const CRect& box, const CRect& update) {
  // The tests are inclusive, so a box that only touches the update's edge still counts as meeting
  // it.
  return box.Left() <= update.Right() && box.Right() >= update.Left() &&
         box.Top() <= update.Bottom() && box.Bottom() >= update.Top();
}

}  // namespace

QGSStatusBar::QGSStatusBar(CView* prmEnclosure, const CRect& prmFrame) : CSubview(prmEnclosure, prmFrame) {
  QGS_TRACE("QGSStatusBar::CONSTRUCTOR", HV_RET_NONE);
  code.caption = QGSGetMessage(550174);
  code.value = std::string(20, ' ');
  date.caption = QGSGetMessage(550207);
  // The values start as blank strings of 20, 14 and 10 spaces, so the first widths are measured on
  // spaces.
  date.value = std::string(14, ' ');
  duration.caption = QGSGetMessage(550211);
  duration.value = std::string(10, ' ');
  // ComputeCharUnit must come first: it sets captionStyle, which the caption measurements use.
  ComputeCharUnit();
  for (Slot* s : {&code, &date, &duration}) {
    s->captionWidth = Measure(s->caption, captionStyle, 0);
    s->valueWidth = Measure(s->value, 0, 0);
  }
  ComputeFieldSize();
}

QGSStatusBar::~QGSStatusBar() { QGS_TRACE("QGSStatusBar::DESTRUCTOR", HV_RET_NONE); }

int QGSStatusBar::Measure(const std::string& prmText, int prmStyle, int prmDataFont) {
  QGS_TRACE("QGSStatusBar::Measure", HV_RET_INT);
  // The language font is selected only while measuring and restored afterwards; text is always
  // measured at size 10.
  if (prmDataFont != 0) QGSSelectLanguageFont(1);
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(GetXvtWindow(), prmText.c_str(), &width, &leading, &ascent, &descent, prmStyle, 10);
  if (prmDataFont != 0) QGSSelectLanguageFont(0);
  HV_RETURN(width);
}

void QGSStatusBar::ComputeCharUnit() {
  QGS_TRACE("QGSStatusBar::ComputeCharUnit", HV_RET_NONE);
  xvt::FontDesc font;
  font.family = QGSGetLanguageFont();
  font.style = xvt::FS_PLAIN;
  font.size = 10;
  // Only the size of the font description is used. At size 10, a single-byte language gives
  // charUnit 22/3 = 7 and style-1 captions, while a multibyte language gives 44/5 = 8 and plain
  // captions.
  const int s = font.size;
  if (!QGSIsMultiByteLanguage()) {
    captionStyle = 1;
    charUnit = (s * 2 + 2) / 3;
  } else {
    captionStyle = 0;
    charUnit = (s * 4 + 4) / 5;
  }
}

void QGSStatusBar::ComputeFieldSize() {
  QGS_TRACE("QGSStatusBar::ComputeFieldSize", HV_RET_NONE);
  const CRect& f = GetFrame();
  const float top = f.Top() + 2, bottom = f.Bottom() - 3;
  // Slots are laid out from the right edge leftward: duration, date, then code, each value box
  // followed by its caption, with 4-pixel gaps. With a frame right of 500, x starts at 495, and a
  // 70-pixel duration value covers 421..495, leaving x at 417.
  float x = f.Right() - 1 - 4;
  for (Slot* s : {&duration, &date, &code}) {
    s->valueRect = CRect(x - s->valueWidth - 4, top, x, bottom);
    x = s->valueRect.Left() - 4;
    s->captionRect = CRect(x - s->captionWidth - 4, top, x, bottom);
    // A slot is drawn only if its caption starts at least 8 pixels from the left; the information
    // slot takes what is left.
    s->shown = s->captionRect.Left() >= 8 ? 1 : 0;
    x = s->captionRect.Left() - 4;
  }
  // The right edge is kept at 4 or more, so the information slot is never inverted; it shows only
  // when wider than 40 pixels.
  const float r = x > 4 ? x : 4;
  infoRect = CRect(f.Left() + 4, top, r, bottom);
  infoShown = infoRect.Width() > 40 ? 1 : 0;
}

void QGSStatusBar::Size(const CRect& prmFrame) {
  QGS_TRACE("QGSStatusBar::Size", HV_RET_NONE);
  CSubview::Size(prmFrame);
  ComputeFieldSize();
}

void QGSStatusBar::SetValue(Slot& prmSlot, const std::string& prmText, int prmMinimumUnits,
                            int prmDataFont) {
  QGS_TRACE("QGSStatusBar::SetValue", HV_RET_NONE);
  prmSlot.value = prmText;
  // A value narrower than the slot's minimum keeps the box as it is: only a
  // box of another width lays the bar out again.
  const int w = std::max(Measure(prmSlot.value, captionStyle, prmDataFont) + 8,
                         charUnit * prmMinimumUnits);
  if (w != prmSlot.valueWidth) {
    prmSlot.valueWidth = w;
    ComputeFieldSize();
    Draw(GetClientRect());
  }
}

void QGSStatusBar::DrawValue(const Slot& prmSlot, int prmDataFont) {
  QGS_TRACE("QGSStatusBar::DrawValue", HV_RET_NONE);
  if (prmSlot.shown == 0) return;
  const Box v = BoxOf(prmSlot.valueRect);
  xvt::Device* dev = GetXvtWindow();
  // The black top-left and white bottom-right give a sunken box; the value is centred inside it.
  QGSDrawBorder(dev, v.l, v.t, v.r, v.b, QGS_COLOR_BLACK, QGS_COLOR_WHITE, 2, kAll, 1);
  if (prmDataFont != 0) QGSSelectLanguageFont(1);
  QGSDrawText(dev, v.l + 1, v.t + 1, v.r - 1, v.b - 1, prmSlot.value.c_str(), QGS_COLOR_LIGHT_GREY,
              QGS_COLOR_BLACK, QGS_ALIGN_CENTER, 2, 0, 10, 2);
  if (prmDataFont != 0) QGSSelectLanguageFont(0);
}

void QGSStatusBar::SetCaption(Slot& prmSlot, const char* prmTextP) {
  QGS_TRACE("QGSStatusBar::SetCaption", HV_RET_NONE);
  // A null text only redraws the current caption, as Draw does.
  if (prmTextP != nullptr) {
    prmSlot.caption = prmTextP;
    const int w = Measure(prmSlot.caption, captionStyle, 0);
    if (w != prmSlot.captionWidth) {
      prmSlot.captionWidth = w;
      ComputeFieldSize();
      Draw(GetClientRect());
    }
  }
  DrawCaption(prmSlot);
}

void QGSStatusBar::DrawCaption(const Slot& prmSlot) {
  QGS_TRACE("QGSStatusBar::DrawCaption", HV_RET_NONE);
  if (prmSlot.shown == 0) return;
  const Box c = BoxOf(prmSlot.captionRect);
  QGSDrawText(GetXvtWindow(), c.l + 1, c.t + 1, c.r - 1, c.b - 1, prmSlot.caption.c_str(),
              QGS_COLOR_LIGHT_GREY, QGS_COLOR_BLACK, QGS_ALIGN_RIGHT, 2, captionStyle, 10, 2);
}

void QGSStatusBar::UpdateCode(const char* prmTextP) {
  QGS_TRACE("QGSStatusBar::UpdateCode", HV_RET_NONE);
  if (prmTextP != nullptr) SetValue(code, prmTextP, kCodeUnits, 1);
  DrawValue(code, 1);
}

void QGSStatusBar::UpdateDate(int32_t prmMoment) {
  QGS_TRACE("QGSStatusBar::UpdateDate", HV_RET_NONE);
  // A moment of 0 redraws the current value without changing it.
  if (prmMoment != 0) SetValue(date, hvMomentToString(prmMoment, kDateFormat), kDateUnits, 0);
  DrawValue(date, 0);
}

void QGSStatusBar::UpdateDuration_2(int32_t prmSeconds) {
  QGS_TRACE("QGSStatusBar::UpdateDuration_2", HV_RET_NONE);
  // The absolute duration picks the unit; the number keeps the sign.
  const int32_t magnitude = prmSeconds == INT32_MIN ? INT32_MAX : std::abs(prmSeconds);
  double number = 0;
  int unit = HV_UNIT_SECOND;
  hvdurunt(magnitude, &number, &unit);
  if (prmSeconds < 0) number = -number;
  char text[64];
  // The number takes at least six characters with one decimal, for example "  -1.5", followed by
  // the unit's name; snprintf cuts the text to the 64-byte buffer.
  snprintf(text, sizeof text, "%6.1lf %s", number, hvuntstr(unit, 1));
  SetValue(duration, text, kDurationUnits, 0);
  DrawValue(duration, 0);
}

void QGSStatusBar::UpdateDuration_1() {
  QGS_TRACE("QGSStatusBar::UpdateDuration_1", HV_RET_NONE);
  DrawValue(duration, 0);
}

void QGSStatusBar::UpdateCodeToken(const char* prmTextP) {
  QGS_TRACE("QGSStatusBar::UpdateCodeToken", HV_RET_NONE);
  SetCaption(code, prmTextP);
}

void QGSStatusBar::UpdateDateToken(const char* prmTextP) {
  QGS_TRACE("QGSStatusBar::UpdateDateToken", HV_RET_NONE);
  SetCaption(date, prmTextP);
}

void QGSStatusBar::UpdateDurationToken(const char* prmTextP) {
  QGS_TRACE("QGSStatusBar::UpdateDurationToken", HV_RET_NONE);
  SetCaption(duration, prmTextP);
}

void QGSStatusBar::UpdateProbe(int32_t prmMoment) {
  QGS_TRACE("QGSStatusBar::UpdateProbe", HV_RET_NONE);
  if (prmMoment == 0) {
    ClearSlot();
    return;
  }
  probeText = hvMomentToString(prmMoment, kDateFormat);
  // The text is always kept, but it is drawn only when the slot is shown, the moment has changed,
  // and the text plus 12 pixels fits the slot's width.
  if (infoShown != 0 && prmMoment != lastProbe) {
    const int w = Measure(probeText, 0, 0);
    const Box i = BoxOf(infoRect);
    if (w + 12 <= i.r - i.l)
      QGSDrawText(GetXvtWindow(), i.l + 1, i.t + 1, i.r - 1, i.b - 1, probeText.c_str(),
                  QGS_COLOR_LIGHT_GREY, QGS_COLOR_BLACK, QGS_ALIGN_LEFT, 2, 0, 10, 2);
  }
  // lastProbe is updated even when nothing was drawn, so a moment that did not fit is not tried
  // again until the slot is cleared or the moment changes.
  lastProbe = prmMoment;
}

void QGSStatusBar::ClearSlot() {
  QGS_TRACE("QGSStatusBar::ClearSlot", HV_RET_NONE);
  // A cleared slot shows nothing: the next moment probed is drawn, even the
  // one shown before.
  lastProbe = 0;
  if (infoShown == 0) return;
  const Box i = BoxOf(infoRect);
  xvt::Device* dev = GetXvtWindow();
  // The interior is painted over, then the sunken border is redrawn.
  QGSDrawBlock(dev, i.l + 1, i.t + 1, i.r - 1, i.b - 1, QGS_COLOR_LIGHT_GREY, 0, 0);
  QGSDrawBorder(dev, i.l, i.t, i.r, i.b, QGS_COLOR_BLACK, QGS_COLOR_WHITE, 2, kAll, 1);
}

void QGSStatusBar::UpdateInfo() {
  QGS_TRACE("QGSStatusBar::UpdateInfo", HV_RET_NONE);
  if (infoShown == 0) return;
  const Box i = BoxOf(infoRect);
  // Only the border is redrawn; the probe text is not.
  QGSDrawBorder(GetXvtWindow(), i.l, i.t, i.r, i.b, QGS_COLOR_BLACK, QGS_COLOR_WHITE, 2, kAll, 1);
}

void QGSStatusBar::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSStatusBar::Draw", HV_RET_NONE);
  const CRect& f = GetFrame();
  const int l = Trunc(f.Left()), t = Trunc(f.Top());
  const int r = Trunc(f.Right()) - 1, b = Trunc(f.Bottom()) - 1;
  // Nothing is drawn for a frame with a negative origin or with 8 pixels or less inside it.
  if (l < 0 || t < 0 || !(r - l > 8 && b - t > 8)) return;
  xvt::Device* dev = GetXvtWindow();
  // The background is filled only on a full redraw, such as the one SetValue and SetCaption ask
  // for after a new layout.
  if (prmUpdate == GetClientRect()) QGSDrawBlock(dev, l, t, r, b, QGS_COLOR_LIGHT_GREY, 0, 0);

  // The caller's clip is saved so it can be restored once the slots are drawn inside the frame.
  const bool hadClip = dev != nullptr && dev->hasClip();
  const xvt::Rct savedClip = dev != nullptr ? dev->clip() : xvt::Rct{};
  if (dev != nullptr) dev->setClip({l, t, r + 1, b + 1});
  // Each part that meets the update is redrawn through its update method with null or 0. That
  // changes no value or caption, so SetValue and SetCaption, which call Draw themselves, are not
  // entered again.
  if (Meets(duration.valueRect, prmUpdate)) UpdateDuration_1();
  if (Meets(duration.captionRect, prmUpdate)) UpdateDurationToken(nullptr);
  if (Meets(date.valueRect, prmUpdate)) UpdateDate(0);
  if (Meets(date.captionRect, prmUpdate)) UpdateDateToken(nullptr);
  if (Meets(code.valueRect, prmUpdate)) UpdateCode(nullptr);
  if (Meets(code.captionRect, prmUpdate)) UpdateCodeToken(nullptr);
  if (Meets(infoRect, prmUpdate)) UpdateInfo();
  if (dev != nullptr) {
    if (hadClip) dev->setClip(savedClip);
    else dev->clearClip();
  }
  // The raised outer border is drawn last, after the clip is restored, so no slot paints over it.
  QGSDrawBorder(dev, l, t, r, b, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2, kAll, 1);
}
