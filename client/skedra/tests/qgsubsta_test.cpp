// The status bar: the slots' layout and what each update draws (code, date
// and duration values, captions, the pointer date), slots and frames too
// small to be drawn.
#include <algorithm>
#include <string>
#include <vector>

#include "qggntfct.h"
#include "qgsubsta.h"
#include "qgsubtest.h"

namespace {

using qgsubtest::PaneTest;

// The bar spans y 560 to 584 unless Make is given another height.
constexpr int kTop = 560, kHeight = 24;

class StatusBar : public PaneTest {
 protected:
  // Each call builds a new bar and points the fixture at it. Earlier bars stay in the window.
  QGSStatusBar* Make(int width, int height = kHeight) {
    bar = new QGSStatusBar(controller, CRect(0, kTop, static_cast<float>(width),
                                             static_cast<float>(kTop + height)));
    return bar;
  }
  // Matches a whole drawn text, not a part of one.
  static bool Has(const std::vector<xvt::DrawCall>& calls, const std::string& text) {
    const std::vector<std::string> t = Texts(calls);
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  // Fills of the whole bar.
  size_t WholeFills(const std::vector<xvt::DrawCall>& calls) const {
    // A fill counts only when it starts at the frame's top-left corner and reaches at least one
    // pixel short of its right. A full relayout then counts 1, and a slot-only redraw counts 0.
    const xvt::Rct f = bar->GetFrame().ToXvt();
    return std::count_if(calls.begin(), calls.end(), [&](const xvt::DrawCall& c) {
      return c.kind == xvt::DrawCall::RECT && c.rect.left == f.left && c.rect.top == f.top &&
             c.rect.right >= f.right - 1;
    });
  }

  QGSStatusBar* bar = nullptr;
};

TEST_F(StatusBar, DrawsTheCaptionsAndValuesFromTheRight) {
  Make(700);
  const std::vector<xvt::DrawCall> calls = Record([this] { bar->Draw(bar->GetClientRect()); });
  const std::vector<std::string> texts = Texts(calls);
  // The order follows the drawing from the right edge: duration, then date, then code.
  const std::vector<std::string> captions = {"Duration", "Start Date", "Code"};
  std::vector<std::string> shown;
  for (const auto& t : texts)
    if (std::find(captions.begin(), captions.end(), t) != captions.end()) shown.push_back(t);
  EXPECT_EQ(shown, captions);
  EXPECT_EQ(WholeFills(calls), 1u);
  const auto& d = bar->GetDurationSlot();
  const auto& s = bar->GetDateSlot();
  const auto& c = bar->GetCodeSlot();
  // The last value box ends 4 pixels inside the bar's last column, 700 - 1 - 4 = 695.
  EXPECT_EQ(d.valueRect.Right(), 700 - 1 - 4);
  EXPECT_LT(s.valueRect.Right(), d.captionRect.Left());
  EXPECT_LT(c.valueRect.Right(), s.captionRect.Left());
  EXPECT_TRUE(c.shown && s.shown && d.shown && bar->IsInfoShown());
  // The information area takes what is left, starting 4 pixels in.
  EXPECT_EQ(bar->GetInfoRect().Left(), 4);
}

TEST_F(StatusBar, ValueUpdatesDrawTheirTexts) {
  Make(700);
  const int32_t m = Moment(2024, 3, 5, 14, 30);
  std::vector<xvt::DrawCall> calls = Record([&] { bar->UpdateCode("C42"); });
  EXPECT_TRUE(Has(calls, "C42"));
  calls = Record([&] { bar->UpdateDate(m); });
  EXPECT_TRUE(Has(calls, hvMomentToString(m, "%x %X")));
  EXPECT_EQ(bar->GetDateSlot().value, hvMomentToString(m, "%x %X"));

  const std::string minutes = hvuntstr(HV_UNIT_MINUTE, 1);
  ASSERT_FALSE(minutes.empty());
  // A duration is shown in minutes with one decimal, right-aligned to six characters. -5400
  // seconds gives " -90.0" and 5400 gives "  90.0", each followed by the unit's name.
  struct Case {
    int32_t seconds;
    std::string text;
  } cases[] = {{-5400, " -90.0 " + minutes}, {5400, "  90.0 " + minutes}};
  for (const Case& c : cases) {
    calls = Record([&] { bar->UpdateDuration_2(c.seconds); });
    EXPECT_TRUE(Has(calls, c.text)) << c.seconds;
  }
  // Zero seconds is a value too; a null code or a 0 date only redraws.
  bar->UpdateDuration_2(0);
  // Zero replaces the earlier 90-minute value rather than being skipped.
  EXPECT_NE(bar->GetDurationSlot().value, cases[1].text);
  // A null code and a 0 date keep the stored values, which are drawn again.
  calls = Record([&] { bar->UpdateCode(nullptr); bar->UpdateDate(0); });
  EXPECT_TRUE(Has(calls, "C42"));
  EXPECT_TRUE(Has(calls, hvMomentToString(m, "%x %X")));
}

TEST_F(StatusBar, ValueBoxesKeepTheirLeastWidthAndGrowForLongTexts) {
  Make(700);
  const int unit = bar->GetCharUnit();
  bar->UpdateCode("A");
  // The least width is 20 character units plus 4, even for a one-letter code.
  EXPECT_EQ(bar->GetCodeSlot().valueRect.Width(), unit * 20 + 4);
  const float infoRight = bar->GetInfoRect().Right();
  const std::string longCode(40, 'W');
  std::vector<xvt::DrawCall> calls = Record([&] { bar->UpdateCode(longCode.c_str()); });
  int width = 0, l = 0, a = 0, d = 0;
  QGSGetTextSize(win->GetXvtWindow(), longCode.c_str(), &width, &l, &a, &d, bar->GetCaptionStyle(), 10);
  // A longer text widens the box to its width in the caption style at size 10, plus 8.
  EXPECT_EQ(bar->GetCodeSlot().valueWidth, width + 8);
  // The wider code box pushes the slots left, so the information area shrinks.
  EXPECT_LT(bar->GetInfoRect().Right(), infoRight);  // the slots to its left moved
  EXPECT_EQ(WholeFills(calls), 1u);                    // laid out and drawn whole
}

TEST_F(StatusBar, CaptionOfTheSameWidthRedrawsOnlyItself) {
  Make(700);
  // A caption whose width is unchanged redraws only its own text, with no fill of the bar.
  std::vector<xvt::DrawCall> calls = Record([&] { bar->UpdateCodeToken("Code"); });
  EXPECT_EQ(WholeFills(calls), 0u);
  EXPECT_EQ(Texts(calls), std::vector<std::string>{"Code"});
  // A wider caption relays out the bar, so every caption is drawn again.
  calls = Record([&] { bar->UpdateCodeToken("Operation code"); });
  EXPECT_EQ(WholeFills(calls), 1u);
  EXPECT_TRUE(Has(calls, "Operation code"));
  EXPECT_TRUE(Has(calls, "Start Date"));
}

TEST_F(StatusBar, NarrowBarsLeaveOutWhatDoesNotFit) {
  Make(700);
  // The distance from the right edge to the code caption's left side.
  const float codeLeft = 700 - bar->GetCodeSlot().captionRect.Left();
  // Too narrow for the code: only the date and duration slots.
  Make(static_cast<int>(codeLeft) - 20);
  EXPECT_FALSE(bar->GetCodeSlot().shown);
  EXPECT_TRUE(bar->GetDateSlot().shown);
  EXPECT_FALSE(bar->IsInfoShown());
  std::vector<xvt::DrawCall> calls = Record([this] { bar->Draw(bar->GetClientRect()); });
  EXPECT_FALSE(Has(calls, "Code"));
  EXPECT_TRUE(Has(calls, "Start Date"));
  // Room for the three slots but 40 pixels or less for the information.
  Make(static_cast<int>(codeLeft) + 8 + 40);
  // 8 pixels of margin plus 40 for the information is still too little to show it.
  EXPECT_TRUE(bar->GetCodeSlot().shown);
  EXPECT_FALSE(bar->IsInfoShown());
  // One more pixel, 41 past the margin, is enough.
  Make(static_cast<int>(codeLeft) + 8 + 41);
  EXPECT_TRUE(bar->IsInfoShown());
}

TEST_F(StatusBar, ProbingTheSameMomentTwiceDrawsOnceAndZeroClears) {
  Make(700);
  const int32_t m = Moment(2024, 3, 5, 9, 15);
  std::vector<xvt::DrawCall> calls = Record([&] { bar->UpdateProbe(m); });
  EXPECT_EQ(Texts(calls), std::vector<std::string>{hvMomentToString(m, "%x %X")});
  // The same moment again draws no text at all.
  EXPECT_TRUE(Texts(Record([&] { bar->UpdateProbe(m); })).empty());
  // Zero clears the slot with a light grey fill and draws no text.
  calls = Record([&] { bar->UpdateProbe(0); });
  EXPECT_TRUE(Texts(calls).empty());
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, xvt::DrawCall::RECT);
  EXPECT_EQ(xvt::rgbOf(calls[0].tools.brush.color), 0xC0C0C0u);
  // The text of the last moment is kept, although the slot no longer shows it.
  EXPECT_EQ(bar->GetProbeText(), hvMomentToString(m, "%x %X"));
}

TEST_F(StatusBar, TooSmallFramesDrawNothing) {
  // Bars 8 or 9 pixels high are too small to draw.
  for (int height : {8, 9}) {
    Make(700, height);
    EXPECT_TRUE(Record([this] { bar->Draw(bar->GetClientRect()); }).empty()) << height;
  }
  // So is a bar only 9 pixels wide at the normal height.
  Make(9);
  EXPECT_TRUE(Record([this] { bar->Draw(bar->GetClientRect()); }).empty());
}

// A value that fits the slot's least width keeps the box: only the slot is
// drawn again, not the whole bar.
TEST_F(StatusBar, NarrowValueThatFitsRedrawsTheSlotOnly) {
  Make(700);
  bar->UpdateCode("A");
  // This box has the least width, which "BC" also fits within.
  const CRect box = bar->GetCodeSlot().valueRect;
  std::vector<xvt::DrawCall> calls = Record([&] { bar->UpdateCode("BC"); });
  EXPECT_EQ(WholeFills(calls), 0u);
  EXPECT_TRUE(Has(calls, "BC"));
  EXPECT_EQ(bar->GetCodeSlot().valueRect, box);
  // A date as narrow as the last one: the date box alone.
  bar->UpdateDate(Moment(2024, 3, 5, 9, 15));
  // A date text as wide as the last one redraws the date box alone: one text and no full fill.
  calls = Record([&] { bar->UpdateDate(Moment(2024, 3, 6, 10, 20)); });
  EXPECT_EQ(WholeFills(calls), 0u);
  EXPECT_EQ(Texts(calls).size(), 1u);
}

// Each bar keeps its own last probed moment, and a cleared slot forgets it.
TEST_F(StatusBar, EachBarKeepsItsOwnProbeAndForgetsItWhenCleared) {
  QGSStatusBar* first = Make(700);
  // A second bar 40 pixels above the first, with its own probe state.
  QGSStatusBar* second = new QGSStatusBar(controller, CRect(0, kTop - 40, 700, kTop - 40 + kHeight));
  const int32_t m = Moment(2024, 3, 5, 9, 15);
  const std::string text = hvMomentToString(m, "%x %X");
  EXPECT_EQ(Texts(Record([&] { first->UpdateProbe(m); })), std::vector<std::string>{text});
  EXPECT_EQ(Texts(Record([&] { second->UpdateProbe(m); })), std::vector<std::string>{text});
  EXPECT_EQ(first->GetLastProbe(), m);
  first->UpdateProbe(0);
  EXPECT_EQ(first->GetLastProbe(), 0);
  // Clearing the first bar leaves the second bar's moment as it was.
  EXPECT_EQ(second->GetLastProbe(), m);
  // The slot was cleared: the same moment shows again.
  EXPECT_EQ(Texts(Record([&] { first->UpdateProbe(m); })), std::vector<std::string>{text});
  // The second bar still holds the moment, so probing it again draws nothing.
  EXPECT_TRUE(Texts(Record([&] { second->UpdateProbe(m); })).empty());
}

}  // namespace
