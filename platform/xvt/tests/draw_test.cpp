/*
 * Tests the Qt drawing back end, font measuring and the small services through their public calls.
 * Most drawing tests use the Raster fixture: each starts from a fresh white 64×48 image at 96 dpi
 * with its own RasterDevice, draws through the fixture's pen, brush and line helpers, and reads
 * single pixels back as 24-bit colour numbers. The font tests compare the library's measures with
 * what Qt reports for the same font and resolution. They switch fixed metrics on only for their
 * own checks and off again before they end. The service tests put back the beep hook and
 * scroll-bar extent they change.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <cstdlib>
#include <string>

#include "xvt/qtdevice.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

using namespace xvt;

namespace {

// Pixels and colours are compared as the same 24-bit number, so white is all three bytes full.
constexpr Color kWhite = 0xFFFFFF;

// A raster device on a white 96-dpi image.
class Raster : public ::testing::Test {
 protected:
  void SetUp() override {
    xvttest::ensureApplication();
    image = QImage(64, 48, QImage::Format_RGB32);
    // 3780 dots per metre is 96 dpi, the resolution the screen measures use, so text drawn here
    // measures as on the screen.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    dev = std::make_unique<RasterDevice>(&image);
  }
  void TearDown() override { dev.reset(); }
  uint32_t px(int x, int y) { return xvttest::pixel(image, x, y); }
  // Only colour, width and style are set; every other pen field keeps Pen's default.
  void pen(Color c, int width = 1, int style = LS_SOLID) {
    Pen p;
    p.color = c;
    p.width = width;
    p.style = style;
    dev->setPen(p);
  }
  void brush(Color c) {
    Brush b;
    b.color = c;
    dev->setBrush(b);
  }
  // moveTo sets the current position that lineTo starts from, and lineTo leaves the position at
  // its end point.
  void line(Pnt a, Pnt b, bool arrowBegin = false, bool arrowEnd = false) {
    dev->moveTo(a);
    dev->lineTo(b, arrowBegin, arrowEnd);
  }
  QImage image;
  std::unique_ptr<RasterDevice> dev;
};

TEST_F(Raster, LinesLeaveOutTheirEndPixel) {
  // Each case has the start pixel and the pixel just before the end, which must be black, and the
  // end point, which must stay white. The cases cover both directions horizontally and vertically,
  // plus a diagonal.
  struct Case { Pnt a, b; Pnt lit[2]; Pnt unlit; } cases[] = {
      {{10, 5}, {20, 5}, {{10, 5}, {19, 5}}, {20, 5}},
      {{20, 7}, {10, 7}, {{20, 7}, {11, 7}}, {10, 7}},
      {{3, 10}, {3, 20}, {{3, 10}, {3, 19}}, {3, 20}},
      {{5, 30}, {5, 25}, {{5, 30}, {5, 26}}, {5, 25}},
      {{30, 10}, {40, 20}, {{30, 10}, {39, 19}}, {40, 20}},
  };
  for (const Case& c : cases) {
    image.fill(Qt::white);
    pen(0x000000);
    line(c.a, c.b);
    for (const Pnt& p : c.lit) EXPECT_EQ(0u, px(p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(kWhite, px(c.unlit.x, c.unlit.y)) << c.unlit.x << "," << c.unlit.y;
    // The position moves to the end point even though that pixel is not drawn, so a following
    // lineTo continues from it.
    EXPECT_EQ(c.b, dev->position());
  }
}

TEST_F(Raster, ALineOneLongerThanItsEndCoversTheEndPoint) {
  // How callers draw inclusive lines: (10,5)-(20,5) becomes a line to 21.
  pen(0x0000FF);
  line({10, 5}, {21, 5});
  int lit = 0;
  // Counting the whole row checks that exactly x 10 through 20 are lit.
  for (int x = 0; x < 64; ++x) lit += px(x, 5) == 0x0000FFu;
  EXPECT_EQ(11, lit);
  EXPECT_EQ(0x0000FFu, px(10, 5));
  EXPECT_EQ(0x0000FFu, px(20, 5));
  EXPECT_EQ(kWhite, px(21, 5));
  // Rows 4 and 6 stay white, so a one-pixel pen adds no width across the line.
  EXPECT_EQ(kWhite, px(15, 4));
  EXPECT_EQ(kWhite, px(15, 6));
}

// Rct is left, top, right, bottom. For {2,3,9,10} the outline runs on x 2..8 and y 3..9, and the
// fill lies inside it.
TEST_F(Raster, RectanglesExcludeRightAndBottomEdges) {
  pen(0xFF0000);
  brush(0x0000FF);
  dev->drawRect({2, 3, 9, 10});
  EXPECT_EQ(0xFF0000u, px(2, 3));   // top-left corner: outline
  EXPECT_EQ(0xFF0000u, px(8, 3));   // top-right corner
  EXPECT_EQ(0xFF0000u, px(2, 9));   // bottom-left corner
  EXPECT_EQ(0xFF0000u, px(8, 9));   // bottom-right corner
  EXPECT_EQ(0x0000FFu, px(3, 4));   // inside: fill
  EXPECT_EQ(0x0000FFu, px(7, 8));
  EXPECT_EQ(kWhite, px(9, 5));      // right edge excluded
  EXPECT_EQ(kWhite, px(5, 10));     // bottom edge excluded
  EXPECT_EQ(kWhite, px(1, 3));
  EXPECT_EQ(kWhite, px(2, 2));
}

TEST_F(Raster, OnePixelAndEmptyRectangles) {
  pen(0x00FF00);
  brush(0x00FF00);
  // {0,0,1,1} covers exactly the pixel at (0,0).
  dev->drawRect({0, 0, 1, 1});
  EXPECT_EQ(0x00FF00u, px(0, 0));
  EXPECT_EQ(kWhite, px(1, 0));
  EXPECT_EQ(kWhite, px(0, 1));
  // Zero width means not even the outline is drawn.
  dev->drawRect({5, 5, 5, 9});  // empty: nothing
  EXPECT_EQ(kWhite, px(5, 5));
}

TEST_F(Raster, HatchBrushLaysItsLinesOverTheBackColour) {
  DrawTools t;
  t.pen.color = 0xFF0000;
  t.brush = Brush{PAT_HATCH, 0x000000};
  t.back = 0xFF0000;
  dev->setTools(t);
  dev->drawRect({0, 0, 32, 32});
  // The outline's rows and columns are skipped, leaving a 30×30 interior. Every one of those 900
  // pixels must be a black hatch line or the red back colour.
  int black = 0, red = 0;
  for (int y = 1; y < 31; ++y)
    for (int x = 1; x < 31; ++x) {
      black += px(x, y) == 0u;
      red += px(x, y) == 0xFF0000u;
    }
  EXPECT_GT(black, 50);
  EXPECT_GT(red, 300);
  EXPECT_EQ(900, black + red);  // nothing else shows through
}

// Only types 1 and 4 make a palette, and any other type gives null. paletteDestroy(nullptr) is
// only a delete of null.
TEST(Palettes, StockAndCubeOnly) {
  Palette* stock = paletteCreate(1);
  Palette* cube = paletteCreate(4);
  ASSERT_NE(nullptr, stock);
  ASSERT_NE(nullptr, cube);
  EXPECT_EQ(4, cube->type);
  EXPECT_EQ(nullptr, paletteCreate(2));
  paletteDestroy(stock);
  paletteDestroy(cube);
  paletteDestroy(nullptr);
}

TEST_F(Raster, ColourTagByteIsIgnored) {
  // The byte above the 24 colour bits is dropped, so 0x0BFF8000 paints as 0xFF8000.
  pen(0x0BFF8000);
  brush(0x07123456);
  dev->drawRect({0, 0, 5, 5});
  EXPECT_EQ(0xFF8000u, px(0, 0));
  EXPECT_EQ(0x123456u, px(2, 2));
}

TEST_F(Raster, InvertingModesRestoreThePictureExactly) {
  // Inverting twice with the same figure cancels out, so the second pass must give back the
  // starting image bit for bit. The figure includes a fill, outlines, a dotted line, a dashed
  // outline, and a thick line with two arrowheads.
  for (int mode : {M_XOR, M_NOT_XOR}) {
    // A gradient makes every pixel's change visible. x*4 reaches at most 252 and y*5 at most 235,
    // so each stays within one byte.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    const QImage before = image.copy();
    auto figure = [&] {
      dev->setDrawMode(mode);
      pen(0x3F3F3F);
      brush(0x808080);
      dev->drawRect({5, 5, 30, 20});
      pen(0xC0C0C0, 1, LS_DOTTED);
      line({2, 40}, {60, 25});
      pen(0xFFFFFF, 3);
      line({40, 5}, {40, 45}, true, true);
      pen(0x00FF00, 1, LS_DASHED);
      dev->drawRect({35, 30, 60, 46});
    };
    figure();
    // The first pass must change something, or the restore check would prove nothing.
    EXPECT_NE(before, image) << mode;
    figure();
    EXPECT_EQ(before, image) << "mode " << mode;
  }
}

TEST_F(Raster, DottedAndDashedLinesLeaveGaps) {
  // Style 7 is not a named style and draws dotted. A broken line along 60 pixels must light more
  // than 5 but fewer than 55 of them.
  for (int style : {int(LS_DOTTED), int(LS_DASHED), 7 /* other values: dotted */}) {
    image.fill(Qt::white);
    pen(0, 1, style);
    line({0, 10}, {60, 10});
    int lit = 0;
    for (int x = 0; x < 60; ++x) lit += px(x, 10) == 0u;
    EXPECT_GT(lit, 5) << style;
    EXPECT_LT(lit, 55) << style;
  }
}

