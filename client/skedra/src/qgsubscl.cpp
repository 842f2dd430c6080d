// The time scale: layout of the ticks over the display window, drawing of
// the two rows and the clicks that toggle the day and hour grids.
#include "qgsubscl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibutl.h"
#include "qgsubhst.h"
#include "xvt/xvt.h"

namespace {

// The last second that moments can reach with the origin of 1986 (the end
// of 2037): no tick is drawn past it.
constexpr int64_t kLastMoment = 1640995200;
// Room for one abbreviated month name; buffers add one for the terminator.
constexpr int kMonthNameLength = 50;

// The abbreviated month names of the interface language, shared by every
// scale; they live until the process ends.
std::vector<std::string>& MonthNames() {
  // Created empty on first use and never deleted. The constructor fills it only while empty;
  // `LoadMonthNames` refills it.
  static std::vector<std::string>* names = new std::vector<std::string>();
  return *names;
}

void FillMonthNames() {
  std::vector<std::string>& names = MonthNames();
  names.assign(12, std::string());
  for (int m = 1; m <= 12; ++m) {
    // Starts empty, so a month whose lookup writes nothing is stored as "".
    char text[kMonthNameLength + 1] = "";
    QGSGetMonthAbbreviation(m, text, sizeof text);
    names[m - 1] = text;
  }
}

int Trunc(float v) { return static_cast<int>(v); }

// Null when the enclosure is not a pane host; callers then use grid and calendar mode 0.
QGSGanttPaneHost* Controller(const CView* view) {
  return dynamic_cast<QGSGanttPaneHost*>(view->GetEnclosure());
}

}  // namespace

QGSScale::QGSScale(CView* prmEnclosure, const CRect& prmFrame) : CSubview(prmEnclosure, prmFrame) {
  QGS_TRACE("QGSScale::CONSTRUCTOR", HV_RET_NONE);
  // Names are fetched once for all scales; later language changes go through `LoadMonthNames`.
  if (MonthNames().empty()) FillMonthNames();
  SwitchStyleAndSize();
}

// The Gantt bounds are stored before the display dates, because `SetDisplayDates` checks the
// display range against them.
void QGSScale::SetDates(int32_t prmGanttBeginDate, int32_t prmGanttEndDate,
                        int32_t prmDisplayBeginDate, int32_t prmDisplayEndDate) {
  QGS_TRACE("QGSScale::SetDates", HV_RET_NONE);
  HV_PRECONDITION(prmGanttBeginDate < prmGanttEndDate);
  ganttBegin = prmGanttBeginDate;
  ganttEnd = prmGanttEndDate;
  SetDisplayDates(prmDisplayBeginDate, prmDisplayEndDate);
}

void QGSScale::SetDisplayDates(int32_t prmDisplayBeginDate, int32_t prmDisplayEndDate) {
  QGS_TRACE("QGSScale::SetDisplayDates", HV_RET_NONE);
  HV_PRECONDITION(prmDisplayBeginDate < prmDisplayEndDate);
  HV_PRECONDITION(prmDisplayBeginDate >= GetGanttBeginDate());
  HV_PRECONDITION(prmDisplayEndDate <= GetGanttEndDate());
  displayBegin = prmDisplayBeginDate;
  displayEnd = prmDisplayEndDate;
}

void QGSScale::LoadMonthNames() {
  QGS_TRACE("QGSScale::LoadMonthNames", HV_RET_NONE);
  FillMonthNames();
  SwitchStyleAndSize();
}

// Multibyte languages use plain 10-point text in both rows and 70 pixels per step; others use a
// bold 8-point day row and 60.
void QGSScale::SwitchStyleAndSize() {
  QGS_TRACE("QGSScale::SwitchStyleAndSize", HV_RET_NONE);
  if (QGSIsMultiByteLanguage()) {
    dayFontStyle = 0;
    dayFontSize = 10;
    hourFontStyle = 0;
    hourFontSize = 10;
    QGSSetPixelsPerStep(70);
  } else {
    dayFontStyle = 1;
    dayFontSize = 8;
    hourFontStyle = 0;
    hourFontSize = 8;
    QGSSetPixelsPerStep(60);
  }
}

void QGSScale::ComputeScaleLayout() {
  QGS_TRACE("QGSScale::ComputeScaleLayout", HV_RET_NONE);
  // The ticks start at the display range; `QGSComputeTimeScale` adjusts them for the frame's width
  // and fills the offset, pixel spacing and step in seconds.
  firstTick = displayBegin;
  lastTick = displayEnd;
  const int l = Trunc(GetFrame().Left());
  const int r = Trunc(GetFrame().Right()) - 1;
  const int w = r - l + 1;
  QGSComputeTimeScale(&firstTick, &lastTick, w, &firstOffset, &pixelsPerStep, &step);
  span = displayEnd - displayBegin;
}

