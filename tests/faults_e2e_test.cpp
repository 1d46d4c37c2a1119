// The program under faults, as separate processes against real databases:
// two processes polling one database, a process killed (kill -9) at every
// write-queue row boundary and in the middle of a COPY, and data the readers
// cannot take, whose messages must say where it is.
//
// A run is stopped at an exact place by a trigger that waits for an
// advisory lock the test holds: the program then sits in that statement,
// the test kills it (or freezes its server process), lets the lock go and
// looks at what was committed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/server_wait.h"
#include "support/pg_test_db.h"
#include "support/tekro_process.h"

namespace tekro {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::PgTestDb;
using testing::Rows;
using testing::RunResult;
using testing::TekroProcess;
using testing::wait_until;

constexpr const char* PLAN = testing::SAMPLE_PLAN_ID;
constexpr const char* SECOND_PLAN = "a0000000-0000-0000-0000-000000000004";
constexpr int BLOCK_LOCK_KEY = 4242;
constexpr auto WAIT = std::chrono::seconds(30);

// The results of the runs, every column but the times, in a stable order,
// from both databases. Statistics rows of the stages "reading_data" and
// "calculation" (queue ids 1 and 2) are left out: every run of a plan adds
// them again, since a plan's earlier statistics are cleared only from queue
// id 3 on.
class FaultsE2eTest : public testing::SamplePlanTest {
 protected:
  void SetUp() override {
    SamplePlanTest::SetUp();
    create_internal_db();
    write_global_params(true);
  }

  std::vector<std::string> args_with_messages() {
    std::vector<std::string> args = sample_args();
    // Five user messages (unknown parameter names), written in one COPY.
    for (char c = 'a'; c <= 'e'; ++c) args.push_back(fmt::format("unknown_{}=1", c));
    args.push_back("write_batch_size=1000");
    return args;
  }

  void add_second_plan() {
    external.exec(fmt::format(
        "INSERT INTO plans (plan_id, mrp_begin_date, mrp_end_date, aps_horizon_days, status, write_queue_id) "
        "SELECT '{0}', mrp_begin_date, mrp_end_date, NULL, 2, write_queue_id FROM plans WHERE plan_id = '{1}';"
        "INSERT INTO plan_parameters (plan_id, parameter_name, parameter_value) "
        "SELECT '{0}', parameter_name, parameter_value FROM plan_parameters WHERE plan_id = '{1}'",
        SECOND_PLAN, PLAN));
  }

  // The platform name of a column, from the metadata.
  std::string internal_field(std::string_view table, std::string_view field) {
    return *external
                .query_rows(fmt::format(
                    "SELECT field_1c_name FROM meta_fields WHERE table_pg_name = '{}' AND field_pg_name = '{}'",
                    table, field))
                .at(0)
                .at(0);
  }

  // Every row of an internal table but the given columns, ordered by all.
  std::string internal_rows(std::string_view table_pg_name, const std::vector<std::string>& skipped_fields,
                            std::string_view where = "true") {
    std::string table = internal_table(table_pg_name);
    std::string skipped = "''";
    for (const std::string& field : skipped_fields) skipped += fmt::format(", '{}'", internal_field(table_pg_name, field));
    Rows columns = internal().query_rows(
        fmt::format("SELECT string_agg(quote_ident(column_name), ',' ORDER BY ordinal_position) "
                    "FROM information_schema.columns WHERE table_name = '{}' AND column_name NOT IN ({})",
                    table, skipped));
    return format_rows(internal().query_rows(
        fmt::format("SELECT {0} FROM \"{1}\" WHERE {2} ORDER BY {0}", *columns.at(0).at(0), table, where)));
  }

  static std::string format_rows(const Rows& rows) {
    std::string out;
    for (const auto& row : rows) {
      for (const auto& field : row) out += field ? *field + "|" : "NULL|";
      out += "\n";
    }
    return out;
  }