TEST_F(Raster, ArrowheadsSitAtTheChosenEnds) {
  pen(0);
  // Row 18 is two pixels above the line. A pixel there near an end is black only when that end has
  // a head.
  line({10, 20}, {50, 20}, false, true);
  EXPECT_EQ(0u, px(45, 18));  // inside the head at the end, off the line
  EXPECT_EQ(kWhite, px(15, 18));
  image.fill(Qt::white);
  line({10, 20}, {50, 20}, true, false);
  EXPECT_EQ(0u, px(15, 18));
  EXPECT_EQ(kWhite, px(45, 18));
}

TEST_F(Raster, TextStandsOnItsBaselineWithTransparentBackground) {
  // The grey ground shows both where the ink falls and that no white back-colour box is painted.
  image.fill(QColor(0x80, 0x80, 0x80));
  DrawTools t;
  t.fore = 0x000000;
  t.back = 0xFFFFFF;
  dev->setTools(t);
  dev->setFont(FontDesc{"DejaVu Sans", FS_PLAIN, 10});
  const FontMetrics m = dev->metrics();
  dev->drawText(5, 30, "HH");
  int top = 99, bottom = -1, dark = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      if (px(x, y) != 0x808080u) {
        EXPECT_NE(0xFFFFFFu, px(x, y));  // no background box
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        dark += (px(x, y) & 0xFF) < 0x40;
      }
  EXPECT_GE(dark, 4);
  // "H" has no descent and the baseline is y 30, so its lowest ink is on row 29. Its top stays
  // within the ascent above the baseline.
  EXPECT_EQ(29, bottom);  // "H" ends on the row above the baseline
  EXPECT_GE(top, 30 - m.ascent);
}

