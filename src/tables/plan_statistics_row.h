// PlanStatisticsRow: one row of `plan_statistics`, the progress of a plan:
// a stage that begins ("reading_data", "calculation", "finished") or a
// write-queue row whose tables are being written. Its layout writes the row
// as it is when added: no duration, batch 0 of 1, one row; the counters are
// updated in place afterwards (writing/plan_statistics.h).
#pragma once

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "params/plan_params.h"

namespace tekro {

struct PlanStatisticsRow {
  int32_t queue_id = 0;  // line_number of the write-queue row found for the name
  NaiveDateTime date;    // host's local time when the row was added
  std::string table_pg_name;

  // Written with section code 2 (MRP) for every row; is_internal is the
  // flag of the database written to.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("queue_id", queue_id);
    w.put("is_internal", is_internal);
    w.put("is_from_1c", false);
    w.put("date", date);
    w.put("duration_ms", int32_t{0});
    w.put("table_pg_name", table_pg_name);
    w.put("processing_batch_num", int32_t{0});
    w.put("num_batches_total", int32_t{1});
    w.put("num_rows_total", int32_t{1});
  }
};

}  // namespace tekro
