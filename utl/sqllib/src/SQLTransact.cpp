/*
 * Keeps a process-wide list of live transaction guards so that guards nested on one connection
 * cooperate: a guard's commit reaches the connection only when no other guard on that connection
 * is alive, and a rollback by any of them marks the others failed so that their later commits roll
 * back instead. The destructor ends each guard, committing or rolling back depending on whether an
 * exception is propagating, and removes the guard from the list.
 */
#include "SQLTransact.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "DatabaseConnection.h"
#include "SQLOracle.h"
#include "SQLStatement.h"
#include "hvlib.h"

namespace {

// The live guards in order of construction.
std::vector<SQLTransact*>& Guards() {
  // Function-local static, so the list is built on first use whatever the order of static
  // initialization.
  static std::vector<SQLTransact*> guards;
  return guards;
}

void Report(const char* prmTextP) noexcept {
  try {
    std::string text = std::string("SQLTransact: ") + prmTextP + "\n";
    SQLDebugOutput(text.c_str());
    if (SQLTraceOn()) SQLTrace("TRANSAC: ", text.c_str());
  } catch (...) {
  }
}

}  // namespace

SQLTransact::SQLTransact(DatabaseConnection* prmConnectP)
    : itsConnectP(prmConnectP != nullptr ? prmConnectP : DatabaseConnection::GetDefault()),
      rolledBack(0), failed(0), uncaughtAtStart(std::uncaught_exceptions()) {
  HV_POSTCONDITION(itsConnectP != 0);
  if (itsConnectP == nullptr)
    throw SQLException("The transaction has no database connection", nullptr, 0, "");
  Guards().push_back(this);
}

SQLTransact::~SQLTransact() {
  try {
    if (itsConnectP != nullptr) {
      // Comparing with the count taken at construction separates an unwinding through this guard's
      // scope from a guard that is merely destroyed inside a catch handler or during an unwinding
      // already under way.
      if (std::uncaught_exceptions() > uncaughtAtStart) {
        if (!rolledBack && Rollback() != 1)
          Report("the rollback while an exception propagated failed");
      } else if (!rolledBack && Commit() != 1 && !failed) {
        Report("the commit failed");
      }
    }
  } catch (...) {
    Report("the transaction could not be ended");
  }
  auto& guards = Guards();
  guards.erase(std::remove(guards.begin(), guards.end(), this), guards.end());
}

int SQLTransact::OtherGuardOnConnection() const {
  for (const SQLTransact* g : Guards())
    if (g != this && g->itsConnectP == itsConnectP) return 1;
  return 0;
}

void SQLTransact::MarkOthersFailed() {
  for (SQLTransact* g : Guards())
    if (g != this && g->itsConnectP == itsConnectP) g->failed = 1;
}

int SQLTransact::RollbackFailed(const char* prmWhenP) {
  MarkOthersFailed();
  itsConnectP->Rollback();
  Report((std::string("another guard rolled the transaction back; ") + prmWhenP +
          " rolled back what followed instead of committing it")
             .c_str());
  return 0;
}

int SQLTransact::Commit() {
  HV_PRECONDITION(itsConnectP != 0);
  if (itsConnectP == nullptr) return 0;
  if (failed) return RollbackFailed("the commit");
  // An inner guard leaves the commit to the last guard alive on the connection.
  if (OtherGuardOnConnection()) return 1;
  return itsConnectP->Commit();
}

int SQLTransact::Rollback() {
  rolledBack = 1;
  if (itsConnectP == nullptr) return 0;
  MarkOthersFailed();
  return itsConnectP->Rollback();
}

int SQLTransact::SetIsolationLevel(int prmLevel) {
  if (itsConnectP == nullptr)
    throw SQLException("The transaction has no database connection", nullptr, 0, "");
  if (OtherGuardOnConnection()) return 0;
  const char* level = nullptr;
  switch (prmLevel) {
    case 0:
    case 2:
    case 3: level = "READ COMMITTED"; break;
    case 4: level = "SERIALIZABLE"; break;
    case 1: return 0;
    default: {
      std::string text = "SET TRANSACTION ISOLATION LEVEL " + std::to_string(prmLevel);
      throw SQLException("Unknown transaction isolation level", nullptr, 0, text.c_str());
    }
  }
  SQLStatement statement(itsConnectP);
  statement << "SET TRANSACTION ISOLATION LEVEL " << level;
  statement.Execute();
  return 1;
}

void SQLTransact::ConnectionGone(DatabaseConnection* prmConnectP) noexcept {
  for (SQLTransact* g : Guards())
    if (g->itsConnectP == prmConnectP) g->itsConnectP = nullptr;
}
