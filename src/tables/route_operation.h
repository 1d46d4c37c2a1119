// RouteOperation: one operation of a route, a row of `route_operations`:
// the work-centre group works `norm_item_worktime_secs` for
// `norm_base_worktime` units of the product.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct RouteOperation {
  Uid route_id;
  int32_t line_number = 0;
  Uid tech_operation_id;
  Text operation_number;
  Uid operation_type_id;
  Uid wcg_id;
  int64_t norm_item_worktime_secs = 0;
  int32_t norm_base_worktime = 0;  // no default: a missing base is a read error
  Idx<Route> route_i;
  Idx<Wcg> wcg_i;

  // The group column comes last in the table, after the worktimes, although
  // the record keeps it next to the other references.
  template <class Reader>
  static RouteOperation read_from_row(Reader& reader, const PlanParams&) {
    RouteOperation row;
    row.route_id = reader.template get_parsed<Uid>("route_id");
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.tech_operation_id = reader.template get_parsed<Uid>("tech_operation_id");
    row.operation_number = reader.template get_parsed<Text>("operation_number");
    row.operation_type_id = reader.template get_parsed<Uid>("operation_type_id");
    row.norm_item_worktime_secs = reader.template get_parsed<int64_t>("norm_item_worktime_secs");
    row.norm_base_worktime = reader.template get_parsed<int32_t>("norm_base_worktime");
    row.wcg_id = reader.template get_parsed<Uid>("wcg_id");
    return row;
  }
};

}  // namespace tekro
