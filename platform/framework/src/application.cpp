// The application, its task window and menu bar, and documents.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>

#include "framework/application.h"
#include "framework/window.h"
#include "xvt/xvt.h"

namespace {

// The style of the program's windows: the platform's own, except that the
// icons of a window's title bar and system menu and of the menu bar's
// extension button are made from the style's built-in pixmaps. The style's
// picture files for them would have every image-format plugin loaded (and
// probed) as the program starts.
class FrameStyle : public QProxyStyle {
 public:
  QIcon standardIcon(StandardPixmap prmPixmap, const QStyleOption* prmOption,
                     const QWidget* prmWidget) const override {
    switch (prmPixmap) {
      case SP_TitleBarMenuButton:
      case SP_TitleBarMinButton:
      case SP_TitleBarMaxButton:
      case SP_TitleBarCloseButton:
      case SP_TitleBarNormalButton:
      case SP_TitleBarShadeButton:
      case SP_TitleBarUnshadeButton:
      case SP_TitleBarContextHelpButton:
      case SP_ToolBarHorizontalExtensionButton:
      case SP_ToolBarVerticalExtensionButton:
        return QIcon(standardPixmap(prmPixmap, prmOption, prmWidget));
      default:
        return QProxyStyle::standardIcon(prmPixmap, prmOption, prmWidget);
    }
  }
};

CApplication* g_application = nullptr;

// "&" before the mnemonic in the part before a tab; literal "&" doubled.
QString mnemonicText(const std::string& title, char mnemonic) {
  QString text = QString::fromStdString(title);
  const qsizetype tab = text.indexOf(QLatin1Char('\t'));
  QString head = tab < 0 ? text : text.left(tab);
  const QString tail = tab < 0 ? QString() : text.mid(tab);
  head.replace(QLatin1String("&"), QLatin1String("&&"));
  if (mnemonic) {
    const QChar m = QChar::fromLatin1(mnemonic);
    for (qsizetype i = 0; i < head.size(); ++i)
      if (head[i].toLower() == m.toLower() && head[i] != QLatin1Char('&')) {
        head.insert(i, QLatin1Char('&'));
        break;
      }
  }
  return head + tail;
}

// Whether the mirror's actions stand for the menu's items one for one: the
// same separators, submenus and numbers in the same order.
bool SameItems(const QMenu* q, const CMenu* m) {
  const QList<QAction*> actions = q->actions();
  const auto& items = m->GetItems();
  if (actions.size() != static_cast<qsizetype>(items.size())) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    const CMenuItem* item = items[i].get();
    const QAction* a = actions[static_cast<qsizetype>(i)];
    if (item->IsSeparator() != a->isSeparator()) return false;
    if (item->IsSeparator()) continue;
    if ((item->GetSubmenu() != nullptr) != (a->menu() != nullptr)) return false;
    if (a->data().toLongLong() != item->GetId()) return false;
  }
  return true;
}

// Takes every action out of the mirror. They are deleted once the current
// event is handled: a triggered action of it may still be running.
void ClearMirror(QMenu* q) {
  for (QAction* a : q->actions()) {
    q->removeAction(a);
    if (QMenu* sub = a->menu(); sub != nullptr && sub->parent() == q) sub->deleteLater();
    else if (a->parent() == q) a->deleteLater();
  }
}
}  // namespace

CApplication* GetApplication() { return g_application; }

class TaskWindow : public QMainWindow {
 public:
  explicit TaskWindow(CApplication* a) : app(a) {}
  CApplication* app;

 protected:
  void closeEvent(QCloseEvent* e) override {
    if (app && !app->RequestQuit()) e->ignore();
    else e->accept();
  }
};

class CApplication::Impl {
 public:
  std::unique_ptr<QApplication> ownedApp;
  QPointer<TaskWindow> task;
  QMdiArea* desktop = nullptr;
  // The mirror of each menu of the bar, by menu number: made the first time
  // the menu is in the bar and then kept. Its items are made the first time
  // it opens (keys go to the views, never to the menus' actions, so nothing
  // needs them before), then updated in place.
  std::map<long, QPointer<QMenu>> mirrors;
  std::set<long> filled;  // the menus whose items are made
  const CMenuBar* mirroredBar = nullptr;  // the bar the mirror shows
  bool mirrorStale = true;                // the model changed since
  bool refreshScheduled = false;
  // Between SetUpMenus and the end of StartUp: the bar is mirrored once at
  // the end, not after every change on the way.
  bool startingUp = false;
  bool graveScheduled = false;
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
};

