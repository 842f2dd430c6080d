// Views: CView is the base of the chart window (CWindow) and of its panes
// (CSubview). Every view has a frame in its window's coordinates, an
// enclosure (the window for top-level panes) and the enclosed views it owns.
// All the panes of a window draw on the window's one surface; only scroll
// bars (NScrollBar) are real widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/geometry.h"
#include "xvt/xvt.h"

class CWindow;
class CDocument;
class NScrollBar;
class QScrollBar;

// Mouse buttons of the handlers.
enum { MB_LEFT = 0, MB_RIGHT = 1, MB_MIDDLE = 2 };

// Scroll event kinds of HScroll and VScroll.
enum ScrollEvent {
  SC_NONE = 0,
  SC_LINE_BACK = 1,
  SC_LINE_FORWARD = 2,
  SC_PAGE_BACK = 3,
  SC_PAGE_FORWARD = 4,
  SC_THUMB_RELEASED = 5,
  SC_THUMB_DRAGGED = 6,
};

// Key codes of DoKey: characters are their own codes (control letters 1 to
// 26), the other keys these codes.
enum KeyCode {
  K_BACKSPACE = 8, K_TAB = 9, K_ENTER = 13, K_ESC = 27, K_DEL = 127,
  K_UP = 301, K_DOWN = 302, K_RIGHT = 303, K_LEFT = 304, K_PREV = 305, K_NEXT = 306,
  K_HOME = 307, K_END = 308, K_INS = 311, K_BTAB = 315,
  K_F1 = 331,  // K_F1 + n - 1 for Fn, up to F12
};

// The datum of DoCommand: a plain integer or a pointer.
class CommandData {
 public:
  CommandData() = default;
  CommandData(long value) : value_(value) {}            // NOLINT: implicit on purpose
  CommandData(int value) : value_(value) {}             // NOLINT
  CommandData(void* pointer) : pointer_(pointer), isPointer_(true) {}  // NOLINT
  bool IsPointer() const { return isPointer_; }
  long AsLong() const { return isPointer_ ? 0 : value_; }
  void* AsPointer() const { return isPointer_ ? pointer_ : nullptr; }
  int* AsIntPointer() const { return static_cast<int*>(AsPointer()); }

 private:
  long value_ = 0;
  void* pointer_ = nullptr;
  bool isPointer_ = false;
};

class CView {
 public:
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;
  virtual ~CView();  // destroys the enclosed views

  CView* GetEnclosure() const { return enclosure_; }
  virtual CWindow* GetCWindow() const;
  CDocument* GetDocument() const;
  const std::vector<CView*>& GetSubviews() const { return subviews_; }

  // Frame and client rectangle, both in window coordinates.
  const CRect& GetFrame() const { return frame_; }
  virtual CRect GetClientRect() const { return frame_; }
  // The device that draws on the window's surface.
  xvt::Device* GetXvtWindow() const;

  // Resize that also moves the enclosed views by the shift of the frame's
  // top-left corner; then Size.
  void DoSize(const CRect& newFrame);
  // Plain resize: the Size handler only.
  void Resize(const CRect& newFrame) { Size(newFrame); }

  virtual void Show();
  virtual void Hide();
  bool IsVisible() const { return visible_; }  // own flag
  bool IsShown() const;                         // visible with every enclosure

  // Handlers. Points are relative to the view's top-left corner.
  virtual void Draw(const CRect& update);  // draws the enclosed views
  virtual void Size(const CRect& newFrame);  // stores the frame
  virtual void MouseDown(const CPoint& where, int button, bool shift, bool control);
  virtual void MouseUp(const CPoint& where, int button, bool shift, bool control);
  virtual void MouseMove(const CPoint& where, int button, bool shift, bool control);
  virtual void MouseDouble(const CPoint& where, int button, bool shift, bool control);
  virtual void DoKey(int key, bool shift, bool control);  // base: to the enclosure
  virtual void HScroll(int kind, float position);
  virtual void VScroll(int kind, float position);
  virtual void DoCommand(long command, CommandData data);  // base: to the enclosure
  virtual void DoTimer(long timerId);
  virtual void DoMenuCommand(long command, bool shift, bool control);  // base: to the enclosure

