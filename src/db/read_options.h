// The plan's read options: the read-queue row of each input table, by table
// name (a later row for the same table replaces an earlier one).
#pragma once

#include <string>

#include "core/hash.h"
#include "tables/meta_tables_read_queue_row.h"

namespace tekro {

using ReadOptions = HashMap<std::string, MetaTablesReadQueueRow>;

}  // namespace tekro
