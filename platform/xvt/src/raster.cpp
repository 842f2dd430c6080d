// The painter back ends: drawing with a QPainter, and the raster device on a
// QImage; screen font metrics.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "internal.h"
#include "xvt/qtdevice.h"

namespace xvt {

// Drops the tag byte and sets full alpha, so every Color draws opaque.
QColor toQColor(Color c) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgbOf(c))); }

// With a screen scale, the point size is divided by dpi/96 so the font covers as many pixels as on
// the 96-dpi screen, times the scale. Size 10 at scale 1 and 300 dpi becomes 3.2 points. Sizes
// below 1 count as 1.
QFont toQFont(const FontDesc& f, int dpi) {
  QFont font(QString::fromStdString(f.family));
  if (f.screenScale > 0 && dpi > 0)
    font.setPointSizeF(std::max(1, f.size) * f.screenScale * 96.0 / dpi);
  else
    font.setPointSize(std::max(1, f.size));
  font.setBold((f.style & FS_BOLD) != 0);
  font.setStyleStrategy(QFont::PreferDefault);
  return font;
}

// Built once, on first use, and shared by every caller.
const QImage& screenMeasureImage() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    i.setDotsPerMeterX(3780);  // 96 dpi
    i.setDotsPerMeterY(3780);
    return i;
  }();
  return image;
}

namespace {
// Qt fonts need a GUI application; without one, the free measuring functions use the fixed
// metrics.
bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

FontMetrics qtMetrics(const QFont& font, const QPaintDevice* device) {
  QFontMetrics fm(font, device);
  return FontMetrics{fm.leading(), fm.ascent(), fm.descent()};
}

// Measures on images, by font, resolution and text. Laying out and drawing
// a chart measures the same few fonts and texts many times over, and Qt
// makes a font and shapes the text anew each time.
class ImageMeasures {
 public:
  // The key of a font at a resolution: the part of each cache key before
  // the text.
  static std::string fontKey(const FontDesc& font, const QPaintDevice* device) {
    // The key is the family, a NUL, then the raw bytes of style, size, both resolutions and the
    // screen scale. The NUL keeps the family from running into the numbers.
    std::string key = font.family;
    key.push_back('\0');
    const int numbers[] = {font.style, font.size, device->logicalDpiX(), device->logicalDpiY()};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key.append(reinterpret_cast<const char*>(&font.screenScale), sizeof font.screenScale);
    return key;
  }

  FontMetrics metrics(const std::string& key, const std::function<QFont()>& font,
                      const QPaintDevice* device) {
    // Metrics are cached per font key with no limit, and the Qt font is built only on a miss.
    auto it = metrics_.find(key);
    if (it == metrics_.end()) it = metrics_.emplace(key, qtMetrics(font(), device)).first;
    return it->second;
  }

  int width(std::string key, std::string_view utf8, const std::function<QFont()>& font,
            const QPaintDevice* device) {
    // A NUL and the text extend the font key, so each text has its own entry per font and
    // resolution.
    key.push_back('\0');
    key.append(utf8);
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    // When the table reaches 8192 entries it is emptied whole before the new width goes in, which
    // bounds its size however many distinct texts are measured.
    if (widths_.size() >= kMaxWidths) widths_.clear();
    QFontMetrics fm(font(), device);
    const int w =
        fm.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    widths_.emplace(std::move(key), w);
    return w;
  }

 private:
  static constexpr size_t kMaxWidths = 8192;
  std::unordered_map<std::string, FontMetrics> metrics_;
  std::unordered_map<std::string, int> widths_;
};

// Each thread has its own cache, so the maps are never shared between threads.
ImageMeasures& imageMeasures() {
  thread_local ImageMeasures measures;
  return measures;
}
}  // namespace

