// Link groups and the link files.
#include "qgdtalnk.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qgdta.h"
#include "qglibutl.h"

namespace {

// The texts reported by the range checks on group and link indices.
constexpr const char* kGroupText = "precondition=> prmGroupIndex < ((linkHeaderV).lls)";
constexpr const char* kLinkText = "precondition=> prmLinkIndex < ((linkV).lls)";

}  // namespace

// ---------------------------------------------------------------------------
// QGSGanttLink
// ---------------------------------------------------------------------------

QGSGanttLink::~QGSGanttLink() {
  QGS_TRACE("QGSGanttLink::DESTRUCTOR", HV_RET_NONE);
  // Each group owns its name, its extension and its link list, and these are freed before the
  // group list that holds them.
  QGSGanttLinkHeader* all = hvlstdat<QGSGanttLinkHeader>(&linkHeaderV);
  for (int i = 0; i < linkHeaderV.count; ++i) {
    hvmemfre(all[i].nameP);
    hvmemfre(all[i].extP);
    hvlstfre(&all[i].linkV);
  }
  hvlstfre(&linkHeaderV);
}

QGSGanttLink::QGSGanttLinkHeader* QGSGanttLink::Header(int prmGroupIndex) {
  QGS_TRACE("QGSGanttLink::Header", HV_RET_PTR);
  // An invalid index is reported and gives nullptr. Each group accessor then falls back to 0, an
  // empty text, or doing nothing.
  bool valid = prmGroupIndex >= 0 && prmGroupIndex < linkHeaderV.count;
  QGS_CHECK_TEXT(valid, kGroupText);
  HV_RETURN(valid ? &hvlstdat<QGSGanttLinkHeader>(&linkHeaderV)[prmGroupIndex] : nullptr);
}

const QGSGanttLink::QGSGanttLinkHeader* QGSGanttLink::Header(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::Header", HV_RET_PTR);
  bool valid = prmGroupIndex >= 0 && prmGroupIndex < linkHeaderV.count;
  QGS_CHECK_TEXT(valid, kGroupText);
  HV_RETURN(valid ? &hvlstdat<QGSGanttLinkHeader>(&linkHeaderV)[prmGroupIndex] : nullptr);
}

const QGSGanttLinkRecord* QGSGanttLink::Record(int prmGroupIndex, int prmLinkIndex) const {
  QGS_TRACE("QGSGanttLink::Record", HV_RET_PTR);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr) HV_RETURN(nullptr);
  // The link index is checked against the group's own link count.
  bool valid = prmLinkIndex >= 0 && prmLinkIndex < header->linkV.count;
  QGS_CHECK_TEXT(valid, kLinkText);
  HV_RETURN(valid ? &hvlstdat<QGSGanttLinkRecord>(&header->linkV)[prmLinkIndex] : nullptr);
}

int QGSGanttLink::AddGroup(const char* prmGroupNameP, const char* prmGroupExtP,
                           int prmExpectedCount) {
  QGS_TRACE("QGSGanttLink::AddGroup", HV_RET_INT);
  HV_PRECONDITION(prmGroupNameP != 0);
  HV_PRECONDITION(prmGroupExtP != 0);
  int oldLength = linkHeaderV.count;
  QGSGanttLinkHeader header;
  // A missing name or extension becomes an owned empty text. GetGroupName and GetGroupExt
  // therefore find a text for every group AddGroup made.
  header.nameP = hvstrdup(prmGroupNameP != nullptr ? prmGroupNameP : "");
  header.extP = hvstrdup(prmGroupExtP != nullptr ? prmGroupExtP : "");
  // A group starts selected only when its file is expected to hold links.
  header.selected = prmExpectedCount > 0 ? 1 : 0;
  hvlstapp(&linkHeaderV, header);
  QGS_CHECK_TEXT(linkHeaderV.count == oldLength + 1,
                 "postcondition=> ((linkHeaderV).lls) == (oldLength + 1)");
  // The new group's index is the length before appending, so the first group gets 0.
  HV_RETURN(oldLength);
}

void QGSGanttLink::SetGroupType(int prmGroupIndex, int prmType) {
  QGS_TRACE("QGSGanttLink::SetGroupType", HV_RET_NONE);
  if (QGSGanttLinkHeader* header = Header(prmGroupIndex)) header->type = prmType;
}

