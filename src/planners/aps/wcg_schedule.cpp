/*
 * Keeps, per work-centre group, a run of equal blocks from the plan's first midnight, and grows
 * that run on demand. The searches create blocks until the wanted date is covered, and stop at the
 * APS horizon. create_wcg_workload_schedules makes one empty schedule per group, and its capacity
 * rows create and overwrite blocks; extend_all_schedules_to_equal_length then evens the lengths.
 * next_free_ grows in step with blocks and serves next_block_i_with_free_capacity, which skips
 * full blocks by following and shortening its chains.
 */
#include "planners/aps/wcg_schedule.h"

#include <algorithm>

#include "core/text_log.h"
#include "planning_data/tables_data.h"

namespace tekro {

NaiveDateTime schedule_start_date(const PlanParams& params) {
  const NaiveDateTime begin = params.plan_begin_date;
  if (begin.is_midnight()) return begin;
  // A begin of 08:30 on some day gives midnight of the following day, so a partial first day never
  // becomes a block.
  return begin.date_at_midnight().plus_secs(SECS_PER_DAY);
}

WcgWorkloadSchedule WcgWorkloadSchedule::make(const PlanParams& params, const Wcg& wcg, int64_t block_duration_secs) {
  WcgWorkloadSchedule schedule;
  // No block exists yet, so the first create_block begins at this date.
  schedule.schedule_end_date = schedule_start_date(params);
  schedule.block_duration_secs = block_duration_secs;
  schedule.default_capacity_secs = wcg.capacity_secs;
  schedule.is_five_days = wcg.is_five_days;
  schedule.aps_end_date = params.aps_end_date.within_supported_years();
  return schedule;
}

bool WcgWorkloadSchedule::create_block() {
  // The test is on the new block's begin, so the last block may end after aps_end_date.
  if (!(schedule_end_date < aps_end_date)) {
    TEKRO_LOG(1, "Достигнут горизонт APS.");
    return false;
  }
  WcgScheduleBlock block;
  block.begin_date = schedule_end_date;
  block.end_date = schedule_end_date.plus_secs(block_duration_secs);
  const bool is_weekend = schedule_end_date.weekday_from_monday() >= 5;
  // In a five-day group, days numbered 5 or more (Monday being 0) get no capacity; capacity rows
  // applied later may still overwrite this.
  block.capacity_secs = is_five_days && is_weekend ? 0 : default_capacity_secs;
  blocks.push_back(block);
  // Each new block starts as its own entry, so its capacity is checked when it is first reached.
  next_free_.push_back(blocks.size() - 1);
  schedule_end_date = block.end_date;
  return true;
}

std::optional<size_t> WcgWorkloadSchedule::find_block_i_with_date_inside(NaiveDateTime date) {
  // The condition is false for blocks ending at or before `date` and true after it. A date inside
  // block 3 gives false for blocks 0 to 2 and true from block 3 on.
  return bin_search_block_i_with_condition([date](const WcgScheduleBlock& block) { return date < block.end_date; });
}

std::optional<size_t> WcgWorkloadSchedule::find_block_i_fully_after_date(NaiveDateTime date) {
  return bin_search_block_i_with_condition([date](const WcgScheduleBlock& block) { return !(block.begin_date < date); });
}

size_t WcgWorkloadSchedule::next_block_i_with_free_capacity(size_t block_i) {
  // Find the root, marking full blocks as we meet them, then compress the path.
  size_t root = block_i;
  // Example: with blocks 2 and 3 full and 4 free, a walk from 2 points 2 at 3 and 3 at 4, then
  // stops at 4; the loop below points 2 and 3 straight at 4. If every block from block_i on is
  // full, the walk ends at blocks.size().
  while (root < blocks.size()) {
    if (next_free_[root] != root) {
      root = next_free_[root];
    } else if (blocks[root].free_capacity_secs() <= 0) {
      // Pointing a full block at its successor for good relies on free capacity never growing
      // while booking.
      next_free_[root] = root + 1;
      root = root + 1;
    } else {
      break;
    }
  }
  for (size_t k = block_i; k < blocks.size() && k != root;) {
    size_t next = next_free_[k];
    next_free_[k] = root;
    k = next;
  }
  return root;
}

std::vector<WcgWorkloadSchedule> create_wcg_workload_schedules(const TablesData& data, const PlanParams& params) {
  std::vector<WcgWorkloadSchedule> schedules;
  schedules.reserve(data.wcgs.size());
  for (const Wcg& wcg : data.wcgs) schedules.push_back(WcgWorkloadSchedule::make(params, wcg));
  for (const WcgCapacity& row : data.wcg_capacities) {
    WcgWorkloadSchedule& schedule = schedules[TEKRO_INDEX(row.wcg_i)];
    // The search may create blocks up to the row's date; a row past the horizon finds no block and
    // is dropped.
    if (std::optional<size_t> block_i = schedule.find_block_i_with_date_inside(row.date))
      schedule.blocks[*block_i].capacity_secs = row.capacity_secs;
  }
  return schedules;
}

void extend_all_schedules_to_equal_length(std::vector<WcgWorkloadSchedule>& schedules) {
  size_t longest = 0;
  for (const WcgWorkloadSchedule& schedule : schedules) longest = std::max(longest, schedule.blocks.size());
  for (WcgWorkloadSchedule& schedule : schedules)
    while (schedule.blocks.size() < longest)
      if (!schedule.create_block()) break;
}

}  // namespace tekro
