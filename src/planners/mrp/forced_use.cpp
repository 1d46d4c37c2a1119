// Forced use of idle current manufacturing batches: a batch of the layer
// that no requirement used gets an artificial build (type 5) that takes its
// whole free quantity, so that the rest of the layer plans its operations
// and explodes its materials like those of any used batch.
//
// The requirement made for such a build is covered by its own batch at
// once and is never netted, so it has no MRP number; the batch keeps
// is_used_without_force_use false.
#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/fatal.h"
#include "params/plan_params.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

struct Candidate {
  size_t res_i = 0;
  NaiveDateTime date;  // the batch's delivery date, or the plan's begin
};

}  // namespace

size_t create_build_for_unused_current_resource(TablesData& data, size_t res_i, NaiveDateTime date) {
  const Resource& res = data.resources_mrp[res_i];
  const ResourceState& state = data.resources_mrp_state[res_i];
  auto type_uid = data.meta_data.build_type_to_uid.find(BUILD_TYPE_FORCED_USE);
  if (type_uid == data.meta_data.build_type_to_uid.end())
    fatal_fmt("no entry found for key: build type {}", BUILD_TYPE_FORCED_USE);
  Build build;
  build.build_id = data.builds.empty() ? 1 : id_after(data.builds.back().build_id, "builds", "build_id");
  build.build_type = BUILD_TYPE_FORCED_USE;
  build.product_id = res.item_id;
  build.characteristic_id = res.characteristic_id;
  build.dept_id = res.dept_id;
  build.consolidation_split_id = state.consolidation_split_id;
  build.required_qty = res.after_qty;
  build.due_date = date;
  build.priority = 0;
  build.build_type_id = type_uid->second;
  build.build_name = data.builds.add_text(fmt::format("ЗНП {}", res.resource_name.view()));
  build.serial_number_id = res.serial_number_id.value_or(Uid{});
  build.purpose_id = res.purpose_id.value_or(Uid{});
  build.dept_i = res.dept_i;
  build.product_i_optional = res.item_i;
  build.item_key_i_optional = res.item_key_i;
  build.item_key_dept_i_optional = res.item_key_dept_i;
  data.builds.push_back(std::move(build));
  return data.builds.size() - 1;
}

void force_use_unused_current_resources_on_layer(TablesData& data, const PlanParams& params, MainLoopState&,
                                                 size_t layer_i) {
  std::vector<Candidate> candidates;
  for (Idx<ItemKeyDept> ikd_i : data.item_key_dept_layers[layer_i])
    for (Idx<Resource> res_link : data.item_key_depts[pos(ikd_i)].resource_indices) {
      const size_t res_i = pos(res_link);
      const Resource& res = data.resources_mrp[res_i];
      // A plan that leaves current batches out (use_current_lots off) does
      // not plan them, nor write them, so it forces none either.
      if (res.resource_type != RES_TYPE_CURRENT_BATCH || res.after_qty <= 0 ||
          data.resources_mrp_state[res_i].is_used_without_force_use || !is_this_resource_type_enabled(res, params))
        continue;
      candidates.push_back(Candidate{res_i, res.delivery_date.value_or(params.plan_begin_date)});
    }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.date < b.date; });

  for (const Candidate& candidate : candidates) {
    const size_t res_i = candidate.res_i;
    const NaiveDateTime date = candidate.date;
    Resource& res = data.resources_mrp[res_i];
    const int64_t qty = res.after_qty;
    if (!res.end_date || date < *res.end_date) res.end_date = date;
    const size_t build_i = create_build_for_unused_current_resource(data, res_i, date);
    const size_t req_i = create_requirement_mrp(data, params, pos(data.resources_mrp[res_i].item_key_dept_i), date,
                                                qty, qty, RequirementBasis{RequirementBasis::Build{Idx<Build>(build_i)}});
    const size_t req_piece_i = create_requirement_piece_mrp(data, req_i, build_i, qty, qty, std::nullopt, build_i);
    const size_t res_piece_i = create_resource_piece_mrp(data, res_i, build_i, req_piece_i, qty);
    create_reserve_mrp(data, params, req_piece_i, res_piece_i, qty, qty, qty, 0);
  }
}

}  // namespace tekro
