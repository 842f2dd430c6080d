// The label list at the left of a chart window: one row per line group of
// the chart, as high as the label's lines on the canvas, under a header row
// as high as the time scale. Nine columns: row number, code, name and the
// label's statistics (shares earlier, on time and later than the compare
// date, blocks, duration, down time); columns without data can be hidden.
// It scrolls horizontally by whole columns; vertically it follows the
// canvas through SetFirstRow.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/view.h"
#include "hvlib.h"

class QGSGanttData;
class QGSGanttLabel;

// One row: height in pixels and label index.
struct QGSLabelRow {
  int height;
  int labelIndex;
};

class QGSLabelList : public CSubview {
 public:
  static constexpr int kColumnCount = 9;
  static constexpr int kCanvasLineHeight = 22;
  static constexpr int kScrollBarHeight = 17;

  QGSLabelList(CView* prmEnclosure, const CRect& prmFrame, QGSGanttData* prmDataP,
               int prmHeaderHeight);
  ~QGSLabelList() override;

  void ComputeColumnsWidth(int prmHideEmptyColumns);
  void UpdateColumnsWidth();
  void ResetRows(int prmCount);
  void SetRow(int prmIndex, int prmLabelIndex, int prmHeight);
  QGSLabelRow GetRow(int prmIndex) const;
  int CntRow() const { return rows.count; }
  void SetFirstRow(int prmCanvasLine) { firstRow = prmCanvasLine; }
  int GetFirstRow() const { return firstRow; }
  void FreeRows();
  void ScrollColumns(int prmDelta);
  void ReSizeScrollBar(const CRect& prmRect);

  void Draw(const CRect& prmUpdate) override;
  void Size(const CRect& prmNewFrame) override;
  void HScroll(int prmKind, float prmPosition) override;

  void SetHScrollBar(NScrollBar* prmBarP);
  NScrollBar* GetHScrollBar() const;

  int GetColumnWidth(int prmColumn) const;
  int GetFirstColumn() const { return firstColumn; }
  int GetVisibleColumns() const { return visibleColumns; }
  int GetHideEmptyColumns() const { return hideEmptyColumns; }
  // The text of a column for a label (row number, code, name, statistics).
  static std::string CellText(QGSGanttData* prmDataP, int prmLabelIndex, int prmColumn);

 protected:
  void ResetColumn(const CRect& prmRect);
  void ResetHScrollBar();
  // The first label row to draw and the pixels of it above the pane.
  void FindRowOffset(int* prmRowP, int* prmHiddenP) const;

 private:
  QGSGanttData* dataP;
  HVList columnWidths;  // int
  int columnCount = kColumnCount;
  int firstRow = 0;
  int headerHeight;
  HVList rows;  // QGSLabelRow
  int firstColumn = 0;
  int visibleColumns = 0;
  int hideEmptyColumns = 1;
  NScrollBar* hScrollBarP = nullptr;
  // The widths of the cell texts measured so far, in the font named by
  // cellWidthsFont: a display rebuilt after a filter or a date change
  // measures only the texts it has not met before.
  std::unordered_map<std::string, int> cellWidths;
  std::string cellWidthsFont;
  // The widths of the number cells met so far, by the numbers they show:
  // a share by its count and blocks, a count, a duration by its seconds
  // (under the decimal point and the unit names of numberWidthsUnits). Most numbers of a rebuilt
  // display were shown before: their texts are then neither made nor
  // looked up.
  std::unordered_map<uint64_t, int> shareWidths;
  std::unordered_map<int, int> countWidths;
  std::unordered_map<int, int> durationWidths;
  std::string numberWidthsUnits;
  // The code and name cells of each label as last measured: the label's
  // texts untrimmed, and the widths of their cells (-1: not yet).
  struct LabelTextWidths {
    std::string code, name;
    int codeWidth = -1, nameWidth = -1;
  };
  std::vector<LabelTextWidths> labelTextWidths;
  // The width of a cell text, measured once in the cell font.
  int TextWidth(xvt::Device* prmDevP, const std::string& prmText);
  // The width of the cell of a number column (3 to 8) of a label.
  int NumberCellWidth(xvt::Device* prmDevP, const QGSGanttLabel& prmLabel, int prmColumn);
  // The width of the code (column 1) or name (2) cell of a label.
  int LabelTextWidth(xvt::Device* prmDevP, int prmLabelIndex, const QGSGanttLabel& prmLabel,
                     int prmColumn);
};
