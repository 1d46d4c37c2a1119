// Resource: one supply of the plan: stock, a current purchase,
// manufacturing batch or transfer read from `resources`, or a new purchase,
// batch or transfer that the MRP creates. Both read here and written as a
// result.
//
// Quantities (scaled by qty_multiplier): before_qty is the gross quantity,
// technical loss included, after_qty the part still free, reserved_qty the
// part taken by reserves and technical loss; before_qty - after_qty ==
// reserved_qty holds for every resource once the MRP has touched it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/hash.h"
#include "core/index.h"
#include "core/multi_type.h"
#include "core/uid.h"
#include "params/plan_params.h"

namespace tekro {

// Batch-size limits and technical losses of the new resources of a scheme.
// Quantities scale by qty_multiplier, the percentage by
// tech_loss_percent_multiplier.
struct NewResourceSizeConstraints {
  int64_t min_qty = 0;
  int64_t max_qty = 0;
  int64_t multiplicity_qty = 0;
  int64_t tech_loss_qty = 0;      // absolute loss per batch
  int64_t tech_loss_percent = 0;  // relative loss

  friend bool operator==(const NewResourceSizeConstraints&, const NewResourceSizeConstraints&) = default;
};

// Why the MRP created a resource; None for every resource read.
struct ResourceBasis {
  struct Requirement {
    size_t requirement_i;
    friend bool operator==(const Requirement&, const Requirement&) = default;
  };
  struct DdmrpStockBuffer {
    size_t ddmrp_stock_buffer_i;
    friend bool operator==(const DdmrpStockBuffer&, const DdmrpStockBuffer&) = default;
  };
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };

  std::variant<Requirement, DdmrpStockBuffer, None> value{None{}};

  bool is_none() const { return std::holds_alternative<None>(value); }
  friend bool operator==(const ResourceBasis&, const ResourceBasis&) = default;
};

struct Resource {
  int32_t resource_id = 0;  // row number within the plan
  std::string resource_name;
  int32_t resource_type = 0;  // 1 stock .. 7 new transfer
  Uid resource_type_id;       // platform identifier of resource_type; set after reading
  std::string item_code;
  std::optional<Uid> batch_id;
  std::string item_name;
  int64_t before_qty = 0;
  int64_t reserved_qty = 0;
  int64_t after_qty = 0;
  int64_t tech_loss_qty = 0;
  Uid item_id;
  Uid characteristic_id;
  std::optional<Uid> serial_number_id;
  std::optional<Uid> purpose_id;
  std::optional<NaiveDateTime> delivery_date;
  std::optional<NaiveDateTime> begin_date;
  std::optional<NaiveDateTime> end_date;
  std::optional<int32_t> duration_secs;
  std::optional<int32_t> added_sec;
  std::optional<NaiveDateTime> early_start;
  std::optional<NaiveDateTime> early_manufacturing_start;
  std::optional<int32_t> time_buffer_secs;
  std::optional<int32_t> total_duration_secs;
  std::optional<int32_t> total_duration_manufacturing_secs;
  std::optional<int32_t> total_time_buffer_secs;
  std::optional<int32_t> total_time_manufacturing_buffer_secs;
  std::optional<int32_t> early_start_proximity_indicator;
  std::optional<int32_t> early_manufacturing_start_proximity_indicator;
  std::optional<int32_t> begin_date_proximity_indicator;
  std::optional<Uid> bom_id;
  std::optional<Uid> route_id;
  std::optional<int32_t> mrp_level;
  std::optional<int32_t> mrp_number;
  Uid consolidation_split_id;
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
  std::optional<Uid> source_dept_id;
  std::optional<Uid> mrp_scheme_id;
  size_t item_i = UNINITIALIZED_INDEX;
  size_t item_key_i = UNINITIALIZED_INDEX;
  size_t dept_i = UNINITIALIZED_INDEX;
  size_t item_key_dept_i = UNINITIALIZED_INDEX;
  std::optional<size_t> source_dept_i_optional;
  std::optional<size_t> bom_i_optional;
  ResourceBasis basis;
  std::optional<size_t> mrp_scheme_i_optional;
  std::vector<size_t> resource_piece_indices;
  std::vector<size_t> batch_material_indices;
  std::vector<size_t> child_requirement_indices;
  HashSet<size_t> parent_requirement_indices;
  std::vector<size_t> batch_operation_indices;
  std::vector<size_t> resource_operation_indices;
  bool is_new = false;  // created by the MRP
  NaiveDateTime consolidation_end;
  bool is_growth_allowed = false;
  int64_t tech_loss_qty_to_write_in_reserves = 0;
  int64_t res_growth_qty_to_write_in_reserves = 0;
  bool is_used_without_force_use = false;
  bool is_incorrect = false;
  bool is_missing_route = false;

  // The columns tech_losses_qty and scheme_id fill tech_loss_qty and
  // mrp_scheme_id; every other column fills the field of its name.
  template <class Reader>
  static Resource read_from_row(Reader& reader, const PlanParams&) {
    Resource row;
    row.resource_id = reader.template get_parsed<int32_t>("resource_id");
    row.resource_name = reader.template get_parsed<std::string>("resource_name");
    row.resource_type = reader.template get_parsed<int32_t>("resource_type");
    row.item_code = reader.template get_parsed<std::string>("item_code");
    row.batch_id = reader.template get_parsed<std::optional<Uid>>("batch_id");
    row.item_name = reader.template get_parsed<std::string>("item_name");
    row.before_qty = reader.template get_parsed<int64_t>("before_qty");
    row.reserved_qty = reader.template get_parsed<int64_t>("reserved_qty");
    row.after_qty = reader.template get_parsed<int64_t>("after_qty");
    row.tech_loss_qty = reader.template get_parsed<int64_t>("tech_losses_qty");
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.serial_number_id = reader.template get_parsed<std::optional<Uid>>("serial_number_id");
    row.purpose_id = reader.template get_parsed<std::optional<Uid>>("purpose_id");
    row.erp_basis_id = reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
    row.erp_basis2_id = reader.get_multi_type("erp_basis2_1c_type", "erp_basis2_id");
    row.delivery_date = reader.template get_parsed<std::optional<NaiveDateTime>>("delivery_date");
    row.begin_date = reader.template get_parsed<std::optional<NaiveDateTime>>("begin_date");
    row.end_date = reader.template get_parsed<std::optional<NaiveDateTime>>("end_date");
    row.dept_id = reader.template get_parsed<Uid>("dept_id");
    row.source_dept_id = reader.template get_parsed<std::optional<Uid>>("source_dept_id");
    row.mrp_scheme_id = reader.template get_parsed<std::optional<Uid>>("scheme_id");
    return row;
  }
};

}  // namespace tekro
