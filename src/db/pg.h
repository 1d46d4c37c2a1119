// Thin RAII and error helpers over libpq, shared by the connection and
// transaction code.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

namespace tekro {

// A database error that the server reported with its SQLSTATE code (five
// characters, "40P01" for a deadlock, say). Its message is the library's.
class DbError : public Error {
 public:
  DbError(const std::string& message, std::string sql_state) : Error(message), sql_state_(std::move(sql_state)) {}
  const std::string& sql_state() const { return sql_state_; }

 private:
  std::string sql_state_;
};

// The SQLSTATE of a database error, looked for in `error` and its causes;
// empty when none carries one (a lost connection, say).
std::string sql_state_of(const std::exception& error);

struct PgResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

struct PgConnDeleter {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using PgConn = std::unique_ptr<PGconn, PgConnDeleter>;

// Throws the database error value: the library's own message, with no
// context added, so that main prints it as it stands after "Error: ".
// Never includes a password or connection string.
[[noreturn]] void throw_pg_error(std::string_view library_message);
[[noreturn]] void throw_pg_error(PGconn* conn);
[[noreturn]] void throw_pg_result_error(const PGresult* result, PGconn* conn);

// Throws unless `result` has the expected status.
void check_pg_result(const PgResult& result, ExecStatusType expected, PGconn* conn);

// The client library's blocking calls, each waiting for the server through
// wait_for_server (db/server_wait.h), so that no wait is without end. They
// need the connection in nonblocking mode (set when it is opened) to send
// without blocking.

// Sends all that the client library holds for `conn`. Throws the database
// error value when the connection fails.
void flush_to_server(PGconn* conn);
// The next result of the running command, null when it has none left
// (PQgetResult).
PgResult next_result(PGconn* conn);
// After a PQsend... call that returned `sent`: the command's last result, or
// its COPY start (PQexec). Null when nothing could be sent.
PgResult await_command(PGconn* conn, int sent);
// One statement text, which may hold several statements (PQexec).
PgResult exec_simple(PGconn* conn, const char* sql);
// The next row of a COPY out (PQgetCopyData): its length, -1 at the end,
// -2 on failure.
int get_copy_data(PGconn* conn, char** buffer);
// The end of a COPY in, sent before it returns (PQputCopyEnd); false on
// failure. COPY data goes through db/copy_in_stream.h.
bool put_copy_end(PGconn* conn, const char* error_message);

// Collects the final result of a finished COPY (in or out), drains the
// connection, and throws the database error value unless the server took
// or sent every row. A server error in the middle of a stream shows here.
void finish_copy(PGconn* conn);

// A table or column name in double quotes, as libpq escapes it. Names from
// the metadata always go into statements this way (lowercased first), so
// that no name can change what a statement does.
std::string quote_pg_identifier(std::string_view name);

// The column list of a statement: the names joined by ",", each in double
// quotes when `quoted` (platform names from the metadata), else as they
// stand (the system's own names).
template <class Names>
std::string column_list(const Names& names, bool quoted) {
  std::string joined;
  bool first = true;
  for (const auto& name : names) {
    if (!first) joined += ',';
    first = false;
    if (quoted)
      joined += quote_pg_identifier(name);
    else
      joined += std::string_view(name);
  }
  return joined;
}

}  // namespace tekro
