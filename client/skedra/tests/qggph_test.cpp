// The chart canvas: what a redraw paints and in which order, hit tests and
// selection through the user's mouse events, block drags with snap and
// auto-scroll. Zoom and scrolling are tested in qggphzom_test.cpp.
// (The controller standing in for the chart window is in qggphtest.h.)
#include "qggphtest.h"

namespace {

using namespace qggphtest;

TEST_F(Canvas, LayoutFollowsTheFrame) {
  Build(ThreeLines());
  // Eight lines fit above the horizontal bar; with three lines no bar shows.
  EXPECT_EQ(graph->GetLinesPerPage(), 8);
  EXPECT_FALSE(graph->GetHScrollBar()->IsVisible());
  EXPECT_FALSE(graph->GetVScrollBar()->IsVisible());
  EXPECT_EQ(graph->GetDisplayRect().Width(), 480);
  int l, t, r, b;
  ASSERT_TRUE(graph->GetBlockLayout(&l, &t, &r, &b, Block(4), 0));
  EXPECT_EQ(t, kTop + 22 + 2);
  EXPECT_EQ(b, t + 15);
  EXPECT_EQ(l, X(Begin(Block(4))));
  EXPECT_EQ(graph->FindRow(Block(6)), 2);
  EXPECT_EQ(graph->FindRow(-1), -1);
  EXPECT_EQ(graph->CntRowDataChild(7), 0);
  EXPECT_EQ(graph->GetRowData(9, 0), -1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "Default assertion failed!");
}



TEST_F(Canvas, RedrawPaintsOnlyTheVisibleBlocksInLayerOrder) {
  Build(ManyLines(60), 22 * 8 + 16, 2 * kDay, 4 * kDay);
  controller->edit = 1;
  controller->grid = 0x8;
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("links", ".L01", 2);
  links->SetGroupDataType(g, -1);
  links->SetGroupColor(g, 0xFF0000);
  // One link between two blocks that show, one between lines above the page.
  const int a = graph->GetRowData(21, 10), b = graph->GetRowData(23, 11);
  links->SetLink(a, b, 1, g, 0);
  links->SetLink(graph->GetRowData(0, 10), graph->GetRowData(1, 11), 1, g, 1);
  xvttest::dragThumb(graph->GetVScrollBar(), 20);
  ASSERT_EQ(graph->GetTopLine(), 20);
  EXPECT_EQ(controller->Sent(QGS_CMD_SCROLLED_LINES).size(), 2u);  // dragged, then released

  const std::vector<xvt::DrawCall> calls = Record();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].kind, xvt::DrawCall::RECT);
  EXPECT_EQ(xvt::rgbOf(calls[0].tools.brush.color), 0xA0A0A0u);

  // The blocks of the lines from 20 whose bars meet the canvas, and that
  // meet the window.
  size_t expected = 0;
  const int32_t db = graph->GetDisplayBeginDate(), de = graph->GetDisplayEndDate();
  for (int line = 20; (line - 20) * 22 + 2 <= 22 * 8 + 16 - 1; ++line)
    for (int j = 0; j < graph->CntRowDataChild(line); ++j) {
      const int k = graph->GetRowData(line, j);
      if (End(k) > db && Begin(k) < de) ++expected;
    }
  size_t bars = 0, firstBar = calls.size(), lastBar = 0, lastGrid = 0, firstLink = calls.size();
  int linkLines = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const xvt::DrawCall& c = calls[i];
    if (IsBar(c)) {
      ++bars;
      firstBar = std::min(firstBar, i);
      lastBar = i;
      EXPECT_GE(c.rect.top, kTop);
      EXPECT_LE(c.rect.top, kTop + (graph->GetLinesPerPage() + 2) * 22 + 2);
      EXPECT_GE(c.rect.right, kLeft);
      EXPECT_LE(c.rect.left, kLeft + 480);
    } else if (c.kind == xvt::DrawCall::LINE && xvt::rgbOf(c.tools.pen.color) == 0x404040 &&
               c.from.y == c.to.y && bars == 0) {
      lastGrid = i;
    } else if (c.kind == xvt::DrawCall::LINE && xvt::rgbOf(c.tools.pen.color) == 0xFF0000) {
      firstLink = std::min(firstLink, i);
      ++linkLines;
    }
  }
  EXPECT_EQ(bars, expected);
  EXPECT_GT(expected, 0u);
  EXPECT_GT(lastGrid, 0u);
  EXPECT_LT(lastGrid, firstBar);
  EXPECT_LT(lastBar, firstLink);
  EXPECT_EQ(linkLines, 2);  // the thick pass and the thin one with its arrow
  EXPECT_EQ(graph->GetDrawFlags(), static_cast<uint32_t>(QGS_DRAW_ALL));
}

TEST_F(Canvas, DrawFlagsSelectLayersOnce) {
  Build(ThreeLines());
  graph->SetDrawFlags(QGS_DRAW_BLOCKS);
  std::vector<xvt::DrawCall> calls = Record();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const xvt::DrawCall& c) {
    return c.kind == xvt::DrawCall::RECT && c.rect.height() > 16;
  }));
  EXPECT_EQ(graph->GetDrawFlags(), static_cast<uint32_t>(QGS_DRAW_ALL));
  calls = Record();
  EXPECT_EQ(xvt::rgbOf(calls[0].tools.brush.color), 0xA0A0A0u);
}

TEST_F(Canvas, TooSmallAnAreaPaintsNothingAndKeepsTheFlags) {
  Build(ThreeLines());
  graph->Size(CRect(kLeft, kTop, kLeft + 8, kTop + 100));
  graph->SetDrawFlags(QGS_DRAW_BLOCKS);
  EXPECT_TRUE(Record().empty());
  EXPECT_EQ(graph->GetDrawFlags(), static_cast<uint32_t>(QGS_DRAW_BLOCKS));
}

TEST_F(Canvas, BlockWidthCodeAndTextColour) {
  Build(ThreeLines());
  const int k = Block(2);
  const int view = data->GetGanttView()->GetCurrentViewIndex();
  struct Case {
    int width;
    int32_t color;
    bool code;
    uint32_t fore;
  };
  const Case cases[] = {{0, 0x808080, false, 0},          {76, 0x808080, true, 0x000000},
                        {75, 0x808080, false, 0},         {76, 0x7F7F7F, true, 0xFFFFFF},
                        {200, 0x000000, true, 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    data->GetGanttView()->SetColor(view, k, c.color);
    xvt::RecordingDevice rec({0, 0, 700, 600});
    QGSSetDrawWindow(&rec);
    EXPECT_TRUE(graph->DrawBlock(100, 40, 100 + c.width, 55, k));
    QGSSetDrawWindow(nullptr);
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls[0].rect.width(), std::max(c.width, 2) + 1);
    auto text = std::find_if(rec.calls.begin(), rec.calls.end(),
                             [](const xvt::DrawCall& d) { return d.kind == xvt::DrawCall::TEXT; });
    EXPECT_EQ(text != rec.calls.end(), c.code);
    if (text != rec.calls.end()) {
      EXPECT_EQ(text->text, "C2");
      EXPECT_EQ(xvt::rgbOf(text->tools.fore), c.fore);
    }
  }
  // Wholly outside the canvas: not drawn.
  EXPECT_FALSE(graph->DrawBlock(600, 40, 650, 55, k));
}

