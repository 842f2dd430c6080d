// The private PostgreSQL server of the tests (scripts/pg-test-server.sh,
// started by CTest before the tests that need it and stopped after them).
// Without a server every test of the program is skipped, with a message.
#pragma once

#include <string>
#include <vector>

namespace pgtest {

// The server's one account.
constexpr const char* kUser = "skedra";
constexpr const char* kPassword = "Pw-secret-4711";

// Whether the server runs; otherwise why not.
bool Available(std::string* why = nullptr);
// A libpq connection string for a database of the server (no user, no
// password in it).
std::string ConnectString(const std::string& database);
// Makes a new empty database and returns its connection string.
std::string NewDatabase();
// Runs SQL (one or more statements) as the server's account; "" or the
// server's error.
std::string Exec(const std::string& connect, const std::string& sql);
// The rows of a query, columns joined by "|", NULL as "NULL".
std::vector<std::string> Rows(const std::string& connect, const std::string& sql);

}  // namespace pgtest
