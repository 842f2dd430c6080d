// The chart window's one-second progression timer.
#include "hvlib.h"
#include "qgsub.h"

// Starts at most one timer, since a call while one runs returns at once; the start moment comes
// from hvtmplcl(1).
void QGSGanttSubview::AddProgressionTimer() {
  QGS_TRACE("QGSGanttSubview::AddProgressionTimer", HV_RET_NONE);
  if (progressionTimerId != 0) return;
  progressionStart = hvtmplcl(1);
  progressionTimerId = StartTimer(1000);
  // A zero id from StartTimer leaves progressionActive at 0 and the id at 0, so a later call tries
  // again.
  progressionActive = progressionTimerId != 0 ? 1 : 0;
}

// Zeroes all three fields, so the next AddProgressionTimer starts afresh; without a timer it does
// nothing.
void QGSGanttSubview::RemoveProgressionTimer() {
  QGS_TRACE("QGSGanttSubview::RemoveProgressionTimer", HV_RET_NONE);
  if (progressionTimerId == 0) return;
  StopTimer(progressionTimerId);
  progressionTimerId = 0;
  progressionActive = 0;
  progressionStart = 0;
}

void QGSGanttSubview::DoTimer(long prmTimerId) {
  QGS_TRACE_ARGS("QGSGanttSubview::DoTimer", HV_RET_NONE, "%ld", prmTimerId);
}
