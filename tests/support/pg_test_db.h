// A PostgreSQL database of a test's own. Each PgTestDb creates a new
// database with a unique name on the server that scripts/test starts (found
// through PGHOST, PGPORT and PGUSER) and drops it again when it goes away, so
// tests never see each other's tables and may run in parallel.
//
//   TEST(PlansTest, ReadsWaitingPlans) {
//     tekro::testing::PgTestDb db;
//     db.exec("CREATE TABLE plans (id int, status int); INSERT INTO plans VALUES (1, 2);");
//     ... connect the code under test with db.host(), db.port(), db.user(), db.name() ...
//     EXPECT_EQ(db.query_rows("SELECT status FROM plans"), (tekro::testing::Rows{{"2"}}));
//   }
//
// A database that starts with the reference schema, or with the schema and
// the sample plan, is a copy of a template (CREATE DATABASE ... TEMPLATE):
//
//   tekro::testing::PgTestDb db(tekro::testing::SAMPLE_PLAN);
//
// Each template is built once per server, by the first test process that
// asks for it, under an advisory lock, and named after a digest of its SQL,
// so that a changed file gives a new template. Copying one takes a fraction
// of loading the SQL again. A test that touches no database creates none.
//
// Without PGHOST the constructor throws, and the test fails with a message
// saying how to run it: a test that needs a database is never skipped.
//
// Inside namespace tekro, `testing::` now names this namespace; write
// `::testing::Test` there for GoogleTest's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

namespace tekro::testing {

// The SQL files, below the source tree, that a template database is made of,
// in order. A directory stands for its *.sql files in name order.
struct PgTemplate {
  std::string_view key;  // part of the template's name
  std::vector<std::string_view> sql_paths;
};

// The reference schema of the external database.
inline const PgTemplate EXTERNAL_SCHEMA{"external", {"db/external.sql"}};
// The reference schema and the sample plan (db/sample).
inline const PgTemplate SAMPLE_PLAN{"sample", {"db/external.sql", "db/sample"}};

// One result row in text form; a NULL field is nullopt.
using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

// One more connection to a test's database, for what a test holds open
// beside the code under test: a transaction with its locks or uncommitted
// rows. Closed when it goes away.
class PgSession {
 public:
  explicit PgSession(const std::string& dbname);
  ~PgSession();
  PgSession(PgSession&& other) noexcept;
  PgSession& operator=(PgSession&&) = delete;
  PgSession(const PgSession&) = delete;

  // As PgTestDb::exec and query_rows.
  void exec(std::string_view sql);
  Rows query_rows(std::string_view sql);
  // Sends `sql` without waiting for its end (a statement that waits for a
  // lock, say); finish() waits for it and throws like exec when it failed.
  void start(std::string_view sql);
  void finish();
  // The session's server process.
  int pid() const;

 private:
  PGconn* conn_ = nullptr;
};

class PgTestDb {
 public:
  // An empty database.
  PgTestDb();
  // A copy of the template database of `schema`.
  explicit PgTestDb(const PgTemplate& schema);
  ~PgTestDb();
  PgTestDb(const PgTestDb&) = delete;
  PgTestDb& operator=(const PgTestDb&) = delete;

  const std::string& name() const { return name_; }
  // The server as libpq reached it: the socket folder (PGHOST), the port
  // and the user name.
  const std::string& host() const { return host_; }
  const std::string& port() const { return port_; }
  const std::string& user() const { return user_; }

  // Runs SQL, one or more statements, in this database; throws
  // std::runtime_error with the server's message when a statement fails.
  void exec(std::string_view sql);
  // Runs SQL in this database and returns the rows of its last statement
  // (none for a statement that returns no rows); throws like exec.
  Rows query_rows(std::string_view sql);
  // A new connection to this database.
  PgSession session() const { return PgSession(name_); }

 private:
  // Creates the database, as a copy of the template of `schema` when given.
  void create(const PgTemplate* schema);

  PGconn* admin_ = nullptr;  // to the "postgres" database; creates and drops
  PGconn* conn_ = nullptr;   // to this test's database
  std::string name_;
  std::string host_;
  std::string port_;
  std::string user_;
};

}  // namespace tekro::testing
