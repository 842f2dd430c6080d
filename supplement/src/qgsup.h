// Viewer routines carried beside the main roads: the size of a text in a
// window's own font, a moment's text drawn in a rectangle, and two time
// ranges helpers that widen a displayed range or set it to the whole chart.
#pragma once

#include <cstdint>

#include "framework/geometry.h"
#include "xvt/xvt.h"

// Width and height (leading + ascent + descent) of a text in the window's
// own font family, size and style.
void QGSGetTextSize_1(xvt::Device* prmWin, const char* prmTextP, int* prmTextWidthP,
                      int* prmTextHeightP);

// The moment's text (date format row 0 of the current convention) drawn in
// the rectangle in light grey and black, centred; nothing when the text and
// 10 pixels do not fit the rectangle's width.
void QGSDrawDate(xvt::Device* prmWin, const CRect& prmRect, int32_t prmMoment);

// Widens the range begin..end within min..max (about twice as wide around the
// same middle, three times when it touches an edge, at least an hour); 0 when
// it already is min..max. The range before the call is remembered as the
// previous range.
int QGSWidenRange(int32_t* prmBeginP, int32_t* prmEndP, int32_t prmMin, int32_t prmMax);
// Sets the range to min..max; 0 when it already was, else 1 and the range
// before the call is remembered as the previous range.
int QGSFullRange(int32_t* prmBeginP, int32_t* prmEndP, int32_t prmMin, int32_t prmMax);
// The range remembered by the last QGSWidenRange or QGSFullRange.
void QGSGetPreviousRange(int32_t* prmBeginP, int32_t* prmEndP);
