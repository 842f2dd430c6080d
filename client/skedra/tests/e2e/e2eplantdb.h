// The fixture of the desktop tests on the plant chart with its database file:
// a folder of the test's own holding the chart and a copy of the database.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2edesk.h"
#include "e2eplant.h"

namespace e2e {

// A test on the desktop with the plant chart and a copy of its database in a
// folder of the test's own (kept when the test fails); skipped without Xvfb
// or xdotool.
class PlantDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Xserver::Name().empty() || !HaveCommand("xdotool"))
      GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh)";
    folder_ = fs::temp_directory_path() /
              ("skedra_e2e_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PlantFolder(folder_);
    fs::copy_file(SKEDRA_E2E_DB, folder_ / "plant.db");
  }
  void TearDown() override {
    program_.reset();
    if (!HasFailure() && !folder_.empty()) fs::remove_all(folder_);
  }

  fs::path folder_;
  std::unique_ptr<Program> program_;
};

}  // namespace e2e
