// The tests' direct access to a SQLite database file: running SQL on it and
// reading the rows of a query, each as its values joined by "|" ("NULL" for
// a missing value).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace qgsqlitefile {

// Runs SQL on the file (made when missing); the error text, "" when none.
// A busy database is waited for a while, as the program itself waits.
inline std::string ExecSql(const std::string& path, const std::string& sql) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    std::string text = handle != nullptr ? sqlite3_errmsg(handle) : "cannot open " + path;
    sqlite3_close(handle);
    return text;
  }
  sqlite3_busy_timeout(handle, 3000);
  char* error = nullptr;
  sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error);
  std::string text = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(handle);
  return text;
}

inline void RunSql(const std::string& path, const std::string& sql) {
  EXPECT_EQ("", ExecSql(path, sql)) << sql;
}

// The rows of a query, read without writing to the file.
inline std::vector<std::string> QueryRows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* handle = nullptr;
  sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_busy_timeout(handle, 3000);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr)) << sql;
  while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      if (i > 0) row += "|";
      const unsigned char* v = sqlite3_column_text(st, i);
      row += v != nullptr ? reinterpret_cast<const char*>(v) : "NULL";
    }
    rows.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(handle);
  return rows;
}

}  // namespace qgsqlitefile
