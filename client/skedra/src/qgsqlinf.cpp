// The information tables' date text, information connection, detail queries
// and schedule metrics (see qgsqlinf.h).
#include "qgsqlinf.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "DatabaseConnection.h"
#include "SQLBatchEmulator.h"
#include "SQLDate.h"
#include "SQLOracle.h"
#include "SQLStatement.h"
#include "qgdtasvc.h"

// ---------------------------------------------------------------------------
// Date text
// ---------------------------------------------------------------------------

const char* QGSInfoDateText(const SQLDate& prmDate) {
  // Every call writes into this one static buffer, so the returned text must be used or copied
  // before the next call, and the function is not reentrant; dates longer than 63 characters are
  // cut.
  static char buffer[64];
  if (prmDate.IsNull()) {
    // A NULL date gives a single space, the same blank text that DurationText gives for a NULL
    // date.
    std::snprintf(buffer, sizeof buffer, " ");
  } else {
    std::snprintf(buffer, sizeof buffer, "%s", prmDate.Format("%x %X").c_str());
  }
  return buffer;
}

// ---------------------------------------------------------------------------
// Information connection
// ---------------------------------------------------------------------------

DatabaseConnection* QGSOpenInfoConnection(const char* prmDataSourceP, const char* prmUserP,
                                          const char* prmPasswordP, std::string* prmReasonP) {
  // A missing data source, user or password returns null without connecting and leaves prmReasonP
  // unchanged.
  if (prmDataSourceP == nullptr || prmUserP == nullptr || prmPasswordP == nullptr) return nullptr;
  DatabaseConnection* connection = nullptr;
  try {
    // The connection is created before Connect so that the catch block can read its log-on reason
    // and delete it.
    connection = new DatabaseConnection(1);
    connection->Connect(prmUserP, prmPasswordP, prmDataSourceP);
  } catch (const SQLException& e) {
    if (prmReasonP != nullptr) {
      *prmReasonP = connection != nullptr && !connection->GetLogOnReason().empty()
                        ? connection->GetLogOnReason()
                        : e.GetMessage();
    } else {
      // With no reason pointer, the error is shown to the user instead of being returned.
      e.Display();
    }
    // On failure the half-made connection is freed here; on success the caller owns it and gives
    // it back through QGSCloseInfoConnection.
    delete connection;
    return nullptr;
  }
  return connection;
}

// Deleting null does nothing, so closing a connection that failed to open is harmless.
void QGSCloseInfoConnection(DatabaseConnection* prmConnectionP) { delete prmConnectionP; }

// ---------------------------------------------------------------------------
// Detail queries
// ---------------------------------------------------------------------------

