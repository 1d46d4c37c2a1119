// ResourceOperation: one operation of a manufacturing batch at a
// work-centre group, laid out backwards from the batch's end date: from
// the route of a new batch, or the remaining work of a current batch. A row
// of the result table `resource_operations` with its write layout (24
// columns, all in the main group, the same in both databases).
#pragma once

#include <cstdint>
#include <optional>

#include "core/date_time.h"
#include "core/fixed_point.h"
#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct ResourceOperation {
  int32_t resource_operation_id = 0;
  int32_t resource_id = 0;
  int32_t line_number = 0;  // from 1 within its resource
  Uid wcg_id;
  int64_t plan_worktime_secs = 0;
  int64_t fact_worktime_secs = 0;
  int64_t norm_item_worktime_secs = 0;  // new batch only
  int32_t norm_base_worktime = 1;
  NaiveDateTime begin_date;
  NaiveDateTime end_date;
  int32_t added_sec = 1;
  int32_t duration_secs = 0;
  Text operation_number;
  Uid operation_type_id;
  std::optional<Uid> tech_operation_id;   // new batch
  std::optional<Uid> batch_operation_id;  // current batch
  int64_t plan_qty = 0;
  int64_t fact_qty = 0;
  int64_t remain_qty = 0;
  int64_t defect_qty = 0;
  Idx<Resource> resource_i;
  Idx<Wcg> wcg_i;

  // The capacity schedule moves an operation by one end; the other follows
  // at duration_secs.
  void set_begin_date(NaiveDateTime date) {
    begin_date = date;
    end_date = date.plus_secs(duration_secs);
  }
  void set_end_date(NaiveDateTime date) {
    end_date = date;
    begin_date = date.plus_secs(-int64_t{duration_secs});
  }

  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("resource_operation_id", resource_operation_id);
    w.put("resource_id", resource_id);
    w.put("line_number", line_number);
    w.put("wcg_id", wcg_id);
    w.put("begin_date", begin_date);
    w.put("end_date", end_date);
    w.put("added_sec", added_sec);
    w.put("duration_secs", duration_secs);
    w.put("operation_number", operation_number);
    w.put("operation_type_id", operation_type_id);
    w.put("plan_worktime", plan_worktime_secs);
    w.put("fact_worktime", fact_worktime_secs);
    w.put("norm_item_worktime", norm_item_worktime_secs);
    w.put("norm_base_worktime", norm_base_worktime);
    w.put("remain_worktime", plan_worktime_secs - fact_worktime_secs);
    w.put("tech_operation_id", tech_operation_id.value_or(Uid{}));
    w.put("batch_operation_id", batch_operation_id.value_or(Uid{}));
    w.put("plan_qty", plan_qty);
    w.put("fact_qty", fact_qty);
    w.put("remain_qty", remain_qty);
    w.put("defect_qty", defect_qty);
    // A negative plan or fact time (bad input) writes 0 instead of stopping
    // the rounding on a negative operand.
    w.put("complete_percent", plan_worktime_secs <= 0 || fact_worktime_secs < 0
                                  ? int64_t{0}
                                  : mul_div_round_or_0(100 * params.complete_percent_multiplier, fact_worktime_secs,
                                                       plan_worktime_secs));
  }
};

}  // namespace tekro
