// The opening columns of the two workload tables of the work-centre groups,
// `wcg_workload` and `wcg_workload_matrix`: one layout for both keeps them
// in step.
#pragma once

#include <cstdint>

#include "params/plan_params.h"

namespace tekro {

// Plan, section, line number, the group (its code and name go to the
// external database only), the date the period begins and its capacity.
// `Row` is a row type of either table.
template <class W, class Row>
void put_wcg_period_prologue(W& w, const Row& row, const PlanParams& params, bool is_internal, int32_t variant_id) {
  w.put("plan_id", params.plan_id);
  w.put("section_id", params.get_section_id(variant_id));
  w.put("line_number", row.line_number);
  w.put("wcg_id", row.wcg_id);
  if (!is_internal) w.put("wcg_code", row.wcg_code);
  if (!is_internal) w.put("wcg_name", row.wcg_name);
  w.put("date", row.date);
  w.put("capacity", row.capacity_secs);
}

}  // namespace tekro
