// The drawing primitives: pixels on the raster back end, calls on the
// recording back end (print redirection), the inverting draw modes.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qgdtasvc.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibtest.h"
#include "xvt/qtdevice.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x808080;

using qglibtest::RecordReport;
using qglibtest::Reports;

// Every test starts and ends with the drawing state at rest, and records
// the contract reports.
class DrawState : public ::testing::Test {
 protected:
  void SetUp() override {
    // Texts are drawn in the interface language's font.
    qglibtest::UseEnglishTexts();
    Reports().clear();
    hvsetfat(RecordReport);
    Rest();
  }
  void TearDown() override {
    Rest();
    hvsetfat(nullptr);
  }
  static void Rest() {
    QGSSetDrawWindow(nullptr);
    QGSSetDrawScale(1.0f, 1.0f);
    QGSSetDrawMode(0);
  }
};

// A raster device on a 96-dpi image filled with a background colour.
class RasterDraw : public DrawState {
 protected:
  void SetUp() override {
    DrawState::SetUp();
    xvttest::ensureApplication();
    image = QImage(80, 60, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    Fill(kWhite);
    dev = std::make_unique<xvt::RasterDevice>(&image);
  }
  void TearDown() override {
    dev.reset();
    DrawState::TearDown();
  }
  void Fill(uint32_t colour) { image.fill(QColor::fromRgb(colour)); }
  uint32_t Px(int x, int y) { return xvttest::pixel(image, x, y); }
  // The pixels of a colour, as a sorted list of points.
  std::vector<std::pair<int, int>> PixelsOf(uint32_t colour) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (Px(x, y) == colour) out.push_back({x, y});
    return out;
  }
  int CountOf(uint32_t colour) { return static_cast<int>(PixelsOf(colour).size()); }
  // Pixels that differ from the background: inside the rectangle (corners
  // included) and outside it.
  void CountChanged(uint32_t background, int x1, int y1, int x2, int y2, int* inside,
                    int* outside) {
    *inside = *outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (Px(x, y) != background)
          ++(x >= x1 && x <= x2 && y >= y1 && y <= y2 ? *inside : *outside);
  }
  QImage image;
  std::unique_ptr<xvt::RasterDevice> dev;
};

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

TEST_F(RasterDraw, LinesIncludeBothEnds) {
  struct Case {
    int x1, y1, x2, y2;
    int count;
  } cases[] = {
      {10, 10, 10, 10, 1},  // one point: one pixel
      {10, 5, 20, 5, 11},   // x 10 to 20
      {20, 5, 10, 5, 11},   // the other way
      {3, 10, 3, 20, 11},
      {3, 20, 3, 10, 11},
      {0, 0, 79, 0, 80},
  };
  for (const Case& c : cases) {
    Fill(kWhite);
    QGSDrawLine(dev.get(), c.x1, c.y1, c.x2, c.y2, 0x07000000, QGS_LINE_SOLID, 1, 0, 0);
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    EXPECT_EQ(c.count, CountOf(kBlack));
    EXPECT_EQ(kBlack, Px(c.x1, c.y1));
    EXPECT_EQ(kBlack, Px(c.x2, c.y2));
  }
  // A one-point line lights exactly that pixel.
  Fill(kWhite);
  QGSDrawLine(dev.get(), 10, 10, 10, 10, 0x0000FF, QGS_LINE_SOLID, 1, 0, 0);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{10, 10}}), PixelsOf(0x0000FF));
  // A line from (10, 5) to (20, 5) stops at 20.
  Fill(kWhite);
  QGSDrawLine(dev.get(), 10, 5, 20, 5, 0xFF0000, QGS_LINE_SOLID, 1, 0, 0);
  EXPECT_EQ(kWhite, Px(9, 5));
  EXPECT_EQ(0xFF0000u, Px(10, 5));
  EXPECT_EQ(0xFF0000u, Px(20, 5));
  EXPECT_EQ(kWhite, Px(21, 5));
}