namespace {

// The selects below take these defaults by address, so they are static constants that outlive
// every select.
const int kZero = 0;
const double kZeroD = 0.0;

// Text sizes of the columns read (bytes with the terminating zero).
constexpr int kCodeSize = 51;
constexpr int kDescriptionSize = 31;
constexpr int kResourceCodeSize = 128;

// Runs the select and hands each row to onRow until it answers false. A
// database failure is shown once and ends the rows.
template <class F>
void ForEachRow(SQLSelect& prmSelect, F onRow) {
  // Errors from Execute and from any Fetch both end here; rows already handed to onRow keep their
  // effects.
  try {
    prmSelect.Execute();
    while (prmSelect.Fetch()) {
      if (!onRow()) break;
    }
  } catch (const SQLException& e) {
    e.Display();
  }
}

// 1 when the select gave a first row.
int FirstRow(SQLSelect& prmSelect) {
  int found = 0;
  // Both an empty result and a database error give 0, so callers cannot tell the two apart.
  ForEachRow(prmSelect, [&] {
    found = 1;
    return false;
  });
  return found;
}

// Widens the caller's 32-bit id to HRId before wrapping it as an SQLId for the Where clauses.
SQLId IdOf(int32_t prmId) { return SQLId(static_cast<HRId>(prmId)); }

// The format attribute lets the compiler check each call's arguments against its printf format.
std::string Format(const char* prmFormatP, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* prmFormatP, ...) {
  // Results longer than 255 characters are silently cut at the buffer size.
  char buffer[256];
  va_list args;
  va_start(args, prmFormatP);
  std::vsnprintf(buffer, sizeof buffer, prmFormatP, args);
  va_end(args);
  return buffer;
}

// A duration in seconds as the tables show it: "%7g %s" of the display value
// and unit. A sum too long for 32 bits is shown in weeks.
std::string DurationText(int64_t prmSeconds) {
  double value = 0.0;
  int unit = HV_UNIT_SECOND;
  // hvdurunt takes an HVDuration, so only sums that fit in 32 bits (up to about 68 years) go
  // through it and pick their own unit.
  if (prmSeconds >= INT32_MIN && prmSeconds <= INT32_MAX) {
    hvdurunt(static_cast<HVDuration>(prmSeconds), &value, &unit);
  } else {
    unit = HV_UNIT_WEEK;
    // 604800 is 7 × 86400 seconds; for example, 3,024,000,000 seconds gives the value 5000 in
    // weeks.
    value = static_cast<double>(prmSeconds) / 604800.0;
  }
  // A unit with no name still prints, with an empty unit text.
  const char* name = hvuntstr(unit, 0);
  return Format("%7g %s", value, name != nullptr ? name : "");
}

// End minus start; " " when either date is NULL.
std::string DurationText(const SQLDate& prmStart, const SQLDate& prmEnd) {
  if (prmStart.IsNull() || prmEnd.IsNull()) return " ";
  // The difference of the two dates is taken as whole seconds and then formatted by the overload
  // above.
  return DurationText(static_cast<int64_t>(prmEnd - prmStart));
}

std::string ShareText(double prmPart, double prmTotal) {
  // A zero total shows 0 % instead of dividing by zero; for example, 30 of 120 gives " 25 %".
  return Format("%3.0f %%", prmTotal != 0.0 ? prmPart / prmTotal * 100.0 : 0.0);
}

void AddText(int prmStyle, int prmColumn, int prmRow, const std::string& prmText,
             QGSInfoStruct* prmTableP) {
  QGSAddInfo(prmStyle, prmColumn, prmRow, prmText.c_str(), prmTableP);
}

void AddMessage(int prmStyle, int prmColumn, int prmRow, long prmMessage,
                QGSInfoStruct* prmTableP) {
  QGSAddInfo(prmStyle, prmColumn, prmRow, QGSGetString(prmMessage), prmTableP);
}

void AddDate(int prmStyle, int prmColumn, int prmRow, const SQLDate& prmDate,
             QGSInfoStruct* prmTableP) {
  QGSAddInfo(prmStyle, prmColumn, prmRow, QGSInfoDateText(prmDate), prmTableP);
}

// The first row of a query: 1 gives a blank row 1 and the title in row 2.
int TitleRow(int prmRow, QGSInfoStruct* prmTableP) {
  // Only a query that starts the table at row 1 gets the blank leading row; nested queries start
  // further down and use their row as given.
  if (prmRow != 1) return prmRow;
  // The blank entry fills column 1 of row 1, and the title then goes in row 2.
  QGSAddInfo(6, 1, 1, "", prmTableP);
  return 2;
}

// The headings of the From, To and Duration columns on a row.
void AddDateHeadings(int prmRow, QGSInfoStruct* prmTableP) {
  AddMessage(10, 6, prmRow, 550236, prmTableP);
  AddMessage(10, 7, prmRow, 550309, prmTableP);
  AddMessage(11, 8, prmRow, 550211, prmTableP);
}

// The status text of a status number in the language, else in English,
// else empty. The language reaches the statement as a bound value.
std::string StatusText(DatabaseConnection* prmConnectionP, const char* prmTableP,
                       const SQLNInt& prmStatus, const char* prmLanguageP) {
  if (prmStatus.IsNull()) return "";
  // A null language is tried as an empty string first; English ("ENU") is the fallback.
  const char* languages[2] = {prmLanguageP != nullptr ? prmLanguageP : "", "ENU"};
  for (const char* language : languages) {
    char bound[8];
    // The bound buffer holds at most 7 characters of the language code.
    std::snprintf(bound, sizeof bound, "%s", language);
    char description[kDescriptionSize] = "";
    SQLSelect select(prmConnectionP);
    std::string column = std::string(prmTableP) + ".StatusDescription";
    select.BindString(column.c_str(), description, sizeof description);
    select.AddTable(prmTableP);
    // The status number is written into the SQL text, while the language goes in as a bound
    // variable through GenerateVarName.
    select.Where() << prmTableP << ".StatusNumber = " << prmStatus.GetValue() << " AND "
                   << prmTableP << ".StatusLanguage = "
                   << select.GenerateVarName(bound, SQL_STRING_T, sizeof bound);
    // The description is copied into the returned string before the select and its buffer go out
    // of scope.
    if (FirstRow(select)) return description;
    // When the requested language was already "ENU", the same query is not run a second time.
    if (std::strcmp(language, "ENU") == 0) break;
  }
  return "";
}

// Code and description of a process or an item; 0 when there is none.
int CodeAndDescription(DatabaseConnection* prmConnectionP, const char* prmTableP,
                       const char* prmIdColumnP, const SQLId& prmId, char* prmCodeP,
                       char* prmDescriptionP) {
  SQLSelect select(prmConnectionP);
  std::string table = prmTableP;
  // The code and description buffers must hold kCodeSize and kDescriptionSize bytes, because those
  // sizes are given here as the bind lengths.
  select.BindString((table + ".Code").c_str(), prmCodeP, kCodeSize);
  select.BindString((table + ".Description").c_str(), prmDescriptionP, kDescriptionSize);
  select.AddTable(prmTableP);
  select.Where() << table << "." << prmIdColumnP << " = " << prmId;
  return FirstRow(select);
}

// The row of a process or an item: its label, code and description; a
// missing one is reported. The buffers are the caller's.
void AddCodeRow(DatabaseConnection* prmConnectionP, const char* prmTableNameP,
                const char* prmIdColumnP, const SQLId& prmId, long prmLabel, int prmRow,
                char* prmCodeP, char* prmDescriptionP, QGSInfoStruct* prmTableP) {
  // The caller's buffers are reused between rows, so each row's text is passed to AddText while it
  // is still current.
  if (CodeAndDescription(prmConnectionP, prmTableNameP, prmIdColumnP, prmId, prmCodeP,
                         prmDescriptionP)) {
    AddMessage(6, 1, prmRow, prmLabel, prmTableP);
    AddText(0, 2, prmRow, prmCodeP, prmTableP);
    AddText(0, 3, prmRow, prmDescriptionP, prmTableP);
  } else {
    // A missing process or item adds nothing to its row, not even the label.
    HV_DEFAULT_ASSERT();
  }
}

// Describes where one kind of work team lives: its table, its id column, and the table joining it
// to its resources.
struct TeamTable {
  const char* table;
  const char* idColumn;  // table.idColumn
  const char* rscTable;  // resources of the team (none for leveled teams)
};

const TeamTable* TeamTableOf(int prmKind) {
  // The entries are indexed by their kind's offset from QGS_INFO_HSTTEAM, so they follow the order
  // historic, scheduled, leveled.
  static const TeamTable kTables[3] = {
      {"M_HstWorkTeam", "HstWorkTeamID", "M_HstRsc"},
      {"M_SchWorkTeam", "SchWorkTeamID", "M_SchRsc"},
      {"M_LvlWorkTeam", "LvlWorkTeamID", nullptr},
  };
  // Kinds outside the three team kinds give null, and every caller checks for it before indexing.
  if (prmKind < QGS_INFO_HSTTEAM || prmKind > QGS_INFO_LVLTEAM) return nullptr;
  return &kTables[prmKind - QGS_INFO_HSTTEAM];
}

// The select of the resources of a team: M_Resource.Code (and RscType when
// asked) joined through the team's resources.
void ResourceSelect(SQLSelect& prmSelect, const TeamTable& prmTable, const SQLId& prmTeam) {
  std::string t = prmTable.table;
  std::string id = t + "." + prmTable.idColumn;
  // Historic and scheduled teams reach M_Resource through their resource table: team id → rscTable
  // row → ResourceID.
  if (prmTable.rscTable != nullptr) {
    std::string r = prmTable.rscTable;
    prmSelect.AddTable(prmTable.table);
    prmSelect.AddTable(prmTable.rscTable);
    prmSelect.AddTable("M_Resource");
    prmSelect.Where() << id << " = " << prmTeam << " AND " << id << " = " << r << "."
                      << prmTable.idColumn << " AND " << r
                      << ".ResourceID = M_Resource.ResourceID";
  } else {
    // A leveled team carries a ResourceID itself, so it joins M_Resource directly.
    prmSelect.AddTable(prmTable.table);
    prmSelect.AddTable("M_Resource");
    prmSelect.Where() << id << " = " << prmTeam << " AND " << t
                      << ".ResourceID = M_Resource.ResourceID";
  }
}

}  // namespace