CApplication::CApplication() : impl_(std::make_unique<Impl>()) {
  g_application = this;
  menuBar_.onChanged = [this] { ScheduleMirror(); };
  menuBar_.onRefresh = [this] { RefreshMenuBar(); };
}

CApplication::~CApplication() {
  if (impl_->task) FinishFramework();
  if (g_application == this) g_application = nullptr;
}

void CApplication::StartFramework(int& argc, char** argv, const std::string& title) {
  if (!QCoreApplication::instance()) impl_->ownedApp = std::make_unique<QApplication>(argc, argv);
  if (dynamic_cast<FrameStyle*>(QApplication::style()) == nullptr)
    QApplication::setStyle(new FrameStyle);
  auto* task = new TaskWindow(this);
  impl_->task = task;
  impl_->desktop = new QMdiArea(task);
  task->setCentralWidget(impl_->desktop);
  task->setWindowTitle(QString::fromStdString(title));
  task->resize(1024, 768);
  QObject::connect(impl_->desktop, &QMdiArea::subWindowActivated, task, [this](QMdiSubWindow* sub) {
    if (!sub) return;  // the desktop lost focus: the front window stays
    for (CWindow* w : zorder_)
      if (w->GetQMdiSubWindow() == sub) WindowActivated(w);
  });
  task->show();
  if (documents_.empty()) new CDocument(this, 0);  // the framework's own document
  impl_->startingUp = true;
  SetUpMenus(&menuBar_);
  StartUp();
  impl_->startingUp = false;
  MirrorMenuBar();
}

int CApplication::Run() {
  if (!QCoreApplication::instance()) return 1;
  return QCoreApplication::exec();
}

int CApplication::Go(int& argc, char** argv, const std::string& title) {
  StartFramework(argc, argv, title);
  const int rc = Run();
  FinishFramework();
  return rc;
}

void CApplication::FinishFramework() {
  if (!impl_->task) return;
  ShutDown();
  while (!documents_.empty()) delete documents_.back();  // each leaves the list
  FlushGraveyard();
  xvt::timerDestroyAll();
  for (auto& [number, m] : impl_->mirrors) delete m.data();
  impl_->mirrors.clear();
  impl_->filled.clear();
  impl_->mirroredBar = nullptr;
  impl_->mirrorStale = true;
  delete impl_->task.data();
  impl_->desktop = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  impl_->ownedApp.reset();
}

void CApplication::DoMenuCommand(long, bool, bool) {}
void CApplication::DoCommand(long, CommandData) {}

bool CApplication::CloseAll() {
  std::vector<CDocument*> docs(documents_.begin() + (documents_.empty() ? 0 : 1), documents_.end());
  for (auto it = docs.rbegin(); it != docs.rend(); ++it)
    if (std::find(documents_.begin(), documents_.end(), *it) != documents_.end() && !(*it)->DoClose())
      return false;
  return true;
}

bool CApplication::RequestQuit() {
  if (!CloseAll()) return false;
  Quit();
  return true;
}

void CApplication::Quit() {
  if (QCoreApplication::instance()) QCoreApplication::quit();
}

void CApplication::DiscardDocument(CDocument* document) {
  if (!document) return;
  RemoveDocument(document);
  if (std::find(graveyard_.begin(), graveyard_.end(), document) != graveyard_.end()) return;
  graveyard_.push_back(document);
  if (!impl_->graveScheduled && impl_->task) {
    impl_->graveScheduled = true;
    QTimer::singleShot(0, impl_->task, [this] { FlushGraveyard(); });
  }
}

void CApplication::FlushGraveyard() {
  impl_->graveScheduled = false;
  while (!graveyard_.empty()) {
    CDocument* d = graveyard_.back();
    graveyard_.pop_back();
    delete d;
  }
}

