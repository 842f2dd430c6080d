// The date text of the information tables (qgdtainf.h), the chart window's
// information connection, and the chart's database queries that fill
// information tables: the details of an order, a step or a work team, and
// the schedule metrics.
//
// Every query runs on the connection it is given (the asking chart window's
// own); none uses the database library's default connection. A query given
// no connection reads nothing.
#pragma once

#include <cstdint>
#include <string>

#include "hvlib.h"
#include "qgdtainf.h"

class DatabaseConnection;
class SQLDate;

// ---------------------------------------------------------------------------
// Date text
// ---------------------------------------------------------------------------

// " " for a NULL date, else the date as "%x %X" in the current locale. The
// text lives in one buffer that the next call overwrites.
const char* QGSInfoDateText(const SQLDate& prmDate);

// ---------------------------------------------------------------------------
// Information connection
// ---------------------------------------------------------------------------

// A new connection logged on to the data source (nullptr when any of the
// three is missing, or when the log-on failed). A failed log-on is shown,
// unless prmReasonP is given: it then receives the driver's reason, for the
// caller to say in its own words.
DatabaseConnection* QGSOpenInfoConnection(const char* prmDataSourceP, const char* prmUserP,
                                          const char* prmPasswordP,
                                          std::string* prmReasonP = nullptr);
// Logs off and deletes the connection; nullptr is ignored.
void QGSCloseInfoConnection(DatabaseConnection* prmConnectionP);

// ---------------------------------------------------------------------------
// Detail queries
// ---------------------------------------------------------------------------

// Object kinds (QGSObjectType) the detail queries read.
enum {
  QGS_INFO_MO = 3,
  QGS_INFO_MOSTEP = 4,
  QGS_INFO_HSTTEAM = 5,
  QGS_INFO_SCHTEAM = 6,
  QGS_INFO_LVLTEAM = 7,
};

// The details of the object behind a block, from row 1, with status texts
// in the language (a three-letter code; a status without a text in it shows
// its English text, one without any text shows none). A duration with a
// NULL date at either end shows " ", like the NULL date itself; a leveled
// team shows no type and the time between its dates as its duration; the
// reject quantity of a historical team is M_HstWorkTeam.RejectQty. 1 when written; 0 when the object was not found or its
// code differs from the block's code (the chart is outdated): the table has
// then been emptied. Another kind is a contract failure: 1, table untouched.
int QGSQueryInfo(DatabaseConnection* prmConnectionP, int prmKind, const char* prmLanguageP,
                 int32_t prmId, const char* prmCodeP, QGSInfoStruct* prmTableP);
// The queries of the chain, from row prmRow (1: a blank row 1 first). A
// code of nullptr is not compared. 1 found (and the code matched), else 0.
int QGSQueryMOInfo(DatabaseConnection* prmConnectionP, int prmRow, const char* prmLanguageP,
                   int32_t prmOrderId, const char* prmCodeP, QGSInfoStruct* prmTableP);
int QGSQueryMOStepInfo(DatabaseConnection* prmConnectionP, int prmRow, const char* prmLanguageP,
                       int32_t prmStepId, const char* prmCodeP, QGSInfoStruct* prmTableP);
int QGSQueryWorkTeamInfo(DatabaseConnection* prmConnectionP, int prmRow,
                         const char* prmLanguageP, int32_t prmTeamId, const char* prmCodeP,
                         QGSInfoStruct* prmTableP, int prmKind);
// The rank of the team among its step's teams of the kind, by start date,
// and their count; both 0 when the team is not among them.
void QGSQueryTeamRank(DatabaseConnection* prmConnectionP, int prmKind, int32_t prmStepId,
                      int32_t prmTeamId, int* prmRankP, int* prmCountP);

// ---------------------------------------------------------------------------
// Schedule metrics
// ---------------------------------------------------------------------------

// The setup and production time of every scheduled work team, as four rows
// from row prmRow; nothing when there is no team. Teams with a NULL date or
// a status other than 0 and 1 are left out (the status is reported).
void QGSQueryGlobalScheduleMetrics(DatabaseConnection* prmConnectionP, int prmRow,
                                   QGSInfoStruct* prmTableP);
