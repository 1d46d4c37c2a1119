// Pins what loading the sample plan puts into every input table: each table
// is written out field by field in a fixed text form, and the digest of that
// text must not change. A change of row layout (field types, storage,
// texts, links) must leave it exactly as it is; a failure prints the text
// of the table, so the field that moved can be found.
#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/ctx.h"
#include "db/read_metadata.h"
#include "db/transaction_ctx.h"
#include "planning_data/load_tables.h"
#include "planning_data/tables_data.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/source_files.h"

namespace tekro {
namespace {

// The text form of one table: one line per row, `name=value` per field.
class TableText {
 public:
  // Appends name=value; and returns the same TableText so that fields chain. The put overload is
  // picked by the field's static type, so a field whose type changes but prints the same keeps the
  // digest.
  template <class T>
  TableText& field(std::string_view name, const T& value) {
    text_ += name;
    text_ += '=';
    put(value);
    text_ += ';';
    return *this;
  }
  // Each row must end with exactly one call, because row_count counts line feeds.
  void end_row() { text_ += '\n'; }
  const std::string& text() const { return text_; }

 private:
  // Each type a table field can have needs an overload here; a field of any other type fails to
  // compile at the call in field.
  void put(const Uid& v) { text_ += v.to_string(); }
  // int32_t and int64_t both print as plain decimals, so moving a field between the two leaves the
  // text unchanged.
  void put(int32_t v) { text_ += std::to_string(v); }
  void put(int64_t v) { text_ += std::to_string(v); }
  void put(bool v) { text_ += v ? "true" : "false"; }
  void put(const NaiveDateTime& v) { text_ += v.to_string(); }
  // Texts go between double quotes with no escaping. The tab, backslash and line feed that the
  // test appends to one item name are written as they are, and that line feed also counts as a
  // line in row_count.
  void put(std::string_view v) {
    text_ += '"';
    text_ += v;
    text_ += '"';
  }
  // Forwards so that std::string and the other text types write the same bytes.
  void put(const std::string& v) { put(std::string_view(v)); }
  // A none value writes none; any other writes its code, a colon and its quoted text, so parts (3,
  // "x") give 3:"x".
  void put(const MultiType& v) {
    if (v.is_none()) {
      text_ += "none";
    } else {
      auto [code, text] = v.as_parts();
      text_ += std::to_string(code);
      text_ += ':';
      put(text);
    }
  }
  // Writes through its view, in the same quoted form as std::string.
  void put(const Text& v) { put(v.view()); }
  // A link: its position, or "unset" / "absent".
  template <class T>
  void put(Idx<T> v) {
    // raw() is read only when the link is set, since an unset link has no position.
    text_ += v.is_set() ? std::to_string(v.raw()) : std::string("unset");
  }
  template <class T>
  void put(OptIdx<T> v) {
    text_ += v.has_value() ? std::to_string(v.raw()) : std::string("absent");
  }
  template <class T>
  void put(const std::optional<T>& v) {
    if (!v) {
      text_ += "absent";
      return;
    }
    put(*v);
  }
  template <class T>
  void put(const std::vector<T>& v) {
    // Elements are separated by commas inside brackets, each through its own put, so an empty list
    // gives [] and the positions 2 and 5 give [2,5].
    text_ += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) text_ += ',';
      put(v[i]);
    }
    text_ += ']';
  }

  // Grows over all rows of one table; text() returns it whole.
  std::string text_;
};

