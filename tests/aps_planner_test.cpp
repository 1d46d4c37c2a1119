// The forward pass of the capacity schedule on small hand-made MRP results:
// begin dates, the order of the resource queue, booking critical work into
// day blocks, the horizon, right alignment and the push of consumers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "planners/aps/aps_planner.h"
#include "support/aps_fixture.h"
#include "support/mrp_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ApsFixture;
using testing::at;
using testing::MrpRunFixture;

std::string dates(const ResourceOperation& op) { return op.begin_date.to_string() + " .. " + op.end_date.to_string(); }
std::string dates(const Resource& res) { return res.begin_date->to_string() + " .. " + res.end_date->to_string(); }

// (date, workload, block capacity) of each operation-workload row.
std::vector<std::string> op_rows(const TablesData& d) {
  std::vector<std::string> rows;
  for (const WcgOperationWorkload& r : d.wcg_operation_workload)
    rows.push_back(fmt::format("{} #{} op{} {} {} {}", r.line_number, r.resource_id, r.resource_operation_id,
                               r.date.to_string().substr(0, 10), r.workload, r.block_capacity_secs));
  return rows;
}

TEST(ApsPlannerTest, CopiesTheMrpTablesAndLeavesThemAlone) {
  ApsFixture f;
  Idx<Wcg> w = f.add_wcg(1, false, 28800);
  size_t r = f.add_resource(0, std::nullopt, 100);
  Idx<ResourceOperation> op = f.add_operation(r, w, 60, 3600, at("2024-02-01 00:00:00"));
  f.add_requirement(r, std::nullopt);
  f.run();
  ASSERT_EQ(f.data.resources_aps.size(), 1u);
  ASSERT_EQ(f.data.resources_aps_state.size(), 1u);
  ASSERT_EQ(f.data.requirements_aps.size(), 1u);
  ASSERT_EQ(f.data.resource_operations_aps.size(), 1u);
  EXPECT_EQ(f.data.resource_operations_mrp[op].begin_date, at("2024-02-01 00:00:00"));
  EXPECT_FALSE(f.data.resources_mrp[0].begin_date.has_value());
  EXPECT_EQ(dates(f.op(op)), "2024-03-04 00:00:00 .. 2024-03-04 01:00:00");
}

TEST(ApsPlannerTest, AResourceBeginsAtThePlanBeginOrItsLaterDelivery) {
  struct Case {
    std::optional<const char*> delivery;
    const char* begin;
  };
  const Case cases[] = {
      {std::nullopt, "2024-03-04 00:00:00"},
      {"2024-02-01 10:00:00", "2024-03-04 00:00:00"},
      {"2024-03-07 10:00:00", "2024-03-07 10:00:00"},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    std::optional<NaiveDateTime> delivery;
    if (c.delivery) delivery = at(*c.delivery);
    f.add_resource(0, delivery, 7200);  // no operations
    f.run();
    // Without operations a resource ends where it begins, duration 0.
    EXPECT_EQ(dates(f.res(0)), std::string(c.begin) + " .. " + c.begin);
    EXPECT_EQ(f.data.resources_aps_state[0].duration_secs, 0);
  }
}

TEST(ApsPlannerTest, CriticalWorkStartsInTheFirstBlockBeginningAtOrAfterItsDate) {
  struct Case {
    const char* start;
    const char* op_dates;
  };
  const Case cases[] = {
      {"2024-03-04 00:00:00", "2024-03-04 00:00:00 .. 2024-03-05 00:00:00"},
      {"2024-03-04 14:00:00", "2024-03-05 00:00:00 .. 2024-03-06 00:00:00"},
      {"2024-03-04 00:00:01", "2024-03-05 00:00:00 .. 2024-03-06 00:00:00"},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    Idx<Wcg> w = f.add_wcg(1, true, 28800);
    size_t r = f.add_resource(0, at(c.start));
    Idx<ResourceOperation> op = f.add_operation(r, w, 3600, 10800);
    f.run();
    EXPECT_EQ(dates(f.op(op)), c.op_dates) << c.start;
    EXPECT_EQ(f.res(r).end_date, f.op(op).end_date);
  }
}