TEST_F(Canvas, CutEndsHaveNoBorder) {
  // The window begins inside the first line's second block and ends at the
  // end of the second line's second block.
  Build(ThreeLines(), 22 * 8 + 16, 2 * kDay + 3600, 5 * kDay);
  const std::vector<xvt::DrawCall> calls = Record();
  auto vertical = [&](int x, int y) {
    return std::any_of(calls.begin(), calls.end(), [&](const xvt::DrawCall& c) {
      return c.kind == xvt::DrawCall::LINE && c.from.x == x && c.to.x == x &&
             xvt::rgbOf(c.tools.pen.color) == 0xFFFF00 && std::min(c.from.y, c.to.y) <= y + 1 &&
             std::max(c.from.y, c.to.y) >= y + 14;
    });
  };
  int l, t, r, b;
  ASSERT_TRUE(graph->GetBlockLayout(&l, &t, &r, &b, Block(2), 0));
  EXPECT_EQ(l, kLeft);
  EXPECT_FALSE(vertical(l, t));
  EXPECT_TRUE(vertical(r, t));
  ASSERT_TRUE(graph->GetBlockLayout(&l, &t, &r, &b, Block(5), 0));
  EXPECT_TRUE(vertical(l, t));
  EXPECT_TRUE(vertical(r, t));
}

TEST_F(Canvas, LinkAttachment) {
  Build({{{0, 3600}, {2 * kDay, 3 * kDay}, {10 * kDay - 3600, 10 * kDay}}, {{2 * kDay, 4 * kDay}}});
  int x1, y1, x2, y2, l, t, r, b, l2, t2, r2, b2;
  graph->GetBlockLayout(&l, &t, &r, &b, Block(1), 1);
  graph->GetBlockLayout(&l2, &t2, &r2, &b2, Block(2), 1);
  ASSERT_TRUE(graph->FindLinkAttachement(&x1, &y1, &x2, &y2, Block(1), Block(2), 1));
  EXPECT_EQ(x1, r);
  EXPECT_EQ(x2, l2);
  EXPECT_EQ(y1, t + 7);
  EXPECT_EQ(y2, t + 7);
  // To a lower block whose x extent holds the from block's middle.
  graph->GetBlockLayout(&l2, &t2, &r2, &b2, Block(4), 1);
  ASSERT_TRUE(graph->FindLinkAttachement(&x1, &y1, &x2, &y2, Block(2), Block(4), 1));
  graph->GetBlockLayout(&l, &t, &r, &b, Block(2), 1);
  EXPECT_EQ(x1, l + (r - l) / 2);
  EXPECT_EQ(y1, b);
  EXPECT_EQ(x2, l2 + (r2 - l2) / 2);
  EXPECT_EQ(y2, t2);
  EXPECT_FALSE(graph->FindLinkAttachement(&x1, &y1, &x2, &y2, Block(2), -1, 1));
}


// A block's code is chart data, drawn in the data language's font; the
// interface language's font is in force again afterwards. A multibyte
// interface language makes the date markers' labels 10 points, one
// character (not one byte) a row, in its own font.
TEST_F(Canvas, CodesInTheDataFontMarkersInTheInterfaceFont) {
  Build({{{0, 3600}, {2 * kDay, 4 * kDay}, {10 * kDay - 3600, 10 * kDay}}});
  auto codeFont = [this]() -> std::string {
    for (const xvt::DrawCall& c : Record())
      if (c.kind == xvt::DrawCall::TEXT && c.text == "C2") return c.font.family;
    return "(not drawn)";
  };
  EXPECT_EQ(codeFont(), "DejaVu Sans");
  QGSSetDataLanguage("KOR");
  EXPECT_EQ(codeFont(), "Noto Sans CJK KR");
  EXPECT_STREQ(QGSGetLanguageFont(), "DejaVu Sans");
  QGSSetDataLanguage("");

  EXPECT_EQ(graph->GetMarkerFontSize(), 8);
  ASSERT_EQ(QGSSetLanguage("KOR"), 1);
  ASSERT_STREQ(QGSGetInterfaceLanguage(), "KOR");
  graph->ChangeCaption();
  EXPECT_EQ(graph->GetMarkerFontSize(), 10);
  const int32_t m = Moment(3 * kDay);
  graph->AddDateMarker(-1001, 0, m, 0xFF0000, kKoreanWord, 0x000000, 1, 0);
  std::vector<const xvt::DrawCall*> texts;
  const std::vector<xvt::DrawCall> calls = WindowTest::Record([&] { graph->ShowDateMarker_1(-1001, 1); });
  for (const xvt::DrawCall& c : calls)
    if (c.kind == xvt::DrawCall::TEXT) texts.push_back(&c);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, std::string(kKoreanWord, 3));
  EXPECT_EQ(texts[1]->text, std::string(kKoreanWord + 3, 3));
  for (const xvt::DrawCall* t : texts) {
    EXPECT_EQ(t->font.size, 10);
    EXPECT_EQ(t->font.family, "Noto Sans CJK KR");
    EXPECT_LE(t->from.x, X(m));
    EXPECT_GE(t->from.x, X(m) - 14 + 1);  // a column of 10 + 4 pixels left of the line
  }
  EXPECT_LT(texts[0]->from.y, texts[1]->from.y);
  qglibtest::UseEnglishTexts();
  graph->ChangeCaption();
  EXPECT_EQ(graph->GetMarkerFontSize(), 8);
}

