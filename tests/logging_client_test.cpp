// The text log: levels, the per-site limit, standard output, plan_text_log
// rows and the fatal path of a failed insert.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/text_log.h"
#include "messages/logging_client.h"
#include "params/plan_params.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;

// Mirrors the columns the rows are read back from; each test's database gets it fresh, so a test
// can drop it or inspect it freely.
constexpr const char* TEXT_LOG_TABLE =
    "CREATE TABLE plan_text_log (plan_id text, line_number integer, date timestamp, text text)";

class LoggingClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the table exists, so no client left from an earlier test touches this
    // database; TearDown resets again so the next test's install, which dies on a second
    // installation, can run.
    reset_global_logging_client_for_tests();
    db.exec(TEXT_LOG_TABLE);
    // A leftover row lets each test tell whether installing the client at its level empties the
    // table.
    db.exec("INSERT INTO plan_text_log VALUES ('old', 1, now(), 'from an earlier run')");
  }
  void TearDown() override { reset_global_logging_client_for_tests(); }

  // A line is shown only when its level is at most this value, so at level 1 TEKRO_LOG(1, ...)
  // shows and TEKRO_LOG(2, ...) does not; level 0 shows nothing.
  void install(int32_t level, bool to_db) {
    GlobalParams params = testing::global_params_for(db);
    params.text_log_level = level;
    params.write_text_log_to_db = to_db;
    init_global_logging_client(params, MetaData{});
  }

  Rows log_rows() { return db.query_rows("SELECT plan_id, line_number, text FROM plan_text_log ORDER BY line_number"); }

  PgTestDb db;
};

// Every iteration goes through this one TEKRO_LOG, so all calls of this function share a single
// call site and its 30-line allowance.
void log_in_a_loop(int times) {
  for (int i = 0; i < times; ++i) TEKRO_LOG(1, "loop {}", i);
}