// Screen metrics go through the cache at 96 dpi, unless fixed metrics are on or there is no GUI
// application.
FontMetrics fontMetrics(const FontDesc& font) {
  if (fixedFontMetrics() || !haveGui()) return fixedMetricsOf(font);
  const QImage& image = screenMeasureImage();
  return imageMeasures().metrics(ImageMeasures::fontKey(font, &image),
                                 [&] { return toQFont(font); }, &image);
}

int textWidth(const FontDesc& font, std::string_view utf8) {
  if (fixedFontMetrics() || !haveGui()) return fixedTextWidth(font, utf8);
  const QImage& image = screenMeasureImage();
  return imageMeasures().width(ImageMeasures::fontKey(font, &image), utf8,
                               [&] { return toQFont(font); }, &image);
}

// ---------------------------------------------------------------- painter

PainterDevice::~PainterDevice() = default;

// Uses the device's vertical resolution, or 96 when there is no device.
QFont PainterDevice::qtFont() const {
  const QPaintDevice* device = paintDevice();
  return toQFont(font_, device != nullptr ? device->logicalDpiY() : 96);
}

// Not cached: each call builds the font and measures it anew; RasterDevice overrides this with the
// cached path.
FontMetrics PainterDevice::metrics() const {
  if (fixedFontMetrics()) return fixedMetricsOf(font_);
  return qtMetrics(qtFont(), paintDevice());
}

int PainterDevice::textWidth(std::string_view utf8) const {
  if (fixedFontMetrics()) return fixedTextWidth(font_, utf8);
  QFontMetrics fm(qtFont(), paintDevice());
  return fm.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// Copy mode, any unknown mode, and every mode on a device without inverting modes (the printer)
// paint over. M_XOR and M_NOT_XOR become XOR raster operations.
void PainterDevice::applyMode(QPainter& p) const {
  QPainter::CompositionMode m = QPainter::CompositionMode_SourceOver;
  if (invertingModes()) {
    if (tools_.mode == M_XOR) m = QPainter::RasterOp_SourceXorDestination;
    if (tools_.mode == M_NOT_XOR) m = QPainter::RasterOp_NotSourceXorDestination;
  }
  p.setCompositionMode(m);
}

namespace {
// Any style other than LS_SOLID or LS_DASHED draws dotted.
Qt::PenStyle qtStyle(int style) {
  if (style == LS_SOLID) return Qt::SolidLine;
  if (style == LS_DASHED) return Qt::DashLine;
  return Qt::DotLine;
}
}  // namespace

// Draws nothing while the device has no painter. Antialiasing is off so that lines land on whole
// pixels.
void PainterDevice::doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) {
  QPainter* p = painter();
  if (!p) return;
  applyMode(*p);
  p->setRenderHint(QPainter::Antialiasing, false);
  const QColor c = toQColor(tools_.pen.color);
  const int w = std::max(1, tools_.pen.width);
  if (from != to) {
    // From (2,3) to (5,3) fills x 2 to 4, and from (5,3) to (2,3) fills x 3 to 5; either way the
    // end pixel is left out.
    if (w == 1 && tools_.pen.style == LS_SOLID && (from.x == to.x || from.y == to.y)) {
      // Straight solid lines of one pixel: exact pixels, end pixel left out.
      const QRect r = from.y == to.y
                          ? QRect(from.x < to.x ? from.x : to.x + 1, from.y, std::abs(to.x - from.x), 1)
                          : QRect(from.x, from.y < to.y ? from.y : to.y + 1, 1, std::abs(to.y - from.y));
      p->fillRect(r, c);
    } else {
      // Every other line goes through a Qt pen with flat caps, in the pen's width and style.
      QPen pen(c, w, qtStyle(tools_.pen.style), Qt::FlatCap, Qt::MiterJoin);
      p->setPen(pen);
      p->setBrush(Qt::NoBrush);
      p->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    }
  }
  // The begin arrow passes the points reversed so its tip sits at from. A zero-length line gets no
  // arrows.
  for (int end = 0; end < 2; ++end) {
    if (!(end == 0 ? arrowBegin : arrowEnd) || from == to) continue;
    Pnt tri[3];
    if (end == 0) arrowHead(to, from, tri);
    else arrowHead(from, to, tri);
    QPolygon poly;
    for (const Pnt& q : tri) poly << QPoint(q.x, q.y);
    p->setPen(Qt::NoPen);
    p->setBrush(c);
    p->drawPolygon(poly);
  }
}

