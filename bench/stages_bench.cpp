// Post-processing and the MRP of one plan, timed on their own: a single
// run of either stage is too short to tell its growth from the machine's
// noise, so bench/plan_bench.sh stages runs this many times on the
// generated plan at 1x and 5x. Each round loads the plan's tables afresh
// (the stages change them), then times post-processing and the MRP as the
// pipeline runs them.
//
//   stages_bench DBNAME PLAN_ID DEFAULT_PLAN_PARAMS_PATH [ROUNDS]
//
// Prints one line per round and then the median of each stage, in seconds.
// A plan in tekro runs in fresh memory; a second round here reuses the
// memory the first one freed and runs faster, so the script runs one round
// per process (ROUNDS defaults to 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/ctx.h"
#include "db/read_metadata.h"
#include "db/transaction_ctx.h"
#include "driver/read_plan_params.h"
#include "messages/messages_data.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/load_tables.h"
#include "planning_data/postprocess.h"
#include "planning_data/tables_data.h"
#include "tables/plan.h"

using namespace tekro;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: stages_bench DBNAME PLAN_ID DEFAULT_PLAN_PARAMS_PATH [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
  GlobalParams global_params;
  global_params.external_pg_dbname = argv[1];
  // The server of the environment (PGHOST, PGUSER), as psql reaches it.
  if (const char* host = std::getenv("PGHOST")) global_params.external_pg_host = host;
  if (const char* user = std::getenv("PGUSER")) global_params.external_pg_user = user;
  auto ctx = Ctx::connect_to_external_db(global_params);
  read_metadata_from_db(*ctx);
  const std::string plan_condition = fmt::format("plan_id = '{}'", argv[2]);
  const std::string default_params_path = argv[3];
  const std::vector<std::string> args{"stages_bench"};

  std::vector<double> postprocess_secs, mrp_secs;
  for (int round = 0; round < rounds; ++round) {
    TransactionCtx tx = ctx->start_transaction();
    std::vector<Plan> plans = tx.read_table_from_db_without_log<Plan>("plans", plan_condition, NoData{});
    if (plans.size() != 1) {
      std::fprintf(stderr, "plan %s not found\n", argv[2]);
      return 1;
    }
    MessagesData msg_data;
    PlanParams params = read_plan_params(tx, plans[0], ctx->meta_data, msg_data, default_params_path, args);
    TablesData data = read_from_db_unindexed_unprocessed(tx, params, ctx->meta_data.clone(), std::move(msg_data));
    tx.commit();

    auto started = std::chrono::steady_clock::now();
    postprocess_and_index(data, params);
    postprocess_secs.push_back(seconds_since(started));
    started = std::chrono::steady_clock::now();
    run_mrp(data, params);
    mrp_secs.push_back(seconds_since(started));
    std::printf("round %d: post-processing %.3f s, MRP %.3f s\n", round + 1, postprocess_secs.back(),
                mrp_secs.back());
    std::fflush(stdout);
  }
  std::printf("medians: post-processing %.3f s, MRP %.3f s\n", median(postprocess_secs), median(mrp_secs));
  return 0;
}
