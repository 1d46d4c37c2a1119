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
#include <vector>

#include "core/fatal.h"
#include "core/hash.h"
#include "core/uid.h"
#include "tables/meta_field.h"
#include "tables/meta_table.h"

namespace tekro {

class TransactionCtx;

// Plan-section codes.
inline constexpr int32_t SECTION_COMMON = 1;
inline constexpr int32_t SECTION_MRP = 2;
inline constexpr int32_t SECTION_APS = 3;
inline constexpr int32_t SECTION_MES = 4;

// The section identifier of a plan-section code. A code the map does not
// hold means inconsistent control data: the process stops.
inline const Uid& section_id_or_stop(const HashMap<int32_t, Uid>& sections, int32_t section_code) {
  auto it = sections.find(section_code);
  if (it == sections.end()) fatal(MISSING_KEY_MESSAGE);
  return it->second;
}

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

  // Reads meta_fields, meta_tables and object_types in `transaction`
  // (external database) and links them (db/read_metadata.cpp).
  static MetaData read_from_db(TransactionCtx& transaction);
};

}  // namespace tekro
