// The constructors of the MRP's records: requirements and their pieces,
// new resources and their growth, resource pieces and reserves. Each
// appends one row and keeps the links between the rows in step:
//
//   1. requirement_id, requirement_piece_id, resource_piece_id and
//      reserve_id are the row's position plus 1; a new resource_id is the
//      last resource's id plus 1 (id_after).
//   2. Every piece is listed by its requirement or resource; every
//      requirement by its item-key-department, and by its basis resource
//      when it has one; every new resource by its item-key-department.
//   3. For every resource the MRP touches, before_qty - after_qty ==
//      reserved_qty; after_qty and reserved_qty never go below 0.
//   4. data.resources_mrp_state is as long as data.resources_mrp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/date_time.h"
#include "core/uid.h"
#include "planning_data/resource_state.h"
#include "tables/requirement.h"

namespace tekro {

struct PlanParams;
struct TablesData;

inline constexpr int32_t RES_TYPE_STOCK = 1;
inline constexpr int32_t RES_TYPE_CURRENT_PURCHASE = 2;
inline constexpr int32_t RES_TYPE_CURRENT_BATCH = 3;
inline constexpr int32_t RES_TYPE_CURRENT_TRANSFER = 4;
inline constexpr int32_t RES_TYPE_NEW_PURCHASE = 5;
inline constexpr int32_t RES_TYPE_NEW_BATCH = 6;
inline constexpr int32_t RES_TYPE_NEW_TRANSFER = 7;
inline constexpr int32_t BUILD_TYPE_ORDINARY_BUILD = 1;
inline constexpr int32_t BUILD_TYPE_FORCED_USE = 5;  // an idle current batch put to use

// Why no new resource could be made.
enum class ResCreationError : int32_t {
  EmptyMrpScheme = 0,         // the item-key-department has no scheme
  IncorrectMrpScheme = 1,     // the scheme cannot make resources
  NotAllowedByMrpScheme = 2,  // the scheme covers from current resources only
};

// The id of a row appended after the row whose id is `last`: last + 1. An
// id that would leave 32 bits stops the run, naming the table and column.
int32_t id_after(int32_t last, std::string_view table, std::string_view id_column);

// Appends a requirement of item-key-department `item_key_dept_i`.
size_t create_requirement_mrp(TablesData& data, const PlanParams& params, size_t item_key_dept_i,
                              NaiveDateTime required_date, int64_t ordered_qty, int64_t required_qty,
                              RequirementBasis basis);

// Appends a piece of requirement `req_i` for build `build_i`; a required
// quantity outside 0 .. MAX_QTY is replaced, with a warning line, and what
// lies above MAX_QTY is added to the requirement's problem_qty.
size_t create_requirement_piece_mrp(TablesData& data, size_t req_i, size_t build_i, int64_t ordered_qty,
                                    int64_t required_qty, std::optional<size_t> basis_res_piece_i,
                                    std::optional<size_t> basis_build_i);

// The MRP's state of every read resource (resources_mrp_state), made once
// before the MRP runs.
void create_resources_mrp_state(TablesData& data);

// Appends a new resource of scheme `mrp_scheme_i` holding only the scheme's
// absolute technical loss, growth allowed; nothing is appended on an error.
std::variant<size_t, ResCreationError> create_empty_resource_mrp(TablesData& data, size_t mrp_scheme_i,
                                                                 const Uid& consolidation_split_id,
                                                                 NaiveDateTime consolidation_end, ResourceBasis basis);

// Grows new resource `res_i` toward `desired_delta_after_qty` more free
// quantity within its scheme's minimum, maximum, multiplicity and losses;
// switches its growth off when it could grow no further.
void grow_resource_constrained(TablesData& data, const PlanParams& params, size_t res_i,
                               int64_t desired_delta_after_qty);

// Appends a piece of resource `res_i` for build `build_i`.
size_t create_resource_piece_mrp(TablesData& data, size_t res_i, size_t build_i,
                                 std::optional<size_t> basis_req_piece_i, int64_t qty);

// Whether the plan uses resources of this resource's type at all.
bool is_this_resource_type_enabled(const Resource& res, const PlanParams& params);

// Appends a reserve of `res_qty` of the resource of piece `res_piece_i` for
// `req_qty` of requirement piece `req_piece_i`, moves res_qty from the
// resource's free to its reserved quantity and folds the reserve into the
// condensed reserves.
void create_reserve_mrp(TablesData& data, const PlanParams& params, size_t req_piece_i, size_t res_piece_i,
                        int64_t req_qty, int64_t res_qty, int64_t req_piece_shortage_qty,
                        int64_t req_piece_reserved_with_new_qty);

// The percentages of the pieces: each requirement piece's share of its
// requirement's ordered quantity and each resource piece's share of its
// resource's before quantity, adding up to exactly 100 *
// piece_percent_multiplier per requirement or resource (0 each below one
// scaled unit). Set once the MRP is done.
void set_requirement_piece_percents(TablesData& data, const PlanParams& params);
void set_resource_piece_percents(TablesData& data, const PlanParams& params);

}  // namespace tekro
