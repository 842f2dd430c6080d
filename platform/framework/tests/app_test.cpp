#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "fixture.h"

namespace {

std::vector<long>* g_route = nullptr;

class RoutingApp : public CApplication {
 public:
  void SetUpMenus(CMenuBar* bar) override {
    file = std::make_unique<CMenu>(9000, "File", 'F');
    file->AppendItem(9002, "Open...", 'O');
    file->AppendItem(9003, "Close", 'C', false);
    file->AppendSeparator();
    file->AppendItem(9011, "Exit", 'x');
    edit = std::make_unique<CMenu>(10000, "Edit", 'E');
    edit->AppendItem(10200, "Undo       \tCtrl+Z", 'U');
    CMenu* snap = edit->AppendSubmenu(10800, "Snap", 'S');
    snap->AppendItem(10801, "Grid", 'G', true, true);
    help = std::make_unique<CMenu>(18000, "Help & Info", 'H');
    help->AppendItem(18030, "About...", 'A');
    bar->AppendMenu(file.get());
    bar->AppendMenu(help.get());
  }
  // The chart menus are in the bar exactly while a chart window is in front.
  void UpdateMenus() override {
    ++updates;
    CMenuBar* bar = GetMenuBar();
    if (GetFrontWindow() && !bar->FindMenu(10000)) bar->InsertMenu(edit.get(), 18000);
    if (!GetFrontWindow()) bar->RemoveMenu(10000);
    file->Enable(9003, GetFrontWindow() != nullptr);
    bar->Refresh();
  }
  void DoMenuCommand(long command, bool, bool) override {
    if (g_route) g_route->push_back(command);
    fromDocument.push_back(InDocumentCommand());
      if (command == 9011) RequestQuit();
  }
  std::unique_ptr<CMenu> file, edit, help;
  int updates = 0;
  std::vector<bool> fromDocument;
};

class RoutingDoc : public CDocument {
 public:
  using CDocument::CDocument;
  void DoMenuCommand(long command, bool shift, bool control) override {
    if (g_route) g_route->push_back(-command);  // negative: seen by the document
    if (command == 10801) {
      CMenuItem* grid = GetApplication()->GetMenuBar()->FindItem(10801);
      grid->GetSubmenu();
    }
    if (command == 9003) DoClose();
    else CDocument::DoMenuCommand(command, shift, control);
  }
  bool CloseWindow(CWindow*) override {
    ++asked;
    return allowClose;
  }
  void Activate() override { ++activations; }
  bool allowClose = true;
  int asked = 0, activations = 0;
};

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    xvttest::ensureApplication();
    g_route = &route;
    app = std::make_unique<RoutingApp>();
    int argc = 1;
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    app->StartFramework(argc, argv, "task");
  }
  void TearDown() override {
    app->FinishFramework();
    app.reset();
    xvttest::processEvents();
    g_route = nullptr;
  }
  RoutingDoc* openChart(const char* title) {
    auto* d = new RoutingDoc(app.get(), app->NextDocumentNumber());
    new CWindow(d, CRect(0, 0, 300, 200), title);
    xvttest::processEvents();
    return d;
  }
  std::vector<long> route;
  std::unique_ptr<RoutingApp> app;
};

TEST_F(Shell, MenuModelIsMirroredWithMnemonicsAndNoShortcuts) {
  EXPECT_EQ((std::vector<std::string>{"&File", "&Help && Info"}), xvttest::barTitles(app.get()));
  QAction* open = xvttest::findAction(app.get(), 9002);
  ASSERT_NE(nullptr, open);
  EXPECT_EQ("&Open...", open->text().toStdString());
  EXPECT_TRUE(open->shortcut().isEmpty());
  EXPECT_EQ("E&xit", xvttest::findAction(app.get(), 9011)->text().toStdString());
  ASSERT_NE(nullptr, xvttest::findAction(app.get(), 9003));
  EXPECT_FALSE(xvttest::findAction(app.get(), 9003)->isEnabled());
  EXPECT_FALSE(xvttest::chooseMenu(app.get(), 9003));  // disabled: cannot be chosen
  EXPECT_EQ(nullptr, xvttest::findAction(app.get(), 10200));  // Edit not in the bar yet
  // Every action of the bar: no key sequence registered.
  for (QAction* a : app->GetQMenuBar()->findChildren<QAction*>()) EXPECT_TRUE(a->shortcut().isEmpty());
}

