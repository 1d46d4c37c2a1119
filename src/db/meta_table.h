// MetaTable: one table of the system with the platform names of its main
// and extension tables, and the indices of its columns in MetaData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/helpers.h"
#include "core/row_reader.h"

namespace tekro {

struct MetaTable {
  std::string table_pg_name;  // case as stored
  std::string table_1c_name;
  std::string table_1c_ext_name;  // empty when the table has no extension
  int32_t number_of_fields = 0;
  std::vector<size_t> meta_field_indices;  // ascending
  HashMap<std::string, size_t> pg_field_name_to_meta_field_i;

  // Names go into statements, so each is sanitised as it is read.
  template <class Reader>
  static MetaTable read_from_row(Reader& reader, const NoData&) {
    MetaTable row;
    row.table_pg_name = sanitize_pg_identifier_string(reader.template get_parsed<std::string>("table_pg_name"));
    row.table_1c_name = sanitize_pg_identifier_string(reader.template get_parsed<std::string>("table_1c_name"));
    row.table_1c_ext_name =
        sanitize_pg_identifier_string(reader.template get_parsed<std::string>("table_1c_ext_name"));
    row.number_of_fields = reader.template get_parsed<int32_t>("number_of_fields");
    return row;
  }
};

}  // namespace tekro
