// The table registry: every table it lists reads and writes columns that
// the reference schema has, the metadata describes every written table, and
// write-queue names resolve to tables by the queue's rules.
#include "planning_data/table_registry.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/ctx.h"
#include "db/read_metadata.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/source_files.h"
#include "writing/registered_tables.h"
#include "writing/tables_write_queue.h"

namespace tekro {
namespace {

using testing::PgTestDb;

std::string name_of(std::optional<size_t> position) {
  if (!position) return "none";
  std::string name;
  visit_table(*position, [&](const auto& table) { name = std::string(table.table_pg_name); });
  return name;
}

TEST(TableRegistryTest, NamesAreUniqueAndInputTablesComeInLoadingOrder) {
  std::set<std::string_view> names, queue_names, field_names;
  std::vector<std::string_view> read;
  for_each_table([&](const auto& table) {
    EXPECT_TRUE(names.insert(table.table_pg_name).second) << table.table_pg_name;
    EXPECT_TRUE(field_names.insert(table.field_name).second) << table.field_name;
    if (table.is_written()) {
      EXPECT_TRUE(queue_names.insert(table.queue_name).second) << table.queue_name;
      EXPECT_NE(table.accepted_sections, 0u) << table.table_pg_name;
      EXPECT_NE(table.written_rows, nullptr) << table.table_pg_name;
    }
    if (table.is_read()) {
      read.push_back(table.table_pg_name);
      EXPECT_NE(table.read_into, nullptr) << table.table_pg_name;
    }
  });
  EXPECT_EQ(read, (std::vector<std::string_view>{"allowed_substitutes_single", "batch_materials", "bom_materials",
                                                 "batch_operations", "route_operations", "boms", "routes", "items",
                                                 "mrp_schemes", "ddmrp_stock_buffers", "builds", "resources", "wcgs",
                                                 "wcg_capacities"}));
  EXPECT_EQ(queue_names.size(), 14u);  // the eleven planning results and the three message tables
}

// Every column a registered table reads, and every column its write layout
// writes to the external database, is a column of that table in the
// reference schema; the metadata of the sample describes every written
// table.
TEST(TableRegistryTest, ColumnListsMatchTheReferenceSchemaAndTheMetadata) {
  PgTestDb db;
  db.exec(testing::read_source_file("db/external.sql"));
  db.exec(testing::read_source_file("db/sample/sample_plan.sql"));
  std::map<std::string, std::set<std::string>> schema;
  for (const auto& row : db.query_rows("SELECT table_name, column_name FROM information_schema.columns "
                                       "WHERE table_schema = 'public'"))
    schema[*row.at(0)].insert(*row.at(1));
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  read_metadata_from_db(*ctx);
  std::set<std::string> described;
  for (const MetaTable& meta_table : ctx->meta_data.meta_tables) described.insert(meta_table.table_pg_name);
  PlanParams params;
  params.plan_section_type_to_uid = ctx->meta_data.plan_section_type_to_uid;

  size_t checked_reads = 0, checked_writes = 0;
  for_each_table([&](const auto& table) {
    using Descriptor = std::remove_cvref_t<decltype(table)>;
    using Row = typename Descriptor::Row;
    std::string name(table.table_pg_name);
    ASSERT_TRUE(schema.contains(name)) << name;
    if constexpr (Descriptor::reading != Reading::NotRead) {
      for (std::string_view column : column_names_of<Row>(params))
        EXPECT_TRUE(schema[name].contains(std::string(column))) << name << "." << column << " (read)";
      ++checked_reads;
    }
    using WrittenRow = typename Descriptor::WrittenRow;
    if constexpr (has_write_layout<WrittenRow>) {
      ColumnNameInspectorExternal inspector;
      if constexpr (Descriptor::write_data == WriteData::None)
        write_row(WrittenRow{}, inspector, NoData{}, false, SECTION_COMMON, false);
      else
        write_row(WrittenRow{}, inspector, params, false, SECTION_COMMON, false);
      for (std::string_view column : inspector.col_names)
        EXPECT_TRUE(schema[name].contains(std::string(column))) << name << "." << column << " (written)";
      ++checked_writes;
    }
    if (table.is_written())
      EXPECT_TRUE(described.contains(name)) << name << " has no metadata";
  });
  EXPECT_EQ(checked_reads, 14u);
  EXPECT_GE(checked_writes, 3u);  // the message tables, and the results written so far
}

// A queue name resolves to its table when the queue is read; a name that is
// no written table, and an extension row of a table without an extension
// table, resolve to none.
TEST(TableRegistryTest, WriteQueueNamesResolveOnce) {
  struct Case {
    std::string queue_name;
    bool is_extension;
    std::string table;
  };
  const Case cases[] = {
      {"messages", false, "messages"},
      {"messages_references", false, "message_references"},
      {"message_references", false, "none"},  // the table's own name is not its queue name
      {"message_types", false, "message_types"},
      {"requirements", true, "requirements"},
      {"resources", true, "resources"},
      {"reserves", true, "reserves"},
      {"builds", false, "builds"},
      {"builds", true, "none"},
      {"messages", true, "none"},
      {"reading_data", false, "none"},
      {"Requirements", false, "none"},
      {"items", false, "none"},  // read, never written
  };
  std::vector<TableQueueRow> rows;
  int32_t line = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(name_of(find_written_table(c.queue_name, c.is_extension)), c.table) << c.queue_name;
    rows.push_back(TableQueueRow{.line_number = ++line, .table_pg_name = c.queue_name, .section = "MRP",
                                 .variant_id = SECTION_MRP, .is_table = true, .is_extension = c.is_extension});
  }
  TablesWriteQueue queue = TablesWriteQueue::from_rows(rows);
  ASSERT_EQ(queue.table_positions.size(), std::size(cases));
  for (size_t i = 0; i < queue.rows.size(); ++i)
    EXPECT_EQ(name_of(queue.table_positions[i]), cases[i].table) << queue.rows[i].table_pg_name;
}

}  // namespace
}  // namespace tekro
