// TableQueueRow: a row of `meta_tables_write_queue`, one step of a plan's
// write queue: a result table (or a pipeline stage such as "reading_data")
// with its plan section, its queue group, and the databases it goes to.
// The section text becomes the section code while the row is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/row_reader.h"

namespace tekro {

// The section code of a write-queue section text, compared byte for byte:
// "" 0 (no section: a stage row), "Common" 1, "MRP" 2, "APS" 3, "MES" 4.
// Any other text stops the process.
int32_t section_code_to_variant_id(std::string_view section);

struct TableQueueRow {
  int32_t line_number = 0;   // queue order; the queue_id of its statistics rows
  int32_t queue_number = 0;  // groups 2 and 4 are switched by plan parameters
  std::string table_pg_name;
  std::string section;     // as read
  int32_t variant_id = 0;  // from `section`; 0 is never written
  bool is_table = false;
  bool write_external = false;
  bool write_internal = false;
  bool is_extension = false;

  template <class Reader>
  static TableQueueRow read_from_row(Reader& reader, const NoData&) {
    TableQueueRow row;
    row.section = reader.template get_parsed<std::string>("section_code");
    row.variant_id = section_code_to_variant_id(row.section);
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.queue_number = reader.template get_parsed<int32_t>("queue_number");
    row.table_pg_name = reader.template get_parsed<std::string>("table_pg_name");
    row.is_table = reader.template get_parsed<bool>("is_table");
    row.write_external = reader.template get_parsed<bool>("write_external");
    row.write_internal = reader.template get_parsed<bool>("write_internal");
    row.is_extension = reader.template get_parsed<bool>("is_extension");
    return row;
  }
};

}  // namespace tekro
