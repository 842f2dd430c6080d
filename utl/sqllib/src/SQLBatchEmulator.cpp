/*
 * Emulates array batches over an oci cursor. SQLBatchVar holds one bound variable's values for a
 * whole chunk of rows as a packed element array, plus one indicator per row. SQLBatchSelect
 * defines those arrays as output columns, fetches a chunk per round trip and copies one row at a
 * time into the caller's bindings. SQLBatchInsert and SQLBatchUpdate copy the current values of
 * their bound variables into the next row on each AddRow, and send the chunk with ExecuteArray
 * once it is full, on Flush, or from the destructor. The first AddRow or Execute fixes the chunk
 * size and array layout; Reset discards them so the next use rebuilds.
 */
#include "SQLBatchEmulator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SQLOracle.h"

namespace {

// The largest chunk a batch accepts; the select's Fetch checks its chunk against the same bound.
constexpr int kMaxChunk = 32767;

// Strings and long text go as text, doubles as 64-bit floats, dates as 7-byte dates; ints,
// unsigned longs, identifiers and nullable ints all fall to 32-bit ints.
oci::ExtType ExternalType(int prmDataType) {
  switch (prmDataType) {
    case SQL_STRING_T:
    case SQL_LONGTEXT_T: return oci::ExtType::Text;
    case SQL_DOUBLE_T: return oci::ExtType::Float64;
    case SQL_DATE_T: return oci::ExtType::Date7;
    default: return oci::ExtType::Int32;
  }
}

// Only dates, identifiers and nullable ints carry nulls into a batch; BindArrays binds every other
// type without its indicator array.
bool HasIndicator(int prmDataType) {
  return prmDataType == SQL_DATE_T || prmDataType == SQL_ID_T || prmDataType == SQL_NINT_T;
}

// Rows a destructor could not send are reported, never dropped unseen.
void ReportLostRows(const char* prmClassP, int prmRows, const char* prmCauseP) noexcept {
  // The whole report is inside a try because formatting can allocate; any failure there falls back
  // to a fixed message, keeping the function noexcept.
  try {
    char head[160];
    std::snprintf(head, sizeof head, "%s: %d collected row(s) were not stored: ", prmClassP,
                  prmRows);
    std::string text = std::string(head) + (prmCauseP != nullptr ? prmCauseP : "") + "\n";
    SQLDebugOutput(text.c_str());
    if (SQLTraceOn()) SQLTrace("SQLException: ", text.c_str());
  } catch (...) {
    SQLDebugOutput("batch statement: collected rows were not stored\n");
  }
}

// Sends the rows a batch still holds from its destructor; never throws.
template <class Flush>
void FlushLeftRows(const char* prmClassP, int prmRows, Flush prmFlush) noexcept {
  // Nothing is sent when no rows are waiting; any exception from the flush is reported, never
  // rethrown, because the caller is a destructor.
  if (prmRows <= 0) return;
  try {
    prmFlush();
  } catch (const SQLException& e) {
    ReportLostRows(prmClassP, prmRows, e.GetText());
  } catch (...) {
    ReportLostRows(prmClassP, prmRows, "unexpected failure");
  }
}

// The chunk size the first row of a batch fixes.
int FirstChunk(int prmChunk) {
  HV_PRECONDITION(prmChunk >= 1 && prmChunk <= kMaxChunk);
  // The clamp keeps the chunk in range where the precondition does not stop the call: 0 becomes 1
  // and 40000 becomes 32767.
  return std::clamp(prmChunk, 1, kMaxChunk);
}

// Every row of a batch comes with the bound variables of its first.
void RequireSameVariables(const std::vector<SQLDynAssign>& dynAssignV,
                          const std::vector<SQLBatchVar>& batchDataV, const std::string& prmText) {
  // Only the number of variables is compared; a variable with a different type or size but the
  // same count is not caught here.
  HV_PRECONDITION(batchDataV.size() == dynAssignV.size());
  if (batchDataV.size() != dynAssignV.size())
    throw SQLException("The bound variables changed within a batch", nullptr, 0, prmText.c_str());
}

// Sets up one array per bound variable for a batch of prmChunk rows.
void MakeArrays(const std::vector<SQLDynAssign>& prmVars, std::vector<SQLBatchVar>& prmArrays,
                int prmChunk, const std::string& prmText) {
  prmArrays.clear();
  for (const SQLDynAssign& v : prmVars) {
    // Long text is refused; the arrays are cleared first so the batch is left empty and the next
    // AddRow tries the setup again.
    if (v.dataType == SQL_LONGTEXT_T) {
      prmArrays.clear();
      throw SQLException("A long value cannot be sent in a batch", nullptr, 0, prmText.c_str());
    }
    if (v.dataType == SQL_STRING_T) HV_ASSERT(v.size > 0);
    prmArrays.emplace_back(v.dataType, v.size, prmChunk);
  }
}

// Copies the current value of a bound variable into row prmRow of its arrays.
void CopyIn(const SQLDynAssign& prmVar, SQLBatchVar& prmArray, int prmRow) {
  char* to = prmArray.ElementP(prmRow);
  oci::Indicator indicator = 0;
  switch (prmVar.dataType) {
    case SQL_STRING_T: {
      // A string element is maxSize bytes; at most room-1 characters are copied and the rest
      // zero-filled, so with room 5 "abcdefg" is stored as "abcd" plus a terminator.
      size_t room = static_cast<size_t>(std::max(prmArray.maxSize, 0));
      if (room == 0) break;
      const char* from = static_cast<const char*>(prmVar.valueP);
      size_t n = std::min(strnlen(from, room), room - 1);
      std::memcpy(to, from, n);
      std::memset(to + n, 0, room - n);
      break;
    }
    case SQL_INT_T:
    case SQL_ULONG_T: std::memcpy(to, prmVar.valueP, 4); break;
    case SQL_DOUBLE_T: std::memcpy(to, prmVar.valueP, 8); break;
    case SQL_DATE_T: {
      SQLDate* date = static_cast<SQLDate*>(prmVar.valueP);
      std::memcpy(to, date->GetDataP(), SQLDate::PRIVATE_DATA_SIZE);
      indicator = *date->GetIndicatorP();
      break;
    }
    case SQL_ID_T: {
      const SQLId* id = static_cast<const SQLId*>(prmVar.valueP);
      std::memcpy(to, &id->id, 4);
      indicator = id->indicator;
      break;
    }
    case SQL_NINT_T: {
      const SQLNInt* n = static_cast<const SQLNInt*>(prmVar.valueP);
      std::memcpy(to, &n->value, 4);
      indicator = n->indicator;
      break;
    }
    default: HV_DEFAULT_ASSERT(); break;
  }
  // Types without a null state store indicator 0, so each row written here reads back as not null.
  prmArray.SetIndicator(prmRow, indicator);
}

// Binds every variable by its number to its arrays; false on a failure.
bool BindArrays(oci::Cursor& prmCursor, const std::vector<SQLDynAssign>& prmVars,
                std::vector<SQLBatchVar>& prmArrays) {
  HV_ASSERT(prmArrays.size() == prmVars.size());
  size_t n = std::min(prmArrays.size(), prmVars.size());
  for (size_t k = 0; k < n; ++k) {
    // The buffer steps one element per row and one indicator per row, so the driver reads all rows
    // of the chunk from the arrays.
    oci::Buffer b = prmArrays[k].ArrayBuffer();
    if (!HasIndicator(prmVars[k].dataType)) b.indicator = nullptr;
    if (prmCursor.BindByNumber(prmVars[k].number, b) != oci::kOk) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// SQLBatchVar
// ---------------------------------------------------------------------------

SQLBatchVar::SQLBatchVar(int prmDataType, int prmMaxSize, int prmArrayCount)
    : dataType(prmDataType), maxSize(prmMaxSize), arrayCount(std::max(prmArrayCount, 0)) {
  // A negative count is raised to 0, which the assertion reports; every indicator starts at -1, so
  // a row never written reads back as null.
  HV_ASSERT(arrayCount > 0);
  dataV.assign(static_cast<size_t>(ElementSize()) * static_cast<size_t>(arrayCount), 0);
  indicatorsV.assign(static_cast<size_t>(arrayCount), -1);
}

// A string element is exactly maxSize bytes, so a maxSize of 20 places row 3 at byte offset 60 in
// ElementP.
int SQLBatchVar::ElementSize() const {
  switch (dataType) {
    case SQL_STRING_T:
    case SQL_LONGTEXT_T: return std::max(maxSize, 0);
    case SQL_DOUBLE_T: return 8;
    case SQL_DATE_T: return SQLDate::PRIVATE_DATA_SIZE;
    default: return 4;
  }
}

char* SQLBatchVar::ElementP(int prmArrayIndex) {
  HV_PRECONDITION(prmArrayIndex < arrayCount);
  return dataV.data() + static_cast<size_t>(ElementSize()) * static_cast<size_t>(prmArrayIndex);
}

const char* SQLBatchVar::ElementP(int prmArrayIndex) const {
  HV_PRECONDITION(prmArrayIndex < arrayCount);
  return dataV.data() + static_cast<size_t>(ElementSize()) * static_cast<size_t>(prmArrayIndex);
}

oci::Indicator SQLBatchVar::GetIndicator(int prmArrayIndex) const {
  HV_PRECONDITION(prmArrayIndex < arrayCount);
  // An index out of range reads as null instead of touching the vector.
  if (prmArrayIndex < 0 || prmArrayIndex >= arrayCount) return -1;
  return indicatorsV[static_cast<size_t>(prmArrayIndex)];
}

void SQLBatchVar::SetIndicator(int prmArrayIndex, oci::Indicator prmValue) {
  HV_PRECONDITION(prmArrayIndex < arrayCount);
  if (prmArrayIndex < 0 || prmArrayIndex >= arrayCount) return;
  indicatorsV[static_cast<size_t>(prmArrayIndex)] = prmValue;
}

oci::Buffer SQLBatchVar::ArrayBuffer() {
  oci::Buffer b;
  b.data = dataV.empty() ? nullptr : dataV.data();
  b.length = ElementSize();
  b.type = ExternalType(dataType);
  b.indicator = indicatorsV.empty() ? nullptr : indicatorsV.data();
  // Element length and element stride are the same: rows are packed with no gap.
  b.valueSkip = static_cast<size_t>(ElementSize());
  b.indicatorSkip = sizeof(oci::Indicator);
  return b;
}

// Gives a readable value for one row of the array; an index out of range gives an empty string.
std::string SQLBatchVar::ValueText(int prmArrayIndex) const {
  if (prmArrayIndex < 0 || prmArrayIndex >= arrayCount) return std::string();
  const char* p = ElementP(prmArrayIndex);
  char buf[64];
  switch (dataType) {
    case SQL_STRING_T:
    case SQL_LONGTEXT_T: return std::string(p, strnlen(p, static_cast<size_t>(ElementSize())));
    case SQL_INT_T: {
      int32_t v;
      std::memcpy(&v, p, 4);
      std::snprintf(buf, sizeof buf, "%d", v);
      return buf;
    }
    case SQL_DOUBLE_T: {
      double v;
      std::memcpy(&v, p, 8);
      std::snprintf(buf, sizeof buf, "%lf", v);
      return buf;
    }
    case SQL_DATE_T: {
      oci::DateFields f;
      // A null date, or bytes oci::DateFromBytes cannot read, shows as "Nul"; otherwise the date
      // is written day first, as in the session's date format.
      if (GetIndicator(prmArrayIndex) < 0 ||
          !oci::DateFromBytes(reinterpret_cast<const unsigned char*>(p), &f))
        return "Nul";
      std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", f.day, f.month, f.year,
                    f.hour, f.minute, f.second);
      return buf;
    }
    // Signed ints are printed with their sign only for SQL_INT_T; unsigned longs, identifiers and
    // nullable ints are read as unsigned 32-bit numbers.
    default: {  // unsigned, identifiers, nullable ints: unsigned decimals
      uint32_t v;
      std::memcpy(&v, p, 4);
      std::snprintf(buf, sizeof buf, "%u", v);
      return buf;
    }
  }
}

// ---------------------------------------------------------------------------
// SQLBatchSelect
// ---------------------------------------------------------------------------

SQLBatchSelect::SQLBatchSelect(DatabaseConnection* prmConnectionP)
    : SQLSelect(prmConnectionP), currentRow(0), fetchChunk(0), moreRows(0), rowsLeft(0),
      totalDelivered(0) {}

SQLBatchSelect::~SQLBatchSelect() = default;

void SQLBatchSelect::Execute(int prmNumRowsToFetch) {
  RequireConnection();
  // Re-executing a prepared select keeps its arrays and only rewinds the counters; the chunk must
  // match the one the arrays were made for, or SQLException is thrown.
  if (isPrepared && !batchDataV.empty()) {
    currentRow = rowsLeft = totalDelivered = moreRows = 0;
    HV_ASSERT(fetchChunk == prmNumRowsToFetch);
    if (fetchChunk != prmNumRowsToFetch)
      throw SQLException(GetSQLMessage(SQL_MSG_FETCH_CHUNK).c_str(), nullptr, 0, "");
  } else {
    batchDataV.clear();
    for (const auto& binding : vBindings) {
      if (binding->dataType == SQL_STRING_T || binding->dataType == SQL_LONGTEXT_T)
        HV_ASSERT(binding->maxSize > 0);
      // One array per binding, each with prmNumRowsToFetch elements.
      batchDataV.emplace_back(binding->dataType, binding->maxSize, prmNumRowsToFetch);
    }
    currentRow = rowsLeft = totalDelivered = moreRows = 0;
    // Prepared by the caller before: its columns are defined now.
    if (isPrepared) DefineColumns();
  }
  fetchChunk = prmNumRowsToFetch;
  // The first chunk is fetched right after execution, so the first Fetch call already has rows to
  // hand out.
  SQLSelect::Execute();
  ReadChunk();
}

void SQLBatchSelect::ReadChunk() {
  RequireConnection();
  int rc = cursor->Fetch(fetchChunk);
  // kNullWithoutIndicator is not treated as an error here, and kNoMoreRows only ends the reading.
  if (rc != oci::kOk && rc != oci::kNullWithoutIndicator && rc != oci::kNoMoreRows) ThrowError();
  // The count of rows fetched is cumulative over the execution.
  rowsLeft = static_cast<int>(cursor->RowsProcessed()) - totalDelivered;
  currentRow = 0;
  moreRows = rc == oci::kNoMoreRows ? 0 : 1;
}

void SQLBatchSelect::DefineColumns() {
  RequireConnection();
  HV_ASSERT(batchDataV.size() == vBindings.size());
  size_t n = std::min(batchDataV.size(), vBindings.size());
  for (size_t i = 0; i < n; ++i) {
    if (batchDataV[i].dataType == SQL_STRING_T || batchDataV[i].dataType == SQL_LONGTEXT_T)
      HV_ASSERT(batchDataV[i].maxSize > 0);
    // Columns are numbered from 1 in select-list order, matching the bindings.
    if (cursor->Define(static_cast<int>(i) + 1, batchDataV[i].ArrayBuffer()) != oci::kOk)
      ThrowError();
  }
}

int SQLBatchSelect::Fetch() {
  HV_PRECONDITION(fetchChunk > 1 && fetchChunk < 32768);
  // When the chunk is used up, another is fetched only while moreRows is set; 0 is returned once
  // no rows remain.
  if (rowsLeft <= 0) {
    if (moreRows) ReadChunk();
    if (rowsLeft <= 0) return 0;
  }
  size_t n = std::min(batchDataV.size(), vBindings.size());
  for (size_t i = 0; i < n; ++i) {
    SQLBinding& b = *vBindings[i];
    const SQLBatchVar& var = batchDataV[i];
    // The indicator is always copied; for a null value the caller's string, date, identifier or
    // nullable int buffer keeps its old contents.
    b.indicator = var.GetIndicator(currentRow);
    bool isNull = b.indicator < 0;
    const char* from = var.ElementP(currentRow);
    switch (b.dataType) {
      case SQL_STRING_T:
      case SQL_LONGTEXT_T: {
        if (isNull || b.maxSize <= 0) break;
        char* to = static_cast<char*>(b.valueP);
        size_t room = static_cast<size_t>(b.maxSize);
        size_t len = strnlen(from, room);
        HV_ASSERT(len <= room);
        // A string is cut to maxSize-1 characters so the target always ends with a terminator.
        len = std::min(len, room - 1);
        std::memcpy(to, from, len);
        to[len] = '\0';
        break;
      }
      case SQL_INT_T:
      case SQL_ULONG_T: std::memcpy(b.valueP, from, 4); break;
      case SQL_DOUBLE_T: std::memcpy(b.valueP, from, 8); break;
      case SQL_DATE_T:
        if (!isNull)
          std::memcpy(static_cast<SQLDate*>(b.valueP)->GetDataP(), from,
                      SQLDate::PRIVATE_DATA_SIZE);
        break;
      case SQL_ID_T:
        if (!isNull) std::memcpy(&static_cast<SQLId*>(b.valueP)->id, from, 4);
        break;
      case SQL_NINT_T:
        if (!isNull) std::memcpy(&static_cast<SQLNInt*>(b.valueP)->value, from, 4);
        break;
      default: break;
    }
  }
  // ConvertRow receives the row once every binding holds its value; the counters advance only
  // after it returns.
  ConvertRow(0);
  ++currentRow;
  ++totalDelivered;
  --rowsLeft;
  return 1;
}

void SQLBatchSelect::Reset() {
  SQLSelect::Reset();
  // Dropping the arrays makes the next Execute build them anew, with any chunk size.
  batchDataV.clear();
  currentRow = fetchChunk = moreRows = rowsLeft = totalDelivered = 0;
}

// ---------------------------------------------------------------------------
// SQLBatchInsert
// ---------------------------------------------------------------------------

SQLBatchInsert::SQLBatchInsert(DatabaseConnection* prmConnectionP)
    : SQLInsert(prmConnectionP), writeChunk(0), currentNumOfElements(0), totalProcessed(0) {}

SQLBatchInsert::~SQLBatchInsert() {
  // Rows still collected are sent without collecting their new ids; a failure is reported to the
  // debugger output and the SQL trace.
  FlushLeftRows("SQLBatchInsert", currentNumOfElements, [this] { Flush(nullptr); });
}

void SQLBatchInsert::AddRow(int prmChunk, std::vector<SQLId>* prmIdsP) {
  RequireConnection();
  if (currentNumOfElements == 0 && batchDataV.empty()) {
    writeChunk = FirstChunk(prmChunk);
    // Without auto-increment identity fields, an SQLId array the size of the chunk is bound as the
    // identity column before the arrays are made, so that column receives an array too.
    if (identityColumn.Length() > 0 &&
        !GetDatabaseConnectionP()->HasAutoIncrementIdentityFields() && !isPrepared) {
      HV_ASSERT(identityChunkP == 0);
      identityChunkP = std::make_unique<SQLId[]>(static_cast<size_t>(writeChunk));
      AssignBound(identityColumn.Data(), identityChunkP.get());
    }
    MakeArrays(dynAssignV, batchDataV, writeChunk, statementText);
  }
  RequireSameVariables(dynAssignV, batchDataV, statementText);
  for (size_t k = 0; k < dynAssignV.size(); ++k) {
    // The identity value is not taken from the variable: its element is filled by FillNewIds.
    if (identityChunkP && dynAssignV[k].valueP == identityChunkP.get()) continue;
    CopyIn(dynAssignV[k], batchDataV[k], currentNumOfElements);
  }
  ++currentNumOfElements;
  // With a chunk of 3, the third AddRow sends the rows; only that call collects the new ids into
  // prmIdsP.
  if (currentNumOfElements >= writeChunk) Flush(prmIdsP);
}

void SQLBatchInsert::Flush(std::vector<SQLId>* prmIdsP) {
  HV_PRECONDITION(currentNumOfElements <= writeChunk);
  if (currentNumOfElements <= 0) return;
  int collected = currentNumOfElements;
  try {
    // ExecuteArray receives the identity array, so new ids can be placed there for the rows sent.
    int n = ExecuteArray(0, collected, 0, identityChunkP.get());
    totalProcessed += n;
    // A failing row stops the chunk, whatever the count says.
    if (n != collected || cursor->ReturnCode() != oci::kOk) ThrowError();
    if (identityChunkP && prmIdsP != nullptr)
      prmIdsP->insert(prmIdsP->end(), identityChunkP.get(), identityChunkP.get() + collected);
  } catch (...) {
    // The row counter is cleared on failure too, so the rows of a failed chunk are not sent again
    // by a later Flush or the destructor.
    currentNumOfElements = 0;
    throw;
  }
  currentNumOfElements = 0;
}

void SQLBatchInsert::FillNewIds(SQLId* prmRetIdV, int prmNumElem, int prmFirst) {
  // Marked prepared meanwhile: the identity column is bound already.
  int wasPrepared = isPrepared;
  // isPrepared is restored on both paths, including when the base call throws.
  isPrepared = 1;
  try {
    SQLInsert::FillNewIds(prmRetIdV, prmNumElem, prmFirst);
  } catch (...) {
    isPrepared = wasPrepared;
    throw;
  }
  isPrepared = wasPrepared;
  if (batchDataV.empty() || prmRetIdV == nullptr) return;
  // The new ids go into the last array, capped at its number of rows, each with its indicator.
  SQLBatchVar& identity = batchDataV.back();
  int n = std::min(prmNumElem, identity.arrayCount);
  for (int i = 0; i < n; ++i) {
    std::memcpy(identity.ElementP(i), &prmRetIdV[i].id, 4);
    identity.SetIndicator(i, prmRetIdV[i].indicator);
  }
}

void SQLBatchInsert::Bind() {
  RequireConnection();
  // A failing bind of any variable stops the binding and raises the cursor's error.
  if (!BindArrays(*cursor, dynAssignV, batchDataV)) ThrowError();
}

void SQLBatchInsert::Reset() {
  SQLInsert::Reset();
  batchDataV.clear();
  currentNumOfElements = 0;
  totalProcessed = 0;
  writeChunk = 0;
  // The identity array is released too, so the next first AddRow decides again whether one is
  // needed.
  identityChunkP.reset();
}

void SQLBatchInsert::Dump(std::string& prmOut, int prmTextOnly) {
  SQLInsert::Dump(prmOut, prmTextOnly);
  if (prmTextOnly) return;
  // The processed count is appended only when more than the statement text is asked for.
  prmOut += "\nROW PROCESSED COUNT: ";
  prmOut += std::to_string(totalProcessed);
}

std::string SQLBatchInsert::GetDynamicValueText(size_t prmDynIndexToGet) {
  HV_PRECONDITION(batchDataV.size() > 0);
  if (prmDynIndexToGet >= batchDataV.size() || writeChunk <= 0)
    return SQLInsert::GetDynamicValueText(prmDynIndexToGet);
  // The row shown is the processed count modulo the chunk: with a chunk of 100 and 250 rows
  // processed, row 50 of the arrays.
  return batchDataV[prmDynIndexToGet].ValueText(totalProcessed % writeChunk);
}

// ---------------------------------------------------------------------------
// SQLBatchUpdate
// ---------------------------------------------------------------------------

SQLBatchUpdate::SQLBatchUpdate(DatabaseConnection* prmConnectionP)
    : SQLUpdate(prmConnectionP), writeChunk(0), currentNumOfElements(0), totalProcessed(0) {}

SQLBatchUpdate::~SQLBatchUpdate() {
  // As for inserts: rows still collected are sent, and a failure is reported instead of thrown.
  FlushLeftRows("SQLBatchUpdate", currentNumOfElements, [this] { Flush(); });
}

void SQLBatchUpdate::AddRow(int prmChunk) {
  RequireConnection();
  if (currentNumOfElements == 0 && batchDataV.empty()) {
    writeChunk = FirstChunk(prmChunk);
    MakeArrays(dynAssignV, batchDataV, writeChunk, statementText);
  }
  RequireSameVariables(dynAssignV, batchDataV, statementText);
  for (size_t k = 0; k < dynAssignV.size(); ++k)
    CopyIn(dynAssignV[k], batchDataV[k], currentNumOfElements);
  ++currentNumOfElements;
  // The chunk is sent as soon as it is full; smaller remainders wait for Flush or the destructor.
  if (currentNumOfElements >= writeChunk) Flush();
}

void SQLBatchUpdate::Flush() {
  HV_PRECONDITION(currentNumOfElements <= writeChunk);
  if (currentNumOfElements <= 0) return;
  int collected = currentNumOfElements;
  try {
    int n = ExecuteArray(collected, 0);
    totalProcessed += n;
    // A failing row stops the chunk, whatever the count says (a row may
    // update several).
    if (cursor->ReturnCode() != oci::kOk) ThrowError();
    if (n != collected) {
      // Rows whose condition matched nothing: counted all the same.
      HV_DEFAULT_ASSERT();
      // The count always grows by the rows collected: 10 rows that matched 7 add 7 then 3, and 10
      // rows that updated 12 add 12 then -2.
      totalProcessed += collected - n;
    }
  } catch (...) {
    currentNumOfElements = 0;
    throw;
  }
  currentNumOfElements = 0;
}

void SQLBatchUpdate::Bind() {
  RequireConnection();
  if (!BindArrays(*cursor, dynAssignV, batchDataV)) ThrowError();
}

void SQLBatchUpdate::Reset() {
  SQLUpdate::Reset();
  batchDataV.clear();
  currentNumOfElements = 0;
  totalProcessed = 0;
  // The next AddRow fixes a new chunk size and builds new arrays.
  writeChunk = 0;
}

std::string SQLBatchUpdate::GetDynamicValueText(size_t prmDynIndexToGet) {
  HV_PRECONDITION(batchDataV.size() > 0);
  if (prmDynIndexToGet >= batchDataV.size() || writeChunk <= 0)
    return SQLUpdate::GetDynamicValueText(prmDynIndexToGet);
  // Picks the row the same way as the insert: processed count modulo the chunk size.
  return batchDataV[prmDynIndexToGet].ValueText(totalProcessed % writeChunk);
}
