// WcgWorkload: capacity and work of one work-centre group in one day block
// of the capacity schedule, a row of the result table `wcg_workload`
// (section APS), with its write layout. Every group has one row per block,
// and all groups cover the same days.
#pragma once

#include <cstdint>

#include "core/date_time.h"
#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"
#include "tables/wcg_period_columns.h"

namespace tekro {

struct WcgWorkload {
  int32_t line_number = 0;  // position in the table, from 1
  Uid wcg_id;
  Text wcg_code;
  Text wcg_name;
  NaiveDateTime date;  // begin of the block
  int64_t mrp_workload_secs = 0;
  int64_t aps_workload_secs = 0;
  int64_t capacity_secs = 0;
  bool used_in_mrp = false;  // MRP work in this block or a later one of the group
  bool used_in_aps = false;  // likewise for the APS
  Idx<Wcg> wcg_i;

  // The column `workload` is the APS workload; remaining_capacity is not
  // clamped. wcg_code and wcg_name go to the external database only.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t variant_id) const {
    put_wcg_period_prologue(w, *this, params, is_internal, variant_id);
    w.put("workload", aps_workload_secs);
    w.put("remaining_capacity", capacity_secs - aps_workload_secs);
  }
};

}  // namespace tekro
