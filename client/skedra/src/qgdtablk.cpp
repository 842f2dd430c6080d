// Blocks, labels, line groups; the sorts and lookups of the chart data.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "qgdta.h"

// ---------------------------------------------------------------------------
// QGSGanttBlock
// ---------------------------------------------------------------------------

// A large chart holds millions of blocks: one fits in a cache line.
static_assert(sizeof(QGSGanttBlock) <= 64);

int QGSGanttBlock::PairOf(int prmDateMode) {
  QGS_TRACE("QGSGanttBlock::PairOf", HV_RET_INT);
  HV_RETURN(PairIndex(prmDateMode));
}

void QGSGanttBlock::SetId(int prmId) {
  QGS_TRACE("QGSGanttBlock::SetId", HV_RET_NONE);
  HV_PRECONDITION(prmId > QGSNULADR);
  id = prmId;
}

int QGSGanttBlock::GetId() const {
  QGS_TRACE("QGSGanttBlock::GetId", HV_RET_INT);
  HV_POSTCONDITION(id > QGSNULADR);
  HV_RETURN(id);
}

void QGSGanttBlock::SetKind(int prmKind) {
  QGS_TRACE("QGSGanttBlock::SetKind", HV_RET_NONE);
  kind = prmKind;
}
int QGSGanttBlock::GetType() const {
  QGS_TRACE("QGSGanttBlock::GetType", HV_RET_INT);
  HV_RETURN(kind);
}
void QGSGanttBlock::SetSequenceKey(int prmKey) {
  QGS_TRACE("QGSGanttBlock::SetSequenceKey", HV_RET_NONE);
  sequenceKey = prmKey;
}
int QGSGanttBlock::GetSequenceKey() const {
  QGS_TRACE("QGSGanttBlock::GetSequenceKey", HV_RET_INT);
  HV_RETURN(sequenceKey);
}

void QGSGanttBlock::SetTexts(const char* prmCodeP, const char* prmNameP) {
  const size_t codeLength = prmCodeP != nullptr ? std::strlen(prmCodeP) + 1 : 0;
  const size_t nameLength = prmNameP != nullptr ? std::strlen(prmNameP) + 1 : 0;
  char* copy = static_cast<char*>(hvmemmlc(nullptr, codeLength + nameLength));
  if (copy == nullptr) return;
  if (codeLength > 0) std::memcpy(copy, prmCodeP, codeLength);
  if (nameLength > 0) std::memcpy(copy + codeLength, prmNameP, nameLength);
  if ((texts & kOwned) != 0) hvmemfre(textsP);
  textsP = copy;
  texts = static_cast<uint8_t>(kOwned | (codeLength > 0 ? kHasCode : 0) |
                               (nameLength > 0 ? kHasName : 0));
}

void QGSGanttBlock::SetCode(const char* prmCodeP) {
  QGS_TRACE("QGSGanttBlock::SetCode", HV_RET_NONE);
  HV_PRECONDITION(prmCodeP != 0);
  if (prmCodeP == nullptr) return;
  SetTexts(prmCodeP, GetName());
  HV_POSTCONDITION(Code() != 0);
}

const char* QGSGanttBlock::GetCode() const {
  QGS_TRACE("QGSGanttBlock::GetCode", HV_RET_TEXT);
  HV_ASSERT(GetId() != QGSNULADR);
  HV_RETURN(Code());
}

void QGSGanttBlock::SetName(const char* prmNameP) {
  QGS_TRACE("QGSGanttBlock::SetName", HV_RET_NONE);
  HV_PRECONDITION(prmNameP != 0);
  if (prmNameP == nullptr) return;
  SetTexts(Code(), prmNameP);
  HV_POSTCONDITION(GetName() != 0);
}

const char* QGSGanttBlock::GetName() const {
  QGS_TRACE("QGSGanttBlock::GetName", HV_RET_TEXT);
  if ((texts & kHasName) == 0) HV_RETURN(static_cast<const char*>(nullptr));
  HV_RETURN(static_cast<const char*>((texts & kHasCode) != 0 ? textsP + std::strlen(textsP) + 1
                                                              : textsP));
}

