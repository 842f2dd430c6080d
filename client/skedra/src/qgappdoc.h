// One open chart: the framework document that owns the chart data read from
// one main chart file and the one chart window that shows them.
#pragma once

#include <memory>

#include "framework/application.h"
#include "framework/window.h"
#include "qgsub.h"

class QGSApplication;
class QGSGanttData;

class QGSDocument : public CDocument {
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

  // Deletes the chart data of a document that opened no window.
  void DiscardData();

  QGSGanttData* GetGanttData() const;
  CWindow* GetChartWindow() const { return window; }
  QGSGanttSubview* GetController() const { return controller; }
  int GetLoadResult() const { return loaded; }
  // "<file name><extension> : <title>".
  std::string WindowTitle() const;

  void GetLoginInfo(const char** dataSource, const char** user, const char** password,
                    const char** login) const;
  const char* GetProgramDirectory() const;
  const char* GetChartDirectory() const;
  const char* GetLanguage() const;
  int GetAccessLevel() const;

 private:
  QGSApplication* App() const;
  // The unsaved-changes question.
  void AskToSave();

  std::unique_ptr<QGSGanttData> ganttData;
  CWindow* window = nullptr;
  QGSGanttSubview* controller = nullptr;
  int loaded = 0;
};
