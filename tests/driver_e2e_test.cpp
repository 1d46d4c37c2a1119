// The built program as a child process against real databases: the
// start-up output and exit codes, a whole plan from status 2 to 70 with its
// statistics and message tables in both databases, and the failures that
// leave a plan waiting (2) or half written (10).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <functional>

#include <fmt/format.h>

#include "messages/object_types.h"
#include "params/global_params.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/tekro_process.h"
#include "support/temp_dir.h"

namespace tekro {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::PgTestDb;
using testing::Row;
using testing::Rows;

constexpr const char* PLAN = "a0000000-0000-0000-0000-000000000003";
constexpr const char* PASSWORD = testing::TEST_PASSWORD;

using testing::global_params_text;
using testing::run_tekro;
using testing::RunResult;

// What every run prints first: the argument list, the object-type codes
// and an empty line.
std::string startup_header(const std::vector<std::string>& args) {
  std::vector<std::string> all = {TEKRO_EXECUTABLE};
  all.insert(all.end(), args.begin(), args.end());
  std::string header = "Args: [";
  for (size_t i = 0; i < all.size(); ++i) header += (i ? ", \"" : "\"") + all[i] + "\"";
  return header + "]\n" + object_type_codes_text() + "\n";
}

// Start-up faults stop the program before it connects: these tests need no
// database, and the file names one that does not exist.
class DriverStartupTest : public ::testing::Test {
 protected:
  void write_global_params() { dir.write("global_params.toml", global_params_text(unreached(), 1)); }

  static GlobalParams unreached() {
    GlobalParams g;
    g.external_pg_host = "/nonexistent";
    g.external_pg_user = "nobody";
    g.external_pg_dbname = "never_connected";
    return g;
  }

  testing::TempDir dir;
};

// The reference schema and the sample plan in the external database, an
// internal database for the tests that write one, and the default plan
// parameters file.
class DriverE2eTest : public testing::SamplePlanTest {};

TEST_F(DriverStartupTest, ArgumentWithoutEqualsStopsBeforeAnyFileIsRead) {
  write_global_params();
  std::vector<std::string> args = {"global_params_path=global_params.toml", "broken"};
  RunResult run = run_tekro(dir, args);
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.out, startup_header(args)) << "nothing after the header: the file was not read";
  EXPECT_THAT(run.err, HasSubstr("Argument must have the '=' character: broken"));
}

TEST_F(DriverStartupTest, StartupStopsOnAMissingOrBadGlobalParamsFile) {
  // Default paths, and none of the files is in the working folder.
  RunResult missing = run_tekro(dir, {});
  EXPECT_EQ(missing.exit_code, 101);
  EXPECT_EQ(missing.out, startup_header({}));
  EXPECT_THAT(missing.err, HasSubstr("Ошибка открытия файла: `global_params.toml`."));

  std::string bad = global_params_text(unreached(), 1) + "write_external = false\n";
  dir.write("bad.toml", bad);
  RunResult repeated = run_tekro(dir, {"global_params_path=bad.toml"});
  EXPECT_EQ(repeated.exit_code, 101);
  EXPECT_THAT(repeated.out, HasSubstr("Global parameters file:\n"));
  EXPECT_THAT(repeated.out + repeated.err, Not(HasSubstr(PASSWORD)));
  EXPECT_THAT(repeated.err, HasSubstr("write_external"));
}

TEST_F(DriverE2eTest, FailedLoginIsAnErrorValueAndLeavesTheTextLog) {
  external.exec("INSERT INTO plan_text_log VALUES ('x', 1, now(), 'from an earlier run')");
  write_global_params(false, 1, "no_such_login");
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml"});
  EXPECT_EQ(run.exit_code, 1);
  // The client library's own message on the "Error: " line, nothing added.
  EXPECT_THAT(run.err, StartsWith("Error: connection to server"));
  EXPECT_THAT(run.err, HasSubstr("\"no_such_login\""));
  EXPECT_THAT(run.err, Not(HasSubstr("Caused by")));
  EXPECT_THAT(run.out + run.err, Not(HasSubstr(PASSWORD)));
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM plan_text_log"), (Rows{{"1"}}));
  EXPECT_EQ(plan_status(), "2");
}

