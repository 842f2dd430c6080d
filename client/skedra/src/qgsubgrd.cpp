/*
 * Draws the label list of a chart window as a grid of nine columns: a header row, then one line
 * per entry of rows, with the texts CellText builds from the chart's labels. ComputeColumnsWidth
 * sizes the columns from the texts of each connection's label. It keeps the measured widths in
 * caches that are dropped when the font, the decimal point or the unit names change, or when a
 * number cache grows too large. ResetRows and SetRow fill the row list, whose entry 0 is the
 * header, and SetFirstRow with FindRowOffset makes the lines follow the canvas vertically.
 * ResetColumn and ResetHScrollBar keep firstColumn and the horizontal bar in step with the frame,
 * and Draw paints from firstColumn on.
 */
#include "qgsubgrd.h"

#include <algorithm>
#include <cstdarg>
#include <clocale>
#include <cstdio>
#include <string>

#include "qgdta.h"
#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibutl.h"

namespace {

// Header texts by column (column 0 has none).
const long kHeaderMessages[QGSLabelList::kColumnCount] = {
    0, 550175, 550274, 550213, 550278, 550253, 550172, 550211, 550210};

// The light side of the two-colour border of a data cell; header and row-number cells use white
// there instead.
constexpr int32_t kDataBorderLight = 0xEFEFEF;

// Strips spaces and tabs from both ends, e.g. "  A1\t" gives "A1"; a null or all-blank text gives
// an empty string.
std::string Trimmed(const char* prmTextP) {
  if (prmTextP == nullptr) return "";
  std::string text(prmTextP);
  const size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

std::string Format(const char* prmFormatP, ...) __attribute__((format(printf, 1, 2)));
// Output longer than 127 characters is cut by vsnprintf to fit the 128-byte buffer; the attribute
// above lets the compiler check the arguments against the format.
std::string Format(const char* prmFormatP, ...) {
  char text[128];
  va_list args;
  va_start(args, prmFormatP);
  vsnprintf(text, sizeof text, prmFormatP, args);
  va_end(args);
  return text;
}

// A count as a whole percentage of the blocks, e.g. 1 of 3 gives " 33 %"; a zero count or zero
// blocks gives "  0 %" without dividing.
std::string Share(int prmCount, int prmBlocks) {
  const double share = prmCount == 0 || prmBlocks == 0 ? 0.0 : prmCount * 100.0 / prmBlocks;
  return Format("%3.0f %%", share);
}

// hvdurunt picks a unit for the seconds and gives the value in it; the text is that value with one
// decimal and the unit's name, or no name when hvuntstr gives null.
std::string Duration(int prmSeconds) {
  double value = 0;
  int unit = HV_UNIT_SECOND;
  hvdurunt(prmSeconds, &value, &unit);
  const char* name = hvuntstr(unit, 1);
  return Format("%6.1lf %s", value, name != nullptr ? name : "");
}

// Column 0 has no message, so it gets a single space; a message that cannot be found gives an
// empty text.
std::string HeaderText(int prmColumn) {
  if (kHeaderMessages[prmColumn] == 0) return " ";
  const char* text = QGSGetString(kHeaderMessages[prmColumn]);
  return text != nullptr ? text : "";
}

}  // namespace

// The lists must exist before ResetRows frees and rebuilds rows, and the bar must be set before
// ReSizeScrollBar reads it; until ComputeColumnsWidth runs every width is 0, so ResetHScrollBar
// finds nothing to scroll and hides the bar.
QGSLabelList::QGSLabelList(CView* prmEnclosure, const CRect& prmFrame, QGSGanttData* prmDataP,
                           int prmHeaderHeight)
    : CSubview(prmEnclosure, prmFrame), dataP(prmDataP), headerHeight(prmHeaderHeight) {
  QGS_TRACE("QGSLabelList::CONSTRUCTOR", HV_RET_NONE);
  HV_PRECONDITION(prmEnclosure != nullptr);
  HV_PRECONDITION(prmDataP != nullptr);
  hvlstini(&columnWidths, kColumnCount, sizeof(int));
  for (int c = 0; c < kColumnCount; ++c) hvlstget<int>(&columnWidths, c) = 0;
  hvlstini(&rows, 0, sizeof(QGSLabelRow));
  const CRect& r = prmFrame;
  SetHScrollBar(new NScrollBar(
      this, CRect(r.Left(), r.Bottom() - kScrollBarHeight, r.Right(), r.Bottom()),
      NScrollBar::HORIZONTAL));
  // Leaves the header as the only row, so row 0 exists before any label row is set.
  ResetRows(0);
  firstRow = 0;
  firstColumn = 0;
  ReSizeScrollBar(prmFrame);
}

QGSLabelList::~QGSLabelList() {
  QGS_TRACE("QGSLabelList::DESTRUCTOR", HV_RET_NONE);
  hvlstfre(&columnWidths);
  hvlstfre(&rows);
}

void QGSLabelList::SetHScrollBar(NScrollBar* prmBarP) {
  QGS_TRACE("QGSLabelList::SetHScrollBar", HV_RET_NONE);
  HV_PRECONDITION(prmBarP != nullptr);
  hScrollBarP = prmBarP;
  HV_ASSERT(hScrollBarP != nullptr);
}

NScrollBar* QGSLabelList::GetHScrollBar() const {
  QGS_TRACE("QGSLabelList::GetHScrollBar", HV_RET_PTR);
  HV_POSTCONDITION(hScrollBarP != nullptr);
  HV_RETURN(hScrollBarP);
}

// A column outside the list gives 0, the same as a hidden column.
int QGSLabelList::GetColumnWidth(int prmColumn) const {
  QGS_TRACE("QGSLabelList::GetColumnWidth", HV_RET_INT);
  if (prmColumn < 0 || prmColumn >= columnWidths.count) HV_RETURN(0);
  HV_RETURN(hvlstdat<int>(&columnWidths)[prmColumn]);
}

// Static, so it works for any chart data. Column 0 is the 1-based label number, 1 and 2 the
// trimmed code and name, 3 to 5 shares of the block count, 6 the block count, 7 and 8 durations;
// any other column gives an empty text.
std::string QGSLabelList::CellText(QGSGanttData* prmDataP, int prmLabelIndex, int prmColumn) {
  QGS_TRACE("QGSLabelList::CellText", HV_RET_NONE);
  // A row may name a label that the chart no longer has: empty cells.
  if (prmDataP == nullptr || prmLabelIndex < 0 || prmLabelIndex >= prmDataP->CntLabel())
    return "";
  QGSGanttLabel* label = prmDataP->GetLabel(prmLabelIndex);
  const int blocks = label->GetBlockCount();
  switch (prmColumn) {
    case 0: return Format("%d", prmLabelIndex + 1);
    case 1: return Trimmed(label->GetCode());
    case 2: return Trimmed(label->GetName());
    case 3: return Share(label->GetEarlierCount(), blocks);
    case 4: return Share(label->GetOnTimeCount(), blocks);
    case 5: return Share(label->GetLaterCount(), blocks);
    case 6: return Format("%d", blocks);
    case 7: return Duration(label->GetDuration());
    case 8: return Duration(label->GetDownTime());
    default: return "";
  }
}

// Each column gets the widest of its cell texts over all connections and of its header, plus 16;
// with prmHideEmptyColumns not 0, a column without data gets width 0, so Draw skips it. The
// setting is kept for UpdateColumnsWidth.
void QGSLabelList::ComputeColumnsWidth(int prmHideEmptyColumns) {
  QGS_TRACE("QGSLabelList::ComputeColumnsWidth", HV_RET_NONE);
  int* widths = hvlstdat<int>(&columnWidths);
  for (int c = 0; c < kColumnCount; ++c) widths[c] = 0;
  // Set per number column when any label has a non-zero value: a zero share still has the text "
  // 0 %", so width alone cannot tell an empty column.
  bool hasData[kColumnCount] = {};
  xvt::Device* dev = GetXvtWindow();
  int width = 0, leading = 0, ascent = 0, descent = 0;

  // Cells are measured in language font 1, the font Draw uses for data cells; font 0 is selected
  // again after the loop.
  QGSSelectLanguageFont(1);
  // Numbers met too often to keep are measured again from their texts.
  constexpr size_t kMostNumbers = 1 << 16;
  // Each cached width belongs to the font it was measured in, so a new font drops all caches and
  // is recorded.
  if (cellWidthsFont != QGSGetLanguageFont() || shareWidths.size() > kMostNumbers ||
      countWidths.size() > kMostNumbers) {
    cellWidths.clear();
    labelTextWidths.clear();
    shareWidths.clear();
    countWidths.clear();
    durationWidths.clear();
    cellWidthsFont = QGSGetLanguageFont();
  }
  // A duration's text follows the unit names and the decimal point.
  const lconv* numbers = localeconv();
  // The key is the decimal point (a null one taken as ".") and the unit names from seconds to
  // weeks, each ended by a newline; when it changes only durationWidths is dropped, since the
  // other number texts do not use them.
  std::string units = numbers != nullptr && numbers->decimal_point != nullptr ? numbers->decimal_point : ".";
  units += '\n';
  for (int unit = HV_UNIT_SECOND; unit <= HV_UNIT_WEEK; ++unit) {
    const char* name = hvuntstr(unit, 1);
    units += name != nullptr ? name : "";
    units += '\n';
  }
  if (units != numberWidthsUnits || durationWidths.size() > kMostNumbers) {
    durationWidths.clear();
    numberWidthsUnits = units;
  }
  // Sizing by connections rather than by rows keeps the widths the same wherever the list is
  // scrolled; a null group or label is skipped.
  for (int g = 0; g < dataP->CntConnection(); ++g) {
    QGSGanttConnection* group = dataP->GetConnection(g);
    QGSGanttLabel* label = dataP->GetConnectionLabel(g);
    if (group == nullptr || label == nullptr) continue;
    const int index = group->GetLabelIndex();
    for (int c = 1; c < kColumnCount; ++c) {
      // Columns 1 and 2 go through the per-label text cache, 3 to 8 through the number caches;
      // column 0 is sized below from the count alone.
      width = c < 3 ? LabelTextWidth(dev, index, *label, c) : NumberCellWidth(dev, *label, c);
      widths[c] = std::max(widths[c], width);
    }
    hasData[3] |= label->GetEarlierCount() != 0;
    hasData[4] |= label->GetOnTimeCount() != 0;
    hasData[5] |= label->GetLaterCount() != 0;
    hasData[6] |= label->GetBlockCount() != 0;
    hasData[7] |= label->GetDuration() != 0;
    hasData[8] |= label->GetDownTime() != 0;
  }
  QGSSelectLanguageFont(0);

  int digits = 0;
  // Ten pixels per digit of the connection count, at least two digits: 5 connections give 20, 150
  // give 30.
  for (int n = dataP->CntConnection(); n > 0; n /= 10) ++digits;
  widths[0] = 10 * std::max(digits, 2);

  for (int c = 1; c < kColumnCount; ++c) {
    // Without hiding every column shows; with hiding, columns 1 and 2 stay unless all their texts
    // measured 0, and a number column stays only when it has data.
    const bool shown = prmHideEmptyColumns == 0 || (widths[c] != 0 && (c < 3 || hasData[c]));
    if (shown) {
      QGSGetTextSize(dev, HeaderText(c).c_str(), &width, &leading, &ascent, &descent,
                     xvt::FS_BOLD, 12);
      widths[c] = std::max(widths[c], width) + 16;
    } else {
      widths[c] = 0;
    }
  }
  hideEmptyColumns = prmHideEmptyColumns;
}

// Measures in plain 10 point with whichever font is selected, once per text; ComputeColumnsWidth
// empties the cache when the font changes.
int QGSLabelList::TextWidth(xvt::Device* prmDevP, const std::string& prmText) {
  const auto known = cellWidths.find(prmText);
  if (known != cellWidths.end()) return known->second;
  int width = 0, leading = 0, ascent = 0, descent = 0;
  QGSGetTextSize(prmDevP, prmText.c_str(), &width, &leading, &ascent, &descent, xvt::FS_PLAIN, 10);
  cellWidths.emplace(prmText, width);
  return width;
}

int QGSLabelList::LabelTextWidth(xvt::Device* prmDevP, int prmLabelIndex,
                                 const QGSGanttLabel& prmLabel, int prmColumn) {
  // A negative index has no cache entry, and CellText gives an empty text for it.
  if (prmLabelIndex < 0) return TextWidth(prmDevP, CellText(dataP, prmLabelIndex, prmColumn));
  if (labelTextWidths.size() <= static_cast<size_t>(prmLabelIndex))
    labelTextWidths.resize(static_cast<size_t>(prmLabelIndex) + 1);
  LabelTextWidths& known = labelTextWidths[static_cast<size_t>(prmLabelIndex)];
  const char* text = prmColumn == 1 ? prmLabel.GetCode() : prmLabel.GetName();
  if (text == nullptr) text = "";
  std::string& measured = prmColumn == 1 ? known.code : known.name;
  int& width = prmColumn == 1 ? known.codeWidth : known.nameWidth;
  // The raw code or name is compared, so a changed label is measured again while an unchanged one
  // skips building and trimming its text.
  if (width < 0 || measured != text) {
    width = TextWidth(prmDevP, CellText(dataP, prmLabelIndex, prmColumn));
    measured = text;
  }
  return width;
}

int QGSLabelList::NumberCellWidth(xvt::Device* prmDevP, const QGSGanttLabel& prmLabel,
                                  int prmColumn) {
  const int blocks = prmLabel.GetBlockCount();
  switch (prmColumn) {
    case 3:
    case 4:
    case 5: {
      const int count = prmColumn == 3   ? prmLabel.GetEarlierCount()
                        : prmColumn == 4 ? prmLabel.GetOnTimeCount()
                                         : prmLabel.GetLaterCount();
      // The count fills the high 32 bits and the blocks the low ones, both as unsigned, so each
      // pair has its own key: 3 of 8 gives 3 << 32 | 8, that is 12884901896.
      const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32 |
                           static_cast<uint32_t>(blocks);
      const auto known = shareWidths.find(key);
      if (known != shareWidths.end()) return known->second;
      const int width = TextWidth(prmDevP, Share(count, blocks));
      shareWidths.emplace(key, width);
      return width;
    }
    case 6: {
      const auto known = countWidths.find(blocks);
      if (known != countWidths.end()) return known->second;
      const int width = TextWidth(prmDevP, Format("%d", blocks));
      countWidths.emplace(blocks, width);
      return width;
    }
    // Column 7 reads the duration; any other column here reads the down time.
    default: {
      const int seconds = prmColumn == 7 ? prmLabel.GetDuration() : prmLabel.GetDownTime();
      const auto known = durationWidths.find(seconds);
      if (known != durationWidths.end()) return known->second;
      const int width = TextWidth(prmDevP, Duration(seconds));
      durationWidths.emplace(seconds, width);
      return width;
    }
  }
}

// Uses the hide setting of the last ComputeColumnsWidth, 1 before any call.
void QGSLabelList::UpdateColumnsWidth() { ComputeColumnsWidth(hideEmptyColumns); }

// Rebuilds the list with at least one entry, all zeroed; entry 0 becomes the header, one pixel
// lower than headerHeight, with label index 0.
void QGSLabelList::ResetRows(int prmCount) {
  QGS_TRACE("QGSLabelList::ResetRows", HV_RET_NONE);
  hvlstfre(&rows);
  hvlstini(&rows, std::max(prmCount, 1), sizeof(QGSLabelRow));
  QGSLabelRow* data = hvlstdat<QGSLabelRow>(&rows);
  for (int i = 0; i < rows.count; ++i) data[i] = QGSLabelRow{0, 0};
  data[0] = QGSLabelRow{headerHeight - 1, 0};
}

// An index equal to the count appends a row; a larger or negative one is ignored once the
// precondition has been checked.
void QGSLabelList::SetRow(int prmIndex, int prmLabelIndex, int prmHeight) {
  QGS_TRACE("QGSLabelList::SetRow", HV_RET_NONE);
  HV_PRECONDITION(prmIndex >= 0 && prmIndex <= rows.count);
  if (prmIndex < 0 || prmIndex > rows.count) return;
  const QGSLabelRow row{prmHeight, prmLabelIndex};
  if (prmIndex < rows.count) hvlstget<QGSLabelRow>(&rows, prmIndex) = row;
  else hvlstapp(&rows, &row, sizeof row);
}

// Out of range gives a zero-height row with label -1, for which CellText gives empty cells.
QGSLabelRow QGSLabelList::GetRow(int prmIndex) const {
  HV_PRECONDITION(prmIndex >= 0 && prmIndex < rows.count);
  if (prmIndex < 0 || prmIndex >= rows.count) return QGSLabelRow{0, -1};
  return hvlstdat<QGSLabelRow>(&rows)[prmIndex];
}

// Unlike ResetRows this leaves no row at all, not even the header; Draw then paints each line, the
// header included, kCanvasLineHeight high.
void QGSLabelList::FreeRows() {
  QGS_TRACE("QGSLabelList::FreeRows", HV_RET_NONE);
  hvlstfre(&rows);
  hvlstini(&rows, 0, sizeof(QGSLabelRow));
}

// Moves by whole columns within the bar's range, with no redraw when nothing changes; the bar's
// position is set here because the move does not come from the bar.
void QGSLabelList::ScrollColumns(int prmDelta) {
  QGS_TRACE("QGSLabelList::ScrollColumns", HV_RET_NONE);
  NScrollBar* bar = GetHScrollBar();
  const int column = std::clamp(firstColumn + prmDelta, static_cast<int>(bar->GetMinimum()),
                                static_cast<int>(bar->GetMaximum()));
  if (column == firstColumn) return;
  firstColumn = column;
  bar->SetPosition(static_cast<float>(column));
  Draw(GetClientRect());
}

// started counts the columns, from column 0, whose left edge falls inside prmRect. When more than
// one of them lies beyond the columns left from firstColumn on, firstColumn moves back by that
// excess: started 6 with firstColumn 5 (4 columns left) gives excess 2 and firstColumn 3.
void QGSLabelList::ResetColumn(const CRect& prmRect) {
  QGS_TRACE("QGSLabelList::ResetColumn", HV_RET_NONE);
  const int* widths = hvlstdat<int>(&columnWidths);
  int remaining = static_cast<int>(prmRect.Width());
  int started = 0;
  for (int c = 0; c < kColumnCount && remaining >= 1; ++c) {
    ++started;
    remaining -= widths[c];
  }
  const int excess = started - (kColumnCount - firstColumn);
  if (excess > 1) firstColumn = excess > firstColumn ? 0 : firstColumn - excess;
  const int frameWidth = static_cast<int>(GetFrame().Width());
  int used = 0;
  visibleColumns = 0;
  // Counts the whole columns from firstColumn that fit the frame; zero-width columns are counted
  // too.
  for (int c = firstColumn; c < kColumnCount && used + widths[c] <= frameWidth; ++c) {
    used += widths[c];
    ++visibleColumns;
  }
}

void QGSLabelList::ResetHScrollBar() {
  QGS_TRACE("QGSLabelList::ResetHScrollBar", HV_RET_NONE);
  // The largest useful first column: the one from which the columns up to
  // the last fit the frame.
  const int* widths = hvlstdat<int>(&columnWidths);
  const int frameWidth = static_cast<int>(GetFrame().Width());
  int maximum = kColumnCount - 1;
  // From the last column, earlier ones are added while the sum fits: a 300-pixel frame with widths
  // 80, 100, 100, 90 for columns 5 to 8 reaches 290 at column 6 and 370 with column 5, so the
  // maximum is 6.
  int used = widths[maximum];
  while (maximum > 0 && used + widths[maximum - 1] <= frameWidth) used += widths[--maximum];
  NScrollBar* bar = GetHScrollBar();
  bar->SetRange(0, static_cast<float>(maximum));
  bar->SetPosition(static_cast<float>(firstColumn));
  bar->SetLineStep(1);
  bar->SetPageStep(static_cast<float>(std::max(visibleColumns, 1)));
  // A maximum of 0 means every column fits from column 0, so the bar is hidden.
  if (maximum == 0) {
    if (bar->IsVisible()) bar->Hide();
  } else if (!bar->IsVisible()) {
    bar->Show();
  }
}

// ResetColumn runs first so that firstColumn and visibleColumns are current when ResetHScrollBar
// sets the position and page step.
void QGSLabelList::ReSizeScrollBar(const CRect& prmRect) {
  QGS_TRACE("QGSLabelList::ReSizeScrollBar", HV_RET_NONE);
  ResetColumn(prmRect);
  ResetHScrollBar();
  GetHScrollBar()->Size(CRect(prmRect.Left(), prmRect.Bottom() - kScrollBarHeight,
                              prmRect.Right(), prmRect.Bottom()));
}

void QGSLabelList::Size(const CRect& prmNewFrame) {
  QGS_TRACE("QGSLabelList::Size", HV_RET_NONE);
  CSubview::Size(prmNewFrame);
  ReSizeScrollBar(prmNewFrame);
}

// The position is truncated and kept within 0 to 8, not the bar's range; the bar has already
// moved, so only the list is redrawn.
void QGSLabelList::HScroll(int, float prmPosition) {
  QGS_TRACE("QGSLabelList::HScroll", HV_RET_NONE);
  const int column = std::clamp(static_cast<int>(prmPosition), 0, kColumnCount - 1);
  if (column == firstColumn) return;
  firstColumn = column;
  Draw(GetClientRect());
}

// firstRow is a canvas line, so its offset is firstRow times kCanvasLineHeight; row heights from
// row 1 on are taken off until the rest is less than a row. E.g. firstRow 3 is 66 pixels; with
// rows 1 and 2 each 44 high, the result is row 2 with 22 pixels hidden.
void QGSLabelList::FindRowOffset(int* prmRowP, int* prmHiddenP) const {
  QGS_TRACE("QGSLabelList::FindRowOffset", HV_RET_NONE);
  const QGSLabelRow* data = hvlstdat<QGSLabelRow>(&rows);
  int pixels = firstRow * kCanvasLineHeight;
  int row = 1;
  // Beyond the last row the canvas shows empty lines, as many lines of the
  // list: a first row down there hides whole lines, never more.
  for (;;) {
    const int height = row < rows.count ? data[row].height : kCanvasLineHeight;
    if (pixels < height) break;
    pixels -= height;
    ++row;
  }
  *prmRowP = row;
  *prmHiddenP = pixels;
}

void QGSLabelList::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSLabelList::Draw", HV_RET_NONE);
  CSubview::Draw(prmUpdate);
  const CRect& f = GetFrame();
  if (!(f.Width() > 0 && f.Height() > 0)) return;
  const int left = static_cast<int>(f.Left()), top = static_cast<int>(f.Top());
  const int right = static_cast<int>(f.Right()), bottom = static_cast<int>(f.Bottom());

