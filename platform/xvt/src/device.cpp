// Drawing state of a device, arrowheads, fixed font metrics.
#include <algorithm>
#include <cmath>

#include "xvt/xvt.h"

namespace xvt {

// An empty overlap comes back as a zero-size rectangle at its left and top: {0,0,5,5} with
// {10,10,20,20} gives {10,10,10,10}.
Rct Rct::intersected(const Rct& o) const {
  Rct r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
        std::min(bottom, o.bottom)};
  if (r.empty()) return {r.left, r.top, r.left, r.top};
  return r;
}

Device::~Device() = default;

// The pen position moves to p even when the back end drew nothing.
void Device::lineTo(Pnt p, bool arrowBegin, bool arrowEnd) {
  doLine(pos_, p, arrowBegin, arrowEnd);
  pos_ = p;
}

void Device::drawRect(const Rct& r) {
  if (r.empty()) return;
  doRect(r);
}

void Device::drawText(int x, int y, std::string_view utf8) {
  if (utf8.empty()) return;
  doText(x, y, utf8);
}

// The last fill's colour becomes the pen and brush colour whatever the back end did; zero fills
// leave the tools as they were.
void Device::fillRects(const Fill* fills, size_t count) {
  if (count == 0) return;
  doFillRects(fills, count);
  tools_.pen.color = tools_.brush.color = fills[count - 1].color;
}

// Each non-empty fill gets a fresh default pen and brush in its colour, so pen width, pattern and
// style are reset as well.
void Device::doFillRects(const Fill* fills, size_t count) {
  Pen pen;
  Brush brush;
  for (size_t i = 0; i < count; ++i) {
    if (fills[i].rect.empty()) continue;
    pen.color = brush.color = fills[i].color;
    tools_.pen = pen;
    tools_.brush = brush;
    doRect(fills[i].rect);
  }
}

bool Device::moveArea(const Rct&, int, int) { return false; }

FontMetrics Device::metrics() const { return fontMetrics(font_); }
int Device::textWidth(std::string_view utf8) const { return xvt::textWidth(font_, utf8); }

void Device::setClip(const Rct& r) {
  clip_ = r;
  hasClip_ = true;
  clipChanged();
}

void Device::clearClip() {
  hasClip_ = false;
  clipChanged();
}

void Device::invalidate(const Rct&) {}
void Device::updateNow() {}

// Tip first, then the two base corners, 8 pixels back along the line and 4 to each side. From
// (0,0) to (10,0) this gives (10,0), (2,4) and (2,-4). A zero-length line collapses all three
// corners onto the tip.
void arrowHead(Pnt from, Pnt tip, Pnt out[3]) {
  const double dx = tip.x - from.x, dy = tip.y - from.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  out[0] = tip;
  if (len == 0) {
    out[1] = out[2] = tip;
    return;
  }
  const double ux = dx / len, uy = dy / len;  // along the line
  const double bx = tip.x - 8 * ux, by = tip.y - 8 * uy;
  out[1] = {static_cast<int>(std::lround(bx - 4 * uy)), static_cast<int>(std::lround(by + 4 * ux))};
  out[2] = {static_cast<int>(std::lround(bx + 4 * uy)), static_cast<int>(std::lround(by - 4 * ux))};
}

namespace {
bool g_fixedMetrics = false;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx).
size_t codePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

void setFixedFontMetrics(bool on) { g_fixedMetrics = on; }
bool fixedFontMetrics() { return g_fixedMetrics; }

// Size 10 gives ascent 12 and descent 3; with screen scale 1.5 these become 18 and 4, each product
// rounded down.
FontMetrics fixedMetricsOf(const FontDesc& f) {
  const FontMetrics m{0, f.size * 6 / 5, f.size * 3 / 10};
  if (!(f.screenScale > 0)) return m;
  return FontMetrics{0, static_cast<int>(m.ascent * f.screenScale),
                     static_cast<int>(m.descent * f.screenScale)};
}

// Each code point is size*7/10 pixels wide: "ab" at size 10 is 14, or 21 at scale 1.5.
int fixedTextWidth(const FontDesc& f, std::string_view utf8) {
  const int width = static_cast<int>(codePoints(utf8)) * (f.size * 7 / 10);
  if (!(f.screenScale > 0)) return width;
  return static_cast<int>(width * f.screenScale);
}

}  // namespace xvt
