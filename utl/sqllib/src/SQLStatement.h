// Statements: a cursor on a connection, a text built from parts, bound
// variables and, for selects, output columns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DatabaseConnection.h"
#include "SQLDate.h"
#include "SQLWhere.h"
#include "hcorestr.h"
#include "hvlib.h"
#include "oci/oci.h"

// Type codes of bound variables and output columns.
enum SQLDataType {
  SQL_STRING_T = 0,
  SQL_INT_T = 1,
  SQL_ULONG_T = 2,
  SQL_DOUBLE_T = 3,
  SQL_DATE_T = 4,
  SQL_ID_T = 5,
  SQL_NINT_T = 6,
  SQL_LONGTEXT_T = 7,
};

using HRId = uint32_t;
inline constexpr HRId INV_ID = 0xFFFFFFFFu;

// A nullable identifier: INV_ID is NULL.
class SQLId {
 public:
  SQLId() : id(INV_ID), indicator(-1) {}
  SQLId(const HRId& prmId) { *this = prmId; }
  SQLId(const SQLId& prmObj) = default;
  SQLId& operator=(const SQLId& prmObj) = default;
  SQLId& operator=(const HRId& prmId) {
    id = prmId;
    indicator = prmId == INV_ID ? -1 : 0;
    return *this;
  }
  HRId GetValue() const { return indicator < 0 ? INV_ID : id; }
  bool operator==(const HRId& prmId) const { return GetValue() == prmId; }

  HRId id;
  oci::Indicator indicator;
};
static_assert(sizeof(SQLId) == 8);

// A nullable signed integer.
class SQLNInt {
 public:
  SQLNInt() : value(0), indicator(-1) {}
  SQLNInt(int prmValue) : value(prmValue), indicator(0) {}
  SQLNInt& operator=(int prmValue) {
    value = prmValue;
    indicator = 0;
    return *this;
  }
  void SetNull() { indicator = -1; }
  int IsNull() const { return indicator < 0 ? 1 : 0; }
  int GetValue() const { return value; }

  int32_t value;
  oci::Indicator indicator;
};

// One bound variable: placeholder number (from 1), type code, size (text
// buffer size or long-text length; -1 for fixed-size types).
struct SQLDynAssign {
  void* valueP;
  int number;
  int dataType;
  int size;
};

// One output column of a select.
class SQLBinding {
 public:
  SQLBinding(int prmType, void* prmValueP, int prmMaxSize);
  SQLBinding(const SQLBinding&) = delete;
  SQLBinding& operator=(const SQLBinding&) = delete;

  int dataType;
  void* valueP;
  int maxSize;
  oci::Indicator indicator;
  union {
    int i;
    unsigned u;
    double d;
  } valueIfNull;
  HVMoment* momentP;  // BindMoment: the caller's moment
  HRId* hrIdP;        // BindHRId: the caller's identifier
  std::unique_ptr<SQLDate> ownedDate;
  std::unique_ptr<SQLId> ownedId;
};

class SQLSelect;

class SQLStatement {
 public:
  // Runs on the given connection, else on the default one; SQLException
  // when there is neither.
  explicit SQLStatement(DatabaseConnection* prmConnectionP = nullptr);
  // Never throws.
  virtual ~SQLStatement();
  SQLStatement(const SQLStatement&) = delete;
  SQLStatement& operator=(const SQLStatement&) = delete;

  // Appends to the text of a plain statement.
  SQLStatement& operator<<(const char* prmTextP);
  SQLStatement& operator<<(const HCOREString& prmText);

  SQLWhere& Where() { return whereClause; }
  SQLFrom& From() { return fromClause; }
  void AddTable(const HCOREString& prmTable);
  // Adds both tables to the FROM list when missing and appends the outer
  // join "M.F1 = T.F2(+)" to the WHERE clause (F2 empty: F1).
  void AddOuterJoin(const HCOREString& prmMainTableName, const HCOREString& prmOptionalFKTable,
                    const HCOREString& prmLinkedFieldTable1,
                    const HCOREString& prmLinkedFieldTable2 = HCOREString());

  // The statement's connection; SQLException when it is gone.
  DatabaseConnection* GetDatabaseConnectionP() const;

  virtual void Execute();
  virtual void Reset();
  // textOnly 1: the statement text; 0: the detailed description.
  virtual void Dump(std::string& prmOut, int prmTextOnly);
  virtual const char* GetLongDataBuffer() { return nullptr; }
  virtual int GetLongDataSize() { return 0; }
  virtual void Prepare();
  virtual void Bind();
  virtual void DumpBoundVariables(std::string& prmOut, size_t prmFirst);
  virtual std::string GetDynamicValueText(size_t prmDynIndexToGet);

