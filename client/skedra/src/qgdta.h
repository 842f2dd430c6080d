// The data of one open chart: labels, blocks, line groups, the sorted block
// order, the views and the load warnings; reading and writing the chart
// files.
#pragma once

#include <sys/types.h>

#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hvlib.h"
#include "qgdtablk.h"
#include "qgdtadel.h"
#include "qgdtalnk.h"
#include "qgdtasvc.h"
#include "qgdtaviw.h"
#include "qggntfct.h"
#include "qgdtainf.h"
#include "qgdtasav.h"

// The default date format of the chart files.
constexpr const char* QGSDEFAULTDATEFORMAT = "%Y.%m.%d %H:%M";

// Load warnings kept for one chart; the last one says that more were left out.
constexpr int QGSMAXLOADWARNINGS = 1000;

// While it lives, the calling thread reads and writes numbers and dates in
// the C locale, whatever the interface or data language: the chart files
// carry decimal points and English month and day names.
class QGSFileLocale {
 public:
  QGSFileLocale();
  ~QGSFileLocale();
  QGSFileLocale(const QGSFileLocale&) = delete;
  QGSFileLocale& operator=(const QGSFileLocale&) = delete;

 private:
  locale_t previous;
};

// How many threads share a large piece of work: one for each processor the
// calling thread may run on (taskset, a container's processor set), the
// machine's processors when that cannot be told (qgdtablk.cpp).
unsigned QGSWorkThreads();

// The threads that share the large steps of one piece of work, such as a
// chart's load: started at the first step that needs them and given each
// step in turn, instead of threads started again at every step; ended with
// the pool. While it lives, it is the pool of the thread that made it:
// QGSInParallel and QGSInPieces on that thread, and the pieced reader, take
// their helpers from it (qgdtablk.cpp). Pools are made and ended in nested
// order on one thread.
class QGSWorkPool {
 public:
  QGSWorkPool();
  ~QGSWorkPool();
  QGSWorkPool(const QGSWorkPool&) = delete;
  QGSWorkPool& operator=(const QGSWorkPool&) = delete;

  // The pool of the calling thread when it is idle; otherwise prmOwn, made
  // for the caller (a step inside a step, or no pool).
  static QGSWorkPool& Idle(std::unique_ptr<QGSWorkPool>& prmOwn);

  // Runs prmJob once on each of prmHelpers of the pool's threads, starting
  // those it does not have yet, while the caller goes on; gives how many
  // run it (fewer when the system gives no more threads, 0 when the pool is
  // busy). prmJob must call nothing traced.
  unsigned Start(unsigned prmHelpers, std::function<void()> prmJob);
  // Waits until the job of the last Start has ended on every thread; gives
  // the first exception that the job let out on a thread of the pool
  // (nullptr when none did), which the caller rethrows or drops.
  std::exception_ptr Wait();
  // Whether a job was started and not waited for.
  bool Busy() const;
  // The threads the pool has started.
  unsigned Threads() const;

 private:
  struct Crew;
  std::unique_ptr<Crew> crew;
  QGSWorkPool* outer;  // the thread's pool before this one
};

// Where the memory of an open runs out, for the tests: the next time the
// load or the window's layout comes to the point set, it throws
// std::bad_alloc as an allocation that the system refuses does, once
// (qgdtablk.cpp). kReaderArrays: the room of the reader's lists;
// kPoolHelper: a job on a helper thread of a pool; kLayout: the layout of
// the line groups into display lines; kReaderBuffer: the buffer that a
// chart file is read into (the room is refused, nothing is thrown there);
// kWindowRoom: the room the new window and the toolkit need, asked for
// before the window is built; kFileDialogRoom: the room of the file dialog
// of Open and Delete, asked for before it is shown.
enum class QGSMemoryFault {
  kNone, kReaderArrays, kPoolHelper, kLayout, kReaderBuffer, kWindowRoom, kFileDialogRoom
};
void QGSSetMemoryFault(QGSMemoryFault prmPoint);
void QGSMemoryFaultAt(QGSMemoryFault prmPoint);

// Asks the system for prmBytes before a list of the utility library takes
// them, and throws std::bad_alloc when it has no such room: the library's
// allocator ends the program when it gets none, and a chart too large for
// the memory left ends only its own open (qgdtablk.cpp).
void QGSEnsureRoom(size_t prmBytes);

// Runs prmWork(from, to) on the ranges of [0, prmCount) that it cuts the
// count into, one range for each thread of QGSWorkThreads (8 at most): on
// several threads when the count reaches prmLeast and several processors
// are allowed, at once otherwise (qgdtablk.cpp). prmWork runs on other
// threads than the caller's: it must call nothing traced. An exception
// that prmWork lets out, on any thread, leaves QGSInParallel once every
// thread has ended its range (the others take no further one).
void QGSInParallel(size_t prmCount, size_t prmLeast,
                   const std::function<void(size_t, size_t)>& prmWork);

// Runs prmWork(k) for every piece k of [0, prmPieces), each piece once: on
// the calling thread and, when prmThreads is set and there are several
// pieces, on helper threads too (as many as QGSWorkThreads, 8 at most), the
// threads taking the pieces in turn, so that a thread that started late
// takes fewer (qgdtablk.cpp). prmWork must call nothing traced and keep what
// a piece gives in that piece's own place. An exception that prmWork lets
// out, on any thread, leaves QGSInPieces once every thread has ended its
// piece (the others take no further one).
void QGSInPieces(size_t prmPieces, bool prmThreads, const std::function<void(size_t)>& prmWork);

