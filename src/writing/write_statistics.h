// The plan-statistics counters that the batched table writer keeps up to
// date while it writes: the totals of a write and the number of the batch
// being sent. They are set on the statistics row of the current write-queue
// row, outside the writer's transaction.
//
// The writer reaches them through the one installed WriteStatistics; until
// the plan-statistics service installs its own, a default that does nothing
// is in place.
#pragma once

#include <cstdint>

namespace tekro {

struct PlanParams;

class WriteStatistics {
 public:
  virtual ~WriteStatistics() = default;
  // "num_batches_total", then "num_rows_total". Throws an error value when
  // an update fails.
  virtual void set_totals(const PlanParams& params, int32_t num_batches_total, int32_t num_rows_total);
  // "processing_batch_num", counted from 1. Throws like set_totals.
  virtual void set_batch_number(const PlanParams& params, int32_t processing_batch_num);
};

// The installed counters.
WriteStatistics& write_statistics();

// Installs `statistics`, not owned, which must outlive its use; nullptr
// puts the default back.
void install_write_statistics(WriteStatistics* statistics);

}  // namespace tekro
