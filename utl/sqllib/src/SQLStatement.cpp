/*
 * Builds SQL statements from parts, parses them on a cursor of their database connection, binds
 * placeholders and output columns, runs them and fetches rows. SQLStatement holds the text, the
 * cursor, the from and where clauses and the placeholder list (dynAssignV). SQLSelect, SQLInsert,
 * SQLUpdate and SQLDelete each build their own text in Prepare, which parses and binds. Execute
 * prepares first when needed and sends long values in pieces when the cursor asks for them.
 * Inserts, updates and deletes without placeholders are reset after each run, and a failed Prepare
 * puts back the text and parts it had before. Statements register with their connection, which
 * calls ConnectionGone if it goes first.
 */
#include "SQLStatement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "SQLOracle.h"
#include "SQLUtilities.h"

namespace {

// Session error texts are cut to 511 characters (this size minus one) before they go into an
// exception.
constexpr size_t kErrorTextSize = 512;
// Largest piece of a long value handed to the cursor at once: a 150000-character value goes as
// 64000, 64000 and a last piece of 22000.
constexpr size_t kPieceSize = 64000;

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock, truncated, so anything under 1 ms reads 0 in the trace
// timings.
long long MillisecondsSince(Clock::time_point prmStart) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - prmStart).count();
}

// Installed as the exception dumper by every statement constructor, so an SQLException reads the
// text through the virtual Dump of the actual statement class.
void DumpForException(SQLStatement* prmStatementP, std::string& prmOut, int prmTextOnly) {
  prmStatementP->Dump(prmOut, prmTextOnly);
}

// Vendor code 0 and no statement pointer: the exception carries only the text built so far.
[[noreturn]] void ThrowNoConnection(const std::string& prmText) {
  throw SQLException("The statement has no database connection", nullptr, 0, prmText.c_str());
}

// The client buffer of a value of an SQL type (a long text as a plain
// text). Dates, identifiers and nullable ints bring their own indicator;
// their arrays are arrays of the whole objects.
struct ValueBuffer {
  // Type, length and address the client reads or writes; its indicator and skips are filled in by
  // the caller.
  oci::Buffer buffer;
  // Stays null for plain texts and numbers, which have no indicator of their own.
  oci::Indicator* ownIndicator = nullptr;
  // Size of the whole object (date, identifier, nullable int), used as the array stride when none
  // is given; 0 for the other types.
  size_t elementSize = 0;
};

