// The six MRP result tables as written: the column lists of both databases
// pinned, a small plan's rows read back from the external database, and
// the same row counts in the internal one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/row_writer.h"
#include "db/ctx.h"
#include "planners/mrp/mrp_planner.h"
#include "support/pg_test_db.h"
#include "support/result_db_fixture.h"
#include "support/planning_fixture.h"
#include "writing/internal_columns.h"
#include "planning_data/resource_row.h"
#include "params/plan_sections.h"
#include "writing/result_stage.h"
#include "writing/tables_write_queue.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;

// Due date of the first build; resource 2 ends exactly at this time, and resources 1 and 3 end 279
// s before it, at 23:55:21 on 19 March.
const NaiveDateTime DUE = NaiveDateTime::from_ymd_hms(2024, 3, 20);
// The six tables in the order that write_all queues them and that RowsReachBothDatabases checks
// them.
const char* const MRP_TABLES[] = {"requirements",       "resources",       "reserves",
                                  "requirement_pieces", "resource_pieces", "resource_operations"};

// A made product (one BOM line, a route of one operation, technical loss
// 50) from a purchased material partly in stock, for two builds.
void small_plan(testing::PlanFixture& f) {
  f.add_item(1);
  f.add_item(2);
  f.add_wcg(1);
  f.add_bom(1);
  // Bill 1 takes item 2 at 2000 per unit of item 1. Quantities here are in thousandths, so 2 ×
  // (1000 + 500 + 50) gives requirement 3's 3100.
  f.add_bom_line(1, 1, 2, 2000);
  f.add_route(1);
  f.add_route_op(1, 1, 60, 1);
  MrpSchemeRaw& made = f.add_manufacturing(1, 1, 1, 1, 1);
  made.leadtime_secs = 86400;
  // The two builds are due one day apart, inside this seven-day window, so both are reserved
  // against the single batch, resource 2 (reserves 1 and 2).
  made.consolidation_period_secs = 7 * 86400;
  // This loss of 50 shows up as resource 2's tech_losses_qty and lifts its before_qty to 1000 +
  // 500 + 50 = 1550.
  made.size_constraints.tech_loss_qty = 50;
  // The two-day lead time for item 2 is resource 3's duration_secs of 2 × 86400 = 172800.
  f.add_scheme(2, 2, 1, 1).leadtime_secs = 2 * 86400;
  Resource& stock = f.add_resource(1, 2, 1, 1);
  // Stock of 1500 covers reserve 3, which leaves 3100 − 1500 = 1600 of requirement 3 as deficit
  // and as resource 3's purchase.
  stock.before_qty = stock.after_qty = 1500;
  stock.resource_name = f.data.resources_mrp.add_text("Остаток");
  // Builds of 1000 and 500 become requirements 1 and 2, with basis_build_id 1 and 2.
  f.add_build(1, 1, 1, 1000).due_date = DUE;
  f.add_build(2, 1, 1, 500).due_date = DUE.plus_secs(86400);
  f.params.use_stock = true;
  f.params.use_routes = true;
  f.params.piece_percent_multiplier = 100;
  f.params.complete_percent_multiplier = 100;
  f.params.write_batch_size = WriteBatchSize::of(10);
  f.params.worktime_multiplier = 1;
  f.params.log_writing_to_db_progress_every_x_rows = 1000;
  f.params.plan_begin_date = NaiveDateTime::from_ymd_hms(2024, 3, 1);
  f.params.resource_operations_horizon_days = 365;
}

template <class Row>
std::string external_columns(const Row& row, const PlanParams& params) {
  ColumnNameInspectorExternal inspector;
  // The flag is false here, against true in the internal path below. The inspector gathers the
  // external column names that write_row emits, in order.
  write_row(row, inspector, params, false, SECTION_MRP, false);
  // Joins the names with commas so that a whole layout compares as one string.
  return fmt::format("{}", fmt::join(inspector.col_names, ","));
}

class MrpResultRowsTest : public testing::ResultDbTest {
 protected:
  // The external database is set up from these two scripts before each test.
  MrpResultRowsTest() : ResultDbTest({"db/external.sql", "db/sample/sample_plan.sql"}) {}

