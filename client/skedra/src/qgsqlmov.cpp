// User moves, resource qualification and time-fence parameters (see
// qgsqlmov.h).
#include "qgsqlmov.h"

#include <map>
#include <tuple>

#include "DatabaseConnection.h"
#include "SQLDate.h"
#include "SQLOracle.h"
#include "SQLStatement.h"
#include "SQLUtilities.h"
#include "oci/oci.h"

namespace {

constexpr const char* kMoveTable = "M_UserMOStepMove";

SQLId IdOf(int32_t prmId) { return SQLId(static_cast<HRId>(prmId)); }

// Reads one parameter as a long; 0 when it cannot be read. A failed query
// has been shown by the parameter tables; a missing row or a value that is
// no number is left to the caller to report.
template <class Reader>
int ReadParameter(DatabaseConnection* prmConnectionP, Reader prmRead, long* prmValueP) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return 0;
  try {
    *prmValueP = prmRead(prmConnectionP);
    return 1;
  } catch (const SQLException&) {
    return 0;
  }
}

// Rolls back what the failed operation did, and shows the failure.
void Fail(DatabaseConnection* prmConnectionP, const SQLException& prmError) {
  prmConnectionP->Rollback();
  prmError.Display();
}

// Commits, or rolls back and shows the failure: 1 committed.
int CommitOrRollBack(DatabaseConnection* prmConnectionP) {
  if (prmConnectionP->Commit()) return 1;
  Fail(prmConnectionP, SQLException("The changes could not be committed; they were rolled back.",
                                    nullptr, 0));
  return 0;
}

// Appends one record per stored row; SQLException on failure.
void ReadStoredMoves(DatabaseConnection* prmConnectionP, HVVector* prmMovesP) {
  SQLId step, resource;
  SQLDate newDate;
  SQLSelect select(prmConnectionP);
  select.BindId("M_UserMOStepMove.MOStepID", &step);
  select.BindDate("M_UserMOStepMove.NewDate", &newDate);
  select.BindId("M_UserMOStepMove.ResourceID", &resource);
  select.AddTable(kMoveTable);
  select.Execute();
  while (select.Fetch()) {
    QGSMoveRecord record{static_cast<int32_t>(step.GetValue()), newDate.GetMoment(), 0,
                         static_cast<int32_t>(resource.GetValue())};
    hvvecadd(prmMovesP, record);
  }
}

// What a stored row says: step, date, resource.
using StoredRow = std::tuple<int32_t, int32_t, int32_t>;

StoredRow RowOf(const QGSMoveRecord& prmRecord) {
  return {prmRecord.blockId, prmRecord.moment, prmRecord.toLabel};
}

// Counts of the rows the records say.
std::map<StoredRow, int> CountRows(const HVVector* prmMovesP) {
  std::map<StoredRow, int> counts;
  if (prmMovesP == nullptr) return counts;
  const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(prmMovesP);
  for (int i = 0; i < prmMovesP->count; ++i) ++counts[RowOf(records[i])];
  return counts;
}

// Takes the moves table for this transaction: saves on one database follow
// one another. The wait is bounded by the session's lock timeout (SQLite:
// its busy timeout); SQLException after it.
void LockMoveTable(DatabaseConnection* prmConnectionP) {
  SQLStatement lock(prmConnectionP);
  lock << "lock table " << kMoveTable << " in exclusive mode";
  lock.Execute();
}

}  // namespace

int QGSReadTimeFenceOffset(DatabaseConnection* prmConnectionP, long* prmValueP) {
  return ReadParameter(
      prmConnectionP, [](DatabaseConnection* c) { return GetSysParamLong(68, c); }, prmValueP);
}

int QGSReadTimeFenceDate(DatabaseConnection* prmConnectionP, long* prmValueP) {
  return ReadParameter(
      prmConnectionP, [](DatabaseConnection* c) { return GetSysParamLong(67, c); }, prmValueP);
}

int QGSReadScheduleStamp(DatabaseConnection* prmConnectionP, long* prmValueP) {
  return ReadParameter(
      prmConnectionP, [](DatabaseConnection* c) { return GetInterParamLong(10, c); }, prmValueP);
}

int QGSReadTimeFenceBase(DatabaseConnection* prmConnectionP, long* prmFirstP, long* prmSecondP) {
  long first = 0, second = 0;
  if (!ReadParameter(
          prmConnectionP, [](DatabaseConnection* c) { return GetInterParamLong(0, c); }, &first) ||
      !ReadParameter(
          prmConnectionP, [](DatabaseConnection* c) { return GetInterParamLong(1, c); }, &second))
    return 0;
  *prmFirstP = first;
  *prmSecondP = second;
  return 1;
}

int QGSWriteTimeFenceDate(DatabaseConnection* prmConnectionP, HVMoment prmMoment) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return 0;
  try {
    if (!SetSysParamLong(67, prmMoment, prmConnectionP)) {
      prmConnectionP->Rollback();
      return 0;
    }
  } catch (const SQLException& e) {
    Fail(prmConnectionP, e);
    return 0;
  }
  return CommitOrRollBack(prmConnectionP);
}