  std::string snapshot() {
    std::string out;
    auto add = [&](std::string_view title, const std::string& rows) { out += fmt::format("== {}\n{}", title, rows); };
    add("plans", format_rows(external.query_rows("SELECT plan_id, status::text FROM plans ORDER BY plan_id")));
    add("messages", format_rows(external.query_rows(
                        "SELECT plan_id, section_id, message_id, message_type_id, object_type1, object_id1, "
                        "object_type2, object_id2, object_type3, object_id3, object_type4, object_id4, item_id, bom_id "
                        "FROM messages ORDER BY plan_id, message_id")));
    add("message_references",
        format_rows(external.query_rows("SELECT * FROM message_references ORDER BY 1, 2, 3, 4, 5")));
    add("message_types", format_rows(external.query_rows("SELECT * FROM message_types ORDER BY 1, 2, 3, 4")));
    add("plan_statistics", format_rows(external.query_rows(
                               "SELECT plan_id, section_id, queue_id, is_internal, is_from_1c, table_pg_name, "
                               "processing_batch_num, num_batches_total, num_rows_total FROM plan_statistics "
                               "WHERE queue_id >= 3 ORDER BY plan_id, queue_id")));
    add("internal messages", internal_rows("messages", {"date"}));
    add("internal message_references", internal_rows("message_references", {}));
    add("internal message_types", internal_rows("message_types", {}));
    add("internal plan_statistics",
        internal_rows("plan_statistics", {"date", "duration_ms"},
                      fmt::format("\"{}\" >= 3", internal_field("plan_statistics", "queue_id"))));
    return out;
  }

  // Back to the state before the first run: no results, plans waiting.
  void reset() {
    external.exec(
        "DELETE FROM messages; DELETE FROM message_references; DELETE FROM message_types; "
        "DELETE FROM plan_statistics; DELETE FROM plan_text_log;");
    external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id IN ('{}', '{}')", PLAN, SECOND_PLAN));
    for (std::string_view table : {"messages", "message_references", "message_types", "plan_statistics"})
      internal().exec(fmt::format("DELETE FROM \"{}\"", internal_table(table)));
  }

  std::string count_text(PgTestDb& db, const std::string& sql) { return *db.query_rows(sql).at(0).at(0); }

  // A trigger on `table` that, for the rows `condition` selects, waits until
  // the test lets go of its advisory lock.
  void block_rows(std::string_view table, std::string_view condition) {
    external.exec(fmt::format(
        "CREATE OR REPLACE FUNCTION test_wait_for_lock() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "PERFORM pg_advisory_lock({0}); PERFORM pg_advisory_unlock({0}); RETURN NEW; END $$;"
        "DROP TRIGGER IF EXISTS test_block ON plan_statistics; DROP TRIGGER IF EXISTS test_block ON messages;"
        "DROP TRIGGER IF EXISTS test_block ON resources;"
        "CREATE TRIGGER test_block BEFORE INSERT ON {1} FOR EACH ROW WHEN ({2}) "
        "EXECUTE FUNCTION test_wait_for_lock()",
        BLOCK_LOCK_KEY, table, condition));
  }
  void unblock_all() {
    external.exec(
        "DROP TRIGGER IF EXISTS test_block ON plan_statistics; DROP TRIGGER IF EXISTS test_block ON messages; "
        "DROP TRIGGER IF EXISTS test_block ON resources");
  }

  bool program_waits_for_the_test() {
    return count_text(external,
                      "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND wait_event_type = 'Lock' AND wait_event = 'advisory'") != "0";
  }

  // No session of the killed program is left in either database, so every
  // transaction it had open has been rolled back.
  void wait_for_sessions_to_end() {
    for (PgTestDb* db : {&external, &internal()})
      ASSERT_TRUE(wait_until(
          [&] {
            return count_text(*db,
                              "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND pid <> pg_backend_pid()") == "0";
          },
          WAIT));
  }