void QGSGanttBlock::SetBeginDate(int prmDateMode, HVMoment prmMoment) {
  QGS_TRACE("QGSGanttBlock::SetBeginDate", HV_RET_NONE);
  int pair = PairOf(prmDateMode);
  if (pair < 0) {
    HV_DEFAULT_ASSERT();
    return;
  }
  begin[pair] = prmMoment;
}

void QGSGanttBlock::SetEndDate(int prmDateMode, HVMoment prmMoment) {
  QGS_TRACE("QGSGanttBlock::SetEndDate", HV_RET_NONE);
  int pair = PairOf(prmDateMode);
  if (pair < 0) {
    HV_DEFAULT_ASSERT();
    return;
  }
  end[pair] = prmMoment;
}

HVMoment QGSGanttBlock::GetBeginDate(int prmDateMode) const {
  QGS_TRACE("QGSGanttBlock::GetBeginDate", HV_RET_INT);
  HV_ASSERT(GetId() != QGSNULADR);
  int pair = PairOf(prmDateMode);
  if (pair < 0) {
    HV_DEFAULT_ASSERT();
    HV_RETURN(static_cast<HVMoment>(0));
  }
  HV_RETURN(begin[pair]);
}

HVMoment QGSGanttBlock::GetEndDate(int prmDateMode) const {
  QGS_TRACE("QGSGanttBlock::GetEndDate", HV_RET_INT);
  HV_ASSERT(GetId() != QGSNULADR);
  int pair = PairOf(prmDateMode);
  if (pair < 0) {
    HV_DEFAULT_ASSERT();
    HV_RETURN(static_cast<HVMoment>(0));
  }
  HV_RETURN(end[pair]);
}

void QGSGanttBlock::FreeTexts() {
  QGS_TRACE("QGSGanttBlock::FreeTexts", HV_RET_NONE);
  if ((texts & kOwned) != 0) hvmemfre(textsP);
  texts = 0;
  textsP = nullptr;
}

// ---------------------------------------------------------------------------
// QGSGanttLabel
// ---------------------------------------------------------------------------

void QGSGanttLabel::SetId(int prmId) {
  QGS_TRACE("QGSGanttLabel::SetId", HV_RET_NONE);
  HV_PRECONDITION(prmId > QGSNULADR);
  id = prmId;
}

int QGSGanttLabel::GetId() const {
  QGS_TRACE("QGSGanttLabel::GetId", HV_RET_INT);
  HV_POSTCONDITION(id > QGSNULADR);
  HV_RETURN(id);
}

void QGSGanttLabel::SetCode(const char* prmCodeP) {
  QGS_TRACE("QGSGanttLabel::SetCode", HV_RET_NONE);
  HV_PRECONDITION(prmCodeP != 0);
  if (prmCodeP == nullptr) return;
  char* copy = hvstrdup(prmCodeP);
  hvmemfre(codeP);
  codeP = copy;
}

const char* QGSGanttLabel::GetCode() const {
  QGS_TRACE("QGSGanttLabel::GetCode", HV_RET_TEXT);
  HV_POSTCONDITION(codeP != 0);
  HV_RETURN(static_cast<const char*>(codeP));
}

void QGSGanttLabel::SetName(const char* prmNameP) {
  QGS_TRACE("QGSGanttLabel::SetName", HV_RET_NONE);
  HV_PRECONDITION(prmNameP != 0);
  if (prmNameP == nullptr) return;
  char* copy = hvstrdup(prmNameP);
  hvmemfre(nameP);
  nameP = copy;
}

const char* QGSGanttLabel::GetName() const {
  QGS_TRACE("QGSGanttLabel::GetName", HV_RET_TEXT);
  HV_POSTCONDITION(nameP != 0);
  HV_RETURN(static_cast<const char*>(nameP));
}

