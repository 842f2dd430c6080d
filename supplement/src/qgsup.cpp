// Viewer routines carried beside the main roads (see qgsup.h).
#include "qgsup.h"

#include <algorithm>

#include "hvlib.h"
#include "hvsup.h"
#include "qggntdrw.h"

namespace {

int32_t previousBegin = 0;
int32_t previousEnd = 0;

// A contract check that names the condition and goes on.
void check(bool prmHolds, const char* prmText, const char* prmFile, int prmLine) {
  // A failed condition is reported through the fatal hook with the caller's file and line, the
  // location is cleared, and execution continues, so callers must still guard the case themselves.
  if (prmHolds) return;
  hvsetloc(prmFile, prmLine, 1);
  hvfatalhook("%s", prmText);
  hvsetloc(nullptr, 0, 0);
}
#define QGS_REQUIRE(cond, text) check((cond), "precondition=> " text, __FILE__, __LINE__)

constexpr int32_t kLightGrey = 0x0AC0C0C0;
constexpr int32_t kBlack = 0x07000000;
// The same size is used to measure and to draw, so the fit test in QGSDrawDate matches the drawn
// text.
constexpr int kDateFontSize = 8;

}  // namespace

void QGSGetTextSize_1(xvt::Device* prmWin, const char* prmTextP, int* prmTextWidthP,
                      int* prmTextHeightP) {
  QGS_TRACE("QGSGetTextSize_1", HV_RET_NONE);
  QGS_REQUIRE(prmWin != nullptr, "prmWin > 0");
  QGS_REQUIRE(prmTextP != nullptr, "prmTextP != 0");
  QGS_REQUIRE(prmTextWidthP != nullptr, "prmTextWidthP != 0");
  QGS_REQUIRE(prmTextHeightP != nullptr, "prmTextHeightP != 0");
  // The checks above only report, so this return keeps a null window or text from being used; null
  // output pointers are handled below.
  if (prmWin == nullptr || prmTextP == nullptr) return;
  const xvt::FontDesc font = prmWin->font();
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(prmWin, prmTextP, &width, &leading, &ascent, &descent, font.style,
                 font.size > 0 ? font.size : 1);
  if (prmTextWidthP != nullptr) *prmTextWidthP = width;
  if (prmTextHeightP != nullptr) *prmTextHeightP = leading + ascent + descent;
}

void QGSDrawDate(xvt::Device* prmWin, const CRect& prmRect, int32_t prmMoment) {
  QGS_TRACE_ARGS("QGSDrawDate", HV_RET_NONE, "%d", static_cast<int>(prmMoment));
  QGS_REQUIRE(prmMoment >= 0, "prmMoment >= 0");
  QGS_REQUIRE(prmRect.Left() <= prmRect.Right(), "prmRect.left <= prmRect.right");
  QGS_REQUIRE(prmRect.Top() <= prmRect.Bottom(), "prmRect.top <= prmRect.bottom");
  if (prmWin == nullptr || prmMoment < 0 || prmRect.Left() > prmRect.Right() ||
      prmRect.Top() > prmRect.Bottom())
    return;
  // Row 0 of the current convention; with convention 2 the moment prints as "24/03/04 08:30".
  const char* text = hvMomentToString(prmMoment, hvfmtstr(0, hvgetcnv()));
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(prmWin, text, &width, &leading, &ascent, &descent, 0, kDateFontSize);
  // The text plus 10 pixels must be strictly narrower than the rectangle; a 40-pixel-wide
  // rectangle draws nothing for "04/03/24 08:30".
  if (!(width + 10 < prmRect.Width())) return;
  QGSDrawText(prmWin, static_cast<int>(prmRect.Left()), static_cast<int>(prmRect.Top()),
              static_cast<int>(prmRect.Right()) - 1, static_cast<int>(prmRect.Bottom()) - 1, text,
              kLightGrey, kBlack, QGS_ALIGN_CENTER, 2, 0, kDateFontSize, 2);
}

int QGSWidenRange(int32_t* prmBeginP, int32_t* prmEndP, int32_t prmMin, int32_t prmMax) {
  QGS_TRACE("QGSWidenRange", HV_RET_INT);
  // Saved before the no-change test, so even a call that returns 0 records the range as the
  // previous one.
  previousBegin = *prmBeginP;
  previousEnd = *prmEndP;
  // 64-bit arithmetic, since end plus half can exceed 32 bits, as with 2100000000 plus 550000000.
  const int64_t begin = *prmBeginP, end = *prmEndP, min = prmMin, max = prmMax;
  if (begin == min && end == max) HV_RETURN(0);
  int64_t half = (end - begin) / 2;
  // Adding half on each side doubles the width; at an edge the full width is added, so min..min+1d
  // becomes min-1d..min+2d before the shift below.
  if (begin == min || end == max) half *= 2;
  const int64_t wideEnd0 = end + half;
  const int64_t wideBegin = begin - half;
  // At least an hour: a 600-second range at middle gives wideBegin middle-300, and its 1200-second
  // span is stretched to middle-300..middle+3300.
  const int64_t wideEnd = wideEnd0 - wideBegin < 3600 ? wideBegin + 3600 : wideEnd0;
  int64_t newEnd = std::min(wideEnd, max);
  int64_t newBegin = std::max(wideBegin, min);
  // What passes one bound is moved to the other side: begin max-2d, end max-12h widens to
  // max-66h..max+6h, and the 6h excess moves the begin to max-3d.
  if (wideEnd > max) newBegin -= wideEnd - max;
  if (wideBegin < min) newEnd += min - wideBegin;
  // The final clamps cover a range wider than the chart after shifting, which becomes exactly
  // min..max.
  newEnd = std::min(newEnd, max);
  newBegin = std::max(newBegin, min);
  *prmBeginP = static_cast<int32_t>(newBegin);
  *prmEndP = static_cast<int32_t>(newEnd);
  HV_RETURN(1);
}

int QGSFullRange(int32_t* prmBeginP, int32_t* prmEndP, int32_t prmMin, int32_t prmMax) {
  QGS_TRACE("QGSFullRange", HV_RET_INT);
  // An unchanged call returns 0 and keeps the previous range of an earlier call.
  if (*prmBeginP == prmMin && *prmEndP == prmMax) HV_RETURN(0);
  previousBegin = *prmBeginP;
  previousEnd = *prmEndP;
  *prmBeginP = prmMin;
  *prmEndP = prmMax;
  HV_RETURN(1);
}

void QGSGetPreviousRange(int32_t* prmBeginP, int32_t* prmEndP) {
  QGS_TRACE("QGSGetPreviousRange", HV_RET_NONE);
  // Either output may be null to fetch only one end.
  if (prmBeginP != nullptr) *prmBeginP = previousBegin;
  if (prmEndP != nullptr) *prmEndP = previousEnd;
}