  // Transactions of the program that have written and wait to commit.
  int transactions_waiting_to_commit() {
    return std::stoi(count_text(external,
                                "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                "AND state = 'idle in transaction' AND pid <> pg_backend_pid()"));
  }

  // Runs the program until it waits on the blocked rows (and `also` holds),
  // then kills it.
  void run_and_kill_where_blocked(const std::function<bool()>& also = [] { return true; }) {
    external.exec(fmt::format("SELECT pg_advisory_lock({})", BLOCK_LOCK_KEY));
    TekroProcess process(dir, args_with_messages());
    bool blocked =
        wait_until([&] { return (program_waits_for_the_test() && also()) || process.has_ended(); }, WAIT);
    RunResult killed = process.kill_now();
    external.exec(fmt::format("SELECT pg_advisory_unlock({})", BLOCK_LOCK_KEY));
    ASSERT_TRUE(blocked);
    ASSERT_EQ(killed.exit_code, -1) << "the program ended before it reached the blocked row:\n" << killed.err;
    wait_for_sessions_to_end();
    unblock_all();
  }

  // Rows of each result table in the external and internal database.
  std::vector<std::string> result_counts() {
    std::vector<std::string> counts;
    for (std::string_view table : {"messages", "message_references", "message_types"}) {
      counts.push_back(count_text(external, fmt::format("SELECT count(*) FROM {}", table)));
      counts.push_back(count_text(internal(), fmt::format("SELECT count(*) FROM \"{}\"", internal_table(table))));
    }
    return counts;
  }
};

TEST_F(FaultsE2eTest, TwoProcessesStartedTogetherGiveTheResultsOfOne) {
  // Two waiting plans, so that both processes also write the shared
  // message_types table at the same time.
  add_second_plan();
  RunResult single = testing::run_tekro(dir, args_with_messages());
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const std::string expected = snapshot();
  ASSERT_THAT(expected, HasSubstr(fmt::format("{}|70|", SECOND_PLAN)));

  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    reset();
    TekroProcess first(dir, args_with_messages(), "first");
    TekroProcess second(dir, args_with_messages(), "second");
    // Done when both plans have their last stage row; a process that took
    // no plan polls on and is ended by the test.
    ASSERT_TRUE(wait_until(
        [&] {
          return count_text(external, "SELECT count(*) FROM plan_statistics WHERE table_pg_name = 'finished'") == "2";
        },
        WAIT));
    // A process that took a plan ends at its next empty poll, with code 0.
    int took_a_plan = 0;
    for (TekroProcess* process : {&first, &second}) {
      if (dir.read(process == &first ? "first.stdout" : "second.stdout").find("Найден план") == std::string::npos)
        continue;
      ++took_a_plan;
      RunResult ended = process->wait(std::chrono::seconds(10));
      EXPECT_EQ(ended.exit_code, 0) << ended.err;
    }
    EXPECT_GE(took_a_plan, 1);
    first.kill_now();
    second.kill_now();
    wait_for_sessions_to_end();
    EXPECT_EQ(snapshot(), expected);
  }
}

// Queue rows 3 to 22 write tables (20 messages, 21 message references, 22
// message types); 23 is the stage row "finished", added after status 70.
// The program is stopped as it begins row k: at its statistics row. The
// boundaries are split in three so that they run side by side.
class KillAtQueueRowTest : public FaultsE2eTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(KillAtQueueRowTest, KillAtEachBoundaryThenRerun) {
  RunResult single = testing::run_tekro(dir, args_with_messages());
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const std::string expected = snapshot();
  const std::vector<std::string> all_written = result_counts();
  ASSERT_EQ(all_written, (std::vector<std::string>{"12", "12", "3", "3", "19", "19"}));

