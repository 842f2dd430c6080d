// The WHERE clause and the FROM list of a statement, filled by streaming.
#pragma once

#include <string>

#include "hcorestr.h"

class SQLDate;
class SQLId;
class SQLSelect;
class SQLStatement;

// A WHERE clause: program values become SQL text, pointers become
// placeholders bound to the caller's variables (read at each execution).
// Callers stream their own connectives (" AND ", parentheses, columns).
class SQLWhere {
 public:
  SQLWhere() : itsStatementP(nullptr) {}

  SQLWhere& operator<<(const char* prmStr);
  SQLWhere& operator<<(const HCOREString& prmStr);
  SQLWhere& operator<<(const std::string& prmStr);
  SQLWhere& operator<<(int prmValue);
  SQLWhere& operator<<(unsigned prmValue);
  SQLWhere& operator<<(double prmValue);
  // "NULL" or the date literal between single quotes.
  SQLWhere& operator<<(const SQLDate& prmDate);
  // " NULL" for INV_ID (write it after IS), else the decimal value.
  SQLWhere& operator<<(const SQLId& prmId);
  // Placeholders bound to the variable.
  SQLWhere& operator<<(int* prmValueP);
  SQLWhere& operator<<(unsigned* prmValueP);
  SQLWhere& operator<<(SQLId* prmIdP);
  SQLWhere& operator<<(SQLDate* prmDateP);
  // A sub-select: prepared now, its text appended between parentheses.
  SQLWhere& operator<<(SQLSelect* prmSubSelectP);

  const std::string& Text() const { return text; }
  size_t Length() const { return text.size(); }
  void Clear() { text.clear(); }

  std::string text;
  SQLStatement* itsStatementP;

 private:
  void AppendPlaceholder(void* prmValueP, int prmType);
};

// A FROM list: table names joined by ",".
class SQLFrom {
 public:
  SQLFrom& operator<<(const char* prmStr);
  SQLFrom& operator<<(const HCOREString& prmStr);

  const std::string& Text() const { return text; }
  size_t Length() const { return text.size(); }
  void Clear() { text.clear(); }
  // 1 when an item of the list is the table (its whole name, exactly; an
  // alias may follow the name).
  int Contains(const std::string& prmTable) const;

  std::string text;
};