// The bar's Qt menus and actions are made once: a change of state or text
// reaches the same objects; only a menu whose items came or went is filled
// anew, and a menu that leaves the bar comes back as the same menu.
TEST_F(Shell, MenuMirrorIsUpdatedInPlace) {
  QMenuBar* qbar = app->GetQMenuBar();
  const QPointer<QMenu> fileMenu = qbar->actions().at(0)->menu();
  const QPointer<QAction> close = xvttest::findAction(app.get(), 9003);
  const QPointer<QAction> exit = xvttest::findAction(app.get(), 9011);
  ASSERT_TRUE(fileMenu && close && exit);

  app->file->Enable(9003, true);
  app->file->SetItemTitle(9011, "Quit");
  app->file->SetItemMnemonic(9011, 'Q');
  app->file->SetTitle("Files");
  app->GetMenuBar()->Refresh();
  EXPECT_EQ(close.data(), xvttest::findAction(app.get(), 9003));
  EXPECT_TRUE(close->isEnabled());
  EXPECT_EQ(exit.data(), xvttest::findAction(app.get(), 9011));
  EXPECT_EQ("&Quit", exit->text().toStdString());
  EXPECT_EQ(fileMenu.data(), qbar->actions().at(0)->menu());
  EXPECT_EQ("&Files", fileMenu->title().toStdString());

  // A chart window brings the Edit menu; a check mark in a submenu
  // follows the model on the same action.
  RoutingDoc* doc = openChart("one");
  const QPointer<QMenu> editMenu = qbar->actions().at(1)->menu();
  const QPointer<QAction> grid = xvttest::findAction(app.get(), 10801);
  ASSERT_TRUE(editMenu && grid);
  EXPECT_FALSE(grid->isChecked());
  app->edit->Check(10801, true);
  app->GetMenuBar()->Refresh();
  EXPECT_TRUE(grid->isChecked());
  EXPECT_EQ(grid.data(), xvttest::findAction(app.get(), 10801));

  // Items added: the menu is filled anew, in its place in the bar.
  app->file->AppendItem(9012, "Recent", 'R');
  app->GetMenuBar()->Refresh();
  ASSERT_NE(nullptr, xvttest::findAction(app.get(), 9012));
  EXPECT_EQ(fileMenu.data(), qbar->actions().at(0)->menu());
  EXPECT_EQ(5, fileMenu->actions().size());

  // The Edit menu leaves with the last window and comes back as itself.
  EXPECT_TRUE(doc->DoClose());
  xvttest::processEvents();
  EXPECT_EQ((std::vector<std::string>{"&Files", "&Help && Info"}), xvttest::barTitles(app.get()));
  openChart("two");
  EXPECT_EQ((std::vector<std::string>{"&Files", "&Edit", "&Help && Info"}),
            xvttest::barTitles(app.get()));
  EXPECT_EQ(editMenu.data(), qbar->actions().at(1)->menu());
  EXPECT_EQ(fileMenu.data(), qbar->actions().at(0)->menu());
}

TEST_F(Shell, WithoutAWindowCommandsGoToTheApplication) {
  EXPECT_TRUE(xvttest::chooseMenu(app.get(), 9002));
  EXPECT_EQ((std::vector<long>{9002}), route);
  EXPECT_EQ((std::vector<bool>{false}), app->fromDocument);
}

TEST_F(Shell, BarFollowsTheActiveWindow) {
  RoutingDoc* d1 = openChart("one");
  EXPECT_EQ(d1->GetWindows()[0], app->GetFrontWindow());
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&Help && Info"}), xvttest::barTitles(app.get()));
  EXPECT_TRUE(xvttest::findAction(app.get(), 9003)->isEnabled());
  QAction* undo = xvttest::findAction(app.get(), 10200);
  ASSERT_NE(nullptr, undo);
  EXPECT_EQ("&Undo       \tCtrl+Z", undo->text().toStdString());
  EXPECT_TRUE(undo->shortcut().isEmpty());
  for (QAction* a : app->GetTaskWindow()->findChildren<QAction*>())  // window menus too
    EXPECT_TRUE(a->shortcuts().isEmpty()) << a->text().toStdString();

  // A window with its own bar shows that bar while it is in front.
  RoutingDoc* d2 = openChart("two");
  CWindow* w2 = d2->GetWindows()[0];
  CMenuBar own;
  CMenu views(12000, "Views", 'V');
  views.AppendItem(12001, "Default", 'D');
  own.AppendMenu(&views);
  w2->SetMenuBar(&own);
  EXPECT_EQ(w2, app->GetFrontWindow());
  EXPECT_EQ((std::vector<std::string>{"&Views"}), xvttest::barTitles(app.get()));
  CWindow* w1 = d1->GetWindows()[0];
  app->GetDesktop()->setActiveSubWindow(w1->GetQMdiSubWindow());  // the user picks window one
  EXPECT_EQ(w1, app->GetFrontWindow());
  EXPECT_GE(d1->activations, 2);
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&Help && Info"}), xvttest::barTitles(app.get()));
  w2->BringToFront();
  EXPECT_EQ((std::vector<std::string>{"&Views"}), xvttest::barTitles(app.get()));
  w2->SetMenuBar(nullptr);
  EXPECT_EQ(3u, xvttest::barTitles(app.get()).size());

  // The last window closed: the chart menus leave the bar.
  EXPECT_TRUE(app->CloseAll());
  xvttest::processEvents();
  EXPECT_EQ(nullptr, app->GetFrontWindow());
  EXPECT_EQ((std::vector<std::string>{"&File", "&Help && Info"}), xvttest::barTitles(app.get()));
  EXPECT_EQ(1u, app->GetDocuments().size());
}

