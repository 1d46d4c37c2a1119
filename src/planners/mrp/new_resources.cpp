// New resources for requirement pieces that nothing else covers, the
// technical-loss piece of each resource, and the explosion of batches and
// transfers into the requirements of their components, one requirement
// piece per resource piece so that every unit keeps its build.
#include <algorithm>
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

ProcessReqPieceError scheme_error(ResCreationError error) {
  return ProcessReqPieceError{ProcessReqPieceError::Kind::ResCreationError, error};
}

// Takes back the resource just appended, before anything refers to it.
void drop_last_new_resource(TablesData& data, size_t res_i) {
  if (res_i + 1 != data.resources_mrp.size()) fatal("assertion failed: only the last resource is dropped");
  const Resource& res = data.resources_mrp[res_i];
  auto& list = data.item_key_depts[pos(res.item_key_dept_i)].resource_indices;
  if (list.empty() || pos(list.back()) != res_i) fatal("assertion failed: the dropped resource is listed last");
  list.pop_back();
  data.resources_mrp.pop_back();
  data.resources_mrp_state.pop_back();
}

struct ComponentLine {
  size_t item_key_i = 0;
  int64_t norm = 0;        // new resources
  int32_t norm_base = 1;   // new resources
  int64_t ordered_qty = 0;   // current resources
  int64_t required_qty = 0;  // current resources
};

// The child item-key-department of a component line, or nothing when the
// line sits below a cycle cut (message 2 raised).
std::optional<size_t> child_item_key_dept(TablesData& data, size_t res_i, size_t item_key_i) {
  const Resource& res = data.resources_mrp[res_i];
  const size_t dept_i = res.source_dept_i_optional ? pos(*res.source_dept_i_optional) : pos(res.dept_i);
  const size_t child = item_key_dept_of(data, item_key_i, dept_i);
  const std::optional<size_t> parent_layer = opt_pos(data.item_key_depts[pos(res.item_key_dept_i)].mrp_layer_i);
  const std::optional<size_t> child_layer = opt_pos(data.item_key_depts[child].mrp_layer_i);
  if (child_layer && (!parent_layer || *parent_layer < *child_layer)) return child;
  data.msg_data.log_to_db(message_type::MATERIAL_IGNORED_FOR_CYCLE,
                          MessageRefData::new1(7, std::to_string(res.resource_id)));
  return std::nullopt;
}

int64_t not_negative(int64_t qty, const Resource& res, const char* what) {
  if (qty >= 0) return qty;
  TEKRO_LOG(2, "WARNING: Отрицательное количество ({}) материала ресурса принято за 0. resource_id = {}", what,
            res.resource_id);
  return 0;
}

// The begin date the components are needed by; a resource that got none
// (reserved only by the plan's input and never used) is not exploded.
std::optional<NaiveDateTime> explosion_date(const Resource& res) {
  if (!res.begin_date)
    TEKRO_LOG(2, "WARNING: У ресурса нет даты начала, материалы не рассчитаны. resource_id = {}", res.resource_id);
  return res.begin_date;
}

}  // namespace

std::variant<size_t, ProcessReqPieceError> create_new_resource(TablesData& data, const PlanParams& params,
                                                               ReqPieceProcessingState& piece) {
  const ItemKeyDept& ikd = data.item_key_depts[piece.item_key_dept_i];
  const std::optional<size_t> scheme_i = opt_pos(ikd.mrp_scheme_i_optional);
  if (!scheme_i) return scheme_error(ResCreationError::EmptyMrpScheme);
  const Requirement& req = data.requirements_mrp[piece.req_i];
  piece.last_cons_end = req.required_date.plus_secs(piece.cons_duration);
  std::variant<size_t, ResCreationError> made =
      create_grown_new_resource(data, params, *scheme_i, piece.consolidation_split_id, *piece.last_cons_end,
                                ResourceBasis{ResourceBasis::Requirement{Idx<Requirement>(piece.req_i)}},
                                piece.remaining_qty);
  if (auto* error = std::get_if<ResCreationError>(&made)) {
    if (*error == ResCreationError::EmptyMrpScheme) fatal("assertion failed: a scheme was given");
    return scheme_error(*error);
  }
  return std::get<size_t>(made);
}

std::variant<size_t, ResCreationError> create_grown_new_resource(TablesData& data, const PlanParams& params,
                                                                 size_t mrp_scheme_i, const Uid& consolidation_split_id,
                                                                 NaiveDateTime consolidation_end, ResourceBasis basis,
                                                                 int64_t desired_qty) {
  std::variant<size_t, ResCreationError> made =
      create_empty_resource_mrp(data, mrp_scheme_i, consolidation_split_id, consolidation_end, std::move(basis));
  if (std::holds_alternative<ResCreationError>(made)) return made;
  const size_t res_i = std::get<size_t>(made);
  grow_resource_constrained(data, params, res_i, desired_qty);
  // A scheme whose technical loss takes its whole maximum makes resources
  // that free nothing: it is as unusable as an incorrect one.
  if (data.resources_mrp[res_i].after_qty <= 0 && !data.resources_mrp_state[res_i].is_growth_allowed) {
    drop_last_new_resource(data, res_i);
    return ResCreationError::IncorrectMrpScheme;
  }
  return res_i;
}

void create_tech_loss_resource_piece(TablesData& data, size_t res_i) {
  const int64_t loss = data.resources_mrp[res_i].tech_loss_qty;
  if (loss > 0) create_resource_piece_mrp(data, res_i, pos(data.tech_loss_build_i), std::nullopt, loss);
}

