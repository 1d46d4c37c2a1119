// Platform metadata for the message tables (messages, message_references,
// message_types) and plan_statistics, for tests that write them to a real
// internal database created from it. Each table also has platform columns
// the rows do not fill, to show their defaults, and a column of the
// extension table only, which a main-table write must leave out.
//
// Platform names:
//   messages            _InfoRg4210: plan_id _fld101rref, section_id _fld102rref, message_id _fld103,
//                       message_type_id _fld104, date _fld105, object_type1..4 / object_id1..4
//                       _fld106.._fld113 (type, id alternating), item_id _fld114rref, bom_id _fld115rref;
//                       unused: comment _fld116 (text), ref _fld117rref (reference); ext_only (method 2)
//   message_references  _InfoRg4220: plan_id _fld201rref, section_id _fld202rref, message_reference_id
//                       _fld203, message_id _fld204, item_id _fld205rref
//   message_types       _InfoRg4230: message_type_id _fld301, severity _fld302, name _fld303,
//                       description _fld304; unused: flag _fld305 (boolean)
//   plan_statistics     _InfoRg4240: _fld401rref .. _fld411 in column order; unused: note _fld412 (text)
#pragma once

#include <string>

#include "db/meta_data.h"
#include "support/result_row_fixture.h"

namespace tekro::testing {

TableDef messages_table_def();
TableDef message_references_table_def();
TableDef message_types_table_def();
TableDef plan_statistics_table_def();

// The four tables, sections 1 to 4 mapped as section_uid(code).
MetaData message_tables_meta_data();

// The 16 bytes of an identifier in lowercase hex, as encode(column, 'hex')
// shows a platform reference.
std::string uid_hex(const Uid& uid);

}  // namespace tekro::testing
