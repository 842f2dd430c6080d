/*
 * Implements the colour legend that maps a signed duration in seconds to a colour, draws that
 * mapping, and lets the user edit it. The four `parameters` are indexed by `mode`: the duration,
 * the early tolerance, the late tolerance and the maximum. `steps` is the number of whole units in
 * `parameters[0]`, capped by `cellsAvailable`. The colour index of a duration is its ratio to one
 * step's width, so every colour depends on `steps`. `Size` must run before `steps` is computed,
 * because it sets `cellsAvailable`. The nested slider writes `parameters[mode]` when the mouse is
 * released, recomputes `steps` in mode 0, and then notifies the enclosure and redraws.
 */
#include "qgsubpal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "hvlib.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qgsubhst.h"
#include "qglibutl.h"

namespace {

// Thumb colour that flags an out-of-range value. Callers compare a thumb colour with it by
// equality to decide whether captions are drawn in it or in black.
constexpr int32_t kRed = 0x01FF0000;
constexpr int kAllSides = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;
// Message numbers passed to `QGSGetMessage` for the information area's captions.
constexpr long kDurationCaption = 550178, kMaxCaption = 550179, kPrecisionCaption = 550180,
               kZeroCaption = 550181;
// Seconds in a 365-day year. It is the upper end of the Max slider's range unless one of the other
// parameters is larger.
constexpr int kYearSeconds = 31536000;

// Truncates toward zero; `CRect` coordinates are floats and the drawing calls take ints.
int I(float prmValue) { return static_cast<int>(prmValue); }

// Strips leading and trailing spaces only, which removes the padding left by fixed-width `%10`
// formats. For example, "     +1.50" becomes "+1.50". Empty or all-space text gives "".
std::string Trimmed(const std::string& prmText) {
  const size_t b = prmText.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return prmText.substr(b, prmText.find_last_not_of(' ') - b + 1);
}

// A null message becomes an empty string, so a `std::string` is never built from a null pointer.
std::string Message(long prmNumber) {
  const char* text = QGSGetMessage(prmNumber);
  return text != nullptr ? text : "";
}

// Mode 0 shows the duration caption, modes 1 and 2 the zero caption followed by " -" or " +", and
// any other mode the max caption.
std::string ModeCaption(int prmMode) {
  char text[256];
  switch (prmMode) {
    case 0: return Message(kDurationCaption);
    case 1: std::snprintf(text, sizeof text, "%s -", Message(kZeroCaption).c_str()); return text;
    case 2: std::snprintf(text, sizeof text, "%s +", Message(kZeroCaption).c_str()); return text;
    default: return Message(kMaxCaption);
  }
}

// A null unit name is returned as "", so `snprintf` and the text calls always get a string.
const char* UnitName(int prmUnit) {
  const char* name = hvuntstr(prmUnit, 1);
  return name != nullptr ? name : "";
}

// Measures the text and keeps only its width; leading, ascent and descent are discarded.
int TextWidth(xvt::Device* prmDev, const std::string& prmText, int prmStyle, int prmSize) {
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(prmDev, prmText.c_str(), &width, &leading, &ascent, &descent, prmStyle, prmSize);
  return width;
}

void Fill(xvt::Device* prmDev, const CRect& prmRect, int32_t prmColor) {
  QGSDrawBlock(prmDev, I(prmRect.Left()), I(prmRect.Top()), I(prmRect.Right()),
               I(prmRect.Bottom()), prmColor, 0, 0);
}

// Skips inverted rectangles and those with a negative origin. Otherwise it draws all four sides.
void Border(xvt::Device* prmDev, int prmX1, int prmY1, int prmX2, int prmY2, int32_t prmColor1,
            int32_t prmColor2, int prmType, int prmRings) {
  if (prmX2 < prmX1 || prmY2 < prmY1 || prmX1 < 0 || prmY1 < 0) return;
  QGSDrawBorder(prmDev, prmX1, prmY1, prmX2, prmY2, prmColor1, prmColor2, prmType, kAllSides,
                prmRings);
}

void Text(xvt::Device* prmDev, int prmX1, int prmY1, int prmX2, int prmY2,
          const std::string& prmText, int32_t prmBackground, int32_t prmColor, int prmAlignment,
          int prmMargin, int prmStyle, int prmSize, int prmInBox) {
  // Unlike `Border`, a negative left edge is still drawn; only inverted boxes or a negative top
  // are skipped.
  if (prmX2 < prmX1 || prmY2 < prmY1 || prmY1 < 0) return;
  QGSDrawText(prmDev, prmX1, prmY1, prmX2, prmY2, prmText.c_str(), prmBackground, prmColor,
              prmAlignment, prmMargin, prmStyle, prmSize, prmInBox);
}

}  // namespace