void QGSGanttLabel::FreeTexts() {
  QGS_TRACE("QGSGanttLabel::FreeTexts", HV_RET_NONE);
  hvmemfre(codeP);
  hvmemfre(nameP);
  codeP = nullptr;
  nameP = nullptr;
}

// ---------------------------------------------------------------------------
// QGSGanttConnection
// ---------------------------------------------------------------------------

void QGSGanttConnection::SetLabelIndex(int prmLabelIndex) {
  QGS_TRACE("QGSGanttConnection::SetLabelIndex", HV_RET_NONE);
  labelIndex = prmLabelIndex;
}
int QGSGanttConnection::GetLabelIndex() const {
  QGS_TRACE("QGSGanttConnection::GetLabelIndex", HV_RET_INT);
  HV_RETURN(labelIndex);
}
int QGSGanttConnection::CntChild() const {
  QGS_TRACE("QGSGanttConnection::CntChild", HV_RET_INT);
  HV_RETURN(childIndexCollection.count);
}

int QGSGanttConnection::GetChild(int prmChildIndex) const {
  QGS_TRACE("QGSGanttConnection::GetChild", HV_RET_INT);
  QGS_CHECK_TEXT(prmChildIndex <= childIndexCollection.count,
                 "precondition=> prmChildIndex <= ((childIndexCollection).lls)");
  HV_RETURN(hvlstget<int>(&childIndexCollection, prmChildIndex));
}

void QGSGanttConnection::SetChild(int prmChildIndex, int prmBlockIndex) {
  QGS_TRACE("QGSGanttConnection::SetChild", HV_RET_NONE);
  if (prmChildIndex >= 0 && prmChildIndex < childIndexCollection.count) {
    hvlstdat<int>(&childIndexCollection)[prmChildIndex] = prmBlockIndex;
  } else {
    hvlstapp(&childIndexCollection, prmBlockIndex);
  }
}

void QGSGanttConnection::DelChild(int prmChildIndex) {
  QGS_TRACE("QGSGanttConnection::DelChild", HV_RET_NONE);
  if (prmChildIndex >= 0 && prmChildIndex < childIndexCollection.count) {
    hvlstdel<int>(&childIndexCollection, &prmChildIndex, 1);
  }
}

// ---------------------------------------------------------------------------
// Sorts. Equal keys are ordered by position so that every sort, and every
// lookup after it, gives the same answer on every run.
// ---------------------------------------------------------------------------

namespace {

// A block's place in the order by identifier: work blocks before down-time
// blocks of the same identifier, then file order.
struct BlockKey {
  int id;
  int kind;
  int index;
  bool operator<(const BlockKey& prmOther) const {
    if (id != prmOther.id) return id < prmOther.id;
    if (kind != prmOther.kind) return kind < prmOther.kind;
    return index < prmOther.index;
  }
};

// Sorts the keys side by side (not through the blocks) and writes their
// order; an order already sorted is left as it is.
void sortKeys(std::vector<BlockKey>& prmKeys, int* prmOrderP) {
  if (std::is_sorted(prmKeys.begin(), prmKeys.end())) return;
  std::sort(prmKeys.begin(), prmKeys.end());
  for (size_t i = 0; i < prmKeys.size(); ++i) prmOrderP[i] = prmKeys[i].index;
}

}  // namespace

void QGSGanttData::SortBlockId() {
  QGS_TRACE("QGSGanttData::SortBlockId", HV_RET_NONE);
  int* order = hvlstdat<int>(&sortedBlocks);
  const QGSGanttBlock* all = hvlstdat<QGSGanttBlock>(&blocks);
  std::vector<BlockKey> keys(static_cast<size_t>(sortedBlocks.count));
  for (int i = 0; i < sortedBlocks.count; ++i) {
    keys[static_cast<size_t>(i)] = {all[order[i]].id, all[order[i]].kind, order[i]};
  }
  sortKeys(keys, order);
}

