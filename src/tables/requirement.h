// Requirement: a net requirement of the MRP: an item key needed at a
// department by a date, made for a build or for a component of a batch or
// transfer. A row of the result table `requirements`, with its write layout
// (common, main and extension groups; the MRP copy under section MRP, the
// APS copy under section APS).
//
// Invariants: requirement_id is the row's position plus 1; every index in
// requirement_piece_indices is a piece whose requirement_i is this row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/fixed_point.h"
#include "core/index.h"
#include "core/multi_type.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct RequirementPiece;
struct ResourcePiece;
struct MrpScheme;

// Why a requirement exists: a build's own demand, or a component of a
// resource (with the per-unit quantity the explosion used).
struct RequirementBasis {
  struct Build {
    Idx<tekro::Build> basis_build_i;
    friend bool operator==(const Build&, const Build&) = default;
  };
  struct Resource {
    Idx<tekro::Resource> basis_resource_i;
    int64_t norm = 0;
    int32_t norm_base = 1;
    friend bool operator==(const Resource&, const Resource&) = default;
  };
  std::variant<Build, Resource> value;
};

struct Requirement {
  int32_t requirement_id = 0;
  Uid item_id;
  Text item_code;
  Uid characteristic_id;
  NaiveDateTime required_date;
  int64_t norm = 0;
  int32_t norm_base = 1;
  int64_t ordered_qty = 0;
  int64_t required_qty = 0;
  std::optional<int64_t> reserved_qty_stock;
  std::optional<int64_t> reserved_qty_in_work;
  int64_t problem_qty = 0;  // quantity left uncovered
  int32_t basis_type = 1;   // 1 build, 2 component of a resource
  int32_t basis_id = 0;
  std::optional<int32_t> basis_build_id;
  std::optional<int32_t> basis_resource_id;
  std::optional<int32_t> mrp_level;
  std::optional<int32_t> mrp_number;
  std::optional<NaiveDateTime> early_start;
  std::optional<NaiveDateTime> early_manufacturing_start;
  std::optional<int32_t> total_duration_secs;
  std::optional<int32_t> total_duration_manufacturing_secs;
  std::optional<int32_t> total_time_buffer_secs;
  std::optional<int32_t> total_time_manufacturing_buffer_secs;
  std::optional<int32_t> early_start_proximity_indicator;
  std::optional<int32_t> early_manufacturing_start_proximity_indicator;
  std::optional<int32_t> required_date_proximity_indicator;
  bool is_incorrect = false;
  Uid consolidation_split_id;
  std::optional<Uid> mrp_scheme_id;
  MultiType erp_basis_id;
  MultiType erp_basis2_id;
  int64_t current_plan_worktime = 0;
  int64_t current_fact_worktime = 0;
  int64_t current_stock_worktime = 0;
  int64_t accum_plan_worktime = 0;
  int64_t accum_fact_worktime = 0;
  int64_t accum_stock_worktime = 0;
  int64_t accum_norm_worktime = 0;
  int64_t accum_plan_order_worktime = 0;
  int64_t accum_fact_order_worktime = 0;
  int64_t accum_stock_order_worktime = 0;
  Uid dept_id;
  Idx<Item> item_i;
  Idx<ItemKey> item_key_i;
  Idx<Dept> dept_i;
  Idx<ItemKeyDept> item_key_dept_i;
  OptIdx<MrpScheme> mrp_scheme_i_optional;
  OptIdx<tekro::Resource> parent_resource_i_optional;
  std::vector<Idx<RequirementPiece>> requirement_piece_indices;
  // The resource pieces reserved for it, in creation order. Every reserve
  // is made with a resource piece of its own, so none appears twice.
  std::vector<Idx<ResourcePiece>> child_resource_piece_indices;
  RequirementBasis basis;
  bool has_manufacturing_mrp_scheme = false;

  template <class W>
  void write_row_common(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("requirement_id", requirement_id);
  }

