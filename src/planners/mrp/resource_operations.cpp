// Durations, begin dates and operations of the resources of a layer: a
// resource is laid out backwards from the end date the netting gave it, by
// its scheme's lead time, or, for a manufacturing batch with routes in use,
// by its operations placed back to back (three times their work time each,
// or fitted to the lead time).
#include <algorithm>
#include <limits>
#include <vector>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "params/plan_params.h"
#include "core/text_log.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

constexpr int64_t INT32_LIMIT = std::numeric_limits<int32_t>::max();

// A duration kept within 32 bits; one that does not fit marks its
// resource incorrect and is cut to the largest value, with a warning.
int32_t saturated_secs(int64_t secs, const Resource& res, ResourceState& state) {
  if (secs <= INT32_LIMIT && secs >= -INT32_LIMIT) return static_cast<int32_t>(secs);
  TEKRO_LOG(2, "WARNING: Длительность {} с не помещается в 32 бита и ограничена. resource_id = {}", secs,
            res.resource_id);
  state.is_incorrect = true;
  return static_cast<int32_t>(std::clamp<int64_t>(secs, -INT32_LIMIT, INT32_LIMIT));
}

// The base duration of an operation: three times its work time, capped at
// MAX_QTY like any product.
int64_t tripled(int64_t worktime) { return mul_div_round(worktime, 3, 1); }

// A work time of a batch operation read as negative counts as none.
int64_t not_negative_worktime(int64_t secs, const Resource& res) {
  if (secs >= 0) return secs;
  TEKRO_LOG(2, "WARNING: Отрицательная трудоемкость операции партии {} с принята за 0. resource_id = {}", secs,
            res.resource_id);
  return 0;
}

struct PlannedOperation {
  ResourceOperation op;
  int64_t base_duration = 0;
};

// Durations fitted to the lead time: shares of the base durations, the
// last one taking the rest; a rest that rounding made negative is taken
// from the operations before it, latest first.
void fit_to_leadtime(std::vector<PlannedOperation>& ops, int64_t leadtime, std::vector<int64_t>& durations) {
  const int64_t l = std::max<int64_t>(leadtime, 0);
  int64_t w = 0;
  for (const PlannedOperation& p : ops) assign_add_qty_checked(w, p.base_duration);
  int64_t given = 0;
  for (size_t k = 0; k + 1 < ops.size(); ++k) {
    durations[k] = w <= 0 ? 0 : mul_div_round(ops[k].base_duration, l, w);
    given += durations[k];
  }
  if (ops.empty()) return;
  int64_t last = l - given;
  int64_t deficit = last < 0 ? -last : 0;
  durations.back() = std::max<int64_t>(last, 0);
  for (size_t k = ops.size() - 1; deficit > 0 && k-- > 0;) {
    const int64_t take = std::min(deficit, durations[k]);
    durations[k] -= take;
    deficit -= take;
  }
}

// Places the operations back to back, the last ending at the resource's
// end date, appends them and sets the resource's duration and begin date.
void place_operations(TablesData& data, const PlanParams& params, size_t res_i, std::vector<PlannedOperation>& ops) {
  Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  if (!res.end_date) fatal_fmt("assertion failed: resource {} has an end date", res.resource_id);
  if (!state.duration_secs) fatal_fmt("assertion failed: resource {} has a duration", res.resource_id);
  const int64_t leadtime = *state.duration_secs;
  std::vector<int64_t> durations(ops.size());
  if (params.fit_resource_operations_to_leadtime) {
    fit_to_leadtime(ops, leadtime, durations);
  } else {
    for (size_t k = 0; k < ops.size(); ++k) durations[k] = ops[k].base_duration;
  }
  NaiveDateTime end = *res.end_date;
  int64_t total = 0;
  for (size_t k = ops.size(); k-- > 0;) {
    ResourceOperation& op = ops[k].op;
    op.duration_secs = saturated_secs(durations[k], res, state);
    op.end_date = end;
    op.begin_date = end.plus_secs(-int64_t(op.duration_secs));
    end = op.begin_date;
    total += op.duration_secs;
  }
  const size_t first_id = data.resource_operations_mrp.size();
  for (size_t k = 0; k < ops.size(); ++k) {
    ops[k].op.resource_operation_id = static_cast<int32_t>(first_id + k + 1);
    state.resource_operation_indices.push_back(Idx<ResourceOperation>(first_id + k));
    data.resource_operations_mrp.push_back(std::move(ops[k].op));
  }
  const int64_t d = params.fit_resource_operations_to_leadtime ? std::max<int64_t>(leadtime, 0) : total;
  state.duration_secs = saturated_secs(d, res, state);
  res.begin_date = res.end_date->plus_secs(-int64_t(*state.duration_secs));
}

