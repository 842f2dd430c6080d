// The companion library's dialogs, driven offscreen through their widgets:
// each test calls an exported entry point, fills the dialog it opens with
// key and mouse clicks, and checks what the entry point returns.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QScreen>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <utime.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/within.h"
#include "skedra_companion.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

// Opened once for the suite in SetUpTestSuite and left open; every entry point is reached through
// it by name.
void* g_library = nullptr;

// Looks up an entry point by its exported name. A missing symbol records a failed expectation that
// names it, and null is returned.
template <class F>
F* entry(const char* name) {
  void* symbol = dlsym(g_library, name);
  EXPECT_NE(nullptr, symbol) << name;
  return reinterpret_cast<F*>(symbol);
}
// decltype of the header's declaration gives the pointer the real signature, so each call's
// arguments are checked at compile time; #name supplies the symbol name.
#define CALL(name) entry<decltype(::name)>(#name)

// Runs act on the next modal dialog once it is shown (from within its loop).
void onDialog(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr || !w->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

// Finds a dialog's widget by object name; a missing widget is a failed expectation and null is
// returned.
template <class W>
W* child(QWidget* dialog, const char* name) {
  W* w = dialog->findChild<W*>(QLatin1String(name));
  EXPECT_NE(nullptr, w) << name;
  return w;
}

// Clicks a button where a person would: check boxes and radio buttons take
// the click on their indicator, at their left.
void click(QAbstractButton* button) {
  ASSERT_NE(nullptr, button);
  QTest::mouseClick(button, Qt::LeftButton, {},
                    QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// Returns the first button of that kind in any of the dialog's button boxes, or null.
QAbstractButton* standard(QWidget* dialog, QDialogButtonBox::StandardButton which) {
  for (auto* box : dialog->findChildren<QDialogButtonBox*>())
    if (QAbstractButton* b = box->button(which)) return b;
  return nullptr;
}

// Clears the field with select-all and Backspace, then types the text key by key, so the field
// receives the same edits a person would make. On a null field, ASSERT_NE ends only this helper.
void type(QLineEdit* edit, const QString& text) {
  ASSERT_NE(nullptr, edit);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

class Dialogs : public ::testing::Test {
 protected:
  // The environment is set before the application exists and before the library loads, so both see
  // it. DISPLAY gets a value only when neither display variable is set. RTLD_NOW resolves every
  // symbol at load, and RTLD_LOCAL keeps them out of global lookup, so calls go through dlsym.
  static void SetUpTestSuite() {
    // The library shows its dialogs to a person: no script, a display (the
    // offscreen one stands in for it here), and no HDAEMON.
    unsetenv("SKEDRA_COMPANION_SCRIPT");
    unsetenv("HDAEMON");
    if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr)
      setenv("DISPLAY", ":99", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    xvttest::ensureApplication();
    if (g_library == nullptr) g_library = dlopen(COMPANION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, g_library) << dlerror();
  }
  // Every test starts from the same state: HDAEMON and the script are cleared, window handle 0 is
  // handed over, and a fresh directory named after the process id replaces any left by an earlier
  // run.
  void SetUp() override {
    ASSERT_NE(nullptr, g_library);
    unsetenv("HDAEMON");
    unsetenv("SKEDRA_COMPANION_SCRIPT");
    CALL(SetApplicationHandle)(0);
    dir_ = fs::temp_directory_path() / ("companion_dialogs_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Clears the ini variables, which some tests point at files inside dir_, before removing the
  // directory.
  void TearDown() override {
    unsetenv("SKEDRA_COMPANION_INI");
    unsetenv("MSGLIBINI");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// ---- Login, access and languages -------------------------------------------

TEST_F(Dialogs, LoginFillsTheFourWordsAndMasksThePassword) {
  // The user word comes in already filled, so the dialog must show it; the other three start empty
  // and are typed in.
  char dsn[SKEDRA_LOGIN_WORD_SIZE] = "", user[SKEDRA_LOGIN_WORD_SIZE] = "planner";
  char password[SKEDRA_LOGIN_WORD_SIZE] = "", login[SKEDRA_LOGIN_WORD_SIZE] = "";
  onDialog([](QWidget* d) {
    EXPECT_EQ(QLineEdit::Password, child<QLineEdit>(d, "password")->echoMode());
    EXPECT_EQ(QStringLiteral("planner"), child<QLineEdit>(d, "user")->text());
    type(child<QLineEdit>(d, "dataSource"), QStringLiteral("/data/demo.db"));
    type(child<QLineEdit>(d, "password"), QStringLiteral("s3cret"));
    type(child<QLineEdit>(d, "login"), QStringLiteral("plan"));
    click(standard(d, QDialogButtonBox::Ok));
  });
  EXPECT_EQ(1, CALL(GetZelvoInfo)(dsn, user, password, login));
  EXPECT_STREQ("/data/demo.db", dsn);
  EXPECT_STREQ("planner", user);
  EXPECT_STREQ("s3cret", password);
  EXPECT_STREQ("plan", login);

  // Cancel ends the start-up and leaves the words as they were.
  onDialog([](QWidget* d) {
    type(child<QLineEdit>(d, "user"), QStringLiteral("someone else"));
    click(standard(d, QDialogButtonBox::Cancel));
  });
  EXPECT_EQ(0, CALL(GetZelvoInfo)(dsn, user, password, login));
  EXPECT_STREQ("planner", user);
}

TEST_F(Dialogs, AccessLevelAndDataLanguageComeFromTheIni) {
  const std::string ini = (dir_ / "access.ini").string();
  std::ofstream(ini) << "; levels\n[Access]\nDefault = 1\nplanner=2\nguest=0\nodd=7\nword=two\n"
                        "[Language]\n planner = FRA \n";
  setenv("SKEDRA_COMPANION_INI", ini.c_str(), 1);
  // Each case gives a user, a login and the level GanttAccess must return. The login is matched in
  // any case ("PLANNER"), and the user is used when the login is empty ("planner", ""). Unlisted
  // names get Default, 1. The entries odd=7 and word=two both give 0.
  struct Case {
    const char* user;
    const char* login;
    int level;
  } cases[] = {
      {"u", "planner", 2}, {"u", "PLANNER", 2}, {"u", "guest", 0}, {"u", "odd", 0},
      {"u", "word", 0},    {"u", "nobody", 1},  {"planner", "", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.level, CALL(GanttAccess)(c.user, c.login)) << c.user << "/" << c.login;
  // The "x" shows the buffer is overwritten. " planner = FRA " must match "Planner" despite the
  // blanks and the case, and an unlisted user must get an empty string.
  char code[SKEDRA_DB_LANGUAGE_SIZE] = "x";
  CALL(GetDBLanguage)("Planner", code);
  EXPECT_STREQ("FRA", code);
  CALL(GetDBLanguage)("nobody", code);
  EXPECT_STREQ("", code);

  // Without a default level, or without the file, nobody gets in.
  std::ofstream(ini) << "[Access]\nplanner=2\n";
  EXPECT_EQ(0, CALL(GanttAccess)("u", "nobody"));
  setenv("SKEDRA_COMPANION_INI", (dir_ / "missing.ini").c_str(), 1);
  EXPECT_EQ(0, CALL(GanttAccess)("u", "planner"));

  // The shipped file gives the demo user level 2.
  unsetenv("SKEDRA_COMPANION_INI");
  // With SKEDRA_COMPANION_INI unset, the library must find a file on its own that gives planner
  // level 2, and the shipped file must exist.
  EXPECT_TRUE(fs::exists(SKEDRA_SHIPPED_INI));
  EXPECT_EQ(2, CALL(GanttAccess)("planner", "planner"));
}

// The library's ini file and the message library's may be a named pipe, a
// device that never ends or a folder: the login goes on at once with no
// access, no data language and no languages, and standard error says why.
// Each case runs in a child with a time limit: a read that waits or never
// ends is stopped by the alarm, and the case fails.
TEST_F(Dialogs, IniFilesThatAreNoRegularFilesAreSaidAndNothingWaits) {
  // Each kind has a make function that creates it at a path and the words the message must use for
  // it.
  const auto& kinds = files_testing::kNotRegular;
  const fs::path ini = dir_ / "libskedra.ini", err = dir_ / "err", said = dir_ / "said";
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.kind);
    // An earlier kind may have left a folder at the path, so remove_all clears it before the next
    // kind is made.
    fs::remove_all(ini);
    ASSERT_EQ(0, kind.make(ini.c_str()));
    setenv("SKEDRA_COMPANION_INI", ini.c_str(), 1);
    // Both variables name the same path, so both expected messages name it.
    setenv("MSGLIBINI", ini.c_str(), 1);
    EXPECT_TRUE(files_testing::HoldsWithin(10, [&] {
      // Inside the child, standard error goes to err, and the answers go to said as
      // level|code|names|codes, so the parent can read them once the child is gone.
      if (std::freopen(err.c_str(), "w", stderr) == nullptr) return false;
      const int level = CALL(GanttAccess)("planner", "planner");
      char code[SKEDRA_DB_LANGUAGE_SIZE] = "x";
      CALL(GetDBLanguage)("planner", code);
      char names[SKEDRA_LANGUAGE_SIZE] = "x", codes[SKEDRA_LANGUAGE_SIZE] = "x";
      CALL(GetLanguageList)(names, codes);
      std::ofstream(said) << level << "|" << code << "|" << names << "|" << codes;
      return true;
    }));
    std::ifstream saidIn(said), errIn(err);
    std::stringstream answers, message;
    answers << saidIn.rdbuf();
    message << errIn.rdbuf();
    // Access must be 0, and all three strings must be emptied, though each began as "x".
    EXPECT_EQ("0|||", answers.str());
    const std::string words = std::string(" cannot be read (") + kind.words + ")";
    EXPECT_EQ(message.str(), "skedra: the access file " + ini.string() + words +
                                 ": no access\nskedra: the message library's ini file " +
                                 ini.string() + words + ": no languages\n");
    // said is removed so the next kind cannot pass with this kind's answers.
    fs::remove(said);
  }
}

TEST_F(Dialogs, LanguagesAreThoseTheMessageIniNames) {
  const std::string ini = (dir_ / "phrasebin.ini").string();
  // The codes listed must be the [Language Files] keys in file order, with nothing taken from
  // [Language Fonts]. The unknown code XYZ is named by its code.
  std::ofstream(ini) << "[Language Files]\nENU=ENU.msg\nFRA=FRA.msg\nXYZ=XYZ.msg\n"
                        "[Language Fonts]\nENU=DejaVu Sans\n";
  setenv("MSGLIBINI", ini.c_str(), 1);
  char names[SKEDRA_LANGUAGE_SIZE], codes[SKEDRA_LANGUAGE_SIZE];
  CALL(GetLanguageList)(names, codes);
  EXPECT_STREQ("English\r\nFran\xC3\xA7" "ais\r\nXYZ\r\n", names);
  EXPECT_STREQ("ENU\r\nFRA\r\nXYZ\r\n", codes);

  // DEU is not in the list, yet SetLanguage must return 1 and GetZelvoLanguage must report it.
  EXPECT_EQ(1, CALL(SetLanguage)("DEU"));
  char code[SKEDRA_LANGUAGE_SIZE] = "";
  CALL(GetZelvoLanguage)(code);
  EXPECT_STREQ("DEU", code);
}

// The language the viewer tells reaches every text: a question's standard
// buttons (Qt's own translations), the login's labels and title, the find
// dialog (the library's translations); English again when told so. A label
// with a mnemonic is its field's buddy: the "&" marks the key, never shows.
TEST_F(Dialogs, TheLanguageToldReachesEveryText) {
  // Each case gives a code and the texts expected in it. ENU comes last, so the following tests
  // run in English.
  struct Case {
    const char* code;
    const char* yes;
    const char* no;
    const char* cancel;
    const char* login;
    const char* dataSource;
    const char* findWhat;
  } cases[] = {
      {"FRA", "&Oui", "&Non", "Annuler", "Connexion", "Source de &donn\u00e9es :",
       "&Rechercher :"},
      {"DEU", "&Ja", "&Nein", "Abbrechen", "Anmeldung", "&Datenquelle:", "Suchen &nach:"},
      {"ENU", "&Yes", "&No", "Cancel", "Log in", "&Data source:", "Fi&nd what:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CALL(SetLanguage)(c.code);
    onDialog([&c](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(nullptr, box);
      EXPECT_EQ(QString::fromUtf8(c.yes), box->button(QMessageBox::Yes)->text());
      EXPECT_EQ(QString::fromUtf8(c.no), box->button(QMessageBox::No)->text());
      EXPECT_EQ(QString::fromUtf8(c.cancel), box->button(QMessageBox::Cancel)->text());
      click(box->button(QMessageBox::Cancel));
    });
    // Style 0x2023 must show Yes, No and Cancel, and pressing Cancel must return SKEDRA_IDCANCEL.
    EXPECT_EQ(SKEDRA_IDCANCEL, CALL(HMessageBox)(0, "?", "", 0x2023));

    char dsn[SKEDRA_LOGIN_WORD_SIZE] = "", user[SKEDRA_LOGIN_WORD_SIZE] = "";
    char password[SKEDRA_LOGIN_WORD_SIZE] = "", login[SKEDRA_LOGIN_WORD_SIZE] = "";
    onDialog([&c](QWidget* d) {
      EXPECT_EQ(QString::fromUtf8(c.login), d->windowTitle());
      auto* form = qobject_cast<QFormLayout*>(d->layout());
      ASSERT_NE(nullptr, form);
      // The label is the one the form layout sets against the dataSource field, and that field
      // must also be its buddy.
      auto* label = qobject_cast<QLabel*>(form->labelForField(child<QLineEdit>(d, "dataSource")));
      ASSERT_NE(nullptr, label);
      EXPECT_EQ(QString::fromUtf8(c.dataSource), label->text());
      EXPECT_EQ(child<QLineEdit>(d, "dataSource"), label->buddy());
      EXPECT_EQ(QString::fromUtf8(c.cancel), standard(d, QDialogButtonBox::Cancel)->text());
      click(standard(d, QDialogButtonBox::Cancel));
    });
    EXPECT_EQ(0, CALL(GetZelvoInfo)(dsn, user, password, login));

    onDialog([&c](QWidget* d) {
      // The find dialog's label is found by its expected text and must be the buddy of the "text"
      // field; ShowFinder runs here with no callback and no controller.
      QLabel* what = nullptr;
      for (QLabel* l : d->findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8(c.findWhat)) what = l;
      ASSERT_NE(nullptr, what);
      EXPECT_EQ(child<QLineEdit>(d, "text"), what->buddy());
      click(standard(d, QDialogButtonBox::Close));
    });
    CALL(ShowFinder)(nullptr, nullptr);
  }
}

// ---- Message boxes -----------------------------------------------------------

TEST_F(Dialogs, MessageBoxesReturnTheButtonPressed) {
  // Each case gives a style, the button to press (NoButton means Escape), the return value and the
  // icon. Escape must give the answer cautiousButton picks for the same low bits: OK for 0x2030,
  // Cancel for 0x2021 and 0x3, No for 0x2024, and 3 for 0x2.
  struct Case {
    unsigned style;
    QMessageBox::StandardButton press;  // NoButton: Escape
    int answer;
    QMessageBox::Icon icon;
  } cases[] = {
      {0x2040, QMessageBox::Ok, SKEDRA_IDOK, QMessageBox::Information},
      {0x2010, QMessageBox::Ok, SKEDRA_IDOK, QMessageBox::Critical},
      {0x2030, QMessageBox::NoButton, SKEDRA_IDOK, QMessageBox::Warning},
      {0x2021, QMessageBox::Cancel, SKEDRA_IDCANCEL, QMessageBox::Question},
      {0x2021, QMessageBox::Ok, SKEDRA_IDOK, QMessageBox::Question},
      {0x2021, QMessageBox::NoButton, SKEDRA_IDCANCEL, QMessageBox::Question},
      {0x2024, QMessageBox::Yes, SKEDRA_IDYES, QMessageBox::Question},
      {0x2024, QMessageBox::No, SKEDRA_IDNO, QMessageBox::Question},
      {0x2024, QMessageBox::NoButton, SKEDRA_IDNO, QMessageBox::Question},
      {0x2, QMessageBox::Retry, 4, QMessageBox::NoIcon},
      {0x2, QMessageBox::NoButton, 3, QMessageBox::NoIcon},
      {0x3, QMessageBox::NoButton, SKEDRA_IDCANCEL, QMessageBox::NoIcon},
  };
  for (const Case& c : cases) {
    onDialog([&c](QWidget* d) {
      auto* box = qobject_cast<QMessageBox*>(d);
      ASSERT_NE(nullptr, box);
      EXPECT_EQ(QStringLiteral("The text"), box->text());
      EXPECT_EQ(QStringLiteral("The caption"), box->windowTitle());
      EXPECT_EQ(c.icon, box->icon());
      if (c.press == QMessageBox::NoButton)
        QTest::keyClick(box, Qt::Key_Escape);
      else
        click(box->button(c.press));
    });
    EXPECT_EQ(c.answer, CALL(HMessageBox)(0, "The text", "The caption", c.style))
        << std::hex << c.style << " " << c.press;
  }
}

TEST_F(Dialogs, ABoxNobodySeesGetsTheCautiousAnswer) {
  // With HDAEMON set, no dialog is shown and no onDialog is armed. The answers must be those
  // cautiousButton gives for the low bits 4, 1 and 0: No, Cancel and OK. SetUp clears HDAEMON
  // again.
  setenv("HDAEMON", "1", 1);
  EXPECT_EQ(SKEDRA_IDNO, CALL(HMessageBox)(0, "Delete?", "Question", 0x2024));
  EXPECT_EQ(SKEDRA_IDCANCEL, CALL(HMessageBox)(0, "Go on?", "Question", 0x2021));
  EXPECT_EQ(SKEDRA_IDOK, CALL(HMessageBox)(0, "Done", "Info", 0x2040));
}

TEST_F(Dialogs, DialogsAreModalToTheTaskWindowAndCentredOnTheChartWindow) {
  // A task window with an MDI area and one chart subwindow, 400 by 300 at 400,300. After the task
  // window's id is handed over, the box must be a modal child of it, with its centre within 4
  // pixels (Manhattan length) of the chart's centre on screen.
  QMainWindow task;
  auto* desktop = new QMdiArea(&task);
  task.setCentralWidget(desktop);
  task.setGeometry(100, 100, 900, 700);
  auto* chart = desktop->addSubWindow(new QWidget);
  chart->setGeometry(400, 300, 400, 300);
  task.show();
  chart->show();
  desktop->setActiveSubWindow(chart);
  // The viewer hands over its task window once the window exists.
  CALL(SetApplicationHandle)(static_cast<uintptr_t>(task.winId()));
  QRect chartArea(chart->mapToGlobal(QPoint(0, 0)), chart->size());
  QPoint centre;
  onDialog([&](QWidget* d) {
    EXPECT_EQ(&task, d->parentWidget());
    EXPECT_TRUE(d->isModal());
    centre = d->geometry().center();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  CALL(HMessageBox)(0, "text", "caption", 0x2024);
  EXPECT_LE((centre - chartArea.center()).manhattanLength(), 4)
      << centre.x() << "," << centre.y() << " vs " << chartArea.center().x() << ","
      << chartArea.center().y();

  // So is the progress bar, which is no dialog that waits.
  intptr_t bar = CALL(PBShow)("Loading...", 0);
  QProgressDialog* progress = nullptr;
  // The progress dialog is found among the visible top-level widgets, because PBShow returns only
  // a handle.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<QProgressDialog*>(w); p != nullptr && p->isVisible()) progress = p;
  ASSERT_NE(nullptr, progress);
  EXPECT_EQ(&task, progress->parentWidget());
  EXPECT_EQ(Qt::ApplicationModal, progress->windowModality());
  CALL(PBHide)(bar);
  // Hands back 0 before task is destroyed, leaving the state SetUp gives the next test.
  CALL(SetApplicationHandle)(0);
}

TEST_F(Dialogs, ABoxOverAChartWindowAtTheScreensEdgeStaysOnTheScreen) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(nullptr, screen);
  // availableGeometry leaves out the space the desktop reserves; the box's top left must lie
  // inside it and its right edge within it.
  const QRect room = screen->availableGeometry();
  QMainWindow task;
  auto* desktop = new QMdiArea(&task);
  task.setCentralWidget(desktop);
  task.setGeometry(room.left(), room.top(), 420, 360);
  // A small chart window in the task window's top left corner: a wide box
  // centred on it would run off the screen's left and top edges.
  auto* chart = desktop->addSubWindow(new QWidget);
  chart->setGeometry(0, 0, 120, 80);
  task.show();
  chart->show();
  desktop->setActiveSubWindow(chart);
  CALL(SetApplicationHandle)(static_cast<uintptr_t>(task.winId()));
  QRect box;
  onDialog([&](QWidget* d) {
    box = d->frameGeometry();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  CALL(HMessageBox)(0, "The chart has stored moves. Replay them now and keep them?", "Question",
                    0x2024);
  // Confirms the box is wider than twice the chart's 120 pixels, so centring it on the chart
  // really would cross the screen's edge.
  EXPECT_GT(box.width(), 2 * 120) << "the box is no wider than the chart window";
  EXPECT_TRUE(room.contains(box.topLeft())) << box.x() << "," << box.y();
  EXPECT_LE(box.right(), room.right()) << box.width();
  CALL(SetApplicationHandle)(0);
}

// A box that names a long path, or a name of some 250 bytes, wraps it
// within the box: no line runs past the box's edge, and the box stays on
// the screen.
TEST_F(Dialogs, ABoxWrapsALongPathWithinItself) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  // 12 + 248 + 4 = 264 bytes with no blank at which to break the line.
  const std::string path = "/tmp/charts/" + std::string(248, 'p') + ".gna";
  const std::string text = "The chart could not be saved:\n" + path + "\n\nThis name is too long.";
  int labelWidth = 0, neededWidth = 0;
  QRect box;
  onDialog([&](QWidget* d) {
    // qt_msgbox_label is the object name QMessageBox gives its text label. Its minimum width must
    // fit within its real width, so no line is cut, and the box may be no wider than the screen.
    auto* label = d->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(nullptr, label);
    labelWidth = label->width();
    neededWidth = label->minimumSizeHint().width();
    box = d->frameGeometry();
    QTest::keyClick(d, Qt::Key_Escape);
  });
  CALL(HMessageBox)(0, text.c_str(), "Save file", 0x2010);
  EXPECT_LE(neededWidth, labelWidth);
  EXPECT_LE(box.width(), room.width());
}

// ---- Find ----------------------------------------------------------------

struct Searches {
  // The controller the find test passes; findBlock records each search in it as "text direction
  // ignoreCase".
  std::vector<std::string> calls;
};

// The find callback. It records the call and reports a match only for "MO-1".
int findBlock(const char* text, int direction, int ignoreCase, void* controller) {
  static_cast<Searches*>(controller)->calls.push_back(std::string(text) + " " +
                                                      std::to_string(direction) + " " +
                                                      std::to_string(ignoreCase));
  return std::strcmp(text, "MO-1") == 0 ? 1 : 0;
}

TEST_F(Dialogs, FindSearchesThroughTheCallBackAndSaysWhenNothingIsFound) {
  Searches searches;
  // The first search, after Up and a click on the ignore-case box, must reach the callback as
  // "MO-2 -1 0" and show "not found". The second, sent with Return after Down, must arrive as
  // "MO-1 1 0" and clear the result text.
  onDialog([](QWidget* d) {
    auto* findNext = child<QPushButton>(d, "findNext");
    EXPECT_FALSE(findNext->isEnabled());  // nothing to search for yet
    type(child<QLineEdit>(d, "text"), QStringLiteral("MO-2"));
    click(child<QRadioButton>(d, "up"));
    click(child<QCheckBox>(d, "ignoreCase"));
    click(findNext);
    EXPECT_TRUE(child<QLabel>(d, "result")->text().contains(QStringLiteral("not found")));
    type(child<QLineEdit>(d, "text"), QStringLiteral("MO-1"));
    click(child<QRadioButton>(d, "down"));
    QTest::keyClick(child<QLineEdit>(d, "text"), Qt::Key_Return);  // Find Next is the default
    EXPECT_TRUE(child<QLabel>(d, "result")->text().isEmpty());
    click(standard(d, QDialogButtonBox::Close));
  });
  CALL(ShowFinder)(findBlock, &searches);
  EXPECT_EQ((std::vector<std::string>{"MO-2 -1 0", "MO-1 1 0"}), searches.calls);
}

// ---- Settings ----------------------------------------------------------------

struct Applied {
  // The controller the settings tests pass; apply appends the three values of each callback, in
  // call order.
  std::vector<std::vector<int>> values;
};

void apply(int a, int b, int c, void* controller) {
  static_cast<Applied*>(controller)->values.push_back({a, b, c});
}

TEST_F(Dialogs, CompareSettingsApplyThroughTheCallBackAndReturnOnOk) {
  Applied applied;
  int dateMode = 1, kind = 1, options = 3 | 0x100;  // a bit the dialog does not show stays
  onDialog([](QWidget* d) {
    auto* date = child<QComboBox>(d, "dateMode");
    EXPECT_EQ(1, date->currentIndex());
    date->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(date, Qt::Key_Down);  // Planned -> Backup
    auto* kindBox = child<QComboBox>(d, "kind");
    kindBox->setFocus();
    QTest::keyClick(kindBox, Qt::Key_Up);  // End -> Begin
    EXPECT_TRUE(child<QCheckBox>(d, "later")->isChecked());
    click(child<QCheckBox>(d, "later"));
    click(child<QCheckBox>(d, "lateness"));
    click(standard(d, QDialogButtonBox::Apply));
    click(standard(d, QDialogButtonBox::Ok));
  });
  // Traced: dateMode index 1 plus three Downs gives 4, kind 1 with Up gives 0, and the two check
  // box clicks turn the shown bits 3 into 5. Apply sends {4, 0, 5 | 0x100} once, and OK must write
  // those same values back and return 1.
  EXPECT_EQ(1, CALL(ShowCompSettings)(&dateMode, &kind, &options, apply, &applied));
  EXPECT_EQ((std::vector<int>{4, 0, 5 | 0x100}), (std::vector<int>{dateMode, kind, options}));
  EXPECT_EQ((std::vector<std::vector<int>>{{4, 0, 5 | 0x100}}), applied.values);

  // Cancel keeps the values (what was applied stays applied).
  onDialog([](QWidget* d) {
    click(child<QCheckBox>(d, "earlier"));
    click(standard(d, QDialogButtonBox::Apply));
    click(standard(d, QDialogButtonBox::Cancel));
  });
  // The second run clears "earlier", turning 5 into 4, and applies that. Cancel must return 0 and
  // leave the caller's ints at 5 | 0x100, while the callback's last values keep 4 | 0x100.
  EXPECT_EQ(0, CALL(ShowCompSettings)(&dateMode, &kind, &options, apply, &applied));
  EXPECT_EQ((std::vector<int>{4, 0, 5 | 0x100}), (std::vector<int>{dateMode, kind, options}));
  EXPECT_EQ((std::vector<int>{4, 0, 4 | 0x100}), applied.values.back());
}

TEST_F(Dialogs, ConstraintSettingsOfferOnlyTheTypesTheChartHas) {
  Applied applied;
  int types = 0x5, available = 0x7, kind = 1, options = 0;
  onDialog([](QWidget* d) {
    EXPECT_TRUE(child<QCheckBox>(d, "type1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(d, "type2")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(d, "type4")->isEnabled());
    EXPECT_EQ(QStringLiteral("Transfer time"), child<QCheckBox>(d, "type12")->text());
    click(child<QCheckBox>(d, "type2"));
    click(child<QCheckBox>(d, "type4"));  // disabled: nothing changes
    auto* which = child<QComboBox>(d, "kind");
    which->setFocus();
    QTest::keyClick(which, Qt::Key_Down);  // Last -> Longest
    click(child<QCheckBox>(d, "legend"));
    click(standard(d, QDialogButtonBox::Apply));
    click(standard(d, QDialogButtonBox::Ok));
  });
  // After the clicks, types becomes 0x7, available stays 0x7, kind goes from 1 to 2 and options
  // from 0 to 2. The callback gets only types, kind and options: {0x7, 2, 2}.
  EXPECT_EQ(1, CALL(ShowSchSettings)(&types, &available, &kind, &options, apply, &applied));
  EXPECT_EQ((std::vector<int>{0x7, 0x7, 2, 2}), (std::vector<int>{types, available, kind, options}));
  EXPECT_EQ((std::vector<std::vector<int>>{{0x7, 2, 2}}), applied.values);
}

TEST_F(Dialogs, SequenceFormSetsTheFirstOption) {
  intptr_t form = CALL(SSCreate)();
  int o1 = 1, o2 = 1, o3 = 0;
  onDialog([](QWidget* d) {
    EXPECT_TRUE(child<QRadioButton>(d, "oneKey")->isChecked());
    click(child<QRadioButton>(d, "keyPerBlock"));
    click(standard(d, QDialogButtonBox::Ok));
  });
  // keyPerBlock turns the first option from 1 to 0 and leaves the other two as they were. The
  // second SSShow has no onDialog armed, so it must return 0 without showing a dialog.
  EXPECT_EQ(1, CALL(SSShow)(form, &o1, &o2, &o3));
  EXPECT_EQ((std::vector<int>{0, 1, 0}), (std::vector<int>{o1, o2, o3}));
  EXPECT_EQ(0, CALL(SSShow)(form, &o1, &o2, &o3));  // shown forms are gone
}

// ---- Selection lists ---------------------------------------------------------

TEST_F(Dialogs, SelectionListReturnsTheChosenValue) {
  auto create = CALL(SELCreate);
  auto add = CALL(SELAddString);
  // SELShow must hand back the value given with the chosen entry, 12101 or 12102; OK stays
  // disabled until an entry is clicked.
  intptr_t list = create("&Views", "&Owners");
  EXPECT_EQ(1, add(list, "Owner A", 12101));
  EXPECT_EQ(1, add(list, "Owner B", 12102));
  int selection = 0;
  onDialog([](QWidget* d) {
    EXPECT_FALSE(standard(d, QDialogButtonBox::Ok)->isEnabled());  // nothing chosen yet
    auto* items = child<QListWidget>(d, "list");
    ASSERT_EQ(2, items->count());
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                      items->visualItemRect(items->item(1)).center());
    click(standard(d, QDialogButtonBox::Ok));
  });
  EXPECT_EQ(1, CALL(SELShow)(list, &selection));
  EXPECT_EQ(12102, selection);
  EXPECT_EQ(0, add(list, "late", 1));  // shown lists are gone

  // A second list is cancelled: SELShow must return 0, and selection keeps 12102 from the first
  // list.
  list = create("&Views", "&Types");
  add(list, "Type A", 12101);
  onDialog([](QWidget* d) { click(standard(d, QDialogButtonBox::Cancel)); });
  EXPECT_EQ(0, CALL(SELShow)(list, &selection));
  EXPECT_EQ(12102, selection);
}

// ---- Progress ------------------------------------------------------------------

TEST_F(Dialogs, ProgressCancelIsSeenWhileTheCallerWorks) {
  intptr_t bar = CALL(PBShow)("Loading...", 0);
  ASSERT_NE(0, bar);
  QPointer<QProgressDialog> progress;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<QProgressDialog*>(w); p != nullptr && p->isVisible()) progress = p;
  ASSERT_FALSE(progress.isNull());
  EXPECT_EQ(QStringLiteral("Loading..."), progress->labelText());
  // The person presses Cancel while the chart loads: the click waits in the
  // event queue until the library handles events.
  QTimer::singleShot(20, progress, [progress] {
    click(progress->findChild<QPushButton*>(QStringLiteral("cancel")));
  });
  // The loop stands in for the caller's work: at most 100000 polls with 200 µs sleeps each, about
  // 20 s in all. The queued click must be seen as cancelled within that bound, and polls < 100000
  // checks it was.
  auto step = CALL(PBSetProgression);
  auto cancelled = CALL(PBIsCancelled);
  int polls = 0;
  for (; polls < 100000 && cancelled(bar) == 0; ++polls) {
    step(bar, polls % 101);
    usleep(200);
  }
  EXPECT_LT(polls, 100000);
  CALL(PBSetText)(bar, "Links");
  CALL(PBHide)(bar);
  // PBHide must delete the dialog, which turns the QPointer null, and the hidden bar must then
  // poll as not cancelled.
  EXPECT_TRUE(progress.isNull());
  EXPECT_EQ(0, cancelled(bar));

  // The analysis updates have no Cancel.
  bar = CALL(PBShow)("Analysis", 5);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<QProgressDialog*>(w); p != nullptr && p->isVisible()) progress = p;
  ASSERT_FALSE(progress.isNull());
  EXPECT_EQ(nullptr, progress->findChild<QPushButton*>(QStringLiteral("cancel")));
  CALL(PBHide)(bar);
}

// ---- File dialogs ------------------------------------------------------------

void describe(const char* description, const char* defaultText, char* out, size_t size) {
  std::snprintf(out, size, "[%s] %s", description, defaultText != nullptr ? defaultText : "-");
}

TEST_F(Dialogs, OpenDialogDescribesChartsAndReturnsTheChosenPath) {
  const fs::path chart = dir_ / "plan.gna";
  std::ofstream(chart) << "ZELVO Manufacturing Scheduling - Gantt Chart\n1.00\n4 8 1\nMy plan\n";
  const fs::path before = fs::current_path();
  fs::current_path(dir_);  // the viewer works in the chart directory
  char path[SKEDRA_PATH_SIZE] = "";
  QString description;
  onDialog([&](QWidget* d) {
    QTest::qWait(300);  // the folder's files are read in the background
    auto* dialog = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(QStringLiteral("Open"), dialog->windowTitle());
    type(child<QLineEdit>(d, "fileNameEdit"), QStringLiteral("plan.gna"));
    description = child<QLabel>(d, "description")->text();
    QTest::keyClick(child<QLineEdit>(d, "fileNameEdit"), Qt::Key_Return);
  });
  // Only "plan.gna" was typed, but the path must come back absolute, inside dir_. Escape then
  // returns 0 and leaves the buffer empty.
  EXPECT_EQ(1, CALL(AskFile)(path, "Open", describe));
  EXPECT_EQ(chart.string(), path);
  EXPECT_EQ(QStringLiteral("[4 8 1] My plan"), description);

  char untouched[SKEDRA_PATH_SIZE] = "";
  onDialog([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(0, CALL(AskFile)(untouched, "Open", describe));
  EXPECT_STREQ("", untouched);
  fs::current_path(before);
}

// The file dialogs write their files' dates in the language in force, not
// in the one the process started in: the Open and the Save As dialog.
TEST_F(Dialogs, FileDialogsWriteDatesInTheLanguageInForce) {
  const fs::path chart = dir_ / "plan.gna";
  std::ofstream(chart) << "ZELVO Manufacturing Scheduling - Gantt Chart\n1.00\n4 8 1\nMy plan\n";
  // The chart gets a fixed modification time, so each case can build its expected text with
  // QLocale's short format for its locale.
  const QDateTime modified(QDate(2024, 3, 5), QTime(10, 30));
  struct utimbuf times {};
  times.actime = times.modtime = static_cast<time_t>(modified.toSecsSinceEpoch());
  ASSERT_EQ(0, utime(chart.c_str(), &times));
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  struct Case {
    const char* code;
    const char* locale;
  } cases[] = {{"FRA", "fr_FR"}, {"DEU", "de_DE"}, {"ENU", "en_US"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CALL(SetLanguage)(c.code);
    const QString want = QLocale(QString::fromLatin1(c.locale)).toString(modified, QLocale::ShortFormat);
    // save 0 opens the Open dialog through AskFile; save 1 opens Save As through AskSave with the
    // chart's path filled in. Both are escaped and must return 0.
    for (int save = 0; save < 2; ++save) {
      QString shown;
      onDialog([&](QWidget* d) {
        QTest::qWait(300);  // the folder's files are read in the background
        auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(nullptr, view);
        const QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        // Column 3 of the file view's model holds the modification date shown for each file; the
        // row is found by the chart's name under the view's root.
        for (int row = 0; row < model->rowCount(root); ++row)
          if (model->index(row, 0, root).data().toString() == QStringLiteral("plan.gna"))
            shown = model->index(row, 3, root).data().toString();
        QTest::keyClick(d, Qt::Key_Escape);
      });
      char path[SKEDRA_PATH_SIZE] = "";
      char title[SKEDRA_PATH_SIZE] = "";
      if (save == 1) {
        std::snprintf(path, sizeof path, "%s", chart.c_str());
        EXPECT_EQ(0, CALL(AskSave)(path, title, "Save As"));
      } else {
        EXPECT_EQ(0, CALL(AskFile)(path, "Open", nullptr));
      }
      EXPECT_EQ(want, shown);
    }
  }
  fs::current_path(before);
}

TEST_F(Dialogs, SaveDialogReturnsPathAndTitle) {
  char path[SKEDRA_PATH_SIZE];
  std::snprintf(path, sizeof path, "%s", (dir_ / "old.gna").c_str());
  // The title comes in filled and must appear in the "description" field. Only "new.gna" is typed,
  // so the folder of the path passed in must be where the dialog opens.
  char title[SKEDRA_PATH_SIZE] = "Old title";
  onDialog([&](QWidget* d) {
    QTest::qWait(300);  // the folder's files are read in the background
    auto* titleEdit = child<QLineEdit>(d, "description");
    EXPECT_EQ(QStringLiteral("Old title"), titleEdit->text());
    // Its label's "&" marks the key that reaches the field.
    bool labelled = false;
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("&Title:")) labelled = l->buddy() == titleEdit;
    EXPECT_TRUE(labelled);
    type(titleEdit, QStringLiteral("New title"));
    type(child<QLineEdit>(d, "fileNameEdit"), QStringLiteral("new.gna"));
    QTest::keyClick(child<QLineEdit>(d, "fileNameEdit"), Qt::Key_Return);
  });
  EXPECT_EQ(1, CALL(AskSave)(path, title, "Save As"));
  EXPECT_EQ((dir_ / "new.gna").string(), path);
  EXPECT_STREQ("New title", title);

  // Escape must return 0 and keep the title the first call set.
  onDialog([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(0, CALL(AskSave)(path, title, "Save As"));
  EXPECT_STREQ("New title", title);
}

// The save dialog leaves the question whether to replace a file to its
// caller, which knows the name it saves under (a chart's name gets its
// extension there) and every file it replaces: the dialog asks nothing of
// its own about a name that exists.
TEST_F(Dialogs, SaveDialogLeavesTheReplaceQuestionToItsCaller) {
  std::ofstream(dir_ / "taken.gna") << "kept\n";
  char path[SKEDRA_PATH_SIZE];
  std::snprintf(path, sizeof path, "%s", (dir_ / "old.gna").c_str());
  char title[SKEDRA_PATH_SIZE] = "Title";
  bool boxShown = false;
  onDialog([&](QWidget* d) {
    QTest::qWait(300);  // the folder's files are read in the background
    type(child<QLineEdit>(d, "fileNameEdit"), QStringLiteral("taken.gna"));
    // A box of the dialog's own would run inside the key's handling.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || box == d || !box->isVisible()) return;
      boxShown = true;
      QTest::keyClick(box, Qt::Key_Escape);
    });
    watch.start();
    QTest::keyClick(child<QLineEdit>(d, "fileNameEdit"), Qt::Key_Return);
    watch.stop();
    if (d->isVisible()) QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_EQ(1, CALL(AskSave)(path, title, "Save As"));
  EXPECT_FALSE(boxShown);
  EXPECT_EQ((dir_ / "taken.gna").string(), path);
}

// ---- The suite's forms and screens ---------------------------------------------

TEST_F(Dialogs, FormsNameTheObjectAndKeepTheirHandle) {
  using Form = void(int, intptr_t*);
  // Each case gives the entry point and the kind of object its form's label must name.
  struct Case {
    Form* show;
    const char* kind;
  } cases[] = {
      {CALL(GetMOInfo), "Manufacturing order"},
      {CALL(GetMOStepInfo), "Manufacturing order step"},
      {CALL(GetHSTWorkTeamInfo), "Historical work team"},
      {CALL(GetSCHWorkTeamInfo), "Scheduled work team"},
      {CALL(GetLVLWorkTeamInfo), "Leveled work team"},
  };
  for (const Case& c : cases) {
    intptr_t form = 0;
    c.show(1001, &form);
    ASSERT_NE(0, form) << c.kind;
    const intptr_t first = form;
    // The second call passes in the handle from the first and must keep it; the same form then
    // shows object 1002, which its "form" label must name. CloseForm must return 1 for the open
    // form and 0 once it is closed.
    c.show(1002, &form);  // the same form shows the next object
    EXPECT_EQ(first, form);
    QLabel* label = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible())
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("form"))) label = l;
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(QString::fromUtf8(c.kind) + QStringLiteral(" 1002"), label->text());
    EXPECT_EQ(1, CALL(CloseForm)(form));
    EXPECT_EQ(0, CALL(CloseForm)(form));
  }
}

TEST_F(Dialogs, AboutBoxAndSuiteScreensWaitForOk) {
  onDialog([](QWidget* d) {
    EXPECT_TRUE(qobject_cast<QMessageBox*>(d)->text().contains(QStringLiteral("skedra")));
    click(qobject_cast<QMessageBox*>(d)->button(QMessageBox::Ok));
  });
  // The about box must mention skedra, and the suite screen must say "not part"; ShowScreen is
  // called without a callback.
  CALL(ShowAboutBox)();
  onDialog([](QWidget* d) {
    EXPECT_TRUE(qobject_cast<QMessageBox*>(d)->text().contains(QStringLiteral("not part")));
    click(qobject_cast<QMessageBox*>(d)->button(QMessageBox::Ok));
  });
  CALL(ShowScreen)("db", "u", "pw", "/charts", nullptr, nullptr);
  CALL(ConnectToOLEServer)();  // no automation server: nothing happens
}

// ---- Without a display or a script ---------------------------------------------

TEST(NoDisplay, TheProgramSaysSoOnOneLineAndFails) {
  const fs::path err = fs::temp_directory_path() / ("companion_nodisplay_" + std::to_string(getpid()));
  // Runs the program from the temporary folder without the display variables, the script,
  // SKEDRA_COMPANION_LIB or HDAEMON, with standard error sent to a file. It must exit nonzero and
  // write exactly one line naming the missing display and SKEDRA_COMPANION_SCRIPT.
  const std::string command = "cd " + fs::temp_directory_path().string() +
                              " && env -u DISPLAY -u WAYLAND_DISPLAY -u SKEDRA_COMPANION_SCRIPT "
                              "-u SKEDRA_COMPANION_LIB -u HDAEMON QT_QPA_PLATFORM=offscreen " SKEDRA_EXE
                              " /Open:demo.gna >/dev/null 2>" + err.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(0, WEXITSTATUS(status));
  std::ifstream in(err);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  fs::remove(err);
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("needs a display")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("SKEDRA_COMPANION_SCRIPT")) << lines[0];
}

}  // namespace