int QGSQueryMOInfo(DatabaseConnection* prmConnectionP, int prmRow, const char* prmLanguageP,
                   int32_t prmOrderId, const char* prmCodeP, QGSInfoStruct* prmTableP) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  // The explicit check keeps a null connection from reaching the select even when the precondition
  // does not stop the call.
  if (prmConnectionP == nullptr) return 0;
  char code[kCodeSize] = "";
  SQLId itemId, processId;
  SQLDate schStart, schEnd, plannedStart, plannedEnd, statusDate;
  SQLNInt status;
  double totalQty = 0, toProcessQty = 0, processedQty = 0;
  int found = 0;
  {
    // The braces end this select before the status and code queries below use the connection.
    SQLSelect select(prmConnectionP);
    select.BindString("M_MO.Code", code, sizeof code);
    select.BindId("M_MO.ItemID", &itemId);
    select.BindId("M_MO.ProcessID", &processId);
    select.BindDate("M_MO.SchStartDate", &schStart);
    select.BindDate("M_MO.SchEndDate", &schEnd);
    select.BindDate("M_MO.PlannedStartDate", &plannedStart);
    select.BindDate("M_MO.PlannedEndDate", &plannedEnd);
    select.BindNInt("M_MO.MOStatus", &status);
    select.BindDate("M_MO.StatusDate", &statusDate);
    select.BindDouble("M_MO.TotalQty", &totalQty, &kZeroD);
    select.BindDouble("M_MO.ToProcessQty", &toProcessQty, &kZeroD);
    select.BindDouble("M_MO.ProcessedQty", &processedQty, &kZeroD);
    select.AddTable("M_MO");
    select.Where() << "M_MO.MOID = " << IdOf(prmOrderId);
    found = FirstRow(select);
  }
  // An order that is not found adds nothing to the table and gives 0.
  if (!found) return 0;
  int result = 1;
  // A code that differs from the order's own still fills the table, but it gives 0 so that
  // QGSQueryInfo frees it.
  if (prmCodeP != nullptr && std::strcmp(prmCodeP, code) != 0) result = 0;
  std::string statusText = StatusText(prmConnectionP, "M_MOStatus", status, prmLanguageP);

  // Row r0 holds the title; the order's data takes rows r0+1 to r0+6.
  int r0 = TitleRow(prmRow, prmTableP);
  AddMessage(13, 1, r0, 550270, prmTableP);

  AddMessage(6, 1, r0 + 1, 550174, prmTableP);
  AddText(0, 2, r0 + 1, code, prmTableP);
  AddMessage(6, 5, r0 + 1, 550305, prmTableP);
  AddText(0, 6, r0 + 1, statusText, prmTableP);
  AddDate(0, 7, r0 + 1, statusDate, prmTableP);

  // These buffers are shared by the process row and the item row in turn.
  char text[kCodeSize] = "", description[kDescriptionSize] = "";
  AddCodeRow(prmConnectionP, "M_Process", "ProcessID", processId, 550283, r0 + 2, text,
             description, prmTableP);
  AddDateHeadings(r0 + 2, prmTableP);

  AddCodeRow(prmConnectionP, "M_Item", "ItemID", itemId, 550252, r0 + 3, text, description,
             prmTableP);
  AddMessage(6, 5, r0 + 3, 550300, prmTableP);
  AddDate(0, 6, r0 + 3, schStart, prmTableP);
  AddDate(0, 7, r0 + 3, schEnd, prmTableP);
  AddText(2, 8, r0 + 3, DurationText(schStart, schEnd), prmTableP);

  AddMessage(6, 1, r0 + 4, 550293, prmTableP);
  AddText(0, 2, r0 + 4, Format("%.0f", totalQty), prmTableP);
  AddMessage(6, 5, r0 + 4, 550282, prmTableP);
  AddDate(0, 6, r0 + 4, plannedStart, prmTableP);
  AddDate(0, 7, r0 + 4, plannedEnd, prmTableP);
  AddText(2, 8, r0 + 4, DurationText(plannedStart, plannedEnd), prmTableP);

  AddMessage(6, 1, r0 + 5, 550312, prmTableP);
  AddText(0, 2, r0 + 5, Format("%.0f", toProcessQty), prmTableP);
  // Each quantity is also shown as a share of the total quantity, with 0 % when the total is zero.
  AddText(2, 3, r0 + 5, ShareText(toProcessQty, totalQty), prmTableP);

  AddMessage(6, 1, r0 + 6, 550284, prmTableP);
  AddText(0, 2, r0 + 6, Format("%.0f", processedQty), prmTableP);
  AddText(2, 3, r0 + 6, ShareText(processedQty, totalQty), prmTableP);
  return result;
}

