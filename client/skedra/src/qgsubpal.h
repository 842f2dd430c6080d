// The colour legend of the compare, constraint and synchronisation views:
// blocks are coloured by a signed duration in seconds (zero grey, early
// values through greens, late values through reds, values within a
// tolerance near-grey). The palette owns that mapping and shows it: a strip
// of colour cells, a box with the current block's value on the strip, and
// an information area where the user picks the unit of the scale and edits
// four parameters with a slider. Every change that alters the colours is
// reported to the enclosing view with DoCommand(25011).
#pragma once

#include "qgsubsld.h"

#include <cstdint>

#include "framework/view.h"

class QGSColorPalette : public CSubview {
 public:
  // The palette's slider: edits the parameter of the palette's mode.
  class QGSSlider : public QGSBaseSlider {
   public:
    QGSSlider(QGSColorPalette* prmPaletteP, const CRect& prmFrame, int prmState,
              double prmMinimum, double prmMaximum, double prmStep, double prmValue);
    void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift,
                   bool prmControl) override;
    void MouseMove(const CPoint& prmWhere, int prmButton, bool prmShift,
                   bool prmControl) override;
    void MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
    void Draw(const CRect& prmUpdate) override;

   private:
    QGSColorPalette& palette;
  };

  static constexpr int kHeight = 62;

  QGSColorPalette(CView* prmEnclosure, const CRect& prmFrame);

  int32_t GetDurationColor_1(int32_t prmSeconds) const;
  int32_t GetDurationColor_2(int prmIndex, int prmSteps) const;
  int GetColorIndex(int32_t prmSeconds) const;
  double GetDurationRatio(int32_t prmSeconds) const;
  double ConvertValue(int32_t prmSeconds) const;

  void SetCurrentValue(int32_t prmSeconds, int prmValid);
  void SetColorScale(int prmScale);
  void Update();
  void ChangeCaption();

  void Draw(const CRect& prmUpdate) override;
  void Size(const CRect& prmNewFrame) override;
  void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;

  void DrawColorPalette();
  void DrawThumb();
  void DrawDurationInfo(int32_t prmTextColor);
  void DrawDuration(int32_t prmSeconds, int prmUnit);
  void ComputeInfoAreaWidth();
  void SetSubAreaPlacement(const CRect& prmRect);
  void UpdateThumbColor();

  int GetParameter(int prmIndex) const { return parameters[prmIndex & 3]; }
  int GetUnit() const { return unit; }
  int GetColorScale() const { return colorScale; }
  int GetSteps() const { return steps; }
  int GetCellsAvailable() const { return cellsAvailable; }
  int GetMode() const { return mode; }
  int32_t GetCurrentValue() const { return currentValue; }
  int GetCurrentValid() const { return currentValid; }
  QGSSlider* GetSlider() const { return slider; }
  const CRect& GetStripRect() const { return stripRect; }
  const CRect& GetUnitBox() const { return unitBox; }
  const CRect& GetParameterBox() const { return parameterBox; }

 private:
  friend class QGSSlider;
  int UnitSeconds() const;
  int NeededCells(int32_t prmSeconds) const;
  bool ProperSize() const;
  void SendLegendChanged();
  // The colour index of a cell of the strip by its position.
  int CellIndex(int prmCell) const;
  int CellCount() const;
  void SetSliderRange(double prmMinimum, double prmMaximum, double prmValue);

  QGSSlider* slider = nullptr;
  int parameters[4] = {1209600, 0, 0, 7862400};
  int unit;
  int colorScale = 2;
  int steps = 0;
  int cellsAvailable = 0;
  int cellCount = 0;
  float cellWidth = 0;
  int32_t currentValue = 0;
  int currentValid = 0;
  int mode = 0;
  int pressedArea = 0;
  CRect stripRect, sliderRect, infoRect, unitBox, parameterBox;
  int infoAreaWidth = 0;
  int captionStyle = 1, captionSize = 8, valueStyle = 0, valueSize = 8;
};