struct stat;

// A chart file held in memory and read line by line (qgdtaread.cpp).
class QGSChartText {
 public:
  static constexpr int kLineSize = 1024;  // a line holds at most 1023 bytes

  // A decimal number as "%d" reads it (white space, a sign, digits), its
  // digits added one at a time: every number read from a chart file is
  // taken through this, so that one beyond 32 bits is known as such, never
  // wrapped or clamped.
  class Decimal {
   public:
    void Add(char prmDigit) {
      if (value_ <= kBeyondAll) value_ = value_ * 10 + (prmDigit - '0');
    }
    // Whether the number lies outside 32 bits, with the sign given.
    bool Beyond(bool prmNegative) const {
      return prmNegative ? value_ > static_cast<long long>(INT32_MAX) + 1 : value_ > INT32_MAX;
    }
    int32_t Value(bool prmNegative) const {
      return static_cast<int32_t>(prmNegative ? -value_ : value_);
    }

   private:
    // Past this the value is beyond 32 bits whatever digits follow.
    static constexpr long long kBeyondAll = 10LL * INT32_MAX;
    long long value_ = 0;
  };
  // What the text at the start of a piece of text reads as.
  enum class Number { kNone, kValue, kBeyond };
  struct NumberRead {
    Number kind = Number::kNone;
    int32_t value = 0;         // a value within 32 bits
    const char* text = nullptr;  // the sign and the digits (for a warning)
    const char* end = nullptr;   // where the text goes on after them
    std::string Text() const {
      const size_t length = static_cast<size_t>(end - text);
      return std::string(text, length < kLineSize ? length : kLineSize - 1);
    }
  };
  // Reads the decimal number that [prmP, prmEnd) starts with, after white
  // space.
  static NumberRead ReadNumber(const char* prmP, const char* prmEnd) {
    NumberRead read;
    while (prmP < prmEnd && IsSpace(*prmP)) ++prmP;
    read.text = read.end = prmP;
    const bool negative = prmP < prmEnd && *prmP == '-';
    if (prmP < prmEnd && (*prmP == '+' || *prmP == '-')) ++prmP;
    if (prmP >= prmEnd || !IsDigit(*prmP)) return read;
    Decimal decimal;
    for (; prmP < prmEnd && IsDigit(*prmP); ++prmP) decimal.Add(*prmP);
    read.end = prmP;
    if (decimal.Beyond(negative)) {
      read.kind = Number::kBeyond;
    } else {
      read.kind = Number::kValue;
      read.value = decimal.Value(negative);
    }
    return read;
  }
  static NumberRead ReadNumber(const char* prmTextP) {
    return ReadNumber(prmTextP, prmTextP + std::strlen(prmTextP));
  }

  // Reads up to prmMax decimal numbers of 32 bits at the start of a line,
  // separated by white space; gives how many were read. A number beyond 32
  // bits ends the scan and sets *prmBeyondP (when given).
  static int ScanNumbers(const char* prmLineP, long* prmValuesP, int prmMax,
                         bool* prmBeyondP = nullptr);
  // Whether a line holds nothing but blanks and tabs.
  static bool IsBlankLine(const char* prmLineP) {
    for (const char* p = prmLineP; *p != '\0'; ++p)
      if (*p != ' ' && *p != '\t') return false;
    return true;
  }

  // A line as ReadLine would give it, left in place in the text: length
  // bytes from text (the line end, and whatever follows a CR or a NUL byte,
  // left out); tab points at the first TAB, which reads as a blank, or is
  // nullptr.
  struct Line {
    const char* text = "";
    size_t length = 0;
    const char* tab = nullptr;
  };

  struct Mark {
    size_t position;
    int lineNumber;
    bool atLineStart;
  };

  QGSChartText() = default;
  ~QGSChartText();
  QGSChartText(const QGSChartText&) = delete;
  QGSChartText& operator=(const QGSChartText&) = delete;

