/*
 * Appends MRP result rows to TablesData: requirements with their pieces, new resources with their
 * pieces, and reserves that join a requirement piece to a resource piece. Every new row's id is
 * its position plus one, and each creator also writes the back-links (child lists, parent links,
 * vertex lists) that later steps walk. resources_mrp_state runs parallel to resources_mrp, so
 * create_resources_mrp_state must run before any call that reads a resource's state, and
 * create_empty_resource_mrp appends to both tables. grow_resource_constrained enlarges a resource
 * within its scheme's size limits, keeping before − after = reserved. The percent setters run once
 * all pieces exist.
 */
#include "planning_data/mrp_records.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "core/text_log.h"
#include "params/plan_params.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// Yields null for an absent scheme position, so callers can test and use the scheme in a single
// if.
const MrpScheme* scheme_of(const TablesData& data, std::optional<size_t> scheme_i) {
  return scheme_i ? &data.mrp_schemes[*scheme_i] : nullptr;
}

// An absent level counts as 0, so the first level seen is stored as max(0, level).
int32_t piece_level_max(const std::optional<int32_t>& current, int32_t level) {
  return std::max(current.value_or(0), level);
}

// The piece's quantity in the column of its resource type; transfers fill none.
void set_qty_by_type(int32_t resource_type, int64_t qty, int64_t& stock, int64_t& current_purchase,
                     int64_t& current_batch, int64_t& new_purchase, int64_t& new_batch) {
  // Transfer types and any other type reach the default branch, so all five columns keep the
  // values they already had.
  switch (resource_type) {
    case RES_TYPE_STOCK: stock = qty; break;
    case RES_TYPE_CURRENT_PURCHASE: current_purchase = qty; break;
    case RES_TYPE_CURRENT_BATCH: current_batch = qty; break;
    case RES_TYPE_NEW_PURCHASE: new_purchase = qty; break;
    case RES_TYPE_NEW_BATCH: new_batch = qty; break;
    default: break;
  }
}

}  // namespace

// Fails through fatal_at rather than wrapping: for example, last = 41 gives 42, but a last of
// INT32_MAX stops with the table and column named in the message.
int32_t id_after(int32_t last, std::string_view table, std::string_view id_column) {
  int32_t next;
  if (__builtin_add_overflow(last, 1, &next)) [[unlikely]]
    fatal_at("Идентификатор новой строки не помещается в 32 бита",
             fmt::format("таблица `{}`, столбец `{}`, последний {} = {}", table, id_column, id_column, last));
  return next;
}