// Far ends are cut off along the line at +-30000, so the part drawn keeps
// the line's slope.
TEST_F(DrawState, FarLineEndsAreCutAlongTheLine) {
  struct Case {
    int x1, y1, x2, y2;
    xvt::Pnt from, to;  // as drawn: the end one further
  } cases[] = {
      {0, 5, 100000, 5, {0, 5}, {30001, 5}},
      {100000, 5, 0, 5, {30000, 5}, {-1, 5}},
      {-100000, 5, 0, 5, {-30000, 5}, {1, 5}},
      {5, 0, 5, 100000, {5, 0}, {5, 30001}},
      {5, -70000, 5, 10, {5, -30000}, {5, 11}},
      {10, 10, 20, 20, {10, 10}, {21, 21}},  // near ends stay
      // Both ends far, on either side: the middle part.
      {-60000, 0, 60000, 1200, {-30000, 300}, {30001, 901}},
      // Far in x and y at once: the end comes in on the nearer limit.
      {0, 0, 90000, 45000, {0, 0}, {30001, 15001}},
      {100, 100, 60000, 400, {100, 100}, {30001, 251}},
  };
  for (const Case& c : cases) {
    xvt::RecordingDevice rec;
    QGSDrawLine(&rec, c.x1, c.y1, c.x2, c.y2, 0x07000000, QGS_LINE_SOLID, 1, 0, 0);
    ASSERT_EQ(1u, rec.calls.size());
    EXPECT_EQ(c.from, rec.calls[0].from) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    EXPECT_EQ(c.to, rec.calls[0].to) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
  // A line wholly beyond the limits, or a single point there, shows nowhere.
  for (const auto& line : {std::vector<int>{90000, 90000, 90000, 90000},
                           std::vector<int>{31000, 0, 90000, 10},
                           std::vector<int>{-40000, 50000, 40000, 40000}}) {
    xvt::RecordingDevice rec;
    QGSDrawLine(&rec, line[0], line[1], line[2], line[3], 0, QGS_LINE_SOLID, 1, 0, 0);
    EXPECT_TRUE(rec.calls.empty()) << line[0] << "," << line[1];
  }
}

// The drawn part of a far line lies on the true line: from (100, 100) to
// (60000, 400) it passes y = 104.5 at x = 1000, in pixels too.
TEST_F(RasterDraw, FarLineKeepsItsSlope) {
  Fill(kWhite);
  QGSDrawLine(dev.get(), 10, 10, 60000, 2400, 0x0000FF, QGS_LINE_SOLID, 1, 0, 0);
  // True line: y = 10 + 2390 * (x - 10) / 59990, so y 12 near x 60.
  std::vector<int> ys;
  for (int y = 0; y < 60; ++y)
    if (Px(60, y) == 0x0000FFu) ys.push_back(y);
  ASSERT_FALSE(ys.empty());
  EXPECT_NEAR(12.0, ys.front(), 1.0);
  int x1 = 100, y1 = 100, x2 = 60000, y2 = 400;
  ASSERT_TRUE(QGSClipLine(&x1, &y1, &x2, &y2));
  EXPECT_NEAR(104.5, y1 + (y2 - y1) * (1000.0 - x1) / (x2 - x1), 0.05);
}

TEST_F(DrawState, LinePenStyleWidthAndArrows) {
  struct Case {
    int style, expected;
  } cases[] = {{0, xvt::LS_SOLID}, {1, xvt::LS_DOTTED}, {2, xvt::LS_DASHED}, {7, xvt::LS_DOTTED}};
  for (const Case& c : cases) {
    xvt::RecordingDevice rec;
    QGSDrawLine(&rec, 1, 1, 30, 1, 0x00FF00, c.style, 3, 1, 0);
    ASSERT_EQ(1u, rec.calls.size());
    const xvt::DrawCall& call = rec.calls[0];
    EXPECT_EQ(c.expected, call.tools.pen.style) << c.style;
    EXPECT_EQ(3, call.tools.pen.width);
    EXPECT_EQ(0x00FF00u, xvt::rgbOf(call.tools.pen.color));
    EXPECT_TRUE(call.arrowBegin);
    EXPECT_FALSE(call.arrowEnd);
  }
}

// ---------------------------------------------------------------------------
// Blocks and borders
// ---------------------------------------------------------------------------

TEST_F(RasterDraw, BlocksFillBothCorners) {
  QGSDrawBlock(dev.get(), 0, 0, 0, 0, 0xFF0000, 0, 0);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}}), PixelsOf(0xFF0000));

  Fill(kWhite);
  QGSDrawBlock(dev.get(), 2, 3, 5, 7, 0x0200FF00, 0, 0);
  EXPECT_EQ(4 * 5, CountOf(0x00FF00));
  EXPECT_EQ(0x00FF00u, Px(2, 3));
  EXPECT_EQ(0x00FF00u, Px(5, 7));
  EXPECT_EQ(kWhite, Px(6, 7));
  EXPECT_EQ(kWhite, Px(5, 8));

  // A hashed colour draws in its low 24 bits, whatever its top byte.
  Fill(kWhite);
  QGSDrawBlock(dev.get(), 0, 0, 1, 1, QGSGetColor(1, 1), 0, 0);
  EXPECT_EQ(0x802910u, Px(1, 1));

  // Hatched: the hatch colour over the fill colour, inside the block.
  Fill(kWhite);
  QGSDrawBlock(dev.get(), 10, 10, 40, 40, 0xFFFF00, 0x0000FF, 1);
  int inside = 0, outside = 0;
  CountChanged(kWhite, 10, 10, 40, 40, &inside, &outside);
  EXPECT_EQ(31 * 31, inside);
  EXPECT_EQ(0, outside);
  EXPECT_GT(CountOf(0x0000FF), 0);
  EXPECT_GT(CountOf(0xFFFF00), 0);
}

