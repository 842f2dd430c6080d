// Chart windows: the MDI sub-window, its image-backed surface, mouse and key
// routing, invalidation and redraw.
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "framework/application.h"
#include "framework/window.h"
#include "window_impl.h"
#include "xvt/qtdevice.h"

namespace {
int buttonIndex(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return MB_LEFT;
    case Qt::RightButton: return MB_RIGHT;
    case Qt::MiddleButton: return MB_MIDDLE;
    default: return -1;  // back, forward and the like are dropped
  }
}

int heldIndex(Qt::MouseButtons held) {
  if (held & Qt::LeftButton) return MB_LEFT;
  if (held & Qt::RightButton) return MB_RIGHT;
  if (held & Qt::MiddleButton) return MB_MIDDLE;
  return MB_LEFT;
}
}  // namespace

int mapQtKey(int k, Qt::KeyboardModifiers mods, const QString& text, bool* shift) {
  const bool held = (mods & Qt::ShiftModifier) != 0;
  *shift = held;
  switch (k) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock:
      return -1;
    case Qt::Key_Up: return K_UP;
    case Qt::Key_Down: return K_DOWN;
    case Qt::Key_Right: return K_RIGHT;
    case Qt::Key_Left: return K_LEFT;
    case Qt::Key_PageUp: return K_PREV;
    case Qt::Key_PageDown: return K_NEXT;
    case Qt::Key_Home: return K_HOME;
    case Qt::Key_End: return K_END;
    case Qt::Key_Insert: return K_INS;
    case Qt::Key_Backtab: return K_BTAB;
    case Qt::Key_Tab: return held ? K_BTAB : K_TAB;
    case Qt::Key_Delete: return K_DEL;
    case Qt::Key_Backspace: return K_BACKSPACE;
    case Qt::Key_Return: case Qt::Key_Enter: return K_ENTER;
    case Qt::Key_Escape: return K_ESC;
    default: break;
  }
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return K_F1 + (k - Qt::Key_F1);
  if ((mods & Qt::ControlModifier) && k >= Qt::Key_A && k <= Qt::Key_Z) return k - Qt::Key_A + 1;
  // A printed character: the layout has already spent Shift on it ("+" is
  // Shift and "=" on one keyboard, a key of its own on another), so Shift
  // counts only with the keys that Shift leaves as they are, the keypad's,
  // and with the characters whose Shift the key table reads: "-" (Qt may
  // still give the main keys' minus as "-" with Shift held), and "_" and
  // "*", which one layout makes of Shift and another key ("_" of Shift and
  // "-" on a US keyboard, "*" of Shift and "+" on a German one) and another
  // types alone (both on a French keyboard).
  int code = -1;
  if (!text.isEmpty()) {
    const uint c = text.toUcs4().value(0);
    if (c >= 32 && c != 127) code = static_cast<int>(c);
  }
  if (code < 0 && k >= 32 && k < 127) code = k;  // a character key without text
  *shift = held &&
           ((mods & Qt::KeypadModifier) != 0 || code == '-' || code == '_' || code == '*');
  return code;
}

WindowDispatch::WindowDispatch(CWindow* w) : w_(w) {
  if (!w_) return;
  ++w_->impl_->depth;
  alive_ = w_->impl_->alive;
}

WindowDispatch::~WindowDispatch() {
  if (!w_ || alive_.expired()) return;
  if (--w_->impl_->depth == 0 && w_->impl_->closePending) delete w_;
}

