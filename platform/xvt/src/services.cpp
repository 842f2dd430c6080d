// Beep, busy cursor, system metrics and timers.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStyle>
#include <QTimer>
#include <map>

#include "xvt/xvt.h"

namespace xvt {

namespace {
BeepHook g_beepHook;
int g_busyDepth = 0;
int g_scrollExtent = 0;
long g_lastTimer = 0;
std::map<long, QTimer*> g_timers;

bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

void busyOn() {
  if (g_busyDepth++ == 0 && haveGui()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
void busyOff() {
  if (g_busyDepth == 0) return;
  if (--g_busyDepth == 0 && haveGui()) QGuiApplication::restoreOverrideCursor();
}
}  // namespace

BeepHook setBeepHook(BeepHook hook) {
  BeepHook old = std::move(g_beepHook);
  g_beepHook = std::move(hook);
  return old;
}

void beep() {
  if (g_beepHook) {
    g_beepHook();
    return;
  }
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

BusyCursor::BusyCursor() { busyOn(); }
BusyCursor::~BusyCursor() { busyOff(); }
int busyCursorDepth() { return g_busyDepth; }

void showBusyCursorUntilIdle() {
  if (!QCoreApplication::instance()) return;
  busyOn();
  QTimer::singleShot(0, QCoreApplication::instance(), [] { busyOff(); });
}

int scrollBarWidth() {
  if (g_scrollExtent > 0) return g_scrollExtent;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return 17;
}
int scrollBarHeight() { return scrollBarWidth(); }
void setScrollBarExtent(int pixels) { g_scrollExtent = pixels > 0 ? pixels : 0; }

Palette* paletteCreate(int type) {
  if (type != 1 && type != 4) return nullptr;
  return new Palette{type};
}

void paletteDestroy(Palette* palette) { delete palette; }

long timerCreate(int milliseconds, std::function<void(long)> callback) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || milliseconds < 0 || !callback) return 0;
  const long id = ++g_lastTimer;
  auto* t = new QTimer(app);  // deleted with the application at the latest
  t->setInterval(milliseconds);
  QObject::connect(t, &QTimer::timeout, t, [id, cb = std::move(callback)] {
    if (g_timers.count(id)) cb(id);
  });
  g_timers[id] = t;
  t->start();
  return id;
}

void timerDestroy(long id) {
  auto it = g_timers.find(id);
  if (it == g_timers.end()) return;
  it->second->stop();
  it->second->deleteLater();  // may be inside its own timeout
  g_timers.erase(it);
}

void timerDestroyAll() {
  for (auto& [id, t] : g_timers) {
    t->stop();
    t->deleteLater();
  }
  g_timers.clear();
}

}  // namespace xvt
