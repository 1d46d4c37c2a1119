// Thin RAII and error helpers over libpq, shared by the connection and
// transaction code.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>

namespace tekro {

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
