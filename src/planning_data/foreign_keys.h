// Foreign-key resolution: the ERP identifiers by which the input tables of
// a plan refer to each other become row links.
//
// The relations are one list of descriptors (foreign_keys.cpp): each names
// the key field of the child rows, the key field of the referenced rows, the
// link field and, where there is one, the reverse list; the two tables and
// the names that messages give them come from the table registry
// (table_registry.h) by row type. The list is worked in its order in passes
// until a pass removes no row. For each relation and
// pass a key map is built over the referenced table as it stands (the first
// row with a key wins; later rows only mark the key repeated), and the
// child rows are linked in one walk:
//   - a key that no row has: user message 13; a required relation removes
//     the row, an optional one leaves the link absent;
//   - a key that several rows have: user message 15, linked to the first;
//   - a required relation with a reverse list refills it in child order.
// Builds whose product is missing are marked incorrect, never removed.
// Removed rows leave the relative order of the others unchanged.
#pragma once

namespace tekro {

struct TablesData;

// Resolves every relation of `data`, removes the rows whose required
// reference is broken and records the messages in data.msg_data. Costs one
// hash map per relation and pass and linear walks; reads no database.
void index_foreign_keys_with_error_handling(TablesData& data);

}  // namespace tekro
