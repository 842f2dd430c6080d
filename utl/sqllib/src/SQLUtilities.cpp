#include "SQLUtilities.h"

#include <charconv>
#include <cstring>
#include <string>

#include "SQLStatement.h"
#include "hvlib.h"

namespace {
constexpr size_t kMaxInGroup = 254;
}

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
