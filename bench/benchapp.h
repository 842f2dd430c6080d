// Shared by the benchmarks that run the program in their own process: a
// generated chart opened in a chart window as the program opens it (the
// scripted companion library answers the login), the menu commands of that
// window, the start of each benchmark (time zone, English texts) and the
// program's main.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"
#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qgdta.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "qgsub.h"

namespace benchapp {

namespace fs = std::filesystem;

// A chart window of a generated chart, open in the application, in a folder
// of its own that goes with it.
class OpenChart {
 public:
  // The folder is named after the benchmark and the size; write puts the
  // chart "bench.gna" and its companion files into it (false aborts).
  OpenChart(const std::string& prmBench, long prmSize,
            const std::function<bool(const fs::path&)>& prmWrite) {
    folder_ = fs::temp_directory_path() / ("skedra_" + prmBench + "_" + std::to_string(getpid()) +
                                           "_" + std::to_string(prmSize));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (!prmWrite(folder_)) std::abort();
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
  OpenChart(const OpenChart&) = delete;
  OpenChart& operator=(const OpenChart&) = delete;

  // A menu command of the chart window, as the menu bar hands it over, and
  // the redraw it asked for.
  void Choose(long prmCommand) {
    app_->DispatchMenuCommand(prmCommand, false, false);
    Settle();
  }
  QGSGanttSubview* Controller() const { return doc_->GetController(); }
  QGSGanttData* Data() const { return doc_->GetGanttData(); }

  // The events the last step posted, the window's redraw among them.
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
};

// The start of each benchmark: a time zone with daylight saving, the
// library's date origin and the English texts.
inline void Setup() {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  hvsetorg(86);
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
}

// The main of such a benchmark program: offscreen at 96 dpi, with the
// pinned style and font.
inline int Main(int argc, char** argv) {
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

}  // namespace benchapp
