// The colour legend: the duration colour scale, what the strip, the value
// box and the information area draw, and the user's edits of the unit and
// the parameters (clicks on the boxes, drags of the slider) with the
// command 25011 they send.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qggntdrw.h"
#include "qglibtest.h"
#include "qgsubhst.h"
#include "qgsubpal.h"
#include "qgwintest.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

// The chart window as the palette sees it: records the commands.
class Owner : public CSubview {
 public:
  Owner(CView* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}
  void DoCommand(long command, CommandData d) override {
    commands.push_back({command, d.AsIntPointer() != nullptr ? *d.AsIntPointer() : -999});
  }
  int Count(long command) const {
    int n = 0;
    for (const auto& c : commands) n += c.first == command ? 1 : 0;
    return n;
  }
  std::vector<std::pair<long, int>> commands;
};

constexpr int kDay = 86400;
constexpr int kLeft = 10, kTop = 100;

int32_t Rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

class Palette : public qgwintest::WindowTest {
 protected:
  void SetUp() override {
    qglibtest::UseEnglishTexts();
    OpenWindow(900, 300, true);
    owner = new Owner(win, CRect(0, 0, 900, 300));
    xvttest::processEvents();
  }
  void TearDown() override {
    CloseWindow();
  }
  // A palette whose strip is the given width (the steps are fixed by the
  // frame it is built with).
  void Build(int stripWidth, int height = QGSColorPalette::kHeight) {
    auto* probe = new QGSColorPalette(owner, CRect(kLeft, kTop, kLeft + 100, kTop + height));
    const int info = static_cast<int>(probe->GetStripRect().Left()) - kLeft - 8;
    delete probe;
    palette = new QGSColorPalette(
        owner, CRect(kLeft, kTop, static_cast<float>(kLeft + info + 16 + stripWidth),
                     static_cast<float>(kTop + height)));
  }
  std::vector<xvt::DrawCall> Record() {
    return WindowTest::Record([&] { palette->Draw(palette->GetClientRect()); });
  }
  void ClickBox(const CRect& box) {
    const int x = static_cast<int>((box.Left() + box.Right()) / 2);
    const int y = static_cast<int>((box.Top() + box.Bottom()) / 2);
    xvttest::press(win, x, y);
    xvttest::release(win, x, y);
    xvttest::processEvents();
  }
  // Drags the slider's thumb to the value (whole steps of the range).
  void DragSliderTo(double value) {
    QGSColorPalette::QGSSlider* s = palette->GetSlider();
    const CRect f = s->GetFrame();
    const int y = static_cast<int>(f.Top() + f.Height() / 2);
    const double n = std::floor((s->GetMaximum() - s->GetMinimum()) / s->GetStep());
    const double k = (value - s->GetMinimum()) / s->GetStep();
    const int x = static_cast<int>(f.Left() + std::lround(k * f.Width() / n));
    xvttest::press(win, static_cast<int>(f.Left()) + 2, y);
    xvttest::move(win, x, y, Qt::LeftButton);
    xvttest::release(win, x, y);
    xvttest::processEvents();
  }
  // Colours of the strip's cell fills, left to right.
  std::vector<uint32_t> StripColours(const std::vector<xvt::DrawCall>& calls) const {
    const CRect s = palette->GetStripRect();
    std::vector<uint32_t> colours;
    for (const auto& c : calls)
      if (c.kind == xvt::DrawCall::RECT && c.rect.top <= s.Top() + 1 &&
          c.rect.left >= s.Left() && c.rect.right <= s.Right() + 1 && c.rect.height() > 4)
        colours.push_back(xvt::rgbOf(c.tools.brush.color));
    return colours;
  }

  Owner* owner = nullptr;
  QGSColorPalette* palette = nullptr;
};

