// Min/max stock buffers on small plans: what is ordered when the projected
// stock falls below the minimum, how requirements draw from the
// replenishment and grow it, batch-size caps, superseded buffers, the end
// dates of replenishment nobody used, and the missing-scheme message.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/text_log.h"
#include "support/mrp_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using testing::day;
using testing::day_of;
using testing::MrpRunFixture;
using testing::UNIT;

DdmrpStockBuffer& buffer(MrpRunFixture& f, int item, NaiveDateTime begin, int64_t min_units, int64_t max_units) {
  DdmrpStockBuffer& b = f.add_stock_buffer(item, 1, begin);
  b.min_qty = min_units * UNIT;
  b.max_qty = max_units * UNIT;
  return b;
}

// "name before/reserved/after end-day" per resource; "-" for no end date.
std::vector<std::string> resources_with_end(const MrpRunFixture& f) {
  std::vector<std::string> lines = f.resources();
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto& end = f.data.resources_mrp[i].end_date;
    lines[i] += end ? fmt::format(" d{}", day_of(*end)) : " -";
  }
  return lines;
}

struct BufferCase {
  const char* name;
  void (*setup)(MrpRunFixture&);
  std::vector<std::string> resources;  // with end days
  int64_t projected_stock;             // the scheme's free quantity at the end
  friend void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }
};

class StockBufferTest : public ::testing::TestWithParam<BufferCase> {};

TEST_P(StockBufferTest, ReplenishesUpToTheMaximum) {
  const BufferCase& c = GetParam();
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  c.setup(f);
  f.run();
  EXPECT_EQ(resources_with_end(f), c.resources);
  EXPECT_EQ(f.data.mrp_schemes[0].qty_in_stock_for_minimax, c.projected_stock);
  for (const Requirement& r : f.data.requirements_mrp) EXPECT_EQ(r.problem_qty, 0) << r.requirement_id;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StockBufferTest,
    ::testing::Values(
        // 90 ordered at the buffer's begin; the requirement takes the 10 of
        // stock and 20 of the order, which leaves 70 >= 20.
        BufferCase{"StockTenOrdersNinety",
                   [](MrpRunFixture& f) {
                     f.stock(1, 1, 10);
                     buffer(f, 1, day(1), 20, 100);
                     f.build(1, 1, 30, day(5));
                   },
                   {" 10000/10000/0 d5", "нз00000002 90000/20000/70000 d5"},
                   70 * UNIT},
        // 85 leaves 15 < 20: the order was stopped by the requirement dated
        // after its window, so a second order of 85 is made.
        BufferCase{"AfterTheWindowASecondOrder",
                   [](MrpRunFixture& f) {
                     f.stock(1, 1, 10);
                     buffer(f, 1, day(1), 20, 100);
                     f.build(1, 1, 85, day(5));
                   },
                   {" 10000/10000/0 d5", "нз00000002 90000/75000/15000 d5", "нз00000003 85000/0/85000 d5"},
                   100 * UNIT},
        // Inside a 7-day window the buffer's own order grows instead.
        BufferCase{"InsideTheWindowTheOrderGrows",
                   [](MrpRunFixture& f) {
                     f.data.mrp_schemes_raw[0].consolidation_period_secs = 7 * 86400;
                     f.stock(1, 1, 10);
                     buffer(f, 1, day(1), 20, 100);
                     f.build(1, 1, 85, day(5));
                   },
                   {" 10000/10000/0 d1", "нз00000002 175000/75000/100000 d1"},
                   100 * UNIT},
        // A batch maximum of 30: 30, 30, 30 and 10 in seven passes. The
        // requirement uses the last; the three unused are dated at the
        // evaluation that made them.
        BufferCase{"MaximumBatchThirty",
                   [](MrpRunFixture& f) {
                     f.data.mrp_schemes_raw[0].size_constraints.max_qty = 30 * UNIT;
                     buffer(f, 1, day(1), 20, 100);
                     f.build(1, 1, 1, day(5));
                   },
                   {"нз00000001 30000/0/30000 d1", "нз00000002 30000/0/30000 d1", "нз00000003 30000/0/30000 d1",
                    "нз00000004 10000/1000/9000 d5"},
                   99 * UNIT},
        // The March buffer stays active through the April requirement; the
        // June buffer is evaluated at the end of the layer, on its own date.
        BufferCase{"LaterBufferAtTheEndOfTheLayer",
                   [](MrpRunFixture& f) {
                     buffer(f, 1, day(1), 10, 20);
                     buffer(f, 1, day(60), 50, 80);
                     f.build(1, 1, 5, day(30));
                   },
                   {"нз00000001 20000/5000/15000 d30", "нз00000002 65000/0/65000 d60"},
                   80 * UNIT},
        // A requirement with its own split never draws from the buffer's
        // order; its own new resource adds to the projected stock.
        BufferCase{"SplitRequirementKeepsApart",
                   [](MrpRunFixture& f) {
                     f.stock(1, 1, 10);
                     buffer(f, 1, day(1), 20, 100);
                     f.build(1, 1, 30, day(5)).consolidation_split_id = testing::batch_uid(9);
                     f.build(2, 1, 1, day(6));
                   },
                   {" 10000/10000/0 d5", "нз00000002 90000/1000/89000 d6", "нз00000003 20000/20000/0 d5"},
                   89 * UNIT},
        // Above the minimum nothing is ordered.
        BufferCase{"AboveTheMinimumNothing",
                   [](MrpRunFixture& f) {
                     f.stock(1, 1, 25);
                     buffer(f, 1, day(1), 20, 100);
                     f.build(1, 1, 3, day(5));
                   },
                   {" 25000/3000/22000 d5"},
                   22 * UNIT}),
    [](const auto& info) { return std::string(info.param.name); });

