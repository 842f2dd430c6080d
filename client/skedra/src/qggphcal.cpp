// The chart canvas's time marks: the calendar (weekends and month starts over
// the chart's range) and the date markers (vertical lines at moments with an
// optional vertical label, some of which the user may drag).
#include <algorithm>
#include <ctime>

#include "framework/window.h"
#include "hvlib.h"
#include "qgdtablk.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qggph.h"
#include "qgsubhst.h"

namespace {

// Plain day length in seconds, as a 64-bit value so that day arithmetic near the end of the 32-bit
// moment range does not overflow.
constexpr int64_t kDaySeconds = 86400;
// Added to markerFontSize to give the width of a marker's label column: a font size of 8 gives 12
// pixels.
constexpr int kMarkerColumnMargin = 4;

// Restores a device's clip when it goes out of scope.
class ClipGuard {
 public:
  // The old clip is read in the initializers, before setClip replaces it, so that the destructor
  // can put back exactly what was there.
  ClipGuard(xvt::Device* prmDevice, const xvt::Rct& prmClip)
      : device(prmDevice), had(prmDevice->hasClip()), saved(prmDevice->clip()) {
    device->setClip(prmClip);
  }
  // When no clip was set before, the clip is removed rather than set, so later drawing is not
  // confined to the marker's area.
  ~ClipGuard() {
    if (had) device->setClip(saved);
    else device->clearClip();
  }
  // Not copyable, so only one guard restores the clip, and it does so once.
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;

 private:
  xvt::Device* device;
  bool had;
  xvt::Rct saved;
};

}  // namespace

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

bool QGSGraph::CreateCalendar(int32_t prmBegin, int32_t prmEnd) {
  QGS_TRACE("QGSGraph::CreateCalendar", HV_RET_BOOL);
  // A reversed range is reported and returns false before the marks are cleared, so the previous
  // calendar survives.
  if (prmBegin > prmEnd) {
    QGS_CHECK_TEXT(false, "precondition=> prmBeginPeriod <= prmEndPeriod");
    HV_RETURN(false);
  }
  calendarMarks.clear();
  calendarMarks.reserve(10);
  bool first = true;
  // Moment 1 is the origin's midnight; days are plain 86400-second steps.
  for (int64_t d = (prmBegin / kDaySeconds) * kDaySeconds + 1; d < prmEnd; d += kDaySeconds) {
    struct tm tmv {};
    hvmmttm(static_cast<HVMoment>(d), &tmv);
    // A month start spans a single second, d to d + 1, so it is drawn as a line at the pixel of
    // that second.
    if (tmv.tm_mday == 1)
      calendarMarks.push_back({1, static_cast<int32_t>(d), static_cast<int32_t>(d + 1)});
    // Weekday 6 opens a two-day mark. Weekday 0 gets a one-day mark only on the loop's first day,
    // so a range that starts on the second day of a weekend still shows that day.
    const int weekday = static_cast<int>((hvorgjrn() + d / kDaySeconds) % 7);
    int days = 0;
    if (weekday == 6) days = 2;
    else if (weekday == 0 && first) days = 1;
    if (days > 0) {
      // For weekday 6 the mark ends one second before the midnight two days later (d + 172799),
      // and at prmEnd if that comes sooner.
      const int64_t last = std::min<int64_t>(d + days * kDaySeconds - 1, prmEnd);
      calendarMarks.push_back({0, static_cast<int32_t>(d), static_cast<int32_t>(last)});
    }
    first = false;
  }
  // False when the range held no weekend and no month start, for example a range of a few days
  // inside one week.
  HV_RETURN(!calendarMarks.empty());
}

bool QGSGraph::DestroyCalendar() {
  QGS_TRACE("QGSGraph::DestroyCalendar", HV_RET_BOOL);
  // The result tells whether there was a calendar to drop.
  const bool had = !calendarMarks.empty();
  calendarMarks.clear();
  HV_RETURN(had);
}

