// Reading an input table of a plan by plan layers: the plan's own rows, its
// master plan's and the common plan's, as the plan's read queue
// (`meta_tables_read_queue`) says for the table. A table the queue does not
// name is read from the common plan alone.
//
//   Table<Item> items = read_table_for_plan<Item>(transaction, "items", params, read_options);
//
// Each layer is one read of the generic reader (db/transaction_ctx.h), with
// its own log lines; the layers follow each other in the result, in the
// order current, master, common.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hash.h"
#include "core/table.h"
#include "core/uid.h"
#include "db/transaction_ctx.h"
#include "params/plan_params.h"
#include "tables/meta_tables_read_queue_row.h"

namespace tekro {

// The plans whose rows a layered read takes, in order, each at most once.
std::vector<Uid> plan_ids_to_read(const Uid& common_plan_id, std::string_view table, const PlanParams& params,
                                  const ReadOptions& read_options);

// "plan_id = '...' AND section_id = '...'" for section 1 (Common), the
// section every input row is read from.
std::string plan_section_condition(const MetaData& meta_data, const Uid& plan_id);

// Appends the rows of one plan layer to `rows`.
template <class Row>
void read_table_with_plan_section(TransactionCtx& transaction, Table<Row>& rows, std::string_view table,
                                  const Uid& plan_id, const PlanParams& params) {
  transaction.read_table_from_db(rows, table, plan_section_condition(transaction.meta_data(), plan_id), params);
}

// Reads the plan layers that the table's read-queue row selects, each
// appended to `rows` in turn, so that no row is moved to join them. The
// first failing layer fails the whole read; `rows` then holds what was read
// before it, and the caller drops it.
template <class Row>
void read_table_for_plan(TransactionCtx& transaction, Table<Row>& rows, std::string_view table,
                         const PlanParams& params, const ReadOptions& read_options) {
  for (const Uid& plan_id : plan_ids_to_read(transaction.meta_data().common_plan_id, table, params, read_options))
    read_table_with_plan_section(transaction, rows, table, plan_id, params);
}

template <class Row>
Table<Row> read_table_for_plan(TransactionCtx& transaction, std::string_view table, const PlanParams& params,
                               const ReadOptions& read_options) {
  Table<Row> rows;
  read_table_for_plan(transaction, rows, table, params, read_options);
  return rows;
}

}  // namespace tekro
