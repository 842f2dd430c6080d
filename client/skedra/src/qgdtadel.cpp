// Schedule constraints and the constraint file.
#include "qgdtadel.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qgdta.h"

namespace {

// Growth chunks of the vectors: at least 1, at most what the vectors take.
int chunkOf(int count) { return std::clamp(count, 1, 1000000); }

}  // namespace

// ---------------------------------------------------------------------------
// QGSGanttDelay
// ---------------------------------------------------------------------------

QGSGanttDelay::QGSGanttDelay(int prmBlockCount, int prmTypeCount) {
  // One default entry per block index keeps entry i aligned with block i. chunkOf keeps the growth
  // chunk at least 1 when there are no blocks.
  QGS_TRACE("QGSGanttDelay::CONSTRUCTOR", HV_RET_NONE);
  hvvecini(&entries, chunkOf(prmBlockCount));
  for (int i = 0; i < prmBlockCount; ++i) hvvecadd(&entries, QGSGanttDelayEntry{});
  hvvecini(&validTypes, chunkOf(prmTypeCount));
  hvvecini(&availability, chunkOf(prmTypeCount));
  // Both flag vectors start at 0 for every type, so no type counts or is available until AddDelay
  // meets a constraint of it.
  for (int i = 0; i < prmTypeCount; ++i) {
    hvvecadd(&validTypes, 0);
    hvvecadd(&availability, 0);
  }
}

QGSGanttDelay::~QGSGanttDelay() {
  QGS_TRACE("QGSGanttDelay::DESTRUCTOR", HV_RET_NONE);
  // Each entry's constraint vector lives inside the entries' storage, so it is freed before that
  // storage is.
  QGSGanttDelayEntry* all = hvvecdat<QGSGanttDelayEntry>(&entries);
  for (int i = 0; i < entries.count; ++i) hvvecfre(&all[i].contrainte);
  hvvecfre(&entries);
  hvvecfre(&validTypes);
  hvvecfre(&availability);
}

const QGSGanttDelayEntry* QGSGanttDelay::Entry(int prmEntryIndex) const {
  QGS_TRACE("QGSGanttDelay::Entry", HV_RET_PTR);
  // An index out of range gives nullptr. The counting and reading methods turn that into 0, or
  // into the outputs -1, 0, 0.
  if (prmEntryIndex < 0 || prmEntryIndex >= entries.count) HV_RETURN(nullptr);
  HV_RETURN(&hvvecdat<QGSGanttDelayEntry>(&entries)[prmEntryIndex]);
}

bool QGSGanttDelay::ValidType(int prmType) const {
  QGS_TRACE("QGSGanttDelay::ValidType", HV_RET_BOOL);
  // Types are 1-based: type t sits at index t - 1 of both flag vectors, so with 12 types the valid
  // range is 1 to 12.
  HV_RETURN(prmType >= 1 && prmType <= validTypes.count);
}

void QGSGanttDelay::AddDelay(int prmBlockIndex, int prmBlockId, int prmType, HVMoment prmMoment,
                             int prmExpectedCount) {
  QGS_TRACE("QGSGanttDelay::AddDelay", HV_RET_NONE);
  // A bad block index or type is reported and the constraint dropped.
  if (prmBlockIndex < 0 || prmBlockIndex >= entries.count || !ValidType(prmType)) {
    HV_DEFAULT_ASSERT();
    return;
  }
  QGSGanttDelayEntry* cP = &hvvecdat<QGSGanttDelayEntry>(&entries)[prmBlockIndex];
  // An id of -1 marks an entry with no constraint yet. Its empty default vector is replaced by one
  // whose growth chunk is the expected count, and the entry takes the block's identifier.
  if (cP->id == -1) {
    QGS_CHECK_TEXT(((cP->contrainte).data) == 0, "assert=> ((cP->contrainte).pvc) == 0");
    hvvecfre(&cP->contrainte);
    cP->id = prmBlockId;
    hvvecini(&cP->contrainte, chunkOf(prmExpectedCount));
  }
  hvvecadd(&cP->contrainte, QGSGanttDelayConstraint{prmType, prmMoment});
  // Adding a constraint marks its type available and valid again, even if SetValidType had turned
  // it off.
  hvvecdat<int>(&availability)[prmType - 1] = 1;
  hvvecdat<int>(&validTypes)[prmType - 1] = 1;
}