TEST(Fonts, PinnedFontMetricsAt96Dpi) {
  xvttest::ensureApplication();
  const FontDesc plain{"DejaVu Sans", FS_PLAIN, 10};
  const FontMetrics m = fontMetrics(plain);
  EXPECT_EQ(12, m.ascent);
  EXPECT_EQ(3, m.descent);
  EXPECT_EQ(0, m.leading);
  EXPECT_EQ(56, textWidth(plain, "Duration"));
  EXPECT_GT(textWidth(FontDesc{"DejaVu Sans", FS_BOLD, 10}, "Duration"), 56);
  EXPECT_GT(textWidth(FontDesc{"DejaVu Sans", FS_PLAIN, 20}, "Duration"), 100);
  EXPECT_EQ(0, textWidth(plain, ""));
  // Windows family names fall back to the installed sans-serif font.
  EXPECT_EQ(56, textWidth(FontDesc{"MS Sans Serif", FS_PLAIN, 10}, "Duration"));
}

// Measures are kept per font, resolution and text: whatever was measured
// before, a raster device and the screen measures give what Qt gives for
// that font at that resolution, and fixed metrics still win.
TEST(Fonts, MeasuresFollowFontResolutionAndText) {
  xvttest::ensureApplication();
  const FontDesc fonts[] = {
      {"DejaVu Sans", FS_PLAIN, 10}, {"DejaVu Sans", FS_BOLD, 10},  {"DejaVu Sans", FS_PLAIN, 14},
      {"DejaVu Sans", FS_PLAIN, 10, 1.5}, {"DejaVu Sans", FS_PLAIN, 10, 2.0},
      {"DejaVu Serif", FS_PLAIN, 10},
  };
  // A trailing space and a prefix must measure differently from the whole word. The last text
  // holds a two-byte UTF-8 sequence.
  const char* texts[] = {"Duration", "Duration ", "Dur", "", "W\xC3\xA9" "ek 12"};
  QImage screenImage(1, 1, QImage::Format_RGB32);  // the screen's measures: 96 dpi
  screenImage.setDotsPerMeterX(3780);
  screenImage.setDotsPerMeterY(3780);
  // 7559 dots per metre is 192 dpi, twice the screen's, so device and screen measures differ for
  // the same font.
  for (const int dotsPerMeter : {3780, 7559}) {  // 96 and 192 dpi
    QImage image(8, 8, QImage::Format_RGB32);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    RasterDevice device(&image);
    // The second round asks again for each font after measures were already taken, and they must
    // still match Qt.
    for (int round = 0; round < 2; ++round)
      for (const FontDesc& font : fonts) {
        SCOPED_TRACE(font.family + " " + std::to_string(font.style) + " " +
                     std::to_string(font.size) + " x" + std::to_string(font.screenScale) + " at " +
                     std::to_string(image.logicalDpiY()) + " dpi, round " + std::to_string(round));
        device.setFont(font);
        const QFontMetrics qt(toQFont(font, image.logicalDpiY()), &image);
        const FontMetrics m = device.metrics();
        EXPECT_EQ(qt.ascent(), m.ascent);
        EXPECT_EQ(qt.descent(), m.descent);
        EXPECT_EQ(qt.leading(), m.leading);
        // The plain fontMetrics and textWidth calls measure at the screen's 96 dpi whatever device
        // was used before.
        const QFontMetrics screen(toQFont(font), &screenImage);
        EXPECT_EQ(screen.ascent(), fontMetrics(font).ascent);
        for (const char* text : texts) {
          EXPECT_EQ(qt.horizontalAdvance(QString::fromUtf8(text)), device.textWidth(text)) << text;
          EXPECT_EQ(screen.horizontalAdvance(QString::fromUtf8(text)), textWidth(font, text))
              << text;
        }
      }
    // Fixed metrics also override the device's 192 dpi: a 10-point font gives 7 per character, so
    // "abc" is 21 wide, and the ascent is 12.
    setFixedFontMetrics(true);
    device.setFont(fonts[0]);
    EXPECT_EQ(21, device.textWidth("abc"));
    EXPECT_EQ(12, device.metrics().ascent);
    // Switched off again so later tests measure real fonts.
    setFixedFontMetrics(false);
  }
}

