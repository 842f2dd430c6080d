// The application as its chart windows see it. A chart window controller
// reaches the document it shows and the application that holds the menu
// bar through these two narrow interfaces, which the application's
// document and application objects implement.
#pragma once

#include <memory>

class CDocument;
class CView;
class CMenu;
class CMenuBar;
class QGSGanttData;

// The document of one chart: its chart data, and the login, access level,
// directories and language of the application it belongs to.
class QGSChartDocument {
 public:
  virtual ~QGSChartDocument() = default;

  virtual QGSGanttData* GetGanttData() const = 0;
  virtual void GetLoginInfo(const char** dataSource, const char** user, const char** password,
                            const char** login) const = 0;
  virtual const char* GetProgramDirectory() const = 0;
  virtual const char* GetLanguage() const = 0;
  virtual int GetAccessLevel() const = 0;
};

// The application: its one menu bar, which shows the menus of the current
// chart, and its own commands.
class QGSChartApplication {
 public:
  virtual ~QGSChartApplication() = default;

  // The menu bar when the controller is the current chart's, else nullptr.
  virtual CMenuBar* GetCurrentChartMenuBar(const CView* prmControllerP) = 0;
  // Replaces the Views or the Links menu by one built for the current
  // chart; in the bar it takes the old one's place, in front of `before`.
  virtual void ReplaceChartMenu(std::unique_ptr<CMenu> menu, long before) = 0;
  // Not 0 when the program was started by the suite (/OLE).
  virtual int GetAutomation() const = 0;
  // Runs one of the application's menu commands (the window arrangement).
  virtual void DoMenuCommand(long command, bool shift, bool control) = 0;
};

// The chart document a view belongs to (nullptr when none).
QGSChartDocument* QGSChartDocumentOf(const CView* prmViewP);
// The running application (nullptr when none).
QGSChartApplication* QGSGetChartApplication();
