#include "db/pg.h"

#include "core/error.h"

namespace tekro {

namespace {

std::string trim_trailing_newlines(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

void throw_pg_error(std::string_view library_message) { throw Error(trim_trailing_newlines(library_message)); }

void throw_pg_error(PGconn* conn) {
  throw_pg_error(conn ? PQerrorMessage(conn) : "no connection to the database");
}

void throw_pg_result_error(const PGresult* result, PGconn* conn) {
  const char* message = result ? PQresultErrorMessage(result) : nullptr;
  if (message != nullptr && *message != '\0') throw_pg_error(message);
  throw_pg_error(conn);
}

void check_pg_result(const PgResult& result, ExecStatusType expected, PGconn* conn) {
  if (!result || PQresultStatus(result.get()) != expected) throw_pg_result_error(result.get(), conn);
}

void finish_copy(PGconn* conn) {
  PgResult finished(PQgetResult(conn));
  bool ok = finished && PQresultStatus(finished.get()) == PGRES_COMMAND_OK;
  std::string error = ok ? std::string() : (finished ? PQresultErrorMessage(finished.get()) : PQerrorMessage(conn));
  while (PgResult rest{PQgetResult(conn)}) {
  }
  if (!ok) throw_pg_error(error.empty() ? std::string(PQerrorMessage(conn)) : error);
}

std::string quote_pg_identifier(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.push_back('"');
  for (char c : name) {
    char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (lower == '"') quoted.push_back('"');
    quoted.push_back(lower);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace tekro
