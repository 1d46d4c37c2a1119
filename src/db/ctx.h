// Connections to the two databases.
//
// A Ctx is one long-lived connection: the external database (the system's
// own names) or the internal one (the ERP platform's database, addressed by
// the physical names in the metadata). Each carries its own MetaData and its
// own statement cache. Up to four exist: the driver's external and internal
// connections, and the logging client's.
//
// Statement cache invariants (CtxHelper):
//   1. every statement text occurs once in statement_indices;
//   2. every index it maps to is a valid position in prepared_statements;
//   3. entries are only added, never replaced or removed, and live as long
//      as the connection; a prepared statement survives the transaction it
//      was prepared in.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash.h"
#include "core/uid.h"
#include "db/meta_data.h"
#include "db/pg.h"

namespace tekro {

struct GlobalParams;
class TransactionCtx;

// One positional statement parameter: text, or raw bytes sent in binary
// form (platform references are 16-byte byte strings).
struct PgParam {
  std::string value;
  bool is_binary = false;

  static PgParam text(std::string value) { return {std::move(value), false}; }
  static PgParam bytes(std::string value) { return {std::move(value), true}; }
  // An identifier as the side's columns hold it: text outside, bytes inside.
  static PgParam uid(const Uid& uid, bool is_internal);
};

struct CtxHelper {
  HashMap<std::string, size_t> statement_indices;
  std::vector<std::string> prepared_statements;  // server-side statement names
  Uid plan_id;

  void set_plan_id(const Uid& id) { plan_id = id; }
  void clear_plan_id() { plan_id = Uid{}; }
};

class Ctx {
 public:
  // Throws an error value when a login setting is empty or the connection
  // fails.
  static std::unique_ptr<Ctx> connect_to_external_db(const GlobalParams& params);
  // nullptr when `write_internal` is not set.
  static std::unique_ptr<Ctx> connect_to_internal_db_if_needed(const GlobalParams& params, MetaData meta_data);
  static std::unique_ptr<Ctx> create(PgConn client, bool is_internal, MetaData meta_data);
  // One more connection to this connection's database, with a copy of its
  // metadata, for work that runs beside this one's. Throws an error value
  // when the connection fails.
  std::unique_ptr<Ctx> connect_again(const GlobalParams& params) const;

  TransactionCtx start_transaction();

  // A statement outside any transaction, committed by itself (status
  // updates, statistics, text log). Not cached. Returns rows affected.
  uint64_t execute_autocommit(std::string_view sql, std::span<const PgParam> params = {});

  // The metadata row of a table, by its system name, and its position
  // (when `index` is given). Stops the process when the metadata does not
  // know the table.
  const MetaTable& meta_table_or_stop(std::string_view table, size_t* index = nullptr) const;
  // The column's platform name in the main or extension table. Stops the
  // process when the metadata does not know the column.
  std::string_view field_name_pg_to_1c(const MetaTable& table, std::string_view field_pg_name,
                                       bool is_extension = false) const;

  PGconn* client() const { return client_.get(); }

  CtxHelper ctx_helper;
  bool is_internal = false;
  MetaData meta_data;
  MetaTableIndex pg_table_name_to_meta_table_i;

 private:
  PgConn client_;
};

// Refuses, as an error value naming the key, an empty user or database name
// of a database that is written to: the external one always (plan statuses,
// statistics, text log), the internal one when `write_internal` is set. Left
// empty, libpq would take them from the PG* variables or the login name and
// reach a database nobody configured. An empty host (the local socket or
// PGHOST) and an empty password (peer or trust login) stay allowed; the port
// is libpq's default or PGPORT. Start-up calls it before any connection;
// each connect call also checks its own side.
void check_login_settings(const GlobalParams& params);

// Opens a connection with keyword/value settings (a value cannot change
// other settings), in UTF-8 and with ISO dates. Throws on failure.
PgConn open_pg_connection(const std::string& host, const std::string& user, const std::string& dbname,
                          const std::string& password);

// Runs `sql` with `params` on `conn` through the unnamed statement and
// returns the result, checked for `expected` status.
PgResult exec_params(PGconn* conn, std::string_view sql, std::span<const PgParam> params,
                     ExecStatusType expected);
// Runs the server-side prepared statement `name` with `params`; the result
// is not checked (a null result comes back as the connection's error).
PgResult exec_prepared(PGconn* conn, const std::string& name, std::span<const PgParam> params);
// The row count of a command's result ("0" when it reports none).
uint64_t rows_affected(const PgResult& result);

}  // namespace tekro
