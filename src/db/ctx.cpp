#include "db/ctx.h"

#include <array>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/fatal.h"
#include "db/server_wait.h"
#include "db/transaction_ctx.h"
#include "params/global_params.h"

namespace tekro {

PgParam PgParam::uid(const Uid& uid, bool is_internal) {
  if (!is_internal) return text(uid.to_string());
  auto raw = uid.get_bytes();
  return bytes(std::string(reinterpret_cast<const char*>(raw.data()), raw.size()));
}


namespace {

// Network limits, so that a dead host or a dropped link ends in an error
// instead of a wait without end: the connection attempt gives up after
// connect_timeout seconds; an idle connection is probed (keepalives) and a
// connection whose sent data stays unacknowledged for tcp_user_timeout
// milliseconds is dropped. A long COPY or statement that is working keeps
// its data acknowledged and is never cut. Each is a default only: a value
// that libpq's environment gives (PGCONNECT_TIMEOUT, or a service file named
// by PGSERVICE) is left to libpq. A live host whose server stopped answering
// is what the silence limit is for (db/server_wait.h).
constexpr std::pair<const char*, const char*> NETWORK_DEFAULTS[] = {
    {"connect_timeout", "10"},   {"keepalives", "1"},       {"keepalives_idle", "30"},
    {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "60000"},
};

// The keywords that libpq's environment sets.
HashSet<std::string> keywords_set_by_environment() {
  HashSet<std::string> set;
  PQconninfoOption* defaults = PQconndefaults();
  if (defaults == nullptr) return set;
  for (PQconninfoOption* option = defaults; option->keyword != nullptr; ++option)
    if (option->val != nullptr && *option->val != '\0') set.insert(option->keyword);
  PQconninfoFree(defaults);
  return set;
}

}  // namespace

PgConn open_pg_connection(const std::string& host, const std::string& user, const std::string& dbname,
                          const std::string& password) {
  // Empty values are left out so that libpq's rules apply to them: the local
  // socket or PGHOST for the host, no password for peer or trust logins. The
  // connect calls refuse an empty user or database name before this.
  std::vector<const char*> keys;
  std::vector<const char*> values;
  auto add = [&](const char* key, const std::string& value) {
    if (value.empty()) return;
    keys.push_back(key);
    values.push_back(value.c_str());
  };
  add("host", host);
  add("user", user);
  add("dbname", dbname);
  add("password", password);
  keys.push_back("client_encoding");
  values.push_back("UTF8");
  HashSet<std::string> from_environment = keywords_set_by_environment();
  for (const auto& [key, value] : NETWORK_DEFAULTS) {
    if (from_environment.contains(key)) continue;
    keys.push_back(key);
    values.push_back(value);
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  server_silence_limit();  // a bad setting stops the run before the first connection
  PgConn conn(PQconnectdbParams(keys.data(), values.data(), 0));
  if (!conn) throw_pg_error("out of memory while connecting");
  if (PQstatus(conn.get()) != CONNECTION_OK) throw_pg_error(conn.get());
  // Every wait for the server is then a poll() of ours (db/server_wait.h).
  if (PQsetnonblocking(conn.get(), 1) != 0) throw_pg_error(conn.get());
  // Timestamps are read as ISO text whatever the server's default style.
  PgResult set = exec_simple(conn.get(), "SET DateStyle TO ISO");
  check_pg_result(set, PGRES_COMMAND_OK, conn.get());
  return conn;
}

namespace {

// The parameter arrays that libpq takes, pointing into `params`.
struct BoundParams {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;

  explicit BoundParams(std::span<const PgParam> params)
      : values(params.size()), lengths(params.size()), formats(params.size()) {
    for (size_t i = 0; i < params.size(); ++i) {
      values[i] = params[i].value.data();
      lengths[i] = static_cast<int>(params[i].value.size());
      formats[i] = params[i].is_binary ? 1 : 0;
    }
  }
  int count() const { return static_cast<int>(values.size()); }
};

}  // namespace

PgResult exec_params(PGconn* conn, std::string_view sql, std::span<const PgParam> params,
                     ExecStatusType expected) {
  std::string sql_text(sql);
  BoundParams bound(params);
  PgResult result = await_command(conn, PQsendQueryParams(conn, sql_text.c_str(), bound.count(), nullptr,
                                                          bound.values.data(), bound.lengths.data(),
                                                          bound.formats.data(), 0));
  check_pg_result(result, expected, conn);
  return result;
}

PgResult exec_prepared(PGconn* conn, const std::string& name, std::span<const PgParam> params) {
  BoundParams bound(params);
  PgResult result = await_command(conn, PQsendQueryPrepared(conn, name.c_str(), bound.count(), bound.values.data(),
                                                            bound.lengths.data(), bound.formats.data(), 0));
  if (!result) throw_pg_error(conn);
  return result;
}

uint64_t rows_affected(const PgResult& result) {
  const char* affected = PQcmdTuples(result.get());
  return (affected && *affected) ? std::stoull(affected) : 0;
}

namespace {

void require_login_setting(const std::string& value, std::string_view key) {
  if (value.empty()) throw_error("The global parameter `{}` is empty: a database that is written to needs its user and database name", key);
}

void require_external_login(const GlobalParams& params) {
  require_login_setting(params.external_pg_user, "external_pg_user");
  require_login_setting(params.external_pg_dbname, "external_pg_dbname");
}

void require_internal_login(const GlobalParams& params) {
  require_login_setting(params.internal_pg_user, "internal_pg_user");
  require_login_setting(params.internal_pg_dbname, "internal_pg_dbname");
}

}  // namespace

void check_login_settings(const GlobalParams& params) {
  require_external_login(params);
  if (params.write_internal) require_internal_login(params);
}

std::unique_ptr<Ctx> Ctx::connect_to_external_db(const GlobalParams& params) {
  require_external_login(params);
  return create(open_pg_connection(params.external_pg_host, params.external_pg_user, params.external_pg_dbname,
                                   params.external_pg_password),
                false, MetaData{});
}

std::unique_ptr<Ctx> Ctx::connect_to_internal_db_if_needed(const GlobalParams& params, MetaData meta_data) {
  if (!params.write_internal) return nullptr;
  require_internal_login(params);
  return create(open_pg_connection(params.internal_pg_host, params.internal_pg_user, params.internal_pg_dbname,
                                   params.internal_pg_password),
                true, std::move(meta_data));
}

std::unique_ptr<Ctx> Ctx::create(PgConn client, bool is_internal, MetaData meta_data) {
  if (PQsetnonblocking(client.get(), 1) != 0) throw_pg_error(client.get());
  auto ctx = std::make_unique<Ctx>();
  ctx->client_ = std::move(client);
  ctx->is_internal = is_internal;
  ctx->pg_table_name_to_meta_table_i = build_pg_table_name_to_meta_table_i(meta_data);
  ctx->meta_data = std::move(meta_data);
  return ctx;
}

std::unique_ptr<Ctx> Ctx::connect_again(const GlobalParams& params) const {
  PgConn conn = is_internal ? open_pg_connection(params.internal_pg_host, params.internal_pg_user,
                                                 params.internal_pg_dbname, params.internal_pg_password)
                            : open_pg_connection(params.external_pg_host, params.external_pg_user,
                                                 params.external_pg_dbname, params.external_pg_password);
  return create(std::move(conn), is_internal, meta_data.clone());
}

TransactionCtx Ctx::start_transaction() { return TransactionCtx::start(*this); }

uint64_t Ctx::execute_autocommit(std::string_view sql, std::span<const PgParam> params) {
  return rows_affected(exec_params(client(), sql, params, PGRES_COMMAND_OK));
}

const MetaTable& Ctx::meta_table_or_stop(std::string_view table, size_t* index) const {
  size_t i = meta_table_i_or_stop(pg_table_name_to_meta_table_i, table);
  if (index) *index = i;
  return meta_data.meta_tables[i];
}

std::string_view Ctx::field_name_pg_to_1c(const MetaTable& table, std::string_view field_pg_name,
                                          bool is_extension) const {
  return meta_data.field_or_stop(table, field_pg_name).get_1c_name(is_extension);
}

}  // namespace tekro
