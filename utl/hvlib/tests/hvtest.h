// Support shared by the utility library's tests: hooks that record or end
// the process, the death-test helper, locale and time-zone guards and
// temporary directories.
#pragma once

#include <cstdarg>
#include <filesystem>
#include <string>
#include <vector>

#include "hvlib.h"

namespace hvtest {

// The whole text of a printf-style format and its arguments.
std::string formatText(const char* format, va_list args);

// A report or print hook that records every text it is given, in order,
// instead of handling it.
extern std::vector<std::string> g_reports;
void recordReport(const char* format, ...);

// Sends the check and error hooks to recordReport, with an empty record,
// and puts the previous hooks back at its end.
class RecordedReports {
 public:
  RecordedReports();
  ~RecordedReports();
  RecordedReports(const RecordedReports&) = delete;
  RecordedReports& operator=(const RecordedReports&) = delete;

 private:
  HVReportHook savedError_;
  HVReportHook savedCheck_;
};

// Ends the process as the real error hook does, with the text on stderr.
void dieReport(const char* format, ...);

// Shows the report on stderr (the handler keeps quiet under HDAEMON), then
// hands it to the library's error handler.
void showThenHandle(const char* format, ...);

// Expects action, with showThenHandle as the error hook, to end the process
// with exit code 1 and message on stderr.
void expectEndsProcess(void (*action)(), const char* message);

// Child side of a report that shows its box and console report: nothing may
// wait for a key.
void interactive();

// Switches the whole locale for one test and restores "C" afterwards.
class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name);
  ~LocaleGuard();
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// Sets the time zone TZ for one test and restores the previous one.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone);
  ~ZoneGuard();
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

 private:
  bool hadZone_;
  std::string oldZone_;
};

// A temporary directory "/tmp/<prefix>.XXXXXX" for one test, removed with
// everything in it at the end. A death-test child runs the test again from
// its start: it takes its parent's directory and leaves it in place.
class TempDir {
 public:
  explicit TempDir(const char* prefix);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
  bool owned_;
};

// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// Orders ints for the sorts and searches.
int compareInt(const void* a, const void* b);

}  // namespace hvtest