  // Reads the whole file; false when it cannot be read.
  bool Open(const char* prmPathP);
  // Opens the file to be read from start to end through a window of it
  // that stays in the processor's caches: the lines taken are read on
  // demand. Tell and Seek reach back only inside the first window (the
  // header of a chart). false when the file cannot be read.
  bool OpenStream(const char* prmPathP);
  // Opens the file that prmSame streams, as OpenStream does, from byte
  // prmOffset on: Offset() counts from the start of the file, and the lines
  // are numbered on from prmMark's line (prmMark.position is not used).
  // false when the file cannot be read, or its path now names another file.
  bool OpenStreamFrom(const char* prmPathP, const QGSChartText& prmSame, size_t prmOffset,
                      const Mark& prmMark);
  // Whether reading the file on failed (a read fault, or no memory for a
  // longer window): the text then ends early and must not count as the
  // whole file.
  bool Faulted() const { return fault; }
  // Whether the fault was the memory for the buffer that the file is read
  // into, which the system refused: the open of a chart then ends as out
  // of memory, not as a file that cannot be read.
  bool OutOfMemory() const { return outOfMemory; }
  // Whether the text is read through a window (OpenStream).
  bool Streaming() const { return inode != 0 || device != 0; }
  // The file that was opened, as it was then.
  const QGSFileIdentity& Identity() const { return identity; }
  // Makes the text count as faulted: another reader of the same file met a
  // fault.
  void SetFaulted() { fault = true; }
  // Lets the file and the text go.
  void Close();
  // Reads the next line of at most 1023 bytes into buffer (kLineSize bytes):
  // the first TAB becomes a blank, the text ends at its first LF or CR. A
  // longer line is read as several lines. false at the end of the text,
  // with the buffer unchanged.
  bool ReadLine(char* prmBufferP) {
    Line line;
    if (!TakeLine(&line)) return false;
    std::memcpy(prmBufferP, line.text, line.length);
    prmBufferP[line.length] = '\0';
    if (line.tab != nullptr) prmBufferP[line.tab - line.text] = ' ';
    return true;
  }
  // Reads an integer after any white space, then skips the white space that
  // follows it. false when no number stands there. A number beyond 32 bits
  // sets *prmBeyondP (when given), its text in BeyondText().
  bool ScanInt(int* prmValueP, bool* prmBeyondP = nullptr) { return TakeInt(prmValueP, prmBeyondP); }
  // The text of the last number that TakeInt found beyond 32 bits.
  const std::string& BeyondText() const { return beyondText; }
  // Whether the last line taken is the rest of a line longer than 1023
  // bytes.
  bool Continued() const { return continued; }
  bool AtEnd() {
    if (stream != nullptr && position >= size) Refill();
    return position >= size;
  }
  // Whether the last line taken ran into the end of the file without a line
  // end (LF or CR): the file was cut inside it.
  bool EndsInsideLine() {
    return !atLineStart && AtEnd() && size > 0 && text[size - 1] != '\r';
  }
  // Number of the line that the last read began on (from 1).
  int LineNumber() const { return lineNumber; }
  // Number of the line of the last number read by ScanInt, and where in
  // the file that number began.
  int NumberLine() const { return numberLine; }
  size_t NumberOffset() const { return numberOffset; }
  // Number of the line the next read begins on.
  int NextLineNumber() const { return atLineStart ? lineNumber + 1 : lineNumber; }

  Mark Tell() const { return {position, lineNumber, atLineStart}; }
  // The lines met so far that were longer than 1023 bytes (read on as
  // further lines), and those that held a NUL byte, in order.
  const std::vector<int>& LongLines() const { return longLines; }
  const std::vector<int>& BinaryLines() const { return binaryLines; }
  // Joins to those the lines another reader of the file met further on,
  // numbered prmShift lines before their place here.
  void AddLineFaults(const std::vector<int>& prmLongLines, const std::vector<int>& prmBinaryLines,
                     int prmShift);
  void Seek(const Mark& prmMark);
  void Rewind() { Seek({0, 0, true}); }
  // The size of the file as it was opened, and the bytes of it read so far.
  size_t Size() const { return total; }
  size_t Offset() const { return base + position; }

  // Holds at least the next prmLines lines of the file (all of it that is
  // left, at its end): the lines taken up to there stay in place until the
  // next call. Reading through a window, the lines taken before may move
  // when it runs out.
  void Ahead(int prmLines) {
    if (stream != nullptr && size - position < static_cast<size_t>(prmLines) * kLookAhead) {
      Refill();
    }
  }
  // The line as ReadLine reads it, left in place. Like ReadLine and
  // ScanInt, untraced: the readers call them for every line, and this one
  // is always inlined into their loops.
  __attribute__((always_inline)) bool TakeLine(Line* prmLineP) {
    if (stream != nullptr && size - position < kLookAhead) Refill();
    if (position >= size) return false;
    continued = !atLineStart;
    if (atLineStart) ++lineNumber;
    atLineStart = false;
    const char* start = text + position;
    size_t available = size - position;
    if (available > static_cast<size_t>(kLineSize - 1)) available = kLineSize - 1;
    const char* end = start + available;
    const char* cut = nullptr;
    const char* tab = nullptr;
    bool binary = false;
    const char* p = start;
    for (; p < end; ++p) {
      p = NextControl(p, end);
      if (p == end) break;
      const char c = *p;
      if (c == '\n') {
        atLineStart = true;
        break;
      }
      if (c == '\r') {
        if (cut == nullptr) cut = p;
        if (p + 1 < end && p[1] == '\n') {
          // The usual line end, CR LF.
          ++p;
          atLineStart = true;
          break;
        }
      } else if (c == '\t') {
        if (cut == nullptr && tab == nullptr) tab = p;
      } else if (c == '\0') {
        if (cut == nullptr) cut = p;
        binary = true;
      }
    }
    position += static_cast<size_t>(p - start) + (atLineStart ? 1 : 0);
    if (!atLineStart && p - start == kLineSize - 1 && position < size) {
      // A line of exactly the buffer's size ends here with its line end.
      size_t next = position;
      if (text[next] == '\r') ++next;
      if (next < size && text[next] == '\n') {
        position = next + 1;
        atLineStart = true;
      } else {
        Note(longLines);
      }
    }
    if (binary) Note(binaryLines);
    prmLineP->text = start;
    prmLineP->length = static_cast<size_t>((cut != nullptr ? cut : p) - start);
    prmLineP->tab = tab;
    return true;
  }
  bool TakeInt(int* prmValueP, bool* prmBeyondP = nullptr) {
    if (prmBeyondP != nullptr) *prmBeyondP = false;
    SkipSpace();
    if (stream != nullptr && size - position < kLookAhead) Refill();
    if (position >= size) return false;
    // The text from position on stays where it is while the window moves;
    // p counts from position.
    numberOffset = base + position;
    size_t p = 0;
    const bool negative = text[position] == '-';
    if (text[position] == '+' || negative) ++p;
    if (position + p >= size || !IsDigit(text[position + p])) return false;
    Decimal decimal;
    for (;;) {
      if (position + p >= size && (stream == nullptr || !Refill())) break;
      if (!IsDigit(text[position + p])) break;
      decimal.Add(text[position + p]);
      ++p;
    }
    const bool beyond = decimal.Beyond(negative);
    if (beyond) {
      // Never used as a value: the caller is told, and the text kept for
      // its warning.
      beyondText.assign(text + position, p < kLineSize ? p : kLineSize - 1);
      *prmValueP = negative ? INT_MIN : INT_MAX;
    } else {
      *prmValueP = decimal.Value(negative);
    }
    if (prmBeyondP != nullptr) *prmBeyondP = beyond;
    const size_t end = position + p;
    while (position < end) Step();
    numberLine = lineNumber;
    SkipSpace();
    return true;
  }