TEST(ApsPlannerTest, WorkBeyondADaysFreeCapacityGoesOnInTheNextBlocks) {
  ApsFixture f;
  Idx<Wcg> w = f.add_wcg(1, true, 28800, true);
  size_t r = f.add_resource(0, at("2024-03-07 00:00:00"));  // Thursday
  Idx<ResourceOperation> op = f.add_operation(r, w, 36000 + 28800, 3600);
  f.run();
  // Thursday and Friday full, the weekend skipped without a row, Monday the rest.
  EXPECT_THAT(op_rows(f.data), ElementsAre("1 #1 op1 2024-03-07 28800 28800", "2 #1 op1 2024-03-08 28800 28800",
                                           "3 #1 op1 2024-03-11 7200 28800"));
  EXPECT_EQ(dates(f.op(op)), "2024-03-07 00:00:00 .. 2024-03-12 00:00:00");
  EXPECT_EQ(f.data.resources_aps_state[r].duration_secs, 5 * 86400);
}

TEST(ApsPlannerTest, ThirtySixThousandSecondsAtEightHoursADayMakeTwoRows) {
  ApsFixture f;
  Idx<Wcg> w = f.add_wcg(1, true, 28800);
  size_t r = f.add_resource(0);
  Idx<ResourceOperation> op = f.add_operation(r, w, 36000, 100);
  f.run();
  EXPECT_THAT(op_rows(f.data), ElementsAre("1 #1 op1 2024-03-04 28800 28800", "2 #1 op1 2024-03-05 7200 28800"));
  EXPECT_EQ(dates(f.op(op)), "2024-03-04 00:00:00 .. 2024-03-06 00:00:00");
  EXPECT_EQ(f.data.wcg_operation_workload[0].operation_number, f.op(op).operation_number);
  EXPECT_EQ(f.data.wcg_operation_workload[1].resource_operation_i, op);
}

TEST(ApsPlannerTest, CriticalWorkOfZeroOrLessBooksNothingAndTakesNoTime) {
  for (int64_t worktime : {0, -5}) {
    ApsFixture f;
    Idx<Wcg> w = f.add_wcg(1, true, 28800);
    size_t r = f.add_resource(0, at("2024-03-05 09:00:00"));
    Idx<ResourceOperation> op = f.add_operation(r, w, worktime, 3600);
    f.run();
    EXPECT_EQ(dates(f.op(op)), "2024-03-05 09:00:00 .. 2024-03-05 09:00:00");
    EXPECT_THAT(op_rows(f.data), IsEmpty());
    // The search for the first block still grew the schedule to 6 March.
    EXPECT_EQ(f.data.wcg_workload.size(), 3u);
  }
}

// Equal begin dates: the deeper MRP layer first, then the larger index;
// the first resource scheduled takes the only free day.
TEST(ApsPlannerTest, TiesInTheQueueGoToTheDeeperLayerThenTheLargerIndex) {
  struct Case {
    std::optional<size_t> layer_a, layer_b;
    const char* first;  // which resource gets 4 March
  };
  const Case cases[] = {
      {0, 1, "b"},
      {2, 1, "a"},
      {1, 1, "b"},             // same layer: larger index
      {std::nullopt, 0, "b"},  // no layer counts as layer 0
      {std::nullopt, 1, "b"},
      {1, std::nullopt, "a"},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    Idx<Wcg> w = f.add_wcg(1, true, 28800);
    size_t a = f.add_resource(c.layer_a);
    size_t b = f.add_resource(c.layer_b);
    f.add_operation(a, w, 28800);
    f.add_operation(b, w, 28800);
    f.run();
    const char* first = f.res(a).end_date == at("2024-03-05 00:00:00") ? "a" : "b";
    EXPECT_STREQ(first, c.first) << c.layer_a.value_or(99) << " vs " << c.layer_b.value_or(99);
    EXPECT_NE(f.res(a).end_date, f.res(b).end_date);
  }
  // An earlier begin comes first whatever the layers.
  ApsFixture f;
  Idx<Wcg> w = f.add_wcg(1, true, 28800);
  // Half a second against seven tenths: both first look at 5 March.
  size_t a = f.add_resource(0, at("2024-03-04 00:00:00.5"));
  size_t b = f.add_resource(5, at("2024-03-04 00:00:00.7"));
  f.add_operation(a, w, 28800);
  f.add_operation(b, w, 28800);
  f.run();
  EXPECT_EQ(f.res(a).end_date, at("2024-03-06 00:00:00"));
  EXPECT_EQ(f.res(b).end_date, at("2024-03-07 00:00:00"));
}

