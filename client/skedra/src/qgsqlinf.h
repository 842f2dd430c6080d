// The information table (styled text cells by row and column, drawn by the
// information panel), the chart window's information connection, and the
// chart's database queries that fill information tables: the details of an
// order, a step or a work team, and the schedule metrics.
//
// Every query runs on the connection it is given (the asking chart window's
// own); none uses the database library's default connection. A query given
// no connection reads nothing.
#pragma once

#include <cstdint>

#include "hvlib.h"

class DatabaseConnection;
class SQLDate;

// ---------------------------------------------------------------------------
// Information table
// ---------------------------------------------------------------------------

// Style code = 3 x group + alignment (0 left, 1 centred, 2 right). Groups: 0
// values, 2 row labels, 3 column headings, 4 titles (spanning the row), 5
// load warnings. The codes in use: 0, 2, 6, 10, 11, 13 and 15.
struct QGSInfoCell {
  int32_t style;
  int32_t column;  // 0 to 9; the writers use 1 to 8
  char* text;      // owned (hvmemfre), may be nullptr
};

struct QGSInfoRow {
  int32_t key;     // row number, from 1
  HVVector cells;  // QGSInfoCell by ascending column, no column twice
};

// An HVVector of QGSInfoRow by ascending key, no key twice; initialised
// with hvvecini(table, 10).
using QGSInfoStruct = HVVector;

// Stores a copy of the text (nullptr stays absent) at the row and column,
// replacing a cell already there.
void QGSAddInfo(int prmStyle, int prmColumn, int prmKey, const char* prmTextP,
                QGSInfoStruct* prmTableP);
// 1 when the row (cell) is there, its position in *prmPosP; 0 otherwise,
// with the position where it would be inserted.
int QGSFindInfoRow(const QGSInfoStruct* prmTableP, int prmKey, int* prmPosP);
int QGSFindInfoColumn(const HVVector* prmCellsP, int prmColumn, int* prmPosP);
// Frees every text, cell vector and row; the table is empty and reusable.
void QGSFreeInfoTable(QGSInfoStruct* prmTableP);
// " " for a NULL date, else the date as "%x %X" in the current locale. The
// text lives in one buffer that the next call overwrites.
const char* QGSInfoDateText(const SQLDate& prmDate);

// ---------------------------------------------------------------------------
// Information connection
// ---------------------------------------------------------------------------

// A new connection logged on to the data source (nullptr when any of the
// three is missing, or when the log-on failed: the failure has then been
// shown).
DatabaseConnection* QGSOpenInfoConnection(const char* prmDataSourceP, const char* prmUserP,
                                          const char* prmPasswordP);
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
