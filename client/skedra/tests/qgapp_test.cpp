// The application shell: command line, start-up with the scripted companion
// library, opening charts, Exit, the Language menu, and the program itself.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qgprogtest.h"
#include "qglibutl.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace fs = std::filesystem;

namespace {

using qglibtest::RecordReport;
using qglibtest::Reports;

// Boxes are confirmed: a failed log-on of a chart window is shown and the
// window opens without a connection.
int ConfirmBox(const char*, const char*, unsigned) { return IDOK; }

const std::string kDemoTitle = "demo.gna : Manufacturing Order Steps / Resources (Scheduled)";

// A QGSApplication over the scripted companion library, in a folder of its
// own, started the way the program entry starts it (without the event loop).
class Shell : public qgprogtest::Program {
 protected:
  Shell() : Program("shell", ConfirmBox) {}
  // The script of the companion library; the login answered, access level 2
  // and three installed languages unless the test writes another.
  void Script(const std::string& text) { std::ofstream(folder / "script") << text; }
  static std::string DefaultScript() {
    return "GetZelvoInfo 1||planner|secret|planner\n"
           "GanttAccess 2\n"
           "GetLanguageList English|ENU|Français|FRA|Deutsch|DEU\n";
  }
  std::string Log() const {
    std::ifstream in(folder / "log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Loads the companion library and makes the application.
  void Make() {
    ASSERT_NE(QGSFormsLibrary::Load(), nullptr);
    app = std::make_unique<QGSApplication>();
  }
  // argv: "<folder>/skedra" then the arguments.
  std::vector<char*> Args(const std::vector<std::string>& args) {
    storage = {(folder / "skedra").string()};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
  }
  // The chart documents in order.
  std::vector<QGSDocument*> Charts() const {
    std::vector<QGSDocument*> charts;
    for (CDocument* d : app->GetDocuments())
      if (auto* q = dynamic_cast<QGSDocument*>(d)) charts.push_back(q);
    return charts;
  }
  long LanguageCommand(const std::string& code) const {
    const auto& list = app->GetLanguageList();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].code == code) return QGS_CMD_LANGUAGE_FIRST + static_cast<long>(i);
    return 0;
  }
  std::vector<long> BarMenus() const {
    std::vector<long> numbers;
    for (CMenu* m : app->GetMenuBar()->GetMenus()) numbers.push_back(m->GetNumber());
    return numbers;
  }