// Example: r {0,0,10,6} with pen width 2 fills {2,2,8,4} with the brush. The outline then takes
// rows 0-1 and 4-5, plus columns 0-1 and 8-9 of rows 2-3, in the pen colour.
void PainterDevice::doRect(const Rct& r) {
  QPainter* p = painter();
  if (!p) return;
  applyMode(*p);
  p->setRenderHint(QPainter::Antialiasing, false);
  const int w = std::max(1, tools_.pen.width);
  const QColor pc = toQColor(tools_.pen.color);
  // Fill inside the outline so that no pixel is drawn twice.
  const Rct inner{r.left + w, r.top + w, r.right - w, r.bottom - w};
  if (!inner.empty()) {
    const QRect qr = toQRect(inner);
    // Hatching paints the back colour first, then the diagonal cross in the brush colour over it.
    if (tools_.brush.pattern == PAT_HATCH) {
      p->fillRect(qr, toQColor(tools_.back));
      p->fillRect(qr, QBrush(toQColor(tools_.brush.color), Qt::DiagCrossPattern));
    } else {
      p->fillRect(qr, toQColor(tools_.brush.color));
    }
  }
  // A rectangle no wider or taller than twice the pen width is filled wholly in the pen colour;
  // width 3 with pen width 2 leaves no inside.
  if (inner.empty()) {  // the outline covers the whole rectangle
    p->fillRect(toQRect(r), pc);
    return;
  }
  if (tools_.pen.style == LS_SOLID) {
    p->fillRect(QRect(r.left, r.top, r.width(), w), pc);
    p->fillRect(QRect(r.left, r.bottom - w, r.width(), w), pc);
    p->fillRect(QRect(r.left, r.top + w, w, r.height() - 2 * w), pc);
    p->fillRect(QRect(r.right - w, r.top + w, w, r.height() - 2 * w), pc);
  } else {
    // Dotted or dashed outlines are four lines through the edge pixels. doLine is virtual, so on
    // the raster device each edge also reports to onDrawn. The pen position is restored
    // afterwards.
    const Pnt save = pos_;
    const Pnt a{r.left, r.top}, b{r.right - 1, r.top}, c{r.right - 1, r.bottom - 1},
        d{r.left, r.bottom - 1};
    doLine(a, b, false, false);
    doLine(b, c, false, false);
    doLine(c, d, false, false);
    doLine(d, a, false, false);
    pos_ = save;
  }
}

