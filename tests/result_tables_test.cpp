// The builds and build-tree-node tables: their external column lists and
// lines pinned in memory, and a plan's rows written through the result
// stage into both databases of the sample, replacing earlier rows of the
// plan's MRP section; a queue row naming them under another section stops
// the run before anything is deleted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/row_writer.h"
#include "core/text_log.h"
#include "writing/internal_columns.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "support/pg_test_db.h"
#include "support/result_db_fixture.h"
#include "support/planning_fixture.h"
#include "params/plan_sections.h"
#include "writing/result_stage.h"
#include "writing/tables_write_queue.h"
#include "writing/write_statistics.h"

namespace tekro {
namespace {

using Names = std::vector<std::string_view>;
using testing::PgTestDb;
using testing::queue_row;
using testing::Rows;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The uid that layout_params gives to SECTION_MRP. It appears as the second field of every
// expected external line.
const Uid PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
const Uid MRP_SECTION = Uid::from_uid_str("a1000000-0000-0000-0000-000000000002");

// Only the plan id and the MRP section uid are set, which fill the first two external columns.
// Every other parameter keeps its default.
PlanParams layout_params() {
  PlanParams params;
  params.plan_id = PLAN;
  params.plan_section_type_to_uid[SECTION_MRP] = MRP_SECTION;
  return params;
}

// The same row is passed to write_row twice with the same arguments: once to record the column
// names, once to build the external line. The names and fields therefore line up one to one. Byte
// 0x02 between fields is shown as '|' so that expected lines are readable.
template <class Row>
std::pair<Names, std::string> external_columns_and_line(const Row& row) {
  PlanParams params = layout_params();
  ColumnNameInspectorExternal inspector;
  write_row(row, inspector, params, false, SECTION_MRP, false);
  RowWriterExternal writer;
  write_row(row, writer, params, false, SECTION_MRP, false);
  std::string line = writer.buf;
  for (char& c : line)
    if (c == '\x02') c = '|';
  return {inspector.col_names, line};
}

// characteristic_id is set but its column gets the all-zero uid. The set basis writes type 1
// followed by the batch uid. The unset second basis writes 5 followed by an empty field. Unset
// references write the zero uid, and is_incorrect writes t.
TEST(ResultTablesTest, BuildColumnsAndLine) {
  Build build;
  build.build_id = 4;
  build.build_type = 1;
  build.build_type_id = testing::build_type_uid(1);
  build.build_name = Text("Заказ 15");
  build.required_qty = 2500;
  build.due_date = NaiveDateTime::from_ymd_hms(2024, 3, 29);
  build.product_id = testing::item_uid(1);
  build.characteristic_id = testing::characteristic_uid(9);  // never written
  build.dept_id = testing::dept_uid(1);
  build.dept_code = Text("Ц1");
  build.priority = 2;
  build.erp_basis_id = MultiType::of_uid(testing::batch_uid(7));
  build.order_type = 1;
  build.source_line_number = 3;
  build.is_incorrect = true;
  auto [names, line] = external_columns_and_line(build);
  EXPECT_EQ(names, (Names{"plan_id", "section_id", "build_id", "build_type", "build_type_id", "build_name",
                          "required_qty", "due_date", "product_id", "characteristic_id", "consolidation_split_id",
                          "dept_id", "dept_code", "serial_number_id", "purpose_id", "priority", "erp_basis_1c_type",
                          "erp_basis_id", "erp_basis2_1c_type", "erp_basis2_id", "order_id", "customer_id",
                          "source_id", "source_line_number", "plan_scenario_id", "order_type", "source_type",
                          "is_incorrect"}));
  const std::string zero(Uid::ZERO_TEXT);
  EXPECT_EQ(line, fmt::format("{}|{}|4|1|{}|Заказ 15|2500|2024-03-29 00:00:00|{}|{}|{}|{}|Ц1|{}|{}|2|1|{}|5||{}|{}|{}|"
                              "3|{}|1|0|t",
                              PLAN, MRP_SECTION, testing::build_type_uid(1), testing::item_uid(1), zero, zero,
                              testing::dept_uid(1), zero, zero, testing::batch_uid(7), zero, zero, zero, zero));
  // A build without a product writes the all-zero identifier.
  build.product_id.reset();
  // The product column comes right after due_date, so matching the zero uid between the date and
  // the next '|' pins it.
  EXPECT_THAT(external_columns_and_line(build).second, ::testing::HasSubstr("|2024-03-29 00:00:00|" + zero + "|"));
}

// Twenty columns, with root_node_id written last even though it is set fourth. route_id is unset
// and writes the zero uid. The hierarchy code is "004" plus 29 copies of ".001", 3 + 29 × 4 = 119
// bytes, and the line keeps its first 100 bytes.
TEST(ResultTablesTest, BuildTreeNodeColumnsAndLine) {
  BuildTreeNode node;
  node.build_id = 1;
  node.node_id = 7;
  node.parent_node_id = 3;
  node.root_node_id = 1;
  node.item_id = testing::item_uid(2);
  node.characteristic_id = testing::characteristic_uid(1);
  node.norm = 2500;
  node.norm_base = 4;
  node.ordered_qty = 10;
  node.required_qty = 11;
  node.bom_id = testing::bom_uid(5);
  node.current_norm_worktime_secs = 60;
  node.accum_norm_worktime_secs = 90;
  std::string code = "004";
  for (int level = 2; level <= 30; ++level) code += ".001";  // 119 bytes
  node.hierarchy_code = Text::of_stable(code);
  node.level = 30;
  node.line_number = 1;
  auto [names, line] = external_columns_and_line(node);
  EXPECT_EQ(names, (Names{"plan_id", "section_id", "build_id", "node_id", "parent_node_id", "item_id",
                          "characteristic_id", "norm", "norm_base", "ordered_qty", "required_qty", "bom_id", "route_id",
                          "current_norm_worktime", "accum_norm_worktime", "hierarchy_code", "level", "line_number",
                          "is_incorrect", "root_node_id"}));
  EXPECT_EQ(line, fmt::format("{}|{}|1|7|3|{}|{}|2500|4|10|11|{}|{}|60|90|{}|30|1|f|1", PLAN, MRP_SECTION,
                              testing::item_uid(2), testing::characteristic_uid(1), testing::bom_uid(5), Uid::ZERO_TEXT,
                              code.substr(0, 100)));
}

// Statistics that ignore totals and batch numbers, so write_table_to_db can be called on its own,
// outside the result stage.
struct NoStatistics final : WriteStatistics {
  void set_totals(int32_t, int32_t) override {}
  void set_batch_number(int32_t) override {}
};

// The sample's metadata, an internal database made from it, and a small
// plan post-processed: item 1 made from items 2 and 3, a build of it, and a
// build of a missing product.
class ResultTablesDbTest : public testing::ResultDbTest {
 protected:
  // postprocess runs after every item, bom, manufacturing and build has been added. Build 2 names
  // item 9, which the plan lacks, and it is later written with is_incorrect true.
  void SetUp() override {
    ResultDbTest::SetUp();

    for (int item = 1; item <= 3; ++item) plan.add_item(item);
    plan.add_bom(1);
    plan.add_bom_line(1, 1, 2, 2000);
    plan.add_bom_line(1, 2, 3, 1000, 4);
    plan.add_manufacturing(1, 1, 1, 1);
    plan.add_build(1, 1, 1, 8000);
    plan.add_build(2, 9, 1, 1000);
    plan.postprocess();
    plan.params.plan_id = PLAN;
    // With a batch size of 2, neither the five builds nor the three nodes fit in one batch.
    plan.params.write_batch_size = WriteBatchSize::of(2);
    // Section codes resolve to the uids in the sample's metadata, the same ones the written rows
    // and the pre-inserted rows are compared against.
    plan.params.plan_section_type_to_uid = external->meta_data.plan_section_type_to_uid;
  }

