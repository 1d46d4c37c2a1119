// Plan statistics through the logging client's own connections: rows
// added per stage and per write-queue row in both databases, the counters
// the batched writer keeps, clearing a plan, and the failures.
#include "writing/message_tables.h"
#include "writing/plan_statistics.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/helpers.h"
#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/transaction_ctx.h"
#include "messages/logging_client.h"
#include "messages/messages_data.h"
#include "support/db_params.h"
#include "support/message_tables_fixture.h"
#include "support/pg_test_db.h"
#include "writing/tables_write_queue.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;
using testing::section_uid;
using testing::uid_hex;

// The two plan ids differ only in their first group, so each plan's rows can be told apart in both
// databases.
const Uid PLAN = Uid::from_uid_str("11111111-2222-3333-4444-555555555555");
const Uid OTHER_PLAN = Uid::from_uid_str("99999999-2222-3333-4444-555555555555");

// Builds a write-queue row with queue_number 1 and both write targets on; is_table is set exactly
// when variant_id is nonzero.
TableQueueRow queue_row(int32_t line_number, std::string table, int32_t variant_id) {
  return TableQueueRow{.line_number = line_number,
                       .queue_number = 1,
                       .table_pg_name = std::move(table),
                       .variant_id = variant_id,
                       .is_table = variant_id != 0,
                       .write_external = true,
                       .write_internal = true};
}

// Reads plan_statistics back as text in a fixed order, so whole rows compare as strings. The date
// column is left out here and checked separately, because it depends on the clock.
constexpr std::string_view EXTERNAL_ROWS =
    "SELECT plan_id, section_id, queue_id::text, is_internal::text, is_from_1c::text, duration_ms::text, "
    "table_pg_name, processing_batch_num::text, num_batches_total::text, num_rows_total::text "
    "FROM plan_statistics ORDER BY plan_id, queue_id, is_internal";
// Reads the same rows from the internal table, where ids are binary and shown as hex. _fld406 is
// left out here and checked against the run's time window instead.
constexpr std::string_view INTERNAL_ROWS =
    "SELECT encode(_fld401rref, 'hex'), encode(_fld402rref, 'hex'), _fld403::text, _fld404::text, _fld405::text, "
    "_fld407::text, _fld408, _fld409::text, _fld410::text, _fld411::text, _fld412 "
    "FROM _inforg4240 ORDER BY 1, _inforg4240._fld403";

class PlanStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_global_logging_client_for_tests();
    meta = testing::message_tables_meta_data();
    create_internal_schema(internal_conn().client(), meta);
    global = testing::global_params_for(external_db, &internal_db);
    init_global_logging_client(global, meta.clone());
    params.plan_id = PLAN;
    params.write_plan_statistics = true;
    params.write_batch_size = WriteBatchSize::of(2);
    for (int32_t code = 1; code <= 4; ++code) params.plan_section_type_to_uid[code] = section_uid(code);
    queue = TablesWriteQueue::from_rows({queue_row(1, "reading_data", 0), queue_row(2, "calculation", 0),
                                         queue_row(3, "messages", 1), queue_row(5, "messages", 1),
                                         queue_row(6, "message_types", 1), queue_row(7, "finished", 0)});
  }
  // Resetting again keeps the global client from outliving this test's databases.
  void TearDown() override { reset_global_logging_client_for_tests(); }

  // Connects on first use and reuses the connection after that. SetUp needs it to create the
  // internal schema.
  Ctx& internal_conn() {
    if (!internal_ctx)
      internal_ctx = Ctx::connect_to_internal_db_if_needed(testing::global_params_for(external_db, &internal_db),
                                                           meta.clone());
    return *internal_ctx;
  }

  // The queue id of the last statistics row, read from the global client while holding its lock.
  static int32_t last_queue_id() { return try_lock_global_logging_client().client->last_plan_statistics_row_queue_id; }

  PgTestDb external_db{testing::EXTERNAL_SCHEMA}, internal_db;
  MetaData meta;
  GlobalParams global;
  PlanParams params;
  TablesWriteQueue queue;
  std::unique_ptr<Ctx> internal_ctx;
};

