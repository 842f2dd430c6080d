/*
 * Helpers on top of the statement classes: IN lists split into groups, locale-independent number
 * text, reading and writing numbered parameters in three parameter tables with an optional cache,
 * and switching a table's foreign keys off and on again on SQLite or PostgreSQL, plus table
 * locking and truncation. Parameter reads go through ReadTyped, which serves from the cache or
 * runs ReadParam with a select bound to the value column. Writes go through WriteParam, which
 * drops the cached entry first. The foreign-key path is chosen per connection by its driver name,
 * and DisableForeignKeys fills a list of names that EnableForeignKeys expects back.
 */
#include "SQLUtilities.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "DatabaseConnection.h"
#include "SQLOracle.h"
#include "SQLStatement.h"
#include "hvlib.h"

namespace {
// Largest number of values in one parenthesised group; longer lists continue in further groups
// joined by OR.
constexpr size_t kMaxInGroup = 254;
}

// With prmFlag 1 the clause ends with the column name and gets " IN ("; with 0 the caller already
// wrote IN and only " (" is added. With 300 values and flag 1 the result is " IN (v0,...,v253) OR
// col IN (v254,...,v299)". The loop body runs at least once, so an empty vector still gives one
// group.
void BuildInList(std::string& prmClause, const std::vector<unsigned>& prmValues, int prmFlag,
                 const HCOREString& prmColumn) {
  static std::string work;
  work.reserve(100);
  work.clear();
  size_t taken = 0;
  do {
    size_t end = std::min(prmValues.size(), taken + kMaxInGroup);
    for (size_t i = taken; i < end; ++i) {
      if (i > taken) work += ",";
      work += std::to_string(prmValues[i]);
    }
    taken = end;
    // An empty list matches no row: nothing is equal to NULL.
    if (work.empty()) work = "NULL";
    prmClause += prmFlag == 1 ? " IN (" : " (";
    prmClause += work;
    prmClause += ")";
    // More values follow, so the column is repeated for the next group to test it again.
    if (taken < prmValues.size()) {
      prmClause += " OR ";
      prmClause += prmColumn.Str();
      if (prmFlag == 0) prmClause += " IN ";
      work.clear();
    }
  } while (taken < prmValues.size());
}

void BuildInList(std::string& prmClause, const std::vector<SQLId>& prmIdV, int prmFlag,
                 const HCOREString& prmColumn) {
  std::vector<unsigned> values;
  values.reserve(prmIdV.size());
  for (size_t i = 0; i < prmIdV.size(); ++i) {
    // Each identifier must be non-NULL; a NULL one would put GetValue's INV_ID into the list as a
    // number.
    HV_ASSERT(prmIdV[i] != INV_ID);
    values.push_back(prmIdV[i].GetValue());
  }
  BuildInList(prmClause, values, prmFlag, prmColumn);
}

char* FormatDouble(double prmValue, char* prmBufP) {
  HV_PRECONDITION(prmBufP != 0);
  if (prmBufP == nullptr) return nullptr;
  // "%.15g" in the C locale: the database reads a decimal point.
  auto result = std::to_chars(prmBufP, prmBufP + 31, prmValue, std::chars_format::general, 15);
  *result.ptr = '\0';
  return prmBufP;
}

// ---------------------------------------------------------------------------
// Parameter tables
// ---------------------------------------------------------------------------

