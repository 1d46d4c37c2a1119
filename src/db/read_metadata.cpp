#include "db/read_metadata.h"

#include <optional>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/hash.h"
#include "db/ctx.h"
#include "db/meta_data.h"
#include "db/meta_field.h"
#include "db/meta_table.h"
#include "db/object_type.h"
#include "db/transaction_ctx.h"

namespace tekro {

namespace {

struct TableNameEntry {
  size_t first_table_i;  // the row every column of this name attaches to
  bool is_repeated;
};

// Links the columns to their tables by the exact text of table_pg_name and
// drops the columns of unknown tables. The kept columns close up, and their
// positions in the shortened list are the field indices.
std::vector<MetaField> link_fields_to_tables(std::vector<MetaField> fields, std::vector<MetaTable>& tables,
                                             std::vector<MetaDataProblem>& problems) {
  HashMap<std::string, TableNameEntry> table_names;
  for (size_t i = 0; i < tables.size(); ++i) {
    tables[i].meta_field_indices.clear();
    auto [it, inserted] = table_names.try_emplace(tables[i].table_pg_name, TableNameEntry{i, false});
    if (!inserted) it->second.is_repeated = true;
  }

  std::vector<MetaField> kept;
  kept.reserve(fields.size());
  for (MetaField& field : fields) {
    auto it = table_names.find(field.table_pg_name);
    if (it == table_names.end()) {
      problems.push_back({MetaDataProblem::Kind::UNKNOWN_TABLE, field.table_pg_name});
      continue;
    }
    if (it->second.is_repeated)
      problems.push_back({MetaDataProblem::Kind::REPEATED_TABLE, field.table_pg_name});
    field.meta_table_i = it->second.first_table_i;
    kept.push_back(std::move(field));
  }

  // Indices are appended in increasing order, so each table's list is
  // ascending as it stands. A column name that occurs twice in one table
  // maps to the later column; both stay listed.
  for (size_t field_i = 0; field_i < kept.size(); ++field_i) {
    MetaTable& table = tables[kept[field_i].meta_table_i];
    table.meta_field_indices.push_back(field_i);
    table.pg_field_name_to_meta_field_i.insert_or_assign(kept[field_i].field_pg_name, field_i);
  }
  return kept;
}

// A later row overwrites an earlier one; partition names are compared
// exactly, case included.
void apply_object_types(const std::vector<ObjectType>& object_types, MetaData& meta_data) {
  for (const ObjectType& row : object_types) {
    const std::string& partition = row.partition_name;
    if (partition == "plans")
      meta_data.common_plan_id = row.object_type_id;
    else if (partition == "plan_sections")
      meta_data.plan_section_type_to_uid.insert_or_assign(row.object_type_code, row.object_type_id);
    else if (partition == "build_types")
      meta_data.build_type_to_uid.insert_or_assign(row.object_type_code, row.object_type_id);
    else if (partition == "resource_types")
      meta_data.resource_type_to_uid.insert_or_assign(row.object_type_code, row.object_type_id);
  }
}

}  // namespace

MetaDataRead read_metadata(TransactionCtx& transaction) {
  MetaDataRead read;
  MetaData& meta_data = read.meta_data;
  auto fields = transaction.read_table_from_db<MetaField>("meta_fields", std::nullopt, NoData{});
  meta_data.meta_tables = transaction.read_table_from_db<MetaTable>("meta_tables", std::nullopt, NoData{});
  meta_data.meta_fields = link_fields_to_tables(std::move(fields), meta_data.meta_tables, read.problems);
  auto object_types = transaction.read_table_from_db<ObjectType>("object_types", std::nullopt, NoData{});
  apply_object_types(object_types, meta_data);
  return read;
}

std::vector<MetaDataProblem> read_metadata_from_db(Ctx& ctx) {
  if (ctx.is_internal) fatal("assertion failed: !self.is_internal");
  TransactionCtx transaction = ctx.start_transaction();
  MetaDataRead read = read_metadata(transaction);
  transaction.commit();
  ctx.meta_data = std::move(read.meta_data);
  return std::move(read.problems);
}

}  // namespace tekro
