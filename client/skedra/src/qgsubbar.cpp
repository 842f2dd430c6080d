/*
 * Keeps the chart window's control bar as a vector of buttons keyed by menu command. The buttons
 * are laid out left to right in groups and drawn with bevels. No box position is stored:
 * LayoutFrom walks the buttons from firstButton, skipping hidden ones and those behind a collapsed
 * title, and drawing, hit tests and labels all repeat that walk. A click toggles, presses or
 * selects a button and forwards its command to the enclosing view; in set-up mode (setupGroup not
 * -1) only that group's buttons are laid out and clicks change their hidden and full flags
 * instead. Draw records, on screen only, the last button it fitted, which the right scroll arrow
 * then tests.
 */
#include "qgsubbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "qggntdrw.h"
#include "qggntfct.h"
#include "qglibutl.h"

namespace {

// Vertical extent of every button box, measured from the bar's top; the hover label strip
// (kLabelTop to kLabelBottom) lies above it.
constexpr int kBoxTop = 8, kBoxBottom = 27;
// kStartX is the first box's left edge. kArrowZone is the margin kept at each end for the scroll
// arrows: Inside rejects any box reaching into it. kGroupGap is added between neighbouring groups.
constexpr int kStartX = 16, kArrowZone = 16, kGroupGap = 10;
constexpr int kLabelTop = 1, kLabelBottom = 15;
// Message id of the hint drawn after the boxes in set-up mode, in kRed.
constexpr long kSetupMessage = 550200;
constexpr int32_t kLabelBackground = 0xFFFFBF;
constexpr int32_t kRed = 0x01FF0000;

}  // namespace

QGSCtrlBar::QGSCtrlBar(CView* prmEnclosure, const CRect& prmFrame)
    : CSubview(prmEnclosure, prmFrame) {
  QGS_TRACE("QGSCtrlBar::CONSTRUCTOR", HV_RET_NONE);
  hvvecini(&ctrls, 10);
}

QGSCtrlBar::~QGSCtrlBar() {
  QGS_TRACE("QGSCtrlBar::DESTRUCTOR", HV_RET_NONE);
  // Each entry owns its caption, made by hvstrdup in AddCtrl or ChangeCaption, so every caption is
  // freed before the vector itself.
  for (int i = 0; i < ctrls.count; ++i) hvmemfre(At(i).caption);
  hvvecfre(&ctrls);
}

// Copies the caption's first character, as QGSCharNext measures it (it may span several bytes),
// into firstChar, cut to 7 bytes so the terminator always fits; a null caption gives an empty
// string.
void QGSCtrlBar::SetFirstChar(QGSCtrl* prmCtrlP) {
  QGS_TRACE("QGSCtrlBar::SetFirstChar", HV_RET_NONE);
  const char* caption = prmCtrlP->caption != nullptr ? prmCtrlP->caption : "";
  const size_t length = std::min<size_t>(
      static_cast<size_t>(QGSCharNext(caption) - caption), sizeof prmCtrlP->firstChar - 1);
  std::memcpy(prmCtrlP->firstChar, caption, length);
  prmCtrlP->firstChar[length] = '\0';
}

void QGSCtrlBar::AddCtrl(int prmCommand, int prmKind, int prmGroup, int prmCaptionMessage,
                         int32_t prmColor) {
  QGS_TRACE("QGSCtrlBar::AddCtrl", HV_RET_NONE);
  // The command is the key: adding a command that is already present does nothing, and the
  // existing button keeps its state and caption.
  if (FndCtrl(prmCommand) >= 0) return;
  QGSCtrl ctrl{};
  ctrl.command = static_cast<int16_t>(prmCommand);
  ctrl.kind = prmKind;
  ctrl.group = prmGroup;
  ctrl.enabled = 1;
  // Titles start collapsed (full 0); every other kind starts with its full caption.
  ctrl.full = prmKind == QGS_CTRL_TITLE ? 0 : 1;
  ctrl.captionMessage = prmCaptionMessage;
  const char* text = QGSGetString(prmCaptionMessage);
  ctrl.caption = hvstrdup(text != nullptr ? text : "");
  ctrl.color = prmColor;
  SetFirstChar(&ctrl);
  hvvecadd(&ctrls, ctrl);
}

