// Blocks, labels and line groups of a chart, and the codes they share with
// the rest of the viewer.
#pragma once

#include <cstdint>

#include "hvlib.h"

// A contract check whose reported text is given apart from the tested
// expression (the list fields are named as the reports have always named
// them).
#define QGS_CHECK_TEXT(cond, text)        \
  do {                                    \
    if (!(cond)) {                        \
      hvsetloc(__FILE__, __LINE__, 1);    \
      hvfatalhook("%s", text);            \
      hvsetloc(nullptr, 0, 0);            \
    }                                     \
  } while (0)

// The null object identifier; every block and label identifier is greater.
constexpr int QGSNULADR = 0;

// Date kinds (date modes). A chart shows one at a time, calculated by default.
constexpr int QGSDUEDATE = 1;
constexpr int QGSPLANNEDDATE = 2;
constexpr int QGSLEVELEDDATE = 4;
constexpr int QGSCALCULATEDDATE = 8;
constexpr int QGSBACKUPDATE = 16;

// Block kinds.
constexpr int QGSWORKBLOCK = 1;
constexpr int QGSDOWNTIMEBLOCK = 2;

// Object types shared by the chart file's header, the views and the detail
// queries.
enum QGSObjectType : int {
  QGSNOOBJECT = -1,
  QGSCUSTOMER = 0,
  QGSCUSTOMERORDER = 1,
  QGSCUSTOMERORDERLINE = 2,
  QGSMO = 3,
  QGSMOSTEP = 4,
  QGSHSTWORKTEAM = 5,
  QGSSCHWORKTEAM = 6,
  QGSLVLWORKTEAM = 7,
  QGSRESOURCE = 8,
  QGSOPERATION = 10,
};

// The schedule a chart shows.
enum QGSScheduleKind : int {
  QGSNOSCHEDULE = -1,
  QGSHISTORICAL = 0,
  QGSSCHEDULED = 1,
  QGSLEVELED = 2,
};

class QGSGanttData;

// One bar of a chart. Blocks live inside the chart's block list and are
// copied bytewise; the chart data free their texts.
class QGSGanttBlock {
 public:
  // Number of (begin, end) pairs, in the order due, planned, calculated,
  // leveled, backup.
  static constexpr int kPairs = 5;

  void SetId(int prmId);
  int GetId() const;
  void SetKind(int prmKind);
  int GetType() const;
  void SetSequenceKey(int prmKey);
  int GetSequenceKey() const;
  void SetCode(const char* prmCodeP);
  const char* GetCode() const;
  void SetName(const char* prmNameP);
  const char* GetName() const;
  void SetBeginDate(int prmDateMode, HVMoment prmMoment);
  void SetEndDate(int prmDateMode, HVMoment prmMoment);
  HVMoment GetBeginDate(int prmDateMode) const;
  HVMoment GetEndDate(int prmDateMode) const;
  // Frees code and name.
  void FreeTexts();

  // Position of a date mode's pair, -1 for any other mode.
  static int PairOf(int prmDateMode);

  // Untraced twins of the getters, for the loops over every block (the
  // canvas, the displays, the readers): no trace frame and no check; a date
  // mode that names no pair gives 0.
  int Id() const { return id; }
  int Kind() const { return kind; }
  int SequenceKey() const { return sequenceKey; }
  const char* Code() const { return (texts & kHasCode) != 0 ? textsP : nullptr; }
  HVMoment BeginDate(int prmDateMode) const {
    const int pair = PairIndex(prmDateMode);
    return pair >= 0 ? begin[pair] : 0;
  }
  HVMoment EndDate(int prmDateMode) const {
    const int pair = PairIndex(prmDateMode);
    return pair >= 0 ? end[pair] : 0;
  }
  static constexpr int PairIndex(int prmDateMode) {
    return prmDateMode == QGSDUEDATE          ? 0
           : prmDateMode == QGSPLANNEDDATE    ? 1
           : prmDateMode == QGSCALCULATEDDATE ? 2
           : prmDateMode == QGSLEVELEDDATE    ? 3
           : prmDateMode == QGSBACKUPDATE     ? 4
                                              : -1;
  }
  // Untraced dates of a pair position (see PairOf, 0 to kPairs - 1), for
  // the canvas, which maps its date mode to a pair once per redraw.
  HVMoment PeekBeginDate(int prmPair) const { return begin[prmPair]; }
  HVMoment PeekEndDate(int prmPair) const { return end[prmPair]; }

