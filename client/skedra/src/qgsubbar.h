// The control bar along the top of a chart window: grouped buttons, each
// mirroring a menu command of the window. Pressing a button runs its
// command through the enclosing view's DoMenuCommand (the chart window's
// menu-command handler); the window mirrors its menu items' checked and
// enabled states back onto the buttons. A group may start with a title that
// collapses or expands it. A right click on a title or between buttons
// enters the set-up mode of a group, in which clicks hide or show buttons
// and switch them between full and one-character captions.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/view.h"
#include "hvlib.h"
#include "xvt/xvt.h"

// Kinds of button.
enum { QGS_CTRL_TITLE = 0, QGS_CTRL_TOGGLE = 1, QGS_CTRL_PUSH = 2, QGS_CTRL_RADIO = 3 };

struct QGSCtrl {
  int16_t command;       // the menu command; the button's key
  int16_t setupCommand;  // run by a right click (0: none)
  int kind;
  int group;
  int enabled;
  int checked;
  int hidden;
  int full;              // full caption (titles: expanded)
  int captionMessage;
  char firstChar[8];     // the short caption
  char* caption;         // owned
  int32_t color;
};

class QGSCtrlBar : public CSubview {
 public:
  QGSCtrlBar(CView* prmEnclosure, const CRect& prmFrame);
  ~QGSCtrlBar() override;

  void AddCtrl(int prmCommand, int prmKind, int prmGroup, int prmCaptionMessage,
               int32_t prmColor);
  void DelCtrl(int prmCommand);
  int FndCtrl(int prmCommand) const;
  int CntCtrl() const { return ctrls.count; }
  const QGSCtrl* GetCtrl(int prmIndex) const;

  void Enabled(int prmCommand, int prmState, int prmRedraw);
  void Checked(int prmCommand, int prmState, int prmRedraw);
  void SetHide(int prmCommand, int prmState, int prmRedraw);
  void SetFull(int prmCommand, int prmState, int prmRedraw);
  int GetHide(int prmCommand) const;
  int GetFull(int prmCommand) const;
  void SetSetupEvent(int prmCommand, int prmSetupCommand);
  void ChangeCaption();

  // Button under a point of the pane (-1 none); with gaps, a point between
  // buttons gives the button after it.
  int FindCtrlIndex(const CPoint& prmPoint, int prmGaps) const;
  // First button of a group (0), of the next higher (1) or of the last
  // lower group (-1), among titles only when asked; -1 when none.
  int FindCtrlGroup(int prmGroup, int prmDirection, int prmTitlesOnly) const;
  void DrawLabel(int prmIndex);

  void Draw(const CRect& prmUpdate) override;
  // A new frame; a bar scrolled by its arrows that now has room for every
  // button shows them from the first again.
  void Size(const CRect& prmFrame) override;
  void MouseDown(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;
  void MouseDouble(const CPoint& prmWhere, int prmButton, bool prmShift,
                   bool prmControl) override;
  void MouseMove(const CPoint& prmWhere, int prmButton, bool prmShift, bool prmControl) override;

  int GetFirstButton() const { return firstButton; }
  int GetLastDrawn() const { return lastDrawn; }
  int GetSetupGroup() const { return setupGroup; }
  int GetLabelButton() const { return labelButton; }
  // A button's box in window coordinates by the layout; empty when the
  // button is not laid out.
  CRect GetCtrlRect(int prmIndex) const;

 private:
  struct Placed {
    int index;
    int left, right;  // pane coordinates; top 8, bottom 27
  };
  // The layout walk from the first button laid out, or from a given one.
  std::vector<Placed> Layout() const { return LayoutFrom(firstButton); }
  std::vector<Placed> LayoutFrom(int prmFirst) const;
  bool Inside(const Placed& prmBox) const;
  const char* ShownText(const QGSCtrl& prmCtrl) const;
  int TextWidth(const char* prmTextP) const;
  void DrawCtrl(int prmIndex);
  // Sets one state word of the button of a command; redraws it on request.
  void SetState(int QGSCtrl::*prmField, int prmCommand, int prmState, int prmRedraw);
  void RemoveLabel();
  CRect LabelRect(int prmIndex) const;
  void RunCommand(int prmCommand, bool prmShift, bool prmControl);
  void SetFirstChar(QGSCtrl* prmCtrlP);
  QGSCtrl& At(int prmIndex) { return hvvecget<QGSCtrl>(&ctrls, prmIndex); }
  const QGSCtrl& At(int prmIndex) const { return hvvecget<QGSCtrl>(&ctrls, prmIndex); }

  int firstButton = 0;
  int firstGroup = 1;
  int lastDrawn = -1;
  HVVector ctrls;
  int setupGroup = -1;
  int labelButton = -1;
};