void QGSCtrlBar::DelCtrl(int prmCommand) {
  QGS_TRACE("QGSCtrlBar::DelCtrl", HV_RET_NONE);
  const int index = FndCtrl(prmCommand);
  if (index < 0) return;
  hvmemfre(At(index).caption);
  hvvecdel<QGSCtrl>(&ctrls, index, 1);
  // Entries after the removed one move down by one, so labelButton follows them; e.g. with the
  // label on index 3, deleting index 1 leaves it on 2, and deleting index 3 drops it.
  if (labelButton == index) labelButton = -1;
  else if (labelButton > index) --labelButton;
  // firstButton and lastDrawn are pulled back inside the shorter vector so Layout and the arrow
  // test never index past its end.
  if (firstButton >= ctrls.count) firstButton = 0;
  if (lastDrawn >= ctrls.count) lastDrawn = ctrls.count - 1;
}

int QGSCtrlBar::FndCtrl(int prmCommand) const {
  QGS_TRACE("QGSCtrlBar::FndCtrl", HV_RET_INT);
  for (int i = 0; i < ctrls.count; ++i)
    if (At(i).command == static_cast<int16_t>(prmCommand)) HV_RETURN(i);
  HV_RETURN(-1);
}

const QGSCtrl* QGSCtrlBar::GetCtrl(int prmIndex) const {
  QGS_TRACE("QGSCtrlBar::GetCtrl", HV_RET_PTR);
  if (prmIndex < 0 || prmIndex >= ctrls.count) HV_RETURN(nullptr);
  HV_RETURN(&At(prmIndex));
}

void QGSCtrlBar::SetState(int QGSCtrl::*prmField, int prmCommand, int prmState,
                          int prmRedraw) {
  QGS_TRACE("QGSCtrlBar::SetState", HV_RET_NONE);
  const int i = FndCtrl(prmCommand);
  // An unknown command or an unchanged value neither writes nor redraws; only prmRedraw 1 redraws.
  if (i < 0 || At(i).*prmField == prmState) return;
  At(i).*prmField = prmState;
  if (prmRedraw == 1) DrawCtrl(i);
}

void QGSCtrlBar::Enabled(int prmCommand, int prmState, int prmRedraw) {
  QGS_TRACE("QGSCtrlBar::Enabled", HV_RET_NONE);
  SetState(&QGSCtrl::enabled, prmCommand, prmState, prmRedraw);
}

void QGSCtrlBar::Checked(int prmCommand, int prmState, int prmRedraw) {
  QGS_TRACE("QGSCtrlBar::Checked", HV_RET_NONE);
  SetState(&QGSCtrl::checked, prmCommand, prmState, prmRedraw);
}

void QGSCtrlBar::SetHide(int prmCommand, int prmState, int prmRedraw) {
  QGS_TRACE("QGSCtrlBar::SetHide", HV_RET_NONE);
  SetState(&QGSCtrl::hidden, prmCommand, prmState, prmRedraw);
}

void QGSCtrlBar::SetFull(int prmCommand, int prmState, int prmRedraw) {
  QGS_TRACE("QGSCtrlBar::SetFull", HV_RET_NONE);
  SetState(&QGSCtrl::full, prmCommand, prmState, prmRedraw);
}

int QGSCtrlBar::GetHide(int prmCommand) const {
  QGS_TRACE("QGSCtrlBar::GetHide", HV_RET_INT);
  const int i = FndCtrl(prmCommand);
  // An unknown command reads as 0, the same as a shown button.
  HV_RETURN(i < 0 ? 0 : At(i).hidden);
}

int QGSCtrlBar::GetFull(int prmCommand) const {
  QGS_TRACE("QGSCtrlBar::GetFull", HV_RET_INT);
  const int i = FndCtrl(prmCommand);
  HV_RETURN(i < 0 ? 0 : At(i).full);
}

