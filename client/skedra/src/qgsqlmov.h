// The database side of block moves: the stored moves (M_UserMOStepMove),
// the qualification of a resource for a step, and the parameters behind the
// schedule stamp and the time fence.
//
// Every function runs on the connection it is given (the chart window's
// own); none uses the database library's default connection. Given no
// connection, a function reports a contract failure and reads or writes
// nothing.
#pragma once

#include <cstdint>

#include "hvlib.h"

class DatabaseConnection;

// One block move.
struct QGSMoveRecord {
  int32_t blockId;    // the moved step (MOStepID)
  int32_t moment;     // begin of the block (NewDate; 0 for none)
  int32_t fromLabel;  // the line the block left; 0 in records read back
  int32_t toLabel;    // the resource it went to (ResourceID)
};
static_assert(sizeof(QGSMoveRecord) == 16);

// Parameter reads: 1 with the value in *prmValueP; 0 when the parameter
// cannot be read (no row, not a number, a database failure): the caller
// treats the time fence and block moves as unavailable.
int QGSReadTimeFenceOffset(DatabaseConnection* prmConnectionP, long* prmValueP);  // sys 68
int QGSReadTimeFenceDate(DatabaseConnection* prmConnectionP, long* prmValueP);    // sys 67
int QGSReadScheduleStamp(DatabaseConnection* prmConnectionP, long* prmValueP);    // inter 10
// Inter parameters 0 (the base date of the time fence) and 1.
int QGSReadTimeFenceBase(DatabaseConnection* prmConnectionP, long* prmFirstP, long* prmSecondP);
// Writes system parameter 67 and commits on the connection: 1 done; 0 when
// the write or the commit failed (rolled back, shown to the user) or the
// parameter has no row.
int QGSWriteTimeFenceDate(DatabaseConnection* prmConnectionP, HVMoment prmMoment);

// 1 when the resource stands in the resource list of a qualified team of
// the step's operation, or is the machine, tool or employee of a model of
// that list; 0 otherwise and on a database failure (shown).
int QGSIsResourceQualified(DatabaseConnection* prmConnectionP, int32_t prmStepId,
                           int32_t prmResourceId);

// Appends one record per stored move to the vector of QGSMoveRecord
// (fromLabel 0, moment 0 for a NULL date); 1, or 0 after a database failure
// (shown; the records read before it stay).
int QGSQueryUserMoves(DatabaseConnection* prmConnectionP, HVVector* prmMovesP);
// Frees the records; the vector is empty.
void QGSFreeUserMoves(HVVector* prmMovesP);
// Replaces every stored move by the records, in one transaction: 1 when all
// rows were committed; 0 when anything failed: the transaction was rolled
// back, the old rows are whole, and the failure was shown once.
int QGSSaveUserMoves(DatabaseConnection* prmConnectionP, const HVVector* prmMovesP);
