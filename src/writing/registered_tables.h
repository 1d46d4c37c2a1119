// Writing a table of the registry (planning_data/table_registry.h): the one
// routine behind every result table and the message tables.
//
// For a queue row's table, in one open transaction: stop when the table is
// not written in the row's section (inconsistent control data), before its
// rows are chosen; delete what an earlier run left (the plan's rows of the
// section, in the extension table for an extension row, or every row of a
// table that belongs to no plan); then write the rows in batches through
// the batched writer, which keeps the write counters of the plan
// statistics. A table whose row type has no write layout yet writes
// nothing.
//
//   write_registered_table(tables_data, *write_queue.table_positions[i], params, transaction,
//                          row.variant_id, row.is_extension, counters);
//   replace_table_rows(table_of_row<Message>(), msg_data.messages, params, transaction, SECTION_COMMON, false,
//                      counters);
#pragma once

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <type_traits>

#include "core/fatal.h"
#include "core/row_writer.h"
#include "db/transaction_ctx.h"
#include "params/plan_params.h"
#include "planning_data/table_registry.h"
#include "writing/table_writer.h"

namespace tekro {

// The row type a written range holds (through a pointer, for filtered rows).
template <class Rows>
using written_row_t =
    std::remove_cvref_t<std::remove_pointer_t<std::ranges::range_value_t<std::remove_cvref_t<Rows>>>>;

// True when the row type has a write layout.
template <class Row>
constexpr bool has_write_layout = requires(const Row& row, ColumnNameInspectorExternal& writer) {
  row.write_row_main(writer, PlanParams{}, false, int32_t{});
} || requires(const Row& row, ColumnNameInspectorExternal& writer) {
  row.write_row_main(writer, NoData{}, false, int32_t{});
};

// A queue row that names the table under a section it is not written in is
// inconsistent control data: the run stops.
template <class Descriptor>
void stop_unless_written_in_section(const Descriptor& table, int32_t variant_id) {
  if ((table.accepted_sections & section_bit(variant_id)) == 0) [[unlikely]]
    fatal_fmt("assertion failed: the table `{}` is not written in section {}", table.table_pg_name, variant_id);
}

// Replaces the plan's rows of `table` in the section by `rows`.
template <class Descriptor, class Rows>
void replace_table_rows(const Descriptor& table, const Rows& rows, const PlanParams& params,
                        TransactionCtx& transaction, int32_t variant_id, bool is_extension,
                        WriteStatistics& statistics) {
  stop_unless_written_in_section(table, variant_id);
  const bool extension = table.has_extension && is_extension;
  WriteOptions opts = WriteOptions::make(variant_id, extension, params.write_batch_size, statistics);
  if (table.deleting == Deleting::WholeTable) {
    // Under READ COMMITTED a delete running beside another writer's would
    // miss the rows that writer is adding; the lock makes the writers of a
    // table that belongs to no plan take turns.
    transaction.lock_table_for_rewrite(table.table_pg_name);
    transaction.delete_rows(table.table_pg_name);
  } else {
    transaction.delete_rows_with_plan_variant(table.table_pg_name, params.plan_id, variant_id, extension);
  }
  if constexpr (Descriptor::write_data == WriteData::None)
    write_to_db(transaction, table.table_pg_name, rows, NoData{}, &params, opts);
  else
    write_to_db(transaction, table.table_pg_name, rows, params, &params, opts);
}

// Writes the table at `position` of the registry for one queue row.
inline void write_registered_table(const TablesData& tables_data, size_t position, const PlanParams& params,
                                   TransactionCtx& transaction, int32_t variant_id, bool is_extension,
                                   WriteStatistics& statistics) {
  visit_table(position, [&](const auto& table) {
    using Descriptor = std::remove_cvref_t<decltype(table)>;
    // The section comes first: rows are chosen (and their ids checked) only
    // for a section the table is written in.
    stop_unless_written_in_section(table, variant_id);
    if constexpr (has_write_layout<typename Descriptor::WrittenRow>) {
      if (table.written_rows == nullptr) return;
      replace_table_rows(table, table.written_rows(tables_data, params, variant_id), params, transaction, variant_id,
                         is_extension, statistics);
    }
  });
}

}  // namespace tekro