  WinBoxAnswerer previousAnswerer = nullptr;
};

// ---- Command line ----

struct ArgCase {
  const char* name;
  std::vector<std::string> args;
  const char* dsn;
  const char* user;
  const char* password;
  const char* login;
  const char* language;
  const char* dataLanguage;
  int automation;
  const char* openName;
  int openDialog;
  bool loginDialog;  // GetZelvoInfo was asked
};

TEST_F(Shell, CommandLineTable) {
  const ArgCase cases[] = {
      {"all words", {"/dsn:db", "/user:u", "/psw:p", "/login:l"}, "db", "u", "p", "l", "ENU", "",
       0, "", 0, false},
      {"prefixes ignore case", {"/DSN:db", "/User:u", "/PSW:p", "/LOGIN:l"}, "db", "u", "p", "l",
       "ENU", "", 0, "", 0, false},
      {"empty user counts as missing", {"/dsn:db", "/user:", "/psw:p", "/login:l"}, "db", "", "p",
       "l", "ENU", "", 0, "", 0, true},
      {"no words", {}, "", "", "", "", "ENU", "", 0, "", 0, true},
      {"language lower case", {"/language:fra", "/dsn:a", "/user:b", "/psw:c", "/login:d"}, "a",
       "b", "c", "d", "FRA", "", 0, "", 0, false},
      {"data language", {"/DataLanguage:deu", "/dsn:a", "/user:b", "/psw:c", "/login:d"}, "a",
       "b", "c", "d", "ENU", "DEU", 0, "", 0, false},
      {"OLE with more letters", {"/OLEserver", "/dsn:a", "/user:b", "/psw:c", "/login:d"}, "a",
       "b", "c", "d", "ENU", "", 1, "", 0, false},
      {"open with a name", {"/open:x.gna", "/dsn:a", "/user:b", "/psw:c", "/login:d"}, "a", "b",
       "c", "d", "ENU", "", 0, "x.gna", 0, false},
      {"open alone", {"/Open:", "/dsn:a", "/user:b", "/psw:c", "/login:d"}, "a", "b", "c", "d",
       "ENU", "", 0, "", 1, false},
      {"unknown options ignored",
       {"/foo:bar", "plain", "dsn:x", "/dsn:a", "/user:b", "/psw:c", "/login:d"}, "a", "b", "c",
       "d", "ENU", "", 0, "", 0, false},
      {"last value wins", {"/dsn:a", "/dsn:z", "/user:b", "/psw:c", "/login:d"}, "z", "b", "c",
       "d", "ENU", "", 0, "", 0, false},
  };
  for (const ArgCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "log");
    Script("GanttAccess 2\nGetDBLanguage \n");  // the login dialog is cancelled
    Make();
    std::vector<char*> argv = Args(c.args);
    const int result = app->CheckArgument(static_cast<int>(argv.size()) - 1, argv.data());
    EXPECT_STREQ(app->GetDataSource(), c.dsn);
    EXPECT_STREQ(app->GetUser(), c.user);
    EXPECT_STREQ(app->GetPassword(), c.password);
    EXPECT_STREQ(app->GetLogin(), c.login);
    EXPECT_STREQ(app->GetLanguage(), c.language);
    EXPECT_STREQ(app->GetDataLanguage(), c.dataLanguage);
    EXPECT_EQ(app->GetAutomation(), c.automation);
    EXPECT_EQ(QGSApplication::GetOpenFileName(), c.openName);
    EXPECT_EQ(app->GetOpenDialogFlag(), c.openDialog);
    const std::string log = Log();
    EXPECT_EQ(log.find("GetZelvoInfo(") != std::string::npos, c.loginDialog) << log;
    EXPECT_EQ(log.find("ConnectToOLEServer") != std::string::npos, c.automation == 1);
    // A cancelled login dialog ends the start-up without a box.
    EXPECT_EQ(result, c.loginDialog ? 0 : 1);
    EXPECT_EQ(log.find("HMessageBox") == std::string::npos, true) << log;
    EXPECT_STREQ(QGSGetInterfaceLanguage(), c.language);
    EXPECT_EQ(fs::current_path(), folder / "charts");
    app->Terminate();
    app.reset();
    qglibtest::UseEnglishTexts();
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Shell, ProgramAndChartDirectories) {
  Script(DefaultScript());
  unsetenv("GANTTFILEPATH");
  fs::create_directories(folder / "Gantts");
  Make();
  std::vector<char*> argv = Args({});
  EXPECT_EQ(app->CheckArgument(1, argv.data()), 1);
  EXPECT_EQ(std::string(app->GetProgramDirectory()), folder.string() + "/");
  EXPECT_EQ(std::string(app->GetChartDirectory()), folder.string() + "/Gantts");
  EXPECT_EQ(fs::current_path(), folder / "Gantts");
  // The login came from the dialog; the access level from the library.
  EXPECT_STREQ(app->GetUser(), "planner");
  EXPECT_EQ(app->GetAccessLevel(), 2);
}

// ---- Start-up ----

TEST_F(Shell, AccessLevelZeroEndsStartUp) {
  Script("GetZelvoInfo 1||planner|secret|planner\nGanttAccess 0\n");
  EXPECT_EQ(Begin({}), 0);
  EXPECT_EQ(app->GetTaskWindow(), nullptr);
  const std::string log = Log();
  EXPECT_NE(log.find("You do not have acces to this module.\\nContact your system administrator"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Error : Invalid access.\""), std::string::npos) << log;
  // The start-up was abandoned: the library is unloaded and no language was asked.
  EXPECT_EQ(QGSFormsLibrary::IsLoaded(), 0);
  EXPECT_EQ(log.find("GetLanguageList"), std::string::npos);
}

TEST_F(Shell, TaskWindowIsHandedToTheCompanionLibraryOnceItExists) {
  // Loaded before the task window exists, the library gets the window at
  // start-up and keeps its session (the answers given so far stay given).
  Script(DefaultScript());
  ASSERT_EQ(Begin({}), 1);
  ASSERT_NE(app->GetTaskWindow(), nullptr);
  const std::string log = Log();
  const std::string handedOver = "SetApplicationHandle(" +
                                 std::to_string(app->GetTaskWindow()->winId()) +
                                 ") -> window handed over";
  EXPECT_NE(log.find(handedOver), std::string::npos) << log;
  EXPECT_LT(log.find("GanttAccess("), log.find(handedOver)) << log;
}

TEST_F(Shell, MissingChartDirectoryEndsStartUp) {
  Script(DefaultScript());
  setenv("GANTTFILEPATH", (folder / "nowhere").c_str(), 1);
  EXPECT_EQ(Begin({}), 0);
  EXPECT_EQ(app->GetTaskWindow(), nullptr);
  const std::string log = Log();
  EXPECT_NE(log.find("\"Error : Directory not found.\""), std::string::npos) << log;
  EXPECT_NE(log.find("Invalid path :\\n\\n" + (folder / "nowhere").string()), std::string::npos)
      << log;
}

TEST_F(Shell, StartUpBuildsTheMenuBarAndLanguages) {
  Script("GetZelvoInfo 1|db|planner|secret|planner\nGanttAccess 2\n"
         "GetLanguageList English|ENU|Français|FRA|Deutsch|DEU\nGetDBLanguage FRA\n");
  ASSERT_EQ(Begin({}), 1);
  EXPECT_EQ(app->GetTitle(), QGSGetString(550238));
  EXPECT_EQ(BarMenus(), (std::vector<long>{9000, 16000, 17000, 18000}));
  EXPECT_EQ(xvttest::barTitles(app.get()),
            (std::vector<std::string>{"&File", "Lan&guage", "Window", "Help"}));
  // Without a chart the document commands are disabled; New needs all four words.
  for (long id : {9003L, 9004L, 9005L, 9007L, 9008L, 9010L})
    EXPECT_FALSE(app->GetMenuBar()->FindItem(id)->IsEnabled()) << id;
  EXPECT_TRUE(app->GetMenuBar()->FindItem(9001)->IsEnabled());
  // The data language from the database is marked in the Language menu.
  CMenu* languages = app->GetMenuBar()->FindMenu(16000);
  std::vector<std::string> texts;
  for (const auto& item : languages->GetItems()) texts.push_back(item->GetTitle());
  EXPECT_EQ(texts, (std::vector<std::string>{"English", "French *", "German"}));
  EXPECT_TRUE(languages->IsChecked(LanguageCommand("ENU")));
  EXPECT_FALSE(app->GetMenuBar()->FindItem(17010)->IsEnabled());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Shell, UnlistedDataLanguageIsCleared) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/DataLanguage:KOR"}), 1);
  EXPECT_STREQ(app->GetDataLanguage(), "");
  EXPECT_STREQ(QGSGetDataLanguage(), "");
}