int QGSGanttLink::GetGroupType(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::GetGroupType", HV_RET_INT);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  HV_RETURN(header != nullptr ? header->type : 0);
}

void QGSGanttLink::SetGroupDataType(int prmGroupIndex, int prmDataType) {
  QGS_TRACE("QGSGanttLink::SetGroupDataType", HV_RET_NONE);
  if (QGSGanttLinkHeader* header = Header(prmGroupIndex)) header->dataType = prmDataType;
}

int QGSGanttLink::GetGroupDataType(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::GetGroupDataType", HV_RET_INT);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  HV_RETURN(header != nullptr ? header->dataType : 0);
}

void QGSGanttLink::SetGroupColor(int prmGroupIndex, int32_t prmColor) {
  QGS_TRACE("QGSGanttLink::SetGroupColor", HV_RET_NONE);
  if (QGSGanttLinkHeader* header = Header(prmGroupIndex)) header->color = prmColor;
}

int32_t QGSGanttLink::GetGroupColor(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::GetGroupColor", HV_RET_INT);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  HV_RETURN(header != nullptr ? header->color : 0);
}

void QGSGanttLink::SetGroupName(int prmGroupIndex, const char* prmNameP) {
  QGS_TRACE("QGSGanttLink::SetGroupName", HV_RET_NONE);
  HV_PRECONDITION(prmNameP != 0);
  QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr || prmNameP == nullptr) return;
  // The copy is made before the old name is freed, so passing the group's current name still
  // works.
  char* copy = hvstrdup(prmNameP);
  hvmemfre(header->nameP);
  header->nameP = copy;
  HV_POSTCONDITION(header->nameP != 0);
}

const char* QGSGanttLink::GetGroupName(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::GetGroupName", HV_RET_TEXT);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr) HV_RETURN("");
  const char* nameP = header->nameP;
  HV_POSTCONDITION(nameP != 0);
  // The stored name is returned without a copy, and SetGroupName frees it when it replaces it.
  HV_RETURN(nameP != nullptr ? nameP : "");
}

const char* QGSGanttLink::GetGroupExt(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::GetGroupExt", HV_RET_TEXT);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr) HV_RETURN("");
  const char* extP = header->extP;
  HV_POSTCONDITION(extP != 0);
  HV_RETURN(extP != nullptr ? extP : "");
}

bool QGSGanttLink::IsCustomLink(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::IsCustomLink", HV_RET_BOOL);
  const char* ext = GetGroupExt(prmGroupIndex);
  // An extension starting with .N or .n marks a custom group; LoadLink then sets such a group's
  // data type to 10.
  HV_RETURN(ext[0] == '.' && (ext[1] == 'N' || ext[1] == 'n'));
}

void QGSGanttLink::SetLink(int prmFromIndex, int prmToIndex, int prmValue, int prmGroupIndex,
                           int prmLinkIndex) {
  QGS_TRACE("QGSGanttLink::SetLink", HV_RET_NONE);
  QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr) return;
  QGSGanttLinkRecord record{prmValue, prmFromIndex, prmToIndex};
  // An index inside the list overwrites that link; any other index, such as -1, appends a new one.
  if (prmLinkIndex >= 0 && prmLinkIndex < header->linkV.count) {
    hvlstdat<QGSGanttLinkRecord>(&header->linkV)[prmLinkIndex] = record;
  } else {
    hvlstapp(&header->linkV, record);
  }
}

void QGSGanttLink::GetLink(int* prmFromIndexP, int* prmToIndexP, int* prmValueP, int prmGroupIndex,
                           int prmLinkIndex) const {
  QGS_TRACE("QGSGanttLink::GetLink", HV_RET_NONE);
  // Without such a link, the outputs are -1, -1 and 0.
  const QGSGanttLinkRecord* record = Record(prmGroupIndex, prmLinkIndex);
  *prmFromIndexP = record != nullptr ? record->fromIndex : -1;
  *prmToIndexP = record != nullptr ? record->toIndex : -1;
  *prmValueP = record != nullptr ? record->value : 0;
}

int QGSGanttLink::CntLink(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::CntLink", HV_RET_INT);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  HV_RETURN(header != nullptr ? header->linkV.count : 0);
}

void QGSGanttLink::DelLink(int prmGroupIndex, int prmLinkIndex) {
  QGS_TRACE("QGSGanttLink::DelLink", HV_RET_NONE);
  // Checking through Record first means the Header call below cannot give nullptr.
  if (Record(prmGroupIndex, prmLinkIndex) == nullptr) return;
  hvlstdel<QGSGanttLinkRecord>(&Header(prmGroupIndex)->linkV, &prmLinkIndex, 1);
}

