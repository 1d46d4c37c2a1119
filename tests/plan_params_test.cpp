// The plan parameters record: reading the default plan parameters file,
// setting parameters by name from texts (with message 14 for unknown
// names), and the refusal of settings the writing cannot work with.
#include "driver/plan_params_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/error.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"
#include "support/temp_dir.h"
#include "tables/plan.h"

namespace tekro {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

// The 36 required keys, each with a value unlike its default.
constexpr std::string_view REQUIRED_KEYS = R"(exit_when_all_plans_are_processed = true
run_mrp = true
run_aps = false
use_routes = true
log_max_messages_of_same_type = 50
qty_multiplier = 1000
tech_loss_percent_multiplier = 100
norm_multiplier = 1000
worktime_multiplier = 1
substitution_coefficient_multiplier = 1000
piece_percent_multiplier = 100
complete_percent_multiplier = 10
eps_qty = 3
min_green_indicator_time_secs = 86400
workload_calculation_period_secs = 3600
critical_wcg_percent = 95
fit_resource_operations_to_leadtime = true
enable_absolute_tech_loss = true
enable_relative_tech_loss = false
log_writing_to_db_progress_every_x_rows = 1000
write_batch_size = 500
write_plan_statistics = true
write_queue_2 = false
write_queue_4 = true
resource_operations_horizon_days = 30
wcg_operation_workload_horizon_days = 31
wcg_workload_horizon_days = -5
manufacturing_default_consolidation_secs = 7
purchase_default_consolidation_secs = 8
wcg_matrix_aggregation_window_type = "month"
mrp_wcg_workload_use_operation_end_date = true
use_stock = true
use_current_lots = false
use_current_purchases = true
reserves_condense_req_res_pieces = true
force_use_current_manufacturing_batches = true
)";

// Returns REQUIRED_KEYS with one key's whole line removed. For example, "run_aps" erases "run_aps
// = false\n". The key must be present: otherwise find returns npos and erase throws
// std::out_of_range.
std::string without_key(std::string_view key) {
  std::string text(REQUIRED_KEYS);
  size_t at = text.find(std::string(key) + " =");
  // The length runs from the key up to and including its '\n' (the + 1), so no empty line is left
  // behind.
  text.erase(at, text.find('\n', at) - at + 1);
  return text;
}

TEST(PlanParamsTest, FileWithTheRequiredKeysOnly) {
  PlanParams p = plan_params_from_file_text("d.toml", REQUIRED_KEYS);
  EXPECT_TRUE(p.exit_when_all_plans_are_processed);
  EXPECT_TRUE(p.run_mrp);
  EXPECT_FALSE(p.run_aps);
  EXPECT_EQ(p.log_max_messages_of_same_type, 50);
  EXPECT_EQ(p.qty_multiplier, 1000);
  EXPECT_EQ(p.complete_percent_multiplier, 10);
  EXPECT_EQ(p.eps_qty, 3);
  EXPECT_EQ(p.critical_wcg_percent, 95);
  EXPECT_FALSE(p.enable_relative_tech_loss);
  // rows() is unsigned, hence the 500u.
  EXPECT_EQ(p.write_batch_size.rows(), 500u);
  EXPECT_FALSE(p.write_queue_2);
  EXPECT_EQ(p.wcg_workload_horizon_days, -5);
  EXPECT_EQ(p.purchase_default_consolidation_secs, 8);
  EXPECT_EQ(p.wcg_matrix_aggregation_window_type, "month");
  EXPECT_FALSE(p.use_current_lots);
  EXPECT_TRUE(p.force_use_current_manufacturing_batches);
  // The optional ones take their defaults.
  EXPECT_TRUE(p.plan_id.is_zero());
  EXPECT_TRUE(p.master_plan_id.is_zero());
  EXPECT_EQ(p.plan_begin_date, NaiveDateTime{});
  EXPECT_FALSE(p.mrp_end_date.has_value());
  EXPECT_FALSE(p.temp_errors);
  EXPECT_TRUE(p.plan_section_type_to_uid.empty());
}

