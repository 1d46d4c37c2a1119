// The capacity schedule on the two shapes that cost most: a saturated
// critical group (every operation finds the days before it full) and a
// critical group without capacity that has work (every operation runs to
// the horizon). Both also carry twenty other groups and one far-dated
// capacity row, which stretches every group's day rows to that date.
//
// The floor each run is compared with is copying the MRP tables into their
// APS versions, the least any run does; the benchmark prints the ratio.
// Without the skip over full blocks both shapes grow with operations x days.
//
//   build/bench/aps_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "planners/aps/aps_planner.h"

namespace {

using namespace tekro;

NaiveDateTime day(int n) { return NaiveDateTime::from_ymd_hms(2024, 3, 4).plus_secs(int64_t{n} * SECS_PER_DAY); }

// `ops` resources with one critical operation of `worktime` seconds each,
// all ready at the plan begin, on a group of `capacity` seconds a day.
TablesData make_plan(PlanParams& params, int ops, int64_t capacity, int64_t worktime, int horizon_days) {
  params.plan_begin_date = day(0);
  params.aps_end_date = day(horizon_days);
  params.wcg_matrix_aggregation_window_type = "month";
  TablesData data;
  Wcg critical;
  critical.is_critical = true;
  critical.capacity_secs = capacity;
  data.wcgs.push_back(critical);
  for (int k = 0; k < 20; ++k) {
    Wcg other;
    other.capacity_secs = 28800;
    data.wcgs.push_back(other);
  }
  WcgCapacity far;
  far.date = day(horizon_days - 1);
  far.capacity_secs = 28800;
  far.wcg_i = Idx<Wcg>(1);
  data.wcg_capacities.push_back(far);
  ItemKeyDept vertex;
  vertex.mrp_layer_i = 0;
  data.item_key_depts.push_back(vertex);
  for (int k = 0; k < ops; ++k) {
    Resource res;
    res.resource_id = k + 1;
    res.item_key_dept_i = Idx<ItemKeyDept>(0);
    data.resources_mrp.push_back(res);
    ResourceState state = ResourceState::of_read_resource(res);
    ResourceOperation op;
    op.resource_operation_id = k + 1;
    op.resource_id = k + 1;
    op.plan_worktime_secs = worktime;
    op.wcg_i = Idx<Wcg>(0);
    op.begin_date = op.end_date = day(0);
    op.resource_i = Idx<Resource>(size_t(k));
    state.resource_operation_indices.push_back(data.resource_operations_mrp.append(op));
    data.resources_mrp_state.push_back(std::move(state));
  }
  return data;
}

void run_case(benchmark::State& state, int64_t capacity, int horizon_days) {
  const int ops = int(state.range(0));
  PlanParams params;
  double floor_secs = 0, run_secs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TablesData data = make_plan(params, ops, capacity, 28800, horizon_days);
    TablesData copy_only = make_plan(params, ops, capacity, 28800, horizon_days);
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    run_aps(data, params);
    auto t1 = std::chrono::steady_clock::now();
    copy_tables_mrp_to_aps(copy_only);
    auto t2 = std::chrono::steady_clock::now();
    run_secs += std::chrono::duration<double>(t1 - t0).count();
    floor_secs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(data.wcg_workload.size());
    state.counters["workload_rows"] = double(data.wcg_workload.size());
  }
  state.counters["x_copy_floor"] = floor_secs > 0 ? run_secs / floor_secs : 0;
  state.counters["ns_per_op"] = run_secs * 1e9 / double(ops) / double(state.iterations());
}

// 8 hours of work a day on a group of 8 hours: operation k books day k.
void BM_SaturatedCriticalGroup(benchmark::State& state) { run_case(state, 28800, int(state.range(0)) + 30); }
// No capacity at all: every operation walks to the horizon (ten years).
void BM_ZeroCapacityCriticalGroup(benchmark::State& state) { run_case(state, 0, 3650); }

BENCHMARK(BM_SaturatedCriticalGroup)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZeroCapacityCriticalGroup)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
