/*
 * Shows a table of text cells in ten columns, its rows ordered by key and each row's cells by
 * column. AddInfo and SetText merge cells into the table, each cell keeping its own copy of the
 * text, and ClearText empties it. A cell's style code picks, through LookOf, its alignment,
 * colours and font, and codes 12 to 14 stretch a cell across the middle of the frame.
 * ReSizeScrollBar measures the columns, stretches them to fill the frame and sets up two scroll
 * bars, vertical by whole rows and horizontal by pixels, and Draw paints the rows from firstRow at
 * horizontalOffset.
 */
#include "qgsubinf.h"

#include <algorithm>
#include <string>

#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibutl.h"

namespace {

// Cells outside columns 0 to kColumns - 1 are dropped or skipped.
constexpr int kColumns = 10;

// Native scroll-bar thickness, read once.
int BarThickness() {
  // A function-local static, so xvt::scrollBarWidth is called only on first use.
  static const int thickness = xvt::scrollBarWidth();
  return thickness;
}

struct CellLook {
  int group;      // -1 for an unknown code
  int alignment;  // QGS_ALIGN_...
  int32_t text;
  int32_t background;
};

// Codes 0 to 17 form six groups of three: the group (code / 3) picks the text colour from kText,
// and for group 4 the background; the remainder picks the alignment. E.g. 13 is group 4 with
// alignment 1. Any other code gets group -1, left alignment and fixed colours.
CellLook LookOf(int prmStyle) {
  if (prmStyle < 0 || prmStyle > 17) return {-1, QGS_ALIGN_LEFT, 0xFF0000, 0xFFFFFF};
  static const int32_t kText[6] = {0x0000FF, 0x008000, 0x000000, 0x008050, 0x000000, 0xFF0000};
  const int group = prmStyle / 3;
  return {group, prmStyle % 3, kText[group], group == 4 ? 0xC0C0C0 : 0xFFFFFF};
}

// Group 4 cells are as wide as the frame less the first and last columns, and add nothing to
// column widths.
bool Spans(int prmStyle) { return prmStyle >= 12 && prmStyle <= 14; }

// Needs a non-null text, since AddInfo puts "-" in place of null first; an all-blank text becomes
// empty.
std::string Stripped(const char* prmTextP) {
  std::string text(prmTextP);
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

}  // namespace

// SwitchStyleAndSize runs first, so rowHeight and the fonts are set before ResetVScrollBar divides
// by rowHeight; each bar leaves the bottom-right corner, one bar thickness square, free.
QGSTextBox::QGSTextBox(CView* prmEnclosure, const CRect& prmFrame)
    : CSubview(prmEnclosure, prmFrame) {
  QGS_TRACE("QGSTextBox::CONSTRUCTOR", HV_RET_NONE);
  hvvecini(&rows, 10);
  hvvecini(&columnWidths, 10);
  SwitchStyleAndSize();
  const float t = static_cast<float>(BarThickness());
  const CRect& r = prmFrame;
  SetHScrollBar(new NScrollBar(this, CRect(r.Left(), r.Bottom() - t, r.Right() - t, r.Bottom()),
                               NScrollBar::HORIZONTAL));
  SetVScrollBar(new NScrollBar(this, CRect(r.Right() - t, r.Top(), r.Right(), r.Bottom() - t),
                               NScrollBar::VERTICAL));
  ResetHScrollBar();
  ResetVScrollBar();
}

QGSTextBox::~QGSTextBox() {
  QGS_TRACE("QGSTextBox::DESTRUCTOR", HV_RET_NONE);
  FreeAll();
}

// The cells go through QGSFreeInfoTable before the vectors are freed; the vectors need
// initializing again before reuse, as ClearText does.
void QGSTextBox::FreeAll() {
  QGS_TRACE("QGSTextBox::FreeAll", HV_RET_NONE);
  QGSFreeInfoTable(&rows);
  hvvecfre(&rows);
  hvvecfre(&columnWidths);
}

void QGSTextBox::SetVScrollBar(NScrollBar* prmBarP) {
  QGS_TRACE("QGSTextBox::SetVScrollBar", HV_RET_NONE);
  HV_PRECONDITION(prmBarP != nullptr);
  vScrollBarP = prmBarP;
  HV_ASSERT(vScrollBarP != nullptr);
}

NScrollBar* QGSTextBox::GetVScrollBar() const {
  QGS_TRACE("QGSTextBox::GetVScrollBar", HV_RET_PTR);
  HV_POSTCONDITION(vScrollBarP != nullptr);
  HV_RETURN(vScrollBarP);
}

void QGSTextBox::SetHScrollBar(NScrollBar* prmBarP) {
  QGS_TRACE("QGSTextBox::SetHScrollBar", HV_RET_NONE);
  HV_PRECONDITION(prmBarP != nullptr);
  hScrollBarP = prmBarP;
  HV_ASSERT(hScrollBarP != nullptr);
}

NScrollBar* QGSTextBox::GetHScrollBar() const {
  QGS_TRACE("QGSTextBox::GetHScrollBar", HV_RET_PTR);
  HV_POSTCONDITION(hScrollBarP != nullptr);
  HV_RETURN(hScrollBarP);
}

int QGSTextBox::GetColumnWidth(int prmColumn) const {
  QGS_TRACE("QGSTextBox::GetColumnWidth", HV_RET_INT);
  if (prmColumn < 0 || prmColumn >= columnWidths.count) HV_RETURN(0);
  HV_RETURN(hvvecdat<int>(&columnWidths)[prmColumn]);
}

void QGSTextBox::SwitchStyleAndSize() {
  QGS_TRACE("QGSTextBox::SwitchStyleAndSize", HV_RET_NONE);
  const bool multibyte = QGSIsMultiByteLanguage() != 0;
  // Multibyte languages get taller rows and larger text, and show emphasis in plain style rather
  // than bold.
  rowHeight = multibyte ? 18 : 16;
  emphasisStyle = multibyte ? xvt::FS_PLAIN : xvt::FS_BOLD;
  fontSize = multibyte ? 10 : 8;
}

// Only rereads style and size; widths and bars follow at the next ReSizeScrollBar.
void QGSTextBox::ChangeCaption() {
  QGS_TRACE("QGSTextBox::ChangeCaption", HV_RET_NONE);
  SwitchStyleAndSize();
}

// Not 0 when the key is found; when it is not, AddInfo inserts at *prmPosP, which keeps the rows
// in key order.
int QGSTextBox::FindRow(const HVVector* prmRowsP, int prmKey, int* prmPosP) {
  QGS_TRACE("QGSTextBox::FindRow", HV_RET_INT);
  HV_RETURN(QGSFindInfoRow(prmRowsP, prmKey, prmPosP));
}

// Same for a column within a row's cells, which keeps cells in the column order Draw walks them
// in.
int QGSTextBox::FindColumn(const HVVector* prmCellsP, int prmColumn, int* prmPosP) {
  QGS_TRACE("QGSTextBox::FindColumn", HV_RET_INT);
  HV_RETURN(QGSFindInfoColumn(prmCellsP, prmColumn, prmPosP));
}

void QGSTextBox::AddInfo(int prmStyle, int prmColumn, int prmKey, const char* prmTextP) {
  QGS_TRACE("QGSTextBox::AddInfo", HV_RET_NONE);
  // The grid has columns 0 to 9 only: a cell outside them could never be
  // drawn, and would stop the drawing of the cells after it in its row.
  if (prmColumn < 0 || prmColumn >= kColumns) return;
  // The stripped text is copied with hvstrdup; the copy belongs to the cell.
  const std::string text = prmTextP == nullptr ? std::string("-") : Stripped(prmTextP);
  char* copy = hvstrdup(text.c_str());
  int position = 0;
  // New key: a row is inserted at the found place with a single cell.
  if (!FindRow(&rows, prmKey, &position)) {
    QGSInfoRow row{prmKey, {}};
    hvvecins(&rows, row, position);
    QGSInfoRow& added = hvvecget<QGSInfoRow>(&rows, position);
    hvvecini(&added.cells, 10);
    hvvecadd(&added.cells, QGSInfoCell{prmStyle, prmColumn, copy});
    return;
  }
  QGSInfoRow& row = hvvecget<QGSInfoRow>(&rows, position);
  int cellPosition = 0;
  // Existing row, new column: the cell is inserted at its column's place.
  if (!FindColumn(&row.cells, prmColumn, &cellPosition)) {
    hvvecins(&row.cells, QGSInfoCell{prmStyle, prmColumn, copy}, cellPosition);
    return;
  }
  QGSInfoCell& cell = hvvecget<QGSInfoCell>(&row.cells, cellPosition);
  // Existing cell: its old text is freed, and the style and text are replaced.
  hvmemfre(cell.text);
  cell = QGSInfoCell{prmStyle, prmColumn, copy};
}

// Merges cell by cell through AddInfo, so cells with the same key and column are replaced and the
// others kept; a null table only refreshes the layout.
void QGSTextBox::SetText(const QGSInfoStruct* prmTableP) {
  QGS_TRACE("QGSTextBox::SetText", HV_RET_NONE);
  if (prmTableP != nullptr) {
    const QGSInfoRow* table = hvvecdat<QGSInfoRow>(prmTableP);
    for (int r = 0; r < prmTableP->count; ++r) {
      const QGSInfoCell* cells = hvvecdat<QGSInfoCell>(&table[r].cells);
      for (int c = 0; c < table[r].cells.count; ++c)
        AddInfo(cells[c].style, cells[c].column, table[r].key, cells[c].text);
    }
  }
  ReSizeScrollBar(GetClientRect());
}

void QGSTextBox::ClearText() {
  QGS_TRACE("QGSTextBox::ClearText", HV_RET_NONE);
  FreeAll();
  hvvecini(&rows, 10);
  hvvecini(&columnWidths, 10);
  // Zeroing the counts and offsets makes the next layout start at the top left.
  firstRow = rowCount = naturalWidth = horizontalOffset = columnCount = 0;
  ReSizeScrollBar(GetClientRect());
}

// Each column gets its widest cell text plus 8, at least 16, measured in the font and style Draw
// uses; naturalWidth keeps that sum for horizontal scrolling.
void QGSTextBox::ComputeColumnsWidth() {
  QGS_TRACE("QGSTextBox::ComputeColumnsWidth", HV_RET_NONE);
  const int available = static_cast<int>(GetFrame().Width());
  rowCount = rows.count;
  columnCount = kColumns;
  if (columnWidths.count == 0)
    for (int c = 0; c < kColumns; ++c) hvvecadd(&columnWidths, 16);
  int* widths = hvvecdat<int>(&columnWidths);
  for (int c = 0; c < kColumns; ++c) widths[c] = 16;

  xvt::Device* dev = GetXvtWindow();
  const QGSInfoRow* table = hvvecdat<QGSInfoRow>(&rows);
  for (int r = 0; r < rows.count; ++r) {
    const QGSInfoCell* cells = hvvecdat<QGSInfoCell>(&table[r].cells);
    for (int i = 0; i < table[r].cells.count; ++i) {
      const QGSInfoCell& cell = cells[i];
      if (Spans(cell.style) || cell.column < 0 || cell.column >= kColumns) continue;
      const CellLook look = LookOf(cell.style);
      const int style = look.group >= 2 ? emphasisStyle : xvt::FS_PLAIN;
      QGSSelectLanguageFont(look.group == 0 ? 1 : 0);
      int width = 0, leading = 0, ascent = 0, descent = 0;
      QGSGetTextSize(dev, cell.text, &width, &leading, &ascent, &descent, style, fontSize);
      QGSSelectLanguageFont(0);
      widths[cell.column] = std::max(widths[cell.column], width + 8);
    }
  }
  naturalWidth = 0;
  for (int c = 0; c < kColumns; ++c) naturalWidth += widths[c];
  // Spare width is shared equally and the division's remainder goes to the last column, so the
  // columns fill the frame: 505 available over a natural 430 adds 7 to each and 5 more to the
  // last. A narrower frame leaves the widths as measured.
  const int extra = (available - naturalWidth) / kColumns;
  if (extra > 0) {
    int sum = 0;
    for (int c = 0; c < kColumns; ++c) sum += (widths[c] += extra);
    widths[kColumns - 1] += available - sum;
  }
}

// When more than one row of space would stay empty under the last row, firstRow moves back: 10
// visible rows, 20 rows and firstRow 15 give excess 5 and firstRow 10.
void QGSTextBox::ResetRow(const CRect& prmRect) {
  QGS_TRACE("QGSTextBox::ResetRow", HV_RET_NONE);
  const int bar = GetHScrollBar()->IsVisible() ? BarThickness() : 0;
  const int visible = static_cast<int>(prmRect.Height() - static_cast<float>(bar)) / rowHeight;
  const int excess = visible - (rowCount - firstRow);
  if (excess > 1) firstRow = excess > firstRow ? 0 : firstRow - excess;
}

// The same for horizontalOffset in pixels against naturalWidth: a 400-pixel view of 600 at offset
// 300 gives excess 100 and offset 200.
void QGSTextBox::ResetColumn(const CRect& prmRect) {
  QGS_TRACE("QGSTextBox::ResetColumn", HV_RET_NONE);
  const int bar = GetVScrollBar()->IsVisible() ? BarThickness() : 0;
  const int visible = static_cast<int>(prmRect.Width() - 1.0f - static_cast<float>(bar));
  const int excess = visible - (naturalWidth - horizontalOffset);
  if (excess > 1) horizontalOffset = excess > horizontalOffset ? 0 : horizontalOffset - excess;
}

// Shows or hides a bar for its maximum; 1 when that changed it.
static int ShowFor(NScrollBar* prmBarP, int prmMaximum) {
  if (prmMaximum == 0) {
    if (!prmBarP->IsVisible()) return 0;
    prmBarP->Hide();
    return 1;
  }
  if (prmBarP->IsVisible()) return 0;
  prmBarP->Show();
  return 1;
}

// The range lets the last row reach the bottom: a 170-pixel frame without a horizontal bar shows
// 169 / 16 = 10 rows, so 25 rows give a maximum of 15.
int QGSTextBox::ResetVScrollBar() {
  QGS_TRACE("QGSTextBox::ResetVScrollBar", HV_RET_INT);
  const int bar = GetHScrollBar()->IsVisible() ? BarThickness() : 0;
  const int height = static_cast<int>(GetFrame().Height() - 1.0f - static_cast<float>(bar));
  const int visible = height / rowHeight;
  const int maximum = std::max(rows.count - visible, 0);
  NScrollBar* v = GetVScrollBar();
  v->SetRange(0, static_cast<float>(maximum));
  v->SetPosition(static_cast<float>(firstRow));
  v->SetLineStep(1);
  v->SetPageStep(static_cast<float>(visible));
  HV_RETURN(ShowFor(v, maximum));
}

// As ResetVScrollBar, but in pixels over naturalWidth, with 20 pixels per line step.
int QGSTextBox::ResetHScrollBar() {
  QGS_TRACE("QGSTextBox::ResetHScrollBar", HV_RET_INT);
  const int bar = GetVScrollBar()->IsVisible() ? BarThickness() : 0;
  const int visible = static_cast<int>(GetFrame().Width() - 1.0f - static_cast<float>(bar));
  const int maximum = std::max(naturalWidth - visible, 0);
  NScrollBar* h = GetHScrollBar();
  h->SetRange(0, static_cast<float>(maximum));
  h->SetPosition(static_cast<float>(horizontalOffset));
  h->SetLineStep(20);
  h->SetPageStep(static_cast<float>(visible));
  HV_RETURN(ShowFor(h, maximum));
}

// The widths are computed before ResetHScrollBar and ResetColumn read naturalWidth; the bars are
// sized last so each stops short of the other only when both are visible.
void QGSTextBox::ReSizeScrollBar(const CRect& prmRect) {
  QGS_TRACE("QGSTextBox::ReSizeScrollBar", HV_RET_NONE);
  ResetRow(prmRect);
  ResetVScrollBar();
  ComputeColumnsWidth();
  ResetHScrollBar();
  ResetColumn(prmRect);
  const float t = static_cast<float>(BarThickness());
  const float w = GetVScrollBar()->IsVisible() ? t : 0;
  const float h = GetHScrollBar()->IsVisible() ? t : 0;
  const CRect& r = prmRect;
  GetHScrollBar()->Size(CRect(r.Left(), r.Bottom() - t, r.Right() - w, r.Bottom()));
  GetVScrollBar()->Size(CRect(r.Right() - t, r.Top(), r.Right(), r.Bottom() - h));
}

void QGSTextBox::Size(const CRect& prmNewFrame) {
  QGS_TRACE("QGSTextBox::Size", HV_RET_NONE);
  CSubview::Size(prmNewFrame);
  ReSizeScrollBar(prmNewFrame);
}

// The position is truncated to a row and used unclamped; a redraw happens only when it changed.
void QGSTextBox::VScroll(int, float prmPosition) {
  QGS_TRACE("QGSTextBox::VScroll", HV_RET_NONE);
  const int row = static_cast<int>(prmPosition);
  if (row == firstRow) return;
  firstRow = row;
  Draw(GetClientRect());
}

void QGSTextBox::HScroll(int, float prmPosition) {
  QGS_TRACE("QGSTextBox::HScroll", HV_RET_NONE);
  const int offset = static_cast<int>(prmPosition);
  if (offset == horizontalOffset) return;
  horizontalOffset = offset;
  Draw(GetClientRect());
}

// Frames of 8 pixels or less in either direction get only the base drawing; the rest is clipped to
// the update area within the frame.
void QGSTextBox::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSTextBox::Draw", HV_RET_NONE);
  CSubview::Draw(prmUpdate);
  const CRect& f = GetFrame();
  if (!(f.Width() > 8 && f.Height() > 8)) return;
  const int vBar = GetVScrollBar()->IsVisible() ? BarThickness() : 0;
  const int hBar = GetHScrollBar()->IsVisible() ? BarThickness() : 0;
  const int left = static_cast<int>(f.Left()), top = static_cast<int>(f.Top());
  const int right = static_cast<int>(f.Right()), bottom = static_cast<int>(f.Bottom());
  const int width = right - left, height = bottom - top;

