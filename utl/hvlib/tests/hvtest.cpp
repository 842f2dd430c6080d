// Support shared by the utility library's tests.
#include "hvtest.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace hvtest {

namespace {

// Non-empty only in the child process that gtest starts to run a death test's statement; ordinary
// runs and the parent leave the flag empty.
bool inDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

// Hands a test's directory over to its death-test children.
constexpr const char* kDirVariable = "HVTEST_DIR";

}  // namespace

// Measures on a copy first, since vsnprintf consumes a va_list, then writes into a string of
// exactly that length; size() + 1 lets the terminator land on the string's own end. For "CHUNK:%d"
// with -4 the length is 8. A zero or negative length, which includes an encoding error, gives an
// empty string.
std::string formatText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::vector<std::string> g_reports;

void recordReport(const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_reports.push_back(formatText(format, args));
  va_end(args);
}

// Saves both hooks before pointing them at recordReport, and empties the shared record so each
// test sees only its own reports.
RecordedReports::RecordedReports() : savedError_(hverrorhook), savedCheck_(hvfatalhook) {
  hverrorhook = recordReport;
  hvfatalhook = recordReport;
  g_reports.clear();
}

RecordedReports::~RecordedReports() {
  hverrorhook = savedError_;
  hvfatalhook = savedCheck_;
}

void dieReport(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::exit(1);
}

// The copy is printed and the original still goes to hverrhdl, because a va_list cannot be read
// twice.
void showThenHandle(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  std::vfprintf(stderr, format, copy);
  va_end(copy);
  std::fputc('\n', stderr);
  hverrhdl(format, 0, 0, args);
  va_end(args);
}

// The threadsafe style re-runs the test binary in the child, which inherits HDAEMON set here; the
// hook is set inside the statement, so only the child's hook changes.
void expectEndsProcess(void (*action)(), const char* message) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("HDAEMON", "1", 1);
  EXPECT_EXIT(
      {
        hverrorhook = showThenHandle;
        action();
      },
      ::testing::ExitedWithCode(1), message);
}

void interactive() {
  unsetenv("HDAEMON");
  // With stdin on /dev/null, any read for a key meets end of file at once; exit code 9 keeps a
  // failed redirect apart from the code 1 that death tests expect.
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(9);
}

LocaleGuard::LocaleGuard(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}

LocaleGuard::~LocaleGuard() { std::setlocale(LC_ALL, "C"); }

ZoneGuard::ZoneGuard(const char* zone) {
  // The old value is copied into a string because setenv may invalidate the pointer getenv
  // returned; tzset makes the time functions read the new TZ.
  const char* old = std::getenv("TZ");
  hadZone_ = old != nullptr;
  if (hadZone_) oldZone_ = old;
  setenv("TZ", zone, 1);
  tzset();
}

ZoneGuard::~ZoneGuard() {
  if (hadZone_) {
    setenv("TZ", oldZone_.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TempDir::TempDir(const char* prefix) : owned_(true) {
  const char* parentDir = std::getenv(kDirVariable);
  // A death-test child reuses the directory its parent published in HVTEST_DIR and does not own
  // it, so only the parent removes it.
  if (inDeathTestChild() && parentDir != nullptr) {
    dir_ = parentDir;
    owned_ = false;
    return;
  }
  std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make the temporary directory " + pattern);
  }
  dir_ = pattern;
  setenv(kDirVariable, dir_.c_str(), 1);
}

TempDir::~TempDir() {
  if (!owned_) return;
  std::error_code error;
  // The error_code overload keeps the destructor from throwing; a failed removal becomes a
  // non-fatal test failure.
  std::filesystem::remove_all(dir_, error);
  if (error) ADD_FAILURE() << "cannot remove " << dir_ << ": " << error.message();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int compareInt(const void* a, const void* b) {
  int x = *static_cast<const int*>(a);
  int y = *static_cast<const int*>(b);
  // Gives -1, 0 or 1; x - y could overflow, for example INT_MIN against 1.
  return (x > y) - (x < y);
}

}  // namespace hvtest