// False for a type without a client buffer.
bool MakeValueBuffer(int prmType, void* prmValueP, int prmSize, ValueBuffer& prmOut) {
  // The data address starts as the caller's value; the date, identifier and nullable-int cases
  // replace it with the storage inside the object.
  oci::Buffer& b = prmOut.buffer;
  b.data = prmValueP;
  switch (prmType) {
    case SQL_STRING_T:
    case SQL_LONGTEXT_T:
      b.type = oci::ExtType::Text;
      // Texts use the size the caller gave, not the length of the string in the buffer.
      b.length = prmSize;
      return true;
    case SQL_INT_T:
    case SQL_ULONG_T:
      b.type = oci::ExtType::Int32;
      // Ints and unsigned values both go as a 4-byte signed integer on the client side.
      b.length = 4;
      return true;
    case SQL_DOUBLE_T:
      b.type = oci::ExtType::Float64;
      b.length = 8;
      return true;
    case SQL_DATE_T: {
      SQLDate* date = static_cast<SQLDate*>(prmValueP);
      b.data = date->GetDataP();
      b.type = oci::ExtType::Date7;
      // The client works on the date's own raw bytes and uses the indicator held in the SQLDate.
      b.length = SQLDate::PRIVATE_DATA_SIZE;
      prmOut.ownIndicator = date->GetIndicatorP();
      prmOut.elementSize = sizeof(SQLDate);
      return true;
    }
    case SQL_ID_T: {
      SQLId* id = static_cast<SQLId*>(prmValueP);
      b.data = &id->id;
      b.type = oci::ExtType::Int32;
      b.length = 4;
      prmOut.ownIndicator = &id->indicator;
      prmOut.elementSize = sizeof(SQLId);
      return true;
    }
    case SQL_NINT_T: {
      SQLNInt* n = static_cast<SQLNInt*>(prmValueP);
      b.data = &n->value;
      b.type = oci::ExtType::Int32;
      b.length = 4;
      prmOut.ownIndicator = &n->indicator;
      prmOut.elementSize = sizeof(SQLNInt);
      return true;
    }
    // Callers assert on false and skip that column or placeholder.
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// SQLBinding
// ---------------------------------------------------------------------------

SQLBinding::SQLBinding(int prmType, void* prmValueP, int prmMaxSize)
    : dataType(prmType), valueP(prmValueP), maxSize(prmMaxSize), indicator(0), momentP(nullptr),
      hrIdP(nullptr) {
  // The typed Bind methods of SQLSelect overwrite the member of valueIfNull that matches their
  // type.
  valueIfNull.d = 0;
}

// ---------------------------------------------------------------------------
// SQLStatement
// ---------------------------------------------------------------------------

SQLStatement::SQLStatement(DatabaseConnection* prmConnectionP)
    : databaseConnectionP(prmConnectionP != nullptr ? prmConnectionP
                                                    : DatabaseConnection::GetDefault()),
      isPrepared(0) {
  // Each construction installs the same dumper, replacing whatever was installed before.
  SQLException::SetStatementDumper(DumpForException);
  // The where clause keeps a pointer back to its statement.
  whereClause.itsStatementP = this;
  statementText.reserve(100);
  HV_PRECONDITION(databaseConnectionP != 0);
  // No connection given and no default connection: the constructor throws before any cursor is
  // opened.
  if (databaseConnectionP == nullptr) ThrowNoConnection(statementText);
  // A failing return code and a missing cursor both throw, with the session's error text and the
  // return code as vendor code.
  std::unique_ptr<oci::Cursor> opened;
  int rc = databaseConnectionP->GetSession()->OpenCursor(&opened);
  if (rc != oci::kOk || !opened) {
    std::string text = databaseConnectionP->GetSession()->ErrorText(rc);
    if (text.size() >= kErrorTextSize) text.resize(kErrorTextSize - 1);
    throw SQLException(text.c_str(), nullptr, rc, "");
  }
  // The cursor is kept only after success, so a throwing constructor leaves nothing to close.
  cursor = std::move(opened);
  // Registered last, so the connection only learns of statements whose cursor is open.
  databaseConnectionP->Register(this);
}

SQLStatement::~SQLStatement() {
  if (databaseConnectionP == nullptr) {
    // The connection went first and closed the cursor.
    SQLDebugOutput("Static SQLStatement not destroyed.\n");
    return;
  }
  // Unregistered before the close, so the connection no longer holds this statement while its
  // cursor is closing.
  databaseConnectionP->Unregister(this);
  if (cursor) {
    try {
      // A close failure is never thrown out of the destructor: it is built into an exception only
      // to write its text to the trace file when tracing is on.
      int rc = cursor->Close();
      if (rc != oci::kOk) {
        std::string text = databaseConnectionP->GetSession()->ErrorText(rc);
        std::string sql;
        Dump(sql, 1);
        SQLException failure(text.c_str(), nullptr, rc, sql.c_str());
        if (SQLTraceOn()) SQLTrace("SQLException: ", failure.GetText());
      }
    } catch (...) {
      // Anything thrown while reporting is swallowed and only noted on the debugger output.
      SQLDebugOutput("SQLStatement: closing the cursor failed\n");
    }
  }
}

// Called when the connection goes away: closes and drops the cursor and clears the connection, so
// later calls throw through RequireConnection and the destructor skips Unregister.
void SQLStatement::ConnectionGone() noexcept {
  if (cursor) cursor->Close();
  cursor.reset();
  databaseConnectionP = nullptr;
}

// Checked before each cursor use; the exception carries the text built so far.
void SQLStatement::RequireConnection() const {
  if (databaseConnectionP == nullptr || !cursor) ThrowNoConnection(statementText);
}

// A null text appends nothing.
SQLStatement& SQLStatement::operator<<(const char* prmTextP) {
  if (prmTextP != nullptr) statementText += prmTextP;
  return *this;
}

SQLStatement& SQLStatement::operator<<(const HCOREString& prmText) {
  statementText += prmText.Str();
  return *this;
}

// The table goes through the from clause's own operator<<.
void SQLStatement::AddTable(const HCOREString& prmTable) { fromClause << prmTable; }

DatabaseConnection* SQLStatement::GetDatabaseConnectionP() const {
  HV_POSTCONDITION(databaseConnectionP != 0);
  RequireConnection();
  return databaseConnectionP;
}

// Reads the cursor's last return code, turns it into the session's error text (cut to 511
// characters) and throws with this statement, so the exception can dump its text; it never
// returns.
void SQLStatement::ThrowError() {
  RequireConnection();
  int rc = cursor->ReturnCode();
  std::string text = databaseConnectionP->GetSession()->ErrorText(rc);
  if (text.size() >= kErrorTextSize) text.resize(kErrorTextSize - 1);
  throw SQLException(text.c_str(), this, rc);
}

// Parses the whole current text; a parse failure throws through ThrowError.
void SQLStatement::ParseText() {
  RequireConnection();
  if (cursor->Parse(statementText.c_str()) != oci::kOk) ThrowError();
}

// Parses only text streamed in with <<; empty text is marked prepared without parsing. The flag is
// set only after a successful parse.
void SQLStatement::Prepare() {
  HV_PRECONDITION(!isPrepared);
  if (!statementText.empty()) ParseText();
  isPrepared = 1;
}

// The base Prepare parses any streamed-in text on its own and sets the flag; the subclass text is
// then appended after it and the whole text parsed again. Placeholders are bound only when there
// are any. On any failure the flag and the old text come back, so Prepare can be tried again.
void SQLStatement::PrepareAppended(const std::function<void()>& prmAppendText) {
  std::string savedText = statementText;
  try {
    SQLStatement::Prepare();
    prmAppendText();
    ParseText();
    if (!dynAssignV.empty()) Bind();
  } catch (...) {
    isPrepared = 0;
    statementText = savedText;
    throw;
  }
}

// Whether the statement is literal is decided before the run. A statement without placeholders is
// reset after the run, thrown or not, so it can be built anew; one with placeholders keeps text
// and bindings and a later run only sends the current values.
void SQLStatement::RunThenResetLiteral(const std::function<void()>& prmRun) {
  bool literal = dynAssignV.empty();
  try {
    prmRun();
  } catch (...) {
    if (literal) Reset();
    throw;
  }
  if (literal) Reset();
}

// Only a non-empty where clause adds text: "a=1" becomes " WHERE a=1".
void SQLStatement::AppendWhere(std::string& prmText) const {
  if (whereClause.Length() > 0) {
    prmText += " WHERE ";
    prmText += whereClause.text;
  }
}

// Prepares lazily, traces the text, executes, finishes any long value in pieces, then traces the
// timings.
void SQLStatement::Execute() {
  RequireConnection();
  // Kept for the trace label, since Prepare changes the flag.
  int wasPrepared = isPrepared;
  long long parseMs = 0;
  if (!isPrepared) {
    auto start = Clock::now();
    Prepare();
    parseMs = MillisecondsSince(start);
  }
  // The text is traced before the execution, so a failing statement still appears in the trace.
  bool trace = SQLTraceOn() != 0;
  if (trace) {
    std::string text;
    Dump(text, 1);
    SQLTrace("EXECUTE: ", text.c_str());
  }
  auto start = Clock::now();
  int rc = cursor->Execute();
  if (rc != oci::kOk) {
    // These codes mean a long value bound in pieces is awaited; SendLongValue completes the
    // execution.
    if (rc == oci::kNextPieceDue || rc == oci::kNextPieceDue2) {
      SendLongValue();
    } else {
      ThrowError();
    }
  }
  // The execution time includes sending the pieces.
  long long execMs = MillisecondsSince(start);
  // A timing line is written only when parse or execution took at least 1 ms: parse 0 ms and
  // execution 250 ms give "PARSING: (NULL) -- EXEC: 0.250000 Secs".
  if (trace && (execMs >= 1 || parseMs >= 1)) {
    // Static, so one string serves all statements and is overwritten on each call.
    static std::string timing;
    char part[64];
    if (wasPrepared) {
      timing = "PARSING: (Already parsed) --";
    } else if (parseMs == 0) {
      timing = "PARSING: (NULL) --";
    } else {
      std::snprintf(part, sizeof part, "PARSING: %lf Secs --", static_cast<double>(parseMs) / 1000);
      timing = part;
    }
    std::snprintf(part, sizeof part, " EXEC: %lf Secs", static_cast<double>(execMs) / 1000);
    timing += part;
    SQLTrace("ELAPSED TIME: ", timing.c_str());
  }
}

// Takes the buffer and size of the subclass's first long text; a negative size counts as 0 and a
// null buffer sends empty text. Each turn asks which piece is expected, sends up to 64000
// characters and executes again until the cursor answers kOk. A 100000-character value goes as
// 64000 (First) then 36000 (Last).
void SQLStatement::SendLongValue() {
  const char* buffer = GetLongDataBuffer();
  size_t length = static_cast<size_t>(std::max(GetLongDataSize(), 0));
  size_t offset = 0;
  bool lastSent = false;
  for (;;) {
    if (lastSent) ThrowError();  // the cursor asks for more than the value holds
    oci::Piece expected = oci::Piece::First;
    if (cursor->GetPieceInfo(&expected) != oci::kOk) ThrowError();
    size_t remaining = length - offset;
    size_t piece = std::min(remaining, kPieceSize);
    // Only a First request is kept; any other kind is answered as Next.
    oci::Piece kind = expected == oci::Piece::First ? oci::Piece::First : oci::Piece::Next;
    // A remainder that fits, even exactly 64000 or 0 characters, is sent as the Last piece.
    if (remaining <= kPieceSize) {
      kind = oci::Piece::Last;
      lastSent = true;
    }
    if (cursor->SetPiece(kind, buffer != nullptr ? buffer + offset : "", piece) != oci::kOk)
      ThrowError();
    offset += piece;
    int rc = cursor->Execute();
    if (rc == oci::kOk) return;
    if (rc != oci::kNextPieceDue && rc != oci::kNextPieceDue2) ThrowError();
  }
}

// Single-row binding: no stride, no arrays.
void SQLStatement::Bind() { BindVariables(0, 0); }

// Long texts are bound by name to be sent in pieces later. Other values are bound by number for
// single rows, or by name ":n" with a skip for arrays. The skip is the given stride, else the
// object size: an array of SQLId with stride 0 steps sizeof(SQLId).
void SQLStatement::BindVariables(size_t prmStride, int prmArray) {
  RequireConnection();
  for (const SQLDynAssign& v : dynAssignV) {
    if (v.dataType == SQL_LONGTEXT_T) {
      char name[16];
      std::snprintf(name, sizeof name, ":%d", v.number);
      if (cursor->BindLongInPieces(name) != oci::kOk) ThrowError();
      continue;
    }
    ValueBuffer value;
    if (!MakeValueBuffer(v.dataType, v.valueP, v.size, value)) {
      HV_DEFAULT_ASSERT();
      continue;
    }
    oci::Buffer b = value.buffer;
    // Plain texts and numbers get no indicator here; dates, identifiers and nullable ints use
    // their own.
    b.indicator = value.ownIndicator;
    if (prmArray) {
      size_t skip = prmStride != 0 ? prmStride : value.elementSize;
      b.valueSkip = skip;
      b.indicatorSkip = skip;
      char name[16];
      std::snprintf(name, sizeof name, ":%d", v.number);
      if (cursor->BindByName(name, b) != oci::kOk) ThrowError();
    } else if (cursor->BindByNumber(v.number, b) != oci::kOk) {
      ThrowError();
    }
  }
}

// Numbers are 1-based in order of registration, so the third placeholder is ":3". Only the pointer
// is stored: the variable must live until execution and its value at that time is sent.
HCOREString SQLStatement::GenerateVarName(void* prmValueP, int prmType, int prmSize) {
  SQLDynAssign v{prmValueP, static_cast<int>(dynAssignV.size()) + 1, prmType, prmSize};
  dynAssignV.push_back(v);
  HCOREString generatedVarName = ":" + std::to_string(v.number);
  HV_ASSERT(generatedVarName.Length() > 1);
  return generatedVarName;
}

// The cursor is cancelled but stays open for reuse; text, clauses and placeholders are cleared.
// Subclasses clear their own parts after calling this.
void SQLStatement::Reset() {
  if (cursor) cursor->Cancel();
  dynAssignV.clear();
  isPrepared = 0;
  statementText.clear();
  fromClause.Clear();
  whereClause.Clear();
}

// The base statement gives its text whatever textOnly says.
void SQLStatement::Dump(std::string& prmOut, int) { prmOut += statementText; }

// Writes the where text, then the values of the placeholders from prmFirst on, the first under a
// header and the rest after a comma. prmFirst skips those of the SET or VALUES part: with two
// assigned values, the where values start at index 2.
void SQLStatement::DumpBoundVariables(std::string& prmOut, size_t prmFirst) {
  if (whereClause.Length() == 0) return;
  prmOut += whereClause.text;
  prmOut += "\n";
  for (size_t i = prmFirst; i < dynAssignV.size(); ++i) {
    prmOut += i == prmFirst ? "BINDED WHERE VARIABLES:\n" : ",";
    prmOut += "\t";
    prmOut += GetDynamicValueText(i);
    prmOut += "\n";
  }
}

// Out of range gives empty text. Strings are read up to their size without needing a terminator;
// null dates, identifiers and nullable ints read "NULL"; long texts and unknown types give empty
// text.
std::string SQLStatement::GetDynamicValueText(size_t prmDynIndexToGet) {
  HV_ASSERT(prmDynIndexToGet < dynAssignV.size());
  if (prmDynIndexToGet >= dynAssignV.size()) return std::string();
  const SQLDynAssign& v = dynAssignV[prmDynIndexToGet];
  char buf[64];
  switch (v.dataType) {
    case SQL_STRING_T: {
      const char* text = static_cast<const char*>(v.valueP);
      return std::string(text, strnlen(text, static_cast<size_t>(std::max(v.size, 0))));
    }
    case SQL_INT_T: return std::to_string(*static_cast<const int*>(v.valueP));
    case SQL_ULONG_T: return std::to_string(*static_cast<const unsigned*>(v.valueP));
    case SQL_DOUBLE_T:
      std::snprintf(buf, sizeof buf, "%lf", *static_cast<const double*>(v.valueP));
      return buf;
    case SQL_DATE_T: {
      const SQLDate* date = static_cast<const SQLDate*>(v.valueP);
      return date->IsNull() ? std::string("NULL") : date->Format("%d/%m/%Y %H:%M:%S");
    }
    case SQL_ID_T: {
      HRId id = static_cast<const SQLId*>(v.valueP)->GetValue();
      return id == INV_ID ? std::string("NULL") : std::to_string(id);
    }
    case SQL_NINT_T: {
      const SQLNInt* n = static_cast<const SQLNInt*>(v.valueP);
      return n->IsNull() ? std::string("NULL") : std::to_string(n->value);
    }
    default: return std::string();
  }
}

// ---------------------------------------------------------------------------
// SQLSelect
// ---------------------------------------------------------------------------

SQLSelect::SQLSelect(DatabaseConnection* prmConnectionP)
    : SQLStatement(prmConnectionP), distinct(0), forUpdate(0) {}

SQLSelect::~SQLSelect() = default;

// Binding i belongs to output position i+1 (see DefineColumns); a null column name adds an empty
// entry to the list.
void SQLSelect::AddBinding(const char* prmColumn, std::unique_ptr<SQLBinding> prmBinding) {
  if (!columnList.empty()) columnList += ",";
  columnList += prmColumn != nullptr ? prmColumn : "";
  vBindings.push_back(std::move(prmBinding));
}

// Adds a select-list entry with no output binding; DefineColumns numbers only the bindings, by
// their order in vBindings.
void SQLSelect::AddColumn(const char* prmColumn) {
  if (!columnList.empty()) columnList += ",";
  columnList += prmColumn != nullptr ? prmColumn : "";
}

void SQLSelect::BindString(const char* prmColumn, char* prmBufP, int prmMaxSize) {
  AddBinding(prmColumn, std::make_unique<SQLBinding>(SQL_STRING_T, prmBufP, prmMaxSize));
}

// The null replacement is copied now; a null pointer gives 0.
void SQLSelect::BindInt(const char* prmColumn, int* prmValueP, const int* prmValueIfNullP) {
  auto b = std::make_unique<SQLBinding>(SQL_INT_T, prmValueP, -1);
  HV_PRECONDITION(prmValueIfNullP != 0);
  b->valueIfNull.i = prmValueIfNullP != nullptr ? *prmValueIfNullP : 0;
  AddBinding(prmColumn, std::move(b));
}

void SQLSelect::BindULong(const char* prmColumn, unsigned* prmValueP,
                          const unsigned* prmValueIfNullP) {
  auto b = std::make_unique<SQLBinding>(SQL_ULONG_T, prmValueP, -1);
  HV_PRECONDITION(prmValueIfNullP != 0);
  b->valueIfNull.u = prmValueIfNullP != nullptr ? *prmValueIfNullP : 0;
  AddBinding(prmColumn, std::move(b));
}

void SQLSelect::BindDouble(const char* prmColumn, double* prmValueP,
                           const double* prmValueIfNullP) {
  auto b = std::make_unique<SQLBinding>(SQL_DOUBLE_T, prmValueP, -1);
  HV_PRECONDITION(prmValueIfNullP != 0);
  b->valueIfNull.d = prmValueIfNullP != nullptr ? *prmValueIfNullP : 0.0;
  AddBinding(prmColumn, std::move(b));
}

void SQLSelect::BindDate(const char* prmColumn, SQLDate* prmDateP) {
  AddBinding(prmColumn, std::make_unique<SQLBinding>(SQL_DATE_T, prmDateP, -1));
}

void SQLSelect::BindId(const char* prmColumn, SQLId* prmIdP) {
  AddBinding(prmColumn, std::make_unique<SQLBinding>(SQL_ID_T, prmIdP, -1));
}

void SQLSelect::BindNInt(const char* prmColumn, SQLNInt* prmValueP) {
  AddBinding(prmColumn, std::make_unique<SQLBinding>(SQL_NINT_T, prmValueP, -1));
}

void SQLSelect::BindLongText(const char* prmColumn, char* prmBufP, int prmSize) {
  AddBinding(prmColumn, std::make_unique<SQLBinding>(SQL_LONGTEXT_T, prmBufP, prmSize));
}

// The binding owns an SQLDate that the cursor fills; ConvertRow copies its moment into the
// caller's HVMoment after each row.
void SQLSelect::BindMoment(const char* prmColumn, HVMoment* prmMmtPtrP) {
  auto b = std::make_unique<SQLBinding>(SQL_DATE_T, nullptr, -1);
  HV_PRECONDITION(prmMmtPtrP != 0 && b->dataType == SQL_DATE_T);
  b->ownedDate = std::make_unique<SQLDate>();
  b->valueP = b->ownedDate.get();
  b->momentP = prmMmtPtrP;
  AddBinding(prmColumn, std::move(b));
}

// Same pattern as BindMoment: an owned SQLId receives the column and its value is copied into the
// caller's HRId after each row.
void SQLSelect::BindHRId(const char* prmColumn, HRId* prmUlongPtrP) {
  auto b = std::make_unique<SQLBinding>(SQL_ID_T, nullptr, -1);
  HV_PRECONDITION(prmUlongPtrP != 0 && b->dataType == SQL_ID_T);
  b->ownedId = std::make_unique<SQLId>();
  b->valueP = b->ownedId.get();
  b->hrIdP = prmUlongPtrP;
  AddBinding(prmColumn, std::move(b));
}

// Text placed after the where clause and before FOR UPDATE, such as an ORDER BY.
void SQLSelect::AppendTail(const char* prmTextP) {
  if (prmTextP != nullptr) tail += prmTextP;
}

// Replaces the text with a built SELECT: columns "a,b", table T, where "a>:1" and forUpdate give
// "SELECT a,b FROM T WHERE a>:1 FOR UPDATE"; no table gives "FROM Dual". It then parses, defines
// the output columns and binds the where placeholders.
void SQLSelect::Prepare() {
  std::string savedText = statementText;
  SQLStatement::Prepare();
  try {
    std::string text = "SELECT ";
    if (distinct) text += "DISTINCT ";
    text += columnList;
    if (fromClause.Length() > 0) {
      text += " FROM ";
      text += fromClause.text;
    } else {
      text += " FROM Dual";
    }
    AppendWhere(text);
    if (!tail.empty()) {
      text += " ";
      text += tail;
    }
    if (forUpdate) text += " FOR UPDATE";
    statementText = text;
    ParseText();
    DefineColumns();
    Bind();
  } catch (...) {
    // Restored so a later call can rebuild from the same parts.
    isPrepared = 0;
    statementText = savedText;
    throw;
  }
}

// Output position i+1 for binding i; long texts are defined as plain text with their size.
void SQLSelect::DefineColumns() {
  RequireConnection();
  for (size_t i = 0; i < vBindings.size(); ++i) {
    SQLBinding& binding = *vBindings[i];
    ValueBuffer value;
    if (!MakeValueBuffer(binding.dataType, binding.valueP, binding.maxSize, value)) {
      HV_DEFAULT_ASSERT();
      continue;
    }
    // Output columns have their indicator in the binding, whatever the type.
    oci::Buffer b = value.buffer;
    b.indicator = &binding.indicator;
    if (cursor->Define(static_cast<int>(i) + 1, b) != oci::kOk) ThrowError();
  }
}

// A no-more-rows code from execution is swallowed: a select with no rows is not an error, and
// Fetch then answers 0.
void SQLSelect::Execute() {
  try {
    SQLStatement::Execute();
  } catch (const SQLException& e) {
    if (e.GetVendorCode() != oci::kNoMoreRows) throw;
  }
}

// One row; 1 when a row came, 0 when there are no more.
int SQLSelect::Fetch() {
  int one = 1;
  return FetchRows(one);
}

// prmNumRowsToFetch is in and out. A null without indicator is accepted. A single row is converted
// into the bindings, all as null when none came; a batch only updates the count from the cursor's
// processed rows. Answers 0 once the cursor reports no more rows.
int SQLSelect::FetchRows(int& prmNumRowsToFetch) {
  HV_PRECONDITION(prmNumRowsToFetch >= 1 && prmNumRowsToFetch <= 32767);
  RequireConnection();
  int rc = cursor->Fetch(prmNumRowsToFetch);
  if (rc != oci::kOk && rc != oci::kNullWithoutIndicator && rc != oci::kNoMoreRows) ThrowError();
  if (prmNumRowsToFetch == 1) {
    ConvertRow(rc == oci::kNoMoreRows);
  } else {
    prmNumRowsToFetch = static_cast<int>(cursor->RowsProcessed());
  }
  return rc == oci::kNoMoreRows ? 0 : 1;
}

// prmNoRow treats every column as null. Non-null values stay as fetched, except strings, which
// pass through hvstrctb; null strings become empty when the buffer has room; null numbers take
// their valueIfNull.
void SQLSelect::ConvertRow(int prmNoRow) {
  for (auto& bp : vBindings) {
    SQLBinding& b = *bp;
    bool isNull = prmNoRow || b.indicator < 0;
    switch (b.dataType) {
      case SQL_STRING_T:
        if (isNull) {
          if (b.maxSize > 0) static_cast<char*>(b.valueP)[0] = '\0';
        } else {
          hvstrctb(static_cast<char*>(b.valueP));
        }
        break;
      case SQL_INT_T:
        if (isNull) *static_cast<int*>(b.valueP) = b.valueIfNull.i;
        break;
      case SQL_ULONG_T:
        if (isNull) *static_cast<unsigned*>(b.valueP) = b.valueIfNull.u;
        break;
      case SQL_DOUBLE_T:
        if (isNull) *static_cast<double*>(b.valueP) = b.valueIfNull.d;
        break;
      case SQL_DATE_T: {
        SQLDate* date = static_cast<SQLDate*>(b.valueP);
        if (isNull) {
          date->SetNull();
        } else {
          *date->GetIndicatorP() = 0;
          date->MarkFetched();
        }
        break;
      }
      case SQL_ID_T: {
        SQLId* id = static_cast<SQLId*>(b.valueP);
        if (isNull) {
          *id = INV_ID;
        } else {
          *id = id->id;
        }
        break;
      }
      case SQL_NINT_T: {
        SQLNInt* n = static_cast<SQLNInt*>(b.valueP);
        if (isNull) {
          // A null nullable int reads -1 with indicator -1.
          n->value = -1;
          n->indicator = -1;
        } else {
          n->indicator = 0;
        }
        break;
      }
      default: break;  // a long text stays as delivered
    }
    // Runs for every row, null or not, so BindMoment and BindHRId targets always follow the owned
    // objects.
    if (b.momentP != nullptr && b.ownedDate) *b.momentP = b.ownedDate->GetMoment();
    if (b.hrIdP != nullptr && b.ownedId) *b.hrIdP = b.ownedId->GetValue();
  }
}

// Also drops the bindings with their owned dates and ids, the columns, tail and flags.
void SQLSelect::Reset() {
  SQLStatement::Reset();
  vBindings.clear();
  columnList.clear();
  tail.clear();
  distinct = 0;
  forUpdate = 0;
}

// Text only, or the text followed by tables, columns and the where clause with its bound values.
void SQLSelect::Dump(std::string& prmOut, int prmTextOnly) {
  prmOut += statementText;
  if (prmTextOnly) return;
  prmOut += "\n";
  prmOut += "DETAILLED SELECT:\n";
  prmOut += "TABLE(S):         ";
  prmOut += fromClause.text;
  prmOut += "\n";
  prmOut += "COLUMN(S):        ";
  prmOut += columnList;
  prmOut += "\n";
  if (whereClause.Length() > 0) {
    prmOut += "WHERE CLAUSE:     ";
    DumpBoundVariables(prmOut, 0);
  }
}

// Only the first long-text binding is ever sent in pieces.
const char* SQLSelect::GetLongDataBuffer() {
  for (auto& b : vBindings)
    if (b->dataType == SQL_LONGTEXT_T) return static_cast<const char*>(b->valueP);
  return nullptr;
}

int SQLSelect::GetLongDataSize() {
  for (auto& b : vBindings)
    if (b->dataType == SQL_LONGTEXT_T) return b->maxSize;
  return 0;
}

// ---------------------------------------------------------------------------
// SQLModify
// ---------------------------------------------------------------------------

void SQLModify::AssignText(const char* prmColumnNameP, const char* prmTextP) {
  // A null text becomes the literal NULL.
  if (prmTextP == nullptr) {
    AssignRaw(prmColumnNameP, "NULL");
    return;
  }
  std::string text = prmTextP;
  // Trailing blanks are cut; an empty or all-blank text becomes ''.
  size_t end = text.find_last_not_of(' ');
  text.erase(end == std::string::npos ? 0 : end + 1);
  std::string literal = "'";
  for (char c : text) {
    literal += c;
    // Quotes are doubled: O'Neil becomes 'O''Neil'.
    if (c == '\'') literal += '\'';
  }
  literal += "'";
  AssignRaw(prmColumnNameP, literal.c_str());
}

void SQLModify::AssignInt(const char* prmColumnNameP, int prmValue) {
  AssignRaw(prmColumnNameP, std::to_string(prmValue).c_str());
}

void SQLModify::AssignULong(const char* prmColumnNameP, unsigned prmValue) {
  AssignRaw(prmColumnNameP, std::to_string(prmValue).c_str());
}

// The value goes in as FormatDouble's text, through a 64-character buffer.
void SQLModify::AssignDouble(const char* prmColumnNameP, double prmValue) {
  char buffer[64];
  AssignRaw(prmColumnNameP, FormatDouble(prmValue, buffer));
}

void SQLModify::Assign(const char* prmColumnNameP, const SQLId& prmId) {
  HRId id = prmId.GetValue();
  // The invalid id becomes NULL.
  AssignRaw(prmColumnNameP, id == INV_ID ? "NULL" : std::to_string(id).c_str());
}

void SQLModify::Assign(const char* prmColumnNameP, const SQLDate& prmDate) {
  AssignRaw(prmColumnNameP, prmDate.ToSQLText().c_str());
}

void SQLModify::AssignSysdate(const char* prmColumnNameP) { AssignRaw(prmColumnNameP, "SYSDATE"); }

// The column gets a ":n" placeholder; the value is read from the buffer at execution.
void SQLModify::AssignBound(const char* prmColumnNameP, char* prmBufP, int prmSize) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmBufP, SQL_STRING_T, prmSize).Data());
}