  xvt::Device* dev = GetXvtWindow();
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  dev->setClip(prmUpdate.Intersection(f).ToXvt());

  const QGSInfoRow* table = hvvecdat<QGSInfoRow>(&rows);
  const int* widths = hvvecdat<int>(&columnWidths);
  int y = top;
  // One more row than fits is started, so a partial row fills the bottom: a 100-pixel frame with
  // 16-pixel rows draws rows firstRow to firstRow + 6.
  for (int r = firstRow; (r - firstRow) * rowHeight <= height; ++r) {
    // Rows past the data, or a table whose widths are not computed yet, are painted blank.
    if (r < rowCount && r < rows.count && columnWidths.count == kColumns) {
      const QGSInfoRow& row = table[r];
      const QGSInfoCell* cells = hvvecdat<QGSInfoCell>(&row.cells);
      int cursor = 0;
      int x = left - horizontalOffset;
      for (int c = 0; c < kColumns; ++c) {
        int cellRight = x + widths[c];
        while (cursor < row.cells.count && cells[cursor].column < c) ++cursor;
        if (cursor < row.cells.count && cells[cursor].column == c) {
          const QGSInfoCell& cell = cells[cursor++];
          const CellLook look = LookOf(cell.style);
          // x continues from a spanning cell's end, so the columns after it move right.
          if (Spans(cell.style)) cellRight = x + width - widths[0] - widths[kColumns - 1];
          if (x < right && cellRight > left) {
            const int style = look.group >= 2 ? emphasisStyle : xvt::FS_PLAIN;
            QGSSelectLanguageFont(look.group == 0 ? 1 : 0);
            QGSDrawText(dev, x, y, cellRight, y + rowHeight, cell.text, look.background,
                        look.text, look.alignment, 0, style, fontSize, 2);
            QGSSelectLanguageFont(0);
          }
        } else if (x < right && cellRight > left) {
          QGSDrawBlock(dev, x, y, cellRight, y + rowHeight, QGS_COLOR_WHITE, 0, 0);
        }
        x = cellRight;
      }
    } else {
      QGSDrawBlock(dev, left, y, right, y + rowHeight, QGS_COLOR_WHITE, 0, 0);
    }
    // A grid line along each row's top, once there are any rows.
    if (rowCount != 0)
      QGSDrawLine(dev, left, y, right, y, QGS_COLOR_LIGHT_GREY, QGS_LINE_SOLID, 1, 0, 0);
    y += rowHeight;
  }
  // The corner between the two bars.
  if (vBar != 0 && hBar != 0)
    QGSDrawBlock(dev, right - vBar, bottom - hBar, right, bottom, QGS_COLOR_WHITE, 0, 0);
  QGSSelectLanguageFont(0);
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
}
