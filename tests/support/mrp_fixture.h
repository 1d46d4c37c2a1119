// A PlanFixture ready for whole MRP runs: every current resource type in
// use, the plan beginning 30 days before DAY1, and short texts of the
// result rows for comparing with expected lines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/planning_fixture.h"

namespace tekro::testing {

inline constexpr int64_t UNIT = 1000;  // qty_multiplier of the fixture
inline const NaiveDateTime DAY1 = NaiveDateTime::from_ymd_hms(2025, 3, 10);
// Day n counted from DAY1 (day 1); day 1 - 30 is the plan's begin.
inline NaiveDateTime day(int n) { return DAY1.plus_secs(int64_t(n - 1) * 86400); }

struct MrpRunFixture : PlanFixture {
  MrpRunFixture();

  // A build of `units` of item `item`, due on `due`.
  Build& build(int32_t id, int item, int64_t units, NaiveDateTime due, int dept = 1);
  MrpSchemeRaw& purchase(int n, int item, int dept = 1) { return add_scheme(n, item, dept, 1); }
  // Item `item` made at `dept` from BOM `item` with lines (material, units per unit).
  MrpSchemeRaw& make(int item, std::vector<std::pair<int, int64_t>> lines, int dept = 1);
  Resource& stock(int32_t id, int item, int64_t units, int dept = 1) { return stock_qty(id, item, units * UNIT, dept); }
  // Stock of `qty` in scaled quantities, fractions of a unit included.
  Resource& stock_qty(int32_t id, int item, int64_t qty, int dept = 1);
  // A current manufacturing batch `batch` of `units`.
  Resource& current_batch(int32_t id, int item, int batch, int64_t units, int dept = 1);

  // Post-processes and runs the MRP; returns what both printed.
  std::string run();

  // "item@dept required problem" per requirement, quantities scaled.
  std::vector<std::string> requirements() const;
  // "name before/reserved/after" per resource, quantities scaled.
  std::vector<std::string> resources() const;
  // "requirement resource req_qty/res_qty" per reserve.
  std::vector<std::string> reserves() const;
  // "requirement build ordered/required" per requirement piece.
  std::vector<std::string> requirement_pieces() const;
  // "resource build qty" per resource piece.
  std::vector<std::string> resource_pieces() const;
  // The item numbers of each dependency layer, top layer first.
  std::vector<std::vector<int>> layers() const;
  // "id type name due-day qty" per build of type 5.
  std::vector<std::string> forced_builds() const;
};

// The day number of a date (inverse of day()).
int day_of(NaiveDateTime date);

}  // namespace tekro::testing