 private:
  static bool IsSpace(char prmC) {
    return prmC == ' ' || (prmC >= '\t' && prmC <= '\r');
  }
  static bool IsDigit(char prmC) { return prmC >= '0' && prmC <= '9'; }
  // The first byte from p on that is a control character up to CR (NUL,
  // TAB, LF, CR and their neighbours), or end; eight bytes at a time.
  static const char* NextControl(const char* prmP, const char* prmEnd) {
#ifdef __SSE2__
    const __m128i highest = _mm_set1_epi8(13);
    while (prmEnd - prmP >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prmP));
      // A byte is at most 13 when the smaller of it and 13 is itself.
      const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes));
      if (found != 0) return prmP + __builtin_ctz(static_cast<unsigned>(found));
      prmP += 16;
    }
#endif
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    while (prmEnd - prmP >= 8) {
      uint64_t word;
      std::memcpy(&word, prmP, 8);
      // A byte below 14 borrows into its high bit; the lowest one is exact.
      const uint64_t found = (word - kOnes * 14) & ~word & (kOnes * 0x80);
      if (found != 0) {
        if constexpr (std::endian::native == std::endian::little) {
          return prmP + __builtin_ctzll(found) / 8;
        } else {
          break;
        }
      }
      prmP += 8;
    }
    while (prmP < prmEnd && static_cast<unsigned char>(*prmP) > '\r') ++prmP;
    return prmP;
  }
  // A line of the buffer's size, its CR and its LF: what TakeLine looks at.
  static constexpr size_t kLookAhead = kLineSize + 2;
  void SkipSpace() {
    for (;;) {
      while (position < size && IsSpace(text[position])) Step();
      if (position < size || stream == nullptr || !Refill()) return;
    }
  }
  // Moves the window on to keep the text from position and read more of
  // the file after it; false when nothing more was read. Fill does it
  // untraced.
  bool Refill();
  bool Fill();
  bool TracedFill();  // Fill under Refill's trace
  // Close untraced.
  void Release();
  void Step() {
    const char c = text[position++];
    if (atLineStart) ++lineNumber;
    atLineStart = c == '\n';
  }
  // Notes the current line once.
  void Note(std::vector<int>& prmLines) {
    if (prmLines.empty() || prmLines.back() < lineNumber) prmLines.push_back(lineNumber);
  }

  char* text = nullptr;
  size_t capacity = 0;  // bytes held for the text
  size_t size = 0;      // bytes of the text held
  size_t position = 0;
  size_t total = 0;     // the size of the file
  // Where the text ends: SIZE_MAX, wherever the file ends as it is read;
  // opened from further on, the size the file had when its reading began.
  size_t limit = SIZE_MAX;
  size_t base = 0;      // where the text held starts in the file
  FILE* stream = nullptr;  // read on demand; nullptr: the whole file is held
  bool fault = false;
  bool outOfMemory = false;
  // Read on a helper thread (OpenStreamFrom): nothing is traced, as the
  // trace is kept by one thread.
  bool quiet = false;
  int lineNumber = 0;
  int numberLine = 0;
  size_t numberOffset = 0;
  bool atLineStart = true;
  bool continued = false;  // the last line taken began inside a line
  std::string beyondText;
  // The file streamed (to open it again from further on).
  dev_t device = 0;
  ino_t inode = 0;
  QGSFileIdentity identity;
  std::vector<int> longLines;
  std::vector<int> binaryLines;
};

// What the chart's date reader keeps between two dates: the chart's format
// taken apart for the dates written as the viewer writes them, the text of
// moment 0, and the moments of the days met so far.
struct QGSDateReading {
  // One piece of a date format: a field of fixed width or one character.
  struct Piece {
    char field;  // 'Y', 'y', 'm', 'd', 'H', 'M', 'S', or 0 for a character
    char character;
  };
  static constexpr int kMostPieces = 32;
  Piece pieces[kMostPieces] = {};
  int pieceCount = 0;
  size_t length = 0;     // the length of every date the pieces read
  // The pieces laid over the text of a date: the character each position
  // must hold (0: a digit), and the fields with where they start, in the
  // order of the format.
  char layout[kMostPieces * 4] = {};
  // The same, eight positions a word: a date's word XOR expect leaves at
  // most 9 in a digit's byte and 0 in another character's; adding addend
  // (0x76 for a digit, 0x7F otherwise) to each byte's low seven bits sets
  // no high bit then.
  uint64_t expect[kMostPieces / 2] = {};
  uint64_t addend[kMostPieces / 2] = {};
  struct Field {
    char field;
    uint8_t at;
  };
  Field fields[kMostPieces] = {};
  int fieldCount = 0;
  bool quick = false;    // false: every date goes through the general scanner
  bool hasLetter = false;  // the format holds a character that no digit matches
  int originYear = 0;    // as the scanner reads years
  std::string zeroText;  // the text of moment 0 in the format
  // The moments of the midnights met so far, by day: the dates of a chart
  // fall on few days, and the time of day adds to them.
  struct Day {
    int key = -1;
    HVMoment midnight = 0;
  };
  static constexpr int kDays = 1024;
  Day days[kDays];
  bool outOfRange = false;  // the last date read lies outside the moments
  // Read on several threads at once, each with its own copy: the calls into
  // the date library, which keeps the origin in one place, are taken one at
  // a time.
  bool shared = false;
  int lastYear = 0;  // the last year of the moments, kept when shared
};
class QGSChartFileSet;

