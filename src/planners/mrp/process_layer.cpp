// One MRP layer: its requirements netted in date order, then its stock
// buffers, the dates of new resources no requirement used, forced use,
// operations and technical-loss pieces, then the explosion of its batches
// and transfers into the next layers.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "params/plan_params.h"
#include "messages/message_types.h"
#include "core/text_log.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// A lowered date: an absent one becomes `date`, a present one the earlier.
void lower_date(std::optional<NaiveDateTime>& field, NaiveDateTime date) {
  if (!field || date < *field) field = date;
}

// A current resource whose free quantity is gone (0, or negative as read)
// and that cannot grow gives nothing more.
bool is_used_up(const TablesData& data, size_t res_i) {
  return data.resources_mrp[res_i].after_qty <= 0 && !data.resources_mrp_state[res_i].is_growth_allowed;
}

void drop_used_up_fronts(const TablesData& data, ResourceQueue& queue) {
  while (!queue.empty() && is_used_up(data, queue.front())) queue.pop_front();
}

// A new resource that no requirement used (made by the last pass of a piece
// at the pass limit) gets, as its end date, the date of the requirement
// whose pass made it, so that it is scheduled like any other planned order.
void date_unused_new_resources(TablesData& data, size_t item_key_dept_i) {
  for (Idx<Resource> res_link : data.item_key_depts[item_key_dept_i].resource_indices) {
    Resource& res = data.resources_mrp[pos(res_link)];
    const auto* basis = std::get_if<ResourceBasis::Requirement>(&data.resources_mrp_state[pos(res_link)].basis.value);
    if (basis == nullptr || res.end_date) continue;
    res.end_date = data.requirements_mrp[pos(basis->requirement_i)].required_date;
  }
}

// The substitution rows of an item-key-department that can apply below
// `parent`, in row order: the unbound ones merged with those bound to the
// parent's item key and to its BOM. Each list is in row order and a row is
// in one list only, so the merge reads the rows as the whole list has them,
// minus rows bound to other parents.
class SubstitutionRows {
 public:
  void add(const std::vector<Idx<Substitution>>& rows) {
    if (!rows.empty()) lists_[count_++] = {rows.data(), rows.data() + rows.size()};
  }
  std::optional<Idx<Substitution>> next() {
    Range* first = nullptr;
    for (size_t i = 0; i < count_; ++i)
      if (lists_[i].at != lists_[i].end && (first == nullptr || *lists_[i].at < *first->at)) first = &lists_[i];
    if (first == nullptr) return std::nullopt;
    return *first->at++;
  }

 private:
  struct Range {
    const Idx<Substitution>* at = nullptr;
    const Idx<Substitution>* end = nullptr;
  };
  Range lists_[3];
  size_t count_ = 0;
};

SubstitutionRows substitution_rows_below(const TablesData& data, size_t item_key_dept_i, const Resource* parent) {
  SubstitutionRows rows;
  const Idx<ItemKeyDept> ikd(item_key_dept_i);
  rows.add(data.item_key_depts[ikd].unbound_substitution_indices1);
  if (parent == nullptr) return rows;
  if (auto it = data.substitutions_by_parent_item_key.find(std::pair{ikd, parent->item_key_i});
      it != data.substitutions_by_parent_item_key.end())
    rows.add(it->second);
  if (parent->bom_i_optional)
    if (auto it = data.substitutions_by_parent_bom.find(std::pair{ikd, *parent->bom_i_optional});
        it != data.substitutions_by_parent_bom.end())
      rows.add(it->second);
  return rows;
}

