// Redrawing and scrolling the chart canvas, 1200 x 800 pixels, on generated
// charts of 5,000 to 2,000,000 blocks (500 blocks a line over about 80 days
// of a one-year chart):
//   BM_CanvasRedrawAll       the whole chart in view
//   BM_CanvasRedrawDays80    about 80 days in view (every block of a line)
//   BM_CanvasRedrawWeek      one week in view: the reference of the two above
//   BM_CanvasScrollLine      one line down with the scroll bar, repainted as
//                            the window repaints it
//   BM_CanvasRedrawSameView  the whole canvas repainted at that same view:
//                            the reference of the scroll
// Rebuilding the focus group over a chain of 30,000 and 100,000 links (done
// on every selection change while focus is on) must stay well under a
// second (BM_FocusChain).
//
//   QT_QPA_PLATFORM=offscreen build/release/bin/canvas_bench
//   QT_QPA_PLATFORM=offscreen build/release/bin/canvas_bench --benchmark_format=json
// The 2,000,000-block runs take a while to set up; leave them out with
//   --benchmark_filter='-/2000000'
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
#include "qgsubhst.h"
#include "xvt/xvt.h"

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
    xvt::setBeepHook([] {});
    return a;
  }();
  return app;
}

void Start() {
  setenv("TZ", "UTC", 1);
  tzset();
  hvsetorg(86);
  // The chart's texts: the English message file built beside the benchmark.
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
  App();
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

// A chart window with a 1200 x 800 canvas showing [begin + from, begin + to)
// of the chart (the whole chart when both are 0), its top line in the middle
// of the lines. With fewerLines, at most half the chart's lines are in view
// (taller lines when the chart has few), so that the view can scroll.
struct Scene {
  Scene(int blocks, int32_t from, int32_t to, bool fewerLines = false) {
    Start();
    CApplication* app = App();
    data = LoadChart(blocks);
    doc = new CDocument(app, app->NextDocumentNumber());
    auto* win = new CWindow(doc, CRect(0, 0, 1300, 900), "bench");
    controller = new BenchController(win, CRect(0, 0, 1280, 860), data);
    HVMoment begin, end;
    data->GetLimitDate(&begin, &end);
    const bool whole = from == 0 && to == 0;
    // Below the place of the time scale, as in a chart window.
    graph = new QGSGraph(controller, CRect(0, 40, 1200, 840), begin, end,
                         whole ? begin : begin + from, whole ? end : begin + to);
    graph->IniRowData(10);
    for (int i = 0; i < data->CntConnection(); ++i) {
      QGSGanttConnection* c = data->GetConnection(i);
      if (c->CntChild() == 0) graph->SetRowData(i, -1);
      for (int j = 0; j < c->CntChild(); ++j) graph->SetRowData(i, c->GetChild(j));
    }
    graph->SetFirstLine(0);
    graph->SetLastLine(data->CntConnection() - 1);
    graph->SetTopLine(data->CntConnection() / 2);
    const int half = data->CntConnection() / 2;
    if (fewerLines && half > 0 && graph->GetFrame().Height() / graph->GetLineHeight() > half)
      graph->SetLineHeight(graph->GetFrame().Height() / half + 1);
    graph->Size(graph->GetFrame());
    win->FlushInvalid();  // the first paint
  }
  ~Scene() { doc->DoClose(); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  QGSGanttData* data;
  CDocument* doc;
  BenchController* controller;
  QGSGraph* graph;
};

constexpr int32_t kDay = 86400;

void Redraw(benchmark::State& state, int32_t from, int32_t to) {
  Scene scene(static_cast<int>(state.range(0)), from, to);
  for (auto _ : state) scene.graph->Draw(scene.graph->GetFrame());
  state.counters["lines"] = scene.data->CntConnection();
}

void BM_CanvasRedrawAll(benchmark::State& state) { Redraw(state, 0, 0); }
void BM_CanvasRedrawDays80(benchmark::State& state) { Redraw(state, 0, 80 * kDay); }
void BM_CanvasRedrawWeek(benchmark::State& state) { Redraw(state, 7 * kDay, 14 * kDay); }

// One line down, as the scroll bar's arrow does it; at the last line the
// view goes back to the top between two measurements.
void BM_CanvasScrollLine(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), 0, 0, true);
  QGSGraph* graph = scene.graph;
  NScrollBar* bar = graph->GetVScrollBar();
  int scrolled = 0;
  for (auto _ : state) {
    if (!graph->IsVScroll(2)) {
      state.PauseTiming();
      bar->SetPosition(bar->GetMinimum());
      graph->VScroll(SC_THUMB_RELEASED, bar->GetMinimum());
      state.ResumeTiming();
    }
    if (!graph->IsVScroll(2)) {
      state.SkipWithError("the view cannot scroll");
      break;
    }
    const int top = graph->GetTopLine();
    const float position = bar->GetPosition() + bar->GetLineStep();
    bar->SetPosition(position);
    graph->VScroll(SC_LINE_FORWARD, position);
    scrolled += graph->GetTopLine() - top;
  }
  state.counters["lines"] = scene.data->CntConnection();
  // Lines the view moved down, over every run.
  state.counters["scrolled"] = scrolled;
}

// The reference of the scroll: the whole canvas repainted at its view.
void BM_CanvasRedrawSameView(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), 0, 0, true);
  for (auto _ : state) {
    scene.graph->Invalidate();
    scene.graph->UpdateNow();
  }
  state.counters["lines"] = scene.data->CntConnection();
}

#define CANVAS_SIZES Arg(5000)->Arg(50000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_CanvasRedrawAll)->CANVAS_SIZES;
BENCHMARK(BM_CanvasRedrawDays80)->CANVAS_SIZES;
BENCHMARK(BM_CanvasRedrawWeek)->CANVAS_SIZES;
BENCHMARK(BM_CanvasScrollLine)->CANVAS_SIZES;
BENCHMARK(BM_CanvasRedrawSameView)->CANVAS_SIZES;

void BM_FocusChain(benchmark::State& state) {
  Start();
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
