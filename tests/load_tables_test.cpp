// Loading a plan's input tables: the reference schema (db/external.sql) and
// the sample plan (db/sample/sample_plan.sql) in a real database, read
// through the row types and the layered readers.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/object_type.h"
#include "db/read_metadata.h"
#include "db/transaction_ctx.h"
#include "planning_data/load_tables.h"
#include "planning_data/tables_data.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/source_files.h"
#include "tables/meta_tables_read_queue_row.h"
#include "tables/plan.h"
#include "tables/plan_parameter.h"
#include "tables/table_queue_row.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;

// The sample's fixed identifiers.
const Uid COMMON_PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000001");
const Uid MASTER_PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000002");
const Uid PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
constexpr std::string_view SECTION_1 = "a1000000-0000-0000-0000-000000000001";


// A fresh database with the reference schema and the sample plan, and a
// connection to it that has read the sample's metadata.
class SamplePlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
    read_metadata_from_db(*ctx);
    params.plan_id = PLAN;
    params.master_plan_id = MASTER_PLAN;
    params.plan_section_type_to_uid = ctx->meta_data.plan_section_type_to_uid;
  }

  TablesData load() {
    first_load_statement = ctx->ctx_helper.prepared_statements.size();
    TransactionCtx tx = ctx->start_transaction();
    TablesData data = read_from_db_unindexed_unprocessed(tx, params, ctx->meta_data.clone(), {});
    tx.commit();
    return data;
  }

  // The statements the load prepared on the connection, in the order first
  // sent (the metadata reading sent its own before).
  std::vector<std::string> statements_sent() const {
    std::vector<std::pair<size_t, std::string>> by_index;
    for (const auto& [text, index] : ctx->ctx_helper.statement_indices)
      if (index >= first_load_statement) by_index.emplace_back(index, text);
    std::sort(by_index.begin(), by_index.end());
    std::vector<std::string> texts;
    for (auto& [index, text] : by_index) texts.push_back(std::move(text));
    return texts;
  }

  int64_t count(std::string_view table) {
    return std::stoll(*db.query_rows(fmt::format("SELECT count(*) FROM {}", table)).at(0).at(0));
  }

  PgTestDb db{testing::SAMPLE_PLAN};
  std::unique_ptr<Ctx> ctx;
  PlanParams params;
  size_t first_load_statement = 0;
};

// The statement of one plan layer of a table.
std::string layer_copy(std::string_view table, std::string_view columns, const Uid& plan) {
  return fmt::format("COPY (SELECT {} FROM {} WHERE plan_id = '{}' AND section_id = '{}') TO stdin WITH "
                     "(DELIMITER '\x02')",
                     columns, table, plan, SECTION_1);
}

constexpr std::string_view SUBSTITUTION_COLUMNS =
    "line_number,parent_item_id,parent_bom_id,parent_characteristic_id,item_id1,characteristic_id1,item_id2,"
    "characteristic_id2,coefficient,is_mutual,is_permanent";
constexpr std::string_view BATCH_MATERIAL_COLUMNS =
    "batch_id,line_number,material_name,ordered_qty,required_qty,material_id,characteristic_id,line_code_1c";
constexpr std::string_view BOM_MATERIAL_COLUMNS =
    "bom_id,line_number,material_id,characteristic_id,norm,norm_base,bom_name,material_name";
constexpr std::string_view BATCH_OPERATION_COLUMNS =
    "batch_id,line_number,operation_number,operation_type_id,plan_worktime_secs,fact_worktime_secs,wcg_id";
constexpr std::string_view ROUTE_OPERATION_COLUMNS =
    "route_id,line_number,tech_operation_id,operation_number,operation_type_id,norm_item_worktime_secs,"
    "norm_base_worktime,wcg_id";
constexpr std::string_view ITEM_COLUMNS = "item_id,item_code,item_name,is_integer";
constexpr std::string_view STOCK_BUFFER_COLUMNS =
    "item_id,characteristic_id,dept_id,begin_date,minimum_qty,maximum_qty";
constexpr std::string_view BUILD_COLUMNS =
    "build_id,build_type,build_type_id,build_name,required_qty,due_date,product_id,characteristic_id,"
    "consolidation_split_id,dept_id,dept_code,serial_number_id,purpose_id,priority,erp_basis_1c_type,erp_basis_id,"
    "erp_basis2_1c_type,erp_basis2_id,order_id,customer_id,source_id,source_line_number,plan_scenario_id,"
    "order_type,source_type";