// The client area: shows the image and routes the input.
class Surface : public QWidget {
 public:
  explicit Surface(CWindow* w) : win(w) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  CWindow* win;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!win) return;
    QPainter p(this);
    // A painter that the toolkit could not begin (no room for its engine or
    // its buffer) paints nothing: the window is not shown by it.
    if (!p.isActive() || win->impl_->image.isNull()) return;
    p.drawImage(e->rect(), win->impl_->image, e->rect());
    ++win->impl_->paints;
  }
  void resizeEvent(QResizeEvent*) override {
    if (win) win->Resized();
  }
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a key of the window
  // Set on itself once it is the frame's widget, so that it comes before the
  // frame's own filter. The surface has no layout: its children (the views'
  // scroll bars) are placed by the views, and its sizes never change with
  // them. A layout request from a child shown changes nothing in the frame,
  // which would still work out each of its borders again, eliding the title
  // each time.
  bool eventFilter(QObject* o, QEvent* e) override {
    return o == this && e->type() == QEvent::LayoutRequest;
  }
  // The pointer left the surface with no button held: a view that holds the
  // pointer sees it move to where it is now, outside.
  void leaveEvent(QEvent*) override {
    if (!win || !win->trapped_ || win->impl_->pressed) return;
    const QPointF p = mapFromGlobal(QCursor::pos());
    QMouseEvent e(QEvent::MouseMove, p, QCursor::pos(), Qt::NoButton, Qt::NoButton,
                  QGuiApplication::keyboardModifiers());
    Mouse(&e, 2);
  }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, 0); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, 1); }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, 2); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, 3); }
  void keyPressEvent(QKeyEvent* e) override {
    if (!win) return;
    bool shift = false;
    const int code = mapQtKey(e->key(), e->modifiers(), e->text(), &shift);
    if (code < 0) return;
    WindowDispatch guard(win);
    if (CView* v = win->keyView_) v->DoKey(code, shift, (e->modifiers() & Qt::ControlModifier) != 0);
  }
  // The wheel turns the scroll bar of the view under the pointer as a turn
  // over that bar itself would: vertically, or horizontally with Shift or a
  // sideways wheel. The bar reports it to its view as any move of its thumb.
  void wheelEvent(QWheelEvent* e) override {
    e->ignore();
    if (!win) return;
    const QPoint turn = e->angleDelta();
    const bool sideways = turn.y() == 0 && turn.x() != 0;
    const int delta = sideways ? turn.x() : turn.y();
    if (delta == 0) return;
    const bool vertical = !sideways && (e->modifiers() & Qt::ShiftModifier) == 0;
    const CPoint p(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
    WindowDispatch guard(win);
    CView* target = win->FindTarget(p);
    NScrollBar* bar = target ? target->GetWheelScrollBar(vertical) : nullptr;
    QScrollBar* q = bar ? bar->GetQScrollBar() : nullptr;
    if (q == nullptr || !bar->IsShown() || !q->isEnabled()) return;
    // Given to the bar as a plain turn of its own wheel: Shift, which Qt's
    // bars take for a page a notch, has chosen the bar already.
    QWheelEvent turned(q->mapFromGlobal(e->globalPosition()), e->globalPosition(), QPoint(),
                       QPoint(0, delta), e->buttons(), e->modifiers() & ~Qt::ShiftModifier,
                       e->phase(), e->inverted(), e->source());
    QCoreApplication::sendEvent(q, &turned);
    e->accept();
  }

 private:
  void Mouse(QMouseEvent* e, int what) {
    if (!win) return;
    CWindow::Impl& d = *win->impl_;
    int button;
    if (what == 2) button = heldIndex(e->buttons());
    else if ((button = buttonIndex(e->button())) < 0) return;
    const CPoint p(static_cast<float>(e->position().x()), static_cast<float>(e->position().y()));
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    const bool control = (e->modifiers() & Qt::ControlModifier) != 0;
    WindowDispatch guard(win);
    CView* target = win->trapped_;
    if (!target) target = d.pressView;
    if (!target) target = win->FindTarget(p);
    if (!target) return;
    if (what <= 1) {
      d.pressView = target;
      d.pressed |= e->button();
    }
    const CPoint local = p - target->GetFrame().TopLeft();
    switch (what) {
      case 0: target->MouseDown(local, button, shift, control); break;
      case 1: target->MouseDouble(local, button, shift, control); break;
      case 2: target->MouseMove(local, button, shift, control); break;
      default:
        d.pressed &= ~Qt::MouseButtons(e->button());
        if (!d.pressed) d.pressView = nullptr;
        target->MouseUp(local, button, shift, control);
        break;
    }
  }
};

// The MDI frame: closing asks the window.
class FrameWindow : public QMdiSubWindow {
 public:
  explicit FrameWindow(CWindow* w) : win(w) {}
  CWindow* win;

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the window destroys its widgets itself
    if (win) win->Close();
  }
};