void QGSGraph::DrawCalendar(int prmLeft, int prmTop, int prmRight, int prmBottom) {
  QGS_TRACE("QGSGraph::DrawCalendar", HV_RET_NONE);
  // Bit 0x2 draws weekends and bit 0x1 draws month starts; a mode of 0 draws nothing.
  const int mode = GetController()->GetCalendarMode();
  if (mode == 0 || calendarMarks.empty()) return;
  const Area a = GetArea();
  xvt::Device* dev = GetXvtWindow();
  if (mode & 0x2) {
    for (const QGSCalendarMark& m : calendarMarks) {
      if (m.kind != 0) continue;
      // A weekend wholly outside the display window would clamp to its
      // edge and leave a grey line there.
      if (m.end < GetDisplayBeginDate() || m.begin > GetDisplayEndDate()) continue;
      // The pixels are clamped to the area, so a weekend partly outside the display window is cut
      // at the area's edge.
      const int x1 = a.L + PixelOf(m.begin, a.W, false);
      const int x2 = a.L + PixelOf(m.end, a.W, false);
      // Weekends entirely outside the columns being redrawn are skipped.
      if (x2 < prmLeft || x1 > prmRight) continue;
      // The weekend is filled light grey, and a grey line marks its last second.
      QGSDrawBlock(dev, x1, prmTop, x2, prmBottom, 0xB0B0B0, 0, 0);
      QGSDrawLine(dev, x2, prmTop, x2, prmBottom, QGS_COLOR_GREY, QGS_LINE_SOLID, 1, 0, 0);
    }
  }
  if (mode & 0x1) {
    for (const QGSCalendarMark& m : calendarMarks) {
      if (m.kind != 1) continue;
      const int x1 = a.L + PixelOf(m.begin, a.W, false);
      const int x2 = a.L + PixelOf(m.end, a.W, false);
      // Which month starts show follows the whole area, so that a part of
      // it shows what drawing all of it shows (the clip keeps the part).
      if (!(a.L < x2 && x1 < a.R)) continue;
      // The white line falls on the pixel of the second after midnight.
      QGSDrawLine(dev, x2, prmTop, x2, prmBottom, QGS_COLOR_WHITE, QGS_LINE_SOLID, 1, 0, 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Date markers
// ---------------------------------------------------------------------------

void QGSGraph::IniDateMarker() {
  QGS_TRACE("QGSGraph::IniDateMarker", HV_RET_NONE);
  // Every existing marker is discarded.
  dateMarkers.clear();
  dateMarkers.reserve(10);
}

void QGSGraph::FreDateMarker() {
  QGS_TRACE("QGSGraph::FreDateMarker", HV_RET_NONE);
  dateMarkers.clear();
}

void QGSGraph::AddDateMarker(int prmId, int prmRow, int32_t prmMoment, int32_t prmColor,
                             const char* prmLabelP, int32_t prmLabelColor, int prmEditable,
                             int prmShow) {
  QGS_TRACE("QGSGraph::AddDateMarker", HV_RET_NONE);
  // An existing marker with the same id, row and moment is kept unchanged, with its colour and
  // label. New markers start hidden, so prmShow 1 both flags and draws them.
  if (FndDateMarker_2(prmId, prmRow, prmMoment) < 0)
    dateMarkers.push_back({prmId, prmRow, prmMoment, prmColor,
                           prmLabelP != nullptr ? std::string(prmLabelP) : std::string(),
                           prmLabelColor, 0, prmEditable});
  if (prmShow == 1) ShowDateMarker_2(prmId, prmRow, prmMoment, 1);
}

void QGSGraph::DelDateMarker(int prmId, int prmRow, int32_t prmMoment, int prmRedraw) {
  QGS_TRACE("QGSGraph::DelDateMarker", HV_RET_NONE);
  const int i = FndDateMarker_2(prmId, prmRow, prmMoment);
  if (i < 0) return;
  // The flag is read before erase invalidates the element. Erasing first means the list no longer
  // holds the marker when its strip is repainted.
  const bool shown = dateMarkers[static_cast<size_t>(i)].shown != 0;
  dateMarkers.erase(dateMarkers.begin() + i);
  if (shown && prmRedraw == 1) HideDateMarker_3(prmRow, prmMoment);
}

namespace {

// A marker that is already shown is left alone, so it is never drawn twice. When prmDraw is not 1,
// the marker is only flagged and appears at the next DrawDateMarker.
void ShowMarker(QGSGraph* prmGraph, QGSDateMarker* prmMarkerP, int prmDraw) {
  if (prmMarkerP->shown) return;
  prmMarkerP->shown = 1;
  if (prmDraw == 1)
    prmGraph->ShowDateMarker_3(prmMarkerP->row, prmMarkerP->moment, prmMarkerP->color,
                               prmMarkerP->label.c_str(), prmMarkerP->labelColor);
}

// With prmRedraw 1 the marker's strip is repainted at once. Otherwise only the flag changes.
void HideMarker(QGSGraph* prmGraph, QGSDateMarker* prmMarkerP, int prmRedraw) {
  if (!prmMarkerP->shown) return;
  prmMarkerP->shown = 0;
  if (prmRedraw == 1) prmGraph->HideDateMarker_3(prmMarkerP->row, prmMarkerP->moment);
}

}  // namespace

void QGSGraph::ShowDateMarker_1(int prmId, int prmDraw) {
  QGS_TRACE("QGSGraph::ShowDateMarker_1", HV_RET_NONE);
  // This acts on the first marker with that id only, because that is the one FndDateMarker_1
  // returns.
  const int i = FndDateMarker_1(prmId);
  if (i >= 0) ShowMarker(this, &dateMarkers[static_cast<size_t>(i)], prmDraw);
}

void QGSGraph::HideDateMarker_1(int prmId, int prmRedraw) {
  QGS_TRACE("QGSGraph::HideDateMarker_1", HV_RET_NONE);
  const int i = FndDateMarker_1(prmId);
  if (i >= 0) HideMarker(this, &dateMarkers[static_cast<size_t>(i)], prmRedraw);
}

void QGSGraph::ShowDateMarker_2(int prmId, int prmRow, int32_t prmMoment, int prmDraw) {
  QGS_TRACE("QGSGraph::ShowDateMarker_2", HV_RET_NONE);
  const int i = FndDateMarker_2(prmId, prmRow, prmMoment);
  if (i >= 0) ShowMarker(this, &dateMarkers[static_cast<size_t>(i)], prmDraw);
}

void QGSGraph::HideDateMarker_2(int prmId, int prmRow, int32_t prmMoment, int prmRedraw) {
  QGS_TRACE("QGSGraph::HideDateMarker_2", HV_RET_NONE);
  const int i = FndDateMarker_2(prmId, prmRow, prmMoment);
  if (i >= 0) HideMarker(this, &dateMarkers[static_cast<size_t>(i)], prmRedraw);
}

// Draws from the arguments alone, without consulting the list. ShowMarker and DrawDateMarker both
// come through here.
void QGSGraph::ShowDateMarker_3(int prmRow, int32_t prmMoment, int32_t prmColor,
                                const char* prmLabelP, int32_t prmLabelColor) {
  QGS_TRACE("QGSGraph::ShowDateMarker_3", HV_RET_NONE);
  const Area a = GetArea();
  if (a.W <= 0 || a.B < a.T) return;
  // The unclamped pixel puts an out-of-window moment outside L..R, so the marker is skipped rather
  // than drawn at the edge.
  const int x = a.L + PixelOf(prmMoment, a.W, true);
  if (x < a.L || x > a.R) return;
  xvt::Device* dev = GetXvtWindow();
  // Inside a redraw the marker stays within the part being drawn.
  xvt::Rct area{a.L, a.T, a.R + 1, a.B + 1};
  // drawDepth above zero means Draw is running, and the clip it set then narrows the area. Outside
  // Draw the whole area is the clip.
  if (drawDepth > 0 && dev->hasClip()) area = area.intersected(dev->clip());
  ClipGuard clip(dev, area);
  QGSDrawLine(dev, x, a.T, x, a.B, prmColor, QGS_LINE_SOLID, 2, 0, 0);
  if (prmLabelP == nullptr || prmLabelP[0] == '\0') return;
  // With a font size of 8 the column is 12 pixels wide and starts at x - 11, so it ends on the
  // marker's line. Row 0 puts the label 15 pixels below the top, and row 2 puts it 45 pixels
  // below.
  const int width = markerFontSize + kMarkerColumnMargin;
  const int left = x - width + 1;
  const int top = 15 * prmRow + a.T + 15;
  // A label whose column would start left of the area, for example a marker within 11 pixels of
  // the left edge, is dropped, but the line stays.
  if (left < a.L || left > a.R) return;
  QGSDrawVText(dev, left, top, width, prmLabelP, prmColor, prmLabelColor, QGS_ALIGN_CENTER, 0, 0,
               markerFontSize, 2);
}

void QGSGraph::HideDateMarker_3(int, int32_t prmMoment) {
  QGS_TRACE("QGSGraph::HideDateMarker_3", HV_RET_NONE);
  const Area a = GetArea();
  if (a.W <= 0 || a.B < a.T) return;
  const int x = a.L + PixelOf(prmMoment, a.W, true);
  if (x < a.L || x > a.R) return;
  // The strip covers the label column and the two-pixel line. For a font size of 8 and x = 200 it
  // runs from 186 to 203. The row does not change the strip.
  const CRect strip(static_cast<float>(x - (markerFontSize + kMarkerColumnMargin + 2)),
                    static_cast<float>(a.T), static_cast<float>(x + 2 + 1),
                    static_cast<float>(a.B + 1));
  Invalidate(strip);
  // The strip is repainted at once, not at the next idle paint.
  UpdateNow();
}

int QGSGraph::FndDateMarker_1(int prmId) const {
  QGS_TRACE("QGSGraph::FndDateMarker_1", HV_RET_INT);
  // The first marker in the list with that id wins.
  for (size_t i = 0; i < dateMarkers.size(); ++i)
    if (dateMarkers[i].id == prmId) HV_RETURN(static_cast<int>(i));
  HV_RETURN(-1);
}

int QGSGraph::FndDateMarker_2(int prmId, int prmRow, int32_t prmMoment) const {
  QGS_TRACE("QGSGraph::FndDateMarker_2", HV_RET_INT);
  for (size_t i = 0; i < dateMarkers.size(); ++i) {
    const QGSDateMarker& m = dateMarkers[i];
    if (m.id == prmId && m.row == prmRow && m.moment == prmMoment) HV_RETURN(static_cast<int>(i));
  }
  HV_RETURN(-1);
}

int QGSGraph::FndXDateMarker(int prmX) const {
  QGS_TRACE("QGSGraph::FndXDateMarker", HV_RET_INT);
  const Area a = GetArea();
  // A window of 5 pixels on each side of the click is turned into moments. prmX is relative to the
  // canvas, so the area's left edge is added.
  const int32_t t1 = TimeOfPixel(a.L + prmX - 5);
  const int32_t t2 = TimeOfPixel(a.L + prmX + 5);
  // The first marker in that window is returned, whether or not it is shown.
  for (size_t i = 0; i < dateMarkers.size(); ++i)
    if (dateMarkers[i].moment >= t1 && dateMarkers[i].moment <= t2) HV_RETURN(static_cast<int>(i));
  HV_RETURN(-1);
}

void QGSGraph::DrawDateMarker() {
  QGS_TRACE("QGSGraph::DrawDateMarker", HV_RET_NONE);
  // Shown markers are drawn in list order, so a later marker covers an earlier one where they
  // overlap.
  for (const QGSDateMarker& m : dateMarkers)
    if (m.shown) ShowDateMarker_3(m.row, m.moment, m.color, m.label.c_str(), m.labelColor);
}

namespace {
// The index check shared by the accessors below: an index out of range is reported, and a neutral
// 0, false or "" is returned.
constexpr const char* kIndexCheck = "precondition=> 0 <= prmIndex < CntDateMarker()";
}  // namespace

int QGSGraph::GetDateMarkerId(int prmMarker) const {
  QGS_TRACE("QGSGraph::GetDateMarkerId", HV_RET_INT);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    HV_RETURN(0);
  }
  HV_RETURN(dateMarkers[static_cast<size_t>(prmMarker)].id);
}

bool QGSGraph::GetDateMarkerEdit(int prmMarker) const {
  QGS_TRACE("QGSGraph::GetDateMarkerEdit", HV_RET_BOOL);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    HV_RETURN(false);
  }
  HV_RETURN(dateMarkers[static_cast<size_t>(prmMarker)].editable != 0);
}

int32_t QGSGraph::GetDateMarkerDate(int prmMarker) const {
  QGS_TRACE("QGSGraph::GetDateMarkerDate", HV_RET_INT);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    HV_RETURN(0);
  }
  HV_RETURN(dateMarkers[static_cast<size_t>(prmMarker)].moment);
}

bool QGSGraph::GetDateMarkerShown(int prmMarker) const {
  QGS_TRACE("QGSGraph::GetDateMarkerShown", HV_RET_BOOL);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    HV_RETURN(false);
  }
  HV_RETURN(dateMarkers[static_cast<size_t>(prmMarker)].shown != 0);
}

