// The roll-up after the netting: from the deepest layer up, each resource
// gets its own work times, the early starts, durations, time buffers and
// proximity indicators of the supply chain below it, and shares of its
// work times for its pieces; each requirement then gathers the same from
// the resource pieces reserved for it.
//
// Order matters: the layers are walked from the last to the first, and in
// a layer the resources before the requirements. Every value read has then
// been rolled up already: the requirements made for a resource's
// components sit in deeper layers, and the resources reserved for a
// requirement sit in the requirement's own layer.
//
// The roll-up never stops the run on planning data: a resource with a
// reserved quantity but no dates is passed over, done work beyond the
// planned is capped at the planned, and no work time it writes is negative.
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

// a - b in whole seconds, truncated toward zero, kept within 32 bits; a
// difference that does not fit is cut to the nearest end, with a line.
int32_t secs_between(NaiveDateTime a, NaiveDateTime b) {
  int64_t secs = a.secs - b.secs;
  const int64_t nanos = int64_t(a.nanos) - int64_t(b.nanos);
  if (secs > 0 && nanos < 0) secs -= 1;
  if (secs < 0 && nanos > 0) secs += 1;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (secs < lo || secs > hi) {
    TEKRO_LOG(2, "WARNING: Разность дат {} и {} не помещается в 32 бита и ограничена.", a, b);
    return static_cast<int32_t>(std::clamp(secs, lo, hi));
  }
  return static_cast<int32_t>(secs);
}

NaiveDateTime earlier(NaiveDateTime a, const std::optional<NaiveDateTime>& b) { return b && *b < a ? *b : a; }

bool is_stock(const Resource& res) { return res.resource_type == RES_TYPE_STOCK; }

size_t layer_of(const TablesData& data, Idx<ItemKeyDept> ikd_i) {
  const std::optional<size_t> layer = data.item_key_depts[pos(ikd_i)].mrp_layer_i;
  if (!layer) fatal("assertion failed: the item-key-department has a layer");
  return *layer;
}

// Work-time sums of one record into another, each kept within 0 .. MAX_QTY.
template <class To, class From>
void add_current_worktimes(To& to, const From& from) {
  assign_add_qty_checked(to.current_plan_worktime, from.current_plan_worktime);
  assign_add_qty_checked(to.current_fact_worktime, from.current_fact_worktime);
  assign_add_qty_checked(to.current_stock_worktime, from.current_stock_worktime);
}
template <class To, class From>
void add_accum_worktimes(To& to, const From& from) {
  assign_add_qty_checked(to.accum_plan_worktime, from.accum_plan_worktime);
  assign_add_qty_checked(to.accum_fact_worktime, from.accum_fact_worktime);
  assign_add_qty_checked(to.accum_stock_worktime, from.accum_stock_worktime);
}
// The part of the accumulated work done for ordinary builds.
template <class To, class Piece>
void add_order_worktimes(To& to, const Piece& piece) {
  if (piece.build_type != BUILD_TYPE_ORDINARY_BUILD) return;
  assign_add_qty_checked(to.accum_plan_order_worktime, piece.accum_plan_worktime);
  assign_add_qty_checked(to.accum_fact_order_worktime, piece.accum_fact_worktime);
  assign_add_qty_checked(to.accum_stock_order_worktime, piece.accum_stock_worktime);
}

// Shares of `total` in proportion to the pieces' quantities, rounded half
// up; the difference left by the rounding goes to the first piece, and a
// deficit (shares that overshoot) is taken from the pieces in order, none
// below 0, so the shares always add up to `total`.
void share_plan_worktime(TablesData& data, const std::vector<Idx<ResourcePiece>>& pieces, int64_t total,
                         int64_t before_qty) {
  int64_t given = 0;
  for (Idx<ResourcePiece> piece_i : pieces) {
    ResourcePiece& piece = data.resource_pieces[piece_i];
    const int64_t qty = std::max<int64_t>(piece.qty, 0);
    piece.current_plan_worktime = before_qty > 0 ? mul_div128_round(total, qty, before_qty) : 0;
    given += piece.current_plan_worktime;
  }
  if (pieces.empty()) return;
  if (given <= total) {
    data.resource_pieces[pieces.front()].current_plan_worktime += total - given;
    return;
  }
  int64_t deficit = given - total;
  for (Idx<ResourcePiece> piece_i : pieces) {
    int64_t& value = data.resource_pieces[piece_i].current_plan_worktime;
    const int64_t take = std::min(deficit, value);
    value -= take;
    deficit -= take;
    if (deficit == 0) break;
  }
}

}  // namespace

