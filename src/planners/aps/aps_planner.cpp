#include "planners/aps/aps_planner.h"

#include <algorithm>
#include <limits>
#include <queue>

#include "core/fatal.h"
#include "planners/aps/wcg_workload_tables.h"

namespace tekro {

namespace {

// Whole seconds from `from` to `to`, truncated toward zero, kept within
// 32 bits.
int32_t secs_between(NaiveDateTime from, NaiveDateTime to) {
  __int128 nanos = (__int128(to.secs) - from.secs) * 1'000'000'000 + (int64_t(to.nanos) - int64_t(from.nanos));
  __int128 secs = nanos / 1'000'000'000;
  secs = std::clamp<__int128>(secs, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(secs);
}

}  // namespace

void run_aps(TablesData& data, const PlanParams& params) {
  copy_tables_mrp_to_aps(data);
  reset_res_and_req_dates(data, params);
  std::vector<WcgWorkloadSchedule> schedules = create_wcg_workload_schedules(data, params);
  const ForwardPassMarks marks = update_res_and_req_dates_in_order(data, params, schedules);
  res_operations_align_right(data, marks);
  mrp_add_res_operations_to_blocks(data, params, schedules);
  for (WcgWorkloadSchedule& schedule : schedules) expand_used_in_mrp_used_in_aps(schedule);
  extend_all_schedules_to_equal_length(schedules);
  data.wcgs_state.assign(data.wcgs.size(), WcgState{});
  for (size_t wcg_i = 0; wcg_i < schedules.size(); ++wcg_i)
    calculate_wcg_workload_based_on_schedule(data, Idx<Wcg>(wcg_i), schedules[wcg_i]);
  for (size_t wcg_i = 0; wcg_i < data.wcgs.size(); ++wcg_i)
    aggregate_wcg_workload_to_wcg_workload_matrix(data, params, Idx<Wcg>(wcg_i));
}

void copy_tables_mrp_to_aps(TablesData& data) {
  data.resources_aps = data.resources_mrp;
  // Without a planning state from the MRP (resources read but never
  // planned), each resource starts from the state of a read resource.
  data.resources_aps_state = data.resources_mrp_state;
  for (size_t i = data.resources_aps_state.size(); i < data.resources_aps.size(); ++i)
    data.resources_aps_state.push_back(ResourceState::of_read_resource(data.resources_aps[i]));
  data.requirements_aps = data.requirements_mrp;
  data.resource_operations_aps = data.resource_operations_mrp;
  data.wcg_operation_workload.clear();
  data.wcg_workload.clear();
  data.wcg_workload_matrix.clear();
}

void reset_res_and_req_dates(TablesData& data, const PlanParams& params) {
  for (size_t i = 0; i < data.resources_aps.size(); ++i) {
    Resource& res = data.resources_aps[i];
    NaiveDateTime begin = params.plan_begin_date;
    if (res.delivery_date && begin < *res.delivery_date) begin = *res.delivery_date;
    res.begin_date = begin;
    res.end_date = begin.plus_secs(data.resources_aps_state[i].duration_secs.value_or(0));
  }
  for (Requirement& req : data.requirements_aps) req.required_date = params.plan_begin_date;
}

ResHeapKey res_i_to_heap_key(const TablesData& data, size_t res_i, const PlanParams& params) {
  const Resource& res = data.resources_aps[res_i];
  if (!res.begin_date) [[unlikely]]
    fatal("assertion failed: res.begin_date.is_some()");
  const NaiveDateTime begin = *res.begin_date;
  const NaiveDateTime plan_begin = params.plan_begin_date;
  const __int128 before_plan_begin =
      (__int128(plan_begin.secs) - begin.secs) * 1'000'000'000 + (int64_t(plan_begin.nanos) - int64_t(begin.nanos));
  // A resource whose vertex has no MRP layer (bad data) ranks as layer 0.
  size_t layer = 0;
  if (res.item_key_dept_i.is_set()) layer = data.item_key_depts[res.item_key_dept_i].mrp_layer_i.value_or(0);
  return {before_plan_begin, layer, res_i};
}

ForwardPassMarks update_res_and_req_dates_in_order(TablesData& data, const PlanParams& params,
                                                   std::vector<WcgWorkloadSchedule>& schedules) {
  ForwardPassMarks marks;
  marks.scheduled_begin.assign(data.resources_aps.size(), NaiveDateTime{});
  std::vector<ResHeapKey> keys;
  keys.reserve(data.resources_aps.size());
  for (size_t i = 0; i < data.resources_aps.size(); ++i) keys.push_back(res_i_to_heap_key(data, i, params));
  std::priority_queue<ResHeapKey> heap(std::less<ResHeapKey>{}, std::move(keys));
  while (!heap.empty()) {
    const ResHeapKey heap_key = heap.top();
    heap.pop();
    const size_t res_i = std::get<2>(heap_key);
    const ResHeapKey new_heap_key = res_i_to_heap_key(data, res_i, params);
    if (new_heap_key > heap_key) [[unlikely]]
      fatal("assertion failed: new_heap_key <= heap_key");
    if (new_heap_key < heap_key) {
      // The resource was pushed later while it waited: its old key is stale.
      heap.push(new_heap_key);
      continue;
    }
    res_reallocate_operations_and_update_end_date(data, res_i, schedules, marks);
    res_update_parent_req_and_res_dates(data, res_i);
  }
  return marks;
}

void res_reallocate_operations_and_update_end_date(TablesData& data, size_t res_i,
                                                   std::vector<WcgWorkloadSchedule>& schedules,
                                                   ForwardPassMarks& marks) {
  Resource& res = data.resources_aps[res_i];
  ResourceState& state = data.resources_aps_state[res_i];
  NaiveDateTime date = *res.begin_date;
  marks.scheduled_begin[res_i] = date;
  // Placing an operation only appends workload rows, so the resource, its
  // state and its list of operations stay where they are.
  for (Idx<ResourceOperation> op_i : state.resource_operation_indices) {
    reallocate_operation_and_update_dates(data, op_i, date, schedules);
    // An operation that kept its MRP dates at the horizon may end before
    // `date`; the next one never starts earlier than this one's start.
    date = std::max(date, data.resource_operations_aps[op_i].end_date);
  }
  res.end_date = date;
  state.duration_secs = secs_between(*res.begin_date, date);
}

void reallocate_operation_and_update_dates(TablesData& data, Idx<ResourceOperation> op_i, NaiveDateTime date,
                                           std::vector<WcgWorkloadSchedule>& schedules) {
  ResourceOperation& op = data.resource_operations_aps[op_i];
  const Wcg& wcg = data.wcgs[op.wcg_i];
  if (!wcg.is_critical) {
    op.set_begin_date(date);
    return;
  }
  WcgWorkloadSchedule& schedule = schedules[TEKRO_INDEX(op.wcg_i)];
  std::optional<size_t> first_block_i = schedule.find_block_i_fully_after_date(date);
  if (!first_block_i) return;  // beyond the horizon: the MRP dates stay
  int64_t remaining = op.plan_worktime_secs;
  std::optional<NaiveDateTime> first_begin, last_end;
  size_t block_i = *first_block_i;
  Text operation_number;
  if (remaining > 0) operation_number = data.wcg_operation_workload.add_text(op.operation_number);
  while (remaining > 0) {
    // Full and zero-capacity blocks book nothing: skip them at once.
    block_i = schedule.next_block_i_with_free_capacity(block_i);
    if (block_i >= schedule.blocks.size()) {
      if (!schedule.create_block()) {
        if (!first_begin) first_begin = schedule.aps_end_date;
        last_end = schedule.aps_end_date;
        break;
      }
      continue;  // the new block may itself be full
    }
    WcgScheduleBlock& block = schedule.blocks[block_i];
    const int64_t used = std::min(block.free_capacity_secs(), remaining);
    block.aps_workload_secs += used;
    block.used_in_aps = true;
    if (!first_begin) first_begin = block.begin_date;
    last_end = block.end_date;
    WcgOperationWorkload row;
    row.line_number = static_cast<int32_t>(data.wcg_operation_workload.size() + 1);
    row.resource_id = op.resource_id;
    row.resource_operation_id = op.resource_operation_id;
    row.operation_number = operation_number;
    row.date = block.begin_date;
    row.workload = used;
    row.block_capacity_secs = block.capacity_secs;
    row.resource_operation_i = op_i;
    data.wcg_operation_workload.push_back(row);
    remaining -= used;
    ++block_i;
  }
  op.begin_date = first_begin.value_or(date);
  op.end_date = last_end.value_or(date);
}

void begin_date_set_max_assert_has_duration(Resource& resource, const ResourceState& state, NaiveDateTime date) {
  if (resource.begin_date && !(*resource.begin_date < date)) return;
  resource.begin_date = date;
  resource.end_date = date.plus_secs(state.duration_secs.value_or(0));
}

void res_update_parent_req_and_res_dates(TablesData& data, size_t res_i) {
  const NaiveDateTime end = *data.resources_aps[res_i].end_date;
  // Every update takes a maximum, so neither the order of the list nor a
  // repeat in it matters.
  for (Idx<Requirement> req_i : data.resources_aps_state[res_i].parent_requirement_indices) {
    Requirement& req = data.requirements_aps[req_i];
    if (req.required_date < end) req.required_date = end;
    if (req.parent_resource_i_optional) {
      size_t parent_i = TEKRO_INDEX(req.parent_resource_i_optional.value());
      begin_date_set_max_assert_has_duration(data.resources_aps[parent_i], data.resources_aps_state[parent_i], end);
    }
  }
}

void res_operations_align_right(TablesData& data, const ForwardPassMarks& marks) {
  for (size_t res_i = 0; res_i < data.resources_aps.size(); ++res_i) {
    const std::vector<Idx<ResourceOperation>>& ops = data.resources_aps_state[res_i].resource_operation_indices;
    if (ops.empty()) continue;
    const NaiveDateTime scheduled_begin = marks.scheduled_begin[res_i];
    NaiveDateTime next_begin = data.resource_operations_aps[ops.back()].begin_date;
    for (size_t k = ops.size() - 1; k-- > 0;) {
      ResourceOperation& op = data.resource_operations_aps[ops[k]];
      // The next operation may keep MRP dates at the horizon that lie weeks
      // earlier than this one: an operation is only ever moved later, and
      // never to begin before its resource's begin.
      const NaiveDateTime aligned_begin = next_begin.plus_secs(-int64_t{op.duration_secs});
      if (!data.wcgs[op.wcg_i].is_critical && aligned_begin >= op.begin_date && aligned_begin >= scheduled_begin)
        op.set_end_date(next_begin);
      next_begin = op.begin_date;
    }
  }
}

}  // namespace tekro