// Optional keys are accepted in several forms. An empty plan_id string gives the zero Uid,
// plan_begin_date is a TOML local date-time, mrp_end_date is quoted text with a space,
// aps_end_date is a bare date read as midnight, and the section map is an inline table keyed by
// integer. An unknown key with a nested value is ignored without error.
TEST(PlanParamsTest, OptionalKeysAndUnknownKeysOfTheFile) {
  std::string text = std::string(REQUIRED_KEYS) +
                     "temp_errors = true\n"
                     "master_plan_id = \"a0000000-0000-0000-0000-000000000002\"\n"
                     "plan_id = \"\"\n"
                     "plan_begin_date = 2024-03-01T08:30:00\n"
                     "mrp_end_date = \"2024-06-01 00:00:00\"\n"
                     "aps_end_date = 2024-12-31\n"
                     "plan_section_type_to_uid = { 1 = \"a1000000-0000-0000-0000-000000000001\" }\n"
                     "no_such_parameter = { nested = [1, 2] }\n";
  PlanParams p = plan_params_from_file_text("d.toml", text);
  EXPECT_TRUE(p.temp_errors);
  EXPECT_EQ(p.master_plan_id, Uid::from_uid_str("a0000000-0000-0000-0000-000000000002"));
  // An empty id string is read as the zero Uid rather than refused.
  EXPECT_TRUE(p.plan_id.is_zero());
  EXPECT_EQ(p.plan_begin_date, NaiveDateTime::from_ymd_hms(2024, 3, 1, 8, 30));
  EXPECT_EQ(p.mrp_end_date, NaiveDateTime::from_ymd_hms(2024, 6, 1));
  EXPECT_EQ(p.aps_end_date, NaiveDateTime::from_ymd_hms(2024, 12, 31));
  EXPECT_EQ(p.plan_section_type_to_uid.at(1), Uid::from_uid_str("a1000000-0000-0000-0000-000000000001"));
}

// read_default_plan_params prints the file text verbatim between separator lines. It then takes
// plan_id and the three dates from the Plan row, so the file's own plan_id and 1999 begin date are
// replaced. The file deliberately ends without a line break, and the expected echo is the text
// followed by "\n------".
TEST(PlanParamsTest, ReadDefaultEchoesTheFileAndTakesThePlanRow) {
  testing::TempDir dir;
  std::string text = std::string(REQUIRED_KEYS) + "plan_id = \"ffffffff-0000-0000-0000-000000000000\"\n" +
                     "plan_begin_date = 1999-01-01T00:00:00";  // no final line break
  std::string path = dir.write("d.toml", text);
  Plan plan;
  plan.plan_id = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
  plan.plan_begin_date = NaiveDateTime::from_ymd_hms(2024, 3, 1);
  plan.mrp_end_date = NaiveDateTime::from_ymd_hms(2024, 5, 1);
  plan.aps_end_date = NaiveDateTime::from_ymd_hms(2024, 5, 30);

  ::testing::internal::CaptureStdout();
  PlanParams p = read_default_plan_params(plan, path);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n\n------\n\nPlan parameters file:\n" + text + "\n------\n\n\n");
  EXPECT_EQ(p.plan_id, plan.plan_id);
  EXPECT_EQ(p.plan_begin_date, plan.plan_begin_date);
  EXPECT_EQ(p.mrp_end_date, plan.mrp_end_date);
  EXPECT_EQ(p.aps_end_date, plan.aps_end_date);
}

