// MetaData: what the internal (platform) database calls the system's tables
// and columns, and the platform identifiers of the plan sections, build
// types, resource types and the common plan.
//
// Invariants of a finished MetaData:
//   1. every field's meta_table_i names a table with the same table_pg_name;
//   2. every field index is in exactly one table's meta_field_indices;
//   3. every value of a table's pg_field_name_to_meta_field_i is one of
//      that table's fields.
// It is built once at start-up and never changed; every other holder works
// on its own copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal.h"
#include "core/hash.h"
#include "core/uid.h"
#include "db/meta_field.h"
#include "db/meta_table.h"

namespace tekro {

struct MetaData {
  std::vector<MetaField> meta_fields;
  std::vector<MetaTable> meta_tables;
  HashMap<int32_t, Uid> build_type_to_uid;
  HashMap<int32_t, Uid> resource_type_to_uid;
  HashMap<int32_t, Uid> plan_section_type_to_uid;
  Uid common_plan_id;

  // A deep, independent copy. Copying is explicit because a MetaData is
  // large and copies are rare and deliberate.
  MetaData clone() const { return *this; }

  // The column `field_pg_name` of `table`. A column the metadata does not
  // give the table is a bug of the calling layout: the process stops.
  const MetaField& field_or_stop(const MetaTable& table, std::string_view field_pg_name) const;
};

// Where each system table name first stands in meta_tables.
using MetaTableIndex = HashMap<std::string, size_t>;

// Builds the name -> first row map of meta_tables.
MetaTableIndex build_pg_table_name_to_meta_table_i(const MetaData& meta_data);

// The position of `table` in meta_tables. A name the metadata lacks stops
// the process (find_or_stop).
inline size_t meta_table_i_or_stop(const MetaTableIndex& index, std::string_view table) {
  return find_or_stop(index, table, [&] {
    return fmt::format("{}\nCaused by: таблица `{}` не найдена в meta_tables", MISSING_KEY_MESSAGE, table);
  });
}

}  // namespace tekro