unsigned QGSWorkThreads() {
  // The processors this thread may run on (taskset, a container's
  // processor set): the threads it starts inherit them, and more threads
  // than processors only take turns, each turn costing processor time. A
  // machine with more processors than the set's default size is asked
  // again with a larger set.
  for (int size = CPU_SETSIZE; size <= (1 << 16); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    const int got = sched_getaffinity(0, bytes, set);
    const int error = errno;
    const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return static_cast<unsigned>(std::max(count, 1));
    if (error != EINVAL) break;
  }
  return std::max(std::thread::hardware_concurrency(), 1u);
}

// ---------------------------------------------------------------------------
// Memory of a load
// ---------------------------------------------------------------------------

namespace {

std::atomic<QGSMemoryFault> memoryFault{QGSMemoryFault::kNone};

}  // namespace

void QGSSetMemoryFault(QGSMemoryFault prmPoint) { memoryFault = prmPoint; }

void QGSMemoryFaultAt(QGSMemoryFault prmPoint) {
  QGSMemoryFault expected = prmPoint;
  if (prmPoint != QGSMemoryFault::kNone &&
      memoryFault.compare_exchange_strong(expected, QGSMemoryFault::kNone)) {
    throw std::bad_alloc();
  }
}

void QGSEnsureRoom(size_t prmBytes) {
  QGSMemoryFaultAt(QGSMemoryFault::kReaderArrays);
  if (prmBytes == 0) return;
  void* probe = std::malloc(prmBytes);
  if (probe == nullptr) throw std::bad_alloc();
  std::free(probe);
}

// ---------------------------------------------------------------------------
// QGSWorkPool
// ---------------------------------------------------------------------------

namespace {

// The most threads that share a step: beyond them, the steps wait on
// memory rather than on the processors.
constexpr unsigned kMostWorkThreads = 8;

thread_local QGSWorkPool* currentPool = nullptr;

}  // namespace

struct QGSWorkPool::Crew {
  mutable std::mutex lock;
  std::condition_variable work;  // a job was given, or the pool ends
  std::condition_variable done;  // a thread ended its job
  std::vector<std::thread> threads;
  std::function<void()> job;
  unsigned helpers = 0;     // the threads that run the present job
  unsigned generation = 0;  // counts the jobs given
  unsigned running = 0;     // the threads still in the present job
  bool busy = false;        // a job given and not waited for
  bool ending = false;
  // The first exception a thread's job let out, for the one that waits.
  std::exception_ptr failure;

  // A thread of the pool: runs each job given to it, until the pool ends.
  void Serve(unsigned prmIndex) {
    unsigned seen = 0;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      work.wait(hold, [&] { return ending || (generation != seen && prmIndex < helpers); });
      if (ending) return;
      seen = generation;
      hold.unlock();
      // What a job lets out is carried to the thread that waits for it: an
      // exception leaving this thread would end the program.
      std::exception_ptr thrown;
      try {
        QGSMemoryFaultAt(QGSMemoryFault::kPoolHelper);
        job();  // not changed while a thread runs it
      } catch (...) {
        thrown = std::current_exception();
      }
      hold.lock();
      if (thrown != nullptr && failure == nullptr) failure = thrown;
      if (--running == 0) done.notify_all();
    }
  }
};

QGSWorkPool::QGSWorkPool() : crew(std::make_unique<Crew>()), outer(currentPool) {
  currentPool = this;
}

QGSWorkPool::~QGSWorkPool() {
  Wait();
  {
    std::lock_guard<std::mutex> hold(crew->lock);
    crew->ending = true;
  }
  crew->work.notify_all();
  for (std::thread& thread : crew->threads) thread.join();
  if (currentPool == this) currentPool = outer;
}

QGSWorkPool& QGSWorkPool::Idle(std::unique_ptr<QGSWorkPool>& prmOwn) {
  if (currentPool != nullptr && !currentPool->Busy()) return *currentPool;
  prmOwn = std::make_unique<QGSWorkPool>();
  return *prmOwn;
}