TEST_F(Shell, CommandsOfAChartWindowTravelThroughItsDocument) {
  openChart("one");
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 10200));
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 18030));
  // The document sees both first and passes them on to the application,
  // which can tell that they come from a document (no circulation).
  EXPECT_EQ((std::vector<long>{-10200, 10200, -18030, 18030}), route);
  EXPECT_EQ((std::vector<bool>{true, true}), app->fromDocument);

}

TEST_F(Shell, CheckMarksShowTheModelNotQtsToggle) {
  openChart("one");
  QAction* grid = xvttest::findAction(app.get(), 10801);
  ASSERT_NE(nullptr, grid);
  EXPECT_FALSE(grid->isChecked());
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 10801));  // the handler leaves the model as it is
  xvttest::processEvents();
  grid = xvttest::findAction(app.get(), 10801);
  EXPECT_FALSE(grid->isChecked());
  app->edit->Check(10801, true);
  xvttest::processEvents();  // follows without an explicit refresh
  EXPECT_TRUE(xvttest::findAction(app.get(), 10801)->isChecked());
}

TEST_F(Shell, ClosingAsksTheDocumentAndMayBeRefused) {
  RoutingDoc* d = openChart("one");
  d->allowClose = false;
  EXPECT_FALSE(d->GetWindows()[0]->Close());
  EXPECT_FALSE(app->CloseAll());
  d->GetWindows()[0]->GetQMdiSubWindow()->close();  // the frame's close button
  EXPECT_EQ(3, d->asked);
  EXPECT_EQ(1u, d->GetWindows().size());
  EXPECT_EQ(2u, app->GetDocuments().size());
  d->allowClose = true;
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), 9003));  // Close through the menu
  xvttest::processEvents();
  EXPECT_EQ(1u, app->GetDocuments().size());
}

TEST_F(Shell, DocumentListStartsWithTheFrameworksOwnDocument) {
  ASSERT_EQ(1u, app->GetDocuments().size());
  EXPECT_EQ(0, app->GetDocuments()[0]->GetNumber());
  RoutingDoc* d = openChart("one");
  ASSERT_EQ(2u, app->GetDocuments().size());
  EXPECT_EQ(d, app->GetDocuments()[1]);
  EXPECT_EQ(GetApplication(), app.get());
  auto* never = new RoutingDoc(app.get(), app->NextDocumentNumber());
  app->DiscardDocument(never);  // a document that never opened a window
  xvttest::processEvents();
  EXPECT_EQ(2u, app->GetDocuments().size());
}

TEST_F(Shell, ExitClosesEverythingAndEndsTheLoop) {
  openChart("one");
  openChart("two");
  QTimer::singleShot(0, [this] { xvttest::chooseMenu(app.get(), 9011); });
  EXPECT_EQ(0, app->Run());
  EXPECT_EQ(1u, app->GetDocuments().size());
}

// An application that opens a chart window while it starts, shows a box
// on the way (the loop runs meanwhile) and renames an item after it.
class StartingApp : public RoutingApp {
 public:
  void StartUp() override {
    auto* d = new RoutingDoc(this, NextDocumentNumber());
    new CWindow(d, CRect(0, 0, 300, 200), "chart.gna : Title");
    xvttest::processEvents();  // a box: the loop runs a while
    titlesInBox = xvttest::barTitles(this);
    closeInBox = xvttest::findAction(this, 9003);
    file->SetItemTitle(9002, "Open chart...");
    GetMenuBar()->Refresh();
  }
  std::vector<std::string> titlesInBox;
  QPointer<QAction> closeInBox;
};

// While the program starts, the bar is brought up to date once the loop of a
// box runs and once start-up ends: the bar a person can see is the model's.
TEST(StartingShell, TheBarShownIsTheModelsDuringAndAfterStartUp) {
  xvttest::ensureApplication();
  StartingApp app;
  int argc = 1;
  char arg0[] = "test";
  char* argv[] = {arg0, nullptr};
  app.StartFramework(argc, argv, "task");
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&Help && Info"}), app.titlesInBox);
  ASSERT_FALSE(app.closeInBox.isNull());
  EXPECT_TRUE(app.closeInBox->isEnabled());  // a chart window is in front
  // Right after start-up, with no event handled.
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&Help && Info"}),
            xvttest::barTitles(&app));
  ASSERT_NE(nullptr, xvttest::findAction(&app, 9002));
  EXPECT_EQ("&Open chart...", xvttest::findAction(&app, 9002)->text().toStdString());
  app.FinishFramework();
  xvttest::processEvents();
}

TEST_F(Shell, WindowTitleAndDesktopPlacement) {
  RoutingDoc* d = openChart("chart.gna : Title");
  CWindow* w = d->GetWindows()[0];
  EXPECT_EQ("chart.gna : Title", w->GetTitle());
  w->SetTitle("other");
  EXPECT_EQ("other", w->GetTitle());
  w->SetDesktopFrame(CRect(20, 30, 220, 180));
  EXPECT_EQ(CRect(20, 30, 220, 180), w->GetDesktopFrame());
  EXPECT_GT(app->GetDesktopRect().Width(), 0);
  app->SetTitle("Planner");
  EXPECT_EQ("Planner", app->GetTitle());
}

}  // namespace
