// Drawing primitives and their drawing state.
#include "qggntdrw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "hvlib.h"
#include "qgdtasvc.h"

namespace {

// Shared by every window for the life of the program: the print redirection
// and the draw mode of the next primitive.
xvt::Device* drawWindow = nullptr;
float xScale = 1.0f;
float yScale = 1.0f;
int drawMode = xvt::M_COPY;

// A contract check whose text is given whole (the tested expression is not
// always valid C++ as written, such as a window compared with 0).
void check(bool prmOk, const char* prmTextP, const char* prmFileP, int prmLine) {
  if (prmOk) return;
  hvsetloc(prmFileP, prmLine, 1);
  hvfatalhook("%s", prmTextP);
  hvsetloc(nullptr, 0, 0);
}
#define QGS_REQUIRE(cond, text) check((cond), "precondition=> " text, __FILE__, __LINE__)

int clampToInt(double prmValue) {
  if (!(prmValue == prmValue)) return 0;
  if (prmValue >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (prmValue <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(prmValue);  // truncates toward zero
}

int scaleX(int prmX) { return clampToInt(static_cast<float>(prmX) * xScale); }
int scaleY(int prmY) { return clampToInt(static_cast<float>(prmY) * yScale); }

// The window a primitive draws into. While the drawing goes to another
// window (printing), the clip of the window it was meant for goes along,
// scaled like the figures, so that each pane stays inside its own part of
// the page as it stays inside its frame on the screen, and nothing drawn
// beyond the window's edge (which the screen cuts off) reaches the paper.
xvt::Device* target(xvt::Device* prmWindow) {
  if (drawWindow == nullptr) return prmWindow;
  if (prmWindow != nullptr && prmWindow != drawWindow) {
    const xvt::Rct c = prmWindow->clip().intersected(prmWindow->clientRect());
    drawWindow->setClip({scaleX(c.left), scaleY(c.top), scaleX(c.right), scaleY(c.bottom)});
  }
  return drawWindow;
}

xvt::Color colorOf(int32_t prmColor) { return static_cast<xvt::Color>(prmColor); }

xvt::FontDesc languageFont(int prmStyle, int prmSize) {
  xvt::FontDesc font;
  const char* family = QGSGetLanguageFont();
  if (family != nullptr && family[0] != '\0') font.family = family;
  font.style = prmStyle;
  font.size = std::max(1, prmSize);
  return font;
}

int signOf(int prmA, int prmB) { return prmB > prmA ? 1 : (prmB < prmA ? -1 : 0); }

// Fills the rectangle with both corners included in a draw mode.
void fillBlock(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
               int32_t prmColor, int32_t prmHatchColor, int prmHatch, int prmMode) {
  xvt::Pen pen;
  pen.width = 1;
  pen.pattern = 0;
  pen.style = xvt::LS_SOLID;
  pen.color = colorOf(prmColor);
  xvt::Brush brush;
  brush.pattern = xvt::PAT_PLAIN;
  brush.color = colorOf(prmColor);
  if (prmHatch) {
    // The hatch lies over the fill colour.
    xvt::DrawTools tools = prmWindow->tools();
    tools.fore = colorOf(prmColor);
    tools.back = colorOf(prmColor);
    tools.mode = prmMode;
    prmWindow->setTools(tools);
    brush.pattern = xvt::PAT_HATCH;
    brush.color = colorOf(prmHatchColor);
  }
  prmWindow->setPen(pen);
  prmWindow->setBrush(brush);
  prmWindow->setDrawMode(prmMode);
  const int64_t right = static_cast<int64_t>(prmX2) + 1, bottom = static_cast<int64_t>(prmY2) + 1;
  prmWindow->drawRect(xvt::Rct{prmX1, prmY1, clampToInt(static_cast<double>(right)),
                               clampToInt(static_cast<double>(bottom))});
  prmWindow->setDrawMode(xvt::M_COPY);
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing state
// ---------------------------------------------------------------------------

void QGSSetDrawWindow(xvt::Device* prmWindow) { drawWindow = prmWindow; }
xvt::Device* QGSGetDrawWindow() { return drawWindow; }

void QGSSetDrawScale(float prmXScale, float prmYScale) {
  xScale = prmXScale;
  yScale = prmYScale;
}

void QGSSetDrawMode(int prmMode) { drawMode = prmMode; }
int QGSGetDrawMode() { return drawMode; }

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

bool QGSClipLine(int* prmX1P, int* prmY1P, int* prmX2P, int* prmY2P, int prmLimit) {
  const double lo = -static_cast<double>(prmLimit), hi = prmLimit;
  const double x1 = *prmX1P, y1 = *prmY1P, x2 = *prmX2P, y2 = *prmY2P;
  const double dx = x2 - x1, dy = y2 - y1;
  // The part of the line inside the square is t0..t1 of the way from the
  // first end to the second.
  double t0 = 0.0, t1 = 1.0;
  auto edge = [&](double prmP, double prmQ) {
    if (prmP == 0.0) return prmQ >= 0.0;  // parallel to this edge: inside or not at all
    const double t = prmQ / prmP;
    if (prmP < 0.0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
    return true;
  };
  if (!edge(-dx, x1 - lo) || !edge(dx, hi - x1) || !edge(-dy, y1 - lo) || !edge(dy, hi - y1))
    return false;
  if (t0 > 0.0) {
    *prmX1P = static_cast<int>(std::lround(x1 + t0 * dx));
    *prmY1P = static_cast<int>(std::lround(y1 + t0 * dy));
  }
  if (t1 < 1.0) {
    *prmX2P = static_cast<int>(std::lround(x1 + t1 * dx));
    *prmY2P = static_cast<int>(std::lround(y1 + t1 * dy));
  }
  return true;
}

void QGSDrawLine(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                 int32_t prmColor, int prmStyle, int prmWidth, int prmArrowBegin, int prmArrowEnd) {
  xvt::Device* win = target(prmWindow);
  const int mode = drawMode;
  drawMode = xvt::M_COPY;
  if (win == nullptr) return;  // nowhere to draw

  int x1 = scaleX(prmX1), y1 = scaleY(prmY1), x2 = scaleX(prmX2), y2 = scaleY(prmY2);
  // Far ends are cut off along the line, so the part drawn keeps the line's
  // slope; a line wholly beyond the limits shows nowhere.
  if (!QGSClipLine(&x1, &y1, &x2, &y2)) return;

  xvt::Pen pen;
  pen.width = prmWidth;
  pen.pattern = 0;
  pen.style = prmStyle == QGS_LINE_SOLID ? xvt::LS_SOLID
                                         : (prmStyle == QGS_LINE_DASHED ? xvt::LS_DASHED : xvt::LS_DOTTED);
  pen.color = colorOf(prmColor);
  xvt::Brush brush;
  brush.color = colorOf(prmColor);
  win->setPen(pen);
  win->setBrush(brush);
  win->setDrawMode(mode);

  // One pixel further, so that the end point itself is drawn.
  win->moveTo({x1, y1});
  xvt::Pnt end{x1 + 1, y1};
  if (x1 != x2 || y1 != y2) end = {x2 + signOf(x1, x2), y2 + signOf(y1, y2)};
  win->lineTo(end, prmArrowBegin != 0, prmArrowEnd != 0);
  win->setDrawMode(xvt::M_COPY);
}

// ---------------------------------------------------------------------------
// Blocks and borders
// ---------------------------------------------------------------------------

void lclDrawBlock(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                  int32_t prmColor, int32_t prmHatchColor, int prmHatch) {
  QGS_REQUIRE(prmWindow != nullptr, "prmWindow > 0");
  QGS_REQUIRE(prmY1 >= 0, "prmY1 >= 0");
  QGS_REQUIRE(prmX2 >= prmX1, "prmX2 >= prmX1");
  QGS_REQUIRE(prmY2 >= prmY1, "prmY2 >= prmY1");
  const int mode = drawMode;
  drawMode = xvt::M_COPY;
  if (prmWindow == nullptr) return;
  fillBlock(prmWindow, prmX1, prmY1, prmX2, prmY2, prmColor, prmHatchColor, prmHatch, mode);
}

void QGSDrawBlock(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                  int32_t prmColor, int32_t prmHatchColor, int prmHatch) {
  QGS_REQUIRE(prmWindow != nullptr, "prmWindow > 0");
  QGS_REQUIRE(prmY1 >= 0, "prmY1 >= 0");
  QGS_REQUIRE(prmX2 >= prmX1, "prmX2 >= prmX1");
  QGS_REQUIRE(prmY2 >= prmY1, "prmY2 >= prmY1");
  xvt::Device* win = target(prmWindow);
  const int mode = drawMode;
  drawMode = xvt::M_COPY;
  if (win == nullptr) return;
  fillBlock(win, scaleX(prmX1), scaleY(prmY1), scaleX(prmX2), scaleY(prmY2), prmColor,
            prmHatchColor, prmHatch, mode);
}

void QGSDrawBlocks(xvt::Device* prmWindow, const QGSBlockFill* prmFills, size_t prmCount) {
  QGS_REQUIRE(prmWindow != nullptr, "prmWindow > 0");
  xvt::Device* win = target(prmWindow);
  const int mode = drawMode;
  drawMode = xvt::M_COPY;
  if (win == nullptr || prmCount == 0) return;
  std::vector<xvt::Device::Fill> fills;
  fills.reserve(prmCount);
  for (size_t i = 0; i < prmCount; ++i) {
    const QGSBlockFill& f = prmFills[i];
    const int64_t right = static_cast<int64_t>(scaleX(f.x2)) + 1;
    const int64_t bottom = static_cast<int64_t>(scaleY(f.y2)) + 1;
    fills.push_back({xvt::Rct{scaleX(f.x1), scaleY(f.y1), clampToInt(static_cast<double>(right)),
                              clampToInt(static_cast<double>(bottom))},
                     colorOf(f.color)});
  }
  win->setDrawMode(mode);
  win->fillRects(fills.data(), fills.size());
  win->setDrawMode(xvt::M_COPY);
}

void QGSDrawBorder(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                   int32_t prmColor1, int32_t prmColor2, int prmType, int prmMode, int prmWidth) {
  QGS_REQUIRE(prmWindow != nullptr, "prmWindow > 0");
  QGS_REQUIRE(prmX1 >= 0, "prmX1 >= 0");
  QGS_REQUIRE(prmY1 >= 0, "prmY1 >= 0");
  QGS_REQUIRE(prmX2 >= prmX1, "prmX2 >= prmX1");
  QGS_REQUIRE(prmY2 >= prmY1, "prmY2 >= prmY1");
  QGS_REQUIRE(prmType > 0, "prmType > 0");
  QGS_REQUIRE(prmMode >= 0, "prmMode >= 0");
  QGS_REQUIRE(prmWidth > 0, "prmWidth > 0");
  xvt::Device* win = target(prmWindow);
  const int mode = drawMode;
  drawMode = xvt::M_COPY;
  if (win == nullptr) return;

  const int x1 = scaleX(prmX1), y1 = scaleY(prmY1), x2 = scaleX(prmX2), y2 = scaleY(prmY2);
  xvt::Pen pen;
  pen.width = 1;
  pen.pattern = 2;
  pen.style = prmType == 4 ? xvt::LS_DOTTED : xvt::LS_SOLID;
  win->setDrawMode(mode);
  for (int i = 0; i < prmWidth; ++i) {
    int32_t topLeft, bottomRight;
    switch (prmType) {
      case 1:
      case 2:
      case 4:
        topLeft = prmColor1;
        bottomRight = prmColor2;
        break;
      case 3: topLeft = bottomRight = i % 2 == 0 ? prmColor1 : prmColor2; break;
      case 5:
        topLeft = i % 2 == 0 ? prmColor1 : prmColor2;
        bottomRight = i % 2 == 0 ? prmColor2 : prmColor1;
        break;
      default:
        // An unknown type has no colours: the ring is left out.
        HV_DEFAULT_ASSERT();
        continue;
    }
    // Each side leaves out its last pixel, which the next side draws, so
    // every pixel of a ring is drawn once.
    const int left = x1 + i, top = y1 + i, right = x2 - i, bottom = y2 - i;
    auto side = [&](int prmSide, int32_t prmColor, xvt::Pnt prmFrom, xvt::Pnt prmTo) {
      if ((prmMode & prmSide) == 0) return;
      pen.color = colorOf(prmColor);
      win->setPen(pen);
      win->moveTo(prmFrom);
      win->lineTo(prmTo);
    };
    side(QGS_SIDE_BOTTOM, bottomRight, {left, bottom}, {right, bottom});
    side(QGS_SIDE_RIGHT, bottomRight, {right, bottom}, {right, top});
    side(QGS_SIDE_TOP, topLeft, {right, top}, {left, top});
    side(QGS_SIDE_LEFT, topLeft, {left, top}, {left, bottom});
  }
  win->setDrawMode(xvt::M_COPY);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

namespace {

// Metrics of a font on a device and the width of a text in it.
struct TextSize {
  int width = 0;
  xvt::FontMetrics metrics;
};

TextSize measure(xvt::Device* prmDevice, const xvt::FontDesc& prmFont, std::string_view prmText) {
  const xvt::FontDesc saved = prmDevice->font();
  prmDevice->setFont(prmFont);
  TextSize size;
  size.metrics = prmDevice->metrics();
  size.width = prmDevice->textWidth(prmText);
  prmDevice->setFont(saved);
  return size;
}

// Width of a text on the window it is meant for: the screen's metrics when
// that is the print window itself.
int shownWidth(xvt::Device* prmWindow, const xvt::FontDesc& prmFont, std::string_view prmText) {
  if (prmWindow == nullptr || prmWindow == drawWindow) return xvt::textWidth(prmFont, prmText);
  return measure(prmWindow, prmFont, prmText).width;
}

// Shrinks a printed font until the text is at most prmRoom pixels wide on
// the print window (the metrics of two sizes are not quite in proportion).
void shrinkTo(xvt::FontDesc* prmFontP, std::string_view prmText, double prmRoom) {
  if (!(prmRoom > 0)) return;
  for (int i = 0; i < 8; ++i) {
    const int width = measure(drawWindow, *prmFontP, prmText).width;
    if (width <= prmRoom) return;
    prmFontP->screenScale *= std::min(prmRoom / width, 0.99);
  }
}

// The font a text is printed in: the screen's font grown with the page.
// Its glyphs grow by the smaller of the page's two factors, so that the
// text keeps to its cell across and down, and it takes no more of the
// page's width than the screen's text takes of the window's: a text the
// screen shows in a cell fits that cell on paper, whatever the rounding of
// the two devices' metrics. prmShownP: the width the text has on screen.
xvt::FontDesc printFont(xvt::Device* prmWindow, int prmStyle, int prmSize, std::string_view prmText,
                        int* prmShownP) {
  xvt::FontDesc font = languageFont(prmStyle, prmSize);
  const int shown = shownWidth(prmWindow, font, prmText);
  if (prmShownP != nullptr) *prmShownP = shown;
  const double grow = std::min(xScale, yScale);
  font.screenScale = grow > 0 && std::isfinite(grow) ? grow : 1.0;
  shrinkTo(&font, prmText, shown * static_cast<double>(xScale));
  return font;
}

// Window units of a length measured on the page.
int unscaledLength(int prmLength, float prmScale) {
  if (!(prmScale > 0)) return prmLength;
  return clampToInt(std::ceil(prmLength / static_cast<double>(prmScale)));
}

// The longest start of a text, in whole characters, no wider than
// prmRoom on a device in a font.
std::string_view fittingStart(xvt::Device* prmDevice, const xvt::FontDesc& prmFont,
                              std::string_view prmText, int prmRoom) {
  std::vector<size_t> ends;  // where each character ends
  for (size_t i = 1; i <= prmText.size(); ++i)
    if (i == prmText.size() || (static_cast<unsigned char>(prmText[i]) & 0xC0) != 0x80)
      ends.push_back(i);
  size_t low = 0, high = ends.size();  // low characters fit; more than high do not
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (measure(prmDevice, prmFont, prmText.substr(0, ends[mid - 1])).width <= prmRoom) low = mid;
    else high = mid - 1;
  }
  return prmText.substr(0, low == 0 ? 0 : ends[low - 1]);
}

}  // namespace

void QGSGetTextSize(xvt::Device* prmWindow, const char* prmTextP, int* prmTextWidthP,
                    int* prmLeadingP, int* prmAscentP, int* prmDescentP, int prmFontStyle,
                    int prmFontSize) {
  QGS_REQUIRE(prmWindow != nullptr, "prmWindow > 0");
  QGS_REQUIRE(prmTextP != nullptr, "prmTextP != 0");
  QGS_REQUIRE(prmTextWidthP != nullptr, "prmTextWidthP != 0");
  QGS_REQUIRE(prmLeadingP != nullptr, "prmLeadingP != 0");
  QGS_REQUIRE(prmAscentP != nullptr, "prmAscentP != 0");
  QGS_REQUIRE(prmDescentP != nullptr, "prmDescentP != 0");
  QGS_REQUIRE(prmFontSize > 0, "prmFontSize > 0");
  if (prmWindow == nullptr) return;
  const std::string_view text = prmTextP != nullptr ? prmTextP : "";

  TextSize size;
  if (drawWindow != nullptr) {
    // Printing: the text as the page shows it, in window units.
    size = measure(drawWindow, printFont(prmWindow, prmFontStyle, prmFontSize, text, nullptr), text);
    size.width = unscaledLength(size.width, xScale);
    size.metrics.leading = unscaledLength(size.metrics.leading, yScale);
    size.metrics.ascent = unscaledLength(size.metrics.ascent, yScale);
    size.metrics.descent = unscaledLength(size.metrics.descent, yScale);
  } else {
    size = measure(prmWindow, languageFont(prmFontStyle, prmFontSize), text);
  }
  if (prmTextWidthP != nullptr) *prmTextWidthP = size.width;
  if (prmLeadingP != nullptr) *prmLeadingP = size.metrics.leading;
  if (prmAscentP != nullptr) *prmAscentP = size.metrics.ascent;
  if (prmDescentP != nullptr) *prmDescentP = size.metrics.descent;
}

void QGSDrawText(xvt::Device* prmWin, int prmLeft, int prmTop, int prmRight, int prmBottom,
                 const char* prmTextP, int32_t prmColorBg, int32_t prmColorFg, int prmAlignment,
                 int prmMargin, int prmFontStyle, int prmFontSize, int prmInBox) {
  QGS_REQUIRE(prmWin != nullptr, "prmWin > 0");
  QGS_REQUIRE(prmTop >= 0, "prmTop >= 0");
  QGS_REQUIRE(prmRight >= prmLeft, "prmRight >= prmLeft");
  QGS_REQUIRE(prmBottom >= prmTop, "prmBottom >= prmTop");
  QGS_REQUIRE(prmTextP != nullptr, "prmTextP != 0");
  QGS_REQUIRE(prmAlignment >= 0, "prmAlignment >= 0");
  QGS_REQUIRE(prmMargin >= 0, "prmMargin >= 0");
  QGS_REQUIRE(prmFontSize > 0, "prmFontSize > 0");
  QGS_REQUIRE(prmInBox >= 0, "prmInBox >= 0");
  xvt::Device* win = target(prmWin);
  const int mode = drawMode;
  drawMode = xvt::M_COPY;
  if (win == nullptr || prmTextP == nullptr) return;  // nowhere to draw, nothing to draw

  const int left = scaleX(prmLeft), top = scaleY(prmTop), right = scaleX(prmRight),
            bottom = scaleY(prmBottom), margin = scaleX(prmMargin);
  const int innerWidth = right - left + 1;

  std::string_view text = prmTextP;
  xvt::FontDesc font;
  TextSize size;
  if (drawWindow != nullptr) {
    // Printing: in the page's cell, the screen's text grown with the page.
    // A text the screen shows is printed whole; one too wide for its cell
    // even on the screen is cut after the last character that fits.
    int shown = 0;
    font = printFont(prmWin, prmFontStyle, prmFontSize, text, &shown);
    size = measure(win, font, text);
    if (size.width > innerWidth && shown <= prmRight - prmLeft + 1) {
      shrinkTo(&font, text, innerWidth);
      size = measure(win, font, text);
    }
    if (size.width > innerWidth) {
      text = fittingStart(win, font, text, innerWidth);
      size = measure(win, font, text);
    }
    if (text.empty()) return;
  } else {
    font = languageFont(prmFontStyle, prmFontSize);
    size = measure(win, font, text);
    if (size.width > innerWidth) return;  // a wider text is left out, never cut
  }
  const int width = size.width, ascent = size.metrics.ascent, descent = size.metrics.descent;
  const int height = size.metrics.leading + ascent + descent;

  const xvt::DrawTools savedTools = win->tools();
  const xvt::FontDesc savedFont = win->font();
  xvt::DrawTools tools = savedTools;
  tools.fore = colorOf(prmColorFg);
  tools.back = colorOf(prmColorBg);
  tools.mode = mode;
  tools.opaqueText = false;
  win->setTools(tools);
  win->setFont(font);

  int x;
  if (prmAlignment == QGS_ALIGN_CENTER) x = left + (innerWidth - width) / 2 + margin / 2;
  else if (prmAlignment == QGS_ALIGN_RIGHT) x = right - margin - width;
  else x = left + margin;
  const int y =
      bottom - descent - static_cast<int>(std::ceil((bottom - top + 1 - height) / 2.0)) + 1;

  switch (prmInBox) {
    case 0: break;
    case 1:
      fillBlock(win, x, std::max(top, y - ascent), x + width, std::min(bottom, y + descent),
                prmColorBg, 0, 0, mode);
      break;
    case 3: fillBlock(win, x, top, x + width, bottom, prmColorBg, 0, 0, mode); break;
    default: fillBlock(win, left, top, right, bottom, prmColorBg, 0, 0, mode); break;
  }
  // The fill reset the window's drawing state: the text's own again.
  win->setTools(tools);
  win->drawText(x, y, text);

  win->setTools(savedTools);
  win->setFont(savedFont);
}

void QGSDrawVText(xvt::Device* prmWin, int prmLeft, int prmTop, int prmWidth,
                  const char* prmTextP, int32_t prmColorBg, int32_t prmColorFg,
                  int prmAlignment, int prmMargin, int prmFontStyle, int prmFontSize,
                  int prmInBox) {
  QGS_REQUIRE(prmWin != nullptr, "prmWin > 0");
  QGS_REQUIRE(prmLeft >= 0, "prmLeft >= 0");
  QGS_REQUIRE(prmTop >= 0, "prmTop >= 0");
  QGS_REQUIRE(prmWidth >= 0, "prmWidth >= 0");
  QGS_REQUIRE(prmTextP != nullptr, "prmTextP != 0");
  QGS_REQUIRE(prmAlignment >= 0, "prmAlignment >= 0");
  QGS_REQUIRE(prmMargin >= 0, "prmMargin >= 0");
  QGS_REQUIRE(prmFontSize > 0, "prmFontSize > 0");
  QGS_REQUIRE(prmInBox >= 0, "prmInBox >= 0");
  if (prmWin == nullptr || prmTextP == nullptr) return;

  int top = prmTop;
  for (const char* p = prmTextP; *p != '\0';) {
    // One character: a lead byte and its continuation bytes, never past the
    // end of the text.
    char character[8];
    size_t n = 0;
    character[n++] = *p++;
    while (n < sizeof character - 1 && (static_cast<unsigned char>(*p) & 0xC0) == 0x80)
      character[n++] = *p++;
    character[n] = '\0';

    int width = 0, leading = 0, ascent = 0, descent = 0;
    QGSGetTextSize(prmWin, character, &width, &leading, &ascent, &descent, prmFontStyle,
                   prmFontSize);
    const int height = leading + ascent + descent;
    QGSDrawText(prmWin, prmLeft, top, prmLeft + prmWidth - 1, top + height, character, prmColorBg,
                prmColorFg, prmAlignment, prmMargin, prmFontStyle, prmFontSize, prmInBox);
    top += height;
  }
}

// ---------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------

void QGSDrawGrid(xvt::Device* prmWindow, const CRect& prmArea, int32_t prmColor,
                 double prmXOffset, double prmXStep, double prmYOffset, double prmYStep,
                 int prmStyle) {
  QGS_REQUIRE(prmWindow != nullptr, "prmWindow > 0");
  QGS_REQUIRE(prmArea.Left() >= 0 && prmArea.Right() > prmArea.Left(),
              "prmArea.Left() >= 0 && prmArea.Right() > prmArea.Left()");
  QGS_REQUIRE(prmArea.Top() >= 0 && prmArea.Bottom() > prmArea.Top(),
              "prmArea.Top() >= 0 && prmArea.Bottom() > prmArea.Top()");
  QGS_REQUIRE(prmXOffset >= 0, "prmXOffset >= 0");
  QGS_REQUIRE(prmXStep >= 0, "prmXStep >= 0");
  QGS_REQUIRE(prmYOffset >= 0, "prmYOffset >= 0");
  QGS_REQUIRE(prmYStep >= 0, "prmYStep >= 0");
  QGS_REQUIRE(prmStyle >= 0, "prmStyle >= 0");
  drawMode = xvt::M_COPY;
  if (prmWindow == nullptr) return;

  const double left = prmArea.Left(), top = prmArea.Top(), right = prmArea.Right(),
               bottom = prmArea.Bottom();
  // Lines fall on whole pixels: a step under a pixel draws each pixel once.
  auto advance = [](double prmAt, double prmStep) {
    double next = prmAt + prmStep;
    if (std::trunc(next) == std::trunc(prmAt)) next = std::trunc(prmAt) + 1;
    return next;
  };
  // A step of 0 (or below) draws no lines in its direction.
  if (prmXStep > 0) {
    for (double x = left + prmXOffset; x < right;) {
      QGSDrawLine(prmWindow, clampToInt(x), clampToInt(top), clampToInt(x), clampToInt(bottom),
                  prmColor, prmStyle, 1, 0, 0);
      const double next = advance(x, prmXStep);
      if (!(next > x)) break;
      x = next;
    }
  }
  if (prmYStep > 0) {
    for (double y = top + prmYOffset; y < bottom;) {
      QGSDrawLine(prmWindow, clampToInt(left), clampToInt(y), clampToInt(right), clampToInt(y),
                  prmColor, prmStyle, 1, 0, 0);
      const double next = advance(y, prmYStep);
      if (!(next > y)) break;
      y = next;
    }
  }
}
