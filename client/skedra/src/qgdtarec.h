// What the one-thread reader of a chart's main file and the reader of its
// pieces share: the record logic, the reading of a line's numbers, and the
// lists filled as records are read. Included by the readers only.
#ifndef QGDTAREC_H
#define QGDTAREC_H

#include <sys/mman.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qgdta.h"

struct QGSGanttData::ParseResult {
  bool build = false;
  std::string file;  // for the warnings
  int labelCount = 0;
  int blockCount = 0;
  // Building: whether the blocks of each line group came in the order of
  // the line (down times first, then by calculated begin).
  std::vector<char> inOrder;
};

namespace qgsrecord {

// A line as ReadLine gives it, in a buffer of QGSChartText::kLineSize bytes.
const char* lineCopy(const QGSChartText::Line& prmLine, char* prmBufferP);
// Reads a date of the format from a line in place.
bool readDateLine(QGSDateReading& prmReading, const char* prmFormatP,
                  const QGSChartText::Line& prmLine, HVMoment* prmMomentP);
// The last year whose every moment a moment can hold.
int lastMomentYear();

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What a line starting with a decimal number holds.
using LineNumber = QGSChartText::Number;

// The decimal number a line starts with, as "%d" reads it; kBeyond when it
// lies outside an int, with digits holding its text.
inline LineNumber lineNumberValue(const QGSChartText::Line& line, long* value, std::string* digits) {
  const QGSChartText::NumberRead read = QGSChartText::ReadNumber(line.text, line.text + line.length);
  if (read.kind == LineNumber::kBeyond) *digits = read.Text();
  if (read.kind == LineNumber::kValue) *value = read.value;
  return read.kind;
}

// Whether a line reads as a record kind ("%d"), and which; one beyond an
// int is a record kind too, with digits holding its text.
inline LineNumber lineKind(const QGSChartText::Line& line, int* kind, std::string* digits) {
  if (line.length > 0 && line.length < 10) {
    int v = 0;
    size_t i = 0;
    for (; i < line.length && isDigit(line.text[i]); ++i) v = v * 10 + (line.text[i] - '0');
    if (i == line.length) {
      *kind = v;
      return LineNumber::kValue;
    }
  }
  long value = 0;
  const LineNumber number = lineNumberValue(line, &value, digits);
  if (number == LineNumber::kValue) *kind = static_cast<int>(value);
  // Never used as a kind, as TakeInt gives it.
  if (number == LineNumber::kBeyond) *kind = (*digits)[0] == '-' ? INT_MIN : INT_MAX;
  return number;
}

// A copy of a line as ReadLine gives it, allocated.
inline char* lineText(const QGSChartText::Line& line) {
  char* copy = static_cast<char*>(hvmemmlc(nullptr, line.length + 1));
  if (copy != nullptr) lineCopy(line, copy);
  return copy;
}

// A copy of a line in the chunks, which are freed all at once.
inline constexpr size_t kCodeChunk = 64 * 1024;
inline char* keepText(std::vector<char*>& chunks, size_t& used, const QGSChartText::Line& line) {
  if (chunks.empty() || used + line.length + 1 > kCodeChunk) {
    char* chunk = static_cast<char*>(hvmemmlc(nullptr, kCodeChunk));
    if (chunk == nullptr) return nullptr;
    chunks.push_back(chunk);
    used = 0;
  }
  char* copy = chunks.back() + used;
  used += line.length + 1;
  return const_cast<char*>(lineCopy(line, copy));
}

// Takes the pages of a large piece of new memory at once rather than one by
// one as it is first written (where the system can).
inline void prefault(void* from, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(from) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
  if (end > begin + 16 * kPage) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#else
  (void)begin;
  (void)end;
#endif
}

// A list filled element by element, its room doubled as it fills; Finish
// cuts it to the elements filled.
template <class T>
class Filling {
 public:
  // Without a list (counting) nothing is filled.
  explicit Filling(HVList* list) : list_(list) {
    if (list_ != nullptr) hvlstfre(list_);
  }
  ~Filling() { Finish(); }
  Filling(const Filling&) = delete;
  Filling& operator=(const Filling&) = delete;
  // The next element, default-constructed; nullptr when no room is left.
  T* Next() {
    if (list_ == nullptr) return nullptr;
    if (filled_ == list_->count) {
      const int room = list_->count < 64 ? 64 : list_->count * 2;
      if (list_->count > INT_MAX / 2) return nullptr;
      // A chart too large for the memory left ends its open, not the
      // program (std::bad_alloc).
      QGSEnsureRoom(sizeof(T) * static_cast<size_t>(room));
      hvlstrsz<T>(list_, room);
      if (list_->count != room) return nullptr;
    }
    if (filled_ >= ready_) {
      // The pages just ahead are taken while what the system writes into
      // them is still in the caches.
      const int step = static_cast<int>((256 * 1024) / sizeof(T));
      const int end = list_->count - filled_ > step ? filled_ + step : list_->count;
      prefault(hvlstdat<T>(list_) + filled_, sizeof(T) * static_cast<size_t>(end - filled_));
      ready_ = end;
    }
    T* element = &hvlstdat<T>(list_)[filled_++];
    *element = T{};
    return element;
  }
  int Count() const { return filled_; }
  void Finish() {
    if (list_ != nullptr && list_->count != filled_) hvlstrsz<T>(list_, filled_);
  }

