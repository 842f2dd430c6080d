// Shared by the viewer's tests: the English message file built with the
// program, opened through its ini file, a check hook that records the
// reports it is given, and a scratch folder for the program itself.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qglibutl.h"

namespace qglibtest {

inline void UseEnglishTexts() {
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 1);
  QGSSetLanguage("ENU");
}

// The reports of the check hook (hvsetfat(RecordReport)), in order.
inline std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

inline void RecordReport(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Reports().push_back(text);
}

// The start of a test: the time zone, the library's date origin, the
// English texts, and the check hook recording into an empty Reports().
inline void StartChecks(const char* timeZone) {
  setenv("TZ", timeZone, 1);
  tzset();
  hvsetorg(86);
  UseEnglishTexts();
  Reports().clear();
  hvsetfat(RecordReport);
}

// Empties the folder and makes it the program's: the demo charts (without
// their database and its script) in folder/charts, the chart path, and the
// companion library with its script and log in the folder.
inline void UseCompanionFolder(const std::filesystem::path& folder, const char* demoDir,
                               const char* companionLibrary) {
  namespace fs = std::filesystem;
  fs::remove_all(folder);
  fs::create_directories(folder / "charts");
  for (const auto& e : fs::directory_iterator(demoDir))
    if (e.path().filename().string().rfind("demo.", 0) == 0 && e.path().extension() != ".db" &&
        e.path().extension() != ".py")
      fs::copy_file(e.path(), folder / "charts" / e.path().filename());
  setenv("SKEDRA_COMPANION_LIB", companionLibrary, 1);
  setenv("SKEDRA_COMPANION_SCRIPT", (folder / "script").c_str(), 1);
  setenv("SKEDRA_COMPANION_LOG", (folder / "log").c_str(), 1);
  setenv("GANTTFILEPATH", (folder / "charts").c_str(), 1);
  unsetenv("SKEDRA_QUIT_AFTER_OPEN");
}

}  // namespace qglibtest