// Appends one requirement for the vertex item_key_dept_i and returns its position. A Build basis
// gives basis type 1 with the plan's norm and a norm base of 1. A Resource basis gives type 2,
// takes its norm from the basis, links the parent resource and puts the new requirement into that
// resource state's child list. Scheme data is copied from the vertex only when the vertex has a
// scheme.
size_t create_requirement_mrp(TablesData& data, const PlanParams& params, size_t item_key_dept_i,
                              NaiveDateTime required_date, int64_t ordered_qty, int64_t required_qty,
                              RequirementBasis basis) {
  ItemKeyDept& ikd = data.item_key_depts[item_key_dept_i];
  const size_t item_key_i = pos(ikd.item_key_i);
  const ItemKey& item_key = data.item_keys[item_key_i];
  const size_t item_i = pos(item_key.item_i);
  const Item& item = data.items[item_i];
  const size_t new_i = data.requirements_mrp.size();

  Requirement req;
  // Ids follow positions: with 5 requirements already present, the new row is at position 5 and
  // gets id 6.
  req.requirement_id = static_cast<int32_t>(new_i + 1);
  req.item_id = item.item_id;
  req.item_code = item.item_code;
  req.characteristic_id = item_key.characteristic_id;
  req.required_date = required_date;
  req.ordered_qty = ordered_qty;
  req.required_qty = required_qty;
  std::optional<size_t> basis_resource_i;
  if (const auto* b = std::get_if<RequirementBasis::Build>(&basis.value)) {
    const Build& build = data.builds[b->basis_build_i];
    req.basis_type = 1;
    req.basis_id = build.build_id;
    req.basis_build_id = build.build_id;
    req.erp_basis_id = build.erp_basis_id;
    req.erp_basis2_id = build.erp_basis2_id;
    req.consolidation_split_id = build.consolidation_split_id;
    req.norm = params.norm_multiplier;
    req.norm_base = 1;
  } else {
    const auto& r = std::get<RequirementBasis::Resource>(basis.value);
    basis_resource_i = r.basis_resource_i.get("basis_resource_i");
    const Resource& res = data.resources_mrp[*basis_resource_i];
    req.basis_type = 2;
    req.basis_id = res.resource_id;
    req.basis_resource_id = res.resource_id;
    req.erp_basis_id = res.erp_basis_id;
    req.erp_basis2_id = res.erp_basis2_id;
    // The split id is read from the resource's state, not its row, so resources_mrp_state must
    // already be filled for this resource.
    req.consolidation_split_id = data.resources_mrp_state[*basis_resource_i].consolidation_split_id;
    req.norm = r.norm;
    req.norm_base = r.norm_base;
    req.parent_resource_i_optional = Idx<Resource>(*basis_resource_i);
  }
  std::optional<size_t> scheme_i = opt_pos(ikd.mrp_scheme_i_optional);
  if (const MrpScheme* scheme = scheme_of(data, scheme_i)) {
    req.mrp_scheme_id = scheme->mrp_scheme_id;
    req.mrp_scheme_i_optional = Idx<MrpScheme>(*scheme_i);
    req.has_manufacturing_mrp_scheme = scheme->data.is_manufacturing_batch();
  }
  // Copies the worktime that the last build-tree expansion left on the vertex; it is 0 for a
  // vertex that no tree expanded.
  req.accum_norm_worktime = ikd.norm_worktime;
  req.dept_id = data.dept_ids[pos(ikd.dept_i)];
  req.item_i = Idx<Item>(item_i);
  req.item_key_i = Idx<ItemKey>(item_key_i);
  req.dept_i = Idx<Dept>(pos(ikd.dept_i));
  req.item_key_dept_i = Idx<ItemKeyDept>(item_key_dept_i);
  req.basis = basis;
  data.requirements_mrp.push_back(std::move(req));
  // Done after the push so that the stored index new_i refers to an existing row.
  if (basis_resource_i) data.resources_mrp_state[*basis_resource_i].child_requirement_indices.push_back(Idx<Requirement>(new_i));
  push_link(ikd.requirement_indices, new_i);
  return new_i;
}

// Appends a piece of requirement req_i for build build_i and returns its position. A negative
// quantity becomes 0. A quantity above MAX_QTY is cut to MAX_QTY, and the cut part goes into the
// requirement's problem_qty: MAX_QTY + 7 adds 7. The level is 1 for a piece based on a build.
// Otherwise it is the basis resource piece's level plus one, or absent when that piece has no
// level.
size_t create_requirement_piece_mrp(TablesData& data, size_t req_i, size_t build_i, int64_t ordered_qty,
                                    int64_t required_qty, std::optional<size_t> basis_res_piece_i,
                                    std::optional<size_t> basis_build_i) {
  if (required_qty < 0) {
    TEKRO_LOG(2, "WARNING: Попытка создать долю потребности с отрицательным количеством. Количество было заменено на 0.");
    required_qty = 0;
  }
  Requirement& req = data.requirements_mrp[req_i];
  if (required_qty > MAX_QTY) {
    TEKRO_LOG(2, "WARNING: Попытка создать долю потребности со слишком большим количеством. Количество было заменено на {}.",
              MAX_QTY);
    // What the piece cannot carry is not covered: it is a shortfall.
    req.problem_qty = add_qty_checked(req.problem_qty, required_qty - MAX_QTY);
    required_qty = MAX_QTY;
  }
  const Build& build = data.builds[build_i];
  const size_t new_i = data.requirement_pieces.size();
  RequirementPiece piece;
  piece.requirement_piece_id = static_cast<int32_t>(new_i + 1);
  piece.requirement_id = req.requirement_id;
  piece.build_id = build.build_id;
  piece.ordered_qty = ordered_qty;
  piece.required_qty = required_qty;
  piece.build_type = build.build_type;
  piece.build_type_id = build.build_type_id;
  if (basis_res_piece_i) {
    const ResourcePiece& res_piece = data.resource_pieces[*basis_res_piece_i];
    piece.basis_resource_id = res_piece.resource_id;
    piece.basis_resource_piece_id = res_piece.resource_piece_id;
    piece.basis_res_piece_i = Idx<ResourcePiece>(*basis_res_piece_i);
  }
  if (basis_build_i)
    piece.mrp_level = 1;
  else if (basis_res_piece_i && data.resource_pieces[*basis_res_piece_i].mrp_level)
    piece.mrp_level = *data.resource_pieces[*basis_res_piece_i].mrp_level + 1;
  piece.requirement_i = Idx<Requirement>(req_i);
  piece.build_i = Idx<Build>(build_i);
  piece.dept_i = req.dept_i;
  // Read before the move, since the piece is moved into the table on the next line.
  const std::optional<int32_t> level = piece.mrp_level;
  data.requirement_pieces.push_back(std::move(piece));
  req.requirement_piece_indices.push_back(Idx<RequirementPiece>(new_i));
  // Keeps the requirement's level at the largest level among its pieces.
  if (level) req.mrp_level = piece_level_max(req.mrp_level, *level);
  if (basis_res_piece_i)
    data.resource_pieces[*basis_res_piece_i].child_requirement_piece_indices.push_back(Idx<RequirementPiece>(new_i));
  return new_i;
}

