// One logged-on database session, and the process-wide default connection
// that statements built without a connection of their own use.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "hcorestr.h"
#include "oci/oci.h"

class SQLId;
class SQLSelect;
class SQLStatement;

class DatabaseConnection {
 public:
  // makeDefault 1: the new connection becomes the default connection.
  explicit DatabaseConnection(int makeDefault = 1);
  // Never throws: a failed log-off is reported to the debugger output and
  // the SQL trace. The statements still open on this connection lose it.
  ~DatabaseConnection();
  DatabaseConnection(const DatabaseConnection&) = delete;
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;

  static DatabaseConnection* GetDefault();

  // Logs on and prepares the session; SQLException on failure. The
  // password is used for the log-on only. The host (data source) chooses
  // the driver: a server's connection string PostgreSQL, a file path
  // SQLite (unless a driver was set with oci::SetCurrentDriver).
  void Connect(const char* prmUserNameP, const char* prmPasswordP, const char* prmHostNameP);
  // Logs on with the default account and host (see DefaultHost and
  // DefaultAccount) and no password.
  void ConnectFromEnvironment();
  // Logs on with values taken from command-line words: "/user:", "/psw:"
  // and "/dsn:" (keys in any case; a value keeps its case and ends where
  // the next key of the word begins).
  void Connect(int argc, char** argv);

  void SetAutoCommit(int flag);
  void ApplyDefaultAutoCommit();
  // 1 on success (and while autocommit is on), 0 on failure.
  int Commit();
  int Rollback();
  // The next value of the table's sequence: the table name without its
  // first two characters, then "_S". A select given by the caller is
  // prepared on the first call and only executed on the later ones.
  SQLId& GetNextId(SQLId& prmRetId, const HCOREString& prmTableP, SQLSelect* prmSelectP = nullptr);

  int IsConnected() const { return connected; }
  int GetAutoCommit() const { return autocommit; }
  const HCOREString& GetUserName() const { return userName; }

  HCOREString GetSystemTableName() const { return "DUAL"; }
  HCOREString GetVendorName() const { return "Oracle"; }
  int HasAutoIncrementIdentityFields() const { return 0; }
  int HasDefaultAutoCommit() const { return 0; }

  // The client session; statements open their cursors on it.
  oci::Session* GetSession() const { return session.get(); }
  // The name of the driver the session came from ("SQLite", "PostgreSQL").
  const std::string& GetDriverName() const { return driverName; }
  // Why the last log-on failed, in the driver's words (never a password);
  // empty after a log-on that succeeded.
  const std::string& GetLogOnReason() const { return logOnReason; }
  // Whether the session may read but not write the database (a database
  // file its user may not write).
  bool IsReadOnly() const { return connected == 1 && session && session->ReadOnly(); }

  // Defaults of a log-on: OracleHost and DatabaseName when set; otherwise,
  // when HGODEVSITE is set, the development host and account configured
  // with SetDevelopmentDefaults; otherwise empty.
  static HCOREString DefaultHost();
  static HCOREString DefaultAccount();
  static void SetDevelopmentDefaults(const char* prmHostP, const char* prmAccountP);

 private:
  friend class SQLStatement;
  void Register(SQLStatement* prmStatementP) { statements.insert(prmStatementP); }
  void Unregister(SQLStatement* prmStatementP) { statements.erase(prmStatementP); }

  std::unique_ptr<oci::Session> session;
  oci::Driver* sessionDriver;  // the driver the session came from
  std::string driverName;
  std::string logOnReason;
  int autocommit;
  int connected;
  HCOREString userName;
  std::set<SQLStatement*> statements;
};
