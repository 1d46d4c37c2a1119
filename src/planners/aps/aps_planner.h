// The capacity schedule (APS): the MRP's resources and operations
// rescheduled forward from the plan's begin over the day blocks of the
// work-centre groups.
//
// The run leaves the MRP tables untouched and works on copies
// (resources_aps with resources_aps_state, requirements_aps,
// resource_operations_aps), made once at its start, so an index is valid in
// both versions. Resources are taken earliest begin date first (a max-heap
// on plan_begin_date - begin_date, then the deeper MRP layer, then the
// larger index); each resource's operations are laid end to end; operations
// of critical groups take the free capacity of whole day blocks, the others
// simply their duration; each finished resource pushes the dates of the
// requirements it covers and of the resources that consume them. Then
// non-critical operations are moved right against the operation after them,
// and the workload tables are filled (wcg_workload_tables.h).
//
// The run never fails and raises no user message. Reaching the APS horizon
// is handled where it happens and leaves only the log line
// "Достигнут горизонт APS.". Time never runs backwards: an operation that
// keeps its MRP dates at the horizon does not pull the next one earlier,
// and the right alignment moves the one before it only later.
//
//   if (params.run_aps) run_aps(tables_data, params);  // after the MRP
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "core/date_time.h"
#include "core/index.h"
#include "params/plan_params.h"
#include "planners/aps/wcg_schedule.h"
#include "planning_data/tables_data.h"

namespace tekro {

// The whole run on the plan's tables.
void run_aps(TablesData& data, const PlanParams& params);

// What the forward pass leaves for the right alignment: the begin from
// which each resource's operations were laid.
struct ForwardPassMarks {
  std::vector<NaiveDateTime> scheduled_begin;  // by resource of resources_aps
};

// The order of the resource queue: the greatest key is scheduled first.
// (plan_begin_date - begin_date in nanoseconds, MRP layer, resource index).
using ResHeapKey = std::tuple<__int128, size_t, size_t>;

// The steps of the run, in the order it calls them.
void copy_tables_mrp_to_aps(TablesData& data);
void reset_res_and_req_dates(TablesData& data, const PlanParams& params);
ForwardPassMarks update_res_and_req_dates_in_order(TablesData& data, const PlanParams& params,
                                                   std::vector<WcgWorkloadSchedule>& schedules);
void res_operations_align_right(TablesData& data, const ForwardPassMarks& marks);

// Parts of the forward pass.
ResHeapKey res_i_to_heap_key(const TablesData& data, size_t res_i, const PlanParams& params);
void res_reallocate_operations_and_update_end_date(TablesData& data, size_t res_i,
                                                   std::vector<WcgWorkloadSchedule>& schedules,
                                                   ForwardPassMarks& marks);
// An operation of a critical group whose first block lies beyond the
// horizon keeps its MRP dates.
void reallocate_operation_and_update_dates(TablesData& data, Idx<ResourceOperation> op_i, NaiveDateTime date,
                                           std::vector<WcgWorkloadSchedule>& schedules);
void res_update_parent_req_and_res_dates(TablesData& data, size_t res_i);

// When the resource's begin is absent or earlier than `date`: begin at
// `date`, end after its duration (0 when absent); otherwise no change.
void begin_date_set_max_assert_has_duration(Resource& resource, const ResourceState& state, NaiveDateTime date);

}  // namespace tekro