int QGSQueryMOStepInfo(DatabaseConnection* prmConnectionP, int prmRow, const char* prmLanguageP,
                       int32_t prmStepId, const char* prmCodeP, QGSInfoStruct* prmTableP) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return 0;
  SQLId orderId, operationId;
  SQLDate schStart, schEnd, plannedStart, plannedEnd, leveledStart, leveledEnd, prevStart,
      prevEnd, statusDate;
  SQLNInt status;
  int stepNumber = 0;
  double totalQty = 0, toProcessQty = 0, forecastedReject = 0, processedQty = 0,
         rejectedQty = 0;
  int found = 0;
  {
    SQLSelect select(prmConnectionP);
    select.BindId("M_MOStep.MOID", &orderId);
    select.BindId("M_MOStep.OperationID", &operationId);
    select.BindDate("M_MOStep.SchStartDate", &schStart);
    select.BindDate("M_MOStep.SchEndDate", &schEnd);
    select.BindDate("M_MOStep.PlannedStartDate", &plannedStart);
    select.BindDate("M_MOStep.PlannedEndDate", &plannedEnd);
    select.BindDate("M_MOStep.LeveledStartDate", &leveledStart);
    select.BindDate("M_MOStep.LeveledEndDate", &leveledEnd);
    select.BindDate("M_MOStep.PrevSchStartDate", &prevStart);
    select.BindDate("M_MOStep.PrevSchEndDate", &prevEnd);
    select.BindInt("M_MOStep.StepNumber", &stepNumber, &kZero);
    select.BindDate("M_MOStep.StatusDate", &statusDate);
    select.BindDouble("M_MOStep.TotalQty", &totalQty, &kZeroD);
    select.BindDouble("M_MOStep.ToProcessQty", &toProcessQty, &kZeroD);
    select.BindDouble("M_MOStep.ForecastedReject", &forecastedReject, &kZeroD);
    select.BindDouble("M_MOStep.ProcessedQty", &processedQty, &kZeroD);
    select.BindDouble("M_MOStep.RejectedQty", &rejectedQty, &kZeroD);
    select.BindNInt("M_MOStep.MOStepStatus", &status);
    select.AddTable("M_MOStep");
    select.Where() << "M_MOStep.MOStepID = " << IdOf(prmStepId);
    found = FirstRow(select);
  }
  // A step that is not found adds nothing and gives 0, like the order query.
  if (!found) return 0;
  int result = 1;
  // The status text is read before any row is added, while the step's bound values are still
  // current.
  std::string statusText = StatusText(prmConnectionP, "M_MOStepStatus", status, prmLanguageP);

  int r0 = TitleRow(prmRow, prmTableP);
  AddMessage(13, 1, r0, 550272, prmTableP);

  char orderCode[kCodeSize] = "";
  int orderFound = 0;
  {
    SQLSelect select(prmConnectionP);
    select.BindString("M_MO.Code", orderCode, sizeof orderCode);
    select.AddTable("M_MO");
    select.Where() << "M_MO.MOID = " << orderId;
    orderFound = FirstRow(select);
  }
  if (orderFound) {
    hvstrcl0(orderCode, 0);
    // The step's code joins the order code and the step number; for example, order "MO12" with
    // step 3 gives "MO12:3".
    std::string stepCode = Format("%s:%d", orderCode, stepNumber);
    // The code check happens only when the order is found.
    if (prmCodeP != nullptr && stepCode != prmCodeP) result = 0;
    AddMessage(6, 1, r0 + 1, 550174, prmTableP);
    AddText(0, 2, r0 + 1, stepCode, prmTableP);
  } else {
    HV_DEFAULT_ASSERT();
  }
  AddMessage(6, 5, r0 + 1, 550305, prmTableP);
  AddText(0, 6, r0 + 1, statusText, prmTableP);
  AddDate(0, 7, r0 + 1, statusDate, prmTableP);

  char operationCode[kCodeSize] = "";
  {
    SQLSelect select(prmConnectionP);
    select.BindString("M_Operation.Code", operationCode, sizeof operationCode);
    select.AddTable("M_Operation");
    select.Where() << "M_Operation.OperationID = " << operationId;
    if (FirstRow(select)) {
      AddMessage(6, 1, r0 + 2, 550279, prmTableP);
      AddText(0, 2, r0 + 2, operationCode, prmTableP);
    } else {
      HV_DEFAULT_ASSERT();
    }
  }
  AddDateHeadings(r0 + 2, prmTableP);

  AddMessage(6, 1, r0 + 3, 550293, prmTableP);
  AddText(0, 2, r0 + 3, Format("%.0f", totalQty), prmTableP);
  struct Dated {
    int row;
    long label;
    int dateStyle;
    const SQLDate* start;
    const SQLDate* end;
  };
  // Dates take columns 5 to 8 on rows r0+3 to r0+6, and quantities take columns 1 to 3 on rows
  // r0+3 to r0+7, so the two sets share rows without overlapping.
  const Dated dated[4] = {{3, 550300, 2, &schStart, &schEnd},
                          {4, 550282, 2, &plannedStart, &plannedEnd},
                          {5, 550254, 2, &leveledStart, &leveledEnd},
                          {6, 550171, 0, &prevStart, &prevEnd}};
  for (const Dated& d : dated) {
    AddMessage(6, 5, r0 + d.row, d.label, prmTableP);
    AddDate(d.dateStyle, 6, r0 + d.row, *d.start, prmTableP);
    AddDate(d.dateStyle, 7, r0 + d.row, *d.end, prmTableP);
    AddText(2, 8, r0 + d.row, DurationText(*d.start, *d.end), prmTableP);
  }
  struct Quantity {
    int row;
    long label;
    double value;
  };
  // The total quantity, written on row r0+3 above, is the base of every share in this list.
  const Quantity quantities[4] = {{4, 550312, toProcessQty},
                                  {5, 550313, forecastedReject},
                                  {6, 550284, processedQty},
                                  {7, 550297, rejectedQty}};
  for (const Quantity& q : quantities) {
    AddMessage(6, 1, r0 + q.row, q.label, prmTableP);
    AddText(0, 2, r0 + q.row, Format("%.0f", q.value), prmTableP);
    AddText(2, 3, r0 + q.row, ShareText(q.value, totalQty), prmTableP);
  }

  if (orderFound) {
    // The order's table follows the step's table at row r0+8; it gets a null code, so the order's
    // code never changes this function's result.
    QGSQueryMOInfo(prmConnectionP, r0 + 8, prmLanguageP, static_cast<int32_t>(orderId.GetValue()),
                   nullptr, prmTableP);
  }
  return result;
}