void SQLModify::AssignBound(const char* prmColumnNameP, int* prmValueP) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmValueP, SQL_INT_T, -1).Data());
}

void SQLModify::AssignBound(const char* prmColumnNameP, SQLNInt* prmValueP) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmValueP, SQL_NINT_T, -1).Data());
}

void SQLModify::AssignBound(const char* prmColumnNameP, unsigned* prmValueP) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmValueP, SQL_ULONG_T, -1).Data());
}

void SQLModify::AssignBound(const char* prmColumnNameP, double* prmValueP) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmValueP, SQL_DOUBLE_T, -1).Data());
}

void SQLModify::AssignBound(const char* prmColumnNameP, SQLDate* prmDateP) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmDateP, SQL_DATE_T, -1).Data());
}

void SQLModify::AssignBound(const char* prmColumnNameP, SQLId* prmIdP) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmIdP, SQL_ID_T, -1).Data());
}

// This value is sent in pieces when the cursor asks during Execute.
void SQLModify::AssignLongBound(const char* prmColumnNameP, char* prmBufP, int prmSize) {
  AssignRaw(prmColumnNameP, GenerateVarName(prmBufP, SQL_LONGTEXT_T, prmSize).Data());
}

const char* SQLModify::GetLongDataBuffer() {
  for (const SQLDynAssign& v : dynAssignV)
    if (v.dataType == SQL_LONGTEXT_T) return static_cast<const char*>(v.valueP);
  return nullptr;
}