  void SetUp() override {
    ResultDbTest::SetUp();
    small_plan(f);
    // Section ids are taken from this plan and from the section-type map copied next. That is why
    // RowsReachBothDatabases filters on get_section_id(SECTION_MRP).
    f.params.plan_id = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
    f.params.plan_section_type_to_uid = external->meta_data.plan_section_type_to_uid;
    f.data.meta_data = external->meta_data.clone();
    // Resource types 1 to 7 and build types 1 to 5 are mapped to uids, so every type the plan
    // produces can be written. The resources here use types 1, 5 and 6.
    for (int type = 1; type <= 7; ++type)
      f.data.meta_data.resource_type_to_uid[type] = testing::resource_type_uid(type);
    for (int type = 1; type <= 5; ++type) f.data.meta_data.build_type_to_uid[type] = testing::build_type_uid(type);
    // postprocess must run before run_mrp, after all fixture data and metadata are set.
    f.postprocess();
    ::testing::internal::CaptureStdout();
    // The planner's console output is captured and dropped. Each CaptureStdout has to be closed by
    // GetCapturedStdout before another capture can start.
    run_mrp(f.data, f.params);
    ::testing::internal::GetCapturedStdout();
  }

  // Platform columns that the layout puts (without the unused ones).
  size_t internal_column_count(std::string_view table, bool is_extension, auto write) {
    // The inspector is built from the metadata's table index, extension flag and params. The
    // caller's write lambda then feeds one row through it, and the number of columns collected is
    // the result.
    const MetaData& meta = external->meta_data;
    size_t table_i = 0;
    while (meta.meta_tables[table_i].table_pg_name != table) ++table_i;
    ColumnNameInspectorInternal inspector(meta, table_i, is_extension, &f.params);
    write(inspector);
    return inspector.col_names.size();
  }

  void write_all() {
    // Two queue rows are queued per table: the main one goes to both databases, and the extension
    // one goes only to the internal database. That makes twelve rows, numbered 1 to 12.
    std::vector<TableQueueRow> rows;
    int32_t line = 1;
    for (const char* table : MRP_TABLES)
      for (bool is_extension : {false, true}) {
        TableQueueRow row;
        row.line_number = line++;
        row.queue_number = 1;
        row.table_pg_name = table;
        row.section = "MRP";
        row.variant_id = SECTION_MRP;
        row.is_table = true;
        row.write_external = !is_extension;
        row.write_internal = true;
        row.is_extension = is_extension;
        rows.push_back(row);
      }
    ::testing::internal::CaptureStdout();
    // internal is passed as a raw pointer while the external database is passed by reference.
    write_to_db(f.data, f.params, global, *external, internal.get(), TablesWriteQueue::from_rows(rows));
    ::testing::internal::GetCapturedStdout();
  }

  std::string internal_count(std::string_view table, bool is_extension) {
    // The platform table name comes from the external metadata, using the extension column when
    // is_extension is set.
    std::string name = *external_db
                            .query_rows(fmt::format("SELECT {} FROM meta_tables WHERE table_pg_name = '{}'",
                                                    is_extension ? "table_1c_ext_name" : "table_1c_name", table))
                            .at(0)
                            .at(0);
    // The name is double-quoted so that it is used as it stands as an identifier.
    return *internal_db.query_rows(fmt::format("SELECT count(*) FROM \"{}\"", name)).at(0).at(0);
  }

  testing::PlanFixture f;
};

