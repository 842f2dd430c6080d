// A chart: the main file and its companion files, read as the viewer reads
// them, then saved under another name and read back.
//
// Input: the parts of fuzz_common.h's Split, in the order .gna, .sch, .V01,
// .C01, .L01, .N01.
#include <cstring>

#include "fuzz_common.h"
#include "qgdta.h"
#include "qglibutl.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzutil::InstallHooks();
  fuzzutil::OpenMessages(QGSSetLanguage);
  return 0;
}

namespace {
// Blocks of the chart's lines; blocks before the first label belong to no
// line, are reported when read and are not saved.
int LinedBlocks(QGSGanttData& prmChart) {
  int count = 0;
  for (int i = 0; i < prmChart.CntConnection(); ++i)
    count += prmChart.GetConnection(i)->CntChild();
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kExtensions[] = {".gna", ".sch", ".V01", ".C01", ".L01", ".N01"};
  std::filesystem::path folder = fuzzutil::Scratch();
  std::vector<std::string_view> parts = fuzzutil::Split(data, size);
  for (size_t i = 0; i < parts.size() && i < std::size(kExtensions); ++i)
    fuzzutil::WriteFile(folder / (std::string("chart") + kExtensions[i]), parts[i]);
  std::string path = (folder / "chart.gna").string();

  QGSGanttData chart;
  QGSNoProgress progress;
  if (chart.Load(path.c_str(), &progress) != 1) return 0;
  for (int i = 0; i < chart.CntLoadWarning(); ++i) (void)std::strlen(chart.GetLoadWarning(i));

  // What was read is saved whole and reads back the same.
  std::string copy = (folder / "copy.gna").string();
  if (chart.SaveAs(copy.c_str()) != 1) {
    std::fprintf(stderr, "a chart that was read could not be saved\n");
    std::abort();
  }
  QGSGanttData again;
  if (again.Load(copy.c_str(), &progress) != 1 || LinedBlocks(again) != LinedBlocks(chart) ||
      again.CntLabel() != chart.CntLabel()) {
    std::fprintf(stderr, "a saved chart did not read back: %d blocks %d labels, then %d %d\n",
                 LinedBlocks(chart), chart.CntLabel(), LinedBlocks(again), again.CntLabel());
    std::abort();
  }
  return 0;
}
