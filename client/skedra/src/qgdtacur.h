// The current selection of a chart: an ordered list of {type, first index,
// second index}.
#pragma once

#include "hvlib.h"

class QGSCurrentData {
 public:
  QGSCurrentData();
  ~QGSCurrentData();
  QGSCurrentData(const QGSCurrentData&) = delete;
  QGSCurrentData& operator=(const QGSCurrentData&) = delete;

  // Inserts a record at a position from 0 to the count; gives 1.
  int Insert(int prmType, int prmIndex1, int prmIndex2, int prmPosition);
  // Removes the record at a position below the count; gives 1.
  int Delete(int prmPosition);
  void SetType(int prmPosition, int prmType);
  int GetType(int prmPosition) const;
  void SetIndex1(int prmPosition, int prmIndex1);
  int GetIndex1(int prmPosition) const;
  void SetIndex2(int prmPosition, int prmIndex2);
  int GetIndex2(int prmPosition) const;
  int Count() const { return currentDataIndexV.count; }

 private:
  struct Record {
    int dataType;
    int dataIndex1;
    int dataIndex2;
  };
  bool ValidPosition(int prmPosition) const;

  HVVector currentDataIndexV;
};
