// Redrawing the chart canvas: the cost of one full redraw must not grow with
// the chart. Draws the same window of a chart of 100,000 and of 500,000
// blocks, zoomed to one week and scrolled to the middle of the lines.
// Rebuilding the focus group over a chain of 30,000 and 100,000 links (done
// on every selection change while focus is on) must stay well under a
// second.
//
//   QT_QPA_PLATFORM=offscreen build/release/bin/canvas_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "chartgen.h"
#include "framework/application.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgdta.h"
#include "qggph.h"
#include "qglibutl.h"
#include "qgsub.h"

namespace {

class BenchController : public QGSGanttPaneHost {
 public:
  BenchController(CView* enclosure, const CRect& frame, QGSGanttData* data)
      : QGSGanttPaneHost(enclosure, frame), data_(data) {}
  QGSGanttData* GetGanttData() const override { return data_; }
  int GetEditMode() const override { return 0; }
  int GetBorderStyle() const override { return 0x10; }
  int GetFocusMode() const override { return focus; }
  int GetGridMode() const override { return 0x1 | 0x8; }
  int GetCalendarMode() const override { return 0; }
  int GetSnapMode() const override { return 0; }
  int GetMoveBlockMode() const override { return 0; }
  int GetTimeFenceShown() const override { return 0; }
  bool MoveBlockCheckConstraints(int, int32_t*) override { return true; }
  bool IsDuplicated(int) override { return false; }
  int MoveBlock(int, int32_t, int, int) override { return 0; }
  void UpdateProbe(int32_t) override {}
  void UpdateDate(int32_t) override {}
  void UpdateDuration_2(int32_t) override {}
  void DoCommand(long, CommandData) override {}

  int focus = 0;

 private:
  QGSGanttData* data_;
};

CApplication* App() {
  static CApplication* app = [] {
    static int argc = 1;
    static char arg0[] = "canvas_bench";
    static char* argv[] = {arg0, nullptr};
    auto* a = new CApplication();
    a->StartFramework(argc, argv, "bench");
    return a;
  }();
  return app;
}

QGSGanttData* LoadChart(int blocks) {
  static std::map<int, std::unique_ptr<QGSGanttData>> charts;
  auto& chart = charts[blocks];
  if (!chart) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("skedra_canvas_bench_" + std::to_string(blocks) + ".gna"))
                                 .string();
    if (!chartgen::WriteChart(file, blocks)) std::abort();
    chart = std::make_unique<QGSGanttData>();
    if (chart->Load(file.c_str()) != 1) std::abort();
    std::filesystem::remove(file);
  }
  return chart.get();
}

void BM_CanvasRedraw(benchmark::State& state) {
  setenv("TZ", "UTC", 1);
  tzset();
  hvsetorg(86);
  // The chart's texts: the English message file built beside the benchmark.
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
  CApplication* app = App();
  QGSGanttData* data = LoadChart(static_cast<int>(state.range(0)));
  auto* doc = new CDocument(app, app->NextDocumentNumber());
  auto* win = new CWindow(doc, CRect(0, 0, 1300, 900), "bench");
  auto* controller = new BenchController(win, CRect(0, 0, 1280, 860), data);
  HVMoment begin, end;
  data->GetLimitDate(&begin, &end);
  const int32_t week = 7 * 86400;
  auto* graph = new QGSGraph(controller, CRect(0, 0, 1200, 800), begin, end, begin + week,
                             begin + 2 * week);
  graph->IniRowData(10);
  for (int i = 0; i < data->CntConnection(); ++i) {
    QGSGanttConnection* c = data->GetConnection(i);
    if (c->CntChild() == 0) graph->SetRowData(i, -1);
    for (int j = 0; j < c->CntChild(); ++j) graph->SetRowData(i, c->GetChild(j));
  }
  graph->SetFirstLine(0);
  graph->SetLastLine(data->CntConnection() - 1);
  graph->SetTopLine(data->CntConnection() / 2);
  graph->Size(graph->GetFrame());
  for (auto _ : state) graph->Draw(graph->GetFrame());
  state.counters["lines"] = data->CntConnection();
  doc->DoClose();
}
BENCHMARK(BM_CanvasRedraw)->Arg(100000)->Arg(500000)->Unit(benchmark::kMicrosecond);

void BM_FocusChain(benchmark::State& state) {
  setenv("TZ", "UTC", 1);
  tzset();
  hvsetorg(86);
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
  CApplication* app = App();
  const int links = static_cast<int>(state.range(0));
  QGSGanttData* data = LoadChart(links + 1);
  QGSGanttLink* linkData = data->GetGanttLink();
  if (linkData->CntGroup() == 0) {  // the chart is kept between runs
    const int g = linkData->AddGroup("chain", ".L01", 3);
    for (int i = 0; i < links; ++i) linkData->SetLink(i, i + 1, 1, g, i);
  }
  auto* doc = new CDocument(app, app->NextDocumentNumber());
  auto* win = new CWindow(doc, CRect(0, 0, 1300, 900), "bench");
  auto* controller = new BenchController(win, CRect(0, 0, 1280, 860), data);
  controller->focus = 0x2;
  HVMoment begin, end;
  data->GetLimitDate(&begin, &end);
  auto* graph = new QGSGraph(controller, CRect(0, 0, 1200, 800), begin, end, begin, end);
  graph->IniRowData(10);
  for (int i = 0; i < data->CntConnection(); ++i) {
    QGSGanttConnection* c = data->GetConnection(i);
    if (c->CntChild() == 0) graph->SetRowData(i, -1);
    for (int j = 0; j < c->CntChild(); ++j) graph->SetRowData(i, c->GetChild(j));
  }
  graph->SetFirstLine(0);
  graph->SetLastLine(data->CntConnection() - 1);
  graph->Size(graph->GetFrame());
  graph->SelectBlock(false, false, 0);
  for (auto _ : state) graph->UpdateFocusGroup(0);
  state.counters["entries"] = graph->CntFocusGroup();
  doc->DoClose();
}
BENCHMARK(BM_FocusChain)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
