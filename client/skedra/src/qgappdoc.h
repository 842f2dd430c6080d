// One open chart: the framework document that owns the chart data read from
// one main chart file and the one chart window that shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/application.h"
#include "framework/window.h"
#include "qgsub.h"
#include "qgsubapp.h"
#include "xvt/print.h"

class QGSApplication;
class QGSGanttData;

class QGSDocument : public CDocument, public QGSChartDocument {
 public:
  QGSDocument(QGSApplication* prmApplicationP, int prmNumber, const char* prmFileNameP);
  ~QGSDocument() override;

  // Framework handlers.
  void DoMenuCommand(long command, bool shift, bool control) override;
  void BuildWindow() override;
  bool DoClose() override;
  bool DoOpen() override;
  bool DoSaveAs() override;
  void Activate() override;
  bool CloseWindow(CWindow* window) override;
  int DoShowProperties();
  // Page setup (9007): the page-setup dialog on the document's print record.
  int DoPageSetup();
  // Print (9008): the chart window on one page, to a printer or a PDF file.
  int DoPrint();
  // The page routine of the print call: draws the chart window of the print
  // hand-over pair on one page of the record's output; 1 when printed.
  static int16_t PrintPage(xvt::PrintRecord* prmRecordP);

  // Deletes the chart data of a document that opened no window.
  void DiscardData();

  QGSGanttData* GetGanttData() const override;
  CWindow* GetChartWindow() const { return window; }
  QGSGanttSubview* GetController() const { return controller; }
  int GetLoadResult() const { return loaded; }
  // Whether the open ended for want of memory: the load or the window's
  // construction could not get the room it needed; nothing of the chart
  // was kept.
  bool OutOfMemory() const { return outOfMemory; }
  // "<file name><extension> : <title>".
  std::string WindowTitle() const;

  void GetLoginInfo(const char** dataSource, const char** user, const char** password,
                    const char** login) const override;
  const char* GetProgramDirectory() const override;
  const char* GetChartDirectory() const;
  const char* GetLanguage() const override;
  int GetAccessLevel() const override;

 private:
  QGSApplication* App() const;
  // The unsaved-changes question.
  void AskToSave();
  // Says once what the last read or save left of an earlier save of the
  // chart that was cut short (the folder that keeps it), under the caption
  // of the message.
  void TellRecovery(int prmCaption) const;

  // Takes down what was built of the window of an open that ended.
  void DropWindow();
  // Whether the system can still give what the window of the chart and the
  // toolkit need to show it: the window's lists, the images of its first
  // drawing, fonts and menus.
  static bool RoomForWindow(const QGSGanttData& prmData);

  // Tells the planner why nothing was printed.
  void ReportPrintFailure(int prmFailure, const std::string& prmOutputFile) const;

  std::unique_ptr<QGSGanttData> ganttData;
  CWindow* window = nullptr;
  QGSGanttSubview* controller = nullptr;
  int loaded = 0;
  bool outOfMemory = false;
};

// ---- Printing ----

// Why a page was not printed.
enum QGSPrintFailure {
  QGS_PRINT_DONE = 0,
  QGS_PRINT_NO_WINDOW = 1,  // the chart window is minimized or has no size
  QGS_PRINT_NO_PAGE = 2,    // the page has no room for the chart and its footer
  QGS_PRINT_NO_OUTPUT = 3,  // the printer or the file refused the page
};

// Where a chart window of client rectangle V stands on a page of client
// rectangle P: x and y factors, and the footer box in the window's
// coordinates (left, top, right, bottom as the drawing primitives take them).
struct QGSPrintLayout {
  float xScale = 1.0f;
  float yScale = 1.0f;
  int footerLeft = 0, footerTop = 0, footerRight = 0, footerBottom = 0;
};
// Fills the layout; QGS_PRINT_DONE, or why nothing can be printed.
int QGSComputePrintLayout(const xvt::Rct& prmPage, const xvt::Rct& prmWindow,
                          QGSPrintLayout* prmLayoutP);

// The footer of a printed chart: "<file name><extension> : <title>", cut
// at a whole character to fit 1024 bytes with its terminator.
std::string QGSPrintFooter(const QGSGanttData* prmGanttDataP);

// The print hand-over pair: the chart and the controller being printed,
// both none except while a print call runs.
QGSGanttData* QGSGetPrintGanttData();
QGSGanttSubview* QGSGetPrintController();
// Why the last page routine printed nothing (QGS_PRINT_DONE when it did).
int QGSGetLastPrintFailure();