// Writes one table of the loaded data by name, with its fields in a fixed order. That order is
// part of the text, so reordering or renaming a field changes the digest even when the values stay
// the same.
std::string text_of(const TablesData& d, std::string_view table) {
  TableText t;
  if (table == "substitutions") {
    for (const Substitution& r : d.substitutions) {
      t.field("line_number", r.line_number).field("parent_item_id", r.parent_item_id);
      t.field("parent_characteristic_id", r.parent_characteristic_id).field("parent_bom_id", r.parent_bom_id);
      t.field("item_id1", r.item_id1).field("characteristic_id1", r.characteristic_id1);
      t.field("item_id2", r.item_id2).field("characteristic_id2", r.characteristic_id2);
      t.field("coefficient", r.coefficient).field("is_mutual", r.is_mutual).field("is_permanent", r.is_permanent);
      t.field("dept_id", r.dept_id).field("item_i1", r.item_i1).field("item_i2", r.item_i2);
      t.field("item_key_i1", r.item_key_i1).field("item_key_i2", r.item_key_i2);
      t.field("parent_item_i_optional", r.parent_item_i_optional);
      t.field("parent_bom_i_optional", r.parent_bom_i_optional).field("parent_item_key_i", r.parent_item_key_i);
      t.field("dept_i_optional", r.dept_i_optional);
      t.field("item_key_dept_i1_optional", r.item_key_dept_i1_optional);
      t.field("item_key_dept_i2_optional", r.item_key_dept_i2_optional);
      t.end_row();
    }
  } else if (table == "batch_materials") {
    for (const BatchMaterial& r : d.batch_materials) {
      t.field("batch_id", r.batch_id).field("line_number", r.line_number).field("material_name", r.material_name);
      t.field("ordered_qty", r.ordered_qty).field("required_qty", r.required_qty);
      t.field("material_id", r.material_id).field("characteristic_id", r.characteristic_id);
      t.field("line_code_1c", r.line_code_1c).field("material_bom_id", r.material_bom_id);
      t.field("resource_i", r.resource_i).field("material_i", r.material_i).field("item_key_i", r.item_key_i);
      t.field("material_bom_i_optional", r.material_bom_i_optional);
      t.end_row();
    }
  } else if (table == "batch_operations") {
    for (const BatchOperation& r : d.batch_operations) {
      t.field("batch_id", r.batch_id).field("line_number", r.line_number);
      t.field("operation_number", r.operation_number).field("operation_type_id", r.operation_type_id);
      t.field("plan_worktime_secs", r.plan_worktime_secs).field("fact_worktime_secs", r.fact_worktime_secs);
      t.field("wcg_id", r.wcg_id).field("batch_operation_id", r.batch_operation_id);
      t.field("resource_i", r.resource_i).field("wcg_i", r.wcg_i);
      t.end_row();
    }
  } else if (table == "bom_materials") {
    for (const BomMaterial& r : d.bom_materials) {
      t.field("bom_id", r.bom_id).field("line_number", r.line_number).field("material_id", r.material_id);
      t.field("characteristic_id", r.characteristic_id).field("norm", r.norm).field("norm_base", r.norm_base);
      t.field("bom_name", r.bom_name).field("material_name", r.material_name);
      t.field("bom_i", r.bom_i).field("material_i", r.material_i).field("item_key_i", r.item_key_i);
      t.end_row();
    }
  } else if (table == "route_operations") {
    for (const RouteOperation& r : d.route_operations) {
      t.field("route_id", r.route_id).field("line_number", r.line_number);
      t.field("tech_operation_id", r.tech_operation_id).field("operation_number", r.operation_number);
      t.field("operation_type_id", r.operation_type_id).field("wcg_id", r.wcg_id);
      t.field("norm_item_worktime_secs", r.norm_item_worktime_secs);
      t.field("norm_base_worktime", r.norm_base_worktime).field("route_i", r.route_i).field("wcg_i", r.wcg_i);
      t.end_row();
    }
  } else if (table == "boms") {
    for (const Bom& r : d.boms) {
      t.field("bom_id", r.bom_id).field("bom_material_indices", r.bom_material_indices);
      t.end_row();
    }
  } else if (table == "routes") {
    for (const Route& r : d.routes) {
      t.field("route_id", r.route_id).field("route_operation_indices", r.route_operation_indices);
      t.end_row();
    }
  } else if (table == "items") {
    for (const Item& r : d.items) {
      t.field("item_id", r.item_id).field("item_code", r.item_code).field("item_name", r.item_name);
      t.field("is_integer", r.is_integer);
      t.end_row();
    }
  } else if (table == "mrp_schemes_raw") {
    for (const MrpSchemeRaw& r : d.mrp_schemes_raw) {
      t.field("mrp_scheme_id", r.mrp_scheme_id).field("item_id", r.item_id);
      t.field("characteristic_id", r.characteristic_id).field("dept_id", r.dept_id);
      t.field("providing_type", r.providing_type).field("bom_id", r.bom_id).field("route_id", r.route_id);
      t.field("is_phantom", r.is_phantom).field("source_dept_id", r.source_dept_id);
      t.field("leadtime_secs", r.leadtime_secs).field("order_policy", r.order_policy);
      t.field("consolidation_period_secs", r.consolidation_period_secs).field("fixed_qty", r.fixed_qty);
      // The scheme's size constraints are flattened into five top-level fields, so the text does
      // not depend on how the row groups them.
      t.field("min_qty", r.size_constraints.min_qty).field("max_qty", r.size_constraints.max_qty);
      t.field("multiplicity_qty", r.size_constraints.multiplicity_qty);
      t.field("tech_loss_qty", r.size_constraints.tech_loss_qty);
      t.field("tech_loss_percent", r.size_constraints.tech_loss_percent);
      t.field("item_i", r.item_i).field("item_key_i", r.item_key_i).field("dept_i_optional", r.dept_i_optional);
      t.field("item_key_dept_i_optional", r.item_key_dept_i_optional);
      t.field("bom_i_optional", r.bom_i_optional).field("route_i_optional", r.route_i_optional);
      t.field("source_dept_i_optional", r.source_dept_i_optional).field("is_incorrect", r.is_incorrect);
      t.end_row();
    }
  } else if (table == "ddmrp_stock_buffers") {
    for (const DdmrpStockBuffer& r : d.ddmrp_stock_buffers) {
      t.field("item_id", r.item_id).field("characteristic_id", r.characteristic_id).field("dept_id", r.dept_id);
      t.field("begin_date", r.begin_date).field("min_qty", r.min_qty).field("max_qty", r.max_qty);
      t.field("item_i", r.item_i).field("item_key_i", r.item_key_i).field("dept_i", r.dept_i);
      t.field("item_key_dept_i", r.item_key_dept_i);
      t.end_row();
    }
  } else if (table == "builds") {
    for (const Build& r : d.builds) {
      t.field("build_id", r.build_id).field("build_type", r.build_type).field("product_id", r.product_id);
      t.field("characteristic_id", r.characteristic_id).field("dept_id", r.dept_id);
      t.field("consolidation_split_id", r.consolidation_split_id).field("required_qty", r.required_qty);
      t.field("due_date", r.due_date).field("priority", r.priority).field("build_type_id", r.build_type_id);
      t.field("build_name", r.build_name).field("serial_number_id", r.serial_number_id);
      t.field("purpose_id", r.purpose_id).field("dept_code", r.dept_code);
      t.field("erp_basis_id", r.erp_basis_id).field("erp_basis2_id", r.erp_basis2_id);
      t.field("order_id", r.order_id).field("customer_id", r.customer_id).field("source_id", r.source_id);
      t.field("source_line_number", r.source_line_number).field("plan_scenario_id", r.plan_scenario_id);
      t.field("order_type", r.order_type).field("source_type", r.source_type).field("dept_i", r.dept_i);
      t.field("product_i_optional", r.product_i_optional).field("item_key_i_optional", r.item_key_i_optional);
      t.field("item_key_dept_i_optional", r.item_key_dept_i_optional).field("is_incorrect", r.is_incorrect);
      t.end_row();
    }
  } else if (table == "resources_mrp") {
    // What loading fills: the columns read, the links and the link lists
    // that resolving sets. The planning state of a resource is not loaded.
    for (const Resource& r : d.resources_mrp) {
      t.field("resource_id", r.resource_id).field("resource_name", r.resource_name);
      t.field("resource_type", r.resource_type).field("resource_type_id", r.resource_type_id);
      t.field("item_code", r.item_code).field("batch_id", r.batch_id).field("item_name", r.item_name);
      t.field("before_qty", r.before_qty).field("reserved_qty", r.reserved_qty).field("after_qty", r.after_qty);
      t.field("tech_loss_qty", r.tech_loss_qty).field("item_id", r.item_id);
      t.field("characteristic_id", r.characteristic_id).field("serial_number_id", r.serial_number_id);
      t.field("purpose_id", r.purpose_id).field("delivery_date", r.delivery_date);
      t.field("begin_date", r.begin_date).field("end_date", r.end_date);
      t.field("erp_basis_id", r.erp_basis_id).field("erp_basis2_id", r.erp_basis2_id);
      t.field("dept_id", r.dept_id).field("source_dept_id", r.source_dept_id);
      t.field("mrp_scheme_id", r.mrp_scheme_id).field("item_i", r.item_i).field("item_key_i", r.item_key_i);
      t.field("dept_i", r.dept_i).field("item_key_dept_i", r.item_key_dept_i);
      t.field("source_dept_i_optional", r.source_dept_i_optional).field("bom_i_optional", r.bom_i_optional);
      t.field("mrp_scheme_i_optional", r.mrp_scheme_i_optional);
      t.field("batch_material_indices", r.batch_material_indices);
      t.field("batch_operation_indices", r.batch_operation_indices);
      t.end_row();
    }
  } else if (table == "wcgs") {
    for (const Wcg& r : d.wcgs) {
      t.field("wcg_id", r.wcg_id).field("wcg_code", r.wcg_code).field("wcg_name", r.wcg_name);
      t.field("is_critical", r.is_critical).field("capacity_secs", r.capacity_secs);
      t.field("is_five_days", r.is_five_days);
      t.end_row();
    }
  } else if (table == "wcg_capacities") {
    for (const WcgCapacity& r : d.wcg_capacities) {
      // Rows are written in loaded order, so the order of layers in this table, and the row order
      // of every other table, is pinned too.
      t.field("plan_id", r.plan_id).field("wcg_id", r.wcg_id).field("date", r.date);
      t.field("capacity_secs", r.capacity_secs).field("wcg_i", r.wcg_i);
      t.end_row();
    }
  } else {
    // ADD_FAILURE records a failure without stopping the test; the empty text is returned and the
    // loop goes on to the next table.
    ADD_FAILURE() << "no text form for " << table;
  }
  return t.text();
}