class QGSGanttData {
 public:
  QGSGanttData();
  virtual ~QGSGanttData();
  QGSGanttData(const QGSGanttData&) = delete;
  QGSGanttData& operator=(const QGSGanttData&) = delete;

  // Names and header.
  const char* GetTitle() const { return title; }
  void SetTitle(const char* prmTitleP);
  const char* GetFilePath() const { return filePath; }
  const char* GetFileName() const { return fileName; }
  const char* GetFileExt() const { return fileExt; }
  void SplitFileName(const char* prmLongFileNameP);
  float GetVersion() const { return version; }
  int GetObjectKind() const { return objectKind; }
  int GetLineType() const { return lineType; }
  int GetScheduleKind() const { return scheduleKind; }

  // Lists.
  int CntLabel() const { return labels.count; }
  int CntBlock() const { return blocks.count; }
  int CntConnection() const { return connections.count; }
  QGSGanttLabel* GetLabel(int prmIndex);
  QGSGanttBlock* GetBlock(int prmIndex);
  QGSGanttConnection* GetConnection(int prmIndex);
  QGSGanttLabel* GetConnectionLabel(int prmConnectionIndex);
  QGSGanttView* GetGanttView() { return &ganttView; }
  QGSGanttLink* GetGanttLink() { return &ganttLink; }
  // The schedule constraints; nullptr when the chart has no constraint file.
  QGSGanttDelay* GetGanttDelay() { return delay; }

  // Dates.
  int GetDateMode() const;
  void SetDateMode(int prmDateMode);
  int16_t GetDateCount() const;
  int GetScheduleDate() const;
  void SetScheduleDate(int prmScheduleDate);
  const char* GetDateFormat() const { return dateFormat; }
  void SetDateFormat(const char* prmFormat);
  void GetLimitDate(HVMoment* prmBeginP, HVMoment* prmEndP) const;
  void GetFilterDate(HVMoment* prmBeginP, HVMoment* prmEndP) const;

  // Load warnings: an information table, one row per warning.
  const QGSInfoStruct* GetLoadWarnings() const { return &loadWarnings; }
  int CntLoadWarning() const { return loadWarnings.count; }
  // The text of warning i (from 0), "" when there is none.
  const char* GetLoadWarning(int prmIndex) const;
  // Adds a load warning formatted by printf rules, cut to 1023 characters;
  // at most QGSMAXLOADWARNINGS are kept.
  void PutLineError(const char* prmFormatP, ...);

  // Views of the current view.
  int32_t GetViewValue(int prmBlockIndex) const;
  int32_t GetViewColor(int prmBlockIndex) const;

  int GetSortedBlockIndex(int prmPosition) const;
  void ReplaceSequenceKey(int prmOldKey, int prmNewKey);
  void ChangeLanguage();

  // Sorting and lookups.
  void SortBlockId();
  // The same order for blocks of the two kinds the reader makes (work and
  // down time), by block index, as the reader leaves them.
  void SortReadBlocks();
  void SortConnection();
  void SortConnectionChild_1();
  void SortConnectionChild_2(int prmConnectionIndex);
  int FindSortIndex(int prmBlockId) const;
  int FindBlockIndex(int prmBlockId) const;
  int FindLabelIndex(int prmLabelId) const;
  int FindParentConnection(int prmLabelIndex) const;
  int FindChildConnection_1(int prmBlockIndex) const;
  int FindChildConnection_2(int prmBlockIndex, int prmConnectionIndex) const;
  bool ChangeBlockLabel(int prmBlockIndex, int prmFromLabelIndex, int prmToLabelIndex);