  xvt::Device* dev = GetXvtWindow();
  // The device's clip is saved, narrowed to the client rect, and put back at the end, or cleared
  // when there was none.
  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  dev->setClip(GetClientRect().ToXvt());

  const int* widths = hvlstdat<int>(&columnWidths);
  const QGSLabelRow* data = hvlstdat<QGSLabelRow>(&rows);
  int y = top, x = left;
  int rowIndex = 0;
  for (int line = 0; y < bottom; ++line, ++rowIndex) {
    int height = kCanvasLineHeight, label = -1, hidden = 0;
    if (line == 1) FindRowOffset(&rowIndex, &hidden);
    const bool isRow = rowIndex < rows.count;
    if (isRow) {
      height = data[rowIndex].height;
      label = data[rowIndex].labelIndex;
    }
    // The first row loses its hidden pixels from its height, and no line reaches below the frame.
    const int lineBottom = std::min(y - hidden + height - 1, bottom);
    // A line with its top scrolled away has no top edge, so it reads as continuing above.
    const int sides = QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT |
                      (hidden != 0 ? 0 : QGS_SIDE_TOP);
    x = left;
    // Recounted per line: afterwards it holds the columns the last line drew, those with a width
    // that start left of the right edge.
    visibleColumns = 0;
    for (int c = firstColumn; c < kColumnCount; ++c) {
      const int w = widths[c];
      if (x < right && w != 0) {
        std::string text;
        if (line == 0) text = HeaderText(c);
        else if (isRow) text = CellText(dataP, label, c);
        else text.assign(1, c == 0 ? '-' : ' ');
        // The header and the row-number column are raised, bold in font 0: 12 point in the header,
        // 10 in column 0.
        const bool raised = line == 0 || c == 0;
        QGSSelectLanguageFont(raised ? 0 : 1);
        if (raised) {
          QGSDrawText(dev, x, y, x + w - 1, lineBottom, text.c_str(), QGS_COLOR_LIGHT_GREY,
                      QGS_COLOR_BLACK, QGS_ALIGN_CENTER, 0, xvt::FS_BOLD, line == 0 ? 12 : 10, 2);
          QGSDrawBorder(dev, x, y, x + w - 1, lineBottom, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2,
                        sides, 1);
        } else {
          // Data cells use font 1, the one the widths were measured in; columns 3 to 8 align
          // right, the others left with an indent of 4.
          QGSDrawText(dev, x, y, x + w - 1, lineBottom, text.c_str(), QGS_COLOR_WHITE,
                      QGS_COLOR_BLACK, c >= 3 ? QGS_ALIGN_RIGHT : QGS_ALIGN_LEFT, 4,
                      xvt::FS_PLAIN, 10, 2);
          QGSDrawBorder(dev, x, y, x + w - 1, lineBottom, kDataBorderLight,
                        QGS_COLOR_DEFAULT_GREY, 2, sides, 1);
        }
        ++visibleColumns;
      }
      x += w;
    }
    // The next line starts right under this one, so a line shortened by hidden pixels pulls the
    // rest up.
    y = lineBottom + 1;
  }
  // x is where the last line's columns ended; the space right of them is filled grey with a black
  // edge.
  if (x < right) {
    QGSDrawBlock(dev, x, top, right, bottom, QGS_COLOR_LIGHT_GREY, 0, 0);
    QGSDrawLine(dev, x, top, x, bottom, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
  }
  QGSSelectLanguageFont(0);
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
}
