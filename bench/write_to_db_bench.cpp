// Writes requirement rows (the row type and write layout of the
// requirements result table) into `bench_requirements` through write_to_db
// and prints the time. bench/write_bench.sh runs it beside psql loading the same COPY text
// from a file, which is the floor we compare against.
//
//   write_to_db_bench DBNAME dump FILE ROWS     the COPY text of the rows, untimed
//   write_to_db_bench DBNAME write ROWS BATCH   TRUNCATE, then write and commit, timed
//
// The server comes from PGHOST/PGPORT/PGUSER.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/row_writer.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "params/plan_sections.h"
#include "tables/requirement.h"
#include "writing/table_writer.h"

namespace {

using namespace tekro;

Uid uid_of(uint64_t n) {
  Uid uid;
  for (size_t i = 0; i < 8; ++i) uid.blocks[i] = uint16_t((n * 0x9E3779B97F4A7C15ULL) >> (i * 8));
  return uid;
}

std::vector<Requirement> make_rows(int32_t n) {
  std::vector<Requirement> rows(static_cast<size_t>(n));
  static TextArena texts;  // the item codes and basis texts live as long as the rows
  NaiveDateTime start = NaiveDateTime::from_ymd_hms(2024, 1, 1);
  for (int32_t i = 0; i < n; ++i) {
    Requirement& r = rows[size_t(i)];
    r.requirement_id = i + 1;
    r.item_id = uid_of(uint64_t(i % 20000));
    r.item_code = texts.add("ИЗД-" + std::to_string(i % 20000));
    r.required_date = start.plus_secs(int64_t(i) * 60);
    if (i % 3) r.early_start = start.plus_secs(int64_t(i) * 45);
    if (i % 5) r.early_manufacturing_start = start.plus_secs(int64_t(i) * 50);
    if (i % 2) r.total_duration_secs = 86400 * (i % 40);
    r.total_duration_manufacturing_secs = 3600 * (i % 100);
    if (i % 4) r.total_time_buffer_secs = 86400 * (i % 10) - 43200;
    r.early_start_proximity_indicator = 2 + i % 3;
    r.ordered_qty = int64_t(i % 1000) * 1000 + 250;
    r.required_qty = r.ordered_qty;
    if (i % 2) r.reserved_qty_stock = r.ordered_qty / 3;
    if (i % 3) r.reserved_qty_in_work = r.ordered_qty / 4;
    r.norm = 1'500'000;
    r.basis_id = i / 7 + 1;
    if (i % 2) r.basis_build_id = i / 7 + 1; else r.basis_resource_id = i / 11 + 1;
    r.mrp_level = i % 12;
    r.mrp_number = i;
    r.is_incorrect = i % 97 == 0;
    r.consolidation_split_id = uid_of(uint64_t(i % 13));
    if (i % 2) r.mrp_scheme_id = uid_of(uint64_t(i % 300));
    if (i % 3 == 0) r.erp_basis_id = MultiType::of_uid(uid_of(uint64_t(i)));
    else if (i % 3 == 1) r.erp_basis_id = MultiType::of_string(texts.add("Заказ " + std::to_string(i)));
    r.accum_plan_worktime = 3600 * (i % 50);
    r.accum_fact_worktime = 1800 * (i % 50);
    r.accum_stock_worktime = 600 * (i % 7);
    r.accum_norm_worktime = 3600 * (i % 60);
    r.accum_plan_order_worktime = 7200;
    r.accum_fact_order_worktime = 3600 * (i % 3);
    r.dept_id = uid_of(uint64_t(i % 5));
  }
  return rows;
}

PlanParams bench_params(size_t batch_size) {
  PlanParams params;
  params.plan_id = Uid::from_uid_str("11111111-2222-3333-4444-555555555555");
  params.plan_section_type_to_uid[SECTION_MRP] = Uid::from_uid_str("00000000-0000-0000-0000-000000000002");
  params.complete_percent_multiplier = 100;
  params.write_batch_size = WriteBatchSize::of(batch_size);
  params.log_writing_to_db_progress_every_x_rows = -1;
  return params;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: write_to_db_bench DBNAME dump FILE ROWS | DBNAME write ROWS BATCH\n");
    return 2;
  }
  std::string mode = argv[2];
  if (mode == "dump") {
    int32_t n = std::atoi(argv[4]);
    PlanParams params = bench_params(1);
    std::vector<Requirement> rows = make_rows(n);
    RowWriterExternal writer;
    for (const Requirement& row : rows) {
      write_row(row, writer, params, false, SECTION_MRP, false);
      writer.new_line();
    }
    std::ofstream(argv[3], std::ios::binary).write(writer.buf.data(), std::streamsize(writer.buf.size()));
    ColumnNameInspectorExternal inspector;
    write_row(rows[0], inspector, params, false, SECTION_MRP, false);
    for (size_t i = 0; i < inspector.col_names.size(); ++i)
      std::printf("%s%.*s", i ? "," : "", int(inspector.col_names[i].size()), inspector.col_names[i].data());
    std::printf("\n");
    return 0;
  }
  int32_t n = std::atoi(argv[3]);
  size_t batch = size_t(std::atoll(argv[4]));
  PlanParams params = bench_params(batch);
  std::vector<Requirement> rows = make_rows(n);
  GlobalParams global;
  global.external_pg_dbname = argv[1];
  // The server of the environment (PGHOST, PGUSER), as psql reaches it.
  if (const char* host = std::getenv("PGHOST")) global.external_pg_host = host;
  if (const char* user = std::getenv("PGUSER")) global.external_pg_user = user;
  auto ctx = Ctx::connect_to_external_db(global);
  ctx->execute_autocommit("TRUNCATE bench_requirements");
  TimerInstant started = start_timer();
  TransactionCtx tx = ctx->start_transaction();
  // No counters: a bench measures the writing alone.
  const WriteOptions opts{.variant_id = SECTION_MRP, .write_batch_size = params.write_batch_size};
  write_to_db(tx, "bench_requirements", rows, params, &params, opts);
  tx.commit();
  std::string elapsed = stop_timer(started);
  std::printf("%zu %s\n", rows.size(), elapsed.c_str());
  return 0;
}