 private:
  friend class QGSGanttData;
  // What textsP holds: the code, then the name after the code's NUL (or
  // the name alone when there is no code); kOwned when the block allocated
  // it, otherwise the code lies in the chart's code chunks.
  static constexpr uint8_t kHasCode = 1;
  static constexpr uint8_t kHasName = 2;
  static constexpr uint8_t kOwned = 4;
  // Gives the texts a new code and name (either may be nullptr), owned.
  void SetTexts(const char* prmCodeP, const char* prmNameP);
  // The code the chart keeps in its chunks, in place of any texts.
  void ShareCode(char* prmCodeP) {
    textsP = prmCodeP;
    texts = prmCodeP != nullptr ? kHasCode : 0;
  }
  int id = 0;
  int kind = 0;
  int sequenceKey = 0;
  uint8_t texts = 0;
  char* textsP = nullptr;
  HVMoment begin[kPairs] = {};
  HVMoment end[kPairs] = {};
};

// One line of a chart.
class QGSGanttLabel {
 public:
  void SetId(int prmId);
  int GetId() const;
  void SetCode(const char* prmCodeP);
  const char* GetCode() const;
  void SetName(const char* prmNameP);
  const char* GetName() const;
  int GetEarlierCount() const { return earlierCount; }
  void SetEarlierCount(int prmValue) { earlierCount = prmValue; }
  int GetOnTimeCount() const { return onTimeCount; }
  void SetOnTimeCount(int prmValue) { onTimeCount = prmValue; }
  int GetLaterCount() const { return laterCount; }
  void SetLaterCount(int prmValue) { laterCount = prmValue; }
  int GetBlockCount() const { return blockCount; }
  void SetBlockCount(int prmValue) { blockCount = prmValue; }
  int GetDownTime() const { return downTime; }
  void SetDownTime(int prmValue) { downTime = prmValue; }
  int GetDuration() const { return duration; }
  void SetDuration(int prmValue) { duration = prmValue; }
  void FreeTexts();

 private:
  friend class QGSGanttData;
  int id = 0;
  char* codeP = nullptr;
  char* nameP = nullptr;
  int earlierCount = 0;
  int onTimeCount = 0;
  int laterCount = 0;
  int blockCount = 0;
  int downTime = 0;
  int duration = 0;
};

// One line group: the blocks drawn on the line of one label.
class QGSGanttConnection {
 public:
  void SetLabelIndex(int prmLabelIndex);
  int GetLabelIndex() const;
  int CntChild() const;
  int GetChild(int prmChildIndex) const;
  // A position below the count overwrites that child; any other appends.
  void SetChild(int prmChildIndex, int prmBlockIndex);
  // Removes the child at a position below the count; nothing otherwise.
  void DelChild(int prmChildIndex);
  HVList* GetChildIndexCollection() { return &childIndexCollection; }
  const HVList* GetChildIndexCollection() const { return &childIndexCollection; }
  void FreeChildren() { hvlstfre(&childIndexCollection); }

  // Untraced twins, for the loops over every line and block: no trace frame
  // and no check.
  int LabelIndex() const { return labelIndex; }
  int ChildCount() const { return childIndexCollection.count; }
  int ChildAt(int prmChildIndex) const { return hvlstdat<int>(&childIndexCollection)[prmChildIndex]; }

 private:
  friend class QGSGanttData;
  int labelIndex = 0;
  HVList childIndexCollection = {0, nullptr};
};