// Rebuilds the state table so that it holds one entry per resource row, in the same order, and so
// that a resource's state shares its position.
void create_resources_mrp_state(TablesData& data) {
  data.resources_mrp_state.clear();
  for (const Resource& res : data.resources_mrp) data.resources_mrp_state.push_back(ResourceState::of_read_resource(res));
}

// Creates a new resource with zero useful quantity from a scheme. A purchase scheme gives a new
// purchase. A batch with a BOM gives a new batch, and a batch without one gives a new transfer. A
// current-resources-only scheme returns NotAllowedByMrpScheme, and any other scheme returns
// IncorrectMrpScheme. Returns the position of the new row, which is also registered with the
// scheme's vertex.
std::variant<size_t, ResCreationError> create_empty_resource_mrp(TablesData& data, size_t mrp_scheme_i,
                                                                 const Uid& consolidation_split_id,
                                                                 NaiveDateTime consolidation_end, ResourceBasis basis) {
  const MrpScheme& scheme = data.mrp_schemes[mrp_scheme_i];
  int32_t type = 0;
  std::string_view prefix;
  const MrpSchemeData::Batch* batch = scheme.data.batch();
  if (std::holds_alternative<MrpSchemeData::Purchase>(scheme.data.value)) {
    type = RES_TYPE_NEW_PURCHASE;
    prefix = "нз";
  } else if (batch != nullptr && opt_pos(batch->bom_i_optional)) {
    type = RES_TYPE_NEW_BATCH;
    prefix = "нп";
  } else if (batch != nullptr) {
    type = RES_TYPE_NEW_TRANSFER;
    prefix = "нт";
  } else if (std::holds_alternative<MrpSchemeData::CurrentResourcesOnly>(scheme.data.value)) {
    return ResCreationError::NotAllowedByMrpScheme;
  } else {
    return ResCreationError::IncorrectMrpScheme;
  }
  // Every type chosen above needs a uid in the metadata; when one is missing the whole run stops.
  auto type_uid = data.meta_data.resource_type_to_uid.find(type);
  if (type_uid == data.meta_data.resource_type_to_uid.end())
    fatal_fmt("no entry found for key: resource type {}", type);

  const size_t item_key_i = pos(scheme.item_key_i);
  const ItemKey& item_key = data.item_keys[item_key_i];
  const Item& item = data.items[pos(item_key.item_i)];
  const int64_t tech_loss = scheme.size_constraints.tech_loss_qty;
  const size_t new_i = data.resources_mrp.size();

  Resource res;
  // Continues from the last row's id rather than from the row count, because read resources bring
  // their own ids; an empty table starts at 1.
  res.resource_id =
      data.resources_mrp.empty() ? 1 : id_after(data.resources_mrp.back().resource_id, "resources", "resource_id");
  // Pads the id to eight digits after the prefix, so id 42 gives the prefix followed by 00000042.
  res.resource_name = data.resources_mrp.add_text(fmt::format("{}{:08}", prefix, res.resource_id));
  res.resource_type = type;
  res.resource_type_id = type_uid->second;
  res.item_code = item.item_code;
  res.item_name = item.item_name;
  // The technical loss counts as both before and reserved while after is 0, so before − after =
  // reserved holds from the start.
  res.before_qty = tech_loss;
  res.reserved_qty = tech_loss;
  res.after_qty = 0;
  res.tech_loss_qty = tech_loss;
  res.item_id = item.item_id;
  res.characteristic_id = item_key.characteristic_id;
  res.dept_id = data.dept_ids[pos(scheme.dept_i)];
  res.mrp_scheme_id = scheme.mrp_scheme_id;
  set_link(res.item_i, pos(item_key.item_i));
  set_link(res.item_key_i, item_key_i);
  set_link(res.dept_i, pos(scheme.dept_i));
  set_link(res.item_key_dept_i, pos(scheme.item_key_dept_i));
  set_opt_link(res.mrp_scheme_i_optional, mrp_scheme_i);

  ResourceState state;
  // The tech loss is held here so that the first reserve of this resource reports it.
  state.added_sec = 1;
  state.consolidation_split_id = consolidation_split_id;
  state.basis = basis;
  state.is_new = true;
  state.consolidation_end = consolidation_end;
  state.is_growth_allowed = true;
  state.tech_loss_qty_to_write_in_reserves = tech_loss;
  if (type == RES_TYPE_NEW_BATCH) {
    set_opt_link(res.bom_i_optional, *opt_pos(batch->bom_i_optional));
    state.bom_id = batch->bom_id;
    if (opt_pos(batch->route_i_optional)) state.route_id = batch->route_id;
  } else if (type == RES_TYPE_NEW_TRANSFER) {
    res.source_dept_id = data.dept_ids[pos(scheme.source_dept_i)];
    set_opt_link(res.source_dept_i_optional, pos(scheme.source_dept_i));
  }
  data.resources_mrp.push_back(std::move(res));
  // Appended in step with resources_mrp, so new_i indexes both tables.
  data.resources_mrp_state.push_back(std::move(state));
  push_link(data.item_key_depts[pos(scheme.item_key_dept_i)].resource_indices, new_i);
  return new_i;
}