TEST_F(RasterDraw, BlockPreconditionsAreReported) {
  QGSDrawBlock(dev.get(), 10, 10, 5, 20, 0xFF0000, 0, 0);
  QGSDrawBlock(dev.get(), 10, -1, 12, 20, 0xFF0000, 0, 0);
  QGSDrawBlock(nullptr, 1, 1, 2, 2, 0xFF0000, 0, 0);
  lclDrawBlock(dev.get(), 1, 9, 2, 8, 0xFF0000, 0, 0);
  EXPECT_EQ((std::vector<std::string>{"precondition=> prmX2 >= prmX1", "precondition=> prmY1 >= 0",
                                      "precondition=> prmWindow > 0",
                                      "precondition=> prmY2 >= prmY1"}),
            Reports());
  // Drawn anyway: the block above the window shows its visible rows, the
  // inverted ones have no pixels, and no window is nothing to draw into.
  EXPECT_EQ(3 * 21, CountOf(0xFF0000));
}

TEST_F(RasterDraw, BevelsRaisedAndSunken) {
  struct Case {
    const char* name;
    int32_t colour1, colour2;
    uint32_t topLeft, bottomRight;
  } cases[] = {
      {"raised", QGS_COLOR_WHITE, QGS_COLOR_BLACK, kWhite, kBlack},
      {"sunken", QGS_COLOR_BLACK, QGS_COLOR_WHITE, kBlack, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(kGrey);
    QGSDrawBorder(dev.get(), 10, 10, 30, 20, c.colour1, c.colour2, 1, 15, 1);
    for (int x = 10; x < 30; ++x) EXPECT_EQ(c.topLeft, Px(x, 10)) << x;       // top
    for (int y = 10; y < 20; ++y) EXPECT_EQ(c.topLeft, Px(10, y)) << y;       // left
    for (int x = 11; x <= 30; ++x) EXPECT_EQ(c.bottomRight, Px(x, 20)) << x;  // bottom
    for (int y = 11; y <= 20; ++y) EXPECT_EQ(c.bottomRight, Px(30, y)) << y;  // right
    // The corners where the colours meet.
    EXPECT_EQ(c.topLeft, Px(30, 10));
    EXPECT_EQ(c.bottomRight, Px(10, 20));
    int inside = 0, outside = 0;
    CountChanged(kGrey, 10, 10, 30, 20, &inside, &outside);
    EXPECT_EQ(2 * 21 + 2 * 9, inside);  // the ring only
    EXPECT_EQ(0, outside);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RasterDraw, BorderTypesRingsAndSides) {
  // Type 3: rings alternate between the two colours, all four sides alike.
  Fill(kGrey);
  QGSDrawBorder(dev.get(), 10, 10, 30, 30, 0xFF0000, 0x0000FF, 3, 15, 2);
  for (int i = 10; i <= 30; ++i) {
    EXPECT_EQ(0xFF0000u, Px(i, 10)) << i;
    EXPECT_EQ(0xFF0000u, Px(i, 30)) << i;
    EXPECT_EQ(0xFF0000u, Px(10, i)) << i;
    EXPECT_EQ(0xFF0000u, Px(30, i)) << i;
  }
  for (int i = 11; i <= 29; ++i) {
    EXPECT_EQ(0x0000FFu, Px(i, 11)) << i;
    EXPECT_EQ(0x0000FFu, Px(i, 29)) << i;
    EXPECT_EQ(0x0000FFu, Px(11, i)) << i;
    EXPECT_EQ(0x0000FFu, Px(29, i)) << i;
  }
  EXPECT_EQ(kGrey, Px(12, 12));

  // Type 5: the colours change sides on the inner ring.
  Fill(kGrey);
  QGSDrawBorder(dev.get(), 10, 10, 30, 30, 0xFF0000, 0x0000FF, 5, 15, 2);
  EXPECT_EQ(0xFF0000u, Px(20, 10));
  EXPECT_EQ(0x0000FFu, Px(20, 30));
  EXPECT_EQ(0x0000FFu, Px(20, 11));
  EXPECT_EQ(0xFF0000u, Px(20, 29));

  // Side masks: nothing for 0; one side alone.
  Fill(kGrey);
  QGSDrawBorder(dev.get(), 10, 10, 30, 30, 0xFF0000, 0x0000FF, 1, 0, 3);
  EXPECT_EQ(80 * 60, CountOf(kGrey));
  QGSDrawBorder(dev.get(), 10, 10, 30, 30, 0xFF0000, 0x0000FF, 1, QGS_SIDE_BOTTOM, 1);
  EXPECT_EQ(20, CountOf(0x0000FF));
  EXPECT_EQ(0x0000FFu, Px(10, 30));
  EXPECT_EQ(0, CountOf(0xFF0000));

  // Type 4 is dotted: fewer pixels than the solid ring.
  Fill(kGrey);
  QGSDrawBorder(dev.get(), 10, 10, 50, 50, 0xFF0000, 0xFF0000, 4, 15, 1);
  EXPECT_GT(CountOf(0xFF0000), 0);
  EXPECT_LT(CountOf(0xFF0000), 160);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RasterDraw, UnknownBorderTypeIsReportedOncePerRing) {
  QGSDrawBorder(dev.get(), 10, 10, 30, 30, 0xFF0000, 0x0000FF, 6, 15, 2);
  EXPECT_EQ((std::vector<std::string>{"Default assertion failed!", "Default assertion failed!"}),
            Reports());
  EXPECT_EQ(80 * 60, CountOf(kWhite));
  Reports().clear();
  QGSDrawBorder(dev.get(), 10, 10, 30, 30, 0xFF0000, 0x0000FF, 1, 15, 0);
  EXPECT_EQ((std::vector<std::string>{"precondition=> prmWidth > 0"}), Reports());
  EXPECT_EQ(80 * 60, CountOf(kWhite));
}

// ---------------------------------------------------------------------------
// Texts on the raster
// ---------------------------------------------------------------------------

TEST_F(RasterDraw, TextDrawnOnlyWhenItFitsItsBox) {
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(dev.get(), "Milling", &width, &leading, &ascent, &descent, 0, 10);
  ASSERT_GT(width, 10);
  ASSERT_GT(ascent, 0);
  const int top = 20, bottom = top + leading + ascent + descent + 4;
  struct Case {
    int innerWidth;
    bool drawn;
  } cases[] = {{width, true}, {width - 1, false}, {width + 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.innerWidth);
    for (int inBox : {0, 2}) {
      Fill(kWhite);
      const int left = 5, right = left + c.innerWidth - 1;
      QGSDrawText(dev.get(), left, top, right, bottom, "Milling", 0xFFFF00, QGS_COLOR_BLACK,
                  QGS_ALIGN_LEFT, 0, 0, 10, inBox);
      int inside = 0, outside = 0;
      CountChanged(kWhite, left, top, right, bottom, &inside, &outside);
      EXPECT_EQ(0, outside) << inBox;  // nothing leaves the box
      if (c.drawn) {
        EXPECT_GT(inside, 0) << inBox;
      } else {
        EXPECT_EQ(0, inside) << inBox;  // neither the text nor its fill
      }
      if (c.drawn && inBox == 2) {
        EXPECT_EQ(0xFFFF00u, Px(left, top));
      }
    }
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(RasterDraw, TextLeavesTheWindowsDrawingStateAsItWas) {
  xvt::DrawTools tools;
  tools.fore = 0x123456;
  tools.back = 0x654321;
  tools.pen.color = 0x00FF00;
  tools.mode = xvt::M_COPY;
  dev->setTools(tools);
  xvt::FontDesc font;
  font.family = "DejaVu Sans Mono";
  font.size = 14;
  dev->setFont(font);
  QGSDrawText(dev.get(), 5, 5, 70, 25, "Oven", 0xFFFFFF, 0x000000, 1, 2, 1, 9, 2);
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(dev.get(), "Oven", &width, &leading, &ascent, &descent, 1, 9);
  EXPECT_EQ(tools, dev->tools());
  EXPECT_EQ(font, dev->font());
}

TEST_F(RasterDraw, TextPreconditionsAreReportedAndNothingBreaks) {
  QGSDrawText(dev.get(), 5, 5, 70, 25, nullptr, 0xFFFFFF, 0, 0, 0, 0, 10, 2);
  QGSDrawText(nullptr, 5, 5, 70, 25, "x", 0xFFFFFF, 0, 0, 0, 0, 10, 2);
  QGSDrawVText(dev.get(), 5, 5, 12, nullptr, 0xFFFFFF, 0, 0, 0, 0, 10, 2);
  int width = -1;
  QGSGetTextSize(dev.get(), "abc", &width, nullptr, nullptr, nullptr, 0, 10);
  EXPECT_GT(width, 0);
  EXPECT_EQ((std::vector<std::string>{"precondition=> prmTextP != 0", "precondition=> prmWin > 0",
                                      "precondition=> prmTextP != 0",
                                      "precondition=> prmLeadingP != 0",
                                      "precondition=> prmAscentP != 0",
                                      "precondition=> prmDescentP != 0"}),
            Reports());
  EXPECT_EQ(80 * 60, CountOf(kWhite));
}

// ---------------------------------------------------------------------------
// Inverting modes
// ---------------------------------------------------------------------------

TEST_F(RasterDraw, InvertingModeRestoresThePictureAndLastsOnePrimitive) {
  struct Figure {
    const char* name;
    void (*draw)(xvt::Device*);
  } figures[] = {
      {"line", [](xvt::Device* d) { QGSDrawLine(d, 3, 4, 70, 50, 0x336699, 0, 1, 0, 0); }},
      {"dotted line", [](xvt::Device* d) { QGSDrawLine(d, 3, 40, 70, 40, 0x336699, 1, 1, 0, 0); }},
      {"block", [](xvt::Device* d) { QGSDrawBlock(d, 5, 5, 60, 30, 0x336699, 0, 0); }},
      {"border", [](xvt::Device* d) { QGSDrawBorder(d, 5, 5, 60, 30, 0xFF0000, 0x00FF00, 1, 15, 2); }},
      {"text", [](xvt::Device* d) {
         QGSDrawText(d, 2, 2, 78, 30, "Lathe", 0x0000FF, 0xFF00FF, 1, 0, 0, 10, 2);
       }},
  };
  // A picture that is not uniform.
  Fill(kWhite);
  QGSDrawBlock(dev.get(), 0, 0, 39, 59, 0xC08040, 0, 0);
  QGSDrawBlock(dev.get(), 20, 20, 79, 35, 0x006060, 0, 0);
  const QImage picture = image.copy();
  for (const Figure& f : figures) {
    for (int mode : {xvt::M_NOT_XOR, xvt::M_XOR}) {
      SCOPED_TRACE(testing::Message() << f.name << " mode " << mode);
      QGSSetDrawMode(mode);
      f.draw(dev.get());
      EXPECT_EQ(0, QGSGetDrawMode());
      EXPECT_NE(picture, image);
      QGSSetDrawMode(mode);
      f.draw(dev.get());
      EXPECT_EQ(picture, image);
    }
  }
  // The next primitive copies again.
  QGSSetDrawMode(xvt::M_XOR);
  QGSDrawBlock(dev.get(), 0, 0, 1, 1, 0xFF0000, 0, 0);
  QGSDrawBlock(dev.get(), 0, 0, 1, 1, 0x00FF00, 0, 0);
  EXPECT_EQ(0x00FF00u, Px(0, 0));
  // The grid clears a pending mode before it draws.
  QGSSetDrawMode(xvt::M_XOR);
  QGSDrawGrid(dev.get(), CRect(0, 0, 10, 10), 0x00FF00, 0, 0, 0, 0, 0);
  EXPECT_EQ(0, QGSGetDrawMode());
}

// ---------------------------------------------------------------------------
// Texts and grids on the recording (fixed metrics: size 10 gives ascent 12,
// descent 3, characters 7 pixels wide)
// ---------------------------------------------------------------------------

TEST_F(DrawState, TextPlacementAndFill) {
  struct Case {
    int alignment, inBox;
    int x;
    bool fill;
    xvt::Rct rect;
  } cases[] = {
      {QGS_ALIGN_LEFT, 0, 12, false, {}},
      {QGS_ALIGN_CENTER, 0, 16, false, {}},
      {QGS_ALIGN_RIGHT, 0, 17, false, {}},
      {7, 0, 12, false, {}},                      // other alignments are left
      {QGS_ALIGN_LEFT, 1, 12, true, {12, 2, 34, 18}},  // behind the glyphs
      {QGS_ALIGN_LEFT, 3, 12, true, {12, 0, 34, 20}},  // over the box's height
      {QGS_ALIGN_LEFT, 2, 12, true, {10, 0, 41, 20}},  // the whole box
      {QGS_ALIGN_RIGHT, 9, 17, true, {10, 0, 41, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " box " << c.inBox);
    xvt::RecordingDevice rec;
    QGSDrawText(&rec, 10, 0, 40, 19, "abc", 0x0AC0C0C0, 0x0000FF, c.alignment, 2, 1, 10, c.inBox);
    ASSERT_EQ(c.fill ? 2u : 1u, rec.calls.size());
    if (c.fill) {
      EXPECT_EQ(xvt::DrawCall::RECT, rec.calls[0].kind);
      EXPECT_EQ(c.rect, rec.calls[0].rect);
      EXPECT_EQ(0xC0C0C0u, xvt::rgbOf(rec.calls[0].tools.brush.color));
    }
    const xvt::DrawCall& text = rec.calls.back();
    EXPECT_EQ(xvt::DrawCall::TEXT, text.kind);
    EXPECT_EQ("abc", text.text);
    EXPECT_EQ((xvt::Pnt{c.x, 14}), text.from);  // baseline centred in the box
    EXPECT_EQ(0x0000FFu, xvt::rgbOf(text.tools.fore));
    EXPECT_FALSE(text.tools.opaqueText);
    EXPECT_EQ(std::string(QGSGetLanguageFont()), text.font.family);
    EXPECT_EQ(1, text.font.style);
    EXPECT_EQ(10, text.font.size);
  }
  // Exactly as wide as the box is drawn; one pixel wider is not, nor filled.
  xvt::RecordingDevice rec;
  QGSDrawText(&rec, 10, 0, 30, 19, "abc", 0xFFFFFF, 0, 0, 0, 0, 10, 2);
  EXPECT_EQ(2u, rec.calls.size());
  rec.calls.clear();
  QGSDrawText(&rec, 10, 0, 29, 19, "abc", 0xFFFFFF, 0, 0, 0, 0, 10, 2);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(DrawState, VerticalTextOneCharacterBelowTheOther) {
  xvt::RecordingDevice rec;
  QGSDrawVText(&rec, 5, 0, 12, "", 0xFFFFFF, 0, 1, 0, 0, 10, 2);
  EXPECT_TRUE(rec.calls.empty());

  // "é" is one character of two bytes; a cut sequence at the end stays one.
  QGSDrawVText(&rec, 5, 4, 12, "A\xC3\xA9\xC3", 0xFFFFFF, 0, 1, 0, 0, 10, 2);
  std::vector<std::string> texts;
  std::vector<xvt::Rct> boxes;
  for (const xvt::DrawCall& c : rec.calls) {
    if (c.kind == xvt::DrawCall::TEXT) texts.push_back(c.text);
    if (c.kind == xvt::DrawCall::RECT) boxes.push_back(c.rect);
  }
  EXPECT_EQ((std::vector<std::string>{"A", "\xC3\xA9", "\xC3"}), texts);
  // Boxes of 15 pixels (ascent 12 + descent 3) from the top down; the box
  // (left, top) to (left + width - 1, top + 15) corners included.
  EXPECT_EQ((std::vector<xvt::Rct>{{5, 4, 17, 20}, {5, 19, 17, 35}, {5, 34, 17, 50}}), boxes);
}

TEST_F(DrawState, GridLinesInsideTheArea) {
  auto lines = [](const xvt::RecordingDevice& rec) {
    std::vector<std::pair<xvt::Pnt, xvt::Pnt>> out;
    for (const xvt::DrawCall& c : rec.calls) out.push_back({c.from, c.to});
    return out;
  };
  xvt::RecordingDevice rec;
  QGSDrawGrid(&rec, CRect(10, 10, 50, 40), 0x808080, 0, 10, 5, 15, 0);
  EXPECT_EQ((std::vector<std::pair<xvt::Pnt, xvt::Pnt>>{{{10, 10}, {10, 41}},
                                                         {{20, 10}, {20, 41}},
                                                         {{30, 10}, {30, 41}},
                                                         {{40, 10}, {40, 41}},
                                                         {{10, 15}, {51, 15}},
                                                         {{10, 30}, {51, 30}}}),
            lines(rec));
  // Fractional steps are truncated to whole pixels.
  rec.calls.clear();
  QGSDrawGrid(&rec, CRect(0, 0, 10, 10), 0x808080, 0.5, 3.5, 0, 0, 1);
  EXPECT_EQ((std::vector<std::pair<xvt::Pnt, xvt::Pnt>>{
                {{0, 0}, {0, 11}}, {{4, 0}, {4, 11}}, {{7, 0}, {7, 11}}}),
            lines(rec));
  EXPECT_EQ(xvt::LS_DOTTED, rec.calls[0].tools.pen.style);
  // Steps of 0 draw nothing; a negative step is reported and draws nothing.
  rec.calls.clear();
  QGSDrawGrid(&rec, CRect(0, 0, 10, 10), 0x808080, 0, 0, 0, 0, 0);
  QGSDrawGrid(&rec, CRect(0, 0, 10, 10), 0x808080, 0, -2, 0, 0, 0);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_EQ((std::vector<std::string>{"precondition=> prmXStep >= 0"}), Reports());
  // A step under a pixel draws every pixel once, however small it is.
  QGSDrawGrid(&rec, CRect(0, 0, 10, 10), 0x808080, 0, 0, 0.5, 1e-300, 0);
  ASSERT_EQ(10u, rec.calls.size());
  EXPECT_EQ((xvt::Pnt{0, 9}), rec.calls.back().from);
}

// ---------------------------------------------------------------------------
// Print redirection
// ---------------------------------------------------------------------------

TEST_F(DrawState, PrintRedirectionScalesXAndYApartAndIsResetAfter) {
  xvt::RecordingDevice screen, printer({0, 0, 2000, 3000});
  QGSSetDrawWindow(&printer);
  QGSSetDrawScale(1.5f, 0.5f);
  EXPECT_EQ(&printer, QGSGetDrawWindow());

  QGSDrawLine(&screen, 10, 10, 20, 41, 0x07000000, 0, 1, 0, 0);
  QGSDrawLine(&screen, -3, 3, -3, 3, 0x07000000, 0, 1, 0, 0);  // truncated toward zero
  QGSDrawBlock(&screen, 10, 10, 19, 19, 0xFF0000, 0, 0);
  QGSDrawBorder(&screen, 10, 10, 30, 30, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 1, QGS_SIDE_TOP, 1);
  QGSDrawText(&screen, 10, 10, 50, 40, "ab", 0xFFFFFF, 0, QGS_ALIGN_LEFT, 4, 0, 10, 2);
  // Blocks of the local form stay on the window given.
  lclDrawBlock(&screen, 1, 1, 2, 2, 0x00FF00, 0, 0);
  // A text is measured as the page shows it, in the window's units: 7
  // pixels of the page across are 5 of the window at 1.5, 3 down are 6 at
  // 0.5.
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(&screen, "ab", &width, &leading, &ascent, &descent, 0, 10);
  EXPECT_EQ(5, width);
  EXPECT_EQ(12, ascent);
  EXPECT_EQ(2, descent);

  ASSERT_EQ(1u, screen.calls.size());
  EXPECT_EQ((xvt::Rct{1, 1, 3, 3}), screen.calls[0].rect);

  ASSERT_EQ(6u, printer.calls.size());
  EXPECT_EQ((xvt::Pnt{15, 5}), printer.calls[0].from);
  EXPECT_EQ((xvt::Pnt{31, 21}), printer.calls[0].to);  // (30, 20) and one further
  EXPECT_EQ((xvt::Pnt{-4, 1}), printer.calls[1].from);
  EXPECT_EQ((xvt::Rct{15, 5, 29, 10}), printer.calls[2].rect);
  EXPECT_EQ((xvt::Pnt{45, 5}), printer.calls[3].from);  // the top side, from the right
  EXPECT_EQ((xvt::Pnt{15, 5}), printer.calls[3].to);
  // The text: box (15, 5) to (75, 20), margin 6, the screen's font of size
  // 10 grown by the smaller factor, 0.5 (ascent 6, descent 1, 3.5 pixels a
  // character).
  EXPECT_EQ((xvt::Rct{15, 5, 76, 21}), printer.calls[4].rect);
  EXPECT_EQ(xvt::DrawCall::TEXT, printer.calls[5].kind);
  EXPECT_EQ(10, printer.calls[5].font.size);
  EXPECT_DOUBLE_EQ(0.5, printer.calls[5].font.screenScale);
  EXPECT_EQ((xvt::Pnt{21, 15}), printer.calls[5].from);
  // The smallest size stays a size.
  QGSDrawText(&screen, 10, 10, 50, 40, "ab", 0xFFFFFF, 0, QGS_ALIGN_LEFT, 0, 0, 1, 0);
  ASSERT_EQ(7u, printer.calls.size());
  EXPECT_EQ(1, printer.calls[6].font.size);
  EXPECT_TRUE(Reports().empty());

  // Reset: everything goes to the window given, unscaled.
  QGSSetDrawWindow(nullptr);
  QGSSetDrawScale(1.0f, 1.0f);
  printer.calls.clear();
  screen.calls.clear();
  QGSDrawLine(&screen, 10, 10, 20, 41, 0x07000000, 0, 1, 0, 0);
  QGSDrawText(&screen, 10, 10, 50, 40, "ab", 0xFFFFFF, 0, QGS_ALIGN_LEFT, 4, 0, 10, 0);
  EXPECT_TRUE(printer.calls.empty());
  ASSERT_EQ(2u, screen.calls.size());
  EXPECT_EQ((xvt::Pnt{10, 10}), screen.calls[0].from);
  EXPECT_EQ((xvt::Pnt{21, 42}), screen.calls[0].to);
  EXPECT_EQ(10, screen.calls[1].font.size);
  EXPECT_EQ((xvt::Pnt{14, 30}), screen.calls[1].from);
}

// Printed, a text keeps to the cell it has on the screen: the screen's font
// grows with the page by the smaller factor, a text the screen shows in its
// box is printed whole in the box (even where the page's metrics round
// wider), and a text too wide for its box even on the screen is cut after
// the last whole character that fits, never left out whole. Fixed metrics:
// 7 pixels a character at size 10 on the screen.
TEST_F(DrawState, PrintedTextsKeepToTheirCells) {
  struct Case {
    const char* name;
    float xScale, yScale;
    int right;  // of the box from x = 0
    const char* text;
    const char* printed;  // nullptr: nothing drawn
    float screenScale;    // the font's growth, at most this
  };
  const Case cases[] = {
      {"as wide as its box, on a larger page", 2.0f, 2.5f, 41, "Mar 03", "Mar 03", 2.0},
      {"as wide as its box, on a smaller page", 0.6f, 0.6f, 41, "Mar 03", "Mar 03", 0.6},
      {"glyphs grow by the smaller factor", 3.0f, 1.5f, 60, "Mar 03", "Mar 03", 1.5},
      {"too wide for its box on the screen", 2.0f, 2.0f, 39, "Synchronization", "Synch", 2.0},
      {"cut at a whole character", 1.0f, 1.0f, 30, "\xC3\x89t\xC3\xA9 \xC3\xA9t\xC3\xA9",
       "\xC3\x89t\xC3\xA9 ", 1.0},
      {"no character fits", 1.0f, 1.0f, 3, "Mar", nullptr, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xvt::RecordingDevice screen, printer({0, 0, 2000, 3000});
    QGSSetDrawWindow(&printer);
    QGSSetDrawScale(c.xScale, c.yScale);
    QGSDrawText(&screen, 0, 0, c.right, 20, c.text, 0xFFFFFF, 0, QGS_ALIGN_LEFT, 0, 0, 10, 2);
    Rest();
    EXPECT_TRUE(screen.calls.empty());
    if (c.printed == nullptr) {
      EXPECT_TRUE(printer.calls.empty());  // not even the box is filled
      continue;
    }
    ASSERT_EQ(2u, printer.calls.size());
    const xvt::DrawCall& text = printer.calls[1];
    ASSERT_EQ(xvt::DrawCall::TEXT, text.kind);
    EXPECT_EQ(c.printed, text.text);
    EXPECT_LE(text.font.screenScale, static_cast<double>(c.screenScale));
    EXPECT_GE(text.font.screenScale, static_cast<double>(c.screenScale) * 0.95);
    // Within the box on the page.
    xvt::RecordingDevice measure;
    measure.setFont(text.font);
    const int right = static_cast<int>(static_cast<float>(c.right) * c.xScale);
    EXPECT_LE(text.from.x + measure.textWidth(text.text), right + 1);
  }
}

// While printing, a text is measured as the page shows it: a pane that
// sizes a box from the measurement gets a box its printed text fits, and
// the measure is never wider than the screen's, so every text that a
// pane's rule keeps on the screen it keeps on paper.
TEST_F(DrawState, PrintedMeasureFitsTheBoxItSizes) {
  const float scales[][2] = {{2.0f, 2.5f}, {0.6f, 0.6f}, {1.87f, 2.04f}, {3.0f, 1.5f}};
  for (const auto& scale : scales) {
    SCOPED_TRACE(std::to_string(scale[0]) + " x " + std::to_string(scale[1]));
    xvt::RecordingDevice screen, printer({0, 0, 2000, 3000});
    int onScreen = 0, leading = 0, ascent = 0, descent = 0;
    QGSGetTextSize(&screen, "Mar 03", &onScreen, &leading, &ascent, &descent, 1, 8);
    QGSSetDrawWindow(&printer);
    QGSSetDrawScale(scale[0], scale[1]);
    int printed = 0;
    QGSGetTextSize(&screen, "Mar 03", &printed, &leading, &ascent, &descent, 1, 8);
    EXPECT_LE(printed, onScreen);
    QGSDrawText(&screen, 17, 0, 17 + printed, 17, "Mar 03", 0xC0C0C0, 0, QGS_ALIGN_LEFT, 2, 1,
                8, 0);
    Rest();
    ASSERT_EQ(1u, printer.calls.size());
    EXPECT_EQ("Mar 03", printer.calls[0].text);
  }
}

}  // namespace