  void write(const std::vector<TableQueueRow>& rows) {
    ::testing::internal::CaptureStdout();
    write_to_db(plan.data, plan.params, global, *external, internal.get(), TablesWriteQueue::from_rows(rows));
    ::testing::internal::GetCapturedStdout();
  }
  // Returns the internal name of a table, or of one of its fields when a field is given, looked up
  // in the external database's meta tables.
  std::string internal_name(std::string_view table, std::string_view field = {}) {
    std::string sql = field.empty()
                          ? fmt::format("SELECT table_1c_name FROM meta_tables WHERE table_pg_name = '{}'", table)
                          : fmt::format("SELECT field_1c_name FROM meta_fields WHERE table_pg_name = '{}' AND "
                                        "field_pg_name = '{}'",
                                        table, field);
    return *external_db.query_rows(sql).at(0).at(0);
  }

  testing::PlanFixture plan;
};

// The old row 99 in the MRP section is gone, while row 98 in section ...0001 stays. Besides builds
// 1 and 2, postprocess added builds -4 to -2, whose build_type equals their negated id and which
// have no product. Internally 8000 reads as 8.000, a scale of 1000.
TEST_F(ResultTablesDbTest, BuildsAndTreesReachBothDatabases) {
  // A row a previous run left for the plan's MRP section goes; the plan's
  // input builds in section 1 stay.
  external_db.exec(fmt::format(
      "INSERT INTO builds (plan_id, section_id, build_id, build_type, required_qty, due_date, dept_id) VALUES "
      "('{0}', '{1}', 99, 1, 1, now(), '{2}'), ('{0}', 'a1000000-0000-0000-0000-000000000001', 98, 1, 1, now(), "
      "'{2}')",
      PLAN, MRP_SECTION, Uid{}));
  write({queue_row(1, "builds", "MRP"), queue_row(2, "build_tree_nodes", "MRP")});

  EXPECT_EQ(external_db.query_rows(fmt::format("SELECT build_id::text, build_type::text, product_id, is_incorrect::text "
                                               "FROM builds WHERE section_id = '{}' ORDER BY builds.build_id",
                                               MRP_SECTION)),
            (Rows{{"-4", "4", std::string(Uid::ZERO_TEXT), "false"},
                  {"-3", "3", std::string(Uid::ZERO_TEXT), "false"},
                  {"-2", "2", std::string(Uid::ZERO_TEXT), "false"},
                  {"1", "1", testing::item_uid(1).to_string(), "false"},
                  {"2", "1", testing::item_uid(9).to_string(), "true"}}));
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM builds WHERE build_id = 98"), (Rows{{"1"}}));
  EXPECT_EQ(external_db.query_rows("SELECT node_id::text, parent_node_id::text, hierarchy_code, required_qty::text "
                                   "FROM build_tree_nodes ORDER BY node_id"),
            (Rows{{"1", "0", "004", "8000"}, {"2", "1", "004.001", "16000"}, {"3", "1", "004.002", "2000"}}));

  // Internally the quantities are decimals in the plan's scale.
  const std::string builds = internal_name("builds"), nodes = internal_name("build_tree_nodes");
  // Five builds internally, the same five as externally. Row 99 was inserted into the external
  // database only.
  EXPECT_EQ(internal_db.query_rows(fmt::format("SELECT count(*) FROM \"{}\"", builds)), (Rows{{"5"}}));
  EXPECT_EQ(internal_db.query_rows(fmt::format("SELECT \"{}\"::text, \"{}\"::text FROM \"{}\" ORDER BY 1",
                                               internal_name("build_tree_nodes", "hierarchy_code"),
                                               internal_name("build_tree_nodes", "required_qty"), nodes)),
            (Rows{{"004", "8.000"}, {"004.001", "16.000"}, {"004.002", "2.000"}}));
}

// The platform columns of the internal main tables, from the sample's
// metadata: build_type and dept_code are not among them; each ERP basis is
// four columns.
TEST_F(ResultTablesDbTest, InternalColumnLists) {
  // Finds the table's position in meta_tables by linear search; at() throws if the name is
  // missing. It then records the columns a default row writes internally, and add_unused_columns
  // appends the rest.
  auto inspect = [&](std::string_view table, const auto& row) {
    const MetaData& meta = external->meta_data;
    size_t table_i = 0;
    while (meta.meta_tables.at(table_i).table_pg_name != table) ++table_i;
    ColumnNameInspectorInternal inspector(meta, table_i, false, &plan.params);
    write_row(row, inspector, plan.params, true, SECTION_MRP, false);
    inspector.add_unused_columns();
    return inspector.col_names;
  };
  using Strings = std::vector<std::string>;
  // Thirty names: the 28 external columns, minus build_type and dept_code, gives 26. The two ERP
  // bases grow from two columns each to four, adding 4 more.
  EXPECT_EQ(inspect("builds", Build{}),
            (Strings{"_fld12501rref", "_fld12502rref", "_fld12503", "_fld12504rref", "_fld12505", "_fld12506",
                     "_fld12507", "_fld12508rref", "_fld12509rref", "_fld12510", "_fld12511rref", "_fld12512rref",
                     "_fld12513rref", "_fld12514", "_fld12515_type", "_fld12515_rrref", "_fld12515_rtref",
                     "_fld12515_s", "_fld12516_type", "_fld12516_rrref", "_fld12516_rtref", "_fld12516_s",
                     "_fld12517rref", "_fld12518rref", "_fld12519rref", "_fld12520", "_fld12521rref", "_fld12522",
                     "_fld12523", "_fld12524"}));
  // Twenty fields numbered 12601 to 12620. Fields 1, 2, 6, 7, 12 and 13 carry the rref suffix.
  Strings nodes;
  for (int field = 1; field <= 20; ++field) {
    const bool is_ref = field <= 2 || field == 6 || field == 7 || field == 12 || field == 13;
    nodes.push_back(fmt::format("_fld126{:02}{}", field, is_ref ? "rref" : ""));
  }
  EXPECT_EQ(inspect("build_tree_nodes", BuildTreeNode{}), nodes);
}

// Row 99 sits in section ...0003. Each exit happens in a death-test child process, so the parent's
// transaction still serves the extension call and the commit. Row 99 surviving the commit shows
// nothing was deleted.
TEST_F(ResultTablesDbTest, OtherSectionStopsBeforeAnythingIsDeleted) {
  external_db.exec(fmt::format(
      "INSERT INTO builds (plan_id, section_id, build_id, build_type, required_qty, due_date, dept_id) VALUES "
      "('{0}', 'a1000000-0000-0000-0000-000000000003', 99, 1, 1, now(), '{1}')",
      PLAN, Uid{}));
  TransactionCtx transaction = external->start_transaction();
  NoStatistics statistics;
  for (const char* table : {"builds", "build_tree_nodes"})
    EXPECT_EXIT(write_table_to_db(plan.data, plan.params, transaction, table, SECTION_APS, false, statistics),
                ::testing::ExitedWithCode(101), fmt::format("`{}` is not written in section 3", table));
  // An extension row of these tables writes nothing and checks nothing.
  write_table_to_db(plan.data, plan.params, transaction, "builds", SECTION_APS, true, statistics);
  transaction.commit();
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM builds WHERE build_id = 99"), (Rows{{"1"}}));
}

// Prints every text-log line on standard error, where a death test sees it.
struct StderrLogSink final : LogSink {
  // Each log line is built by calling producer() and is printed with a newline.
  void log_line(int, uint64_t, LogTextProducer producer) override { fmt::print(stderr, "{}\n", producer()); }
};

// A one-row table with id 7 would warn, because the maximum id 7 differs from the count 1. In each
// section the run must end with the section message and no warning, so the section check comes
// before the id check. The sink is installed inside the statement, so only the child prints to
// stderr.
TEST_F(ResultTablesDbTest, OtherSectionStopsBeforeTheIdCheckWarns) {
  // Ids that are not the row numbers would make the developer warning.
  plan.data.resources_mrp.push_back(Resource{.resource_id = 7});
  plan.data.resource_operations_mrp.push_back(ResourceOperation{.resource_operation_id = 7});
  plan.params.temp_errors = true;
  TransactionCtx transaction = external->start_transaction();
  NoStatistics statistics;
  for (const char* table : {"resources", "resource_operations"}) {
    for (int32_t section : {SECTION_COMMON, SECTION_MES}) {
      EXPECT_EXIT(
          {
            StderrLogSink sink;
            install_log_sink(&sink);
            write_table_to_db(plan.data, plan.params, transaction, table, section, false, statistics);
          },
          ::testing::ExitedWithCode(101),
          AllOf(HasSubstr(fmt::format("`{}` is not written in section {}", table, section)),
                Not(HasSubstr("Предупреждение разработчику"))))
          << table << " " << section;
    }
  }
  // Nothing was written in the parent, so the commit only ends the transaction.
  transaction.commit();
}

}  // namespace
}  // namespace tekro
