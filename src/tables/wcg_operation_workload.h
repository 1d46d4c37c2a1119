// WcgOperationWorkload: the work of one operation of a critical work-centre
// group placed by the capacity schedule into one day block, a row of the
// result table `wcg_operation_workload` (section APS), with its write layout.
// An operation spread over three blocks has three rows.
#pragma once

#include <cstdint>

#include "core/date_time.h"
#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"

namespace tekro {

struct ResourceOperation;

struct WcgOperationWorkload {
  int32_t line_number = 0;  // position in the table, from 1
  int32_t resource_id = 0;
  int32_t resource_operation_id = 0;
  Text operation_number;
  NaiveDateTime date;  // begin of the block, a midnight
  int64_t workload = 0;             // seconds of the operation's work in the block
  int64_t block_capacity_secs = 0;  // the block's whole capacity, not its free part
  Idx<ResourceOperation> resource_operation_i;

  // operation_number goes to the external database only.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("line_number", line_number);
    w.put("resource_id", resource_id);
    w.put("resource_operation_id", resource_operation_id);
    if (!is_internal) w.put("operation_number", operation_number);
    w.put("date", date);
    w.put("workload", workload);
  }
};

}  // namespace tekro
