// MetaTablesReadQueueRow: a row of `meta_tables_read_queue`, which says per
// input table which plan layers are read: the plan itself (read_current),
// its master plan (read_base) and the common plan (read_common). A flag 0
// skips the layer, 1 takes it and stops, any other value takes it and goes on.
#pragma once

#include <cstdint>
#include <string>

#include "core/hash.h"
#include "core/row_reader.h"

namespace tekro {

struct MetaTablesReadQueueRow {
  std::string table_pg_name;
  int32_t read_common = 0;
  int32_t read_base = 0;
  int32_t read_current = 0;

  template <class Reader>
  static MetaTablesReadQueueRow read_from_row(Reader& reader, const NoData&) {
    MetaTablesReadQueueRow row;
    row.table_pg_name = reader.template get_parsed<std::string>("table_pg_name");
    row.read_common = reader.template get_parsed<int32_t>("read_common");
    row.read_base = reader.template get_parsed<int32_t>("read_base");
    row.read_current = reader.template get_parsed<int32_t>("read_current");
    return row;
  }
};

// The plan's read options: the read-queue row of each input table, by table
// name (a later row for the same table replaces an earlier one).
using ReadOptions = HashMap<std::string, MetaTablesReadQueueRow>;

}  // namespace tekro
