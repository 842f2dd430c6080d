// The main file of a large chart read in pieces, on several threads, and
// the pieces joined in file order.
#include "qgdta.h"

#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "files/fileopen.h"
#include "qgdtasav.h"
#include "qglibutl.h"
#include "qgdtarec.h"

using namespace qgsrecord;

// ---------------------------------------------------------------------------
// Reading the main file in pieces, on several threads
// ---------------------------------------------------------------------------
//
// The file after its first record kind is cut into pieces of a fixed size.
// The reader of a piece starts at the first line of the piece that looks
// like the head of a record (a record kind, then an identifier) and reads
// on past the piece's end, to the first record whose kind begins at or
// after it, where it stops. A head guessed inside a file cannot be told
// from a code, a name or an identifier that reads as a record kind, so the
// pieces are joined in file order on the calling thread: a piece counts
// only when the reader before it stopped exactly at the head it started
// from; otherwise it is read again there. The joining does everything that
// depends on what came before: the load warnings in file order, the line
// numbers, the line group of the blocks before the piece's first label, the
// progress.

namespace {

size_t readPieceSize = 0;  // SetReadPieceSize; 0: the reader's own choice

constexpr size_t kPiece = 1 << 20;
// Smaller files are read on one thread.
constexpr size_t kLeastPiecedFile = 4 << 20;
// The most threads that read pieces.
constexpr unsigned kMostPieceThreads = 8;
// How far a guess of a record head is searched for in a piece.
constexpr size_t kGuessReach = 256 * 1024;

// Where a reader stands at the head of a record, its kind read: the kind,
// where its text began, its line, and where the text goes on.
struct RecordHead {
  size_t kindAt = 0;
  int kind = 0;
  int kindLine = 0;
  size_t next = 0;  // Offset() after the kind
  int lineNumber = 0;
  bool atLineStart = true;
  std::string beyond;  // the text of a kind beyond an int, else empty
};

RecordHead headOf(const QGSChartText& prmText, size_t prmKindAt, int prmKind, int prmKindLine,
                  const std::string& prmBeyond) {
  const QGSChartText::Mark mark = prmText.Tell();
  return {prmKindAt, prmKind, prmKindLine, prmText.Offset(), mark.lineNumber, mark.atLineStart,
          prmBeyond};
}

// Whether a head read from its own line count (lines counted shift lines
// before their place in the file) is the head the file's reader met.
bool sameHead(const RecordHead& prmFile, const RecordHead& prmOwn, int prmShift) {
  return prmFile.kindAt == prmOwn.kindAt && prmFile.kind == prmOwn.kind &&
         prmFile.beyond == prmOwn.beyond &&
         prmFile.next == prmOwn.next && prmFile.atLineStart == prmOwn.atLineStart &&
         prmFile.kindLine == prmOwn.kindLine + prmShift &&
         prmFile.lineNumber == prmOwn.lineNumber + prmShift;
}

// Asks the system to give the part of [prmStart, prmStart + prmBytes)
// that is written first in pages of 2 MiB where it can: a page fault each
// instead of one for every 4 KiB, which costs most where faults are dear
// (a virtual machine). The room for the blocks is written by the copying of
// the pieces' blocks, a page after the other; only the pages written are
// taken, the last one partly used.
void adviseLargePages(void* prmStart, size_t prmBytes) {
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(prmStart);
  const uintptr_t from = (start + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t to = (start + prmBytes) & ~(kLargePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Takes the pages of [prmStart, prmStart + prmBytes) for writing in one
// call, before they are written, instead of a page fault for each. Where
// the system cannot, the writing takes them.
void populate(void* prmStart, size_t prmBytes) {
  if (prmBytes == 0) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(prmStart);
  const uintptr_t from = start & ~(page - 1);
  madvise(reinterpret_cast<void*>(from), start + prmBytes - from, MADV_POPULATE_WRITE);
}

// The first line starting in [prmFrom, prmTo) of the file that reads as the
// head of a label or a block: a record kind alone on its line, then a line
// that starts an identifier. false when none is found near enough.
bool guessHead(int prmFd, size_t prmFrom, size_t prmTo, size_t prmSize,
               std::vector<char>& prmBuffer, size_t* prmAtP) {
  if (prmFrom == 0 || prmTo <= prmFrom || prmFrom > prmSize) return false;
  const size_t start = prmFrom - 1;  // the line end before a line at prmFrom
  const size_t reach = std::min(std::min(prmTo - prmFrom, kGuessReach) + 1 + 2 * QGSChartText::kLineSize,
                                prmSize - start);
  prmBuffer.resize(reach);
  size_t have = 0;
  while (have < reach) {
    const ssize_t read = pread(prmFd, prmBuffer.data() + have, reach - have,
                               static_cast<off_t>(start + have));
    if (read <= 0) break;
    have += static_cast<size_t>(read);
  }
  const char* text = prmBuffer.data();
  const size_t last = std::min(have, std::min(prmTo - prmFrom, kGuessReach) + 1);
  for (size_t i = 1; i < last; ++i) {
    if (text[i - 1] != '\n') continue;
    size_t j = i;
    int kind = 0;
    while (j < have && j - i < 9 && isDigit(text[j])) kind = kind * 10 + (text[j++] - '0');
    if (j == i || (kind != 0 && kind != QGSWORKBLOCK && kind != QGSDOWNTIMEBLOCK)) continue;
    if (j < have && text[j] == '\r') ++j;
    if (j + 1 >= have || text[j] != '\n') continue;
    if (isDigit(text[j + 1]) || text[j + 1] == '-') {
      *prmAtP = start + i;
      return true;
    }
  }
  return false;
}

// A piece's copy of a code, in chunks of its own.
char* keepPieceText(std::vector<char*>& prmChunks, std::vector<size_t>& prmUsed,
                    const QGSChartText::Line& prmLine) {
  if (prmChunks.empty() || prmUsed.back() + prmLine.length + 1 > kCodeChunk) {
    char* chunk = static_cast<char*>(std::malloc(kCodeChunk));
    if (chunk == nullptr) return nullptr;
    prmChunks.push_back(chunk);
    prmUsed.push_back(0);
  }
  char* copy = prmChunks.back() + prmUsed.back();
  prmUsed.back() += prmLine.length + 1;
  return const_cast<char*>(lineCopy(prmLine, copy));
}

}  // namespace

void QGSGanttData::SetReadPieceSize(size_t prmBytes) { readPieceSize = prmBytes; }

// What the readers of the pieces share: read only while they run.
struct QGSGanttData::PieceSetup {
  std::string path;
  const QGSChartText* file = nullptr;  // the file's own reader
  size_t textSize = 0;
  const char* format = nullptr;
  const QGSDateReading* reading = nullptr;
  // The texts of the warnings that come from the message files, and the
  // years of the moments, taken before the readers start.
  std::string blockBeyond, labelBeyond, endsBefore, blockNotAbove, labelNotAbove;
  std::string kindBeyond, kindUnknown, neitherDateNorKind, notRecordKind, dateRange;
  int firstYear = 0;
  int lastYear = 0;
};

namespace {

// Room mapped from the system and given back to it when freed, for a
// piece's blocks: taken from the allocator on a helper thread, it would stay
// resident in that thread's part of the allocator after the load. The rooms
// are handed on from piece to piece (see ParseRecordsInPieces), so that a
// few mappings serve a whole file.
template <class T>
struct MappedRoom {
  using value_type = T;
  MappedRoom() = default;
  template <class U>
  explicit MappedRoom(const MappedRoom<U>&) {}
  T* allocate(size_t prmCount) {
    void* room = mmap(nullptr, prmCount * sizeof(T), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(room);
  }
  void deallocate(T* prmRoomP, size_t prmCount) { munmap(prmRoomP, prmCount * sizeof(T)); }
  friend bool operator==(const MappedRoom&, const MappedRoom&) { return true; }
};

}  // namespace

// A piece of the file and what its reader found in it. Lines are counted
// from the line the piece's reader started on (guessed), or as in the file
// (a known head).
struct QGSGanttData::Piece {
  size_t begin = 0;
  size_t end = 0;
  bool known = false;  // read from the file's own head, not from a guess
  RecordHead start;
  bool started = false;  // a head was found and read from
  bool ended = false;    // the records end in this piece
  RecordHead stop;       // else: the first head at or after end
  bool failed = false;   // the file could not be opened again
  bool fault = false;
  bool outOfMemory = false;  // no room for the buffer it is read into

  struct Label {
    int id;
    size_t code, codeLength, name, nameLength;  // in labelTexts
  };
  // kFirstBlocks: a warning of a block before the piece's first label,
  // given only when the line before the piece was not dropped.
  enum WarningKind : uint8_t { kText, kOrphans, kCut, kFirstBlocks };
  struct Warning {
    int line;
    WarningKind kind;
    std::string text;
  };
  using BlockRoom = std::vector<QGSGanttBlock, MappedRoom<QGSGanttBlock>>;
  using GroupRoom = std::vector<int, MappedRoom<int>>;
  BlockRoom blocks;
  GroupRoom groupOf;  // the piece's label of each block; -1: the one before
  std::vector<Label> labels;
  std::string labelTexts;
  std::vector<char> inOrder;  // of each label
  int lastKind = 0;           // the last block of the last label
  HVMoment lastBegin = 0;
  std::vector<char*> codeChunks;
  std::vector<size_t> codeUsed;
  std::vector<Warning> warnings;
  std::vector<int> percents;  // the progress at the labels, as it changes
  int16_t dateCount = 0;
  HVMoment limitEnd = 0;
  // The least begin from the last negative one on (which resets the range).
  HVMoment limitBegin = 0;
  bool limitReset = false;
  // Whether the piece met a label record, and whether the last one was
  // dropped; the range of the blocks before the first one, which are
  // dropped with the line before the piece when it was.
  bool labelMet = false;
  bool lastLabelDropped = false;
  HVMoment firstLimitEnd = 0;
  HVMoment firstLimitBegin = 0;
  bool firstLimitReset = false;
  std::vector<int> longLines, binaryLines;

  ~Piece() {
    for (char* chunk : codeChunks) std::free(chunk);
  }
};

// Reads the records of a piece as ParseRecords reads them; untraced, for it
// runs on the helper threads.
void QGSGanttData::ReadPiece(const PieceSetup& prmSetup, int prmFd, std::vector<char>& prmBuffer,
                             Piece* prmPieceP) {
  Piece& piece = *prmPieceP;
  size_t at = piece.start.next;
  QGSChartText::Mark from{0, piece.start.lineNumber, piece.start.atLineStart};
  if (!piece.known) {
    if (!guessHead(prmFd, piece.begin, piece.end, prmSetup.textSize, prmBuffer, &at)) return;
    from = {0, 0, true};
  }
  QGSChartText text;
  if (!text.OpenStreamFrom(prmSetup.path.c_str(), *prmSetup.file, at, from)) {
    piece.failed = true;
    piece.outOfMemory = text.OutOfMemory();
    return;
  }
  int kind = piece.start.kind;
  int kindLine = piece.start.kindLine;
  size_t kindAt = piece.start.kindAt;
  if (!piece.known) {
    bool beyond = false;
    if (!text.TakeInt(&kind, &beyond)) return;
    kindLine = text.NumberLine();
    kindAt = text.NumberOffset();
    piece.start = headOf(text, kindAt, kind, kindLine, beyond ? text.BeyondText() : std::string());
  }
  piece.started = true;
  const size_t expected = (std::min(piece.end, prmSetup.textSize) - piece.begin) / 64 + 16;
  piece.blocks.reserve(std::min<size_t>(expected, 1 << 20));
  piece.groupOf.reserve(piece.blocks.capacity());

  auto reading = std::make_unique<QGSDateReading>(*prmSetup.reading);
  reading->shared = true;
  reading->lastYear = prmSetup.lastYear;
  // The records go into the piece, the warnings queued with their lines,
  // for the joining; nothing traced is called, nor the library's allocator.
  struct PieceRecords {
    static constexpr bool Pieced() { return true; }
    const PieceSetup& setup;
    Piece& piece;
    std::vector<char>& inOrder;
    Piece::GroupRoom& groupOf;
    int& lastKind;
    HVMoment& lastBegin;
    int16_t& dateCount;
    HVMoment& limitBegin;
    HVMoment& limitEnd;
    bool& limitReset;
    const bool progress = true;
    const size_t textSize;

    PieceRecords(const PieceSetup& prmSetup, Piece& prmPiece)
        : setup(prmSetup),
          piece(prmPiece),
          inOrder(prmPiece.inOrder),
          groupOf(prmPiece.groupOf),
          lastKind(prmPiece.lastKind),
          lastBegin(prmPiece.lastBegin),
          dateCount(prmPiece.dateCount),
          limitBegin(prmPiece.limitBegin),
          limitEnd(prmPiece.limitEnd),
          limitReset(prmPiece.limitReset),
          textSize(prmSetup.textSize) {}
    bool Stops(const QGSChartText& prmText, size_t prmKindAt, int prmKind, int prmKindLine,
               const std::string& prmBeyond) {
      if (prmKindAt < piece.end) return false;
      piece.stop = headOf(prmText, prmKindAt, prmKind, prmKindLine, prmBeyond);
      return true;
    }
    static bool Warns() { return true; }
    void Warn(int prmLine, const char* prmWhatP) {
      piece.warnings.push_back({prmLine, Piece::kText, prmWhatP});
    }
    void WarnOfBlock(int prmLine, const char* prmWhatP, bool prmFirst) {
      piece.warnings.push_back({prmLine, prmFirst ? Piece::kFirstBlocks : Piece::kText, prmWhatP});
    }
    void LabelMet(bool prmDropped) {
      if (!piece.labelMet) {
        // The range of the blocks before the first label is kept apart.
        piece.labelMet = true;
        piece.firstLimitBegin = limitBegin;
        piece.firstLimitEnd = limitEnd;
        piece.firstLimitReset = limitReset;
        limitBegin = 0;
        limitEnd = 0;
        limitReset = false;
      }
      piece.lastLabelDropped = prmDropped;
    }
    void WarnDateRange(int prmLine, const QGSChartText::Line& prmDate) {
      char date[QGSChartText::kLineSize];
      char what[QGSChartText::kLineSize + 128];
      hvsnfmt(what, sizeof what, setup.dateRange.c_str(), lineCopy(prmDate, date),
              setup.firstYear, setup.lastYear);
      Warn(prmLine, what);
    }
    void EndsInside(int prmLine) { piece.warnings.push_back({prmLine, Piece::kCut, {}}); }
    void Orphans(int prmLine) { piece.warnings.push_back({prmLine, Piece::kOrphans, {}}); }
    const char* LabelBeyond() const { return setup.labelBeyond.c_str(); }
    const char* BlockBeyond() const { return setup.blockBeyond.c_str(); }
    const char* EndsBefore() const { return setup.endsBefore.c_str(); }
    const char* LabelNotAbove() const { return setup.labelNotAbove.c_str(); }
    const char* BlockNotAbove() const { return setup.blockNotAbove.c_str(); }
    const char* KindBeyond() const { return setup.kindBeyond.c_str(); }
    const char* KindUnknown() const { return setup.kindUnknown.c_str(); }
    const char* NeitherDateNorKind() const { return setup.neitherDateNorKind.c_str(); }
    const char* NotRecordKind() const { return setup.notRecordKind.c_str(); }
    static bool NewLabel() { return true; }
    int SetLabel(int prmId, const QGSChartText::Line& prmCode, const QGSChartText::Line& prmName) {
      char copy[QGSChartText::kLineSize];
      Piece::Label label{prmId, piece.labelTexts.size(), prmCode.length, 0, prmName.length};
      piece.labelTexts.append(lineCopy(prmCode, copy), prmCode.length);
      label.name = piece.labelTexts.size();
      piece.labelTexts.append(lineCopy(prmName, copy), prmName.length);
      piece.labels.push_back(label);
      return static_cast<int>(piece.labels.size()) - 1;
    }
    void Progress(int prmPercent) { piece.percents.push_back(prmPercent); }
    QGSGanttBlock* NewBlock() { return &piece.blocks.emplace_back(); }
    char* KeepCode(const QGSChartText::Line& prmCode) {
      return keepPieceText(piece.codeChunks, piece.codeUsed, prmCode);
    }
  };
  PieceRecords records(prmSetup, piece);
  if (!ReadRecords(text, records, *reading, prmSetup.format, true, kind, kindLine, kindAt,
                   piece.start.beyond)) {
    piece.ended = true;
  }
  piece.longLines = text.LongLines();
  piece.binaryLines = text.BinaryLines();
  piece.fault = text.Faulted();
  piece.outOfMemory = text.OutOfMemory();
}

bool QGSGanttData::ParseRecordsInPieces(QGSChartText& prmText, ParseResult* prmResultP,
                                        QGSLoadProgress* prmProgressP) {
  QGS_TRACE("QGSGanttData::ParseRecordsInPieces", HV_RET_BOOL);
  // The helper threads run the date library untraced only below its level.
  if (!prmResultP->build || !prmText.Streaming() || hvdbglvl >= 11) HV_RETURN(false);
  const unsigned cores = QGSWorkThreads();
  const size_t pieceSize = readPieceSize != 0 ? readPieceSize : kPiece;
  if (readPieceSize == 0 && (cores < 2 || prmText.Size() < kLeastPiecedFile)) HV_RETURN(false);
  const unsigned helpers = readPieceSize != 0 ? 2 : std::min(cores, kMostPieceThreads) - 1;

  // Room for as many blocks as the file can hold (a block takes 5 bytes at
  // least, the last one 3): the pieces' blocks are copied straight to their
  // place, by several threads, and only the pages written are taken.
  const size_t most = prmText.Size() / 5 + 2;
  if (most > static_cast<size_t>(INT_MAX)) HV_RETURN(false);
  // The library's allocator ends the program when it gets no memory: the
  // room is asked of the system first.
  void* probe = std::malloc(most * sizeof(QGSGanttBlock));
  if (probe == nullptr) HV_RETURN(false);
  std::free(probe);
  hvlstfre(&blocks);
  hvlstrsz<QGSGanttBlock>(&blocks, static_cast<int>(most));
  std::unique_ptr<int[]> groupOf(new (std::nothrow) int[most]);
  if (blocks.count != static_cast<int>(most) || groupOf == nullptr) {
    hvlstfre(&blocks);
    HV_RETURN(false);
  }
  adviseLargePages(hvlstdat<QGSGanttBlock>(&blocks), most * sizeof(QGSGanttBlock));
  // A read that fails from here on (no memory for a piece, a helper's
  // failure) leaves no room of blocks that were not all placed: the blocks
  // placed share the chart's code chunks and own nothing.
  struct DropBlocksOnThrow {
    HVList& list;
    const int pending = std::uncaught_exceptions();
    ~DropBlocksOnThrow() {
      if (std::uncaught_exceptions() > pending) hvlstfre(&list);
    }
  } dropBlocksOnThrow{blocks};

  const char* file = prmResultP->file.c_str();
  dateReading.originYear = hvgetorg();
  Filling<QGSGanttLabel> labelList(&labels);
  size_t blockCount = 0;
  auto finish = [&]() {
    labelList.Finish();
    hvlstrsz<QGSGanttBlock>(&blocks, static_cast<int>(blockCount));
    FinishRecords(groupOf.get(), blockCount, prmResultP);
  };

  int kind = 0;
  bool beyond = false;
  if (!prmText.TakeInt(&kind, &beyond)) {
    if (!prmText.AtEnd()) {
      Warn(file, prmText.NextLineNumber(), NotRecordKindText());
    }
    finish();
    HV_RETURN(true);
  }
  RecordHead head = headOf(prmText, prmText.NumberOffset(), kind, prmText.NumberLine(),
                           beyond ? prmText.BeyondText() : std::string());

  PieceSetup setup;
  setup.path = prmResultP->file;
  setup.file = &prmText;
  setup.textSize = prmText.Size();
  setup.format = dateFormat;
  setup.reading = &dateReading;
  setup.blockBeyond = QGSGetFormat(
      550532, "s",
      "the block identifier %s is beyond the range of identifiers; the block is dropped");
  setup.labelBeyond = QGSGetFormat(
      550533, "s",
      "the label identifier %s is beyond the range of identifiers; the label and its blocks "
      "are dropped");
  setup.endsBefore = QGSGetFormat(550531, "ld", "the block %ld ends before it begins");
  setup.blockNotAbove =
      QGSGetFormat(550537, "", "the block identifier is not above 0; the block is dropped");
  setup.labelNotAbove = QGSGetFormat(
      550538, "", "the label identifier is not above 0; the label and its blocks are dropped");
  setup.kindBeyond = KindBeyondFormat();
  setup.kindUnknown = KindUnknownFormat();
  setup.neitherDateNorKind = NeitherDateNorKindText();
  setup.notRecordKind = NotRecordKindText();
  setup.dateRange = DateRangeFormat();
  const std::string cutText = QGSGetFormat(550530, "", "the file ends inside a record");
  const std::string orphansText = OrphansText();
  setup.firstYear = hvgetorg() + 1900;
  setup.lastYear = lastMomentYear();

  // The pieces, from the first record kind on; the last one reaches to
  // wherever the file ends.
  const size_t first = head.kindAt;
  const size_t rest = setup.textSize > first ? setup.textSize - first : 0;
  const size_t count = std::max<size_t>(1, (rest + pieceSize - 1) / pieceSize);
  // The rooms of the blocks of the pieces placed, for the pieces read after
  // them.
  std::mutex spareLock;
  std::vector<std::pair<Piece::BlockRoom, Piece::GroupRoom>> spare;
  auto pieceAt = [&](size_t k) {
    auto piece = std::make_unique<Piece>();
    piece->begin = first + k * pieceSize;
    piece->end = k + 1 == count ? SIZE_MAX : first + (k + 1) * pieceSize;
    std::lock_guard<std::mutex> hold(spareLock);
    if (!spare.empty()) {
      piece->blocks = std::move(spare.back().first);
      piece->groupOf = std::move(spare.back().second);
      spare.pop_back();
    }
    return piece;
  };

  // A piece joined, its blocks to be copied to their place.
  struct Placing {
    std::unique_ptr<Piece> piece;
    size_t at = 0;       // the index of its first block
    size_t from = 0;     // its first block placed (those before go with a dropped line)
    size_t blocks = 0;   // how many of them have room
    int firstLabel = 0;  // the index of its first label
    int before = -1;     // the line group of the blocks before its first label
    std::vector<char*> kept;  // the chart's chunks for its codes
  };
  QGSGanttBlock* const room = hvlstdat<QGSGanttBlock>(&blocks);
  int* const groups = groupOf.get();
  auto place = [room, groups, &spare, &spareLock](Placing& prmPlacing) {
    Piece& piece = *prmPlacing.piece;
    for (size_t c = 0; c < prmPlacing.kept.size(); ++c) {
      if (prmPlacing.kept[c] != nullptr) {
        std::memcpy(prmPlacing.kept[c], piece.codeChunks[c], piece.codeUsed[c]);
      }
    }
    populate(room + prmPlacing.at, prmPlacing.blocks * sizeof(QGSGanttBlock));
    size_t chunk = 0;
    for (size_t b = 0; b < prmPlacing.blocks; ++b) {
      QGSGanttBlock& block = room[prmPlacing.at + b];
      block = piece.blocks[prmPlacing.from + b];
      if (block.textsP != nullptr) {
        while (chunk + 1 < piece.codeChunks.size() &&
               !(block.textsP >= piece.codeChunks[chunk] &&
                 block.textsP < piece.codeChunks[chunk] + piece.codeUsed[chunk])) {
          ++chunk;
        }
        char* kept = prmPlacing.kept[chunk];
        block.ShareCode(kept != nullptr ? kept + (block.textsP - piece.codeChunks[chunk]) : nullptr);
      }
      const int group = piece.groupOf[prmPlacing.from + b];
      groups[prmPlacing.at + b] = group >= 0 ? prmPlacing.firstLabel + group : prmPlacing.before;
    }
    piece.blocks.clear();
    piece.groupOf.clear();
    {
      std::lock_guard<std::mutex> hold(spareLock);
      spare.emplace_back(std::move(piece.blocks), std::move(piece.groupOf));
    }
    prmPlacing.piece.reset();
  };

  // The helpers read the pieces in order, a few ahead of those whose
  // blocks are in place at most (a piece read holds its blocks until then),
  // and copy the blocks of the pieces joined, first.
  const size_t ahead = helpers + 2;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Piece>> pieces(count);
  std::vector<char> done(count, 0);
  std::deque<Placing> placings;
  size_t taken = 1;    // piece 0 is read here, from the file's own head
  size_t released = 0;  // pieces joined whose blocks are in place
  bool over = false;   // no more pieces are read
  // The first exception a helper met (no memory for its piece): the read
  // ends, and this thread throws it once the helpers have stopped.
  std::exception_ptr helperFailure;
  auto help = [&]() {
    const int fd = fileopen::OpenRegular(setup.path.c_str(), O_RDONLY, 0, nullptr);
    std::vector<char> buffer;
    try {
    for (;;) {
      Placing placing;
      size_t k = SIZE_MAX;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] {
          return !placings.empty() || over || (taken < count && taken < released + ahead);
        });
        if (!placings.empty()) {
          placing = std::move(placings.front());
          placings.pop_front();
        } else if (over) {
          break;
        } else {
          k = taken++;
        }
      }
      if (k == SIZE_MAX) {
        place(placing);
        std::lock_guard<std::mutex> hold(lock);
        ++released;
      } else {
        std::unique_ptr<Piece> piece = pieceAt(k);
        if (fd >= 0) ReadPiece(setup, fd, buffer, piece.get());
        std::lock_guard<std::mutex> hold(lock);
        pieces[k] = std::move(piece);
        done[k] = 1;
      }
      changed.notify_all();
    }
    } catch (...) {
      {
        std::lock_guard<std::mutex> hold(lock);
        if (helperFailure == nullptr) helperFailure = std::current_exception();
        over = true;
      }
      changed.notify_all();
    }
    if (fd >= 0) close(fd);
  };
  // The helpers are the load's threads (fewer when the system gives no
  // more: this thread reads what no helper took).
  std::unique_ptr<QGSWorkPool> ownPool;
  QGSWorkPool& pool = QGSWorkPool::Idle(ownPool);
  pool.Start(helpers, help);
  // However this thread leaves, the helpers stop before their pool, and
  // what they use here, goes.
  struct StopHelpers {
    std::mutex& lock;
    std::condition_variable& changed;
    bool& over;
    QGSWorkPool& pool;
    ~StopHelpers() {
      {
        std::lock_guard<std::mutex> hold(lock);
        over = true;
      }
      changed.notify_all();
      pool.Wait();
    }
  } stopHelpers{lock, changed, over, pool};
  // Copies the blocks of a piece joined while this thread would wait.
  auto placeOne = [&](std::unique_lock<std::mutex>& prmHold) {
    Placing placing = std::move(placings.front());
    placings.pop_front();
    prmHold.unlock();
    place(placing);
    prmHold.lock();
    ++released;
    changed.notify_all();
  };

  // The joining, on this thread, in file order. The current line: -1
  // before the first, kDroppedLabel after one that was dropped (the blocks
  // that follow it go with it).
  constexpr int kDroppedLabel = -2;
  int current = -1;
  int currentKind = 0;
  HVMoment currentBegin = 0;
  bool orphanWarned = false;
  bool cutWarned = false;
  int lastPercent = -1;
  std::vector<char>& inOrder = prmResultP->inOrder;
  auto join = [&](std::unique_ptr<Piece> prmPiece, int shift) {
    Piece& piece = *prmPiece;
    const int before = current;
    const bool dropped = before == kDroppedLabel;
    for (const Piece::Warning& warning : piece.warnings) {
      const int line = warning.line + shift;
      if (warning.kind == Piece::kText || (warning.kind == Piece::kFirstBlocks && !dropped)) {
        Warn(file, line, warning.text.c_str());
      } else if (warning.kind == Piece::kCut) {
        if (!cutWarned) Warn(file, line, cutText.c_str());
        cutWarned = true;
      } else if (warning.kind == Piece::kOrphans && before == -1 && !orphanWarned) {
        Warn(file, line, orphansText.c_str());
        orphanWarned = true;
      }
    }
    // The blocks before the piece's first label belong to the line before.
    for (size_t b = 0; b < piece.blocks.size() && piece.groupOf[b] < 0 && current >= 0; ++b) {
      const QGSGanttBlock& block = piece.blocks[b];
      const HVMoment begin = block.begin[QGSGanttBlock::PairIndex(QGSCALCULATEDDATE)];
      if (currentKind != 0 && !(currentKind > block.kind ||
                                (currentKind == block.kind && currentBegin <= begin))) {
        inOrder[static_cast<size_t>(current)] = 0;
      }
      currentKind = block.kind;
      currentBegin = begin;
    }
    // After a dropped line, the blocks before the piece's first label go too.
    size_t first = 0;
    if (dropped) {
      while (first < piece.blocks.size() && piece.groupOf[first] < 0) ++first;
    }
    const int firstLabel = labelList.Count();
    for (size_t l = 0; l < piece.labels.size(); ++l) {
      const Piece::Label& read = piece.labels[l];
      QGSGanttLabel* label = labelList.Next();
      if (label == nullptr) break;
      label->id = read.id;
      label->codeP = static_cast<char*>(hvmemmlc(nullptr, read.codeLength + 1));
      if (label->codeP != nullptr) {
        std::memcpy(label->codeP, piece.labelTexts.data() + read.code, read.codeLength);
        label->codeP[read.codeLength] = '\0';
      }
      label->nameP = static_cast<char*>(hvmemmlc(nullptr, read.nameLength + 1));
      if (label->nameP != nullptr) {
        std::memcpy(label->nameP, piece.labelTexts.data() + read.name, read.nameLength);
        label->nameP[read.nameLength] = '\0';
      }
      current = labelList.Count() - 1;
      inOrder.push_back(piece.inOrder[l]);
      ++loadCounter;
    }
    if (piece.labelMet && piece.lastLabelDropped) current = kDroppedLabel;
    if (!piece.labels.empty()) {
      currentKind = piece.lastKind;
      currentBegin = piece.lastBegin;
    }
    if (piece.dateCount > dateCount) dateCount = piece.dateCount;
    auto joinRange = [this](HVMoment prmBegin, HVMoment prmEnd, bool prmReset) {
      if (prmReset) {
        limitBegin = prmBegin;
      } else if (prmBegin != 0) {
        limitBegin = limitBegin == 0 ? prmBegin : std::min(limitBegin, prmBegin);
      }
      limitEnd = std::max(limitEnd, prmEnd);
    };
    // The range of the blocks before the first label counts unless they
    // went with a dropped line.
    if (piece.labelMet && !dropped) {
      joinRange(piece.firstLimitBegin, piece.firstLimitEnd, piece.firstLimitReset);
    }
    if (piece.labelMet || !dropped) joinRange(piece.limitBegin, piece.limitEnd, piece.limitReset);
    prmText.AddLineFaults(piece.longLines, piece.binaryLines, shift);
    if (piece.fault) prmText.SetFaulted();
    if (prmProgressP != nullptr) {
      for (int percent : piece.percents) {
        if (percent != lastPercent) prmProgressP->SetProgression(percent);
        lastPercent = percent;
      }
    }
    // The codes take chunks of the chart; the blocks, their room (a file
    // that grew while it was read may hold more than the room).
    Placing placing;
    placing.at = blockCount;
    placing.from = first;
    placing.blocks = std::min(piece.blocks.size() - first, most - blockCount);
    placing.firstLabel = firstLabel;
    placing.before = before;
    for (size_t c = 0; c < piece.codeChunks.size(); ++c) {
      char* kept = static_cast<char*>(hvmemmlc(nullptr, std::max<size_t>(piece.codeUsed[c], 1)));
      if (kept != nullptr) codeChunks.push_back(kept);
      placing.kept.push_back(kept);
    }
    codeChunkUsed = kCodeChunk;
    blockCount += placing.blocks;
    placing.piece = std::move(prmPiece);
    return placing;
  };

  std::vector<char> buffer;
  for (size_t k = 0; k < count; ++k) {
    std::unique_ptr<Piece> piece;
    {
      std::unique_lock<std::mutex> hold(lock);
      if (helperFailure != nullptr) std::rethrow_exception(helperFailure);
      if (taken <= k) {
        taken = k + 1;  // no helper took it: it is read here
      } else if (k > 0) {
        for (;;) {
          changed.wait(hold, [&] {
            return done[k] != 0 || !placings.empty() || helperFailure != nullptr;
          });
          if (helperFailure != nullptr) std::rethrow_exception(helperFailure);
          if (done[k] != 0) break;
          placeOne(hold);
        }
        piece = std::move(pieces[k]);
      }
    }
    const size_t end = k + 1 == count ? SIZE_MAX : first + (k + 1) * pieceSize;
    bool last = false;
    Placing placing;
    if (k == 0 || head.kindAt < end) {
      const int shift = piece != nullptr ? head.kindLine - piece->start.kindLine : 0;
      if (piece == nullptr || !piece->started || piece->failed ||
          !sameHead(head, piece->start, shift)) {
        // Read from the head reached: no helper read the piece, or its
        // guess was wrong.
        piece = pieceAt(k);
        piece->known = true;
        piece->start = head;
        ReadPiece(setup, -1, buffer, piece.get());
      }
      // A piece without the room for its buffer ends the open as any
      // allocation that the system refuses does.
      if (piece->outOfMemory) throw std::bad_alloc();
      if (!piece->started || piece->failed) {
        // The file cannot be opened again: the load fails.
        prmText.SetFaulted();
        last = true;
      } else {
        const int lines = piece->known ? 0 : shift;
        last = piece->ended;
        head = piece->stop;
        head.kindLine += lines;
        head.lineNumber += lines;
        placing = join(std::move(piece), lines);
      }
    }
    // else no record begins in the piece.
    {
      std::lock_guard<std::mutex> hold(lock);
      if (placing.piece != nullptr) placings.push_back(std::move(placing));
      else ++released;
      if (last) over = true;
    }
    changed.notify_all();
    if (last) break;
  }
  {
    // Every block in place, the helpers done.
    std::unique_lock<std::mutex> hold(lock);
    over = true;
    changed.notify_all();
    while (!placings.empty()) placeOne(hold);
  }
  const std::exception_ptr poolFailure = pool.Wait();
  if (helperFailure != nullptr) std::rethrow_exception(helperFailure);
  if (poolFailure != nullptr) std::rethrow_exception(poolFailure);
  // The pieces' texts were read and freed on the helper threads, in the
  // allocator's parts of those threads, which keep the freed room resident
  // for threads that may be gone: it goes back to the system, with the
  // rooms of the blocks, before the chart takes its sorted order and views.
  spare.clear();
  malloc_trim(0);

  finish();
  HV_RETURN(true);
}
