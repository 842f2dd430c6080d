// The viewer's application object: command line, login and access level
// through the companion library, the chart directory, the interface
// languages, the menu bar, the list of chart windows and the commands that
// belong to the application rather than to a chart window.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/application.h"
#include "qgappcmd.h"
#include "qgsubapp.h"

class QGSDocument;

// Sizes of the application's text fields, terminator included; longer
// values are cut.
constexpr size_t QGS_LOGIN_FIELD_SIZE = 128;
constexpr size_t QGS_APP_LANGUAGE_SIZE = 25;
constexpr size_t QGS_APP_DATA_LANGUAGE_SIZE = 27;

class QGSApplication : public CApplication, public QGSChartApplication {
 public:
  struct WindowEntry {
    CWindow* window;
    std::string fileName;  // without extension
  };
  struct LanguageEntry {
    std::string menuText;
    std::string code;
    long nameMessage;  // -1 when the code has no name
    bool available;
    bool multiByte;
  };

  QGSApplication();
  ~QGSApplication() override;

  // The whole run: command line and login, languages, the framework's start
  // and event loop. Returns when the application has ended or its start-up
  // was abandoned.
  virtual void Go(int argc, char** argv, int menuBarResource, int unused,
                  const char* programFileName, const char* applicationName);
  // Everything of Go before the event loop: 1 when the framework was
  // started (then Run and FinishFramework follow), 0 when the start-up
  // was abandoned (the application has been terminated). Without the room
  // to show the task window, the program ends here (exit code 1).
  int Begin(int& argc, char** argv);

  // Command line, directories and login; 1 when the start-up may go on.
  int CheckArgument(int argc, char** argv);

  // Framework handlers.
  void StartUp() override;
  void ShutDown() override;
  void SetUpMenus(CMenuBar* prmMenuBarP) override;
  void UpdateMenus() override;
  void DoMenuCommand(long command, bool shift, bool control) override;
  void DoCommand(long command, CommandData data) override;

  // Frees what the application owns and unloads the companion library.
  void Terminate();

  // Menus.
  void RetextMenuItem(long menuNumber, long menuMessage, long itemNumber, long itemMessage);
  void RetextMenus();
  void CreateLanguageMenus();
  // Replaces the Views or the Links menu by one built for the current
  // chart; in the bar it takes the old one's place, in front of `before`.
  void ReplaceChartMenu(std::unique_ptr<CMenu> menu, long before) override;
  // The menu bar when the controller is the current document's.
  CMenuBar* GetCurrentChartMenuBar(const CView* prmControllerP) override;
  // True while a language change is passed on to the documents.
  bool IsChangingLanguage() const { return changingLanguage; }

  // Chart files.
  void OpenSelection();
  void DeleteSelection();
  int OpenGanttDocument(const char* prmFileNameP);
  int ConfirmAndDeleteGanttFile(const char* prmPathP);
  // Whether a chart window shows a chart of that folder and base name.
  bool IsChartOpen(const std::string& prmFolder, const std::string& prmName) const;

  // Window list.
  void AddWindow(CWindow* window, const char* fileName);
  void RemoveWindow(CWindow* window);
  void ModifyWindowTitle(CWindow* window, const char* fileName);
  const std::vector<WindowEntry>& GetWindowList() const { return windows; }

  void SetCurrentDocument(QGSDocument* document) { currentDocument = document; }
  QGSDocument* GetCurrentDocument() const { return currentDocument; }

  static void LanguageCallBack(void* application);

