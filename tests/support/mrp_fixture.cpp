#include "support/mrp_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "planners/mrp/mrp_planner.h"

namespace tekro::testing {

MrpRunFixture::MrpRunFixture() {
  params.use_stock = true;
  params.use_current_purchases = true;
  params.use_current_lots = true;
  params.plan_begin_date = DAY1.plus_secs(-30 * 86400);
}

Build& MrpRunFixture::build(int32_t id, int item, int64_t units, NaiveDateTime due, int dept) {
  Build& b = add_build(id, item, dept, units * UNIT);
  b.due_date = due;
  return b;
}

MrpSchemeRaw& MrpRunFixture::make(int item, std::vector<std::pair<int, int64_t>> lines, int dept) {
  add_bom(item);
  int line_number = 1;
  for (auto [material, norm] : lines) add_bom_line(item, line_number++, material, norm * 1000);
  return add_manufacturing(item, item, dept, item);
}

Resource& MrpRunFixture::stock(int32_t id, int item, int64_t units, int dept) {
  Resource& r = add_resource(id, item, dept, 1);
  r.before_qty = r.after_qty = units * UNIT;
  return r;
}

Resource& MrpRunFixture::current_batch(int32_t id, int item, int batch, int64_t units, int dept) {
  Resource& r = add_resource(id, item, dept, 3, batch);
  r.resource_name = data.resources_mrp.add_text(fmt::format("Заказ {}", id));
  r.before_qty = r.after_qty = units * UNIT;
  return r;
}

std::string MrpRunFixture::run() {
  std::string out = postprocess();
  ::testing::internal::CaptureStdout();
  run_mrp(data, params);
  return out + ::testing::internal::GetCapturedStdout();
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

std::vector<std::string> MrpRunFixture::forced_builds() const {
  std::vector<std::string> lines;
  for (const Build& b : data.builds)
    if (b.build_type == 5)
      lines.push_back(fmt::format("{} {} {} {} {}", b.build_id, b.build_type, b.build_name.view(), day_of(b.due_date),
                                  b.required_qty));
  return lines;
}

int day_of(NaiveDateTime date) { return int((date.secs - DAY1.secs) / 86400) + 1; }

}  // namespace tekro::testing
