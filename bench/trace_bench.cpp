// Cost of the trace guard at the default level with no mask set: the
// traced function keeps its frame on the stack and prints nothing.
#include "hvlib.h"

#include <benchmark/benchmark.h>

namespace {

__attribute__((noinline)) int untraced(int x) {
  benchmark::DoNotOptimize(x);
  return x + 1;
}

__attribute__((noinline)) int traced(int x) {
  QGS_TRACE("Bench::Traced", HV_RET_INT);
  benchmark::DoNotOptimize(x);
  HV_RETURN(x + 1);
}

void BM_Untraced(benchmark::State& state) {
  int x = 0;
  for (auto _ : state) x = untraced(x);
  benchmark::DoNotOptimize(x);
}

void BM_TracedDefaultLevel(benchmark::State& state) {
  const int liveBefore = hvmemnbm();
  int x = 0;
  for (auto _ : state) x = traced(x);
  benchmark::DoNotOptimize(x);
  // Only the trace stack's first chunk may have been allocated.
  state.counters["new_blocks"] = hvmemnbm() - liveBefore;
}

}  // namespace

BENCHMARK(BM_Untraced);
BENCHMARK(BM_TracedDefaultLevel);

int main(int argc, char** argv) {
  hvlibini();
  char dir[] = "/tmp/trace_benchXXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  hvdbgini(dir, "GNTDBG", "GNTMNT", "GNTERR");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
