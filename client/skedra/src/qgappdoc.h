// One open chart: the framework document that owns the chart data read from
// one main chart file and the one chart window that shows them.
#pragma once

#include <memory>

#include "framework/application.h"
#include "framework/window.h"
#include "qgsub.h"

class QGSApplication;
class QGSGanttData;
class QGSGraph;

// The chart window's content until the full chart window controller takes
// over: a controller with the chart window's default options that hosts the
// chart canvas over the whole window. The controller proper replaces this
// class in QGSDocument::BuildWindow.
class QGSChartView : public QGSGanttSubview {
 public:
  QGSChartView(CView* prmEnclosure, const CRect& prmFrame, QGSGanttData* prmDataP);

  QGSGanttData* GetGanttData() const override { return data; }
  int GetEditMode() const override { return 0; }
  int GetBorderStyle() const override { return 0x2; }
  int GetFocusMode() const override { return 0; }
  int GetGridMode() const override { return 0x1 | 0x10; }
  int GetCalendarMode() const override { return 0x2; }
  int GetSnapMode() const override { return 0; }
  int GetMoveBlockMode() const override { return 0; }
  int GetTimeFenceShown() const override { return 0; }
  bool MoveBlockCheckConstraints(int, int32_t*) override { return true; }
  bool IsDuplicated(int) override { return true; }
  void MoveBlock(int, int32_t, int, int) override {}
  void UpdateProbe(int32_t) override {}
  void UpdateDate(int32_t) override {}
  void UpdateDuration_2(int32_t) override {}
  void DoCommand(long, CommandData) override {}
  void Size(const CRect& prmFrame) override;

  QGSGraph* GetGraph() const { return graph; }

 private:
  void FillRows();

  QGSGanttData* data;
  QGSGraph* graph = nullptr;
};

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
