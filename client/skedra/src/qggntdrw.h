// The drawing primitives through which the chart panes and the print routine
// draw: lines, blocks, bevelled borders, boxed and vertical texts, grids and
// the measurement of a text. Each primitive sets the pen, brush and drawing
// tools it needs itself, so callers never touch a window's drawing state.
//
// Coordinates are pixels of the window, x to the right and y down; the right
// and bottom coordinates of a rectangle are included. Colours are colour
// values (0xRRGGBB in the low 24 bits; the top byte is ignored when drawing).
//
// Printing sends every drawing to another window with separate x and y
// factors (QGSSetDrawWindow, QGSSetDrawScale); a caller can make the next
// primitive draw in an inverting mode (QGSSetDrawMode), in which drawing the
// same figure twice restores the picture.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/geometry.h"
#include "xvt/xvt.h"

// Line styles of QGSDrawLine and QGSDrawGrid.
enum { QGS_LINE_SOLID = 0, QGS_LINE_DOTTED = 1, QGS_LINE_DASHED = 2 };
// Alignments of QGSDrawText.
enum { QGS_ALIGN_LEFT = 0, QGS_ALIGN_CENTER = 1, QGS_ALIGN_RIGHT = 2 };
// Sides of QGSDrawBorder (a mask).
enum { QGS_SIDE_TOP = 1, QGS_SIDE_BOTTOM = 2, QGS_SIDE_LEFT = 4, QGS_SIDE_RIGHT = 8 };

// The far limit of a drawn line's ends: the window system's points hold
// 16-bit coordinates.
constexpr int QGS_LINE_LIMIT = 30000;

// Cuts the line from (x1, y1) to (x2, y2) to the part inside the square
// from -limit to +limit in both directions, along the line, so the part
// kept has the line's slope. False when no part of the line lies inside.
// The drawing of a line and the hit test of a link both go through it, so a
// link is hit where it is drawn.
bool QGSClipLine(int* prmX1P, int* prmY1P, int* prmX2P, int* prmY2P,
                 int prmLimit = QGS_LINE_LIMIT);

// A line from (x1, y1) to (x2, y2), both ends included, with optional
// arrowheads; line style 0 solid, 2 dashed, any other dotted. Ends beyond
// QGS_LINE_LIMIT are cut off along the line.
void QGSDrawLine(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                 int32_t prmColor, int prmStyle, int prmWidth, int prmArrowBegin, int prmArrowEnd);

// A plain fill of a rectangle with both corners included.
struct QGSBlockFill {
  int x1, y1, x2, y2;
  int32_t color;
};
// The fills in order, as QGSDrawBlock draws each without hatching, with one
// setting of the drawing state for all of them.
void QGSDrawBlocks(xvt::Device* prmWindow, const QGSBlockFill* prmFills, size_t prmCount);

// A filled rectangle with both corners included; with the hatch flag it is
// hatched in the hatch colour over the fill colour.
void QGSDrawBlock(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                  int32_t prmColor, int32_t prmHatchColor, int prmHatch);
// The same into the window and pixels given, without the print redirection.
void lclDrawBlock(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                  int32_t prmColor, int32_t prmHatchColor, int prmHatch);

// prmWidth nested rings, the outermost on the rectangle. Type 1 and 2: top
// and left in colour 1, bottom and right in colour 2 (white then black is
// raised, black then white sunken); 3: each ring in one colour, colour 1 and
// 2 in turn; 4: as 1, dotted; 5: as 1 with the colours exchanged on every
// other ring. prmMode selects the sides (QGS_SIDE_...).
void QGSDrawBorder(xvt::Device* prmWindow, int prmX1, int prmY1, int prmX2, int prmY2,
                   int32_t prmColor1, int32_t prmColor2, int prmType, int prmMode, int prmWidth);

// A one-line text centred vertically in a box, aligned left (0), centred (1)
// or right (2) with a margin, in the language's font. On the screen a text
// wider than the box is not drawn. Printed, the text is the screen's grown
// with the page: a text the screen shows in the box is printed whole in the
// box on paper, and one too wide for it is cut after the last whole
// character that fits. prmInBox: 0 no fill, 1 fill behind the text's glyph
// height, 3 fill behind the text over the box's height, any other value
// fill the whole box (in the background colour).
void QGSDrawText(xvt::Device* prmWin, int prmLeft, int prmTop, int prmRight, int prmBottom,
                 const char* prmTextP, int32_t prmColorBg, int32_t prmColorFg, int prmAlignment,
                 int prmMargin, int prmFontStyle, int prmFontSize, int prmInBox);

// Width of a text and the metrics of the language's font in a style and size
// on a window; while printing, as the page shows the text (see QGSDrawText),
// in the window's units.
void QGSGetTextSize(xvt::Device* prmWindow, const char* prmTextP, int* prmTextWidthP,
                    int* prmLeadingP, int* prmAscentP, int* prmDescentP, int prmFontStyle,
                    int prmFontSize);

// Vertical lines from the area's left + x offset every x step, horizontal
// lines from its top + y offset every y step, inside the area; a step of 0
// draws no lines in its direction.
void QGSDrawGrid(xvt::Device* prmWindow, const CRect& prmArea, int32_t prmColor,
                 double prmXOffset, double prmXStep, double prmYOffset, double prmYStep,
                 int prmStyle);

// A text as a column of characters from (left, top) down, each in its own
// box of the given width (see QGSDrawText).
void QGSDrawVText(xvt::Device* prmWin, int prmLeft, int prmTop, int prmWidth,
                  const char* prmTextP, int32_t prmColorBg, int32_t prmColorFg,
                  int prmAlignment, int prmMargin, int prmFontStyle, int prmFontSize,
                  int prmInBox);

// The window every primitive draws into instead of the one it is given
// (nullptr: none), and the factors applied to its coordinates. The clip of
// the given window follows the drawing there, scaled by the same factors.
void QGSSetDrawWindow(xvt::Device* prmWindow);
xvt::Device* QGSGetDrawWindow();
void QGSSetDrawScale(float prmXScale, float prmYScale);
// Draw mode of the next primitive (0 copy, 2 and 6 inverting); the primitive
// puts it back to 0.
void QGSSetDrawMode(int prmMode);
int QGSGetDrawMode();
