// The SQLite driver: the connect string is the path of an existing database
// file, opened read-write, or for reading alone when its permissions let it
// be read but not written (ReadOnly answers true; writes are refused). The
// user name and password are not used (SQLite has no accounts: the file's
// permissions guard it).
//
// The session follows the file by its name: before a statement outside a
// transaction, a file that is gone answers kDatabaseNotFound ("the database
// file is gone"), and a file that was replaced or restored since it was
// opened is opened again, so that reads and writes reach the file now on
// disk.
//
// Oracle behaviour it keeps:
// - autocommit off: the first statement that writes begins a transaction;
//   each statement runs inside a savepoint, so a failed one undoes only its
//   own work;
// - a transaction the database rolled back by itself makes the next Commit
//   answer kTransactionRolledBack, and Commit then commits nothing;
// - sequences live in the table below and are drawn by NAME.NEXTVAL; a value
//   once drawn is never drawn again, whatever is rolled back:
//       CREATE TABLE skedra_sequences (name TEXT PRIMARY KEY COLLATE NOCASE,
//                                      last_value INTEGER NOT NULL)
//   (one row per sequence; the driver creates neither table nor rows);
// - dates are stored as "YYYY-MM-DD HH:MM:SS" text; a column declared with
//   DATE or TIME in its type is fetched as text in the session's
//   "DD/MM/YYYY HH:MM:SS" form;
// - an empty text bound is NULL;
// - foreign keys are enforced; a session waits a few seconds for another
//   session's lock, then answers kResourceBusy.
#pragma once

#include "oci/oci.h"

namespace oci {

constexpr const char* kSequenceTable = "skedra_sequences";

}  // namespace oci
