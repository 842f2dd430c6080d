// Colours of chart elements, the mapping of moments to pixels and back, the
// time-scale step and the zoom-window arithmetic shared by the chart panes
// and the chart-file readers.
#pragma once

#include <cstdint>

// Colour values: 0xRRGGBB in the low 24 bits; the standard colours carry the
// toolkit's tag in the top byte.
constexpr int32_t QGS_COLOR_BLACK = 0x07000000;
constexpr int32_t QGS_COLOR_WHITE = 0x0BFFFFFF;
constexpr int32_t QGS_COLOR_YELLOW = 0x06FFFF00;
constexpr int32_t QGS_COLOR_GREEN = 0x0200FF00;
constexpr int32_t QGS_COLOR_DARK_GREY = 0x08404040;
constexpr int32_t QGS_COLOR_GREY = 0x09808080;
constexpr int32_t QGS_COLOR_LIGHT_GREY = 0x0AC0C0C0;
constexpr int32_t QGS_COLOR_DEFAULT_GREY = 0x09A0A0A0;

// The colour of a value in a colour mode: -2 the twelve constraint colours
// (values 1 to 12), -1 none (0), 1, 2, 3 and 10 a colour hashed from the
// value (0 gives the default grey). Any other mode or constraint value is a
// contract failure and gives black.
int32_t QGSGetColor(int32_t prmValue, int prmMode);
// A colour made from a value (32-bit arithmetic that wraps); its top byte is
// kept as it comes out.
int32_t QGSGetHashedColor(int32_t prmValue);

// Pixel offset of a moment in a display window drawn over a width, in
// [0, width] (the clamped form) or any integer. An empty or reversed window
// maps every moment to 0.
int QGSTimeToPixel(int32_t prmBegin, int32_t prmEnd, int32_t prmMoment, int prmWidth);
int QGSTimeToPixelUnclamped(int32_t prmBegin, int32_t prmEnd, int32_t prmMoment, int prmWidth);
// Moment of a pixel between a left and a right pixel that show the display
// window; in [begin - 1, end + 1]. When left and right coincide the result
// is the window's begin.
int32_t QGSPixelToTime(int prmLeft, int prmRight, int prmPixel, int32_t prmBegin, int32_t prmEnd);

// Fits the ticks of the time scale to a display window over a width: the
// step (seconds), the pixels between two ticks, and the first and last tick
// written back into begin and end (the first tick's offset from the window's
// left edge in pixels). Always true.
bool QGSComputeTimeScale(int32_t* prmBeginP, int32_t* prmEndP, int prmWidth,
                         double* prmFirstOffsetP, double* prmPixelsPerStepP, int32_t* prmStepP);
// The wanted distance in pixels between two ticks (40 at start).
void QGSSetPixelsPerStep(int prmPixels);

// The smallest span of a display window, in seconds.
int32_t QGSGetMinimumSpan();
// Zooms in on the middle half of the window; false when that would be
// shorter than the minimum span.
bool QGSZoomIn(int32_t* prmBeginP, int32_t* prmEndP);
// A window of the minimum span around the centre of the window, inside the
// limits; false when the limits are shorter than the minimum span.
bool QGSZoomMinimum(int32_t* prmBeginP, int32_t* prmEndP, int32_t prmLimitBegin,
                    int32_t prmLimitEnd);
// The remembered previous window (both -1: none).
void QGSSetPreviousZoom(int32_t prmBegin, int32_t prmEnd);
// Exchanges the window and the remembered one; false when nothing is
// remembered or they are equal.
bool QGSSwapZoom(int32_t* prmBeginP, int32_t* prmEndP);
