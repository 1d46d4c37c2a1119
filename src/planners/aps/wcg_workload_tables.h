// The three workload tables that the capacity schedule leaves behind:
// `wcg_operation_workload` (appended while critical operations are placed,
// aps_planner.cpp), `wcg_workload` (one row per group and day block) and
// `wcg_workload_matrix` (those rows summed per group over windows of a day,
// week, month, four-month "quarter" or year).
//
// The MRP workload is booked into the blocks here too, from the MRP
// operations, so the tables show both loads against the same capacities.
#pragma once

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/index.h"
#include "params/plan_params.h"
#include "planners/aps/wcg_schedule.h"
#include "tables/links.h"

namespace tekro {

struct TablesData;

// Books each MRP operation's whole work into the block of its begin date
// (its end date with mrp_wcg_workload_use_operation_end_date), whatever the
// block's capacity; an operation past the horizon is not booked.
void mrp_add_res_operations_to_blocks(const TablesData& data, const PlanParams& params,
                                      std::vector<WcgWorkloadSchedule>& schedules);

// Marks every block up to the last one with booked MRP (APS) work.
void expand_used_in_mrp_used_in_aps(WcgWorkloadSchedule& schedule);

// Appends one `wcg_workload` row per block of the group's schedule and
// records their positions in the group's state.
void calculate_wcg_workload_based_on_schedule(TablesData& data, Idx<Wcg> wcg_i, const WcgWorkloadSchedule& schedule);

// The first day of the window that holds `date`, for a window type of
// "day", "week", "month", "quarter" (four months: 1 January, 1 May,
// 1 September) or "year". Any other text stops the run with
// "Unexpected value: {}".
NaiveDateTime window_start_of(std::string_view window_type, NaiveDateTime date);

// The accumulator entry of the window of `date`, created when missing.
// Ordered by window start, so a group's matrix rows come out in date order.
using WindowAccumulator = std::map<NaiveDateTime, WcgScheduleBlock>;
WcgScheduleBlock& insert_block_for_date(const PlanParams& params, NaiveDateTime date, WindowAccumulator& map);

// Appends the group's `wcg_workload_matrix` rows, one per window in date
// order.
void aggregate_wcg_workload_to_wcg_workload_matrix(TablesData& data, const PlanParams& params, Idx<Wcg> wcg_i);

}  // namespace tekro
