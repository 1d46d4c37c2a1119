/*
 * Builds in-memory metadata for the writer tests from plain table definitions, and supplies the
 * sample table and plan parameters the tests share. make_meta_data appends each table and then its
 * fields to one flat field list, and links each field to its table's position and each table to
 * its fields' positions. Both the metadata and sample_plan_params map section codes 1 to 4 to the
 * same identifiers, so section lookups agree on both sides.
 */
#include "support/result_row_fixture.h"


#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

namespace tekro::testing {

// The code is zero-padded to 12 digits as the last group, e.g. code 3 gives
// 00000000-0000-0000-0000-000000000003.
Uid section_uid(int32_t code) { return Uid::from_uid_str(fmt::format("00000000-0000-0000-0000-{:012}", code)); }

MetaData make_meta_data(const std::vector<TableDef>& tables) {
  MetaData meta;
  for (const TableDef& table_def : tables) {
    // The position is read before emplace_back, so it equals the new table's index in meta_tables.
    size_t table_i = meta.meta_tables.size();
    MetaTable& table = meta.meta_tables.emplace_back();
    table.table_pg_name = table_def.table_pg_name;
    table.table_1c_name = table_def.table_1c_name;
    table.table_1c_ext_name = table_def.table_1c_ext_name;
    table.number_of_fields = int32_t(table_def.fields.size());
    for (const FieldDef& f : table_def.fields) {
      // Field positions count across all tables, not per table: a second table's first field
      // follows the first table's last field, and line_number is this position plus 1.
      size_t field_i = meta.meta_fields.size();
      meta.meta_fields.push_back(MetaField{.table_pg_name = table_def.table_pg_name,
                                           .line_number = int32_t(field_i + 1),
                                           .field_pg_name = f.field_pg_name,
                                           .field_1c_name = f.field_1c_name,
                                           .field_1c_ext_name = f.field_1c_ext_name,
                                           .ext_data_type = f.ext_data_type,
                                           .data_type = f.data_type,
                                           .is_uid_1c = f.is_uid_1c,
                                           .load_to_1c_method = f.load_to_1c_method,
                                           .meta_table_i = table_i});
      table.meta_field_indices.push_back(field_i);
      // try_emplace keeps the first field when a pg name repeats; unused_dup_a and unused_dup_b
      // share only the platform name _fld24, so each still gets its own entry.
      table.pg_field_name_to_meta_field_i.try_emplace(f.field_pg_name, field_i);
    }
  }
  for (int32_t code = 1; code <= 4; ++code) meta.plan_section_type_to_uid[code] = section_uid(code);
  return meta;
}

TableDef sample_table_def() {
  // Each field entry gives, in order, the pg name, platform name, extension name, ext_data_type,
  // data type, identifier flag and load method.
  return TableDef{
      .table_pg_name = "samples",
      .table_1c_name = "_doc101",
      .table_1c_ext_name = "_doc101x",
      .fields =
          {
              {"plan_id", "_fld1", "_fld1x", "", "text", true, 12},
              {"section_id", "_fld2", "_fld2x", "", "text", true, 12},
              {"sample_id", "_fld3", "_fld3x", "", "integer", false, 21},
              {"item_id", "_fld4", std::nullopt, "", "text", true, 1},
              {"qty", "_fld5", std::nullopt, "quantity", "bigint", false, 1},
              {"norm", "_fld6", std::nullopt, "norm", "bigint", false, 1},
              {"worktime", "_fld7", std::nullopt, "worktime", "bigint", false, 1},
              {"piece_percent", "_fld8", std::nullopt, "piece_percent", "bigint", false, 1},
              {"due_date", "_fld9", std::nullopt, "", "timestamp", false, 1},
              {"opt_date", "_fld10", std::nullopt, "", "timestamp", false, -2},
              {"opt_id", "_fld11", std::nullopt, "", "text", false, 1},
              {"opt_count", "_fld12", std::nullopt, "", "integer", false, 1},
              {"note", "_fld13", std::nullopt, "", "text", false, 1},
              {"made_note", "_fld14", std::nullopt, "", "text", false, 1},
              {"erp_basis_1c_type", "_fld15_type", std::nullopt, "", "integer", false, 1},
              {"erp_basis_id", "_fld15_type", std::nullopt, "", "integer", false, 1},
              {"is_incorrect", "_fld16", std::nullopt, "", "boolean", false, 1},
              {"ext_qty", "_fld17", "_fld17x", "quantity", "bigint", false, 2},
              {"ext_note", "_fld18", "_fld18x", "", "text", false, 2},
              {"unused_ref", "_fld19", std::nullopt, "", "text", true, 1},
              {"unused_int", "_fld20", std::nullopt, "", "bigint", false, 1},
              {"unused_flag", "_fld21", "_fld21x", "", "boolean", false, 21},
              {"unused_date", "_fld22", std::nullopt, "", "timestamp", false, 1},
              {"unused_text", "_fld23", std::nullopt, "", "text", false, -2},
              {"unused_dup_a", "_fld24", std::nullopt, "", "integer", false, 1},
              {"unused_dup_b", "_fld24", std::nullopt, "", "integer", false, 1},
              {"skipped", "_fld25", std::nullopt, "", "mystery", false, 7},
          },
  };
}


// There is only one table, so the field positions are the sample's field order counted from 0.
MetaData sample_meta_data() { return make_meta_data({sample_table_def()}); }

PlanParams sample_plan_params() {
  PlanParams params;
  params.plan_id = Uid::from_uid_str("11111111-2222-3333-4444-555555555555");
  params.qty_multiplier = 1000;
  params.norm_multiplier = 1'000'000;
  params.worktime_multiplier = 1000;
  params.piece_percent_multiplier = 100;
  params.complete_percent_multiplier = 100;
  params.tech_loss_percent_multiplier = 10;
  params.substitution_coefficient_multiplier = 1000;
  params.write_batch_size = WriteBatchSize::of(1000);
  params.log_writing_to_db_progress_every_x_rows = 0;
  // These are the same identifiers as in make_meta_data's section map, so get_section_id matches
  // the metadata for codes 1 to 4.
  for (int32_t code = 1; code <= 4; ++code) params.plan_section_type_to_uid[code] = section_uid(code);
  return params;
}

}  // namespace tekro::testing