  // Adds a bound variable and gives its placeholder ":n".
  HCOREString GenerateVarName(void* prmValueP, int prmType, int prmSize);

  int IsPrepared() const { return isPrepared; }
  const std::string& GetText() const { return statementText; }
  size_t GetBoundCount() const { return dynAssignV.size(); }
  oci::Cursor* GetCursor() const { return cursor.get(); }

  // Throws the SQLException of the cursor's last return code.
  [[noreturn]] void ThrowError();

 protected:
  // SQLException unless the statement still has its connection.
  void RequireConnection() const;
  // Parses the text; ThrowError on failure.
  void ParseText();
  // Binds every variable; with a stride, as arrays of elements that lie
  // that many bytes apart.
  void BindVariables(size_t prmStride, int prmArray);
  void SendLongValue();
  // Prepares the statement with the text prmAppendText adds, then binds
  // its variables; on failure the statement is unprepared again and its
  // text as it was.
  void PrepareAppended(const std::function<void()>& prmAppendText);
  // Runs prmRun; a literal statement (one without bound variables) is
  // empty again afterwards, whether it succeeded or not.
  void RunThenResetLiteral(const std::function<void()>& prmRun);
  // " WHERE " and the clause, when there is one.
  void AppendWhere(std::string& prmText) const;

  SQLWhere whereClause;
  SQLFrom fromClause;
  std::vector<SQLDynAssign> dynAssignV;
  DatabaseConnection* databaseConnectionP;
  int isPrepared;
  std::unique_ptr<oci::Cursor> cursor;
  std::string statementText;

 private:
  friend class DatabaseConnection;
  // Called by the connection when it is destroyed first: the cursor is
  // closed and every later use throws.
  void ConnectionGone() noexcept;
};

class SQLSelect : public SQLStatement {
 public:
  explicit SQLSelect(DatabaseConnection* prmConnectionP = nullptr);
  ~SQLSelect() override;

  void BindString(const char* prmColumn, char* prmBufP, int prmMaxSize);
  void BindInt(const char* prmColumn, int* prmValueP, const int* prmValueIfNullP);
  void BindULong(const char* prmColumn, unsigned* prmValueP, const unsigned* prmValueIfNullP);
  void BindDouble(const char* prmColumn, double* prmValueP, const double* prmValueIfNullP);
  void BindDate(const char* prmColumn, SQLDate* prmDateP);
  void BindId(const char* prmColumn, SQLId* prmIdP);
  void BindNInt(const char* prmColumn, SQLNInt* prmValueP);
  void BindLongText(const char* prmColumn, char* prmBufP, int prmSize);
  void BindMoment(const char* prmColumn, HVMoment* prmMmtPtrP);
  void BindHRId(const char* prmColumn, HRId* prmUlongPtrP);
  void AddColumn(const char* prmColumn);
  void SetDistinct() { distinct = 1; }
  void SetForUpdate() { forUpdate = 1; }
  void AppendTail(const char* prmTextP);

  // A 1403 from the execution is dropped.
  void Execute() override;
  void Reset() override;
  void Dump(std::string& prmOut, int prmTextOnly) override;
  const char* GetLongDataBuffer() override;
  int GetLongDataSize() override;
  void Prepare() override;

  // The next row into the variables; 0 when none is left (every variable
  // then holds its NULL value).
  virtual int Fetch();
  // Fetches n rows (1 to 32767); for n > 1, n becomes the cumulative count
  // of rows fetched by this execution. 0 when the rows ran out.
  int FetchRows(int& prmNumRowsToFetch);
  virtual void DefineColumns();

  const std::string& GetColumnList() const { return columnList; }

 protected:
  void AddBinding(const char* prmColumn, std::unique_ptr<SQLBinding> prmBinding);
  void ConvertRow(int prmNoRow);

  std::string columnList;
  std::string tail;
  int distinct;
  int forUpdate;
  std::vector<std::unique_ptr<SQLBinding>> vBindings;
};

// Base of inserts and updates: columns assigned SQL literals or bound
// variables.
class SQLModify : public SQLStatement {
 public:
  explicit SQLModify(DatabaseConnection* prmConnectionP = nullptr)
      : SQLStatement(prmConnectionP), arrayMode(0) {}