unsigned QGSWorkPool::Start(unsigned prmHelpers, std::function<void()> prmJob) {
  std::unique_lock<std::mutex> hold(crew->lock);
  if (crew->busy || prmHelpers == 0) return 0;
  while (crew->threads.size() < prmHelpers) {
    const unsigned index = static_cast<unsigned>(crew->threads.size());
    try {
      crew->threads.emplace_back(&Crew::Serve, crew.get(), index);
    } catch (const std::system_error&) {
      break;  // fewer helpers: the caller does their part
    } catch (const std::bad_alloc&) {
      break;  // no room for another thread's stack: the same
    }
  }
  crew->helpers = std::min(prmHelpers, static_cast<unsigned>(crew->threads.size()));
  if (crew->helpers == 0) return 0;
  crew->job = std::move(prmJob);
  crew->running = crew->helpers;
  crew->busy = true;
  ++crew->generation;
  const unsigned helpers = crew->helpers;
  hold.unlock();
  crew->work.notify_all();
  return helpers;
}

std::exception_ptr QGSWorkPool::Wait() {
  std::unique_lock<std::mutex> hold(crew->lock);
  crew->done.wait(hold, [this] { return crew->running == 0; });
  crew->busy = false;
  crew->job = nullptr;
  std::exception_ptr failure = crew->failure;
  crew->failure = nullptr;
  return failure;
}

bool QGSWorkPool::Busy() const {
  std::lock_guard<std::mutex> hold(crew->lock);
  return crew->busy;
}

unsigned QGSWorkPool::Threads() const {
  std::lock_guard<std::mutex> hold(crew->lock);
  return static_cast<unsigned>(crew->threads.size());
}

namespace {

// Runs prmJob on the calling thread and on prmThreads - 1 threads of the
// thread's pool (or of a pool of its own), and waits for them all, also
// when a job throws: the helpers work on the caller's locals, so an
// exception leaves only once every helper has ended its job. The caller's
// exception goes on; otherwise the first one a helper's job let out.
void runShared(unsigned prmThreads, const std::function<void()>& prmJob) {
  std::unique_ptr<QGSWorkPool> own;
  QGSWorkPool& pool = QGSWorkPool::Idle(own);
  pool.Start(prmThreads - 1, prmJob);
  std::exception_ptr failure;
  try {
    prmJob();
  } catch (...) {
    failure = std::current_exception();
  }
  std::exception_ptr helperFailure = pool.Wait();
  if (failure != nullptr) std::rethrow_exception(failure);
  if (helperFailure != nullptr) std::rethrow_exception(helperFailure);
}

}  // namespace

void QGSInParallel(size_t prmCount, size_t prmLeast,
                   const std::function<void(size_t, size_t)>& prmWork) {
  const size_t parts =
      std::min<size_t>(std::min(QGSWorkThreads(), kMostWorkThreads), prmCount);
  if (prmCount < prmLeast || parts < 2) {
    if (prmCount > 0) prmWork(0, prmCount);
    return;
  }
  // One range for each thread; a thread that comes late finds the ranges
  // taken by the others.
  std::atomic<size_t> next{0};
  runShared(static_cast<unsigned>(parts), [&next, parts, prmCount, &prmWork]() {
    try {
      for (size_t part = next.fetch_add(1); part < parts; part = next.fetch_add(1)) {
        prmWork(prmCount * part / parts, prmCount * (part + 1) / parts);
      }
    } catch (...) {
      next = parts;  // the others take no further range
      throw;
    }
  });
}

void QGSInPieces(size_t prmPieces, bool prmThreads, const std::function<void(size_t)>& prmWork) {
  const size_t threads = prmThreads && prmPieces > 1
                             ? std::min<size_t>(std::min(QGSWorkThreads(), kMostWorkThreads), prmPieces)
                             : 1;
  std::atomic<size_t> next{0};
  auto work = [&next, prmPieces, &prmWork]() {
    try {
      for (size_t k = next.fetch_add(1); k < prmPieces; k = next.fetch_add(1)) prmWork(k);
    } catch (...) {
      next = prmPieces;  // the others take no further piece
      throw;
    }
  };
  if (threads < 2) {
    work();
    return;
  }
  runShared(static_cast<unsigned>(threads), work);
}

