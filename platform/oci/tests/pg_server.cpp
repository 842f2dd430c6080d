#include "pg_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace pgtest {
namespace {

std::string ServerFile() {
  const char* file = std::getenv("SKEDRA_PG_SERVER_FILE");
  return file != nullptr && *file ? file : SKEDRA_PG_SERVER_FILE;
}

std::string Base() {
  std::ifstream in(ServerFile());
  std::string line;
  std::getline(in, line);
  return line;
}

PGconn* Open(const std::string& connect) {
  const char* keys[] = {"dbname", "user", "password", nullptr};
  const char* values[] = {connect.c_str(), kUser, kPassword, nullptr};
  return PQconnectdbParams(keys, values, 1);
}

// The databases this process made.
std::vector<std::string>& Made() {
  static std::vector<std::string> made;
  return made;
}

// Skips every test when there is no server; drops the databases the tests
// made when they are done.
class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    if (!Available(&why)) GTEST_SKIP() << why;
  }
  void TearDown() override {
    for (const std::string& name : Made())
      Exec(ConnectString("postgres"), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    Made().clear();
  }
};

const auto* g_environment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

bool Available(std::string* why) {
  std::string base = Base();
  if (base.empty()) {
    if (why)
      *why = "no PostgreSQL test server: CTest starts one (scripts/pg-test-server.sh start " +
             ServerFile() + ")";
    return false;
  }
  PGconn* c = Open(ConnectString("postgres"));
  bool ok = PQstatus(c) == CONNECTION_OK;
  if (!ok && why) *why = std::string("the PostgreSQL test server does not answer: ") + PQerrorMessage(c);
  PQfinish(c);
  return ok;
}

std::string ConnectString(const std::string& database) { return Base() + " dbname=" + database; }

std::string NewDatabase() {
  static std::atomic<int> counter{0};
  std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  // Copied from template0, which takes no connection: CREATE DATABASE fails
  // when another session is in its template, and the server's autovacuum
  // visits template1 now and then; the server then waits only a few seconds
  // for the visit to end, which on a busy machine may not be enough.
  std::string err =
      Exec(ConnectString("postgres"), "CREATE DATABASE " + name + " TEMPLATE template0");
  EXPECT_EQ("", err) << name;
  Made().push_back(name);
  return ConnectString(name);
}

std::string Exec(const std::string& connect, const std::string& sql) {
  PGconn* c = Open(connect);
  if (PQstatus(c) != CONNECTION_OK) {
    std::string err = PQerrorMessage(c);
    PQfinish(c);
    return err.empty() ? "cannot connect" : err;
  }
  PGresult* r = PQexec(c, sql.c_str());
  ExecStatusType st = PQresultStatus(r);
  std::string err = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY
                        ? ""
                        : PQresultErrorMessage(r);
  PQclear(r);
  PQfinish(c);
  return err;
}

std::vector<std::string> Rows(const std::string& connect, const std::string& sql) {
  std::vector<std::string> rows;
  PGconn* c = Open(connect);
  PGresult* r = PQexec(c, sql.c_str());
  EXPECT_EQ(PGRES_TUPLES_OK, PQresultStatus(r)) << sql << ": " << PQresultErrorMessage(r);
  for (int i = 0; i < PQntuples(r); ++i) {
    std::string row;
    for (int j = 0; j < PQnfields(r); ++j) {
      if (j > 0) row += "|";
      row += PQgetisnull(r, i, j) ? "NULL" : PQgetvalue(r, i, j);
    }
    rows.push_back(row);
  }
  PQclear(r);
  PQfinish(c);
  return rows;
}

}  // namespace pgtest
