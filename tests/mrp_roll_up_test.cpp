// The roll-up after the MRP: work-time shares of resource pieces, done
// work handed out in piece order, stock and in-work quantities of
// requirements, early starts and time buffers through the layers, the
// proximity indicators, and the cases that must not stop the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "support/mrp_fixture.h"

namespace tekro {
namespace {

using testing::day;
using testing::MrpRunFixture;
using testing::UNIT;

// Seconds in a day, for lead times and the green limit given in days; 28 days is 2419200 seconds.
constexpr int32_t DAY_SECS = 86400;

// ---- work-time shares of one current batch ---------------------------------

struct ShareCase {
  const char* name;
  // Units given to the current batch; when the builds take fewer, as 4 against one build of 1, a
  // surplus piece follows the build pieces.
  int64_t before_units;
  std::vector<int64_t> piece_units;  // one build each, in date order
  int64_t plan;                      // work time of the batch's operations
  // Done work time, which may exceed plan; the resource state keeps at most the planned value.
  int64_t fact;
  std::vector<int64_t> plans;  // per resource piece (the surplus last)
  std::vector<int64_t> facts;
  friend void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }
};

class WorktimeShareTest : public ::testing::TestWithParam<ShareCase> {};

// One made item with one current batch and operation, one build per piece due on days 1, 2, 3 and
// so on; the pieces must split the batch's times and each requirement must carry its piece's
// share.
TEST_P(WorktimeShareTest, PiecesAddUpToTheBatch) {
  const ShareCase& c = GetParam();
  MrpRunFixture f;
  f.add_item(1);
  f.add_wcg(1);
  f.make(1, {});
  f.current_batch(1, 1, 1, c.before_units);
  BatchOperation& op = f.add_batch_operation(1, 1);
  op.plan_worktime_secs = c.plan;
  op.fact_worktime_secs = c.fact;
  for (size_t k = 0; k < c.piece_units.size(); ++k)
    f.build(int32_t(k + 1), 1, c.piece_units[k], day(int(k) + 1));
  f.run();

  std::vector<int64_t> plans, facts;
  for (const ResourcePiece& p : f.data.resource_pieces) {
    plans.push_back(p.current_plan_worktime);
    facts.push_back(p.current_fact_worktime);
  }
  EXPECT_EQ(plans, c.plans);
  EXPECT_EQ(facts, c.facts);
  const ResourceState& state = f.data.resources_mrp_state[0];
  EXPECT_EQ(state.current_plan_worktime, c.plan);
  // Done time is capped: 15 done against 10 planned leaves 10 on the state.
  EXPECT_EQ(state.current_fact_worktime, std::min(c.fact, c.plan));
  // Each requirement takes the share of its piece, as an ordinary build.
  for (size_t k = 0; k < c.piece_units.size(); ++k) {
    const Requirement& req = f.data.requirements_mrp[k];
    EXPECT_EQ(req.current_plan_worktime, c.plans[k]) << k;
    EXPECT_EQ(req.accum_plan_worktime, c.plans[k]) << k;
    EXPECT_EQ(req.accum_fact_order_worktime, c.facts[k]) << k;
    EXPECT_EQ(f.data.requirement_pieces[k].accum_plan_worktime, c.plans[k]) << k;
  }
}

// Remainder: 100 over three equal pieces rounds to 33 each, and the 1 left goes to the first,
// giving 34. Overshoot: 200 over three rounds to 67 each, 201 in all, so 1 comes off the first,
// giving 66. Greedy: 7 done fills the first piece's 4, then 3 go to the second. Capped: 15 done
// becomes 10, split 5 and 5. Surplus: a batch of 4 serving one unit splits 100 as 25 and 75, and
// 40 done fills 25 then 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorktimeShareTest,
    ::testing::Values(ShareCase{"RemainderOnTheFirstPiece", 3, {1, 1, 1}, 100, 0, {34, 33, 33}, {0, 0, 0}},
                      ShareCase{"DoneGreedilyInPieceOrder", 10, {4, 6}, 10, 7, {4, 6}, {4, 3}},
                      ShareCase{"OvershootTakenFromTheFirst", 3, {1, 1, 1}, 200, 0, {66, 67, 67}, {0, 0, 0}},
                      ShareCase{"DoneAbovePlannedIsCapped", 2, {1, 1}, 10, 15, {5, 5}, {5, 5}},
                      ShareCase{"SurplusTakesItsShare", 4, {1}, 100, 40, {25, 75}, {25, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- quantities on stock and in work ----------------------------------------

struct CoverCase {
  const char* name;
  // Runs after the item and its purchase exist and before the build of 6 units, to add what covers
  // the requirement.
  void (*setup)(MrpRunFixture&);
  int64_t stock;
  int64_t in_work;
  friend void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }
};

class CoverTest : public ::testing::TestWithParam<CoverCase> {};

TEST_P(CoverTest, RequirementCountsStockAndWorkInProgress) {
  const CoverCase& c = GetParam();
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  c.setup(f);
  f.build(1, 1, 6, day(5));
  f.run();
  const Requirement& req = f.data.requirements_mrp[0];
  // Compared as optionals, so a requirement left without the values fails even where 0 is
  // expected.
  EXPECT_EQ(req.reserved_qty_stock, std::optional<int64_t>(c.stock));
  EXPECT_EQ(req.reserved_qty_in_work, std::optional<int64_t>(c.in_work));
}

// With only new resources both quantities are 0, not absent. With 3 on stock and a current
// purchase holding 2, the requirement counts 3 * UNIT on stock and 2 * UNIT in work.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoverTest,
    ::testing::Values(CoverCase{"OnlyNewResources", [](MrpRunFixture&) {}, 0, 0},
                      CoverCase{"StockAndCurrentPurchase",
                                [](MrpRunFixture& f) {
                                  // The stock helper takes whole units: its 3 comes back as 3 *
                                  // UNIT.
                                  f.stock(1, 1, 3);
                                  Resource& p = f.add_resource(2, 1, 1, 2);
                                  p.before_qty = p.after_qty = 2 * UNIT;
                                },
                                3 * UNIT, 2 * UNIT}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- proximity indicators ---------------------------------------------------

struct IndicatorCase {
  const char* name;
  int leadtime_days;
  int due_day;  // the plan begins on day -29
  bool from_stock;
  int32_t req_early_start;
  int32_t req_required_date;
  int32_t res_begin_date;
  int32_t res_early_start;
  friend void PrintTo(const IndicatorCase& c, std::ostream* os) { *os << c.name; }
};

class IndicatorTest : public ::testing::TestWithParam<IndicatorCase> {};

// Both buffers must equal the first resource's begin date less the plan begin, with a green limit
// of 2 days.
TEST_P(IndicatorTest, ColoursOfTheTimeBuffers) {
  const IndicatorCase& c = GetParam();
  MrpRunFixture f;
  f.params.min_green_indicator_time_secs = 2 * DAY_SECS;
  f.add_item(1);
  f.purchase(1, 1).leadtime_secs = c.leadtime_days * DAY_SECS;
  if (c.from_stock) f.stock(1, 1, 5);
  f.build(1, 1, 5, day(c.due_day));
  f.run();
  const Requirement& req = f.data.requirements_mrp[0];
  const ResourceState& res = f.data.resources_mrp_state[0];
  EXPECT_EQ(req.early_start_proximity_indicator, c.req_early_start);
  EXPECT_EQ(req.required_date_proximity_indicator, c.req_required_date);
  EXPECT_EQ(res.begin_date_proximity_indicator, c.res_begin_date);
  EXPECT_EQ(res.early_start_proximity_indicator, c.res_early_start);
  const int64_t early_buffer = f.data.resources_mrp[0].begin_date->secs - f.params.plan_begin_date.secs;
  EXPECT_EQ(req.total_time_buffer_secs, early_buffer);
  EXPECT_EQ(res.time_buffer_secs, early_buffer);
}

// The plan begins on day -29 and the build is due on day 1. Lead time 28 begins on day -27, a
// buffer of exactly 2 days, giving 2; lead time 29 leaves 1 day, giving 3; lead time 40 begins on
// day -39, before the plan, giving 4. A due day of -35, itself before the plan, gives 4
// everywhere. From stock, both resource indicators are 0 while the requirement's stay at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndicatorTest,
    ::testing::Values(IndicatorCase{"EarlyStartBeforePlanBegin", 40, 1, false, 4, 2, 4, 4},
                      IndicatorCase{"BelowTheGreenLimit", 29, 1, false, 3, 2, 3, 3},
                      IndicatorCase{"AtTheGreenLimit", 28, 1, false, 2, 2, 2, 2},
                      IndicatorCase{"RequiredBeforePlanBegin", 0, -35, false, 4, 4, 4, 4},
                      IndicatorCase{"StockIsAlwaysZero", 40, 1, true, 2, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- through the layers -----------------------------------------------------

TEST(MrpRollUpTest, EarlyStartsComeUpFromTheDeepestLayer) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  // The product takes one part per unit and its batch lasts 2 days; the part is bought with 5 days
  // of lead time.
  f.make(1, {{2, 1}}).leadtime_secs = 2 * DAY_SECS;
  f.purchase(2, 2).leadtime_secs = 5 * DAY_SECS;
  f.build(1, 1, 1, day(20));
  f.run();
  // Batch day 18 to 20, its material bought from day 13 to 18.
  const Requirement& product = f.data.requirements_mrp[0];
  EXPECT_EQ(product.early_start, day(13));
  EXPECT_EQ(product.early_manufacturing_start, day(18));
  // Counted back from the due day 20: 7 days to day 13 in all, 2 days to day 18 for manufacturing
  // alone.
  EXPECT_EQ(product.total_duration_secs, 7 * DAY_SECS);
  EXPECT_EQ(product.total_duration_manufacturing_secs, 2 * DAY_SECS);
  // 47 days is the manufacturing start on day 18 less the plan begin on day -29.
  EXPECT_EQ(product.total_time_manufacturing_buffer_secs, 47 * DAY_SECS);
  const ResourceState& batch = f.data.resources_mrp_state[0];
  EXPECT_EQ(batch.early_start, day(13));
  EXPECT_EQ(batch.early_manufacturing_start, day(18));
  EXPECT_EQ(batch.total_duration_secs, 7 * DAY_SECS);
  const ResourceState& purchase = f.data.resources_mrp_state[1];
  EXPECT_EQ(purchase.early_start, day(13));
  EXPECT_EQ(purchase.early_manufacturing_start, std::nullopt);  // no BOM
  EXPECT_EQ(f.data.requirements_mrp[1].early_manufacturing_start, std::nullopt);
}

TEST(MrpRollUpTest, RouteWorkTimesAccumulateUpTheTree) {
  MrpRunFixture f;
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.add_route(1);
  f.add_route_op(1, 1, 3600, 1);
  f.add_route(2);
  f.add_route_op(2, 1, 600, 2);
  f.make(1, {{2, 1}}).route_id = testing::route_uid(1);
  f.make(2, {}).route_id = testing::route_uid(2);
  f.build(1, 1, 2, day(20));
  f.run();
  // Two products of an hour each; two parts of 10 minutes per two.
  EXPECT_EQ(f.data.resources_mrp_state[0].current_plan_worktime, 7200);
  EXPECT_EQ(f.data.resources_mrp_state[1].current_plan_worktime, 600);
  // Accumulated time adds the layer below: 7200 + 600 = 7800, alike on the state, the requirement
  // and its order total.
  EXPECT_EQ(f.data.resources_mrp_state[0].accum_plan_worktime, 7800);
  const Requirement& product = f.data.requirements_mrp[0];
  EXPECT_EQ(product.current_plan_worktime, 7200);
  EXPECT_EQ(product.accum_plan_worktime, 7800);
  EXPECT_EQ(product.accum_plan_order_worktime, 7800);
  EXPECT_EQ(f.data.requirements_mrp[1].accum_plan_worktime, 600);
}

TEST(MrpRollUpTest, ReservedWithoutDatesIsPassedOver) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  Resource& read = f.add_resource(1, 1, 1, 2);
  read.before_qty = read.reserved_qty = 5 * UNIT;
  f.build(1, 1, 1, day(5));
  f.run();  // and does not stop
  // A resource with 5 reserved units but no dates gets no early start and no buffer, and the
  // requirement keeps its due day 5.
  EXPECT_EQ(f.data.resources_mrp_state[0].early_start, std::nullopt);
  EXPECT_EQ(f.data.resources_mrp_state[0].time_buffer_secs, std::nullopt);
  EXPECT_EQ(f.data.requirements_mrp[0].early_start, day(5));
}

TEST(MrpRollUpTest, DifferencesBeyond32BitsSaturate) {
  MrpRunFixture f;
  f.add_item(1);
  f.purchase(1, 1);
  f.build(1, 1, 1, NaiveDateTime::from_ymd_hms(2100, 1, 1));
  f.run();
  const Requirement& req = f.data.requirements_mrp[0];
  // A due date in 2100 lies further from the plan begin than int32 seconds hold, so the buffer
  // clamps to the int32 maximum while the duration stays 0.
  EXPECT_EQ(req.total_time_buffer_secs, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(req.total_duration_secs, 0);
  EXPECT_EQ(req.required_date_proximity_indicator, 2);
}

}  // namespace
}  // namespace tekro