namespace {

// Stops the run when a resource breaks before − after = reserved and reports all four quantities.
[[noreturn]] void stop_quantities_disagree(const Resource& res) {
  fatal_fmt("assertion failed: before ({}) - after ({}) != reserved ({}); tech_loss = {}", res.before_qty,
            res.after_qty, res.reserved_qty, res.tech_loss_qty);
}

// A gross quantity split into its useful part and its technical loss.
struct Split {
  int64_t useful = 0;
  int64_t loss = 0;
};

// Splits gross into gross·m/(m+p), rounded, and the rest. With m = 100, p = 5 and gross = 105,
// useful is 100 and loss is 5. A loss below 0 is fatal.
Split split_gross(int64_t gross, int64_t m, int64_t p) {
  Split s;
  s.useful = mul_div128_round(gross, m, __int128(m) + p);
  s.loss = gross - s.useful;
  if (s.loss < 0) fatal_fmt("{} -> ({}, {})", gross, s.useful, s.loss);
  return s;
}

}  // namespace

// Raises the resource's useful (after) quantity by about desired_delta_after_qty, with technical
// loss added on top. It first lifts before to the scheme minimum, then adds the gross-up of the
// rest, caps at the maximum and rounds the total up to the multiplicity. Example with m = 100, p =
// 10, a multiplicity of 50, a large maximum, all quantities 0 and a desire of 120: e = 12, delta =
// 132, which rounds to 150. That splits into 136 useful and 14 loss. The resource then has before
// 150, after 136, reserved 14 and tech loss 14.
void grow_resource_constrained(TablesData& data, const PlanParams& params, size_t res_i,
                               int64_t desired_delta_after_qty) {
  if (desired_delta_after_qty < 0) fatal_fmt("{} {}", res_i, desired_delta_after_qty);
  Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  // Once growth has been switched off, later calls leave the resource unchanged.
  if (!state.is_growth_allowed) return;
  std::optional<size_t> scheme_i = opt_pos(res.mrp_scheme_i_optional);
  if (!scheme_i) {
    state.is_growth_allowed = false;
    return;
  }
  MrpScheme& scheme = data.mrp_schemes[*scheme_i];
  const NewResourceSizeConstraints& c = scheme.size_constraints;
  // m is the 100% mark in the same scaled units as the scheme's tech_loss_percent p.
  const int64_t m = 100 * params.tech_loss_percent_multiplier;
  const int64_t p = c.tech_loss_percent;
  const int64_t stored_before = res.before_qty;
  const int64_t stored_after = res.after_qty;
  int64_t b = res.before_qty, a = res.after_qty, s = res.reserved_qty, t = res.tech_loss_qty;
  if (b - a != s) stop_quantities_disagree(res);
  // A scheme whose rounded minimum passes its maximum grows to its minimum
  // and no further.
  const int64_t max_qty = std::max(c.max_qty, c.min_qty);
  int64_t d = desired_delta_after_qty;
  // The useful part gained from reaching the minimum counts towards the desire. The remainder
  // never drops below 0, so a minimum that already covers the desire adds nothing more except
  // rounding.
  if (b < c.min_qty) {
    Split g = split_gross(c.min_qty - b, m, p);
    a += g.useful;
    t += g.loss;
    s += g.loss;
    b = c.min_qty;
    d = std::max<int64_t>(desired_delta_after_qty - g.useful, 0);
  }
  // e is the loss needed so that, after splitting, about d stays useful: d·p/m, rounded.
  const int64_t e = mul_div128_round(d, p, m);
  // A before above the maximum would make the caps below negative.
  if (b > max_qty) fatal("assertion failed: before_qty <= constraints.max_qty");
  int64_t delta = d + e;
  if (delta > max_qty - b) delta = max_qty - b;
  if (c.multiplicity_qty == 0) fatal("assertion failed: constraints.multiplicity_qty != 0");
  // The remainder is taken on the new total rather than on delta. With b = 30, delta = 40 and a
  // multiplicity of 50, the total 70 leaves 20, so delta becomes 60 and before reaches 90.
  int64_t r = (b + delta) % c.multiplicity_qty;
  if (r > 0) delta += c.multiplicity_qty - r;
  // A maximum that is not a multiple keeps the resource at or below it.
  if (delta > max_qty - b) delta = max_qty - b;
  // The split is done once on the whole gross increase, so the useful part can differ slightly
  // from d after rounding and capping.
  Split g = split_gross(delta, m, p);
  res.before_qty = add_qty_checked(b, delta);
  res.after_qty = add_qty_checked(a, g.useful);
  res.tech_loss_qty = add_qty_checked(t, g.loss);
  res.reserved_qty = add_qty_checked(s, g.loss);
  if (res.before_qty - res.after_qty != res.reserved_qty) stop_quantities_disagree(res);
  // The scheme's minimax stock follows the change in useful quantity made by this call, including
  // the part that reaching the minimum added.
  scheme.qty_in_stock_for_minimax += res.after_qty - stored_after;
  // A call that grew neither quantity, for example at the maximum, ends growth for this resource.
  if (res.before_qty - stored_before <= 0 && res.after_qty - stored_after <= 0) state.is_growth_allowed = false;
}

