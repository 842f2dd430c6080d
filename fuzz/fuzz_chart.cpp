// A chart: the main file and its companion files, read as the viewer reads
// them, then saved under another name and read back.
//
// Input: the parts of fuzz_common.h's Split, in the order .gna, .sch, .V01,
// .C01, .L01, .N01.
#include <cstring>
#include <string>
#include <vector>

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

void IgnoreCheck(const char*, ...) {}

// What a load gave, one fact a line: the lists, the line groups, the dates
// of the chart and the load warnings.
std::vector<std::string> Facts(QGSGanttData& prmChart, int prmResult) {
  // A label read without an identifier or a code fails the getters'
  // contract checks, which are no finding here.
  hvsetfat(IgnoreCheck);
  std::vector<std::string> facts;
  HVMoment limit[2] = {0, 0}, filter[2] = {0, 0};
  prmChart.GetLimitDate(&limit[0], &limit[1]);
  prmChart.GetFilterDate(&filter[0], &filter[1]);
  facts.push_back(std::to_string(prmResult) + " " + std::to_string(prmChart.GetDateCount()) + " " +
                  std::to_string(limit[0]) + " " + std::to_string(limit[1]) + " " +
                  std::to_string(filter[0]) + " " + std::to_string(filter[1]));
  for (int i = 0; i < prmChart.CntLabel(); ++i) {
    const QGSGanttLabel* label = prmChart.GetLabel(i);
    facts.push_back(std::to_string(label->GetId()) + " " +
                    (label->GetCode() != nullptr ? label->GetCode() : "-") + " " +
                    (label->GetName() != nullptr ? label->GetName() : "-"));
  }
  for (int i = 0; i < prmChart.CntBlock(); ++i) {
    const QGSGanttBlock& block = prmChart.BlockAt(i);
    std::string fact = std::to_string(block.Id()) + " " + std::to_string(block.Kind()) + " " +
                       (block.Code() != nullptr ? block.Code() : "-") + " " +
                       std::to_string(prmChart.GetSortedBlockIndex(i));
    for (int pair = 0; pair < QGSGanttBlock::kPairs; ++pair) {
      fact += " " + std::to_string(block.PeekBeginDate(pair)) + " " +
              std::to_string(block.PeekEndDate(pair));
    }
    facts.push_back(fact);
  }
  for (int g = 0; g < prmChart.CntConnection(); ++g) {
    const QGSGanttConnection* group = prmChart.GetConnection(g);
    std::string fact = "group " + std::to_string(group->GetLabelIndex());
    for (int c = 0; c < group->CntChild(); ++c) fact += " " + std::to_string(group->GetChild(c));
    facts.push_back(fact);
  }
  for (int i = 0; i < prmChart.CntLoadWarning(); ++i) facts.push_back(prmChart.GetLoadWarning(i));
  hvsetfat(fuzzutil::FatalHook);
  return facts;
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
  const int result = chart.Load(path.c_str(), &progress);

  // Read in pieces on several threads, the main file gives the same chart.
  // The size of the pieces comes from the input's last byte.
  {
    QGSGanttData::SetReadPieceSize(1 + (size > 0 ? data[size - 1] % 23 : 0));
    QGSGanttData pieces;
    const int piecesResult = pieces.Load(path.c_str(), &progress);
    QGSGanttData::SetReadPieceSize(0);
    if (Facts(pieces, piecesResult) != Facts(chart, result)) {
      std::fprintf(stderr, "the chart read in pieces differs from the chart read whole\n");
      std::abort();
    }
  }
  if (result != 1) return 0;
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
