// Shared helpers of the chart data tests: a fixed time zone and origin, a
// check hook that records the reports, and a scratch folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hvlib.h"
#include "qgdta.h"
#include "qglibtest.h"

namespace qgdtatest {

using qglibtest::RecordReport;
using qglibtest::Reports;

// While it lives, no file of the process can grow beyond the given size: a
// write past it fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t prmBytes) {
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limit = previous;
    limit.rlim_cur = prmBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
};

// A scratch folder per test, removed afterwards.
class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qglibtest::StartChecks("Europe/Paris");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    folder = std::filesystem::temp_directory_path() /
             ("skedra_chart_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    hvsetfat(nullptr);
    std::filesystem::remove_all(folder);
  }

  // Writes a file of the scratch folder; lines joined by "\n" unless the
  // text is given whole.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (folder / name).string();
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static std::vector<std::string> Warnings(const QGSGanttData& chart) {
    std::vector<std::string> texts;
    for (int i = 0; i < chart.CntLoadWarning(); ++i) texts.push_back(chart.GetLoadWarning(i));
    return texts;
  }

  // The moment of a date text in the default format.
  static HVMoment At(const char* text) { return hvStringToMoment(text, QGSDEFAULTDATEFORMAT); }

  std::filesystem::path folder;
};

// A small chart's header and records (two lines of two work blocks each),
// and the table of broken main files made from them (qgdtabad_test.cpp).
extern const char kHeader[];
extern const char kRecords[];
struct BadCase {
  const char* name;
  std::string text;
  int loaded;             // what Load gives
  int labels;             // lines read
  int blocks;             // blocks read
  const char* warning;    // a piece of one load warning
  bool blockRangeFilter;  // the filter is the range of the blocks
};
std::vector<BadCase> BadCases();

}  // namespace qgdtatest