// In date order the rows come from all over their tables, so the loop
// fetches them ahead of use in stages: the requirement and its
// item-key-department, then its list of pieces and its group's queue of
// current resources and consolidation, then the pieces, their builds and
// the resources the netting is likely to draw from (the front of the queue,
// the group's last new resource), so that many misses of the cache are
// waited for at once. A prefetch only reads: a guess that the netting of
// earlier requirements makes wrong costs a fetch, never a result.
void prefetch_requirement_rows(const TablesData& data, const MainLoopState& state,
                               const std::vector<LayerRequirement>& reqs, size_t k) {
  if (k + PREFETCH_AHEAD_ROW < reqs.size()) {
    const LayerRequirement& ahead = reqs[k + PREFETCH_AHEAD_ROW];
    prefetch_object(data.requirements_mrp[ahead.req_i]);
    prefetch_object(data.item_key_depts[Idx<ItemKeyDept>(ahead.item_key_dept_i)]);
  }
  if (k + PREFETCH_AHEAD_LIST < reqs.size()) {
    const LayerRequirement& ahead = reqs[k + PREFETCH_AHEAD_LIST];
    prefetch_elements(data.requirements_mrp[ahead.req_i].requirement_piece_indices);
    __builtin_prefetch(&state.item_key_dept_current_resource_indices[ahead.item_key_dept_i]);
    __builtin_prefetch(&state.unsplit_consolidation[ahead.item_key_dept_i]);
  }
  if (k + PREFETCH_AHEAD_LINKED < reqs.size()) {
    const LayerRequirement& ahead = reqs[k + PREFETCH_AHEAD_LINKED];
    for (Idx<RequirementPiece> piece_i : data.requirements_mrp[ahead.req_i].requirement_piece_indices) {
      const RequirementPiece& piece = data.requirement_pieces[piece_i];
      prefetch_object(piece);
      if (piece.build_i.is_set()) prefetch_object(data.builds[piece.build_i]);
    }
    const auto prefetch_resource = [&](size_t res_i) {
      prefetch_object(data.resources_mrp[res_i]);
      prefetch_object(data.resources_mrp_state[res_i]);
    };
    const ResourceQueue& queue = state.item_key_dept_current_resource_indices[ahead.item_key_dept_i];
    if (!queue.empty()) prefetch_resource(queue.front());
    const std::optional<size_t> last_new = state.unsplit_consolidation[ahead.item_key_dept_i].last_new_resource_i;
    if (last_new) prefetch_resource(*last_new);
  }
}

}  // namespace

std::vector<LayerRequirement> get_sorted_requirements_on_layer(const TablesData& data, size_t layer_i) {
  // The dates are sorted beside the positions: a comparison that read them
  // from the requirement rows would miss the cache at every step on a
  // large layer.
  std::vector<LayerRequirement> reqs;
  for (auto ikd_i : data.item_key_dept_layers[layer_i])
    for (auto req_i : data.item_key_depts[pos(ikd_i)].requirement_indices)
      reqs.push_back(LayerRequirement{.required_date = data.requirements_mrp[pos(req_i)].required_date,
                                      .req_i = pos(req_i),
                                      .item_key_dept_i = pos(ikd_i)});
  std::stable_sort(reqs.begin(), reqs.end(),
                   [](const LayerRequirement& a, const LayerRequirement& b) { return a.required_date < b.required_date; });
  return reqs;
}

void process_mrp_layer(TablesData& data, const PlanParams& params, MainLoopState& state, size_t layer_i) {
  const std::vector<LayerRequirement> reqs = get_sorted_requirements_on_layer(data, layer_i);
  for (size_t k = 0; k < reqs.size(); ++k) {
    prefetch_requirement_rows(data, state, reqs, k);
    const size_t req_i = reqs[k].req_i;
    const size_t ikd_i = reqs[k].item_key_dept_i;
    const NaiveDateTime date = reqs[k].required_date;
    satisfy_minimax_before_requirement(data, params, state, ikd_i, date);
    process_requirement(data, params, layer_i, state, req_i);
    satisfy_minimax_after_requirement(data, params, state, ikd_i, date);
  }
  const std::vector<Idx<ItemKeyDept>> layer = data.item_key_dept_layers[layer_i];
  for (Idx<ItemKeyDept> ikd_i : layer)
    satisfy_all_remaining_minimax_buffers_for_item_key_dept(data, params, state, pos(ikd_i));
  for (Idx<ItemKeyDept> ikd_i : layer) date_unused_new_resources(data, pos(ikd_i));
  if (params.force_use_current_manufacturing_batches)
    force_use_unused_current_resources_on_layer(data, params, state, layer_i);
  // A resource of a type the plan leaves out (use_stock, use_current_purchases,
  // use_current_lots off) is not written, so it is neither scheduled nor
  // exploded: no operation, workload or requirement points at it.
  // Neither pass below adds a resource to the layer, so both walk one list
  // of its resources, fetching rows ahead.
  std::vector<size_t> resources;
  for (Idx<ItemKeyDept> ikd_i : layer)
    for (Idx<Resource> res_i : data.item_key_depts[pos(ikd_i)].resource_indices) resources.push_back(pos(res_i));
  for (size_t k = 0; k < resources.size(); ++k) {
    prefetch_layer_resource(data, resources, k);
    const size_t res_i = resources[k];
    if (is_this_resource_type_enabled(data.resources_mrp[res_i], params))
      create_resource_operations_and_calculate_duration(data, params, res_i);
    create_tech_loss_resource_piece(data, res_i);
  }
  for (size_t k = 0; k < resources.size(); ++k) {
    prefetch_layer_resource(data, resources, k);
    const size_t res_i = resources[k];
    const Resource& res = data.resources_mrp[res_i];
    if (res.reserved_qty == 0 || !is_this_resource_type_enabled(res, params)) continue;
    switch (res.resource_type) {
      case RES_TYPE_CURRENT_BATCH:
      case RES_TYPE_CURRENT_TRANSFER: create_requirements_for_current_batch(data, params, res_i); break;
      case RES_TYPE_NEW_BATCH:
      case RES_TYPE_NEW_TRANSFER: create_requirements_for_new_batch(data, params, res_i); break;
      default: break;
    }
  }
}

