// The information panel: what a redraw paints for each style code, the
// column layout and the scroll bars, and scrolling through the user's
// scroll-bar actions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qggntdrw.h"
#include "qglibtest.h"
#include "qgdtainf.h"
#include "qgsubinf.h"
#include "qgwintest.h"
#include "xvt/recorder.h"
#include "xvttest/xvttest.h"

namespace {

constexpr int kLeft = 10, kTop = 20;

class InfoPanel : public qgwintest::WindowTest {
 protected:
  void SetUp() override {
    qglibtest::UseEnglishTexts();
    OpenWindow(700, 600, true);
    xvttest::processEvents();
    hvvecini(&table, 10);
  }
  void TearDown() override {
    QGSFreeInfoTable(&table);
    hvvecfre(&table);
    CloseWindow();
  }

  // A panel of the given size at (kLeft, kTop).
  QGSTextBox* Build(int width, int height) {
    panel = new QGSTextBox(win, CRect(kLeft, kTop, kLeft + width, kTop + height));
    return panel;
  }
  void Show() {
    panel->ClearText();
    panel->SetText(&table);
  }
  std::vector<xvt::DrawCall> Record() {
    return WindowTest::Record([&] { panel->Draw(panel->GetClientRect()); });
  }
  int ColumnLeft(int column) const {
    int x = kLeft - panel->GetHorizontalOffset();
    for (int c = 0; c < column; ++c) x += panel->GetColumnWidth(c);
    return x;
  }

