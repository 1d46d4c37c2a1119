/*
 * Builds by hand the platform table definitions of the four message and statistics tables and
 * joins them into one MetaData for tests that create a real internal database from it. Each
 * *_table_def returns a TableDef with its PostgreSQL name, platform table name, optional extension
 * table name and one field entry per column in column order. message_tables_meta_data is the only
 * place the four are combined. uid_hex turns an identifier into the text form that a hex-encoded
 * query of a reference column returns.
 */
#include "support/message_tables_fixture.h"

#include <fmt/format.h>

namespace tekro::testing {

TableDef messages_table_def() {
  // Only this table has an extension table name; the other three leave it empty.
  TableDef table_def{.table_pg_name = "messages", .table_1c_name = "_InfoRg4210", .table_1c_ext_name = "_InfoRg4210x"};
  // In every entry the sixth value is true exactly for the columns whose platform name ends in
  // "rref".
  table_def.fields = {
      {"plan_id", "_fld101rref", std::nullopt, "", "bytea", true, 1},
      {"section_id", "_fld102rref", std::nullopt, "", "bytea", true, 1},
      {"message_id", "_fld103", std::nullopt, "", "bigint", false, 21},
      {"message_type_id", "_fld104", std::nullopt, "", "bigint", false, 1},
      {"date", "_fld105", std::nullopt, "", "timestamp", false, 1},
  };
  // Each pass appends a type column and then an id column, so platform numbers alternate: k = 1
  // gives object_type1 _fld106 and object_id1 _fld107, k = 4 gives object_type4 _fld112 and
  // object_id4 _fld113.
  for (int k = 1; k <= 4; ++k) {
    table_def.fields.push_back({fmt::format("object_type{}", k), fmt::format("_fld{}", 104 + 2 * k), std::nullopt, "",
                           "bigint", false, 1});
    table_def.fields.push_back(
        {fmt::format("object_id{}", k), fmt::format("_fld{}", 105 + 2 * k), std::nullopt, "", "text", false, -2});
  }
  // These are pushed after the loop so that they follow object_id4 in column order.
  table_def.fields.push_back({"item_id", "_fld114rref", std::nullopt, "", "bytea", true, 1});
  table_def.fields.push_back({"bom_id", "_fld115rref", std::nullopt, "", "bytea", true, 1});
  table_def.fields.push_back({"comment", "_fld116", std::nullopt, "", "text", false, 1});
  table_def.fields.push_back({"ref", "_fld117rref", std::nullopt, "", "text", true, 1});
  // The only field with an extension column name of its own.
  table_def.fields.push_back({"ext_only", "_fld118", "_fld118x", "", "text", false, 2});
  return table_def;
}

TableDef message_references_table_def() {
  return TableDef{.table_pg_name = "message_references",
                   .table_1c_name = "_InfoRg4220",
                   .table_1c_ext_name = "",
                   .fields = {
                       {"plan_id", "_fld201rref", std::nullopt, "", "bytea", true, 1},
                       {"section_id", "_fld202rref", std::nullopt, "", "bytea", true, 1},
                       {"message_reference_id", "_fld203", std::nullopt, "", "bigint", false, 1},
                       {"message_id", "_fld204", std::nullopt, "", "bigint", false, 1},
                       {"item_id", "_fld205rref", std::nullopt, "", "bytea", true, 1},
                   }};
}

TableDef message_types_table_def() {
  return TableDef{.table_pg_name = "message_types",
                   .table_1c_name = "_InfoRg4230",
                   .table_1c_ext_name = "",
                   .fields = {
                       {"message_type_id", "_fld301", std::nullopt, "", "bigint", false, 1},
                       {"severity", "_fld302", std::nullopt, "", "bigint", false, 1},
                       {"name", "_fld303", std::nullopt, "", "text", false, 1},
                       {"description", "_fld304", std::nullopt, "", "text", false, 1},
                       {"flag", "_fld305", std::nullopt, "", "boolean", false, 1},
                   }};
}

TableDef plan_statistics_table_def() {
  return TableDef{.table_pg_name = "plan_statistics",
                   .table_1c_name = "_InfoRg4240",
                   .table_1c_ext_name = "",
                   .fields = {
                       {"plan_id", "_fld401rref", std::nullopt, "", "bytea", true, 1},
                       {"section_id", "_fld402rref", std::nullopt, "", "bytea", true, 1},
                       {"queue_id", "_fld403", std::nullopt, "", "bigint", false, 1},
                       {"is_internal", "_fld404", std::nullopt, "", "boolean", false, 1},
                       {"is_from_1c", "_fld405", std::nullopt, "", "boolean", false, 1},
                       {"date", "_fld406", std::nullopt, "", "timestamp", false, 1},
                       {"duration_ms", "_fld407", std::nullopt, "", "bigint", false, 1},
                       {"table_pg_name", "_fld408", std::nullopt, "", "text", false, 1},
                       {"processing_batch_num", "_fld409", std::nullopt, "", "bigint", false, 1},
                       {"num_batches_total", "_fld410", std::nullopt, "", "bigint", false, 1},
                       {"num_rows_total", "_fld411", std::nullopt, "", "bigint", false, 1},
                       {"note", "_fld412", std::nullopt, "", "text", false, 1},
                   }};
}

MetaData message_tables_meta_data() {
  return make_meta_data({messages_table_def(), message_references_table_def(), message_types_table_def(),
                         plan_statistics_table_def()});
}

// Each byte becomes two lowercase hex digits with a leading zero kept, so 0x0a gives "0a" and the
// text is twice as long as the byte list.
std::string uid_hex(const Uid& uid) {
  std::string hex;
  for (uint8_t byte : uid.get_bytes()) hex += fmt::format("{:02x}", byte);
  return hex;
}

}  // namespace tekro::testing