TEST_F(Shell, MissingCompanionLibraryShowsItsBox) {
  // The program itself: only the entry's own box, exit code 0.
  const std::string out = (folder / "out").string();
  const std::string command =
      "env -u HDAEMON SKEDRA_COMPANION_LIB=" + (folder / "none.so").string() +
      " QT_QPA_PLATFORM=offscreen " SKEDRA_EXE " /Open:demo.gna >" + out + " 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("Unable to load skedra.dll"), std::string::npos) << s.str();
  EXPECT_NE(s.str().find("Error"), std::string::npos) << s.str();
  EXPECT_FALSE(fs::exists(folder / "log"));
}

// ---- Opening charts ----

TEST_F(Shell, OpenOnTheCommandLine) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_EQ(Charts().size(), 1u);
  QGSDocument* doc = Charts()[0];
  ASSERT_NE(doc->GetChartWindow(), nullptr);
  EXPECT_EQ(doc->GetChartWindow()->GetTitle(), kDemoTitle);
  EXPECT_EQ(app->GetCurrentDocument(), doc);
  ASSERT_EQ(app->GetWindowList().size(), 1u);
  EXPECT_EQ(app->GetWindowList()[0].fileName, "demo");
  EXPECT_EQ(BarMenus(), (std::vector<long>{9000, 10000, 11000, 12000, 13000, 14000, 15000, 16000,
                                           17000, 18000}));
  CMenuItem* entry = app->GetMenuBar()->FindItem(QGS_CMD_WINDOW_FIRST);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetTitle(), " 1 demo.gna");
  EXPECT_TRUE(app->GetMenuBar()->FindItem(9003)->IsEnabled());
  // The canvas drew the chart: the window holds more than its background.
  doc->GetChartWindow()->FlushInvalid();
  const QImage& image = doc->GetChartWindow()->GetImage();
  int other = 0;
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4)
      if (xvttest::pixel(image, x, y) != 0xC0C0C0) ++other;
  EXPECT_GT(other, 100);
}