constexpr std::string_view RESOURCE_COLUMNS =
    "resource_id,resource_name,resource_type,item_code,batch_id,item_name,before_qty,reserved_qty,after_qty,"
    "tech_losses_qty,item_id,characteristic_id,serial_number_id,purpose_id,erp_basis_1c_type,erp_basis_id,"
    "erp_basis2_1c_type,erp_basis2_id,delivery_date,begin_date,end_date,dept_id,source_dept_id,scheme_id";
constexpr std::string_view WCG_COLUMNS = "wcg_id,wcg_code,wcg_name,is_critical,capacity_secs,is_five_days";
constexpr std::string_view WCG_CAPACITY_COLUMNS = "plan_id,wcg_id,date,capacity_secs";

// The sample's read queue: substitutions from the plan and then its master
// plan; batches, stock buffers, builds and resources from the plan; master
// data from the common plan (routes by having no row); items from the plan
// and then the common plan; capacities from all three; schemes whole.
TEST_F(SamplePlanTest, LoadsTheTablesInOrderByTheLayersOfTheReadQueue) {
  TablesData data = load();

  const std::vector<std::string> expected = {
      "COPY (SELECT table_pg_name,read_common,read_base,read_current FROM meta_tables_read_queue WHERE plan_id = "
      "'a0000000-0000-0000-0000-000000000002') TO stdin WITH (DELIMITER '\x02')",
      layer_copy("allowed_substitutes_single", SUBSTITUTION_COLUMNS, PLAN),
      layer_copy("allowed_substitutes_single", SUBSTITUTION_COLUMNS, MASTER_PLAN),
      layer_copy("batch_materials", BATCH_MATERIAL_COLUMNS, PLAN),
      layer_copy("bom_materials", BOM_MATERIAL_COLUMNS, COMMON_PLAN),
      layer_copy("batch_operations", BATCH_OPERATION_COLUMNS, PLAN),
      layer_copy("route_operations", ROUTE_OPERATION_COLUMNS, COMMON_PLAN),
      layer_copy("boms", "bom_id", COMMON_PLAN),
      layer_copy("routes", "route_id", COMMON_PLAN),
      layer_copy("items", ITEM_COLUMNS, PLAN),
      layer_copy("items", ITEM_COLUMNS, COMMON_PLAN),
      "COPY mrp_schemes (scheme_id,item_id,characteristic_id,dept_id,providing_type,bom_id,route_id,is_phantom,"
      "source_dept_id,leadtime_secs,order_policy,consolidation_period_secs,fixed_qty,batch_minimum_qty,"
      "batch_maximum_qty,batch_multiplicity_qty,tech_losses_qty,tech_losses_percent) TO stdin WITH "
      "(DELIMITER '\x02')",
      layer_copy("ddmrp_stock_buffers", STOCK_BUFFER_COLUMNS, PLAN),
      layer_copy("builds", BUILD_COLUMNS, PLAN),
      layer_copy("resources", RESOURCE_COLUMNS, PLAN),
      layer_copy("wcgs", WCG_COLUMNS, COMMON_PLAN),
      layer_copy("wcg_capacities", WCG_CAPACITY_COLUMNS, PLAN),
      layer_copy("wcg_capacities", WCG_CAPACITY_COLUMNS, MASTER_PLAN),
      layer_copy("wcg_capacities", WCG_CAPACITY_COLUMNS, COMMON_PLAN),
  };
  EXPECT_EQ(statements_sent(), expected);

  EXPECT_EQ(data.substitutions.size(), 1u);
  EXPECT_EQ(data.batch_materials.size(), 4u);
  EXPECT_EQ(data.bom_materials.size(), 10u);
  EXPECT_EQ(data.batch_operations.size(), 3u);
  EXPECT_EQ(data.route_operations.size(), 4u);
  EXPECT_EQ(data.boms.size(), 6u);
  EXPECT_EQ(data.routes.size(), 3u);
  EXPECT_EQ(data.items.size(), 14u);  // the plan's own row of an item first, then the common plan's
  EXPECT_EQ(data.mrp_schemes_raw.size(), 14u);
  EXPECT_EQ(data.ddmrp_stock_buffers.size(), 1u);
  EXPECT_EQ(data.builds.size(), 7u);
  EXPECT_EQ(data.resources_mrp.size(), 6u);
  EXPECT_EQ(data.wcgs.size(), 3u);
  // The plan's own row first, then its master plan's, then the common plan's.
  ASSERT_EQ(data.wcg_capacities.size(), 3u);
  EXPECT_EQ(data.wcg_capacities[0].plan_id, PLAN);
  EXPECT_EQ(data.wcg_capacities[1].plan_id, MASTER_PLAN);
  EXPECT_EQ(data.wcg_capacities[2].plan_id, COMMON_PLAN);

  EXPECT_EQ(data.meta_tables_read_options.size(), 12u);
  EXPECT_EQ(data.meta_tables_read_options.at("wcg_capacities").read_base, 2);
  EXPECT_EQ(data.meta_data.common_plan_id, COMMON_PLAN);
  EXPECT_TRUE(data.mrp_schemes.empty());
  EXPECT_TRUE(data.requirements_mrp.empty());
  EXPECT_TRUE(data.resources_aps.empty());
  EXPECT_TRUE(data.dept_ids.empty());
  EXPECT_TRUE(data.item_key_depts_index_table.empty());
  EXPECT_FALSE(data.surplus_build_i.is_set());
  EXPECT_FALSE(data.tech_loss_build_i.is_set());
  EXPECT_FALSE(data.restocking_build_i.is_set());
}

