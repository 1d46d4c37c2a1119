/*
 * Runs the whole MRP over the plan held in TablesData. It creates the resource state, sums each
 * scheme's free stock and computes the dependency layers. Each due ordinary build then becomes a
 * requirement with one piece, and a MainLoopState holds one queue of enabled current resources per
 * item-key-department while each layer is netted in order. After the last layer, every resource's
 * remaining free quantity is booked to the surplus build, and the roll-up and percentage steps run
 * last.
 */
#include "planners/mrp/mrp_planner.h"

#include <algorithm>

#include "core/fatal.h"
#include "core/helpers.h"
#include "params/plan_params.h"
#include "core/text_log.h"
#include "planners/mrp/dependency_layers.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// The free quantity of each scheme's current resources of the types the
// plan uses, a negative free quantity read from the plan counting as none
// (with a warning line).
void count_free_qty_of_schemes(TablesData& data, const PlanParams& params) {
  // Zeroed first, so each scheme's count comes only from this pass.
  for (MrpScheme& scheme : data.mrp_schemes) scheme.qty_in_stock_for_minimax = 0;
  for (const Resource& res : data.resources_mrp) {
    std::optional<size_t> scheme_i = opt_pos(res.mrp_scheme_i_optional);
    if (!scheme_i || !is_this_resource_type_enabled(res, params)) continue;
    if (res.after_qty < 0)
      TEKRO_LOG(2, "WARNING: Отрицательное свободное количество ресурса принято за 0. resource_id = {}",
                res.resource_id);
    // Example: after_qty of 5, -3 and 2 under one scheme gives 7, with the -3 counted as 0.
    data.mrp_schemes[*scheme_i].qty_in_stock_for_minimax += std::max<int64_t>(res.after_qty, 0);
  }
}

}  // namespace

void create_requirements_for_builds(TablesData& data, const PlanParams& params) {
  for (size_t build_i = 0; build_i < data.builds.size(); ++build_i) {
    const Build& build = data.builds[build_i];
    if (build.build_type != BUILD_TYPE_ORDINARY_BUILD) continue;
    // With an end date set, only builds due strictly before it get a requirement; a build due
    // exactly on that date is skipped.
    if (params.mrp_end_date && !(build.due_date < *params.mrp_end_date)) continue;
    if (!build.item_key_dept_i_optional) continue;
    if (build.required_qty <= 0) {
      TEKRO_LOG(2, "Проигнорирован объект выпуска на количество <= 0. build_id = {}", build.build_id);
      continue;
    }
    const size_t ikd_i = pos(*build.item_key_dept_i_optional);
    // A build whose item-key-department sits in no layer stops the run here.
    if (!opt_pos(data.item_key_depts[ikd_i].mrp_layer_i))
      fatal_fmt("assertion failed: the item-key-department of build {} has a layer", build.build_id);
    const int64_t qty = build.required_qty;
    // Ordered and required quantities are both the build's full quantity, all carried by a single
    // piece for this build.
    const size_t req_i = create_requirement_mrp(data, params, ikd_i, build.due_date, qty, qty,
                                                RequirementBasis{RequirementBasis::Build{Idx<Build>(build_i)}});
    create_requirement_piece_mrp(data, req_i, build_i, qty, qty, std::nullopt, build_i);
  }
}

MainLoopState get_main_loop_state(TablesData& data, const PlanParams& params) {
  MainLoopState state;
  // Both vectors are sized once, one slot per item-key-department, so references into them stay
  // valid during the layer loop.
  state.item_key_dept_current_resource_indices.resize(data.item_key_depts.size());
  state.unsplit_consolidation.resize(data.item_key_depts.size());
  for (size_t res_i = 0; res_i < data.resources_mrp.size(); ++res_i) {
    const Resource& res = data.resources_mrp[res_i];
    // Resources of types the plan leaves out never enter a queue, so netting never draws from
    // them.
    if (is_this_resource_type_enabled(res, params))
      state.item_key_dept_current_resource_indices[pos(res.item_key_dept_i)].push_back(res_i);
  }
  return state;
}

void create_surplus_resource_pieces(TablesData& data) {
  const size_t surplus_build_i = pos(data.surplus_build_i);
  const size_t n = data.resources_mrp.size();
  for (size_t res_i = 0; res_i < n; ++res_i) {
    const int64_t free = data.resources_mrp[res_i].after_qty;
    // Only a positive free rest becomes a surplus piece; zero or negative free quantity books
    // nothing.
    if (free > 0) create_resource_piece_mrp(data, res_i, surplus_build_i, std::nullopt, free);
  }
}

void run_mrp(TablesData& data, const PlanParams& params) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Начало расчета MRP");
  create_resources_mrp_state(data);
  count_free_qty_of_schemes(data, params);
  compute_dependency_layers(data);
  log_stock_buffers_outside_layers(data);
  create_requirements_for_builds(data, params);
  MainLoopState state = get_main_loop_state(data, params);
  // Layers run strictly in index order, so the requirements exploded from upper layers exist
  // before a lower layer starts.
  for (size_t layer_i = 0; layer_i < data.item_key_dept_layers.size(); ++layer_i)
    process_mrp_layer(data, params, state, layer_i);
  create_surplus_resource_pieces(data);
  roll_up_mrp_layers(data, params);
  set_requirement_piece_percents(data, params);
  set_resource_piece_percents(data, params);
  TEKRO_LOG(1, "Конец расчета MRP. Длительность: {}", stop_timer(started));
}

}  // namespace tekro