TEST_F(DriverE2eTest, EmptyInternalLoginIsRefusedBeforeAnyStatement) {
  // write_internal with the internal keys left out: libpq would fill the
  // user and database from PGUSER and PGDATABASE (set in this test's
  // environment) and reach a database nobody named.
  external.exec("INSERT INTO plan_text_log VALUES ('x', 1, now(), 'from an earlier run')");
  std::string text = global_params_text(testing::global_params_for(external), 1);
  const std::string_view off = "write_internal = false";
  text.replace(text.find(off), off.size(), "write_internal = true");
  dir.write("global_params.toml", text);
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                  "default_plan_params_path=default_plan_params.toml",
                                  "exit_when_all_plans_are_processed=true"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, StartsWith("Error: "));
  EXPECT_THAT(run.err, HasSubstr("`internal_pg_user`"));
  // Not even the start-up's emptying of the text log ran.
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM plan_text_log"), (Rows{{"1"}}));
  EXPECT_EQ(plan_status(), "2");
}

TEST_F(DriverE2eTest, SamplePlanRunsToStatus70InBothDatabases) {
  create_internal_db();
  write_global_params(true);
  std::vector<std::string> args = {"global_params_path=global_params.toml",
                                   "default_plan_params_path=default_plan_params.toml",
                                   "exit_when_all_plans_are_processed=true", "no_such_parameter=1"};
  RunResult run = run_tekro(dir, args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Start-up output, then the echo with both passwords masked.
  EXPECT_THAT(run.out,
              StartsWith(startup_header(args) + "\n\n------\n\nGlobal parameters file:\nwrite_internal = true\n"));
  EXPECT_THAT(run.out, HasSubstr("external_pg_password = \"********\"\n"));
  EXPECT_THAT(run.out, HasSubstr("internal_pg_password = '''********'''\n"));
  EXPECT_THAT(run.out, Not(HasSubstr(PASSWORD)));
  EXPECT_THAT(run.out, HasSubstr("Plan parameters file:\n"));
  EXPECT_THAT(run.out, HasSubstr(fmt::format("[INFO]: Найден план `{}`", PLAN)));

  EXPECT_EQ(plan_status(), "70");
  // Stage rows and one row per taken queue row, in queue order.
  Rows stats = statistics();
  ASSERT_EQ(stats.size(), 23u);
  EXPECT_EQ(stats.front(), (Row{"1", "reading_data"}));
  EXPECT_EQ(stats[1], (Row{"2", "calculation"}));
  EXPECT_EQ(stats[19], (Row{"20", "messages"}));
  EXPECT_EQ(stats.back(), (Row{"23", "finished"}));
  std::string internal_stats = internal_table("plan_statistics");
  EXPECT_EQ(internal().query_rows(fmt::format("SELECT count(*) FROM \"{}\"", internal_stats)), (Rows{{"23"}}));

  // The unknown command-line key became message 14, then the sample's bad
  // data its messages (db/sample/sample_plan_cases.sql), in both databases:
  // the cycle of its product structure is cut (12), and the MRP leaves out
  // the material of each of the two new batches below the cut (2).
  EXPECT_EQ(external.query_rows("SELECT message_id, message_type_id, object_id1, object_id3 FROM messages "
                                "ORDER BY message_id"),
            (Rows{{"1", "14", "no_such_parameter", ""},
                  {"2", "15", "substitutions", "e0000000-0000-0000-0000-000000000007"},
                  {"3", "13", "bom_materials", "e0000000-0000-0000-0000-000000000009"},
                  {"4", "13", "builds", "e0000000-0000-0000-0000-00000000000a"},
                  {"5", "15", "mrp_schemes_raw", "e0000000-0000-0000-0000-000000000007"},
                  {"6", "12", "", ""},
                  {"7", "2", "19", ""},
                  {"8", "2", "18", ""}}));
  EXPECT_EQ(internal().query_rows(fmt::format("SELECT count(*) FROM \"{}\"", internal_table("messages"))),
            (Rows{{"8"}}));

  // Every build under section MRP, the three artificial ones and the one
  // that takes the idle cover batch (db/sample/sample_plan_mrp.sql)
  // included, and the product trees of the ordinary builds with a product,
  // the one due after the plan's end included.
  EXPECT_EQ(external.query_rows(fmt::format(
                "SELECT count(*), count(*) FILTER (WHERE is_incorrect) FROM builds WHERE section_id = '{}'",
                "a1000000-0000-0000-0000-000000000002")),
            (Rows{{"11", "1"}}));
  EXPECT_EQ(external.query_rows("SELECT count(*), count(DISTINCT build_id) FROM build_tree_nodes"),
            (Rows{{"31", "6"}}));
  EXPECT_EQ(internal().query_rows(fmt::format("SELECT count(*) FROM \"{}\"", internal_table("build_tree_nodes"))),
            (Rows{{"31"}}));
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM message_types"), (Rows{{"19"}}));
  EXPECT_EQ(internal().query_rows(fmt::format("SELECT count(*) FROM \"{}\"", internal_table("message_types"))),
            (Rows{{"19"}}));

  // The idle cover batch is taken whole by a build of type 5, due on its
  // delivery date; the bearings' buffer (10 on stock, 20 to 60) orders 50
  // on 1 March, which the pumps use, and 60 more once they have, which
  // nothing uses and which ends on the date of that evaluation.
  EXPECT_EQ(external.query_rows(fmt::format(
                "SELECT build_id, build_name, required_qty, due_date FROM builds "
                "WHERE section_id = '{}' AND build_type = 5",
                "a1000000-0000-0000-0000-000000000002")),
            (Rows{{"9", "ЗНП Заказ на производство 9 от 04.03.2024", "6000", "2024-03-15 00:00:00"}}));

  // What the sample leaves uncovered (db/sample/sample_plan_shortfalls.sql):
  // the cover batch's bolts, which have no scheme, and its gaskets, whose
  // scheme takes current resources only, get no reserve and are problem
  // quantities; the pumps due after the plan's end get no requirement.
  EXPECT_EQ(external.query_rows(fmt::format(
                "SELECT rq.item_code, rq.required_qty, rq.problem_qty, rq.is_incorrect::text FROM requirements rq "
                "WHERE rq.section_id = '{}' AND NOT EXISTS (SELECT 1 FROM reserves rs WHERE rs.section_id = "
                "rq.section_id AND rs.requirement_id = rq.requirement_id) ORDER BY rq.requirement_id",
                "a1000000-0000-0000-0000-000000000002")),
            (Rows{{"М10", "24000", "24000", "true"}, {"ПР-10", "6000", "6000", "false"}}));
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM requirements WHERE basis_build_id = 8"), (Rows{{"0"}}));
  EXPECT_EQ(external.query_rows(fmt::format(
                "SELECT before_qty, reserved_qty, end_date FROM resources WHERE section_id = '{}' "
                "AND item_code = '6204' AND resource_type = 5 ORDER BY resource_id",
                "a1000000-0000-0000-0000-000000000002")),
            (Rows{{"50000", "50000", "2024-03-26 12:00:00"}, {"60000", "0", "2024-04-13 18:00:00"}}));

  // The text log: the line that found the plan still carries the id the
  // client held before (none), the plan's own lines carry its id.
  EXPECT_EQ(external.query_rows(fmt::format("SELECT plan_id FROM plan_text_log WHERE text = 'Найден план `{}`'", PLAN)),
            (Rows{{"00000000-0000-0000-0000-000000000000"}}));
  EXPECT_EQ(external.query_rows(
                "SELECT plan_id FROM plan_text_log WHERE text LIKE 'План обработан. Длительность: %s'"),
            (Rows{{PLAN}}));
  // The sample runs both planners, so every stage of the time budget is timed.
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM plan_text_log WHERE text ~ "
                                "'^Длительность этапов: загрузка [0-9.]+s, постобработка [0-9.]+s, "
                                "MRP [0-9.]+s, APS [0-9.]+s, запись [0-9.]+s$'"),
            (Rows{{"1"}}));
}

