// Test support: offscreen application, user events, pixels.
#include "xvttest/xvttest.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleFactory>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "framework/application.h"
#include "framework/window.h"
#include "xvt/xvt.h"

namespace xvttest {

namespace {
// QApplication keeps references to argc and argv for its whole life, so they live here as globals
// rather than as locals of ensureApplication.
int g_argc = 1;
char g_arg0[] = "skedra-test";
char* g_argv[] = {g_arg0, nullptr};

// Holds the application only when ensureApplication created it; it stays empty when another
// QApplication already existed.
std::unique_ptr<QApplication> g_app;

// Ends the application when the tests are over, before the static
// destructors of Qt run.
class AppEnder : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest&) override {
    if (!g_app) return;
    // Objects queued with deleteLater are destroyed first, while the application that owns their
    // event machinery still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    g_app.reset();
  }
};

QPointF at(int x, int y) { return QPointF(x, y); }

// Both positions come from the surface's own coordinates. sendEvent delivers at once, so the
// handlers have run by the time a helper returns.
void sendMouse(CWindow* w, QEvent::Type type, int x, int y, Qt::MouseButton b, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods) {
  QWidget* s = w->GetSurface();
  QMouseEvent e(type, at(x, y), s->mapToGlobal(at(x, y)), b, held, mods);
  QApplication::sendEvent(s, &e);
}
}  // namespace

void ensureApplication() {
  // An existing application is kept as is; style, font and scroll-bar extent are then not set
  // here.
  if (QCoreApplication::instance()) return;
  // Overwrite flag 0 keeps a platform already chosen in the environment, while the DPI is forced.
  // Both must be set before the QApplication is constructed, which reads them.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_FONT_DPI", "96", 1);
  g_app = std::make_unique<QApplication>(g_argc, g_argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new AppEnder);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  xvt::setScrollBarExtent(kScrollBarExtent);
}

void processEvents() {
  // Three rounds let events posted while handling earlier ones run as well. Deferred deletions are
  // sent explicitly so deleteLater objects go even with no event loop running.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void press(CWindow* w, int x, int y, Qt::MouseButton b, Qt::KeyboardModifiers mods) {
  // A press names b both as the button that changed and as the one now held; a release holds none.
  sendMouse(w, QEvent::MouseButtonPress, x, y, b, b, mods);
}

void move(CWindow* w, int x, int y, Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
  sendMouse(w, QEvent::MouseMove, x, y, Qt::NoButton, held, mods);
}

void release(CWindow* w, int x, int y, Qt::MouseButton b, Qt::KeyboardModifiers mods) {
  sendMouse(w, QEvent::MouseButtonRelease, x, y, b, Qt::NoButton, mods);
}

void doubleClick(CWindow* w, int x, int y, Qt::MouseButton b, Qt::KeyboardModifiers mods) {
  press(w, x, y, b, mods);
  release(w, x, y, b, mods);
  // Qt's own order for a double click is press, release, double-click, release, so handlers see
  // what a real user produces.
  sendMouse(w, QEvent::MouseButtonDblClick, x, y, b, b, mods);
  release(w, x, y, b, mods);
}

void key(CWindow* w, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
  QWidget* s = w->GetSurface();
  QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
  QApplication::sendEvent(s, &down);
  QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
  QApplication::sendEvent(s, &up);
}

void wheel(CWindow* w, int x, int y, QPoint angleDelta, Qt::KeyboardModifiers mods) {
  QWidget* s = w->GetSurface();
  // childAt finds the deepest child widget at the point; the position is then mapped into that
  // widget's coordinates.
  QWidget* target = s->childAt(x, y);
  if (target == nullptr) target = s;
  const QPointF local = target->mapFrom(s, QPointF(x, y));
  const QPointF global = s->mapToGlobal(QPointF(x, y));
  // Sent with no pixel delta and not inverted, so only angleDelta carries the turn.
  QWheelEvent e(local, global, QPoint(), angleDelta, Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &e);
}

namespace {
// A submenu's action matches by its own data before its items are searched. Plain actions must
// have valid data; otherwise an action without data would match id 0, since an invalid QVariant
// converts to 0.
QAction* findIn(const QList<QAction*>& actions, long id) {
  for (QAction* a : actions) {
    if (a->menu()) {
      if (a->data().toLongLong() == id && !a->isSeparator()) return a;
      if (QAction* f = findIn(a->menu()->actions(), id)) return f;
    } else if (!a->isSeparator() && a->data().isValid() && a->data().toLongLong() == id) {
      return a;
    }
  }
  return nullptr;
}
}  // namespace

QAction* findAction(CApplication* app, long id) {
  QMenuBar* bar = app->GetQMenuBar();
  if (!bar) return nullptr;
  for (QAction* a : bar->actions())
    if (QMenu* menu = a->menu()) emit menu->aboutToShow();
  return findIn(bar->actions(), id);
}

bool chooseMenu(CApplication* app, long id) {
  QAction* a = findAction(app, id);
  // A submenu's action is refused because triggering it chooses no item.
  if (!a || a->menu() || !a->isEnabled()) return false;
  a->trigger();
  return true;
}

std::vector<std::string> barTitles(CApplication* app) {
  std::vector<std::string> titles;
  if (QMenuBar* bar = app->GetQMenuBar())
    for (QAction* a : bar->actions())
      if (a->menu()) titles.push_back(a->text().toStdString());
  return titles;
}

void scrollAction(NScrollBar* bar, QAbstractSlider::SliderAction action) {
  bar->GetQScrollBar()->triggerAction(action);
}

void dragThumb(NScrollBar* bar, int to, bool releaseAfter) {
  QScrollBar* q = bar->GetQScrollBar();
  // Holding the slider down makes the position change a drag. With releaseAfter false it stays
  // down, for tests of a drag in progress.
  q->setSliderDown(true);
  q->setSliderPosition(to);
  if (releaseAfter) q->setSliderDown(false);
}

void clickScrollBar(NScrollBar* bar, int x, int y) {
  QScrollBar* q = bar->GetQScrollBar();
  QMouseEvent down(QEvent::MouseButtonPress, at(x, y), q->mapToGlobal(at(x, y)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(q, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, at(x, y), q->mapToGlobal(at(x, y)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(q, &up);
}

// Drops the alpha byte: for example, 0xFF336699 gives 0x336699.
uint32_t pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
uint32_t pixel(const CWindow* w, int x, int y) { return pixel(w->GetImage(), x, y); }

}  // namespace xvttest
