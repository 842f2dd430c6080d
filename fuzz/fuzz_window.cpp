// A chart window built from fuzzed chart files: the program's application
// over the scripted companion library opens the chart the way the File
// menu opens it, on the offscreen platform, draws the window whole and
// closes it. One application serves every input, as one program run opens
// and closes chart after chart; it is made anew only when a chart would not
// close.
//
// Input: the parts of fuzz_common.h's Split, in the order .gna, .sch, .V01,
// .C01, .L01, .N01.
#include <dlfcn.h>

#include <QCoreApplication>
#include <fstream>
#include <memory>

#include "framework/window.h"
#include "fuzz_common.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qglibdll.h"
#include "qglibutl.h"
#include "xvttest/xvttest.h"

namespace {
std::filesystem::path g_home;
std::unique_ptr<QGSApplication> g_app;

// The application as the program starts it, without a chart to open.
QGSApplication* Application() {
  if (g_app) return g_app.get();
  // The application's end unloads the library; each start loads it anew.
  if (!QGSFormsLibrary::IsLoaded() && QGSFormsLibrary::Load() == nullptr) std::abort();
  g_app = std::make_unique<QGSApplication>();
  std::vector<std::string> storage = {(g_home / "skedra").string(), "/dsn:none",
                                      "/user:planner", "/login:planner"};
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  if (g_app->Begin(argc, argv.data()) != 1) std::abort();
  xvttest::processEvents();
  return g_app.get();
}

void EndApplication() {
  if (!g_app) return;
  g_app->FinishFramework();
  g_app.reset();
  xvttest::processEvents();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("HDAEMON");
  fuzzutil::InstallHooks();
  fuzzutil::OpenMessages(QGSSetLanguage);
  xvttest::ensureApplication();
  // At the fuzzer's normal end the process leaves before the toolkit's
  // application is destroyed after its plugins (a crash of the toolkit's
  // own teardown, not of the program's).
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(g_home, error);
    std::_Exit(0);
  });
  // The companion library's answers: a login without a database, access 2.
  g_home = std::filesystem::temp_directory_path() / ("skedra_fuzz_window_" + std::to_string(getpid()));
  std::filesystem::create_directories(g_home);
  std::ofstream(g_home / "script") << "GetZelvoInfo 1\nGanttAccess 2\nGetLanguageList English|ENU\n";
  setenv("SKEDRA_COMPANION_LIB", COMPANION_LIBRARY, 1);
  setenv("SKEDRA_COMPANION_SCRIPT", (g_home / "script").c_str(), 1);
  // The log is a file of its own, emptied for every input: the library
  // logs to regular files only.
  setenv("SKEDRA_COMPANION_LOG", (g_home / "companion.log").c_str(), 1);
  // The companion library stays mapped: the fuzzer's coverage counters
  // live in it.
  if (dlopen(COMPANION_LIBRARY, RTLD_NOW | RTLD_NODELETE) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".gna", ".sch", ".V01", ".C01", ".L01", ".N01"};
  std::filesystem::path folder = fuzzutil::Scratch();
  std::vector<std::string_view> parts = fuzzutil::Split(data, size);
  for (size_t i = 0; i < parts.size() && i < std::size(kExtensions); ++i)
    fuzzutil::WriteFile(folder / (std::string("chart") + kExtensions[i]), parts[i]);
  setenv("GANTTFILEPATH", folder.c_str(), 1);
  std::ofstream(g_home / "companion.log", std::ios::trunc).close();
  QGSApplication* app = Application();
  // The chart directory was made anew: it becomes the current one again.
  std::filesystem::current_path(folder);
  app->OpenGanttDocument((folder / "chart.gna").c_str());
  xvttest::processEvents();
  for (CDocument* d : app->GetDocuments()) {
    auto* document = dynamic_cast<QGSDocument*>(d);
    if (document == nullptr || document->GetChartWindow() == nullptr) continue;
    CWindow* window = document->GetChartWindow();
    window->Invalidate();
    window->FlushInvalid();
  }
  const bool closed = app->CloseAll();
  xvttest::processEvents();
  bool left = !closed || !app->GetWindowList().empty();
  for (CDocument* d : app->GetDocuments()) left = left || dynamic_cast<QGSDocument*>(d) != nullptr;
  if (left) EndApplication();
  return 0;
}
