/*
 * Runs one READ COMMITTED transaction on a Ctx's connection. start sends BEGIN, commit sends
 * COMMIT and detaches, and a transaction still attached when it is destroyed sends ROLLBACK.
 * Statements go through a per-connection cache of server-side prepared statements, which
 * prepare_statement fills and both execute and copy_out use. copy_out feeds each received COPY
 * line to a LineSink; on an error it cancels and drains the stream, so the rollback can still run
 * on the connection. On an internal connection, the delete helpers take table and column names
 * from the connection's metadata before building the statement.
 */
#include "db/transaction_ctx.h"

#include <algorithm>

#include "core/error.h"
#include "core/fatal.h"
#include "core/text_log.h"
#include "core/utf8.h"
#include "db/copy_in_stream.h"
#include "params/plan_sections.h"

namespace tekro {


TransactionCtx TransactionCtx::start(Ctx& ctx) {
  // If BEGIN fails, the error leaves before any TransactionCtx exists, so no rollback follows.
  PgResult result = exec_simple(ctx.client(), "BEGIN ISOLATION LEVEL READ COMMITTED");
  check_pg_result(result, PGRES_COMMAND_OK, ctx.client());
  return TransactionCtx(ctx);
}

TransactionCtx::~TransactionCtx() {
  // A committed or moved-from transaction has no ctx_ and sends nothing.
  if (ctx_ == nullptr) return;
  // Dropped without a commit: undo. A failing rollback changes nothing for
  // the caller, whose error is already on its way.
  try {
    PgResult result = exec_simple(conn(), "ROLLBACK");
  } catch (const Error&) {
  }
}

void TransactionCtx::commit() {
  if (ctx_ == nullptr) fatal("Это баг. Транзакция уже завершена.");
  // Detached before COMMIT is sent, so a failing commit is not followed by a ROLLBACK from the
  // destructor, and a second commit stops the process.
  Ctx* ctx = std::exchange(ctx_, nullptr);
  PgResult result = exec_simple(ctx->client(), "COMMIT");
  check_pg_result(result, PGRES_COMMAND_OK, ctx->client());
  // COMMIT of a failed transaction answers "ROLLBACK" without an error.
  if (std::string_view(PQcmdStatus(result.get())) != "COMMIT") throw_pg_error("the transaction was rolled back");
}

size_t TransactionCtx::prepare_statement(std::string_view sql) {
  CtxHelper& helper = ctx_->ctx_helper;
  // Cached by exact text, so the same statement spelled differently is prepared again under a new
  // name.
  if (auto it = helper.statement_indices.find(sql); it != helper.statement_indices.end()) return it->second;
  size_t index = helper.prepared_statements.size();
  // Names follow the cache size: the third distinct text on a connection gets index 2 and the name
  // tekro_s2.
  std::string name = "tekro_s" + std::to_string(index);
  std::string sql_text(sql);
  PgResult result = await_command(conn(), PQsendPrepare(conn(), name.c_str(), sql_text.c_str(), 0, nullptr));
  check_pg_result(result, PGRES_COMMAND_OK, conn());
  // Recorded only after the server accepted the prepare, so a failed prepare leaves the cache
  // unchanged and the next call tries again.
  helper.statement_indices.emplace(std::move(sql_text), index);
  helper.prepared_statements.push_back(std::move(name));
  return index;
}

uint64_t TransactionCtx::execute(std::string_view sql, std::span<const PgParam> params) {
  size_t index = prepare_statement(sql);
  PgResult result = exec_prepared(conn(), statement_name(index), params);
  ExecStatusType status = PQresultStatus(result.get());
  // A command result and a rows result both count as success; anything else throws with the
  // server's message.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw_pg_result_error(result.get(), conn());
  return rows_affected(result);
}

void TransactionCtx::copy_in(std::string_view copy_sql, std::string_view data) {
  CopyInStream stream(*this, copy_sql);
  stream.put(data);
  stream.finish();
}

std::string TransactionCtx::copy_out_statement(std::string_view table, std::optional<std::string_view> condition,
                                               const std::vector<std::string_view>& columns) {
  std::string columns_text = column_list(columns, false);
  // With a condition, the columns are selected from a subquery; without one, COPY names the table
  // and its column list directly.
  std::string source = condition ? fmt::format("(SELECT {} FROM {} WHERE {})", columns_text, table, *condition)
                                 : fmt::format("{} ({})", table, columns_text);
  return fmt::format("COPY {} TO stdin WITH (DELIMITER '{}')", source, COPY_DELIMITER);
}

void TransactionCtx::copy_out(std::string_view sql, LineSink& sink) {
  size_t index = prepare_statement(sql);
  PgResult started =
      await_command(conn(), PQsendQueryPrepared(conn(), statement_name(index).c_str(), 0, nullptr, nullptr, nullptr, 0));
  check_pg_result(started, PGRES_COPY_OUT, conn());

  // Leaves the connection usable (for the rollback) when we stop early. A
  // connection that is gone (given up, say) has nothing to cancel or drain;
  // a give-up while draining leaves the error on its way as it is.
  auto abandon_stream = [this] {
    if (PQstatus(conn()) == CONNECTION_BAD) return;
    // Asks the server to stop sending, then drains the data already on the way and every remaining
    // result, which leaves the connection idle for the ROLLBACK.
    if (PGcancel* cancel = PQgetCancel(conn())) {
      char errbuf[256];
      PQcancel(cancel, errbuf, sizeof errbuf);
      PQfreeCancel(cancel);
    }
    try {
      char* buffer = nullptr;
      while (get_copy_data(conn(), &buffer) > 0) PQfreemem(buffer);
      while (PgResult rest = next_result(conn())) {
      }
    } catch (const Error&) {
    }
  };

  for (;;) {
    char* buffer = nullptr;
    int length = get_copy_data(conn(), &buffer);
    // -1 is the normal end of the stream; any other negative value is a failure.
    if (length == -1) break;
    if (length < 0) {
      // Copied before abandon_stream, whose cancel and drain can replace the connection's error
      // message.
      std::string error = PQerrorMessage(conn());
      abandon_stream();
      throw_pg_error(error);
    }
    try {
      // From here the sink owns the buffer and frees it even when it throws, so it is not freed
      // here.
      sink.take(buffer, static_cast<size_t>(length));
    } catch (...) {
      abandon_stream();
      throw;
    }
  }
  // A server error in the middle of the stream shows only in the final result.
  finish_copy(conn());
  // Runs only after the server's final result has been checked; a parallel sink then joins its
  // parsing thread and rethrows that thread's first error.
  sink.finish();
}

std::string TransactionCtx::RowLocation::describe_read(std::string_view table,
                                                      std::optional<std::string_view> condition) {
  if (!condition) return fmt::format("чтение таблицы `{}`", table);
  return fmt::format("чтение таблицы `{}` с условием {}", table, *condition);
}

std::string TransactionCtx::RowLocation::describe() const {
  std::string text = fmt::format("таблица `{}`, строка {} прочитанных", table, line_number);
  if (reader != nullptr) {
    size_t taken = reader->fields_taken();
    // fields_taken counts the fields read so far, so the last one taken names the column: 3 taken
    // names columns[2], and 0 or more taken than there are columns adds no column.
    if (taken > 0 && taken <= columns.size()) text += fmt::format(", столбец `{}`", columns[taken - 1]);
    // The row's plan and its own identifier, where the read has them: the
    // operator's way to the row.
    auto show = [&](auto column) {
      if (column != columns.end())
        text += fmt::format(", {} строки `{}`", *column, RowReader::field_of(line, size_t(column - columns.begin())));
    };
    show(std::find(columns.begin(), columns.end(), std::string_view("plan_id")));
    // The first identifier column other than plan_id and section_id, which serves as the row's own
    // identifier.
    show(std::find_if(columns.begin(), columns.end(), [](std::string_view column) {
      return column.ends_with("_id") && column != "plan_id" && column != "section_id";
    }));
  }
  if (condition) text += fmt::format(" (условие чтения: {})", *condition);
  return text;
}

std::string_view TransactionCtx::line_text(const char* buffer, size_t length) {
  std::string_view line(buffer, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (!is_valid_utf8(line)) throw_error("COPY line is not valid UTF-8");
  return line;
}

void TransactionCtx::free_line(char* buffer) { PQfreemem(buffer); }

void TransactionCtx::log_reading_start(std::string_view table) {
  TEKRO_LOG(1, "");
  TEKRO_LOG(1, "Чтение \"{}\" из базы данных...", table);
}

void TransactionCtx::log_reading_duration(TimerInstant started) { TEKRO_LOG(1, "Длительность: {}", stop_timer(started)); }

std::string TransactionCtx::resolve_table_name(std::string_view table, bool is_extension) const {
  // The external database uses the name as given; an internal one uses the table's 1C name
  // (extension or main) from the metadata, quoted, and stops when the table is unknown.
  if (!is_internal()) return std::string(table);
  const MetaTable& meta = ctx_->meta_table_or_stop(table);
  return quote_pg_identifier(is_extension ? meta.table_1c_ext_name : meta.table_1c_name);
}

void TransactionCtx::lock_table_for_rewrite(std::string_view table) {
  // SHARE ROW EXCLUSIVE conflicts with itself but not with the ACCESS SHARE lock of plain reads,
  // so writers queue up while readers go on.
  execute(fmt::format("LOCK TABLE {} IN SHARE ROW EXCLUSIVE MODE", resolve_table_name(table, false)));
}

void TransactionCtx::delete_rows(std::string_view table) {
  execute(fmt::format("DELETE FROM {}", resolve_table_name(table, false)));
}

void TransactionCtx::delete_rows_with_uid_conditions(std::string_view table, std::string_view column1,
                                                     const Uid& value1, std::string_view column2, const Uid& value2,
                                                     bool is_extension) {
  std::string table_name = resolve_table_name(table, is_extension);
  std::string name1(column1), name2(column2);
  // Internal tables also get 1C column names, mapped through the same metadata row.
  if (is_internal()) {
    const MetaTable& meta = ctx_->meta_table_or_stop(table);
    name1 = quote_pg_identifier(ctx_->field_name_pg_to_1c(meta, column1, is_extension));
    name2 = quote_pg_identifier(ctx_->field_name_pg_to_1c(meta, column2, is_extension));
  }
  // The Uids are bound as parameters, encoded for the connection's kind.
  PgParam params[] = {PgParam::uid(value1, is_internal()), PgParam::uid(value2, is_internal())};
  execute(fmt::format("DELETE FROM {} WHERE {} = $1 AND {} = $2", table_name, name1, name2), params);
}

void TransactionCtx::delete_rows_with_plan_variant(std::string_view table, const Uid& plan_id, int32_t section_code,
                                                   bool is_extension) {
  // The section comes first: an unknown code stops before any name is resolved.
  const Uid section = section_id_or_stop(meta_data().plan_section_type_to_uid, section_code);
  delete_rows_with_uid_conditions(table, "plan_id", plan_id, "section_id", section, is_extension);
}

}  // namespace tekro
