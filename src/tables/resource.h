// Resource: one supply of the plan: stock, a current purchase,
// manufacturing batch or transfer read from `resources`, or a new purchase,
// batch or transfer that the MRP creates. Both read here and written as a
// result.
//
// The row holds what is read, the platform identifier of its type and its
// links. What the MRP works out for a resource (dates and durations of its
// supply chain, work times, pieces, requirements, flags of growth) is its
// planning state, a ResourceState kept beside the table by the planner
// (planning_data/resource_state.h).
//
// Quantities (scaled by qty_multiplier): before_qty is the gross quantity,
// technical loss included, after_qty the part still free, reserved_qty the
// part taken by reserves and technical loss; before_qty - after_qty ==
// reserved_qty holds for every resource once the MRP has touched it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/date_time.h"
#include "core/index.h"
#include "core/multi_type.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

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

struct Resource {
  int32_t resource_id = 0;  // row number within the plan
  Text resource_name;
  int32_t resource_type = 0;  // 1 stock .. 7 new transfer
  Uid resource_type_id;       // platform identifier of resource_type; set after reading
  Text item_code;
  std::optional<Uid> batch_id;
  Text item_name;
  int64_t before_qty = 0;
  int64_t reserved_qty = 0;
  int64_t after_qty = 0;
  int64_t tech_loss_qty = 0;
  Uid item_id;
  Uid characteristic_id;
  std::optional<Uid> serial_number_id;
  std::optional<Uid> purpose_id;
  std::optional<NaiveDateTime> delivery_date;
  std::optional<NaiveDateTime> begin_date;  // the MRP moves it for the resources it schedules
  std::optional<NaiveDateTime> end_date;    // likewise
  MultiType erp_basis_id;
  MultiType erp_basis2_id;
  Uid dept_id;
  std::optional<Uid> source_dept_id;
  std::optional<Uid> mrp_scheme_id;
  Idx<Item> item_i;
  Idx<ItemKey> item_key_i;
  Idx<Dept> dept_i;
  Idx<ItemKeyDept> item_key_dept_i;
  OptIdx<Dept> source_dept_i_optional;
  OptIdx<Bom> bom_i_optional;
  OptIdx<MrpScheme> mrp_scheme_i_optional;  // the scheme of its item-key-department
  // The lines of a current batch or transfer, filled when the links are
  // resolved; empty for every other resource.
  std::vector<Idx<BatchMaterial>> batch_material_indices;
  std::vector<Idx<BatchOperation>> batch_operation_indices;

  // The columns tech_losses_qty and scheme_id fill tech_loss_qty and
  // mrp_scheme_id; every other column fills the field of its name.
  template <class Reader>
  static Resource read_from_row(Reader& reader, const PlanParams&) {
    Resource row;
    row.resource_id = reader.template get_parsed<int32_t>("resource_id");
    row.resource_name = reader.template get_parsed<Text>("resource_name");
    row.resource_type = reader.template get_parsed<int32_t>("resource_type");
    row.item_code = reader.template get_parsed<Text>("item_code");
    row.batch_id = reader.template get_parsed<std::optional<Uid>>("batch_id");
    row.item_name = reader.template get_parsed<Text>("item_name");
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
