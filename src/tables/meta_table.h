// MetaTable: one table of the system with the platform names of its main
// and extension tables, and the indices of its columns in MetaData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/hash.h"

namespace tekro {

struct MetaTable {
  std::string table_pg_name;  // case as stored
  std::string table_1c_name;
  std::string table_1c_ext_name;  // empty when the table has no extension
  int32_t number_of_fields = 0;
  std::vector<size_t> meta_field_indices;  // ascending
  HashMap<std::string, size_t> pg_field_name_to_meta_field_i;
};

}  // namespace tekro
