// A row of `plans` as the polling loop reads it: the begin date and the APS
// horizon that a row leaves out. No database: the lines are built by hand.
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"

#include "core/helpers.h"
#include "tables/plan.h"
#include "support/copy_line.h"

namespace tekro {
namespace {

constexpr std::string_view PLAN = "a0000000-0000-0000-0000-000000000003";
constexpr std::string_view QUEUE = "a0000000-0000-0000-0000-0000000000f1";

// mrp_begin_date, aps_horizon_days, plan_id, status, mrp_end_date, write_queue_id
Plan read_plan(std::string_view begin, std::string_view horizon, std::string_view plan_id = PLAN,
               std::string_view queue_id = QUEUE) {
  return testing::read_copy_line<Plan>({begin, horizon, plan_id, "2", "\\N", queue_id}, NoData{});
}

TEST(PlanRowTest, AbsentOrZeroHorizonMeansAThousandDays) {
  struct Case {
    std::string_view horizon;
    int32_t days;
  };
  const Case cases[] = {{"\\N", 1000}, {"0", 1000}, {"30", 30}, {"-2", -2}};
  const NaiveDateTime begin = NaiveDateTime::from_ymd_hms(2024, 3, 1, 8, 0, 0);
  for (const Case& c : cases) {
    Plan plan = read_plan("2024-03-01 08:00:00", c.horizon);
    EXPECT_EQ(plan.plan_begin_date, begin) << c.horizon;
    EXPECT_EQ(plan.aps_horizon_days, c.days) << c.horizon;
    EXPECT_EQ(plan.aps_end_date, begin.plus_secs(int64_t(c.days) * SECS_PER_DAY)) << c.horizon;
  }
}

TEST(PlanRowTest, AbsentBeginDateIsTheTimeOfTheRead) {
  NaiveDateTime before = get_current_naive_datetime();
  Plan plan = read_plan("\\N", "\\N");
  NaiveDateTime after = get_current_naive_datetime();
  EXPECT_LE(before, plan.plan_begin_date);
  EXPECT_LE(plan.plan_begin_date, after);
  EXPECT_EQ(plan.aps_end_date, plan.plan_begin_date.plus_secs(1000 * SECS_PER_DAY));
  EXPECT_EQ(plan.plan_id, Uid::from_uid_str(PLAN));
  EXPECT_EQ(plan.write_queue_id, Uid::from_uid_str(QUEUE));
  EXPECT_FALSE(plan.mrp_end_date.has_value());
}

TEST(PlanRowDeathTest, AHorizonEndBeyondTheDateRangeStops) {
  EXPECT_EXIT(read_plan("2024-03-01 08:00:00", "2147483647"), ::testing::ExitedWithCode(101),
              "Переполнение даты и времени: начало плана 2024-03-01 08:00:00 плюс горизонт APS 2147483647 дн\\.");
  EXPECT_EXIT(read_plan("+262142-12-01 00:00:00", "31"), ::testing::ExitedWithCode(101), "Переполнение даты");
}

TEST(PlanRowTest, AnUpperCasePlanIdIsRefusedAndAQueueIdReadByValue) {
  // Statements find the plan's rows by the lower-case text the system
  // writes: an upper-case id would match nothing and loop for ever.
  try {
    read_plan("2024-03-01 08:00:00", "30", "A0000000-0000-0000-0000-000000000003", QUEUE);
    ADD_FAILURE() << "an upper-case plan id was accepted";
  } catch (const Error& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("должен быть записан строчными буквами"));
  }
  // The write queue is found whatever the case of its id.
  for (std::string_view queue_id : {"A0000000-0000-0000-0000-0000000000F1", "a0000000-0000-0000-0000-0000000000F1"})
    EXPECT_EQ(read_plan("2024-03-01 08:00:00", "30", PLAN, queue_id).write_queue_id, Uid::from_uid_str(QUEUE))
        << queue_id;
}

}  // namespace
}  // namespace tekro