void QGSGanttLink::SortGroup(int prmGroupIndex) {
  QGS_TRACE("QGSGanttLink::SortGroup", HV_RET_NONE);
  QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr) return;
  QGSGanttLinkRecord* links = hvlstdat<QGSGanttLinkRecord>(&header->linkV);
  // A stable sort by source block keeps links with the same source in their relative order.
  // Sources 4, 2, 4 become 2, 4, 4, with the two 4s in their earlier order.
  std::stable_sort(links, links + header->linkV.count,
                   [](const QGSGanttLinkRecord& a, const QGSGanttLinkRecord& b) {
                     return a.fromIndex < b.fromIndex;
                   });
}

void QGSGanttLink::SetLinks(int prmGroupIndex, const QGSGanttLinkRecord* prmLinksP, int prmCount) {
  QGS_TRACE("QGSGanttLink::SetLinks", HV_RET_NONE);
  QGSGanttLinkHeader* header = Header(prmGroupIndex);
  if (header == nullptr || prmCount < 0) return;
  // The old links are freed first, and a count of 0 leaves the group empty.
  hvlstfre(&header->linkV);
  if (prmCount == 0) return;
  hvlstini<QGSGanttLinkRecord>(&header->linkV, prmCount);
  // The records are copied only when the list reports exactly prmCount entries after being set up.
  if (header->linkV.count == prmCount) {
    std::memcpy(header->linkV.data, prmLinksP, sizeof(QGSGanttLinkRecord) * prmCount);
  }
}

void QGSGanttLink::SetIsSelected(int prmFlag, int prmGroupIndex) {
  QGS_TRACE("QGSGanttLink::SetIsSelected", HV_RET_NONE);
  if (QGSGanttLinkHeader* header = Header(prmGroupIndex)) header->selected = prmFlag;
}

bool QGSGanttLink::GetIsSelected_1() const {
  QGS_TRACE("QGSGanttLink::GetIsSelected_1", HV_RET_BOOL);
  // True when any group is selected; false when there are no groups.
  const QGSGanttLinkHeader* all = hvlstdat<QGSGanttLinkHeader>(&linkHeaderV);
  for (int i = 0; i < linkHeaderV.count; ++i) {
    if (all[i].selected) HV_RETURN(true);
  }
  HV_RETURN(false);
}

bool QGSGanttLink::GetIsSelected_2(int prmGroupIndex) const {
  QGS_TRACE("QGSGanttLink::GetIsSelected_2", HV_RET_BOOL);
  const QGSGanttLinkHeader* header = Header(prmGroupIndex);
  HV_RETURN(header != nullptr && header->selected != 0);
}

// ---------------------------------------------------------------------------
// Link files
// ---------------------------------------------------------------------------

void QGSGanttData::GetLinkTypeName(int prmDataType, char** prmTextP) {
  QGS_TRACE("QGSGanttData::GetLinkTypeName", HV_RET_NONE);
  long message = 0;
  // Data types 1 to 8 each choose a message; any other data type leaves the text alone.
  switch (prmDataType) {
    case 1: message = 550263; break;
    case 2: message = 550266; break;
    case 3: message = 550265; break;
    case 4: message = 550264; break;
    case 5: message = 550259; break;
    case 6: message = 550258; break;
    case 7: message = 550257; break;
    case 8: message = 550267; break;
    default: return;
  }
  const char* text = QGSGetString(message);
  // A missing or empty message also leaves *prmTextP as it was.
  if (text == nullptr || text[0] == '\0') return;
  // The message is copied first; only then is the old text freed and replaced.
  char* copy = hvstrdup(text);
  hvmemfre(*prmTextP);
  *prmTextP = copy;
}

// The blocks of an identifier from its first position in the sorted order;
// with work blocks only, the walk stops at the first block that is not one.
int QGSGanttData::CountIdBlocks(int prmBlockId, bool prmWorkOnly) const {
  QGS_TRACE("QGSGanttData::CountIdBlocks", HV_RET_INT);
  int count = 0;
  // For sorted identifiers 3, 5, 5, 5, 8, id 5 starts at position 1 and counts 3. A missing
  // identifier gives a negative position and 0.
  int position = FindSortIndex(prmBlockId);
  for (; position >= 0 && position < sortedBlocks.count; ++position) {
    const QGSGanttBlock& block = Block(SortedEntry(position));
    if (block.id != prmBlockId || (prmWorkOnly && block.kind != QGSWORKBLOCK)) break;
    ++count;
  }
  HV_RETURN(count);
}