const char* QGSGraph::GetDateMarkerLabel(int prmMarker) const {
  QGS_TRACE("QGSGraph::GetDateMarkerLabel", HV_RET_TEXT);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    HV_RETURN("");
  }
  // The pointer belongs to the marker's string, so changing the label or changing the list can
  // make it invalid.
  HV_RETURN(dateMarkers[static_cast<size_t>(prmMarker)].label.c_str());
}

void QGSGraph::SetDateMarkerLabel(int prmMarker, const char* prmLabelP) {
  QGS_TRACE("QGSGraph::SetDateMarkerLabel", HV_RET_NONE);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    return;
  }
  // A null label is stored as none. Nothing is redrawn.
  dateMarkers[static_cast<size_t>(prmMarker)].label = prmLabelP != nullptr ? prmLabelP : "";
}

void QGSGraph::SetDateMarkerDate(int prmMarker, int32_t prmMoment, int prmDraw) {
  QGS_TRACE("QGSGraph::SetDateMarkerDate", HV_RET_NONE);
  if (prmMarker < 0 || prmMarker >= CntDateMarker()) {
    QGS_CHECK_TEXT(false, kIndexCheck);
    return;
  }
  QGSDateMarker& m = dateMarkers[static_cast<size_t>(prmMarker)];
  // Only the moment changes; the old position is not repainted here. ShowMarker returns at once
  // for a marker already shown, so prmDraw 1 draws and flags the marker only when it was hidden.
  m.moment = prmMoment;
  if (prmDraw == 1) ShowMarker(this, &m, 1);
}
