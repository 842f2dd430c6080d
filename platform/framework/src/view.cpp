// Views, subviews and scroll bars.
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "framework/application.h"
#include "framework/view.h"
#include "framework/window.h"
#include "window_impl.h"
#include "xvt/qtdevice.h"

// Registering in the enclosure's list makes the enclosure delete this view when it is destroyed.
// List order is stacking order: later subviews are drawn over earlier ones and are hit-tested
// first.
CView::CView(CView* enclosure, const CRect& frame) : enclosure_(enclosure), frame_(frame) {
  if (enclosure_) enclosure_->subviews_.push_back(this);
}

CView::~CView() {
  // Timers go first because their callbacks capture this view and call its DoTimer.
  for (long id : timers_) xvt::timerDestroy(id);
  timers_.clear();
  while (!subviews_.empty()) delete subviews_.back();  // each leaves the list
  // The window drops this view from its trap, key and press pointers so none of them dangles. The
  // test against this skips a view that is the window itself.
  if (CWindow* w = GetCWindow(); w && w != this) w->Forget(this);
  // Removing itself here shrinks the enclosure's list, which is what lets the enclosure's deletion
  // loop end.
  if (enclosure_) {
    auto& v = enclosure_->subviews_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// Walks up the enclosure chain. A view with no enclosure gets null.
CWindow* CView::GetCWindow() const { return enclosure_ ? enclosure_->GetCWindow() : nullptr; }

CDocument* CView::GetDocument() const {
  CWindow* w = GetCWindow();
  return w ? w->GetOwnerDocument() : nullptr;
}

xvt::Device* CView::GetXvtWindow() const {
  CWindow* w = GetCWindow();
  return w ? w->GetDevice() : nullptr;
}

// Moves each subview by the same offset as this view's top-left before resizing itself. For
// example, a left edge moving from 10 to 30 gives dx 20, so a subview at 15 goes to 35. Only the
// move propagates, not a change of size. The loop iterates over a copy so that a subview's DoSize
// may change the list.
void CView::DoSize(const CRect& newFrame) {
  const float dx = newFrame.Left() - frame_.Left(), dy = newFrame.Top() - frame_.Top();
  if (dx != 0 || dy != 0)
    for (CView* v : std::vector<CView*>(subviews_)) v->DoSize(v->frame_.Offset(dx, dy));
  Size(newFrame);
}

// Moved is the hook that lets NScrollBar place its widget after every change of frame.
void CView::Size(const CRect& newFrame) {
  frame_ = newFrame;
  Moved();
}

namespace {
// Visits v, then its subviews depth-first, calling moved on each.
void movedAll(CView* v, void (*moved)(CView*)) {
  moved(v);
  for (CView* s : v->GetSubviews()) movedAll(s, moved);
}
}  // namespace

// The whole subtree is notified because each descendant's IsShown depends on this flag.
void CView::Show() {
  visible_ = true;
  movedAll(this, [](CView* v) { v->Moved(); });
}

void CView::Hide() {
  visible_ = false;
  movedAll(this, [](CView* v) { v->Moved(); });
}

// A view is shown only if it and every enclosure up the chain have visible_ set.
bool CView::IsShown() const {
  for (const CView* v = this; v; v = v->enclosure_)
    if (!v->visible_) return false;
  return true;
}

// The update rectangle is passed down unchanged. Frames share the window's coordinates, as DoSize
// offsets children along with their parent.
void CView::Draw(const CRect& update) {
  for (CView* v : std::vector<CView*>(subviews_))
    if (v->visible_ && v->frame_.Intersects(update)) v->Draw(update);
}

void CView::MouseDown(const CPoint&, int, bool, bool) {}
void CView::MouseUp(const CPoint&, int, bool, bool) {}
void CView::MouseMove(const CPoint&, int, bool, bool) {}
void CView::MouseDouble(const CPoint&, int, bool, bool) {}
void CView::HScroll(int, float) {}
void CView::VScroll(int, float) {}
void CView::DoTimer(long) {}

// Keys and commands climb the enclosure chain until some override handles them; at the top of the
// chain the base drops them.
void CView::DoKey(int key, bool shift, bool control) {
  if (enclosure_) enclosure_->DoKey(key, shift, control);
}

void CView::DoCommand(long command, CommandData data) {
  if (enclosure_) enclosure_->DoCommand(command, data);
}

void CView::DoMenuCommand(long command, bool shift, bool control) {
  if (enclosure_) enclosure_->DoMenuCommand(command, shift, control);
}

// Without a device the view draws unclipped. Otherwise the earlier clip, or its absence, is
// restored after drawing.
void CView::DrawClipped(const CRect& clip) {
  xvt::Device* d = GetXvtWindow();
  if (!d) {
    Draw(clip);
    return;
  }
  const bool had = d->hasClip();
  const xvt::Rct old = d->clip();
  d->setClip(clip.ToXvt());
  Draw(clip);
  if (had) d->setClip(old);
  else d->clearClip();
}

void CView::DrawClipped(const CRect& clip, xvt::Device* d, const xvt::Rct& deviceClip) {
  if (!d) {
    DrawClipped(clip);
    return;
  }
  const bool had = d->hasClip();
  const xvt::Rct old = d->clip();
  d->setClip(deviceClip);
  Draw(clip);
  if (had) d->setClip(old);
  else d->clearClip();
}

// On a window's device this adds the area to a pending region that a zero-delay timer later
// flushes.
void CView::Invalidate(const CRect& area) {
  if (xvt::Device* d = GetXvtWindow()) d->invalidate(area.ToXvt());
}

void CView::UpdateNow() {
  if (CWindow* w = GetCWindow()) w->FlushInvalid();
}

void CView::TrapPointer() {
  if (CWindow* w = GetCWindow()) w->Trap(this);
}

// Clears the trap only if this view holds it, so another view's trap survives.
void CView::ReleasePointer() {
  CWindow* w = GetCWindow();
  if (w && w->Trapped() == this) w->Trap(nullptr);
}

bool CView::HasPointer() const {
  CWindow* w = GetCWindow();
  return w && w->Trapped() == this;
}

// The callback runs under WindowDispatch, so a window closed inside DoTimer is deleted only after
// it returns. An id of 0 is not recorded but is still returned.
long CView::StartTimer(int milliseconds) {
  const long id = xvt::timerCreate(milliseconds, [this](long timerId) {
    CWindow* w = GetCWindow();
    WindowDispatch guard(w);
    DoTimer(timerId);
  });
  if (id) timers_.push_back(id);
  return id;
}

// Ids not started by this view are ignored.
void CView::StopTimer(long timerId) {
  auto it = std::find(timers_.begin(), timers_.end(), timerId);
  if (it == timers_.end()) return;
  timers_.erase(it);
  xvt::timerDestroy(timerId);
}

// Returns the deepest visible subview that takes the mouse and contains p, searching topmost
// first, or this view if none does. It returns null if this view is hidden. The view's own frame
// is not tested against p.
CView* CView::FindTarget(const CPoint& p) {
  if (!visible_) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    CView* v = *it;
    if (!v->visible_ || !v->TakesMouse() || !v->frame_.Contains(p)) continue;
    if (CView* t = v->FindTarget(p)) return t;
  }
  return this;
}

// Takes the first direct subview that is a bar of the wanted orientation; failing that, it asks
// the enclosure.
NScrollBar* CView::GetWheelScrollBar(bool vertical) const {
  const NScrollBar::Orientation wanted = vertical ? NScrollBar::VERTICAL : NScrollBar::HORIZONTAL;
  for (CView* v : subviews_)
    if (auto* bar = dynamic_cast<NScrollBar*>(v); bar && bar->GetOrientation() == wanted)
      return bar;
  return enclosure_ ? enclosure_->GetWheelScrollBar(vertical) : nullptr;
}

CSubview::CSubview(CView* enclosure, const CRect& frame) : CView(enclosure, frame) {}

// ------------------------------------------------------------- scroll bar

namespace {
// Rounds halves upward: 2.5 gives 3, and -2.5 gives -2.
int roundHalfUp(float v) { return static_cast<int>(std::floor(v + 0.5f)); }
}  // namespace

NScrollBar::NScrollBar(CView* enclosure, const CRect& frame, Orientation orientation)
    : CSubview(enclosure, frame), orientation_(orientation) {
  CWindow* w = GetCWindow();
  // Without a window the bar has no parent, and Moved keeps it hidden.
  bar_ = new QScrollBar(orientation == HORIZONTAL ? Qt::Horizontal : Qt::Vertical,
                        w ? w->GetSurface() : nullptr);
  // NoFocus keeps keyboard focus on the window's surface.
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setTracking(true);
  QObject::connect(bar_, &QAbstractSlider::actionTriggered, bar_, [this](int a) { Action(a); });
  QObject::connect(bar_, &QAbstractSlider::sliderReleased, bar_, [this] { Released(); });
  Sync();
  Moved();
}

NScrollBar::~NScrollBar() {
  if (bar_) {
    // Disconnecting first means that no queued action reaches this destroyed object.
    QObject::disconnect(bar_, nullptr, bar_, nullptr);
    bar_->hide();
    bar_->deleteLater();  // may be inside one of its own signals
  }
}

void NScrollBar::SetRange(float minimum, float maximum) {
  min_ = minimum;
  max_ = maximum;
  Sync();
}

void NScrollBar::SetPosition(float position) {
  pos_ = position;
  Sync();
}

void NScrollBar::SetLineStep(float step) {
  line_ = step;
  Sync();
}

void NScrollBar::SetPageStep(float step) {
  page_ = step;
  Sync();
}

void NScrollBar::Show() { CView::Show(); }
void NScrollBar::Hide() { CView::Hide(); }

void NScrollBar::Size(const CRect& newFrame) { CView::Size(newFrame); }

void NScrollBar::Moved() {
  if (!bar_) return;
  const xvt::Rct r = GetFrame().ToXvt();
  bar_->setGeometry(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
  bar_->setVisible(IsShown() && bar_->parentWidget() != nullptr);
}

void NScrollBar::Sync() {
  if (!bar_) return;
  syncing_ = true;
  const int lo = roundHalfUp(min_);
  bar_->setRange(lo, std::max(lo, roundHalfUp(max_)));
  bar_->setSingleStep(std::max(1, roundHalfUp(line_)));
  bar_->setPageStep(std::max(1, roundHalfUp(page_)));
  bar_->setValue(roundHalfUp(pos_));
  syncing_ = false;
}

void NScrollBar::Action(int action) {
  if (syncing_) return;
  const float hi = std::max(min_, max_);
  auto clamp = [&](float v) { return std::clamp(v, min_, hi); };
  int kind = SC_NONE;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: pos_ = clamp(pos_ - line_); kind = SC_LINE_BACK; break;
    case QAbstractSlider::SliderSingleStepAdd: pos_ = clamp(pos_ + line_); kind = SC_LINE_FORWARD; break;
    case QAbstractSlider::SliderPageStepSub: pos_ = clamp(pos_ - page_); kind = SC_PAGE_BACK; break;
    case QAbstractSlider::SliderPageStepAdd: pos_ = clamp(pos_ + page_); kind = SC_PAGE_FORWARD; break;
    case QAbstractSlider::SliderToMinimum: pos_ = min_; kind = SC_THUMB_RELEASED; break;
    case QAbstractSlider::SliderToMaximum: pos_ = hi; kind = SC_THUMB_RELEASED; break;
    case QAbstractSlider::SliderMove:
      // Dragging yields only Qt's integer position, so the float fraction is lost.
      pos_ = clamp(static_cast<float>(bar_->sliderPosition()));
      kind = bar_->isSliderDown() ? SC_THUMB_DRAGGED : SC_THUMB_RELEASED;
      break;
    default: return;
  }
  if (action != QAbstractSlider::SliderMove) {
    // Qt applies the slider position when the action is over: make it ours.
    syncing_ = true;
    bar_->setSliderPosition(roundHalfUp(pos_));
    syncing_ = false;
  }
  Send(kind);
}

void NScrollBar::Released() {
  if (syncing_) return;
  // The thumb's final position is reported once more as released.
  pos_ = std::clamp(static_cast<float>(bar_->sliderPosition()), min_, std::max(min_, max_));
  Send(SC_THUMB_RELEASED);
}

// An orphan bar reports nothing. The guard lets the enclosing view's handler close the window
// safely.
void NScrollBar::Send(int kind) {
  CView* owner = GetEnclosure();
  if (!owner) return;
  WindowDispatch guard(GetCWindow());
  if (orientation_ == HORIZONTAL) owner->HScroll(kind, pos_);
  else owner->VScroll(kind, pos_);
}
