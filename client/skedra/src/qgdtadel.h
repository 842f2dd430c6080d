// The schedule constraints of a chart: for some blocks, dated constraints of
// twelve numbered types, read from the chart's constraint file.
#pragma once

#include "hvlib.h"

// Number of constraint types of a chart.
constexpr int QGSDELAYTYPES = 12;

// One constraint: its type (1 to 12) and its moment.
struct QGSGanttDelayConstraint {
  int type;
  HVMoment moment;
};

// The constraints of one block, in the order read.
struct QGSGanttDelayEntry {
  int id = -1;                   // the block's identifier, -1 while it has no constraint
  HVVector contrainte = {0, 0, 0, 0, nullptr};  // QGSGanttDelayConstraint
};

class QGSGanttDelay {
 public:
  // One entry per block index and the flags of the given number of types.
  QGSGanttDelay(int prmBlockCount, int prmTypeCount);
  virtual ~QGSGanttDelay();
  QGSGanttDelay(const QGSGanttDelay&) = delete;
  QGSGanttDelay& operator=(const QGSGanttDelay&) = delete;

  // Appends a constraint to the entry of a block index; the first one gives
  // the entry its identifier and room for the expected count. The type
  // becomes available and valid.
  void AddDelay(int prmBlockIndex, int prmBlockId, int prmType, HVMoment prmMoment,
                int prmExpectedCount);
  // The entry of a block: the hint when it holds the identifier, else the
  // first entry that does; -1 when none does.
  int GetDelayBlockIndex(int prmIndexHint, int prmBlockId) const;
  // One constraint of an entry; outputs -1, 0, 0 when there is none. True
  // when its type counts (type 0 always does).
  bool GetDelay(int prmEntryIndex, int prmPosition, int* prmBlockIdP, int* prmTypeP,
                HVMoment* prmMomentP) const;
  HVMoment GetDelayDate(int prmEntryIndex, int prmPosition) const;
  int GetDelayType(int prmEntryIndex, int prmPosition) const;
  int CntDelay_1(int prmEntryIndex) const;
  int CntDelay_2() const { return entries.count; }

  // Positions of the constraints that count, -1 when none does: First
  // walks from the last position down, Last from position 0 up; Max and
  // Min give the constraint before the largest or smallest gap between
  // successive moments.
  int GetDelayFirst(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP, HVMoment* prmMomentP) const;
  int GetDelayLast(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP, HVMoment* prmMomentP) const;
  int GetDelayMin(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP, HVMoment* prmMomentP) const;
  int GetDelayMax(int prmEntryIndex, int* prmBlockIdP, int* prmTypeP, HVMoment* prmMomentP) const;
  // Selector 1 First, 2 Last, 3 Min, 4 Max; -1 for any other.
  int GetDelayIndex(int prmEntryIndex, int prmSelector) const;

  // Whether constraints of a type (1 to 12) count.
  void SetValidType(int prmType, int prmFlag);
  int GetValidType(int prmType) const;
  HVVector* GetValidTypes() { return &validTypes; }
  // 1 at index type - 1 when the chart has a constraint of that type.
  HVVector* GetAvailability() { return &availability; }

 private:
  const QGSGanttDelayEntry* Entry(int prmEntryIndex) const;
  bool ValidType(int prmType) const;
  int GapWalk(int prmEntryIndex, bool prmLargest, int* prmBlockIdP, int* prmTypeP,
              HVMoment* prmMomentP) const;

  HVVector entries = {0, 0, 0, 0, nullptr};       // QGSGanttDelayEntry per block index
  HVVector validTypes = {0, 0, 0, 0, nullptr};    // int per type
  HVVector availability = {0, 0, 0, 0, nullptr};  // int per type
};