// A current resource of 50 whose type the plan switches off takes no part
// in the projected stock: the buffer (min 20, max 60) is filled as if there
// were none. With its type in use, the 50 keep the buffer above its minimum.
struct SwitchedOffStockCase {
  const char* name;
  int32_t resource_type;
  bool in_use;
  std::vector<std::string> resources;  // with end days
  int64_t projected_stock;
  friend void PrintTo(const SwitchedOffStockCase& c, std::ostream* os) { *os << c.name; }
};

// The current resource untouched; 60 ordered at the buffer's begin, of
// which the requirement takes 1.
const std::vector<std::string> SWITCHED_OFF_RESOURCES = {" 50000/0/50000 d1", "нз00000002 60000/1000/59000 d5"};

class SwitchedOffStockTest : public ::testing::TestWithParam<SwitchedOffStockCase> {};

TEST_P(SwitchedOffStockTest, OnlyResourcesOfTypesInUseCountInTheBuffer) {
  const SwitchedOffStockCase& c = GetParam();
  MrpRunFixture f;  // every type in use but the one switched off below
  switch (c.resource_type) {
    case 1: f.params.use_stock = c.in_use; break;
    case 2: f.params.use_current_purchases = c.in_use; break;
    case 3: f.params.use_current_lots = c.in_use; break;
  }
  f.add_item(1);
  f.purchase(1, 1);
  Resource& current = f.add_resource(1, 1, 1, c.resource_type, 1);
  current.before_qty = current.after_qty = 50 * UNIT;
  current.end_date = day(1);
  buffer(f, 1, f.params.plan_begin_date, 20, 60);
  f.build(1, 1, 1, day(5));
  f.run();
  EXPECT_EQ(resources_with_end(f), c.resources);
  EXPECT_EQ(f.data.mrp_schemes[0].qty_in_stock_for_minimax, c.projected_stock);
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 1000 0"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchedOffStockTest,
    ::testing::Values(SwitchedOffStockCase{"StockInUse", 1, true, {" 50000/1000/49000 d1"}, 49 * UNIT},
                      SwitchedOffStockCase{"StockOff", 1, false, SWITCHED_OFF_RESOURCES, 59 * UNIT},
                      SwitchedOffStockCase{"CurrentPurchaseOff", 2, false, SWITCHED_OFF_RESOURCES, 59 * UNIT},
                      SwitchedOffStockCase{"CurrentBatchOff", 3, false, SWITCHED_OFF_RESOURCES, 59 * UNIT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StockBufferTest, UnusedReplenishmentIsDatedAndGetsItsOperations) {
  MrpRunFixture f;
  f.params.use_routes = true;
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.add_route(1);
  f.add_route_op(1, 1, 3600, 1);
  f.make(1, {{2, 1}}).route_id = testing::route_uid(1);
  f.purchase(2, 2);
  buffer(f, 1, day(3), 1, 4);
  f.build(1, 1, 1, day(2));
  f.run();
  // The build's batch stops growing at the buffer's date; the buffer's own
  // batch of 4, which nothing used, ends on that date.
  EXPECT_THAT(f.resources(),
              ElementsAre("нп00000001 1000/1000/0", "нп00000002 4000/0/4000", "нз00000003 1000/1000/0"));
  const Resource& unused = f.data.resources_mrp[1];
  EXPECT_EQ(unused.end_date, day(3));
  EXPECT_EQ(unused.begin_date, day(3).plus_secs(-3 * 4 * 3600));
  std::vector<std::string> ops;
  for (const ResourceOperation& op : f.data.resource_operations_mrp)
    ops.push_back(fmt::format("{} {} {}", op.resource_id, op.plan_worktime_secs, op.end_date));
  EXPECT_THAT(ops, ElementsAre(fmt::format("1 3600 {}", day(2)), fmt::format("2 14400 {}", day(3))));
}

// A scheme whose technical loss takes its whole maximum frees nothing: the
// buffer's evaluation ends as for a scheme that makes no new resources.
TEST(StockBufferTest, UnusableSchemeMakesNoResources) {
  MrpRunFixture f;
  f.add_item(1);
  MrpSchemeRaw& s = f.purchase(1, 1);
  s.size_constraints.max_qty = 5 * UNIT;
  s.size_constraints.tech_loss_qty = 5 * UNIT;
  buffer(f, 1, day(1), 20, 100);
  buffer(f, 1, day(9), 20, 100);
  f.build(1, 1, 2, day(5));
  f.run();
  EXPECT_THAT(f.resources(), ::testing::IsEmpty());
  EXPECT_THAT(f.requirements(), ElementsAre("1@1 2000 2000"));
  // Message 1 comes from the requirement; the buffers add none.
  ASSERT_EQ(f.messages().size(), 1u);
  EXPECT_EQ(f.messages()[0].rfind("1 ", 0), 0u);
}

// Collects the text-log lines of one test.
class LogLines final : public LogSink {
 public:
  LogLines() { install_log_sink(this); }
  ~LogLines() { install_log_sink(nullptr); }
  void log_line(int level, uint64_t, LogTextProducer producer) override {
    lines.push_back(fmt::format("{} {}", level, producer()));
  }
  std::vector<std::string> lines;
};

TEST(StockBufferTest, BufferOutsideEveryLayerIsNamedInTheTextLogOnce) {
  MrpRunFixture f;
  for (int i : {1, 2, 3}) f.add_item(i);
  f.purchase(1, 1);
  f.purchase(2, 2);
  buffer(f, 1, day(1), 1, 2);  // evaluated: build 1 reaches item 1
  buffer(f, 2, day(1), 1, 2);  // item 2 at department 1 is reached by nothing
  f.add_stock_buffer(3, 2, day(4));  // nor is item 3 at department 2
  f.build(1, 1, 1, day(5));
  LogLines log;
  f.run();
  std::vector<std::string> named;
  for (const std::string& line : log.lines)
    if (line.find("Минимакс не рассчитан") != std::string::npos) named.push_back(line);
  const std::string text =
      "2 WARNING: Минимакс не рассчитан: изделие в подразделении не используется ни объектами выпуска, ни "
      "текущими партиями. item_id = {}, characteristic_id = {}, dept_id = {}, begin_date = {}";
  EXPECT_THAT(named, ElementsAre(fmt::format(fmt::runtime(text), testing::item_uid(2), Uid{}, testing::dept_uid(1),
                                             day(1)),
                                 fmt::format(fmt::runtime(text), testing::item_uid(3), Uid{}, testing::dept_uid(2),
                                             day(4))));
  // Neither buffer made anything.
  EXPECT_THAT(f.resources(), ElementsAre("нз00000001 2000/1000/1000"));
}

TEST(StockBufferTest, MissingSchemeIsReportedOncePerItemKeyDepartment) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  buffer(f, 2, day(1), 5, 10);
  buffer(f, 2, day(4), 5, 10);
  f.make(1, {{2, 1}});
  f.build(1, 1, 1, day(5));
  f.build(2, 1, 1, day(8));
  f.run();
  using testing::obj;
  EXPECT_THAT(f.messages(), ElementsAre(fmt::format("10 {} {} {}", obj(2, testing::item_uid(2)), obj(19, Uid{}),
                                                    obj(18, testing::dept_uid(1)))));
}

}  // namespace
}  // namespace tekro
