#include "driver/pipeline.h"

#include <string>

#include <fmt/format.h>

#include "core/error.h"
#include "core/helpers.h"
#include "core/text_log.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "planners/aps/aps_planner.h"
#include "planning_data/load_tables.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/mrp_records.h"
#include "planning_data/tables_data.h"
#include "tables/plan.h"
#include "writing/plan_statistics.h"
#include "writing/result_stage.h"
#include "writing/tables_write_queue.h"

namespace tekro {

namespace {

// Stage rows of the plan statistics: write-queue rows without a section.
constexpr int32_t STAGE_VARIANT_ID = 0;

void add_stage_row(const PlanParams& params, std::string_view stage, const TablesWriteQueue& write_queue) {
  add_row_to_plan_statistics(params, stage, STAGE_VARIANT_ID, false, write_queue);
}

// The plan's time budget: the duration of each stage, logged together at
// the end so that one line shows where a plan's time went (loading and
// post-processing time themselves, in LoadDurations). A stage that did not
// run keeps "-".
struct StageDurations {
  std::string mrp = "-";
  std::string aps = "-";
  std::string write = "-";
};

}  // namespace

void set_plan_status(Ctx& ctx_external, const Uid& plan_id, int32_t status) {
  TEKRO_LOG(1, "");
  TEKRO_LOG(1, "Обновление статуса плана...");
  TEKRO_LOG(1, "");
  const PgParam params[] = {PgParam::text(std::to_string(status)), PgParam::text(plan_id.to_string())};
  // Only the move from waiting to calculating is conditional: it is the one
  // that another process or the ERP side may have made first.
  const char* sql = status == PLAN_STATUS_CALCULATING
                        ? "UPDATE plans SET status = $1 WHERE plan_id = $2 AND status = 2"
                        : "UPDATE plans SET status = $1 WHERE plan_id = $2";
  uint64_t changed = 0;
  try {
    changed = ctx_external.execute_autocommit(sql, params);
  } catch (const Error&) {
    rethrow_with_location(fmt::format("обновление статуса плана `{}` на {}", plan_id, status));
  }
  if (changed == 1) return;
  if (status == PLAN_STATUS_CALCULATING && changed == 0)
    throw_error("Статус плана `{}` не изменён на {}: план уже не ожидает расчёта (статус не {})", plan_id, status,
                PLAN_STATUS_WAITING);
  throw_error("Статус плана `{}` не изменён на {}: изменено строк плана: {} вместо 1", plan_id, status, changed);
}

void process_plan(Ctx& ctx_external, Ctx* ctx_internal, const GlobalParams& global_params, const PlanParams& params,
                  MetaData meta_data, MessagesData msg_data, const Uid& write_queue_id) {
  TimerInstant started = start_timer();
  LoadDurations load_durations;
  StageDurations durations;
  TablesWriteQueue write_queue;
  TablesData tables_data;
  {
    // Rolled back when anything below fails before the commit.
    TransactionCtx transaction = ctx_external.start_transaction();
    write_queue = TablesWriteQueue::read_from_db(transaction, write_queue_id);
    add_stage_row(params, "reading_data", write_queue);
    tables_data = read_from_db(transaction, params, std::move(meta_data), std::move(msg_data), &load_durations);
    try {
      transaction.commit();
    } catch (const Error&) {
      rethrow_with_location(fmt::format("фиксация чтения входных таблиц плана `{}` во внешней базе", params.plan_id));
    }
  }
  add_stage_row(params, "calculation", write_queue);
  TEKRO_LOG(1, "Обработка плана...");
  set_plan_status(ctx_external, params.plan_id, PLAN_STATUS_CALCULATING);
  if (params.run_mrp || params.run_aps) {
    TimerInstant mrp_started = start_timer();
    run_mrp(tables_data, params);
    durations.mrp = stop_timer(mrp_started);
  } else {
    // No planner: the resources are written as loaded, each with the state
    // a read resource starts from.
    create_resources_mrp_state(tables_data);
  }
  if (params.run_aps) {
    TimerInstant aps_started = start_timer();
    run_aps(tables_data, params);
    durations.aps = stop_timer(aps_started);
  }

  set_plan_status(ctx_external, params.plan_id, PLAN_STATUS_WRITING);
  TimerInstant write_started = start_timer();
  write_to_db(tables_data, params, global_params, ctx_external, ctx_internal, write_queue);
  durations.write = stop_timer(write_started);
  set_plan_status(ctx_external, params.plan_id, PLAN_STATUS_WRITTEN);
  add_stage_row(params, "finished", write_queue);
  TEKRO_LOG(1, "Длительность этапов: загрузка {}, постобработка {}, MRP {}, APS {}, запись {}", load_durations.load,
            load_durations.postprocess, durations.mrp, durations.aps, durations.write);
  TEKRO_LOG(1, "План обработан. Длительность: {}", stop_timer(started));
}

}  // namespace tekro
