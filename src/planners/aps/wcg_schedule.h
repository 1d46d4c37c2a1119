// The calendar of one work-centre group as the capacity schedule sees it:
// a run of day blocks, each with its capacity and the MRP and APS work
// booked into it.
//
// Invariants of a WcgWorkloadSchedule:
//   1. Block k begins at the schedule start plus k days and ends where
//      block k+1 begins; blocks always begin at midnight. A block of
//      9999-12-31 ends at that day's last second, where dates end.
//   2. schedule_end_date is the end of the last block (the schedule start
//      while there is none): the begin of the next block to create.
//   3. Every block begins before aps_end_date (the last one may end after
//      it); once schedule_end_date has reached the horizon no block is added.
//   4. All schedules of one run share start, block length and horizon, so
//      block k of every schedule covers the same day.
//   5. Blocks are only appended, never removed or reordered. Capacities are
//      set by the capacity rows before any work is booked; after that a
//      block's free capacity only shrinks.
//
// Reaching the horizon is no failure of the run: create_block and the two
// searches then return false / no block (the "reached APS horizon" result),
// log "Достигнут горизонт APS." and each caller decides what to do.
//
//   WcgWorkloadSchedule schedule = WcgWorkloadSchedule::make(params, wcg);
//   if (std::optional<size_t> block_i = schedule.find_block_i_with_date_inside(date))
//     schedule.blocks[*block_i].mrp_workload_secs += worktime;
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/date_time.h"
#include "params/plan_params.h"
#include "tables/wcg.h"

namespace tekro {

struct TablesData;

inline constexpr int64_t BLOCK_DURATION_SECS = SECS_PER_DAY;

struct WcgScheduleBlock {
  NaiveDateTime begin_date;  // covers [begin_date, end_date)
  NaiveDateTime end_date;
  int64_t mrp_workload_secs = 0;
  int64_t aps_workload_secs = 0;
  int64_t capacity_secs = 0;
  bool used_in_mrp = false;
  bool used_in_aps = false;

  // Capacity not yet taken by the APS; zero or less means nothing more fits.
  int64_t free_capacity_secs() const { return capacity_secs - aps_workload_secs; }
};

// The first block of every schedule: plan_begin_date when it is exactly
// midnight with no fraction of a second, otherwise the next midnight.
NaiveDateTime schedule_start_date(const PlanParams& params);

class WcgWorkloadSchedule {
 public:
  NaiveDateTime schedule_end_date;
  int64_t block_duration_secs = BLOCK_DURATION_SECS;
  int64_t default_capacity_secs = 0;
  bool is_five_days = false;
  NaiveDateTime aps_end_date;  // the plan's, or the last second of year 9999 when that comes first
  std::vector<WcgScheduleBlock> blocks;

  // An empty schedule of one group.
  static WcgWorkloadSchedule make(const PlanParams& params, const Wcg& wcg,
                                  int64_t block_duration_secs = BLOCK_DURATION_SECS);

  // Appends the next block; false (and the horizon line) when it would
  // begin at or after aps_end_date.
  bool create_block();

  // The first block for which `condition` holds, creating blocks until the
  // last one satisfies it; `condition` must be false for a prefix of the
  // blocks and true from some block on. No block: the horizon was reached
  // (the blocks created on the way stay).
  template <class Condition>
  std::optional<size_t> bin_search_block_i_with_condition(Condition condition) {
    while (blocks.empty() || !condition(blocks.back()))
      if (!create_block()) return std::nullopt;
    size_t low = 0, high = blocks.size() - 1;
    while (low < high) {
      size_t middle = (low + high) / 2;
      if (condition(blocks[middle]))
        high = middle;
      else
        low = middle + 1;
    }
    return low;
  }

  // The block with begin_date <= date < end_date; a date before the first
  // block gives block 0.
  std::optional<size_t> find_block_i_with_date_inside(NaiveDateTime date);
  // The first block beginning at or after `date`.
  std::optional<size_t> find_block_i_fully_after_date(NaiveDateTime date);

  // The first block at or after `block_i` with free capacity, skipping full
  // and zero-capacity blocks in amortised constant time (a union-find over
  // full blocks). May return blocks.size() or beyond: no such block exists
  // yet. Valid only once the capacities are final (while booking).
  size_t next_block_i_with_free_capacity(size_t block_i);

 private:
  // next_free_[k] == k: block k may have free capacity (checked on the way);
  // otherwise a block at or before the next block with free capacity.
  std::vector<size_t> next_free_;
};

// One schedule per row of `wcgs`, in its order, with the plan's capacity
// rows applied in the order of `wcg_capacities` (a later row for the same
// day wins; a row past the horizon is ignored).
std::vector<WcgWorkloadSchedule> create_wcg_workload_schedules(const TablesData& data, const PlanParams& params);

// Grows every schedule to the length of the longest, so that all groups
// cover the same days.
void extend_all_schedules_to_equal_length(std::vector<WcgWorkloadSchedule>& schedules);

}  // namespace tekro
