// A main file read in pieces on several threads gives exactly what reading
// it on one thread gives: every label and block with all their fields, the
// line groups and their order, the dates of the chart, the load warnings
// with their lines and order, the progress. Each chart is read once on one
// thread, then in pieces of many sizes, down to one byte, so that the ends
// of the pieces fall on every offset of the file.
//
// With SKEDRA_TEST_READ_PIECE set, every test of the program reads its main
// files in pieces of that size.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "qgdta.h"
#include "qgdtatest.h"

namespace {

using qgdtatest::ChartTest;

// The piece size the environment asks for, 0 for none.
size_t PieceOfEnvironment() {
  const char* size = std::getenv("SKEDRA_TEST_READ_PIECE");
  return size != nullptr ? std::strtoul(size, nullptr, 10) : 0;
}

class ReadPieceFromEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { QGSGanttData::SetReadPieceSize(PieceOfEnvironment()); }
};
const auto* const kReadPiece =
    ::testing::AddGlobalTestEnvironment(new ReadPieceFromEnvironment);

// The progress as the load reports it.
class ProgressLog : public QGSLoadProgress {
 public:
  void Show(const char*) override {}
  void SetText(const char* prmTextP) override { log.push_back(std::string("text ") + prmTextP); }
  void SetProgression(int prmPercent) override { log.push_back(std::to_string(prmPercent)); }
  int IsCancelled() override { return 0; }
  void Hide() override {}
  std::vector<std::string> log;
};

// Everything a load gives, one fact a line.
std::vector<std::string> Loaded(const std::string& prmPath, size_t prmPiece) {
  QGSGanttData::SetReadPieceSize(prmPiece);
  QGSGanttData chart;
  ProgressLog progress;
  const int result = chart.Load(prmPath.c_str(), &progress);
  // The tests after this one read as the environment asks.
  QGSGanttData::SetReadPieceSize(PieceOfEnvironment());
  std::vector<std::string> facts;
  char fact[2400];
  auto text = [](const char* prmTextP) { return std::string(prmTextP != nullptr ? prmTextP : "(none)"); };
  HVMoment limitBegin = 0, limitEnd = 0, filterBegin = 0, filterEnd = 0;
  chart.GetLimitDate(&limitBegin, &limitEnd);
  chart.GetFilterDate(&filterBegin, &filterEnd);
  std::snprintf(fact, sizeof fact, "load %d labels %d blocks %d groups %d dates %d limit %d %d filter %d %d",
                result, chart.CntLabel(), chart.CntBlock(), chart.CntConnection(),
                chart.GetDateCount(), limitBegin, limitEnd, filterBegin, filterEnd);
  facts.push_back(fact);
  for (int i = 0; i < chart.CntLabel(); ++i) {
    const QGSGanttLabel* label = chart.GetLabel(i);
    facts.push_back("label " + std::to_string(label->GetId()) + " [" + text(label->GetCode()) +
                    "] [" + text(label->GetName()) + "]");
  }
  static const int kModes[] = {QGSDUEDATE, QGSPLANNEDDATE, QGSCALCULATEDDATE, QGSLEVELEDDATE,
                               QGSBACKUPDATE};
  for (int i = 0; i < chart.CntBlock(); ++i) {
    const QGSGanttBlock& block = chart.BlockAt(i);
    std::string line = "block " + std::to_string(block.Id()) + " kind " +
                       std::to_string(block.Kind()) + " key " +
                       std::to_string(block.SequenceKey()) + " [" + text(block.Code()) + "]";
    for (int mode : kModes) {
      line += " " + std::to_string(block.BeginDate(mode)) + "-" + std::to_string(block.EndDate(mode));
    }
    line += " colour " + std::to_string(chart.ViewColorAt(i)) + " sorted " +
            std::to_string(chart.GetSortedBlockIndex(i));
    facts.push_back(line);
  }
  for (int g = 0; g < chart.CntConnection(); ++g) {
    const QGSGanttConnection* group = chart.GetConnection(g);
    std::string line = "group " + std::to_string(group->GetLabelIndex()) + ":";
    for (int c = 0; c < group->CntChild(); ++c) line += " " + std::to_string(group->GetChild(c));
    facts.push_back(line);
  }
  for (int w = 0; w < chart.CntLoadWarning(); ++w) {
    facts.push_back(std::string("warning ") + chart.GetLoadWarning(w));
  }
  for (const std::string& step : progress.log) facts.push_back("progress " + step);
  return facts;
}