TEST_F(Shell, OpenOfAMissingFileSaysSo) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/Open:nothing.gna"}), 1);
  EXPECT_TRUE(Charts().empty());
  // The name as given, and the system's own reason.
  EXPECT_NE(Log().find("The chart could not be opened:\\nnothing.gna\\n\\nThe file cannot be "
                       "opened: " + std::string(std::strerror(ENOENT)) + "."),
            std::string::npos)
      << Log();
}

TEST_F(Shell, OpenThroughTheFileMenu) {
  std::ofstream(folder / "charts" / "broken.gna") << "not a chart\n";
  Script(DefaultScript() + "AskFile 1|" + (folder / "charts" / "demo.gna").string() +
         "\nAskFile 1|" + (folder / "charts" / "broken.gna").string() + "\nHMessageBox OK\n");
  ASSERT_EQ(Begin({}), 1);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_OPEN));
  xvttest::processEvents();
  ASSERT_EQ(Charts().size(), 1u);
  EXPECT_EQ(Charts()[0]->GetChartWindow()->GetTitle(), kDemoTitle);
  EXPECT_NE(Log().find("AskFile(\"\", \"Open file\""), std::string::npos) << Log();
  // A file that is not a chart leaves no window, no entry, no current document
  // other than the one before.
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_OPEN));
  xvttest::processEvents();
  EXPECT_EQ(Charts().size(), 1u);
  EXPECT_EQ(app->GetWindowList().size(), 1u);
}

TEST_F(Shell, OpenNamedCommand) {
  Script(DefaultScript() + "ShowScreen " + (folder / "charts" / "demo.gna").string() +
         "|missing.gna\n");
  ASSERT_EQ(Begin({"/dsn:a", "/user:b", "/psw:c", "/login:d"}), 1);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_NEW));
  xvttest::processEvents();
  EXPECT_EQ(Charts().size(), 1u);  // the missing file opens nothing, without a box
  const std::string log = Log();
  // The one box says the data source "a" names no database.
  const size_t box = log.find("HMessageBox");
  ASSERT_NE(box, std::string::npos) << log;
  EXPECT_NE(log.find("The database a cannot be used: there is no such file.", box), std::string::npos)
      << log;
  EXPECT_EQ(log.find("HMessageBox", box + 1), std::string::npos) << log;
}

TEST_F(Shell, ExitClosesEveryDocument) {
  Script(DefaultScript() + "AskFile 1|" + (folder / "charts" / "demo.gna").string() + "\n");
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_OPEN));
  xvttest::processEvents();
  ASSERT_EQ(Charts().size(), 2u);
  ASSERT_EQ(app->GetWindowList().size(), 2u);
  EXPECT_EQ(app->GetMenuBar()->FindItem(QGS_CMD_WINDOW_FIRST + 1)->GetTitle(), " 2 demo.gna");
  EXPECT_TRUE(app->GetMenuBar()->FindItem(QGS_CMD_WINDOW_FIRST + 1)->IsChecked());
  EXPECT_FALSE(app->GetMenuBar()->FindItem(QGS_CMD_WINDOW_FIRST)->IsChecked());
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_EXIT));
  xvttest::processEvents();
  EXPECT_TRUE(Charts().empty());
  EXPECT_TRUE(app->GetWindowList().empty());
  EXPECT_EQ(app->GetCurrentDocument(), nullptr);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Shell, CloseRemovesTheChartMenus) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_CLOSE));
  xvttest::processEvents();
  EXPECT_TRUE(Charts().empty());
  EXPECT_EQ(BarMenus(), (std::vector<long>{9000, 16000, 17000, 18000}));
  EXPECT_EQ(app->GetMenuBar()->FindItem(QGS_CMD_WINDOW_FIRST), nullptr);
}

