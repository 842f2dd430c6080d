/*
 * Describes SQLite to the driver tests. Each test's database is the file test.db in its scratch
 * directory, and the sequence, aborting and raising setups are written in SQLite's own SQL.
 * SqliteTarget builds this description once. DriverTargets lists it together with the recording
 * target, which copies it and swaps only the driver.
 */
#include <sqlite3.h>

#include "driver_target.h"
#include "oci/sqlite_driver.h"

std::vector<const DriverTarget*> DriverTargets() { return {&SqliteTarget(), &RecordingTarget()}; }

namespace {

std::string MakeDatabase(const std::string& dir) {
  std::string path = dir + "/test.db";
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

// No file of that name is ever made in the directory.
std::string BadConnect(const std::string& dir) { return dir + "/missing.db"; }

std::vector<std::string> SequenceDdl(const std::string& name) {
  // The sequence is a row in the driver's sequence table with last_value 0, so its first drawn
  // value is 1. NOCASE lets the name match in any case.
  return {std::string("CREATE TABLE IF NOT EXISTS ") + oci::kSequenceTable +
              " (name TEXT PRIMARY KEY COLLATE NOCASE, last_value INTEGER NOT NULL)",
          std::string("INSERT INTO ") + oci::kSequenceTable + " VALUES ('" + name + "', 0)"};
}

std::vector<std::string> AbortingSetup() {
  // RAISE(ROLLBACK) ends the whole transaction at once, before the row is written.
  return {"CREATE TABLE abort_t (x INTEGER)",
          "CREATE TRIGGER abort_t_insert BEFORE INSERT ON abort_t "
          "BEGIN SELECT RAISE(ROLLBACK, 'the trigger rolls back'); END"};
}

// RAISE(FAIL) keeps the rows the statement wrote before it.
std::vector<std::string> RaisingSetup() {
  return {"CREATE TABLE raise_t (x INTEGER)",
          "CREATE TRIGGER raise_t_insert AFTER INSERT ON raise_t WHEN NEW.x = 2 "
          "BEGIN SELECT RAISE(FAIL, 'the trigger refuses 2'); END"};
}

}  // namespace

const DriverTarget& SqliteTarget() {
  static const DriverTarget target{"SQLite",     oci::SqliteDriver, MakeDatabase,
                                   BadConnect,   SequenceDdl,       AbortingSetup,
                                   "INSERT INTO abort_t (x) VALUES (1)", RaisingSetup, "DATE"};
  return target;
}