void calculate_resource_current_worktime(TablesData& data, const PlanParams& params, size_t res_i) {
  const Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  if (res.before_qty == 0) return;
  const int64_t norm_worktime = data.item_key_depts[pos(res.item_key_dept_i)].norm_worktime;
  state.accum_norm_worktime = norm_worktime;
  switch (res.resource_type) {
    case RES_TYPE_STOCK:
      for (Idx<ResourcePiece> piece_i : state.resource_piece_indices) {
        ResourcePiece& piece = data.resource_pieces[piece_i];
        piece.current_stock_worktime = mul_div128_round(std::max<int64_t>(norm_worktime, 0),
                                                        std::max<int64_t>(piece.qty, 0), params.qty_multiplier);
        assign_add_qty_checked(state.current_stock_worktime, piece.current_stock_worktime);
      }
      break;
    case RES_TYPE_CURRENT_BATCH: {
      // Work times read as negative count as none.
      int64_t plan = 0;
      int64_t fact = 0;
      for (Idx<BatchOperation> op_i : res.batch_operation_indices) {
        const BatchOperation& op = data.batch_operations[op_i];
        plan = add_qty_checked(plan, std::max<int64_t>(op.plan_worktime_secs, 0));
        fact = add_qty_checked(fact, std::max<int64_t>(op.fact_worktime_secs, 0));
      }
      state.current_plan_worktime = plan;
      state.current_fact_worktime = fact;
      break;
    }
    case RES_TYPE_NEW_BATCH: {
      int64_t plan = 0;
      const std::optional<size_t> scheme_i = opt_pos(res.mrp_scheme_i_optional);
      const MrpSchemeData::Batch* batch = scheme_i ? data.mrp_schemes[*scheme_i].data.batch() : nullptr;
      if (batch != nullptr && batch->route_i_optional && res.before_qty > 0) {
        for (auto op_i : data.routes[pos(*batch->route_i_optional)].route_operation_indices) {
          const RouteOperation& op = data.route_operations[pos(op_i)];
          // An operation without a usable norm adds no work.
          if (op.norm_item_worktime_secs <= 0 || op.norm_base_worktime <= 0) continue;
          plan = add_qty_checked(plan, apply_norm(res.before_qty, op.norm_item_worktime_secs, op.norm_base_worktime,
                                                  params.qty_multiplier));
        }
      }
      state.current_plan_worktime = plan;
      state.current_fact_worktime = 0;
      break;
    }
    default: break;
  }
  if (state.current_fact_worktime > state.current_plan_worktime) {
    TEKRO_LOG(2, "WARNING: Фактическая трудоемкость {} больше плановой {} и ограничена ею. resource_id = {}",
              state.current_fact_worktime, state.current_plan_worktime, res.resource_id);
    state.current_fact_worktime = state.current_plan_worktime;
  }
}

