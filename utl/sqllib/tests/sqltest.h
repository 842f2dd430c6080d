// Support shared by the database library's tests: a scratch SQLite
// database with a small schema, scripted messages and boxes, and records of
// contract checks and debugger output.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DatabaseConnection.h"
#include "SQLDate.h"
#include "SQLOracle.h"
#include "oci/recording_driver.h"

namespace sqltest {

// Library messages with fixed texts.
class MapSource : public SQLMessageSource {
 public:
  bool StartDefault(const char*) override { return true; }
  bool Fetch(long number, std::string* text) override;
  std::map<long, std::string> texts;
};

// Contract checks and error-hook reports, in order.
extern std::vector<std::string> g_checks;
// Debugger output, joined.
extern std::string g_debug;
// Texts shown in boxes, in order; the boxes answer OK.
extern std::vector<std::string> g_boxes;

// A scratch directory with the database file "test.db":
//   skedra_sequences                the driver's sequences (Item_S from 100,
//                                   UserMOStepMove_S and _S from 1)
//   M_Item(ItemID, Code, Qty, Amount, Due DATE, Note, Uns)
//   M_UserMOStepMove(MoveID, MOStepID NOT NULL, NewDate DATE, FromID, ToID)
//   M_Long(ID, Body)
//   M_MO(MOID, Code), M_MOStep(MOStepID, MOID, Name)
//   M_UserParam, M_SysParam, M_InterParam(paramNumber, ParamValue)
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs SQL directly on the file (for set-up and checks).
  void Sql(const std::string& sql);
  // The first column of the first row, as text ("NULL" for none).
  std::string Value(const std::string& sql);

  // A connection logged on to the scratch database.
  std::unique_ptr<DatabaseConnection> Connected(int makeDefault = 1);

  std::filesystem::path dir_;
  std::string db_;
  MapSource source_;
  SQLMessageSource* oldSource_ = nullptr;
};

// A scratch database with a default connection through a driver that
// records the statements parsed; TZ set to the given zone meanwhile, when
// there is one.
class ConnectedTest : public DbTest {
 protected:
  explicit ConnectedTest(const char* timeZone = nullptr) : timeZone_(timeZone) {}
  void SetUp() override;
  void TearDown() override;
  // Runs before the connection is made (extra tables, rows, messages).
  virtual void BeforeConnect() {}
  // The last statement parsed ("" for none).
  const std::string& LastParsed();

  const char* timeZone_;
  oci::RecordingDriver recording_{oci::SqliteDriver()};
  std::unique_ptr<DatabaseConnection> c_;
};

// A date from "dd/mm/yyyy hh:mm:ss".
SQLDate Date(const char* text);

}  // namespace sqltest
