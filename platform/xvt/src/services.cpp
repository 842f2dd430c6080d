// Beep, busy cursor, system metrics and timers.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <map>
#include <memory>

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

// Qt's translations: the language asked for, and the translator installed
// for it in which application.
std::string g_language;
std::string g_installedLanguage;
std::unique_ptr<QTranslator> g_translator;
QCoreApplication* g_translatedApp = nullptr;

// Installs Qt's translations of the language asked for in the application,
// when there is one and they are not in force yet. Also run by Qt whenever
// an application is made.
void installQtTexts() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (app == g_translatedApp && g_installedLanguage == g_language) return;
  if (g_translator) {
    if (app == g_translatedApp) QCoreApplication::removeTranslator(g_translator.get());
    g_translator.reset();
  }
  g_translatedApp = app;
  g_installedLanguage = g_language;
  const QString name = QString::fromStdString(g_language.substr(0, g_language.find_first_of(".@")));
  if (name.isEmpty() || name.startsWith(QLatin1String("en")) || name == QLatin1String("C")) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return;
  QCoreApplication::installTranslator(translator.get());
  g_translator = std::move(translator);
}
}  // namespace

void setInterfaceLanguage(const std::string& locale) {
  static bool registered = false;
  g_language = locale;
  // Qt's dates and the names of months and days (print and file dialogs)
  // follow the interface language.
  const QString name = QString::fromStdString(locale.substr(0, locale.find_first_of(".@")));
  QLocale::setDefault(name.isEmpty() || name == QLatin1String("C")
                          ? QLocale(QLocale::English, QLocale::UnitedStates)
                          : QLocale(name));
  if (!registered) {
    registered = true;
    qAddPreRoutine(installQtTexts);  // for every application made from now on
  }
  installQtTexts();
}

std::string interfaceTranslation() {
  return g_translator && g_translatedApp == QCoreApplication::instance() ? g_installedLanguage
                                                                         : std::string();
}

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
