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
