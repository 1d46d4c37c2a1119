/*
 * Implements MrpRunFixture: helpers that add builds, manufacturing schemes, stock and current
 * batches with quantities scaled by UNIT, a run that post-processes and then plans, and readers
 * that render each MRP result table as short lines. Post-processing must come first in run, since
 * its printed output leads the returned text and the MRP works on the indexed data. The readers
 * turn identifiers back into fixture numbers by searching item_uid and dept_uid, so only items 1
 * to 99 and departments 0 to 9 show their numbers.
 */
#include "support/mrp_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "planners/mrp/mrp_planner.h"

namespace tekro::testing {

namespace {

// The fixture number of an item or department identifier; 0 and -1 for
// one the fixture did not make.
int item_number(const Uid& id) {
  // Linear search over the numbers the fixture is expected to use; an item numbered 100 or more
  // also gives 0.
  for (int k = 1; k <= 99; ++k)
    if (id == item_uid(k)) return k;
  return 0;
}
// Department 0 is a valid fixture number, so not-found is -1 here rather than 0.
int dept_number(const Uid& id) {
  for (int k = 0; k <= 9; ++k)
    if (id == dept_uid(k)) return k;
  return -1;
}

}  // namespace

MrpRunFixture::MrpRunFixture() {
  params.use_stock = true;
  params.use_current_purchases = true;
  params.use_current_lots = true;
  // One day before day(-29): day(-29) is DAY1 minus 30 days.
  params.plan_begin_date = DAY1.plus_secs(-30 * 86400);
}

Build& MrpRunFixture::build(int32_t id, int item, int64_t units, NaiveDateTime due, int dept) {
  // Units are scaled by UNIT, so 5 units give required_qty 5000.
  Build& b = add_build(id, item, dept, units * UNIT);
  b.due_date = due;
  return b;
}

MrpSchemeRaw& MrpRunFixture::make(int item, std::vector<std::pair<int, int64_t>> lines, int dept) {
  add_bom(item);
  int line_number = 1;
  // Lines are numbered from 1 in the given order and norms scaled by 1000, so (7, 2) becomes
  // material 7 with norm 2000.
  for (auto [material, norm] : lines) add_bom_line(item, line_number++, material, norm * 1000);
  // Scheme number and BOM number are both the item number.
  return add_manufacturing(item, item, dept, item);
}

Resource& MrpRunFixture::stock_qty(int32_t id, int item, int64_t qty, int dept) {
  Resource& r = add_resource(id, item, dept, 1);
  // Before and after quantities are equal, so the resource starts with nothing reserved.
  r.before_qty = r.after_qty = qty;
  return r;
}

Resource& MrpRunFixture::current_batch(int32_t id, int item, int batch, int64_t units, int dept) {
  Resource& r = add_resource(id, item, dept, 3, batch);
  // The name text lives in the resource table's text store, so it stays valid as long as data
  // does.
  r.resource_name = data.resources_mrp.add_text(fmt::format("Заказ {}", id));
  r.before_qty = r.after_qty = units * UNIT;
  return r;
}

std::string MrpRunFixture::run() {
  std::string out = postprocess();
  ::testing::internal::CaptureStdout();
  // Stdout is captured separately for each step, and the post-processing output comes first in the
  // result.
  run_mrp(data, params);
  return out + ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> MrpRunFixture::requirements() const {
  std::vector<std::string> lines;
  for (const Requirement& r : data.requirements_mrp)
    lines.push_back(
        fmt::format("{}@{} {} {}", item_number(r.item_id), dept_number(r.dept_id), r.required_qty, r.problem_qty));
  return lines;
}

std::vector<std::string> MrpRunFixture::resources() const {
  std::vector<std::string> lines;
  for (const Resource& r : data.resources_mrp)
    lines.push_back(fmt::format("{} {}/{}/{}", r.resource_name.view(), r.before_qty, r.reserved_qty, r.after_qty));
  return lines;
}

std::vector<std::string> MrpRunFixture::reserves() const {
  std::vector<std::string> lines;
  for (const Reserve& r : data.reserves_mrp)
    lines.push_back(fmt::format("{} {} {}/{}", r.requirement_id, r.resource_id, r.requirement_qty, r.resource_qty));
  return lines;
}

std::vector<std::string> MrpRunFixture::requirement_pieces() const {
  std::vector<std::string> lines;
  for (const RequirementPiece& p : data.requirement_pieces)
    lines.push_back(fmt::format("{} {} {}/{}", p.requirement_id, p.build_id, p.ordered_qty, p.required_qty));
  return lines;
}

std::vector<std::string> MrpRunFixture::resource_pieces() const {
  std::vector<std::string> lines;
  for (const ResourcePiece& p : data.resource_pieces)
    lines.push_back(fmt::format("{} {} {}", p.resource_id, p.build_id, p.qty));
  return lines;
}

std::vector<std::vector<int>> MrpRunFixture::layers() const {
  std::vector<std::vector<int>> out;
  for (const auto& layer : data.item_key_dept_layers) {
    std::vector<int> items;
    // Each layer holds item-key-dept indices; an item the fixture did not make shows as 0.
    for (auto ikd : layer) items.push_back(item_number(data.item_key_depts[ikd].item_id));
    out.push_back(items);
  }
  return out;
}

std::vector<std::string> MrpRunFixture::forced_builds() const {
  std::vector<std::string> lines;
  for (const Build& b : data.builds)
    if (b.build_type == 5)
      lines.push_back(fmt::format("{} {} {} {} {}", b.build_id, b.build_type, b.build_name.view(), day_of(b.due_date),
                                  b.required_qty));
  return lines;
}

// Integer division truncates toward zero: day(-29) gives -30 * 86400 / 86400 + 1 = -29, while DAY1
// minus one second still gives day 1.
int day_of(NaiveDateTime date) { return int((date.secs - DAY1.secs) / 86400) + 1; }

}  // namespace tekro::testing