int QGSGanttData::CountLink(QGSChartText& prmText) {
  QGS_TRACE("QGSGanttData::CountLink", HV_RET_INT);
  // The read position is marked so that LoadLink reads the same link lines again after this count.
  const QGSChartText::Mark mark = prmText.Tell();
  char line[QGSChartText::kLineSize] = "";
  int64_t total = 0;
  while (prmText.ReadLine(line)) {
    long numbers[3];
    if (QGSChartText::ScanNumbers(line, numbers, 3) != 3) continue;
    // Each line may link every block of the first identifier to every block of the second. The
    // product is summed in 64 bits and capped at INT_MAX. All blocks are counted here, not only
    // work blocks, so the total is never below what LoadLink adds.
    total += static_cast<int64_t>(CountIdBlocks(static_cast<int>(numbers[0]), false)) *
             CountIdBlocks(static_cast<int>(numbers[1]), false);
    if (total > INT_MAX) total = INT_MAX;
  }
  // Every line is read again, so that each one that links nothing is
  // reported.
  prmText.Seek(mark);
  HV_RETURN(static_cast<int>(total));
}

int QGSGanttData::LoadLink(const char* prmFileNameP) {
  QGS_TRACE("QGSGanttData::LoadLink", HV_RET_INT);
  QGSChartText text;
  // With no name, or a file that does not open, this gives 0 and no group is added.
  if (prmFileNameP == nullptr || !text.Open(prmFileNameP)) HV_RETURN(0);
  NoteRead(prmFileNameP, text.Identity());
  const char* file = prmFileNameP;
  char line[QGSChartText::kLineSize] = "";
  LineFaultsNamed faults;
  char what[QGSChartText::kLineSize + 128] = "";

  // Identification and version are skipped; then name, types and colour.
  int header = 0;
  while (header < 2 && ReadCompanionLine(text, line, file, &faults)) ++header;
  // line is cleared before each header read. A file that ends early then gives an empty name and
  // leaves the type, data type and colour at their defaults.
  line[0] = '\0';
  if (ReadCompanionLine(text, line, file, &faults)) ++header;
  // The name is owned here until AddGroup copies it; it is freed right after.
  char* name = hvstrdup(line);
  int type = 0;
  int dataType = 0;
  line[0] = '\0';
  if (ReadCompanionLine(text, line, file, &faults)) {
    ++header;
    // Each number beyond 32 bits counts as 0, and is named.
    const char* p = line;
    const char* const end = line + std::strlen(line);
    int n = 0;
    // The type and the data type are read in turn from one line. A token that is no number ends
    // the reading. A number beyond range still counts as read, stays 0 and is named in a warning.
    for (int* field : {&type, &dataType}) {
      const QGSChartText::NumberRead read = QGSChartText::ReadNumber(p, end);
      if (read.kind == QGSChartText::Number::kNone) break;
      ++n;
      p = read.end;
      if (read.kind == QGSChartText::Number::kValue) {
        *field = read.value;
        continue;
      }
      if (field == &type) {
        hvsnfmt(what, sizeof what,
                QGSGetFormat(550588, "s",
                             "the link type %s is beyond the range of types; it counts as 0"),
                read.Text().c_str());
      } else {
        hvsnfmt(what, sizeof what,
                QGSGetFormat(550589, "s",
                             "the data type %s is beyond the range of types; it counts as 0"),
                read.Text().c_str());
      }
      Warn(file, text.LineNumber(), what);
    }
    // Fewer than two numbers read gets a warning; the values not read stay 0.
    if (n != 2) {
      Warn(file, text.LineNumber(),
           QGSGetFormat(550590, "", "the line of type and data type is incomplete"));
    }
  }
  // A known data type replaces the name from the file with its message text.
  GetLinkTypeName(dataType, &name);
  // The colour defaults to QGSGetColor(0, 1) when the colour line is missing.
  int32_t color = QGSGetColor(0, 1);
  line[0] = '\0';
  if (ReadCompanionLine(text, line, file, &faults)) {
    ++header;
    long rgb[3] = {0, 0, 0};
    bool beyond = false;
    int n = QGSChartText::ScanNumbers(line, rgb, 3, &beyond);
    if (beyond) {
      // The colour counts as none: a number beyond 32 bits is not what the
      // writer meant.
      const char* p = line;
      // The line is read again token by token, so that the number beyond range can be put into the
      // warning; the colour keeps its default.
      for (int i = 0; i <= n; ++i) {
        const QGSChartText::NumberRead read = QGSChartText::ReadNumber(p);
        if (read.kind == QGSChartText::Number::kBeyond) {
          hvsnfmt(what, sizeof what,
                  QGSGetFormat(550591, "s",
                               "the colour %s is beyond the range of numbers; the group takes "
                               "the colour of 0"),
                  read.Text().c_str());
        }
        p = read.end;
      }
      Warn(file, text.LineNumber(), what);
    } else if (n == 3) {
      // Three numbers pack as red, green and blue bytes, each masked to 0 to 255. For example, 18,
      // 52, 86 give 18 x 65536 + 52 x 256 + 86 = 1193046.
      color = static_cast<int32_t>((rgb[0] & 0xFF) * 65536 + (rgb[1] & 0xFF) * 256 + (rgb[2] & 0xFF));
    } else {
      // One or two numbers take their colour from the first one through QGSGetColor. With no
      // number, rgb[0] is still 0.
      color = QGSGetColor(static_cast<int32_t>(rgb[0]), 1);
      if (n == 0) {
        Warn(file, text.LineNumber(), QGSGetFormat(550592, "", "the colour line is no number"));
      }
    }
  }
  // Five header lines are expected: identification, version, name, types and colour.
  if (header < 5) {
    Warn(file, text.LineNumber(), QGSGetFormat(550581, "", "the file ends inside its header"));
  }

  char drive[QGS_MAX_PATH], dir[QGS_MAX_PATH], base[QGS_MAX_PATH], ext[QGS_MAX_PATH];
  // Only the extension is used from the split. It becomes the group's extension and decides
  // whether the group is custom.
  QGSSplitPath(prmFileNameP, drive, sizeof drive, dir, sizeof dir, base, sizeof base,
               ext, sizeof ext);
  // The count is taken before AddGroup, so the group is selected only when some line can link
  // blocks.
  const int expected = CountLink(text);
  const int group = ganttLink.AddGroup(name, ext, expected);
  hvmemfre(name);
  if (ganttLink.IsCustomLink(group)) dataType = 10;
  ganttLink.SetGroupType(group, type);
  ganttLink.SetGroupDataType(group, dataType);
  ganttLink.SetGroupColor(group, color);

  std::vector<QGSGanttLinkRecord> links;
  // The reserve is capped at 1 << 20 records, however large the count.
  links.reserve(static_cast<size_t>(std::min(expected, 1 << 20)));
  while (ReadCompanionLine(text, line, file, &faults)) {
    const int lineNumber = text.LineNumber();
    if (QGSChartText::IsBlankLine(line)) continue;
    long numbers[3];
    bool beyond = false;
    if (QGSChartText::ScanNumbers(line, numbers, 3, &beyond) != 3) {
      // The rest of a long line is named with it.
      if (beyond) {
        Warn(file, lineNumber, NumberBeyond());
      } else if (!text.Continued()) {
        Warn(file, lineNumber,
             QGSGetFormat(550593, "",
                          "not a link line (from block, to block, value); the line is passed "
                          "over"));
      }
      continue;
    }
    const int from = static_cast<int>(numbers[0]);
    const int to = static_cast<int>(numbers[1]);
    const int value = static_cast<int>(numbers[2]);
    const int fromFirst = FindSortIndex(from);
    // Only work blocks are linked, taken from the first sorted position of each identifier.
    const int fromCount = CountIdBlocks(from, true);
    const int toFirst = FindSortIndex(to);
    const int toCount = CountIdBlocks(to, true);
    // The product is taken in 64 bits and compared with the room left under QGSMAXGROUPLINKS. A
    // line that would pass the limit is refused whole, before any of its links is added.
    if (static_cast<int64_t>(fromCount) * toCount >
        static_cast<int64_t>(QGSMAXGROUPLINKS) - static_cast<int64_t>(links.size())) {
      char what[256];
      hvsnfmt(what, sizeof what,
              QGSGetFormat(550594, "d",
                           "the link group would hold more than %d links; the line and the rest "
                           "of the file are not read"),
              QGSMAXGROUPLINKS);
      Warn(file, lineNumber, what);
      break;
    }
    // Every work block of the source is linked to every work block of the target. For example, 3
    // and 2 blocks give 6 links, all carrying the line's value.
    for (int f = 0; f < fromCount; ++f) {
      for (int t = 0; t < toCount; ++t) {
        links.push_back({value, SortedEntry(fromFirst + f), SortedEntry(toFirst + t)});
      }
    }
    // An identifier with no work block gives no link, only this warning.
    if (fromCount == 0 || toCount == 0) {
      PutLineError(QGSGetFormat(550256, "s,d,ld,ld",
                                "File: %s at line %5d from block: %ld to block: %ld Warning: "
                                "No link possible between these blocks"),
                   file, lineNumber, static_cast<long>(from),
                   static_cast<long>(to));
    }
  }
  // The collected links replace the group's list in one copy and are then sorted by source block.
  ganttLink.SetLinks(group, links.data(), static_cast<int>(links.size()));
  ganttLink.SortGroup(group);
  WarnNewLineFaults(text, file, &faults);
  // The result is 1 whenever the file opened, even with no links read.
  HV_RETURN(1);
}