void rev_loop_iter_set_resource_data(TablesData& data, const PlanParams& params, size_t res_i) {
  Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  if (res.reserved_qty <= 0) return;
  // Reserved in the plan's input but never dated by the MRP: nothing to
  // roll up from, so it is passed over like a resource that serves nothing.
  if (!res.begin_date || !res.end_date) return;
  const NaiveDateTime begin = *res.begin_date;
  const NaiveDateTime plan_begin = params.plan_begin_date;
  const size_t res_layer = layer_of(data, res.item_key_dept_i);
  NaiveDateTime es = begin;
  NaiveDateTime ems = begin;
  for (Idx<Requirement> req_i : state.child_requirement_indices) {
    const Requirement& child = data.requirements_mrp[req_i];
    if (layer_of(data, child.item_key_dept_i) <= res_layer)
      fatal("assertion failed: a component requirement sits in a deeper layer than its resource");
    es = earlier(es, child.early_start);
    if (child.has_manufacturing_mrp_scheme) ems = earlier(ems, child.early_manufacturing_start);
  }
  const bool stock = is_stock(res);
  state.time_buffer_secs = secs_between(begin, plan_begin);
  state.early_start = es;
  state.total_duration_secs = secs_between(*res.end_date, es);
  state.total_time_buffer_secs = secs_between(es, plan_begin);
  state.begin_date_proximity_indicator = params.get_indicator_color(*state.time_buffer_secs, stock);
  state.early_start_proximity_indicator = params.get_indicator_color(*state.total_time_buffer_secs, stock);
  if (res.bom_i_optional) {
    state.early_manufacturing_start = ems;
    state.total_duration_manufacturing_secs = secs_between(*res.end_date, ems);
    state.total_time_manufacturing_buffer_secs = secs_between(ems, plan_begin);
    state.early_manufacturing_start_proximity_indicator =
        params.get_indicator_color(*state.total_time_manufacturing_buffer_secs, stock);
  }

  const std::vector<Idx<ResourcePiece>>& pieces = state.resource_piece_indices;
  share_plan_worktime(data, pieces, state.current_plan_worktime, res.before_qty);
  int64_t rest = state.current_fact_worktime;
  for (Idx<ResourcePiece> piece_i : pieces) {
    ResourcePiece& piece = data.resource_pieces[piece_i];
    piece.current_fact_worktime = std::min(rest, piece.current_plan_worktime);
    rest -= piece.current_fact_worktime;
  }
  if (!pieces.empty() && rest != 0) fatal("assertion failed: rest_fact_worktime == 0");

  for (Idx<ResourcePiece> piece_i : pieces) {
    ResourcePiece& piece = data.resource_pieces[piece_i];
    piece.accum_plan_worktime = piece.current_plan_worktime;
    piece.accum_fact_worktime = piece.current_fact_worktime;
    piece.accum_stock_worktime = piece.current_stock_worktime;
    for (Idx<RequirementPiece> child_i : piece.child_requirement_piece_indices)
      add_accum_worktimes(piece, data.requirement_pieces[child_i]);
    add_accum_worktimes(state, piece);
    add_order_worktimes(state, piece);
  }
}

void rev_loop_iter_set_requirement_data(TablesData& data, const PlanParams& params, size_t req_i) {
  Requirement& req = data.requirements_mrp[req_i];
  const NaiveDateTime plan_begin = params.plan_begin_date;
  const size_t req_layer = layer_of(data, req.item_key_dept_i);
  NaiveDateTime es = req.required_date;
  NaiveDateTime ems = req.required_date;
  int64_t stock = 0;
  int64_t in_work = 0;
  for (Idx<ResourcePiece> piece_i : req.child_resource_piece_indices) {
    const ResourcePiece& piece = data.resource_pieces[piece_i];
    const size_t res_i = pos(piece.resource_i);
    const Resource& res = data.resources_mrp[res_i];
    const ResourceState& state = data.resources_mrp_state[res_i];
    switch (res.resource_type) {
      case RES_TYPE_STOCK: assign_add_qty_checked(stock, piece.qty); break;
      case RES_TYPE_CURRENT_PURCHASE:
      case RES_TYPE_CURRENT_BATCH:
      case RES_TYPE_CURRENT_TRANSFER: assign_add_qty_checked(in_work, piece.qty); break;
      default: break;
    }
    if (layer_of(data, res.item_key_dept_i) != req_layer)
      fatal("assertion failed: a resource reserved for a requirement sits in the requirement's layer");
    es = earlier(es, state.early_start);
    ems = earlier(ems, state.early_manufacturing_start);
  }
  req.early_start = es;
  req.total_duration_secs = secs_between(req.required_date, es);
  req.total_time_buffer_secs = secs_between(es, plan_begin);
  req.required_date_proximity_indicator = params.get_indicator_color(secs_between(req.required_date, plan_begin), false);
  req.early_start_proximity_indicator = params.get_indicator_color(*req.total_time_buffer_secs, false);
  if (req.has_manufacturing_mrp_scheme) {
    req.early_manufacturing_start = ems;
    req.total_duration_manufacturing_secs = secs_between(req.required_date, ems);
    req.total_time_manufacturing_buffer_secs = secs_between(ems, plan_begin);
    req.early_manufacturing_start_proximity_indicator =
        params.get_indicator_color(*req.total_time_manufacturing_buffer_secs, false);
  }
  req.reserved_qty_in_work = in_work;
  req.reserved_qty_stock = stock;

  for (Idx<RequirementPiece> piece_i : req.requirement_piece_indices) {
    RequirementPiece& piece = data.requirement_pieces[piece_i];
    if (piece.ordered_qty == 0) continue;
    for (Idx<Reserve> reserve_i : piece.child_reserve_indices) {
      const ResourcePiece& from = data.resource_pieces[data.reserves_mrp[reserve_i].resource_piece_i];
      add_current_worktimes(piece, from);
      add_accum_worktimes(piece, from);
    }
    add_current_worktimes(req, piece);
    add_accum_worktimes(req, piece);
    add_order_worktimes(req, piece);
  }
}

