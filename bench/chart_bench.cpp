// Loading a large chart: time, and memory held per block.
//
//   build/release/bin/chart_bench
//   build/release/bin/chart_bench --benchmark_filter=/500000/
//
// BM_LoadChart/<blocks> times the load of a chart of that many blocks (5,000
// to 2,000,000), BM_WcLines/<blocks> "wc -l" on the same file, the pace of
// the disk. Each chart is written to the temporary folder the first time a
// benchmark of its size runs (the largest is about 190 MB) and removed at
// the end of the run; with SKEDRA_BENCH_MAX_BLOCKS set, larger sizes are
// left out (SKEDRA_BENCH_MAX_BLOCKS=5000 for a quick run).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "chartgen.h"
#include "qgdta.h"
#include "qglibutl.h"

namespace {

// The chart of a size, written once per run and removed at its end.
const std::string& ChartFile(int blocks) {
  static struct Files : std::map<int, std::string> {
    ~Files() {
      for (const auto& file : *this) std::remove(file.second.c_str());
    }
  } files;
  auto found = files.find(blocks);
  if (found != files.end()) return found->second;
  std::string file = (std::filesystem::temp_directory_path() /
                      ("skedra_bench_" + std::to_string(getpid()) + "_" +
                       std::to_string(blocks) + ".gna"))
                         .string();
  if (!chartgen::WriteChart(file, blocks)) std::abort();
  return files.emplace(blocks, file).first->second;
}

// The chart sizes, up to SKEDRA_BENCH_MAX_BLOCKS when it is set.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  const char* most = std::getenv("SKEDRA_BENCH_MAX_BLOCKS");
  const long limit = most != nullptr ? std::atol(most) : 0;
  for (int blocks : {5000, 50000, 500000, 2000000}) {
    if (limit <= 0 || blocks <= limit) benchmark->Arg(blocks);
  }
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
  const std::string& file = ChartFile(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_LoadChart)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file counted by wc -l, for comparison.
void BM_WcLines(benchmark::State& state) {
  std::string command =
      "wc -l < '" + ChartFile(static_cast<int>(state.range(0))) + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("wc failed");
  }
}
BENCHMARK(BM_WcLines)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