// Ranks a team among all teams of the same kind on the same step by StartDate, starting at 1; for
// example, the second of three gives rank 2 and count 3. The outputs are cleared first, so every
// early return leaves 0 and 0, and both pointers must be valid.
void QGSQueryTeamRank(DatabaseConnection* prmConnectionP, int prmKind, int32_t prmStepId,
                      int32_t prmTeamId, int* prmRankP, int* prmCountP) {
  *prmRankP = 0;
  *prmCountP = 0;
  const TeamTable* table = TeamTableOf(prmKind);
  if (table == nullptr) {
    HV_DEFAULT_ASSERT();
    return;
  }
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return;
  SQLId teamId;
  std::string t = table->table;
  SQLSelect select(prmConnectionP);
  select.BindId((t + "." + table->idColumn).c_str(), &teamId);
  select.AddTable(table->table);
  select.Where() << t << ".MOStepID = " << IdOf(prmStepId);
  // The ordering is appended as raw tail text after the Where clause.
  select.AppendTail((" ORDER BY " + t + ".StartDate").c_str());
  int number = 0;
  ForEachRow(select, [&] {
    ++number;
    // A team that is not among the step's teams leaves the rank at 0, while count still gives the
    // number of teams.
    if (teamId == static_cast<HRId>(prmTeamId)) *prmRankP = number;
    return true;
  });
  *prmCountP = number;
}

