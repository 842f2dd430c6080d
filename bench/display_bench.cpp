// Rebuilding a chart window's display: a filter switched (Options, Filters,
// Down Times) and the date kind changed (Analyze, Display Date, Planned and
// back to Scheduled), each chosen in the menu bar of the program's own
// window and followed by the redraw it asks for. Charts of 5,000 to
// 2,000,000 blocks, opened as the program opens them (the scripted
// companion library answers the login).
//
//   QT_QPA_PLATFORM=offscreen build/release/bin/display_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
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
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"

namespace fs = std::filesystem;

namespace {

// One chart window of a generated chart, open in the application.
class OpenChart {
 public:
  explicit OpenChart(int blocks) {
    folder_ = fs::temp_directory_path() /
              ("skedra_display_bench_" + std::to_string(getpid()) + "_" + std::to_string(blocks));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (!chartgen::WriteChart((folder_ / "bench.gna").string(), blocks)) std::abort();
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
  }
  ~OpenChart() {
    app_->FinishFramework();
    app_.reset();
    Settle();
    if (QGSFormsLibrary::IsLoaded() != 0) QGSFormsLibrary::Unload();
    fs::remove_all(folder_);
  }

  // A menu command of the chart window, as the menu bar hands it over,
  // and the redraw it asked for.
  void Choose(long command) {
    app_->DispatchMenuCommand(command, false, false);
    Settle();
  }
  QGSGanttSubview* Controller() const { return doc_->GetController(); }
  int Blocks() const { return doc_->GetGanttData()->CntBlock(); }

 private:
  static void Settle() {
    for (int i = 0; i < 2; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  fs::path folder_;
  std::vector<std::string> args_;
  std::unique_ptr<QGSApplication> app_;
  QGSDocument* doc_ = nullptr;
};

void Setup() {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  hvsetorg(86);
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
}

// Down times hidden, then shown again: each pass rebuilds the display.
void BM_FilterChange(benchmark::State& state) {
  Setup();
  OpenChart chart(static_cast<int>(state.range(0)));
  for (auto _ : state) chart.Choose(14207);
  state.counters["blocks"] = chart.Blocks();
}

// The planned dates, then the calculated dates again.
void BM_DateKindChange(benchmark::State& state) {
  Setup();
  OpenChart chart(static_cast<int>(state.range(0)));
  bool planned = false;
  for (auto _ : state) {
    planned = !planned;
    chart.Choose(planned ? 11102 : 11104);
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
