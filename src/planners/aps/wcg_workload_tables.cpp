/*
 * Books MRP work into each group's blocks, spreads the used flags backwards, writes one
 * wcg_workload row per block, and sums a group's rows into one wcg_workload_matrix row per window.
 * The order matters: blocks must carry their MRP and APS loads before
 * calculate_wcg_workload_based_on_schedule copies them.
 * aggregate_wcg_workload_to_wcg_workload_matrix reads only the rows whose indices that call
 * recorded in the group's wcgs_state entry. Windows are kept in a map keyed by their first day, so
 * a group's matrix rows come out in date order.
 */
#include "planners/aps/wcg_workload_tables.h"

#include <algorithm>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "planning_data/tables_data.h"

namespace tekro {

void mrp_add_res_operations_to_blocks(const TablesData& data, const PlanParams& params,
                                      std::vector<WcgWorkloadSchedule>& schedules) {
  for (const ResourceOperation& op : data.resource_operations_mrp) {
    const NaiveDateTime date = params.mrp_wcg_workload_use_operation_end_date ? op.end_date : op.begin_date;
    WcgWorkloadSchedule& schedule = schedules[TEKRO_INDEX(op.wcg_i)];
    // The search also creates blocks up to the operation's date, so MRP work may lengthen a
    // schedule as far as the horizon.
    if (std::optional<size_t> block_i = schedule.find_block_i_with_date_inside(date)) {
      WcgScheduleBlock& block = schedule.blocks[*block_i];
      // The sum saturates at its limit instead of overflowing.
      assign_add_qty_saturated(block.mrp_workload_secs, op.plan_worktime_secs);
      block.used_in_mrp = true;
    }
  }
}

void expand_used_in_mrp_used_in_aps(WcgWorkloadSchedule& schedule) {
  bool mrp = false, aps = false;
  // Scanning from the last block, a flag stays set once it is seen. With MRP work only in block 4
  // of blocks 0 to 6, blocks 0 to 4 end up flagged and blocks 5 and 6 do not.
  for (auto block = schedule.blocks.rbegin(); block != schedule.blocks.rend(); ++block) {
    mrp = mrp || block->used_in_mrp;
    aps = aps || block->used_in_aps;
    block->used_in_mrp = mrp;
    block->used_in_aps = aps;
  }
}

void calculate_wcg_workload_based_on_schedule(TablesData& data, Idx<Wcg> wcg_i, const WcgWorkloadSchedule& schedule) {
  const Wcg& wcg = data.wcgs[wcg_i];
  // The group's texts enter the workload table's arena once per group.
  const Text code = data.wcg_workload.add_text(wcg.wcg_code);
  const Text name = data.wcg_workload.add_text(wcg.wcg_name);
  WcgState& state = data.wcgs_state[TEKRO_INDEX(wcg_i)];
  state.wcg_workload_indices.reserve(state.wcg_workload_indices.size() + schedule.blocks.size());
  for (const WcgScheduleBlock& block : schedule.blocks) {
    WcgWorkload row;
    // Line numbers start at 1 and run over the whole table, so the numbering continues across
    // groups.
    row.line_number = static_cast<int32_t>(data.wcg_workload.size() + 1);
    row.wcg_id = wcg.wcg_id;
    row.wcg_code = code;
    row.wcg_name = name;
    row.date = block.begin_date;
    row.mrp_workload_secs = block.mrp_workload_secs;
    row.aps_workload_secs = block.aps_workload_secs;
    row.capacity_secs = block.capacity_secs;
    row.used_in_mrp = block.used_in_mrp;
    row.used_in_aps = block.used_in_aps;
    row.wcg_i = wcg_i;
    // append returns the row's index; aggregation later uses these indices to find this group's
    // rows.
    state.wcg_workload_indices.push_back(data.wcg_workload.append(row));
  }
}

NaiveDateTime window_start_of(std::string_view window_type, NaiveDateTime date) {
  const NaiveDateTime day = date.date_at_midnight();
  if (window_type == "day") return day;
  // Steps back by the weekday number, so a day numbered 3 moves back three days to the Monday of
  // its week.
  if (window_type == "week") return day.plus_secs(-int64_t{day.weekday_from_monday()} * SECS_PER_DAY);
  if (window_type == "month") return NaiveDateTime::first_day_of(day.year(), day.month());
  // Four-month windows, not three: January-April, May-August,
  // September-December. Taken from the first of the month, so no date
  // such as 31 September is ever formed.
  if (window_type == "quarter") return NaiveDateTime::first_day_of(day.year(), (day.month() - 1) / 4 * 4 + 1);
  if (window_type == "year") return NaiveDateTime::first_day_of(day.year(), 1);
  // The reading of the plan parameters refuses any other value (check_usable).
  fatal_fmt("Unexpected value: {}", window_type);
}

WcgScheduleBlock& insert_block_for_date(const PlanParams& params, NaiveDateTime date, WindowAccumulator& map) {
  const NaiveDateTime start = window_start_of(params.wcg_matrix_aggregation_window_type, date);
  auto [it, inserted] = map.try_emplace(start);
  // A new window starts from a default block: zero loads and capacity, both flags false. Both of
  // its dates are the window's first day.
  if (inserted) {
    it->second.begin_date = start;
    it->second.end_date = start;
  }
  return it->second;
}

void aggregate_wcg_workload_to_wcg_workload_matrix(TablesData& data, const PlanParams& params, Idx<Wcg> wcg_i) {
  const Wcg& wcg = data.wcgs[wcg_i];
  WindowAccumulator windows;
  // Capacity of the window's blocks counting negative capacities as 0: the
  // APS books nothing into such blocks, so the check below holds for them.
  std::map<NaiveDateTime, int64_t> bookable_capacity;
  // Takes only this group's rows, through the indices recorded when they were appended.
  for (Idx<WcgWorkload> row_i : data.wcgs_state[TEKRO_INDEX(wcg_i)].wcg_workload_indices) {
    const WcgWorkload& row = data.wcg_workload[row_i];
    WcgScheduleBlock& window = insert_block_for_date(params, row.date, windows);
    // Capacities and work times as read may pass the supported range.
    assign_add_qty_saturated(window.mrp_workload_secs, row.mrp_workload_secs);
    assign_add_qty_saturated(window.aps_workload_secs, row.aps_workload_secs);
    assign_add_qty_saturated(window.capacity_secs, row.capacity_secs);
    window.used_in_mrp = window.used_in_mrp || row.used_in_mrp;
    window.used_in_aps = window.used_in_aps || row.used_in_aps;
    // Example: rows with 8 hours and -2 hours of capacity give the window a capacity_secs of 6
    // hours but a bookable capacity of 8 hours, so 7 hours of APS work passes the check.
    assign_add_qty_saturated(bookable_capacity[window.begin_date], std::max<int64_t>(row.capacity_secs, 0));
  }
  // A group without rows adds neither rows nor texts to the matrix table.
  if (windows.empty()) return;
  const Text code = data.wcg_workload_matrix.add_text(wcg.wcg_code);
  const Text name = data.wcg_workload_matrix.add_text(wcg.wcg_name);
  for (const auto& [start, window] : windows) {
    const int64_t capacity = bookable_capacity[start];
    // Stops the run when the APS booked more than the window's bookable capacity.
    if (window.aps_workload_secs > capacity) [[unlikely]]
      fatal_fmt("{} <= {}", window.aps_workload_secs, capacity);
    WcgWorkloadMatrixRow row;
    // Numbered like the day table: starting at 1 and running over all groups' rows.
    row.line_number = static_cast<int32_t>(data.wcg_workload_matrix.size() + 1);
    row.wcg_id = wcg.wcg_id;
    row.wcg_code = code;
    row.wcg_name = name;
    row.date = start;
    row.capacity_secs = window.capacity_secs;
    row.mrp_workload_secs = window.mrp_workload_secs;
    row.aps_workload_secs = window.aps_workload_secs;
    row.used_in_mrp = window.used_in_mrp;
    row.used_in_aps = window.used_in_aps;
    row.wcg_i = wcg_i;
    data.wcg_workload_matrix.push_back(row);
  }
}

}  // namespace tekro
