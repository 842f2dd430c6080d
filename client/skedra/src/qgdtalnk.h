// The link groups of a chart: named, coloured groups of links between work
// blocks, each read from a link file.
#pragma once

#include <cstdint>

#include "hvlib.h"

class QGSGanttData;

// Links one link group holds at most. A line links every block of its first
// identifier with every block of its second, so a small file naming blocks
// that share identifiers could otherwise ask for more links than memory holds.
constexpr int QGSMAXGROUPLINKS = 1 << 24;

// One link: a signed value from the link file and the two block indices.
struct QGSGanttLinkRecord {
  int value;
  int fromIndex;
  int toIndex;
};

class QGSGanttLink {
 public:
  // One link group. Headers live inside the group list and are copied
  // bytewise; the group list frees their texts and links.
  class QGSGanttLinkHeader {
   public:
    char* nameP = nullptr;
    char* extP = nullptr;  // the file extension with its dot
    int type = 0;
    int dataType = 0;      // 1 to 8 name the group; 10 for custom groups
    int32_t color = 0;
    int selected = 0;      // 1 when the group is shown
    HVList linkV = {0, nullptr};  // QGSGanttLinkRecord
  };

  QGSGanttLink() = default;
  virtual ~QGSGanttLink();
  QGSGanttLink(const QGSGanttLink&) = delete;
  QGSGanttLink& operator=(const QGSGanttLink&) = delete;

  // A new group, shown when the expected count is above 0; gives its index.
  int AddGroup(const char* prmGroupNameP, const char* prmGroupExtP, int prmExpectedCount);
  int CntGroup() const { return linkHeaderV.count; }
  void SetGroupType(int prmGroupIndex, int prmType);
  int GetGroupType(int prmGroupIndex) const;
  void SetGroupDataType(int prmGroupIndex, int prmDataType);
  int GetGroupDataType(int prmGroupIndex) const;
  void SetGroupColor(int prmGroupIndex, int32_t prmColor);
  int32_t GetGroupColor(int prmGroupIndex) const;
  void SetGroupName(int prmGroupIndex, const char* prmNameP);
  const char* GetGroupName(int prmGroupIndex) const;
  const char* GetGroupExt(int prmGroupIndex) const;
  // A custom group: its extension begins with ".N" or ".n".
  bool IsCustomLink(int prmGroupIndex) const;

  // A position below the group's link count overwrites that link; any
  // other appends.
  void SetLink(int prmFromIndex, int prmToIndex, int prmValue, int prmGroupIndex,
               int prmLinkIndex);
  void GetLink(int* prmFromIndexP, int* prmToIndexP, int* prmValueP, int prmGroupIndex,
               int prmLinkIndex) const;
  int CntLink(int prmGroupIndex) const;
  void DelLink(int prmGroupIndex, int prmLinkIndex);
  // Sorts a group's links by from block index; links of one block keep
  // their order.
  void SortGroup(int prmGroupIndex);

  // Untraced read for the loops that visit every link: a group's links and
  // their number, whether it is shown and its data type (nullptr, 0, false
  // and 0 for a group that does not exist).
  struct Peek {
    const QGSGanttLinkRecord* links = nullptr;
    int count = 0;
    bool selected = false;
    int dataType = 0;
  };
  Peek PeekGroup(int prmGroupIndex) const {
    if (prmGroupIndex < 0 || prmGroupIndex >= linkHeaderV.count) return {};
    const QGSGanttLinkHeader& h = hvlstdat<QGSGanttLinkHeader>(&linkHeaderV)[prmGroupIndex];
    return {hvlstdat<QGSGanttLinkRecord>(&h.linkV), h.linkV.count, h.selected != 0, h.dataType};
  }

  void SetIsSelected(int prmFlag, int prmGroupIndex);
  // Whether any group is shown; whether one group is.
  bool GetIsSelected_1() const;
  bool GetIsSelected_2(int prmGroupIndex) const;

 private:
  friend class QGSGanttData;
  // Replaces a group's links (the list takes exactly their count).
  void SetLinks(int prmGroupIndex, const QGSGanttLinkRecord* prmLinksP, int prmCount);
  QGSGanttLinkHeader* Header(int prmGroupIndex);
  const QGSGanttLinkHeader* Header(int prmGroupIndex) const;
  const QGSGanttLinkRecord* Record(int prmGroupIndex, int prmLinkIndex) const;

  HVList linkHeaderV = {0, nullptr};
};
