// BatchOperation: one operation of a current manufacturing batch, a row of
// `batch_operations`; it belongs to the resource whose batch_id is the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct BatchOperation {
  Uid batch_id;
  int32_t line_number = 0;
  Text operation_number;
  Uid operation_type_id;
  int64_t plan_worktime_secs = 0;
  int64_t fact_worktime_secs = 0;  // work already done
  Uid wcg_id;
  // Carried into the resource operations made from this one. Not in the
  // table, so it stays all-zero.
  Uid batch_operation_id;
  Idx<Resource> resource_i;
  Idx<Wcg> wcg_i;

  template <class Reader>
  static BatchOperation read_from_row(Reader& reader, const PlanParams&) {
    BatchOperation row;
    row.batch_id = reader.template get_parsed<Uid>("batch_id");
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.operation_number = reader.template get_parsed<Text>("operation_number");
    row.operation_type_id = reader.template get_parsed<Uid>("operation_type_id");
    row.plan_worktime_secs = reader.template get_parsed<int64_t>("plan_worktime_secs");
    row.fact_worktime_secs = reader.template get_parsed<int64_t>("fact_worktime_secs");
    row.wcg_id = reader.template get_parsed<Uid>("wcg_id");
    return row;
  }
};

}  // namespace tekro
