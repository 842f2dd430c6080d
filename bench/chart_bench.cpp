// Loading a large chart: time, and memory held per block.
//
//   build/release/bin/chart_bench
//
// Writes a chart of 500,000 blocks to the temporary folder, then times its
// load next to "wc -l" on the same file.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "chartgen.h"
#include "qgdta.h"
#include "qglibutl.h"

namespace {

constexpr int kBlocks = 500000;

const std::string& ChartFile() {
  static const std::string path = [] {
    std::string file = (std::filesystem::temp_directory_path() / "skedra_bench_large.gna").string();
    if (!chartgen::WriteChart(file, kBlocks)) std::abort();
    return file;
  }();
  return path;
}

// Bytes the allocator holds, small and mapped blocks together.
size_t Held() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A field of /proc/self/status in bytes.
size_t StatusBytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  size_t kb = 0;
  size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, field, length) == 0) kb = std::strtoul(line + length + 1, nullptr, 10);
  }
  std::fclose(status);
  return kb * 1024;
}

// Resets the peak resident size to the present one.
void ResetPeak() {
  FILE* refs = std::fopen("/proc/self/clear_refs", "w");
  if (refs == nullptr) return;
  std::fputs("5", refs);
  std::fclose(refs);
}

void Setup() {
  setenv("TZ", "Europe/Paris", 1);
  tzset();
  hvsetorg(86);
  // The chart's texts: the English message file built beside the benchmark.
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  QGSSetLanguage("ENU");
}

void BM_LoadChart(benchmark::State& state) {
  Setup();
  const std::string& file = ChartFile();
  size_t held = 0;
  size_t peak = 0;
  int blocks = 0;
  for (auto _ : state) {
    size_t before = Held();
    ResetPeak();
    size_t resident = StatusBytes("VmRSS:");
    QGSGanttData chart;
    if (chart.Load(file.c_str()) != 1) state.SkipWithError("the chart did not load");
    held = Held() - before;
    peak = StatusBytes("VmHWM:") - resident;
    blocks = chart.CntBlock();
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = blocks;
  state.counters["bytes_per_block"] = blocks > 0 ? static_cast<double>(held) / blocks : 0;
  state.counters["peak_bytes_per_block"] = blocks > 0 ? static_cast<double>(peak) / blocks : 0;
  state.counters["file_bytes_per_block"] =
      blocks > 0 ? static_cast<double>(std::filesystem::file_size(file)) / blocks : 0;
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file counted by wc -l, for comparison.
void BM_WcLines(benchmark::State& state) {
  std::string command = "wc -l < '" + ChartFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("wc failed");
  }
}
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
