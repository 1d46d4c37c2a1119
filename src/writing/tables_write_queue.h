// TablesWriteQueue: the write queue of one plan, the rows of
// `meta_tables_write_queue` with the plan's write_queue_id.
//
// Invariants (it is never changed after it is built):
//   1. `rows` is sorted by line_number, ascending;
//   2. table_pg_name_to_row_i has one entry per distinct key of `rows`,
//      holding the index of the LAST row in `rows` with that key.
//   3. table_positions[i] is the registry table that rows[i] names, resolved
//      once here and nowhere else.
// Result writing walks `rows` in order; the plan statistics look rows up by
// key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/hash.h"
#include "core/uid.h"
#include "tables/table_queue_row.h"

namespace tekro {

class TransactionCtx;

struct WriteQueueKey {
  std::string table_pg_name;
  int32_t variant_id = 0;
  bool is_extension = false;

  friend bool operator==(const WriteQueueKey&, const WriteQueueKey&) = default;
};

inline void hash_append(Hasher& h, const WriteQueueKey& key) {
  hash_append(h, key.table_pg_name);
  hash_append(h, key.variant_id);
  hash_append(h, key.is_extension);
}

struct TablesWriteQueue {
  std::vector<TableQueueRow> rows;
  HashMap<WriteQueueKey, size_t> table_pg_name_to_row_i;
  // For each row, the position in the table registry of the table it
  // writes; none for a name that is no written table (a stage row, a
  // misspelt name) and for an extension row of a table without an
  // extension table: such a row is taken by the result stage, gets its
  // statistics row and duration, and writes nothing.
  std::vector<std::optional<size_t>> table_positions;

  // Reads the queue `write_queue_id` in `transaction` (external database).
  // A read error passes up unchanged.
  static TablesWriteQueue read_from_db(TransactionCtx& transaction, const Uid& write_queue_id);

  // Sorts the rows by line_number (rows with equal line numbers keep no
  // defined order) and keys them, the later row of equal keys winning.
  static TablesWriteQueue from_rows(std::vector<TableQueueRow> rows);
};

}  // namespace tekro