TEST_F(Palette, DurationColourScale) {
  Build(14 * 8 - 1);
  ASSERT_EQ(palette->GetCellsAvailable(), 14);
  ASSERT_EQ(palette->GetSteps(), 14);
  struct Case {
    int seconds, index;
    int32_t colour;
  };
  const Case cases[] = {
      {0, 0, 0x09A0A0A0},
      {3 * kDay, 3, Rgb(255, 255 - 28 * 3, 255 - 28 * 3)},
      {3 * kDay - 1, 3, Rgb(255, 171, 171)},
      {-3 * kDay, -3, Rgb(171, 255, 171)},
      {20 * kDay, 14, Rgb(255 - 137, 0, 0)},
      {-20 * kDay, -14, Rgb(0, 255 - 137, 0)},
      {1, 1, Rgb(255, 227, 227)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(palette->GetColorIndex(k.seconds), k.index) << k.seconds;
    EXPECT_EQ(palette->GetDurationColor_1(k.seconds), k.colour) << k.seconds;
  }
  EXPECT_DOUBLE_EQ(palette->ConvertValue(-kDay), -1.0);
  EXPECT_DOUBLE_EQ(palette->ConvertValue(0), 0.0);
}

// The strip shows indices -steps..-1 then 1..steps; the other scales one
// side or a single cell; a block's value sits in a box over its cell.
TEST_F(Palette, StripAndValueBox) {
  Build(14 * 8 - 1);
  auto colours = StripColours(Record());
  ASSERT_EQ(colours.size(), 28u);
  for (int c = 0; c < 28; ++c) {
    const int index = c < 14 ? c - 14 : c - 13;
    EXPECT_EQ(colours[static_cast<size_t>(c)],
              static_cast<uint32_t>(palette->GetDurationColor_2(index, 14) & 0xFFFFFF))
        << c;
  }
  palette->SetColorScale(1);
  colours = StripColours(Record());
  ASSERT_EQ(colours.size(), 14u);
  EXPECT_EQ(colours.front(), static_cast<uint32_t>(palette->GetDurationColor_2(1, 14)));
  palette->SetColorScale(0);
  colours = StripColours(Record());
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours.front(), static_cast<uint32_t>(palette->GetDurationColor_2(-14, 14)));

  palette->SetColorScale(2);
  palette->SetCurrentValue(3 * kDay, 1);
  const auto calls = Record();
  const xvt::DrawCall* value = nullptr;
  for (const auto& c : calls)
    if (c.kind == xvt::DrawCall::TEXT && c.text == "+3.00") value = &c;
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(xvt::rgbOf(value->tools.fore), 0u);  // |3| <= round(14 / 4)
  palette->SetCurrentValue(-10 * kDay, 1);
  bool white = false;
  for (const auto& c : Record())
    if (c.kind == xvt::DrawCall::TEXT && c.text == "-10.00")
      white = xvt::rgbOf(c.tools.fore) == 0xFFFFFF;
  EXPECT_TRUE(white);
}

// A strip of 60 pixels offers 7 cells: 14 days a day each need more, so the
// steps are capped and the thumb is red, with "Precision" in red.
TEST_F(Palette, TooFewCellsShowRed) {
  Build(60);
  EXPECT_EQ(palette->GetCellsAvailable(), 7);
  EXPECT_EQ(palette->GetSteps(), 7);
  const auto calls = Record();
  EXPECT_EQ(palette->GetSlider()->GetThumbColor(), 0x01FF0000);
  bool redPrecision = false;
  for (const auto& c : calls)
    if (c.kind == xvt::DrawCall::TEXT && c.text == "Precision")
      redPrecision = xvt::rgbOf(c.tools.fore) == 0xFF0000;
  EXPECT_TRUE(redPrecision);
}

// The unit box cycles the unit and reports the new legend; the parameter
// box cycles the mode and re-ranges the slider without a report.
TEST_F(Palette, UnitAndModeClicks) {
  Build(14 * 8 - 1);
  ASSERT_EQ(palette->GetUnit(), HV_UNIT_DAY);
  ClickBox(palette->GetUnitBox());
  EXPECT_EQ(palette->GetUnit(), HV_UNIT_WEEK);
  EXPECT_EQ(palette->GetSteps(), 2);
  EXPECT_EQ(palette->GetSlider()->GetStep(), 604800);
  ASSERT_EQ(owner->commands.size(), 1u);
  EXPECT_EQ(owner->commands[0], std::make_pair(25011L, 0));
  ClickBox(palette->GetUnitBox());
  EXPECT_EQ(palette->GetUnit(), HV_UNIT_HOUR);
  EXPECT_EQ(palette->GetSlider()->GetThumbColor(), 0x01FF0000);  // 336 hours > 14 cells
  ClickBox(palette->GetUnitBox());
  EXPECT_EQ(palette->GetUnit(), HV_UNIT_DAY);

  owner->commands.clear();
  ClickBox(palette->GetParameterBox());
  EXPECT_EQ(palette->GetMode(), 1);
  EXPECT_EQ(palette->GetSlider()->GetMaximum(), 7862400);
  EXPECT_EQ(palette->GetSlider()->GetValue(), 0);
  ClickBox(palette->GetParameterBox());
  ClickBox(palette->GetParameterBox());
  EXPECT_EQ(palette->GetMode(), 3);
  EXPECT_EQ(palette->GetSlider()->GetMinimum(), 14 * kDay);
  EXPECT_EQ(palette->GetSlider()->GetMaximum(), 365 * kDay);
  ClickBox(palette->GetParameterBox());
  EXPECT_EQ(palette->GetMode(), 0);
  EXPECT_TRUE(owner->commands.empty());

  // A press that ends outside the box does nothing.
  const CRect box = palette->GetUnitBox();
  xvttest::press(win, static_cast<int>(box.Left()) + 2, static_cast<int>(box.Top()) + 2);
  xvttest::release(win, 600, 290);
  xvttest::processEvents();
  EXPECT_EQ(palette->GetUnit(), HV_UNIT_DAY);
}