  for (int k = GetParam().first; k <= GetParam().second; ++k) {
    SCOPED_TRACE(fmt::format("killed at queue row {}", k));
    reset();
    block_rows("plan_statistics", fmt::format("NEW.queue_id = {}", k));
    run_and_kill_where_blocked();

    EXPECT_EQ(plan_status(), k == 23 ? "70" : "10");
    EXPECT_EQ(count_text(external, fmt::format("SELECT count(*) FROM plan_statistics WHERE queue_id >= 3 "
                                               "AND plan_id = '{}'",
                                               PLAN)),
              std::to_string(k - 3))
        << "the statistics rows of the rows before k, and none of row k";
    std::vector<std::string> counts = result_counts();
    EXPECT_EQ(counts[0], k > 20 ? "12" : "0");
    EXPECT_EQ(counts[1], counts[0]) << "messages in both databases or in neither";
    EXPECT_EQ(counts[2], k > 21 ? "3" : "0");
    EXPECT_EQ(counts[3], counts[2]);
    EXPECT_EQ(counts[4], k > 22 ? "19" : "0");
    EXPECT_EQ(counts[5], counts[4]);

    // The ERP side sends the plan back; the rerun gives the single run's rows.
    external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
    RunResult rerun = testing::run_tekro(dir, args_with_messages());
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_EQ(snapshot(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, KillAtQueueRowTest,
                         ::testing::Values(std::pair{3, 9}, std::pair{10, 16}, std::pair{17, 23}),
                         [](const auto& info) { return fmt::format("Rows{}To{}", info.param.first, info.param.second); });

// Rows of the queue are written side by side and committed in queue order.
// The program is killed while row 5 (resources) sits in its COPY and rows
// after it have written their tables and wait for their turn: only rows 3
// and 4 (requirements, main and extension) are committed.
TEST_F(FaultsE2eTest, KillWhileLaterRowsWaitForTheirTurnKeepsAPrefixOfTheQueue) {
  constexpr const char* MRP_SECTION = "a1000000-0000-0000-0000-000000000002";
  const std::vector<std::string_view> tables = {"requirements", "resources", "reserves", "requirement_pieces",
                                                "resource_pieces"};
  // Rows of the MRP section in the external database, every row in the
  // internal one (where requirements and resources also have APS rows).
  auto written = [&] {
    std::vector<std::string> counts;
    for (std::string_view table : tables) {
      counts.push_back(
          count_text(external, fmt::format("SELECT count(*) FROM {} WHERE section_id = '{}'", table, MRP_SECTION)));
      counts.push_back(count_text(internal(), fmt::format("SELECT count(*) FROM \"{}\"", internal_table(table))));
    }
    return counts;
  };
  RunResult single = testing::run_tekro(dir, args_with_messages());
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const std::string expected = snapshot();
  const std::vector<std::string> all_written = written();
  for (const std::string& count : all_written) ASSERT_NE(count, "0");

  reset();
  for (std::string_view table : tables) {
    external.exec(fmt::format("DELETE FROM {} WHERE section_id = '{}'", table, MRP_SECTION));
    internal().exec(fmt::format("DELETE FROM \"{}\"", internal_table(table)));
  }
  // Another session holds a lock on resources that row 5's delete waits
  // for (a trigger would make the row run alone). Row 5's turn has come,
  // and rows 7, 9 and 10 have written their tables beside it.
  std::optional<testing::PgSession> holder = external.session();
  holder->exec("BEGIN; LOCK TABLE resources IN SHARE MODE");
  {
    TekroProcess process(dir, args_with_messages());
    bool blocked = wait_until(
        [&] {
          return process.has_ended() ||
                 (count_text(external,
                             "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                             "AND wait_event_type = 'Lock' AND query LIKE 'DELETE FROM resources%'") == "1" &&
                  transactions_waiting_to_commit() >= 3 &&
                  count_text(external, "SELECT count(*) FROM plan_statistics WHERE queue_id = 5") == "1");
        },
        WAIT);
    RunResult killed = process.kill_now();
    holder.reset();
    ASSERT_TRUE(blocked);
    ASSERT_EQ(killed.exit_code, -1) << "the program ended before it reached the blocked row:\n" << killed.err;
    wait_for_sessions_to_end();
  }

  EXPECT_EQ(plan_status(), "10");
  std::vector<std::string> counts = written();
  EXPECT_EQ(counts[0], all_written[0]) << "row 3: the MRP requirements";
  EXPECT_NE(counts[1], "0") << "rows 3 and 4 in the internal database";
  counts.erase(counts.begin(), counts.begin() + 2);
  EXPECT_EQ(counts, std::vector<std::string>(counts.size(), "0")) << "nothing from row 5 on";
  EXPECT_EQ(count_text(external, fmt::format("SELECT count(*) FROM plan_statistics WHERE queue_id >= 3 "
                                             "AND plan_id = '{}'",
                                             PLAN)),
            "3")
      << "the statistics rows of rows 3 and 4, and of row 5, whose turn had come";

  external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
  RunResult rerun = testing::run_tekro(dir, args_with_messages());
  ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_EQ(snapshot(), expected);
  EXPECT_EQ(written(), all_written);
}

// A queue row that stops the program (its table is not written in its
// section) stops it where it stands in the queue: the rows before it are
// committed first, and the rows written beside it are rolled back.
TEST_F(FaultsE2eTest, AStoppingRowStopsAfterTheRowsBeforeItAreCommitted) {
  external.exec(
      "UPDATE meta_tables_write_queue SET section_code = 'MRP' WHERE line_number = 21 "
      "AND table_pg_name = 'messages_references'");
  RunResult run = testing::run_tekro(dir, args_with_messages());
  EXPECT_EQ(run.exit_code, 101) << run.err;
  EXPECT_THAT(run.err, HasSubstr("assertion failed: the table `message_references` is not written in section 2"));
  EXPECT_EQ(plan_status(), "10");
  EXPECT_EQ(result_counts(), (std::vector<std::string>{"12", "12", "0", "0", "0", "0"}));
  EXPECT_EQ(statistics().back(), (testing::Row{"21", "messages_references"}));
}

TEST_F(FaultsE2eTest, KillInTheMiddleOfACopyLeavesNothingOfIt) {
  RunResult single = testing::run_tekro(dir, args_with_messages());
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const std::string expected = snapshot();

  reset();
  // The third of five messages: the COPY has sent rows and holds more. The
  // row's statistics row comes when its turn to commit comes.
  block_rows("messages", "NEW.message_id = 3");
  run_and_kill_where_blocked([&] {
    return count_text(external, "SELECT count(*) FROM plan_statistics WHERE queue_id = 20") == "1";
  });
  EXPECT_EQ(plan_status(), "10");
  EXPECT_EQ(result_counts(), (std::vector<std::string>{"0", "0", "0", "0", "0", "0"}));
  // The statistics row of the messages' queue row commits by itself.
  EXPECT_EQ(statistics().back(), (testing::Row{"20", "messages"}));

  external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
  RunResult rerun = testing::run_tekro(dir, args_with_messages());
  ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_EQ(snapshot(), expected);
}

// A frozen server: the driver's server process stopped (SIGSTOP) while it
// writes the messages' queue row. The program gives up once nothing has
// moved on the connection for the silence limit, leaving what a server
// restart leaves; a rerun after the process is let go (SIGCONT) gives the
// single run's results.
class FrozenServerTest : public FaultsE2eTest {
 protected:
  static constexpr int LIMIT_SECS = 2;

  void SetUp() override {
    FaultsE2eTest::SetUp();
    ::setenv(SERVER_SILENCE_LIMIT_VARIABLE, std::to_string(LIMIT_SECS).c_str(), 1);
    // Five thousand messages, written in one COPY that outgrows the
    // socket's buffers.
    external.exec(fmt::format("INSERT INTO plan_parameters SELECT '{}', 'unknown_' || i, '1' "
                              "FROM generate_series(1, 5000) i",
                              PLAN));
  }
  void TearDown() override {
    ::unsetenv(SERVER_SILENCE_LIMIT_VARIABLE);
    FaultsE2eTest::TearDown();
  }

  static std::vector<std::string> args() {
    std::vector<std::string> args = sample_args();
    args.push_back("write_batch_size=100000");
    return args;
  }

  std::string requirements_count() {
    return count_text(external, fmt::format("SELECT count(*) FROM requirements WHERE plan_id = '{}'", PLAN));
  }
};

// Sends SIGCONT to a stopped server process when the test leaves, however.
struct StoppedProcess {
  pid_t pid = -1;
  void resume() {
    if (pid > 0) ::kill(pid, SIGCONT);
    pid = -1;
  }
  ~StoppedProcess() { resume(); }
};

TEST_F(FrozenServerTest, GivesUpAtTheLimitAndARerunGivesTheCleanResult) {
  RunResult single = testing::run_tekro(dir, args());
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const std::string expected = snapshot();
  const std::string requirements = requirements_count();
  ASSERT_NE(requirements, "0");
  const std::vector<std::string> all_written = result_counts();

  struct Case {
    std::string name;
    // The row the program is held at, and its server process there.
    std::string blocked_table, blocked_rows, process_sql;
    std::string what_the_server_showed, what_failed;
    // Whether the external database keeps the messages (row 20).
    bool external_messages_kept;
  };
  const Case cases[] = {
      // The COPY has sent rows and holds more: the program waits for room
      // to send.
      {"in the middle of a COPY", "messages", "NEW.message_id = 3",
       "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND wait_event = 'advisory'",
       "сервер не принимает отправляемые данные", "запись строки 20", false},
      // Between statements: the queue row has written its table and waits
      // for its turn to commit, and its statistics row (the logging
      // client's) is being added. The program then sends the commit and
      // waits for its answer; the server shows the process waiting for the
      // program. The server carries the commit out when it wakes, so the
      // row stays written in the external database only, as when an
      // internal commit fails after the external one.
      {"between statements", "plan_statistics", "NEW.queue_id = 20",
       "SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND state = 'idle in transaction' "
       "AND query LIKE 'COPY messages %'",
       "состояние `idle in transaction`, ожидание `ClientRead`", "фиксация строки 20", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    block_rows(c.blocked_table, c.blocked_rows);
    external.exec(fmt::format("SELECT pg_advisory_lock({})", BLOCK_LOCK_KEY));
    TekroProcess process(dir, args());
    Rows server_process;
    bool blocked = wait_until(
        [&] {
          if (process.has_ended()) return true;
          if (!program_waits_for_the_test()) return false;
          server_process = external.query_rows(c.process_sql);
          return server_process.size() == 1;
        },
        WAIT);
    StoppedProcess stopped;
    if (blocked && server_process.size() == 1) {
      stopped.pid = std::stoi(*server_process[0][0]);
      ::kill(stopped.pid, SIGSTOP);
    }
    // Only the stop holds the program now.
    external.exec(fmt::format("SELECT pg_advisory_unlock({})", BLOCK_LOCK_KEY));
    ASSERT_TRUE(blocked);
    ASSERT_EQ(server_process.size(), 1u);
    RunResult run = process.wait(std::chrono::seconds(60));
    stopped.resume();
    wait_for_sessions_to_end();
    unblock_all();

    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_THAT(run.err,
                AllOf(HasSubstr(fmt::format("Сервер базы данных не отвечает: по соединению ничего не передано и не "
                                            "получено за {} с",
                                            LIMIT_SECS)),
                      HasSubstr(c.what_the_server_showed),
                      HasSubstr(fmt::format("Caused by: {} очереди записи (таблица `messages`) во внешней базе",
                                            c.what_failed))));
    // What a server restart leaves: status 10, the rows before committed,
    // the failing one rolled back in both databases.
    EXPECT_EQ(plan_status(), "10");
    EXPECT_EQ(requirements_count(), requirements);
    EXPECT_EQ(statistics().back(), (testing::Row{"20", "messages"}));
    EXPECT_EQ(result_counts(),
              (std::vector<std::string>{c.external_messages_kept ? all_written[0] : "0", "0", "0", "0", "0", "0"}));

    external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
    RunResult rerun = testing::run_tekro(dir, args());
    ASSERT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_EQ(snapshot(), expected);
  }
}

TEST_F(FrozenServerTest, AStatementThatKeepsTheServerBusyIsNotCut) {
  RunResult single = testing::run_tekro(dir, args());
  ASSERT_EQ(single.exit_code, 0) << single.err;
  const std::string expected = snapshot();

  reset();
  // The delete of the messages' queue row runs for well over the limit and
  // sends nothing meanwhile.
  external.exec(fmt::format(
      "CREATE FUNCTION test_long_delete() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
      "PERFORM pg_sleep({}); RETURN NULL; END $$;"
      "CREATE TRIGGER test_long_delete BEFORE DELETE ON messages FOR EACH STATEMENT "
      "EXECUTE FUNCTION test_long_delete()",
      LIMIT_SECS * 5 / 2));
  RunResult run = testing::run_tekro(dir, args());
  external.exec("DROP TRIGGER test_long_delete ON messages");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(snapshot(), expected);
}

TEST_F(FaultsE2eTest, UpperCasePlanIdIsRefusedNamingTheRow) {
  // The identifier parser takes upper-case digits, but statements look rows
  // up by the lower-case text: such a plan would never leave status 2.
  external.exec(fmt::format("UPDATE plans SET plan_id = upper(plan_id) WHERE plan_id = '{}'", PLAN));
  RunResult run = testing::run_tekro(dir, sample_args());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, AllOf(HasSubstr("Идентификатор `A0000000-0000-0000-0000-000000000003` должен быть записан "
                                       "строчными буквами"),
                             HasSubstr("таблица `plans`"), HasSubstr("столбец `plan_id`")));
  EXPECT_THAT(run.out, Not(HasSubstr("Найден план")));
  EXPECT_EQ(plan_status("A0000000-0000-0000-0000-000000000003"), "2");
  EXPECT_EQ(count_text(external, "SELECT count(*) FROM plan_statistics"), "0");
}

TEST_F(FaultsE2eTest, BadRowsNameTheirTableColumnAndPlan) {
  struct Case {
    std::string sql;
    int exit_code;
    std::vector<std::string> message_parts;
  };
  const std::string plan_row = fmt::format("plan_id строки `{}`", PLAN);
  const Case cases[] = {
      {fmt::format("UPDATE plans SET mrp_begin_date = 'infinity' WHERE plan_id = '{}'", PLAN),
       1,
       {"Could not parse date-time `infinity`", "таблица `plans`", "столбец `mrp_begin_date`", plan_row,
        "условие чтения: status = '2'"}},
      {"INSERT INTO plans VALUES ('junk', NULL, NULL, NULL, 2, 'a4000000-0000-0000-0000-000000000001')",
       101,
       {"uid = junk", "таблица `plans`", "столбец `plan_id`", "plan_id строки `junk`"}},
      {fmt::format("UPDATE plans SET aps_horizon_days = 2147483647 WHERE plan_id = '{}'", PLAN),
       101,
       {"Переполнение даты и времени", "таблица `plans`", "столбец `aps_horizon_days`", plan_row}},
      {"UPDATE mrp_schemes SET bom_id = 'not-an-id' "
       "WHERE scheme_id = (SELECT min(scheme_id) FROM mrp_schemes WHERE bom_id IS NOT NULL)",
       101,
       // Schemes are read whole and without their plan column: the row's
       // own identifier names it.
       {"uid = not-an-id", "таблица `mrp_schemes`", "столбец `bom_id`", "scheme_id строки `"}},
      {fmt::format("INSERT INTO plan_parameters VALUES ('{}', 'qty_multiplier', '1e3')", PLAN),
       1,
       {"Could not parse i64: `1e3`", "параметр плана `qty_multiplier` из таблицы plan_parameters"}},
      {fmt::format("INSERT INTO plan_parameters VALUES ('{}', 'master_plan_id', 'A0000000-0000-0000-0000-000000000002')",
                   PLAN),
       1,
       {"должен быть записан строчными буквами", "параметр плана `master_plan_id` из таблицы plan_parameters"}},
  };
  const char* tables[] = {"plans", "plan_parameters", "mrp_schemes"};
  for (const char* table : tables) external.exec(fmt::format("CREATE TABLE saved_{0} AS SELECT * FROM {0}", table));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    external.exec(c.sql);
    RunResult run = testing::run_tekro(dir, sample_args());
    for (const char* table : tables)
      external.exec(fmt::format("DELETE FROM {0}; INSERT INTO {0} SELECT * FROM saved_{0}", table));
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    for (const std::string& part : c.message_parts) EXPECT_THAT(run.err, HasSubstr(part));
    EXPECT_EQ(plan_status(), "2");
  }
}

}  // namespace
}  // namespace tekro