void QGSGanttData::SortReadBlocks() {
  QGS_TRACE("QGSGanttData::SortReadBlocks", HV_RET_NONE);
  int* order = hvlstdat<int>(&sortedBlocks);
  const QGSGanttBlock* all = hvlstdat<QGSGanttBlock>(&blocks);
  const size_t count = static_cast<size_t>(sortedBlocks.count);
  // One number per block, in the order of the blocks, orders as the keys
  // do: the identifier (its sign turned into order), whether the block is
  // a down time, then the block's index.
  auto keyOf = [all](size_t i) {
    const uint64_t id = static_cast<uint32_t>(all[i].id) ^ 0x80000000u;
    const uint64_t down = all[i].kind == QGSDOWNTIMEBLOCK ? 1 : 0;
    return (((id << 1) | down) << 31) | static_cast<uint64_t>(i);
  };
  // Sorted by the part above the index: sorting by the whole key gives the
  // same order, the indices of one part being in order. A file written in
  // the order of the identifiers needs no more. Otherwise the keys go first
  // by the highest eleven bits of the span the parts take, into buckets,
  // which keeps most of a nearly ordered file in place; then each bucket
  // that is not in order is sorted, in the caches.
  // Large lists are gone through by several threads. The keys' room is
  // left unfilled: the threads write every key, and the room's pages are
  // taken by the threads that first write them, not cleared beforehand on
  // this one.
  constexpr size_t kLeast = 1 << 16;
  std::unique_ptr<uint64_t[]> keys(new uint64_t[count]);
  uint64_t low = UINT64_MAX, high = 0;
  std::mutex summing;
  QGSInParallel(count, kLeast, [&](size_t prmFrom, size_t prmTo) {
    uint64_t partLow = UINT64_MAX, partHigh = 0;
    for (size_t i = prmFrom; i < prmTo; ++i) {
      keys[i] = keyOf(i);
      partLow = std::min(partLow, keys[i] >> 31);
      partHigh = std::max(partHigh, keys[i] >> 31);
    }
    std::lock_guard<std::mutex> hold(summing);
    low = std::min(low, partLow);
    high = std::max(high, partHigh);
  });
  std::atomic<bool> sorted{true};
  QGSInParallel(count, kLeast, [&](size_t prmFrom, size_t prmTo) {
    for (size_t i = std::max<size_t>(prmFrom, 1); i < prmTo; ++i) {
      if (keys[i - 1] >= keys[i]) {
        sorted = false;
        return;
      }
    }
  });
  if (sorted) {
    QGSInParallel(count, kLeast, [order](size_t prmFrom, size_t prmTo) {
      for (size_t i = prmFrom; i < prmTo; ++i) order[i] = static_cast<int>(i);
    });
    return;
  }
  const int width = high > low ? 64 - __builtin_clzll(high - low) : 0;
  const int shift = width > 11 ? width - 11 : 0;
  std::vector<size_t> start(2049, 0);
  for (size_t i = 0; i < count; ++i) ++start[(((keys[i] >> 31) - low) >> shift) + 1];
  for (int b = 1; b <= 2048; ++b) start[b] += start[b - 1];
  // Every place of the sorted keys is written once below.
  std::unique_ptr<uint64_t[]> sortedKeys(new uint64_t[count]);
  {
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < count; ++i) {
      sortedKeys[next[((keys[i] >> 31) - low) >> shift]++] = keys[i];
    }
  }
  keys.reset();
  QGSInParallel(2048, count >= kLeast ? 0 : SIZE_MAX, [&](size_t prmFrom, size_t prmTo) {
    for (size_t b = prmFrom; b < prmTo; ++b) {
      uint64_t* first = sortedKeys.get() + start[b];
      uint64_t* last = sortedKeys.get() + start[b + 1];
      if (!std::is_sorted(first, last)) std::sort(first, last);
    }
  });
  QGSInParallel(count, kLeast, [order, &sortedKeys](size_t prmFrom, size_t prmTo) {
    for (size_t i = prmFrom; i < prmTo; ++i) {
      order[i] = static_cast<int>(sortedKeys[i] & 0x7FFFFFFFu);
    }
  });
}