void create_requirements_for_new_batch(TablesData& data, const PlanParams& params, size_t res_i) {
  const Resource& res = data.resources_mrp[res_i];
  std::vector<ComponentLine> lines;
  if (res.resource_type == RES_TYPE_NEW_BATCH) {
    if (!res.bom_i_optional) fatal_fmt("assertion failed: new batch {} has a BOM", res.resource_id);
    for (auto line_i : data.boms[*res.bom_i_optional].bom_material_indices) {
      const BomMaterial& line = data.bom_materials[pos(line_i)];
      lines.push_back(ComponentLine{.item_key_i = pos(line.item_key_i), .norm = line.norm, .norm_base = line.norm_base});
    }
  } else if (res.resource_type == RES_TYPE_NEW_TRANSFER) {
    lines.push_back(ComponentLine{.item_key_i = pos(res.item_key_i), .norm = params.norm_multiplier, .norm_base = 1});
  } else {
    fatal_fmt("Unexpected resource type: {}, resource_id = {}", res.resource_type, res.resource_id);
  }
  const std::optional<NaiveDateTime> date = explosion_date(res);
  if (!date) return;
  const int64_t n = params.norm_multiplier;
  // Making requirements and their pieces adds no resource and no resource
  // piece, so the resource and its list of pieces stay as they are.
  const std::vector<Idx<ResourcePiece>>& pieces = data.resources_mrp_state[res_i].resource_piece_indices;
  for (const ComponentLine& line : lines) {
    const std::optional<size_t> child = child_item_key_dept(data, res_i, line.item_key_i);
    if (!child) continue;
    const int64_t total = apply_norm(res.reserved_qty, line.norm, line.norm_base, n);
    const size_t req_i = create_requirement_mrp(
        data, params, *child, *date, total, total,
        RequirementBasis{RequirementBasis::Resource{Idx<Resource>(res_i), line.norm, line.norm_base}});
    if (pieces.empty()) continue;
    std::vector<int64_t> shares;
    shares.reserve(pieces.size());
    for (Idx<ResourcePiece> piece_i : pieces)
      shares.push_back(apply_norm(data.resource_pieces[piece_i].qty, line.norm, line.norm_base, n));
    fix_qty_rounding_error(total, shares);
    for (size_t k = 0; k < pieces.size(); ++k)
      create_requirement_piece_mrp(data, req_i, pos(data.resource_pieces[pieces[k]].build_i), shares[k], shares[k],
                                   pos(pieces[k]), std::nullopt);
  }
}

void create_requirements_for_current_batch(TablesData& data, const PlanParams& params, size_t res_i) {
  const Resource& res = data.resources_mrp[res_i];
  std::vector<ComponentLine> lines;
  if (res.resource_type == RES_TYPE_CURRENT_BATCH) {
    for (auto m : res.batch_material_indices) {
      const BatchMaterial& line = data.batch_materials[pos(m)];
      lines.push_back(ComponentLine{.item_key_i = pos(line.item_key_i),
                                    .ordered_qty = not_negative(line.ordered_qty, res, "ordered_qty"),
                                    .required_qty = not_negative(line.required_qty, res, "required_qty")});
    }
  } else if (res.resource_type == RES_TYPE_CURRENT_TRANSFER) {
    const int64_t qty = not_negative(res.before_qty, res, "before_qty");
    lines.push_back(ComponentLine{.item_key_i = pos(res.item_key_i), .ordered_qty = qty, .required_qty = qty});
  } else {
    fatal_fmt("Unexpected resource type: {}, resource_id = {}", res.resource_type, res.resource_id);
  }
  if (res.reserved_qty <= 0) {
    // Reserved as read from the plan, below zero: nothing of it is planned.
    TEKRO_LOG(2, "WARNING: Отрицательное зарезервированное количество, материалы не рассчитаны. resource_id = {}",
              res.resource_id);
    return;
  }
  const std::optional<NaiveDateTime> date = explosion_date(res);
  if (!date) return;
  const int64_t n = params.norm_multiplier;
  // As for new batches: the resource and its list of pieces stay as they are.
  const std::vector<Idx<ResourcePiece>>& pieces = data.resources_mrp_state[res_i].resource_piece_indices;
  for (const ComponentLine& line : lines) {
    const std::optional<size_t> child = child_item_key_dept(data, res_i, line.item_key_i);
    if (!child) continue;
    const int64_t o = line.ordered_qty;
    const int64_t q = line.required_qty;
    const int64_t norm = mul_div_round(o, n, res.reserved_qty);
    const size_t req_i = create_requirement_mrp(data, params, *child, *date, o, q,
                                                RequirementBasis{RequirementBasis::Resource{Idx<Resource>(res_i), norm, 1}});
    if (pieces.empty()) continue;
    std::vector<int64_t> ordered;
    ordered.reserve(pieces.size());
    for (Idx<ResourcePiece> piece_i : pieces) ordered.push_back(mul_div_round(data.resource_pieces[piece_i].qty, norm, n));
    fix_qty_rounding_error(o, ordered);
    // What was already issued to the batch comes off the earliest pieces first.
    std::vector<int64_t> required(ordered.size());
    int64_t issued = o - q;
    for (size_t k = 0; k < ordered.size(); ++k) {
      const int64_t take = std::min(ordered[k], issued);
      required[k] = ordered[k] - take;
      issued -= take;
    }
    fix_qty_rounding_error(q, required);
    for (size_t k = 0; k < pieces.size(); ++k)
      create_requirement_piece_mrp(data, req_i, pos(data.resource_pieces[pieces[k]].build_i), ordered[k], required[k],
                                   pos(pieces[k]), std::nullopt);
  }
}

}  // namespace tekro