TEST_F(Shell, DeleteRemovesTheChartAndItsCompanions) {
  const fs::path charts = folder / "charts";
  for (const char* name : {"plan.gna", "plan.V01", "plan.v02", "plan.C01", "plan.L01", "plan.N01",
                           "plan.sch", "planb.V01", "plan.gnb", "other.L01"})
    std::ofstream(charts / name) << "x\n";
  Script(DefaultScript() + "AskFile 1|" + (charts / "plan.gna").string() + "\nAskFile 1|" +
         (charts / "planb.V01").string() + "\nHMessageBox Yes\nHMessageBox No\n");
  ASSERT_EQ(Begin({}), 1);
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_DELETE));
  for (const char* gone :
       {"plan.gna", "plan.V01", "plan.v02", "plan.C01", "plan.L01", "plan.N01", "plan.sch"})
    EXPECT_FALSE(fs::exists(charts / gone)) << gone;
  // A longer base and other extensions stay.
  for (const char* kept : {"planb.V01", "plan.gnb", "other.L01", "demo.gna"})
    EXPECT_TRUE(fs::exists(charts / kept)) << kept;
  EXPECT_NE(Log().find("Are you sure you want to delete this file?\\n\\n" +
                       (charts / "plan.gna").string()),
            std::string::npos)
      << Log();
  // No: nothing is deleted.
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_DELETE));
  EXPECT_TRUE(fs::exists(charts / "planb.V01"));
}

// ---- Languages ----

TEST_F(Shell, LanguageMenuRetextsTheBar) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  const std::vector<std::string> english = xvttest::barTitles(app.get());
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand("FRA")));
  xvttest::processEvents();
  EXPECT_STREQ(app->GetLanguage(), "FRA");
  std::vector<std::string> french = xvttest::barTitles(app.get());
  ASSERT_EQ(french.size(), 10u);
  EXPECT_EQ(french.front(), "&Fichier");
  EXPECT_EQ(french[7], "La&ngue");
  EXPECT_EQ(french[8], "Fenêtre");
  EXPECT_EQ(french[9], "Aide");
  EXPECT_EQ(app->GetMenuBar()->FindItem(9011)->GetTitle(), QGSGetMenuString(550053));
  // The Language menu is sorted anew by the French names and checks French.
  CMenu* languages = app->GetMenuBar()->FindMenu(16000);
  std::vector<std::string> texts;
  for (const auto& item : languages->GetItems()) texts.push_back(item->GetTitle());
  EXPECT_EQ(texts, (std::vector<std::string>{"Allemand", "Anglais", "Français"}));
  EXPECT_TRUE(languages->IsChecked(LanguageCommand("FRA")));

  ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand("DEU")));
  xvttest::processEvents();
  EXPECT_EQ(xvttest::barTitles(app.get()).front(), "&Datei");
  EXPECT_EQ(xvttest::barTitles(app.get())[7], "&Sprache");

  ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand("ENU")));
  xvttest::processEvents();
  EXPECT_EQ(xvttest::barTitles(app.get()), english);
  EXPECT_EQ(Charts()[0]->GetChartWindow()->GetTitle(), kDemoTitle);
  EXPECT_TRUE(Reports().empty());
}

// Every name the program made from the message texts follows the switch:
// the chart's Properties name the built-in view in force in each language.
TEST_F(Shell, PropertiesNameTheViewInTheLanguageInForce) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  struct Case {
    const char* code;
    const char* view;
  } cases[] = {{"FRA", "Vue : Par d\u00e9faut (Par d\u00e9faut)"},
               {"DEU", "Ansicht: Standard (Standard)"},
               {"ENU", "View: Default (Default)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand(c.code)));
    xvttest::processEvents();
    ASSERT_TRUE(xvttest::chooseMenu(app.get(), QGS_CMD_PROPERTIES));
    xvttest::processEvents();
    const std::string log = Log();
    const size_t box = log.rfind("HMessageBox");
    ASSERT_NE(box, std::string::npos);
    EXPECT_NE(log.find(c.view, box), std::string::npos) << log.substr(box);
  }
}