// No client, no database.
TEST(TextLogTest, NothingIsShownBeforeTheClientExists) {
  reset_global_logging_client_for_tests();
  ::testing::internal::CaptureStdout();
  TEKRO_LOG(1, "too early");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(LoggingClientTest, LevelZeroShowsNothingAndLeavesTheTableAlone) {
  install(0, true);
  ::testing::internal::CaptureStdout();
  TEKRO_LOG(1, "hidden");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(log_rows().size(), 1u) << "not emptied";
  // At level 0 no insert statement is prepared, even though writing to the database was requested.
  EXPECT_FALSE(try_lock_global_logging_client().client->text_log_statement.has_value());
}

TEST_F(LoggingClientTest, LevelOneWithoutTheTablePrintsAndEmptiesTheTable) {
  install(1, false);
  ::testing::internal::CaptureStdout();
  TEKRO_LOG(1, "shown");
  TEKRO_LOG(2, "detail");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[INFO]: shown\n");
  // The old row is gone although to_db is false, so installing at a nonzero level clears the table
  // either way.
  EXPECT_TRUE(log_rows().empty());
}

TEST_F(LoggingClientTest, RowsCarryThePlanIdAndNumberedLinesWithBreaksAsBlanks) {
  install(2, true);
  PlanParams plan;
  plan.plan_id = Uid::from_uid_str("00000000-0000-0000-0000-00000000000a");
  ::testing::internal::CaptureStdout();
  TEKRO_LOG(1, "before any plan");
  set_global_logging_client_plan_id(plan);
  TEKRO_LOG(2, "two\nwords");
  TEKRO_LOG(1, "");
  // Standard output keeps the line break and the empty text as they were logged.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[INFO]: before any plan\n[INFO]: two\nwords\n[INFO]: \n");
  // Before set_global_logging_client_plan_id a row gets the zero plan id; the break in
  // "two\nwords" becomes a space; numbering starts at 1 because installing removed the earlier
  // run's row.
  EXPECT_EQ(log_rows(), (Rows{{"00000000-0000-0000-0000-000000000000", "1", "before any plan"},
                              {"00000000-0000-0000-0000-00000000000a", "2", "two words"},
                              {"00000000-0000-0000-0000-00000000000a", "3", ""}}));
}

TEST_F(LoggingClientTest, EachCallSiteShowsAtMostThirtyLines) {
  install(1, true);
  ::testing::internal::CaptureStdout();
  log_in_a_loop(40);
  // These lines exceed level 1, so they neither show nor use up any site's allowance.
  for (int i = 0; i < 3; ++i) TEKRO_LOG(2, "above the level, not counted {}", i);
  TEKRO_LOG(1, "another site");
  log_in_a_loop(5);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[INFO]: loop 29\n"), std::string::npos);
  EXPECT_EQ(out.find("loop 30"), std::string::npos);
  EXPECT_NE(out.find("[INFO]: another site\n"), std::string::npos);
  // 30 loop lines plus "another site", with the old row removed at install.
  EXPECT_EQ(log_rows().size(), 31u);
}

// A worker thread's lines reach nothing until the thread it works for
// replays them; then they count against their call sites and levels as if
// logged there and then.
TEST_F(LoggingClientTest, CapturedLinesShowOnlyWhenReplayedAndCountAsLoggedThere) {
  install(1, true);
  ::testing::internal::CaptureStdout();
  // Uses 25 of the loop site's 30 lines before anything is captured.
  log_in_a_loop(25);
  CapturedLogLines first;
  CapturedLogLines second;
  std::thread worker([&] {
    {
      ScopedThreadLogSink capture(first);
      log_in_a_loop(10);
      TEKRO_LOG(2, "above the level");
    }
    // The second sink is made after the first went out of scope, so this line lands only in
    // second.
    ScopedThreadLogSink capture(second);
    TEKRO_LOG(1, "from the second capture");
  });
  worker.join();
  TEKRO_LOG(1, "before the replay");
  // 25 loop lines plus "before the replay"; the worker's lines are still held in first and second.
  EXPECT_EQ(log_rows().size(), 26u) << "nothing captured is written before its replay";
  second.replay();
  // Replaying first brings 10 loop lines to a site with 5 left: loop 0 to loop 4 show, loop 5 to 9
  // are cut, and the level-2 line is dropped.
  first.replay();
  std::string out = ::testing::internal::GetCapturedStdout();
  const size_t before = out.find("[INFO]: before the replay\n");
  const size_t second_line = out.find("[INFO]: from the second capture\n");
  const size_t loop_29 = out.find("[INFO]: loop 4\n", out.find("[INFO]: loop 24\n"));
  ASSERT_NE(before, std::string::npos);
  EXPECT_LT(before, second_line);
  EXPECT_LT(second_line, loop_29) << "replayed in the order of the replays";
  EXPECT_EQ(out.find("loop 5\n", loop_29), std::string::npos) << "the site's 30 lines were used up";
  EXPECT_EQ(out.find("above the level"), std::string::npos);
  // 26 rows, plus one from second, plus five from first.
  EXPECT_EQ(log_rows().size(), 32u);
}

TEST_F(LoggingClientTest, AFailedInsertStopsTheProcessAfterPrintingTheLine) {
  install(1, true);
  db.exec("DROP TABLE plan_text_log");
  // EXPECT_EXIT matches this pattern against the dying process's standard error, which must carry
  // the server's error text.
  EXPECT_EXIT(TEKRO_LOG(1, "lost"), ::testing::ExitedWithCode(101),
              "Writing to log table failed: ERROR:  relation \"plan_text_log\" does not exist");
}

TEST_F(LoggingClientTest, TryLockingWhileALineIsBeingProducedIsABug) {
  install(1, false);
  PlanParams plan;
  auto producer_that_takes_the_lock = [&] {
    set_global_logging_client_plan_id(plan);
    return std::string("never");
  };
  // The argument is evaluated while the line is being produced; its attempt to take the client
  // lock ends the process with a message naming try_lock.
  EXPECT_EXIT(TEKRO_LOG(1, "{}", producer_that_takes_the_lock()), ::testing::ExitedWithCode(101), "try_lock");
}

TEST_F(LoggingClientTest, ASecondInstallationIsABug) {
  install(1, false);
  EXPECT_EXIT(install(1, false), ::testing::ExitedWithCode(101), "");
}

}  // namespace
}  // namespace tekro
