/*
 * Manages one logged-on database session per DatabaseConnection and the process-wide default
 * connection. Connect picks a driver from the data source and makes a new session when the driver
 * changes. It then logs on, turns autocommit off and runs the session settings; a failed log-on
 * prints a message, sends the driver's reason to the debugger output and throws. The argc/argv
 * Connect parses command-line words into user, password and data source before calling the first
 * Connect. Statements register with the connection and are cut off when the session goes, on a new
 * log-on or on destruction; Commit and Rollback report 1 without touching the session while
 * autocommit is on.
 */
#include "DatabaseConnection.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SQLOracle.h"
#include "SQLStatement.h"
#include "SQLTransact.h"
#include "hvlib.h"
#include "oci/postgres_driver.h"

namespace {

// Set only by a constructor given makeDefault 1, and cleared only by the destructor of that same
// connection.
DatabaseConnection* g_default = nullptr;
HCOREString g_devHost;
HCOREString g_devAccount;

// A variable that is set wins, even when its value is empty; only when it is unset does
// HGODEVSITE, set to any value, select the development value, and otherwise the result is an empty
// string.
HCOREString FromEnvironment(const char* prmName, const HCOREString& prmDevelopment) {
  const char* value = std::getenv(prmName);
  if (value != nullptr) return value;
  if (std::getenv("HGODEVSITE") != nullptr) return prmDevelopment;
  return HCOREString();
}

// Position of the first of the log-on keys at or after start (any case);
// npos when none. The key found goes to *key.
size_t FindKey(const std::string& prmWord, size_t prmStart, const char** prmKey) {
  static const char* const keys[] = {"user:", "psw:", "dsn:"};
  size_t best = std::string::npos;
  for (const char* k : keys) {
    size_t n = std::strlen(k);
    // Each key is searched only up to its first match at or after prmStart, and the earliest of
    // those matches wins across keys: for "/psw:x/user:y" from 0 the result is 1 with "psw:".
    for (size_t i = prmStart; i + n <= prmWord.size(); ++i) {
      if (hvstrnic(prmWord.c_str() + i, k, static_cast<int>(n)) == 0) {
        if (i < best) {
          best = i;
          *prmKey = k;
        }
        break;
      }
    }
  }
  return best;
}

}  // namespace

DatabaseConnection::DatabaseConnection(int makeDefault)
    : session(oci::CurrentDriver().NewSession()), sessionDriver(&oci::CurrentDriver()),
      driverName(oci::CurrentDriver().Name()),
      autocommit(0), connected(0) {
  // hvlibini runs whenever no default connection exists, so it runs again for a connection built
  // after the default one was destroyed.
  if (g_default == nullptr) hvlibini();
  if (makeDefault == 1) g_default = this;
}

DatabaseConnection::~DatabaseConnection() {
  if (g_default == this) g_default = nullptr;
  // The statements left on this connection close their cursors now and
  // refuse every later use.
  std::set<SQLStatement*> left;
  // The walk runs over the set moved out of the member, so any change made to statements during
  // the callbacks cannot disturb it.
  left.swap(statements);
  for (SQLStatement* statement : left) statement->ConnectionGone();
  SQLTransact::ConnectionGone(this);
  // Only a logged-on session is logged off; connected is cleared even when LogOff reports failure,
  // and that failure is traced, never thrown.
  if (connected == 1 && session) {
    try {
      int rc = session->LogOff();
      connected = 0;
      if (rc != oci::kOk) {
        SQLException failure(GetSQLMessage(SQL_MSG_LOGOFF_EXCEPTION).c_str(), nullptr, 0, "");
        if (SQLTraceOn()) SQLTrace("SQLException: ", failure.GetText());
      }
    } catch (...) {
      SQLDebugOutput("DatabaseConnection: log-off failed\n");
    }
  }
}

DatabaseConnection* DatabaseConnection::GetDefault() { return g_default; }

HCOREString DatabaseConnection::DefaultHost() { return FromEnvironment("OracleHost", g_devHost); }

HCOREString DatabaseConnection::DefaultAccount() {
  return FromEnvironment("DatabaseName", g_devAccount);
}

