// A horizontal slider pane: a track across the pane and a thumb dragged with
// the left mouse button. Its value lies between a minimum and a maximum and
// snaps to whole multiples of a step; the thumb follows the value, and the
// value follows the thumb while it is dragged.
#pragma once

#include <cstdint>

#include "framework/view.h"

class QGSBaseSlider : public CSubview {
 public:
  enum { STATE_IDLE = 0, STATE_PRESSED = 1, STATE_DRAGGING = 2 };

  QGSBaseSlider(CView* prmEnclosure, const CRect& prmFrame, int prmState, double prmMinimum,
                double prmMaximum, double prmStep, double prmValue);

  void SetRange(double prmMinimum, double prmMaximum, double prmValue);
  void SetStep(double prmStep) { step = prmStep; }
  void SetThumbColor(int32_t prmColor) { thumbColor = prmColor; }
  void UpdateThumbColor(int32_t prmColor);

  double GetValue() const { return value; }
  double GetMinimum() const { return minimum; }
  double GetMaximum() const { return maximum; }
  double GetStep() const { return step; }
  int32_t GetThumbColor() const { return thumbColor; }
  int GetState() const { return state; }
  double GetThumbPixel() const { return thumbPixel; }
  int GetThumbWidth() const { return thumbWidth; }

  // prmFromValue 1: the thumb from the value; 0: the value from the pointer.
  void SetThumb(int prmFromValue);
  void GetThumbLayout(int* prmLeftP, int* prmTopP, int* prmRightP, int* prmBottomP) const;
  void ClearThumb(const CRect& prmArea);
  void DrawThumb();

  // Framework handlers.
  void Draw(const CRect& prmUpdate) override;
  void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseMove(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;

 protected:
  // The thumb's box as a framework rectangle (right and bottom excluded).
  CRect ThumbRect() const;
  // false (after a contract failure) for a button other than the three.
  static bool IsLeft(int prmButton);

 private:
  double minimum = 0;
  double maximum = 0;
  int state = STATE_IDLE;
  double step = 1;
  int32_t thumbColor = 0;
  double thumbPixel = 0;
  double value = 0;
  double pointer = 0;
  int thumbWidth = 21;
};