namespace {

// Indexed directly by table code, as ParamCache is; CheckedTable keeps codes within these three
// entries.
const char* const kParamTables[] = {"M_UserParam", "M_SysParam", "M_InterParam"};
constexpr int kParamValueSize = 250;  // the value with its terminator

// While set, parameter values read are kept as text per table and number; DisableParamCache clears
// it and empties the caches.
int g_paramCaching = 0;

// Requires a code already checked by CheckedTable.
std::map<int, std::string>& ParamCache(int prmTableCode) {
  static std::map<int, std::string> caches[3];
  return caches[prmTableCode];
}

int CheckedTable(int prmTableCode) {
  HV_PRECONDITION(prmTableCode >= SQL_USER_PARAM && prmTableCode <= SQL_INTER_PARAM);
  if (prmTableCode < SQL_USER_PARAM || prmTableCode > SQL_INTER_PARAM)
    throw SQLException("Unknown parameter table", nullptr, 0, "");
  return prmTableCode;
}

enum class ParamKind { Int, Double, Text };

struct ParamValue {
  int i = 0;
  double d = 0.0;
  std::string text;
};

// A cache hit derives both numbers from the kept text with strtol and hvatof. A miss binds the
// value column as the requested number type and also as text, then caches the text. A missing row
// throws from ReadParam.
ParamValue ReadTyped(int prmTableCode, int prmNumber, ParamKind prmKind,
                     DatabaseConnection* prmConnectionP) {
  int code = CheckedTable(prmTableCode);
  ParamValue r;
  if (g_paramCaching) {
    auto it = ParamCache(code).find(prmNumber);
    if (it != ParamCache(code).end()) {
      r.text = it->second;
      r.i = static_cast<int>(std::strtol(r.text.c_str(), nullptr, 10));
      r.d = hvatof(r.text.c_str());
      return r;
    }
  }
  SQLSelect select(prmConnectionP);
  char buffer[kParamValueSize] = "";
  const int zero = 0;
  const double zeroDouble = 0.0;
  // The same column is bound twice, so one fetch fills both the number and its text.
  if (prmKind == ParamKind::Int) select.BindInt("ParamValue", &r.i, &zero);
  if (prmKind == ParamKind::Double) select.BindDouble("ParamValue", &r.d, &zeroDouble);
  select.BindString("ParamValue", buffer, kParamValueSize);
  ReadParam(prmNumber, code, select);
  r.text = buffer;
  // emplace leaves an entry already present unchanged.
  if (g_paramCaching) ParamCache(code).emplace(prmNumber, r.text);
  return r;
}

// Used only with number text made by WriteInt and WriteDouble; the literal goes into the statement
// text unbound.
int WriteLiteral(int prmTableCode, int prmNumber, const std::string& prmLiteral,
                 DatabaseConnection* prmConnectionP) {
  SQLUpdate update(prmConnectionP);
  update.AssignRaw("ParamValue", prmLiteral.c_str());
  return WriteParam(prmNumber, prmTableCode, update);
}

int WriteInt(int prmTableCode, int prmNumber, long prmValue, DatabaseConnection* prmConnectionP) {
  return WriteLiteral(prmTableCode, prmNumber, std::to_string(prmValue), prmConnectionP);
}

int WriteDouble(int prmTableCode, int prmNumber, double prmValue,
                DatabaseConnection* prmConnectionP) {
  // FormatDouble writes at most 32 bytes, well within this buffer.
  char buffer[64];
  return WriteLiteral(prmTableCode, prmNumber, FormatDouble(prmValue, buffer), prmConnectionP);
}

int WriteText(int prmTableCode, int prmNumber, const char* prmValueP,
              DatabaseConnection* prmConnectionP) {
  // Cut to the column's size, never in the middle of a character.
  char buffer[kParamValueSize] = "";
  const char* text = prmValueP != nullptr ? prmValueP : "";
  size_t n = strnlen(text, kParamValueSize);
  // Longer than the column: the cut is placed at 249 bytes, then moved back over UTF-8
  // continuation bytes (10xxxxxx) so that it falls before a lead byte. If bytes 248 and 249 form
  // one two-byte character, text[249] is a continuation byte and 248 bytes are kept.
  if (n >= static_cast<size_t>(kParamValueSize)) {
    n = kParamValueSize - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  SQLUpdate update(prmConnectionP);
  // Bound rather than assigned as a literal, so the text needs no quoting.
  update.AssignBound("ParamValue", buffer, kParamValueSize);
  return WriteParam(prmNumber, prmTableCode, update);
}

}  // namespace

void EnableParamCache() { g_paramCaching = 1; }

// Emptying the caches means a later EnableParamCache starts from values read anew.
void DisableParamCache() {
  g_paramCaching = 0;
  for (int code = SQL_USER_PARAM; code <= SQL_INTER_PARAM; ++code) ParamCache(code).clear();
}

// Adds the parameter table and the number condition to a select whose columns the caller bound,
// then reads its first row. An execution error is only displayed; whether a row is fetched decides
// between returning 1 and throwing.
int ReadParam(int prmNumber, int prmTableCode, SQLSelect& prmSelect) {
  int code = CheckedTable(prmTableCode);
  prmSelect.AddTable(kParamTables[code]);
  prmSelect.Where() << "paramNumber = " << prmNumber;
  try {
    prmSelect.Execute();
  } catch (const SQLException& e) {
    e.Display();
  }
  if (!prmSelect.Fetch()) {
    char text[96];
    std::snprintf(text, sizeof text, "Can not read parameter number %d from parameter table",
                  prmNumber);
    throw SQLException(text, &prmSelect, 0);
  }
  return 1;
}

// Returns 0 when preparing or executing throws, after the error is displayed. Throws when no row
// has the number, since the update then changed nothing. The cached entry goes first, whatever the
// outcome of the write.
int WriteParam(int prmNumber, int prmTableCode, SQLUpdate& prmUpdate) {
  int code = CheckedTable(prmTableCode);
  prmUpdate.AddTable(kParamTables[code]);
  ParamCache(code).erase(prmNumber);
  prmUpdate.Where() << "paramNumber = " << prmNumber;
  std::string text;
  try {
    if (!prmUpdate.IsPrepared()) prmUpdate.Prepare();
    // The text is taken after preparing, so the exception can show the full statement.
    text = prmUpdate.GetText();
    prmUpdate.Execute();
  } catch (const SQLException& e) {
    e.Display();
    return 0;
  }
  oci::Cursor* cursor = prmUpdate.GetCursor();
  if (cursor == nullptr || cursor->RowsProcessed() == 0) {
    char message[96];
    std::snprintf(message, sizeof message, "Can not write parameter number %d to parameter table",
                  prmNumber);
    throw SQLException(message, nullptr, 0, text.c_str());
  }
  return 1;
}

// Defines ten functions per table: the Integer forms forward to the Int ones, and Long reads go
// through the int binding.
#define SKEDRA_PARAM_FUNCTIONS(Name, code)                                                    \
  int Get##Name##ParamInt(int prmNumber, DatabaseConnection* prmConnectionP) {                \
    return ReadTyped(code, prmNumber, ParamKind::Int, prmConnectionP).i;                      \
  }                                                                                           \
  int Get##Name##ParamInteger(int prmNumber, DatabaseConnection* prmConnectionP) {            \
    return Get##Name##ParamInt(prmNumber, prmConnectionP);                                    \
  }                                                                                           \
  long Get##Name##ParamLong(int prmNumber, DatabaseConnection* prmConnectionP) {              \
    return ReadTyped(code, prmNumber, ParamKind::Int, prmConnectionP).i;                      \
  }                                                                                           \
  double Get##Name##ParamDouble(int prmNumber, DatabaseConnection* prmConnectionP) {          \
    return ReadTyped(code, prmNumber, ParamKind::Double, prmConnectionP).d;                   \
  }                                                                                           \
  std::string Get##Name##ParamString(int prmNumber, DatabaseConnection* prmConnectionP) {     \
    return ReadTyped(code, prmNumber, ParamKind::Text, prmConnectionP).text;                  \
  }                                                                                           \
  int Set##Name##ParamInt(int prmNumber, int prmValue, DatabaseConnection* prmConnectionP) {  \
    return WriteInt(code, prmNumber, prmValue, prmConnectionP);                               \
  }                                                                                           \
  int Set##Name##ParamInteger(int prmNumber, int prmValue,                                    \
                              DatabaseConnection* prmConnectionP) {                           \
    return Set##Name##ParamInt(prmNumber, prmValue, prmConnectionP);                          \
  }                                                                                           \
  int Set##Name##ParamLong(int prmNumber, long prmValue, DatabaseConnection* prmConnectionP) { \
    return WriteInt(code, prmNumber, prmValue, prmConnectionP);                               \
  }                                                                                           \
  int Set##Name##ParamDouble(int prmNumber, double prmValue,                                  \
                             DatabaseConnection* prmConnectionP) {                            \
    return WriteDouble(code, prmNumber, prmValue, prmConnectionP);                            \
  }                                                                                           \
  int Set##Name##ParamString(int prmNumber, const char* prmValueP,                            \
                             DatabaseConnection* prmConnectionP) {                            \
    return WriteText(code, prmNumber, prmValueP, prmConnectionP);                             \
  }