// ---------------------------------------------------------------------------
// The palette's slider
// ---------------------------------------------------------------------------

QGSColorPalette::QGSSlider::QGSSlider(QGSColorPalette* prmPaletteP, const CRect& prmFrame,
                                      int prmState, double prmMinimum, double prmMaximum,
                                      double prmStep, double prmValue)
    : QGSBaseSlider(prmPaletteP, prmFrame, prmState, prmMinimum, prmMaximum, prmStep,
                              prmValue),
      palette(*prmPaletteP) {
  QGS_TRACE("QGSColorPalette::QGSSlider::CONSTRUCTOR", HV_RET_NONE);
}

void QGSColorPalette::QGSSlider::MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift,
                                           bool prmControl) {
  QGS_TRACE("QGSColorPalette::QGSSlider::MouseDown", HV_RET_NONE);
  QGSBaseSlider::MouseDown(prmWhere, prmButton, prmShift, prmControl);
  // Traps the pointer after the base class has handled the press, so drag and release events keep
  // arriving. `MouseUp` releases it only if it is still held.
  TrapPointer();
}

void QGSColorPalette::QGSSlider::MouseMove(const CPoint& prmWhere, int prmButton, bool prmShift,
                                           bool prmControl) {
  QGS_TRACE("QGSColorPalette::QGSSlider::MouseMove", HV_RET_NONE);
  QGSBaseSlider::MouseMove(prmWhere, prmButton, prmShift, prmControl);
  // While the base slider reports state 1 or 2, each move recolours the thumb and redraws the
  // value text from the live slider value. `parameters` stays unchanged until release.
  if (GetState() == 1 || GetState() == 2) {
    palette.UpdateThumbColor();
    palette.DrawDuration(static_cast<int32_t>(GetValue()), palette.unit);
  }
}

void QGSColorPalette::QGSSlider::MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift,
                                         bool prmControl) {
  QGS_TRACE("QGSColorPalette::QGSSlider::MouseUp", HV_RET_NONE);
  QGSBaseSlider::MouseUp(prmWhere, prmButton, prmShift, prmControl);
  const int newValue = static_cast<int>(GetValue());
  QGSColorPalette& p = palette;
  // The stored parameter changes only when the released value differs. A release at the same value
  // only recolours the thumb.
  if (newValue != p.parameters[p.mode]) {
    p.parameters[p.mode] = newValue;
    // Only the duration changes the step count. For example, with `parameters[0]` = 1209600 and
    // `UnitSeconds()` = 86400, 14 whole units result, reduced to `cellsAvailable` if that is
    // smaller.
    if (p.mode == 0) p.steps = std::min(p.cellsAvailable, p.parameters[0] / p.UnitSeconds());
    // Modes 0 to 2 change colours, so the enclosure is told and everything is redrawn. The max
    // only bounds the slider, so only the information area is repainted, its caption red when the
    // thumb is red.
    if (p.mode != 3) {
      p.SendLegendChanged();
      p.Update();
    } else if (p.ProperSize()) {
      p.DrawDurationInfo(GetThumbColor() == kRed ? kRed : QGS_COLOR_BLACK);
    }
  }
  // Recoloured after the parameter and `steps` are stored, so the test uses the new values.
  p.UpdateThumbColor();
  if (HasPointer()) ReleasePointer();
}

void QGSColorPalette::QGSSlider::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSColorPalette::QGSSlider::Draw", HV_RET_NONE);
  // In mode 0 the thumb colour is rederived at every draw from the stored duration, not the live
  // slider value: grey if its cells fit the strip, red otherwise.
  if (palette.mode == 0)
    SetThumbColor(palette.NeededCells(palette.parameters[0]) <= palette.cellsAvailable
                      ? QGS_COLOR_DEFAULT_GREY
                      : kRed);
  QGSBaseSlider::Draw(prmUpdate);
}

// ---------------------------------------------------------------------------
// The palette
// ---------------------------------------------------------------------------