  // Draws the view and its enclosed views with the device clipped to a
  // rectangle (window coordinates); the previous clip is restored.
  void DrawClipped(const CRect& clip);
  // The same with the clip set on another device (a print window, to which
  // the drawing is redirected); clip in that device's coordinates.
  void DrawClipped(const CRect& clip, xvt::Device* device, const xvt::Rct& deviceClip);
  // Repaint later through Draw / at once.
  void Invalidate(const CRect& area);
  void Invalidate() { Invalidate(GetFrame()); }
  void UpdateNow();

  // Pointer capture for this view: all moves and ups come here, also
  // outside the frame, until released.
  void TrapPointer();
  void ReleasePointer();
  bool HasPointer() const;

  // A timer whose events reach DoTimer; ids are > 0.
  long StartTimer(int milliseconds);
  void StopTimer(long timerId);

  // Innermost visible view at a window point that takes the mouse.
  CView* FindTarget(const CPoint& windowPoint);

  // The scroll bar that the mouse wheel over this view turns (vertical, or
  // horizontal with Shift): base, the view's own scroll bar of that
  // orientation, else its enclosure's; nullptr when none.
  virtual NScrollBar* GetWheelScrollBar(bool vertical) const;

 protected:
  CView(CView* enclosure, const CRect& frame);
  virtual bool TakesMouse() const { return true; }
  virtual void Moved() {}  // the frame or the visibility changed

 private:
  friend class CWindow;
  CView* enclosure_;
  CRect frame_;
  bool visible_ = true;
  std::vector<CView*> subviews_;
  std::vector<long> timers_;
};

// A pane of a window.
class CSubview : public CView {
 public:
  CSubview(CView* enclosure, const CRect& frame);
  // Sizing glue: -1 follows every side of the enclosure when it is resized;
  // 0 (the default) keeps the frame.
  void SetGlue(int glue) { glue_ = glue; }
  int GetGlue() const { return glue_; }

 private:
  int glue_ = 0;
};

// A scroll bar: a real QScrollBar placed at the frame. The user's actions
// become HScroll / VScroll of the enclosure, once per action, with the new
// position already stored: line and page steps clamp to the range; dragging
// the thumb gives kind 6 on every move and 5 when it is released.
class NScrollBar : public CSubview {
 public:
  enum Orientation { HORIZONTAL, VERTICAL };
  NScrollBar(CView* enclosure, const CRect& frame, Orientation orientation);
  ~NScrollBar() override;

  Orientation GetOrientation() const { return orientation_; }
  void SetRange(float minimum, float maximum);
  float GetMinimum() const { return min_; }
  float GetMaximum() const { return max_; }
  // The position is kept as given (it may lie above the maximum); the bar
  // shows it rounded half up and clamped.
  void SetPosition(float position);
  float GetPosition() const { return pos_; }
  void SetLineStep(float step);
  void SetPageStep(float step);
  float GetLineStep() const { return line_; }
  float GetPageStep() const { return page_; }

  void Show() override;
  void Hide() override;
  void Size(const CRect& newFrame) override;
  void Draw(const CRect&) override {}

  QScrollBar* GetQScrollBar() const { return bar_; }

 protected:
  bool TakesMouse() const override { return false; }
  void Moved() override;

 private:
  void Action(int action);
  void Released();
  void Sync();
  void Send(int kind);

  Orientation orientation_;
  float min_ = 0, max_ = 0, pos_ = 0, line_ = 1, page_ = 10;
  QScrollBar* bar_ = nullptr;
  bool syncing_ = false;
};
