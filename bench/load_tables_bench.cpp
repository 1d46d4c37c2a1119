// Loads one plan's input tables the way the pipeline does and prints the
// time the load took, the process's peak resident memory and the rows
// loaded. bench/load_bench.sh runs it beside psql sending the very same
// COPY statements, which is the floor we compare against.
//
//   load_tables_bench DBNAME PLAN_ID MASTER_PLAN_ID STATEMENTS_FILE
//
// The statements the load sent are written to STATEMENTS_FILE, one per line,
// as psql takes them.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/helpers.h"
#include "db/ctx.h"
#include "db/read_metadata.h"
#include "db/transaction_ctx.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "planning_data/load_tables.h"
#include "planning_data/tables_data.h"

using namespace tekro;

namespace {

size_t rows_loaded(const TablesData& d) {
  return d.substitutions.size() + d.batch_materials.size() + d.batch_operations.size() + d.bom_materials.size() +
         d.route_operations.size() + d.boms.size() + d.routes.size() + d.items.size() + d.mrp_schemes_raw.size() +
         d.ddmrp_stock_buffers.size() + d.builds.size() + d.resources_mrp.size() + d.wcgs.size() +
         d.wcg_capacities.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: load_tables_bench DBNAME PLAN_ID MASTER_PLAN_ID STATEMENTS_FILE\n");
    return 2;
  }
  GlobalParams global_params;
  global_params.external_pg_dbname = argv[1];
  // The server of the environment (PGHOST, PGUSER), as psql reaches it.
  if (const char* host = std::getenv("PGHOST")) global_params.external_pg_host = host;
  if (const char* user = std::getenv("PGUSER")) global_params.external_pg_user = user;
  auto ctx = Ctx::connect_to_external_db(global_params);
  read_metadata_from_db(*ctx);
  PlanParams params;
  params.plan_id = Uid::from_uid_str(argv[2]);
  params.master_plan_id = Uid::from_uid_str(argv[3]);
  params.plan_section_type_to_uid = ctx->meta_data.plan_section_type_to_uid;
  size_t first_statement = ctx->ctx_helper.prepared_statements.size();

  TransactionCtx tx = ctx->start_transaction();
  TimerInstant started = start_timer();
  TablesData data = read_from_db_unindexed_unprocessed(tx, params, ctx->meta_data.clone(), {});
  std::string elapsed = stop_timer(started);
  tx.commit();

  rusage usage{}, loading_thread{};
  getrusage(RUSAGE_SELF, &usage);
  getrusage(RUSAGE_THREAD, &loading_thread);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  // Time, peak RSS, rows, and the CPU seconds of the loading thread.
  std::printf("%s %ld %zu %.3f\n", elapsed.c_str(), long(usage.ru_maxrss) * 1024, rows_loaded(data),
              secs(loading_thread.ru_utime) + secs(loading_thread.ru_stime));

  std::vector<std::pair<size_t, std::string>> sent;
  for (const auto& [text, index] : ctx->ctx_helper.statement_indices)
    if (index >= first_statement) sent.emplace_back(index, text);
  std::sort(sent.begin(), sent.end());
  std::ofstream out(argv[4]);
  for (auto& [index, text] : sent) {
    // The same statement, to psql's standard output.
    std::string psql_text = text;
    if (size_t at = psql_text.find(" TO stdin "); at != std::string::npos) psql_text.replace(at, 10, " TO STDOUT ");
    out << psql_text << ";\n";
  }
  return 0;
}