TEST(ApsPlannerTest, NonCriticalOperationsAreMovedRightAgainstTheNextOne) {
  ApsFixture f;
  Idx<Wcg> crit = f.add_wcg(1, true, 28800);
  Idx<Wcg> free = f.add_wcg(2, false, 0);
  size_t r = f.add_resource(0, at("2024-03-04 10:00:00"));
  Idx<ResourceOperation> a = f.add_operation(r, crit, 3600);
  Idx<ResourceOperation> b1 = f.add_operation(r, free, 0, 1800);
  Idx<ResourceOperation> b2 = f.add_operation(r, free, 0, 3600);
  Idx<ResourceOperation> c = f.add_operation(r, crit, 3600);
  Idx<ResourceOperation> d = f.add_operation(r, free, 0, 600);
  f.run();
  EXPECT_EQ(dates(f.op(a)), "2024-03-05 00:00:00 .. 2024-03-06 00:00:00");
  // c starts searching at b2's end (06 01:30) and gets 7 March.
  EXPECT_EQ(dates(f.op(c)), "2024-03-07 00:00:00 .. 2024-03-08 00:00:00");
  // b1 and b2 packed against c; the last operation d keeps its place.
  EXPECT_EQ(dates(f.op(b2)), "2024-03-06 23:00:00 .. 2024-03-07 00:00:00");
  EXPECT_EQ(dates(f.op(b1)), "2024-03-06 22:30:00 .. 2024-03-06 23:00:00");
  EXPECT_EQ(dates(f.op(d)), "2024-03-08 00:00:00 .. 2024-03-08 00:10:00");
  // The resource keeps the dates of the forward pass.
  EXPECT_EQ(dates(f.res(r)), "2024-03-04 10:00:00 .. 2024-03-08 00:10:00");
}

TEST(ApsPlannerTest, TheHorizonCutsWorkAndNeverTurnsTimeBack) {
  {
    // Work that does not fit ends at the horizon; the rest is not booked.
    ApsFixture f;
    f.params.aps_end_date = at("2024-03-05 12:00:00");
    Idx<Wcg> w = f.add_wcg(1, true, 28800);
    size_t r = f.add_resource(0);
    Idx<ResourceOperation> op = f.add_operation(r, w, 28800 * 5);
    f.run();
    EXPECT_EQ(dates(f.op(op)), "2024-03-04 00:00:00 .. 2024-03-05 12:00:00");
    EXPECT_EQ(op_rows(f.data).size(), 2u);
  }
  {
    // Every block until the horizon full: begin and end at the horizon.
    ApsFixture f;
    f.params.aps_end_date = at("2024-03-05 12:00:00");
    Idx<Wcg> w = f.add_wcg(1, true, 0);
    size_t r = f.add_resource(0);
    Idx<ResourceOperation> op = f.add_operation(r, w, 100);
    f.run();
    EXPECT_EQ(dates(f.op(op)), "2024-03-05 12:00:00 .. 2024-03-05 12:00:00");
  }
  {
    // The first block of b lies beyond the horizon: b keeps its MRP dates,
    // which end before its start, and c starts at b's start, not earlier.
    ApsFixture f;
    f.params.aps_end_date = at("2024-03-05 12:00:00");
    Idx<Wcg> crit = f.add_wcg(1, true, 28800);
    Idx<Wcg> free = f.add_wcg(2, false, 0);
    size_t r = f.add_resource(0, at("2024-03-05 06:00:00"));
    Idx<ResourceOperation> b = f.add_operation(r, crit, 100, 7200, at("2024-03-01 00:00:00"));
    Idx<ResourceOperation> c = f.add_operation(r, free, 0, 3600);
    f.run();
    EXPECT_EQ(dates(f.op(b)), "2024-03-01 00:00:00 .. 2024-03-01 02:00:00");
    EXPECT_EQ(dates(f.op(c)), "2024-03-05 06:00:00 .. 2024-03-05 07:00:00");
    EXPECT_EQ(dates(f.res(r)), "2024-03-05 06:00:00 .. 2024-03-05 07:00:00");
    EXPECT_GE(*f.data.resources_aps_state[r].duration_secs, 0);
  }
  {
    // MRP dates later than the start: the next operation starts at their end.
    ApsFixture f;
    f.params.aps_end_date = at("2024-03-05 12:00:00");
    Idx<Wcg> crit = f.add_wcg(1, true, 28800);
    Idx<Wcg> free = f.add_wcg(2, false, 0);
    size_t r = f.add_resource(0, at("2024-03-05 06:00:00"));
    f.add_operation(r, crit, 100, 7200, at("2024-03-09 00:00:00"));
    Idx<ResourceOperation> c = f.add_operation(r, free, 0, 3600);
    f.run();
    EXPECT_EQ(dates(f.op(c)), "2024-03-09 02:00:00 .. 2024-03-09 03:00:00");
  }
}

