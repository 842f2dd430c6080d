// The driver tests once more through the recording driver over SQLite: it
// must pass everything through unchanged.
#include "driver_target.h"
#include "oci/recording_driver.h"

namespace {

oci::Driver& Recording() {
  static oci::RecordingDriver driver(oci::SqliteDriver());
  return driver;
}

}  // namespace

const DriverTarget& RecordingTarget() {
  static const DriverTarget target = [] {
    DriverTarget t = SqliteTarget();
    t.name = "RecordingOverSQLite";
    t.driver = Recording;
    return t;
  }();
  return target;
}