  QGSTextBox* panel = nullptr;
  QGSInfoStruct table{};
};

// Every style code: colour group, weight and alignment of its cell.
TEST_F(InfoPanel, StyleCodesGiveColoursWeightAndAlignment) {
  struct Case {
    int style;
    uint32_t text, background;
    int fontStyle, alignment;
  };
  const Case cases[] = {
      {0, 0x0000FF, 0xFFFFFF, 0, 0},  {1, 0x0000FF, 0xFFFFFF, 0, 1},
      {2, 0x0000FF, 0xFFFFFF, 0, 2},  {3, 0x008000, 0xFFFFFF, 0, 0},
      {4, 0x008000, 0xFFFFFF, 0, 1},  {5, 0x008000, 0xFFFFFF, 0, 2},
      {6, 0x000000, 0xFFFFFF, 1, 0},  {7, 0x000000, 0xFFFFFF, 1, 1},
      {8, 0x000000, 0xFFFFFF, 1, 2},  {9, 0x008050, 0xFFFFFF, 1, 0},
      {10, 0x008050, 0xFFFFFF, 1, 1}, {11, 0x008050, 0xFFFFFF, 1, 2},
      {12, 0x000000, 0xC0C0C0, 1, 0}, {13, 0x000000, 0xC0C0C0, 1, 1},
      {14, 0x000000, 0xC0C0C0, 1, 2}, {15, 0xFF0000, 0xFFFFFF, 1, 0},
      {16, 0xFF0000, 0xFFFFFF, 1, 1}, {17, 0xFF0000, 0xFFFFFF, 1, 2},
      {18, 0xFF0000, 0xFFFFFF, 0, 0}, {-1, 0xFF0000, 0xFFFFFF, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("style " + std::to_string(k.style));
    QGSFreeInfoTable(&table);
    // A wide neighbour column keeps column 3 wide for the alignment.
    QGSAddInfo(6, 2, 1, "long long long long long label", &table);
    QGSAddInfo(0, 3, 1, "xxxxxxxxxxxxxxxxxxxxxxxx", &table);
    QGSAddInfo(k.style, 3, 2, "ab", &table);
    Build(600, 120);
    Show();
    const auto calls = Record();
    const xvt::DrawCall* text = FindText(calls, "ab");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(xvt::rgbOf(text->tools.fore), k.text);
    EXPECT_EQ(text->font.style, k.fontStyle);
    EXPECT_EQ(text->font.size, 8);
    const xvt::DrawCall* fill = FillBefore(calls, text);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(xvt::rgbOf(fill->tools.brush.color), k.background);
    const int left = ColumnLeft(3);
    const int width = static_cast<int>(xvt::textWidth(text->font, "ab"));
    EXPECT_EQ(fill->rect.left, left);
    EXPECT_EQ(fill->rect.top, kTop + 16);
    const int right = fill->rect.right - 1;
    if (k.alignment == 0) {
      EXPECT_EQ(text->from.x, left);
    } else if (k.alignment == 2) {
      EXPECT_EQ(text->from.x, right - width);
    } else {
      EXPECT_NEAR(text->from.x, left + (right - left + 1 - width) / 2, 1);
    }
    delete panel;
  }
}

// Titles span the row and are not measured; other cells widen their column
// to text + 8; spare width is shared, the rest going to the last column.
TEST_F(InfoPanel, ColumnLayout) {
  Build(400, 200);
  QGSAddInfo(13, 1, 1, "A title much wider than any column would be", &table);
  QGSAddInfo(6, 1, 2, "Order", &table);
  QGSAddInfo(0, 2, 2, "42", &table);
  Show();
  // 8-point fixed metrics: 5 pixels a character.
  const int natural = 16 * 8 + (5 * 5 + 8) + (2 * 5 + 8);
  EXPECT_EQ(panel->GetNaturalWidth(), natural);
  const int extra = (400 - natural) / 10;
  EXPECT_EQ(panel->GetColumnWidth(0), 16 + extra);
  EXPECT_EQ(panel->GetColumnWidth(1), 33 + extra);
  EXPECT_EQ(panel->GetColumnWidth(2), 18 + extra);
  int sum = 0;
  for (int c = 0; c < 10; ++c) sum += panel->GetColumnWidth(c);
  EXPECT_EQ(sum, 400);
  EXPECT_FALSE(panel->GetHScrollBar()->IsVisible());

  const auto calls = Record();
  const xvt::DrawCall* title = FindText(calls, "A title much wider than any column would be");
  ASSERT_NE(title, nullptr);
  const xvt::DrawCall* fill = FillBefore(calls, title);
  ASSERT_NE(fill, nullptr);
  const int left = ColumnLeft(1);
  EXPECT_EQ(fill->rect.left, left);
  EXPECT_EQ(fill->rect.right - 1,
            left + 400 - panel->GetColumnWidth(0) - panel->GetColumnWidth(9));
}

TEST_F(InfoPanel, WideTextShowsTheHorizontalBar) {
  Build(200, 200);
  QGSAddInfo(0, 1, 1, std::string(60, 'w').c_str(), &table);
  Show();
  EXPECT_EQ(panel->GetColumnWidth(1), 60 * 5 + 8);
  EXPECT_TRUE(panel->GetHScrollBar()->IsVisible());
  EXPECT_FALSE(panel->GetVScrollBar()->IsVisible());
  EXPECT_EQ(panel->GetHScrollBar()->GetLineStep(), 20);
  EXPECT_EQ(panel->GetHScrollBar()->GetMaximum(), panel->GetNaturalWidth() - 199);

  // The user scrolls right by a line: the grid moves 20 pixels.
  xvttest::scrollAction(panel->GetHScrollBar(), QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(panel->GetHorizontalOffset(), 20);
  const auto calls = Record();
  const xvt::DrawCall* text = FindText(calls, std::string(60, 'w'));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->from.x, kLeft - 20 + panel->GetColumnWidth(0));
}

// Row keys with gaps are drawn as consecutive rows, with a grey line on top
// of every slot; rows below the table are white.
TEST_F(InfoPanel, RowsAreConsecutiveWithLines) {
  Build(300, 100);
  QGSAddInfo(0, 1, 0, "zero", &table);
  QGSAddInfo(0, 1, 2, "two", &table);
  QGSAddInfo(0, 1, 7, "seven", &table);
  Show();
  const auto calls = Record();
  const char* texts[] = {"zero", "two", "seven"};
  for (int i = 0; i < 3; ++i) {
    const xvt::DrawCall* fill = FillBefore(calls, FindText(calls, texts[i]));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->rect.top, kTop + 16 * i) << texts[i];
  }
  int lines = 0, whiteSlots = 0;
  for (const auto& c : calls) {
    if (c.kind == xvt::DrawCall::LINE && xvt::rgbOf(c.tools.pen.color) == 0xC0C0C0 &&
        c.from.y == c.to.y)
      ++lines;
    if (c.kind == xvt::DrawCall::RECT && c.rect.left == kLeft && c.rect.right == kLeft + 301 &&
        xvt::rgbOf(c.tools.brush.color) == 0xFFFFFF)
      ++whiteSlots;
  }
  // Slots while (r - first) x 16 <= 100: 7 slots, 3 rows and 4 empty ones.
  EXPECT_EQ(lines, 7);
  EXPECT_EQ(whiteSlots, 4);
}

TEST_F(InfoPanel, EmptyPanelDrawsWhiteSlotsWithoutLines) {
  Build(300, 100);
  Show();
  EXPECT_FALSE(panel->GetHScrollBar()->IsVisible());
  EXPECT_FALSE(panel->GetVScrollBar()->IsVisible());
  const auto calls = Record();
  ASSERT_FALSE(calls.empty());
  for (const auto& c : calls) {
    EXPECT_EQ(c.kind, xvt::DrawCall::RECT);
    EXPECT_EQ(xvt::rgbOf(c.tools.brush.color), 0xFFFFFFu);
  }
}

TEST_F(InfoPanel, TooSmallFrameDrawsNothing) {
  for (const auto& size : std::vector<std::pair<int, int>>{{8, 100}, {100, 8}, {8, 8}}) {
    Build(size.first, size.second);
    QGSAddInfo(0, 1, 1, "x", &table);
    Show();
    EXPECT_TRUE(Record().empty());
    delete panel;
  }
}

TEST_F(InfoPanel, AddInfoCopiesStripsAndReplaces) {
  Build(300, 100);
  panel->AddInfo(0, 3, 5, "  padded  ");
  panel->AddInfo(2, 1, 5, nullptr);
  panel->AddInfo(6, 3, 5, "new");
  panel->AddInfo(0, 1, 1, "first");
  const HVVector* rows = panel->GetRows();
  ASSERT_EQ(rows->count, 2);
  const QGSInfoRow& row = hvvecget<QGSInfoRow>(rows, 1);
  EXPECT_EQ(row.key, 5);
  ASSERT_EQ(row.cells.count, 2);
  EXPECT_STREQ(hvvecget<QGSInfoCell>(&row.cells, 0).text, "-");
  EXPECT_EQ(hvvecget<QGSInfoCell>(&row.cells, 1).style, 6);
  EXPECT_STREQ(hvvecget<QGSInfoCell>(&row.cells, 1).text, "new");

  // The table given to SetText stays the caller's, the panel keeps copies.
  QGSAddInfo(0, 1, 9, "  kept  ", &table);
  panel->SetText(&table);
  QGSFreeInfoTable(&table);
  int position = 0;
  ASSERT_EQ(panel->FindRow(rows, 9, &position), 1);
  EXPECT_STREQ(hvvecget<QGSInfoCell>(&hvvecget<QGSInfoRow>(rows, position).cells, 0).text,
               "kept");
}

// The user scrolls to the last rows; a taller frame pulls the first row
// back so that at most one empty slot shows; ClearText resets it.
TEST_F(InfoPanel, VerticalScrollingAndLayout) {
  Build(300, 16 * 5 + 1);
  for (int r = 1; r <= 12; ++r) QGSAddInfo(0, 1, r, ("row " + std::to_string(r)).c_str(), &table);
  Show();
  NScrollBar* bar = panel->GetVScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->GetMaximum(), 12 - 5);
  EXPECT_EQ(bar->GetPageStep(), 5);
  xvttest::dragThumb(bar, 7);
  EXPECT_EQ(panel->GetFirstRow(), 7);
  const auto calls = Record();
  const xvt::DrawCall* fill = FillBefore(calls, FindText(calls, "row 8"));
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->rect.top, kTop);

  // Ten rows fit now: rows 3 to 12 show.
  panel->Size(CRect(kLeft, kTop, kLeft + 300, kTop + 16 * 10 + 1));
  EXPECT_EQ(panel->GetFirstRow(), 2);
  EXPECT_EQ(bar->GetMaximum(), 2);

  // A single empty slot at the bottom leaves the first row alone.
  panel->Size(CRect(kLeft, kTop, kLeft + 300, kTop + 16 * 11 + 1));
  EXPECT_EQ(panel->GetFirstRow(), 2);

  panel->ClearText();
  EXPECT_EQ(panel->GetFirstRow(), 0);
  EXPECT_EQ(panel->GetColumnCount(), 10);  // laid out again
  EXPECT_FALSE(bar->IsVisible());
}

// The grid has ten columns: a cell outside them is refused, and one that a
// table holds before the first column hides nothing of its row.
TEST_F(InfoPanel, CellsOutsideTheTenColumnsAreRefused) {
  Build(400, 100);
  for (int column : {-1, 10, 42}) panel->AddInfo(0, column, 1, "outside");
  EXPECT_EQ(panel->GetRows()->count, 0);

  QGSAddInfo(0, -1, 1, "before", &table);
  QGSAddInfo(0, 2, 1, "two", &table);
  QGSAddInfo(0, 5, 1, "five", &table);
  QGSAddInfo(0, 10, 1, "after", &table);
  Show();
  ASSERT_EQ(panel->GetRows()->count, 1);
  const QGSInfoRow& row = hvvecget<QGSInfoRow>(panel->GetRows(), 0);
  ASSERT_EQ(row.cells.count, 2);
  EXPECT_EQ(hvvecget<QGSInfoCell>(&row.cells, 0).column, 2);
  std::vector<std::string> texts;
  for (const auto& c : Record())
    if (c.kind == xvt::DrawCall::TEXT) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"two", "five"}));
}

}  // namespace