QGSColorPalette::QGSColorPalette(CView* prmEnclosure, const CRect& prmFrame)
    : CSubview(prmEnclosure, prmFrame), unit(HV_UNIT_DAY) {
  QGS_TRACE("QGSColorPalette::CONSTRUCTOR", HV_RET_NONE);
  // `ChangeCaption` must come before `steps` is computed. Through `Size`, it sets
  // `cellsAvailable`, which caps `steps`. `slider` is still null then, and `Size` skips it.
  mode = 0;
  ChangeCaption();  // styles, information area and layout
  steps = std::min(cellsAvailable, parameters[0] / UnitSeconds());
  currentValue = 0;
  currentValid = 0;
  // The slider starts in mode 0: range 0 to the max, one unit per step, positioned at the
  // duration.
  slider = new QGSSlider(this, sliderRect, 0, 0, parameters[3], UnitSeconds(), parameters[0]);
}

// Clamped to at least 1, so every division by the unit's seconds is safe even if `hvuntsec`
// returns 0.
int QGSColorPalette::UnitSeconds() const { return std::max(hvuntsec(unit), 1); }

// Divides the seconds by one step's width, which is `parameters[0] / steps` in integer seconds.
// For example, 1209600 / 14 = 86400, so 129600 s gives 1.5. The result is 0 unless 0 < `steps` <
// `parameters[0]`, which keeps the divisor at least 1.
double QGSColorPalette::GetDurationRatio(int32_t prmSeconds) const {
  const int p0 = parameters[0];
  if (p0 > 0 && steps > 0 && steps < p0) return prmSeconds / static_cast<double>(p0 / steps);
  return 0;
}

int QGSColorPalette::GetColorIndex(int32_t prmSeconds) const {
  const double r = GetDurationRatio(prmSeconds);
  // Rounds away from zero, so any nonzero ratio reaches at least index ±1. For example, 1.5 gives
  // 2 and -0.2 gives -1. The result is then limited to ±`steps`.
  const double rounded = r > 0 ? std::ceil(r) : std::floor(r);
  return static_cast<int>(std::clamp(rounded, static_cast<double>(-steps),
                                     static_cast<double>(steps)));
}

// Returns the ratio only outside the tolerances; values inside become 0. With a step of 86400 and
// `parameters[2]` = 43200, the late limit is 0.5: a ratio of 0.3 gives 0 and 1.5 gives 1.5. A
// tolerance not below the duration zeroes that whole side.
double QGSColorPalette::ConvertValue(int32_t prmSeconds) const {
  QGS_TRACE("QGSColorPalette::ConvertValue", HV_RET_DOUBLE);
  const double r = GetDurationRatio(prmSeconds);
  if (r > 0) {
    if (parameters[2] >= parameters[0] || r < GetDurationRatio(parameters[2])) HV_RETURN(0);
    HV_RETURN(r);
  }
  if (r < 0) {
    if (parameters[1] >= parameters[0] || r > GetDurationRatio(-parameters[1])) HV_RETURN(0);
    HV_RETURN(r);
  }
  HV_RETURN(0);
}

int32_t QGSColorPalette::GetDurationColor_1(int32_t prmSeconds) const {
  return GetDurationColor_2(GetColorIndex(prmSeconds), steps);
}

// `lo` and `hi` are the indices the two tolerances reach. Indices inside them get a fixed
// near-grey; beyond them the colour grows more saturated per step. Once the channel would go below
// 0, the main channel darkens instead.
int32_t QGSColorPalette::GetDurationColor_2(int prmIndex, int prmSteps) const {
  QGS_TRACE("QGSColorPalette::GetDurationColor_2", HV_RET_INT);
  const int lo = GetColorIndex(parameters[1]);
  const int hi = GetColorIndex(parameters[2]);
  // `s` is the colour change per index. With `steps` = 10, `s` = 40: index -3 gives v = 135 and
  // rgb(135,255,135), while index -8 gives v = -65 and rgb(0,190,0). A single step uses 255, so
  // index ±1 reaches v = 0.
  const int base = prmSteps <= 1 ? 255 : 400;
  const int s = base / std::max(prmSteps, 1);
  auto rgb = [](int r, int g, int b) { return static_cast<int32_t>((r << 16) | (g << 8) | b); };
  if (prmSteps <= 0 || prmIndex == 0) HV_RETURN(QGS_COLOR_DEFAULT_GREY);
  if (prmIndex < 0) {
    // The early tolerance is stored as a positive number of seconds, so its index `lo` is compared
    // negated. A zero tolerance gives `lo` = 0, which no negative index satisfies.
    if (prmIndex >= -lo) HV_RETURN(0xA0B0A0);
    const int v = 255 + s * prmIndex;
    HV_RETURN(v >= 0 ? rgb(v, 255, v) : rgb(0, 255 + v, 0));
  }
  if (prmIndex <= hi) HV_RETURN(0xB0A0A0);
  const int v = 255 - s * prmIndex;
  HV_RETURN(v >= 0 ? rgb(255, v, v) : rgb(255 + v, 0, 0));
}