void DatabaseConnection::SetDevelopmentDefaults(const char* prmHostP, const char* prmAccountP) {
  g_devHost = prmHostP != nullptr ? prmHostP : "";
  g_devAccount = prmAccountP != nullptr ? prmAccountP : "";
}

void DatabaseConnection::Connect(const char* prmUserNameP, const char* prmPasswordP,
                                 const char* prmHostNameP) {
  HV_PRECONDITION(prmUserNameP != 0 && prmHostNameP != 0);
  const char* user = prmUserNameP != nullptr ? prmUserNameP : "";
  const char* host = prmHostNameP != nullptr ? prmHostNameP : "";
  const char* password = prmPasswordP != nullptr ? prmPasswordP : "";

  // The data source as shown: a password written into it is masked.
  std::string shownHost = oci::DataSourceForDisplay(host);
  std::fputs(GetSQLMessage(SQL_MSG_CONNECTING, shownHost.c_str(), user).c_str(), stdout);
  std::fflush(stdout);

  oci::Driver& driver = oci::DriverFor(host);
  // A second log-on on the same object, or a change of driver, detaches every registered statement
  // first; transactions are told only when a session was logged on.
  if (connected == 1 || &driver != sessionDriver) {
    // A new log-on replaces the session: its statements lose it.
    std::set<SQLStatement*> left;
    left.swap(statements);
    for (SQLStatement* statement : left) statement->ConnectionGone();
    if (connected == 1) SQLTransact::ConnectionGone(this);
    connected = 0;
  }
  // The session is replaced only for a different driver; with the same driver LogOn runs again on
  // the existing session object.
  if (&driver != sessionDriver) {
    session = driver.NewSession();
    sessionDriver = &driver;
    driverName = driver.Name();
  }
  int rc = session->LogOn(user, password, host);
  if (rc != oci::kOk) {
    std::printf("%s\n", GetSQLMessage(SQL_MSG_LOGON_FAILED).c_str());
    std::fflush(stdout);
    // The driver's reason, for the developer and for a caller that says
    // it to the user: it never holds the password.
    logOnReason = session->ErrorText(rc);
    SQLDebugOutput((logOnReason + "\n").c_str());
    // Vendor code 0 and empty statement text: callers see only the generic message, while the
    // driver's reason stays in logOnReason.
    throw SQLException(GetSQLMessage(SQL_MSG_LOGON_EXCEPTION).c_str(), nullptr, 0, "");
  }
  connected = 1;
  logOnReason.clear();
  userName = user;
  // Autocommit goes off on every log-on, so Commit and Rollback reach the session until
  // SetAutoCommit or ApplyDefaultAutoCommit turns it on.
  SetAutoCommit(0);

  static const char* const settings[] = {
      "ALTER SESSION SET NLS_NUMERIC_CHARACTERS='.,'",
      "ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY HH24:MI:SS'",
      "ALTER SESSION SET NLS_SORT=BINARY",
  };
  // One statement runs the three settings in turn; Reset clears it between them, and an Execute
  // that throws leaves the connection marked connected.
  SQLStatement statement(this);
  for (const char* text : settings) {
    statement << text;
    statement.Execute();
    statement.Reset();
  }
  std::printf("%s\n", GetSQLMessage(SQL_MSG_CONNECTED).c_str());
  std::fflush(stdout);
}

void DatabaseConnection::ConnectFromEnvironment() {
  HCOREString account = DefaultAccount();
  HCOREString host = DefaultHost();
  Connect(account.Data(), "", host.Data());
}

