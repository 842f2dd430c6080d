// Batch statements: many rows per call of the client's array interface
// behind the row-at-a-time interface of their bases. A batch select reads
// its rows in chunks and hands them out one per Fetch; a batch insert or
// update collects one row per Execute from the caller's bound variables and
// sends a chunk when it is full, when Flush is called and, as a last
// resort, when it is destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SQLStatement.h"

// The arrays of one output column or bound variable: element i of the data
// lies at i * ElementSize(); one indicator per element.
class SQLBatchVar {
 public:
  // Elements of a text (and of a long text) are maxSize bytes; doubles 8,
  // dates 7, every other type 4.
  SQLBatchVar(int prmDataType, int prmMaxSize, int prmArrayCount);

  int ElementSize() const;
  char* ElementP(int prmArrayIndex);
  const char* ElementP(int prmArrayIndex) const;
  oci::Indicator GetIndicator(int prmArrayIndex) const;
  void SetIndicator(int prmArrayIndex, oci::Indicator prmValue);
  // The client buffer of the whole array.
  oci::Buffer ArrayBuffer();
  // The text of element i as the dumps show it.
  std::string ValueText(int prmArrayIndex) const;

  int dataType;
  int maxSize;
  int arrayCount;

 private:
  std::vector<char> dataV;
  std::vector<oci::Indicator> indicatorsV;
};

class SQLBatchSelect : public SQLSelect {
 public:
  explicit SQLBatchSelect(DatabaseConnection* prmConnectionP = nullptr);
  ~SQLBatchSelect() override;

  // Executes and reads the first chunk of prmNumRowsToFetch rows. Executed
  // again, the chunk must stay the same (SQLException 226008 otherwise).
  void Execute() override { Execute(1000); }
  void Execute(int prmNumRowsToFetch);
  // The next row into the caller's variables; 0 when none is left.
  int Fetch() override;
  void DefineColumns() override;
  // Also drops the chunk buffers: the next Execute starts afresh.
  void Reset() override;

  int GetFetchChunk() const { return fetchChunk; }
  int GetTotalDelivered() const { return totalDelivered; }

 protected:
  void ReadChunk();

  int currentRow;
  int fetchChunk;
  int moreRows;
  int rowsLeft;
  int totalDelivered;
  std::vector<SQLBatchVar> batchDataV;
};

class SQLBatchInsert : public SQLInsert {
 public:
  explicit SQLBatchInsert(DatabaseConnection* prmConnectionP = nullptr);
  // Sends the rows still collected; never throws. Call Flush first to learn
  // whether they were stored: a failure here is only reported (debugger
  // output and SQL trace) with the number of rows lost.
  ~SQLBatchInsert() override;

  // Collects the current values of the bound variables as one row.
  void Execute() override { AddRow(1000, nullptr); }
  // The first row of a batch fixes the chunk size (1 to 32767). With an
  // identity column each row gets a new identifier from the table's
  // sequence when its chunk is sent; prmIdsP receives them in row order.
  void AddRow(int prmChunk, std::vector<SQLId>* prmIdsP);
  // Sends the collected rows; SQLException when a row was not stored (the
  // collected rows are dropped then).
  void Flush(std::vector<SQLId>* prmIdsP = nullptr);
  void Reset() override;
  void Dump(std::string& prmOut, int prmTextOnly) override;
  void Bind() override;
  std::string GetDynamicValueText(size_t prmDynIndexToGet) override;
  void FillNewIds(SQLId* prmRetIdV, int prmNumElem, int prmFirst) override;

  int GetCollectedRows() const { return currentNumOfElements; }
  int GetTotalProcessed() const { return totalProcessed; }

 protected:
  int writeChunk;
  int currentNumOfElements;
  std::unique_ptr<SQLId[]> identityChunkP;
  int totalProcessed;
  std::vector<SQLBatchVar> batchDataV;
};

class SQLBatchUpdate : public SQLUpdate {
 public:
  explicit SQLBatchUpdate(DatabaseConnection* prmConnectionP = nullptr);
  // As for SQLBatchInsert: sends what is left, never throws.
  ~SQLBatchUpdate() override;

  void Execute() override { AddRow(1000); }
  void AddRow(int prmChunk);
  void Flush();
  void Reset() override;
  void Bind() override;
  std::string GetDynamicValueText(size_t prmDynIndexToGet) override;

  int GetCollectedRows() const { return currentNumOfElements; }
  int GetTotalProcessed() const { return totalProcessed; }

 protected:
  int writeChunk;
  int currentNumOfElements;
  int totalProcessed;
  std::vector<SQLBatchVar> batchDataV;
};