TEST_F(DriverE2eTest, WithoutAPlannerTheResourcesAreWrittenAsLoaded) {
  write_global_params(false);
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                  "default_plan_params_path=default_plan_params.toml",
                                  "exit_when_all_plans_are_processed=true", "run_mrp=false", "run_aps=false"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(plan_status(), "70");
  // Every loaded resource under section MRP, with the quantities and dates
  // it was read with; stock adds no time, every other resource 1 second.
  const std::string columns =
      "resource_id, resource_type, before_qty, reserved_qty, after_qty, delivery_date, begin_date, end_date";
  auto section_rows = [&](const char* section) {
    return external.query_rows(fmt::format("SELECT {} FROM resources WHERE plan_id = '{}' AND section_id = '{}' "
                                           "ORDER BY resource_id",
                                           columns, PLAN, section));
  };
  const Rows loaded = section_rows("a1000000-0000-0000-0000-000000000001");
  ASSERT_GT(loaded.size(), 3u);
  EXPECT_EQ(section_rows("a1000000-0000-0000-0000-000000000002"), loaded);
  EXPECT_EQ(external.query_rows(fmt::format(
                "SELECT count(*) FILTER (WHERE added_sec = CASE WHEN resource_type = 1 THEN 0 ELSE 1 END), "
                "count(*) FILTER (WHERE is_used OR mrp_number <> 0) FROM resources WHERE plan_id = '{}' "
                "AND section_id = '{}'",
                PLAN, "a1000000-0000-0000-0000-000000000002")),
            (Rows{{std::to_string(loaded.size()), "0"}}));
}

