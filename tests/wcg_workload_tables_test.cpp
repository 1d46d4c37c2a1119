// The workload tables at the end of the capacity schedule: MRP work booked
// by date, the used flags, one day row per group and block, the matrix
// windows, and the same plan giving the same bytes twice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "planners/aps/wcg_workload_tables.h"
#include "support/aps_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using testing::ApsFixture;
using testing::at;

// "date mrp/aps/capacity flags" per day row of group `wcg`.
std::vector<std::string> day_rows(const TablesData& d, size_t wcg) {
  std::vector<std::string> rows;
  // Keeps only the rows of group wcg. substr(5, 5) cuts "MM-DD" out of the date text, and each
  // flag becomes its letter or '-'.
  for (const WcgWorkload& r : d.wcg_workload)
    if (r.wcg_i.get("wcg_i") == wcg)
      rows.push_back(fmt::format("{} {}/{}/{} {}{}", r.date.to_string().substr(5, 5), r.mrp_workload_secs,
                                 r.aps_workload_secs, r.capacity_secs, r.used_in_mrp ? "M" : "-",
                                 r.used_in_aps ? "A" : "-"));
  return rows;
}

// Unlike day_rows this takes every group, and substr(0, 10) keeps the whole date without the time.
std::vector<std::string> matrix_rows(const TablesData& d) {
  std::vector<std::string> rows;
  for (const WcgWorkloadMatrixRow& r : d.wcg_workload_matrix)
    rows.push_back(fmt::format("{} {} {} {}/{}/{} {}{}", r.line_number, r.wcg_code, r.date.to_string().substr(0, 10),
                               r.mrp_workload_secs, r.aps_workload_secs, r.capacity_secs, r.used_in_mrp ? "M" : "-",
                               r.used_in_aps ? "A" : "-"));
  return rows;
}

// 28 * 3600 s from 22:00 on 4 March ends at 02:00 on 6 March. In both modes the full 14400 s goes
// into one day, whatever its capacity.
TEST(WcgWorkloadTablesTest, MrpWorkGoesWhollyIntoTheDayOfItsBeginOrEnd) {
  for (bool use_end : {false, true}) {
    ApsFixture f;
    f.params.mrp_wcg_workload_use_operation_end_date = use_end;
    Idx<Wcg> w = f.add_wcg(1, false, 3600);
    size_t r = f.add_resource(0);
    // 22:00 on 4 March to 02:00 on 6 March, 14400 s of work, far beyond a day's capacity.
    f.add_operation(r, w, 14400, 28 * 3600, at("2024-03-04 22:00:00"));
    f.run();
    // With the end date, 03-04 and 03-05 get rows with no work yet carry M, because the flag
    // spreads to each day up to the last one with work.
    if (use_end)
      EXPECT_THAT(day_rows(f.data, 0), ElementsAre("03-04 0/0/3600 M-", "03-05 0/0/3600 M-", "03-06 14400/0/3600 M-"));
    else
      EXPECT_THAT(day_rows(f.data, 0), ElementsAre("03-04 14400/0/3600 M-"));
    // A group that is not critical has no APS work and no operation rows.
    EXPECT_TRUE(f.data.wcg_operation_workload.empty());
  }
}

// expand sets each flag on every block from the first up to the last block that has it, and leaves
// later blocks unset. The two flags are handled independently.
TEST(WcgWorkloadTablesTest, FlagsMarkEveryDayUpToTheLastOneWithWork) {
  WcgWorkloadSchedule s;
  s.blocks.resize(6);
  s.blocks[1].used_in_mrp = true;  // 5 March of a schedule from 4 March
  s.blocks[4].used_in_mrp = true;  // 8 March
  s.blocks[2].used_in_aps = true;
  expand_used_in_mrp_used_in_aps(s);
  std::string mrp, aps;
  for (const WcgScheduleBlock& b : s.blocks) {
    mrp += b.used_in_mrp ? 'M' : '-';
    aps += b.used_in_aps ? 'A' : '-';
  }
  EXPECT_EQ(mrp, "MMMMM-");
  EXPECT_EQ(aps, "AAA---");
}