// Values as the database gives them: NULLs of optional columns, the
// defaults of absent values, multi-type pairs and date-times.
TEST_F(SamplePlanTest, SampleValuesReadThroughTheRowTypes) {
  TablesData data = load();

  const BomMaterial& pump_casing = data.bom_materials.at(0);
  EXPECT_EQ(pump_casing.norm_base, 1);  // NULL in the table
  EXPECT_EQ(pump_casing.bom_name, "НЦ-10 сборка");
  const BomMaterial& shaft_bar = data.bom_materials.at(5);
  EXPECT_EQ(shaft_bar.norm, 6000);
  EXPECT_EQ(shaft_bar.norm_base, 5);
  EXPECT_EQ(shaft_bar.characteristic_id, Uid::from_uid_str("e1000000-0000-0000-0000-000000000001"));

  auto cast_iron = std::find_if(data.items.begin(), data.items.end(), [](const Item& i) { return i.item_code == "СЧ20"; });
  ASSERT_NE(cast_iron, data.items.end());
  EXPECT_FALSE(cast_iron->is_integer);  // NULL in the table

  auto any_dept = std::find_if(data.mrp_schemes_raw.begin(), data.mrp_schemes_raw.end(),
                               [](const MrpSchemeRaw& s) { return !s.dept_id.has_value(); });
  ASSERT_NE(any_dept, data.mrp_schemes_raw.end());
  EXPECT_EQ(any_dept->providing_type, 1);
  auto fixed = std::find_if(data.mrp_schemes_raw.begin(), data.mrp_schemes_raw.end(),
                            [](const MrpSchemeRaw& s) { return s.order_policy == 2; });
  ASSERT_NE(fixed, data.mrp_schemes_raw.end());
  EXPECT_EQ(fixed->fixed_qty, 200000);
  auto transfer = std::find_if(data.mrp_schemes_raw.begin(), data.mrp_schemes_raw.end(),
                               [](const MrpSchemeRaw& s) { return s.providing_type == 3; });
  ASSERT_NE(transfer, data.mrp_schemes_raw.end());
  EXPECT_EQ(transfer->source_dept_id, Uid::from_uid_str("d0000000-0000-0000-0000-000000000002"));

  const Build& first = data.builds.at(0);
  EXPECT_EQ(first.build_id, 1);
  EXPECT_EQ(first.due_date, NaiveDateTime::from_ymd_hms(2024, 3, 29));
  EXPECT_EQ(first.erp_basis_id, MultiType::of_uid(Uid::from_uid_str("f2000000-0000-0000-0000-000000000001")));
  EXPECT_EQ(first.erp_basis2_id, MultiType::of_string("Договор 15/24"));
  EXPECT_TRUE(data.builds.at(1).erp_basis2_id.is_none());  // code 5 with the empty text

  const Resource& batch = data.resources_mrp.at(4);
  EXPECT_EQ(batch.resource_type, 3);
  EXPECT_EQ(batch.batch_id, Uid::from_uid_str("f1000000-0000-0000-0000-000000000001"));
  EXPECT_EQ(batch.delivery_date, std::nullopt);
  EXPECT_EQ(batch.begin_date, NaiveDateTime::from_ymd_hms(2024, 3, 1, 8));
  EXPECT_EQ(data.resources_mrp.at(0).mrp_scheme_id, std::nullopt);
  EXPECT_EQ(data.resources_mrp.at(0).serial_number_id, std::nullopt);

  EXPECT_EQ(data.batch_operations.at(0).fact_worktime_secs, 7200);
  EXPECT_EQ(data.batch_materials.at(0).line_code_1c, 1);
  EXPECT_EQ(data.substitutions.at(0).parent_bom_id, std::nullopt);
  EXPECT_EQ(data.substitutions.at(0).parent_item_id, Uid::from_uid_str("e0000000-0000-0000-0000-000000000001"));
  EXPECT_EQ(data.ddmrp_stock_buffers.at(0).max_qty, 60000);
  EXPECT_EQ(data.wcg_capacities.at(0).capacity_secs, 0);
}

