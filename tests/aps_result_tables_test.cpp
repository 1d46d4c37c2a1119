// The capacity schedule's results written through the result stage into
// real databases: the APS sections of requirements, resources and resource
// operations, the three workload tables with their horizons, the column
// lists of both databases, and the same plan written twice giving the same
// rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/ctx.h"
#include "support/aps_fixture.h"
#include "support/pg_test_db.h"
#include "support/result_db_fixture.h"
#include "writing/result_stage.h"
#include "writing/tables_write_queue.h"

namespace tekro {
namespace {

using testing::ApsFixture;
using testing::at;
using testing::PgTestDb;
using testing::queue_row;
using testing::Rows;

// Each queue row names a table and the section it is written under; only the requirements and
// resources rows carry true, and those are the two tables whose extension tables the first test
// counts in the internal database.
const std::vector<TableQueueRow> APS_QUEUE = {
    queue_row(1, "requirements", "APS"),        queue_row(2, "requirements", "APS", true),
    queue_row(3, "resources", "APS"),           queue_row(4, "resources", "APS", true),
    queue_row(5, "resource_operations", "APS"), queue_row(6, "wcg_workload", "APS"),
    queue_row(7, "wcg_operation_workload", "APS"), queue_row(8, "wcg_workload_matrix", "MRP"),
    queue_row(9, "resource_operations", "MRP"), queue_row(10, "resources", "MRP"),
};

class ApsResultTablesTest : public testing::ResultDbTest {
 protected:
  // The two SQL scripts are handed to the base fixture, which sets up the databases every test
  // here writes into and reads back.
  ApsResultTablesTest() : ResultDbTest({"db/external.sql", "db/sample/sample_plan.sql"}) {}

  // A plan with a critical and a free group: two resources, one spread
  // over three days, operations on both groups.
  ApsFixture plan() {
    ApsFixture f;
    f.params.plan_section_type_to_uid = external->meta_data.plan_section_type_to_uid;
    // Batches of two rows make every table with more than two rows go out in more than one batch.
    f.params.write_batch_size = WriteBatchSize::of(2);  // several batches
    f.params.resource_operations_horizon_days = 365;
    f.params.wcg_operation_workload_horizon_days = 2;  // 4 and 5 March only
    // Three days of group workload: the W1 rows of 4, 5 and 6 March checked below.
    f.params.wcg_workload_horizon_days = 3;
    f.params.use_stock = f.params.use_current_lots = f.params.use_current_purchases = true;
    f.params.wcg_matrix_aggregation_window_type = "week";
    Idx<Wcg> crit = f.add_wcg(1, true, 28800);
    Idx<Wcg> free = f.add_wcg(2, false, 28800);
    // a sits in layer 0 and b in layer 1, so b is queued first and takes 4 March.
    size_t a = f.add_resource(0);
    size_t b = f.add_resource(1);
    f.add_operation(a, crit, 20000);
    f.add_operation(a, free, 600, 3600);
    // 50000 s at 28800 a day books 28800 on 4 March and 21200 on 5 March, so b ends on 6 March
    // 00:00.
    f.add_operation(b, crit, 50000);
    // This requirement pushes a to begin at b's end, 6 March, where its 20000 s fill that day and
    // its free operation follows at 7 March 00:00.
    f.add_requirement(b, a);
    f.run();
    return f;
  }

  void write(TablesData& data, const PlanParams& params) {
    // A fresh queue per write keeps the two writes of the repeat test independent.
    TablesWriteQueue queue = TablesWriteQueue::from_rows(APS_QUEUE);
    ::testing::internal::CaptureStdout();
    // Standard output is captured around the writer and thrown away, keeping it out of the test
    // log.
    write_to_db(data, params, global, *external, internal.get(), queue);
    ::testing::internal::GetCapturedStdout();
  }

