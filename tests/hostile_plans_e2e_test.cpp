// Hostile plans, end to end: the sample plan with one shape of bad or
// extreme planning data each (dates at the ends of the ERP's calendar,
// quantities and capacities at the 64-bit limit, type codes the metadata
// does not know, a build numbered 0, parameters nothing can work with,
// negative lead times and work), run by the program against a database of
// its own. Every run ends in one of two ways: the plan is planned and
// written (status 70), or the run stops with a message whose cause line
// names the row or the parameter to mend, never calling the data fault a
// program error, and no result table has changed.
//
// Each case is a test of its own (a fresh database, run in parallel with the
// others).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "support/pg_test_db.h"
#include "support/tekro_process.h"

namespace tekro {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunResult;

constexpr std::string_view PLAN = testing::SAMPLE_PLAN_ID;
constexpr std::string_view I64_MAX = "9223372036854775807";

struct HostileCase {
  std::string name;
  std::vector<std::string> sql;  // applied to the sample plan before the run
  int exit_code = 0;             // 0: planned and written
  std::string status;            // of the plan after the run
  std::vector<std::string> err_parts;
  // Each returns one count that must be 0 once the plan is written.
  std::vector<std::string> zero_counts;
};

// gtest prints a case by its name.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// The tables a run writes, compared whole before and after a failed run.
constexpr const char* RESULT_TABLES[] = {
    "requirements",    "resources",           "reserves",          "requirement_pieces",    "resource_pieces",
    "builds",          "build_tree_nodes",    "resource_operations", "wcg_operation_workload", "wcg_workload",
    "wcg_workload_matrix", "messages",        "message_references",
};

// Wordings of a program error, which a data fault must never use.
constexpr const char* PROGRAM_ERROR_WORDS[] = {"assertion failed", "Это баг", "ошибка в коде", "This is a bug",
                                               "internal error"};

std::string plan_sql(std::string_view format_text) { return fmt::format(fmt::runtime(format_text), PLAN); }

std::vector<HostileCase> cases() {
  const std::string build_2 = plan_sql("plan_id = '{}' AND build_id = 2");
  return {
      // Dates at the ends of the ERP's calendar: 0001-01-01 is its empty
      // date, 9999-12-31 its open one.
      {.name = "BuildDueInYearOne",
       .sql = {"UPDATE builds SET due_date = '0001-01-01 00:00:00' WHERE " + build_2},
       .status = "70"},
      {.name = "BuildDueIn1969",
       .sql = {"UPDATE builds SET due_date = '1969-06-01 00:00:00' WHERE " + build_2},
       .status = "70"},
      {.name = "BuildDueOnTheLastDay",
       .sql = {"UPDATE builds SET due_date = '9999-12-31 23:59:59' WHERE " + build_2},
       .status = "70"},
      {.name = "CurrentBatchDatedYearOne",
       .sql = {plan_sql("UPDATE resources SET delivery_date = '0001-01-01 00:00:00', begin_date = '0001-01-01 "
                        "00:00:00' WHERE plan_id = '{}' AND resource_id = 5")},
       .status = "70"},
      {.name = "PurchaseDeliveredOnTheOpenDate",
       .sql = {plan_sql("UPDATE resources SET delivery_date = '9999-12-31 00:00:00' WHERE plan_id = '{}' AND "
                        "resource_id = 4")},
       .status = "70"},
      {.name = "PlanBeginningOnTheOpenDate",
       .sql = {plan_sql("UPDATE plans SET mrp_begin_date = '9999-12-31 00:00:00' WHERE plan_id = '{}'")},
       .status = "70"},
      {.name = "ApsHorizonBeyondTheCalendar",
       .sql = {plan_sql("UPDATE plans SET aps_horizon_days = 2147483647 WHERE plan_id = '{}'")},
       .exit_code = 101,
       .status = "2",
       .err_parts = {"горизонт APS 2147483647", "таблица `plans`", "столбец `aps_horizon_days`",
                     plan_sql("plan_id строки `{}`")}},

      // Quantities and capacities at the 64-bit limit.
      {.name = "StockOfI64MaxOnTwoRows",
       .sql = {plan_sql(fmt::format("UPDATE resources SET before_qty = {0}, after_qty = {0} WHERE plan_id = '{{}}' "
                                    "AND resource_id = 1",
                                    I64_MAX)),
               plan_sql("CREATE TEMP TABLE second_stock AS SELECT * FROM resources WHERE plan_id = '{}' AND "
                        "resource_id = 1; UPDATE second_stock SET resource_id = 6; "
                        "INSERT INTO resources SELECT * FROM second_stock")},
       .status = "70"},
      {.name = "CapacityOfI64Max",
       .sql = {fmt::format("UPDATE wcgs SET capacity_secs = {}", I64_MAX),
               fmt::format("UPDATE wcg_capacities SET capacity_secs = {}", I64_MAX)},
       .status = "70"},
      {.name = "BuildOfI64Max",
       .sql = {fmt::format("UPDATE builds SET required_qty = {} WHERE {}", I64_MAX, build_2)},
       .status = "70",
       .zero_counts = {plan_sql("SELECT count(*) FROM requirements WHERE plan_id = '{}' AND basis_build_id = 2 AND "
                                "problem_qty = 0")}},

      {.name = "SchemeMinimumOfI64Max",
       .sql = {fmt::format("UPDATE mrp_schemes SET batch_minimum_qty = {}, batch_multiplicity_qty = 10", I64_MAX)},
       .status = "70"},

      // Codes and numbers that name nothing.
      {.name = "UnknownBuildType",
       .sql = {"UPDATE builds SET build_type = 9 WHERE " + build_2},
       .exit_code = 101,
       .status = "2",
       .err_parts = {"Неизвестный тип выпуска 9", "Caused by: таблица `builds`, столбец `build_type`, build_id строки `2`"}},
      {.name = "UnknownResourceType",
       .sql = {plan_sql("UPDATE resources SET resource_type = 9 WHERE plan_id = '{}' AND resource_id = 3")},
       .exit_code = 101,
       .status = "2",
       .err_parts = {"Неизвестный тип ресурса 9",
                     "Caused by: таблица `resources`, столбец `resource_type`, resource_id строки `3`"}},
      {.name = "InputResourceOfANewType",
       .sql = {plan_sql("UPDATE resources SET resource_type = 6 WHERE plan_id = '{}' AND resource_id = 3")},
       .exit_code = 101,
       .status = "2",
       .err_parts = {"В MRP передан новый ресурс типа 6",
                     "Caused by: таблица `resources`, столбец `resource_type`, resource_id строки `3`"}},
      {.name = "BuildNumberedZero",
       .sql = {"UPDATE builds SET build_id = 0 WHERE " + build_2},
       .exit_code = 101,
       .status = "2",
       .err_parts = {"Недопустимый номер выпуска 0", "Caused by: таблица `builds`, столбец `build_id`, build_id строки `0`"}},
      {.name = "ZeroSubstitutionMultiplier",
       .sql = {plan_sql("UPDATE plan_parameters SET parameter_value = '0' WHERE plan_id = '{}' AND parameter_name = "
                        "'substitution_coefficient_multiplier'")},
       .exit_code = 1,
       .status = "2",
       .err_parts = {"`substitution_coefficient_multiplier`: 0",
                     "Caused by: параметр плана `substitution_coefficient_multiplier` из таблицы plan_parameters"}},
      {.name = "UnknownWindowOfTheWorkloadMatrix",
       .sql = {plan_sql("INSERT INTO plan_parameters VALUES ('{}', 'wcg_matrix_aggregation_window_type', 'weekly')")},
       .exit_code = 1,
       .status = "2",
       .err_parts = {"`wcg_matrix_aggregation_window_type`: weekly",
                     "Caused by: параметр плана `wcg_matrix_aggregation_window_type` из таблицы plan_parameters"}},

      // Found by the planners' fuzz target: an item replaced by itself.
      {.name = "SubstitutionOfAnItemByItself",
       .sql = {"UPDATE allowed_substitutes_single SET item_id2 = item_id1, characteristic_id2 = characteristic_id1, "
               "parent_item_id = NULL",
               // Nothing else covers the bearings, so the netting looks for a substitute.
               "DELETE FROM ddmrp_stock_buffers", plan_sql("DELETE FROM resources WHERE plan_id = '{}' AND resource_id = 2")},
       .status = "70"},

      // Negative lead times and work.
      {.name = "NegativeLeadTime",
       .sql = {"UPDATE mrp_schemes SET leadtime_secs = -864000"},
       .status = "70",
       .zero_counts = {plan_sql("SELECT count(*) FROM resources WHERE plan_id = '{}' AND section_id <> "
                                "'a1000000-0000-0000-0000-000000000001' AND end_date < begin_date")}},
      {.name = "NegativeBatchOperationWork",
       .sql = {"UPDATE batch_operations SET plan_worktime_secs = -14400, fact_worktime_secs = -7200"},
       .status = "70",
       .zero_counts = {plan_sql("SELECT count(*) FROM wcg_workload WHERE plan_id = '{}' AND workload < 0"),
                       plan_sql("SELECT count(*) FROM wcg_workload_matrix WHERE plan_id = '{}' AND "
                                "(mrp_workload < 0 OR aps_workload < 0)"),
                       plan_sql("SELECT count(*) FROM resource_operations WHERE plan_id = '{}' AND "
                                "(plan_worktime < 0 OR remain_worktime < 0)")}},
      {.name = "NegativeRouteWork",
       .sql = {"UPDATE route_operations SET norm_item_worktime_secs = -3600"},
       .status = "70",
       .zero_counts = {plan_sql("SELECT count(*) FROM resource_operations WHERE plan_id = '{}' AND "
                                "(plan_worktime < 0 OR remain_worktime < 0 OR duration_secs < 0)")}},
      {.name = "HugeEpsQty",
       .sql = {plan_sql(fmt::format("INSERT INTO plan_parameters VALUES ('{{}}', 'eps_qty', '{}')", I64_MAX))},
       .status = "70",
       .zero_counts = {plan_sql("SELECT count(*) FROM resources WHERE plan_id = '{}' AND (before_qty < 0 OR "
                                "reserved_qty < 0 OR after_qty < 0)"),
                       plan_sql("SELECT count(*) FROM reserves WHERE plan_id = '{}' AND (requirement_qty < 0 OR resource_qty < 0)")}},
  };
}

class HostilePlansE2eTest : public testing::SamplePlanTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void SetUp() override {
    SamplePlanTest::SetUp();
    write_global_params(false);
  }