int QGSQueryWorkTeamInfo(DatabaseConnection* prmConnectionP, int prmRow,
                         const char* prmLanguageP, int32_t prmTeamId, const char* prmCodeP,
                         QGSInfoStruct* prmTableP, int prmKind) {
  // The team kind is checked before anything else, so a bad kind never reaches kKindNames below.
  const TeamTable* table = TeamTableOf(prmKind);
  if (table == nullptr) {
    HV_DEFAULT_ASSERT();
    return 0;
  }
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return 0;
  std::string t = table->table;
  SQLId team = IdOf(prmTeamId);
  SQLId stepId;
  SQLDate start, end;
  int duration = 0, status = 0;
  double qty = 0, rejectQty = 0;
  int found = 0;
  {
    SQLSelect select(prmConnectionP);
    select.BindId((t + ".MOStepID").c_str(), &stepId);
    select.BindDate((t + ".StartDate").c_str(), &start);
    select.BindDate((t + ".EndDate").c_str(), &end);
    // Leveled teams read no Duration, Qty or TeamStatus, so these stay 0 for them.
    if (prmKind != QGS_INFO_LVLTEAM) {
      select.BindInt((t + ".Duration").c_str(), &duration, &kZero);
      select.BindDouble((t + ".Qty").c_str(), &qty, &kZeroD);
      select.BindInt((t + ".TeamStatus").c_str(), &status, &kZero);
    }
    // Only historic teams read RejectQty; other kinds show 0.
    if (prmKind == QGS_INFO_HSTTEAM) {
      select.BindDouble("M_HstWorkTeam.RejectQty", &rejectQty, &kZeroD);
    }
    select.AddTable(table->table);
    select.Where() << t << "." << table->idColumn << " = " << team;
    found = FirstRow(select);
  }
  if (!found) return 0;

  int rank = 0, count = 0;
  QGSQueryTeamRank(prmConnectionP, prmKind, static_cast<int32_t>(stepId.GetValue()), prmTeamId,
                   &rank, &count);

  int r0 = TitleRow(prmRow, prmTableP);
  AddMessage(13, 1, r0, 550327, prmTableP);

  AddMessage(6, 1, r0 + 1, 550326, prmTableP);
  // For example, rank 2 of 5 gives "2   / 5  ", each number left-aligned in three places.
  AddText(0, 2, r0 + 1, Format("%-3d / ", rank) + Format("%-3d", count), prmTableP);
  AddMessage(6, 5, r0 + 1, 550305, prmTableP);
  static const long kKindNames[3] = {550250, 550300, 550254};
  // Indexing by the same offset as TeamTableOf is in range, because table is non-null here.
  AddMessage(0, 6, r0 + 1, kKindNames[prmKind - QGS_INFO_HSTTEAM], prmTableP);

  AddMessage(6, 1, r0 + 2, 550314, prmTableP);
  if (prmKind != QGS_INFO_LVLTEAM) {
    // Status 0 and 1 each give a message, other values assert and leave the cell empty, and
    // leveled teams show only the label.
    if (status == 0) {
      AddMessage(0, 2, r0 + 2, 550303, prmTableP);
    } else if (status == 1) {
      AddMessage(0, 2, r0 + 2, 550285, prmTableP);
    } else {
      HV_DEFAULT_ASSERT();
    }
  }
  AddDateHeadings(r0 + 2, prmTableP);

  AddMessage(6, 1, r0 + 3, 550293, prmTableP);
  AddText(0, 2, r0 + 3, Format("%-10.0f", qty), prmTableP);
  AddMessage(6, 5, r0 + 3, 550300, prmTableP);
  AddDate(2, 6, r0 + 3, start, prmTableP);
  AddDate(2, 7, r0 + 3, end, prmTableP);
  // A leveled team carries no duration of its own: its dates give it.
  AddText(2, 8, r0 + 3,
          prmKind == QGS_INFO_LVLTEAM ? DurationText(start, end) : DurationText(duration),
          prmTableP);

  AddMessage(6, 1, r0 + 4, 550296, prmTableP);
  AddText(0, 2, r0 + 4, Format("%-10.0f", rejectQty), prmTableP);
  // These headings on row r0+4 head the resource and setup lists that start at row r0+5 in columns
  // 6, 7 and 8.
  AddMessage(10, 6, r0 + 4, 550215, prmTableP);
  AddMessage(10, 7, r0 + 4, 550311, prmTableP);
  AddMessage(11, 8, r0 + 4, 550304, prmTableP);

  AddMessage(6, 1, r0 + 5, 550268, prmTableP);
  {
    char machine[kResourceCodeSize] = "";
    SQLSelect select(prmConnectionP);
    select.BindString("M_Resource.Code", machine, sizeof machine);
    ResourceSelect(select, *table, team);
    // This condition is appended after ResourceSelect's join, so ResourceSelect must run first;
    // only the first type-0 resource is shown in column 2.
    select.Where() << " AND M_Resource.RscType = 0";
    if (FirstRow(select)) {
      AddText(0, 2, r0 + 5, machine, prmTableP);
    } else {
      HV_DEFAULT_ASSERT();
    }
  }
  // Each entry is the next free row of one list column, and they all start on the machine's row.
  int nextRow[3] = {r0 + 5, r0 + 5, r0 + 5};  // columns 6, 7, 8
  {
    char resource[kResourceCodeSize] = "";
    int type = 0;
    SQLSelect select(prmConnectionP);
    select.BindString("M_Resource.Code", resource, sizeof resource);
    select.BindInt("M_Resource.RscType", &type, &kZero);
    ResourceSelect(select, *table, team);
    ForEachRow(select, [&] {
      if (type == 1 || type == 2) {
        // Type 1 goes to column 6 and type 2 to column 7, each moving down its own column; type-0
        // resources were already shown above and are skipped.
        AddText(0, 5 + type, nextRow[type - 1]++, resource, prmTableP);
      } else if (type != 0) {
        HV_DEFAULT_ASSERT();
      }
      return true;
    });
  }
  // Only scheduled teams list setups: the join goes from team to step, then through its operation
  // block to each setup code, all placed in column 8.
  if (prmKind == QGS_INFO_SCHTEAM) {
    char setup[kResourceCodeSize] = "";
    SQLSelect select(prmConnectionP);
    select.BindString("M_Setup.Code", setup, sizeof setup);
    select.AddTable("M_SchWorkTeam");
    select.AddTable("M_MOStep");
    select.AddTable("M_OperationBlock");
    select.AddTable("M_OprBlkSetup");
    select.AddTable("M_Setup");
    select.Where() << "M_SchWorkTeam.SchWorkTeamID = " << team
                   << " AND M_SchWorkTeam.MOStepID = M_MOStep.MOStepID"
                   << " AND M_MOStep.OperationBlockID = M_OperationBlock.OperationBlockID"
                   << " AND M_OperationBlock.OperationBlockID = M_OprBlkSetup.OperationBlockID"
                   << " AND M_OprBlkSetup.SetupID = M_Setup.SetupID";
    ForEachRow(select, [&] {
      AddText(0, 8, nextRow[2]++, setup, prmTableP);
      return true;
    });
  }
  // The step's table starts below the longest column; for example, with r0 = 2 and three type-1
  // resources, nextRow[0] is 10, so last is 9 and the step starts at row 10.
  int last = std::max({r0 + 5, nextRow[0] - 1, nextRow[1] - 1, nextRow[2] - 1});
  // The step's query, which chains on to its order's query, adds the step and order tables below;
  // this function gives 1 once the team row is found.
  QGSQueryMOStepInfo(prmConnectionP, last + 1, prmLanguageP,
                     static_cast<int32_t>(stepId.GetValue()), prmCodeP, prmTableP);
  return 1;
}