  // The characteristic is written as the all-zero identifier; absent
  // durations, buffers, indicators and reserved quantities as 0.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t) const {
    const int64_t hundred = 100 * params.complete_percent_multiplier;
    const int64_t stock = reserved_qty_stock.value_or(0);
    const int64_t in_work = reserved_qty_in_work.value_or(0);
    w.put("item_id", item_id);
    if (!is_internal) w.put("item_code", item_code);
    w.put("characteristic_id", Uid{});
    w.put("required_date", required_date);
    w.put("early_start", early_start);
    w.put("early_manufacturing_start", early_manufacturing_start);
    w.put("total_duration_days", whole_days(total_duration_secs));
    w.put("total_duration_manufacturing_days", whole_days(total_duration_manufacturing_secs));
    w.put("total_time_buffer_days", whole_days(total_time_buffer_secs));
    w.put("total_time_manufacturing_buffer_days", whole_days(total_time_manufacturing_buffer_secs));
    w.put("early_start_proximity_indicator", early_start_proximity_indicator.value_or(0));
    w.put("early_manufacturing_start_proximity_indicator", early_manufacturing_start_proximity_indicator.value_or(0));
    w.put("required_date_proximity_indicator", required_date_proximity_indicator.value_or(0));
    w.put("ordered_qty", ordered_qty);
    w.put("required_qty", required_qty);
    w.put("reserved_qty_stock", stock);
    w.put("reserved_qty_in_work", in_work);
    w.put("problem_qty", problem_qty);
    w.put("deficit_qty", required_qty - stock);
    w.put("shortage_qty", required_qty - (stock + in_work));
    w.put("norm", norm);
    w.put("norm_base", norm_base);
    w.put("basis_type", basis_type);
    w.put("basis_id", basis_id);
    w.put("basis_build_id", basis_build_id);
    w.put("basis_resource_id", basis_resource_id);
    w.put("mrp_level", mrp_level);
    w.put("mrp_number", mrp_number);
    w.put("is_incorrect", is_incorrect);
    w.put("consolidation_split_id", consolidation_split_id);
    w.put("scheme_id", mrp_scheme_id.value_or(Uid{}));
    w.put_multi_type("erp_basis_1c_type", "erp_basis_id", erp_basis_id);
    w.put_multi_type("erp_basis2_1c_type", "erp_basis2_id", erp_basis2_id);
    w.put("accum_plan_worktime", accum_plan_worktime);
    w.put("accum_plan_order_worktime", accum_plan_order_worktime);
    w.put("accum_stock_worktime", accum_stock_worktime);
    w.put("accum_stock_order_worktime", accum_stock_order_worktime);
    w.put("accum_complete_percent", mul_div_round_or_0(hundred, accum_fact_worktime, accum_plan_worktime));
    w.put("accum_with_stock_complete_percent",
          mul_div_round_or_0(hundred, accum_fact_worktime + accum_stock_worktime,
                             accum_plan_worktime + accum_stock_worktime));
    w.put("accum_order_complete_percent",
          mul_div_round_or_0(hundred, accum_fact_order_worktime, accum_plan_order_worktime));
    w.put("accum_with_stock_order_complete_percent",
          mul_div_round_or_0(hundred, accum_fact_order_worktime + accum_stock_order_worktime,
                             accum_plan_order_worktime + accum_stock_order_worktime));
    w.put("dept_id", dept_id);
  }

  template <class W>
  void write_row_ext(W& w, const PlanParams& params, bool, int32_t) const {
    const int64_t hundred = 100 * params.complete_percent_multiplier;
    w.put("total_duration_secs", total_duration_secs.value_or(0));
    w.put("total_duration_manufacturing_secs", total_duration_manufacturing_secs.value_or(0));
    w.put("total_time_buffer_secs", total_time_buffer_secs.value_or(0));
    w.put("total_time_manufacturing_buffer_secs", total_time_manufacturing_buffer_secs.value_or(0));
    w.put("accum_fact_worktime", accum_fact_worktime);
    w.put("accum_norm_worktime", accum_norm_worktime);
    w.put("accum_fact_order_worktime", accum_fact_order_worktime);
    w.put("norm_complete_percent",
          std::min(999 * params.complete_percent_multiplier,
                   mul_div_round_or_0(hundred, accum_fact_worktime + accum_stock_worktime, accum_norm_worktime)));
  }
};

}  // namespace tekro
