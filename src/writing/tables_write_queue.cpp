/*
 * Builds a plan's write queue from the rows of meta_tables_write_queue: read_from_db fetches them,
 * and from_rows orders and indexes them once, so that result writing can walk the rows by position
 * and the plan statistics can find them by key.
 */
#include "writing/tables_write_queue.h"

#include <algorithm>

#include <fmt/format.h>

#include "db/transaction_ctx.h"
#include "planning_data/table_registry.h"

namespace tekro {

TablesWriteQueue TablesWriteQueue::read_from_db(TransactionCtx& transaction, const Uid& write_queue_id) {
  // The identifier is held as a value; its rows are found whatever the case
  // they were stored in.
  std::string condition = fmt::format("lower(write_queue_id) = '{}'", write_queue_id);
  return from_rows(
      transaction.read_table_from_db<TableQueueRow>("meta_tables_write_queue", condition, NoData{}));
}

TablesWriteQueue TablesWriteQueue::from_rows(std::vector<TableQueueRow> rows) {
  TablesWriteQueue queue;
  queue.rows = std::move(rows);
  // std::sort is not stable, so rows sharing a line_number can come out in any order.
  std::sort(queue.rows.begin(), queue.rows.end(),
            [](const TableQueueRow& a, const TableQueueRow& b) { return a.line_number < b.line_number; });
  queue.table_pg_name_to_row_i.reserve(queue.rows.size());
  queue.table_positions.reserve(queue.rows.size());
  for (size_t i = 0; i < queue.rows.size(); ++i) {
    const TableQueueRow& row = queue.rows[i];
    // Filled after sorting, so table_positions[i] matches the sorted rows[i].
    queue.table_positions.push_back(find_written_table(row.table_pg_name, row.is_extension));
    // insert_or_assign overwrites, so for two rows with one key at line numbers 3 and 7, the map
    // ends holding the index of the line-7 row.
    queue.table_pg_name_to_row_i.insert_or_assign(WriteQueueKey{row.table_pg_name, row.variant_id, row.is_extension},
                                                  i);
  }
  return queue;
}

}  // namespace tekro