// One expected entry: the table's name as text_of knows it, its row count, and the XXH3 64-bit
// digest of its text.
struct Pinned {
  std::string_view table;
  size_t rows;
  uint64_t digest;
};

// Every input table of the sample plan as loaded; the digests are those of
// the text forms above.
constexpr Pinned PINNED[] = {
    {"substitutions", 1, 0x629b98b991f70408},
    {"batch_materials", 1, 0x98abb6da6c94e6f9},
    {"batch_operations", 2, 0xf249acde5349353c},
    {"bom_materials", 6, 0x8bd3077e39540835},
    {"route_operations", 4, 0xd3aac1437f00642e},
    {"boms", 3, 0xc0ad370e70da11ad},
    {"routes", 3, 0x4ee014260d4071ba},
    {"items", 8, 0x6008606ce411e124},
    {"mrp_schemes_raw", 9, 0x2377bb12b567d8b},
    {"ddmrp_stock_buffers", 1, 0xa70b8ef8f643e45c},
    {"builds", 3, 0x19e13b3e7980acbb},
    {"resources_mrp", 5, 0x17c6e250255559c2},
    {"wcgs", 3, 0x834d321db3fd079f},
    {"wcg_capacities", 3, 0xd8655e29a2b828cb},
};

// Counts line feeds in the text: one per end_row, plus any that appear inside written texts. A
// table with no branch in text_of gives 0.
size_t row_count(const TablesData& d, std::string_view table) {
  std::string text = text_of(d, table);
  return size_t(std::count(text.begin(), text.end(), '\n'));
}