namespace {

// The roll-up reads, for each row of a layer, rows that sit all over their
// tables, and no row's values depend on another of the same pass. So each
// pass fetches its rows in stages ahead of use (prefetch_layer_resource).
void prefetch_requirement(const TablesData& data, const std::vector<size_t>& requirements, size_t k) {
  if (k + PREFETCH_AHEAD_ROW < requirements.size())
    prefetch_object(data.requirements_mrp[requirements[k + PREFETCH_AHEAD_ROW]]);
  if (k + PREFETCH_AHEAD_LIST < requirements.size()) {
    const Requirement& req = data.requirements_mrp[requirements[k + PREFETCH_AHEAD_LIST]];
    prefetch_elements(req.child_resource_piece_indices);
    prefetch_elements(req.requirement_piece_indices);
  }
  if (k + PREFETCH_AHEAD_LINKED < requirements.size()) {
    const Requirement& req = data.requirements_mrp[requirements[k + PREFETCH_AHEAD_LINKED]];
    for (Idx<ResourcePiece> piece_i : req.child_resource_piece_indices) {
      const ResourcePiece& piece = data.resource_pieces[piece_i];
      prefetch_object(piece);
      if (piece.resource_i.is_set()) __builtin_prefetch(&data.resources_mrp_state[piece.resource_i.raw()]);
    }
    for (Idx<RequirementPiece> piece_i : req.requirement_piece_indices) {
      const RequirementPiece& piece = data.requirement_pieces[piece_i];
      prefetch_object(piece);
      prefetch_elements(piece.child_reserve_indices);
    }
  }
}

}  // namespace

void prefetch_layer_resource(const TablesData& data, const std::vector<size_t>& resources, size_t k) {
  if (k + PREFETCH_AHEAD_ROW < resources.size()) {
    const size_t res_i = resources[k + PREFETCH_AHEAD_ROW];
    prefetch_object(data.resources_mrp[res_i]);
    prefetch_object(data.resources_mrp_state[res_i]);
  }
  if (k + PREFETCH_AHEAD_LIST < resources.size()) {
    const ResourceState& state = data.resources_mrp_state[resources[k + PREFETCH_AHEAD_LIST]];
    prefetch_elements(state.resource_piece_indices);
    prefetch_elements(state.child_requirement_indices);
  }
  if (k + PREFETCH_AHEAD_LINKED < resources.size()) {
    const ResourceState& state = data.resources_mrp_state[resources[k + PREFETCH_AHEAD_LINKED]];
    for (Idx<ResourcePiece> piece_i : state.resource_piece_indices) prefetch_object(data.resource_pieces[piece_i]);
    for (Idx<Requirement> req_i : state.child_requirement_indices) prefetch_object(data.requirements_mrp[req_i]);
  }
}

void roll_up_mrp_layers(TablesData& data, const PlanParams& params) {
  std::vector<size_t> rows;
  for (size_t layer_i = data.item_key_dept_layers.size(); layer_i-- > 0;) {
    const std::vector<Idx<ItemKeyDept>>& layer = data.item_key_dept_layers[layer_i];
    rows.clear();
    for (Idx<ItemKeyDept> ikd_i : layer)
      for (Idx<Resource> res_i : data.item_key_depts[pos(ikd_i)].resource_indices) rows.push_back(pos(res_i));
    for (size_t k = 0; k < rows.size(); ++k) {
      prefetch_layer_resource(data, rows, k);
      calculate_resource_current_worktime(data, params, rows[k]);
      rev_loop_iter_set_resource_data(data, params, rows[k]);
    }
    rows.clear();
    for (Idx<ItemKeyDept> ikd_i : layer)
      for (Idx<Requirement> req_i : data.item_key_depts[pos(ikd_i)].requirement_indices) rows.push_back(pos(req_i));
    for (size_t k = 0; k < rows.size(); ++k) {
      prefetch_requirement(data, rows, k);
      rev_loop_iter_set_requirement_data(data, params, rows[k]);
    }
  }
}

}  // namespace tekro
