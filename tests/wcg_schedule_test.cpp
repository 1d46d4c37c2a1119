// Day blocks of the work-centre-group schedules: where a schedule starts,
// how far the horizon lets it grow, the two block searches, capacity rows
// and weekends, the fast skip over full blocks and equal lengths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "planners/aps/wcg_schedule.h"
#include "support/aps_fixture.h"

namespace tekro {
namespace {

using testing::ApsFixture;
using testing::at;

std::vector<std::string> block_begins(const WcgWorkloadSchedule& schedule) {
  std::vector<std::string> begins;
  for (const WcgScheduleBlock& block : schedule.blocks) begins.push_back(block.begin_date.to_string());
  return begins;
}

TEST(WcgScheduleTest, StartsAtThePlanBeginOnlyWhenItIsExactlyMidnight) {
  struct Case {
    const char* plan_begin;
    uint32_t nanos;
    const char* first_block;
  };
  const Case cases[] = {
      {"2024-03-04 00:00:00", 0, "2024-03-04 00:00:00"},
      {"2024-03-04 00:00:01", 0, "2024-03-05 00:00:00"},
      {"2024-03-04 00:00:00", 1, "2024-03-05 00:00:00"},  // a fraction of a second past midnight
      {"2024-03-04 23:59:59", 0, "2024-03-05 00:00:00"},
      {"2024-12-31 12:00:00", 0, "2025-01-01 00:00:00"},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    f.params.plan_begin_date = at(c.plan_begin);
    f.params.plan_begin_date.nanos = c.nanos;
    f.params.aps_end_date = at("2030-01-01 00:00:00");
    WcgWorkloadSchedule schedule = WcgWorkloadSchedule::make(f.params, Wcg{});
    ASSERT_TRUE(schedule.create_block()) << c.plan_begin;
    EXPECT_EQ(schedule.blocks[0].begin_date.to_string(), c.first_block) << c.plan_begin << " +" << c.nanos << "ns";
    EXPECT_EQ(schedule.blocks[0].end_date, schedule.blocks[0].begin_date.plus_secs(86400));
  }
}

TEST(WcgScheduleTest, NoBlockBeginsAtOrAfterTheHorizon) {
  struct Case {
    const char* aps_end;
    size_t blocks;
  };
  const Case cases[] = {
      {"2024-03-06 12:00:00", 3},  // the third block ends after the horizon
      {"2024-03-06 00:00:00", 2},
      {"2024-03-06 00:00:01", 3},
      {"2024-03-04 00:00:00", 0},  // at the start
      {"2024-03-01 00:00:00", 0},  // before it
  };
  for (const Case& c : cases) {
    ApsFixture f;
    f.params.aps_end_date = at(c.aps_end);
    WcgWorkloadSchedule schedule = WcgWorkloadSchedule::make(f.params, Wcg{});
    while (schedule.create_block()) {
    }
    EXPECT_EQ(schedule.blocks.size(), c.blocks) << c.aps_end;
    EXPECT_FALSE(schedule.create_block()) << "growing stops for good";
    EXPECT_EQ(schedule.blocks.size(), c.blocks);
    if (c.blocks == 0) {
      EXPECT_EQ(schedule.find_block_i_with_date_inside(at("2024-03-04 10:00:00")), std::nullopt);
      EXPECT_EQ(schedule.find_block_i_fully_after_date(at("2024-03-01 00:00:00")), std::nullopt);
    }
  }
}

TEST(WcgScheduleTest, SearchesFindTheBlockOfADateAndGrowTheScheduleAsFarAsNeeded) {
  struct Case {
    const char* date;
    std::optional<size_t> inside;
    std::optional<size_t> fully_after;
  };
  const Case cases[] = {
      {"2024-03-01 09:00:00", 0, 0},  // before the first block
      {"2024-03-04 00:00:00", 0, 0},  // exactly at a begin
      {"2024-03-04 14:00:00", 0, 1},  // inside a day: the next day's block
      {"2024-03-05 00:00:00", 1, 1},  // a block's end belongs to the next block
      {"2024-03-06 23:59:59", 2, std::nullopt},
      {"2024-03-07 00:00:00", std::nullopt, std::nullopt},  // the fourth block would begin at the horizon
  };
  for (const Case& c : cases) {
    ApsFixture f;
    f.params.aps_end_date = at("2024-03-06 12:00:00");
    WcgWorkloadSchedule inside = WcgWorkloadSchedule::make(f.params, Wcg{});
    WcgWorkloadSchedule after = WcgWorkloadSchedule::make(f.params, Wcg{});
    EXPECT_EQ(inside.find_block_i_with_date_inside(at(c.date)), c.inside) << c.date;
    EXPECT_EQ(after.find_block_i_fully_after_date(at(c.date)), c.fully_after) << c.date;
    // A search grows the schedule only up to the block it needs.
    if (c.inside) EXPECT_EQ(inside.blocks.size(), *c.inside + 1) << c.date;
  }
}

TEST(WcgScheduleTest, CapacityRowsSetTheirDayAndTheLatestRowWins) {
  struct Case {
    const char* date;
    std::optional<size_t> block;  // absent: ignored at the horizon
  };
  const Case cases[] = {
      {"2024-03-05 15:30:00", 1},
      {"2024-02-20 08:00:00", 0},  // before the schedule start: block 0
      {"2024-03-06 18:00:00", 2},  // the last block allowed, which ends after the horizon
      {"2024-03-07 00:00:00", std::nullopt},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    f.params.aps_end_date = at("2024-03-06 12:00:00");
    Idx<Wcg> wcg = f.add_wcg(1, true, 28800);
    f.add_capacity(wcg, c.date, 100);
    std::vector<WcgWorkloadSchedule> schedules = create_wcg_workload_schedules(f.data, f.params);
    const WcgWorkloadSchedule& s = schedules[0];
    for (size_t k = 0; k < s.blocks.size(); ++k)
      EXPECT_EQ(s.blocks[k].capacity_secs, c.block == k ? 100 : 28800) << c.date << " block " << k;
    if (!c.block) EXPECT_EQ(s.blocks.size(), 3u) << "grown to the last block before being ignored";
  }
  ApsFixture f;
  Idx<Wcg> wcg = f.add_wcg(1, true, 28800);
  f.add_capacity(wcg, "2024-03-05 10:00:00", 100);
  f.add_capacity(wcg, "2024-03-05 20:00:00", 200);
  EXPECT_EQ(create_wcg_workload_schedules(f.data, f.params)[0].blocks[1].capacity_secs, 200);
}

TEST(WcgScheduleTest, FiveDayGroupsHaveNoCapacityOnWeekendsUnlessARowSaysSo) {
  ApsFixture f;
  Idx<Wcg> five = f.add_wcg(1, true, 28800, true);
  f.add_wcg(2, true, 28800, false);
  f.add_capacity(five, "2024-03-10 00:00:00", 3600);  // Sunday
  std::vector<WcgWorkloadSchedule> schedules = create_wcg_workload_schedules(f.data, f.params);
  schedules[0].find_block_i_with_date_inside(at("2024-03-11 00:00:00"));
  schedules[1].find_block_i_with_date_inside(at("2024-03-11 00:00:00"));
  std::vector<int64_t> five_days, seven_days;
  for (const WcgScheduleBlock& b : schedules[0].blocks) five_days.push_back(b.capacity_secs);
  for (const WcgScheduleBlock& b : schedules[1].blocks) seven_days.push_back(b.capacity_secs);
  EXPECT_EQ(five_days, (std::vector<int64_t>{28800, 28800, 28800, 28800, 28800, 0, 3600, 28800}));
  EXPECT_EQ(seven_days, std::vector<int64_t>(8, 28800));
}

TEST(WcgScheduleTest, SchedulesAreExtendedToTheLongestWithEmptyBlocks) {
  ApsFixture f;
  std::vector<WcgWorkloadSchedule> schedules{WcgWorkloadSchedule::make(f.params, Wcg{}),
                                             WcgWorkloadSchedule::make(f.params, Wcg{}),
                                             WcgWorkloadSchedule::make(f.params, Wcg{})};
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(schedules[0].create_block());
  for (int k = 0; k < 14; ++k) ASSERT_TRUE(schedules[1].create_block());
  schedules[0].blocks[9].used_in_mrp = true;
  extend_all_schedules_to_equal_length(schedules);
  for (const WcgWorkloadSchedule& s : schedules) {
    ASSERT_EQ(s.blocks.size(), 14u);
    EXPECT_EQ(block_begins(s), block_begins(schedules[1]));
  }
  for (size_t k = 10; k < 14; ++k) {
    const WcgScheduleBlock& b = schedules[0].blocks[k];
    EXPECT_EQ(b.mrp_workload_secs + b.aps_workload_secs, 0);
    EXPECT_FALSE(b.used_in_mrp || b.used_in_aps);
  }
}

// The skip over full blocks must find exactly the block a walk one by one
// finds, while blocks fill up and new ones are appended.
TEST(WcgScheduleTest, SkippingFullBlocksFindsWhatAWalkFinds) {
  ApsFixture f;
  f.params.aps_end_date = at("2024-06-01 00:00:00");
  Wcg wcg;
  wcg.capacity_secs = 1000;
  wcg.is_five_days = true;
  WcgWorkloadSchedule s = WcgWorkloadSchedule::make(f.params, wcg);
  for (int k = 0; k < 20; ++k) ASSERT_TRUE(s.create_block());
  s.blocks[3].capacity_secs = -50;  // negative capacity: never free
  uint64_t seed = 12345;
  for (int step = 0; step < 2000; ++step) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    size_t from = (seed >> 33) % (s.blocks.size() + 2);
    size_t walked = from;
    while (walked < s.blocks.size() && s.blocks[walked].free_capacity_secs() <= 0) ++walked;
    ASSERT_EQ(s.next_block_i_with_free_capacity(from), walked) << "step " << step;
    if (walked < s.blocks.size()) s.blocks[walked].aps_workload_secs += int64_t((seed >> 20) % 700);
    if (step % 50 == 0) s.create_block();
  }
}

}  // namespace
}  // namespace tekro