 private:
  HVList* list_;
  int filled_ = 0;
  int ready_ = 0;  // the elements whose pages were taken
};


}  // namespace qgsrecord

// The record logic of both readers. prmTo gives:
//   Pieced(), Stops(text, kindAt, kind, kindLine, kindBeyond): whether it
//     stops at a record (a piece's reader, at the first one that begins at
//     or after its end);
//   Warns(), Warn(line, text), WarnOfBlock(line, text, first) (a warning of
//     a block read before any label: first), WarnDateRange(line, date),
//     EndsInside(line), Orphans(line), and LabelBeyond(), BlockBeyond(),
//     EndsBefore(), LabelNotAbove(), BlockNotAbove(), KindBeyond(),
//     KindUnknown(), NeitherDateNorKind(), NotRecordKind(): the formats of
//     the warnings that come from the message files;
//   LabelMet(dropped) at every label record, NewLabel() (false: the label
//     is only counted), SetLabel(id, code, name) giving the label's index,
//     NewBlock() (nullptr: the block is only counted), KeepCode(code);
//   inOrder (of each label), groupOf (the label of each block), lastKind
//     and lastBegin (the last block of the current label), dateCount,
//     limitBegin, limitEnd, limitReset, progress, textSize, Progress(percent).
template <class Records>
bool QGSGanttData::ReadRecords(QGSChartText& prmText, Records& prmTo, QGSDateReading& prmReading,
                               const char* prmFormatP, bool prmHaveKind, int prmKind,
                               int prmKindLine, size_t prmKindAt,
                               const std::string& prmKindBeyond) {
  using namespace qgsrecord;
  // Whether a label's (prmLabel) or block's identifier line names one: above
  // 0 and within the identifiers' range. One that does not is a warning at
  // its line.
  auto identifies = [&prmTo](const QGSChartText::Line& prmId, bool prmHaveId, int prmIdLine,
                             bool prmLabel, long* prmValueP) {
    std::string digits;
    const LineNumber number = lineNumberValue(prmId, prmValueP, &digits);
    const bool named = number == LineNumber::kValue && *prmValueP > QGSNULADR;
    if (number == LineNumber::kBeyond && prmTo.Warns()) {
      char what[QGSChartText::kLineSize + 256];
      std::snprintf(what, sizeof what, prmLabel ? prmTo.LabelBeyond() : prmTo.BlockBeyond(),
                    digits.c_str());
      prmTo.Warn(prmIdLine, what);
    } else if (!named && prmHaveId) {
      prmTo.Warn(prmIdLine, prmLabel ? prmTo.LabelNotAbove() : prmTo.BlockNotAbove());
    }
    return named;
  };
  // The current label; -1 before the first, kDroppedLabel after one whose
  // identifier names no line (its blocks go with it).
  constexpr int kDroppedLabel = -2;
  int current = -1;
  bool orphansNoted = false;
  // The file ends inside a record: said once, at the last line read.
  bool cutNoted = false;
  auto endsInside = [&]() {
    if (cutNoted) return;
    cutNoted = true;
    prmTo.EndsInside(prmText.LineNumber());
  };
  int lastPercent = -1;

  int kind = prmKind;
  int kindLine = prmKindLine;
  size_t kindAt = prmKindAt;
  bool haveKind = prmHaveKind;
  // The text of a record kind beyond an int (none: kind is the kind).
  std::string kindBeyond = prmKindBeyond;
  std::string nextBeyond;
  while (haveKind) {
    if constexpr (Records::Pieced()) {
      if (prmTo.Stops(prmText, kindAt, kind, kindLine, kindBeyond)) return true;
    }
    bool pending = false;
    int nextKind = 0;
    const int recordLine = kindLine;
    // The lines of the record's head are used after all of them are taken.
    prmText.Ahead(3);
    if (!kindBeyond.empty()) {
      if (prmTo.Warns()) {
        char what[QGSChartText::kLineSize + 256];
        std::snprintf(what, sizeof what, prmTo.KindBeyond(), kindBeyond.c_str());
        prmTo.Warn(recordLine, what);
      }
    } else if (kind == 0) {
      QGSChartText::Line id, code, name;
      const bool haveId = prmText.TakeLine(&id);
      bool whole = haveId;
      const int idLine = prmText.LineNumber();
      whole = prmText.TakeLine(&code) && whole;
      whole = prmText.TakeLine(&name) && whole;
      if (!whole) endsInside();
      // A line is known by its identifier: one that is not above 0, or
      // beyond the range of identifiers, names no line, and the label is
      // dropped with the blocks that follow it.
      long value = 0;
      const bool named = identifies(id, haveId, idLine, true, &value);
      prmTo.LabelMet(!named);
      if (!named) {
        current = kDroppedLabel;
      } else if (!prmTo.NewLabel()) {
        // Counted only.
        if (current == kDroppedLabel) current = -1;
      } else {
        current = prmTo.SetLabel(static_cast<int>(value), code, name);
        prmTo.lastKind = 0;
        prmTo.lastBegin = 0;
        prmTo.inOrder.push_back(1);
        if (prmTo.progress && prmTo.textSize > 0) {
          const size_t done = std::min(prmText.Offset(), prmTo.textSize);
          const int percent = static_cast<int>(static_cast<uint64_t>(done) * 50 / prmTo.textSize);
          if (percent != lastPercent) prmTo.Progress(percent);
          lastPercent = percent;
        }
      }
    } else if (kind == QGSWORKBLOCK || kind == QGSDOWNTIMEBLOCK) {
      QGSChartText::Line id, code, line;
      const bool haveId = prmText.TakeLine(&id);
      bool whole = haveId;
      const int idLine = prmText.LineNumber();
      whole = prmText.TakeLine(&code) && whole;
      if (!whole) endsInside();
      // A block is known by its identifier: one that is not above 0, or
      // beyond the range of identifiers, names no block, and the block is
      // dropped (its dates are passed over).
      long value = 0;
      const bool named = identifies(id, haveId, idLine, false, &value);
      QGSGanttBlock* block = named && current != kDroppedLabel ? prmTo.NewBlock() : nullptr;
      if (block != nullptr) {
        block->kind = kind;
        block->id = static_cast<int>(value);
        block->ShareCode(prmTo.KeepCode(code));
      }
      int positions = 0;  // the date positions the block's lines took
      for (int j = 0; j < 10 && whole; ++j) {
        size_t lineAt = 0;
        if constexpr (Records::Pieced()) lineAt = prmText.Offset();
        if (!prmText.TakeLine(&line)) break;
        HVMoment moment = 0;
        if (readDateLine(prmReading, prmFormatP, line, &moment)) {
          ++positions;
          if (prmReading.outOfRange) prmTo.WarnDateRange(prmText.LineNumber(), line);
          if (kind == QGSWORKBLOCK && prmTo.dateCount < j + 1) {
            prmTo.dateCount = static_cast<int16_t>(j + 1);
          }
          if (block != nullptr) {
            const int from = j / 2;
            const int to = kind == QGSWORKBLOCK ? from : 4;
            for (int k = from; k <= to; ++k) {
              const int pair = QGSGanttBlock::PairIndex(kFileOrder[k]);
              if (j % 2 == 0) block->begin[pair] = moment;
              else block->end[pair] = moment;
            }
            if (kind == QGSWORKBLOCK && moment != 0) {
              if (j % 2 == 0) {
                HVMoment& least = prmTo.limitBegin;
                least = least == 0 ? moment : std::min(least, moment);
                if (least < 0) {
                  least = 0;
                  prmTo.limitReset = true;
                }
              } else {
                HVMoment& most = prmTo.limitEnd;
                most = most == 0 ? moment : std::max(most, moment);
                if (most < 0) most = 0;
              }
            }
          }
        } else if (prmText.EndsInsideLine()) {
          // The file was cut inside the date: what is left is no record kind.
          endsInside();
          break;
        } else if (const LineNumber number = lineKind(line, &nextKind, &nextBeyond);
                   number != LineNumber::kNone) {
          pending = true;
          if (number == LineNumber::kValue) nextBeyond.clear();
          kindLine = prmText.LineNumber();
          kindAt = lineAt;
          break;
        } else {
          ++positions;
          if (prmTo.Warns()) prmTo.Warn(prmText.LineNumber(), prmTo.NeitherDateNorKind());
        }
      }
      // Every block is written with its begin and its end: fewer date lines
      // at the end of the file means the file was cut there.
      if (whole && !pending && positions < 2 && prmText.AtEnd()) endsInside();
      if (block != nullptr) {
        for (int pair = 0; pair < 5; ++pair) {
          if (block->begin[pair] != 0 && block->end[pair] != 0 &&
              block->end[pair] < block->begin[pair]) {
            char what[160];
            std::snprintf(what, sizeof what, prmTo.EndsBefore(), static_cast<long>(block->id));
            prmTo.WarnOfBlock(idLine, what, current < 0);
            break;
          }
        }
        prmTo.groupOf.push_back(current);
        if (current >= 0) {
          const HVMoment begin = block->begin[QGSGanttBlock::PairIndex(QGSCALCULATEDDATE)];
          const int lastKind = prmTo.lastKind;
          if (lastKind != 0 &&
              !(lastKind > kind || (lastKind == kind && prmTo.lastBegin <= begin))) {
            prmTo.inOrder[static_cast<size_t>(current)] = 0;
          }
          prmTo.lastKind = kind;
          prmTo.lastBegin = begin;
        } else if (!orphansNoted) {
          prmTo.Orphans(recordLine);
          orphansNoted = true;
        }
      }
    } else if (prmTo.Warns()) {
      char what[256];
      hvsnfmt(what, sizeof what, prmTo.KindUnknown(), kind);
      prmTo.Warn(recordLine, what);
    }
    if (pending) {
      kind = nextKind;
      kindBeyond = nextBeyond;
      continue;
    }
    bool beyond = false;
    haveKind = prmText.TakeInt(&kind, &beyond);
    if (beyond) kindBeyond = prmText.BeyondText();
    else if (!kindBeyond.empty()) kindBeyond.clear();
    kindLine = prmText.NumberLine();
    if constexpr (Records::Pieced()) kindAt = prmText.NumberOffset();
  }
  if (!prmText.AtEnd() && prmTo.Warns()) {
    prmTo.Warn(prmText.NextLineNumber(), prmTo.NotRecordKind());
  }
  return false;
}


#endif  // QGDTAREC_H