// Four rows are expected in each database, all with the section of code 2. The "calculation" row
// gets duration 40 before the next add. Three messages written in batches of 2 give batch number
// 2, 2 batches and 3 rows on the "messages" row, even though they are written to both databases.
TEST_F(PlanStatisticsTest, AddsRowsToBothDatabasesAndKeepsTheCountersOfTheLastOne) {
  const NaiveDateTime before = get_current_naive_datetime();
  clear_plan_statistics_for_plan(params);
  add_row_to_plan_statistics(params, "reading_data", 0, false, queue);
  add_row_to_plan_statistics(params, "calculation", 0, false, queue);
  update_last_plan_statistics_row(params, "duration_ms", 40);

  // The second "messages" row of the queue wins the lookup.
  add_row_to_plan_statistics(params, "messages", 1, false, queue);
  EXPECT_EQ(last_queue_id(), 5);
  MessagesData messages;
  ::testing::internal::CaptureStdout();
  for (std::string t : {"a", "b", "c"}) messages.log_to_db(13, MessageRefData::new1(16, t));
  ::testing::internal::GetCapturedStdout();
  auto external = Ctx::connect_to_external_db(global);
  external->meta_data = meta.clone();
  PlanStatisticsCounters counters(params);
  for (Ctx* ctx : {external.get(), &internal_conn()}) {
    TransactionCtx tx = ctx->start_transaction();
    write_messages_to_db(messages, params, tx, 1, counters);  // 3 rows in batches of 2
    tx.commit();
  }
  // The duration goes to the "messages" row, the last one added, after the writer has filled its
  // counters.
  update_last_plan_statistics_row(params, "duration_ms", 75);
  add_row_to_plan_statistics(params, "finished", 0, false, queue);
  const NaiveDateTime after = get_current_naive_datetime();

  const std::string plan = PLAN.to_string(), mrp = section_uid(2).to_string();
  // Externally is_internal is false. In the internal table the same rows show true and end with an
  // empty column.
  EXPECT_EQ(external_db.query_rows(EXTERNAL_ROWS),
            (Rows{{plan, mrp, "1", "false", "false", "0", "reading_data", "0", "1", "1"},
                  {plan, mrp, "2", "false", "false", "40", "calculation", "0", "1", "1"},
                  {plan, mrp, "5", "false", "false", "75", "messages", "2", "2", "3"},
                  {plan, mrp, "7", "false", "false", "0", "finished", "0", "1", "1"}}));
  const std::string plan_hex = uid_hex(PLAN), mrp_hex = uid_hex(section_uid(2));
  EXPECT_EQ(internal_db.query_rows(INTERNAL_ROWS),
            (Rows{{plan_hex, mrp_hex, "1", "true", "false", "0", "reading_data", "0", "1", "1", ""},
                  {plan_hex, mrp_hex, "2", "true", "false", "40", "calculation", "0", "1", "1", ""},
                  {plan_hex, mrp_hex, "5", "true", "false", "75", "messages", "2", "2", "3", ""},
                  {plan_hex, mrp_hex, "7", "true", "false", "0", "finished", "0", "1", "1", ""}}));
  // Every row's date must fall within this test's run, in both databases.
  std::string in_time = fmt::format("BETWEEN '{}'::timestamp AND '{}'::timestamp", before, after);
  EXPECT_EQ(external_db.query_rows("SELECT bool_and(date " + in_time + ") FROM plan_statistics"), (Rows{{"t"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT bool_and(_fld406 " + in_time + ") FROM _inforg4240"), (Rows{{"t"}}));
}

// Before clearing, PLAN has queue ids 1, 2, 6 and 7, plus an inserted row with id 4. Clearing
// keeps ids 1 and 2 and the other plan's row 6. The reading_data row added afterwards makes id 1
// appear twice.
TEST_F(PlanStatisticsTest, ClearingAPlanKeepsItsRowsBelowQueueIdThreeAndOtherPlans) {
  add_row_to_plan_statistics(params, "reading_data", 0, false, queue);
  add_row_to_plan_statistics(params, "calculation", 0, false, queue);
  add_row_to_plan_statistics(params, "message_types", 1, false, queue);
  add_row_to_plan_statistics(params, "finished", 0, false, queue);
  PlanParams other = params;
  other.plan_id = OTHER_PLAN;
  add_row_to_plan_statistics(other, "message_types", 1, false, queue);
  // A row of the plan under the other flag is the plan's all the same.
  external_db.exec("INSERT INTO plan_statistics SELECT plan_id, section_id, 4, true, true, date, 0, 'x', 0, 1, 1 "
                   "FROM plan_statistics WHERE plan_id = '" + PLAN.to_string() + "' AND queue_id = 1");

  clear_plan_statistics_for_plan(params);
  add_row_to_plan_statistics(params, "reading_data", 0, false, queue);

  const std::string plan = PLAN.to_string(), other_plan = OTHER_PLAN.to_string();
  EXPECT_EQ(external_db.query_rows("SELECT plan_id, queue_id::text FROM plan_statistics ORDER BY 1, 2"),
            (Rows{{plan, "1"}, {plan, "1"}, {plan, "2"}, {other_plan, "6"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT encode(_fld401rref, 'hex'), _fld403::text FROM _inforg4240 ORDER BY 1, 2"),
            (Rows{{uid_hex(PLAN), "1"}, {uid_hex(PLAN), "1"}, {uid_hex(PLAN), "2"}, {uid_hex(OTHER_PLAN), "6"}}));
}

// With write_plan_statistics false, and again with the global client reset, all three calls return
// without writing or failing. This holds even with an empty queue and an unknown column name,
// which fail in other tests.
TEST_F(PlanStatisticsTest, NothingHappensWithoutTheParameterOrWithoutTheClient) {
  TablesWriteQueue empty_queue;
  params.write_plan_statistics = false;
  clear_plan_statistics_for_plan(params);
  add_row_to_plan_statistics(params, "reading_data", 0, false, empty_queue);
  update_last_plan_statistics_row(params, "no_such_column", 1);

  params.write_plan_statistics = true;
  reset_global_logging_client_for_tests();
  clear_plan_statistics_for_plan(params);
  add_row_to_plan_statistics(params, "reading_data", 0, false, empty_queue);
  update_last_plan_statistics_row(params, "no_such_column", 1);
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM plan_statistics"), (Rows{{"0"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT count(*) FROM _inforg4240"), (Rows{{"0"}}));
}

// A lookup that finds no queue row ends the process with code 101. "finished" is in the queue only
// with variant 0, and "messages" is not found when the fourth argument is true.
TEST_F(PlanStatisticsTest, ANameTheWriteQueueLacksStopsTheProcess) {
  EXPECT_EXIT(add_row_to_plan_statistics(params, "finished", 1, false, queue), ::testing::ExitedWithCode(101),
              "No table found with name `finished`");
  EXPECT_EXIT(add_row_to_plan_statistics(params, "messages", 1, true, queue), ::testing::ExitedWithCode(101),
              "No table found with name `messages`");
}

// After the internal table is dropped, the add throws, yet the external row for queue id 2 stays.
// The last queue id is not advanced to 2.
TEST_F(PlanStatisticsTest, AFailedInternalWriteKeepsTheExternalRowAndTheLastQueueId) {
  add_row_to_plan_statistics(params, "reading_data", 0, false, queue);
  internal_db.exec("DROP TABLE _inforg4240");
  EXPECT_THROW(add_row_to_plan_statistics(params, "calculation", 0, false, queue), Error);
  EXPECT_EQ(external_db.query_rows("SELECT queue_id::text FROM plan_statistics ORDER BY 1"), (Rows{{"1"}, {"2"}}));
  EXPECT_EQ(last_queue_id(), 1);
  // A clear fails on the internal database after the external delete.
  EXPECT_THROW(clear_plan_statistics_for_plan(params), Error);
}

// update_last_plan_statistics_row combines the last queue id written (1 here) with the plan passed
// in. Under PLAN it matches no row; under OTHER_PLAN it sets num_rows_total to 12 in both
// databases.
TEST_F(PlanStatisticsTest, CounterUpdatesAddressTheLastRowWrittenWhateverThePlan) {
  add_row_to_plan_statistics(params, "message_types", 1, false, queue);  // queue id 6
  PlanParams next = params;
  next.plan_id = OTHER_PLAN;
  add_row_to_plan_statistics(next, "reading_data", 0, false, queue);  // queue id 1, other plan
  // The last row written is the other plan's queue id 1: an update under
  // PLAN addresses PLAN's queue id 1, which does not exist, so nothing
  // changes and nothing fails.
  update_last_plan_statistics_row(params, "duration_ms", 9);
  update_last_plan_statistics_row(next, "num_rows_total", 12);
  EXPECT_EQ(external_db.query_rows("SELECT queue_id::text, duration_ms::text, num_rows_total::text FROM "
                                   "plan_statistics ORDER BY 1"),
            (Rows{{"1", "0", "12"}, {"6", "0", "1"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT _fld403::text, _fld407::text, _fld411::text FROM _inforg4240 ORDER BY 1"),
            (Rows{{"1", "0", "12"}, {"6", "0", "1"}}));

  // An unknown column throws Error through the two-database call, but the single-database call
  // ends the process with code 101.
  EXPECT_THROW(update_last_plan_statistics_row(params, "no_such_column", 1), Error);
  EXPECT_EXIT(update_last_plan_statistics_row_single_db(params, internal_conn(), 1, "no_such_column", 1),
              ::testing::ExitedWithCode(101), "no_such_column");
}

}  // namespace
}  // namespace tekro