// Reads the chart at path on one thread, then in pieces of each size, and
// compares.
void ExpectSameInPieces(const std::string& prmPath, const std::vector<size_t>& prmSizes,
                        const std::string& prmWhat) {
  const std::vector<std::string> whole = Loaded(prmPath, 0);
  for (size_t size : prmSizes) {
    EXPECT_EQ(Loaded(prmPath, size), whole) << prmWhat << ", pieces of " << size << " bytes";
  }
}

// Piece sizes for a file of that many bytes: every size up to a few lines
// where the file is small, then larger ones.
std::vector<size_t> PieceSizes(size_t prmBytes) {
  std::vector<size_t> sizes;
  const size_t smallest = prmBytes <= 4000 ? 1 : prmBytes <= 20000 ? 5 : 37;
  for (size_t size = smallest; size <= 24; size += smallest) sizes.push_back(size);
  for (size_t size : {40, 97, 256, 1000, 4096}) sizes.push_back(size);
  return sizes;
}

// A generated chart: labels and blocks of both kinds, with the faults a
// file can hold, chosen by the seed.
struct Generated {
  const char* name;
  unsigned seed;
  bool crlf;
  bool orphans;       // blocks before the first label
  int records;
  int faultPercent;  // how often a line is broken
};

std::string Generate(const Generated& prmChart) {
  std::mt19937 random(prmChart.seed);
  auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  auto pick = [&](const std::vector<std::string>& choices) {
    return choices[random() % choices.size()];
  };
  const int fault = prmChart.faultPercent;
  std::string text = qgdtatest::kHeader;
  if (chance(50)) text += "2024.03.01 00:00\n2024.03.30 00:00\n";
  // Identifiers: mostly good, some not above 0 or beyond 32 bits, some no
  // number, some that read as record kinds.
  auto id = [&](int good) {
    if (!chance(fault)) return std::to_string(good);
    return pick({"0", "-4", "4294967308", "2147483648", "-99999999999", "abc", "", "1", "2",
                 " 7", "12 13", "9\t"});
  };
  // Codes and names: some read as record kinds, some hold a tab, a CR, a
  // NUL byte, or run past 1023 bytes.
  auto label = [&](const std::string& plain) {
    if (!chance(fault)) return plain;
    return pick({"0", "1", "2", "5", "", " 1", "1 x", "a\tb", "x\ry", std::string("n\0ul", 4),
                 std::string(1030, 'w'), std::string(1023, 'v'), "2024.03.05 06:00"});
  };
  auto date = [&](int day, int hour) {
    char text[40];
    std::snprintf(text, sizeof text, "2024.03.%02d %02d:%02d", day, hour, static_cast<int>(random() % 60));
    if (!chance(fault)) return std::string(text);
    return pick({"1985.12.31 06:00", "2099.03.08 06:00", "soon", "2024.02.30 06:00", "7", "0",
                 "1", "2", "", "2024.3.5 6:00", std::string(text) + " ", "_", "4294967297",
                 "4294967296"});
  };
  auto block = [&](int number) {
    const int kind = chance(20) ? QGSDOWNTIMEBLOCK : QGSWORKBLOCK;
    std::string record = (chance(fault) ? pick({"  ", "\n", " \n "}) : "") + std::to_string(kind) +
                         "\n" + id(number) + "\n" + label("B" + std::to_string(number)) + "\n";
    const int dates = static_cast<int>(random() % 11);
    const int day = 1 + static_cast<int>(random() % 27);
    for (int d = 0; d < dates; ++d) record += date(day + d / 4, d * 2 % 24) + "\n";
    return record;
  };
  int number = 1;
  if (prmChart.orphans) {
    for (int i = 0; i < 3; ++i) text += block(number++);
  }
  for (int r = 0; r < prmChart.records; ++r) {
    if (chance(25)) {
      text += "0\n" + id(number) + "\n" + label("L" + std::to_string(number)) + "\n" +
              label("Line " + std::to_string(number)) + "\n";
      ++number;
    } else if (chance(fault / 4)) {
      // Unknown kinds, and kinds beyond 32 bits that would wrap to a block
      // or a label.
      text += pick({"5\n", "17\n", "3\n", "4294967297\n", "4294967296\n", "-99999999999\n"});
    } else {
      text += block(number++);
    }
  }
  if (chance(fault)) text += pick({"the end\n", "1\n", "0\n4\n"});
  if (prmChart.crlf) {
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    text = crlf;
  }
  return text;
}