void QGSCtrlBar::SetSetupEvent(int prmCommand, int prmSetupCommand) {
  QGS_TRACE("QGSCtrlBar::SetSetupEvent", HV_RET_NONE);
  const int i = FndCtrl(prmCommand);
  if (i >= 0) At(i).setupCommand = static_cast<int16_t>(prmSetupCommand);
}

void QGSCtrlBar::ChangeCaption() {
  QGS_TRACE("QGSCtrlBar::ChangeCaption", HV_RET_NONE);
  for (int i = 0; i < ctrls.count; ++i) {
    QGSCtrl& ctrl = At(i);
    const char* text = QGSGetString(ctrl.captionMessage);
    // The new copy is made before the old caption is freed; firstChar is then recomputed from the
    // text just loaded.
    char* caption = hvstrdup(text != nullptr ? text : "");
    hvmemfre(ctrl.caption);
    ctrl.caption = caption;
    SetFirstChar(&ctrl);
  }
}

const char* QGSCtrlBar::ShownText(const QGSCtrl& prmCtrl) const {
  QGS_TRACE("QGSCtrlBar::ShownText", HV_RET_TEXT);
  // Titles always show their whole caption; other buttons show it only when full is 1, and
  // otherwise show firstChar.
  if (prmCtrl.full == 1 || prmCtrl.kind == QGS_CTRL_TITLE)
    HV_RETURN(prmCtrl.caption != nullptr ? prmCtrl.caption : "");
  HV_RETURN(prmCtrl.firstChar);
}

int QGSCtrlBar::TextWidth(const char* prmTextP) const {
  QGS_TRACE("QGSCtrlBar::TextWidth", HV_RET_INT);
  int width = 0, leading = 0, ascent = 0, descent = 0;
  // Measured in the bar's window with the plain 10-point font that Draw uses for the same text, so
  // boxes match the drawn text.
  QGSGetTextSize(GetXvtWindow(), prmTextP, &width, &leading, &ascent, &descent, xvt::FS_PLAIN,
                 10);
  HV_RETURN(width);
}

std::vector<QGSCtrlBar::Placed> QGSCtrlBar::LayoutFrom(int prmFirst) const {
  QGS_TRACE("QGSCtrlBar::LayoutFrom", HV_RET_NONE);
  std::vector<Placed> placed;
  const bool setup = setupGroup != -1;
  int x = kStartX;
  int collapsed = -1;
  // Each box is its text width plus 6 and starts where the previous one ended, beginning at
  // kStartX. For example, widths 20 and 30 in one group give boxes 16..42 and 42..78, and a button
  // of the next group starts at 88.
  for (int i = std::max(prmFirst, 0); i < ctrls.count; ++i) {
    const QGSCtrl& b = At(i);
    // In set-up mode only the set-up group takes part, hidden buttons included; otherwise a button
    // takes part unless it is hidden or its group's title is collapsed.
    const bool takesPart = setup ? b.group == setupGroup : b.group != collapsed && !b.hidden;
    if (takesPart) {
      const int right = x + TextWidth(ShownText(b)) + 6;
      placed.push_back({i, x, right});
      x = right;
    }
    // The gap goes after the last button of a group, found by looking at the next stored button,
    // so a group's buttons must be stored next to each other. Collapsed groups and set-up mode add
    // no gap.
    if (!setup && b.group != collapsed && i + 1 < ctrls.count && At(i + 1).group != b.group)
      x += kGroupGap;
    // The title is tested before collapsed changes, so a collapsed title is still laid out while
    // the rest of its group is not. The next title resets the state.
    if (b.kind == QGS_CTRL_TITLE) collapsed = b.full == 0 ? b.group : -1;
  }
  return placed;
}

void QGSCtrlBar::Size(const CRect& prmFrame) {
  QGS_TRACE("QGSCtrlBar::Size", HV_RET_NONE);
  CSubview::Size(prmFrame);
  // Only a scrolled bar is reconsidered. The layout from button 0 replaces the scroll only when
  // every box fits between the arrow zones.
  if (firstButton <= 0 || ctrls.count == 0) return;
  const std::vector<Placed> all = LayoutFrom(0);
  for (const Placed& p : all)
    if (!Inside(p)) return;
  firstButton = 0;
  firstGroup = At(0).group;
  if (!all.empty()) lastDrawn = all.back().index;
}