void CApplication::AddDocument(CDocument* d) { documents_.push_back(d); }

void CApplication::RemoveDocument(CDocument* d) {
  documents_.erase(std::remove(documents_.begin(), documents_.end(), d), documents_.end());
}

QMainWindow* CApplication::GetTaskWindow() const { return impl_->task; }
QMdiArea* CApplication::GetDesktop() const { return impl_->task ? impl_->desktop : nullptr; }
QMenuBar* CApplication::GetQMenuBar() const { return impl_->task ? impl_->task->menuBar() : nullptr; }

void CApplication::SetTitle(const std::string& title) {
  if (impl_->task) impl_->task->setWindowTitle(QString::fromStdString(title));
}

std::string CApplication::GetTitle() const {
  return impl_->task ? impl_->task->windowTitle().toStdString() : std::string();
}

CRect CApplication::GetDesktopRect() const {
  if (!GetDesktop()) return CRect();
  const QRect r = impl_->desktop->viewport()->rect();
  return CRect(0, 0, r.width(), r.height());
}

void CApplication::SetFrontWindow(CWindow* window) {
  if (window) window->BringToFront();
}

void CApplication::WindowBuilt(CWindow* w) { zorder_.insert(zorder_.begin(), w); }

void CApplication::WindowActivated(CWindow* w) {
  if (w == front_) return;
  front_ = w;
  if (w) {
    zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), w), zorder_.end());
    zorder_.push_back(w);
    if (CDocument* d = w->GetOwnerDocument()) d->Activate();
  }
  UpdateMenus();
  RefreshMenuBar();
}

void CApplication::WindowGone(CWindow* w) {
  zorder_.erase(std::remove(zorder_.begin(), zorder_.end(), w), zorder_.end());
  if (front_ != w) return;
  front_ = nullptr;
  CWindow* next = zorder_.empty() ? nullptr : zorder_.back();
  if (next) next->BringToFront();
  else {
    UpdateMenus();
    RefreshMenuBar();
  }
}

void CApplication::DispatchMenuCommand(long command, bool shift, bool control) {
  if (front_) front_->DoMenuCommand(command, shift, control);
  else DoMenuCommand(command, shift, control);
  menuBar_.Changed();  // Qt may have toggled a check mark: show the model again
}

void CApplication::RefreshMenuBar() {
  if (impl_->startingUp) {
    // Nobody can use the bar before the loop runs: it is mirrored once when
    // start-up ends, or first thing in the loop of a box shown meanwhile.
    ScheduleMirror();
    return;
  }
  MirrorMenuBar();
}

void CApplication::ScheduleMirror() {
  impl_->mirrorStale = true;
  if (impl_->refreshScheduled || !impl_->task) return;
  impl_->refreshScheduled = true;
  QTimer::singleShot(0, impl_->task, [this] { MirrorMenuBar(); });
}

