// Points and rectangles of the framework, in float window units.
#pragma once

#include "xvt/xvt.h"

// A pair of floats, the origin by default; + and - work per coordinate, e.g. (1, 2) + (3, 4) gives
// (4, 6).
class CPoint {
 public:
  CPoint() = default;
  CPoint(float x, float y) : x_(x), y_(y) {}
  float X() const { return x_; }
  float Y() const { return y_; }
  void SetX(float x) { x_ = x; }
  void SetY(float y) { y_ = y; }
  CPoint operator+(const CPoint& o) const { return {x_ + o.x_, y_ + o.y_}; }
  CPoint operator-(const CPoint& o) const { return {x_ - o.x_, y_ - o.y_}; }
  friend bool operator==(const CPoint&, const CPoint&) = default;

 private:
  float x_ = 0, y_ = 0;
};

// left, top, right, bottom; a point lies inside when left <= x < right and
// top <= y < bottom.
class CRect {
 public:
  CRect() = default;
  CRect(float left, float top, float right, float bottom)
      : left_(left), top_(top), right_(right), bottom_(bottom) {}
  // Copies the four sides of the xvt rectangle as they are.
  static CRect FromXvt(const xvt::Rct& r) { return CRect(r.left, r.top, r.right, r.bottom); }

  float Left() const { return left_; }
  float Top() const { return top_; }
  float Right() const { return right_; }
  float Bottom() const { return bottom_; }
  // Width and Height turn negative when right or bottom lie before left or top; IsEmpty counts
  // such rectangles as empty.
  float Width() const { return right_ - left_; }
  float Height() const { return bottom_ - top_; }
  CPoint TopLeft() const { return {left_, top_}; }
  CPoint BottomRight() const { return {right_, bottom_}; }
  void SetLeft(float v) { left_ = v; }
  void SetTop(float v) { top_ = v; }
  void SetRight(float v) { right_ = v; }
  void SetBottom(float v) { bottom_ = v; }

  // A zero or negative size on either axis is empty, e.g. (0, 0, 5, 0) has no height.
  bool IsEmpty() const { return right_ <= left_ || bottom_ <= top_; }
  // Half-open, so (0, 0, 10, 10) contains (0, 0) but not (10, 5).
  bool Contains(const CPoint& p) const {
    return p.X() >= left_ && p.X() < right_ && p.Y() >= top_ && p.Y() < bottom_;
  }
  // True only when the overlap returned by Intersection has positive width and height.
  bool Intersects(const CRect& o) const { return !Intersection(o).IsEmpty(); }
  CRect Intersection(const CRect& o) const;
  CRect Union(const CRect& o) const;
  CRect Offset(float dx, float dy) const { return {left_ + dx, top_ + dy, right_ + dx, bottom_ + dy}; }
  // Each side moves inward by dx or dy, e.g. Inset(2, 1) of (0, 0, 10, 10) gives (2, 1, 8, 9);
  // negative values enlarge it.
  CRect Inset(float dx, float dy) const { return {left_ + dx, top_ + dy, right_ - dx, bottom_ - dy}; }
  // Whole pixels: left and top rounded down, right and bottom rounded up.
  xvt::Rct ToXvt() const;
  friend bool operator==(const CRect&, const CRect&) = default;

 private:
  // All sides zero by default, so a default rectangle is empty.
  float left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};