// Group 1 has 28800 s a day and 36000 s of APS work, so 28800 fills 03-04 and 7200 spills into
// 03-05, while MRP books all 36000 on 03-04. The capacity row on 03-08 grows the schedule to five
// days, and group 2 gets a row for each of those days though it has no work.
TEST(WcgWorkloadTablesTest, EveryGroupGetsARowForEveryDayAnySearchReached) {
  ApsFixture f;
  Idx<Wcg> a = f.add_wcg(1, true, 28800);
  f.add_wcg(2, false, 7200);
  f.add_capacity(a, "2024-03-08 12:00:00", 100);
  size_t r = f.add_resource(0);
  f.add_operation(r, a, 36000);
  f.run();
  EXPECT_THAT(day_rows(f.data, 0), ElementsAre("03-04 36000/28800/28800 MA", "03-05 0/7200/28800 -A",
                                               "03-06 0/0/28800 --", "03-07 0/0/28800 --", "03-08 0/0/100 --"));
  EXPECT_THAT(day_rows(f.data, 1), ElementsAre("03-04 0/0/7200 --", "03-05 0/0/7200 --", "03-06 0/0/7200 --",
                                               "03-07 0/0/7200 --", "03-08 0/0/7200 --"));
  // Line numbers follow the table, group by group; each group knows its rows.
  for (size_t i = 0; i < f.data.wcg_workload.size(); ++i)
    EXPECT_EQ(f.data.wcg_workload[i].line_number, int32_t(i + 1));
  // The indices are zero-based: group 2's first row is the sixth row of the table, index 5, while
  // its line_number is 6.
  EXPECT_EQ(f.data.wcgs_state[1].wcg_workload_indices.front().get("i"), 5u);
}

