// A small result row type that carries every value kind the writers know,
// with common, main and extension column groups, together with metadata
// that maps it to a platform main table and extension table, the external
// table it goes to, and plan parameters with scales. The writer tests use
// it in memory and against real databases.
//
// Platform names (table "samples"):
//   main table _doc101, extension table _doc101x;
//   common: plan_id _fld1/_fld1x, section_id _fld2/_fld2x, sample_id _fld3/_fld3x;
//   main: item_id _fld4, qty _fld5 (quantity), norm _fld6 (norm),
//     worktime _fld7 (worktime), piece_percent _fld8, due_date _fld9,
//     opt_date _fld10, opt_id _fld11 (text column: identifier as text),
//     opt_count _fld12, note _fld13, made_note _fld14, erp_basis _fld15_type,
//     is_incorrect _fld16;
//   extension: ext_qty _fld17x (quantity), ext_note _fld18x;
//   unused: unused_ref _fld19 (reference of data type text), unused_int
//     _fld20, unused_flag _fld21/_fld21x, unused_date _fld22, unused_text
//     _fld23, unused_dup_a and unused_dup_b both _fld24, skipped _fld25
//     (method 7, in no table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/multi_type.h"
#include "core/uid.h"
#include "core/value_text.h"
#include "db/meta_data.h"
#include "params/plan_params.h"

namespace tekro::testing {

struct FieldDef {
  std::string field_pg_name;
  std::string field_1c_name;
  std::optional<std::string> field_1c_ext_name;
  std::string ext_data_type;
  std::string data_type;
  bool is_uid_1c = false;
  int32_t load_to_1c_method = 1;
};

struct TableDef {
  std::string table_pg_name;
  std::string table_1c_name;
  std::string table_1c_ext_name;
  std::vector<FieldDef> fields;
};

// Section identifiers of the fixture: code c is 00000000-0000-0000-0000-00000000000c.
Uid section_uid(int32_t code);

// A finished MetaData: indices linked, sections 1 to 4 mapped.
MetaData make_meta_data(const std::vector<TableDef>& tables);

struct SampleRow {
  int32_t sample_id = 0;
  Uid item_id;
  int64_t qty = 0;
  int64_t norm = 0;
  int64_t worktime = 0;
  std::optional<int64_t> piece_percent;
  NaiveDateTime due_date;
  std::optional<NaiveDateTime> opt_date;
  std::optional<Uid> opt_id;
  std::optional<int32_t> opt_count;
  std::string note;       // as read from a database: written as stored
  std::string made_note;  // composed by the program: escaped when written
  MultiType erp_basis;
  bool is_incorrect = false;
  std::string item_code;  // external database only
  int64_t ext_qty = 0;
  std::optional<std::string> ext_note;

  template <class W>
  void write_row_common(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("sample_id", sample_id);
  }
  template <class W>
  void write_row_main(W& w, const PlanParams&, bool is_internal, int32_t) const {
    w.put("item_id", item_id);
    w.put("qty", qty);
    w.put("norm", norm);
    w.put("worktime", worktime);
    w.put("piece_percent", piece_percent);
    w.put("due_date", due_date);
    w.put("opt_date", opt_date);
    w.put("opt_id", opt_id);
    w.put("opt_count", opt_count);
    w.put("note", note);
    w.put("made_note", MadeText{made_note});
    w.put_multi_type("erp_basis_1c_type", "erp_basis_id", erp_basis);
    w.put("is_incorrect", is_incorrect);
    if (!is_internal) w.put("item_code", item_code);
  }
  template <class W>
  void write_row_ext(W& w, const PlanParams&, bool, int32_t) const {
    w.put("ext_qty", ext_qty);
    w.put("ext_note", ext_note);
  }
};

TableDef sample_table_def();
MetaData sample_meta_data();

// The external table "samples" for SampleRow.
inline constexpr std::string_view SAMPLES_EXTERNAL_DDL =
    "CREATE TABLE samples (plan_id text NOT NULL, section_id text NOT NULL, sample_id integer NOT NULL, "
    "item_id text NOT NULL, qty bigint NOT NULL, norm bigint NOT NULL, worktime bigint NOT NULL, "
    "piece_percent bigint, due_date timestamp NOT NULL, opt_date timestamp, opt_id text NOT NULL, "
    "opt_count integer, note text NOT NULL, made_note text NOT NULL, erp_basis_1c_type integer NOT NULL, "
    "erp_basis_id text NOT NULL, is_incorrect boolean NOT NULL, item_code text NOT NULL, ext_qty bigint NOT NULL, "
    "ext_note text NOT NULL)";

// Plan parameters with the scales qty 1000, norm 1000000, worktime 1000,
// piece and complete percent 100, tech loss percent 10, and sections 1 to 4.
PlanParams sample_plan_params();

}  // namespace tekro::testing