void QGSColorPalette::SetCurrentValue(int32_t prmSeconds, int prmValid) {
  QGS_TRACE("QGSColorPalette::SetCurrentValue", HV_RET_NONE);
  currentValue = prmSeconds;
  currentValid = prmValid;
}

void QGSColorPalette::SetColorScale(int prmScale) {
  QGS_TRACE("QGSColorPalette::SetColorScale", HV_RET_NONE);
  colorScale = prmScale;
}

// Scale 0 needs one cell. Scale 2 needs one cell per whole unit on each side, so 14 units need 28.
// Any other scale needs one per unit.
int QGSColorPalette::NeededCells(int32_t prmSeconds) const {
  QGS_TRACE("QGSColorPalette::NeededCells", HV_RET_INT);
  const int units = prmSeconds / UnitSeconds();
  switch (colorScale) {
    case 0: HV_RETURN(1);
    case 2: HV_RETURN(2 * units);
    default: HV_RETURN(units);
  }
}

// Drawing only happens when the view is exactly `kHeight` tall and wider than 8; callers skip
// painting otherwise.
bool QGSColorPalette::ProperSize() const {
  QGS_TRACE("QGSColorPalette::ProperSize", HV_RET_BOOL);
  HV_RETURN(GetFrame().Width() > 8 && I(GetFrame().Height()) == kHeight);
}

void QGSColorPalette::SendLegendChanged() {
  QGS_TRACE("QGSColorPalette::SendLegendChanged", HV_RET_NONE);
  // A dummy value whose address travels with the command; it lives only for the duration of the
  // call.
  int value = 0;
  if (GetEnclosure() != nullptr)
    GetEnclosure()->DoCommand(QGS_CMD_LEGEND_CHANGED, CommandData(static_cast<void*>(&value)));
}

void QGSColorPalette::ChangeCaption() {
  QGS_TRACE("QGSColorPalette::ChangeCaption", HV_RET_NONE);
  // Multibyte languages get plain 10-point captions, others bold 8-point. The widths change with
  // this, so the information area is remeasured and the layout redone.
  const bool multibyte = QGSIsMultiByteLanguage() != 0;
  captionStyle = multibyte ? xvt::FS_PLAIN : xvt::FS_BOLD;
  captionSize = multibyte ? 10 : 8;
  valueStyle = xvt::FS_PLAIN;
  valueSize = multibyte ? 10 : 8;
  ComputeInfoAreaWidth();
  Size(GetClientRect());
}

void QGSColorPalette::ComputeInfoAreaWidth() {
  QGS_TRACE("QGSColorPalette::ComputeInfoAreaWidth", HV_RET_NONE);
  xvt::Device* dev = GetXvtWindow();
  QGSSelectLanguageFont(0);
  // The width is the widest of the precision caption and the four mode captions, plus the widest
  // of three unit strings, plus a sample number's width, plus 32 pixels of margins.
  int captions = TextWidth(dev, Message(kPrecisionCaption), captionStyle, captionSize);
  for (int m = 0; m < 4; ++m)
    captions = std::max(captions, TextWidth(dev, ModeCaption(m), captionStyle, captionSize));
  int units = 0;
  for (long message : {550251L, 550208L, 550325L}) {
    const char* name = QGSGetString(message);
    units = std::max(units, TextWidth(dev, name != nullptr ? name : "", valueStyle, valueSize));
  }
  infoAreaWidth = captions + units + TextWidth(dev, "23456.7", valueStyle, valueSize) + 32;
}

void QGSColorPalette::SetSubAreaPlacement(const CRect& prmRect) {
  QGS_TRACE("QGSColorPalette::SetSubAreaPlacement", HV_RET_NONE);
  const CRect& r = prmRect;
  // The strip sits right of the information area with 8-pixel margins. Its bottom leaves 32 pixels
  // for the slider, which is 16 tall and 8 above the frame's bottom.
  stripRect = CRect(r.Left() + static_cast<float>(infoAreaWidth) + 8, r.Top() + 8,
                    r.Right() - 8, r.Bottom() - 32);
  // The strip is kept at least one pixel wide, so cell and width computations never go negative.
  if (stripRect.Right() < stripRect.Left() + 1) stripRect.SetRight(stripRect.Left() + 1);
  sliderRect = CRect(stripRect.Left(), r.Bottom() - 24, stripRect.Right(), r.Bottom() - 8);
  infoRect = CRect(r.Left(), r.Top(), stripRect.Left(), r.Bottom());
  const int l = I(infoRect.Left()), t = I(infoRect.Top());
  const int rr = I(infoRect.Right()) - 1, b = I(infoRect.Bottom()) - 1;
  // `unitBox` takes the top-left quarter of the information area and `parameterBox` the
  // bottom-left one, each inset by 8 at the outer edges and by 2 at the midlines. The right half
  // carries the unit name and the value.
  unitBox = CRect(static_cast<float>(l + 8), static_cast<float>(t + 8),
                  static_cast<float>(l + (rr - l) / 2 - 2), static_cast<float>(t + (b - t) / 2 - 2));
  parameterBox = CRect(static_cast<float>(l + 8), static_cast<float>(t + (b - t) / 2 + 2),
                       static_cast<float>(l + (rr - l) / 2 - 2), static_cast<float>(b - 8));
}

