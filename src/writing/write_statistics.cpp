/*
 * Holds the process-wide WriteStatistics that write_statistics() returns, a file-local default
 * until install_write_statistics replaces it.
 */
#include "writing/write_statistics.h"

namespace tekro {

namespace {

WriteStatistics default_statistics;
WriteStatistics* installed_statistics = &default_statistics;

}  // namespace

void WriteStatistics::set_totals(const PlanParams&, int32_t, int32_t) {}

void WriteStatistics::set_batch_number(const PlanParams&, int32_t) {}

WriteStatistics& write_statistics() { return *installed_statistics; }

void install_write_statistics(WriteStatistics* statistics) {
  // Null puts the default back, so the pointer is never null.
  installed_statistics = statistics ? statistics : &default_statistics;
}

}  // namespace tekro