bool QGSGanttData::SaveLinks(const std::string& prmPathP, const std::string& prmNameP,
                             std::vector<std::pair<std::string, std::string>>* prmFilesP,
                             const std::vector<int>& prmOrder) {
  QGS_TRACE("QGSGanttData::SaveLinks", HV_RET_BOOL);
  // Links are listed by the places of their blocks in the main file, which
  // are their block indices once the chart is read back.
  std::vector<int> place(static_cast<size_t>(blocks.count), 0);
  for (size_t i = 0; i < prmOrder.size(); ++i) place[static_cast<size_t>(prmOrder[i])] = static_cast<int>(i);
  for (int g = 0; g < ganttLink.CntGroup(); ++g) {
    // Each group goes to its own file, named from the path, the name and the group's extension.
    std::string final = prmPathP + prmNameP + ganttLink.GetGroupExt(g);
    // A failed write stops the saving with false, and the groups after it are not written.
    bool ok = WriteCompanion(final, prmFilesP, [this, g, &place](FILE* f) {
      const int32_t color = ganttLink.GetGroupColor(g);
      // The five header lines are written the way LoadLink reads them. The colour is split back
      // into its three bytes, the inverse of the packing done on reading.
      std::fprintf(f, "%s\r\n%.2f\r\n%s\r\n%d %d\r\n%d %d %d\r\n", QGSGetString(550244),
                   static_cast<double>(version), ganttLink.GetGroupName(g),
                   ganttLink.GetGroupType(g), ganttLink.GetGroupDataType(g),
                   (color / 65536) & 0xFF, (color / 256) & 0xFF, color & 0xFF);
      // A line links every pair of blocks with its two identifiers: blocks
      // that share an identifier get one line, or the links would multiply
      // at each reading.
      std::set<std::tuple<int, int, int>> written;
      std::vector<std::tuple<int, int, int, int>> links;  // from place, to place, index, value
      for (int i = 0; i < ganttLink.CntLink(g); ++i) {
        int from = 0, to = 0, value = 0;
        ganttLink.GetLink(&from, &to, &value, g, i);
        // Links whose block indices lie outside the chart are left out.
        if (from < 0 || from >= blocks.count || to < 0 || to >= blocks.count) continue;
        links.emplace_back(place[static_cast<size_t>(from)], place[static_cast<size_t>(to)], i, value);
      }
      // Links are ordered by source place, then target place, then link index: the main file's
      // order, with ties kept in list order.
      std::sort(links.begin(), links.end());
      for (const auto& link : links) {
        int from = 0, to = 0, value = 0;
        ganttLink.GetLink(&from, &to, &value, g, std::get<2>(link));
        const int fromId = Block(from).id;
        const int toId = Block(to).id;
        // Pairs with the same identifiers but different values are each written once.
        if (!written.insert({fromId, toId, value}).second) continue;
        std::fprintf(f, "%ld %ld %d\r\n", static_cast<long>(fromId), static_cast<long>(toId),
                     value);
      }
      return !std::ferror(f);
    });
    if (!ok) HV_RETURN(false);
  }
  // The result is also true when there are no groups.
  HV_RETURN(true);
}
