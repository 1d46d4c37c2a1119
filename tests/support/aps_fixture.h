// Small plans for the capacity-schedule tests: the MRP's results
// (resources with their state, operations, requirements, layers) built by
// hand, work-centre groups and capacity rows, and the plan's dates.
//
//   ApsFixture f;                                  // plan begins Mon 2024-03-04 00:00
//   Idx<Wcg> press = f.add_wcg(1, true, 28800);    // critical, 8 h a day
//   size_t res = f.add_resource(/*layer=*/0);
//   f.add_operation(res, press, 36000);
//   f.run();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/index.h"
#include "params/plan_params.h"
#include "planning_data/tables_data.h"

namespace tekro::testing {

// "2024-03-04 00:00:00" and the like.
NaiveDateTime at(std::string_view text);

struct ApsFixture {
  TablesData data;
  PlanParams params;

  ApsFixture();

  Idx<Wcg> add_wcg(int n, bool is_critical, int64_t capacity_secs, bool is_five_days = false);
  void add_capacity(Idx<Wcg> wcg_i, std::string_view date, int64_t capacity_secs);
  // A resource of a vertex at `layer` (absent: a vertex without a layer),
  // with its MRP state; its MRP dates are left unset.
  size_t add_resource(std::optional<size_t> layer = 0, std::optional<NaiveDateTime> delivery_date = std::nullopt,
                      std::optional<int32_t> duration_secs = std::nullopt);
  // An operation appended to the resource's list, with MRP dates from
  // `mrp_begin` (default: the plan begin) lasting `duration_secs`.
  Idx<ResourceOperation> add_operation(size_t res_i, Idx<Wcg> wcg_i, int64_t plan_worktime_secs,
                                       int32_t duration_secs = 0, std::optional<NaiveDateTime> mrp_begin = std::nullopt);
  // A requirement covered by `supplier` and made for a component of
  // `consumer` (absent: a build's requirement).
  size_t add_requirement(std::optional<size_t> supplier, std::optional<size_t> consumer);

  void run();

  const Resource& res(size_t i) const { return data.resources_aps[i]; }
  const ResourceOperation& op(Idx<ResourceOperation> i) const { return data.resource_operations_aps[i]; }
};

// The COPY text the external database would get for the three workload
// tables, for comparing two runs byte for byte.
std::string workload_tables_text(const TablesData& data, const PlanParams& params);

}  // namespace tekro::testing