const Generated kGenerated[] = {
    {"Clean", 1, false, false, 40, 0},
    {"CleanCrLf", 2, true, false, 40, 0},
    {"SomeFaults", 3, false, false, 40, 8},
    {"ManyFaults", 4, false, false, 40, 30},
    {"ManyFaultsCrLf", 5, true, false, 40, 30},
    {"BlocksBeforeTheFirstLabel", 6, false, true, 30, 5},
    {"BlocksBeforeTheFirstLabelCrLf", 7, true, true, 30, 20},
    {"MostlyFaults", 8, false, true, 30, 70},
    {"Larger", 9, false, false, 300, 10},
};

class ChartInPieces : public ChartTest, public ::testing::WithParamInterface<Generated> {};

TEST_P(ChartInPieces, ReadsAsOnOneThread) {
  const std::string text = Generate(GetParam());
  const std::string path = Write("pieces.gna", text);
  ExpectSameInPieces(path, PieceSizes(text.size()), "the whole file");
}

TEST_P(ChartInPieces, ReadsAsOnOneThreadCutAnywhere) {
  const std::string text = Generate(GetParam());
  const size_t step = text.size() / 97 + 1;
  for (size_t cut = 1; cut < text.size(); cut += step) {
    const std::string path = Write("cut.gna", text.substr(0, cut));
    ExpectSameInPieces(path, cut <= 6000 ? std::vector<size_t>{1, 3, 16} : std::vector<size_t>{7, 16, 97},
                       "cut at " + std::to_string(cut));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ChartInPieces, ::testing::ValuesIn(kGenerated),
                         [](const ::testing::TestParamInfo<Generated>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ChartTest, TheBrokenFilesReadInPiecesAsOnOneThread) {
  for (const qgdtatest::BadCase& c : qgdtatest::BadCases()) {
    const std::string path = Write("bad.gna", c.text);
    ExpectSameInPieces(path, PieceSizes(c.text.size()), c.name);
  }
}

TEST_F(ChartTest, TheDemoChartsReadInPiecesAsOnOneThread) {
  for (const char* name : {"/demo.gna", "/plant.gna"}) {
    const std::string path = std::string(SKEDRA_DEMO_DIR) + name;
    ExpectSameInPieces(path, PieceSizes(Read(path).size()), name);
  }
}

TEST_F(ChartTest, MoreWarningsThanKeptReadInPiecesAsOnOneThread) {
  // Each block holds lines that are neither dates nor record kinds; the
  // warnings past the last row are counted out at the same one.
  std::string text = qgdtatest::kHeader + std::string("0\n1\nL1\nLine 1\n");
  for (int b = 1; b <= 150; ++b) {
    text += "1\n" + std::to_string(b + 10) + "\nB\n2024.03.04 06:00\n";
    for (int n = 0; n < 8; ++n) text += "x" + std::to_string(n) + "\n";
  }
  const std::string path = Write("many.gna", text);
  ExpectSameInPieces(path, {7, 64, 333, 4096}, "many warnings");
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(path.c_str()), 1);
  EXPECT_EQ(chart.CntLoadWarning(), QGSMAXLOADWARNINGS);
}

TEST_F(ChartTest, TheRestOfTheFileIsThrownAwayAfterALineThatIsNoKind) {
  // Pieces after the stop hold records of their own, which must not count.
  std::string text = qgdtatest::kHeader + std::string(qgdtatest::kRecords) +
                     "0\n9\nL9\nLine 9\nstop here\n";
  for (int r = 0; r < 20; ++r) text += qgdtatest::kRecords;
  const std::string path = Write("stop.gna", text);
  ExpectSameInPieces(path, PieceSizes(text.size()), "stopped");
  QGSGanttData::SetReadPieceSize(16);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(path.c_str()), 1);
  QGSGanttData::SetReadPieceSize(PieceOfEnvironment());
  EXPECT_EQ(chart.CntLabel(), 3);
  EXPECT_EQ(chart.CntBlock(), 4);
}

}  // namespace