// A non-critical operation a before a critical one k whose first block lies
// beyond the horizon (k keeps its MRP dates) and a last operation c: a is
// packed against k's MRP dates when they lie later, and keeps its place
// when they lie earlier.
struct AlignAtHorizonCase {
  const char* name;
  const char* k_mrp_begin;
  const char* k_dates;
  const char* c_dates;
  const char* a_dates;
  friend void PrintTo(const AlignAtHorizonCase& c, std::ostream* os) { *os << c.name; }
};

class AlignAtHorizonTest : public ::testing::TestWithParam<AlignAtHorizonCase> {};

TEST_P(AlignAtHorizonTest, AnOperationIsAlignedAgainstMrpDatesKeptAtTheHorizonOnlyForward) {
  const AlignAtHorizonCase& c = GetParam();
  ApsFixture f;
  f.params.aps_end_date = at("2024-03-05 12:00:00");
  Idx<Wcg> crit = f.add_wcg(1, true, 28800);
  Idx<Wcg> free = f.add_wcg(2, false, 0);
  size_t r = f.add_resource(0, at("2024-03-05 06:00:00"));
  Idx<ResourceOperation> a = f.add_operation(r, free, 0, 3600);
  Idx<ResourceOperation> k = f.add_operation(r, crit, 100, 7200, at(c.k_mrp_begin));
  Idx<ResourceOperation> last = f.add_operation(r, free, 0, 600);
  f.run();
  EXPECT_EQ(dates(f.op(k)), c.k_dates);
  EXPECT_EQ(dates(f.op(last)), c.c_dates);
  EXPECT_EQ(dates(f.op(a)), c.a_dates);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlignAtHorizonTest,
    ::testing::Values(AlignAtHorizonCase{"WeeksEarlier", "2024-02-10 00:00:00",
                                         "2024-02-10 00:00:00 .. 2024-02-10 02:00:00",
                                         "2024-03-05 07:00:00 .. 2024-03-05 07:10:00",
                                         "2024-03-05 06:00:00 .. 2024-03-05 07:00:00"},
                      AlignAtHorizonCase{"Later", "2024-03-09 00:00:00", "2024-03-09 00:00:00 .. 2024-03-09 02:00:00",
                                         "2024-03-09 02:00:00 .. 2024-03-09 02:10:00",
                                         "2024-03-08 23:00:00 .. 2024-03-09 00:00:00"},
                      // Packing a against k would begin it ten minutes early.
                      AlignAtHorizonCase{"JustEarlier", "2024-03-05 06:50:00",
                                         "2024-03-05 06:50:00 .. 2024-03-05 08:50:00",
                                         "2024-03-05 08:50:00 .. 2024-03-05 09:00:00",
                                         "2024-03-05 06:00:00 .. 2024-03-05 07:00:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// From the MRP on: a route of a critical group without capacity, a
// non-critical group and a critical group, 600 s of work each per unit,
// one build of 2. The first operation runs into the 30-day horizon, the
// last one lies beyond it and keeps its MRP dates in June; the middle one
// is packed against it instead of staying at the horizon.
TEST(ApsPlannerTest, AnOperationBeforeOneKeptAtTheHorizonIsPackedAgainstIt) {
  MrpRunFixture f;
  f.params.use_routes = true;
  f.params.plan_begin_date = at("2024-03-01 00:00:00");
  f.params.aps_end_date = at("2024-03-31 00:00:00");
  f.params.wcg_matrix_aggregation_window_type = "day";
  f.add_item(1);
  Wcg& no_capacity = f.add_wcg(1);
  no_capacity.is_critical = true;
  no_capacity.capacity_secs = 0;
  f.add_wcg(2).capacity_secs = 28800;
  Wcg& crit = f.add_wcg(3);
  crit.is_critical = true;
  crit.capacity_secs = 28800;
  f.add_route(1);
  for (int wcg : {1, 2, 3}) f.add_route_op(1, wcg, 600, 1, wcg);
  f.make(1, {}).route_id = testing::route_uid(1);
  f.build(1, 1, 2, at("2024-06-30 00:00:00"));
  f.run();
  run_aps(f.data, f.params);
  std::vector<std::string> ops;
  for (const ResourceOperation& op : f.data.resource_operations_aps) ops.push_back(dates(op));
  EXPECT_THAT(ops, ElementsAre("2024-03-31 00:00:00 .. 2024-03-31 00:00:00",
                               "2024-06-29 22:00:00 .. 2024-06-29 23:00:00",
                               "2024-06-29 23:00:00 .. 2024-06-30 00:00:00"));
}

// Operations a (one hour) and b of a resource scheduled from 4 March 00:00,
// dated by hand as no forward pass lays them: a is packed against b only
// when that moves it later and keeps it after the resource's begin.
TEST(ApsPlannerTest, RightAlignmentNeverMovesAnOperationEarlierNorBeforeItsResource) {
  struct Case {
    const char* a_begin;
    const char* b_begin;
    const char* a_dates;
  };
  const Case cases[] = {
      {"2024-03-04 01:00:00", "2024-03-04 01:30:00", "2024-03-04 01:00:00 .. 2024-03-04 02:00:00"},  // earlier
      {"2024-03-03 23:00:00", "2024-03-04 00:30:00", "2024-03-03 23:00:00 .. 2024-03-04 00:00:00"},  // before the resource
      {"2024-03-04 00:00:00", "2024-03-04 05:00:00", "2024-03-04 04:00:00 .. 2024-03-04 05:00:00"},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    Idx<Wcg> free = f.add_wcg(1, false, 0);
    size_t r = f.add_resource(0);
    Idx<ResourceOperation> a = f.add_operation(r, free, 0, 3600);
    Idx<ResourceOperation> b = f.add_operation(r, free, 0, 600);
    f.run();
    f.data.resource_operations_aps[a].set_begin_date(at(c.a_begin));
    f.data.resource_operations_aps[b].set_begin_date(at(c.b_begin));
    ForwardPassMarks marks;
    marks.scheduled_begin.assign(1, at("2024-03-04 00:00:00"));
    res_operations_align_right(f.data, marks);
    EXPECT_EQ(dates(f.op(a)), c.a_dates) << c.b_begin;
  }
}

TEST(ApsPlannerTest, AFinishedResourcePushesItsRequirementsAndTheirConsumers) {
  ApsFixture f;
  Idx<Wcg> w = f.add_wcg(1, true, 28800);
  Idx<Wcg> free = f.add_wcg(2, false, 0);
  size_t supplier = f.add_resource(1);                                // deeper layer: scheduled first
  size_t consumer = f.add_resource(0, std::nullopt, 7200);            // begins at the plan begin
  size_t done_early = f.add_resource(0, at("2024-03-10 00:00:00"));  // already later than the supply
  f.add_operation(supplier, w, 36000);
  Idx<ResourceOperation> consumer_op = f.add_operation(consumer, free, 0, 7200);
  size_t q1 = f.add_requirement(supplier, consumer);
  size_t q2 = f.add_requirement(supplier, done_early);
  size_t q3 = f.add_requirement(std::nullopt, std::nullopt);  // covered by nothing
  f.run();
  const NaiveDateTime supply_end = at("2024-03-06 00:00:00");
  EXPECT_EQ(f.res(supplier).end_date, supply_end);
  EXPECT_EQ(f.data.requirements_aps[q1].required_date, supply_end);
  EXPECT_EQ(f.data.requirements_aps[q2].required_date, supply_end);
  EXPECT_EQ(f.data.requirements_aps[q3].required_date, f.params.plan_begin_date);
  EXPECT_EQ(dates(f.res(consumer)), "2024-03-06 00:00:00 .. 2024-03-06 02:00:00");
  EXPECT_EQ(dates(f.op(consumer_op)), "2024-03-06 00:00:00 .. 2024-03-06 02:00:00");
  EXPECT_EQ(f.res(done_early).begin_date, at("2024-03-10 00:00:00"));
}

TEST(ApsPlannerTest, NoDatePassesTheLastSecondOfYear9999) {
  ApsFixture f;
  f.params.plan_begin_date = at("9999-12-30 00:00:00");
  f.params.aps_end_date = NaiveDateTime{f.params.plan_begin_date.secs + 1000 * SECS_PER_DAY, 0};
  Idx<Wcg> crit = f.add_wcg(1, true, 28800);
  Idx<Wcg> free = f.add_wcg(2, false, 0);
  // Three days of critical work, then two days of other work.
  size_t batch = f.add_resource(1);
  Idx<ResourceOperation> a = f.add_operation(batch, crit, 3 * 28800);
  Idx<ResourceOperation> b = f.add_operation(batch, free, 0, 2 * 86400);
  // Delivered on the ERP's open date, lasting five days.
  size_t purchase = f.add_resource(1, at("9999-12-31 00:00:00"), 5 * 86400);
  Idx<ResourceOperation> c = f.add_operation(purchase, free, 0, 5 * 86400);
  size_t req = f.add_requirement(batch, purchase);
  f.run();
  EXPECT_EQ(dates(f.op(a)), "9999-12-30 00:00:00 .. 9999-12-31 23:59:59");
  EXPECT_EQ(dates(f.op(b)), "9999-12-31 23:59:59 .. 9999-12-31 23:59:59");
  EXPECT_EQ(dates(f.res(batch)), "9999-12-30 00:00:00 .. 9999-12-31 23:59:59");
  EXPECT_EQ(f.data.requirements_aps[req].required_date, at("9999-12-31 23:59:59"));
  EXPECT_EQ(dates(f.op(c)), "9999-12-31 23:59:59 .. 9999-12-31 23:59:59");
  EXPECT_EQ(dates(f.res(purchase)), "9999-12-31 23:59:59 .. 9999-12-31 23:59:59");
  EXPECT_THAT(op_rows(f.data), ElementsAre("1 #1 op1 9999-12-30 28800 28800", "2 #1 op1 9999-12-31 28800 28800"));
  for (const WcgWorkload& row : f.data.wcg_workload) EXPECT_LE(row.date, at("9999-12-31 00:00:00"));
}

TEST(ApsPlannerTest, NoResourcesGiveNoRowsAndSchedulesWithoutBlocks) {
  ApsFixture f;
  f.add_wcg(1, true, 28800);
  f.add_wcg(2, false, 28800);
  f.run();
  EXPECT_TRUE(f.data.wcg_operation_workload.empty());
  EXPECT_TRUE(f.data.wcg_workload.empty());
  EXPECT_TRUE(f.data.wcg_workload_matrix.empty());
  EXPECT_TRUE(f.data.resources_aps.empty());
}

}  // namespace
}  // namespace tekro