TEST(Fonts, FixedMetricsMode) {
  xvttest::ensureApplication();
  // In fixed mode only the size counts, not the family or style. At size 10 each character is 7
  // wide, and the three-byte text counts as two characters, giving 14.
  setFixedFontMetrics(true);
  const FontDesc f{"Anything", FS_BOLD, 10};
  EXPECT_EQ(12, fontMetrics(f).ascent);
  EXPECT_EQ(3, fontMetrics(f).descent);
  EXPECT_EQ(0, fontMetrics(f).leading);
  EXPECT_EQ(21, textWidth(f, "abc"));
  EXPECT_EQ(14, textWidth(f, "\xC3\xA9t"));  // two characters, three bytes
  setFixedFontMetrics(false);
}

TEST_F(Raster, ClipLimitsDrawingUntilCleared) {
  // With no clip set, the clip is the whole image.
  EXPECT_EQ((Rct{0, 0, 64, 48}), dev->clip());
  dev->setClip({10, 10, 20, 20});
  EXPECT_EQ((Rct{10, 10, 20, 20}), dev->clip());
  pen(0);
  brush(0);
  dev->drawRect({0, 0, 64, 48});
  EXPECT_EQ(0u, px(10, 10));
  EXPECT_EQ(0u, px(19, 19));
  // As with rectangles, the clip's right and bottom edges are outside it: x 20 stays white.
  EXPECT_EQ(kWhite, px(20, 19));
  EXPECT_EQ(kWhite, px(9, 10));
  dev->clearClip();
  dev->drawRect({0, 0, 64, 48});
  EXPECT_EQ(0u, px(63, 47));
}

