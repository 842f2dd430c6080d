// The time scale above the chart canvas: an upper row naming the days and a
// lower row naming the times of day (when the ticks are finer than a day),
// with tick marks that line up with the canvas's time grid. A click on a
// half toggles the day or the hour grid through the chart window's menu
// command handler; a half looks pressed while its grid is on.
#pragma once

#include <cstdint>

#include "framework/view.h"
#include "qgappcmd.h"

// Length of a scale text, without its terminator.
constexpr int MMTLEN = 25;

// The chart window controller as the scale sees it: its menu command
// handler (0: not handled).
class QGSScaleOwner {
 public:
  virtual ~QGSScaleOwner() = default;
  virtual int MyDoMenuCommand(long prmCommand, bool prmShift, bool prmControl) = 0;
};

class QGSScale : public CSubview {
 public:
  QGSScale(CView* prmEnclosure, const CRect& prmFrame);

  // The chart's range, then the window shown (SetDisplayDates).
  void SetDates(int32_t prmGanttBeginDate, int32_t prmGanttEndDate, int32_t prmDisplayBeginDate,
                int32_t prmDisplayEndDate);
  void SetDisplayDates(int32_t prmDisplayBeginDate, int32_t prmDisplayEndDate);
  int32_t GetGanttBeginDate() const { return ganttBegin; }
  int32_t GetGanttEndDate() const { return ganttEnd; }
  int32_t GetDisplayBeginDate() const { return displayBegin; }
  int32_t GetDisplayEndDate() const { return displayEnd; }

  // Month names of the interface language (after a language change), then
  // the fonts and the tick spacing.
  void LoadMonthNames();
  // Fonts and tick spacing for the interface language.
  void SwitchStyleAndSize();

  void ComputeScaleLayout();
  void DrawTextDate(int prmX, int prmY, int32_t prmMoment, int prmKind, int32_t prmColor,
                    int prmDayFlag);
  // kind 1: "hh:mm"; kind 2: "Mon dd". The buffer holds MMTLEN + 1 bytes.
  void ScaleMomentToString(char* prmStringMoment, int32_t prmMoment, int32_t prmStep,
                           int prmKind) const;

  // Layout results (for the chart window and the tests).
  int32_t GetStep() const { return step; }
  int32_t GetFirstTick() const { return firstTick; }
  int32_t GetLastTick() const { return lastTick; }
  double GetPixelsPerStep() const { return pixelsPerStep; }
  int GetDayFontStyle() const { return dayFontStyle; }
  int GetDayFontSize() const { return dayFontSize; }
  int GetHourFontStyle() const { return hourFontStyle; }
  int GetHourFontSize() const { return hourFontSize; }

  // Framework handlers.
  void Draw(const CRect& prmUpdate) override;
  void Size(const CRect& prmFrame) override;
  void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;

 private:
  int dayFontStyle = 1, dayFontSize = 8;
  int hourFontStyle = 0, hourFontSize = 8;
  int32_t firstTick = 0, lastTick = 0;
  int32_t ganttBegin = 0, ganttEnd = 0;
  int32_t displayBegin = 0, displayEnd = 0;
  int32_t span = 0;
  int32_t step = 0;
  double firstOffset = 0, pixelsPerStep = 0;
};
