// Shared inside the toolkit layer.
#pragma once

#include <QRect>

#include "xvt/xvt.h"

namespace xvt {
FontMetrics fixedMetricsOf(const FontDesc& f);
int fixedTextWidth(const FontDesc& f, std::string_view utf8);
inline QRect toQRect(const Rct& r) { return QRect(r.left, r.top, r.width(), r.height()); }
// A 96-dpi image used to measure screen fonts.
const class QImage& screenMeasureImage();
}  // namespace xvt
