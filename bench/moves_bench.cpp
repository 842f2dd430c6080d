// Saving the block moves: QGSSaveUserMoves against a plain prepared SQLite
// insert of the same rows in one transaction.
//
//   build/release/bin/moves_bench [rows]
//
// Makes a database of the schema in the temporary folder, then saves the
// rows (10,000 by default) nine times each way and prints the best time of
// each and their ratio. The save's goal: at most 3 times the plain insert.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DatabaseConnection.h"
#include "SQLOracle.h"
#include "hvlib.h"
#include "qgsqlmov.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point prmStart) {
  return std::chrono::duration<double>(Clock::now() - prmStart).count();
}

bool Exec(sqlite3* prmDb, const char* prmSqlP) {
  char* error = nullptr;
  if (sqlite3_exec(prmDb, prmSqlP, nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "%s: %s\n", prmSqlP, error != nullptr ? error : "");
  sqlite3_free(error);
  return false;
}

// The same rows as the save writes, with one prepared statement in one
// transaction (the old rows deleted first, as the save does).
double PlainInsert(const std::string& prmPath, int prmRows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(prmPath.c_str(), &db) != SQLITE_OK) std::exit(1);
  const Clock::time_point start = Clock::now();
  Exec(db, "BEGIN");
  Exec(db, "DELETE FROM M_UserMOStepMove");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO M_UserMOStepMove (UserMOStepMoveID, MOStepID, NewDate, ResourceID)"
                     " VALUES (?1, ?2, ?3, ?4)",
                     -1, &insert, nullptr);
  for (int i = 0; i < prmRows; ++i) {
    sqlite3_bind_int(insert, 1, i + 1);
    sqlite3_bind_int(insert, 2, 9000 + i);
    sqlite3_bind_text(insert, 3, "2024-03-06 12:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_int(insert, 4, 501 + i % 5);
    if (sqlite3_step(insert) != SQLITE_DONE) std::exit(1);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  const double seconds = Seconds(start);
  sqlite3_close(db);
  return seconds;
}

double Save(DatabaseConnection* prmConnectionP, int prmRows) {
  HVVector moves;
  hvvecini(&moves, 1000);
  const HVMoment when = 1'209'600'000;
  for (int i = 0; i < prmRows; ++i) {
    const QGSMoveRecord record{9000 + i, when + i, 0, 501 + i % 5};
    hvvecadd(&moves, record);
  }
  const Clock::time_point start = Clock::now();
  const int saved = QGSSaveUserMoves(prmConnectionP, &moves);
  const double seconds = Seconds(start);
  hvvecfre(&moves);
  if (saved != 1) {
    std::fprintf(stderr, "the save failed\n");
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  setenv("TZ", "UTC", 1);
  setenv("MSGLIBINI", SKEDRA_MSG_INI, 0);
  hvsetorg(86);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("skedra_moves_bench_" + std::to_string(getpid()) +
                                                 ".db"))
          .string();
  std::filesystem::remove(path);
  {
    std::ifstream in(SKEDRA_SCHEMA);
    std::stringstream schema;
    schema << in.rdbuf();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || !Exec(db, schema.str().c_str())) return 1;
    sqlite3_close(db);
  }
  DatabaseConnection connection(1);
  std::fflush(stdout);
  connection.Connect("planner", "", path.c_str());

  constexpr int kRuns = 9;
  double plain = 1e9, save = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const double p = PlainInsert(path, rows);
    const double q = Save(&connection, rows);
    if (getenv("MOVES_BENCH_VERBOSE") != nullptr) std::printf("run %d: %.4f %.4f\n", run, p, q);
    plain = std::min(plain, p);
    save = std::min(save, q);
  }
  std::printf("rows: %d\n", rows);
  std::printf("plain prepared insert: %.4f s\n", plain);
  std::printf("QGSSaveUserMoves:      %.4f s\n", save);
  std::printf("ratio: %.2f (goal: at most 3)\n", save / plain);
  std::filesystem::remove(path);
  return 0;
}
