#include "support/pg_test_db.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tekro::testing {

namespace {

// Connects with every setting but the database name left to libpq, which
// takes them from PGHOST, PGPORT and PGUSER.
PGconn* connect_to(const std::string& dbname) {
  const char* keys[] = {"dbname", "application_name", nullptr};
  const char* values[] = {dbname.c_str(), "tekro_tests", nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string message = fmt::format("cannot connect to database \"{}\": {}", dbname,
                                      PQerrorMessage(conn));
    PQfinish(conn);
    throw std::runtime_error(message);
  }
  // Notices such as "table does not exist, skipping" are noise in test output.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  return conn;
}

// Unique across processes (pid), within one (counter) and across runs that
// reuse a pid (random part). Lowercase letters, digits and "_" only, so it
// needs no quoting.
std::string new_database_name() {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  return fmt::format("t_{}_{}_{:08x}", ::getpid(), counter++, random());
}

Rows run(PGconn* conn, std::string_view sql) {
  // PQexec runs a multi-statement text and stops at the first failing one.
  PGresult* result = PQexec(conn, std::string(sql).c_str());
  ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::string message = fmt::format("SQL failed: {}\nSQL: {}", PQresultErrorMessage(result), sql);
    PQclear(result);
    throw std::runtime_error(message);
  }
  Rows rows;
  int columns = PQnfields(result);
  int count = PQntuples(result);
  rows.reserve(count);
  for (int r = 0; r < count; ++r) {
    Row& row = rows.emplace_back();
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      if (PQgetisnull(result, r, c))
        row.emplace_back(std::nullopt);
      else
        row.emplace_back(std::string(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
    }
  }
  PQclear(result);
  return rows;
}

}  // namespace

PgTestDb::PgTestDb() {
  const char* pghost = std::getenv("PGHOST");
  if (pghost == nullptr || *pghost == '\0')
    throw std::runtime_error(
        "PGHOST is not set, so this test has no PostgreSQL server. Run the tests with "
        "scripts/test, which starts a throwaway PostgreSQL 15 server and sets PGHOST, "
        "PGPORT and PGUSER.");

  admin_ = connect_to("postgres");
  host_ = PQhost(admin_);
  port_ = PQport(admin_);
  user_ = PQuser(admin_);
  name_ = new_database_name();
  try {
    run(admin_, fmt::format("CREATE DATABASE \"{}\"", name_));
  } catch (...) {
    PQfinish(admin_);
    throw;
  }
  try {
    conn_ = connect_to(name_);
  } catch (...) {
    try {
      run(admin_, fmt::format("DROP DATABASE \"{}\" WITH (FORCE)", name_));
    } catch (...) {
    }
    PQfinish(admin_);
    throw;
  }
}

PgTestDb::~PgTestDb() {
  PQfinish(conn_);
  try {
    // FORCE ends connections the code under test may have left open.
    run(admin_, fmt::format("DROP DATABASE \"{}\" WITH (FORCE)", name_));
  } catch (const std::exception& error) {
    ADD_FAILURE() << "cannot drop test database " << name_ << ": " << error.what();
  }
  PQfinish(admin_);
}

void PgTestDb::exec(std::string_view sql) { run(conn_, sql); }

Rows PgTestDb::query_rows(std::string_view sql) { return run(conn_, sql); }

}  // namespace tekro::testing
