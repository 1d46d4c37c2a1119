// Building a plan's parameters from the file, the plan row, the rows of
// `plan_parameters` and the command line, against a real database: the
// order of the layers, the fix-ups, and the failures that keep the plan
// waiting.
#include "driver/read_plan_params.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/result_row_fixture.h"
#include "support/temp_dir.h"
#include "tables/plan.h"

namespace tekro {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using testing::PgTestDb;

// Rows of PLAN are read because the fixture's plan row carries this id; rows of OTHER_PLAN are
// there only to be skipped.
const Uid PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
const Uid OTHER_PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000009");

// The bottom layer, which SetUp writes to a temporary file. Its plan_id, plan_begin_date and
// one-entry section map all differ from the fixture's plan and meta data, so a test can see each
// of them replaced.
constexpr std::string_view DEFAULT_FILE = R"(exit_when_all_plans_are_processed = false
run_mrp = true
run_aps = false
use_routes = true
log_max_messages_of_same_type = 0
qty_multiplier = 1000
tech_loss_percent_multiplier = 100
norm_multiplier = 1000
worktime_multiplier = 1
substitution_coefficient_multiplier = 1000
piece_percent_multiplier = 100
complete_percent_multiplier = 100
eps_qty = 1
min_green_indicator_time_secs = 86400
workload_calculation_period_secs = 86400
critical_wcg_percent = 90
fit_resource_operations_to_leadtime = false
enable_absolute_tech_loss = true
enable_relative_tech_loss = true
log_writing_to_db_progress_every_x_rows = 1000
write_batch_size = 100
write_plan_statistics = true
write_queue_2 = true
write_queue_4 = true
resource_operations_horizon_days = 365
wcg_operation_workload_horizon_days = 365
wcg_workload_horizon_days = 365
manufacturing_default_consolidation_secs = 0
purchase_default_consolidation_secs = 0
wcg_matrix_aggregation_window_type = "week"
mrp_wcg_workload_use_operation_end_date = false
use_stock = true
use_current_lots = true
use_current_purchases = true
reserves_condense_req_res_pieces = false
force_use_current_manufacturing_batches = false
plan_id = "ffffffff-0000-0000-0000-000000000000"
plan_begin_date = 1999-01-01T00:00:00
plan_section_type_to_uid = { 7 = "ffffffff-0000-0000-0000-000000000007" }
)";

// Each test gets its own database in the external schema, a connection to it, section codes 1 to 4
// in the meta data, a plan row with three dates set, and the parameters file on disk.
class ReadPlanParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
    // Codes 1 to 4 each map to testing::section_uid(code). PlanRowMetadataAndMasterPlanFixUps
    // expects exactly this map in the result, in place of the file's single entry for 7.
    for (int32_t code = 1; code <= 4; ++code) meta_data.plan_section_type_to_uid[code] = testing::section_uid(code);
    plan.plan_id = PLAN;
    plan.plan_begin_date = NaiveDateTime::from_ymd_hms(2024, 3, 1);
    plan.aps_end_date = NaiveDateTime::from_ymd_hms(2024, 5, 30);
    file_path = dir.write("default_plan_params.toml", DEFAULT_FILE);
  }

  // The row is inserted by position as (plan id, name, value). The literal text NULL becomes SQL
  // NULL instead of a quoted string, so a test can store a missing value. Name and value go inside
  // quotes as they are, so they must not hold a single quote.
  void add_row(const Uid& plan_id, std::string_view name, std::string_view value) {
    db.exec(fmt::format("INSERT INTO plan_parameters VALUES ('{}', '{}', {})", plan_id, name,
                        value == "NULL" ? std::string("NULL") : fmt::format("'{}'", value)));
  }

  // args[0] is the program and args[1] the global params path, so the first extra argument is
  // argument 2 in error sources. Each call opens a new transaction. Stdout is released into `out`
  // on both return and throw, so no capture is left running when an exception leaves.
  PlanParams read(std::vector<std::string> extra_args = {}) {
    std::vector<std::string> args = {"./tekro", "global_params_path=g.toml"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    TransactionCtx tx = ctx->start_transaction();
    ::testing::internal::CaptureStdout();
    try {
      PlanParams params = read_plan_params(tx, plan, meta_data, msg_data, file_path, args);
      out = ::testing::internal::GetCapturedStdout();
      return params;
    } catch (...) {
      out = ::testing::internal::GetCapturedStdout();
      throw;
    }
  }

  // Every message collected so far must be UNKNOWN_PLAN_PARAMETER with a string as its first
  // object; the names come back in message order. msg_data is not cleared between reads, so the
  // names of several reads add up.
  std::vector<std::string> unknown_names() const {
    std::vector<std::string> names;
    for (const Message& m : msg_data.messages) {
      EXPECT_EQ(m.message_type_id, message_type::UNKNOWN_PLAN_PARAMETER);
      EXPECT_EQ(m.objects.at(0).first, object_type::STRING);
      names.push_back(m.objects.at(0).second);
    }
    return names;
  }

  // Declared first, so it is destroyed after every later member, including ctx and its connection
  // to this database.
  PgTestDb db{testing::EXTERNAL_SCHEMA};
  std::unique_ptr<Ctx> ctx;
  MetaData meta_data;
  Plan plan;
  MessagesData msg_data;
  testing::TempDir dir;
  std::string file_path;
  std::string out;
};

