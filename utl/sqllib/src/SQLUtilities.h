// Long IN lists and the number format of SQL texts.
#pragma once

#include <string>
#include <vector>

#include "hcorestr.h"

class SQLId;

// Appends the values as IN groups of at most 254 to the clause text. With
// flag 1 each group is " IN (v,...)"; with flag 0 the caller has written
// " IN " and each group is " (v,...)". Groups are joined by " OR ", the
// column name (and " IN " with flag 0). An empty list gives a group that
// matches no row.
void BuildInList(std::string& prmClause, const std::vector<unsigned>& prmValues, int prmFlag,
                 const HCOREString& prmColumn);
void BuildInList(std::string& prmClause, const std::vector<SQLId>& prmIdV, int prmFlag,
                 const HCOREString& prmColumn);

// "%.15g" with a decimal point, whatever the locale; returns the buffer,
// which holds at least 32 bytes.
char* FormatDouble(double prmValue, char* prmBufP);

// ---------------------------------------------------------------------------
// Parameter tables: numbered parameters kept as text (at most 249 bytes) in
// M_UserParam, M_SysParam and M_InterParam, columns paramNumber and
// ParamValue. Every function runs on the connection given, else on the
// default connection (SQLException when there is neither).
//
// Readers: a NULL value reads as 0 or "". A parameter without a row throws
// SQLException ("Can not read parameter number n from parameter table"); a
// value that is no number, read as one, throws SQLException as well. A
// failed query is shown to the user (SQLException::Display).
//
// Writers: 1 when the row was written; 0 when the update failed (the
// failure was shown to the user); SQLException when the parameter has no
// row. They do not commit: the caller commits on the connection. Numbers
// read as long are 32-bit (a larger value throws SQLException on reading).
// A text is cut to 249 bytes (at a character boundary).
// ---------------------------------------------------------------------------

class DatabaseConnection;
class SQLSelect;
class SQLUpdate;

enum SQLParamTable { SQL_USER_PARAM = 0, SQL_SYS_PARAM = 1, SQL_INTER_PARAM = 2 };

int GetSysParamInt(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
int GetInterParamInt(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
int GetUserParamInt(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
int GetSysParamInteger(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
int GetInterParamInteger(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
int GetUserParamInteger(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
long GetSysParamLong(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
long GetInterParamLong(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
long GetUserParamLong(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
double GetSysParamDouble(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
double GetInterParamDouble(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
double GetUserParamDouble(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
std::string GetSysParamString(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
std::string GetInterParamString(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);
std::string GetUserParamString(int prmNumber, DatabaseConnection* prmConnectionP = nullptr);

int SetSysParamInt(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetInterParamInt(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetUserParamInt(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetSysParamInteger(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetInterParamInteger(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetUserParamInteger(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetSysParamLong(int prmNumber, long prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetInterParamLong(int prmNumber, long prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetUserParamLong(int prmNumber, long prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetSysParamDouble(int prmNumber, double prmValue, DatabaseConnection* prmConnectionP = nullptr);
int SetInterParamDouble(int prmNumber, double prmValue,
                        DatabaseConnection* prmConnectionP = nullptr);
int SetUserParamDouble(int prmNumber, double prmValue,
                       DatabaseConnection* prmConnectionP = nullptr);
int SetSysParamString(int prmNumber, const char* prmValueP,
                      DatabaseConnection* prmConnectionP = nullptr);
int SetInterParamString(int prmNumber, const char* prmValueP,
                        DatabaseConnection* prmConnectionP = nullptr);
int SetUserParamString(int prmNumber, const char* prmValueP,
                       DatabaseConnection* prmConnectionP = nullptr);

// While on, each table keeps the texts it read, and a read of a kept
// parameter asks the database nothing. A write drops its parameter's text.
void EnableParamCache();
// Off, and the kept texts are dropped.
void DisableParamCache();

// Adds the table and "paramNumber = n" to the select, executes it and
// fetches the row; 1, or SQLException when there is no row.
int ReadParam(int prmNumber, int prmTableCode, SQLSelect& prmSelect);
// Adds the table and "paramNumber = n" to the update and executes it; 1 when
// written, 0 when the update failed (shown to the user), SQLException when
// the parameter has no row.
int WriteParam(int prmNumber, int prmTableCode, SQLUpdate& prmUpdate);

// ---------------------------------------------------------------------------
// Table utilities, for maintenance around bulk loads. Each runs on the
// connection given, else on the default one. A table name must be an
// identifier (a letter or "_", then letters, digits and "_"): any other
// text throws SQLException and reaches no SQL.
//
// Foreign keys, by driver:
// - SQLite switches foreign-key enforcement for the whole session, and only
//   outside a transaction (commit or roll back first). The constraint names
//   are "<table>_FK<n>".
// - PostgreSQL has no switch per constraint: switching a foreign key off
//   drops it and keeps the server's definition of it in the database (table
//   M_DisabledForeignKey, made when first needed), in the same transaction;
//   switching it on adds it back from that definition, which checks the rows
//   already there, and forgets the definition. Any session can switch on a
//   key that another one switched off. The names are the server's
//   constraint names.
// Lock, truncate and the foreign keys on PostgreSQL take effect inside the
// current transaction (SQLite: lock and truncate): the caller commits.
// ---------------------------------------------------------------------------

// Switches off the table's foreign keys that are on and appends their names
// to prmNamesV (nothing when none was on). A failure is shown to the user.
void DisableForeignKeys(const char* prmTableP, std::vector<std::string>& prmNamesV,
                        DatabaseConnection* prmConnectionP = nullptr);
// Switches the named foreign keys on again (the list DisableForeignKeys
// gave). A failure is shown to the user.
void EnableForeignKeys(const char* prmTableP, const std::vector<std::string>& prmNamesV,
                       DatabaseConnection* prmConnectionP = nullptr);
// Switches every foreign key of the table on (1) or off (0); SQLException on
// failure.
void SetForeignKeys(const char* prmTableP, int prmFlag,
                    DatabaseConnection* prmConnectionP = nullptr);
// Locks the table exclusively without waiting: 1 locked (until the
// transaction ends), 0 not (nothing shown).
int TryLockTable(const char* prmTableP, DatabaseConnection* prmConnectionP = nullptr);
// Deletes every row of the table; SQLException on failure.
void TruncateTable(const char* prmTableP, DatabaseConnection* prmConnectionP = nullptr);
