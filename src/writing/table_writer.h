// The batched table writer: every result table, and the message tables,
// reach a database through write_to_db.
//
//   auto tx = ctx.start_transaction();
//   tx.delete_rows_with_plan_variant("reserves", params.plan_id, SECTION_MRP, false);
//   write_to_db(tx, "reserves", tables_data.reserves_mrp, params, &params,
//               WriteOptions::make(SECTION_MRP, false, params.write_batch_size, counters));
//   tx.commit();
//
// It works inside the caller's transaction and never commits or rolls back.
// For the transaction's database it builds the column list by running the
// row layout once against a column-name inspector (external: the system's
// names; internal: the platform names of the table or its extension table,
// plus the platform's unused columns), prepares
//   COPY {table} ({columns}) FROM stdin WITH (DELIMITER '<0x02>')
// once per connection and text, and sends the rows as COPY text in batches
// of write_batch_size rows, one COPY statement per batch, from one reused
// buffer that is handed over in pieces while the batch is being formatted.
//
// Invariants:
//   1. The column list and every line come from the same row layout, so
//      they agree in number and order.
//   2. Nothing is sent before the column list and the statement are ready;
//      metadata faults stop the process before the first statement.
//   3. Batches hold write_batch_size rows, the last one the rest; the size
//      is at least 1 by its type (params/write_batch_size.h).
//   4. With counters in the options, the totals are set before the first
//      batch and the batch number (from 1) before each batch.
//
// `rows` is any random-access range of rows, or of pointers to rows (a
// filtered subset of a table needs no copy).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/fatal.h"
#include "core/helpers.h"
#include "core/row_writer.h"
#include "db/copy_in_stream.h"
#include "db/pg.h"
#include "db/transaction_ctx.h"
#include "params/plan_params.h"
#include "params/write_batch_size.h"
#include "writing/internal_columns.h"
#include "writing/write_statistics.h"

namespace tekro {

struct WriteOptions {
  int32_t variant_id = 0;  // plan-section code of the rows written
  // Internal database only: write the extension group into the extension
  // table instead of the main group into the main table.
  bool is_extension = false;
  WriteBatchSize write_batch_size;  // rows per COPY statement
  // The counters this write keeps up to date, and with them its progress
  // lines; none for a write that counts nothing (the statistics row itself).
  WriteStatistics* statistics = nullptr;