  // Chart files (read in qgdtaread.cpp, written in qgdta.cpp). Load runs
  // once, on a new chart data object; the progress bar may be nullptr.
  int CountData(int* prmLabelCountP, int* prmBlockCountP);
  int Load(const char* prmLongFileNameP, QGSLoadProgress* prmProgressP = nullptr);
  // The size of the pieces in which several threads read a large main
  // file; 0 (the default) lets the reader choose, and keeps files of a few
  // MiB, and machines of one core, on one thread. Any other size reads every
  // main file in pieces of that size, on two threads at least (the tests use
  // tiny pieces to put the ends of the pieces everywhere in small files).
  static void SetReadPieceSize(size_t prmBytes);
  // For the tests: the line groups sorted in pieces of that many groups on
  // several threads whatever the chart's size; 0 goes back to the sort's
  // own choice.
  static void SetSortPieceSize(size_t prmGroups);
  // Writes the whole set of the chart's files under the new name in place
  // of the target's set: the target's own companion files that the chart
  // does not have go, except those whose content was never read (see
  // CompanionsKeptBySave). All or nothing, also when the process ends half-way
  // (the next save or opening of that chart completes or undoes it). What
  // is in the way (FilesBlockingSave) or was written since the chart was
  // read (ChangedSinceRead, checked first and again just before the files
  // are put in place) stops it. 0 when anything failed: then no file of the
  // target has changed, the chart keeps its name, and GetSaveFailure gives
  // the system's reason; only where a failure of the save's own moves left
  // files of the chart changed does SaveChangedChart say so, and the
  // failure names them. After a save the chart knows the files it wrote as
  // the ones it read.
  int SaveAs(const char* prmLongFileNameP);
  const std::string& GetSaveFailure() const { return saveFailure; }
  bool SaveChangedChart() const { return saveChangedChart; }
  // The companion entries of the chart that Load did not read: those that
  // could not be read, that are no regular file, a second constraint file
  // in another case, and those after a cancel. Names without the folder.
  const std::vector<std::string>& GetUnreadCompanions() const { return unreadCompanions; }
  // What the last read or save found of an earlier save of the chart that
  // was cut short and could not simply be completed: the text to say once,
  // naming the folder it left; empty when there was nothing to say.
  const std::string& GetRecoveryNotice() const { return recoveryNotice; }
  // The target's companion entries that a save under the name leaves as
  // they are, because their content was never read: the chart's own unread
  // ones when it is saved under its own name, and every one of the target
  // that cannot be read now. Names without the folder, in the reader's order.
  std::vector<std::string> CompanionsKeptBySave(const char* prmLongFileNameP) const;
  // The files in the way of a save under the name, each as "entry: why":
  // a file at one of the names the save writes (the main file, each view
  // and link file under its extension, the constraint file) that cannot be
  // read, or that is no regular file (a folder, a pipe, a device, a link
  // to none of these or to nothing). Such a file stops the save before
  // anything changes. Empty when nothing is in the way.
  //
  // What keeps the save from making its files in the target's folder comes
  // first, and alone when the folder cannot be used: a folder the planner
  // may not read, write or enter ("The save cannot make its files in this
  // folder:", then the folder and the system's reason), a name whose
  // hidden folder (".~NAME.saving") would be longer than the folder allows
  // a name to be (the name is too long to be saved safely), and anything
  // that is no folder where the save makes its hidden folder. A folder that
  // does not exist is left to the save, which says so. Each "entry: why" is
  // joined as the interface language joins them (QGSNamedReason).
  std::vector<std::string> FilesBlockingSave(const char* prmLongFileNameP) const;
  // The files of the chart that changed since it was read: the main file
  // and its companion entries (QGSChartFileSet::CompanionEntries) written
  // again, added or removed since the chart was read or last saved. Names
  // without the folder: those there now in the reader's order, then those
  // gone.
  std::vector<std::string> FilesChangedSinceRead() const;
  // Why a save under the name would write over what the chart did not
  // read; empty when it would not. Saved under its own name, the chart
  // stops at any file changed since it was read (FilesChangedSinceRead):
  // the text names them and says to open the chart again, and also to save
  // it under another name when that save would go through (no view it
  // reads again changed, ViewsChangedSinceRead). Under any other name, it
  // stops at a view file it would read its values from again that is no
  // longer the very file it read, one "entry: why" a line.
  std::string ChangedSinceRead(const char* prmLongFileNameP) const;
  // The views a save under any name reads again from the chart's files
  // (those with values) whose file is no longer the very file read: written
  // again, replaced or gone. Entries without the folder, in the views' order.
  std::vector<std::string> ViewsChangedSinceRead() const;
  // Whether Load read the main file (a result of 0 with the main file read
  // means that the load was cancelled).
  bool WasMainFileRead() const { return mainFileRead; }

  // View files.
  int LoadViewHeader(const char* prmViewFile);
  // Reads a view's values from its file: 0 when it cannot be read or, with
  // prmSameP, when it is not that very file.
  int LoadView(const char* prmViewFile, int prmViewIndex, const QGSFileIdentity* prmSameP = nullptr);
  int OpenView(const char* prmPathP, const char* prmNameP, const char* prmExtP);
  bool CloseView(const char* prmExtP);
  void GetViewTypeName(int prmDataType, char** prmTextP);

  // Constraint and link files. LoadDelay gives 1 when a constraint was
  // read, LoadLink 1 when the file was read into a new link group. Lines
  // that cannot be read or name no block become load warnings.
  int LoadDelay(const char* prmFileNameP);
  int LoadLink(const char* prmFileNameP);
  // The number of links the lines after the current position can make;
  // the text is left where it was.
  int CountLink(QGSChartText& prmText);
  void GetLinkTypeName(int prmDataType, char** prmTextP);

  // The companion files of a chart (QGSChartFileSet::IsCompanion: the name
  // exactly, then ".sch" in any case, or V, C, L or N in either case and
  // digits) whose extension begins with the prefix in either case: the
  // regular files, in the reader's order (QGSChartFileSet::CompanionEntries).
  static std::vector<std::string> FindCompanionFiles(const char* prmPathP, const char* prmNameP,
                                                     const char* prmExtPrefixP);
  // A chart's date format is usable when it holds only %Y %y %m %d %H %M %S
  // %b %B %a %A and %%, among them a year, a month and a day.
  static bool IsUsableDateFormat(const char* prmFormatP);
  // The file of path + name + extension: a companion file is named exactly
  // after its chart, case included.
  static std::string ResolveCompanion(const char* prmPathP, const char* prmNameP,
                                      const char* prmExtP);