  // The text without trailing blanks, single quotes doubled, between
  // single quotes; "NULL" for none.
  void AssignText(const char* prmColumnNameP, const char* prmTextP);
  void AssignInt(const char* prmColumnNameP, int prmValue);
  void AssignULong(const char* prmColumnNameP, unsigned prmValue);
  void AssignDouble(const char* prmColumnNameP, double prmValue);
  void Assign(const char* prmColumnNameP, const SQLId& prmId);
  void Assign(const char* prmColumnNameP, const SQLDate& prmDate);
  void AssignSysdate(const char* prmColumnNameP);
  void AssignBound(const char* prmColumnNameP, char* prmBufP, int prmSize);
  void AssignBound(const char* prmColumnNameP, int* prmValueP);
  void AssignBound(const char* prmColumnNameP, SQLNInt* prmValueP);
  void AssignBound(const char* prmColumnNameP, unsigned* prmValueP);
  void AssignBound(const char* prmColumnNameP, double* prmValueP);
  void AssignBound(const char* prmColumnNameP, SQLDate* prmDateP);
  void AssignBound(const char* prmColumnNameP, SQLId* prmIdP);
  void AssignLongBound(const char* prmColumnNameP, char* prmBufP, int prmSize);

  void Dump(std::string& prmOut, int prmTextOnly) override;
  const char* GetLongDataBuffer() override;
  int GetLongDataSize() override;

  virtual int IsInsert() const { return 0; }
  virtual void AssignRaw(const char* prmColumnNameP, const char* prmSqlTextP) = 0;
  virtual std::vector<std::string> GetColumnNames() const = 0;
  // The values; bound ones get their current value added, counted on
  // from prmCounter.
  virtual std::vector<std::string> GetValues(size_t& prmCounter) = 0;

 protected:
  static std::vector<std::string> SplitValues(const std::string& prmList);
  // An item that is a placeholder gets its bound value added.
  std::string ValueWithBound(const std::string& prmItem, size_t& prmCounter);
  // Runs rows first to n - 1 of the bound arrays, arrayMode set meanwhile;
  // prmPrepare readies the statement for arrays first. Returns the rows
  // processed.
  int RunArray(int prmNumElem, int prmFirst, const std::function<void()>& prmPrepare);

  int arrayMode;
};

class SQLInsert : public SQLModify {
 public:
  explicit SQLInsert(DatabaseConnection* prmConnectionP = nullptr);

  int IsInsert() const override { return 1; }
  void AssignRaw(const char* prmColumnNameP, const char* prmSqlTextP) override;
  std::vector<std::string> GetColumnNames() const override;
  std::vector<std::string> GetValues(size_t& prmCounter) override;

  void SetIdentityColumn(const char* prmColumnNameP) { identityColumn = prmColumnNameP ? prmColumnNameP : ""; }
  void SetSubSelect(SQLSelect& prmSubSelect);
  const SQLId& GetNewId() const { return newId; }

  // A literal insert is empty again after it ran, whether it succeeded
  // or not.
  void Execute() override;
  void Prepare() override;
  void Reset() override;
  void Bind() override;
  SQLId ExecuteReturningId();
  // Inserts rows first to n - 1 of arrays whose elements lie stride bytes
  // apart; with ids and an identity column, draws one identifier per row
  // into ids first. Returns the rows processed.
  int ExecuteArray(size_t prmStride, int prmNumElem, int prmFirst, SQLId* prmRetIdV = nullptr);
  virtual void FillNewIds(SQLId* prmRetIdV, int prmNumElem, int prmFirst);

 protected:
  std::string columnList;
  std::string valueList;
  HCOREString identityColumn;
  std::string subSelectText;
  SQLId newId;
  size_t rowStride;
};

class SQLUpdate : public SQLModify {
 public:
  explicit SQLUpdate(DatabaseConnection* prmConnectionP = nullptr);

  void AssignRaw(const char* prmColumnNameP, const char* prmSqlTextP) override;
  std::vector<std::string> GetColumnNames() const override;
  std::vector<std::string> GetValues(size_t& prmCounter) override;

  void Execute() override;
  void Prepare() override;
  void Reset() override;
  void Bind() override;
  // Runs rows first to n - 1 of the bound variables taken as arrays (each
  // variable's elements lie its own size apart). Returns the rows
  // processed.
  int ExecuteArray(int prmNumElem, int prmFirst);

 protected:
  std::string setList;
};

class SQLDelete : public SQLStatement {
 public:
  explicit SQLDelete(DatabaseConnection* prmConnectionP = nullptr)
      : SQLStatement(prmConnectionP) {}
  void Execute() override;
  void Prepare() override;
};
