// Queue rows written side by side end as writing them one at a time does,
// whatever the databases hold: idle timeouts, triggers that read or lock,
// foreign keys between result tables, locks of other sessions, a table
// every plan rewrites, a connection limit. Each case runs the sample plan
// once as it is, then again under the setting, and compares.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/tekro_process.h"

namespace tekro {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::PgSession;
using testing::PgTestDb;
using testing::RunResult;
using testing::TekroProcess;
using testing::wait_until;

constexpr const char* PLAN = testing::SAMPLE_PLAN_ID;
constexpr auto WAIT = std::chrono::seconds(30);

const std::vector<std::string> RESULT_TABLES = {
    "requirements",        "resources",     "reserves",          "requirement_pieces",
    "resource_pieces",     "builds",        "build_tree_nodes",  "resource_operations",
    "wcg_operation_workload", "wcg_workload", "wcg_workload_matrix", "messages",
    "message_references",  "message_types"};

class SideBySideWritesTest : public testing::SamplePlanTest {
 protected:
  void SetUp() override {
    SamplePlanTest::SetUp();
    create_internal_db();
    write_global_params(true);
  }

  std::vector<std::string> args() {
    std::vector<std::string> args = sample_args();
    // Five more user messages (unknown parameter names): twelve in all.
    for (char c = 'a'; c <= 'e'; ++c) args.push_back(fmt::format("unknown_{}=1", c));
    return args;
  }

  std::string value(PgTestDb& db, const std::string& sql) { return *db.query_rows(sql).at(0).at(0); }

  // Every row of every result table in both databases, as one text: counts
  // and digests, the creation time of messages left out.
  std::string results() {
    std::string out;
    auto add = [&](PgTestDb& db, const std::string& table, const std::string& date_column) {
      std::string row = fmt::format("(to_jsonb(t) - '{}')::text", date_column);
      out += fmt::format("{} {}\n", table,
                         value(db, fmt::format("SELECT count(*) || ' ' || md5(coalesce(string_agg({0}, E'\\n' "
                                               "ORDER BY {0}), '')) FROM \"{1}\" t",
                                               row, table)));
    };
    const std::string internal_date = value(
        external, "SELECT field_1c_name FROM meta_fields WHERE table_pg_name = 'messages' AND field_pg_name = 'date'");
    for (const std::string& table : RESULT_TABLES) {
      add(external, table, "date");
      add(internal(), internal_table(table), internal_date);
      std::string extension = value(
          external, fmt::format("SELECT coalesce(table_1c_ext_name, '') FROM meta_tables WHERE table_pg_name = '{}'",
                                table));
      if (!extension.empty()) add(internal(), extension, internal_date);
    }
    return out;
  }

  // The plan as it is: its results, for the run under the setting to match.
  std::string run_as_it_is() {
    RunResult run = testing::run_tekro(dir, args());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
    return results();
  }

  void expect_same_results(const RunResult& run, const std::string& expected) {
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(plan_status(), "70");
    EXPECT_EQ(results(), expected);
  }