void process_requirement(TablesData& data, const PlanParams& params, size_t layer_i, MainLoopState& state,
                         size_t req_i) {
  Requirement& req = data.requirements_mrp[req_i];
  req.mrp_number = state.mrp_requirement_number++;
  if (!req.mrp_scheme_i_optional) {
    TEKRO_LOG(2, "!!! ERROR: У потребности отсутствует схема, requirement_id = {}", req.requirement_id);
    req.problem_qty = req.required_qty;
    req.is_incorrect = true;
    return;
  }
  // Demand that no build's piece carries (a resource reserved only by the
  // plan's input, exploded) is left uncovered, and says so.
  if (req.requirement_piece_indices.empty() && req.required_qty > 0) req.problem_qty = req.required_qty;
  const size_t ikd_i = req.item_key_dept_i.get("req.item_key_dept_i");
  const ItemKeyDept& ikd = data.item_key_depts[ikd_i];
  const int64_t cons_duration = data.mrp_schemes[*req.mrp_scheme_i_optional].consolidation_period_secs;
  const std::vector<Idx<RequirementPiece>> pieces = req.requirement_piece_indices;
  for (Idx<RequirementPiece> piece_i : pieces) {
    Requirement& r = data.requirements_mrp[req_i];
    ConsolidationData& cons = state.consolidation_data(ikd_i, r.consolidation_split_id);
    ResourceQueue queue = std::move(state.item_key_dept_current_resource_indices[ikd_i]);
    state.item_key_dept_current_resource_indices[ikd_i] = ResourceQueue{};
    ReqPieceProcessingState piece{
        .item_key_dept_i = ikd_i,
        .item_key_i = pos(ikd.item_key_i),
        .dept_i = pos(ikd.dept_i),
        .req_piece_i = pos(piece_i),
        .req_i = req_i,
        .consolidation_split_id = r.consolidation_split_id,
        .layer_i = layer_i,
        .remaining_qty = data.requirement_pieces[piece_i].required_qty,
        .reserved_with_new_qty = 0,
        .cons_duration = cons_duration,
        .mrp_resource_number = state.mrp_resource_number,
        .current_resources_queue = queue,
        .last_cons_end = cons.last_cons_end,
        .last_new_resource_i = cons.last_new_resource_i,
        .item_key_dept_current_resource_indices = state.item_key_dept_current_resource_indices,
    };
    std::optional<ProcessReqPieceError> error = process_requirement_piece(data, params, piece);
    if (!error) {
      if (piece.remaining_qty != 0) fatal("assertion failed: req_piece_state.remaining_qty == 0");
    } else {
      Requirement& failed = data.requirements_mrp[req_i];
      const bool is_scheme_error = error->kind == ProcessReqPieceError::Kind::ResCreationError &&
                                   error->res_creation_error != ResCreationError::NotAllowedByMrpScheme;
      if (is_scheme_error) {
        failed.is_incorrect = true;
        const ItemKeyDept& k = data.item_key_depts[ikd_i];
        data.msg_data.log_to_db(message_type::INCORRECT_SCHEME_FOR_RESOURCE,
                                MessageRefData::new3(2, k.item_id.to_string(), 19, k.characteristic_id.to_string(),
                                                     18, k.dept_id.to_string()));
      }
      // Whatever ended the piece, its uncovered rest is a problem quantity.
      failed.problem_qty = add_qty_checked(failed.problem_qty, piece.remaining_qty);
    }
    state.item_key_dept_current_resource_indices[ikd_i] = std::move(queue);
  }
}

