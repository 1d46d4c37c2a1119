// WcgWorkloadMatrixRow: capacity and MRP and APS workloads of one
// work-centre group summed over one aggregation window (a day, week, month,
// four-month "quarter" or year), a row of the result table
// `wcg_workload_matrix` (section MRP), with its write layout.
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

struct WcgWorkloadMatrixRow {
  int32_t line_number = 0;  // position in the table, from 1
  Uid wcg_id;
  Text wcg_code;
  Text wcg_name;
  NaiveDateTime date;  // first day of the window, 00:00:00
  int64_t capacity_secs = 0;
  int64_t mrp_workload_secs = 0;
  int64_t aps_workload_secs = 0;
  bool used_in_mrp = false;
  bool used_in_aps = false;
  Idx<Wcg> wcg_i;

  // wcg_code and wcg_name go to the external database only.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t variant_id) const {
    put_wcg_period_prologue(w, *this, params, is_internal, variant_id);
    w.put("mrp_workload", mrp_workload_secs);
    w.put("aps_workload", aps_workload_secs);
    w.put("used_in_mrp", used_in_mrp);
    w.put("used_in_aps", used_in_aps);
  }
};

}  // namespace tekro
