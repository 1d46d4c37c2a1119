// The result-writing stage: the plan's write queue, row by row.
//
// Each taken queue row is its own unit of work: one transaction per
// database (the external one first), the row's plan-statistics row, the
// table's delete and write in every database the row names, then the
// commits, external first, and the row's duration. A failure rolls back the
// failing row's transactions and ends the stage; rows committed before it
// stay written, and the plan keeps the status it had (10).
#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "core/helpers.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "driver/global_params.h"
#include "driver/plan_params.h"
#include "messages/plan_statistics.h"
#include "messages/text_log.h"
#include "planning_data/tables_data.h"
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

}  // namespace

void TablesData::write_to_db(const PlanParams& params, const GlobalParams& global_params, Ctx& ctx_external,
                             Ctx* ctx_internal, const TablesWriteQueue& write_queue) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Запись результатов в базу данных...");
  for (const TableQueueRow& row : write_queue.rows) {
    if (!is_taken(row, params)) continue;
    TimerInstant row_started = start_timer();
    // Destroyed uncommitted on any failure below, which rolls them back.
    std::vector<TransactionCtx> transactions;
    transactions.reserve(2);
    if (global_params.write_external) transactions.push_back(ctx_external.start_transaction());
    if (ctx_internal != nullptr) transactions.push_back(ctx_internal->start_transaction());

    add_row_to_plan_statistics(params, row.table_pg_name, row.variant_id, row.is_extension, write_queue);
    for (TransactionCtx& transaction : transactions) {
      bool applies = transaction.is_internal() ? row.write_internal : row.write_external;
      if (applies) write_table_to_db(params, transaction, row.table_pg_name, row.variant_id, row.is_extension);
    }
    // External first: when the internal commit then fails, the row stays
    // written in the external database only.
    for (TransactionCtx& transaction : transactions) transaction.commit();
    update_last_plan_statistics_row(params, "duration_ms", elapsed_ms(row_started));
  }
  TEKRO_LOG(1, "Результаты записаны в базу данных. Длительность: {}", stop_timer(started));
}

void TablesData::write_table_to_db(const PlanParams& params, TransactionCtx& transaction,
                                   std::string_view table_pg_name, int32_t variant_id, bool is_extension) {
  // Only requirements, reserves and resources have an extension table.
  if (is_extension) return;
  if (table_pg_name == "messages")
    msg_data.write_messages_to_db(params, transaction, variant_id);
  else if (table_pg_name == "messages_references")
    msg_data.write_message_references_to_db(params, transaction, variant_id);
  else if (table_pg_name == "message_types")
    msg_data.write_message_types_to_db(params, transaction, variant_id);
  // Any other name writes nothing.
}

}  // namespace tekro