// Switching to a language whose message file lacks texts names the file
// once and shows those texts in English; switching to one whose file is
// damaged names it once and goes on in English, the Language menu marking
// English.
TEST_F(Shell, SwitchingToABadMessageFileSaysItOnceAndKeepsWorking) {
  const fs::path texts = folder / "texts";
  fs::create_directories(texts);
  {  // French without the name of resource lines
    std::ifstream in(std::string(SKEDRA_MSG_SOURCES) + "/FRA.txt");
    std::ofstream out(texts / "FRA.txt");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("550298\t", 0) != 0) out << line << '\n';
  }
  const std::string compile = std::string(MSGC_PATH) + " compile " + (texts / "FRA.txt").string() +
                              " " + (texts / "FRA.msg").string() + " 16";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  {  // German cut short, inside the record at the middle of the file
    const std::string built = std::string(SKEDRA_MSG_INI).substr(0, std::string(SKEDRA_MSG_INI).rfind('/'));
    std::ifstream in(built + "/DEU.msg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the version, each record is its number and its length (4 bytes
    // each, big-endian), then its text.
    auto length = [&bytes](size_t at) {
      uint32_t n = 0;
      for (size_t i = at + 4; i < at + 8; ++i) n = n << 8 | static_cast<unsigned char>(bytes[i]);
      return size_t{n};
    };
    size_t record = 4;
    while (record + 8 + length(record) < bytes.size() / 2) record += 8 + length(record);
    std::ofstream(texts / "DEU.msg", std::ios::binary) << bytes.substr(0, record + 3);
    fs::copy_file(built + "/ENU.msg", texts / "ENU.msg");
  }
  std::ofstream(texts / "phrasebin.ini")
      << "[Language Files]\nENU=ENU.msg\nFRA=FRA.msg\nDEU=DEU.msg\n"
      << "[Language Fonts]\nENU=DejaVu Sans\nFRA=DejaVu Sans\nDEU=DejaVu Sans\n";
  setenv("MSGLIBINI", (texts / "phrasebin.ini").c_str(), 1);
  QGSResetLanguages();
  ASSERT_EQ(QGSSetLanguage("ENU"), 1);
  Script(DefaultScript());
  ASSERT_EQ(Begin({"/Open:demo.gna"}), 1);
  const std::vector<std::string> english = xvttest::barTitles(app.get());
  auto boxes = [this] {
    std::vector<std::string> found;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);)
      if (line.rfind("HMessageBox(", 0) == 0) found.push_back(line);
    return found;
  };
  ASSERT_TRUE(boxes().empty()) << ::testing::PrintToString(boxes());
  CMenu* languages = app->GetMenuBar()->FindMenu(16000);

  ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand("FRA")));
  xvttest::processEvents();
  EXPECT_STREQ(app->GetLanguage(), "FRA");
  EXPECT_EQ(xvttest::barTitles(app.get()).front(), "&Fichier");
  EXPECT_EQ(boxes(), (std::vector<std::string>{
                         "HMessageBox(0, \"Le fichier de messages " + (texts / "FRA.msg").string() +
                         " ne contient pas 1 des textes du programme : ils sont affichés en "
                         "anglais.\", \"Avertissement\", 0x2030) -> 1"}));
  EXPECT_EQ(Charts()[0]->GetChartWindow()->GetTitle(),
            "demo.gna : Étapes d'ordres de fabrication / Resources (Ordonnancé)");
  EXPECT_TRUE(languages->IsChecked(LanguageCommand("FRA")));

  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand("DEU")));
    xvttest::processEvents();
    EXPECT_STREQ(app->GetLanguage(), "ENU");
    EXPECT_STREQ(QGSGetInterfaceLanguage(), "ENU");
    EXPECT_EQ(xvttest::barTitles(app.get()), english);
    EXPECT_EQ(Charts()[0]->GetChartWindow()->GetTitle(), kDemoTitle);
    const std::vector<std::string> all = boxes();
    ASSERT_EQ(all.size(), 2u) << ::testing::PrintToString(all);
    EXPECT_EQ(all[1], "HMessageBox(0, \"The message file " + (texts / "DEU.msg").string() +
                          " is damaged and cannot be used: the program goes on in English.\", "
                          "\"Warning\", 0x2030) -> 1");
    EXPECT_TRUE(languages->IsChecked(LanguageCommand("ENU")));
    EXPECT_FALSE(languages->IsChecked(LanguageCommand("DEU")));
    EXPECT_FALSE(languages->IsChecked(LanguageCommand("FRA")));
  }
  EXPECT_TRUE(Reports().empty()) << Reports().front();

  // The program's own texts again for what follows.
  app->FinishFramework();
  app.reset();
  started = false;
  qglibtest::UseEnglishTexts();
  QGSResetLanguages();
  ASSERT_EQ(QGSSetLanguage("ENU"), 1);
}