// Appends a piece of resource res_i for build build_i and returns its position. The piece takes
// its level from the requirement piece it is based on, when there is one. The quantity is also
// placed in its type's column. The piece is recorded in the resource's state, and the state's
// level is raised to the largest level among its pieces.
size_t create_resource_piece_mrp(TablesData& data, size_t res_i, size_t build_i,
                                 std::optional<size_t> basis_req_piece_i, int64_t qty) {
  const Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  const Build& build = data.builds[build_i];
  const size_t new_i = data.resource_pieces.size();
  ResourcePiece piece;
  piece.resource_piece_id = static_cast<int32_t>(new_i + 1);
  piece.resource_id = res.resource_id;
  piece.build_id = build.build_id;
  piece.qty = qty;
  piece.resource_type = res.resource_type;
  piece.resource_type_id = res.resource_type_id;
  piece.build_type = build.build_type;
  piece.build_type_id = build.build_type_id;
  if (basis_req_piece_i) piece.mrp_level = data.requirement_pieces[*basis_req_piece_i].mrp_level;
  set_qty_by_type(res.resource_type, qty, piece.qty_stock, piece.qty_current_purchase,
                                 piece.qty_current_batch, piece.qty_new_purchase, piece.qty_new_batch);
  piece.resource_i = Idx<Resource>(res_i);
  piece.build_i = Idx<Build>(build_i);
  const std::optional<int32_t> level = piece.mrp_level;
  data.resource_pieces.push_back(std::move(piece));
  state.resource_piece_indices.push_back(Idx<ResourcePiece>(new_i));
  if (level) state.mrp_level = piece_level_max(state.mrp_level, *level);
  return new_i;
}