std::optional<ProcessReqPieceError> process_requirement_piece(TablesData& data, const PlanParams& params,
                                                              ReqPieceProcessingState& piece) {
  const int64_t one = params.substitution_coefficient_multiplier;
  for (int32_t pass = 1; pass < REQ_PIECE_PASS_LIMIT + 1; ++pass) {
    if (piece.remaining_qty <= 0) return std::nullopt;
    ResourceQueue& queue = piece.current_resources_queue;
    drop_used_up_fronts(data, queue);
    if (!queue.empty()) {
      const size_t res_i = queue.front();
      use_resource_for_req_piece(data, params, piece, res_i, one);
      if (is_used_up(data, res_i)) queue.pop_front();
      continue;
    }
    if (piece.last_new_resource_i) {
      const size_t res_i = *piece.last_new_resource_i;
      update_is_growth_allowed(data, piece, res_i);
      Resource& res = data.resources_mrp[res_i];
      if (piece.remaining_qty - res.after_qty > 0 && data.resources_mrp_state[res_i].is_growth_allowed)
        grow_resource_constrained(data, params, res_i, piece.remaining_qty - res.after_qty);
      if (data.resources_mrp[res_i].after_qty <= 0) {
        data.resources_mrp_state[res_i].is_growth_allowed = false;
      } else {
        use_resource_for_req_piece(data, params, piece, res_i, one);
        update_is_growth_allowed(data, piece, res_i);
      }
      if (is_used_up(data, res_i)) piece.last_new_resource_i = std::nullopt;
      continue;
    }
    if (try_substitute_resource_for_req_piece(data, params, piece)) continue;
    std::variant<size_t, ProcessReqPieceError> made = create_new_resource(data, params, piece);
    if (auto* error = std::get_if<ProcessReqPieceError>(&made)) return *error;
    piece.last_new_resource_i = std::get<size_t>(made);
  }
  if (piece.remaining_qty <= 0) return std::nullopt;
  if (params.temp_errors)
    TEKRO_LOG(2, "ERROR: Достигнут лимит цикла на обеспечение доли потребности. req_piece_id = {}",
              data.requirement_pieces[piece.req_piece_i].requirement_piece_id);
  return ProcessReqPieceError{ProcessReqPieceError::Kind::ExceededIterationLimit};
}

bool try_substitute_resource_for_req_piece(TablesData& data, const PlanParams& params,
                                           ReqPieceProcessingState& piece) {
  const Requirement& req = data.requirements_mrp[piece.req_i];
  const Resource* parent =
      req.parent_resource_i_optional ? &data.resources_mrp[*req.parent_resource_i_optional] : nullptr;
  SubstitutionRows rows = substitution_rows_below(data, piece.item_key_dept_i, parent);
  while (const std::optional<Idx<Substitution>> s_link = rows.next()) {
    const Substitution& sub = data.substitutions[*s_link];
    if (pos(sub.item_key_i1) == pos(sub.item_key_i2))
      fatal("assertion failed: substitution.item_key_i1 != substitution.item_key_i2");
    if (sub.item_key_dept_i1_optional && pos(*sub.item_key_dept_i1_optional) != piece.item_key_dept_i)
      fatal("assertion failed: substitution.item_key_dept_i1_optional is the requirement's item-key-department");
    if (sub.parent_item_key_i && (parent == nullptr || pos(parent->item_key_i) != pos(*sub.parent_item_key_i)))
      continue;
    if (sub.parent_bom_i_optional &&
        (parent == nullptr || opt_pos(parent->bom_i_optional) != opt_pos(sub.parent_bom_i_optional)))
      continue;
    // A coefficient that is not positive substitutes nothing.
    if (sub.coefficient <= 0) continue;
    size_t target = 0;
    if (sub.item_key_dept_i2_optional) {
      target = pos(*sub.item_key_dept_i2_optional);
    } else {
      target = item_key_dept_of(data, pos(sub.item_key_i2), piece.dept_i);
    }
    ResourceQueue& queue = piece.item_key_dept_current_resource_indices[target];
    drop_used_up_fronts(data, queue);
    if (queue.empty()) continue;
    const size_t res_i = queue.front();
    if (data.resources_mrp[res_i].resource_type != RES_TYPE_STOCK) return false;
    use_resource_for_req_piece(data, params, piece, res_i, sub.coefficient);
    if (is_used_up(data, res_i)) queue.pop_front();
    return true;
  }
  return false;
}