int QGSGanttDelay::GetDelayBlockIndex(int prmIndexHint, int prmBlockId) const {
  QGS_TRACE("QGSGanttDelay::GetDelayBlockIndex", HV_RET_INT);
  // A hint out of range gives -1 at once, without any search for the identifier.
  if (prmIndexHint < 0 || prmIndexHint >= entries.count) {
    HV_DEFAULT_ASSERT();
    HV_RETURN(-1);
  }
  const QGSGanttDelayEntry* all = hvvecdat<QGSGanttDelayEntry>(&entries);
  // The hint is tried first; otherwise the first entry from index 0 that holds the identifier
  // wins.
  if (all[prmIndexHint].id == prmBlockId) HV_RETURN(prmIndexHint);
  for (int i = 0; i < entries.count; ++i) {
    if (all[i].id == prmBlockId) HV_RETURN(i);
  }
  HV_RETURN(-1);
}

bool QGSGanttDelay::GetDelay(int prmEntryIndex, int prmPosition, int* prmBlockIdP, int* prmTypeP,
                             HVMoment* prmMomentP) const {
  QGS_TRACE("QGSGanttDelay::GetDelay", HV_RET_BOOL);
  *prmBlockIdP = -1;
  *prmTypeP = 0;
  *prmMomentP = 0;
  // The outputs were set to -1, 0, 0 first. A missing entry, an entry without constraints, or a
  // position out of range all leave them there.
  const QGSGanttDelayEntry* entry = Entry(prmEntryIndex);
  if (entry != nullptr && entry->id != -1 && prmPosition >= 0 &&
      prmPosition < entry->contrainte.count) {
    const QGSGanttDelayConstraint& constraint =
        hvvecdat<QGSGanttDelayConstraint>(&entry->contrainte)[prmPosition];
    *prmBlockIdP = entry->id;
    *prmTypeP = constraint.type;
    *prmMomentP = constraint.moment;
  }
  // When nothing was found the type stays 0, so the answer is true.
  if (*prmTypeP > 0) HV_RETURN(GetValidType(*prmTypeP) != 0);
  HV_RETURN(true);
}

HVMoment QGSGanttDelay::GetDelayDate(int prmEntryIndex, int prmPosition) const {
  QGS_TRACE("QGSGanttDelay::GetDelayDate", HV_RET_INT);
  int id = 0, type = 0;
  HVMoment moment = 0;
  // Whether the constraint counts is ignored here; a missing constraint gives 0.
  GetDelay(prmEntryIndex, prmPosition, &id, &type, &moment);
  HV_RETURN(moment);
}

int QGSGanttDelay::GetDelayType(int prmEntryIndex, int prmPosition) const {
  QGS_TRACE("QGSGanttDelay::GetDelayType", HV_RET_INT);
  int id = 0, type = 0;
  HVMoment moment = 0;
  GetDelay(prmEntryIndex, prmPosition, &id, &type, &moment);
  HV_RETURN(type);
}

int QGSGanttDelay::CntDelay_1(int prmEntryIndex) const {
  QGS_TRACE("QGSGanttDelay::CntDelay_1", HV_RET_INT);
  const QGSGanttDelayEntry* entry = Entry(prmEntryIndex);
  // An entry index outside the entries gives 0.
  HV_RETURN(entry != nullptr ? entry->contrainte.count : 0);
}

int QGSGanttDelay::GetDelayFirst(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP,
                                 HVMoment* prmMomentP) const {
  QGS_TRACE("QGSGanttDelay::GetDelayFirst", HV_RET_INT);
  // Walks from the last position down and stops at the first constraint that counts. With types 2,
  // 5, 2 at positions 0 to 2 and type 2 switched off, position 2 is skipped and 1 is returned,
  // with its values in the outputs.
  for (int p = CntDelay_1(prmEntryIndex) - 1; p >= 0; --p) {
    if (GetDelay(prmEntryIndex, p, prmBlockIdP, prmTypeP, prmMomentP)) HV_RETURN(p);
  }
  // Position -1 matches no constraint, so after a walk that found nothing this resets the outputs
  // to -1, 0, 0.
  GetDelay(prmEntryIndex, -1, prmBlockIdP, prmTypeP, prmMomentP);
  HV_RETURN(-1);
}

int QGSGanttDelay::GetDelayLast(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP,
                                HVMoment* prmMomentP) const {
  QGS_TRACE("QGSGanttDelay::GetDelayLast", HV_RET_INT);
  const int count = CntDelay_1(prmEntryIndex);
  // The same walk as GetDelayFirst, but from position 0 up.
  for (int p = 0; p < count; ++p) {
    if (GetDelay(prmEntryIndex, p, prmBlockIdP, prmTypeP, prmMomentP)) HV_RETURN(p);
  }
  GetDelay(prmEntryIndex, -1, prmBlockIdP, prmTypeP, prmMomentP);
  HV_RETURN(-1);
}