// Only stock, current purchases and current batches can be switched off by the plan; new
// resources, transfers and any other type are always usable.
bool is_this_resource_type_enabled(const Resource& res, const PlanParams& params) {
  switch (res.resource_type) {
    case RES_TYPE_STOCK: return params.use_stock;
    case RES_TYPE_CURRENT_PURCHASE: return params.use_current_purchases;
    case RES_TYPE_CURRENT_BATCH: return params.use_current_lots;
    default: return true;
  }
}

// Records that req_qty of a requirement piece is covered by res_qty of a resource piece. It
// updates the resource's quantities and minimax counter, links the two pieces and their parents,
// and, when condensing is on, adds the reserve into the row for its (requirement, resource) pair.
void create_reserve_mrp(TablesData& data, const PlanParams& params, size_t req_piece_i, size_t res_piece_i,
                        int64_t req_qty, int64_t res_qty, int64_t req_piece_shortage_qty,
                        int64_t req_piece_reserved_with_new_qty) {
  RequirementPiece& req_piece = data.requirement_pieces[req_piece_i];
  ResourcePiece& res_piece = data.resource_pieces[res_piece_i];
  const size_t res_i = res_piece.resource_i.get("res_piece.resource_i");
  const size_t req_i = req_piece.requirement_i.get("req_piece.requirement_i");
  Resource& res = data.resources_mrp[res_i];
  ResourceState& state = data.resources_mrp_state[res_i];
  Requirement& req = data.requirements_mrp[req_i];

  const std::optional<size_t> res_scheme_i = opt_pos(res.mrp_scheme_i_optional);
  if (res_scheme_i) {
    // The piece leaves the scheme's free stock. A counter driven below 0 means more was reserved
    // than was counted in, and it is fatal.
    __int128& counter = data.mrp_schemes[*res_scheme_i].qty_in_stock_for_minimax;
    counter -= res_piece.qty;
    if (counter < 0) fatal_fmt("{}", counter);
  }
  const std::optional<size_t> req_scheme_i = opt_pos(req.mrp_scheme_i_optional);
  if (params.temp_errors && req_scheme_i != res_scheme_i)
    TEKRO_LOG(1,
              "Для разработчика: возможный баг в программе. req.mrp_scheme_i_optional != "
              "res.mrp_scheme_i_optional. {}, {}",
              req_scheme_i ? fmt::format("Some({})", *req_scheme_i) : "None",
              res_scheme_i ? fmt::format("Some({})", *res_scheme_i) : "None");

  const bool is_transfer =
      res.resource_type == RES_TYPE_CURRENT_TRANSFER || res.resource_type == RES_TYPE_NEW_TRANSFER;
  // Relies on the numeric order of the type constants: every type from RES_TYPE_STOCK through
  // RES_TYPE_CURRENT_TRANSFER counts as current.
  const bool is_current = res.resource_type >= RES_TYPE_STOCK && res.resource_type <= RES_TYPE_CURRENT_TRANSFER;
  const size_t new_i = data.reserves_mrp.size();
  Reserve reserve;
  reserve.reserve_id = static_cast<int32_t>(new_i + 1);
  reserve.requirement_id = req_piece.requirement_id;
  reserve.requirement_piece_id = req_piece.requirement_piece_id;
  reserve.resource_id = res_piece.resource_id;
  reserve.resource_piece_id = res_piece.resource_piece_id;
  reserve.build_id = res_piece.build_id;
  reserve.mrp_scheme_id = req.mrp_scheme_id;
  reserve.requirement_qty = req_qty;
  reserve.resource_qty = res_qty;
  reserve.is_secondary = state.is_used_without_force_use;
  if (is_transfer) {
    // A transfer serves the demand its parent piece served; a piece with no
    // reserve behind it (technical loss) has no such demand.
    if (req_piece.basis_res_piece_i) {
      const ResourcePiece& basis = data.resource_pieces[*req_piece.basis_res_piece_i];
      // The base requirement comes from the reserve that produced the basis resource piece, so a
      // chain of transfers keeps pointing at the first non-transfer requirement.
      if (basis.parent_reserve_i) reserve.base_req_id = data.reserves_mrp[*basis.parent_reserve_i].base_req_id;
    }
  } else {
    reserve.base_req_id = req.requirement_id;
  }
  // Example: shortage 30, 20 reserved with new resources and req_qty 10 give before 50. After is
  // 40 for a current resource and stays 50 for a new one, and the total goes from 30 to 20.
  reserve.shortage_before_qty = req_piece_shortage_qty + req_piece_reserved_with_new_qty;
  reserve.shortage_after_qty = is_current ? reserve.shortage_before_qty - req_qty : reserve.shortage_before_qty;
  reserve.total_shortage_before_qty = req_piece_shortage_qty;
  reserve.total_shortage_after_qty = req_piece_shortage_qty - req_qty;
  // Both values are taken from after_qty before it is reduced below.
  reserve.resource_before_qty = res.after_qty;
  reserve.resource_after_qty = res.after_qty - res_qty;
  set_qty_by_type(res.resource_type, res_qty, reserve.stock_qty, reserve.current_purchase_qty,
                           reserve.current_batch_qty, reserve.new_purchase_qty, reserve.new_batch_qty);
  // Pending tech loss and growth are written into this reserve only; they are zeroed just below,
  // so each pending amount appears in one reserve.
  reserve.tech_loss_qty = state.tech_loss_qty_to_write_in_reserves;
  reserve.resource_growth_qty = state.res_growth_qty_to_write_in_reserves;
  reserve.requirement_piece_i = Idx<RequirementPiece>(req_piece_i);
  reserve.resource_piece_i = Idx<ResourcePiece>(res_piece_i);
  // Copied rather than moved, because the condensed row below still reads reserve.
  data.reserves_mrp.push_back(reserve);

  state.tech_loss_qty_to_write_in_reserves = 0;
  state.res_growth_qty_to_write_in_reserves = 0;
  if (res.reserved_qty < 0) {
    // A negative reserved quantity read from the plan counts as nothing reserved.
    TEKRO_LOG(2, "WARNING: Отрицательное зарезервированное количество ресурса заменено на 0. resource_id = {}",
              res.resource_id);
    res.reserved_qty = 0;
  }
  res.after_qty = add_qty_checked(res.after_qty, -res_qty);
  res.reserved_qty = add_qty_checked(res.reserved_qty, res_qty);

  req_piece.child_reserve_indices.push_back(Idx<Reserve>(new_i));
  res_piece.parent_reserve_i = Idx<Reserve>(new_i);
  req.child_resource_piece_indices.push_back(Idx<ResourcePiece>(res_piece_i));
  // Only a repeat of the most recent requirement is skipped, so the list holds no consecutive
  // duplicates.
  if (state.parent_requirement_indices.empty() || state.parent_requirement_indices.back() != Idx<Requirement>(req_i))
    state.parent_requirement_indices.push_back(Idx<Requirement>(req_i));

  // The condensed rows are only ever written in place of the reserves.
  if (!params.reserves_condense_req_res_pieces) return;
  // The first reserve of a pair becomes the condensed row as it is. Its piece ids are set to 0 and
  // its piece links emptied, because it stands for every piece of that pair.
  auto [it, inserted] = data.reserves_mrp_condensed.try_emplace({Idx<Requirement>(req_i), Idx<Resource>(res_i)}, reserve);
  Reserve& c = it->second;
  if (inserted) {
    c.requirement_piece_id = 0;
    c.resource_piece_id = 0;
    c.requirement_piece_i = Idx<RequirementPiece>();
    c.resource_piece_i = Idx<ResourcePiece>();
    return;
  }
  // Sums of quantities as read may pass the supported range.
  assign_add_qty_saturated(c.requirement_qty, reserve.requirement_qty);
  assign_add_qty_saturated(c.resource_qty, reserve.resource_qty);
  assign_add_qty_saturated(c.shortage_before_qty, reserve.shortage_before_qty);
  assign_add_qty_saturated(c.shortage_after_qty, reserve.shortage_after_qty);
  assign_add_qty_saturated(c.total_shortage_before_qty, reserve.total_shortage_before_qty);
  assign_add_qty_saturated(c.total_shortage_after_qty, reserve.total_shortage_after_qty);
  assign_add_qty_saturated(c.resource_before_qty, reserve.resource_before_qty);
  assign_add_qty_saturated(c.resource_after_qty, reserve.resource_after_qty);
  assign_add_qty_saturated(c.stock_qty, reserve.stock_qty);
  assign_add_qty_saturated(c.current_purchase_qty, reserve.current_purchase_qty);
  assign_add_qty_saturated(c.current_batch_qty, reserve.current_batch_qty);
  assign_add_qty_saturated(c.new_purchase_qty, reserve.new_purchase_qty);
  assign_add_qty_saturated(c.new_batch_qty, reserve.new_batch_qty);
  assign_add_qty_saturated(c.tech_loss_qty, reserve.tech_loss_qty);
  assign_add_qty_saturated(c.resource_growth_qty, reserve.resource_growth_qty);
  // The condensed row counts as secondary only while every reserve folded into it is secondary.
  c.is_secondary = c.is_secondary && reserve.is_secondary;
}