int QGSIsResourceQualified(DatabaseConnection* prmConnectionP, int32_t prmStepId,
                           int32_t prmResourceId) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return 0;
  SQLId listResource, employee, machine, tool;
  int qualified = 0;
  try {
    SQLSelect select(prmConnectionP);
    select.SetDistinct();
    select.BindId("M_RscModelList.ResourceID", &listResource);
    select.BindId("M_EmpModel.ResourceID", &employee);
    select.BindId("M_MchModel.ResourceID", &machine);
    select.BindId("M_ToolModel.ResourceID", &tool);
    const char* tables[] = {"M_MOStep",       "M_Operation", "M_QualifiedTeam", "M_QualTeamList",
                            "M_RscModelList", "M_MchModel",  "M_ToolModel",     "M_EmpModel"};
    for (const char* table : tables) select.AddTable(table);
    select.Where() << "M_MOStep.MOStepID = " << IdOf(prmStepId)
                   << " AND M_MOStep.OperationID = M_Operation.OperationID"
                   << " AND M_Operation.OperationID = M_QualTeamList.OperationID"
                   << " AND M_QualTeamList.QualifiedTeamID = M_QualifiedTeam.QualifiedTeamID"
                   << " AND M_QualifiedTeam.QualifiedTeamID = M_RscModelList.QualifiedTeamID";
    select.AddOuterJoin("M_RscModelList", "M_MchModel", "RscModelID");
    select.AddOuterJoin("M_RscModelList", "M_ToolModel", "RscModelID");
    select.AddOuterJoin("M_RscModelList", "M_EmpModel", "RscModelID");
    select.Execute();
    const HRId resource = static_cast<HRId>(prmResourceId);
    while (!qualified && select.Fetch()) {
      // A NULL column (INV_ID) never equals a resource.
      for (const SQLId* column : {&listResource, &machine, &tool, &employee}) {
        if (column->GetValue() != INV_ID && *column == resource) qualified = 1;
      }
    }
  } catch (const SQLException& e) {
    e.Display();
    return 0;
  }
  return qualified;
}

int QGSQueryUserMoves(DatabaseConnection* prmConnectionP, HVVector* prmMovesP) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return 0;
  try {
    ReadStoredMoves(prmConnectionP, prmMovesP);
  } catch (const SQLException& e) {
    e.Display();
    return 0;
  }
  return 1;
}

void QGSFreeUserMoves(HVVector* prmMovesP) {
  hvvecfre(prmMovesP);
}

int QGSSaveUserMoves(DatabaseConnection* prmConnectionP, const HVVector* prmMovesP,
                     const HVVector* prmExpectedP, HVVector* prmUnseenP) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return QGS_SAVE_FAILED;
  // The lock, the delete and the inserts form one transaction even on a
  // connection that commits by itself.
  int autocommit = prmConnectionP->GetAutoCommit();
  if (autocommit) prmConnectionP->SetAutoCommit(0);
  int result = QGS_SAVE_FAILED;
  try {
    try {
      LockMoveTable(prmConnectionP);
    } catch (const SQLException& e) {
      if (e.GetVendorCode() != oci::kResourceBusy) throw;
      prmConnectionP->Rollback();
      if (autocommit) prmConnectionP->SetAutoCommit(1);
      return QGS_SAVE_BUSY;
    }
    if (prmExpectedP != nullptr) {
      HVVector stored;
      hvvecini(&stored, 10);
      try {
        ReadStoredMoves(prmConnectionP, &stored);
      } catch (...) {
        hvvecfre(&stored);
        throw;
      }
      // A stored row counts as seen as often as the expected rows and the
      // records name it.
      std::map<StoredRow, int> seen = CountRows(prmExpectedP);
      for (const auto& [row, count] : CountRows(prmMovesP)) seen[row] += count;
      int unseen = 0;
      const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(&stored);
      for (int i = 0; i < stored.count; ++i) {
        auto it = seen.find(RowOf(records[i]));
        if (it != seen.end() && it->second > 0) {
          --it->second;
          continue;
        }
        ++unseen;
        if (prmUnseenP != nullptr) hvvecadd(prmUnseenP, records[i]);
      }
      hvvecfre(&stored);
      if (unseen > 0) {
        prmConnectionP->Rollback();
        if (autocommit) prmConnectionP->SetAutoCommit(1);
        return QGS_SAVE_CHANGED;
      }
    }
    SQLDelete remove(prmConnectionP);
    remove.AddTable(kMoveTable);
    remove.Execute();
    // One statement, prepared once, for every row; each row's key is drawn
    // from the table's sequence by the insert itself.
    SQLId step, resource;
    SQLDate newDate;
    SQLInsert insert(prmConnectionP);
    insert.AddTable(kMoveTable);
    insert.AssignRaw("UserMOStepMoveID", "UserMOStepMove_S.NEXTVAL");
    insert.AssignBound("MOStepID", &step);
    insert.AssignBound("NewDate", &newDate);
    insert.AssignBound("ResourceID", &resource);
    const QGSMoveRecord* records = hvvecdat<QGSMoveRecord>(prmMovesP);
    for (int i = 0; i < prmMovesP->count; ++i) {
      step = static_cast<HRId>(records[i].blockId);
      newDate.SetMoment(records[i].moment);  // NULL for 0
      resource = static_cast<HRId>(records[i].toLabel);
      insert.Execute();
    }
    result = CommitOrRollBack(prmConnectionP) ? QGS_SAVE_DONE : QGS_SAVE_FAILED;
  } catch (const SQLException& e) {
    Fail(prmConnectionP, e);
    result = QGS_SAVE_FAILED;
  }
  if (autocommit) prmConnectionP->SetAutoCommit(1);
  return result;
}
