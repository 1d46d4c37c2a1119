// Reading the metadata at start-up: `meta_fields`, `meta_tables` and
// `object_types` of the external database become the MetaData of the
// driver's external connection, once per process.
//
// It runs before the logging client exists, so its reading lines are never
// shown; the warnings of the name sanitising and the user messages about
// bad metadata (13: a column of a table that meta_tables lacks, dropped;
// 15: a column of a table named twice in meta_tables, attached to the first
// row of that name) are printed directly on standard output, once per
// distinct message, and stored nowhere.
#pragma once

namespace tekro {

class Ctx;

// On the driver's external connection: a READ COMMITTED transaction of its
// own, MetaData::read_from_db, commit; only then does the connection's
// meta_data become the result (its table-name map is left as it was). A
// database or field-parsing error is an error value and leaves the
// connection's metadata unchanged. On an internal connection the process
// stops.
void read_metadata_from_db(Ctx& ctx);

}  // namespace tekro
