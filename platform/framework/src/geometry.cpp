/*
 * Set operations on rectangles, and their conversion to integer xvt rectangles.
 */
#include <algorithm>
#include <cmath>

#include "framework/geometry.h"

CRect CRect::Intersection(const CRect& o) const {
  CRect r(std::max(left_, o.left_), std::max(top_, o.top_), std::min(right_, o.right_),
          std::min(bottom_, o.bottom_));
  // Disjoint rectangles give a zero-size rectangle at the larger left and top: (0,0,5,5) with
  // (10,10,20,20) gives (10,10,10,10).
  if (r.IsEmpty()) return CRect(r.left_, r.top_, r.left_, r.top_);
  return r;
}

CRect CRect::Union(const CRect& o) const {
  // An empty rectangle adds nothing to the union.
  if (IsEmpty()) return o;
  if (o.IsEmpty()) return *this;
  return CRect(std::min(left_, o.left_), std::min(top_, o.top_), std::max(right_, o.right_),
               std::max(bottom_, o.bottom_));
}

// Rounds outward so the integer rectangle covers the fractional one: (0.5,1.2,3.1,4.0) becomes
// (0,1,4,4).
xvt::Rct CRect::ToXvt() const {
  return {static_cast<int>(std::floor(left_)), static_cast<int>(std::floor(top_)),
          static_cast<int>(std::ceil(right_)), static_cast<int>(std::ceil(bottom_))};
}