TEST_F(MrpResultRowsTest, ColumnListsOfBothDatabases) {
  const TablesData& d = f.data;
  const PlanParams& p = f.params;
  // These non-empty checks protect the [0] indexing below.
  ASSERT_FALSE(d.requirements_mrp.empty());
  ASSERT_FALSE(d.reserves_mrp.empty());
  ASSERT_FALSE(d.resource_operations_mrp.empty());
  // A resource row pairs the stored row with its state at the same index.
  const ResourceRow resource{&d.resources_mrp[0], &d.resources_mrp_state[0]};
  EXPECT_EQ(external_columns(d.requirements_mrp[0], p),
            "plan_id,section_id,requirement_id,item_id,item_code,characteristic_id,required_date,early_start,"
            "early_manufacturing_start,total_duration_days,total_duration_manufacturing_days,total_time_buffer_days,"
            "total_time_manufacturing_buffer_days,early_start_proximity_indicator,"
            "early_manufacturing_start_proximity_indicator,required_date_proximity_indicator,ordered_qty,"
            "required_qty,reserved_qty_stock,reserved_qty_in_work,problem_qty,deficit_qty,shortage_qty,norm,"
            "norm_base,basis_type,basis_id,basis_build_id,basis_resource_id,mrp_level,mrp_number,is_incorrect,"
            "consolidation_split_id,scheme_id,erp_basis_1c_type,erp_basis_id,erp_basis2_1c_type,erp_basis2_id,"
            "accum_plan_worktime,accum_plan_order_worktime,accum_stock_worktime,accum_stock_order_worktime,"
            "accum_complete_percent,accum_with_stock_complete_percent,accum_order_complete_percent,"
            "accum_with_stock_order_complete_percent,dept_id,total_duration_secs,total_duration_manufacturing_secs,"
            "total_time_buffer_secs,total_time_manufacturing_buffer_secs,accum_fact_worktime,accum_norm_worktime,"
            "accum_fact_order_worktime,norm_complete_percent");
  EXPECT_EQ(external_columns(resource, p),
            "plan_id,section_id,resource_id,item_id,resource_name,resource_type,resource_type_id,item_code,item_name,"
            "characteristic_id,serial_number_id,source_dept_id,purpose_id,is_used,mrp_level,mrp_number,"
            "consolidation_split_id,erp_basis_1c_type,erp_basis_id,erp_basis2_1c_type,erp_basis2_id,bom_id,route_id,"
            "before_qty,reserved_qty,after_qty,tech_losses_qty,delivery_date,begin_date,end_date,added_sec,"
            "early_start,early_manufacturing_start,early_start_proximity_indicator,"
            "early_manufacturing_start_proximity_indicator,begin_date_proximity_indicator,duration_days,"
            "time_buffer_days,current_plan_worktime,current_complete_percent,dept_id,scheme_id,is_incorrect,batch_id,"
            "duration_secs,time_buffer_secs,total_duration_secs,total_duration_manufacturing_secs,"
            "total_time_buffer_secs,total_time_manufacturing_buffer_secs,current_fact_worktime");
  EXPECT_EQ(external_columns(d.reserves_mrp[0], p),
            "plan_id,section_id,reserve_id,requirement_id,requirement_piece_id,resource_id,resource_piece_id,build_id,"
            "scheme_id,requirement_qty,resource_qty,is_secondary,base_req_id,shortage_before_qty,shortage_after_qty,"
            "total_shortage_before_qty,total_shortage_after_qty,resource_before_qty,resource_after_qty,"
            "resource_growth_qty,tech_losses_qty,tech_losses_percent,stock_qty,current_purchase_qty,"
            "current_batch_qty,new_purchase_qty,new_batch_qty");
  EXPECT_EQ(external_columns(d.requirement_pieces[0], p),
            "plan_id,section_id,requirement_piece_id,requirement_id,build_id,ordered_qty,required_qty,build_type_id,"
            "basis_resource_id,basis_resource_piece_id,mrp_level,piece_percent,accum_plan_worktime,"
            "accum_fact_worktime,accum_stock_worktime");
  EXPECT_EQ(external_columns(d.resource_pieces[0], p),
            "plan_id,section_id,resource_piece_id,resource_id,build_id,qty,resource_type_id,build_type_id,mrp_level,"
            "piece_percent,current_plan_worktime,current_fact_worktime,current_stock_worktime,qty_stock,"
            "qty_current_purchase,qty_current_batch,qty_new_purchase,qty_new_batch");
  EXPECT_EQ(external_columns(d.resource_operations_mrp[0], p),
            "plan_id,section_id,resource_operation_id,resource_id,line_number,wcg_id,begin_date,end_date,added_sec,"
            "duration_secs,operation_number,operation_type_id,plan_worktime,fact_worktime,norm_item_worktime,"
            "norm_base_worktime,remain_worktime,tech_operation_id,batch_operation_id,plan_qty,fact_qty,remain_qty,"
            "defect_qty,complete_percent");

  // Internal: the common columns, then one group; a multi-type value takes
  // four platform columns, and the external-only columns stay out.
  auto count = [&](std::string_view table, bool ext, const auto& row) {
    return internal_column_count(table, ext, [&](auto& inspector) { write_row(row, inspector, p, true, SECTION_MRP, ext); });
  };
  // For requirements and resources, the same 8 appears in both the main count and the extension
  // count, on top of the common columns.
  EXPECT_EQ(count("requirements", false, d.requirements_mrp[0]), 3u + 39 + 8);
  EXPECT_EQ(count("requirements", true, d.requirements_mrp[0]), 3u + 8);
  EXPECT_EQ(count("resources", false, resource), 4u + 32 + 8);
  EXPECT_EQ(count("resources", true, resource), 4u + 8);
  // The ten main and fourteen extension columns add up to the 24 external reserve columns beyond
  // the three common ones: 3 + 24 = 27.
  EXPECT_EQ(count("reserves", false, d.reserves_mrp[0]), 3u + 10);
  EXPECT_EQ(count("reserves", true, d.reserves_mrp[0]), 3u + 14);
  // With no extension group, the piece and operation tables match their external lists one to one:
  // 15, 18 and 24 names.
  EXPECT_EQ(count("requirement_pieces", false, d.requirement_pieces[0]), 15u);
  EXPECT_EQ(count("resource_pieces", false, d.resource_pieces[0]), 18u);
  EXPECT_EQ(count("resource_operations", false, d.resource_operations_mrp[0]), 24u);
}