int QGSQueryInfo(DatabaseConnection* prmConnectionP, int prmKind, const char* prmLanguageP,
                 int32_t prmId, const char* prmCodeP, QGSInfoStruct* prmTableP) {
  int result = 0;
  // Every kind starts at row 1, so the table gets its blank first row and a title in row 2.
  switch (prmKind) {
    case QGS_INFO_MO:
      result = QGSQueryMOInfo(prmConnectionP, 1, prmLanguageP, prmId, prmCodeP, prmTableP);
      break;
    case QGS_INFO_MOSTEP:
      result = QGSQueryMOStepInfo(prmConnectionP, 1, prmLanguageP, prmId, prmCodeP, prmTableP);
      break;
    case QGS_INFO_HSTTEAM:
    case QGS_INFO_SCHTEAM:
    case QGS_INFO_LVLTEAM:
      result = QGSQueryWorkTeamInfo(prmConnectionP, 1, prmLanguageP, prmId, prmCodeP, prmTableP,
                                    prmKind);
      break;
    default:
      HV_DEFAULT_ASSERT();
      return 1;
  }
  // A missing row or a code mismatch frees the table, so the caller never sees a partial result
  // that gives 0.
  if (result == 0) QGSFreeInfoTable(prmTableP);
  return result;
}

// ---------------------------------------------------------------------------
// Schedule metrics
// ---------------------------------------------------------------------------

