// The write layouts of the planning result rows that the capacity schedule
// fills: column lists of both databases and the values derived while
// writing (days from seconds, percentages, deficits, absent values).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/row_writer.h"
#include "planning_data/resource_state.h"
#include "planning_data/resource_row.h"
#include "support/result_row_fixture.h"
#include "tables/requirement.h"
#include "tables/resource_operation.h"
#include "tables/wcg_operation_workload.h"
#include "tables/wcg_workload.h"
#include "tables/wcg_workload_matrix_row.h"

namespace tekro {
namespace {

// Column name -> external text of one row.
template <class Row>
std::map<std::string, std::string> external_fields(const Row& row, const PlanParams& params, int32_t variant_id) {
  // The name inspector and the external writer get the same arguments, so the i-th collected
  // column name lines up with the i-th value the writer puts into its buffer.
  ColumnNameInspectorExternal names;
  write_row(row, names, params, false, variant_id, false);
  RowWriterExternal writer;
  write_row(row, writer, params, false, variant_id, false);
  std::vector<std::string> values;
  std::string field;
  // Splits the buffer on COPY_DELIMITER. A delimiter inside a value would shift every later field,
  // and the size check below would then fail.
  for (char c : writer.buf) {
    if (c == COPY_DELIMITER) {
      values.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  // The last value has no delimiter after it, so it is pushed after the loop. An empty buffer
  // still yields one empty field.
  values.push_back(field);
  // A mismatch fails the test, but the map is still built over the shorter of the two lists.
  EXPECT_EQ(values.size(), names.col_names.size());
  std::map<std::string, std::string> fields;
  // If a column name repeats, the later value overwrites the earlier one in the map.
  for (size_t i = 0; i < values.size() && i < names.col_names.size(); ++i)
    fields[std::string(names.col_names[i])] = values[i];
  return fields;
}

template <class Row>
size_t column_count(const Row& row, const PlanParams& params, int32_t variant_id, bool is_internal, bool is_extension) {
  ColumnNameInspectorExternal names;  // counts the puts of either side
  // The is_internal and is_extension flags pass straight through, so one inspector type counts the
  // external, internal main and internal extension layouts.
  write_row(row, names, params, is_internal, variant_id, is_extension);
  return names.col_names.size();
}

// Starts from the shared sample parameters and changes only the complete-percent multiplier, which
// scales every percentage column.
PlanParams params_with_cpm(int64_t cpm) {
  PlanParams params = testing::sample_plan_params();
  params.complete_percent_multiplier = cpm;
  return params;
}

TEST(PlanningResultRowsTest, ColumnCountsOfBothDatabases) {
  const PlanParams params = params_with_cpm(1);
  Resource resource;
  ResourceState state;
  // ResourceRow holds pointers, so resource and state must outlive every row built from them in
  // the loop.
  ResourceRow res{&resource, &state};
  struct Case {
    std::string table;
    size_t external, internal_main, internal_ext;
  };
  // Internal counts are of puts: a MultiType pair is one put of two names.
  const Case cases[] = {
      {"requirements", 55, 3 + 43, 3 + 8},
      {"resources", 51, 4 + 36, 4 + 8},
      {"resource_operations", 24, 24, 0},
      {"wcg_operation_workload", 8, 7, 0},
      {"wcg_workload", 10, 8, 0},
      {"wcg_workload_matrix", 12, 10, 0},
  };
  // Each case is dispatched by table name to a default-constructed row of the matching type. A
  // name that matches nothing leaves got empty, and the comparison then fails.
  for (const Case& c : cases) {
    std::vector<size_t> got;
    auto count = [&](const auto& row, int32_t variant) {
      got = {column_count(row, params, variant, false, false), column_count(row, params, variant, true, false),
             column_count(row, params, variant, true, true)};
    };
    if (c.table == "requirements") count(Requirement{}, 3);
    if (c.table == "resources") count(res, 3);
    if (c.table == "resource_operations") count(ResourceOperation{}, 3);
    if (c.table == "wcg_operation_workload") count(WcgOperationWorkload{}, 3);
    if (c.table == "wcg_workload") count(WcgWorkload{}, 3);
    // The matrix row is counted with variant 2, while every other table uses variant 3.
    if (c.table == "wcg_workload_matrix") count(WcgWorkloadMatrixRow{}, 2);
    // Tables without an extension layout expect zero puts for the internal extension count.
    EXPECT_EQ(got, (std::vector<size_t>{c.external, c.internal_main, c.internal_ext})) << c.table;
  }
}

TEST(PlanningResultRowsTest, RequirementDerivedValues) {
  struct Case {
    int64_t cpm, p, f, s, n;
    std::optional<int32_t> duration;
    const char* complete;
    const char* with_stock;
    const char* norm_complete;
    const char* days;
  };
  // Percentages are fact over plan times 100 times cpm, rounded to nearest: 2/3 gives 67, and 1/8
  // (12.5) gives 13. The norm percentage is fact over norm, so 2/1 gives 200 and 15/1 is capped at
  // 999. Days truncate seconds toward zero: -90000 gives -1, -86399 gives 0 and 172800 gives 2.
  // With cpm 100, 4/4 gives 10000.
  const Case cases[] = {
      {1, 3, 1, 0, 0, std::nullopt, "33", "33", "0", "0"},
      {1, 3, 2, 0, 1, -90000, "67", "67", "200", "-1"},
      {1, 8, 1, 0, 1000, -86399, "13", "13", "0", "0"},
      {1, 10, 15, 0, 1, 86400, "150", "150", "999", "1"},  // capped at 999 x cpm
      {1, 0, 2, 4, 0, 86399, "0", "150", "0", "0"},
      {100, 4, 4, 0, 0, 172800, "10000", "10000", "0", "2"},
  };
  for (const Case& c : cases) {
    Requirement req;
    // A non-zero characteristic id is set, yet the expected external value below is the all-zero
    // id.
    req.characteristic_id = Uid::from_uid_str("e0000000-0000-0000-0000-000000000001");
    // A requirement of 10 with 3 reserved from stock gives the deficit and shortage of 7 expected
    // in every case.
    req.required_qty = 10;
    req.reserved_qty_stock = 3;
    req.accum_plan_worktime = c.p;
    req.accum_fact_worktime = c.f;
    req.accum_stock_worktime = c.s;
    req.accum_norm_worktime = c.n;
    req.total_duration_secs = c.duration;
    auto fields = external_fields(req, params_with_cpm(c.cpm), 3);
    EXPECT_EQ(fields["accum_complete_percent"], c.complete) << c.p << "/" << c.f;
    EXPECT_EQ(fields["accum_with_stock_complete_percent"], c.with_stock) << c.p << "/" << c.f;
    EXPECT_EQ(fields["norm_complete_percent"], c.norm_complete) << c.n;
    EXPECT_EQ(fields["total_duration_days"], c.days);
    // An absent duration is expected as "0" in the seconds column, not as \N.
    EXPECT_EQ(fields["total_duration_secs"], c.duration ? std::to_string(*c.duration) : "0");
    EXPECT_EQ(fields["characteristic_id"], "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(fields["deficit_qty"], "7");
    EXPECT_EQ(fields["shortage_qty"], "7");
    EXPECT_EQ(fields["reserved_qty_in_work"], "0");
    // early_start is never set, and an absent value is written as \N.
    EXPECT_EQ(fields["early_start"], "\\N");
    // The section id follows the variant id 3 passed to external_fields.
    EXPECT_EQ(fields["section_id"], testing::section_uid(3).to_string());
  }
}

TEST(PlanningResultRowsTest, ResourceAndOperationDerivedValues) {
  Resource resource;
  resource.resource_type = 6;
  ResourceState state;
  state.current_plan_worktime = 3;
  state.current_fact_worktime = 2;
  state.duration_secs = 172799;
  auto fields = external_fields(ResourceRow{&resource, &state}, params_with_cpm(1), 3);
  // Fact 2 over plan 3 gives 67, the same rounding as for requirements.
  EXPECT_EQ(fields["current_complete_percent"], "67");
  // 172799 seconds is one second short of two days and truncates to 1.
  EXPECT_EQ(fields["duration_days"], "1");
  EXPECT_EQ(fields["duration_secs"], "172799");
  EXPECT_EQ(fields["time_buffer_days"], "0");
  EXPECT_EQ(fields["total_time_buffer_secs"], "\\N");  // the one optional extension column
  EXPECT_EQ(fields["total_duration_secs"], "0");
  EXPECT_EQ(fields["mrp_level"], "0");
  EXPECT_EQ(fields["added_sec"], "\\N");
  EXPECT_EQ(fields["bom_id"], "00000000-0000-0000-0000-000000000000");

  ResourceOperation op;
  op.plan_worktime_secs = 10;
  op.fact_worktime_secs = 15;
  op.duration_secs = 3600;
  op.set_end_date(NaiveDateTime::from_ymd_hms(2024, 3, 5));
  auto op_fields = external_fields(op, params_with_cpm(1), 3);
  // Remaining work is plan minus fact, 10 - 15 = -5, and is not clamped at zero.
  EXPECT_EQ(op_fields["remain_worktime"], "-5");
  // Fact above plan gives 150, not capped at 100.
  EXPECT_EQ(op_fields["complete_percent"], "150");
  // The begin date is the end date minus the 3600-second duration, one hour before midnight of
  // March 5.
  EXPECT_EQ(op_fields["begin_date"], "2024-03-04 23:00:00");
  EXPECT_EQ(op_fields["tech_operation_id"], "00000000-0000-0000-0000-000000000000");
  // A zero plan yields a percentage of 0 instead of a division by zero.
  op.plan_worktime_secs = 0;
  EXPECT_EQ(external_fields(op, params_with_cpm(1), 3)["complete_percent"], "0");

  WcgWorkload day;
  day.capacity_secs = 28800;
  day.aps_workload_secs = 28800;
  day.mrp_workload_secs = 99;
  auto day_fields = external_fields(day, params_with_cpm(1), 3);
  EXPECT_EQ(day_fields["workload"], "28800") << "the APS workload";
  // Remaining capacity is capacity minus the APS workload, 28800 - 28800 = 0. The MRP workload of
  // 99 plays no part.
  EXPECT_EQ(day_fields["remaining_capacity"], "0");
}

}  // namespace
}  // namespace tekro