void CApplication::MirrorMenuBar() {
  impl_->refreshScheduled = false;
  QMenuBar* qbar = GetQMenuBar();
  if (!qbar) return;
  CMenuBar* bar = front_ && front_->GetMenuBar() ? front_->GetMenuBar() : &menuBar_;
  if (bar == impl_->mirroredBar && !impl_->mirrorStale) return;
  impl_->mirroredBar = bar;
  impl_->mirrorStale = false;

  // A new action for each item of the menu.
  std::function<void(QMenu*, const CMenu*)> fill = [&](QMenu* q, const CMenu* m) {
    for (const auto& item : m->GetItems()) {
      if (item->IsSeparator()) {
        q->addSeparator();
      } else if (CMenu* sub = item->GetSubmenu()) {
        QMenu* qs = q->addMenu(mnemonicText(sub->GetTitle(), sub->GetMnemonic()));
        qs->setEnabled(sub->IsEnabled() && item->IsEnabled());
        qs->menuAction()->setData(QVariant::fromValue<qlonglong>(sub->GetNumber()));
        fill(qs, sub);
      } else {
        QAction* a = q->addAction(mnemonicText(item->GetTitle(), item->GetMnemonic()));
        const long id = item->GetId();
        a->setData(QVariant::fromValue<qlonglong>(id));
        a->setEnabled(item->IsEnabled());
        a->setCheckable(item->IsCheckable() || item->IsChecked());
        a->setChecked(item->IsChecked());
        QObject::connect(a, &QAction::triggered, a, [this, id] {
          const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
          DispatchMenuCommand(id, (mods & Qt::ShiftModifier) != 0, (mods & Qt::ControlModifier) != 0);
        });
      }
    }
  };
  // The menu's texts and states into its mirror: in place while the items
  // are the same ones, refilled when the menu gained or lost items.
  std::function<void(QMenu*, const CMenu*)> sync = [&](QMenu* q, const CMenu* m) {
    if (!SameItems(q, m)) {
      ClearMirror(q);
      fill(q, m);
      return;
    }
    const QList<QAction*> actions = q->actions();
    const auto& items = m->GetItems();
    for (size_t i = 0; i < items.size(); ++i) {
      const CMenuItem* item = items[i].get();
      QAction* a = actions[static_cast<qsizetype>(i)];
      if (item->IsSeparator()) continue;
      if (CMenu* sub = item->GetSubmenu()) {
        a->setText(mnemonicText(sub->GetTitle(), sub->GetMnemonic()));
        a->menu()->setEnabled(sub->IsEnabled() && item->IsEnabled());
        sync(a->menu(), sub);
      } else {
        a->setText(mnemonicText(item->GetTitle(), item->GetMnemonic()));
        a->setEnabled(item->IsEnabled());
        a->setCheckable(item->IsCheckable() || item->IsChecked());
        a->setChecked(item->IsChecked());
      }
    }
  };

  QList<QAction*> shown;
  for (const CMenu* m : bar->GetMenus()) {
    QPointer<QMenu>& q = impl_->mirrors[m->GetNumber()];
    const long number = m->GetNumber();
    if (!q) {
      impl_->filled.erase(number);
      q = new QMenu(qbar);
      q->menuAction()->setData(QVariant::fromValue<qlonglong>(number));
      // Its items, as the model holds them, just before it first opens.
      QObject::connect(q, &QMenu::aboutToShow, q, [this, number] {
        if (!impl_->filled.insert(number).second) return;
        impl_->mirrorStale = true;
        MirrorMenuBar();
      });
    }
    q->setTitle(mnemonicText(m->GetTitle(), m->GetMnemonic()));
    q->setEnabled(m->IsEnabled());
    if (impl_->filled.count(number) != 0) sync(q, m);
    shown.push_back(q->menuAction());
  }
  // The bar's order changes only when menus come or go.
  if (qbar->actions() != shown) {
    for (QAction* a : qbar->actions()) qbar->removeAction(a);
    qbar->addActions(shown);
  }
}

// ---------------------------------------------------------------- document

CDocument::CDocument(CApplication* application, int number)
    : application_(application), number_(number) {
  if (application_) application_->AddDocument(this);
}

CDocument::~CDocument() {
  destroying_ = true;
  while (!windows_.empty()) delete windows_.back();  // each leaves the list
  if (application_) application_->RemoveDocument(this);
}

bool CDocument::DoPageSetup() { return xvt::pageSetupDialog(&printRecord_); }

void CDocument::DoMenuCommand(long command, bool shift, bool control) {
  if (!application_) return;
  ++application_->inDocumentCommand_;
  application_->DoMenuCommand(command, shift, control);
  --application_->inDocumentCommand_;
}

void CDocument::DoCommand(long command, CommandData data) {
  if (application_) application_->DoCommand(command, data);
}

bool CDocument::DoClose() {
  for (CWindow* w : std::vector<CWindow*>(windows_.rbegin(), windows_.rend()))
    if (std::find(windows_.begin(), windows_.end(), w) != windows_.end() && !w->Close()) return false;
  if (windows_.empty() && application_) application_->DiscardDocument(this);
  return true;
}

bool CDocument::CloseWindow(CWindow*) { return true; }

void CDocument::WindowBuilt(CWindow* w) { windows_.push_back(w); }

void CDocument::WindowGone(CWindow* w) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
  if (windows_.empty() && !destroying_ && application_) application_->DiscardDocument(this);
}
