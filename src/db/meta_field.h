// MetaField: one column of a platform table, as the `meta_fields` control
// table describes it: its system name, its platform names in the main and
// extension tables, its value kind and the split it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/helpers.h"
#include "core/index.h"
#include "core/row_reader.h"

namespace tekro {

struct MetaField {
  std::string table_pg_name;
  int32_t line_number = 0;
  std::string field_pg_name;  // lowercase
  std::string field_1c_name;  // lowercase
  std::optional<std::string> field_1c_ext_name;
  std::string ext_data_type;  // selects the internal writer's multiplier
  std::string data_type;      // PostgreSQL type of the platform column; selects its default
  bool is_uid_1c = false;     // holds a platform reference (written as bytes)
  int32_t load_to_1c_method = 0;
  size_t meta_table_i = UNINITIALIZED_INDEX;

  // The platform name in the extension table (stops the process when the
  // column has none) or in the main table.
  const std::string& get_1c_name(bool is_extension) const;

  // -2 and 1: main table only; 2: extension only; 12 and 21: both; else neither.
  bool is_in_this_table_split(bool is_extension) const;

  // Names go into statements, so each is sanitised as it is read; the
  // system and main platform names are then lowercased, while the
  // extension name keeps its case.
  template <class Reader>
  static MetaField read_from_row(Reader& reader, const NoData&) {
    MetaField row;
    row.table_pg_name = sanitize_pg_identifier_string(reader.template get_parsed<std::string>("table_pg_name"));
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.field_pg_name =
        ascii_lowercase(sanitize_pg_identifier_string(reader.template get_parsed<std::string>("field_pg_name")));
    row.field_1c_name =
        ascii_lowercase(sanitize_pg_identifier_string(reader.template get_parsed<std::string>("field_1c_name")));
    if (auto ext_name = reader.template get_parsed<std::optional<std::string>>("field_1c_ext_name"))
      row.field_1c_ext_name = sanitize_pg_identifier_string(std::move(*ext_name));
    row.ext_data_type = reader.template get_parsed<std::string>("ext_data_type");
    row.data_type = reader.template get_parsed<std::string>("data_type");
    row.is_uid_1c = reader.template get_parsed<bool>("is_uid_1c");
    row.load_to_1c_method = reader.template get_parsed<int32_t>("load_to_1c_method");
    return row;
  }

 private:
  // Sanitised names hold ASCII only, so ASCII folding is enough.
  static std::string ascii_lowercase(std::string name) {
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
  }
};

}  // namespace tekro