namespace {

// Shares of `total` in percent (`hundred` in all), adding up exactly; a
// total below 1 gives every share 0. A negative quantity counts as 0.
template <class Links, class QtyOf, class Set>
void set_percents(const Links& links, int64_t total, int64_t hundred, QtyOf qty_of, Set set) {
  // With no pieces there is nothing to set.
  if (links.empty()) return;
  if (total < 1) {
    for (auto link : links) set(link, 0);
    return;
  }
  std::vector<int64_t> values;
  values.reserve(links.size());
  // Each share is qty·hundred/total, rounded, and fix_qty_rounding_error then makes the shares add
  // up to hundred. With hundred = 100, a total of 3 and pieces of 1, 1 and 1, the shares round to
  // 33 each, which sum to 99 before the fix.
  for (auto link : links) values.push_back(mul_div_round(std::max<int64_t>(qty_of(link), 0), hundred, total));
  fix_qty_rounding_error(hundred, values);
  for (size_t k = 0; k < links.size(); ++k) set(links[k], values[k]);
}

}  // namespace

// Each requirement's pieces get shares of its ordered_qty, computed from their own ordered
// quantities; hundred is 100 times the plan's piece multiplier.
void set_requirement_piece_percents(TablesData& data, const PlanParams& params) {
  const int64_t hundred = 100 * params.piece_percent_multiplier;
  for (const Requirement& req : data.requirements_mrp)
    set_percents(
        req.requirement_piece_indices, req.ordered_qty, hundred,
        [&](Idx<RequirementPiece> i) { return data.requirement_pieces[i].ordered_qty; },
        [&](Idx<RequirementPiece> i, int64_t v) { data.requirement_pieces[i].piece_percent = v; });
}

// Each resource's pieces get shares of its before_qty. Only positions present in both
// resources_mrp and resources_mrp_state are covered.
void set_resource_piece_percents(TablesData& data, const PlanParams& params) {
  const int64_t hundred = 100 * params.piece_percent_multiplier;
  const size_t n = std::min(data.resources_mrp.size(), data.resources_mrp_state.size());
  for (size_t res_i = 0; res_i < n; ++res_i)
    set_percents(
        data.resources_mrp_state[res_i].resource_piece_indices, data.resources_mrp[res_i].before_qty, hundred,
        [&](Idx<ResourcePiece> i) { return data.resource_pieces[i].qty; },
        [&](Idx<ResourcePiece> i, int64_t v) { data.resource_pieces[i].piece_percent = v; });
}

}  // namespace tekro