// Weeks start on Monday. Quarter windows here span four months and start in January, May and
// September, as the cases show.
TEST(WcgWorkloadTablesTest, WindowStartsOfEveryKind) {
  struct Case {
    const char* kind;
    const char* date;
    const char* start;
  };
  const Case cases[] = {
      {"day", "2024-03-06 15:30:00", "2024-03-06"},
      {"week", "2024-03-06 00:00:00", "2024-03-04"},  // Wednesday: the Monday before
      {"week", "2024-03-10 23:00:00", "2024-03-04"},  // Sunday ends the week
      {"week", "2024-03-11 00:00:00", "2024-03-11"},
      {"week", "2025-01-01 00:00:00", "2024-12-30"},  // across a year
      {"month", "2024-01-31 00:00:00", "2024-01-01"},
      {"month", "2024-02-29 12:00:00", "2024-02-01"},
      {"quarter", "2024-03-31 00:00:00", "2024-01-01"},
      {"quarter", "2024-04-30 00:00:00", "2024-01-01"},  // four-month windows
      {"quarter", "2024-05-31 00:00:00", "2024-05-01"},
      {"quarter", "2024-08-31 00:00:00", "2024-05-01"},
      {"quarter", "2024-10-31 00:00:00", "2024-09-01"},
      {"quarter", "2024-12-31 00:00:00", "2024-09-01"},
      {"year", "2024-12-31 00:00:00", "2024-01-01"},
      {"year", "2023-02-28 00:00:00", "2023-01-01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_start_of(c.kind, at(c.date)), at(std::string(c.start) + " 00:00:00")) << c.kind << " " << c.date;
}

// The kind must match exactly and case matters, so "Day", "weekly" and the empty text all exit
// with code 101 and a message naming the kind. The capacity row creates a block, so there is a row
// to aggregate.
TEST(WcgWorkloadTablesTest, AnUnknownWindowKindStopsTheRunOnceThereIsARowToAggregate) {
  for (const char* kind : {"Day", "weekly", ""}) {
    ApsFixture f;
    f.params.wcg_matrix_aggregation_window_type = kind;
    f.add_wcg(1, true, 28800);
    f.add_capacity(Idx<Wcg>(0), "2024-03-04 00:00:00", 10);
    EXPECT_EXIT(f.run(), ::testing::ExitedWithCode(101), std::string("Unexpected value: ") + kind);
  }
  // With no capacity row and no operation no block is created, so no day row exists and the kind
  // is never read.
  ApsFixture f;  // no block, no row: never checked
  f.params.wcg_matrix_aggregation_window_type = "weekly";
  f.add_wcg(1, true, 28800);
  f.run();
  EXPECT_TRUE(f.data.wcg_workload_matrix.empty());
}

// The plan begins at 08:00 on 5 March, not midnight, so the first block is Wednesday 6 March. Week
// windows: 5 x 28800 = 144000, then 7 x 28800 = 201600, then only 18 March, 28800. Group 2 at 1 a
// day gives 5, 7 and 1. Larger windows hold all 13 days: 13 x 28800 = 374400 and 13. Rows are
// numbered across groups, W1 first.
TEST(WcgWorkloadTablesTest, MatrixRowsSumTheirWindowInDateOrder) {
  struct Case {
    const char* kind;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // The schedule starts on Wednesday 6 March: the first week holds five days.
      // Group 1's MRP work (dated before the first block) lands on 6 March.
      {"week",
       {"1 W1 2024-03-04 36000/28800/144000 MA", "2 W1 2024-03-11 0/7200/201600 -A", "3 W1 2024-03-18 0/0/28800 --",
        "4 W2 2024-03-04 3600/0/5 M-", "5 W2 2024-03-11 0/0/7 --", "6 W2 2024-03-18 0/0/1 --"}},
      {"month", {"1 W1 2024-03-01 36000/36000/374400 MA", "2 W2 2024-03-01 3600/0/13 M-"}},
      {"quarter", {"1 W1 2024-01-01 36000/36000/374400 MA", "2 W2 2024-01-01 3600/0/13 M-"}},
      {"year", {"1 W1 2024-01-01 36000/36000/374400 MA", "2 W2 2024-01-01 3600/0/13 M-"}},
  };
  for (const Case& c : cases) {
    ApsFixture f;
    f.params.plan_begin_date = at("2024-03-05 08:00:00");
    f.params.wcg_matrix_aggregation_window_type = c.kind;
    Idx<Wcg> a = f.add_wcg(1, true, 28800);
    Idx<Wcg> b = f.add_wcg(2, false, 1);
    f.add_capacity(b, "2024-03-18 00:00:00", 1);  // grows every schedule to 18 March
    size_t r = f.add_resource(0, at("2024-03-10 00:00:00"));
    f.add_operation(r, a, 36000);
    f.add_operation(r, b, 3600, 60, at("2024-03-07 09:00:00"));
    f.run();
    EXPECT_EQ(matrix_rows(f.data), c.rows) << c.kind;
  }
}

TEST(WcgWorkloadTablesTest, NegativeCapacitiesBookNothingAndAreWrittenAsGiven) {
  ApsFixture f;
  Idx<Wcg> w = f.add_wcg(1, true, 28800);
  f.add_capacity(w, "2024-03-04 00:00:00", -3600);
  size_t r = f.add_resource(0);
  f.add_operation(r, w, 30000);
  f.run();
  EXPECT_THAT(day_rows(f.data, 0), ElementsAre("03-04 30000/0/-3600 MA", "03-05 0/28800/28800 -A",
                                               "03-06 0/1200/28800 -A"));
  EXPECT_THAT(matrix_rows(f.data), ElementsAre("1 W1 2024-03-04 30000/0/-3600 MA", "2 W1 2024-03-05 0/28800/28800 -A",
                                               "3 W1 2024-03-06 0/1200/28800 -A"));
}

// Capacity is INT64_MAX a day and both operations need INT64_MAX. Their MRP work lands together on
// 03-05 and the sum is capped at MAX_QTY, while APS fills 03-04 and then 03-05 with INT64_MAX
// each. In the month row every summed column is capped at MAX_QTY.
TEST(WcgWorkloadTablesTest, SumsOfTheLargest64BitCapacitiesSaturate) {
  ApsFixture f;
  f.params.wcg_matrix_aggregation_window_type = "month";
  Idx<Wcg> w = f.add_wcg(1, true, INT64_MAX);
  size_t r = f.add_resource(0);
  f.add_operation(r, w, INT64_MAX, 0, at("2024-03-05 00:00:00"));
  f.add_operation(r, w, INT64_MAX, 0, at("2024-03-05 00:00:00"));
  f.run();
  const std::string top = std::to_string(INT64_MAX);
  EXPECT_THAT(day_rows(f.data, 0), ElementsAre(fmt::format("03-04 0/{0}/{0} MA", top),
                                               fmt::format("03-05 {0}/{1}/{1} MA", MAX_QTY, top)));
  EXPECT_THAT(matrix_rows(f.data), ElementsAre(fmt::format("1 W1 2024-03-01 {0}/{0}/{0} MA", MAX_QTY)));
}

// Builds a larger plan with a five-day group, a zero-capacity day for group 2, 40 resources
// chained by requirements, and three operations each.
TEST(WcgWorkloadTablesTest, TheSamePlanTwiceGivesTheSameBytes) {
  auto run_once = [] {
    ApsFixture f;
    f.params.wcg_matrix_aggregation_window_type = "week";
    Idx<Wcg> a = f.add_wcg(1, true, 28800, true);
    Idx<Wcg> b = f.add_wcg(2, true, 14400);
    Idx<Wcg> c = f.add_wcg(3, false, 28800);
    f.add_capacity(b, "2024-03-12 00:00:00", 0);
    for (int k = 0; k < 40; ++k) {
      size_t r = f.add_resource(size_t(k % 3), at("2024-03-04 00:00:00").plus_secs(3600 * (k % 7) * 5));
      f.add_operation(r, a, 5000 + 700 * k);
      f.add_operation(r, c, 100, 3600);
      f.add_operation(r, b, 9000 + 100 * (k % 5));
      if (k > 0) f.add_requirement(r, r - 1);
    }
    f.run();
    return testing::workload_tables_text(f.data, f.params);
  };
  const std::string first = run_once();
  // The output must be over 1000 bytes, so the comparison is not between two near-empty texts.
  EXPECT_GT(first.size(), 1000u);
  // Two independent fixtures must produce byte-identical table text.
  EXPECT_EQ(first, run_once());
}

}  // namespace
}  // namespace tekro