  // Untraced twins of the getters, for the loops over every block (the
  // canvas, the displays): no trace frame and no index check.
  QGSGanttBlock& BlockAt(int prmIndex) { return hvlstdat<QGSGanttBlock>(&blocks)[prmIndex]; }
  const QGSGanttBlock& BlockAt(int prmIndex) const {
    return hvlstdat<QGSGanttBlock>(&blocks)[prmIndex];
  }
  QGSGanttLabel& LabelAt(int prmIndex) { return hvlstdat<QGSGanttLabel>(&labels)[prmIndex]; }
  QGSGanttConnection& ConnectionAt(int prmIndex) {
    return hvlstdat<QGSGanttConnection>(&connections)[prmIndex];
  }
  const QGSGanttConnection& ConnectionAt(int prmIndex) const {
    return hvlstdat<QGSGanttConnection>(&connections)[prmIndex];
  }
  int DateMode() const { return dateMode; }
  // The value and the colour of a block in the current view.
  int32_t ViewValueAt(int prmBlockIndex) const {
    return ganttView.EntryAt(ganttView.GetCurrentViewIndex(), prmBlockIndex).value;
  }
  int32_t ViewColorAt(int prmBlockIndex) const {
    return ganttView.EntryAt(ganttView.GetCurrentViewIndex(), prmBlockIndex).color;
  }

 private:
  // The date kind set by date line j of a block, in file order.
  static constexpr int kFileOrder[5] = {QGSCALCULATEDDATE, QGSPLANNEDDATE, QGSDUEDATE,
                                        QGSLEVELEDDATE, QGSBACKUPDATE};
  // The chart's title from its header codes, or "" when a code has no name.
  static std::string TitleOf(int prmObjectKind, int prmLineType, int prmScheduleKind);
  struct ParseResult;
  // Reads the records from the one whose kind was taken (haveKind false:
  // none was; kindBeyond: the text of a kind beyond an int, else empty) as
  // the chart's reader and the readers of the pieces read them; prmTo says
  // where the labels, blocks, warnings and progress go, and where a piece
  // ends. true when it stopped there, false when the records end.
  template <class Records>
  static bool ReadRecords(QGSChartText& prmText, Records& prmTo, QGSDateReading& prmReading,
                          const char* prmFormatP, bool prmHaveKind, int prmKind, int prmKindLine,
                          size_t prmKindAt, const std::string& prmKindBeyond);
  bool ParseHeader(QGSChartText& prmText, bool prmBuild, std::string* prmErrorP);
  bool ParseRecords(QGSChartText& prmText, ParseResult* prmResultP, QGSLoadProgress* prmProgressP);
  // The records of a large file read in pieces by several threads, with
  // the same outcome as ParseRecords; false when the file is not to be read
  // that way (then nothing was read).
  bool ParseRecordsInPieces(QGSChartText& prmText, ParseResult* prmResultP,
                            QGSLoadProgress* prmProgressP);
  // The line groups and the sorted order of the blocks read.
  void FinishRecords(const int* prmGroupOfP, size_t prmCount, ParseResult* prmResultP);
  struct PieceSetup;
  struct Piece;
  // Reads the records of one piece (on a helper thread): from its known
  // head, or from the head guessed in it, read from prmFd into prmBuffer.
  static void ReadPiece(const PieceSetup& prmSetup, int prmFd, std::vector<char>& prmBuffer,
                        Piece* prmPieceP);
  // Reads a date of the chart's date format; false when the text is none.
  // A date the moments cannot hold (before the origin year, after the last
  // year) reads as 0 and sets dateOutOfRange, for the caller to report.
  bool ReadDate(const char* prmLineP, HVMoment* prmMomentP);
  void WarnDateRange(const char* prmFileP, int prmLine, const char* prmDateP);
  // Whether a companion file can be read; a load warning names it when not,
  // and it is kept among the unread companions.
  bool CompanionReadable(const std::string& prmFile);
  // Names in load warnings the entries of the chart's folder with the
  // companion prefix that are no regular files, and keeps them among the
  // unread companions.
  void WarnIrregularCompanions(const char* prmExtPrefixP);
  void KeepUnread(const std::string& prmFile);
  // Keeps what identifies a file of the chart as it was read.
  void NoteRead(const std::string& prmFile, const QGSFileIdentity& prmIdentity);
  // Warns of the lines of the text that were too long or held a NUL byte.
  void WarnLineFaults(const QGSChartText& prmText, const char* prmFileP);
  // The faulty lines of a companion file named so far.
  struct LineFaultsNamed {
    size_t longLines = 0;
    size_t binaryLines = 0;
  };
  // Warns of those met since the last call, as they are met: before the
  // warnings of the lines that the rest of a long line is read as.
  void WarnNewLineFaults(const QGSChartText& prmText, const char* prmFileP,
                         LineFaultsNamed* prmNamedP);
  // Reads the next line of a companion file into prmLineP, and warns of
  // its faults at once.
  bool ReadCompanionLine(QGSChartText& prmText, char* prmLineP, const char* prmFileP,
                         LineFaultsNamed* prmNamedP) {
    const bool read = prmText.ReadLine(prmLineP);
    if (prmNamedP != nullptr) WarnNewLineFaults(prmText, prmFileP, prmNamedP);
    return read;
  }
  // Reads a view file's line of view type and data type into them (0 and
  // -1 for numbers that are missing or beyond 32 bits); warns of its faults
  // when prmFileP is given. Whether the view type was read.
  bool ReadViewTypes(const char* prmLineP, int* prmViewTypeP, int* prmDataTypeP,
                     const char* prmFileP, int prmLine);
  // The warning of a number beyond 32 bits read from a companion file.
  static const char* NumberBeyond();
  // Why a file of the chart stops a save: it is not the file read.
  static const char* ChangedText();
  // The warnings of the main file's records, from the message files. Each
  // call fetches the text anew: never on the pieced reader's helper threads,
  // which are given them before they start.
  static const char* KindBeyondFormat();   // %s the digits of the kind
  static const char* KindUnknownFormat();  // %d the kind
  static const char* NeitherDateNorKindText();
  static const char* NotRecordKindText();
  static const char* OrphansText();
  static const char* DateRangeFormat();  // %s the date, %d and %d the first and last years
  void ClearDayCache();
  void FreeContents();
  // The three built-in views, with the entries of the first prmBlockCount
  // blocks (all the chart has, or 0).
  void CreateBuiltInViews(int prmBlockCount);
  // The message whose text names built-in view prmView (0 to 2); 0 for
  // any other view.
  static long BuiltInViewMessage(int prmView);
  int LoadMain(QGSChartText& prmText, QGSLoadProgress* prmProgressP);
  bool WriteMain(FILE* prmFileP, const std::vector<int>& prmOrder);
  bool WriteView(FILE* prmFileP, int prmViewIndex, const char* prmOldPathP,
                 const char* prmOldNameP, const std::vector<int>& prmOrder);
  // Whether the folder and name are the chart's own.
  bool IsOwnName(const std::string& prmPathP, const std::string& prmNameP) const;
  // The paths a save under the folder, name and extension writes: the main
  // file, each file view, each link group, the constraint file.
  std::vector<std::string> SaveNames(const std::string& prmPathP, const std::string& prmNameP,
                                     const std::string& prmExtP) const;
  bool SaveLinks(const std::string& prmPathP, const std::string& prmNameP,
                 std::vector<std::pair<std::string, std::string>>* prmFilesP,
                 const std::vector<int>& prmOrder);
  bool SaveDelay(const std::string& prmPathP, const std::string& prmNameP,
                 std::vector<std::pair<std::string, std::string>>* prmFilesP,
                 const std::vector<int>& prmOrder);
  // Writes a file of a save beside its final name: the body writes a new
  // temporary file, which joins the files (temporary, final) to rename when
  // the whole save has been written. false when anything failed.
  bool WriteCompanion(const std::string& prmFinal,
                      std::vector<std::pair<std::string, std::string>>* prmFilesP,
                      const std::function<bool(FILE*)>& prmBody);
  // The block indices in the order the main file lists them: the blocks of
  // no line group first, then those of each line group in its order.
  std::vector<int> FileOrder() const;
  int CountIdBlocks(int prmBlockId, bool prmWorkOnly) const;
  std::string FullName() const;
  void Warn(const char* prmFileP, int prmLine, const char* prmWhatP);
  QGSGanttBlock& Block(int prmIndex) { return hvlstdat<QGSGanttBlock>(&blocks)[prmIndex]; }
  const QGSGanttBlock& Block(int prmIndex) const {
    return hvlstdat<QGSGanttBlock>(&blocks)[prmIndex];
  }
  int SortedEntry(int prmPosition) const { return hvlstdat<int>(&sortedBlocks)[prmPosition]; }