// Every control table of the sample reads through its row type.
TEST_F(SamplePlanTest, ControlTablesReadThroughTheirRowTypes) {
  TransactionCtx tx = ctx->start_transaction();
  auto plans = tx.read_table_from_db<Plan>("plans", "status = '2'", NoData{});
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].plan_id, PLAN);
  EXPECT_EQ(plans[0].aps_end_date, NaiveDateTime::from_ymd_hms(2024, 5, 30));

  auto parameters = tx.read_table_from_db<PlanParameter>("plan_parameters", fmt::format("plan_id = '{}'", PLAN),
                                                         NoData{});
  EXPECT_EQ(int64_t(parameters.size()), count("plan_parameters"));

  auto object_types = tx.read_table_from_db<ObjectType>("object_types", std::nullopt, NoData{});
  EXPECT_EQ(object_types.size(), 17u);
  auto count_partition = [&](std::string_view name) {
    return std::count_if(object_types.begin(), object_types.end(),
                         [&](const ObjectType& t) { return t.partition_name == name; });
  };
  EXPECT_EQ(count_partition("plans"), 1);
  EXPECT_EQ(count_partition("plan_sections"), 4);
  EXPECT_EQ(count_partition("build_types"), 5);
  EXPECT_EQ(count_partition("resource_types"), 7);

  auto read_queue = tx.read_table_from_db<MetaTablesReadQueueRow>(
      "meta_tables_read_queue", fmt::format("plan_id = '{}'", MASTER_PLAN), NoData{});
  EXPECT_EQ(read_queue.size(), 12u);

  auto write_queue = tx.read_table_from_db<TableQueueRow>(
      "meta_tables_write_queue", fmt::format("write_queue_id = '{}'", plans[0].write_queue_id), NoData{});
  EXPECT_EQ(int64_t(write_queue.size()), count("meta_tables_write_queue"));
  int stage_rows = 0;
  for (const TableQueueRow& row : write_queue) stage_rows += row.variant_id == 0 ? 1 : 0;
  EXPECT_EQ(stage_rows, 3);

  tx.commit();

  // The object types name the common plan and map every section, build
  // type and resource type.
  const MetaData& meta = ctx->meta_data;
  EXPECT_EQ(meta.common_plan_id, COMMON_PLAN);
  EXPECT_EQ(meta.plan_section_type_to_uid.size(), 4u);
  EXPECT_EQ(meta.plan_section_type_to_uid.at(1), Uid::from_uid_str(SECTION_1));
  EXPECT_EQ(meta.build_type_to_uid.size(), 5u);
  EXPECT_EQ(meta.resource_type_to_uid.size(), 7u);

  // The metadata describes every result table and the statistics, each
  // with as many columns as it says, and an internal database can be built
  // from it.
  EXPECT_EQ(int64_t(meta.meta_tables.size()), count("meta_tables"));
  EXPECT_EQ(int64_t(meta.meta_fields.size()), count("meta_fields"));  // none dropped
  for (std::string_view result_table :
       {"requirements", "resources", "reserves", "requirement_pieces", "resource_pieces", "builds",
        "build_tree_nodes", "resource_operations", "wcg_operation_workload", "wcg_workload", "wcg_workload_matrix",
        "messages", "message_references", "message_types", "plan_statistics"}) {
    auto table = std::find_if(meta.meta_tables.begin(), meta.meta_tables.end(),
                              [&](const MetaTable& t) { return t.table_pg_name == result_table; });
    ASSERT_NE(table, meta.meta_tables.end()) << result_table;
    EXPECT_EQ(table->number_of_fields, int32_t(table->meta_field_indices.size())) << result_table;
  }
  PgTestDb internal;
  PgConn conn = open_pg_connection(internal.host(), internal.user(), internal.name(), "unused");
  create_internal_schema(conn.get(), meta);
  EXPECT_EQ(internal.query_rows("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"),
            (Rows{{"18"}}));  // 15 main tables, 3 extension tables
}