bool QGSCtrlBar::Inside(const Placed& prmBox) const {
  QGS_TRACE("QGSCtrlBar::Inside", HV_RET_BOOL);
  HV_RETURN(prmBox.left >= kArrowZone &&
            prmBox.right <= static_cast<int>(GetFrame().Width()) - kArrowZone);
}

// Searches the current layout. A button that is not laid out gets a zero-width box at the bar's
// left edge, which DrawCtrl skips.
CRect QGSCtrlBar::GetCtrlRect(int prmIndex) const {
  QGS_TRACE("QGSCtrlBar::GetCtrlRect", HV_RET_NONE);
  const CRect& f = GetFrame();
  for (const Placed& p : Layout())
    if (p.index == prmIndex)
      return CRect(f.Left() + static_cast<float>(p.left), f.Top() + kBoxTop,
                   f.Left() + static_cast<float>(p.right), f.Top() + kBoxBottom);
  return CRect(f.Left(), f.Top() + kBoxTop, f.Left(), f.Top() + kBoxBottom);
}

int QGSCtrlBar::FindCtrlIndex(const CPoint& prmPoint, int prmGaps) const {
  QGS_TRACE("QGSCtrlBar::FindCtrlIndex", HV_RET_INT);
  const int x = static_cast<int>(prmPoint.X()), y = static_cast<int>(prmPoint.Y());
  // Only the rows of the boxes hit; the label strip above them does not.
  if (y < kBoxTop || y > kBoxBottom) HV_RETURN(-1);
  const std::vector<Placed> placed = Layout();
  for (const Placed& p : placed)
    if (Inside(p) && x >= p.left && x < p.right) HV_RETURN(p.index);
  // Gap search: returns the first fitted box whose right edge is at or past x. With boxes 16..42
  // and 52..78, x 47 returns the second box, and a point before the first box returns the first.
  if (prmGaps == 1)
    for (const Placed& p : placed)
      if (Inside(p) && p.right >= x) HV_RETURN(p.index);
  HV_RETURN(-1);
}

int QGSCtrlBar::FindCtrlGroup(int prmGroup, int prmDirection, int prmTitlesOnly) const {
  QGS_TRACE("QGSCtrlBar::FindCtrlGroup", HV_RET_INT);
  // Picks a group number, then returns the first stored button of that group. With prmTitlesOnly
  // set, it returns -1 when that first button is not a title. For example, with groups 1, 2 and 4
  // and direction 1 from 2, the first button of group 4 is returned.
  auto counts = [&](int i) { return prmTitlesOnly == 0 || At(i).kind == QGS_CTRL_TITLE; };
  int group = prmGroup;
  if (prmDirection == 1) {
    group = -1;
    for (int i = 0; i < ctrls.count; ++i)
      if (At(i).group > prmGroup && (group == -1 || At(i).group < group)) group = At(i).group;
  } else if (prmDirection == -1) {
    group = -1;
    bool found = false;
    for (int i = 0; i < ctrls.count; ++i)
      if (At(i).group < prmGroup && (!found || At(i).group > group)) {
        group = At(i).group;
        found = true;
      }
    if (!found) HV_RETURN(-1);
  }
  if (prmDirection == 1 && group == -1) HV_RETURN(-1);
  for (int i = 0; i < ctrls.count; ++i)
    if (At(i).group == group) HV_RETURN(counts(i) ? i : -1);
  HV_RETURN(-1);
}

void QGSCtrlBar::RunCommand(int prmCommand, bool prmShift, bool prmControl) {
  QGS_TRACE("QGSCtrlBar::RunCommand", HV_RET_NONE);
  // Without an enclosing view the command is dropped.
  if (GetEnclosure() != nullptr) GetEnclosure()->DoMenuCommand(prmCommand, prmShift, prmControl);
}