TEST(LoadedTablesDigestTest, EveryTableOfTheSamplePlanLoadsAsPinned) {
  testing::PgTestDb db;
  // Fresh database: the reference schema first, then the sample plan's rows.
  db.exec(testing::read_source_file("db/external.sql"));
  db.exec(testing::read_source_file("db/sample/sample_plan.sql"));
  // One text that COPY sends with escapes (a tab, a backslash, a line
  // feed): it is kept as sent.
  db.exec("UPDATE items SET item_name = item_name || E' \\t\\\\\\n' WHERE item_code = 'СЧ20'");
  // Metadata is read before the load because params copies its section map from it.
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  read_metadata_from_db(*ctx);
  PlanParams params;
  params.plan_id = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
  // The plan and the master plan are distinct here, so layered tables can be read under each of
  // them as well as the common plan.
  params.master_plan_id = Uid::from_uid_str("a0000000-0000-0000-0000-000000000002");
  params.plan_section_type_to_uid = ctx->meta_data.plan_section_type_to_uid;

  // The load runs in one transaction and gets its own clone of the metadata.
  TransactionCtx tx = ctx->start_transaction();
  TablesData data = read_from_db_unindexed_unprocessed(tx, params, ctx->meta_data.clone(), {});
  tx.commit();

  // Each entry is checked twice; the row count on its own tells a lost or extra row apart from a
  // changed value.
  for (const Pinned& pinned : PINNED) {
    std::string text = text_of(data, pinned.table);
    // XXH3 runs over the exact bytes, so any byte of the text, including the UTF-8 bytes of
    // non-ASCII names, changes the digest.
    uint64_t digest = XXH3_64bits(text.data(), text.size());
    EXPECT_EQ(row_count(data, pinned.table), pinned.rows) << pinned.table;
    // The digest prints with a 0x prefix, the same form PINNED uses.
    EXPECT_EQ(digest, pinned.digest) << pinned.table << ": digest " << fmt::format("{:#x}", digest) << " of\n"
                                     << text;
  }
}

}  // namespace
}  // namespace tekro
