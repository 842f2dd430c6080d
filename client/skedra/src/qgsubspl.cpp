// The splitter bar: its bevel, the inverted band that follows the pointer
// while it is dragged, and the new edge reported on release.
#include "qgsubspl.h"

#include <algorithm>

#include "framework/window.h"
#include "hvlib.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qgsubhst.h"

namespace {

// Draw paints the bar only when its thickness across is exactly 6 pixels.
constexpr int kThickness = 6;
constexpr int kAll = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;

int Trunc(float v) { return static_cast<int>(v); }

}  // namespace

// The orientation is not checked: any value other than VERTICAL takes the horizontal branches.
QGSSplitter::QGSSplitter(CView* prmEnclosure, const CRect& prmFrame, int prmOrientation)
    : CSubview(prmEnclosure, prmFrame), orientation(prmOrientation) {
  QGS_TRACE("QGSSplitter::CONSTRUCTOR", HV_RET_NONE);
}

void QGSSplitter::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSSplitter::Draw", HV_RET_NONE);
  CSubview::Draw(prmUpdate);
  const CRect& f = GetFrame();
  const int l = Trunc(f.Left()), t = Trunc(f.Top());
  const int r = Trunc(f.Right()) - 1, b = Trunc(f.Bottom()) - 1;
  const int w = Trunc(f.Right()) - l, h = Trunc(f.Bottom()) - t;
  const bool vertical = orientation == VERTICAL;
  // A bar of the wrong thickness, or one 2 pixels long or less, is not drawn at all: for example,
  // a vertical bar 6 wide and 2 high.
  if (vertical ? !(w == kThickness && h > 2) : !(h == kThickness && w > 2)) return;

  xvt::Device* dev = GetXvtWindow();
  QGSDrawBlock(dev, l, t, r, b, QGS_COLOR_LIGHT_GREY, 0, 0);
  // During a drag the bevel colours are swapped, so the bar looks sunken.
  const int c1 = dragging != 0 ? QGS_COLOR_GREY : QGS_COLOR_WHITE;
  const int c2 = dragging != 0 ? QGS_COLOR_WHITE : QGS_COLOR_GREY;
  if (vertical) {
    // The black lines go only on the two long sides; the bevel is inset one pixel inside them.
    QGSDrawBorder(dev, l, t, r, b, QGS_COLOR_BLACK, QGS_COLOR_BLACK, 2, QGS_SIDE_LEFT | QGS_SIDE_RIGHT, 1);
    QGSDrawBorder(dev, l + 1, t, r - 1, b, c1, c2, 2, kAll, 1);
  } else {
    QGSDrawBorder(dev, l, t, r, b, QGS_COLOR_BLACK, QGS_COLOR_BLACK, 2, QGS_SIDE_TOP | QGS_SIDE_BOTTOM, 1);
    QGSDrawBorder(dev, l, t + 1, r, b - 1, c1, c2, 2, kAll, 1);
  }
}

void QGSSplitter::MouseDown(const CPoint& prmWhere, int prmButton, bool, bool) {
  QGS_TRACE("QGSSplitter::MouseDown", HV_RET_NONE);
  if (prmButton == MB_RIGHT || prmButton == MB_MIDDLE) return;
  if (prmButton != MB_LEFT) {
    HV_DEFAULT_ASSERT();
    return;
  }
  const CRect client = GetClientRect();
  // This is half the bar's size in each direction: a vertical bar 6 wide gives hw 3.
  const int hw = Trunc(GetFrame().Width()) / 2, hh = Trunc(GetFrame().Height()) / 2;
  dragging = 1;
  // The pointer is shifted by the client's left and top. Keeping the centre at least half a bar
  // keeps the band's left or top edge (centre - hw) from going negative.
  dragX = std::max(Trunc(client.Left() + prmWhere.X()), hw);
  dragY = std::max(Trunc(client.Top() + prmWhere.Y()), hh);
  // The redraw with dragging set shows the sunken bevel. The pointer stays trapped until MouseUp
  // releases it.
  Draw(GetFrame());
  TrapPointer();
}

void QGSSplitter::MouseMove(const CPoint& prmWhere, int, bool, bool) {
  QGS_TRACE("QGSSplitter::MouseMove", HV_RET_NONE);
  const CRect client = GetClientRect();
  const int hw = Trunc(GetFrame().Width()) / 2, hh = Trunc(GetFrame().Height()) / 2;
  CWindow* window = GetCWindow();
  const CRect area = window != nullptr ? window->GetClientRect() : client;
  // The band stays half a bar inside the window's client area.
  const int x = std::clamp(Trunc(client.Left() + prmWhere.X()), Trunc(area.Left()) + hw,
                           std::max(Trunc(area.Left()) + hw, Trunc(area.Right()) - hw));
  const int y = std::clamp(Trunc(client.Top() + prmWhere.Y()), Trunc(area.Top()) + hh,
                           std::max(Trunc(area.Top()) + hh, Trunc(area.Bottom()) - hh));
  // The clamping runs even when no drag is in progress; only the band drawing needs a drag.
  if (dragging == 0) return;
  if (orientation == VERTICAL) {
    if (x == dragX) return;
    // Drawing the band again at the old centre inverts it back, and then it is drawn at the new
    // centre; an unchanged centre skips both draws.
    DrawBand(dragX);
    dragX = x;
    DrawBand(dragX);
  } else {
    if (y == dragY) return;
    DrawBand(dragY);
    dragY = y;
    DrawBand(dragY);
  }
}

void QGSSplitter::MouseUp(const CPoint&, int prmButton, bool, bool) {
  QGS_TRACE("QGSSplitter::MouseUp", HV_RET_NONE);
  if (prmButton != MB_LEFT || dragging == 0) return;
  // Dragging is cleared before the redraw, so the bevel comes back raised.
  dragging = 0;
  Draw(GetFrame());
  ReleasePointer();
  const int hw = Trunc(GetFrame().Width()) / 2, hh = Trunc(GetFrame().Height()) / 2;
  // The centre minus half the thickness gives the bar's new left or top edge: dragX 203 with hw 3
  // gives 200. The address of this local is valid only during the DoCommand call.
  int edge = orientation == VERTICAL ? dragX - hw : dragY - hh;
  if (GetEnclosure() != nullptr)
    GetEnclosure()->DoCommand(orientation == VERTICAL ? QGS_CMD_VSPLITTER_RELEASED
                                                      : QGS_CMD_HSPLITTER_RELEASED,
                              CommandData(static_cast<void*>(&edge)));
}

// The band across the splitter's length at a centre, inverted: black in the
// not-xor mode inverts every pixel, and drawing it again restores them.
void QGSSplitter::DrawBand(int prmCentre) {
  QGS_TRACE("QGSSplitter::DrawBand", HV_RET_NONE);
  const CRect& f = GetFrame();
  const int hw = Trunc(f.Width()) / 2, hh = Trunc(f.Height()) / 2;
  QGSSetDrawMode(6);
  // The band is one bar thick around the centre and spans the frame's full length: centre 203 with
  // hw 3 covers columns 200 to 206.
  if (orientation == VERTICAL)
    QGSDrawBlock(GetXvtWindow(), prmCentre - hw, Trunc(f.Top()), prmCentre + hw, Trunc(f.Bottom()),
                 QGS_COLOR_BLACK, 0, 0);
  else
    QGSDrawBlock(GetXvtWindow(), Trunc(f.Left()), prmCentre - hh, Trunc(f.Right()), prmCentre + hh,
                 QGS_COLOR_BLACK, 0, 0);
}