TEST_F(DriverE2eTest, FailingQueueRowKeepsEarlierRowsAndStatus10) {
  // The table of queue row 21 is missing, so writing fails there, after
  // row 20 ("messages") has been committed.
  external.exec("DROP TABLE message_references");
  write_global_params(false);
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                  "default_plan_params_path=default_plan_params.toml",
                                  "exit_when_all_plans_are_processed=true", "unknown_one=1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, StartsWith("Error: "));
  EXPECT_THAT(run.err, HasSubstr("message_references"));
  EXPECT_EQ(plan_status(), "10");
  EXPECT_EQ(external.query_rows("SELECT object_id1 FROM messages WHERE message_type_id = 14"),
            (Rows{{"unknown_one"}}));
  Rows stats = statistics();
  ASSERT_FALSE(stats.empty());
  EXPECT_EQ(stats.back(), (Row{"21", "messages_references"})) << "no later row and no \"finished\"";
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM message_types"), (Rows{{"0"}}));
}

TEST_F(DriverE2eTest, UnusablePlanParametersKeepThePlanWaiting) {
  external.exec(fmt::format("INSERT INTO plan_parameters VALUES ('{}', 'norm_multiplier', '250')", PLAN));
  external.exec("INSERT INTO plan_text_log VALUES ('x', 1, now(), 'kept: text_log_level is 0')");
  write_global_params(false, 0);
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                  "default_plan_params_path=default_plan_params.toml"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, StartsWith("Error: "));
  EXPECT_THAT(run.err, HasSubstr("norm_multiplier"));
  EXPECT_EQ(plan_status(), "2");
  EXPECT_TRUE(statistics().empty());
  EXPECT_EQ(external.query_rows("SELECT text FROM plan_text_log"), (Rows{{"kept: text_log_level is 0"}}));

  // A zero batch size on the command line fails the same way.
  external.exec("DELETE FROM plan_parameters WHERE parameter_name = 'norm_multiplier'");
  RunResult zero = run_tekro(dir, {"global_params_path=global_params.toml",
                                   "default_plan_params_path=default_plan_params.toml", "write_batch_size=0"});
  EXPECT_EQ(zero.exit_code, 1);
  EXPECT_THAT(zero.err, HasSubstr("write_batch_size"));
  EXPECT_EQ(plan_status(), "2");
}

TEST_F(DriverE2eTest, EveryWaitingPlanIsProcessedBeforeTheProcessEnds) {
  // A second waiting plan with the same master plan and write queue.
  constexpr const char* SECOND = "a0000000-0000-0000-0000-000000000004";
  external.exec(fmt::format(
      "INSERT INTO plans (plan_id, mrp_begin_date, mrp_end_date, aps_horizon_days, status, write_queue_id) "
      "SELECT '{0}', mrp_begin_date, mrp_end_date, NULL, 2, write_queue_id FROM plans WHERE plan_id = '{1}';"
      "INSERT INTO plan_parameters (plan_id, parameter_name, parameter_value) "
      "SELECT '{0}', parameter_name, parameter_value FROM plan_parameters WHERE plan_id = '{1}'",
      SECOND, PLAN));
  write_global_params(false);
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                  "default_plan_params_path=default_plan_params.toml",
                                  "exit_when_all_plans_are_processed=true"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(external.query_rows("SELECT plan_id, status::text FROM plans WHERE status <> 70"), Rows{});
  EXPECT_EQ(external.query_rows(fmt::format(
                "SELECT count(*) FROM plan_statistics WHERE plan_id = '{}' AND table_pg_name = 'finished'", SECOND)),
            (Rows{{"1"}}));
}