void QGSQueryGlobalScheduleMetrics(DatabaseConnection* prmConnectionP, int prmRow,
                                   QGSInfoStruct* prmTableP) {
  HV_PRECONDITION(prmConnectionP != nullptr);
  if (prmConnectionP == nullptr) return;
  int status = 0;
  SQLDate start, end;
  int64_t setup = 0, production = 0;
  int rows = 0;
  {
    // Reads every scheduled team with no Where clause; each row's status and dates are summed in
    // the loop below.
    SQLBatchSelect select(prmConnectionP);
    select.BindInt("M_SchWorkTeam.TeamStatus", &status, &kZero);
    select.BindDate("M_SchWorkTeam.StartDate", &start);
    select.BindDate("M_SchWorkTeam.EndDate", &end);
    select.AddTable("M_SchWorkTeam");
    // Each row is counted even when it adds no duration, so a table of undated teams still
    // produces the section.
    ForEachRow(select, [&] {
      ++rows;
      // A team without both dates has no duration to count.
      if (start.IsNull() || end.IsNull()) return true;
      // Sums are kept in 64 bits so that many teams together cannot overflow; DurationText
      // switches to weeks past 32 bits.
      int64_t seconds = static_cast<int64_t>(end - start);
      if (status == 0) {
        setup += seconds;
      } else if (status == 1) {
        production += seconds;
      } else {
        // Statuses other than 0 (setup) and 1 (production) are left out of both sums.
        HV_DEFAULT_ASSERT();
      }
      return true;
    });
  }
  // With no scheduled teams at all, nothing is added to the table.
  if (rows == 0) return;
  int64_t total = setup + production;
  // For example, setup 3600 s and production 10800 s give a total of 14400 s, shown as 25.00 % and
  // 75.00 %; a zero total shows 0.00 %.
  auto share = [total](int64_t part) {
    return Format("%3.2f %%", total != 0 ? static_cast<double>(part) / static_cast<double>(total) *
                                               100.0
                                         : 0.0);
  };
  // Row r holds the title, r+1 the total, r+2 the headings, and r+3 each duration followed by its
  // share in the next column.
  int r = prmRow;
  QGSAddInfo(13, 1, r, "Global Schedule Metrics", prmTableP);
  QGSAddInfo(6, 1, r + 1, "Total Duration Of Schedule", prmTableP);
  AddText(2, 2, r + 1, DurationText(total), prmTableP);
  QGSAddInfo(11, 2, r + 2, "Setup", prmTableP);
  QGSAddInfo(11, 4, r + 2, "Production", prmTableP);
  QGSAddInfo(6, 1, r + 3, "Ratio (Setup / Production)", prmTableP);
  AddText(2, 2, r + 3, DurationText(setup), prmTableP);
  AddText(2, 3, r + 3, share(setup), prmTableP);
  AddText(2, 4, r + 3, DurationText(production), prmTableP);
  AddText(2, 5, r + 3, share(production), prmTableP);
}