TEST_F(MrpResultRowsTest, RowsReachBothDatabases) {
  // Every test in this class has already run the planner in SetUp, so only writing happens here.
  write_all();
  for (const char* table : MRP_TABLES) {
    std::string external = *external_db.query_rows(fmt::format("SELECT count(*) FROM {} WHERE section_id = '{}'",
                                                               table, f.params.get_section_id(SECTION_MRP).to_string()))
                                .at(0)
                                .at(0);
    // A non-zero external count keeps the internal equality check from passing on two empty
    // tables.
    EXPECT_NE(external, "0") << table;
    EXPECT_EQ(internal_count(table, false), external) << table;
    // Only these three tables have an extension group, which matches the extension counts checked
    // in ColumnListsOfBothDatabases.
    if (std::string_view(table) == "requirements" || std::string_view(table) == "resources" ||
        std::string_view(table) == "reserves")
      EXPECT_EQ(internal_count(table, true), external) << table;
  }
  // Builds of 1 and 0.5 units of item 1: one new batch of 1.5 plus a loss
  // of 0.05, begun 279 s (three times 93 s of work) before 20 March; it
  // needs twice that of item 2 (each build's share and the loss's own),
  // 1.5 from stock and the rest from a new purchase, so its deficit beyond
  // stock is 1.6.
  EXPECT_EQ(external_db.query_rows("SELECT requirement_id, item_code, required_qty, problem_qty, deficit_qty, "
                                   "basis_type, basis_build_id, mrp_level, mrp_number, characteristic_id "
                                   "FROM requirements ORDER BY requirement_id"),
            (Rows{{"1", "I1", "1000", "0", "1000", "1", "1", "1", "1", "00000000-0000-0000-0000-000000000000"},
                  {"2", "I1", "500", "0", "500", "1", "2", "1", "2", "00000000-0000-0000-0000-000000000000"},
                  {"3", "I2", "3100", "0", "1600", "2", std::nullopt, "2", "3",
                   "00000000-0000-0000-0000-000000000000"}}));
  // Resource 2 ends at DUE, and the other two end 279 s earlier. Resource 3's before_qty of 1600
  // is the sum of its reserves 4 to 6: 500 + 1000 + 100.
  EXPECT_EQ(external_db.query_rows("SELECT resource_id, resource_name, resource_type, before_qty, reserved_qty, "
                                   "after_qty, tech_losses_qty, end_date::text, duration_secs FROM resources "
                                   "WHERE section_id = '" + f.params.get_section_id(SECTION_MRP).to_string() +
                                   "' ORDER BY resource_id"),
            (Rows{{"1", "Остаток", "1", "1500", "1500", "0", "0", "2024-03-19 23:55:21", "0"},
                  {"2", "нп00000002", "6", "1550", "1550", "0", "50", "2024-03-20 00:00:00", "279"},
                  {"3", "нз00000003", "5", "1600", "1600", "0", "0", "2024-03-19 23:55:21", "172800"}}));
  // Requirement 3 is split into four reserves: stock 1500, then purchases of 500 and 1000 for the
  // two builds, and 100 (twice the loss of 50) under build_id −4. Each reserve's requirement_qty
  // equals its resource_qty.
  EXPECT_EQ(external_db.query_rows("SELECT reserve_id, requirement_id, resource_id, build_id, requirement_qty, "
                                   "resource_qty, base_req_id, tech_losses_qty, tech_losses_percent, stock_qty, "
                                   "new_batch_qty, new_purchase_qty FROM reserves ORDER BY reserve_id"),
            (Rows{{"1", "1", "2", "1", "1000", "1000", "1", "50", "-1", "0", "1000", "0"},
                  {"2", "2", "2", "2", "500", "500", "2", "0", "-1", "0", "500", "0"},
                  {"3", "3", "1", "1", "1500", "1500", "3", "0", "-1", "1500", "0", "0"},
                  {"4", "3", "3", "1", "500", "500", "3", "0", "-1", "0", "0", "500"},
                  {"5", "3", "3", "2", "1000", "1000", "3", "0", "-1", "0", "0", "1000"},
                  {"6", "3", "3", "-4", "100", "100", "3", "0", "-1", "0", "0", "100"}}));
}

}  // namespace
}  // namespace tekro