void DatabaseConnection::Connect(int argc, char** argv) {
  HCOREString user = DefaultAccount();
  HCOREString host = DefaultHost();
  HCOREString password;
  // Each word is scanned on its own: within a word the first value of a key wins, while a later
  // word overrides the value an earlier word gave.
  for (int i = 1; i < argc; ++i) {
    if (argv == nullptr || argv[i] == nullptr) continue;
    std::string word = argv[i];
    const char* key = nullptr;
    size_t at = FindKey(word, 0, &key);
    bool seen[3] = {false, false, false};
    while (at != std::string::npos) {
      size_t start = at + std::strlen(key);
      const char* nextKey = nullptr;
      size_t next = FindKey(word, start, &nextKey);
      // For "/user:scott/psw:tiger/dsn:db", "user:" is at 1, so start is 6; "psw:" is at 12 and
      // the slash at 11 is cut, giving "scott"; then "tiger" and, up to the word's end, "db".
      size_t end = next == std::string::npos ? word.size() : next;
      // The slash that introduces the next key is no part of this value.
      if (next != std::string::npos && end > start && word[end - 1] == '/') --end;
      std::string value = word.substr(start, end - start);
      // key always points at one of FindKey's lowercase constants, so its first letter picks the
      // slot whatever case was typed.
      int which = key[0] == 'u' ? 0 : key[0] == 'p' ? 1 : 2;
      if (!seen[which]) {
        seen[which] = true;
        (which == 0 ? user : which == 1 ? password : host) = value;
      }
      at = next;
      key = nextKey;
    }
  }
  HV_POSTCONDITION(user.Length() > 0 && host.Length() > 0);
  Connect(user.Data(), password.Data(), host.Data());
}

void DatabaseConnection::SetAutoCommit(int flag) {
  autocommit = flag != 0 ? 1 : 0;
  if (session) session->SetAutoCommit(flag != 0);
}

void DatabaseConnection::ApplyDefaultAutoCommit() {
  if (HasDefaultAutoCommit() == 1) SetAutoCommit(1);
}

int DatabaseConnection::Commit() {
  // While autocommit is on, nothing is sent to the session and success is reported.
  if (autocommit == 1) return 1;
  auto start = std::chrono::steady_clock::now();
  int result = session->Commit() == oci::kOk ? 1 : 0;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  if (SQLTraceOn()) {
    SQLTrace("TRANSAC: ", "** COMMIT TRANSACTION **");
    char text[64];
    // The elapsed milliseconds are shown as seconds: 1500 ms gives "COMMIT: 1.500000 Secs".
    std::snprintf(text, sizeof text, "COMMIT: %lf Secs", static_cast<double>(ms) / 1000);
    SQLTrace("ELAPSED TIME OF ", text);
  }
  return result;
}

int DatabaseConnection::Rollback() {
  if (autocommit == 1) return 1;
  int result = session->Rollback() == oci::kOk ? 1 : 0;
  if (SQLTraceOn()) SQLTrace("TRANSAC: ", "** ROLLBACK TRANSACTION **");
  return result;
}

SQLId& DatabaseConnection::GetNextId(SQLId& prmRetId, const HCOREString& prmTableP,
                                     SQLSelect* prmSelectP) {
  // The value is fetched into this function-static holder, bound by address when a select is
  // prepared; it is reset to INV_ID on each call so a fetch that delivers nothing fails the
  // postcondition.
  static SQLId holder;
  holder = INV_ID;
  std::unique_ptr<SQLSelect> own;
  SQLSelect* selectStmP = prmSelectP;
  if (selectStmP == nullptr) {
    own = std::make_unique<SQLSelect>(this);
    selectStmP = own.get();
  }
  HV_PRECONDITION(strchr(prmTableP.Data(), ',') == 0);
  HV_PRECONDITION(selectStmP->GetDatabaseConnectionP()->GetSystemTableName().Length() > 0);
  if (!selectStmP->IsPrepared()) {
    // The first two characters of the table name are dropped: "M_Child" selects "Child_S.NEXTVAL"
    // from the system table, and a name of two characters or fewer leaves "_S.NEXTVAL".
    std::string sequence = prmTableP.Length() > 2 ? prmTableP.Str().substr(2) : std::string();
    sequence += "_S.NEXTVAL";
    selectStmP->BindId(sequence.c_str(), &holder);
    selectStmP->From() << GetSystemTableName();
  }
  try {
    selectStmP->Execute();
  } catch (const SQLException& e) {
    e.Display();
  }
  selectStmP->Fetch();
  HV_POSTCONDITION(holder.GetValue() != INV_ID);
  prmRetId = holder;
  return prmRetId;
}
