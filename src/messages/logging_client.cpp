/*
 * Keeps one process-wide LoggingClient behind a mutex and routes text-log lines to it through a
 * sink object. init_global_logging_client creates the client and installs the sink. Each line then
 * passes through GlobalClientLogSink::log_line, which takes the lock, and
 * LoggingClient::log_message, which filters, prints and inserts a row. A thread-local chain of
 * ScopedTextLogFailuresTolerated decides whether a failed insert stops the process or is only
 * recorded.
 */
#include "messages/logging_client.h"

#include "core/error.h"
#include "core/fatal.h"
#include "core/helpers.h"
#include "params/global_params.h"
#include "params/plan_params.h"

namespace tekro {

namespace {

constexpr const char* TEXT_LOG_INSERT_NAME = "tekro_text_log_insert";

// Function-local statics are built on first use, so they exist whichever code reaches them first.
std::mutex& global_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<LoggingClient>& global_client() {
  static std::unique_ptr<LoggingClient> client;
  return client;
}

// The innermost live tolerating scope of this thread; each scope links to the one it replaced
// through outer_.
thread_local ScopedTextLogFailuresTolerated* tolerated_failures = nullptr;

}  // namespace

// The text log's way into the installed client: a line takes the client's
// lock with a blocking lock.
class GlobalClientLogSink final : public LogSink {
 public:
  void log_line(int level, uint64_t site, LogTextProducer producer) override {
    std::lock_guard lock(global_mutex());
    LoggingClient* client = global_client().get();
    if (client == nullptr) return;
    ScopedTextLogFailuresTolerated* tolerated = tolerated_failures;
    try {
      // Once the innermost scope has seen a failure, the later lines of that scope skip the table
      // and are only printed.
      client->log_message(producer, level, site, tolerated == nullptr || !tolerated->failed_);
    } catch (const std::exception& error) {
      if (tolerated == nullptr) fatal(fmt::format("Writing to log table failed: {}", innermost_message(error)));
      tolerated->failed_ = true;
    }
  }
};

namespace {

GlobalClientLogSink global_log_sink;

}  // namespace

ScopedTextLogFailuresTolerated::ScopedTextLogFailuresTolerated() : outer_(tolerated_failures) {
  tolerated_failures = this;
}

// Restores the outer scope, so scopes on one thread must end in the reverse order they began.
ScopedTextLogFailuresTolerated::~ScopedTextLogFailuresTolerated() { tolerated_failures = outer_; }

std::unique_ptr<LoggingClient> LoggingClient::create(const GlobalParams& params, MetaData meta_data) {
  auto client = std::make_unique<LoggingClient>();
  client->ctx = Ctx::connect_to_external_db(params);
  client->ctx_internal = Ctx::connect_to_internal_db_if_needed(params, meta_data.clone());
  // The table is cleared and the insert prepared only with a positive level; otherwise
  // text_log_statement stays empty and log_message writes no rows.
  if (params.text_log_level > 0) {
    client->ctx->execute_autocommit("DELETE FROM plan_text_log");
    PGconn* conn = client->ctx->client();
    PgResult prepared = await_command(
        conn, PQsendPrepare(conn, TEXT_LOG_INSERT_NAME,
                            "INSERT INTO plan_text_log (plan_id, line_number, date, text) VALUES ($1, $2, $3, $4)", 0,
                            nullptr));
    check_pg_result(prepared, PGRES_COMMAND_OK, client->ctx->client());
    client->text_log_statement = TEXT_LOG_INSERT_NAME;
  }
  client->text_log_level = params.text_log_level;
  client->write_text_log_to_db = params.write_text_log_to_db;
  return client;
}

void LoggingClient::log_message(LogTextProducer get_text, int32_t level, uint64_t site, bool to_table) {
  // The level is checked before the counter, so lines above it are not counted. With the limit of
  // 30, a site reached 40 times shows its first 30 lines. The text is built only after both checks
  // pass.
  if (level > text_log_level) return;
  uint32_t& shown = logged_message_counter_for_line_hash[site];
  if (shown >= LOG_LINES_PER_SITE) return;
  ++shown;
  std::string text = get_text();
  fmt::print("[INFO]: {}\n", text);
  if (!to_table || !write_text_log_to_db || !text_log_statement) return;

  std::string row_text = text;
  // Line breaks become spaces in the stored row only; the printed line keeps them.
  for (char& c : row_text)
    if (c == '\n') c = ' ';
  const PgParam params[] = {PgParam::text(plan_id.to_string()), PgParam::text(std::to_string(curr_text_log_line_number)),
                            PgParam::text(get_current_naive_datetime().to_string()), PgParam::text(std::move(row_text))};
  PgResult result = exec_prepared(ctx->client(), *text_log_statement, params);
  check_pg_result(result, PGRES_COMMAND_OK, ctx->client());
  // Advanced only after the insert's result has been checked.
  ++curr_text_log_line_number;
}

void init_global_logging_client(const GlobalParams& params, MetaData meta_data) {
  // Created before the lock is taken, so connecting does not hold the mutex.
  auto client = LoggingClient::create(params, std::move(meta_data));
  std::lock_guard lock(global_mutex());
  if (global_client()) fatal("Это баг. Клиент логирования уже создан.");
  global_client() = std::move(client);
  install_log_sink(&global_log_sink);
}

LockedLoggingClient try_lock_global_logging_client() {
  std::unique_lock lock(global_mutex(), std::try_to_lock);
  if (!lock.owns_lock()) fatal("Это баг. Клиент логирования занят (try_lock): код под блокировкой пишет в лог.");
  LockedLoggingClient locked;
  locked.client = global_client().get();
  // The lock moves into the result, so the caller holds the mutex until that result is destroyed.
  locked.lock = std::move(lock);
  return locked;
}

void set_global_logging_client_plan_id(const PlanParams& params) {
  LockedLoggingClient locked = try_lock_global_logging_client();
  if (locked.client) locked.client->plan_id = params.plan_id;
}

void reset_global_logging_client_for_tests() {
  install_log_sink(nullptr);
  std::lock_guard lock(global_mutex());
  global_client().reset();
}

}  // namespace tekro