// Each bad text must end the process with exit code 101, with stderr matching the case's message,
// which is used as a regular expression.
TEST(PlanParamsTest, BadFilesStop) {
  struct Case {
    std::string text;
    std::string message;
  };
  // The second case keeps only the text before run_mrp, that is, the single
  // exit_when_all_plans_are_processed line, so run_mrp is the first required key missing. A
  // repeated eps_qty is a duplicate key, which is a TOML error. Wrong types, a negative or zero
  // batch size, and 2147483648 for an i32 field must each name their key.
  const Case cases[] = {
      {without_key("write_queue_4"), "нет обязательного ключа `write_queue_4`"},
      // The first missing key in the record's order is named.
      {without_key("use_stock").substr(0, without_key("use_stock").find("run_mrp")),
       "нет обязательного ключа `run_mrp`"},
      {std::string(REQUIRED_KEYS) + "eps_qty = 4\n", "TOML"},
      {"run_mrp = 1\n" + without_key("run_mrp"), "run_mrp"},
      {"write_batch_size = -1\n" + without_key("write_batch_size"), "write_batch_size"},
      {"write_batch_size = 0\n" + without_key("write_batch_size"), "`write_batch_size` должно быть целым числом не меньше 1"},
      {"critical_wcg_percent = 2147483648\n" + without_key("critical_wcg_percent"), "critical_wcg_percent"},
      {"wcg_matrix_aggregation_window_type = 1\n" + without_key("wcg_matrix_aggregation_window_type"),
       "wcg_matrix_aggregation_window_type"},
      {std::string(REQUIRED_KEYS) + "master_plan_id = \"not-an-id\"\n", "not-an-id"},
      {std::string(REQUIRED_KEYS) + "run_mrp = = true\n", "TOML"},
      // A wrongly typed value is reported before a missing key, even when
      // the missing key comes first in the record.
      {"temp_errors = 1\n" + without_key("run_mrp"), "temp_errors"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(plan_params_from_file_text("d.toml", c.text), ExitedWithCode(101), c.message) << c.text;

  testing::TempDir dir;
  // A missing file also exits with code 101. The pattern accepts any directory before absent.toml
  // because the path lies in the temp dir, and it escapes the final dot.
  EXPECT_EXIT(read_default_plan_params(Plan{}, dir.file("absent.toml")), ExitedWithCode(101),
              "Ошибка открытия файла: `.*absent.toml`\\.\n");
}

// Fixture for update_param_by_name. params starts from REQUIRED_KEYS, msg_data collects the
// messages raised for unknown names, and echo accumulates what each successful set prints.
class UpdateParamByNameTest : public ::testing::Test {
 protected:
  void SetUp() override { params = plan_params_from_file_text("d.toml", REQUIRED_KEYS); }

  // Captures stdout around the call. On an exception, the capture is ended and its output dropped
  // before rethrowing, because gtest allows only one stdout capturer at a time and the next set
  // would otherwise fail. Only successful calls add to echo.
  void set(std::string_view name, std::string_view value) {
    ::testing::internal::CaptureStdout();
    try {
      update_param_by_name(params, name, value, msg_data);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    echo += ::testing::internal::GetCapturedStdout();
  }

  PlanParams params;
  MessagesData msg_data;
  std::string echo;
};

// Booleans accept Russian yes and no words in any letter case, as well as "t" and "1". Integers
// accept a leading '+' and negatives. "\\N" clears a string to empty, while any other text is kept
// as is, including case and trailing space. An empty Uid text gives the zero Uid. None of these
// calls adds a message.
TEST_F(UpdateParamByNameTest, ParsesEachKind) {
  set("use_stock", "нет");
  EXPECT_FALSE(params.use_stock);
  set("use_stock", "Да");
  EXPECT_TRUE(params.use_stock);
  set("run_aps", "t");
  EXPECT_TRUE(params.run_aps);
  set("qty_multiplier", "+100");
  EXPECT_EQ(params.qty_multiplier, 100);
  set("min_green_indicator_time_secs", "-1");
  EXPECT_EQ(params.min_green_indicator_time_secs, -1);
  set("write_batch_size", "7");
  EXPECT_EQ(params.write_batch_size.rows(), 7u);
  set("wcg_matrix_aggregation_window_type", "\\N");
  EXPECT_EQ(params.wcg_matrix_aggregation_window_type, "");
  set("wcg_matrix_aggregation_window_type", "Day ");
  EXPECT_EQ(params.wcg_matrix_aggregation_window_type, "Day ");
  set("master_plan_id", "a0000000-0000-0000-0000-000000000002");
  EXPECT_EQ(params.master_plan_id, Uid::from_uid_str("a0000000-0000-0000-0000-000000000002"));
  set("master_plan_id", "");
  EXPECT_TRUE(params.master_plan_id.is_zero());
  set("temp_errors", "1");
  EXPECT_TRUE(params.temp_errors);
  EXPECT_TRUE(msg_data.messages.empty());
}

// Each rejected value must throw an Error whose what() equals the case's message exactly. A copy
// taken before each case shows that the checked fields keep their earlier values.
TEST_F(UpdateParamByNameTest, BadValuesAreErrorsAndLeaveTheField) {
  struct Case {
    std::string name, value, message;
  };
  const Case cases[] = {
      {"qty_multiplier", "1e3", "Could not parse i64: `1e3`"},
      {"qty_multiplier", "1 000", "Could not parse i64: `1 000`"},
      {"qty_multiplier", "", "Could not parse i64: ``"},
      {"use_stock", "yes", "Could not parse bool: `yes`"},
      {"run_mrp", "false=x", "Could not parse bool: `false=x`"},
      {"eps_qty", "\\N", "Could not parse i64: `\\N`"},
      {"critical_wcg_percent", "2147483648", "Could not parse i32: `2147483648`"},
      {"write_batch_size", "0", "Недопустимое значение параметра плана `write_batch_size`: 0. Размер пакета записи "
                                "должен быть не меньше 1."},
      {"write_batch_size", "-5", "Недопустимое значение параметра плана `write_batch_size`: -5. Размер пакета записи "
                                 "должен быть не меньше 1."},
  };
  for (const Case& c : cases) {
    PlanParams before = params;
    try {
      set(c.name, c.value);
      ADD_FAILURE() << c.name << "=" << c.value << " was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_EQ(params.qty_multiplier, before.qty_multiplier);
    EXPECT_EQ(params.use_stock, before.use_stock);
    EXPECT_EQ(params.run_mrp, before.run_mrp);
    EXPECT_EQ(params.write_batch_size, before.write_batch_size);
  }
  // A malformed Uid text is not thrown as an Error: it ends the process with code 101, and the
  // text appears in stderr.
  EXPECT_EXIT(set("master_plan_id", "a0000000"), ExitedWithCode(101), "a0000000");
}

// Names must match exactly. A different case, a trailing space and the empty name are all unknown,
// and plan_id, plan_begin_date and plan_section_type_to_uid cannot be set by name either. Seven
// calls yield six messages. Each message carries the name as its only string object, in call
// order, and none of the fields change.
TEST_F(UpdateParamByNameTest, UnknownNamesRaiseMessage14Once) {
  PlanParams before = params;
  for (std::string_view name : {"Run_MRP", "run_mrp ", "plan_id", "plan_begin_date", "plan_section_type_to_uid",
                                "", "Run_MRP"})
    set(name, "whatever");
  EXPECT_EQ(params.run_mrp, before.run_mrp);
  EXPECT_EQ(params.plan_id, before.plan_id);
  ASSERT_EQ(msg_data.messages.size(), 6u) << "the repeated name is recorded once";
  for (const Message& m : msg_data.messages) {
    EXPECT_EQ(m.message_type_id, message_type::UNKNOWN_PLAN_PARAMETER);
    ASSERT_EQ(m.objects.size(), 1u);
    EXPECT_EQ(m.objects[0].first, object_type::STRING);
  }
  EXPECT_EQ(msg_data.messages[0].objects[0].second, "Run_MRP");
  EXPECT_EQ(msg_data.messages[1].objects[0].second, "run_mrp ");
  EXPECT_EQ(msg_data.messages[5].objects[0].second, "");
  EXPECT_THAT(echo, HasSubstr("Строка (Run_MRP)"));
}

// check_usable accepts multipliers of 1, 10 and 10^12. It refuses 0, 7, -10, 10^13, 1001 and 20,
// naming both the field and the value.
TEST(PlanParamsCheckTest, MultipliersMustBePowersOfTen) {
  PlanParams good = plan_params_from_file_text("d.toml", REQUIRED_KEYS);
  EXPECT_NO_THROW(good.check_usable());
  for (int64_t value : {int64_t{1}, int64_t{10}, int64_t{1'000'000'000'000}}) {
    PlanParams p = good;
    p.worktime_multiplier = value;
    EXPECT_NO_THROW(p.check_usable()) << value;
  }
  struct Case {
    int64_t PlanParams::*field;
    int64_t value;
    std::string name;
  };
  const Case bad[] = {
      {&PlanParams::qty_multiplier, 0, "qty_multiplier"},
      {&PlanParams::norm_multiplier, 7, "norm_multiplier"},
      {&PlanParams::worktime_multiplier, -10, "worktime_multiplier"},
      {&PlanParams::piece_percent_multiplier, 10'000'000'000'000, "piece_percent_multiplier"},
      {&PlanParams::complete_percent_multiplier, 1001, "complete_percent_multiplier"},
      {&PlanParams::tech_loss_percent_multiplier, 20, "tech_loss_percent_multiplier"},
  };
  for (const Case& c : bad) {
    PlanParams p = good;
    // The member pointer lets one loop set a different int64 field for each case on a fresh copy
    // of good.
    p.*c.field = c.value;
    try {
      p.check_usable();
      ADD_FAILURE() << c.name << " = " << c.value << " was accepted";
    } catch (const Error& error) {
      // For example, the message must contain "`norm_multiplier`: 7", with the name in backticks,
      // then ": " and the value.
      EXPECT_THAT(error.what(), HasSubstr("`" + c.name + "`: " + std::to_string(c.value)));
    }
  }
  PlanParams p = good;
  p.substitution_coefficient_multiplier = 3;  // not a writer scale
  EXPECT_NO_THROW(p.check_usable());
}

// Coefficients are divided by the substitution multiplier, and a window
// type that names no window stopped the APS only once it had a row to
// aggregate: both are refused as the parameters are read.
TEST(PlanParamsCheckTest, SubstitutionMultiplierAndMatrixWindowMustNameSomething) {
  // Lower-case window names from day to year are accepted. Capitalised, unknown or empty names are
  // refused, as is a zero or negative substitution multiplier. Here check_usable is given a
  // callback that maps a parameter name to a source text, and that text must appear as the cause
  // in the error report.
  PlanParams good = plan_params_from_file_text("d.toml", REQUIRED_KEYS);
  for (std::string_view window : {"day", "week", "month", "quarter", "year"}) {
    PlanParams p = good;
    p.wcg_matrix_aggregation_window_type = window;
    EXPECT_NO_THROW(p.check_usable()) << window;
  }
  struct Case {
    int64_t multiplier;
    std::string window;
    std::string message;
  };
  // An empty window shows as nothing between ": " and the final period.
  const Case bad[] = {
      {0, "month", "`substitution_coefficient_multiplier`: 0"},
      {-1000, "month", "`substitution_coefficient_multiplier`: -1000"},
      {1000, "weekly", "`wcg_matrix_aggregation_window_type`: weekly"},
      {1000, "Day", "`wcg_matrix_aggregation_window_type`: Day"},
      {1000, "", "`wcg_matrix_aggregation_window_type`: ."},
  };
  for (const Case& c : bad) {
    PlanParams p = good;
    p.substitution_coefficient_multiplier = c.multiplier;
    p.wcg_matrix_aggregation_window_type = c.window;
    try {
      p.check_usable([](std::string_view name) { return fmt::format("source of {}", name); });
      ADD_FAILURE() << c.message << " was accepted";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
      // Takes the text between the first two backticks. For example,
      // "`substitution_coefficient_multiplier`: 0" gives substitution_coefficient_multiplier.
      const std::string name = c.message.substr(1, c.message.find('`', 1) - 1);
      EXPECT_THAT(error_report(error), HasSubstr("\nCaused by: source of " + name));
    }
  }
}

// A size below 1 cannot be held: a setting is refused as it enters, and a
// size the program fixes at 0 is a bug.
TEST(WriteBatchSizeTest, HoldsOnlySizesOfAtLeastOneRow) {
  // A default WriteBatchSize holds one row. from_setting accepts values from 1 up to INT64_MAX and
  // throws Error for 0 or less, while of(0) ends the process with code 101 instead of throwing.
  EXPECT_EQ(WriteBatchSize{}.rows(), 1u);
  EXPECT_EQ(WriteBatchSize::from_setting(1).rows(), 1u);
  EXPECT_EQ(WriteBatchSize::from_setting(INT64_MAX).rows(), uint64_t(INT64_MAX));
  for (int64_t setting : {int64_t{0}, int64_t{-1}, INT64_MIN})
    EXPECT_THROW(WriteBatchSize::from_setting(setting), Error) << setting;
  EXPECT_EQ(WriteBatchSize::of(500).rows(), 500u);
  EXPECT_EXIT(WriteBatchSize::of(0), ExitedWithCode(101), "at least one row");
}

}  // namespace
}  // namespace tekro