  // Fields.
  int GetAutomation() const override { return automation; }
  int GetAccessLevel() const { return accessLevel; }
  const char* GetProgramDirectory() const { return programDirectory.c_str(); }
  const char* GetChartDirectory() const { return chartDirectory.c_str(); }
  const char* GetDataSource() const { return dataSource; }
  const char* GetUser() const { return user; }
  const char* GetPassword() const { return password; }
  // A password was given: "/psw:", the login, or written into the data
  // source.
  bool HasPassword() const;
  const char* GetLogin() const { return login; }
  const char* GetLanguage() const { return language; }
  const char* GetDataLanguage() const { return dataLanguage; }
  int GetOpenDialogFlag() const { return openDialog; }
  const std::vector<LanguageEntry>& GetLanguageList() const { return languages; }
  // The "/Open:" file name; empty when none.
  static const std::string& GetOpenFileName();

  // Headless runs: with SKEDRA_QUIT_AFTER_OPEN set, the application ends by
  // itself once start-up is over and the opened chart has been drawn and
  // painted on the screen, printing one summary line on standard output.
  // The exit code of such a run: 0 when a chart window was opened and
  // painted, 1 otherwise (also when start-up ended before the summary, and
  // when the toolkit never painted the window: the summary then says "not
  // drawn"; an open that had not the memory it needs says "not enough
  // memory").
  void QuitAfterOpen();
  int GetExitCode() const { return exitCode; }

  // The command-line usage text in the error box, when the usage flag is set.
  void CheckEnvironment();
  void SetUsageFlag(int prmUsage) { usageFlag = prmUsage; }

 private:
  void ReadLanguageList(bool* failed);
  void OpenCommandLineChart();
  void BuildWindowMenu();
  void ChangeLanguage(long command);
  CMenu* NewMenu(long number, long message);

  int automation = 0;
  int accessLevel = 0;
  std::string programDirectory;
  std::string chartDirectory;
  char dataSource[QGS_LOGIN_FIELD_SIZE] = "";
  char user[QGS_LOGIN_FIELD_SIZE] = "";
  char password[QGS_LOGIN_FIELD_SIZE] = "";
  char login[QGS_LOGIN_FIELD_SIZE] = "";
  char language[QGS_APP_LANGUAGE_SIZE] = "ENU";
  char dataLanguage[QGS_APP_DATA_LANGUAGE_SIZE] = "";
  QGSDocument* currentDocument = nullptr;
  // File, Edit, Analyze, Links, Views, Options, Language, Settings, Window, Help.
  std::unique_ptr<CMenu> fileMenu, editMenu, analyzeMenu, linksMenu, viewsMenu, optionsMenu,
      languageMenu, settingsMenu, windowMenu, helpMenu;
  std::unique_ptr<CMenu> initialMenu;
  std::vector<WindowEntry> windows;
  std::vector<LanguageEntry> languages;
  int openDialog = 0;
  bool terminated = false;
  bool changingLanguage = false;
  void (*previousBoxClosedHook)() = nullptr;  // restored when the application goes
  bool (*previousEndGuard)() = nullptr;        // likewise
  int exitCode = 1;  // a headless run that never reached its summary opened no chart
  // A headless run waits for the paint of the chart drawn until then.
  bool paintAwaited = false;
  unsigned paintsBefore = 0;
  std::chrono::steady_clock::time_point paintDeadline;
  int usageFlag = 0;
};

// The application object (nullptr when none).
QGSApplication* QGSGetApplication();

// The program's arguments, read, as the first thing the program does: the
// values are returned, and the passwords are taken out of the process's own
// argument area (what ps and /proc/PID/cmdline show). "/psw:" is left
// without its value and a "/dsn:" data source without the password written
// into it; the area then reads as one line, the arguments apart by blanks,
// that ends where that text ends, so that neither a password nor its length
// can be read from it. Without a password nothing is changed.
std::vector<std::string> QGSTakeArguments(int argc, char** argv);

// Asked before a database error's Cancel ends the program: true when it
// may end (no window holds unsaved moves, or the planner said to end all
// the same, asked once with how many moves would be lost).
bool QGSMayEndOnDatabaseError();

// Call-back of ShowScreen: sends the application command 12010 with the name.
void QGSShowScreenCallBack(const char* prmFileNameP, void* prmApplicationP);