CWindow::CWindow(CDocument* document, const CRect& frame, const std::string& title)
    : CView(nullptr, CRect()), document_(document), keyView_(this), impl_(std::make_unique<Impl>()) {
  device_ = std::make_unique<xvt::RasterDevice>(&impl_->image);
  device_->onInvalidate = [this](const xvt::Rct& r) {
    impl_->pending += QRect(r.left, r.top, r.width(), r.height());
    if (impl_->flushScheduled || !impl_->surface) return;
    impl_->flushScheduled = true;
    QTimer::singleShot(0, impl_->surface, [alive = std::weak_ptr<bool>(impl_->alive), this] {
      if (!alive.expired()) FlushInvalid();
    });
  };
  device_->onUpdateNow = [this] { FlushInvalid(); };
  device_->onDrawn = [this](const xvt::Rct& r) {
    if (!impl_->surface || r.empty()) return;
    const bool first = impl_->shown.isEmpty();
    impl_->shown |= QRect(r.left, r.top, r.width(), r.height());
    if (!first) return;
    QTimer::singleShot(0, impl_->surface, [alive = std::weak_ptr<bool>(impl_->alive), this] {
      if (alive.expired() || !impl_->surface) return;
      impl_->surface->update(impl_->shown);
      impl_->shown = QRect();
    });
  };

  auto* sub = new FrameWindow(this);
  auto* surface = new Surface(this);
  impl_->sub = sub;
  impl_->surface = surface;
  sub->setWidget(surface);
  surface->installEventFilter(surface);
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  if (QMenu* system = sub->systemMenu())  // keys go to DoKey, not to Qt shortcuts
    for (QAction* a : system->actions()) a->setShortcuts({});
  CApplication* app = GetApplication();
  if (app && app->GetDesktop()) app->GetDesktop()->addSubWindow(sub);
  if (document_) document_->WindowBuilt(this);
  const xvt::Rct r = frame.ToXvt();
  sub->setGeometry(r.left, r.top, r.width(), r.height());
  sub->show();
  if (sub->layout()) sub->layout()->activate();
  QCoreApplication::sendPostedEvents(sub, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(surface, QEvent::LayoutRequest);
  sub->setWindowTitle(QString::fromStdString(title));
  Resized();
  if (app) app->WindowBuilt(this);
  BringToFront();
}

CWindow::~CWindow() {
  *impl_->alive = false;
  impl_->alive.reset();
  while (!GetSubviews().empty()) delete GetSubviews().back();
  trapped_ = nullptr;
  impl_->pressView = nullptr;
  if (CApplication* app = GetApplication()) app->WindowGone(this);
  if (document_) document_->WindowGone(this);
  device_.reset();
  if (impl_->surface) impl_->surface->win = nullptr;
  if (impl_->sub) {
    static_cast<FrameWindow*>(impl_->sub.data())->win = nullptr;
    impl_->sub->hide();
    impl_->sub->deleteLater();
  }
}

void CWindow::Resized() {
  if (!impl_->surface) return;
  const QSize size = impl_->surface->size();
  if (size == impl_->image.size() && !impl_->image.isNull()) return;
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);  // 96 dpi
  image.setDotsPerMeterY(3780);
  image.fill(xvt::toQColor(background_));
  device_->reset(nullptr);
  if (!impl_->image.isNull()) {
    QPainter p(&image);
    p.drawImage(0, 0, impl_->image);
  }
  impl_->image = image;
  device_->reset(&impl_->image);
  WindowDispatch guard(this);
  Size(CRect(0, 0, static_cast<float>(size.width()), static_cast<float>(size.height())));
  device_->invalidate({0, 0, size.width(), size.height()});
}

void CWindow::SetTitle(const std::string& title) {
  if (impl_->sub) impl_->sub->setWindowTitle(QString::fromStdString(title));
}

std::string CWindow::GetTitle() const {
  return impl_->sub ? impl_->sub->windowTitle().toStdString() : std::string();
}

CRect CWindow::GetClientRect() const { return GetFrame(); }

