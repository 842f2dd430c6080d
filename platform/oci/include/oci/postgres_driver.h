// The PostgreSQL driver: the connect string is a libpq connection string,
// in either of its forms ("host=... dbname=..." or "postgresql://host/db").
// The user name and password of the log-on are handed to the server as
// values of their own, never written into that string, so a password can
// change nothing else about the connection. A password is never kept,
// traced or put in an error text.
//
// Oracle behaviour it keeps:
// - autocommit off: the first statement that writes (or locks) begins a
//   transaction; each statement inside a transaction runs inside a
//   savepoint, so a failed one undoes only its own work and the
//   transaction goes on;
// - a commit the server answers with a rollback, or that fails, answers
//   kTransactionRolledBack;
// - sequences are the server's own: NAME.NEXTVAL draws from NAME, and a
//   value once drawn is never drawn again;
// - dates are timestamp(0) columns; the session reads date literals day
//   first (DD/MM/YYYY HH:MM:SS) and gives dates fetched as text in that
//   form; SYSDATE is the local time of the client's time zone;
// - an empty text bound is NULL;
// - a session waits a few seconds for another session's lock, then answers
//   kResourceBusy.
#pragma once

#include <string>

#include "oci/oci.h"

namespace oci {

Driver& PostgresDriver();

// Whether a connect string names a server (a libpq URI or a string of
// libpq "keyword=value" settings) rather than a database file.
bool IsServerDataSource(const std::string& connect);

// The connect string with every password in it replaced by "*****", for
// texts shown to a person or written to a log.
std::string DataSourceForDisplay(const std::string& connect);

// Whether the connect string carries a password of its own (a URI's
// "user:password@", or a "password" setting with a value).
bool DataSourceHasPassword(const std::string& connect);

// The connect string with every password in it left out (its setting or
// its place in a URI kept, empty): no piece of it, nor its length, shows.
std::string DataSourceWithoutPasswords(const std::string& connect);

}  // namespace oci