int SQLModify::GetLongDataSize() {
  for (const SQLDynAssign& v : dynAssignV)
    if (v.dataType == SQL_LONGTEXT_T) return v.size;
  return 0;
}

// Splits an assignment list at commas, except that an item holding TO_DATE takes in the next comma
// too: "1,TO_DATE('01/02','DD/MM'),'x'" gives 1, TO_DATE('01/02','DD/MM') and 'x'. Other commas,
// including those inside quoted texts, split items.
std::vector<std::string> SQLModify::SplitValues(const std::string& prmList) {
  std::vector<std::string> items;
  if (prmList.empty()) return items;
  size_t start = 0;
  // A trailing comma yields an empty last item: "a," gives "a" and "".
  while (start <= prmList.size()) {
    size_t comma = prmList.find(',', start);
    std::string item = prmList.substr(start, comma == std::string::npos ? std::string::npos
                                                                         : comma - start);
    // TO_DATE(value, 'format') holds one comma of its own.
    if (item.find("TO_DATE") != std::string::npos && comma != std::string::npos) {
      size_t next = prmList.find(',', comma + 1);
      item = prmList.substr(start, next == std::string::npos ? std::string::npos : next - start);
      comma = next;
    }
    items.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

std::string SQLModify::ValueWithBound(const std::string& prmItem, size_t& prmCounter) {
  // An item holding '?' or starting with ':' counts as a placeholder and gets the next bound
  // value: ":2" becomes ":2 (42)". The counter moves only on placeholders, so afterwards it marks
  // where the where placeholders start.
  bool placeholder = prmItem.find('?') != std::string::npos || (!prmItem.empty() && prmItem[0] == ':');
  if (!placeholder || prmCounter >= dynAssignV.size()) return prmItem;
  return prmItem + " (" + GetDynamicValueText(prmCounter++) + ")";
}

// arrayMode is on while prmPrepare runs, so binding uses arrays and insert preparation skips its
// single-row identity steps; it is cleared on both paths. The result is the cursor's processed-row
// count.
int SQLModify::RunArray(int prmNumElem, int prmFirst, const std::function<void()>& prmPrepare) {
  RequireConnection();
  arrayMode = 1;
  try {
    prmPrepare();
    if (SQLTraceOn()) SQLTrace("BATCH EXECUTE: ", statementText.c_str());
    cursor->ExecuteArray(prmNumElem, prmFirst);
  } catch (...) {
    arrayMode = 0;
    throw;
  }
  arrayMode = 0;
  return static_cast<int>(cursor->RowsProcessed());
}

void SQLModify::Dump(std::string& prmOut, int prmTextOnly) {
  if (prmTextOnly) {
    prmOut += statementText;
    return;
  }
  prmOut += IsInsert() ? "INSERT\n" : "UPDATE\n";
  prmOut += "TABLE(S): ";
  prmOut += fromClause.text;
  prmOut += "\n";
  size_t counter = 0;
  std::vector<std::string> columnsV = GetColumnNames();
  std::vector<std::string> valuesV = GetValues(counter);
  // One value with several columns is the sub-select case: only the columns are listed.
  if (valuesV.size() == 1 && columnsV.size() > 1) {
    for (const std::string& column : columnsV) prmOut += "\t" + column + "\n";
  } else {
    if (columnsV.size() != valuesV.size()) HV_ASSERT(columnsV.size() == valuesV.size());
    prmOut += "FIELDS ASSIGNATION:\n";
    for (size_t i = 0; i < columnsV.size(); ++i)
      prmOut += "\t" + columnsV[i] + " = " + (i < valuesV.size() ? valuesV[i] : "") + "\n";
  }
  if (whereClause.Length() > 0) {
    prmOut += "WHERE CLAUSE: ";
    // The counter left by GetValues skips the placeholders of the assigned values.
    DumpBoundVariables(prmOut, counter);
  }
}

// ---------------------------------------------------------------------------
// SQLInsert
// ---------------------------------------------------------------------------

SQLInsert::SQLInsert(DatabaseConnection* prmConnectionP)
    : SQLModify(prmConnectionP), rowStride(0) {
  columnList.reserve(100);
  valueList.reserve(100);
}

// Columns and values grow side by side so their positions match; a null value text becomes NULL.
void SQLInsert::AssignRaw(const char* prmColumnNameP, const char* prmSqlTextP) {
  HV_PRECONDITION(prmColumnNameP != 0);
  if (!columnList.empty()) {
    columnList += ",";
    valueList += ",";
  }
  columnList += prmColumnNameP != nullptr ? prmColumnNameP : "";
  valueList += prmSqlTextP != nullptr ? prmSqlTextP : "NULL";
}

// Splits the column list at each comma.
std::vector<std::string> SQLInsert::GetColumnNames() const {
  std::vector<std::string> names;
  if (columnList.empty()) return names;
  size_t start = 0;
  for (;;) {
    size_t comma = columnList.find(',', start);
    names.push_back(columnList.substr(start, comma == std::string::npos ? std::string::npos
                                                                        : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

std::vector<std::string> SQLInsert::GetValues(size_t& prmCounter) {
  // From a sub-select: one empty value for all the columns.
  if (valueList.empty()) return std::vector<std::string>(1);
  std::vector<std::string> values = SplitValues(valueList);
  // In array mode the placeholders point at arrays, so no single values are shown.
  if (!dynAssignV.empty() && !arrayMode)
    for (std::string& v : values) v = ValueWithBound(v, prmCounter);
  return values;
}

// The sub-select is prepared on its own cursor only to get its text. Assigning a value afterwards
// fills valueList again, and Prepare then writes VALUES instead of the sub-select.
void SQLInsert::SetSubSelect(SQLSelect& prmSubSelect) {
  valueList.clear();
  prmSubSelect.Prepare();
  subSelectText = prmSubSelect.GetText();
}

// Without auto-increment identities, the identity column is bound to newId when there are
// placeholders (filled at Execute), or given the next id now as a literal; array mode skips both,
// since FillNewIds binds its own array. The text is INSERT INTO t (cols) VALUES (vals), or the
// sub-select in parentheses. On failure the columns, values and placeholders come back, so a retry
// does not add the identity twice.
void SQLInsert::Prepare() {
  HV_PRECONDITION(fromClause.Length() > 0);
  std::string savedColumns = columnList;
  std::string savedValues = valueList;
  size_t savedBound = dynAssignV.size();
  try {
    PrepareAppended([this] {
      DatabaseConnection* connection = GetDatabaseConnectionP();
      if (identityColumn.Length() > 0 && !connection->HasAutoIncrementIdentityFields()) {
        if (!dynAssignV.empty()) {
          if (!arrayMode) AssignBound(identityColumn.Data(), &newId);
        } else if (!arrayMode) {
          connection->GetNextId(newId, HCOREString(fromClause.text));
          Assign(identityColumn.Data(), newId);
        }
      }
      statementText += "INSERT INTO ";
      statementText += fromClause.text;
      statementText += " (";
      statementText += columnList;
      if (!valueList.empty()) {
        statementText += ") VALUES (";
        statementText += valueList;
        statementText += ")";
      } else {
        statementText += ") (";
        statementText += subSelectText;
        statementText += " )";
      }
    });
  } catch (...) {
    columnList = savedColumns;
    valueList = savedValues;
    dynAssignV.resize(savedBound);
    throw;
  }
}

// Arrays use the stride set by ExecuteArray.
void SQLInsert::Bind() { BindVariables(rowStride, arrayMode); }

void SQLInsert::Execute() {
  HV_PRECONDITION(fromClause.Length() > 0);
  RunThenResetLiteral([this] {
    // With placeholders the next id is fetched into newId before each run, and the identity
    // placeholder reads it; literal statements got theirs in Prepare.
    if (!arrayMode && !dynAssignV.empty() && identityColumn.Length() > 0 &&
        !GetDatabaseConnectionP()->HasAutoIncrementIdentityFields())
      GetDatabaseConnectionP()->GetNextId(newId, HCOREString(fromClause.text));
    SQLStatement::Execute();
  });
}

// newId is a member that Reset does not clear, so it still holds the id after a literal statement
// is reset.
SQLId SQLInsert::ExecuteReturningId() {
  HV_PRECONDITION(!GetDatabaseConnectionP()->HasAutoIncrementIdentityFields());
  Execute();
  return newId;
}

// The identity column and sub-select text are cleared too.
void SQLInsert::Reset() {
  SQLStatement::Reset();
  columnList.clear();
  valueList.clear();
  identityColumn = HCOREString();
  subSelectText.clear();
  arrayMode = 0;
}

// prmStride is the distance between elements of every bound array. With prmRetIdV, new ids are
// written into it for the elements from prmFirst up to prmNumElem. An unprepared statement that
// fails gets its parts back.
int SQLInsert::ExecuteArray(size_t prmStride, int prmNumElem, int prmFirst, SQLId* prmRetIdV) {
  HV_PRECONDITION(prmNumElem < 32768);
  if (prmRetIdV != nullptr && identityColumn.Length() == 0) HV_ASSERT(identityColumn.Length() != 0);
  // An unprepared statement that fails gets its parts back as they were,
  // the identity placeholder of FillNewIds included.
  std::string savedColumns = columnList;
  std::string savedValues = valueList;
  size_t savedBound = dynAssignV.size();
  try {
    return RunArray(prmNumElem, prmFirst, [&] {
      rowStride = prmStride;
      if (prmRetIdV != nullptr && identityColumn.Length() > 0)
        FillNewIds(prmRetIdV, prmNumElem, prmFirst);
      if (!isPrepared) Prepare();
    });
  } catch (...) {
    if (!isPrepared) {
      columnList = savedColumns;
      valueList = savedValues;
      dynAssignV.resize(savedBound);
    }
    throw;
  }
}

// Ids come one by one from the connection through one shared select. Element i sits at base plus
// skip times i: stride 24 and i 3 give offset 72. Elements before prmFirst are left untouched.
void SQLInsert::FillNewIds(SQLId* prmRetIdV, int prmNumElem, int prmFirst) {
  HV_PRECONDITION(prmRetIdV != 0 && identityColumn.Length() > 0);
  if (prmRetIdV == nullptr || identityColumn.Length() == 0) return;
  DatabaseConnection* connection = GetDatabaseConnectionP();
  SQLSelect select(connection);
  size_t skip = rowStride != 0 ? rowStride : sizeof(SQLId);
  HCOREString table(fromClause.text);
  for (int i = prmFirst; i < prmNumElem; ++i) {
    SQLId* slot = reinterpret_cast<SQLId*>(reinterpret_cast<char*>(prmRetIdV) + skip * size_t(i));
    connection->GetNextId(*slot, table, &select);
  }
  // A prepared statement already has its identity placeholder, so it is added only before the
  // first preparation.
  if (!isPrepared) AssignBound(identityColumn.Data(), prmRetIdV);
}

// ---------------------------------------------------------------------------
// SQLUpdate
// ---------------------------------------------------------------------------

SQLUpdate::SQLUpdate(DatabaseConnection* prmConnectionP) : SQLModify(prmConnectionP) {
  setList.reserve(100);
}

// Each assignment adds an item "column=value".
void SQLUpdate::AssignRaw(const char* prmColumnNameP, const char* prmSqlTextP) {
  HV_PRECONDITION(prmColumnNameP != 0);
  if (!setList.empty()) setList += ",";
  setList += prmColumnNameP != nullptr ? prmColumnNameP : "";
  setList += "=";
  setList += prmSqlTextP != nullptr ? prmSqlTextP : "NULL";
}

// Each name is the item's text before its first '='.
std::vector<std::string> SQLUpdate::GetColumnNames() const {
  std::vector<std::string> names;
  for (const std::string& item : SplitValues(setList)) names.push_back(item.substr(0, item.find('=')));
  return names;
}

// Each value is the text after the first '='; placeholders are annotated when any are bound.
std::vector<std::string> SQLUpdate::GetValues(size_t& prmCounter) {
  std::vector<std::string> values;
  for (const std::string& item : SplitValues(setList)) {
    size_t eq = item.find('=');
    std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    values.push_back(dynAssignV.empty() ? value : ValueWithBound(value, prmCounter));
  }
  return values;
}

// Builds UPDATE t SET list, plus the where clause when present.
void SQLUpdate::Prepare() {
  HV_PRECONDITION(fromClause.Length() > 0);
  PrepareAppended([this] {
    statementText += "UPDATE ";
    statementText += fromClause.text;
    statementText += " SET ";
    statementText += setList;
    AppendWhere(statementText);
  });
}

void SQLUpdate::Execute() {
  RunThenResetLiteral([this] { SQLStatement::Execute(); });
}

void SQLUpdate::Reset() {
  SQLStatement::Reset();
  setList.clear();
  arrayMode = 0;
}

// Strides 0: each array steps by its own element size.
void SQLUpdate::Bind() { BindVariables(0, arrayMode); }

// Array run over prmNumElem elements from prmFirst; answers the processed-row count.
int SQLUpdate::ExecuteArray(int prmNumElem, int prmFirst) {
  HV_PRECONDITION(prmNumElem < 32768);
  return RunArray(prmNumElem, prmFirst, [this] {
    // A statement prepared for single rows is bound again as arrays.
    if (!isPrepared) {
      Prepare();
    } else {
      Bind();
    }
  });
}

// ---------------------------------------------------------------------------
// SQLDelete
// ---------------------------------------------------------------------------

void SQLDelete::Prepare() {
  // Builds DELETE FROM t, plus the where clause when present.
  HV_PRECONDITION(fromClause.Length() > 0);
  PrepareAppended([this] {
    statementText += "DELETE FROM ";
    statementText += fromClause.text;
    AppendWhere(statementText);
  });
}

// A delete without placeholders is reset after each run.
void SQLDelete::Execute() {
  RunThenResetLiteral([this] { SQLStatement::Execute(); });
}