TEST(Recording, LogsFiguresWithTheirStateInOrder) {
  RecordingDevice rec({0, 0, 100, 50});
  Pen p;
  p.color = 0x123456;
  p.style = LS_DASHED;
  rec.setPen(p);
  rec.setDrawMode(M_NOT_XOR);
  rec.moveTo({1, 2});
  rec.lineTo({30, 2}, false, true);
  rec.setDrawMode(M_COPY);
  rec.drawRect({5, 6, 7, 8});
  rec.setClip({0, 0, 10, 10});
  rec.setFont(FontDesc{"DejaVu Sans", FS_BOLD, 8});
  rec.drawText(3, 9, "ab");
  // Only figures are logged, not state changes, so three draws give three entries.
  ASSERT_EQ(3u, rec.calls.size());
  EXPECT_EQ(DrawCall::LINE, rec.calls[0].kind);
  EXPECT_EQ((Pnt{1, 2}), rec.calls[0].from);
  EXPECT_EQ((Pnt{30, 2}), rec.calls[0].to);
  EXPECT_TRUE(rec.calls[0].arrowEnd);
  EXPECT_FALSE(rec.calls[0].arrowBegin);
  EXPECT_EQ(M_NOT_XOR, rec.calls[0].tools.mode);
  EXPECT_EQ(p, rec.calls[0].tools.pen);
  EXPECT_EQ(DrawCall::RECT, rec.calls[1].kind);
  EXPECT_EQ((Rct{5, 6, 7, 8}), rec.calls[1].rect);
  EXPECT_EQ(M_COPY, rec.calls[1].tools.mode);
  // The rectangle came before setClip, so it carries the clip given to the constructor.
  EXPECT_EQ((Rct{0, 0, 100, 50}), rec.calls[1].clip);
  EXPECT_EQ(DrawCall::TEXT, rec.calls[2].kind);
  EXPECT_EQ("ab", rec.calls[2].text);
  EXPECT_EQ((Pnt{3, 9}), rec.calls[2].from);
  EXPECT_EQ(FS_BOLD, rec.calls[2].font.style);
  EXPECT_EQ((Rct{0, 0, 10, 10}), rec.calls[2].clip);
  // 8*7/10 is 5 per character in integer arithmetic, so "ab" is 10.
  EXPECT_EQ(8 * 7 / 10 * 2, rec.textWidth("ab"));
}

TEST(Services, BeepHookCountsBeeps) {
  int beeps = 0;
  BeepHook old = setBeepHook([&] { ++beeps; });
  beep();
  beep();
  EXPECT_EQ(2, beeps);
  // Puts back whatever hook was set before, so later beeps behave as usual.
  setBeepHook(std::move(old));
}

TEST(Services, BusyCursorNests) {
  xvttest::ensureApplication();
  EXPECT_EQ(0, busyCursorDepth());
  {
    BusyCursor a;
    {
      BusyCursor b;
      EXPECT_EQ(2, busyCursorDepth());
    }
    EXPECT_EQ(1, busyCursorDepth());
  }
  EXPECT_EQ(0, busyCursorDepth());
  // Raises the depth once; a zero-delay single-shot timer lowers it when events are next
  // processed.
  showBusyCursorUntilIdle();
  EXPECT_EQ(1, busyCursorDepth());
  xvttest::processEvents();
  EXPECT_EQ(0, busyCursorDepth());
}

TEST(Services, ScrollBarExtentIsFixedForTests) {
  xvttest::ensureApplication();
  EXPECT_EQ(xvttest::kScrollBarExtent, scrollBarWidth());
  EXPECT_EQ(xvttest::kScrollBarExtent, scrollBarHeight());
  // An extent of 0 falls back to the style's own metric, which must be positive.
  setScrollBarExtent(0);
  EXPECT_GT(scrollBarWidth(), 0);
  // Restores the extent the test application fixes, for the tests after this one.
  setScrollBarExtent(xvttest::kScrollBarExtent);
}

TEST(Services, TimersFireUntilDestroyed) {
  xvttest::ensureApplication();
  int fired = 0;
  long seen = 0;
  // A 1 ms repeating timer destroys itself on its third callback. This works because destruction
  // stops the timer and deletes it later instead of at once.
  const long id = timerCreate(1, [&](long t) {
    ++fired;
    seen = t;
    if (fired == 3) timerDestroy(t);  // from inside its own callback
  });
  ASSERT_GT(id, 0);
  QElapsedTimer clock;
  clock.start();
  while (fired < 3 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  xvttest::processEvents();
  EXPECT_EQ(3, fired);
  EXPECT_EQ(id, seen);
  timerDestroy(id);  // unknown by now: nothing happens
}

}  // namespace