TEST_F(Shell, CheckedLanguageDoesNothing) {
  Script(DefaultScript());
  ASSERT_EQ(Begin({}), 1);
  fs::remove(folder / "log");
  ASSERT_TRUE(xvttest::chooseMenu(app.get(), LanguageCommand("ENU")));
  xvttest::processEvents();
  // The companion library was not told about any language.
  EXPECT_EQ(Log().find("SetLanguage"), std::string::npos) << Log();
}

TEST_F(Shell, LanguageCallBackSwitchesTheInterface) {
  Script(DefaultScript() + "GetZelvoLanguage deu\nSetZelvoLanguage 1|callback\n");
  ASSERT_EQ(Begin({}), 1);
  QGSApplication::LanguageCallBack(app.get());
  EXPECT_STREQ(app->GetLanguage(), "DEU");
  EXPECT_EQ(xvttest::barTitles(app.get()).front(), "&Datei");
}

// ---- The program ----

TEST_F(Shell, ProgramRunsHeadlessOnTheDemoChart) {
  Script("GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU|Français|FRA\n");
  const std::string out = (folder / "out").string();
  const std::string command =
      std::string("cd ") + folder.string() +
      " && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen SKEDRA_QUIT_AFTER_OPEN=1 "
      SKEDRA_EXE " /dsn:" + folder.string() + "/demo.db /user:planner /login:planner "
      "/Open:demo.gna >" + out + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_TRUE(std::regex_match(line, std::regex("skedra: opened " + std::string("demo\\.gna : "
                                                "Manufacturing Order Steps / Resources "
                                                "\\(Scheduled\\): 1 window\\(s\\), 5 labels, 40 "
                                                "blocks, drawn [0-9]+x[0-9]+"))))
      << line;
  EXPECT_NE(Log().find("GanttAccess(\"planner\", \"planner\") -> 2"), std::string::npos) << Log();
}

// The arguments as the process holds them: one string after the other in
// one area.
struct ArgumentArea {
  explicit ArgumentArea(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
      area.insert(area.end(), a.begin(), a.end());
      area.push_back('\0');
    }
    size_t at = 0;
    for (const std::string& a : args) {
      argv.push_back(area.data() + at);
      at += a.size() + 1;
    }
    argv.push_back(nullptr);
  }
  // What the system shows of the area: up to the first NUL when its last
  // byte is not one, else all of it.
  std::string Shown() const {
    if (!area.empty() && area.back() != '\0') return std::string(area.data());
    return std::string(area.begin(), area.end());
  }
  std::vector<char> area;
  std::vector<char*> argv;
};

