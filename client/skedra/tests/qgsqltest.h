// Shared helpers of the query tests: a scratch SQLite database made from
// db/schema.sql, a connection to it, and records of the contract checks and
// of the boxes shown (every box answers OK).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatabaseConnection.h"
#include "SQLOracle.h"
#include "hvlib.h"
#include "qglibtest.h"
#include "qgsqlinf.h"
#include "qgsqlitefile.h"
#include "win/winshim.h"

namespace qgsqltest {

inline std::vector<std::string>& Checks() {
  static std::vector<std::string> checks;
  return checks;
}
inline std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

inline void RecordCheck(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Checks().push_back(text);
}

// The library's debugger output, joined.
inline std::string& Debug() {
  static std::string debug;
  return debug;
}
inline void RecordDebug(const char* piece) { Debug() += piece; }

inline int AnswerOk(const char* text, const char*, unsigned) {
  Boxes().push_back(text != nullptr ? text : "");
  return IDOK;
}

// Library messages with fixed texts.
class Messages : public SQLMessageSource {
 public:
  bool StartDefault(const char*) override { return true; }
  bool Fetch(long number, std::string* text) override {
    *text = number == SQL_MSG_ERROR_CAPTION ? "Database Error" : "";
    return true;
  }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rows of an information table, one line each: "row col style text"
// ("<none>" for an absent text).
inline std::vector<std::string> Dump(const QGSInfoStruct* table) {
  std::vector<std::string> lines;
  const QGSInfoRow* rows = hvvecdat<QGSInfoRow>(table);
  for (int i = 0; i < table->count; ++i) {
    const QGSInfoCell* cells = hvvecdat<QGSInfoCell>(&rows[i].cells);
    for (int j = 0; j < rows[i].cells.count; ++j) {
      lines.push_back(std::to_string(rows[i].key) + " " + std::to_string(cells[j].column) + " " +
                      std::to_string(cells[j].style) + " " +
                      (cells[j].text != nullptr ? cells[j].text : "<none>"));
    }
  }
  return lines;
}

// Compares two dumps line by line, naming each line that differs.
inline void ExpectLines(const std::vector<std::string>& expected,
                        const std::vector<std::string>& actual) {
  size_t n = std::max(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    std::string e = i < expected.size() ? expected[i] : "<missing>";
    std::string a = i < actual.size() ? actual[i] : "<missing>";
    EXPECT_EQ(e, a) << "line " << i;
  }
}

// The text of a cell, "<no cell>" when there is none.
inline std::string Cell(const QGSInfoStruct* table, int row, int column) {
  int r = 0, c = 0;
  if (!QGSFindInfoRow(table, row, &r)) return "<no cell>";
  const QGSInfoRow& line = hvvecdat<QGSInfoRow>(table)[r];
  if (!QGSFindInfoColumn(&line.cells, column, &c)) return "<no cell>";
  const char* text = hvvecdat<QGSInfoCell>(&line.cells)[c].text;
  return text != nullptr ? text : "<none>";
}

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    qglibtest::UseEnglishTexts();
    std::setlocale(LC_ALL, "C");
    hvsetorg(86);
    static const char* const kUnits[] = {"Second", "Minute", "Hour", "Day", "Week"};
    hvsetdur(5, 1, kUnits);
    Checks().clear();
    Boxes().clear();
    hvsetfat(RecordCheck);
    hvseterr(RecordCheck);
    Debug().clear();
    winSetBoxAnswerer(AnswerOk);
    SetSQLDebugReceiver(RecordDebug);
    oldSource_ = SetSQLMessageSource(&messages_);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("skedra_sql_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    db_ = (dir_ / "test.db").string();
    Sql(ReadFile(SKEDRA_SCHEMA));
    hvvecini(&table_, 10);
  }

  void TearDown() override {
    QGSFreeInfoTable(&table_);
    hvvecfre(&table_);
    connection_.reset();
    oci::SetCurrentDriver(nullptr);
    SetSQLMessageSource(oldSource_);
    winSetBoxAnswerer(nullptr);
    SetSQLDebugReceiver(nullptr);
    hvsetfat(nullptr);
    hvseterr(nullptr);
    hvsetdur(0, 0, nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Runs SQL directly on the file.
  void Sql(const std::string& sql) { qgsqlitefile::RunSql(db_, sql); }

  // The rows of a query, one line each, columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) { return qgsqlitefile::QueryRows(db_, sql); }

  // A connection logged on to the scratch database.
  DatabaseConnection* Connect() {
    connection_ = std::make_unique<DatabaseConnection>(1);
    testing::internal::CaptureStdout();
    connection_->Connect("planner", "secret", db_.c_str());
    testing::internal::GetCapturedStdout();
    return connection_.get();
  }

  std::filesystem::path dir_;
  std::string db_;
  std::unique_ptr<DatabaseConnection> connection_;
  QGSInfoStruct table_ = {};
  Messages messages_;
  SQLMessageSource* oldSource_ = nullptr;
};

}  // namespace qgsqltest
