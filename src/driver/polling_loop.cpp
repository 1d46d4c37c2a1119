#include "driver/polling_loop.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/helpers.h"
#include "core/text_log.h"
#include "db/ctx.h"
#include "db/meta_data.h"
#include "db/transaction_ctx.h"
#include "driver/pipeline.h"
#include "driver/plan_claim.h"
#include "driver/read_plan_params.h"
#include "messages/logging_client.h"
#include "messages/messages_data.h"
#include "params/global_params.h"
#include "tables/plan.h"
#include "writing/plan_statistics.h"

namespace tekro {

namespace {

// The pause between two polls that found nothing: 0.3 s as the nearest
// single-precision value.
constexpr std::chrono::nanoseconds POLL_INTERVAL{300'000'012};

// The plan, its parameters and its messages, once its parameters are read
// and the poll transaction is committed.
struct TakenPlan {
  Plan plan;
  PlanParams params;
  MessagesData msg_data;
  TimerInstant started;
};

// One poll: nullopt when no plan waits, or when every waiting plan is
// claimed by another process (the transaction rolls back).
std::optional<TakenPlan> take_waiting_plan(Ctx& ctx_external, const MetaData& meta_data,
                                           const std::string& default_plan_params_path,
                                           std::span<const std::string> args) {
  TransactionCtx poll = ctx_external.start_transaction();
  std::string condition = fmt::format("status = '{}'", PLAN_STATUS_WAITING);
  // No log lines: an idle process would fill the log with them.
  std::vector<Plan> plans = poll.read_table_from_db_without_log<Plan>("plans", condition, NoData{});
  auto claimed = std::find_if(plans.begin(), plans.end(),
                              [&](const Plan& plan) { return try_claim_plan(poll, plan.plan_id); });
  if (claimed == plans.end()) return std::nullopt;

  TakenPlan taken{std::move(*claimed), {}, {}, start_timer()};
  TEKRO_LOG(1, "Найден план `{}`", taken.plan.plan_id);
  taken.params = read_plan_params(poll, taken.plan, meta_data, taken.msg_data, default_plan_params_path, args);
  ctx_external.ctx_helper.set_plan_id(taken.params.plan_id);
  set_global_logging_client_plan_id(taken.params);
  if (taken.params.write_plan_statistics) clear_plan_statistics_for_plan(taken.params);
  poll.commit();
  return taken;
}

}  // namespace

void wait_for_plan_and_process(const GlobalParams& global_params, Ctx& ctx_external, Ctx* ctx_internal,
                               const MetaData& meta_data, const std::string& default_plan_params_path,
                               std::span<const std::string> args) {
  // Set by a plan that asks the process to end once nothing waits; never
  // cleared, so every plan found waiting before that is still processed.
  bool exit_when_idle = false;
  for (;;) {
    std::optional<TakenPlan> taken = take_waiting_plan(ctx_external, meta_data, default_plan_params_path, args);
    if (!taken) {
      // Plans that other processes hold count as none: this process would
      // not take them.
      if (exit_when_idle) return;
      std::this_thread::sleep_for(POLL_INTERVAL);
      continue;
    }
    process_plan(ctx_external, ctx_internal, global_params, taken->params, meta_data.clone(),
                 std::move(taken->msg_data), taken->plan.write_queue_id);
    release_plan_claim(ctx_external, taken->plan.plan_id);
    TEKRO_LOG(1, "Длительность расчета: {}\n", stop_timer(taken->started));
    ctx_external.ctx_helper.clear_plan_id();
    if (taken->params.exit_when_all_plans_are_processed) exit_when_idle = true;
  }
}

}  // namespace tekro
