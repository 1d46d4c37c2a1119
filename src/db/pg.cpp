/*
 * Wraps libpq's asynchronous calls into helpers that wait, and turns libpq failures into Error or
 * DbError values. next_result flushes pending output, waits until the connection is not busy and
 * takes one result. await_command, exec_simple and finish_copy build on it. The throw helpers
 * prefer a result's message and SQLSTATE over the connection's message.
 */
#include "db/pg.h"

#include "core/error.h"
#include "db/server_wait.h"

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
  // With no result or an empty message, the connection's error is used. A message without a
  // SQLSTATE gives a plain Error; one with a SQLSTATE gives a DbError.
  if (message == nullptr || *message == '\0') throw_pg_error(conn);
  const char* sql_state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
  if (sql_state == nullptr || *sql_state == '\0') throw_pg_error(message);
  throw DbError(trim_trailing_newlines(message), sql_state);
}

std::string sql_state_of(const std::exception& error) {
  if (const auto* db_error = dynamic_cast<const DbError*>(&error)) return db_error->sql_state();
  // A cause that is not a std::exception ends the search with an empty state.
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    return sql_state_of(cause);
  } catch (...) {
  }
  return {};
}

void check_pg_result(const PgResult& result, ExecStatusType expected, PGconn* conn) {
  if (!result || PQresultStatus(result.get()) != expected) throw_pg_result_error(result.get(), conn);
}

void flush_to_server(PGconn* conn) {
  for (;;) {
    int flushed = PQflush(conn);
    // PQflush returns 1 while output remains, so the loop ends only once everything is sent or the
    // connection fails.
    if (flushed == 0) return;
    if (flushed < 0) throw_pg_error(conn);
    // Takes in what the server sent meanwhile (a notice, an error), so that
    // it is not held up sending it.
    if (wait_for_server(conn, ServerWait::room) && PQconsumeInput(conn) == 0) throw_pg_error(conn);
  }
}

PgResult next_result(PGconn* conn) {
  flush_to_server(conn);
  while (PQisBusy(conn)) {
    wait_for_server(conn, ServerWait::answer);
    // A failure leaves the connection broken; PQgetResult then reports it
    // without waiting.
    if (PQconsumeInput(conn) == 0) break;
  }
  return PgResult(PQgetResult(conn));
}

PgResult await_command(PGconn* conn, int sent) {
  if (sent != 1) return nullptr;
  // Only the last result is kept; each earlier one is freed as the loop moves on.
  PgResult last;
  while (PgResult result = next_result(conn)) {
    ExecStatusType status = PQresultStatus(result.get());
    last = std::move(result);
    // A COPY state ends the loop, because PQgetResult keeps returning it until the copy is done. A
    // broken connection also ends the loop.
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH ||
        PQstatus(conn) == CONNECTION_BAD)
      break;
  }
  return last;
}

PgResult exec_simple(PGconn* conn, const char* sql) { return await_command(conn, PQsendQuery(conn, sql)); }

int get_copy_data(PGconn* conn, char** buffer) {
  for (;;) {
    // In async mode, 0 means no row has arrived yet, so the loop waits and reads more input before
    // asking again.
    int length = PQgetCopyData(conn, buffer, 1);
    if (length != 0) return length;
    wait_for_server(conn, ServerWait::answer);
    if (PQconsumeInput(conn) == 0) return -2;
  }
}

bool put_copy_end(PGconn* conn, const char* error_message) {
  if (PQputCopyEnd(conn, error_message) != 1) return false;
  flush_to_server(conn);
  return true;
}

void finish_copy(PGconn* conn) {
  PgResult finished = next_result(conn);
  if (finished && PQresultStatus(finished.get()) == PGRES_COMMAND_OK) {
    // Results are drained until null, which leaves the connection free for its next command.
    while (PgResult rest = next_result(conn)) {
    }
    return;
  }
  // The server's error, with its code, once the connection is drained.
  PgResult failed = std::move(finished);
  while (PgResult rest = next_result(conn)) {
  }
  throw_pg_result_error(failed.get(), conn);
}

std::string quote_pg_identifier(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted.push_back('"');
  for (char c : name) {
    // Only ASCII letters are lowered, and each quote is doubled: My"Col gives "my""col".
    char lower = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (lower == '"') quoted.push_back('"');
    quoted.push_back(lower);
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace tekro
