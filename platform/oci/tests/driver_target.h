// What the driver tests need to know of one driver. Each driver's test
// file defines one target; the driver tests run on every target.
#pragma once

#include <string>
#include <vector>

#include "oci/oci.h"

struct DriverTarget {
  std::string name;
  oci::Driver& (*driver)();
  // Makes an empty database under the given scratch directory and returns
  // its connect string.
  std::string (*makeDatabase)(const std::string& dir);
  // A connect string under the directory that cannot be logged on to.
  std::string (*badConnect)(const std::string& dir);
  // Statements that make a sequence whose first value is 1.
  std::vector<std::string> (*sequenceDdl)(const std::string& name);
  // Statements that make the table abort_t(x INTEGER), and one statement
  // after which the database itself rolls back the whole transaction
  // (at once or at commit).
  std::vector<std::string> (*abortingSetup)();
  std::string abortingStatement;
  // Statements that make the table raise_t(x INTEGER) with a trigger that
  // raises an error after a row with x = 2 was written, in a way the
  // database itself does not undo the statement's earlier rows.
  std::vector<std::string> (*raisingSetup)();
  // Column type of dates with a time of day.
  std::string dateType;
};

// Every target the driver tests run on.
std::vector<const DriverTarget*> DriverTargets();

const DriverTarget& SqliteTarget();
const DriverTarget& RecordingTarget();
const DriverTarget& PostgresTarget();