void QGSCtrlBar::DrawCtrl(int prmIndex) {
  QGS_TRACE("QGSCtrlBar::DrawCtrl", HV_RET_NONE);
  const CRect box = GetCtrlRect(prmIndex);
  if (box.Width() <= 0) return;
  // Redraws through Draw with the box grown by a pixel, so the black frame on the box's edge is
  // repainted too.
  Draw(box.Inset(-1, -1));
}

void QGSCtrlBar::Draw(const CRect& prmUpdate) {
  QGS_TRACE("QGSCtrlBar::Draw", HV_RET_NONE);
  CSubview::Draw(prmUpdate);
  const CRect& f = GetFrame();
  // A bar 8 wide or less, or under 32 high, draws only its base subview.
  if (!(f.Width() > 8 && f.Height() >= 32)) return;
  xvt::Device* dev = GetXvtWindow();
  const int left = static_cast<int>(f.Left()), top = static_cast<int>(f.Top());
  const int right = static_cast<int>(f.Right()), bottom = static_cast<int>(f.Bottom());
  const CRect u = prmUpdate.Intersection(f);
  if (u.IsEmpty()) return;
  const int uLeft = static_cast<int>(u.Left()), uRight = static_cast<int>(u.Right());

  const bool hadClip = dev->hasClip();
  const xvt::Rct savedClip = dev->clip();
  // All painting is clipped to the update area, and the device's previous clip is put back at the
  // end.
  dev->setClip(u.ToXvt());
  QGSSelectLanguageFont(0);
  QGSDrawBlock(dev, uLeft, static_cast<int>(u.Top()), uRight, static_cast<int>(u.Bottom()),
               QGS_COLOR_LIGHT_GREY, 0, 0);
  QGSDrawLine(dev, uLeft, top + 1, uRight, top + 1, QGS_COLOR_WHITE, QGS_LINE_SOLID, 1, 0, 0);

  const bool setup = setupGroup != -1;
  int endX = kStartX;
  int drawn = lastDrawn;
  for (const Placed& p : Layout()) {
    if (!Inside(p)) continue;
    const QGSCtrl& b = At(p.index);
    int32_t color = b.color;
    // Outside set-up, a disabled button is grey. In set-up, a hidden title is light grey. A
    // collapsed title that is shown is white in either mode, overriding both.
    if (!setup && b.enabled == 0) color = QGS_COLOR_GREY;
    else if (setup && b.kind == QGS_CTRL_TITLE && b.hidden) color = QGS_COLOR_LIGHT_GREY;
    if (b.kind == QGS_CTRL_TITLE && b.full == 0 && b.hidden == 0) color = QGS_COLOR_WHITE;
    // In set-up the bevel shows a button as pressed while it is shown (not hidden); otherwise it
    // shows the checked state. Pressing swaps the two bevel colours.
    const bool pressed = setup ? b.hidden == 0 : b.checked != 0;
    const int32_t bevel1 = pressed ? QGS_COLOR_GREY : QGS_COLOR_WHITE;
    const int32_t bevel2 = pressed ? QGS_COLOR_WHITE : QGS_COLOR_GREY;
    const CRect box(static_cast<float>(left + p.left), static_cast<float>(top + kBoxTop),
                    static_cast<float>(left + p.right), static_cast<float>(top + kBoxBottom));
    const int x1 = left + p.left, x2 = left + p.right;
    const int y1 = top + kBoxTop, y2 = top + kBoxBottom;
    // Boxes outside the update area are not painted, but still set drawn and endX, so the arrows
    // and the set-up hint match the whole layout.
    if (box.Inset(-1, -1).Intersects(u)) {
      QGSDrawText(dev, x1, y1, x2, y2, ShownText(b), QGS_COLOR_LIGHT_GREY, color,
                  QGS_ALIGN_CENTER, 0, xvt::FS_PLAIN, 10, 1);
      const int all = QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT;
      // Titles get no black frame outside set-up, and never a bevel.
      if (b.kind != QGS_CTRL_TITLE || setup)
        QGSDrawBorder(dev, x1, y1, x2, y2, QGS_COLOR_BLACK, QGS_COLOR_BLACK, 2, all, 1);
      if (b.kind != QGS_CTRL_TITLE)
        QGSDrawBorder(dev, x1 + 1, y1 + 1, x2 - 1, y2 - 1, bevel1, bevel2, 2, all, 2);
    }
    drawn = p.index;
    endX = p.right;
  }
  if (setup) {
    const char* text = QGSGetMessage(kSetupMessage);
    if (text != nullptr) {
      // The hint starts 10 pixels after the right edge of the last box fitted.
      const int x = left + endX + 10;
      QGSDrawText(dev, x, top + kBoxTop, x + TextWidth(text), top + kBoxBottom, text,
                  QGS_COLOR_LIGHT_GREY, kRed, QGS_ALIGN_LEFT, 0, xvt::FS_PLAIN, 10, 1);
    }
  }
  QGSDrawLine(dev, uLeft, top, uRight, top, QGS_COLOR_BLACK, QGS_LINE_SOLID, 1, 0, 0);
  QGSDrawBorder(dev, left, top + 1, right - 1, bottom - 1, QGS_COLOR_WHITE, QGS_COLOR_BLACK, 2,
                QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT, 1);
  const int middle = (top + bottom) / 2 + 2;
  // The left arrow shows while the bar is scrolled; the right one while the last button fitted is
  // not the last stored.
  if (firstButton > 0)
    QGSDrawLine(dev, left + 8, middle, left + 4, middle, QGS_COLOR_DARK_GREY, QGS_LINE_SOLID, 1,
                0, 1);
  if (drawn != ctrls.count - 1)
    QGSDrawLine(dev, right - 8, middle, right - 4, middle, QGS_COLOR_DARK_GREY, QGS_LINE_SOLID,
                1, 0, 1);
  // A printed page, whose texts are measured on paper, leaves the screen's
  // layout as the screen drew it: the clicks at the right edge follow that.
  if (QGSGetDrawWindow() == nullptr) lastDrawn = drawn;
  if (hadClip) dev->setClip(savedClip);
  else dev->clearClip();
}

