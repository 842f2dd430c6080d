// Raster back end: draws into a QImage (RGB32). The screen windows of the
// framework draw through one of these into their backing image; pixel tests
// read that image.
#pragma once

#include <QFont>
#include <QImage>
#include <functional>
#include <memory>

#include "xvt/xvt.h"

class QPainter;
class QPaintDevice;

namespace xvt {

QColor toQColor(Color c);
// The font for a device of a resolution (dots per inch; the screen's is 96).
QFont toQFont(const FontDesc& f, int dpi = 96);

// Shared by the raster and the printer back ends: draws with a QPainter.
class PainterDevice : public Device {
 public:
  ~PainterDevice() override;
  FontMetrics metrics() const override;
  int textWidth(std::string_view utf8) const override;

 protected:
  // The painter to draw with (begun by the back end).
  virtual QPainter* painter() = 0;
  virtual const QPaintDevice* paintDevice() const = 0;
  // The Qt font of the current font at the device's resolution.
  virtual QFont qtFont() const;
  void doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) override;
  void doRect(const Rct& r) override;
  void doText(int x, int y, std::string_view utf8) override;
  void doFillRects(const Fill* fills, size_t count) override;
  void applyMode(QPainter& p) const;
};

class RasterDevice : public PainterDevice {
 public:
  explicit RasterDevice(QImage* image);  // the image is not owned
  ~RasterDevice() override;

  QImage* image() const { return image_; }
  // Measured once per font, resolution and text.
  FontMetrics metrics() const override;
  int textWidth(std::string_view utf8) const override;
  // The image was replaced or resized: ends the painter.
  void reset(QImage* image);

  Rct clientRect() const override;
  void invalidate(const Rct& r) override;
  void updateNow() override;
  bool moveArea(const Rct& area, int dx, int dy) override;

  // Where invalidate and updateNow go (the window that shows the image).
  std::function<void(const Rct&)> onInvalidate;
  std::function<void()> onUpdateNow;
  // Called after each figure with the rectangle it touched (shows it).
  std::function<void(const Rct&)> onDrawn;

 protected:
  QPainter* painter() override;
  const QPaintDevice* paintDevice() const override;
  void doLine(Pnt from, Pnt to, bool arrowBegin, bool arrowEnd) override;
  void doRect(const Rct& r) override;
  void doText(int x, int y, std::string_view utf8) override;
  void doFillRects(const Fill* fills, size_t count) override;
  void clipChanged() override;

 private:
  QImage* image_;
  std::unique_ptr<QPainter> painter_;
};

}  // namespace xvt
