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
// Results of QGSSaveUserMoves.
enum QGSSaveResult : int {
  QGS_SAVE_FAILED = 0,   // a database failure: rolled back, shown once
  QGS_SAVE_DONE = 1,     // every row committed
  QGS_SAVE_BUSY = 2,     // another save held the table longer than the wait
                         // allows: nothing written, nothing shown
  QGS_SAVE_CHANGED = 3,  // stored moves the caller has not seen would be
                         // replaced: nothing written (see below)
};
// Replaces every stored move by the records, in one transaction that first
// locks the table, so that saves on one database follow one another: each
// save finds the rows of the one before it, and no step is stored twice.
// The lock is awaited for a bounded time (QGS_SAVE_BUSY after it).
//
// With prmExpectedP (the stored moves the caller last read or saved), the
// save first reads the stored rows under the lock: a row that is neither
// expected nor one of the records (same step, date and resource) would be
// lost to whoever stored it. Then nothing is written, those rows are
// appended to *prmUnseenP (when given) and the answer is QGS_SAVE_CHANGED;
// the caller asks, and saves again with those rows added to the expected.
// The records are written as given; the caller gives one per step.
int QGSSaveUserMoves(DatabaseConnection* prmConnectionP, const HVVector* prmMovesP,
                     const HVVector* prmExpectedP = nullptr, HVVector* prmUnseenP = nullptr);