  // Sessions of the program in `db` that have written and wait to commit.
  int idle_in_transaction(PgTestDb& db) {
    return std::stoi(value(db,
                           "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                           "AND state = 'idle in transaction' AND application_name <> 'tekro_tests'"));
  }

  // A statement of the program that waits for a lock.
  bool waits_for_lock(PgTestDb& db, std::string_view statement_start) {
    return value(db, fmt::format("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND wait_event_type = 'Lock' AND query LIKE '{}%'",
                                 statement_start)) != "0";
  }

  // Creates a function for triggers that runs `body` and returns NEW.
  void trigger_function(PgTestDb& db, std::string_view name, std::string_view body) {
    db.exec(fmt::format("CREATE FUNCTION {}() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN {} RETURN NEW; END $$",
                        name, body));
  }

  void add_message_foreign_key() {
    external.exec(
        "ALTER TABLE messages ADD UNIQUE (plan_id, section_id, message_id);"
        "ALTER TABLE message_references ADD FOREIGN KEY (plan_id, section_id, message_id) "
        "REFERENCES messages (plan_id, section_id, message_id) ON DELETE CASCADE");
  }
};

// A row that has written waits, idle in its transaction, until the rows
// before it have committed; an idle timeout of the database must not end
// it. Once the plan's first row is slowed by a trigger (the row then runs
// alone) and once by another session's lock in the internal database, with
// the timeout there only (a row must never stay written in one database).
TEST_F(SideBySideWritesTest, IdleTimeoutsOfTheDatabaseEndNoRowWaitingForItsTurn) {
  const std::string expected = run_as_it_is();
  for (PgTestDb* db : {&external, &internal()})
    db->exec(fmt::format("ALTER DATABASE \"{}\" SET idle_in_transaction_session_timeout = '1s'", db->name()));

  {
    SCOPED_TRACE("a slow trigger");
    trigger_function(external, "test_sleep", "PERFORM pg_sleep(3);");
    external.exec("CREATE TRIGGER test_slow AFTER INSERT ON requirements FOR EACH STATEMENT "
                  "EXECUTE FUNCTION test_sleep()");
    expect_same_results(testing::run_tekro(dir, args()), expected);
    external.exec("DROP TRIGGER test_slow ON requirements");
  }
  {
    SCOPED_TRACE("a lock of another session, the timeout in the internal database only");
    external.exec(fmt::format("ALTER DATABASE \"{}\" RESET idle_in_transaction_session_timeout", external.name()));
    external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
    PgSession holder = internal().session();
    holder.exec(fmt::format("SET idle_in_transaction_session_timeout = 0; BEGIN; LOCK TABLE \"{}\" IN SHARE MODE",
                            internal_table("requirements")));
    TekroProcess process(dir, args());
    // Later rows have written and wait; the timeout passes.
    bool waited = wait_until([&] { return process.has_ended() || idle_in_transaction(internal()) >= 2; }, WAIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    holder.exec("COMMIT");
    EXPECT_TRUE(waited);
    expect_same_results(process.wait(), expected);
  }
}

// A row written beside earlier uncommitted rows does not see them: a
// foreign key to an earlier table, or a trigger that reads it, must see
// what writing one row at a time shows. `messages` is held up once by a
// slow trigger and twice by another session's lock.
TEST_F(SideBySideWritesTest, ALaterRowSeesTheRowsCommittedBeforeIt) {
  const std::string expected = run_as_it_is();
  external.exec("DELETE FROM messages; DELETE FROM message_references");
  add_message_foreign_key();
  trigger_function(external, "test_sleep", "PERFORM pg_sleep(1);");
  external.exec("CREATE TABLE test_seen (messages bigint)");
  trigger_function(external, "test_count_messages",
                   fmt::format("INSERT INTO test_seen SELECT count(*) FROM messages WHERE plan_id = '{}';", PLAN));

  struct Case {
    std::string name;
    bool slow_trigger;  // else a lock
    bool counting_trigger;
  };
  for (const Case& c : {Case{"a slow insert into messages", true, false},
                        Case{"messages held by a lock", false, false},
                        Case{"a trigger that counts the messages", false, true}}) {
    SCOPED_TRACE(c.name);
    external.exec(fmt::format("DELETE FROM messages; DELETE FROM message_references; DELETE FROM test_seen; "
                              "UPDATE plans SET status = 2 WHERE plan_id = '{}'",
                              PLAN));
    if (c.slow_trigger)
      external.exec("CREATE TRIGGER test_slow AFTER INSERT ON messages FOR EACH STATEMENT "
                    "EXECUTE FUNCTION test_sleep()");
    if (c.counting_trigger)
      external.exec("CREATE TRIGGER test_count AFTER INSERT ON message_references FOR EACH STATEMENT "
                    "EXECUTE FUNCTION test_count_messages()");
    std::optional<PgSession> holder;
    if (!c.slow_trigger) {
      holder.emplace(external.session());
      holder->exec("BEGIN; LOCK TABLE messages IN SHARE MODE");
    }
    TekroProcess process(dir, args());
    if (holder) {
      // The rows after messages have had their time beside it.
      EXPECT_TRUE(wait_until([&] { return process.has_ended() || waits_for_lock(external, "DELETE FROM messages"); },
                             WAIT));
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      holder.reset();
    }
    expect_same_results(process.wait(), expected);
    if (c.counting_trigger) EXPECT_EQ(value(external, "SELECT messages::text FROM test_seen"), "12");
    external.exec("DROP TRIGGER IF EXISTS test_slow ON messages; "
                  "DROP TRIGGER IF EXISTS test_count ON message_references");
  }
}

// Two rows must never wait for each other: an earlier row that waits for a
// lock a later row holds (directly, or through a table of the ERP's) would
// wait for ever, since the later row commits only after it.
TEST_F(SideBySideWritesTest, AnEarlierRowNeverWaitsForALaterOne) {
  const std::string expected = run_as_it_is();
  {
    SCOPED_TRACE("statement triggers of resources and reserves update one row of the ERP's");
    external.exec("CREATE TABLE test_erp (id int PRIMARY KEY, n int); INSERT INTO test_erp VALUES (1, 0)");
    trigger_function(external, "test_erp_after_a_while",
                     "PERFORM pg_sleep(1.5); UPDATE test_erp SET n = n + 1 WHERE id = 1;");
    trigger_function(external, "test_erp_at_once", "UPDATE test_erp SET n = n + 1 WHERE id = 1;");
    external.exec(
        "CREATE TRIGGER test_erp AFTER INSERT ON resources FOR EACH STATEMENT EXECUTE FUNCTION "
        "test_erp_after_a_while();"
        "CREATE TRIGGER test_erp AFTER INSERT ON reserves FOR EACH STATEMENT EXECUTE FUNCTION test_erp_at_once()");
    expect_same_results(TekroProcess(dir, args()).wait(WAIT), expected);
    // Two rows write resources (MRP and APS sections), one writes reserves.
    EXPECT_EQ(value(external, "SELECT n::text FROM test_erp"), "3");
    external.exec("DROP TRIGGER test_erp ON resources; DROP TRIGGER test_erp ON reserves");
  }
  {
    // message_references writes beside messages, which another session
    // holds up, and its foreign key takes key-share locks on the messages
    // of the last run; messages then deletes those and waits for them.
    SCOPED_TRACE("a foreign key from message_references to messages, on delete cascade");
    add_message_foreign_key();
    external.exec(fmt::format("UPDATE plans SET status = 2 WHERE plan_id = '{}'", PLAN));
    std::optional<PgSession> holder = external.session();
    holder->exec("BEGIN; LOCK TABLE messages IN SHARE MODE");
    TekroProcess process(dir, args());
    EXPECT_TRUE(wait_until(
        [&] {
          return process.has_ended() ||
                 (waits_for_lock(external, "DELETE FROM messages") && idle_in_transaction(external) >= 1 &&
                  value(external, "SELECT count(*) FROM pg_stat_activity WHERE state = 'idle in transaction' "
                                  "AND query LIKE 'COPY message_references%'") == "1");
        },
        WAIT));
    holder.reset();
    expect_same_results(process.wait(WAIT), expected);
  }
}

// When a row fails at its turn, the rows written beside it are cancelled
// and rolled back at once: the run ends as soon as the row fails, even
// while another session holds up a row beside it.
TEST_F(SideBySideWritesTest, AFailingRowEndsTheRowsBesideItAtOnce) {
  external.exec(fmt::format("ALTER TABLE requirements ADD CONSTRAINT test_fail CHECK (plan_id <> '{}') NOT VALID",
                            PLAN));
  PgSession requirements_holder = external.session();
  requirements_holder.exec("BEGIN; LOCK TABLE requirements IN SHARE MODE");
  // Held for the whole test: resources' delete waits for it.
  PgSession resources_holder = external.session();
  resources_holder.exec("BEGIN; LOCK TABLE resources IN SHARE MODE");
  TekroProcess process(dir, args());
  ASSERT_TRUE(wait_until([&] { return process.has_ended() || waits_for_lock(external, "DELETE FROM resources"); },
                         WAIT));
  auto failed_at = std::chrono::steady_clock::now();
  requirements_holder.exec("COMMIT");
  RunResult run = process.wait(std::chrono::seconds(20));
  EXPECT_LT(std::chrono::steady_clock::now() - failed_at, std::chrono::seconds(10));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, AllOf(HasSubstr("test_fail"),
                             HasSubstr("Caused by: запись строки 3 очереди записи (таблица `requirements`) во "
                                       "внешней базе")));
  EXPECT_EQ(plan_status(), "10");
  // The statement of resources was cancelled, not left waiting for the lock.
  EXPECT_TRUE(wait_until([&] { return !waits_for_lock(external, "DELETE FROM resources"); },
                         std::chrono::seconds(5)));
}

// A row that fails keeps, on its statistics row, the counters it reached:
// here its third batch of two messages.
TEST_F(SideBySideWritesTest, AFailingRowKeepsTheCountersItReached) {
  external.exec("ALTER TABLE messages ADD CONSTRAINT test_fail CHECK (message_id <> 5) NOT VALID");
  std::vector<std::string> with_batches = args();
  with_batches.push_back("write_batch_size=2");
  RunResult run = testing::run_tekro(dir, with_batches);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.err, HasSubstr("Caused by: запись строки 20 очереди записи (таблица `messages`) во внешней базе"));
  EXPECT_EQ(external.query_rows(fmt::format("SELECT processing_batch_num::text, num_batches_total::text, "
                                            "num_rows_total::text FROM plan_statistics WHERE plan_id = '{}' "
                                            "AND queue_id = 20",
                                            PLAN)),
            (testing::Rows{{"3", "6", "12"}}));
  EXPECT_THAT(run.out, HasSubstr("Запись \"messages\" во внешнюю базу..."));
}

// message_types, which every plan rewrites whole, is locked while it is
// written; its row starts only at its turn, so that the lock is not held
// while an earlier row waits (here for another session's row lock).
TEST_F(SideBySideWritesTest, AWholeTableIsLockedOnlyAtItsTurn) {
  const std::string expected = run_as_it_is();
  PgSession holder = external.session();
  holder.exec(fmt::format("BEGIN; SELECT 1 FROM messages WHERE plan_id = '{}' FOR UPDATE", PLAN));
  TekroProcess process(dir, args());
  EXPECT_TRUE(wait_until(
      [&] {
        return process.has_ended() ||
               (waits_for_lock(external, "DELETE FROM messages") &&
                value(external, "SELECT count(*) FROM pg_stat_activity WHERE state = 'idle in transaction' "
                                "AND query LIKE 'COPY message_references%'") == "1");
      },
      WAIT));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (PgTestDb* db : {&external, &internal()}) {
    EXPECT_EQ(value(*db,
                    "SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                    "WHERE d.datname = current_database() AND l.mode = 'ShareRowExclusiveLock'"),
              "0")
        << "message_types is locked while an earlier row waits, in " << db->name();
  }
  holder.exec("COMMIT");
  expect_same_results(process.wait(), expected);
}

// Fewer streams than there are to open: the rows still go out, and the
// text log says how many streams there are and why.
TEST_F(SideBySideWritesTest, FewerStreamsAreNamedInTheTextLog) {
  const std::string role = "r_" + internal().name();
  internal().exec(fmt::format("CREATE ROLE \"{0}\" LOGIN PASSWORD '{1}' CONNECTION LIMIT 4; "
                              "GRANT ALL ON ALL TABLES IN SCHEMA public TO \"{0}\"",
                              role, testing::TEST_PASSWORD));
  GlobalParams g = testing::global_params_for(external, &internal());
  g.internal_pg_user = role;
  dir.write("global_params.toml", testing::global_params_text(g, 1));
  RunResult run = testing::run_tekro(dir, args());
  internal().exec(fmt::format("DROP OWNED BY \"{0}\"", role));
  external.exec(fmt::format("DROP ROLE \"{}\"", role));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(plan_status(), "70");
  // The driver and the logging client hold two of the four.
  EXPECT_THAT(run.out, AllOf(HasSubstr("Потоков записи открыто 2 из 4: "), HasSubstr("too many connections")));
}

}  // namespace
}  // namespace tekro