void QGSGanttData::SortConnection() {
  QGS_TRACE("QGSGanttData::SortConnection", HV_RET_NONE);
  QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  const QGSGanttLabel* all = hvlstdat<QGSGanttLabel>(&labels);
  std::sort(groups, groups + connections.count,
            [all](const QGSGanttConnection& a, const QGSGanttConnection& b) {
              const char* codeA = all[a.labelIndex].codeP != nullptr ? all[a.labelIndex].codeP : "";
              const char* codeB = all[b.labelIndex].codeP != nullptr ? all[b.labelIndex].codeP : "";
              int order = std::strcoll(codeA, codeB);
              if (order != 0) return order < 0;
              return a.labelIndex < b.labelIndex;
            });
}

namespace {

// Sorts the children of a line group: down-time blocks first, then by begin
// in the date pair; a line read in that order already stays as it is.
// Untraced: the groups of a large chart are sorted on several threads.
void sortChildren(HVList* prmChildrenP, const QGSGanttBlock* prmAllP, int prmPair) {
  if (prmChildrenP->count <= 1) return;
  int* order = hvlstdat<int>(prmChildrenP);
  auto before = [prmAllP, prmPair](int a, int b) {
    if (prmAllP[a].Kind() != prmAllP[b].Kind()) return prmAllP[a].Kind() > prmAllP[b].Kind();
    const HVMoment beginA = prmAllP[a].PeekBeginDate(prmPair);
    const HVMoment beginB = prmAllP[b].PeekBeginDate(prmPair);
    if (beginA != beginB) return beginA < beginB;
    return a < b;
  };
  if (std::is_sorted(order, order + prmChildrenP->count, before)) return;
  std::sort(order, order + prmChildrenP->count, before);
}

int sortPair(int prmDateMode) {
  const int pair = QGSGanttBlock::PairIndex(prmDateMode);
  return pair >= 0 ? pair : QGSGanttBlock::PairIndex(QGSCALCULATEDDATE);
}

}  // namespace

namespace {

size_t sortPieceSize = 0;  // SetSortPieceSize; 0: the sort's own choice

}  // namespace

void QGSGanttData::SetSortPieceSize(size_t prmGroups) { sortPieceSize = prmGroups; }

void QGSGanttData::SortConnectionChild_1() {
  QGS_TRACE("QGSGanttData::SortConnectionChild_1", HV_RET_NONE);
  // Each group on its own: a large chart's groups in pieces on several
  // threads.
  constexpr int kLeastBlocks = 1 << 16;
  const size_t piece = sortPieceSize != 0 ? sortPieceSize : 16;
  QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  const QGSGanttBlock* all = hvlstdat<QGSGanttBlock>(&blocks);
  const int pair = sortPair(dateMode);
  const size_t count = static_cast<size_t>(connections.count);
  QGSInPieces((count + piece - 1) / piece, sortPieceSize != 0 || blocks.count >= kLeastBlocks,
              [groups, all, pair, count, piece](size_t prmPiece) {
                const size_t to = std::min(count, (prmPiece + 1) * piece);
                for (size_t g = prmPiece * piece; g < to; ++g)
                  sortChildren(&groups[g].childIndexCollection, all, pair);
              });
}

