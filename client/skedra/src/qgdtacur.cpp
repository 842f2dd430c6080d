// The current selection of a chart.
#include "qgdtacur.h"

#include "qgdtablk.h"

// The vector starts empty with a growth chunk of 1; each Record holds a type and two indices, and
// a record's position is its place in this vector.
QGSCurrentData::QGSCurrentData() : currentDataIndexV{} {
  QGS_TRACE("QGSCurrentData::DEFAULT_CONSTRUCTOR", HV_RET_NONE);
  hvvecini(&currentDataIndexV, 1);
}

// Records hold only ints, so freeing the vector releases everything this object holds.
QGSCurrentData::~QGSCurrentData() {
  QGS_TRACE("QGSCurrentData::DESTRUCTOR", HV_RET_NONE);
  hvvecfre(&currentDataIndexV);
}

// Positions run from 0 to the count minus one. An invalid position is reported by the check and
// answered with false. The setters then do nothing and the getters give 0.
bool QGSCurrentData::ValidPosition(int prmPosition) const {
  QGS_TRACE("QGSCurrentData::ValidPosition", HV_RET_BOOL);
  QGS_CHECK_TEXT(prmPosition >= 0 && prmPosition < currentDataIndexV.count,
                 "precondition=> prmPosition >= 0 && prmPosition < ((currentDataIndexV).lvc)");
  HV_RETURN(prmPosition >= 0 && prmPosition < currentDataIndexV.count);
}

// Position may equal the count, which appends. With 3 records, position 3 adds a fourth at the
// end, and position 1 moves records 1 and 2 to 2 and 3. A position out of range inserts nothing,
// and the result is 1 either way.
int QGSCurrentData::Insert(int prmType, int prmIndex1, int prmIndex2, int prmPosition) {
  QGS_TRACE("QGSCurrentData::Insert", HV_RET_INT);
  HV_PRECONDITION(prmIndex1 >= 0 && prmIndex2 >= 0);
  QGS_CHECK_TEXT(prmPosition >= 0 && prmPosition <= currentDataIndexV.count,
                 "precondition=> prmPosition >= 0 && prmPosition <= ((currentDataIndexV).lvc)");
  int oldlen = currentDataIndexV.count;
  if (prmPosition >= 0 && prmPosition <= oldlen) {
    hvvecins(&currentDataIndexV, Record{prmType, prmIndex1, prmIndex2}, prmPosition);
  }
  QGS_CHECK_TEXT(oldlen < currentDataIndexV.count,
                 "postcondition=> oldlen < ((currentDataIndexV).lvc)");
  HV_RETURN(1);
}

// Removes one record and shifts those after it down by one; an invalid position leaves the vector
// as it was.
int QGSCurrentData::Delete(int prmPosition) {
  QGS_TRACE("QGSCurrentData::Delete", HV_RET_INT);
  int oldlen = currentDataIndexV.count;
  if (ValidPosition(prmPosition)) hvvecdel<Record>(&currentDataIndexV, prmPosition, 1);
  QGS_CHECK_TEXT(oldlen > currentDataIndexV.count,
                 "postcondition=> oldlen > ((currentDataIndexV).lvc)");
  HV_RETURN(1);
}

void QGSCurrentData::SetType(int prmPosition, int prmType) {
  QGS_TRACE("QGSCurrentData::SetType", HV_RET_NONE);
  HV_PRECONDITION(prmType >= 0);
  if (ValidPosition(prmPosition)) hvvecget<Record>(&currentDataIndexV, prmPosition).dataType = prmType;
}

int QGSCurrentData::GetType(int prmPosition) const {
  // Traced under the setter's name, as the trace files have always shown it.
  QGS_TRACE("QGSCurrentData::GetType", HV_RET_INT);
  // An invalid position gives 0, which a caller cannot tell from a stored type 0.
  if (!ValidPosition(prmPosition)) HV_RETURN(0);
  int dataType = hvvecget<Record>(&currentDataIndexV, prmPosition).dataType;
  HV_POSTCONDITION(dataType >= 0);
  HV_RETURN(dataType);
}

// Only the first index changes; the record's type and second index stay as they were.
void QGSCurrentData::SetIndex1(int prmPosition, int prmIndex1) {
  QGS_TRACE("QGSCurrentData::SetIndex1", HV_RET_NONE);
  HV_PRECONDITION(prmIndex1 >= 0);
  if (ValidPosition(prmPosition)) {
    hvvecget<Record>(&currentDataIndexV, prmPosition).dataIndex1 = prmIndex1;
  }
}

int QGSCurrentData::GetIndex1(int prmPosition) const {
  QGS_TRACE("QGSCurrentData::GetIndex1", HV_RET_INT);
  if (!ValidPosition(prmPosition)) HV_RETURN(0);
  int dataIndex1 = hvvecget<Record>(&currentDataIndexV, prmPosition).dataIndex1;
  HV_POSTCONDITION(dataIndex1 >= 0);
  HV_RETURN(dataIndex1);
}

void QGSCurrentData::SetIndex2(int prmPosition, int prmIndex2) {
  QGS_TRACE("QGSCurrentData::SetIndex2", HV_RET_NONE);
  HV_PRECONDITION(prmIndex2 >= 0);
  if (ValidPosition(prmPosition)) {
    hvvecget<Record>(&currentDataIndexV, prmPosition).dataIndex2 = prmIndex2;
  }
}

int QGSCurrentData::GetIndex2(int prmPosition) const {
  QGS_TRACE("QGSCurrentData::GetIndex2", HV_RET_INT);
  if (!ValidPosition(prmPosition)) HV_RETURN(0);
  int dataIndex2 = hvvecget<Record>(&currentDataIndexV, prmPosition).dataIndex2;
  HV_POSTCONDITION(dataIndex2 >= 0);
  HV_RETURN(dataIndex2);
}