// Border words: each later bit overrides the earlier ones; the bevelled
// styles exchange their light and dark sides for a current block, and the
// two-ring style exchanges them again on its inner ring; bit 0x20 turns
// white and black into light and dark grey.
TEST_F(Canvas, BorderStylesAndTheirSwapForACurrentBlock) {
  Build(ThreeLines());
  const int k = Block(2);
  const int view = data->GetGanttView()->GetCurrentViewIndex();
  constexpr uint32_t kBar = 0x336699, kYellow = 0xFFFF00, kW = 0xFFFFFF, kB = 0x000000;
  data->GetGanttView()->SetColor(view, k, kBar);
  struct Case {
    int border;
    bool current;
    int rings;
    uint32_t top, bottom;  // the outer ring's top-left and bottom-right colours
  } cases[] = {
      {0x0, false, 1, kYellow, kYellow}, {0x1, false, 1, kBar, kBar},
      {0x2, false, 1, kB, kB},           {0x22, false, 1, kW, kW},
      {0x3, false, 1, kB, kB},           {0x4, false, 2, kB, kW},
      {0x4, true, 2, kW, kB},            {0x8, false, 2, kW, kB},
      {0x8, true, 2, kB, kW},            {0x10, false, 1, kW, kB},
      {0x10, true, 1, kB, kW},           {0x30, false, 1, 0xC0C0C0, 0x404040},
      {0x14, false, 1, kW, kB},          {0x2C, false, 2, 0xC0C0C0, 0x404040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.border << (c.current ? " current" : ""));
    controller->border = c.border;
    graph->DeSelectBlock(false, false);
    if (c.current) graph->SelectBlock(false, false, k);
    xvt::RecordingDevice rec({0, 0, 700, 600});
    QGSSetDrawWindow(&rec);
    ASSERT_TRUE(graph->DrawBlock(100, 40, 200, 55, k));
    QGSSetDrawWindow(nullptr);
    std::vector<xvt::DrawCall> lines;
    for (const xvt::DrawCall& d : rec.calls)
      if (d.kind == xvt::DrawCall::LINE) lines.push_back(d);
    // Each ring: bottom, right, top, left; a current block's yellow ring last.
    ASSERT_EQ(lines.size(), static_cast<size_t>(4 * c.rings + (c.current ? 4 : 0)));
    EXPECT_EQ(xvt::rgbOf(lines[0].tools.pen.color), c.bottom);
    EXPECT_EQ(xvt::rgbOf(lines[2].tools.pen.color), c.top);
    EXPECT_EQ(lines[0].from.y, 55);
    if (c.rings == 2) {  // the inner ring exchanged, one pixel further in
      EXPECT_EQ(xvt::rgbOf(lines[4].tools.pen.color), c.top);
      EXPECT_EQ(xvt::rgbOf(lines[6].tools.pen.color), c.bottom);
      EXPECT_EQ(lines[4].from.y, 54);
    }
    if (c.current) {
      EXPECT_EQ(xvt::rgbOf(lines.back().tools.pen.color), kYellow);
    }
  }
}

// A down time fills the bar from 5 pixels below its top to 3 above its
// bottom in 0xB0B0B0, with a sunken grey border and no code.
TEST_F(Canvas, DownTimesAreLowerGreyBarsWithoutCode) {
  Build(ThreeLines());
  QGSGanttBlock* block = data->GetBlock(Block(2));
  ASSERT_NE(block, nullptr);
  block->SetKind(2);
  xvt::RecordingDevice rec({0, 0, 700, 600});
  QGSSetDrawWindow(&rec);
  ASSERT_TRUE(graph->DrawBlock(100, 40, 200, 55, Block(2)));
  QGSSetDrawWindow(nullptr);
  ASSERT_FALSE(rec.calls.empty());
  EXPECT_EQ(rec.calls[0].kind, xvt::DrawCall::RECT);
  EXPECT_EQ(rec.calls[0].rect, (xvt::Rct{100, 45, 201, 53}));
  EXPECT_EQ(xvt::rgbOf(rec.calls[0].tools.brush.color), 0xB0B0B0u);
  for (const xvt::DrawCall& d : rec.calls) EXPECT_NE(d.kind, xvt::DrawCall::TEXT);
  ASSERT_GE(rec.calls.size(), 3u);
  EXPECT_EQ(xvt::rgbOf(rec.calls[1].tools.pen.color), 0xC0C0C0u);  // bottom: light
  EXPECT_EQ(rec.calls[1].from.y, 52);
}

// A block that lies within the pixels of the one before it on its line is
// not drawn; one that reaches past it is.
TEST_F(Canvas, BlocksHiddenUnderThePreviousOneAreSkipped) {
  Build({{{0, 3600}, {kDay, 3 * kDay}, {kDay + 3600, kDay + 7200}, {2 * kDay, 4 * kDay},
          {10 * kDay - 3600, 10 * kDay}}});
  std::vector<int> lefts;
  for (const xvt::DrawCall& c : Record())
    if (IsBar(c)) lefts.push_back(c.rect.left);
  EXPECT_EQ(lefts, (std::vector<int>{X(Begin(Block(1))), X(Begin(Block(2))), X(Begin(Block(4))),
                                     X(Begin(Block(5)))}));
}

