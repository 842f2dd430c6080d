/*
 * Turns program values into SQL text for WHERE clauses and FROM lists, and builds outer joins on a
 * statement. Numbers, dates and ids are written into the text as literals. Pointer arguments
 * become placeholders named by the owning statement, so itsStatementP must be set before any
 * pointer is streamed. AddOuterJoin uses SQLFrom::Contains so that no table is listed twice, then
 * appends the join condition with the "(+)" outer-join marker.
 */
#include "SQLWhere.h"

#include <cstring>

#include "SQLStatement.h"
#include "SQLUtilities.h"

// ---------------------------------------------------------------------------
// SQLWhere
// ---------------------------------------------------------------------------

SQLWhere& SQLWhere::operator<<(const char* prmStr) {
  // A null text appends nothing and leaves the clause unchanged.
  if (prmStr != nullptr) text += prmStr;
  return *this;
}

SQLWhere& SQLWhere::operator<<(const HCOREString& prmStr) {
  text += prmStr.Str();
  return *this;
}

SQLWhere& SQLWhere::operator<<(const std::string& prmStr) {
  text += prmStr;
  return *this;
}

SQLWhere& SQLWhere::operator<<(int prmValue) {
  text += std::to_string(prmValue);
  return *this;
}

SQLWhere& SQLWhere::operator<<(unsigned prmValue) {
  text += std::to_string(prmValue);
  return *this;
}

SQLWhere& SQLWhere::operator<<(double prmValue) {
  char buffer[64];
  // FormatDouble always writes a decimal point whatever the locale, so 1.5 becomes "1.5" and never
  // "1,5"; the buffer is larger than the 32 bytes it needs.
  text += FormatDouble(prmValue, buffer);
  return *this;
}

SQLWhere& SQLWhere::operator<<(const SQLDate& prmDate) {
  text += prmDate.ToSQLText();
  return *this;
}

SQLWhere& SQLWhere::operator<<(const SQLId& prmId) {
  HRId id = prmId.GetValue();
  // The leading space lets "col IS" followed by an invalid id read "col IS NULL"; id 42 gives
  // "42".
  text += id == INV_ID ? std::string(" NULL") : std::to_string(id);
  return *this;
}

// The statement produces the placeholder name bound to the variable's address and type, so the
// variable must stay alive for every execution of the statement.
void SQLWhere::AppendPlaceholder(void* prmValueP, int prmType) {
  HV_PRECONDITION(itsStatementP != 0);
  if (itsStatementP == nullptr) {
    HV_DEFAULT_ASSERT();
    return;
  }
  text += itsStatementP->GenerateVarName(prmValueP, prmType, -1).Str();
}

SQLWhere& SQLWhere::operator<<(int* prmValueP) {
  AppendPlaceholder(prmValueP, SQL_INT_T);
  return *this;
}

SQLWhere& SQLWhere::operator<<(unsigned* prmValueP) {
  AppendPlaceholder(prmValueP, SQL_ULONG_T);
  return *this;
}

SQLWhere& SQLWhere::operator<<(SQLId* prmIdP) {
  AppendPlaceholder(prmIdP, SQL_ID_T);
  return *this;
}

SQLWhere& SQLWhere::operator<<(SQLDate* prmDateP) {
  AppendPlaceholder(prmDateP, SQL_DATE_T);
  return *this;
}

SQLWhere& SQLWhere::operator<<(SQLSelect* prmSubSelectP) {
  HV_PRECONDITION(prmSubSelectP != 0);
  if (prmSubSelectP == nullptr) return *this;
  // Prepare runs first so that GetText returns the sub-select's complete text.
  prmSubSelectP->Prepare();
  text += "(";
  text += prmSubSelectP->GetText();
  text += ")";
  return *this;
}

// ---------------------------------------------------------------------------
// SQLFrom
// ---------------------------------------------------------------------------

SQLFrom& SQLFrom::operator<<(const char* prmStr) {
  HV_PRECONDITION(prmStr != 0 && strlen(prmStr) > 0);
  if (prmStr == nullptr) return *this;
  // Every item after the first is preceded by ","; for example, "A" then "B b" gives "A,B b".
  if (!text.empty()) text += ",";
  text += prmStr;
  return *this;
}

SQLFrom& SQLFrom::operator<<(const HCOREString& prmStr) {
  HV_PRECONDITION(prmStr.Length() > 0);
  if (!text.empty()) text += ",";
  text += prmStr.Str();
  return *this;
}

// Splits the list at each ",", drops leading spaces and keeps each item's first word for an exact
// match; for "ORD o, CUST", "OR" gives 0. An empty list yields one empty name, so only an empty
// table name matches it.
int SQLFrom::Contains(const std::string& prmTable) const {
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                     : comma - start);
    // The table's name: the item's first word (an alias may follow).
    size_t b = name.find_first_not_of(' ');
    size_t e = b == std::string::npos ? b : name.find(' ', b);
    name = b == std::string::npos ? std::string() : name.substr(b, e == std::string::npos ? e : e - b);
    if (name == prmTable) return 1;
    if (comma == std::string::npos) return 0;
    start = comma + 1;
  }
}

// ---------------------------------------------------------------------------
// Outer joins
// ---------------------------------------------------------------------------

void SQLStatement::AddOuterJoin(const HCOREString& prmMainTableName,
                                const HCOREString& prmOptionalFKTable,
                                const HCOREString& prmLinkedFieldTable1,
                                const HCOREString& prmLinkedFieldTable2) {
  HV_PRECONDITION(prmMainTableName.Length() > 0 && prmOptionalFKTable.Length() > 0 &&
                  prmLinkedFieldTable1.Length() > 0);
  // When no second field is given, both tables are joined on the same column name.
  HCOREString field2 =
      prmLinkedFieldTable2.Length() > 0 ? prmLinkedFieldTable2 : prmLinkedFieldTable1;
  if (!fromClause.Contains(prmMainTableName.Str())) fromClause << prmMainTableName;
  if (!fromClause.Contains(prmOptionalFKTable.Str())) fromClause << prmOptionalFKTable;
  if (whereClause.Length() > 0) whereClause << " AND ";
  // An unqualified field gets its table as a prefix; for example, main "A", optional "B" and field
  // "ID" give "A.ID = B.ID(+)".
  if (prmLinkedFieldTable1.Find('.') == HVNPOS) whereClause << prmMainTableName << ".";
  whereClause << prmLinkedFieldTable1 << " = ";
  if (field2.Find('.') == HVNPOS) whereClause << prmOptionalFKTable << ".";
  whereClause << field2 << "(+)";
}
