// The counters that the batched table writer keeps up to date while it
// writes: the totals of a write and the number of the batch being sent. The
// caller hands them to the writer in its WriteOptions; the result stage
// hands the counters of the plan statistics (writing/plan_statistics.h).
#pragma once

#include <cstdint>

namespace tekro {

class WriteStatistics {
 public:
  // "num_batches_total", then "num_rows_total". Throws an error value when
  // an update fails.
  virtual void set_totals(int32_t num_batches_total, int32_t num_rows_total) = 0;
  // "processing_batch_num", counted from 1. Throws like set_totals.
  virtual void set_batch_number(int32_t processing_batch_num) = 0;

 protected:
  ~WriteStatistics() = default;
};

}  // namespace tekro
