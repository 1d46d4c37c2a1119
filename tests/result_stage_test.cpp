// The result-writing stage over real databases: which write-queue rows are
// taken, one statistics row and duration per taken row, the databases each
// row goes to, and a failing row that leaves the rows before it committed
// and its own transactions rolled back in both databases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "db/ctx.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"
#include "params/plan_params.h"
#include "planning_data/tables_data.h"
#include "support/pg_test_db.h"
#include "support/result_db_fixture.h"
#include "writing/result_stage.h"
#include "writing/tables_write_queue.h"

namespace tekro {
namespace {

using ::testing::HasSubstr;
using testing::PgTestDb;
using testing::Rows;

const Uid PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
const Uid ITEM = Uid::from_uid_str("e0000000-0000-0000-0000-000000000001");


TableQueueRow queue_row(int32_t line, std::string name, std::string section, int32_t queue_number, bool is_table,
                        bool write_external, bool write_internal, bool is_extension = false) {
  TableQueueRow row;
  row.line_number = line;
  row.queue_number = queue_number;
  row.table_pg_name = std::move(name);
  row.section = std::move(section);
  row.variant_id = section_code_to_variant_id(row.section);
  row.is_table = is_table;
  row.write_external = write_external;
  row.write_internal = write_internal;
  row.is_extension = is_extension;
  return row;
}

// The sample's metadata in the external database, an internal database
// made from it, the logging client on both, and a plan with one message.
class ResultStageTest : public testing::ResultDbTest {
 protected:
  void SetUp() override {
    ResultDbTest::SetUp();

    params.plan_id = PLAN;
    params.write_batch_size = WriteBatchSize::of(10);
    params.write_plan_statistics = true;
    params.write_queue_2 = false;
    params.write_queue_4 = true;
    params.plan_section_type_to_uid = external->meta_data.plan_section_type_to_uid;
    ::testing::internal::CaptureStdout();
    tables.msg_data.log_to_db_with_item_references(message_type::UNKNOWN_PLAN_PARAMETER,
                                                   MessageRefData::new1(object_type::STRING, "x"), {ITEM});
    ::testing::internal::GetCapturedStdout();
  }

