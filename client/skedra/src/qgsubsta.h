// The status bar along the bottom of a chart window: from the right edge
// leftwards three captioned slots (a duration, a date and a code) and, in
// the rest of the width, an information slot where the canvas shows the
// date under the pointer. Each update draws its slot at once; a slot whose
// text needs another width lays the bar out again and redraws it whole.
#pragma once

#include <cstdint>
#include <string>

#include "framework/view.h"

class QGSStatusBar : public CSubview {
 public:
  // A captioned slot.
  struct Slot {
    std::string value;
    std::string caption;
    CRect valueRect;
    CRect captionRect;
    int captionWidth = 0;
    int valueWidth = 0;
    int shown = 1;
  };

  QGSStatusBar(CView* prmEnclosure, const CRect& prmFrame);
  ~QGSStatusBar() override;

  // Framework handlers.
  void Draw(const CRect& prmUpdate) override;
  void Size(const CRect& prmFrame) override;

  // Values: a null text or a 0 moment only redraws; a duration is always a
  // value.
  void UpdateCode(const char* prmTextP);
  void UpdateDate(int32_t prmMoment);
  void UpdateDuration_2(int32_t prmSeconds);
  void UpdateDuration_1();
  // Captions: null only redraws.
  void UpdateCodeToken(const char* prmTextP);
  void UpdateDateToken(const char* prmTextP);
  void UpdateDurationToken(const char* prmTextP);
  // The information slot: a moment (0 clears it), cleared, its frame.
  void UpdateProbe(int32_t prmMoment);
  void ClearSlot();
  void UpdateInfo();

  void ComputeFieldSize();
  void ComputeCharUnit();

  const Slot& GetCodeSlot() const { return code; }
  const Slot& GetDateSlot() const { return date; }
  const Slot& GetDurationSlot() const { return duration; }
  const CRect& GetInfoRect() const { return infoRect; }
  int IsInfoShown() const { return infoShown; }
  const std::string& GetProbeText() const { return probeText; }
  int32_t GetLastProbe() const { return lastProbe; }
  int GetCharUnit() const { return charUnit; }
  int GetCaptionStyle() const { return captionStyle; }

 private:
  // Sets a value text and draws its box; minimumUnits: the box's least width
  // in width units; dataFont: measured and drawn in the data language's font.
  void SetValue(Slot& prmSlot, const std::string& prmText, int prmMinimumUnits, int prmDataFont);
  void DrawValue(const Slot& prmSlot, int prmDataFont);
  void SetCaption(Slot& prmSlot, const char* prmTextP);
  void DrawCaption(const Slot& prmSlot);
  int Measure(const std::string& prmText, int prmStyle, int prmDataFont);

  int charUnit = 0;
  int captionStyle = 1;
  Slot date, duration, code;
  CRect infoRect;
  int infoShown = 1;
  std::string probeText;
  int32_t lastProbe = 0;  // the moment last probed on this bar, 0 after a clear
};
