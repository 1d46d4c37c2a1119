// Creates the tables of an internal (platform) database from the metadata
// held by an external database: the demo and local trials need an internal
// database, and the real platform database is not at hand there.
//
//   tekro_create_internal_db "host=/tmp/pg dbname=ext" "host=/tmp/pg dbname=int"
//
// Both arguments are libpq connection strings. Prints "Error: ..." and
// exits 1 when a connection, the metadata read or a statement fails.
#include <cstdio>
#include <exception>
#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/pg.h"
#include "db/read_metadata.h"
#include "messages/metadata_problems.h"

namespace {

tekro::PgConn connect(const char* conninfo) {
  tekro::PgConn conn(PQconnectdb(conninfo));
  if (PQstatus(conn.get()) != CONNECTION_OK) tekro::throw_pg_error(conn.get());
  return conn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "Usage: {} EXTERNAL_CONNINFO INTERNAL_CONNINFO\n",
               argc > 0 ? argv[0] : "tekro_create_internal_db");
    return 2;
  }
  try {
    auto external = tekro::Ctx::create(connect(argv[1]), false, tekro::MetaData{});
    tekro::echo_metadata_problems(tekro::read_metadata_from_db(*external));
    tekro::PgConn internal = connect(argv[2]);
    tekro::create_internal_schema(internal.get(), external->meta_data);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    fmt::print(stderr, "Error: {}\n", tekro::error_report(error));
    return 1;
  }
  return 0;
}