namespace {

TEST_F(ChartTest, ALargeChartIsSortedAndColouredAsOneThreadWould) {
  // Enough blocks for the sort and the views to be gone through by several
  // threads: identifiers in no order, some shared by a work block and a
  // down time, some below 0 (dropped).
  std::mt19937 random(11);
  std::string text = qgdtatest::kHeader;
  const int kBlocks = 90000;
  for (int b = 0; b < kBlocks; ++b) {
    if (b % 50 == 0) text += "0\n" + std::to_string(b + 1) + "\nL\nLine\n";
    const int id = static_cast<int>(random() % 60000) + 1;
    text += (b % 7 == 0 ? "2\n" : "1\n") + std::to_string(id) +
            "\nB\n2024.03.04 06:00\n2024.03.05 06:00\n";
  }
  const std::string path = Write("large.gna", text);
  QGSGanttData chart;
  ASSERT_EQ(chart.Load(path.c_str()), 1);
  ASSERT_EQ(chart.CntBlock(), kBlocks);
  // The sorted order: by identifier, work blocks before down times, then by
  // index; every block once.
  std::vector<char> seen(kBlocks, 0);
  for (int p = 0; p < kBlocks; ++p) {
    const int index = chart.GetSortedBlockIndex(p);
    ASSERT_TRUE(index >= 0 && index < kBlocks) << p;
    EXPECT_EQ(seen[index]++, 0) << index;
    if (p == 0) continue;
    const int before = chart.GetSortedBlockIndex(p - 1);
    const QGSGanttBlock& a = chart.BlockAt(before);
    const QGSGanttBlock& b = chart.BlockAt(index);
    const bool aDown = a.Kind() == QGSDOWNTIMEBLOCK, bDown = b.Kind() == QGSDOWNTIMEBLOCK;
    ASSERT_TRUE(a.Id() < b.Id() || (a.Id() == b.Id() && (aDown < bDown || (aDown == bDown && before < index))))
        << p;
  }
  for (int i = 0; i < kBlocks; ++i) {
    ASSERT_EQ(chart.ViewColorAt(i), QGSGetColor(chart.BlockAt(i).Id(), 1)) << i;
    ASSERT_EQ(chart.ViewValueAt(i), chart.BlockAt(i).Id()) << i;
  }
  // Read in pieces of 64 KiB, the chart is the same.
  ExpectSameInPieces(path, {65536}, "large");
}

}  // namespace

namespace {

// The processors the calling thread may run on.
std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  return allowed;
}

// While it lives, the calling thread (and the threads it starts) may run on
// the first prmCount of its processors only.
class Confined {
 public:
  explicit Confined(size_t prmCount) {
    CPU_ZERO(&all);
    EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const std::vector<int> allowed = AllowedProcessors();
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < prmCount && i < allowed.size(); ++i) CPU_SET(allowed[i], &some);
    EXPECT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
  }
  ~Confined() { EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0); }
  Confined(const Confined&) = delete;
  Confined& operator=(const Confined&) = delete;

 private:
  cpu_set_t all;
};

// The threads of this process.
size_t ThreadsNow() {
  size_t threads = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++threads;
  }
  return threads;
}

// The most threads of the process while a chart loads, seen at each of its
// progress steps (taken while the main file is read).
class ThreadWatch : public QGSLoadProgress {
 public:
  void Show(const char*) override {}
  void SetText(const char*) override {}
  void SetProgression(int) override { most = std::max(most, ThreadsNow()); }
  int IsCancelled() override { return 0; }
  void Hide() override {}
  size_t most = 0;
};

}  // namespace

// More threads than processors only take turns, each turn costing processor
// time: the large steps of a load take one thread for each processor the
// program may run on (taskset, a container's processor set), the caller's
// among them, and each step of a load takes the same threads again.
TEST(WorkThreads, FollowTheProcessorsTheProgramMayRunOn) {
  const std::vector<int> allowed = AllowedProcessors();
  ASSERT_FALSE(allowed.empty());
  for (const size_t processors : {size_t{1}, size_t{2}, size_t{3}}) {
    if (allowed.size() < processors) continue;
    SCOPED_TRACE(processors);
    Confined confined(processors);
    EXPECT_EQ(QGSWorkThreads(), processors);
    QGSWorkPool pool;
    // A step cut into ranges, one a thread, that cover the count once.
    std::mutex guard;
    std::vector<std::pair<size_t, size_t>> ranges;
    QGSInParallel(1000, 10, [&](size_t prmFrom, size_t prmTo) {
      std::lock_guard<std::mutex> hold(guard);
      ranges.emplace_back(prmFrom, prmTo);
    });
    std::sort(ranges.begin(), ranges.end());
    ASSERT_EQ(ranges.size(), processors);
    for (size_t r = 0; r < ranges.size(); ++r) {
      EXPECT_EQ(ranges[r].first, r == 0 ? 0 : ranges[r - 1].second);
      EXPECT_LT(ranges[r].first, ranges[r].second);
    }
    EXPECT_EQ(ranges.back().second, 1000u);
    EXPECT_EQ(pool.Threads(), processors - 1);
    // The next steps, one of them inside another, take the pool's threads
    // again (the inner one threads of its own): every piece once, and no
    // thread more in the pool.
    std::vector<std::atomic<int>> done(300);
    QGSInPieces(100, true, [&](size_t prmPiece) {
      ++done[prmPiece];
      if (prmPiece == 0) QGSInPieces(200, true, [&](size_t prmInner) { ++done[100 + prmInner]; });
    });
    for (size_t k = 0; k < done.size(); ++k) EXPECT_EQ(done[k].load(), 1) << k;
    EXPECT_EQ(pool.Threads(), processors - 1);
  }
}