// Draws each fill directly in its colour and leaves pen and brush alone; fillRects sets them
// afterwards.
void PainterDevice::doFillRects(const Fill* fills, size_t count) {
  QPainter* p = painter();
  if (!p) return;
  applyMode(*p);
  // A long row of narrow fills side by side (of one height, each beginning
  // where the one before ends) is drawn as one image.
  constexpr size_t kRowFills = 8;
  for (size_t i = 0; i < count;) {
    size_t j = i + 1;
    // A run is gathered only in copy mode. It collects non-empty fills whose top and bottom match
    // the first one and whose left meets the previous fill's right.
    if (tools_.mode == M_COPY && !fills[i].rect.empty())
      while (j < count && !fills[j].rect.empty() && fills[j].rect.top == fills[i].rect.top &&
             fills[j].rect.bottom == fills[i].rect.bottom &&
             fills[j].rect.left == fills[j - 1].rect.right)
        ++j;
    // Ten fills 2 pixels wide from x 0 to 20, rows 5 to 9, become one 20 by 4 image. Shorter runs
    // are drawn fill by fill.
    if (j - i >= kRowFills) {
      const Rct all{fills[i].rect.left, fills[i].rect.top, fills[j - 1].rect.right,
                    fills[i].rect.bottom};
      QImage row(all.width(), all.height(), QImage::Format_RGB32);
      // Each fill paints only the first scan line; the other rows copy it, since every fill in the
      // run spans the same rows.
      auto* first = reinterpret_cast<QRgb*>(row.scanLine(0));
      for (size_t k = i; k < j; ++k) {
        const QRgb c = 0xFF000000u | rgbOf(fills[k].color);
        std::fill(first + (fills[k].rect.left - all.left), first + (fills[k].rect.right - all.left), c);
      }
      for (int y = 1; y < all.height(); ++y)
        std::copy(first, first + all.width(), reinterpret_cast<QRgb*>(row.scanLine(y)));
      p->drawImage(QPoint(all.left, all.top), row);
    } else {
      for (size_t k = i; k < j; ++k)
        if (!fills[k].rect.empty()) p->fillRect(toQRect(fills[k].rect), toQColor(fills[k].color));
    }
    i = j;
  }
}

// Opaque text first fills a box in the back colour. The box runs from the ascent above the
// baseline to the descent below it and is as wide as the text's advance.
void PainterDevice::doText(int x, int y, std::string_view utf8) {
  QPainter* p = painter();
  if (!p) return;
  applyMode(*p);
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const QFont font = qtFont();
  p->setFont(font);
  if (tools_.opaqueText) {
    QFontMetrics fm(font, paintDevice());
    p->fillRect(QRect(x, y - fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent()),
                toQColor(tools_.back));
  }
  // The text takes the fore colour; the pen colour plays no part.
  p->setPen(toQColor(tools_.fore));
  p->setBrush(Qt::NoBrush);
  p->drawText(QPoint(x, y), text);
}

// ---------------------------------------------------------------- raster

RasterDevice::RasterDevice(QImage* image) : image_(image) {}

// Ends the painter on the image before the device goes.
RasterDevice::~RasterDevice() {
  if (painter_) painter_->end();
}

// The next figure begins a new painter on the new image.
void RasterDevice::reset(QImage* image) {
  if (painter_) painter_->end();
  painter_.reset();
  image_ = image;
}

Rct RasterDevice::clientRect() const {
  if (!image_) return {};
  return {0, 0, image_->width(), image_->height()};
}

void RasterDevice::invalidate(const Rct& r) {
  if (onInvalidate) onInvalidate(r);
}

void RasterDevice::updateNow() {
  if (onUpdateNow) onUpdateNow();
}

// The painter is begun lazily on the first figure, and the clip is applied at that point because
// clipChanged does nothing while there is no painter. A null image, or one the painter cannot
// begin on, gives nullptr and the figure is dropped.
QPainter* RasterDevice::painter() {
  if (!image_ || image_->isNull()) return nullptr;
  if (!painter_) {
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(image_)) {
      painter_.reset();
      return nullptr;
    }
    clipChanged();
  }
  return painter_.get();
}

const QPaintDevice* RasterDevice::paintDevice() const {
  // With no usable image, fonts are measured on the 96-dpi screen image.
  if (image_ && !image_->isNull()) return image_;
  return &screenMeasureImage();
}

void RasterDevice::clipChanged() {
  if (!painter_) return;
  if (hasClip_) painter_->setClipRect(toQRect(clip_));
  else painter_->setClipping(false);
}

namespace {
// Boxes both points, grows the box by `by`, and makes right and bottom exclusive: (0,0) to (10,0)
// grown by 2 is {-2,-2,13,3}.
Rct grown(Pnt a, Pnt b, int by) {
  return {std::min(a.x, b.x) - by, std::min(a.y, b.y) - by, std::max(a.x, b.x) + by + 1,
          std::max(a.y, b.y) + by + 1};
}
}  // namespace

