// Rebuilding a chart window's display: a filter switched (Options, Filters,
// Down Times) and the date kind changed (Analyze, Display Date, Planned and
// back to Scheduled), each chosen in the menu bar of the program's own
// window and followed by the redraw it asks for. Charts of 5,000 to
// 2,000,000 blocks, opened as the program opens them (the scripted
// companion library answers the login).
//
//   QT_QPA_PLATFORM=offscreen build/release/bin/display_bench
#include <string>

#include "benchapp.h"
#include "chartgen.h"

namespace {

// A chart of that many blocks, open in a chart window.
class OpenChart : public benchapp::OpenChart {
 public:
  explicit OpenChart(int blocks)
      : benchapp::OpenChart("display_bench", blocks, [blocks](const std::filesystem::path& f) {
          return chartgen::WriteChart((f / "bench.gna").string(), blocks);
        }) {}
  int Blocks() const { return Data()->CntBlock(); }
};

// Down times hidden, then shown again: each pass rebuilds the display.
void BM_FilterChange(benchmark::State& state) {
  benchapp::Setup();
  OpenChart chart(static_cast<int>(state.range(0)));
  for (auto _ : state) chart.Choose(QGS_CMD_FILTER_DOWN_TIMES);
  state.counters["blocks"] = chart.Blocks();
}

// The planned dates, then the calculated dates again.
void BM_DateKindChange(benchmark::State& state) {
  benchapp::Setup();
  OpenChart chart(static_cast<int>(state.range(0)));
  bool planned = false;
  for (auto _ : state) {
    planned = !planned;
    chart.Choose(planned ? QGS_CMD_DATE_PLANNED : QGS_CMD_DATE_SCHEDULED);
  }
  state.counters["blocks"] = chart.Blocks();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int blocks : {5000, 50000, 500000, 2000000}) b->Arg(blocks);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FilterChange)->Apply(Sizes);
BENCHMARK(BM_DateKindChange)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) { return benchapp::Main(argc, argv); }