  // Options of a write that keeps `statistics` up to date.
  static WriteOptions make(int32_t variant_id, bool is_extension, WriteBatchSize write_batch_size,
                           WriteStatistics& statistics) {
    return WriteOptions{.variant_id = variant_id,
                        .is_extension = is_extension,
                        .write_batch_size = write_batch_size,
                        .statistics = &statistics};
  }
};

namespace table_writer_detail {

// The COPY text is handed to the server in pieces of about this size. The
// server takes a piece in only once all of it has arrived: much larger
// pieces leave it waiting (a quarter of a megabyte costs about 15% of a
// large write), much smaller ones cost calls.
inline constexpr size_t COPY_PIECE_BYTES = 64 * 1024;

template <class Element>
const auto& row_ref(const Element& element) {
  if constexpr (std::is_pointer_v<Element>)
    return *element;
  else if constexpr (requires { element.get(); })  // std::reference_wrapper
    return element.get();
  else
    return element;
}

std::string copy_in_statement(std::string_view table, std::string_view columns);
void log_empty_table(std::string_view table_name);
void log_write_start(std::string_view table_name, bool is_internal);
void log_write_duration(TimerInstant started);
void log_progress(bool is_internal, size_t rows_sent, size_t rows_total);

template <class Writer, class Rows, class Data>
void write_batches(TransactionCtx& transaction, const std::string& copy_sql, Writer& writer, const Rows& rows,
                   const Data& additional_data, const PlanParams* params_optional, const WriteOptions& opts,
                   bool is_extension) {
  const bool is_internal = transaction.is_internal();
  const size_t n = std::ranges::size(rows);
  const size_t k = opts.write_batch_size.rows();
  size_t last_logged = 0;
  for (size_t start = 0; start < n; start += k) {
    if (opts.statistics) {
      // A negative setting, taken as unsigned, is never reached.
      if (start > 0 &&
          uint64_t(start - last_logged) >= uint64_t(params_optional->log_writing_to_db_progress_every_x_rows)) {
        log_progress(is_internal, start, n);
        last_logged = start;
      }
      opts.statistics->set_batch_number(static_cast<int32_t>(start / k + 1));
    }
    const size_t end = n - start < k ? n : start + k;
    // One COPY statement per batch, its text sent in pieces as it is made,
    // so that the server parses while the next rows are formatted.
    CopyInStream stream(transaction, copy_sql);
    for (size_t i = start; i < end; ++i) {
      write_row(row_ref(rows[i]), writer, additional_data, is_internal, opts.variant_id, is_extension);
      writer.new_line();
      if (writer.buf.size() >= COPY_PIECE_BYTES) {
        stream.put(writer.buf);
        writer.clear();
      }
    }
    stream.put(writer.buf);
    writer.clear();
    stream.finish();
  }
}

template <class Rows, class Data>
void write_to_external_db_inner(TransactionCtx& transaction, std::string_view table_name, const Rows& rows,
                                const Data& additional_data, const PlanParams* params_optional,
                                const WriteOptions& opts) {
  ColumnNameInspectorExternal inspector;
  write_row(row_ref(rows[0]), inspector, additional_data, false, opts.variant_id, false);
  std::string copy_sql = copy_in_statement(table_name, column_list(inspector.col_names, false));
  transaction.prepare_statement(copy_sql);
  RowWriterExternal writer;
  // An external line holds the whole row whatever the options' pass says.
  write_batches(transaction, copy_sql, writer, rows, additional_data, params_optional, opts, false);
}

template <class Rows, class Data>
void write_to_internal_db_inner(TransactionCtx& transaction, std::string_view table_name, const Rows& rows,
                                const Data& additional_data, const PlanParams* params_optional,
                                const WriteOptions& opts) {
  size_t meta_table_i = 0;
  const MetaTable& meta_table = transaction.ctx().meta_table_or_stop(table_name, &meta_table_i);
  const std::string& platform_table = opts.is_extension ? meta_table.table_1c_ext_name : meta_table.table_1c_name;
  ColumnNameInspectorInternal inspector(transaction.meta_data(), meta_table_i, opts.is_extension, params_optional);
  write_row(row_ref(rows[0]), inspector, additional_data, true, opts.variant_id, opts.is_extension);
  inspector.add_unused_columns();
  std::string copy_sql =
      copy_in_statement(quote_pg_identifier(platform_table), column_list(inspector.col_names, true));
  transaction.prepare_statement(copy_sql);
  RowWriterInternal writer(std::move(inspector.field_write_opts));
  write_batches(transaction, copy_sql, writer, rows, additional_data, params_optional, opts, opts.is_extension);
}

}  // namespace table_writer_detail

// The work of write_to_db without its empty-table check, log lines and
// timing: the statistics counters, the column list, the statement and the
// batches. The plan-statistics row writer calls it directly.
template <class Rows, class Data>
void write_to_db_inner(TransactionCtx& transaction, std::string_view table_name, const Rows& rows,
                       const Data& additional_data, const PlanParams* params_optional, const WriteOptions& opts) {
  if (opts.statistics && params_optional == nullptr)
    fatal("Это баг. Строки прогресса записи требуют параметров плана.");
  const size_t n = std::ranges::size(rows);
  if (opts.statistics) {
    const size_t k = opts.write_batch_size.rows();
    size_t batches = n / k + (n % k != 0 ? 1 : 0);
    opts.statistics->set_totals(static_cast<int32_t>(batches), static_cast<int32_t>(n));
  }
  if (n == 0) return;
  if (transaction.is_internal())
    table_writer_detail::write_to_internal_db_inner(transaction, table_name, rows, additional_data, params_optional,
                                                    opts);
  else
    table_writer_detail::write_to_external_db_inner(transaction, table_name, rows, additional_data, params_optional,
                                                    opts);
}

// Writes `rows` into `table_name` (the system's name; for the internal
// database the key of its metadata) through the open transaction. Errors of
// the statistics updates, the statement or a COPY come back as error values;
// batches sent before an error stay in the caller's uncommitted transaction.
template <class Rows, class Data>
void write_to_db(TransactionCtx& transaction, std::string_view table_name, const Rows& rows,
                 const Data& additional_data, const PlanParams* params_optional, const WriteOptions& opts) {
  if (std::ranges::empty(rows)) {
    table_writer_detail::log_empty_table(table_name);
    return;
  }
  TimerInstant started = start_timer();
  table_writer_detail::log_write_start(table_name, transaction.is_internal());
  write_to_db_inner(transaction, table_name, rows, additional_data, params_optional, opts);
  table_writer_detail::log_write_duration(started);
}

}  // namespace tekro
