// Selecting a block with the focus on the same links: the focus group of a
// chain of links is searched and drawn. The chart (resources of 500 steps)
// is opened as the program opens it, with a link file that chains every
// step to the next; the window shows the whole chart, the focus is set to
// "Same Links" and the chain's link group chosen in the menu bar. Each
// iteration selects the chain's first block, as a click on it does, and
// lets the window draw what changed; the deselection that follows is not
// timed. The first selection in a window just opened, and the deselection,
// are measured apart. The references select the same block with the focus off, and
// select the first block of a chain of 50,000 links with its time scaled to
// the chain's links (a ratio of 1 is a cost that grows linearly with them).
//
//   QT_QPA_PLATFORM=offscreen build/release/bin/focus_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "benchapp.h"
#include "chartgen.h"
#include "qggph.h"

namespace fs = std::filesystem;

namespace {

// Steps are numbered from 1 across the chart, 499 to a resource of 500
// blocks (its down time first): the blocks a chart needs for a chain of
// this many links.
int BlocksForChain(int prmLinks) {
  const int steps = prmLinks + 1;
  const int lines = (steps + 498) / 499;
  return steps + lines;
}

// The link file that chains step i to step i + 1 (an arrow from the first).
bool WriteChain(const fs::path& prmPath, int prmLinks) {
  FILE* out = std::fopen(prmPath.c_str(), "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "ZELVO Gantt\r\n1.00\r\nChain\r\n1 4\r\n255 0 0\r\n");
  for (int i = 1; i <= prmLinks; ++i) std::fprintf(out, "%d %d 1\r\n", i, i + 1);
  const bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}

// The chart of a chain of that many links, open in a chart window.
class ChainChart : public benchapp::OpenChart {
 public:
  explicit ChainChart(int prmLinks)
      : benchapp::OpenChart("focus_bench", prmLinks, [prmLinks](const fs::path& prmFolder) {
          return chartgen::WriteChart((prmFolder / "bench.gna").string(),
                                      BlocksForChain(prmLinks)) &&
                 WriteChain(prmFolder / "bench.L01", prmLinks);
        }) {
    first_ = Data()->FindBlockIndex(1);
    if (first_ < 0 || Data()->GetGanttLink()->CntGroup() != 1) std::abort();
  }

  // Focus on the same links, through the chain's link group.
  void FocusOnLinks() {
    Choose(QGS_CMD_FOCUS_SAME_LINKS);
    if (!Data()->GetGanttLink()->GetIsSelected_2(0)) Choose(QGS_CMD_FIRST_LINK_GROUP);
    if ((Controller()->GetFocusMode() & 2) == 0 || !Data()->GetGanttLink()->GetIsSelected_2(0))
      std::abort();
  }
  void SelectFirst() {
    Controller()->GetGraph()->SelectBlock(false, false, first_);
    Settle();
  }
  void Deselect() {
    Controller()->GetGraph()->DeSelectBlock(false, false);
    Settle();
  }

 private:
  int first_ = -1;
};

void Select(benchmark::State& state, bool prmFocus) {
  benchapp::Setup();
  ChainChart chart(static_cast<int>(state.range(0)));
  if (prmFocus) chart.FocusOnLinks();
  for (auto _ : state) {
    chart.SelectFirst();
    state.PauseTiming();
    if (prmFocus && chart.Controller()->GetGraph()->CntFocusGroup() != 2 * state.range(0) + 1)
      state.SkipWithError("the focus group is not the chain");
    chart.Deselect();
    state.ResumeTiming();
  }
  state.counters["links"] = static_cast<double>(state.range(0));
}

void BM_FocusChainSelect(benchmark::State& state) { Select(state, true); }

// Deselecting the chain's first block: the group's extent is repainted
// and the group let go.
void BM_FocusChainDeselect(benchmark::State& state) {
  benchapp::Setup();
  ChainChart chart(static_cast<int>(state.range(0)));
  chart.FocusOnLinks();
  for (auto _ : state) {
    state.PauseTiming();
    chart.SelectFirst();
    if (chart.Controller()->GetGraph()->CntFocusGroup() != 2 * state.range(0) + 1)
      state.SkipWithError("the focus group is not the chain");
    state.ResumeTiming();
    chart.Deselect();
  }
  state.counters["links"] = static_cast<double>(state.range(0));
}

// The first selection after the chart opened and the focus was set, as a
// planner's first click makes it: nothing the focus search keeps from an
// earlier search is there yet.
void BM_FocusChainFirstSelect(benchmark::State& state) {
  benchapp::Setup();
  for (auto _ : state) {
    state.PauseTiming();
    auto chart = std::make_unique<ChainChart>(static_cast<int>(state.range(0)));
    chart->FocusOnLinks();
    state.ResumeTiming();
    chart->SelectFirst();
    state.PauseTiming();
    if (chart->Controller()->GetGraph()->CntFocusGroup() != 2 * state.range(0) + 1)
      state.SkipWithError("the focus group is not the chain");
    chart.reset();
    state.ResumeTiming();
  }
  state.counters["links"] = static_cast<double>(state.range(0));
}
void BM_SelectWithoutFocus(benchmark::State& state) { Select(state, false); }

// The chain whose cost per link the larger chains are measured against.
constexpr int kScaleLinks = 50000;

// The focus selection on the chain of kScaleLinks links, each iteration's
// time multiplied by (links of the size) / kScaleLinks.
void BM_FocusChainSelectScaled(benchmark::State& state) {
  benchapp::Setup();
  ChainChart chart(kScaleLinks);
  chart.FocusOnLinks();
  const double scale = static_cast<double>(state.range(0)) / kScaleLinks;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    chart.SelectFirst();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count() * scale);
    if (chart.Controller()->GetGraph()->CntFocusGroup() != 2 * kScaleLinks + 1)
      state.SkipWithError("the focus group is not the chain");
    chart.Deselect();
  }
  state.counters["links"] = static_cast<double>(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int links : {1000, 50000, 100000, 500000}) b->Arg(links);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FocusChainSelect)->Apply(Sizes);
BENCHMARK(BM_SelectWithoutFocus)->Apply(Sizes);
BENCHMARK(BM_FocusChainDeselect)->Apply(Sizes);
BENCHMARK(BM_FocusChainFirstSelect)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(500000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusChainSelectScaled)
    ->Arg(kScaleLinks)
    ->Arg(100000)
    ->Arg(500000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchapp::Main(argc, argv); }
