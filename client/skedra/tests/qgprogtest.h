// Shared by the tests that run the whole program in the test process: the
// application started from a command line the way main starts it, on a
// folder of its own holding the demo charts, with the scripted companion
// library and the viewer's own boxes answered by the test; the program can
// be ended and started again; everything it changed is put back afterwards
// (also a folder whose permissions a test took away, the configuration
// folder and the all-links switch).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qgapp.h"
#include "qgappdoc.h"
#include "qglibdll.h"
#include "qglibtest.h"
#include "qglibutl.h"
#include "win/winshim.h"
#include "xvttest/xvttest.h"

namespace qgprogtest {

class Program : public ::testing::Test {
 protected:
  // name: part of the folder's name; answerer: what the viewer's own boxes
  // get; enterFolder: the test runs inside the folder.
  Program(const char* name, WinBoxAnswerer answerer, bool enterFolder = false)
      : name_(name), answerer_(answerer), enterFolder_(enterFolder) {}

  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    hvsetorg(86);
    qglibtest::Reports().clear();
    hvsetfat(qglibtest::RecordReport);
    xvttest::ensureApplication();
    oldDir = std::filesystem::current_path();
    folder = std::filesystem::temp_directory_path() /
             ("skedra_" + name_ + "_" + std::to_string(getpid()));
    qglibtest::UseCompanionFolder(folder, SKEDRA_DEMO_DIR, COMPANION_LIBRARY);
    if (enterFolder_) std::filesystem::current_path(folder);
    qglibtest::UseEnglishTexts();
    QGSSetDataLanguage("");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("QGSALLLNK");
    previousAnswerer = winSetBoxAnswerer(answerer_);
  }

  void TearDown() override {
    winSetBoxAnswerer(previousAnswerer);
    Close();
    std::filesystem::current_path(oldDir);
    // A test may have taken the folder's permissions away.
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder);
    hvsetfat(nullptr);
    unsetenv("GANTTFILEPATH");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("QGSALLLNK");
    qglibtest::UseEnglishTexts();
  }

  // Ends the application as the program's exit does and unloads the
  // companion library; the test may start it again.
  void Close() {
    if (app) {
      if (started) app->FinishFramework();
      app.reset();
    }
    started = false;
    xvttest::processEvents();
    if (QGSFormsLibrary::IsLoaded() != 0) QGSFormsLibrary::Unload();
  }

  // Loads the companion library, makes the application and begins it with
  // these command-line words (the program's name comes first by itself: the
  // program in the folder, unless another is given): what Begin answered,
  // 1 when the framework runs.
  int Begin(const std::vector<std::string>& words, const std::string& program = "") {
    if (QGSFormsLibrary::Load() == nullptr) {
      ADD_FAILURE() << "the companion library does not load";
      return 0;
    }
    app = std::make_unique<QGSApplication>();
    storage = {program.empty() ? (folder / "skedra").string() : program};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    const int result = app->Begin(argc, argv.data());
    started = result == 1;
    xvttest::processEvents();
    return result;
  }

  // Begins the program as Begin does; the chart window it opened, nullptr
  // when it opened none.
  QGSDocument* Start(const std::vector<std::string>& words, const std::string& program = "") {
    if (Begin(words, program) != 1) {
      ADD_FAILURE() << "the application did not begin";
      return nullptr;
    }
    QGSDocument* doc = nullptr;
    for (CDocument* d : app->GetDocuments())
      if (auto* q = dynamic_cast<QGSDocument*>(d); q != nullptr && doc == nullptr) doc = q;
    return doc;
  }

  std::filesystem::path oldDir, folder;
  std::unique_ptr<QGSApplication> app;
  // Whether the application began: only then is its framework finished.
  bool started = false;
  std::vector<std::string> storage;

 private:
  std::string name_;
  WinBoxAnswerer answerer_;
  bool enterFolder_;
  WinBoxAnswerer previousAnswerer = nullptr;
};

}  // namespace qgprogtest
