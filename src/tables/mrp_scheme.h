// MrpSchemeRaw: a replenishment scheme as `mrp_schemes` stores it: how an
// item key is replenished at a department (purchase, manufacture to a bill
// of materials and route, transfer from another department, or current
// resources only), with its lead time, consolidation period and batch-size
// limits. Reading takes every value as stored; the planning data model
// links, repairs and judges the schemes afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"
#include "tables/resource.h"

namespace tekro {

struct MrpSchemeRaw {
  Uid mrp_scheme_id;
  Uid item_id;
  Uid characteristic_id;
  std::optional<Uid> dept_id;  // absent: the scheme serves every department without its own
  int32_t providing_type = 0;  // 1 purchase, 2 manufacture, 3 transfer, 6 current resources only
  std::optional<Uid> bom_id;
  std::optional<Uid> route_id;
  bool is_phantom = false;
  std::optional<Uid> source_dept_id;
  int32_t leadtime_secs = 0;
  int32_t order_policy = 0;  // 0 default, 2 fixed quantity, 3 no consolidation
  int32_t consolidation_period_secs = 0;
  std::optional<int64_t> fixed_qty;
  NewResourceSizeConstraints size_constraints;
  Idx<Item> item_i;
  Idx<ItemKey> item_key_i;
  OptIdx<Dept> dept_i_optional;
  OptIdx<ItemKeyDept> item_key_dept_i_optional;
  OptIdx<Bom> bom_i_optional;
  OptIdx<Route> route_i_optional;
  OptIdx<Dept> source_dept_i_optional;
  bool is_incorrect = false;

  // An absent order_policy reads as 0, the default policy; an absent or 0
  // fixed_qty reads as no fixed quantity.
  template <class Reader>
  static MrpSchemeRaw read_from_row(Reader& reader, const PlanParams&) {
    MrpSchemeRaw row;
    row.mrp_scheme_id = reader.template get_parsed<Uid>("scheme_id");
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.dept_id = reader.template get_parsed<std::optional<Uid>>("dept_id");
    row.providing_type = reader.template get_parsed<int32_t>("providing_type");
    row.bom_id = reader.template get_parsed<std::optional<Uid>>("bom_id");
    row.route_id = reader.template get_parsed<std::optional<Uid>>("route_id");
    row.is_phantom = reader.template get_parsed<bool>("is_phantom");
    row.source_dept_id = reader.template get_parsed<std::optional<Uid>>("source_dept_id");
    row.leadtime_secs = reader.template get_parsed<int32_t>("leadtime_secs");
    row.order_policy = reader.template get_parsed<std::optional<int32_t>>("order_policy").value_or(0);
    row.consolidation_period_secs = reader.template get_parsed<int32_t>("consolidation_period_secs");
    row.fixed_qty = reader.template get_parsed<std::optional<int64_t>>("fixed_qty");
    row.size_constraints.min_qty = reader.template get_parsed<int64_t>("batch_minimum_qty");
    row.size_constraints.max_qty = reader.template get_parsed<int64_t>("batch_maximum_qty");
    row.size_constraints.multiplicity_qty = reader.template get_parsed<int64_t>("batch_multiplicity_qty");
    row.size_constraints.tech_loss_qty = reader.template get_parsed<int64_t>("tech_losses_qty");
    row.size_constraints.tech_loss_percent = reader.template get_parsed<int64_t>("tech_losses_percent");
    return row;
  }
};

}  // namespace tekro
