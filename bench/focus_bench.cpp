// Selecting a block with the focus on the same links: the focus group of a
// chain of links is searched and drawn. The chart (resources of 500 steps)
// is opened as the program opens it, with a link file that chains every
// step to the next; the window shows the whole chart, the focus is set to
// "Same Links" and the chain's link group chosen in the menu bar. Each
// iteration selects the chain's first block, as a click on it does, and
// lets the window draw what changed; the deselection that follows is not
// timed. The reference selects the same block with the focus off.
//
//   QT_QPA_PLATFORM=offscreen build/release/bin/focus_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chartgen.h"
#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qggph.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"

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

class ChainChart {
 public:
  explicit ChainChart(int prmLinks) {
    folder_ = fs::temp_directory_path() /
              ("skedra_focus_bench_" + std::to_string(getpid()) + "_" + std::to_string(prmLinks));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (!chartgen::WriteChart((folder_ / "bench.gna").string(), BlocksForChain(prmLinks)) ||
        !WriteChain(folder_ / "bench.L01", prmLinks))
      std::abort();
    std::ofstream(folder_ / "script") << "GetZelvoInfo 1|db|planner||planner\nGanttAccess 1\n"
                                         "GetLanguageList English|ENU\n";
    setenv("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY, 1);
    setenv("SKEDRA_COMPANION_SCRIPT", (folder_ / "script").c_str(), 1);
    setenv("SKEDRA_COMPANION_LOG", (folder_ / "log").c_str(), 1);
    setenv("GANTTFILEPATH", folder_.c_str(), 1);
    unsetenv("SKEDRA_QUIT_AFTER_OPEN");
    if (QGSFormsLibrary::Load() == nullptr) std::abort();
    app_ = std::make_unique<QGSApplication>();
    args_ = {(folder_ / "skedra").string(), "/Open:bench.gna"};
    std::vector<char*> argv;
    for (std::string& s : args_) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    if (app_->Begin(argc, argv.data()) != 1) std::abort();
    for (CDocument* d : app_->GetDocuments())
      if (auto* q = dynamic_cast<QGSDocument*>(d)) doc_ = q;
    if (doc_ == nullptr || doc_->GetController() == nullptr) std::abort();
    doc_->GetChartWindow()->SetDesktopFrame(CRect(0, 0, 1300, 900));
    Settle();
    first_ = doc_->GetGanttData()->FindBlockIndex(1);
    if (first_ < 0 || doc_->GetGanttData()->GetGanttLink()->CntGroup() != 1) std::abort();
  }
  ~ChainChart() {
    app_->FinishFramework();
    app_.reset();
    Settle();
    if (QGSFormsLibrary::IsLoaded() != 0) QGSFormsLibrary::Unload();
    fs::remove_all(folder_);
  }

  // A menu command of the chart window, as the menu bar hands it over.
  void Choose(long prmCommand) {
    app_->DispatchMenuCommand(prmCommand, false, false);
    Settle();
  }
  // Focus on the same links, through the chain's link group.
  void FocusOnLinks() {
    Choose(14102);
    if (!doc_->GetGanttData()->GetGanttLink()->GetIsSelected_2(0)) Choose(13001);
    if ((Controller()->GetFocusMode() & 2) == 0 ||
        !doc_->GetGanttData()->GetGanttLink()->GetIsSelected_2(0))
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
  QGSGanttSubview* Controller() const { return doc_->GetController(); }

  static void Settle() {
    for (int i = 0; i < 2; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

 private:
  fs::path folder_;
  std::vector<std::string> args_;
  std::unique_ptr<QGSApplication> app_;
  QGSDocument* doc_ = nullptr;
  int first_ = -1;
};

void Setup() {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  hvsetorg(86);
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
}

void Select(benchmark::State& state, bool prmFocus) {
  Setup();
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
void BM_SelectWithoutFocus(benchmark::State& state) { Select(state, false); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int links : {1000, 100000}) b->Arg(links);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_FocusChainSelect)->Apply(Sizes);
BENCHMARK(BM_SelectWithoutFocus)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_FONT_DPI", "96", 1);
  hvlibini();
  QApplication qt(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
