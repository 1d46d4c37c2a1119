/*
 * Keeps the plan_statistics table current in the external database and, when the logging client
 * has an internal context, in the internal one too. The params-only entry points return at once
 * when write_plan_statistics is off. Otherwise they try to lock the global logging client and do
 * nothing if no client is obtained; the client overloads do the work. Each table written adds a
 * row keyed by its queue line number, and the client remembers that number so later counter
 * updates address the row added last. Deletes and updates run in autocommit, and each new row is
 * written in its own committed transaction.
 */
#include "writing/plan_statistics.h"

#include <span>
#include <string>

#include <fmt/format.h>

#include "core/fatal.h"
#include "core/helpers.h"
#include "db/ctx.h"
#include "db/meta_data.h"
#include "db/pg.h"
#include "db/transaction_ctx.h"
#include "messages/logging_client.h"
#include "params/plan_params.h"
#include "params/plan_sections.h"
#include "writing/table_writer.h"
#include "writing/tables_write_queue.h"

namespace tekro {

namespace {

constexpr std::string_view PLAN_STATISTICS_TABLE = "plan_statistics";

// Converts a system field name of `table` to its platform column name and quotes it for use in a
// statement.
std::string platform_column(const Ctx& ctx, const MetaTable& table, std::string_view field_pg_name) {
  return quote_pg_identifier(ctx.field_name_pg_to_1c(table, field_pg_name));
}

}  // namespace

// These are two separate updates, each with its own lock attempt, and both go to the row added
// last.
void PlanStatisticsCounters::set_totals(int32_t num_batches_total, int32_t num_rows_total) {
  update_last_plan_statistics_row(params_, "num_batches_total", num_batches_total);
  update_last_plan_statistics_row(params_, "num_rows_total", num_rows_total);
}

void PlanStatisticsCounters::set_batch_number(int32_t processing_batch_num) {
  update_last_plan_statistics_row(params_, "processing_batch_num", processing_batch_num);
}

void clear_plan_statistics_for_plan(const PlanParams& params) {
  if (!params.write_plan_statistics) return;
  LockedLoggingClient locked = try_lock_global_logging_client();
  // When no client is obtained, nothing is cleared.
  if (locked.client) clear_plan_statistics_for_plan(*locked.client, params);
}

void add_row_to_plan_statistics(const PlanParams& params, std::string_view table_pg_name, int32_t variant_id,
                                bool is_extension, const TablesWriteQueue& tables_write_queue) {
  if (!params.write_plan_statistics) return;
  LockedLoggingClient locked = try_lock_global_logging_client();
  if (locked.client)
    write_plan_statistics_row(*locked.client, params, table_pg_name, variant_id, is_extension, tables_write_queue);
}

void update_last_plan_statistics_row(const PlanParams& params, std::string_view field_name, int32_t value) {
  if (!params.write_plan_statistics) return;
  LockedLoggingClient locked = try_lock_global_logging_client();
  if (locked.client) update_last_plan_statistics_row(*locked.client, params, field_name, value);
}

void clear_plan_statistics_for_plan(LoggingClient& client, const PlanParams& params) {
  // When the external delete fails, the internal one is not attempted.
  delete_plan_statistics_rows(*client.ctx, params.plan_id);
  // Each delete commits on its own, so a failed internal delete leaves the external rows already
  // removed.
  if (client.ctx_internal) delete_plan_statistics_rows(*client.ctx_internal, params.plan_id);
}

void write_plan_statistics_row(LoggingClient& client, const PlanParams& params, std::string_view table_pg_name,
                               int32_t variant_id, bool is_extension, const TablesWriteQueue& tables_write_queue) {
  // The queue key combines name, section code and pass. For example, one table written in both its
  // main pass and its extension pass has two queue rows and so two queue_ids.
  WriteQueueKey key{std::string(table_pg_name), variant_id, is_extension};
  size_t row_i = find_or_stop(tables_write_queue.table_pg_name_to_row_i, key,
                              [&] { return fmt::format("No table found with name `{}`", table_pg_name); });
  // The row is built once and passed by value to both databases, so both get the same queue_id and
  // the same date.
  PlanStatisticsRow row{.queue_id = tables_write_queue.rows[row_i].line_number,
                        .date = get_current_naive_datetime(),
                        .table_pg_name = std::string(table_pg_name)};
  // A row already committed outside stays when the internal write fails;
  // the counters then keep addressing the previous row.
  write_plan_statistics_row_to_single_db(params, *client.ctx, row);
  if (client.ctx_internal) write_plan_statistics_row_to_single_db(params, *client.ctx_internal, row);
  // After this, set_totals and set_batch_number update the row of this queue_id.
  client.last_plan_statistics_row_queue_id = row.queue_id;
}

void update_last_plan_statistics_row(LoggingClient& client, const PlanParams& params, std::string_view field_name,
                                     int32_t value) {
  // Read once, so both databases update the row of the same queue_id.
  const int32_t queue_id = client.last_plan_statistics_row_queue_id;
  update_last_plan_statistics_row_single_db(params, *client.ctx, queue_id, field_name, value);
  if (client.ctx_internal)
    update_last_plan_statistics_row_single_db(params, *client.ctx_internal, queue_id, field_name, value);
}

void write_plan_statistics_row_to_single_db(const PlanParams& params, Ctx& ctx, PlanStatisticsRow row) {
  // Each row is written in a transaction of its own, committed before the function returns.
  TransactionCtx transaction = ctx.start_transaction();
  // Under the logging client's lock: the inner write neither logs nor
  // touches the statistics counters.
  const WriteOptions opts{.variant_id = SECTION_MRP, .is_extension = false, .statistics = nullptr};
  write_to_db_inner(transaction, PLAN_STATISTICS_TABLE, std::span<const PlanStatisticsRow>(&row, 1), params, &params,
                    opts);
  transaction.commit();
}

void update_last_plan_statistics_row_single_db(const PlanParams& params, Ctx& ctx, int32_t queue_id,
                                               std::string_view field_name, int32_t value) {
  update_plan_statistics_field(ctx, params.plan_id, queue_id, field_name, value);
}

void delete_plan_statistics_rows(Ctx& ctx, const Uid& plan_id) {
  // The plan id is bound in the reference form of the target database.
  PgParam plan = PgParam::uid(plan_id, ctx.is_internal);
  if (!ctx.is_internal) {
    // Only rows with queue_id at or above FIRST_CLEARED_QUEUE_ID are removed, so rows with lower
    // queue ids survive a clear.
    ctx.execute_autocommit(fmt::format("DELETE FROM {} WHERE plan_id = $1 AND queue_id >= {}", PLAN_STATISTICS_TABLE,
                                       FIRST_CLEARED_QUEUE_ID),
                           std::span(&plan, 1));
    return;
  }
  // The internal table and its columns are addressed by platform names taken from metadata.
  const MetaTable& table = ctx.meta_table_or_stop(PLAN_STATISTICS_TABLE);
  ctx.execute_autocommit(fmt::format("DELETE FROM {} WHERE {} = $1 AND {} >= {}", quote_pg_identifier(table.table_1c_name),
                                     platform_column(ctx, table, "plan_id"), platform_column(ctx, table, "queue_id"),
                                     FIRST_CLEARED_QUEUE_ID),
                         std::span(&plan, 1));
}

void update_plan_statistics_field(Ctx& ctx, const Uid& plan_id, int32_t table_queue_id, std::string_view field_name_pg,
                                  int32_t field_value) {
  // The parameters are $1 to $3 in order: the new value and the queue id as text, and the plan id
  // in the database's reference form.
  PgParam params[] = {PgParam::text(std::to_string(field_value)), PgParam::uid(plan_id, ctx.is_internal),
                      PgParam::text(std::to_string(table_queue_id))};
  if (!ctx.is_internal) {
    // The field name comes from the program, never from data; it is quoted
    // all the same, like every name that goes into a statement.
    ctx.execute_autocommit(
        fmt::format("UPDATE {} SET {} = $1 WHERE plan_id = $2 AND queue_id = $3 AND is_internal = false",
                    PLAN_STATISTICS_TABLE, quote_pg_identifier(field_name_pg)),
        params);
    return;
  }
  const MetaTable& table = ctx.meta_table_or_stop(PLAN_STATISTICS_TABLE);
  ctx.execute_autocommit(
      fmt::format("UPDATE {} SET {} = $1::INTEGER::NUMERIC WHERE {} = $2 AND {}::INTEGER = $3 AND {} = true",
                  quote_pg_identifier(table.table_1c_name), platform_column(ctx, table, field_name_pg),
                  platform_column(ctx, table, "plan_id"), platform_column(ctx, table, "queue_id"),
                  platform_column(ctx, table, "is_internal")),
      params);
}

}  // namespace tekro
