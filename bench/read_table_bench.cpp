// Reads every row of `bench_rows` (20 columns) through the table reader
// into records and prints the time. bench/read_bench.sh runs it beside psql
// moving the same rows, which is the floor we compare against.
#include <cstdio>
#include <cstdlib>

#include "core/helpers.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "params/global_params.h"

namespace {

using namespace tekro;

// One field for each of the 20 columns of bench_rows, so every column is parsed on every row; the
// nullable columns use std::optional.
struct BenchRow {
  Uid id, item_id, dept_id, characteristic_id;
  int32_t kind = 0, priority = 0, leadtime_secs = 0;
  int64_t qty = 0, done_qty = 0, norm = 0, price = 0;
  NaiveDateTime due_date;
  std::optional<NaiveDateTime> begin_date, end_date;
  bool is_active = false, is_phantom = false;
  std::string name, comment;
  std::optional<int64_t> batch_size;
  std::optional<Uid> parent_id;

  // Fills a record by asking the reader for each column by name with the matching parsed type; the
  // NoData argument carries no extra context into the parse.
  template <class Reader>
  static BenchRow read_from_row(Reader& r, const NoData&) {
    BenchRow row;
    row.id = r.template get_parsed<Uid>("id");
    row.item_id = r.template get_parsed<Uid>("item_id");
    row.dept_id = r.template get_parsed<Uid>("dept_id");
    row.characteristic_id = r.template get_parsed<Uid>("characteristic_id");
    row.kind = r.template get_parsed<int32_t>("kind");
    row.priority = r.template get_parsed<int32_t>("priority");
    row.leadtime_secs = r.template get_parsed<int32_t>("leadtime_secs");
    row.qty = r.template get_parsed<int64_t>("qty");
    row.done_qty = r.template get_parsed<int64_t>("done_qty");
    row.norm = r.template get_parsed<int64_t>("norm");
    row.price = r.template get_parsed<int64_t>("price");
    row.due_date = r.template get_parsed<NaiveDateTime>("due_date");
    row.begin_date = r.template get_parsed<std::optional<NaiveDateTime>>("begin_date");
    row.end_date = r.template get_parsed<std::optional<NaiveDateTime>>("end_date");
    row.is_active = r.template get_parsed<bool>("is_active");
    row.is_phantom = r.template get_parsed<bool>("is_phantom");
    row.name = r.template get_parsed<std::string>("name");
    row.comment = r.template get_parsed<std::string>("comment");
    row.batch_size = r.template get_parsed<std::optional<int64_t>>("batch_size");
    row.parent_id = r.template get_parsed<std::optional<Uid>>("parent_id");
    return row;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Without a database name the program prints its usage to stderr and exits with status 2 before
  // it connects.
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_table_bench DBNAME (server from PGHOST/PGPORT/PGUSER)\n");
    return 2;
  }
  GlobalParams params;
  params.external_pg_dbname = argv[1];
  // The server of the environment (PGHOST, PGUSER), as psql reaches it.
  if (const char* host = std::getenv("PGHOST")) params.external_pg_host = host;
  if (const char* user = std::getenv("PGUSER")) params.external_pg_user = user;
  // When PGHOST or PGUSER is unset, the matching field keeps whatever value GlobalParams starts
  // with.
  auto ctx = Ctx::connect_to_external_db(params);
  TransactionCtx tx = ctx->start_transaction();
  // The timer starts only after the connection and the transaction exist, so the printed time
  // covers reading and parsing the rows, not connecting.
  TimerInstant started = start_timer();
  // Every row of bench_rows is read into memory in one vector, and std::nullopt is passed as the
  // second argument.
  std::vector<BenchRow> rows = tx.read_table_from_db<BenchRow>("bench_rows", std::nullopt, NoData{});
  std::string elapsed = stop_timer(started);
  // The output is the row count, then the timer's string, so a script can compare it with psql
  // moving the same rows.
  std::printf("%zu %s\n", rows.size(), elapsed.c_str());
  return 0;
}