void QGSGanttData::SortConnectionChild_2(int prmConnectionIndex) {
  QGS_TRACE("QGSGanttData::SortConnectionChild_2", HV_RET_NONE);
  if (prmConnectionIndex < 0 || prmConnectionIndex >= connections.count) {
    HV_DEFAULT_ASSERT();
    return;
  }
  sortChildren(&hvlstdat<QGSGanttConnection>(&connections)[prmConnectionIndex].childIndexCollection,
               hvlstdat<QGSGanttBlock>(&blocks), sortPair(dateMode));
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

int QGSGanttData::FindSortIndex(int prmBlockId) const {
  QGS_TRACE("QGSGanttData::FindSortIndex", HV_RET_INT);
  const int* order = hvlstdat<int>(&sortedBlocks);
  const QGSGanttBlock* all = hvlstdat<QGSGanttBlock>(&blocks);
  const int* found = std::lower_bound(order, order + sortedBlocks.count, prmBlockId,
                                      [all](int entry, int id) { return all[entry].id < id; });
  if (found == order + sortedBlocks.count || all[*found].id != prmBlockId) HV_RETURN(-1);
  HV_RETURN(static_cast<int>(found - order));
}

int QGSGanttData::FindBlockIndex(int prmBlockId) const {
  QGS_TRACE("QGSGanttData::FindBlockIndex", HV_RET_INT);
  for (int i = 0; i < blocks.count; ++i) {
    if (Block(i).id == prmBlockId) HV_RETURN(i);
  }
  HV_RETURN(-1);
}

int QGSGanttData::FindLabelIndex(int prmLabelId) const {
  QGS_TRACE("QGSGanttData::FindLabelIndex", HV_RET_INT);
  const QGSGanttLabel* all = hvlstdat<QGSGanttLabel>(&labels);
  for (int i = 0; i < labels.count; ++i) {
    if (all[i].id == prmLabelId) HV_RETURN(i);
  }
  HV_RETURN(-1);
}

int QGSGanttData::FindParentConnection(int prmLabelIndex) const {
  QGS_TRACE("QGSGanttData::FindParentConnection", HV_RET_INT);
  const QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  for (int i = 0; i < connections.count; ++i) {
    if (groups[i].labelIndex == prmLabelIndex) HV_RETURN(i);
  }
  HV_RETURN(-1);
}

int QGSGanttData::FindChildConnection_1(int prmBlockIndex) const {
  QGS_TRACE("QGSGanttData::FindChildConnection_1", HV_RET_INT);
  for (int i = 0; i < connections.count; ++i) {
    int position = FindChildConnection_2(prmBlockIndex, i);
    if (position >= 0) HV_RETURN(position);
  }
  HV_RETURN(-1);
}

int QGSGanttData::FindChildConnection_2(int prmBlockIndex, int prmConnectionIndex) const {
  QGS_TRACE("QGSGanttData::FindChildConnection_2", HV_RET_INT);
  if (prmConnectionIndex < 0 || prmConnectionIndex >= connections.count) HV_RETURN(-1);
  const HVList* children =
      &hvlstdat<QGSGanttConnection>(&connections)[prmConnectionIndex].childIndexCollection;
  const int* order = hvlstdat<int>(children);
  for (int i = 0; i < children->count; ++i) {
    if (order[i] == prmBlockIndex) HV_RETURN(i);
  }
  HV_RETURN(-1);
}

bool QGSGanttData::ChangeBlockLabel(int prmBlockIndex, int prmFromLabelIndex,
                                    int prmToLabelIndex) {
  QGS_TRACE("QGSGanttData::ChangeBlockLabel", HV_RET_BOOL);
  int source = FindParentConnection(prmFromLabelIndex);
  if (source < 0) HV_RETURN(false);
  int position = FindChildConnection_2(prmBlockIndex, source);
  if (position < 0) HV_RETURN(false);
  int target = FindParentConnection(prmToLabelIndex);
  if (target < 0) HV_RETURN(false);
  QGSGanttConnection* groups = hvlstdat<QGSGanttConnection>(&connections);
  groups[target].SetChild(groups[target].CntChild(), prmBlockIndex);
  groups[source].DelChild(position);
  HV_RETURN(true);
}