// The passwords of "/psw:" and of a "/dsn:" data source leave the
// process's argument area before anything else reads it: the program gets
// the values, and the area shows the arguments without the passwords and
// without anything their length could be told from.
TEST(TakeArguments, PasswordsLeaveTheArgumentArea) {
  struct Case {
    std::vector<std::string> args;
    const char* shown;  // nullptr: the area is left as it was
  };
  const Case cases[] = {
      {{"skedra", "/dsn:host=dbhost password=Pw-71 dbname=plant", "/user:planner",
        "/PSW:Hunter-2"},
       "skedra /dsn:host=dbhost password= dbname=plant /user:planner /PSW:"},
      {{"skedra", "/DSN:postgresql://planner:Pw-71@dbhost/plant", "/Open:demo.gna"},
       "skedra /DSN:postgresql://planner:@dbhost/plant /Open:demo.gna"},
      {{"skedra", "/dsn:host=dbhost password='P w' dbname=plant"},
       "skedra /dsn:host=dbhost password= dbname=plant"},
      {{"skedra", "/psw:x"}, "skedra /psw:"},
      {{"skedra", "/dsn:/srv/skedra/plant.db", "/user:planner", "/psw:"}, nullptr},
      {{"skedra", "/Open:demo.gna"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    ArgumentArea process(c.args);
    const std::vector<char> before = process.area;
    EXPECT_EQ(c.args, QGSTakeArguments(static_cast<int>(c.args.size()), process.argv.data()));
    if (c.shown == nullptr) {
      EXPECT_EQ(before, process.area);
      continue;
    }
    EXPECT_EQ(c.shown, process.Shown());
    const std::string whole(process.area.begin(), process.area.end());
    for (const char* secret : {"Pw-71", "Hunter-2", "P w", "/psw:x"})
      EXPECT_EQ(std::string::npos, whole.find(secret)) << secret;
  }
  // Passwords of other lengths show the same.
  std::string shown;
  for (const char* password : {"a", "Much-Longer-Password-1234"}) {
    const std::vector<std::string> args = {"skedra", std::string("/psw:") + password,
                                           std::string("/dsn:host=h password=") + password};
    ArgumentArea process(args);
    QGSTakeArguments(static_cast<int>(args.size()), process.argv.data());
    if (shown.empty()) shown = process.Shown();
    EXPECT_EQ(shown, process.Shown());
  }
  EXPECT_EQ("skedra /psw: /dsn:host=h password=", shown);
  // Arguments that are not one area: each secret one is blanked out whole.
  std::vector<std::string> storage = {"skedra", "/user:planner", "/psw:Hunter-2"};
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  EXPECT_EQ("/psw:Hunter-2", QGSTakeArguments(3, argv.data())[2]);
  EXPECT_EQ(std::string(13, '\0'), storage[2]);
  EXPECT_EQ("/user:planner", storage[1]);
}

// The running program: from its first steps its command line shows neither
// password nor their lengths, and no log or output of the run holds one.
TEST_F(Shell, ThePasswordsLeaveTheRunningProgramsCommandLine) {
  std::string seen;
  for (const std::string& secret : {std::string("S"), std::string("Secret-Of-Some-Length-42")}) {
    SCOPED_TRACE(secret);
    Script("GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n");
    std::filesystem::remove(folder / "log");
    const std::string out = (folder / "out").string();
    const std::string command =
        std::string("cd ") + folder.string() +
        " && exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen ZELVOLOGFILES=" +
        folder.string() + " HVDBGT=ffffffff SQLLIBDBG=1 " SKEDRA_EXE
        " '/dsn:postgresql://planner:Dsn-" + secret + "@nohost/plant' /user:planner "
        "/psw:Psw-" + secret + " >" + out + " 2>&1";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // As soon as the companion library says anything (it is loaded before
    // the command line is read), and again once the login was asked.
    std::vector<std::string> commandLines;
    for (const char* step : {"", "GanttAccess("}) {
      bool reached = false;
      for (int i = 0; i < 500 && !reached; ++i) {
        const std::string log = Log();
        reached = !log.empty() && log.find(step) != std::string::npos;
        if (!reached) usleep(10000);
      }
      EXPECT_TRUE(reached) << step << Log();
      std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
      commandLines.emplace_back(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const std::string& line : commandLines) {
      EXPECT_EQ(std::string(SKEDRA_EXE) +
                    " /dsn:postgresql://planner:@nohost/plant /user:planner /psw:" +
                    std::string(1, '\0'),
                line);
      if (seen.empty()) seen = line;
      EXPECT_EQ(seen, line);
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      for (const std::string& hidden : {"Dsn-" + secret, "Psw-" + secret})
        EXPECT_EQ(std::string::npos, text.find(hidden)) << entry.path() << " holds " << hidden;
    }
    EXPECT_NE(std::string::npos,
              Log().find("GetZelvoInfo(\"postgresql://planner:***@nohost/plant\""))
        << Log();
  }
}

TEST_F(Shell, ProgramHeadlessWithoutAChartFails) {
  Script("GetZelvoInfo 1\nGanttAccess 2\n");
  const std::string out = (folder / "out").string();
  const std::string command =
      std::string("env QT_QPA_PLATFORM=offscreen SKEDRA_QUIT_AFTER_OPEN=1 HDAEMON=1 ") +
      SKEDRA_EXE " /dsn:x /user:planner /login:planner /Open:missing.gna >" + out + " 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "skedra: no chart opened");
}

}  // namespace