  char* filePath = nullptr;
  char* fileName = nullptr;
  char* fileExt = nullptr;
  char* title = nullptr;
  float version = 0.0f;
  int lineType = -1;
  int objectKind = -1;
  int scheduleKind = -1;
  int16_t dateCount = 0;
  int dateMode = QGSCALCULATEDDATE;
  int loadCounter = 0;
  int scheduleDate = 0;
  HVMoment limitBegin = 0;
  HVMoment limitEnd = 0;
  HVMoment filterBegin = 0;
  HVMoment filterEnd = 0;
  HVList labels = {0, nullptr};
  HVList blocks = {0, nullptr};
  HVList sortedBlocks = {0, nullptr};
  HVList connections = {0, nullptr};
  QGSGanttDelay* delay = nullptr;
  QGSGanttView ganttView;
  QGSGanttLink ganttLink;
  char* dateFormat = nullptr;
  QGSInfoStruct loadWarnings = {};

  // The set of files a save is writing, while it writes them; the system's
  // reason for the last failed save.
  QGSChartFileSet* savingSet = nullptr;
  std::string saveFailure;
  bool saveChangedChart = false;
  std::vector<std::string> unreadCompanions;
  // The chart's files as the chart was read or last saved, by entry name:
  // what identifies each file read; an entry left unread (which a save
  // under the chart's own name leaves as it is) is only listed.
  struct FileRead {
    QGSFileIdentity identity;
    bool read = true;
  };
  std::map<std::string, FileRead> filesRead;
  std::string recoveryNotice;

  bool quietViews = false;
  bool mainFileRead = false;  // no warnings while a save reads the view files
  bool dateOutOfRange = false;  // the last date read lies outside the moments
  int filterLine = 0;           // the line of the filter's first date, 0: none

  // The date reader's state; the codes of the blocks read from the file,
  // in chunks that live as long as the chart.
  QGSDateReading dateReading;
  std::vector<char*> codeChunks;
  size_t codeChunkUsed = 0;  // bytes taken of the last chunk
};
