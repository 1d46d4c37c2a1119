// Reading the metadata at start-up: `meta_fields`, `meta_tables` and
// `object_types` of the external database become the MetaData of the
// driver's external connection, once per process.
//
// Faults of the metadata that the reading works around come back as
// problems, in the order met: a column of a table that meta_tables lacks
// (dropped) and a column of a table named twice in meta_tables (attached to
// the first row of that name). The caller reports them
// (messages/metadata_problems.h); this layer raises no messages.
#pragma once

#include <string>
#include <vector>

#include "db/meta_data.h"

namespace tekro {

class Ctx;
class TransactionCtx;

struct MetaDataProblem {
  enum class Kind {
    UNKNOWN_TABLE,   // a column's table is not in meta_tables
    REPEATED_TABLE,  // a column's table is named more than once in meta_tables
  };
  Kind kind;
  std::string table_pg_name;  // the column's table_pg_name

  friend bool operator==(const MetaDataProblem&, const MetaDataProblem&) = default;
};

struct MetaDataRead {
  MetaData meta_data;
  std::vector<MetaDataProblem> problems;
};

// Reads meta_fields, meta_tables and object_types in `transaction`
// (external database) and links them.
MetaDataRead read_metadata(TransactionCtx& transaction);

// On the driver's external connection: a READ COMMITTED transaction of its
// own, read_metadata, commit; only then does the connection's meta_data
// become the result (its table-name map is left as it was). Returns the
// problems met. A database or field-parsing error is an error value and
// leaves the connection's metadata unchanged. On an internal connection the
// process stops.
std::vector<MetaDataProblem> read_metadata_from_db(Ctx& ctx);

}  // namespace tekro
