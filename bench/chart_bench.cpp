// Loading a large chart: time, and memory held per block.
//
//   build/release/bin/chart_bench
//   build/release/bin/chart_bench --benchmark_filter=/500000/
//
// BM_LoadChart/<blocks> times the load of a chart of that many blocks (5,000
// to 2,000,000), in wall time and in processor time of all its threads; its
// memory counters are the bytes held per block after a load, and the peak
// resident bytes per block of a first load in a process of its own (a cold
// one, as when the program opens a chart) beside the peak of the last load
// here (the allocator warm). BM_LoadFloor/<blocks> is a minimal streaming
// reader of the same file on one thread that builds the same arrays (the
// floor of a load), and
// BM_WcLines/<blocks> "wc -l" on the same file (started directly, no
// shell), the pace of the disk. BM_LoadChartOn2Processors/<blocks> is the
// load with the program confined to two processors (as under
// taskset -c 0,1), BM_LoadChartOn1Processor/<blocks> the load confined to
// the first of them, on one thread; both in wall and processor time. Each chart is written to the temporary
// folder the first time a benchmark of its size runs (the largest is about
// 190 MB) and removed at the end of the run; with SKEDRA_BENCH_CHARTS set to
// a folder, the chart of N blocks is read from N.gna there (written there
// once and kept, see bench/table.py). With SKEDRA_BENCH_MAX_BLOCKS set,
// larger sizes are left out (SKEDRA_BENCH_MAX_BLOCKS=5000 for a quick run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
  static std::map<int, std::string> kept;
  auto found = files.find(blocks);
  if (found != files.end()) return found->second;
  if (const char* folder = std::getenv("SKEDRA_BENCH_CHARTS"); folder != nullptr && *folder) {
    auto& path = kept[blocks];
    if (path.empty()) {
      path = (std::filesystem::path(folder) / (std::to_string(blocks) + ".gna")).string();
      if (!std::filesystem::exists(path) && !chartgen::WriteChart(path, blocks)) std::abort();
    }
    return path;
  }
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

// One load of a chart: the blocks, the bytes the allocator holds for the
// chart afterwards and the growth of the peak resident size during the load.
struct Loaded {
  int blocks = 0;
  size_t held = 0;
  size_t peak = 0;
};

Loaded LoadOnce(const char* prmFileP) {
  Loaded loaded;
  const size_t before = Held();
  ResetPeak();
  const size_t resident = StatusBytes("VmRSS:");
  QGSGanttData chart;
  if (chart.Load(prmFileP) != 1) return loaded;
  loaded.held = Held() - before;
  loaded.peak = StatusBytes("VmHWM:") - resident;
  loaded.blocks = chart.CntBlock();
  return loaded;
}

// The option of the program run that loads a chart once, cold: the first
// load in a fresh process, measured and written to its output as
// "<blocks> <held bytes> <peak bytes>".
constexpr char kColdLoad[] = "--cold-load=";

int ColdLoad(const char* prmFileP) {
  Setup();
  const Loaded loaded = LoadOnce(prmFileP);
  if (loaded.blocks <= 0) return 1;
  std::printf("%d %zu %zu\n", loaded.blocks, loaded.held, loaded.peak);
  return 0;
}