// The layers apply as file, then rows, then command line. Within a layer the later entry wins:
// rows 5 then 7 give 7, and arguments 9 then 11 give 11. use_stock keeps the file's true because
// only OTHER_PLAN's row says false.
TEST_F(ReadPlanParamsTest, LaterLayersWin) {
  add_row(PLAN, "run_aps", "true");
  add_row(PLAN, "eps_qty", "5");
  add_row(PLAN, "eps_qty", "7");
  add_row(OTHER_PLAN, "use_stock", "false");  // another plan's row
  add_row(PLAN, "write_batch_size", "250");

  PlanParams without_args = read();
  EXPECT_TRUE(without_args.run_aps) << "the row overrides the file";
  EXPECT_EQ(without_args.eps_qty, 7) << "the later row wins";
  EXPECT_TRUE(without_args.use_stock);
  EXPECT_EQ(without_args.write_batch_size.rows(), 250u);

  // "run_aps=0" reads as false. default_plan_params_path and global_params_path are consumed as
  // paths and add no unknown-name message.
  PlanParams with_args = read({"run_aps=0", "eps_qty=9", "eps_qty=11", "default_plan_params_path=x.toml"});
  EXPECT_FALSE(with_args.run_aps) << "the command line overrides the row";
  EXPECT_EQ(with_args.eps_qty, 11);
  EXPECT_TRUE(msg_data.messages.empty()) << "the path keys are no plan parameters";
}

TEST_F(ReadPlanParamsTest, UnknownCommandLineKeysAreKeptInTheirCopyForm) {
  // Row texts arrive COPY-escaped; a typed key is escaped to match, so the
  // message tables receive it byte for byte.
  add_row(PLAN, "a\\b", "1");  // one backslash, which COPY sends as two
  // The name is escaped byte by byte: the backslash is doubled, the newline becomes backslash-n,
  // and byte 0x02 gets a backslash before it. The row's name is reported before the typed one.
  // run_mrp is known, so it adds no message.
  read({"x\\y\nz\x02w=1", "run_mrp=true"});
  EXPECT_EQ(unknown_names(), (std::vector<std::string>{"a\\\\b", "x\\\\y\\nz\\\x02w"}));
}

TEST_F(ReadPlanParamsTest, UnknownNameInARowAndOnTheCommandLineGivesOneMessage) {
  // COPY sends a backslash or a tab inside a row's text escaped; a typed
  // name is escaped by the same rule, so each reads as one unknown name.
  add_row(PLAN, "no_such_parameter", "1");
  add_row(PLAN, "a\\b", "1");
  // In C++ the text is E'tab\\there', so PostgreSQL stores a real tab. Each of the three names
  // given both as a row and as an argument is reported once. The form feed appears only on the
  // command line and becomes backslash-f.
  db.exec(fmt::format("INSERT INTO plan_parameters VALUES ('{}', E'tab\\there', '1')", PLAN));
  read({"no_such_parameter=2", "a\\b=2", "tab\there=2", "form\ffeed=1"});
  EXPECT_EQ(unknown_names(),
            (std::vector<std::string>{"no_such_parameter", "a\\\\b", "tab\\there", "form\\ffeed"}));
}

// plan_id and plan_begin_date are not settable by any layer: the plan row wins, and both names are
// reported as unknown. "=5" gives an empty name. Names are case-sensitive, so Run_MRP is unknown
// and run_mrp keeps the file's true. The plan row has no MRP end date, so none is set.
TEST_F(ReadPlanParamsTest, PlanRowMetadataAndMasterPlanFixUps) {
  add_row(PLAN, "plan_id", OTHER_PLAN.to_string());
  add_row(PLAN, "plan_begin_date", "2000-01-01 00:00:00");
  PlanParams params = read({"=5", "Run_MRP=false"});
  EXPECT_EQ(params.plan_id, PLAN);
  EXPECT_EQ(params.plan_begin_date, plan.plan_begin_date);
  EXPECT_EQ(params.aps_end_date, plan.aps_end_date);
  EXPECT_FALSE(params.mrp_end_date.has_value());
  EXPECT_EQ(params.master_plan_id, PLAN) << "no layer named a master plan";
  EXPECT_EQ(params.plan_section_type_to_uid, meta_data.plan_section_type_to_uid) << "the file's map is replaced";
  EXPECT_TRUE(params.run_mrp);
  EXPECT_EQ(unknown_names(), (std::vector<std::string>{"plan_id", "plan_begin_date", "", "Run_MRP"}));
  EXPECT_EQ(msg_data.max_same_type_msgs, 0) << "the limit comes last, so the messages above were kept";

  // The echo of the file comes for every plan, the messages after it.
  EXPECT_THAT(out, HasSubstr("Plan parameters file:\n" + std::string(DEFAULT_FILE) + "\n------\n"));
}