  void write(const std::vector<TableQueueRow>& rows, Ctx* ctx_internal) {
    TablesWriteQueue queue = TablesWriteQueue::from_rows(rows);
    ::testing::internal::CaptureStdout();
    try {
      write_to_db(tables, params, global, *external, ctx_internal, queue);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    ::testing::internal::GetCapturedStdout();
  }

  std::string internal_table(std::string_view name) {
    std::string sql = fmt::format("SELECT table_1c_name FROM meta_tables WHERE table_pg_name = '{}'", name);
    return *external_db.query_rows(sql).at(0).at(0);
  }
  Rows internal_count(std::string_view name) {
    return internal_db.query_rows(fmt::format("SELECT count(*) FROM \"{}\"", internal_table(name)));
  }
  Rows external_count(std::string_view name) {
    return external_db.query_rows(fmt::format("SELECT count(*) FROM {}", name));
  }
  // queue_id and table name of the external statistics rows, in order.
  Rows external_statistics() {
    return external_db.query_rows(
        "SELECT queue_id::text, table_pg_name FROM plan_statistics ORDER BY plan_statistics.queue_id");
  }
  Rows internal_statistics_queue_ids() {
    std::string field = *external_db
                             .query_rows("SELECT field_1c_name FROM meta_fields WHERE table_pg_name = "
                                         "'plan_statistics' AND field_pg_name = 'queue_id'")
                             .at(0)
                             .at(0);
    return internal_db.query_rows(fmt::format("SELECT \"{0}\"::text FROM \"{1}\" ORDER BY \"{0}\"", field,
                                              internal_table("plan_statistics")));
  }

  PlanParams params;
  TablesData tables;
};

TEST_F(ResultStageTest, TakenRowsAndTheirDatabases) {
  write(
      {
          queue_row(1, "reading_data", "", 0, false, false, false),
          queue_row(2, "messages", "Common", 1, true, true, true),
          queue_row(3, "messages_references", "Common", 1, false, true, true),  // not a table
          queue_row(4, "message_types", "Common", 1, true, false, false),       // no database
          queue_row(5, "message_types", "Common", 2, true, true, true),         // queue 2 is off
          queue_row(6, "message_types", "Common", 4, true, false, true),        // queue 4 is on
          queue_row(7, "no_such_table", "MRP", 1, true, true, true),
          queue_row(8, "messages", "Common", 1, true, true, true, true),  // extension: nothing
          queue_row(9, "messages_references", "Common", 3, true, true, false),
          queue_row(10, "message_types", "", 1, true, true, true),  // no section
      },
      internal.get());

  Rows taken = {{"2", "messages"}, {"6", "message_types"}, {"7", "no_such_table"}, {"8", "messages"},
                {"9", "messages_references"}};
  EXPECT_EQ(external_statistics(), taken);
  EXPECT_EQ(internal_statistics_queue_ids(), (Rows{{"2"}, {"6"}, {"7"}, {"8"}, {"9"}}));
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM plan_statistics WHERE duration_ms < 0"), (Rows{{"0"}}));

  EXPECT_EQ(external_count("messages"), (Rows{{"1"}}));
  EXPECT_EQ(internal_count("messages"), (Rows{{"1"}}));
  EXPECT_EQ(external_count("message_types"), (Rows{{"0"}})) << "row 6 names the internal database only";
  EXPECT_EQ(internal_count("message_types"), (Rows{{"19"}}));
  EXPECT_EQ(external_count("message_references"), (Rows{{"1"}}));
  EXPECT_EQ(internal_count("message_references"), (Rows{{"0"}})) << "row 9 names the external database only";
}

TEST_F(ResultStageTest, WithoutAnyDatabaseOnlyStatisticsAreWritten) {
  global.write_external = false;
  write({queue_row(1, "messages", "Common", 1, true, true, false),
         queue_row(2, "message_types", "Common", 1, true, false, true)},
        nullptr);
  EXPECT_EQ(external_statistics(), (Rows{{"1", "messages"}, {"2", "message_types"}}));
  EXPECT_EQ(external_count("messages"), (Rows{{"0"}}));
  EXPECT_EQ(external_count("message_types"), (Rows{{"0"}}));
}

TEST_F(ResultStageTest, FailingRowKeepsEarlierRowsAndRollsBackBothDatabases) {
  // Row 3 is written to the external database first and then fails in the
  // internal one: neither database may keep row 3's work.
  internal_db.exec(fmt::format("DROP TABLE \"{}\"", internal_table("message_references")));
  std::vector<TableQueueRow> rows = {
      queue_row(1, "messages", "Common", 1, true, true, true),
      queue_row(2, "message_types", "Common", 1, true, false, true),
      queue_row(3, "messages_references", "Common", 1, true, true, true),
      queue_row(4, "message_types", "Common", 1, true, true, false),
  };
  try {
    write(rows, internal.get());
    FAIL() << "the missing table was not noticed";
  } catch (const Error& error) {
    EXPECT_THAT(error_report(error), HasSubstr(internal_table("message_references")));
  }
  EXPECT_EQ(external_count("messages"), (Rows{{"1"}}));
  EXPECT_EQ(internal_count("messages"), (Rows{{"1"}}));
  EXPECT_EQ(internal_count("message_types"), (Rows{{"19"}})) << "row 2 was committed";
  EXPECT_EQ(external_count("message_references"), (Rows{{"0"}})) << "row 3 was rolled back in both";
  EXPECT_EQ(external_count("message_types"), (Rows{{"0"}})) << "row 4 never ran";
  // Rows 2 and 4 share their key, so row 2's statistics row carries the
  // later row's line number; row 4 itself never got one.
  EXPECT_EQ(external_statistics(), (Rows{{"1", "messages"}, {"3", "messages_references"}, {"4", "message_types"}}));
}

}  // namespace
}  // namespace tekro