void QGSColorPalette::Size(const CRect& prmNewFrame) {
  QGS_TRACE("QGSColorPalette::Size", HV_RET_NONE);
  SetSubAreaPlacement(prmNewFrame);
  // One cell per 8 pixels; a strip 161 wide gives 20. `steps` is capped by this value, and callers
  // recompute `steps` after sizing.
  cellsAvailable = (I(stripRect.Width()) + 1) / 8;
  CSubview::Size(prmNewFrame);
  // Null during the constructor's first layout, before the slider exists.
  if (slider != nullptr) slider->Size(sliderRect);
}

// Scales -1 and 1 use one cell per step, scale 0 a single cell, and scale 2 two per step (early
// then late). With `steps` = 0 they fall back to 1 or 2. Any other scale gives 0, which stops
// drawing.
int QGSColorPalette::CellCount() const {
  QGS_TRACE("QGSColorPalette::CellCount", HV_RET_INT);
  switch (colorScale) {
    case -1:
    case 1: HV_RETURN(steps != 0 ? steps : 1);
    case 0: HV_RETURN(1);
    case 2: HV_RETURN(steps != 0 ? 2 * steps : 2);
    default: HV_RETURN(0);
  }
}

// Maps a strip position to a signed colour index. In scale 2 with `steps` = 3, cells 0 to 5 give
// -3, -2, -1, 1, 2, 3. Scale 1 adds `steps` + 1 to the first group, giving 1 to 3. Scale -1 gives
// only -3 to -1.
int QGSColorPalette::CellIndex(int prmCell) const {
  QGS_TRACE("QGSColorPalette::CellIndex", HV_RET_INT);
  const int g = steps < 1 ? 1 : steps;
  const int offset = colorScale == 1 ? steps + 1 : 0;
  const int start = prmCell / g * g;
  HV_RETURN(prmCell - g + (start >= steps ? 1 : offset));
}

