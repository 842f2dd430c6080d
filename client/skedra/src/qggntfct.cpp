// Colours, time mapping and zoom arithmetic.
#include "qggntfct.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "hvlib.h"

namespace {

constexpr int32_t kMinimumSpan = 14400;
constexpr int32_t kDay = 86400;
constexpr int32_t kSteps[] = {1800, 3600, 5400, 7200, 10800, 14400, 21600, 28800, 43200, 86400};

// Shared by every chart window for the life of the program.
int32_t previousBegin = -1;
int32_t previousEnd = -1;
int pixelsPerStep = 40;

int32_t toMoment(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

void remember(int32_t begin, int32_t end) {
  previousBegin = begin;
  previousEnd = end;
}

}  // namespace

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

int32_t QGSGetColor(int32_t prmValue, int prmMode) {
  static const int32_t kFixed[12] = {0xFF0000, 0x0000FF, 0x00FF00, 0x00FFFF,
                                     0xFFFF00, 0xFF8000, 0xFF00FF, 0x006060,
                                     0x8000FF, 0xC08040, 0x804000, 0x808000};
  switch (prmMode) {
    case -2:
      if (prmValue >= 1 && prmValue <= 12) return kFixed[prmValue - 1];
      HV_DEFAULT_ASSERT();
      return QGS_COLOR_BLACK;
    case -1: return 0;
    case 1:
    case 2:
    case 3:
    case 10: return prmValue == 0 ? QGS_COLOR_DEFAULT_GREY : QGSGetHashedColor(prmValue);
    default: HV_DEFAULT_ASSERT(); return QGS_COLOR_BLACK;
  }
}

int32_t QGSGetHashedColor(int32_t prmValue) {
  // Quotients and remainders truncate toward zero; the sums wrap at 32 bits.
  auto part = [prmValue](int32_t d) {
    const int32_t q = prmValue / d % 32;
    const int32_t r = prmValue % d;
    return static_cast<uint32_t>(q) + static_cast<uint32_t>(d) * static_cast<uint32_t>(r);
  };
  const uint32_t a = part(300), b = part(200), c = part(100);
  return static_cast<int32_t>(1785u * a + 458745u * b + 7u * c);
}

// ---------------------------------------------------------------------------
// Moments and pixels
// ---------------------------------------------------------------------------

namespace {

// floor(num / den) for den > 0, in the arithmetic of the operands.
template <typename Int>
Int FloorDivide(Int num, Int den) {
  Int q = num / den;
  if (num % den != 0 && num < 0) --q;
  return q;
}

template <typename Int>
int ClampToInt(Int v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Widths up to this size keep 2 * width * (moment - begin) + span inside 64
// bits: |moment - begin| and span are below 2^32, so the sum stays below
// 2^30 * 2^32 + 2^32 < 2^63.
constexpr int kWidthFor64Bits = 1 << 29;

}  // namespace

int QGSTimeToPixelUnclamped(int32_t prmBegin, int32_t prmEnd, int32_t prmMoment, int prmWidth) {
  const int64_t span = static_cast<int64_t>(prmEnd) - prmBegin;
  if (span <= 0) return 0;  // no window to map into
  // floor(width * (moment - begin) / span + 1/2) in whole numbers: exact, so
  // that a moment exactly half a pixel in always rounds up, and a window
  // moved by a whole number of pixels moves every moment's pixel alike.
  const int64_t offset = static_cast<int64_t>(prmMoment) - prmBegin;
  if (prmWidth >= -kWidthFor64Bits && prmWidth <= kWidthFor64Bits)
    return ClampToInt(FloorDivide<int64_t>(2 * int64_t{prmWidth} * offset + span, 2 * span));
  return ClampToInt(FloorDivide<__int128>(static_cast<__int128>(2) * prmWidth * offset + span,
                                          static_cast<__int128>(2) * span));
}

int QGSTimeToPixel(int32_t prmBegin, int32_t prmEnd, int32_t prmMoment, int prmWidth) {
  int p = QGSTimeToPixelUnclamped(prmBegin, prmEnd, prmMoment, prmWidth);
  if (p < 0) p = 0;
  if (p > prmWidth) p = prmWidth;
  return p;
}

int32_t QGSPixelToTime(int prmLeft, int prmRight, int prmPixel, int32_t prmBegin, int32_t prmEnd) {
  if (prmRight == prmLeft) return prmBegin;  // no pixels to map from
  // floor(span * (pixel - left) / (right - left) + 1/2) in whole numbers:
  // exact, so that a moment exactly half way rounds up, as the mapping of
  // moments to pixels does.
  const int64_t span = static_cast<int64_t>(prmEnd) - prmBegin;
  __int128 num = static_cast<__int128>(2) * span * (static_cast<int64_t>(prmPixel) - prmLeft) +
                 (static_cast<int64_t>(prmRight) - prmLeft);
  __int128 den = static_cast<__int128>(2) * (static_cast<int64_t>(prmRight) - prmLeft);
  if (den < 0) {
    num = -num;
    den = -den;
  }
  __int128 d = num / den;
  if (num % den != 0 && num < 0) --d;  // toward minus infinity
  if (d < -1) d = -1;
  if (d > span + 1) d = span + 1;
  return toMoment(prmBegin + static_cast<int64_t>(d));
}

// ---------------------------------------------------------------------------
// Time scale
// ---------------------------------------------------------------------------

bool QGSComputeTimeScale(int32_t* prmBeginP, int32_t* prmEndP, int prmWidth,
                         double* prmFirstOffsetP, double* prmPixelsPerStepP, int32_t* prmStepP) {
  const int64_t begin = *prmBeginP, end = *prmEndP;
  double s = prmWidth > 0 ? static_cast<double>(end - begin) / prmWidth : 0;
  // Without a width or a window there is no scale to fit: one second a pixel
  // keeps the results finite.
  if (!(s > 0)) s = 1;

  int64_t step = static_cast<int64_t>(std::trunc(s)) * pixelsPerStep;
  if (step > kDay) {
    step = (step + kDay - 1) / kDay * kDay;
    const int64_t largest = std::numeric_limits<int32_t>::max() / kDay * kDay;
    if (step > largest) step = largest;
  } else {
    int64_t chosen = kSteps[0];
    for (int32_t entry : kSteps) {
      if (entry >= step) {
        chosen = entry;
        break;
      }
    }
    step = chosen;
  }

  *prmPixelsPerStepP = static_cast<double>(step) / s;
  const int64_t r = begin % step;
  const int64_t offset = r != 0 ? step - r : 0;
  *prmBeginP = toMoment(begin + offset + 1);
  *prmEndP = toMoment(end - end % step + 1);
  *prmFirstOffsetP = static_cast<double>(offset) / s;
  *prmStepP = static_cast<int32_t>(step);
  return true;
}

void QGSSetPixelsPerStep(int prmPixels) { pixelsPerStep = prmPixels; }

// ---------------------------------------------------------------------------
// Zoom
// ---------------------------------------------------------------------------

int32_t QGSGetMinimumSpan() { return kMinimumSpan; }

bool QGSZoomIn(int32_t* prmBeginP, int32_t* prmEndP) {
  const int64_t begin = *prmBeginP, end = *prmEndP;
  const int64_t q = (end - begin) / 4;
  const int64_t newBegin = begin + q, newEnd = end - q;
  if (newEnd - newBegin < kMinimumSpan) return false;
  remember(*prmBeginP, *prmEndP);
  *prmBeginP = static_cast<int32_t>(newBegin);
  *prmEndP = static_cast<int32_t>(newEnd);
  return true;
}

bool QGSZoomMinimum(int32_t* prmBeginP, int32_t* prmEndP, int32_t prmLimitBegin,
                    int32_t prmLimitEnd) {
  if (static_cast<int64_t>(prmLimitEnd) - prmLimitBegin < kMinimumSpan) return false;
  const int64_t begin = *prmBeginP, end = *prmEndP;
  const int64_t centre = begin + (end - begin) / 2;
  int64_t newBegin = centre - kMinimumSpan / 2;
  int64_t newEnd;
  if (newBegin < prmLimitBegin) {
    newBegin = prmLimitBegin;
    newEnd = newBegin + kMinimumSpan;
  } else {
    newEnd = newBegin + kMinimumSpan;
    if (newEnd > prmLimitEnd) {
      newEnd = prmLimitEnd;
      newBegin = newEnd - kMinimumSpan;
    }
  }
  remember(*prmBeginP, *prmEndP);
  *prmBeginP = static_cast<int32_t>(newBegin);
  *prmEndP = static_cast<int32_t>(newEnd);
  return true;
}

void QGSSetPreviousZoom(int32_t prmBegin, int32_t prmEnd) { remember(prmBegin, prmEnd); }

bool QGSSwapZoom(int32_t* prmBeginP, int32_t* prmEndP) {
  if (previousBegin == -1 && previousEnd == -1) return false;
  if (*prmBeginP == previousBegin && *prmEndP == previousEnd) return false;
  const int32_t begin = *prmBeginP, end = *prmEndP;
  *prmBeginP = previousBegin;
  *prmEndP = previousEnd;
  remember(begin, end);
  return true;
}
