/*
 * Looks up a field by its system name within one table, and maps each system table name to its row
 * in meta_tables.
 */
#include "db/meta_data.h"

#include "core/fatal.h"

namespace tekro {

const MetaField& MetaData::field_or_stop(const MetaTable& table, std::string_view field_pg_name) const {
  // Only this table's own map is searched, so a column name that belongs to another table also
  // stops the process.
  size_t field_i = find_or_stop(table.pg_field_name_to_meta_field_i, field_pg_name, [&] {
    return fmt::format("No such metafield: {}.{}", table.table_pg_name, field_pg_name);
  });
  return meta_fields[field_i];
}

MetaTableIndex build_pg_table_name_to_meta_table_i(const MetaData& meta_data) {
  MetaTableIndex map;
  for (size_t i = 0; i < meta_data.meta_tables.size(); ++i)
    map.try_emplace(meta_data.meta_tables[i].table_pg_name, i);  // the first row keeps a repeated name
  return map;
}

}  // namespace tekro
