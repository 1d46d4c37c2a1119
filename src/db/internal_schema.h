// Creating an internal (platform) database from the metadata: the main
// and extension table of every table in `meta_tables`, with the columns that
// `meta_fields` gives them, typed for the texts the internal writer sends.
// The tests and the demo build their internal database this way; the real
// platform database already has its tables.
//
// Column types:
//   - a reference column (is_uid_1c): bytea;
//   - a column whose value kind carries a plan multiplier (quantity, norm,
//     work times, percentages): numeric, for the decimal texts;
//   - otherwise by data_type: text, bigint, integer, boolean, timestamp,
//     numeric.
// A platform column named X_type also brings the other three columns of a
// multi-type value: X_rrref and X_rtref (bytea) and X_s (text). Every column
// is NOT NULL with the platform's default, as the internal database never
// holds nulls. Names are lowercased and quoted by libpq.
#pragma once

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "db/meta_data.h"

namespace tekro {

// The CREATE TABLE statements, one per platform table, each table once.
// Throws Error for a data type it cannot map.
std::vector<std::string> internal_schema_statements(const MetaData& meta_data);

// Runs those statements on `conn` in one transaction. Throws Error with the
// server's message when one fails.
void create_internal_schema(PGconn* conn, const MetaData& meta_data);

}  // namespace tekro
