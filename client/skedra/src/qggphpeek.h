// Untraced reads of a chart for the chart canvas's loops over every block:
// taken once before a loop, read for each block inside it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qgdta.h"

struct QGSChartPeek {
  explicit QGSChartPeek(QGSGanttData* prmData)
      : data(prmData),
        count(prmData != nullptr ? prmData->CntBlock() : 0),
        blocks(count > 0 ? prmData->GetBlock(0) : nullptr),
        pair(std::max(0, QGSGanttBlock::PairOf(prmData != nullptr ? prmData->GetDateMode()
                                                                  : QGSCALCULATEDDATE))) {
    if (prmData != nullptr) view = prmData->GetGanttView()->PeekCurrentEntries(&viewCount);
  }
  bool Valid(int prmBlock) const { return prmBlock >= 0 && prmBlock < count; }
  int32_t Begin(int prmBlock) const { return Valid(prmBlock) ? blocks[prmBlock].PeekBeginDate(pair) : 0; }
  int32_t End(int prmBlock) const { return Valid(prmBlock) ? blocks[prmBlock].PeekEndDate(pair) : 0; }
  int SequenceKey(int prmBlock) const { return Valid(prmBlock) ? blocks[prmBlock].SequenceKey() : 0; }
  // The block's colour in the current view (an entry the view lacks is
  // reported by the chart data).
  int32_t ViewColor(int prmBlock) const {
    if (prmBlock >= 0 && prmBlock < viewCount) return view[prmBlock].color;
    return data->GetViewColor(prmBlock);
  }

  QGSGanttData* data;
  int count;
  const QGSGanttBlock* blocks;
  int pair;
  const QGSGanttViewEntry* view = nullptr;
  int viewCount = 0;
};

// The canvas's geometry shared by its drawing and its hit tests.
namespace qggphgeo {

inline constexpr const char* kDefault = "Default assertion failed!";

// The bar of a line starts 2 pixels below the line's top and is 16 pixels high.
inline constexpr int kBarOffset = 2;
inline constexpr int kBarHeight = 15;

inline int Trunc(float v) { return static_cast<int>(v); }

// A block's bar on the canvas.
struct Box {
  int left, top, right, bottom;
};

// Where a link's line meets its from block's bar and its to block's: the
// facing edges when the blocks lie on different lines, the middles when on
// one line; across, the from block's middle when it lies over the to
// block, otherwise the nearer ends.
inline void Attach(const Box& prmFrom, const Box& prmTo, int* prmX1P, int* prmY1P, int* prmX2P,
                   int* prmY2P) {
  const int fl = prmFrom.left, ft = prmFrom.top, fr = prmFrom.right, fb = prmFrom.bottom;
  const int tl = prmTo.left, tt = prmTo.top, tr = prmTo.right, tb = prmTo.bottom;
  const int fmx = fl + (fr - fl) / 2, fmy = ft + (fb - ft) / 2;
  const int tmx = tl + (tr - tl) / 2, tmy = tt + (tb - tt) / 2;
  if (tmy > fmy) {
    *prmY1P = fb;
    *prmY2P = tt;
  } else if (tmy < fmy) {
    *prmY1P = ft;
    *prmY2P = tb;
  } else {
    *prmY1P = fmy;
    *prmY2P = tmy;
  }
  if (tl < fmx && fmx < tr) {
    *prmX1P = fmx;
    *prmX2P = tmx;
  } else if (tl >= fmx) {
    *prmX2P = tl;
    *prmX1P = tl < fr ? fmx : fr;
  } else {
    *prmX2P = tr;
    *prmX1P = fl < tr ? fmx : fl;
  }
}

}  // namespace qggphgeo