// Links are dotted between blocks of the same value in the view, solid
// otherwise; where they attach follows the blocks' overlap in time.
TEST_F(Canvas, LinkStyleAndAttachmentByOverlap) {
  Build({{{0, 3600}, {2 * kDay, 4 * kDay}, {10 * kDay - 3600, 10 * kDay}},
         {{kDay + kDay / 2, 5 * kDay}},
         {{3 * kDay, 5 * kDay}},
         {{0, kDay}},
         {{kDay, 2 * kDay + kDay / 2}}});
  controller->edit = 1;
  const int from = Block(2);
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("links", ".L01", 1);
  links->SetGroupDataType(g, -1);
  links->SetGroupColor(g, 0xFF0000);
  const int view = data->GetGanttView()->GetCurrentViewIndex();
  int fl, ft, fr, fb;
  ASSERT_TRUE(graph->GetBlockLayout(&fl, &ft, &fr, &fb, from, 1));
  const int fmx = fl + (fr - fl) / 2;
  struct Case {
    const char* what;
    int to;
    int32_t fromValue, toValue;
    int style;
    int x1, x2;  // -1: the to block's middle; -2: its left; -3: its right
  } cases[] = {
      // The to block holds the from block's middle: middle to middle.
      {"overlap, middle inside", Block(4), 1, 1, xvt::LS_DOTTED, fmx, -1},
      // Begins before the from block's middle and after its left edge.
      {"overlap, later", Block(5), 1, 2, xvt::LS_SOLID, fmx, -2},
      // Ends after the from block's left edge, before its middle.
      {"overlap, earlier", Block(7), 5, 5, xvt::LS_DOTTED, fmx, -3},
      // Wholly before the from block.
      {"earlier", Block(6), 3, 4, xvt::LS_SOLID, fl, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data->GetGanttView()->SetValue(view, from, c.fromValue);
    data->GetGanttView()->SetValue(view, c.to, c.toValue);
    links->SetLink(from, c.to, 1, g, 0);
    int tl, tt, tr, tb;
    ASSERT_TRUE(graph->GetBlockLayout(&tl, &tt, &tr, &tb, c.to, 1));
    const int x2 = c.x2 == -1 ? tl + (tr - tl) / 2 : (c.x2 == -2 ? tl : tr);
    int x1, y1, ax2, y2;
    ASSERT_TRUE(graph->FindLinkAttachement(&x1, &y1, &ax2, &y2, from, c.to, 1));
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(ax2, x2);
    EXPECT_EQ(y1, tt > ft ? fb : ft);
    EXPECT_EQ(y2, tt > ft ? tt : tb);
    int drawn = 0;
    for (const xvt::DrawCall& d : Record())
      if (d.kind == xvt::DrawCall::LINE && xvt::rgbOf(d.tools.pen.color) == 0xFF0000) {
        ++drawn;
        EXPECT_EQ(d.tools.pen.style, c.style);
        EXPECT_EQ(d.from, (xvt::Pnt{x1, y1}));
      }
    EXPECT_EQ(drawn, 2);
  }
}

// ---------------------------------------------------------------------------
// Mouse and selection
// ---------------------------------------------------------------------------

class CanvasMouse : public Canvas {
 protected:
  void Click(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    xvttest::press(win, x, y, Qt::LeftButton, mods);
    xvttest::release(win, x, y, Qt::LeftButton, mods);
  }
  // Middle of a block on screen.
  int MidX(int block) const { return (X(Begin(block)) + X(End(block))) / 2; }
  std::vector<int> Current() const {
    std::vector<int> v;
    for (int i = 0; i < graph->CntCurrentBlock(); ++i) v.push_back(graph->GetCurrentBlock(i));
    return v;
  }
};

TEST_F(CanvasMouse, ClicksSelectAndTellTheController) {
  Build(ThreeLines());
  const int a = Block(2), b = Block(5);
  const int ida = data->GetBlock(a)->GetId(), idb = data->GetBlock(b)->GetId();
  struct Step {
    int block;  // -1: empty place
    Qt::KeyboardModifiers mods;
    std::vector<int> current;
    std::vector<std::pair<long, int>> commands;
  };
  const Step steps[] = {
      {a, Qt::NoModifier, {a}, {{25002, a}, {25004, ida}}},
      {b, Qt::ControlModifier, {b, a}, {{25002, b}, {25004, idb}}},
      {b, Qt::ControlModifier, {a}, {{25003, b}, {25004, ida}}},
      {b, Qt::ControlModifier, {b, a}, {{25002, b}, {25004, idb}}},
      // A plain click on a current block deselects all others.
      {a, Qt::NoModifier, {a}, {{25003, b}, {25004, ida}}},
      {-1, Qt::NoModifier, {}, {{25003, a}, {25004, 0}}},
      {-1, Qt::NoModifier, {}, {{25004, 0}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.block);
    controller->commands.clear();
    if (s.block >= 0) Click(MidX(s.block), Y(graph->FindRow(s.block)), s.mods);
    else Click(kLeft + 300, Y(2), s.mods);
    EXPECT_EQ(Current(), s.current);
    EXPECT_EQ(controller->commands, s.commands);
    EXPECT_EQ(graph->GetMouseMode(), 0);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CanvasMouse, HitTestsUseTheBarOnly) {
  Build(ThreeLines());
  int line, block, id;
  const int x = MidX(Block(5)) - kLeft;
  EXPECT_TRUE(graph->FindBlock(&line, &block, &id, x, 22 + 2));
  EXPECT_EQ(block, Block(5));
  EXPECT_EQ(id, 5);
  EXPECT_TRUE(graph->FindBlock(&line, &block, &id, x, 22 + 17));
  EXPECT_FALSE(graph->FindBlock(&line, &block, &id, x, 22 + 18));
  EXPECT_FALSE(graph->FindBlock(&line, &block, &id, x, 22 + 1));
  EXPECT_FALSE(graph->FindBlock(&line, &block, &id, x, 22 * 5 + 8));  // below the last line
  EXPECT_FALSE(graph->FindBlock(&line, &block, &id, x, -20));
}

TEST_F(CanvasMouse, SmallMovesSelectLargerOnesStartABand) {
  Build(ThreeLines());
  const int x = MidX(Block(2)), y = Y(0);
  xvttest::press(win, x, y);
  xvttest::move(win, x + 5, y + 5, Qt::LeftButton);
  EXPECT_EQ(graph->GetMouseMode(), 1);
  xvttest::release(win, x + 5, y + 5);
  EXPECT_EQ(Current(), std::vector<int>{Block(2)});

  xvttest::press(win, x, y);
  xvttest::move(win, x + 6, y, Qt::LeftButton);
  EXPECT_EQ(graph->GetMouseMode(), 2);
  // Right presses toggle the band between cancelled and alive.
  xvttest::press(win, x + 6, y, Qt::RightButton);
  EXPECT_EQ(graph->GetMouseMode(), 3);
  xvttest::press(win, x + 6, y, Qt::RightButton);
  EXPECT_EQ(graph->GetMouseMode(), 2);
  xvttest::press(win, x + 6, y, Qt::RightButton);
  EXPECT_EQ(graph->GetMouseMode(), 3);
  xvttest::move(win, x + 200, y, Qt::LeftButton);
  xvttest::release(win, x + 200, y);
  EXPECT_EQ(graph->GetMouseMode(), 0);
  EXPECT_EQ(graph->CntZoom(), 1);
  EXPECT_TRUE(controller->Sent(QGS_CMD_DISPLAY_CHANGED).empty());
}

TEST_F(CanvasMouse, RubberBandZoomsAndRightClickZoomsBack) {
  Build(ThreeLines());
  // 30 minutes a pixel: days 2 to 4 are 96 pixels apart.
  const int x1 = X(origin + 2 * kDay), x2 = X(origin + 4 * kDay);
  xvttest::press(win, x1, Y(5));
  xvttest::move(win, x1 + 40, Y(5), Qt::LeftButton);
  xvttest::move(win, x2, Y(5), Qt::LeftButton);
  EXPECT_EQ(controller->duration, 2 * kDay);
  xvttest::release(win, x2, Y(5));
  EXPECT_EQ(controller->Sent(QGS_CMD_DISPLAY_CHANGED), std::vector<int>{0});
  EXPECT_EQ(graph->GetDisplayBeginDate(), origin + 2 * kDay);
  EXPECT_EQ(graph->GetDisplayEndDate(), origin + 4 * kDay);
  EXPECT_TRUE(graph->GetHScrollBar()->IsVisible());

  // A band of three pixels (one and a half hours now) is refused.
  const int x = X(origin + 3 * kDay);
  xvttest::press(win, x, Y(5));
  xvttest::move(win, x + 20, Y(5), Qt::LeftButton);
  xvttest::move(win, x + 3, Y(5), Qt::LeftButton);
  xvttest::release(win, x + 3, Y(5));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(graph->CntZoom(), 2);

  xvttest::press(win, x, Y(5), Qt::RightButton);
  xvttest::release(win, x, Y(5), Qt::RightButton);
  EXPECT_EQ(controller->Sent(QGS_CMD_ZOOMED_BACK), std::vector<int>{0});
  EXPECT_EQ(graph->CntZoom(), 1);
  xvttest::press(win, x, Y(5), Qt::RightButton);
  xvttest::release(win, x, Y(5), Qt::RightButton);
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(controller->Sent(QGS_CMD_ZOOMED_BACK).size(), 1u);
}

TEST_F(CanvasMouse, ProbeFollowsThePointerOverTheArea) {
  Build(ThreeLines());
  xvttest::move(win, kLeft + 48, Y(1));
  EXPECT_EQ(controller->probe, origin + 48 * 1800);
  EXPECT_TRUE(graph->HasPointer());
  xvttest::move(win, kLeft + 600, Y(1));
  EXPECT_EQ(controller->probe, 0);
  EXPECT_FALSE(graph->HasPointer());
}

// Clicking a selected link walks to its blocks: first the end that is not
// current, then the arrow-head end, for a link of any value.
TEST_F(CanvasMouse, ClickingASelectedLinkWalksToItsBlocks) {
  Build({{{0, 3600}, {2 * kDay, 3 * kDay}, {10 * kDay - 3600, 10 * kDay}},
         {{5 * kDay, 6 * kDay}}});
  controller->edit = 1;
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("links", ".L01", 1);
  links->SetGroupDataType(g, -1);
  const int from = Block(2), to = Block(4);
  links->SetLink(from, to, 1, g, 0);
  int x1, y1, x2, y2;
  ASSERT_TRUE(graph->FindLinkAttachement(&x1, &y1, &x2, &y2, from, to, 1));
  const int px = (x1 + x2) / 2, py = y1 + (y2 - y1) * (px - x1) / (x2 - x1);
  int hg, hl;
  ASSERT_TRUE(graph->FindXYLink(&hg, &hl, px, py));
  Click(px, py);
  EXPECT_TRUE(graph->IsInCurrentLinkIndex(g, 0));
  EXPECT_TRUE(Current().empty());
  Click(px, py);  // neither end current: the arrow-head end
  EXPECT_EQ(Current(), std::vector<int>{to});
  Click(MidX(from), Y(0), Qt::ControlModifier);
  EXPECT_EQ(Current(), (std::vector<int>{from, to}));
  Click(px, py);  // both current: the arrow-head end alone
  EXPECT_EQ(Current(), std::vector<int>{to});
  Click(px, py);  // the to end is current: the from end
  EXPECT_EQ(Current(), std::vector<int>{from});
  // A click beside the link deselects it.
  Click(kLeft + 400, Y(3));
  EXPECT_EQ(graph->CntCurrentLink(), 0);

  // With neither end current, the second click goes to the arrow-head end
  // whatever the link's value: the from end for a link drawn backwards,
  // the to end for the arrow values and for lags, the delays in seconds
  // that the chart's sequence links carry.
  const struct {
    int value;
    int selected;
  } values[] = {{0, to},   {2, to},    {60, to},   {540, to}, {2160, to},
                {3, to},   {-60, to},  {-2, to},   {-1, from}};
  for (const auto& v : values) {
    SCOPED_TRACE(v.value);
    links->SetLink(from, to, v.value, g, 0);
    Click(kLeft + 400, Y(3));
    ASSERT_TRUE(Current().empty());
    Click(px, py);
    EXPECT_TRUE(graph->IsInCurrentLinkIndex(g, 0));
    EXPECT_TRUE(Current().empty());
    Click(px, py);
    EXPECT_EQ(Current(), std::vector<int>{v.selected});
    EXPECT_TRUE(graph->IsInCurrentLinkIndex(g, 0));
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();
}


// A link to a block far off to the right is drawn on its true line, and
// a click is tested against the line as drawn: the click on the true line
// selects it, one where a line pulled in at a steeper slope would run does
// not.
TEST_F(CanvasMouse, AFarLinkIsDrawnAndHitOnItsTrueLine) {
  std::vector<Line> lines{{{0, 3600}, {2 * kDay, 3 * kDay}, {10 * kDay - 3600, 10 * kDay}}};
  for (int i = 1; i < 19; ++i) lines.push_back({{kDay, kDay + 3600}});
  lines.push_back({{6 * kDay, 7 * kDay}});
  // Two hours across 480 pixels: the far block begins some 34000 pixels
  // to the right.
  Build(lines, 22 * 20 + 16, 0, 7200);
  controller->edit = 1;
  QGSGanttLink* links = data->GetGanttLink();
  const int g = links->AddGroup("links", ".L01", 1);
  links->SetGroupDataType(g, -1);
  const int from = Block(1), to = Block(22);
  links->SetLink(from, to, 1, g, 0);
  int x1, y1, x2, y2;
  ASSERT_TRUE(graph->FindLinkAttachement(&x1, &y1, &x2, &y2, from, to, 1));
  ASSERT_GT(x2, 30000);
  const int px = kLeft + 450;
  auto trueY = [&](int x) { return y1 + (y2 - y1) * static_cast<double>(x - x1) / (x2 - x1); };

  const std::vector<xvt::DrawCall> calls = Record();
  int drawn = 0;
  for (const xvt::DrawCall& c : calls) {
    // The far line from the first block's corner (its border starts there too).
    if (c.kind != xvt::DrawCall::LINE || c.from != xvt::Pnt{x1, y1} || c.to.x < px) continue;
    ++drawn;
    const double y = c.from.y + static_cast<double>(c.to.y - c.from.y) * (px - c.from.x) /
                                    (c.to.x - c.from.x);
    EXPECT_NEAR(trueY(px), y, 1.0);
  }
  EXPECT_EQ(2, drawn);  // the wide line and the one-pixel line with its arrow

  int hg, hl;
  EXPECT_TRUE(graph->FindXYLink(&hg, &hl, px, static_cast<int>(std::lround(trueY(px)))));
  // Where a line ending near x = 5000 would pass.
  const int steep = static_cast<int>(y1 + (y2 - y1) * static_cast<double>(px - x1) / (5000 - x1));
  ASSERT_GT(steep - trueY(px), 6);
  EXPECT_FALSE(graph->FindXYLink(&hg, &hl, px, steep));
  Click(px, static_cast<int>(std::lround(trueY(px))));
  EXPECT_TRUE(graph->IsInCurrentLinkIndex(g, 0));
}

// ---------------------------------------------------------------------------
// Block drags
// ---------------------------------------------------------------------------

class CanvasDrag : public CanvasMouse {
 protected:
  void Editing() {
    controller->edit = 1;
    controller->fence = 1;
    controller->moveBlock = 1;
  }
  // Selects a block, then drags it by (dx, dy) from its middle.
  void Drag(int block, int dx, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    if (graph->GetCurrentBlock(0) != block) Click(MidX(block), Y(graph->FindRow(block)));
    const int x = MidX(block), y = Y(graph->FindRow(block));
    xvttest::press(win, x, y, Qt::LeftButton, mods);
    EXPECT_EQ(graph->GetMouseMode(), 4);
    xvttest::move(win, x + dx / 2, y + dy / 2, Qt::LeftButton, mods);
    xvttest::move(win, x + dx, y + dy, Qt::LeftButton, mods);
    xvttest::release(win, x + dx, y + dy, Qt::LeftButton, mods);
    EXPECT_EQ(graph->GetMouseMode(), 0);
  }
};

TEST_F(CanvasDrag, SnapsToBlockEdgesNearerThanTenPixels) {
  Build(ThreeLines());
  Editing();
  controller->snap = 0x4;
  const int moved = Block(6), target = Block(4);
  int l, t, r, b;
  ASSERT_TRUE(graph->GetBlockLayout(&l, &t, &r, &b, moved, 0));
  struct Case {
    int pixels;
    int32_t begin;
  };
  // Nine pixels left of the target's end lie five right of its begin.
  const Case cases[] = {{9, End(target)}, {-9, Begin(target)},
                        {10, origin + (X(End(target)) + 10 - kLeft) * 1800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    controller->moves.clear();
    Drag(moved, X(End(target)) + c.pixels - l, -22);
    ASSERT_EQ(controller->moves.size(), 1u);
    EXPECT_EQ(controller->moves[0].block, moved);
    EXPECT_EQ(controller->moves[0].begin, c.begin);
    EXPECT_EQ(controller->moves[0].oldLine, 2);
    EXPECT_EQ(controller->moves[0].newLine, 1);
  }
}

TEST_F(CanvasDrag, ShiftKeepsTheLineAndRefusedMovesAreDropped) {
  Build(ThreeLines());
  Editing();
  const int moved = Block(6);
  Drag(moved, 100, 30, Qt::ShiftModifier);
  ASSERT_EQ(controller->moves.size(), 1u);
  EXPECT_EQ(controller->moves[0].newLine, 2);
  EXPECT_EQ(controller->moves[0].begin, origin + (X(Begin(moved)) + 100 - kLeft) * 1800);
  // Below the last line, refused by the controller, or not moved at all.
  controller->moves.clear();
  Drag(moved, 0, 3 * 22);
  controller->duplicated = true;
  Drag(moved, 100, 0);
  controller->duplicated = false;
  controller->snap = 0x4;  // the block's own edges hold it in place
  Drag(moved, 0, 0);
  EXPECT_TRUE(controller->moves.empty());
  // The controller raises the moment to the earliest allowed begin.
  controller->snap = 0;
  controller->earliest = Begin(moved) + 3600 * 24;
  Drag(moved, -100, 0);
  ASSERT_EQ(controller->moves.size(), 1u);
  EXPECT_GE(controller->moves[0].begin, controller->earliest - 1800);
  EXPECT_TRUE(Reports().empty());
}

// A block whose begin lies inside a pixel (30 minutes a pixel): an outline
// left on the block's column keeps the begin to the second; one column
// aside, or more, it moves with the pointer, to the moment of its column,
// and the drop takes the moment the status bar showed last.
TEST_F(CanvasDrag, OnlyTheBlocksOwnColumnKeepsItsBegin) {
  Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}},
         {{kDay, kDay + 7200}},
         {{2 * kDay + 1000, 2 * kDay + 3 * 3600}}});
  Editing();
  const int moved = Block(4);
  const int32_t begin = Begin(moved);
  const int column = X(begin) - kLeft;
  ASSERT_NE(origin + column * 1800, begin);
  struct Case {
    const char* what;
    int dx, dy;
    int32_t begin;  // the moment dropped at
    int newLine;
  };
  const Case cases[] = {
      {"straight up", 0, -22, begin, 1},
      {"straight up two lines", 0, -44, begin, 0},
      {"one column right", 1, 0, origin + (column + 1) * 1800, 2},
      {"one column left and up", -1, -22, origin + (column - 1) * 1800, 1},
      {"four columns right and up", 4, -22, origin + (column + 4) * 1800, 1},
      {"nine columns left", -9, 0, origin + (column - 9) * 1800, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controller->moves.clear();
    Drag(moved, c.dx, c.dy);
    ASSERT_EQ(controller->moves.size(), 1u);
    EXPECT_EQ(controller->moves[0].begin, c.begin);
    EXPECT_EQ(controller->date, c.begin);  // the moment shown
    EXPECT_EQ(controller->moves[0].oldLine, 2);
    EXPECT_EQ(controller->moves[0].newLine, c.newLine);
  }
  // A block that reaches the area's right end, dragged straight down: the
  // outline is held inside the area, and the begin is kept all the same.
  controller->moves.clear();
  const int edge = Block(2);
  Drag(edge, 0, 22);
  ASSERT_EQ(controller->moves.size(), 1u);
  EXPECT_EQ(controller->moves[0].begin, Begin(edge));
  EXPECT_EQ(controller->moves[0].newLine, 1);
  // One column left, it follows the pointer.
  controller->moves.clear();
  Drag(edge, -1, 0);
  ASSERT_EQ(controller->moves.size(), 1u);
  EXPECT_EQ(controller->moves[0].begin, origin + (X(Begin(edge)) - kLeft - 1) * 1800);
  EXPECT_EQ(controller->date, controller->moves[0].begin);
  // Aside and back to the block's column: nothing to move.
  controller->moves.clear();
  Click(MidX(moved), Y(2));
  const int x = MidX(moved), y = Y(2);
  xvttest::press(win, x, y);
  xvttest::move(win, x + 30, y, Qt::LeftButton);
  EXPECT_EQ(controller->date, origin + (column + 30) * 1800);
  xvttest::move(win, x, y, Qt::LeftButton);
  EXPECT_EQ(controller->date, begin);
  xvttest::release(win, x, y);
  EXPECT_TRUE(controller->moves.empty());
  EXPECT_TRUE(Reports().empty());
}

// Blocks against the ends of the area, their begins inside a pixel. The
// block at the right end reaches past it, so that the outline, held inside
// the area, would stand left of the block: dragged right, it stays on the
// block's own column and the drop keeps the begin, as the status bar
// shows. At the left end the outline follows the pointer to the area's
// first column, and no further. A drag never moves a block against the way
// it went.
TEST_F(CanvasDrag, AnOutlineHeldAtTheAreasEndNeverMovesTheBlockBack) {
  Build({{{0, 3600}, {10 * kDay - 3600, 10 * kDay}},
         {{1000, 3 * 3600}},
         {{10 * kDay - 5 * 3600 + 1000, 10 * kDay}}});
  Editing();
  const int left = Block(3), right = Block(4);
  ASSERT_EQ(X(Begin(left)), kLeft + 1);
  struct Case {
    const char* what;
    int block, dx;
    int32_t begin;  // the moment dropped at
  };
  const Case cases[] = {
      {"right end, one column right", right, 1, Begin(right)},
      {"right end, five columns right", right, 5, Begin(right)},
      {"left end, one column left", left, -1, origin},
      {"left end, five columns left", left, -5, origin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int line = graph->FindRow(c.block);
    controller->moves.clear();
    Drag(c.block, c.dx, -22);
    ASSERT_EQ(controller->moves.size(), 1u);
    EXPECT_EQ(controller->moves[0].begin, c.begin);
    EXPECT_EQ(controller->date, c.begin);
    EXPECT_EQ(controller->moves[0].newLine, line - 1);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(CanvasDrag, RowSnapPutsTheOutlineOnTheLineUnderThePointerWhenScrolled) {
  Build(ManyLines(30));
  Editing();
  controller->grid = 0x8;
  controller->snap = 0x1;
  xvttest::dragThumb(graph->GetVScrollBar(), 10);
  ASSERT_EQ(graph->GetTopLine(), 10);
  const int moved = graph->GetRowData(12, 3);
  Click(MidX(moved), Y(12));
  const int x = MidX(moved), y = Y(12);
  xvttest::press(win, x, y);
  xvttest::move(win, x, y + 30, Qt::LeftButton);
  EXPECT_EQ(graph->GetSketchRect().Top(), kTop + 3 * 22 + 2);
  xvttest::release(win, x, y + 30);
  ASSERT_EQ(controller->moves.size(), 1u);
  EXPECT_EQ(controller->moves[0].oldLine, 12);
  EXPECT_EQ(controller->moves[0].newLine, 13);
}

TEST_F(CanvasDrag, AutoScrollsAtTheBottomEdge) {
  Build(ManyLines(30));
  Editing();
  const int moved = graph->GetRowData(3, 3);
  Click(MidX(moved), Y(3));
  const int x = MidX(moved), y = Y(3);
  xvttest::press(win, x, y);
  xvttest::move(win, x, kTop + 22 * 8 + 10, Qt::LeftButton);
  EXPECT_EQ(graph->GetTopLine(), 1);
  xvttest::move(win, x, kTop + 22 * 8 + 12, Qt::LeftButton);
  EXPECT_EQ(graph->GetTopLine(), 2);
  EXPECT_EQ(controller->Sent(QGS_CMD_SCROLLED_LINES).size(), 2u);
  EXPECT_TRUE(graph->HasPointer());
  xvttest::release(win, x, kTop + 22 * 8 + 12);
  EXPECT_FALSE(graph->HasPointer());
  ASSERT_EQ(controller->moves.size(), 1u);
  EXPECT_GT(controller->moves[0].newLine, 3);
}

// A drag that auto-scrolled keeps the pointer when it comes back from the
// edge, so a release outside the canvas still ends it there.
TEST_F(CanvasDrag, TheCaptureOutlastsAutoScrollAndCatchesAReleaseOutside) {
  Build(ManyLines(30));
  Editing();
  const int moved = graph->GetRowData(3, 3);
  Click(MidX(moved), Y(3));
  const int x = MidX(moved), y = Y(3);
  xvttest::press(win, x, y);
  xvttest::move(win, x, kTop + 22 * 8 + 10, Qt::LeftButton);
  ASSERT_EQ(graph->GetTopLine(), 1);
  xvttest::move(win, x, Y(4), Qt::LeftButton);  // back from the edge: no scroll
  EXPECT_EQ(graph->GetTopLine(), 1);
  EXPECT_TRUE(graph->HasPointer());
  xvttest::move(win, kLeft + 600, kTop + 400, Qt::LeftButton);
  EXPECT_TRUE(graph->HasPointer());
  xvttest::release(win, kLeft + 600, kTop + 400);
  EXPECT_FALSE(graph->HasPointer());
  EXPECT_EQ(graph->GetMouseMode(), QGS_MOUSE_IDLE);
  EXPECT_EQ(controller->moves.size(), 1u);
}

// ---------------------------------------------------------------------------
// The whole picture
// ---------------------------------------------------------------------------

// The demo chart drawn at a fixed size, with the days and rows grid, the
// calendar and bevelled borders, compared pixel by pixel with the stored
// image (each colour channel within a small tolerance, for text rendering).
// After a deliberate change of a drawing rule, regenerate the image with
//   SKEDRA_UPDATE_GOLDEN=1 QT_QPA_PLATFORM=offscreen build/release/bin/skedra_panes_tests
//       --gtest_filter=Canvas.TheDemoChartLooksAsStored
// and look at client/skedra/tests/golden/demo_canvas.png before committing it.
TEST_F(Canvas, TheDemoChartLooksAsStored) {
  data = std::make_unique<QGSGanttData>();
  ASSERT_EQ(data->Load(SKEDRA_DEMO_DIR "/demo.gna"), 1);
  HVMoment begin = 0, end = 0;
  data->GetLimitDate(&begin, &end);
  controller = new CanvasHost(win, CRect(0, 0, 600, 500));
  controller->data = data.get();
  controller->grid = 0x1 | 0x8;
  controller->calendar = 0x3;
  controller->border = 0x10;
  constexpr int kWidth = 480, kHeight = 22 * 12 + 16;
  graph = new QGSGraph(controller, CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), begin, end,
                       begin, end);
  Fill();
  graph->Size(graph->GetFrame());
  win->Invalidate();
  win->FlushInvalid();
  const QImage shot =
      win->GetImage().copy(kLeft, kTop, kWidth, kHeight).convertToFormat(QImage::Format_RGB32);
  const std::string golden = std::string(SKEDRA_GOLDEN_DIR) + "/demo_canvas.png";
  if (std::getenv("SKEDRA_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(shot.save(QString::fromStdString(golden), "PNG")) << golden;
    GTEST_SKIP() << "stored " << golden;
  }
  const QImage want = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << golden << " is missing: regenerate it (see above)";
  ASSERT_EQ(want.size(), shot.size());
  constexpr int kTolerance = 24;
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y), b = want.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > kTolerance || std::abs(qGreen(a) - qGreen(b)) > kTolerance ||
          std::abs(qBlue(a) - qBlue(b)) > kTolerance)
        ++differing;
    }
  if (differing != 0) {
    const std::filesystem::path actual =
        std::filesystem::temp_directory_path() / "skedra_demo_canvas_actual.png";
    shot.save(QString::fromStdString(actual.string()), "PNG");
    ADD_FAILURE() << differing << " pixels differ from " << golden << "; drawn: " << actual;
  }
}

// ---------------------------------------------------------------------------
// Mended faults
// ---------------------------------------------------------------------------

// Blocks of one line that begin at the same moment (a milestone before a
// step) are found on their line: their links and their redraw need it.
TEST_F(Canvas, BlocksSharingABeginAreFoundOnTheirLine) {
  Build({{{0, 3600}, {2 * kDay, 2 * kDay}, {2 * kDay, 3 * kDay}, {10 * kDay - 3600, 10 * kDay}}});
  for (int id = 1; id <= 4; ++id) EXPECT_EQ(graph->FindRow(Block(id)), 0) << id;
  int l, t, r, b;
  EXPECT_TRUE(graph->GetBlockLayout(&l, &t, &r, &b, Block(3), 0));
}

TEST_F(Canvas, BadArgumentsAreContractFailures) {
  Build(ThreeLines());
  graph->HScroll(9, 0.0f);
  graph->VScroll(9, 0.0f);
  graph->SetRowData(7, 1);
  int l, t, r, b;
  EXPECT_FALSE(graph->GetBlockLayout(&l, &t, &r, &b, -1, 0));
  EXPECT_EQ(l, -1);
  // Every line position divides by the line height.
  graph->SetLineHeight(0);
  EXPECT_EQ(graph->GetLineHeight(), 22);
  int line, block, id;
  EXPECT_FALSE(graph->FindBlock(&line, &block, &id, 10, 10));
  EXPECT_EQ(Reports().size(), 5u);
  EXPECT_EQ(graph->CntRowData(), 3);
  EXPECT_EQ(graph->GetDisplayBeginDate(), origin);
}


TEST_F(Canvas, FocusWithoutCurrentBlockGreysEveryBlockAndKeepsItsRing) {
  Build(ThreeLines());
  controller->focus = 1;
  const int k = Block(2);
  const int view = data->GetGanttView()->GetCurrentViewIndex();
  data->GetGanttView()->SetColor(view, k, 0x3366CC);
  xvt::RecordingDevice rec({0, 0, 700, 600});
  QGSSetDrawWindow(&rec);
  graph->DrawBlock(100, 40, 150, 55, k);
  QGSSetDrawWindow(nullptr);
  ASSERT_FALSE(rec.calls.empty());
  EXPECT_EQ(xvt::rgbOf(rec.calls[0].tools.brush.color), 0xA0A0A0u);
  // The ring one pixel inside the border, in the block's own colour.
  EXPECT_TRUE(std::any_of(rec.calls.begin(), rec.calls.end(), [](const xvt::DrawCall& c) {
    return c.kind == xvt::DrawCall::LINE && xvt::rgbOf(c.tools.pen.color) == 0x3366CC &&
           c.from.x == 101 && c.to.x == 101;
  }));
}

// Rows fall every line height; with labels only they follow the label
// list's rows from the part of its first row above the top, one line height
// each beyond its last row and in a window without a label list.
TEST_F(Canvas, GridRowsFollowTheLineHeightOrTheLabelRows) {
  struct Case {
    const char* what;
    bool labels;
    int grid;
    int hidden;
    std::vector<int> heights;
    std::vector<int> ys;  // the first row lines below the top
  } cases[] = {
      {"rows", false, 0x8, 0, {}, {21, 43, 65, 87}},
      {"rows win over labels", true, 0x8 | 0x4, 5, {44, 66}, {21, 43, 65, 87}},
      {"labels without a label list", false, 0x4, 0, {}, {21, 43, 65, 87}},
      {"label rows", true, 0x4, 0, {44, 22, 66}, {43, 65, 131, 153}},
      {"first row partly above", true, 0x4, 22, {44, 22}, {21, 43, 65, 87}},
      {"row of no height", true, 0x4, 0, {22, 0, 44}, {21, 65, 87, 109}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    withLabels = c.labels;
    Build(ThreeLines());
    controller->grid = c.grid;
    if (c.labels) {
      static_cast<LabelHost*>(controller)->hidden = c.hidden;
      static_cast<LabelHost*>(controller)->heights = c.heights;
    }
    std::vector<int> ys;
    for (const xvt::DrawCall& call : Record())
      if (call.kind == xvt::DrawCall::LINE && call.from.y == call.to.y &&
          xvt::rgbOf(call.tools.pen.color) == 0x404040)
        ys.push_back(call.from.y - kTop);
    ASSERT_GE(ys.size(), c.ys.size());
    ys.resize(c.ys.size());
    EXPECT_EQ(ys, c.ys);
    graph = nullptr;
    CloseWindow();
    OpenWindow(700, 600);
  }
}

// The sketch is drawn in an inverting mode: a band that is drawn, moved,
// cancelled and released leaves the screen as it was.
TEST_F(CanvasMouse, ABandLeavesNoTraceOnScreen) {
  Build(ThreeLines());
  win->Invalidate();
  win->FlushInvalid();
  const QImage before = win->GetImage().copy();
  const int x = kLeft + 100, y = Y(4);
  xvttest::press(win, x, y);
  xvttest::move(win, x + 30, y + 10, Qt::LeftButton);
  const QImage during = win->GetImage().copy();
  EXPECT_NE(during, before);
  // The band's right edge runs down the whole area.
  EXPECT_NE(xvttest::pixel(during, x + 30, kTop + 150), xvttest::pixel(before, x + 30, kTop + 150));
  xvttest::move(win, x + 60, y + 20, Qt::LeftButton);
  xvttest::press(win, x + 60, y + 20, Qt::RightButton);
  xvttest::release(win, x + 60, y + 20);
  EXPECT_EQ(graph->CntZoom(), 1);
  EXPECT_EQ(win->GetImage(), before);
}


// A window whose chart data are missing reports it and draws and selects
// nothing, instead of following a null chart.
TEST_F(CanvasMouse, AMissingChartIsReportedNotFollowed) {
  Build(ThreeLines());
  graph->SelectBlock(false, false, Block(2));
  controller->data = nullptr;
  Reports().clear();
  EXPECT_TRUE(Record().empty());
  Click(MidX(Block(2)), Y(0));
  xvttest::press(win, kLeft + 100, Y(0), Qt::RightButton);
  xvttest::release(win, kLeft + 100, Y(0), Qt::RightButton);
  EXPECT_FALSE(graph->Zoom_1(4));
  EXPECT_EQ(graph->GetCurrentBlockId(), 0);
  ASSERT_FALSE(Reports().empty());
  for (const std::string& r : Reports()) EXPECT_EQ(r, "precondition=> ganttDataP != 0");
  EXPECT_EQ(graph->GetMouseMode(), 0);
}


TEST_F(Canvas, SnapCandidates) {
  Build(ThreeLines());
  int32_t tb = graph->GetDisplayBeginDate(), te = graph->GetDisplayEndDate();
  double offset = 0, pixels = 0;
  int32_t step = 0;
  QGSComputeTimeScale(&tb, &te, 480, &offset, &pixels, &step);
  ASSERT_EQ(step % 3600, 0);
  // The first tick at 00:00 after the chart's first day.
  int tick = 0;
  while ((tb + static_cast<int64_t>(tick) * step - origin) % kDay != 0 ||
         tb + static_cast<int64_t>(tick) * step <= origin)
    ++tick;
  // Distances to a tick are truncated to whole pixels.
  const double tickPx = kLeft + offset + tick * pixels;
  const int tickX = static_cast<int>(std::floor(tickPx));
  const int tickAbove = static_cast<int>(std::ceil(tickPx));
  const int32_t tickMoment = tb + tick * step;
  const int endX = X(End(Block(4)));
  struct Case {
    const char* what;
    int snap, grid;
    int x, y;
    int wantX, wantY;
    int32_t wantMoment;  // 0: the pixel's own moment
  };
  const Case cases[] = {
      {"nothing", 0, 0, endX + 3, Y(1), endX + 3, Y(1), 0},
      {"block end 9", 0x4, 0, endX + 9, Y(1), endX, Y(1), End(Block(4))},
      {"block end 10", 0x4, 0, endX + 10, Y(1), endX + 10, Y(1), 0},
      {"other line", 0x4, 0, endX + 3, Y(2), endX + 3, Y(2), 0},
      {"rows", 0x1, 0x8, endX + 3, Y(1) + 5, endX + 3, kTop + 22 + 2, 0},
      {"day tick", 0x1, 0x1, tickX - 9, Y(2), tickX, Y(2), tickMoment},
      {"day tick 10", 0x1, 0x1, tickAbove + 10, Y(2), tickAbove + 10, Y(2), 0},
      {"clamped", 0, 0, kLeft - 50, kTop + 900, kLeft, kTop + 22 * 8 + 16 - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    controller->snap = c.snap;
    controller->grid = c.grid;
    int x = c.x, y = c.y;
    int32_t moment = 0;
    graph->FindSnapPosition(&x, &y, &moment);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
    const int32_t own = QGSPixelToTime(kLeft, kLeft + 480, c.wantX, graph->GetDisplayBeginDate(),
                                       graph->GetDisplayEndDate());
    EXPECT_EQ(moment, c.wantMoment != 0 ? c.wantMoment : own);
  }
}

}  // namespace
