// The driver tests on the private PostgreSQL server: one new database for
// each test.
#include "driver_target.h"
#include "oci/postgres_driver.h"
#include "pg_server.h"

// Only the PostgreSQL target, so a test binary built with this file runs every driver test against
// the server.
std::vector<const DriverTarget*> DriverTargets() { return {&PostgresTarget()}; }

namespace {

// The scratch directory is not needed: each call asks the server for a new, empty database.
std::string MakeDatabase(const std::string&) { return pgtest::NewDatabase(); }

// Names a database the server does not have, so the log-on fails.
std::string BadConnect(const std::string&) { return pgtest::ConnectString("no_such_database"); }

std::vector<std::string> SequenceDdl(const std::string& name) {
  return {"CREATE SEQUENCE " + name};
}

// A deferred foreign key fails at the commit, which ends the transaction.
std::vector<std::string> AbortingSetup() {
  // abort_p stays empty, so inserting 1 into abort_t has no parent row, and the deferred check
  // fails when the transaction commits.
  return {"CREATE TABLE abort_p (k INTEGER PRIMARY KEY)",
          "CREATE TABLE abort_t (x INTEGER REFERENCES abort_p (k) DEFERRABLE INITIALLY DEFERRED)"};
}

std::vector<std::string> RaisingSetup() {
  // The doubled quotes escape the function body inside the string. The trigger fires after each
  // row, so row 1 is already stored when row 2 raises.
  return {"CREATE TABLE raise_t (x INTEGER)",
          "CREATE FUNCTION raise_t_refuse() RETURNS trigger LANGUAGE plpgsql AS "
          "'BEGIN RAISE EXCEPTION ''the trigger refuses 2''; END'",
          "CREATE TRIGGER raise_t_insert AFTER INSERT ON raise_t FOR EACH ROW "
          "WHEN (NEW.x = 2) EXECUTE FUNCTION raise_t_refuse()"};
}

}  // namespace

const DriverTarget& PostgresTarget() {
  // timestamp(0) keeps no fractions of a second.
  static const DriverTarget target{"PostgreSQL",  oci::PostgresDriver, MakeDatabase,
                                   BadConnect,    SequenceDdl,         AbortingSetup,
                                   "INSERT INTO abort_t (x) VALUES (1)", RaisingSetup,
                                   "timestamp(0)"};
  return target;
}