// The second read starts with fresh messages and an empty table. There the NULL value gives an
// empty master plan, which falls back to the plan's own id.
TEST_F(ReadPlanParamsTest, MasterPlanFromARow) {
  add_row(PLAN, "master_plan_id", "a0000000-0000-0000-0000-000000000002");
  EXPECT_EQ(read().master_plan_id, Uid::from_uid_str("a0000000-0000-0000-0000-000000000002"));
  msg_data = MessagesData{};
  db.exec("DELETE FROM plan_parameters");
  add_row(PLAN, "master_plan_id", "NULL");  // a NULL reads as the empty text
  EXPECT_EQ(read().master_plan_id, PLAN);
}

// Each case puts a single bad value in one layer. The error's text must hold the parse or range
// message, and the report's first cause must name the parameter and its layer. "false=x" shows
// that an argument splits at its first '=' only. Values 500 and 0 parse but are refused.
TEST_F(ReadPlanParamsTest, UnparsableValuesAndUnusableSettingsAreErrorsNamingTheSource) {
  struct Case {
    std::string name, value, message;
    bool on_command_line = false;
  };
  const Case cases[] = {
      {"qty_multiplier", "1e3", "Could not parse i64: `1e3`"},
      {"use_stock", "NULL", "Could not parse bool: ``"},
      {"run_mrp", "false=x", "Could not parse bool: `false=x`", true},
      {"norm_multiplier", "500", "`norm_multiplier`: 500"},
      {"write_batch_size", "0", "`write_batch_size`: 0", true},
      {"master_plan_id", "A0000000-0000-0000-0000-000000000002", "должен быть записан строчными буквами"},
  };
  // The row is counted from 1 among the rows read for the plan, so a table holding one row names
  // row 1.
  const std::string row_source = fmt::format("из таблицы plan_parameters (план `{}`, строка 1 прочитанных)", PLAN);
  for (const Case& c : cases) {
    // The table is emptied before each case, so only that case's row is read.
    db.exec("DELETE FROM plan_parameters");
    std::vector<std::string> args;
    if (c.on_command_line)
      args.push_back(c.name + "=" + c.value);
    else
      add_row(PLAN, c.name, c.value);
    try {
      read(args);
      ADD_FAILURE() << c.name << " = " << c.value << " was accepted";
    } catch (const Error& error) {
      // The message first, as before; where it came from is its first cause.
      EXPECT_THAT(error.what(), HasSubstr(c.message));
      // Argument 2 is the first one after the program name and global_params_path.
      std::string source = c.on_command_line ? "из командной строки (аргумент 2)" : row_source;
      EXPECT_THAT(error_report(error),
                  HasSubstr(fmt::format("\nCaused by: параметр плана `{}` {}", c.name, source)));
    }
  }

  // A value the file gave is named with the file.
  db.exec("DELETE FROM plan_parameters");
  std::string text(DEFAULT_FILE);
  // 22 is the length of "norm_multiplier = 1000" (15 + 3 + 4), so exactly that line becomes
  // "norm_multiplier = 7". The file is rewritten at the same path.
  text.replace(text.find("norm_multiplier = 1000"), 22, "norm_multiplier = 7");
  file_path = dir.write("default_plan_params.toml", text);
  try {
    read();
    ADD_FAILURE() << "norm_multiplier = 7 was accepted";
  } catch (const Error& error) {
    EXPECT_THAT(error_report(error), HasSubstr(fmt::format("Caused by: параметр плана `norm_multiplier` из файла "
                                                           "параметров плана `{}`",
                                                           file_path)));
  }
}

// "junk" is no uid. The setter ends the process with code 101 instead of throwing, yet the printed
// report still carries the parameter and its source as a cause.
TEST_F(ReadPlanParamsTest, StopInsideTheSetterNamesTheParameter) {
  add_row(PLAN, "master_plan_id", "junk");
  EXPECT_EXIT(read(), ExitedWithCode(101),
              "uid = junk(.|\n)*Caused by: параметр плана `master_plan_id` из таблицы plan_parameters");
}

// The first argument is valid, but one argument without '=' is enough to end the process with code
// 101 and a message quoting it.
TEST_F(ReadPlanParamsTest, ArgumentWithoutEqualsStopsForEveryPlan) {
  EXPECT_EXIT(read({"run_mrp=true", "oops"}), ExitedWithCode(101), "Argument must have the '=' character: oops");
}

}  // namespace
}  // namespace tekro