void create_new_batch_operations_and_calculate_duration(TablesData& data, const PlanParams& params, size_t res_i,
                                                        std::optional<size_t> route_i_optional) {
  Resource& res = data.resources_mrp[res_i];
  if (res.resource_type != RES_TYPE_NEW_BATCH && res.resource_type != RES_TYPE_NEW_TRANSFER)
    fatal_fmt("This is a bug. Resource was expected to be a batch (manufacturing or transfer). resource_id = {}, "
              "resource_type = {}",
              res.resource_id, res.resource_type);
  std::vector<PlannedOperation> ops;
  if (!route_i_optional) {
    TEKRO_LOG(2, "!!! ERROR: Отсутствует маршрут у ресурса, resource_id = {}. Ресурс помечен как некорректный",
              res.resource_id);
    data.resources_mrp_state[res_i].is_incorrect = true;
    data.resources_mrp_state[res_i].is_missing_route = true;
  } else {
    const Route& route = data.routes[*route_i_optional];
    ops.reserve(route.route_operation_indices.size());
    int32_t line = 0;
    for (auto ro_i : route.route_operation_indices) {
      const RouteOperation& ro = data.route_operations[pos(ro_i)];
      const int64_t work = apply_norm(res.before_qty, ro.norm_item_worktime_secs, ro.norm_base_worktime,
                                      params.qty_multiplier);
      PlannedOperation p;
      p.base_duration = tripled(work);
      ResourceOperation& op = p.op;
      op.resource_id = res.resource_id;
      op.line_number = ++line;
      op.wcg_id = ro.wcg_id;
      op.plan_worktime_secs = work;
      op.norm_item_worktime_secs = ro.norm_item_worktime_secs;
      op.norm_base_worktime = ro.norm_base_worktime;
      op.operation_number = ro.operation_number;
      op.operation_type_id = ro.operation_type_id;
      op.tech_operation_id = ro.tech_operation_id;
      op.plan_qty = res.before_qty;
      op.remain_qty = res.before_qty;
      op.resource_i = Idx<Resource>(res_i);
      op.wcg_i = ro.wcg_i;
      ops.push_back(std::move(p));
    }
  }
  place_operations(data, params, res_i, ops);
}

void create_current_batch_operations_and_calculate_duration(TablesData& data, const PlanParams& params,
                                                            size_t res_i) {
  Resource& res = data.resources_mrp[res_i];
  if (res.resource_type != RES_TYPE_CURRENT_BATCH && res.resource_type != RES_TYPE_CURRENT_TRANSFER)
    fatal_fmt("This is a bug. Resource was expected to be a batch (manufacturing or transfer). resource_id = {}, "
              "resource_type = {}",
              res.resource_id, res.resource_type);
  std::vector<PlannedOperation> ops;
  ops.reserve(res.batch_operation_indices.size());
  int32_t line = 0;
  for (auto bo_i : res.batch_operation_indices) {
    const BatchOperation& bo = data.batch_operations[pos(bo_i)];
    const int64_t plan = not_negative_worktime(bo.plan_worktime_secs, res);
    const int64_t fact = not_negative_worktime(bo.fact_worktime_secs, res);
    PlannedOperation p;
    // Work done beyond the plan leaves nothing to do, not a negative time.
    p.base_duration = tripled(std::max<int64_t>(plan - fact, 0));
    ResourceOperation& op = p.op;
    op.resource_id = res.resource_id;
    op.line_number = ++line;
    op.wcg_id = bo.wcg_id;
    op.plan_worktime_secs = plan;
    op.fact_worktime_secs = fact;
    op.norm_item_worktime_secs = 0;
    op.norm_base_worktime = 1;
    op.operation_number = bo.operation_number;
    op.operation_type_id = bo.operation_type_id;
    op.batch_operation_id = bo.batch_operation_id;
    op.resource_i = Idx<Resource>(res_i);
    op.wcg_i = bo.wcg_i;
    ops.push_back(std::move(p));
  }
  place_operations(data, params, res_i, ops);
}

}  // namespace

void create_resource_operations_and_calculate_duration(TablesData& data, const PlanParams& params, size_t res_i) {
  Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  if (!res.end_date) return;
  if (res.resource_type == RES_TYPE_STOCK) {
    if (state.duration_secs != std::optional<int32_t>(0))
      fatal_fmt("assertion failed: stock resource {} has duration 0", res.resource_id);
    res.begin_date = res.end_date;
    return;
  }
  const std::optional<size_t> scheme_i = opt_pos(data.item_key_depts[pos(res.item_key_dept_i)].mrp_scheme_i_optional);
  if (!scheme_i) {
    state.duration_secs = 0;
    res.begin_date = res.end_date;
    if (res.characteristic_id == Uid{}) state.is_incorrect = true;
    return;
  }
  const MrpScheme& scheme = data.mrp_schemes[*scheme_i];
  state.duration_secs = scheme.leadtime_secs;
  res.begin_date = res.end_date->plus_secs(-int64_t(scheme.leadtime_secs));
  if (res.resource_type != RES_TYPE_CURRENT_BATCH && res.resource_type != RES_TYPE_NEW_BATCH) return;
  if (!scheme.data.is_manufacturing_batch()) {
    state.is_incorrect = true;
    return;
  }
  if (!params.use_routes) return;
  if (res.resource_type == RES_TYPE_CURRENT_BATCH)
    create_current_batch_operations_and_calculate_duration(data, params, res_i);
  else
    create_new_batch_operations_and_calculate_duration(data, params, res_i, opt_pos(scheme.data.batch()->route_i_optional));
}

}  // namespace tekro