void QGSScale::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSScale::Draw", HV_RET_NONE);
  CSubview::Draw(prmUpdate);
  const CRect& f = GetFrame();
  const int l = Trunc(f.Left()), t = Trunc(f.Top());
  const int r = Trunc(f.Right()) - 1, b = Trunc(f.Bottom()) - 1;
  // Frames 8 pixels or less in either direction get only the base drawing.
  if (!(r - l > 8 && b - t > 8)) return;

  ComputeScaleLayout();
  const int w = r - l + 1;
  // `mid` splits the day row (top) from the hour row (bottom); t = 0 and b = 35 give mid = 18.
  const int mid = t + (b - t + 1) / 2;
  xvt::Device* dev = GetXvtWindow();
  QGSGanttPaneHost* controller = Controller(this);
  const int grid = controller != nullptr ? controller->GetGridMode() : 0;
  const int calendar = controller != nullptr ? controller->GetCalendarMode() : 0;

  // The background reaches under the canvas's vertical scroll bar.
  const int sbw = xvt::scrollBarWidth();
  // The clip is widened to paint under the scroll bar, then restored or cleared, so later drawing
  // stays inside the frame.
  const bool hadClip = dev != nullptr && dev->hasClip();
  const xvt::Rct savedClip = dev != nullptr ? dev->clip() : xvt::Rct{};
  if (dev != nullptr) dev->setClip({l, t, r + sbw + 1, b + 1});
  QGSDrawBlock(dev, l, t, r + sbw, b, QGS_COLOR_LIGHT_GREY, 0, 0);
  if (dev != nullptr) {
    if (hadClip) dev->setClip(savedClip);
    else dev->clearClip();
  }
  constexpr int kAll = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;
  QGSDrawBorder(dev, l, t, r, b, QGS_COLOR_BLACK, QGS_COLOR_BLACK, 2, kAll, 1);

  const xvt::Rct u = prmUpdate.ToXvt();  // right and bottom excluded
  int previousDay = -1;
  if (step > 0) {
    // 64-bit ticks keep `tick + step` from overflowing near the last moment. The loop ends once a
    // tick leaves the display range.
    for (int64_t tick = firstTick; tick >= displayBegin && tick <= displayEnd; tick += step) {
      if (tick + step > kLastMoment) break;
      const int32_t moment = static_cast<int32_t>(tick);
      struct tm now {}, next {};
      hvmmttm(moment, &now);
      hvmmttm(static_cast<int32_t>(tick + step), &next);
      // A date label goes on the first tick and on each midnight tick of a new day. For example,
      // with a 6-hour step only the 00:00 ticks qualify.
      const bool newDay = tick == firstTick ||
                          (now.tm_mday != previousDay && now.tm_hour == 0 && now.tm_min == 0);
      previousDay = now.tm_mday;

      const int x1 = l + QGSTimeToPixel(displayBegin, displayEnd, moment, w);
      const int x2 = l + QGSTimeToPixel(displayBegin, displayEnd, static_cast<int32_t>(tick + step), w);
      // Ticks whose span `[x1, x2]` misses the update's columns are skipped but still advance
      // `previousDay`.
      if (x2 < u.left || x1 >= u.right) continue;

      if (newDay) {
        // With calendar bit 0 set, a day label is white on the 1st, or when the next tick's day
        // drops without being the 1st. For example, Jan 30 plus 3 days gives Feb 2: 2 < 30, so the
        // month changed inside this step.
        const bool monthStart =
            (calendar & 0x1) != 0 &&
            (now.tm_mday == 1 || (next.tm_mday < now.tm_mday && next.tm_mday != 1));
        DrawTextDate(x1, t, moment, 2, monthStart ? QGS_COLOR_WHITE : QGS_COLOR_BLACK, 1);
        if (x1 > l) {
          QGSDrawLine(dev, x1 - 1, t + 1, x1 - 1, mid - 1, QGS_COLOR_WHITE, QGS_LINE_SOLID, 1, 0, 0);
          QGSDrawLine(dev, x1, t + 1, x1, mid - 1, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
        }
      }
      // Hour labels appear only for steps shorter than a day (86400 s).
      if (step < 86400) DrawTextDate(x1, mid, moment, 1, QGS_COLOR_BLACK, 0);
      if (x1 > l) {
        QGSDrawLine(dev, x1 - 1, mid + 1, x1 - 1, b - 1, QGS_COLOR_WHITE, QGS_LINE_SOLID, 1, 0, 0);
        QGSDrawLine(dev, x1, mid + 1, x1, b - 1, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
      }
    }
  }

  // The halves look pressed while their grid is on.
  const bool days = (grid & 0x1) != 0, hours = (grid & 0x2) != 0;
  QGSDrawBorder(dev, l, t, r - 1, mid - 1, days ? QGS_COLOR_BLACK : QGS_COLOR_WHITE,
                days ? QGS_COLOR_WHITE : QGS_COLOR_BLACK, 2, kAll, 1);
  QGSDrawBorder(dev, l, mid, r - 1, b, hours ? QGS_COLOR_BLACK : QGS_COLOR_WHITE,
                hours ? QGS_COLOR_WHITE : QGS_COLOR_BLACK, 2, kAll, 1);
}

void QGSScale::DrawTextDate(int prmX, int prmY, int32_t prmMoment, int prmKind, int32_t prmColor,
                            int prmDayFlag) {
  QGS_TRACE("QGSScale::DrawTextDate", HV_RET_NONE);
  char text[MMTLEN + 1];
  ScaleMomentToString(text, prmMoment, step, prmKind);
  const int style = prmDayFlag == 1 ? dayFontStyle : hourFontStyle;
  const int size = prmDayFlag == 1 ? dayFontSize : hourFontSize;
  xvt::Device* dev = GetXvtWindow();
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(dev, text, &width, &leading, &ascent, &descent, style, size);
  const int r = Trunc(GetFrame().Right()) - 1;
  // A label is drawn only if it ends at least 4 pixels before the right edge; labels that do not
  // fit are dropped, not cut.
  if (prmX + width + 4 < r)
    QGSDrawText(dev, prmX, prmY + 1, prmX + width, prmY + 17, text, QGS_COLOR_LIGHT_GREY, prmColor,
                QGS_ALIGN_LEFT, 2, style, size, 0);
}

// Kind 1 gives "HH:MM" and kind 2 the month name with a two-digit day; any other kind gives an
// empty string. The step argument is ignored.
void QGSScale::ScaleMomentToString(char* prmStringMoment, int32_t prmMoment, int32_t, int prmKind) const {
  QGS_TRACE("QGSScale::ScaleMomentToString", HV_RET_NONE);
  HV_PRECONDITION(prmStringMoment != 0);
  // A null buffer returns without writing.
  if (prmStringMoment == nullptr) return;
  struct tm local {};
  hvmmttm(prmMoment, &local);
  // Formatted in full first, so that a text too long for the buffer is
  // reported, then cut to it.
  char text[128] = "";
  if (prmKind == 1) {
    snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  } else if (prmKind == 2) {
    const std::vector<std::string>& names = MonthNames();
    const int month = local.tm_mon;
    const char* name = month >= 0 && month < static_cast<int>(names.size()) ? names[month].c_str() : "";
    snprintf(text, sizeof text, "%s %02d", name, local.tm_mday);
  }
  if (strlen(text) > static_cast<size_t>(MMTLEN)) {
    hvsetloc(__FILE__, __LINE__, 1);
    hvfatalhook("%s", "assert=> MMTLEN >= strlen(prmStringMoment)");
    hvsetloc(nullptr, 0, 0);
  }
  // At most `MMTLEN` characters are copied, then terminated, so `prmStringMoment` needs `MMTLEN` +
  // 1 bytes, as in `DrawTextDate`.
  const size_t n = std::min(strlen(text), static_cast<size_t>(MMTLEN));
  memcpy(prmStringMoment, text, n);
  prmStringMoment[n] = '\0';
}

void QGSScale::Size(const CRect& prmFrame) {
  QGS_TRACE("QGSScale::Size", HV_RET_NONE);
  CSubview::Size(prmFrame);
}

void QGSScale::MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) {
  QGS_TRACE("QGSScale::MouseDown", HV_RET_NONE);
  // Only the left button acts. A click in the top half toggles the day grid and one in the bottom
  // half the hour grid; `prmWhere` is compared with half the frame's height.
  if (prmButton != MB_LEFT) return;
  const long command =
      prmWhere.Y() < GetFrame().Height() / 2 ? QGS_CMD_GRID_DAYS : QGS_CMD_GRID_HOURS;
  // A scale owner gets the command through `MyDoMenuCommand`, any other enclosure through
  // `DoMenuCommand`; with no enclosure nothing happens.
  if (auto* owner = dynamic_cast<QGSScaleOwner*>(GetEnclosure())) {
    owner->MyDoMenuCommand(command, prmShift, prmControl);
  } else if (GetEnclosure() != nullptr) {
    GetEnclosure()->DoMenuCommand(command, prmShift, prmControl);
  }
}