// The first load of the chart in a process of its own (this program again).
bool LoadCold(const std::string& prmFile, Loaded* prmLoadedP) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  std::string option = kColdLoad + prmFile;
  char* argv[] = {self, option.data(), nullptr};
  int out[2];
  if (pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t got; error == 0 && (got = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  int status = 0;
  if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return false;
  return std::sscanf(text.c_str(), "%d %zu %zu", &prmLoadedP->blocks, &prmLoadedP->held,
                     &prmLoadedP->peak) == 3;
}

void BM_LoadChart(benchmark::State& state) {
  Setup();
  const std::string& file = ChartFile(static_cast<int>(state.range(0)));
  Loaded cold;
  if (!LoadCold(file, &cold)) state.SkipWithError("the cold load failed");
  Loaded warm;
  for (auto _ : state) {
    warm = LoadOnce(file.c_str());
    if (warm.blocks <= 0) state.SkipWithError("the chart did not load");
    benchmark::DoNotOptimize(warm.blocks);
  }
  const double blocks = warm.blocks;
  state.counters["blocks"] = blocks;
  state.counters["bytes_per_block"] = blocks > 0 ? static_cast<double>(warm.held) / blocks : 0;
  state.counters["peak_bytes_per_block"] =
      cold.blocks > 0 ? static_cast<double>(cold.peak) / cold.blocks : 0;
  state.counters["warm_peak_bytes_per_block"] =
      blocks > 0 ? static_cast<double>(warm.peak) / blocks : 0;
  state.counters["file_bytes_per_block"] =
      blocks > 0 ? static_cast<double>(std::filesystem::file_size(file)) / blocks : 0;
}
BENCHMARK(BM_LoadChart)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// While it lives, this thread (and the threads it starts, those of a load
// among them) may run on the first prmCount processors it was allowed.
class Confined {
 public:
  explicit Confined(int prmCount) {
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < prmCount) return;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < prmCount; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &some);
        ++taken;
      }
    }
    held = sched_setaffinity(0, sizeof some, &some) == 0;
  }
  ~Confined() {
    if (held) sched_setaffinity(0, sizeof all, &all);
  }
  Confined(const Confined&) = delete;
  Confined& operator=(const Confined&) = delete;
  bool Held() const { return held; }

 private:
  cpu_set_t all;
  bool held = false;
};

// The load confined to a few processors (the machine's first ones the
// program may use, as taskset -c 0,1 would), in wall time and in processor
// time of all its threads; one load before the timed ones, so that the
// allocator is as warm in each.
void LoadConfined(benchmark::State& state, int prmProcessors) {
  Setup();
  const std::string& file = ChartFile(static_cast<int>(state.range(0)));
  Confined confined(prmProcessors);
  if (!confined.Held()) {
    state.SkipWithError("fewer processors allowed than the benchmark confines the load to");
    return;
  }
  int blocks = LoadOnce(file.c_str()).blocks;
  for (auto _ : state) {
    blocks = LoadOnce(file.c_str()).blocks;
    if (blocks <= 0) state.SkipWithError("the chart did not load");
    benchmark::DoNotOptimize(blocks);
  }
  state.counters["blocks"] = blocks;
  state.counters["processors"] = prmProcessors;
}

// On two processors (taskset -c 0,1, CI on two cores, a container's
// processor set of two): the load's threads.
void BM_LoadChartOn2Processors(benchmark::State& state) { LoadConfined(state, 2); }
BENCHMARK(BM_LoadChartOn2Processors)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// On one processor, the first of those two: the load on one thread.
void BM_LoadChartOn1Processor(benchmark::State& state) { LoadConfined(state, 1); }
BENCHMARK(BM_LoadChartOn1Processor)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