CRect QGSCtrlBar::LabelRect(int prmIndex) const {
  QGS_TRACE("QGSCtrlBar::LabelRect", HV_RET_NONE);
  const CRect box = GetCtrlRect(prmIndex);
  const QGSCtrl& b = At(prmIndex);
  std::string text = b.caption != nullptr ? b.caption : "";
  // When the group's title is hidden, the label carries the title's text. A short-captioned button
  // shows "title : caption"; a full one, or the title itself, shows only the title's caption.
  const int title = FindCtrlGroup(b.group, 0, 1);
  if (title >= 0 && At(title).hidden) {
    const char* titleCaption = At(title).caption != nullptr ? At(title).caption : "";
    if (b.full == 0 && b.kind != QGS_CTRL_TITLE) text = std::string(titleCaption) + " : " + text;
    else text = titleCaption;
  }
  // The label is the text width plus 6, centred on the box, with any odd pixel going to the right.
  // For example, a 40-wide box with 60 of text gives grow 26, so 13 is added on each side.
  const int grow = TextWidth(text.c_str()) - static_cast<int>(box.Width()) + 6;
  const CRect& f = GetFrame();
  float left = box.Left() - static_cast<float>(grow / 2);
  float right = box.Right() + static_cast<float>(grow - grow / 2);
  // A label wider than the room beside its button is moved back inside the
  // bar, so that no part of it lies off the window.
  if (right > f.Right() - 1) {
    left -= right - (f.Right() - 1);
    right = f.Right() - 1;
  }
  // Applied after the right-edge shift, so a label wider than the whole bar keeps its left edge
  // and runs off to the right.
  if (left < f.Left()) {
    right += f.Left() - left;
    left = f.Left();
  }
  return CRect(left, f.Top() + kLabelTop, right, f.Top() + kLabelBottom);
}