  Rows external_rows(const std::string& sql) { return external_db.query_rows(sql); }
  // The internal table name comes from meta_tables in the external database, the extension name
  // when ext is set; .at(0) throws if the table is not listed there.
  Rows internal_count(std::string_view table, bool ext = false) {
    std::string name = *external_db
                            .query_rows(fmt::format("SELECT {} FROM meta_tables WHERE table_pg_name = '{}'",
                                                    ext ? "table_1c_ext_name" : "table_1c_name", table))
                            .at(0)
                            .at(0);
    return internal_db.query_rows(fmt::format("SELECT count(*) FROM \"{}\"", name));
  }
};

TEST_F(ApsResultTablesTest, WritesTheScheduleUnderItsSections) {
  ApsFixture f = plan();
  write(f.data, f.params);
  const std::string aps = external->meta_data.plan_section_type_to_uid.at(3).to_string();
  const std::string mrp = external->meta_data.plan_section_type_to_uid.at(2).to_string();

  // b (the deeper layer) first: 50000 s over 4 to 5 March; a after it.
  EXPECT_EQ(external_rows("SELECT line_number, resource_id, resource_operation_id, operation_number, date, workload "
                          "FROM wcg_operation_workload ORDER BY line_number"),
            (Rows{{"1", "2", "3", "30", "2024-03-04 00:00:00", "28800"},
                  {"2", "2", "3", "30", "2024-03-05 00:00:00", "21200"}}))
      << "the row of 6 March lies past the two-day horizon";
  // remaining_capacity is capacity less workload: 28800 - 21200 = 7600 on 5 March and 28800 -
  // 20000 = 8800 on 6 March, the day of a's work.
  EXPECT_EQ(external_rows("SELECT line_number, wcg_code, date, capacity, workload, remaining_capacity "
                          "FROM wcg_workload WHERE wcg_code = 'W1' ORDER BY line_number"),
            (Rows{{"1", "W1", "2024-03-04 00:00:00", "28800", "28800", "0"},
                  {"2", "W1", "2024-03-05 00:00:00", "28800", "21200", "7600"},
                  {"3", "W1", "2024-03-06 00:00:00", "28800", "20000", "8800"}}));
  // One weekly row per group: 86400 is three days of 28800, and W1's 70000 is b's 50000 plus a's
  // 20000; W2's 600 s appear only on the MRP side.
  EXPECT_EQ(external_rows("SELECT line_number, wcg_code, date, capacity, mrp_workload, aps_workload, used_in_mrp, "
                          "used_in_aps, section_id = '" + mrp + "' FROM wcg_workload_matrix ORDER BY line_number"),
            (Rows{{"1", "W1", "2024-03-04 00:00:00", "86400", "70000", "70000", "t", "t", "t"},
                  {"2", "W2", "2024-03-04 00:00:00", "86400", "600", "0", "t", "f", "t"}}));
  // Resource 1 is a with ids 1 and 2, resource 2 is b with id 3; the critical operations report
  // duration_secs 0 and only the free hour reports 3600.
  EXPECT_EQ(external_rows("SELECT resource_id, begin_date, end_date, duration_secs FROM resource_operations "
                          "WHERE section_id = '" + aps + "' ORDER BY resource_operation_id"),
            (Rows{{"1", "2024-03-06 00:00:00", "2024-03-07 00:00:00", "0"},
                  {"1", "2024-03-07 00:00:00", "2024-03-07 01:00:00", "3600"},
                  {"2", "2024-03-04 00:00:00", "2024-03-06 00:00:00", "0"}}));
  // The MRP section keeps its own three operation rows beside the APS ones.
  EXPECT_EQ(external_rows("SELECT count(*) FROM resource_operations WHERE section_id = '" + mrp + "'"), (Rows{{"3"}}));
  // duration_days: a runs from 6 March to 7 March 01:00, giving 1; b runs from 4 to 6 March,
  // giving 2.
  EXPECT_EQ(external_rows("SELECT resource_id, begin_date, end_date, duration_days, section_id = '" + aps +
                          "' FROM resources WHERE section_id = '" + aps + "' ORDER BY resource_id"),
            (Rows{{"1", "2024-03-06 00:00:00", "2024-03-07 01:00:00", "1", "t"},
                  {"2", "2024-03-04 00:00:00", "2024-03-06 00:00:00", "2", "t"}}));
  // The requirement is dated at the end of its supplier b.
  EXPECT_EQ(external_rows("SELECT requirement_id, required_date FROM requirements WHERE section_id = '" + aps + "'"),
            (Rows{{"1", "2024-03-06 00:00:00"}}));

  // The internal database got every table, the extension tables included.
  EXPECT_EQ(internal_count("wcg_operation_workload"), (Rows{{"2"}}));
  EXPECT_EQ(internal_count("wcg_workload"), (Rows{{"6"}}));
  EXPECT_EQ(internal_count("wcg_workload_matrix"), (Rows{{"2"}}));
  // Six operation rows: three under each section.
  EXPECT_EQ(internal_count("resource_operations"), (Rows{{"6"}}));
  EXPECT_EQ(internal_count("requirements"), (Rows{{"1"}}));
  EXPECT_EQ(internal_count("requirements", true), (Rows{{"1"}}));
  // Four resource rows, two per section, while the extension table holds only the two queued with
  // true.
  EXPECT_EQ(internal_count("resources"), (Rows{{"4"}}));
  EXPECT_EQ(internal_count("resources", true), (Rows{{"2"}}));
}

TEST_F(ApsResultTablesTest, TheSamePlanTwiceWritesTheSameRows) {
  // Each table collapses into one sorted text, so the comparison ignores the order in which rows
  // are stored.
  const std::string dump =
      "SELECT string_agg(t::text, E'\\n' ORDER BY t::text) FROM (SELECT * FROM wcg_workload) t "
      "UNION ALL SELECT string_agg(t::text, E'\\n' ORDER BY t::text) FROM (SELECT * FROM wcg_workload_matrix) t "
      "UNION ALL SELECT string_agg(t::text, E'\\n' ORDER BY t::text) FROM (SELECT * FROM wcg_operation_workload) t";
  ApsFixture first = plan();
  write(first.data, first.params);
  Rows once = external_rows(dump);
  // The second write goes over the rows left by the first.
  ApsFixture second = plan();
  write(second.data, second.params);
  EXPECT_EQ(external_rows(dump), once) << "the rewrite replaced the rows with the same ones";
  // The in-memory text of the workload tables must match as well, not only what reached the
  // database.
  EXPECT_EQ(testing::workload_tables_text(first.data, first.params),
            testing::workload_tables_text(second.data, second.params));
}

}  // namespace
}  // namespace tekro