CRect CWindow::GetDesktopFrame() const {
  if (!impl_->sub) return CRect();
  const QRect g = impl_->sub->geometry();
  return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

void CWindow::SetDesktopFrame(const CRect& frame) {
  if (!impl_->sub) return;
  const xvt::Rct r = frame.ToXvt();
  impl_->sub->setGeometry(r.left, r.top, r.width(), r.height());
  if (impl_->sub->layout()) impl_->sub->layout()->activate();
  Resized();
}

void CWindow::Restore() {
  if (impl_->sub) impl_->sub->showNormal();
}

void CWindow::BringToFront() {
  if (CApplication* app = GetApplication()) {
    if (app->GetDesktop() && impl_->sub) app->GetDesktop()->setActiveSubWindow(impl_->sub);
    app->WindowActivated(this);
  }
  if (impl_->surface) impl_->surface->setFocus();
}

void CWindow::SetMenuBar(CMenuBar* bar) {
  menuBar_ = bar;
  if (CApplication* app = GetApplication()) {
    if (bar) bar->onChanged = app->GetMenuBar()->onChanged;
    // Another bar, though it may lie where an old one lay: shown anew.
    app->GetMenuBar()->Changed();
    if (app->GetFrontWindow() == this) app->RefreshMenuBar();
  }
}

bool CWindow::Close() {
  if (impl_->closing) return true;
  if (document_ && !document_->CloseWindow(this)) return false;
  impl_->closing = true;
  if (impl_->depth > 0) {
    impl_->closePending = true;  // destroyed when the running handler returns
    return true;
  }
  delete this;
  return true;
}

void CWindow::Draw(const CRect& update) {
  xvt::Device* d = device_.get();
  const xvt::DrawTools saved = d->tools();
  xvt::DrawTools t;
  t.pen.color = background_;
  t.brush.color = background_;
  d->setTools(t);
  d->drawRect(update.ToXvt());
  d->setTools(saved);
  CView::Draw(update);
}

void CWindow::Size(const CRect& newFrame) {
  const CRect old = GetFrame();
  const float dw = newFrame.Width() - old.Width(), dh = newFrame.Height() - old.Height();
  if (dw != 0 || dh != 0)
    for (CView* v : std::vector<CView*>(GetSubviews())) {
      auto* s = dynamic_cast<CSubview*>(v);
      if (!s || s->GetGlue() != -1) continue;
      const CRect f = s->GetFrame();
      s->DoSize(CRect(f.Left(), f.Top(), f.Right() + dw, f.Bottom() + dh));
    }
  CView::Size(newFrame);
}

void CWindow::DoCommand(long command, CommandData data) {
  if (document_) document_->DoCommand(command, data);
  else if (CApplication* app = GetApplication()) app->DoCommand(command, data);
}

void CWindow::DoMenuCommand(long command, bool shift, bool control) {
  if (document_) document_->DoMenuCommand(command, shift, control);
  else if (CApplication* app = GetApplication()) app->DoMenuCommand(command, shift, control);
}

const QImage& CWindow::GetImage() const { return impl_->image; }
QWidget* CWindow::GetSurface() const { return impl_->surface; }
unsigned CWindow::Paints() const { return impl_->paints; }
QMdiSubWindow* CWindow::GetQMdiSubWindow() const { return impl_->sub; }

void CWindow::FlushInvalid() {
  impl_->flushScheduled = false;
  if (impl_->pending.isEmpty()) return;
  const QRegion region = impl_->pending;
  impl_->pending = QRegion();
  WindowDispatch guard(this);
  xvt::Device* d = device_.get();
  const bool had = d->hasClip();
  const xvt::Rct old = d->clip();
  for (const QRect& q : region) {
    const xvt::Rct r{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
    d->setClip(r);
    Draw(CRect::FromXvt(r));
  }
  if (had) d->setClip(old);
  else d->clearClip();
}

void CWindow::Forget(CView* view) {
  if (trapped_ == view) trapped_ = nullptr;
  if (keyView_ == view) keyView_ = this;
  if (impl_ && impl_->pressView == view) impl_->pressView = nullptr;
}
