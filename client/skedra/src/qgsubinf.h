// The information panel of a chart window: one information table shown as a
// grid of ten text columns, each cell drawn in the colours, weight and
// alignment of its style code. Rows scroll vertically by whole rows and the
// grid horizontally by pixels, with two scroll bars of the panel's own. The
// panel keeps its own copy of every text.
#pragma once

#include "framework/view.h"
#include "hvlib.h"
#include "qgdtainf.h"

class QGSTextBox : public CSubview {
 public:
  QGSTextBox(CView* prmEnclosure, const CRect& prmFrame);
  ~QGSTextBox() override;

  // Stores one cell (a copy of the text without surrounding blanks; "-" for
  // nullptr), replacing the cell already at that row and column.
  virtual void AddInfo(int prmStyle, int prmColumn, int prmKey, const char* prmTextP);
  // Adds every cell of the table (which stays the caller's), then lays out.
  virtual void SetText(const QGSInfoStruct* prmTableP);
  // Empties the panel and resets its scroll positions, then lays out.
  virtual void ClearText();
  virtual void ComputeColumnsWidth();
  virtual void ReSizeScrollBar(const CRect& prmRect);
  virtual int FindRow(const HVVector* prmRowsP, int prmKey, int* prmPosP);
  virtual int FindColumn(const HVVector* prmCellsP, int prmColumn, int* prmPosP);

  void Draw(const CRect& prmUpdate) override;
  void Size(const CRect& prmNewFrame) override;
  void VScroll(int prmKind, float prmPosition) override;
  void HScroll(int prmKind, float prmPosition) override;

  void SwitchStyleAndSize();
  void ChangeCaption();  // after a change of interface language

  void SetVScrollBar(NScrollBar* prmBarP);
  NScrollBar* GetVScrollBar() const;
  void SetHScrollBar(NScrollBar* prmBarP);
  NScrollBar* GetHScrollBar() const;

  // State for the chart window and the tests.
  const HVVector* GetRows() const { return &rows; }
  int GetColumnWidth(int prmColumn) const;
  int GetRowHeight() const { return rowHeight; }
  int GetEmphasisStyle() const { return emphasisStyle; }
  int GetFontSize() const { return fontSize; }
  int GetFirstRow() const { return firstRow; }
  int GetRowCount() const { return rowCount; }
  int GetNaturalWidth() const { return naturalWidth; }
  int GetHorizontalOffset() const { return horizontalOffset; }
  int GetColumnCount() const { return columnCount; }

 protected:
  void ResetRow(const CRect& prmRect);
  void ResetColumn(const CRect& prmRect);
  int ResetVScrollBar();
  int ResetHScrollBar();

 private:
  void FreeAll();

  HVVector rows;          // QGSInfoRow by ascending key
  HVVector columnWidths;  // int, 10 after a layout
  int rowHeight = 16;
  int emphasisStyle = 1;
  int fontSize = 8;
  int firstRow = 0;
  int rowCount = 0;
  int naturalWidth = 0;
  int horizontalOffset = 0;
  int columnCount = 10;
  NScrollBar* vScrollBarP = nullptr;
  NScrollBar* hScrollBarP = nullptr;
};
