// The bar between two panes of a chart window that the user drags to share
// the space between them: a vertical bar (6 pixels wide) moved sideways or a
// horizontal bar (6 pixels high) moved up and down. While the user drags, an
// inverted band follows the pointer; on release the enclosing view gets
// DoCommand 25013 (vertical bar) or 25014 (horizontal bar) with the address
// of the bar's new left or top edge in window coordinates.
#pragma once

#include "framework/view.h"

class QGSSplitter : public CSubview {
 public:
  enum { VERTICAL = 0, HORIZONTAL = 1 };

  // prmOrientation: 0 a vertical bar moved horizontally, 1 a horizontal bar
  // moved vertically.
  QGSSplitter(CView* prmEnclosure, const CRect& prmFrame, int prmOrientation);

  int IsDragging() const { return dragging; }
  int GetOrientation() const { return orientation; }
  int GetDragX() const { return dragX; }
  int GetDragY() const { return dragY; }

  // Framework handlers.
  void Draw(const CRect& prmUpdate) override;
  void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseMove(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseUp(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;

 private:
  void DrawBand(int prmCentre);

  int dragging = 0;
  int orientation = VERTICAL;
  int dragX = 0, dragY = 0;
};