void RasterDevice::doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) {
  PainterDevice::doLine(from, to, arrowBegin, arrowEnd);
  // The reported area is the line's box grown by the pen width plus 9 pixels, then clipped.
  if (onDrawn) onDrawn(grown(from, to, std::max(1, tools_.pen.width) + 9).intersected(clip()));
}

void RasterDevice::doRect(const Rct& r) {
  PainterDevice::doRect(r);
  if (onDrawn) onDrawn(r.intersected(clip()));
}

void RasterDevice::doFillRects(const Fill* fills, size_t count) {
  PainterDevice::doFillRects(fills, count);
  if (!onDrawn) return;
  Rct all;
  for (size_t i = 0; i < count; ++i) {
    const Rct& r = fills[i].rect;
    if (r.empty()) continue;
    if (all.empty()) all = r;
    else all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                std::max(all.bottom, r.bottom)};
  }
  // Reports the union of the non-empty fills, clipped, or nothing when every fill is empty.
  if (!all.empty()) onDrawn(all.intersected(clip()));
}

bool RasterDevice::moveArea(const Rct& area, int dx, int dy) {
  // Only 32-bit images are moved byte by byte; any other image returns false with nothing moved.
  // An area wholly outside the image counts as moved.
  if (!image_ || image_->isNull() || image_->depth() != 32) return false;
  const Rct a = area.intersected(clientRect());
  if (a.empty()) return true;
  // The part of the area whose pixels stay inside it once moved.
  const Rct from = Rct{a.left - dx, a.top - dy, a.right - dx, a.bottom - dy}.intersected(a);
  if (!from.empty()) {
    // The pixels are moved in the image itself, with no painter on it; the
    // next figure begins a new one.
    if (painter_) painter_->end();
    painter_.reset();
    const size_t bytes = static_cast<size_t>(from.width()) * 4;
    auto move = [&](int y) {
      const uchar* source = image_->constScanLine(y) + static_cast<size_t>(from.left) * 4;
      uchar* target = image_->scanLine(y + dy) + static_cast<size_t>(from.left + dx) * 4;
      std::memmove(target, source, bytes);
    };
    // Moving down copies from the bottom row up so no source row is overwritten before it is read;
    // memmove handles the overlap within a row.
    if (dy > 0)
      for (int y = from.bottom - 1; y >= from.top; --y) move(y);
    else
      for (int y = from.top; y < from.bottom; ++y) move(y);
  }
  // The whole clamped area is reported, its uncovered part included.
  if (onDrawn) onDrawn(a);
  return true;
}

// Cached by font key at the image's resolution; the Qt font is built only on a miss.
FontMetrics RasterDevice::metrics() const {
  if (fixedFontMetrics()) return PainterDevice::metrics();
  const QPaintDevice* device = paintDevice();
  return imageMeasures().metrics(ImageMeasures::fontKey(font(), device), [this] { return qtFont(); },
                                 device);
}

int RasterDevice::textWidth(std::string_view utf8) const {
  if (fixedFontMetrics()) return PainterDevice::textWidth(utf8);
  const QPaintDevice* device = paintDevice();
  return imageMeasures().width(ImageMeasures::fontKey(font(), device), utf8,
                               [this] { return qtFont(); }, device);
}

void RasterDevice::doText(int x, int y, std::string_view utf8) {
  PainterDevice::doText(x, y, utf8);
  if (onDrawn) {
    const FontMetrics m = metrics();
    // The reported box pads the text by 2 pixels on every side and includes the leading above the
    // ascent.
    onDrawn(Rct{x - 2, y - m.ascent - m.leading - 2, x + textWidth(utf8) + 2, y + m.descent + 2}
                .intersected(clip()));
  }
}

}  // namespace xvt