  // Every result table's rows, as one text per table.
  std::vector<std::string> result_tables() {
    std::vector<std::string> texts;
    for (const char* table : RESULT_TABLES)
      texts.push_back(external.query_rows(fmt::format("SELECT coalesce(string_agg(t::text, E'\\n' ORDER BY t::text), "
                                                      "'') FROM {} t",
                                                      table))
                          .at(0)
                          .at(0)
                          .value_or(""));
    return texts;
  }
};

TEST_P(HostilePlansE2eTest, EndsWrittenOrNamingTheRow) {
  const HostileCase& c = GetParam();
  for (const std::string& sql : c.sql) external.exec(sql);
  const std::vector<std::string> before = result_tables();

  RunResult run = testing::run_tekro(dir, sample_args());
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(plan_status(), c.status);
  for (const std::string& part : c.err_parts) EXPECT_THAT(run.err, HasSubstr(part));
  for (const char* words : PROGRAM_ERROR_WORDS) EXPECT_THAT(run.err, Not(HasSubstr(words)));
  if (c.exit_code != 0) {
    EXPECT_EQ(result_tables(), before) << "a stopped run changed a result table";
    return;
  }
  EXPECT_EQ(external.query_rows(plan_sql("SELECT count(*) > 0 FROM requirements WHERE plan_id = '{}'")).at(0).at(0),
            "t");
  for (const std::string& sql : c.zero_counts) EXPECT_EQ(external.query_rows(sql).at(0).at(0), "0") << sql;
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostilePlansE2eTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tekro