void QGSColorPalette::DrawColorPalette() {
  QGS_TRACE("QGSColorPalette::DrawColorPalette", HV_RET_NONE);
  cellCount = CellCount();
  if (cellCount == 0) {
    HV_DEFAULT_ASSERT();
    return;
  }
  xvt::Device* dev = GetXvtWindow();
  const int left = I(stripRect.Left()), top = I(stripRect.Top());
  const int right = I(stripRect.Right()), bottom = I(stripRect.Bottom());
  cellWidth = stripRect.Width() / static_cast<float>(cellCount);
  // Cells narrower than 8 pixels, or fewer cells than whole units in the duration, are drawn as
  // one flat band with a single border instead of a border per cell.
  const bool flat = cellWidth < 8 || cellCount < parameters[0] / UnitSeconds();
  for (int c = 0; c < cellCount; ++c) {
    const int x1 = left + static_cast<int>(static_cast<float>(c) * cellWidth);
    // The right edge never falls before the left, so each cell is at least one pixel wide.
    const int x2 = std::max(x1, left + static_cast<int>(static_cast<float>(c + 1) * cellWidth) - 1);
    const int32_t color = GetDurationColor_2(CellIndex(c), steps);
    if (flat) {
      QGSDrawBlock(dev, x1, top + 1, x2, bottom - 3, color, 0, 0);
    } else {
      QGSDrawBlock(dev, x1, top, x2, bottom - 2, color, 0, 0);
      Border(dev, x1, top, x2, bottom - 2, QGS_COLOR_BLACK, QGS_COLOR_WHITE, 2, 1);
    }
  }
  if (flat) Border(dev, left, top, right, bottom - 2, QGS_COLOR_BLACK, QGS_COLOR_WHITE, 2, 1);
  if (colorScale == 2 && steps > 0) {  // the boundary between early and late
    // The divider sits after the `steps` early cells, where negative indices give way to positive
    // ones.
    const int x = left + static_cast<int>(static_cast<float>(steps) * cellWidth);
    if (flat) {
      QGSDrawLine(dev, x - 1, top + 1, x - 1, bottom - 3, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
      QGSDrawLine(dev, x, top + 1, x, bottom - 3, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
    } else {
      QGSDrawBlock(dev, x - 1, top, x, bottom - 2, QGS_COLOR_GREY, 0, 0);
      Border(dev, x - 2, top, x + 1, bottom - 2, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2, 1);
    }
  }
}

void QGSColorPalette::DrawThumb() {
  QGS_TRACE("QGSColorPalette::DrawThumb", HV_RET_NONE);
  // Without a valid current value no box is drawn.
  if (currentValid == 0) return;
  cellCount = CellCount();
  if (cellCount == 0) return;
  cellWidth = stripRect.Width() / static_cast<float>(cellCount);
  const int i = GetColorIndex(currentValue);
  const int32_t fill = GetDurationColor_2(i, steps);
  const double inUnit = currentValue / static_cast<double>(UnitSeconds());
  char text[64];
  // Zero is printed without a sign, other values with one. For example, -129600 s over 86400 gives
  // "-1.50".
  std::snprintf(text, sizeof text, currentValue == 0 ? "%10.2lf" : "%+10.2lf", inUnit);
  const std::string shown = Trimmed(text);

  // The cell showing the index's colour: the first whose index reaches it.
  int cell = cellCount - 1;
  // The box sits on the first cell whose index reaches `i`, or on the last cell if none does.
  for (int c = 0; c < cellCount; ++c)
    if (CellIndex(c) >= i) {
      cell = c;
      break;
    }
  const int left = I(stripRect.Left()), right = I(stripRect.Right());
  int x1 = left + static_cast<int>(static_cast<float>(cell) * cellWidth);
  int x2 = std::max(x1, left + static_cast<int>(static_cast<float>(cell + 1) * cellWidth) - 1);
  xvt::Device* dev = GetXvtWindow();
  QGSSelectLanguageFont(0);
  const int width = TextWidth(dev, shown, valueStyle, valueSize);
  // A label wider than its cell widens the box by half the text width on each side, then shifts it
  // back into the strip. Cell 20..27 with text 30 wide gives 5..42. If `left` = 10, that shifts to
  // 10..47.
  if (width > x2 - x1 + 1) {
    x1 -= width / 2;
    x2 += width / 2;
    if (x1 < left) {
      x2 += left - x1;
      x1 = left;
    }
    if (x2 > right) {
      x1 = std::max(left, x1 - (x2 - right));
      x2 = right;
    }
  }
  const int top = I(stripRect.Top()), bottom = I(stripRect.Bottom()) - 1;
  QGSDrawBlock(dev, x1, top, x2, bottom, fill, 0, 0);
  // Dark outer colours get white text. With `steps` = 10 the limit is floor(3.0) = 3, so indices
  // beyond ±3 are written in white.
  const bool white = std::abs(i) > static_cast<int>(std::floor(steps / 4.0 + 0.5));
  Text(dev, x1, top, x2, bottom, shown, fill, white ? QGS_COLOR_WHITE : QGS_COLOR_BLACK,
       QGS_ALIGN_CENTER, 2, valueStyle, valueSize, 0);
  Border(dev, x1, top, x2, bottom, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2, 1);
}

void QGSColorPalette::DrawDuration(int32_t prmSeconds, int prmUnit) {
  QGS_TRACE("QGSColorPalette::DrawDuration", HV_RET_NONE);
  double value = 0;
  int shownUnit = prmUnit;
  // Unit 0 lets `hvdurunt` choose both the value and the unit. Otherwise the seconds are divided
  // by the unit's seconds, so 129600 s with 86400 prints "1.5" and the unit name.
  if (prmUnit == 0) hvdurunt(prmSeconds, &value, &shownUnit);
  else value = prmSeconds / static_cast<double>(std::max(hvuntsec(prmUnit), 1));
  char number[96];
  std::snprintf(number, sizeof number, "%10.1lf %s", value, UnitName(shownUnit));
  std::string text = Trimmed(number);
  // The early tolerance is stored positive, so mode 1 shows it with a leading minus.
  if (mode == 1) text = "- " + text;
  const int l = I(infoRect.Left()), t = I(infoRect.Top());
  const int r = I(infoRect.Right()) - 1, b = I(infoRect.Bottom()) - 1;
  QGSSelectLanguageFont(0);
  Text(GetXvtWindow(), l + (r - l) / 2 + 2, t + (b - t) / 2 + 2, r - 9, b - 9, text,
       QGS_COLOR_LIGHT_GREY, QGS_COLOR_BLACK, QGS_ALIGN_RIGHT, 4, valueStyle, valueSize, 2);
}

void QGSColorPalette::DrawDurationInfo(int32_t prmTextColor) {
  QGS_TRACE("QGSColorPalette::DrawDurationInfo", HV_RET_NONE);
  xvt::Device* dev = GetXvtWindow();
  const int l = I(infoRect.Left()), t = I(infoRect.Top());
  const int r = I(infoRect.Right()) - 1, b = I(infoRect.Bottom()) - 1;
  QGSSelectLanguageFont(0);
  // A double sunken frame around the whole information area. Each box's text is drawn before its
  // border, so the text background cannot cover the border.
  Border(dev, l + 4, t + 4, r - 4, b - 5, QGS_COLOR_BLACK, QGS_COLOR_WHITE, 5, 2);
  const int ux1 = I(unitBox.Left()), uy1 = I(unitBox.Top());
  const int ux2 = I(unitBox.Right()), uy2 = I(unitBox.Bottom());
  Text(dev, ux1, uy1, ux2, uy2, Message(kPrecisionCaption), QGS_COLOR_LIGHT_GREY, prmTextColor,
       QGS_ALIGN_LEFT, 4, captionStyle, captionSize, 2);
  Border(dev, ux1, uy1, ux2, uy2, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2, 1);
  Text(dev, r - (r - l) / 2 + 2, uy1, r - 10, uy2, UnitName(unit), QGS_COLOR_LIGHT_GREY,
       QGS_COLOR_BLACK, QGS_ALIGN_RIGHT, 0, valueStyle, valueSize, 2);
  const int px1 = I(parameterBox.Left()), py1 = I(parameterBox.Top());
  const int px2 = I(parameterBox.Right()), py2 = I(parameterBox.Bottom());
  Text(dev, px1, py1, px2, py2, ModeCaption(mode), QGS_COLOR_LIGHT_GREY, QGS_COLOR_BLACK,
       QGS_ALIGN_LEFT, 4, captionStyle, captionSize, 2);
  Border(dev, px1, py1, px2, py2, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2, 1);
  DrawDuration(parameters[mode], unit);
}

void QGSColorPalette::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSColorPalette::Draw", HV_RET_NONE);
  // Nothing is painted unless the size is the expected one.
  if (!ProperSize()) return;
  xvt::Device* dev = GetXvtWindow();
  const CRect& f = GetFrame();
  // The whole background is filled only for a full-client update; partial updates paint over what
  // is there.
  if (prmUpdate == GetClientRect()) Fill(dev, f, QGS_COLOR_LIGHT_GREY);
  Border(dev, I(f.Left()), I(f.Top()), I(f.Right()) - 1, I(f.Bottom()) - 1, QGS_COLOR_WHITE,
         QGS_COLOR_BLACK, 2, 1);
  // The strip is drawn before the thumb box, which covers a cell. The slider is drawn before the
  // information area because in mode 0 the slider's `Draw` sets the thumb colour that the caption
  // colour is read from.
  DrawColorPalette();
  DrawThumb();
  slider->Draw(slider->GetFrame());
  DrawDurationInfo(slider->GetThumbColor() == kRed ? kRed : QGS_COLOR_BLACK);
}

void QGSColorPalette::Update() {
  QGS_TRACE("QGSColorPalette::Update", HV_RET_NONE);
  // Like `Draw`, but without the background, frame and slider, and only while the view is shown.
  if (!IsShown() || !ProperSize()) return;
  DrawColorPalette();
  DrawThumb();
  DrawDurationInfo(slider->GetThumbColor() == kRed ? kRed : QGS_COLOR_BLACK);
}

void QGSColorPalette::UpdateThumbColor() {
  QGS_TRACE("QGSColorPalette::UpdateThumbColor", HV_RET_NONE);
  // The live slider value is tested, not the stored parameter, so the colour follows a drag.
  const int32_t value = static_cast<int32_t>(slider->GetValue());
  switch (mode) {
    case 0:
      slider->UpdateThumbColor(NeededCells(value) > cellsAvailable ? kRed
                                                                  : QGS_COLOR_DEFAULT_GREY);
      break;
    case 1:
    case 2:
      // A tolerance that reaches the outermost index leaves no graded colours on that side, so the
      // thumb turns red.
      slider->UpdateThumbColor(GetColorIndex(value) >= steps ? kRed : QGS_COLOR_DEFAULT_GREY);
      break;
    // The max keeps whatever colour `MouseUp` set, including yellow.
    case 3: break;
    default: HV_DEFAULT_ASSERT(); break;
  }
}

void QGSColorPalette::MouseDown(const CPoint& prmWhere, int, bool, bool) {
  QGS_TRACE("QGSColorPalette::MouseDown", HV_RET_NONE);
  // The point is shifted by the frame's origin into the coordinates the boxes were laid out in.
  const CPoint p = prmWhere + GetFrame().TopLeft();
  pressedArea = unitBox.Contains(p) ? 1 : parameterBox.Contains(p) ? 2 : 0;
  // Records which box was pressed and draws it with inverted shading; `MouseUp` acts only if the
  // release is in the same box.
  if (pressedArea == 0 || !ProperSize()) return;
  const CRect& box = pressedArea == 1 ? unitBox : parameterBox;
  Border(GetXvtWindow(), I(box.Left()), I(box.Top()), I(box.Right()), I(box.Bottom()),
         QGS_COLOR_BLACK, QGS_COLOR_WHITE, 2, 1);
}

void QGSColorPalette::SetSliderRange(double prmMinimum, double prmMaximum, double prmValue) {
  QGS_TRACE("QGSColorPalette::SetSliderRange", HV_RET_NONE);
  // A parameter left outside the range by later edits of the others shows
  // at the nearer end.
  slider->SetStep(UnitSeconds());
  slider->SetRange(prmMinimum, prmMaximum, std::clamp(prmValue, prmMinimum, prmMaximum));
}

void QGSColorPalette::MouseUp(const CPoint& prmWhere, int, bool, bool) {
  QGS_TRACE("QGSColorPalette::MouseUp", HV_RET_NONE);
  const CPoint p = prmWhere + GetFrame().TopLeft();
  const int pressed = pressedArea;
  pressedArea = 0;
  if (pressed == 1 && unitBox.Contains(p)) {
    // Cycles hour, day, week, hour; any other unit goes to hour. Changing the unit changes `steps`
    // and so every colour, hence `SendLegendChanged`.
    unit = unit == HV_UNIT_HOUR ? HV_UNIT_DAY : unit == HV_UNIT_DAY ? HV_UNIT_WEEK : HV_UNIT_HOUR;
    slider->SetStep(UnitSeconds());
    steps = std::min(cellsAvailable, parameters[0] / UnitSeconds());
    const bool red = NeededCells(parameters[0]) > cellsAvailable;
    slider->SetThumbColor(red ? kRed : QGS_COLOR_DEFAULT_GREY);
    if (ProperSize()) {
      DrawColorPalette();
      DrawThumb();
      DrawDurationInfo(red ? kRed : QGS_COLOR_BLACK);
      slider->Draw(slider->GetFrame());
    }
    SendLegendChanged();
    return;
  }
  if (pressed == 2 && parameterBox.Contains(p)) {
    // Cycles the mode 0 to 3 and moves the slider onto that mode's parameter. Colours are
    // unchanged, so the enclosure is not notified.
    mode = (mode + 1) % 4;
    int32_t color = QGS_COLOR_DEFAULT_GREY;
    switch (mode) {
      case 1:
      case 2:
        SetSliderRange(0, parameters[3], parameters[mode]);
        if (GetColorIndex(parameters[mode]) >= steps) color = kRed;
        break;
      case 3: {
        // Max never goes below any of the other three, Zero - included.
        const double lowest = std::max({parameters[0], parameters[1], parameters[2]});
        // The range starts at the largest other parameter and ends at a year, or at that parameter
        // if it is larger.
        SetSliderRange(lowest, std::max<double>(kYearSeconds, lowest), parameters[3]);
        // A max below another parameter is flagged yellow.
        if (parameters[3] < parameters[0] || parameters[3] < parameters[1] ||
            parameters[3] < parameters[2])
          color = QGS_COLOR_YELLOW;
        break;
      }
      default:
        SetSliderRange(0, parameters[3], parameters[0]);
        if (steps > cellsAvailable) color = kRed;
        break;
    }
    slider->SetThumbColor(color);
    if (ProperSize()) {
      DrawColorPalette();
      DrawThumb();
      DrawDurationInfo(color == kRed ? kRed : QGS_COLOR_BLACK);
      slider->Draw(slider->GetFrame());
    }
    return;
  }
  // A press released outside its box redraws everything, which paints the pressed box raised
  // again.
  if (pressed != 0 && ProperSize()) Draw(GetClientRect());  // lift the pressed box again
}