// A tolerance dragged with the slider: indices within it are near-grey,
// ConvertValue treats them as 0, and the chart is told to recolour.
TEST_F(Palette, SliderEditsTheTolerance) {
  Build(14 * 8 - 1);
  ClickBox(palette->GetParameterBox());  // Zero -
  ASSERT_EQ(palette->GetMode(), 1);
  DragSliderTo(2 * kDay);
  EXPECT_EQ(palette->GetParameter(1), 2 * kDay);
  EXPECT_EQ(owner->Count(25011), 1);
  EXPECT_FALSE(palette->GetSlider()->HasPointer());
  EXPECT_EQ(palette->GetDurationColor_1(-kDay), 0xA0B0A0);
  EXPECT_EQ(palette->GetDurationColor_1(-2 * kDay), 0xA0B0A0);
  EXPECT_EQ(palette->GetDurationColor_1(-3 * kDay), Rgb(171, 255, 171));
  EXPECT_DOUBLE_EQ(palette->ConvertValue(-kDay), 0.0);
  EXPECT_DOUBLE_EQ(palette->ConvertValue(-3 * kDay), -3.0);
  EXPECT_DOUBLE_EQ(palette->ConvertValue(kDay), 1.0);
}

TEST_F(Palette, SliderInMaxModeSendsNothing) {
  Build(14 * 8 - 1);
  for (int i = 0; i < 3; ++i) ClickBox(palette->GetParameterBox());
  ASSERT_EQ(palette->GetMode(), 3);
  DragSliderTo(100 * kDay);
  // Three days a pixel: the nearest whole day to the pointer.
  EXPECT_NEAR(palette->GetParameter(3), 100 * kDay, 2 * kDay);
  EXPECT_EQ(palette->GetParameter(3) % kDay, 0);
  EXPECT_EQ(palette->GetParameter(0), 14 * kDay);
  EXPECT_EQ(owner->Count(25011), 0);
}

// Duration 0 leaves no steps: every block is grey.
TEST_F(Palette, DurationDraggedToZeroMakesAllGrey) {
  Build(14 * 8 - 1);
  DragSliderTo(0);
  EXPECT_EQ(palette->GetParameter(0), 0);
  EXPECT_EQ(palette->GetSteps(), 0);
  EXPECT_EQ(owner->Count(25011), 1);
  for (int v : {-30 * kDay, -kDay, 0, kDay, 30 * kDay}) {
    EXPECT_DOUBLE_EQ(palette->GetDurationRatio(v), 0.0);
    EXPECT_EQ(palette->GetDurationColor_1(v), 0x09A0A0A0);
  }
  EXPECT_FALSE(Record().empty());
}

TEST_F(Palette, DrawsOnlyAtItsHeight) {
  for (int height : {61, 63, 30}) {
    Build(100, height);
    EXPECT_TRUE(Record().empty()) << height;
    delete palette;
  }
  Build(100);
  EXPECT_FALSE(Record().empty());
}

// Max never goes below Zero -: its slider starts at the largest of the
// other three parameters, the early tolerance included.
TEST_F(Palette, MaxNeverGoesBelowZeroMinus) {
  Build(14 * 8 - 1);
  ClickBox(palette->GetParameterBox());  // Zero -
  DragSliderTo(21 * kDay);
  ASSERT_EQ(palette->GetParameter(1), 21 * kDay);
  ClickBox(palette->GetParameterBox());  // Zero +
  ClickBox(palette->GetParameterBox());  // Max
  ASSERT_EQ(palette->GetMode(), 3);
  EXPECT_EQ(palette->GetSlider()->GetMinimum(), 21 * kDay);
  DragSliderTo(0);
  EXPECT_EQ(palette->GetParameter(3), 21 * kDay);
}

// Redrawing the palette leaves the slider's value, and so the parameter it
// edits, as it was after a change of unit.
TEST_F(Palette, RedrawAfterAUnitChangeKeepsTheParameter) {
  Build(14 * 8 - 1);
  ClickBox(palette->GetUnitBox());  // week
  ClickBox(palette->GetUnitBox());  // hour
  ClickBox(palette->GetParameterBox());  // Zero -
  DragSliderTo(50 * 3600);
  const int tolerance = palette->GetParameter(1);
  ASSERT_NE(tolerance % kDay, 0);  // whole hours, no whole day
  ClickBox(palette->GetUnitBox());  // day
  Record();
  EXPECT_DOUBLE_EQ(palette->GetSlider()->GetValue(), tolerance);
  EXPECT_EQ(palette->GetParameter(1), tolerance);
}

}  // namespace