// A step of several threads whose job throws, on the calling thread while
// a helper is still in its own piece, or on a helper: the exception reaches
// the caller (never ending the program), and only once every helper has
// ended its piece, for the helpers work on the caller's locals. With the
// thread's pool (the load's) and with a pool of the step's own.
struct ThrowingStep {
  const char* name;
  bool callerThrows;  // else the helper throws
  bool threadPool;
};

class StepThatThrows : public ::testing::TestWithParam<ThrowingStep> {};

TEST_P(StepThatThrows, LeavesOnceEveryThreadHasEndedItsPiece) {
  if (AllowedProcessors().size() < 2) GTEST_SKIP() << "a step takes helpers on two processors";
  Confined confined(2);
  const ThrowingStep& step = GetParam();
  std::unique_ptr<QGSWorkPool> pool;
  if (step.threadPool) pool = std::make_unique<QGSWorkPool>();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> callerIn{false}, helperIn{false}, thrown{false}, helperEnded{false};
  std::atomic<int> pieces{0};
  bool caught = false;
  try {
    // Two pieces: the caller takes the first, and waits in it until the
    // helper is inside the second.
    QGSInPieces(2, true, [&](size_t) {
      ++pieces;
      if (std::this_thread::get_id() == caller) {
        callerIn = true;
        while (!helperIn) std::this_thread::yield();
        if (step.callerThrows) {
          thrown = true;
          throw std::bad_alloc();
        }
        return;
      }
      helperIn = true;
      if (!step.callerThrows) {
        // Not before the caller is in its piece: a step that a piece left
        // by throwing starts no other piece.
        while (!callerIn) std::this_thread::yield();
        throw std::bad_alloc();
      }
      while (!thrown) std::this_thread::yield();
      // Still busy while the caller's exception is on its way out: a step
      // that let it leave now would find this piece unfinished.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      helperEnded = true;
    });
  } catch (const std::bad_alloc&) {
    caught = true;
    if (step.callerThrows) {
      EXPECT_TRUE(helperEnded.load());
    }
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(pieces.load(), 2);
  // The pool serves the next step as before.
  std::atomic<int> after{0};
  QGSInPieces(8, true, [&](size_t) { ++after; });
  EXPECT_EQ(after.load(), 8);
}

INSTANTIATE_TEST_SUITE_P(Table, StepThatThrows,
                         ::testing::Values(ThrowingStep{"CallerWithTheLoadsPool", true, true},
                                           ThrowingStep{"CallerWithAPoolOfItsOwn", true, false},
                                           ThrowingStep{"HelperWithTheLoadsPool", false, true},
                                           ThrowingStep{"HelperWithAPoolOfItsOwn", false, false}),
                         [](const auto& prmInfo) { return std::string(prmInfo.param.name); });

// A large chart (more than 4 MiB) is read in pieces by one thread for each
// processor allowed, and by the calling thread alone on one processor.
TEST_F(ChartTest, ALargeChartIsReadByAThreadForEachProcessorAllowed) {
  std::string text = qgdtatest::kHeader;
  for (int b = 0; b < 130000; ++b) {
    if (b % 50 == 0) text += "0\n" + std::to_string(b + 1) + "\nL\nLine\n";
    text += "1\n" + std::to_string(b + 1) + "\nB\n2024.03.04 06:00\n2024.03.05 06:00\n";
  }
  ASSERT_GT(text.size(), size_t{5} << 20);
  const std::string path = Write("pieced.gna", text);
  const size_t allowed = AllowedProcessors().size();
  for (const size_t processors : {size_t{1}, size_t{2}, size_t{3}}) {
    if (allowed < processors) continue;
    SCOPED_TRACE(processors);
    Confined confined(processors);
    QGSGanttData::SetReadPieceSize(0);  // the reader's own choice of pieces and threads
    const size_t before = ThreadsNow();
    ThreadWatch watch;
    QGSGanttData chart;
    const int result = chart.Load(path.c_str(), &watch);
    QGSGanttData::SetReadPieceSize(PieceOfEnvironment());
    ASSERT_EQ(result, 1);
    EXPECT_EQ(chart.CntBlock(), 130000);
    EXPECT_EQ(watch.most, before + processors - 1);
  }
}