void QGSCtrlBar::DrawLabel(int prmIndex) {
  QGS_TRACE("QGSCtrlBar::DrawLabel", HV_RET_NONE);
  if (prmIndex < 0 || prmIndex >= ctrls.count) return;
  const QGSCtrl& b = At(prmIndex);
  // Builds the same text as LabelRect, so the drawn text fits the rectangle computed for it.
  std::string text = b.caption != nullptr ? b.caption : "";
  const int title = FindCtrlGroup(b.group, 0, 1);
  if (title >= 0 && At(title).hidden) {
    const char* titleCaption = At(title).caption != nullptr ? At(title).caption : "";
    if (b.full == 0 && b.kind != QGS_CTRL_TITLE) text = std::string(titleCaption) + " : " + text;
    else text = titleCaption;
  }
  const CRect r = LabelRect(prmIndex);
  xvt::Device* dev = GetXvtWindow();
  QGSSelectLanguageFont(0);
  const int x1 = static_cast<int>(r.Left()), x2 = static_cast<int>(r.Right());
  const int y1 = static_cast<int>(r.Top()), y2 = static_cast<int>(r.Bottom());
  QGSDrawText(dev, x1, y1, x2, y2, text.c_str(), kLabelBackground, QGS_COLOR_BLACK,
              QGS_ALIGN_CENTER, 0, xvt::FS_PLAIN, 10, 2);
  QGSDrawBorder(dev, x1, y1, x2, y2, QGS_COLOR_GREY, QGS_COLOR_GREY, 2,
                QGS_SIDE_TOP | QGS_SIDE_BOTTOM | QGS_SIDE_LEFT | QGS_SIDE_RIGHT, 1);
}

void QGSCtrlBar::RemoveLabel() {
  QGS_TRACE("QGSCtrlBar::RemoveLabel", HV_RET_NONE);
  if (labelButton < 0) return;
  // The rectangle is taken before labelButton is cleared. An index beyond the vector gives an
  // empty rectangle, so nothing is redrawn for it.
  const CRect r = labelButton < ctrls.count ? LabelRect(labelButton) : CRect();
  labelButton = -1;
  // Releases the pointer that MouseMove trapped while a label was up.
  if (HasPointer()) ReleasePointer();
  // The label's border lies on its box's last row and column too: the area
  // redrawn reaches past them.
  if (!r.IsEmpty()) Draw(CRect(r.Left() - 2, r.Top(), r.Right() + 2, r.Bottom() + 2));
}