// The walk of Max and Min: each gap is measured from the previous moment
// kept, which moves on only when the gap is the largest (smallest) so far.
int QGSGanttDelay::GapWalk(int prmEntryIndex, bool prmLargest, int* prmBlockIdP, int* prmTypeP,
                           HVMoment* prmMomentP) const {
  QGS_TRACE("QGSGanttDelay::GapWalk", HV_RET_INT);
  const int count = CntDelay_1(prmEntryIndex);
  HVMoment previous = 0;
  int previousPosition = -1;
  bool haveGap = false;
  int64_t bestGap = 0;
  int result = -1;
  // Take moments 100, 90, 70, 65 at positions 0 to 3, largest gap. Position 0 seeds previous. Gap
  // 10 is the first and is kept (result 0, previous 90). Gap 20 beats it (result 1, previous 70),
  // and gap 5 does not, so the answer is 1. For the smallest gap, 10 is kept, then 90 - 70 = 20
  // and 90 - 65 = 25 both lose, so the answer is 0.
  for (int p = 0; p < count; ++p) {
    int id = 0, type = 0;
    HVMoment moment = 0;
    if (!GetDelay(prmEntryIndex, p, &id, &type, &moment)) continue;
    // A previous moment of 0 means none is kept yet, so this constraint starts the walk and
    // becomes the result. A kept moment of 0 does the same to the next constraint that counts.
    if (previous == 0) {
      previous = moment;
      previousPosition = p;
      result = p;
      continue;
    }
    // The gap is the kept moment minus this one, computed as int64_t; it is positive when the
    // moments fall.
    int64_t gap = static_cast<int64_t>(previous) - moment;
    if (!haveGap || (prmLargest ? gap > bestGap : gap < bestGap)) {
      haveGap = true;
      bestGap = gap;
      result = previousPosition;
      previous = moment;
      previousPosition = p;
    }
  }
  // A result of -1 means nothing counted and resets the outputs; otherwise the outputs get the
  // chosen constraint.
  GetDelay(prmEntryIndex, result, prmBlockIdP, prmTypeP, prmMomentP);
  HV_RETURN(result);
}

int QGSGanttDelay::GetDelayMin(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP,
                               HVMoment* prmMomentP) const {
  QGS_TRACE("QGSGanttDelay::GetDelayMin", HV_RET_INT);
  HV_RETURN(GapWalk(prmEntryIndex, false, prmBlockIdP, prmTypeP, prmMomentP));
}

int QGSGanttDelay::GetDelayMax(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP,
                               HVMoment* prmMomentP) const {
  QGS_TRACE("QGSGanttDelay::GetDelayMax", HV_RET_INT);
  HV_RETURN(GapWalk(prmEntryIndex, true, prmBlockIdP, prmTypeP, prmMomentP));
}

int QGSGanttDelay::GetDelayIndex(int prmEntryIndex, int prmSelector) const {
  QGS_TRACE("QGSGanttDelay::GetDelayIndex", HV_RET_INT);
  int id = 0, type = 0;
  HVMoment moment = 0;
  // Only the position is wanted; the outputs go to locals.
  switch (prmSelector) {
    case 1: HV_RETURN(GetDelayFirst(prmEntryIndex, &id, &type, &moment));
    case 2: HV_RETURN(GetDelayLast(prmEntryIndex, &id, &type, &moment));
    case 3: HV_RETURN(GetDelayMin(prmEntryIndex, &id, &type, &moment));
    case 4: HV_RETURN(GetDelayMax(prmEntryIndex, &id, &type, &moment));
    default: HV_RETURN(-1);
  }
}

void QGSGanttDelay::SetValidType(int prmType, int prmFlag) {
  QGS_TRACE("QGSGanttDelay::SetValidType", HV_RET_NONE);
  // A type out of range is reported and ignored. Any flag value is stored, and GetDelay treats
  // every non-zero flag as counting.
  if (!ValidType(prmType)) {
    HV_DEFAULT_ASSERT();
    return;
  }
  hvvecdat<int>(&validTypes)[prmType - 1] = prmFlag;
}

int QGSGanttDelay::GetValidType(int prmType) const {
  QGS_TRACE("QGSGanttDelay::GetValidType", HV_RET_INT);
  // A type out of range gives 0, so a constraint of that type never counts.
  if (!ValidType(prmType)) HV_RETURN(0);
  HV_RETURN(hvvecdat<int>(&validTypes)[prmType - 1]);
}

// ---------------------------------------------------------------------------
// The constraint file
// ---------------------------------------------------------------------------