TEST_F(SamplePlanTest, ParseErrorInTheLastTableFailsTheWholeLoad) {
  // A NULL capacity in the common plan's row, the last layer of the last
  // table read.
  db.exec("ALTER TABLE wcg_capacities ALTER COLUMN capacity_secs DROP NOT NULL;"
          "UPDATE wcg_capacities SET capacity_secs = NULL WHERE plan_id = 'a0000000-0000-0000-0000-000000000001'");
  first_load_statement = ctx->ctx_helper.prepared_statements.size();
  TransactionCtx tx = ctx->start_transaction();
  try {
    (void)read_from_db_unindexed_unprocessed(tx, params, ctx->meta_data.clone(), {});
    FAIL() << "the load succeeded";
  } catch (const Error& error) {
    EXPECT_NE(error_report(error).find("Could not parse i64: `\\N`"), std::string::npos) << error_report(error);
  }
  // It failed in the last read of all.
  EXPECT_EQ(statements_sent().back(), layer_copy("wcg_capacities", WCG_CAPACITY_COLUMNS, COMMON_PLAN));
}

// Without a read-queue row under the master plan every table but
// mrp_schemes comes from the common plan alone; a row whose three flags are
// 0 reads nothing and sends no statement.
TEST_F(SamplePlanTest, TablesWithoutReadQueueRowsComeFromTheCommonPlan) {
  db.exec("DELETE FROM meta_tables_read_queue WHERE table_pg_name <> 'builds';"
          "UPDATE meta_tables_read_queue SET read_common = 0, read_base = 0, read_current = 0");
  TablesData data = load();
  EXPECT_EQ(data.items.size(), 13u);
  EXPECT_EQ(data.wcgs.size(), 3u);
  EXPECT_EQ(data.mrp_schemes_raw.size(), 14u);
  EXPECT_TRUE(data.resources_mrp.empty());  // the plan's own rows
  EXPECT_TRUE(data.substitutions.empty());
  ASSERT_EQ(data.wcg_capacities.size(), 1u);
  EXPECT_EQ(data.wcg_capacities[0].plan_id, COMMON_PLAN);
  EXPECT_TRUE(data.builds.empty());
  for (const std::string& statement : statements_sent()) {
    EXPECT_EQ(statement.find(PLAN.to_string()), std::string::npos) << statement;
    EXPECT_EQ(statement.find("FROM builds"), std::string::npos) << statement;
  }
}

// A plan that is its own master has each layer read once: reading its rows
// as the plan and again as the master would double its demand and supply.
TEST_F(SamplePlanTest, APlanThatIsItsOwnMasterIsReadOnce) {
  params.plan_id = MASTER_PLAN;  // the read queue is stored under this plan
  TablesData data = load();
  ASSERT_EQ(data.wcg_capacities.size(), 2u);
  EXPECT_EQ(data.wcg_capacities[0].plan_id, MASTER_PLAN);
  EXPECT_EQ(data.wcg_capacities[1].plan_id, COMMON_PLAN);
  const std::vector<std::string> sent = statements_sent();
  for (std::string_view table : {"wcg_capacities", "allowed_substitutes_single"}) {
    std::string layer = layer_copy(table, table == "wcg_capacities" ? WCG_CAPACITY_COLUMNS : SUBSTITUTION_COLUMNS,
                                   MASTER_PLAN);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), layer), 1) << table;
  }
}

}  // namespace
}  // namespace tekro