void QGSCtrlBar::MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift,
                           bool prmControl) {
  QGS_TRACE("QGSCtrlBar::MouseDown", HV_RET_NONE);
  const bool setup = setupGroup != -1;
  if (prmButton == MB_LEFT) {
    const int i = FindCtrlIndex(prmWhere, 0);
    if (i >= 0) {
      RemoveLabel();
      if (setup) {
        // In set-up a left click on any laid-out button, titles included, flips hidden without
        // running its command.
        At(i).hidden = At(i).hidden ? 0 : 1;
        DrawCtrl(i);
        return;
      }
      if (At(i).enabled == 0) return;
      const int command = At(i).command;
      switch (At(i).kind) {
        // The toggle is flipped and drawn before the command runs. Afterwards the button is looked
        // up again by command, because the command may have added or removed buttons, and is
        // redrawn in whatever state it now has.
        case QGS_CTRL_TOGGLE:
          At(i).checked = At(i).checked ? 0 : 1;
          DrawCtrl(i);
          RunCommand(command, prmShift, prmControl);
          if (FndCtrl(command) >= 0) DrawCtrl(FndCtrl(command));
          break;
        case QGS_CTRL_PUSH:
          // A push button is shown pressed only while its command runs, then released if it still
          // exists.
          At(i).checked = 1;
          DrawCtrl(i);
          RunCommand(command, prmShift, prmControl);
          if (FndCtrl(command) >= 0) {
            At(FndCtrl(command)).checked = 0;
            DrawCtrl(FndCtrl(command));
          }
          break;
        case QGS_CTRL_RADIO:
          // Clicking a radio that is already checked runs nothing; no other radio is unchecked
          // here.
          if (At(i).checked) break;
          At(i).checked = 1;
          DrawCtrl(i);
          RunCommand(command, prmShift, prmControl);
          break;
        default: break;
      }
      return;
    }
    if (setup) {
      // A left click outside every box ends set-up. A hidden, collapsed title is expanded first,
      // because a hidden title cannot be double-clicked and its group would otherwise stay out of
      // the layout.
      const int title = FindCtrlGroup(setupGroup, 0, 1);
      if (title >= 0 && At(title).full == 0 && At(title).hidden) At(title).full = 1;
      setupGroup = -1;
      Draw(GetClientRect());
      return;
    }
    const float x = prmWhere.X();
    int to = -1;
    // The arrow zones scroll by one group: to the previous group's first button while scrolled, or
    // to the next group's while the last button has not been drawn.
    if (x < kArrowZone && firstButton > 0) to = FindCtrlGroup(firstGroup, -1, 0);
    else if (x >= GetFrame().Width() - kArrowZone && lastDrawn != ctrls.count - 1)
      to = FindCtrlGroup(firstGroup, 1, 0);
    if (to >= 0) {
      firstButton = to;
      firstGroup = At(to).group;
      Draw(GetClientRect());
    }
    return;
  }
  if (prmButton != MB_RIGHT) return;
  const int i = FindCtrlIndex(prmWhere, 1);
  if (i < 0) return;
  const int exact = FindCtrlIndex(prmWhere, 0);
  if (!setup) {
    // Outside set-up, a right click on a title or in a gap enters set-up for that group. An exact
    // hit on a button runs its setupCommand, when it has one.
    if (At(i).kind == QGS_CTRL_TITLE || exact < 0) {
      RemoveLabel();
      setupGroup = At(i).group;
      Draw(GetClientRect());
    } else if (exact == i && At(i).setupCommand != 0) {
      RunCommand(At(i).setupCommand, prmShift, prmControl);
    }
    return;
  }
  // In set-up, a right click on a button that is not a title switches it between its full caption
  // and its first character.
  if (At(i).kind != QGS_CTRL_TITLE) {
    At(i).full = At(i).full ? 0 : 1;
    Draw(GetClientRect());
  }
}

void QGSCtrlBar::MouseDouble(const CPoint& prmWhere, int prmButton, bool prmShift,
                             bool prmControl) {
  QGS_TRACE("QGSCtrlBar::MouseDouble", HV_RET_NONE);
  // Outside set-up, a double click on a title collapses or expands its group. Any other double
  // click acts as one more press.
  if (prmButton == MB_LEFT && setupGroup == -1) {
    const int i = FindCtrlIndex(prmWhere, 0);
    if (i >= 0 && At(i).kind == QGS_CTRL_TITLE) {
      At(i).full = At(i).full ? 0 : 1;
      Draw(GetClientRect());
      return;
    }
  }
  MouseDown(prmWhere, prmButton, prmShift, prmControl);
}

void QGSCtrlBar::MouseMove(const CPoint& prmWhere, int, bool, bool) {
  QGS_TRACE("QGSCtrlBar::MouseMove", HV_RET_NONE);
  const int i = FindCtrlIndex(prmWhere, 0);
  if (i < 0) {
    RemoveLabel();
    return;
  }
  const QGSCtrl& b = At(i);
  const int title = FindCtrlGroup(b.group, 0, 1);
  // No label appears for a title or a full-captioned button, unless the group's title is hidden,
  // because then the label brings the title's text.
  const bool needsNone =
      (b.kind == QGS_CTRL_TITLE || b.full == 1) && (title < 0 || At(title).hidden == 0);
  if (needsNone) {
    RemoveLabel();
    return;
  }
  // Moving within the labelled button keeps its label without redrawing.
  if (labelButton == i) return;
  RemoveLabel();
  labelButton = i;
  // The pointer is trapped so that the move leaving the bar still arrives here and removes the
  // label.
  TrapPointer();
  DrawLabel(i);
}