void use_resource_for_req_piece(TablesData& data, const PlanParams& params, ReqPieceProcessingState& piece,
                                size_t res_i, int64_t coeff) {
  Resource& res = data.resources_mrp[res_i];
  ResourceState& res_state = data.resources_mrp_state[res_i];
  if (res.after_qty <= 0) return;
  if (!res_state.mrp_number) res_state.mrp_number = piece.mrp_resource_number++;
  const NaiveDateTime required_date = data.requirements_mrp[piece.req_i].required_date;
  if (piece.last_cons_end && required_date < *piece.last_cons_end) {
    const NaiveDateTime window_start = piece.last_cons_end->plus_secs(-piece.cons_duration);
    if (required_date < window_start) fatal("assertion failed: req.required_date >= consolidation window start");
    lower_date(res.end_date, window_start);
  } else {
    lower_date(res.end_date, required_date);
  }
  const int64_t m = params.substitution_coefficient_multiplier;
  const int64_t eps = params.eps_qty;
  if (piece.remaining_qty <= 0) fatal("assertion failed: req_piece_state.remaining_qty > 0");
  if (coeff <= 0) fatal_fmt("coeff = {}", coeff);
  if (m <= 0) fatal_fmt("params.substitution_coefficient_multiplier = {}", m);
  int64_t covered = std::min(mul_div_round(res.after_qty, m, coeff), piece.remaining_qty);
  int64_t to_reserve = mul_div_round(covered, coeff, m);
  if (std::llabs(piece.remaining_qty - covered) <= eps) covered = piece.remaining_qty;
  if (covered == 0 || std::llabs(res.after_qty - to_reserve) <= eps) to_reserve = res.after_qty;
  // Some quantity covered always reserves something, and never more than is free.
  if (to_reserve <= 0) to_reserve = 1;
  if (to_reserve > res.after_qty) to_reserve = res.after_qty;
  const RequirementPiece& req_piece = data.requirement_pieces[piece.req_piece_i];
  const size_t res_piece_i =
      create_resource_piece_mrp(data, res_i, req_piece.build_i.get("req_piece.build_i"), piece.req_piece_i, to_reserve);
  create_reserve_mrp(data, params, piece.req_piece_i, res_piece_i, covered, to_reserve, piece.remaining_qty,
                     piece.reserved_with_new_qty);
  data.resources_mrp_state[res_i].is_used_without_force_use = true;
  piece.remaining_qty = std::clamp<int64_t>(piece.remaining_qty - covered, 0, MAX_QTY);
  if (data.resources_mrp_state[res_i].is_new)
    piece.reserved_with_new_qty = add_qty_checked(piece.reserved_with_new_qty, covered);
}

void update_is_growth_allowed(TablesData& data, const ReqPieceProcessingState& piece, size_t res_i) {
  ResourceState& state = data.resources_mrp_state[res_i];
  if (!state.is_growth_allowed) return;
  if (!state.is_new) fatal("assertion failed: res.is_new");
  if (const auto* basis = std::get_if<ResourceBasis::Requirement>(&state.basis.value))
    if (pos(basis->requirement_i) == piece.req_i) return;
  if (piece.last_cons_end != state.consolidation_end)
    fatal("assertion failed: req_piece_state.last_cons_end == res.consolidation_end");
  if (data.requirements_mrp[piece.req_i].required_date >= state.consolidation_end) state.is_growth_allowed = false;
}

}  // namespace tekro