// The same file counted by wc -l, started directly (no shell), for
// comparison.
void BM_WcLines(benchmark::State& state) {
  std::string file = ChartFile(static_cast<int>(state.range(0)));
  char wc[] = "wc", lines[] = "-l";
  char* argv[] = {wc, lines, file.data(), nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("wc failed");
    posix_spawn_file_actions_destroy(&actions);
  }
}
BENCHMARK(BM_WcLines)->Apply(Sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor of a load: the chart file read in large pieces and split into
// lines once, its records turned into the arrays a chart keeps (lines with
// their blocks' positions, blocks with their identifier, kind, code and
// dates, the codes in large chunks), with the arrays reserved from the
// file's size. It checks nothing the viewer checks.
namespace floor {

constexpr int kPairs = 5;

struct Block {
  int id = 0;
  int kind = 0;
  int sequenceKey = 0;
  const char* code = nullptr;
  const char* name = nullptr;
  int32_t begin[kPairs] = {};
  int32_t end[kPairs] = {};
};

struct Label {
  int id = 0;
  const char* code = nullptr;
  const char* name = nullptr;
};

struct Chart {
  std::vector<Label> labels;
  std::vector<Block> blocks;
  std::vector<std::vector<int>> lines;
  std::vector<std::unique_ptr<char[]>> chunks;
  size_t chunkUsed = 0;
  size_t chunkSize = 0;

  const char* Keep(const char* text, size_t length) {
    if (chunks.empty() || chunkUsed + length + 1 > chunkSize) {
      chunkSize = std::max<size_t>(1 << 20, length + 1);
      chunks.emplace_back(new char[chunkSize]);
      chunkUsed = 0;
    }
    char* to = chunks.back().get() + chunkUsed;
    std::memcpy(to, text, length);
    to[length] = '\0';
    chunkUsed += length + 1;
    return to;
  }
};

int Number(const char* p, const char* end) {
  int n = 0;
  bool minus = p < end && *p == '-';
  for (p += minus; p < end && *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return minus ? -n : n;
}

// "YYYY.MM.DD HH:MM" in seconds from 1 January 1970 (days from the civil
// date, as the well-known algorithm counts them).
int32_t Moment(const char* p, const char* end) {
  if (end - p < 16) return 0;
  int y = Number(p, p + 4), m = Number(p + 5, p + 7), d = Number(p + 8, p + 10);
  const int hh = Number(p + 11, p + 13), mm = Number(p + 14, p + 16);
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = int64_t{era} * 146097 + doe - 719468;
  return static_cast<int32_t>(days * 86400 + hh * 3600 + mm * 60);
}

// Reads a chart file; the number of blocks, -1 when it cannot be read.
int Read(const char* path, Chart& chart) {
  FILE* in = std::fopen(path, "rb");
  if (in == nullptr) return -1;
  // About 95 bytes of text a block in the generated charts.
  chart.blocks.reserve(std::filesystem::file_size(path) / 90 + 16);
  std::vector<char> buffer(1 << 20);
  size_t kept = 0;  // the start of an unfinished record, moved to the front
  int header = 8;   // the file's header lines
  struct Field {
    const char* p;
    const char* end;
  } f[8];
  auto record = [&] {
    const int kind = Number(f[0].p, f[0].end);
    if (kind == 0) {
      chart.labels.push_back({Number(f[1].p, f[1].end), chart.Keep(f[2].p, f[2].end - f[2].p),
                              chart.Keep(f[3].p, f[3].end - f[3].p)});
      chart.lines.emplace_back();
      return;
    }
    Block& b = chart.blocks.emplace_back();
    b.id = Number(f[1].p, f[1].end);
    b.kind = kind;
    b.code = chart.Keep(f[2].p, f[2].end - f[2].p);
    b.begin[2] = Moment(f[3].p, f[3].end);
    b.end[2] = Moment(f[4].p, f[4].end);
    if (kind == 1) {
      b.begin[1] = Moment(f[5].p, f[5].end);
      b.end[1] = Moment(f[6].p, f[6].end);
    }
    if (!chart.lines.empty()) chart.lines.back().push_back(static_cast<int>(chart.blocks.size()) - 1);
  };
  for (;;) {
    if (kept == buffer.size()) buffer.resize(buffer.size() * 2);  // a record longer than a piece
    const size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, in);
    if (got == 0) break;
    const char* p = buffer.data();
    const char* const end = p + kept + got;
    const char* start = p;  // of the record being read
    int wanted = 0, have = 0;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
      if (nl == nullptr) break;
      const char* last = nl > p && nl[-1] == '\r' ? nl - 1 : nl;
      if (header > 0) {
        --header;
      } else {
        if (wanted == 0) {
          const int kind = Number(p, last);
          wanted = kind == 0 ? 4 : kind == 2 ? 5 : 7;
        }
        f[have++] = {p, last};
        if (have == wanted) {
          record();
          wanted = have = 0;
        }
      }
      p = nl + 1;
      if (wanted == 0) start = p;
    }
    kept = static_cast<size_t>(end - start);
    std::memmove(buffer.data(), start, kept);
  }
  std::fclose(in);
  return static_cast<int>(chart.blocks.size());
}

}  // namespace floor

void BM_LoadFloor(benchmark::State& state) {
  const std::string& file = ChartFile(static_cast<int>(state.range(0)));
  int blocks = 0;
  for (auto _ : state) {
    floor::Chart chart;
    blocks = floor::Read(file.c_str(), chart);
    if (blocks <= 0) state.SkipWithError("the chart was not read");
    benchmark::DoNotOptimize(chart.blocks.data());
  }
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_LoadFloor)
    ->Apply(Sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->MeasureProcessCPUTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], kColdLoad, sizeof kColdLoad - 1) == 0)
    return ColdLoad(argv[1] + sizeof kColdLoad - 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
