// Transaction guards. Guards may nest on one connection: while more than one
// is alive there, only the last one left commits, so that an inner operation
// does not commit its caller's work.
#pragma once

class DatabaseConnection;

class SQLTransact {
 public:
  // On the given connection, else on the default one; SQLException when
  // there is neither.
  explicit SQLTransact(DatabaseConnection* prmConnectP = nullptr);
  // Commits unless the guard was rolled back; rolls back instead while an
  // exception propagates, and when another guard rolled the transaction
  // back meanwhile. Never throws: a failure is reported to the debugger
  // output and the SQL trace.
  virtual ~SQLTransact();
  SQLTransact(const SQLTransact&) = delete;
  SQLTransact& operator=(const SQLTransact&) = delete;

  // 1 without doing anything while another guard is alive on the same
  // connection; otherwise the connection's commit (1 done, 0 failed). A
  // guard whose transaction another guard rolled back commits nothing: it
  // rolls back what followed and answers 0.
  virtual int Commit();
  // Rolls the connection back at once, whatever other guards exist; the
  // other guards alive on the connection will commit nothing.
  virtual int Rollback();
  // Levels 0, 2 and 3 read committed, 4 serializable: 1 when set. 0 and
  // nothing sent for level 1 and while another guard is alive on the
  // connection; SQLException for any other level.
  int SetIsolationLevel(int prmLevel);

  DatabaseConnection* GetConnection() const { return itsConnectP; }
  int IsRolledBack() const { return rolledBack; }
  // 1 when another guard rolled the transaction back while this one lived.
  int HasFailed() const { return failed; }

  // Called by a connection that is destroyed: its guards lose it.
  static void ConnectionGone(DatabaseConnection* prmConnectP) noexcept;

 private:
  int OtherGuardOnConnection() const;
  void MarkOthersFailed();
  // Rolls back the work of a failed transaction and reports it.
  int RollbackFailed(const char* prmWhenP);

  DatabaseConnection* itsConnectP;
  int rolledBack;
  int failed;
  int uncaughtAtStart;
};