TEST_F(DriverE2eTest, MissingStageRowInTheWriteQueueStops) {
  // Each stage row is looked up when its stage begins: the run stops there,
  // keeping the status and the statistics rows of the stages before it.
  struct Case {
    const char* stage;
    const char* status;
    Row last_statistics_row;  // empty: none
  };
  const Case cases[] = {
      {"reading_data", "2", {}},
      {"calculation", "2", {"1", "reading_data"}},
      {"finished", "70", {"22", "message_types"}},
  };
  external.exec("CREATE TABLE full_queue AS SELECT * FROM meta_tables_write_queue");
  write_global_params(false);
  for (const Case& c : cases) {
    external.exec(fmt::format(
        "UPDATE plans SET status = 2 WHERE plan_id = '{}'; DELETE FROM meta_tables_write_queue;"
        "INSERT INTO meta_tables_write_queue SELECT * FROM full_queue WHERE table_pg_name <> '{}'",
        PLAN, c.stage));
    RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                    "default_plan_params_path=default_plan_params.toml",
                                    "exit_when_all_plans_are_processed=true"});
    EXPECT_EQ(run.exit_code, 101) << c.stage;
    EXPECT_THAT(run.err, HasSubstr(fmt::format("No table found with name `{}`", c.stage)));
    EXPECT_EQ(plan_status(), c.status) << c.stage;
    Rows stats = statistics();
    if (c.last_statistics_row.empty())
      EXPECT_TRUE(stats.empty()) << c.stage;
    else
      EXPECT_TRUE(!stats.empty() && stats.back() == c.last_statistics_row) << c.stage;
  }
  // Stopped after status 70: the results are all written.
  EXPECT_EQ(external.query_rows("SELECT count(*) FROM message_types"), (Rows{{"19"}}));
}

TEST_F(DriverE2eTest, FailedInternalCommitAfterTheExternalOneKeepsStatus10) {
  // The internal messages table refuses its rows only at commit (a deferred
  // constraint trigger), after the external commit of the same queue row.
  create_internal_db();
  const std::string messages = internal_table("messages");
  internal().exec(fmt::format(
      "CREATE FUNCTION refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
      "$$ BEGIN RAISE EXCEPTION 'refused at commit'; END $$;"
      "CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER INSERT ON \"{}\" "
      "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_at_commit()",
      messages));
  write_global_params(true);
  RunResult run = run_tekro(dir, {"global_params_path=global_params.toml",
                                  "default_plan_params_path=default_plan_params.toml",
                                  "exit_when_all_plans_are_processed=true", "unknown_one=1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, StartsWith("Error: "));
  EXPECT_THAT(run.err, HasSubstr("refused at commit"));
  // The database and the queue row are named among the causes.
  EXPECT_THAT(run.err, HasSubstr(fmt::format("\nCaused by: фиксация строки 20 очереди записи (таблица `messages`) во "
                                             "внутренней базе `{}`",
                                             internal().name())));
  EXPECT_EQ(plan_status(), "10");
  EXPECT_EQ(external.query_rows("SELECT object_id1 FROM messages WHERE message_type_id = 14"),
            (Rows{{"unknown_one"}}));
  EXPECT_EQ(internal().query_rows(fmt::format("SELECT count(*) FROM \"{}\"", messages)), (Rows{{"0"}}));
  Rows stats = statistics();
  ASSERT_FALSE(stats.empty());
  EXPECT_EQ(stats.back(), (Row{"20", "messages"})) << "no later row and no \"finished\"";
}

}  // namespace
}  // namespace tekro

namespace tekro {
namespace {

// Every MRP result row of the plan in both databases, as text, in id order.
std::vector<Rows> mrp_result_rows(PgTestDb& external, PgTestDb& internal,
                                  const std::function<std::string(std::string_view)>& internal_table) {
  const std::pair<const char*, const char*> tables[] = {
      {"requirements", "requirement_id"},       {"resources", "resource_id"},
      {"reserves", "reserve_id"},               {"requirement_pieces", "requirement_piece_id"},
      {"resource_pieces", "resource_piece_id"}, {"resource_operations", "resource_operation_id"}};
  std::vector<Rows> all;
  for (auto [table, id] : tables) {
    all.push_back(external.query_rows(
        fmt::format("SELECT t::text FROM {} t WHERE plan_id = '{}' ORDER BY section_id, {}", table, PLAN, id)));
    all.push_back(internal.query_rows(fmt::format("SELECT t::text FROM \"{}\" t ORDER BY t::text", internal_table(table))));
  }
  return all;
}

TEST_F(DriverE2eTest, SamplePlanTwiceGivesTheSameMrpTables) {
  create_internal_db();
  write_global_params(true);
  std::vector<std::string> args = {"global_params_path=global_params.toml",
                                   "default_plan_params_path=default_plan_params.toml",
                                   "exit_when_all_plans_are_processed=true"};
  auto table_of = [&](std::string_view name) { return internal_table(name); };
  ASSERT_EQ(run_tekro(dir, args).exit_code, 0);
  std::vector<Rows> first = mrp_result_rows(external, internal(), table_of);
  ASSERT_GT(first[0].size(), 5u);
  external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
  ASSERT_EQ(run_tekro(dir, args).exit_code, 0);
  EXPECT_EQ(mrp_result_rows(external, internal(), table_of), first);
}

}  // namespace
}  // namespace tekro