SKEDRA_PARAM_FUNCTIONS(Sys, SQL_SYS_PARAM)
SKEDRA_PARAM_FUNCTIONS(Inter, SQL_INTER_PARAM)
SKEDRA_PARAM_FUNCTIONS(User, SQL_USER_PARAM)

#undef SKEDRA_PARAM_FUNCTIONS

// ---------------------------------------------------------------------------
// Table utilities
// ---------------------------------------------------------------------------

namespace {

// Longest accepted table name; it also sizes the bound name buffers below, with room for the
// terminator.
constexpr size_t kMaxIdentifier = 128;

// The table name, checked as an identifier before it reaches SQL.
std::string CheckedTableName(const char* prmTableP) {
  // Names reach statement text unbound, so only a letter or underscore followed by letters, digits
  // and underscores, 1 to 128 characters in all, passes. "M_Task" passes, while "1x" and "a-b" do
  // not. The error shows at most 64 characters of the name.
  std::string name = prmTableP != nullptr ? prmTableP : "";
  bool ok = !name.empty() && name.size() <= kMaxIdentifier &&
            (std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_');
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') ok = false;
  if (!ok) {
    std::string shown = name.substr(0, 64);
    throw SQLException("Invalid table name", nullptr, 0, shown.c_str());
  }
  return name;
}

// Throws when no connection is given and no default exists.
DatabaseConnection* ConnectionOrDefault(DatabaseConnection* prmConnectionP) {
  DatabaseConnection* c =
      prmConnectionP != nullptr ? prmConnectionP : DatabaseConnection::GetDefault();
  if (c == nullptr) throw SQLException("No database connection", nullptr, 0, "");
  return c;
}

enum class TableForm { SQLite, PostgreSQL };

// Every driver name other than "SQLite" takes the PostgreSQL path.
TableForm FormOf(DatabaseConnection* prmConnectionP) {
  return prmConnectionP->GetDriverName() == "SQLite" ? TableForm::SQLite
                                                     : TableForm::PostgreSQL;
}


// SQLite: the names of the table's foreign keys.
std::vector<std::string> SqliteForeignKeys(const std::string& prmTable,
                                           DatabaseConnection* prmConnectionP) {
  // Names are made from the table, "_FK" and the key's id, for example "M_Task_FK0"; they only
  // tell EnableForeignKeys that something was switched off.
  std::vector<std::string> names;
  char table[kMaxIdentifier + 1];
  std::snprintf(table, sizeof table, "%s", prmTable.c_str());
  int id = 0;
  const int none = -1;
  SQLSelect select(prmConnectionP);
  select.SetDistinct();
  select.BindInt("id", &id, &none);
  HCOREString placeholder = select.GenerateVarName(table, SQL_STRING_T, sizeof table);
  select.From() << (std::string("pragma_foreign_key_list(") + placeholder.Str() + ")").c_str();
  select.AppendTail("ORDER BY id");
  select.Execute();
  while (select.Fetch()) names.push_back(prmTable + "_FK" + std::to_string(id));
  return names;
}

// SQLite: whether the session enforces foreign keys.
int SqliteForeignKeysOn(DatabaseConnection* prmConnectionP) {
  int on = 0;
  // A NULL reads as 0, meaning off.
  const int none = 0;
  SQLSelect select(prmConnectionP);
  select.BindInt("foreign_keys", &on, &none);
  select.From() << "pragma_foreign_keys";
  select.Execute();
  select.Fetch();
  return on;
}

// SQLite: switches enforcement; SQLException when it did not take effect.
void SqliteSwitchForeignKeys(int prmOn, DatabaseConnection* prmConnectionP) {
  SQLStatement statement(prmConnectionP);
  statement << (prmOn ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
  statement.Execute();
  if (SqliteForeignKeysOn(prmConnectionP) != (prmOn ? 1 : 0))
    throw SQLException("Foreign keys cannot be switched while a transaction is open", nullptr, 0,
                       statement.GetText().c_str());
}

// PostgreSQL has no switch per constraint: a foreign key is switched off by
// dropping it and on again by adding it back, from the definition the
// server gave for it. The definition is kept in the database, in the table
// below, written in the transaction that drops the key and deleted in the
// one that adds it back: any session can switch it on again, and a drop
// that is rolled back keeps no definition. Adding it back checks the rows
// already there, as Oracle's enable does.
constexpr const char* kKeptKeysTable = "M_DisabledForeignKey";

// Table names are kept upper-cased, so lookups match whatever case the caller used.
std::string Upper(const std::string& prmText) {
  std::string out = prmText;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A constraint name as a quoted identifier.
std::string QuotedName(const std::string& prmName) {
  // For example, fk"a becomes "fk""a", so any constraint name stays one identifier.
  std::string out = "\"";
  for (char c : prmName) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Runs the work in one transaction: on a connection that commits by itself,
// commits once at the end (rolls back when the work throws); otherwise the
// caller commits.
template <class Work>
void InOneTransaction(DatabaseConnection* prmConnectionP, Work prmWork) {
  // Autocommit is restored on every path, and a failed final commit throws only after that.
  const int autocommit = prmConnectionP->GetAutoCommit();
  if (!autocommit) {
    prmWork();
    return;
  }
  prmConnectionP->SetAutoCommit(0);
  try {
    prmWork();
  } catch (...) {
    prmConnectionP->Rollback();
    prmConnectionP->SetAutoCommit(1);
    throw;
  }
  const int committed = prmConnectionP->Commit();
  prmConnectionP->SetAutoCommit(1);
  if (!committed) throw SQLException("The change could not be committed", nullptr, 0, "");
}

// PostgreSQL: makes the table of kept definitions when the schema has none.
void PgMakeKeptKeysTable(DatabaseConnection* prmConnectionP) {
  // Unquoted names are folded to lower case, so the catalog is searched for the lower-cased name,
  // limited to plain tables visible on the search path.
  int count = 0;
  const int none = 0;
  {
    SQLSelect select(prmConnectionP);
    select.BindInt("count(*)", &count, &none);
    select.From() << "pg_class";
    select.Where() << "relname = lower('" << kKeptKeysTable << "') AND relkind = 'r'"
                   << " AND pg_table_is_visible(oid)";
    select.Execute();
    select.Fetch();
  }
  if (count > 0) return;
  SQLStatement create(prmConnectionP);
  // IF NOT EXISTS still covers a table made by another session after the count.
  create << "CREATE TABLE IF NOT EXISTS " << kKeptKeysTable
         << " (TableName VARCHAR(128) NOT NULL, ConstraintName VARCHAR(128) NOT NULL,"
            " Definition VARCHAR(2048) NOT NULL, PRIMARY KEY (TableName, ConstraintName))";
  create.Execute();
}

// PostgreSQL: the kept definition of a switched-off key; "" when none.
std::string PgKeptDefinition(const std::string& prmTable, const std::string& prmName,
                             DatabaseConnection* prmConnectionP) {
  // Called before every lookup, so a schema without the table yields no definition rather than an
  // error.
  PgMakeKeptKeysTable(prmConnectionP);
  char table[kMaxIdentifier + 1];
  char name[kMaxIdentifier + 1];
  std::snprintf(table, sizeof table, "%s", Upper(prmTable).c_str());
  std::snprintf(name, sizeof name, "%s", prmName.c_str());
  char definition[2048] = "";
  SQLSelect select(prmConnectionP);
  select.BindString("Definition", definition, sizeof definition);
  select.AddTable(kKeptKeysTable);
  HCOREString tableVar = select.GenerateVarName(table, SQL_STRING_T, sizeof table);
  HCOREString nameVar = select.GenerateVarName(name, SQL_STRING_T, sizeof name);
  select.Where() << "TableName = " << tableVar.Data() << " AND ConstraintName = "
                 << nameVar.Data();
  select.Execute();
  if (!select.Fetch()) return "";
  return definition;
}

// PostgreSQL: the names of the table's switched-off keys.
std::vector<std::string> PgKeptNames(const std::string& prmTable,
                                     DatabaseConnection* prmConnectionP) {
  PgMakeKeptKeysTable(prmConnectionP);
  char table[kMaxIdentifier + 1];
  std::snprintf(table, sizeof table, "%s", Upper(prmTable).c_str());
  char name[kMaxIdentifier + 1] = "";
  SQLSelect select(prmConnectionP);
  select.BindString("ConstraintName", name, sizeof name);
  select.AddTable(kKeptKeysTable);
  HCOREString tableVar = select.GenerateVarName(table, SQL_STRING_T, sizeof table);
  select.Where() << "TableName = " << tableVar.Data();
  select.AppendTail("ORDER BY ConstraintName");
  select.Execute();
  std::vector<std::string> names;
  while (select.Fetch()) names.push_back(name);
  return names;
}

// PostgreSQL: the table's foreign keys, name -> definition.
std::vector<std::pair<std::string, std::string>> PgForeignKeys(const std::string& prmTable,
                                                               DatabaseConnection* prmConnectionP) {
  std::vector<std::pair<std::string, std::string>> keys;
  char table[kMaxIdentifier + 1];
  std::snprintf(table, sizeof table, "%s", prmTable.c_str());
  char name[kMaxIdentifier + 1] = "";
  char definition[2048] = "";
  SQLSelect select(prmConnectionP);
  select.BindString("c.conname", name, sizeof name);
  select.BindString("pg_get_constraintdef(c.oid)", definition, sizeof definition);
  select.From() << "pg_constraint c" << "pg_class t";
  HCOREString placeholder = select.GenerateVarName(table, SQL_STRING_T, sizeof table);
  // Matches the table name without regard to case and keeps only foreign-key constraints (contype
  // 'f') of the table visible on the search path. pg_get_constraintdef gives the text that follows
  // the name in ADD CONSTRAINT.
  select.Where() << "c.conrelid = t.oid AND c.contype = 'f' AND lower(t.relname) = lower("
                 << placeholder.Data() << ") AND pg_table_is_visible(t.oid)";
  select.AppendTail("ORDER BY c.conname");
  select.Execute();
  while (select.Fetch()) keys.emplace_back(name, definition);
  return keys;
}

// PostgreSQL: drops one foreign key, keeping its definition in the
// database in the same transaction.
void PgDropForeignKey(const std::string& prmTable, const std::string& prmName,
                      const std::string& prmDefinition, DatabaseConnection* prmConnectionP) {
  // The buffer holds 2047 characters and its terminator, so a longer definition is refused rather
  // than kept cut short.
  if (prmDefinition.size() >= 2048)
    throw SQLException("The foreign key's definition is too long to be kept", nullptr, 0, "");
  InOneTransaction(prmConnectionP, [&] {
    PgMakeKeptKeysTable(prmConnectionP);
    char table[kMaxIdentifier + 1];
    char name[kMaxIdentifier + 1];
    char definition[2048];
    std::snprintf(table, sizeof table, "%s", Upper(prmTable).c_str());
    std::snprintf(name, sizeof name, "%s", prmName.c_str());
    std::snprintf(definition, sizeof definition, "%s", prmDefinition.c_str());
    // The definition is written before the drop and in the same transaction, so a drop that fails
    // and is rolled back leaves no definition behind.
    SQLInsert keep(prmConnectionP);
    keep.AddTable(kKeptKeysTable);
    keep.AssignBound("TableName", table, sizeof table);
    keep.AssignBound("ConstraintName", name, sizeof name);
    keep.AssignBound("Definition", definition, sizeof definition);
    keep.Execute();
    SQLStatement statement(prmConnectionP);
    statement << "alter table " << prmTable.c_str() << " drop constraint "
              << QuotedName(prmName).c_str();
    statement.Execute();
  });
}

// PostgreSQL: adds a dropped foreign key back from its kept definition,
// which is deleted in the same transaction.
void PgAddForeignKey(const std::string& prmTable, const std::string& prmName,
                     DatabaseConnection* prmConnectionP) {
  InOneTransaction(prmConnectionP, [&] {
    const std::string definition = PgKeptDefinition(prmTable, prmName, prmConnectionP);
    if (definition.empty()) {
      std::string text = "No foreign key " + prmName + " of " + prmTable + " is switched off";
      throw SQLException(text.c_str(), nullptr, 0, "");
    }
    SQLStatement statement(prmConnectionP);
    statement << "alter table " << prmTable.c_str() << " add constraint "
              << QuotedName(prmName).c_str() << " " << definition.c_str();
    statement.Execute();
    // The kept definition is deleted only after the add succeeded, so a failed add leaves it in
    // place for another attempt.
    char table[kMaxIdentifier + 1];
    char name[kMaxIdentifier + 1];
    std::snprintf(table, sizeof table, "%s", Upper(prmTable).c_str());
    std::snprintf(name, sizeof name, "%s", prmName.c_str());
    SQLDelete forget(prmConnectionP);
    forget.AddTable(kKeptKeysTable);
    HCOREString tableVar = forget.GenerateVarName(table, SQL_STRING_T, sizeof table);
    HCOREString nameVar = forget.GenerateVarName(name, SQL_STRING_T, sizeof name);
    forget.Where() << "TableName = " << tableVar.Data() << " AND ConstraintName = "
                   << nameVar.Data();
    forget.Execute();
  });
}

}  // namespace

void DisableForeignKeys(const char* prmTableP, std::vector<std::string>& prmNamesV,
                        DatabaseConnection* prmConnectionP) {
  // Names of the keys switched off are appended to prmNamesV for EnableForeignKeys. Errors are
  // displayed, not thrown, except for the checks of the table name and the connection.
  std::string table = CheckedTableName(prmTableP);
  DatabaseConnection* c = ConnectionOrDefault(prmConnectionP);
  switch (FormOf(c)) {
    case TableForm::SQLite:
      try {
        // When enforcement is already off nothing is listed, so the matching enable leaves it off.
        if (!SqliteForeignKeysOn(c)) return;  // none is on
        std::vector<std::string> names = SqliteForeignKeys(table, c);
        if (names.empty()) return;
        // Enforcement is per session, not per table, so this switches off the keys of every table
        // on the connection.
        SqliteSwitchForeignKeys(0, c);
        prmNamesV.insert(prmNamesV.end(), names.begin(), names.end());
      } catch (const SQLException& e) {
        e.Display();
      }
      return;
    case TableForm::PostgreSQL: {
      std::vector<std::pair<std::string, std::string>> keys;
      try {
        keys = PgForeignKeys(table, c);
      } catch (const SQLException& e) {
        e.Display();
        return;
      }
      for (const auto& [name, definition] : keys) {
        // Listed before the drop is tried, so the list also holds keys whose drop failed.
        prmNamesV.push_back(name);
        try {
          PgDropForeignKey(table, name, definition, c);
        } catch (const SQLException& e) {
          e.Display();
        }
      }
      return;
    }
  }
}

void EnableForeignKeys(const char* prmTableP, const std::vector<std::string>& prmNamesV,
                       DatabaseConnection* prmConnectionP) {
  std::string table = CheckedTableName(prmTableP);
  DatabaseConnection* c = ConnectionOrDefault(prmConnectionP);
  switch (FormOf(c)) {
    case TableForm::SQLite:
      // An empty list means that Disable switched nothing off.
      if (prmNamesV.empty()) return;
      try {
        SqliteSwitchForeignKeys(1, c);
      } catch (const SQLException& e) {
        e.Display();
      }
      return;
    case TableForm::PostgreSQL:
      // Each key is added back on its own; one that fails is displayed, and the others are still
      // tried.
      for (const std::string& name : prmNamesV) {
        try {
          PgAddForeignKey(table, name, c);
        } catch (const SQLException& e) {
          e.Display();
        }
      }
      return;
  }
}

// Unlike the pair above, errors propagate and no name list is needed. On PostgreSQL, switching on
// re-adds every kept key of the table, and switching off drops every current one.
void SetForeignKeys(const char* prmTableP, int prmFlag, DatabaseConnection* prmConnectionP) {
  std::string table = CheckedTableName(prmTableP);
  DatabaseConnection* c = ConnectionOrDefault(prmConnectionP);
  switch (FormOf(c)) {
    case TableForm::SQLite:
      // Only a table with foreign keys switches the session-wide setting.
      if (SqliteForeignKeys(table, c).empty()) return;
      SqliteSwitchForeignKeys(prmFlag ? 1 : 0, c);
      return;
    case TableForm::PostgreSQL:
      if (prmFlag) {
        for (const std::string& name : PgKeptNames(table, c)) PgAddForeignKey(table, name, c);
      } else {
        for (const auto& [name, definition] : PgForeignKeys(table, c))
          PgDropForeignKey(table, name, definition, c);
      }
      return;
  }
}

int TryLockTable(const char* prmTableP, DatabaseConnection* prmConnectionP) {
  std::string table = CheckedTableName(prmTableP);
  SQLStatement statement(ConnectionOrDefault(prmConnectionP));
  // nowait makes a lock held elsewhere fail at once instead of waiting.
  statement << "lock table " << table.c_str() << " in exclusive mode nowait";
  try {
    statement.Execute();
  } catch (const SQLException&) {
    return 0;  // already in the debugger output and the SQL trace
  }
  return 1;
}

void TruncateTable(const char* prmTableP, DatabaseConnection* prmConnectionP) {
  std::string table = CheckedTableName(prmTableP);
  SQLStatement statement(ConnectionOrDefault(prmConnectionP));
  // The client layer turns this into the database's own form (SQLite: a
  // delete of every row; PostgreSQL: TRUNCATE without the storage clause).
  statement << "truncate table " << table.c_str() << " reuse storage";
  // Errors propagate to the caller.
  statement.Execute();
}