namespace {

// Only space and tab separate words; any other whitespace stays inside a word.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A whole token as an identifier or type: a decimal integer, kBeyond when
// it lies outside 32 bits.
QGSChartText::Number tokenValue(const std::string& token, long* value) {
  const char* end = token.c_str() + token.size();
  const QGSChartText::NumberRead read = QGSChartText::ReadNumber(token.c_str(), end);
  // The whole token must be read. For 12x the number stops before x, so the token is no number.
  if (read.kind == QGSChartText::Number::kNone || read.end != end) {
    return QGSChartText::Number::kNone;
  }
  // *value is written only for a number within range.
  if (read.kind == QGSChartText::Number::kValue) *value = read.value;
  return read.kind;
}

// A constraint line: the identifier first, the type last, the date as the
// text between them (whatever words the chart's date format makes). false
// when it is no constraint line; *beyond when it would be one but for a
// number beyond 32 bits.
bool splitConstraint(const char* line, long* id, std::string* date, long* type, bool* beyond) {
  *beyond = false;
  std::string text(line);
  size_t begin = 0;
  while (begin < text.size() && isBlank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && isBlank(text[end - 1])) --end;
  size_t idEnd = begin;
  while (idEnd < end && !isBlank(text[idEnd])) ++idEnd;
  size_t typeBegin = end;
  while (typeBegin > idEnd && !isBlank(text[typeBegin - 1])) --typeBegin;
  if (typeBegin <= idEnd) return false;  // fewer than three words
  size_t dateBegin = idEnd;
  while (dateBegin < typeBegin && isBlank(text[dateBegin])) ++dateBegin;
  size_t dateEnd = typeBegin;
  while (dateEnd > dateBegin && isBlank(text[dateEnd - 1])) --dateEnd;
  // With only two words, the date between them is empty and the line is no constraint.
  if (dateBegin >= dateEnd) return false;
  *date = text.substr(dateBegin, dateEnd - dateBegin);
  // Both words are read before judging. A number beyond range is therefore reported only when the
  // other word is a number too.
  const QGSChartText::Number idRead = tokenValue(text.substr(begin, idEnd - begin), id);
  const QGSChartText::Number typeRead = tokenValue(text.substr(typeBegin, end - typeBegin), type);
  if (idRead == QGSChartText::Number::kNone || typeRead == QGSChartText::Number::kNone) {
    return false;
  }
  *beyond = idRead == QGSChartText::Number::kBeyond || typeRead == QGSChartText::Number::kBeyond;
  return !*beyond;
}

}  // namespace

