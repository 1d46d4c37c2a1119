#include "support/pg_test_db.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <xxhash.h>

#include "support/source_files.h"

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

// The texts of a template's SQL files, in order.
std::vector<std::string> template_sql(const PgTemplate& schema) {
  std::vector<std::string> texts;
  for (std::string_view path : schema.sql_paths) {
    std::filesystem::path full = std::filesystem::path(source_dir()) / path;
    if (!std::filesystem::is_directory(full)) {
      texts.push_back(read_source_file(std::string(path)));
      continue;
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(full))
      if (entry.path().extension() == ".sql") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) texts.push_back(read_source_file(std::string(path) + "/" + file));
  }
  return texts;
}

uint64_t digest_of(const std::vector<std::string>& texts) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  for (const std::string& text : texts) {
    XXH3_64bits_update(state, text.data(), text.size());
    XXH3_64bits_update(state, "", 1);  // the terminating zero keeps the files apart
  }
  uint64_t digest = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return digest;
}

// Builds the template `name` from `texts` unless it stands already. Test
// processes run side by side: one builds, under an advisory lock, the
// others wait for it. The build runs under a name of its own and is renamed
// when complete, so that a half-built template is never copied.
void ensure_template(PGconn* admin, const std::string& name, uint64_t digest, const std::vector<std::string>& texts) {
  static std::mutex mutex;
  static std::set<std::string> ready;  // in this process
  std::lock_guard lock(mutex);
  if (ready.contains(name)) return;
  const std::string key = std::to_string(static_cast<int64_t>(digest));
  run(admin, fmt::format("SELECT pg_advisory_lock({})", key));
  try {
    if (run(admin, fmt::format("SELECT 1 FROM pg_database WHERE datname = '{}'", name)).empty()) {
      std::string building = fmt::format("{}_b{}", name, ::getpid());
      run(admin, fmt::format("DROP DATABASE IF EXISTS \"{}\"", building));
      run(admin, fmt::format("CREATE DATABASE \"{}\"", building));
      try {
        PGconn* conn = connect_to(building);
        try {
          for (const std::string& text : texts) run(conn, text);
        } catch (...) {
          PQfinish(conn);
          throw;
        }
        PQfinish(conn);
        run(admin, fmt::format("ALTER DATABASE \"{}\" RENAME TO \"{}\"", building, name));
      } catch (...) {
        run(admin, fmt::format("DROP DATABASE IF EXISTS \"{}\" WITH (FORCE)", building));
        throw;
      }
    }
  } catch (...) {
    run(admin, fmt::format("SELECT pg_advisory_unlock({})", key));
    throw;
  }
  run(admin, fmt::format("SELECT pg_advisory_unlock({})", key));
  ready.insert(name);
}

}  // namespace

PgTestDb::PgTestDb() { create(nullptr); }

PgTestDb::PgTestDb(const PgTemplate& schema) { create(&schema); }

void PgTestDb::create(const PgTemplate* schema) {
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
  // FILE_COPY copies the database's files after one checkpoint instead of
  // logging every page: for the small databases of tests, many at once, it
  // is the quicker way.
  try {
    if (schema) {
      std::vector<std::string> texts = template_sql(*schema);
      uint64_t digest = digest_of(texts);
      std::string template_name = fmt::format("tekro_template_{}_{:016x}", schema->key, digest);
      ensure_template(admin_, template_name, digest, texts);
      run(admin_, fmt::format("CREATE DATABASE \"{}\" TEMPLATE \"{}\" STRATEGY FILE_COPY", name_, template_name));
    } else {
      run(admin_, fmt::format("CREATE DATABASE \"{}\" STRATEGY FILE_COPY", name_));
    }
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

PgSession::PgSession(const std::string& dbname) : conn_(connect_to(dbname)) {}

PgSession::~PgSession() {
  if (conn_ != nullptr) PQfinish(conn_);
}

PgSession::PgSession(PgSession&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

void PgSession::exec(std::string_view sql) { run(conn_, sql); }

Rows PgSession::query_rows(std::string_view sql) { return run(conn_, sql); }

void PgSession::start(std::string_view sql) {
  if (PQsendQuery(conn_, std::string(sql).c_str()) != 1)
    throw std::runtime_error(fmt::format("SQL not sent: {}", PQerrorMessage(conn_)));
}

void PgSession::finish() {
  std::string error;
  while (PGresult* result = PQgetResult(conn_)) {
    ExecStatusType status = PQresultStatus(result);
    if (error.empty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
      error = PQresultErrorMessage(result);
    PQclear(result);
  }
  if (!error.empty()) throw std::runtime_error(fmt::format("SQL failed: {}", error));
}

int PgSession::pid() const { return PQbackendPID(conn_); }

}  // namespace tekro::testing
