#include "writing/result_stage.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "core/helpers.h"
#include "core/text_log.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "planning_data/tables_data.h"
#include "writing/plan_statistics.h"
#include "writing/registered_tables.h"
#include "writing/tables_write_queue.h"

namespace tekro {

namespace {

// Queue groups 2 and 4 are optional and switched by plan parameters; every
// other group is always written.
bool passes_queue_gate(const TableQueueRow& row, const PlanParams& params) {
  if (row.queue_number == 2) return params.write_queue_2;
  if (row.queue_number == 4) return params.write_queue_4;
  return true;
}

// Stage rows (section 0), rows that are not tables and rows bound for no
// database are never taken.
bool is_taken(const TableQueueRow& row, const PlanParams& params) {
  return row.is_table && row.variant_id != 0 && (row.write_external || row.write_internal) &&
         passes_queue_gate(row, params);
}

// Whole milliseconds since `started`; a duration beyond the 32-bit column
// is recorded as its largest value.
int32_t elapsed_ms(TimerInstant started) {
  auto elapsed = std::chrono::steady_clock::now() - started;
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  if (ms < 0) return 0;
  if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ms);
}

// "запись строки 21 очереди записи (таблица `messages`) во внутренней базе
// `ib`": what failed, for the error's causes.
std::string describe_queue_row(std::string_view what, const TableQueueRow& row, PGconn* conn, bool is_internal) {
  const char* dbname = conn != nullptr ? PQdb(conn) : nullptr;
  return fmt::format("{} строки {} очереди записи (таблица `{}`) во {} базе `{}`", what, row.line_number,
                     row.table_pg_name, is_internal ? "внутренней" : "внешней", dbname != nullptr ? dbname : "");
}

std::string describe_queue_row(std::string_view what, const TableQueueRow& row, const TransactionCtx& transaction) {
  return describe_queue_row(what, row, transaction.client(), transaction.is_internal());
}

}  // namespace

void write_to_db(const TablesData& tables_data, const PlanParams& params, const GlobalParams& global_params,
                 Ctx& ctx_external, Ctx* ctx_internal, const TablesWriteQueue& write_queue) {
  TimerInstant started = start_timer();
  PlanStatisticsCounters counters(params);
  TEKRO_LOG(1, "Запись результатов в базу данных...");
  for (size_t i = 0; i < write_queue.rows.size(); ++i) {
    const TableQueueRow& row = write_queue.rows[i];
    if (!is_taken(row, params)) continue;
    TimerInstant row_started = start_timer();
    // Destroyed uncommitted on any failure below, which rolls them back.
    std::vector<TransactionCtx> transactions;
    transactions.reserve(2);
    auto start = [&](Ctx& ctx) {
      try {
        transactions.push_back(ctx.start_transaction());
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("запись", row, ctx.client(), ctx.is_internal));
      }
    };
    if (global_params.write_external) start(ctx_external);
    if (ctx_internal != nullptr) start(*ctx_internal);

    add_row_to_plan_statistics(params, row.table_pg_name, row.variant_id, row.is_extension, write_queue);
    for (TransactionCtx& transaction : transactions) {
      bool applies = transaction.is_internal() ? row.write_internal : row.write_external;
      // A name that is no written table was resolved to none when the queue
      // was read: the row is taken and writes nothing.
      if (!applies || !write_queue.table_positions[i]) continue;
      try {
        write_registered_table(tables_data, *write_queue.table_positions[i], params, transaction, row.variant_id,
                               row.is_extension, counters);
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("запись", row, transaction));
      }
    }
    // External first: when the internal commit then fails, the row stays
    // written in the external database only.
    for (TransactionCtx& transaction : transactions) {
      PGconn* conn = transaction.client();
      bool is_internal = transaction.is_internal();
      try {
        transaction.commit();
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("фиксация", row, conn, is_internal));
      }
    }
    update_last_plan_statistics_row(params, "duration_ms", elapsed_ms(row_started));
  }
  TEKRO_LOG(1, "Результаты записаны в базу данных. Длительность: {}", stop_timer(started));
}

void write_table_to_db(const TablesData& tables_data, const PlanParams& params, TransactionCtx& transaction,
                       std::string_view table_pg_name, int32_t variant_id, bool is_extension,
                       WriteStatistics& statistics) {
  if (std::optional<size_t> table = find_written_table(table_pg_name, is_extension))
    write_registered_table(tables_data, *table, params, transaction, variant_id, is_extension, statistics);
}

}  // namespace tekro