int QGSGanttData::LoadDelay(const char* prmFileNameP) {
  QGS_TRACE("QGSGanttData::LoadDelay", HV_RET_INT);
  QGSChartText text;
  // With no name, or a file that does not open, this gives 0 and the previous constraints stay.
  if (prmFileNameP == nullptr || !text.Open(prmFileNameP)) HV_RETURN(0);
  NoteRead(prmFileNameP, text.Identity());
  const char* file = prmFileNameP;
  char line[QGSChartText::kLineSize] = "";
  char what[QGSChartText::kLineSize + 128];
  LineFaultsNamed faults;

  // Identification, version and name are skipped; the count is not used.
  int header = 0;
  while (header < 4 && ReadCompanionLine(text, line, file, &faults)) ++header;
  // After the loop, line still holds the fourth header line, so that is the line checked here.
  if (header < 4) {
    Warn(file, text.LineNumber(), QGSGetFormat(550581, "", "the file ends inside its header"));
  } else {
    const QGSChartText::NumberRead count = QGSChartText::ReadNumber(line);
    if (count.kind == QGSChartText::Number::kNone) {
      Warn(file, text.LineNumber(),
           QGSGetFormat(550582, "", "the count line is no number; the line is passed over"));
    } else if (count.kind == QGSChartText::Number::kBeyond) {
      hvsnfmt(what, sizeof what,
              QGSGetFormat(550583, "s",
                           "the count %s is beyond the range of counts; the line is passed over"),
              count.Text().c_str());
      Warn(file, text.LineNumber(), what);
    }
  }

  // Every load that opens its file drops the old constraints. The new object starts with one empty
  // entry per block and every type off and unavailable.
  delete delay;
  delay = new QGSGanttDelay(CntBlock(), QGSDELAYTYPES);

  struct Constraint {
    int blockIndex;
    int id;
    int type;
    HVMoment moment;
  };
  // Constraints are gathered first and added after the loop. That way each block's total is known
  // and can be passed to AddDelay as its expected count.
  std::vector<Constraint> read;
  std::vector<int> perBlock(static_cast<size_t>(CntBlock()), 0);
  while (ReadCompanionLine(text, line, file, &faults)) {
    const int lineNumber = text.LineNumber();
    if (QGSChartText::IsBlankLine(line)) continue;
    long id = 0;
    long type = 0;
    std::string date;
    bool beyond = false;
    if (!splitConstraint(line, &id, &date, &type, &beyond)) {
      // The rest of a long line is named with it.
      if (beyond) {
        Warn(file, lineNumber, NumberBeyond());
      } else if (!text.Continued()) {
        Warn(file, lineNumber,
             QGSGetFormat(550584, "",
                          "not a constraint line (block, date, type); the line is passed over"));
      }
      continue;
    }
    // The identifier is looked up in the sorted order; a negative position means no block has it.
    int position = FindSortIndex(static_cast<int>(id));
    if (position < 0) {
      hvsnfmt(what, sizeof what,
              QGSGetFormat(550585, "ld",
                           "block %ld is not in the chart; the constraint is passed over"),
              id);
      Warn(file, lineNumber, what);
      continue;
    }
    // The type is checked before the date, so a line with a bad type gets only this warning and no
    // date warning.
    if (type < 1 || type > QGSDELAYTYPES) {
      hvsnfmt(what, sizeof what,
              QGSGetFormat(550586, "ld",
                           "constraint type %ld is not from 1 to 12; the constraint is passed "
                           "over"),
              type);
      Warn(file, lineNumber, what);
      continue;
    }
    HVMoment moment = 0;
    // A date that does not read leaves the constraint with moment 0, and the constraint is still
    // added.
    if (!ReadDate(date.c_str(), &moment)) {
      moment = 0;
      hvsnfmt(what, sizeof what,
              QGSGetFormat(550587, "s",
                           "the date \"%s\" does not match the date format; the constraint has "
                           "no date"),
              date.c_str());
      Warn(file, lineNumber, what);
    } else if (dateOutOfRange) {
      WarnDateRange(file, lineNumber, date.c_str());
    }
    // The sorted position found is mapped to its block index, which is also the entry index in the
    // delay object.
    int blockIndex = SortedEntry(position);
    ++perBlock[static_cast<size_t>(blockIndex)];
    read.push_back({blockIndex, static_cast<int>(id), static_cast<int>(type), moment});
  }
  for (const Constraint& c : read) {
    delay->AddDelay(c.blockIndex, c.id, c.type, c.moment,
                    perBlock[static_cast<size_t>(c.blockIndex)]);
  }
  WarnNewLineFaults(text, file, &faults);
  // The result is 1 only when at least one constraint was read. A file with only a header gives 0,
  // though the old constraints are already replaced.
  HV_RETURN(read.empty() ? 0 : 1);
}

bool QGSGanttData::SaveDelay(const std::string& prmPathP, const std::string& prmNameP,
                             std::vector<std::pair<std::string, std::string>>* prmFilesP,
                             const std::vector<int>& prmOrder) {
  QGS_TRACE("QGSGanttData::SaveDelay", HV_RET_BOOL);
  // With nothing to write, no file is made and the result is success.
  if (delay == nullptr || delay->CntDelay_2() == 0) HV_RETURN(true);
  // An existing file of that name whatever its case is written again, so
  // that no older one is read in its place.
  std::string final = ResolveCompanion(prmPathP.c_str(), prmNameP.c_str(), ".sch");
  HV_RETURN(WriteCompanion(final, prmFilesP, [this, &prmOrder](FILE* f) {
    // Both texts come from one fetcher, whose buffer holds one at a time.
    const std::string identification = QGSGetString(550244);
    // The four header lines are written the way LoadDelay reads them; the count is written as 0,
    // as the reader does not use it.
    std::fprintf(f, "%s\r\n%.2f\r\n%s\r\n%d\r\n", identification.c_str(),
                 static_cast<double>(version), QGSGetString(550195), 0);
    // In the order of the main file, the order the blocks have once the
    // chart is read back.
    const int count = std::min(blocks.count, delay->CntDelay_2());
    for (int b : prmOrder) {
      if (b >= count) continue;
      for (int p = 0; p < delay->CntDelay_1(b); ++p) {
        int id = 0, type = 0;
        HVMoment moment = 0;
        delay->GetDelay(b, p, &id, &type, &moment);  // written whether it counts or not
        // The identifier comes first, the date in the chart's format in the middle and the type
        // last, the layout that splitConstraint reads back.
        std::fprintf(f, "%ld %s %d\r\n", static_cast<long>(Block(b).id),
                     hvMomentToString(moment, dateFormat), type);
      }
    }
    return !std::ferror(f);
  }));
}
