// Internal column mapping: the column list and per-column write options of
// one table write to the internal (platform) database.
//
// Row layouts name their columns by the system's own names. The inspector
// runs a layout once, turns each column into the platform column of the pass
// (main table or extension table) with the FieldWriteOpts that
// RowWriterInternal will use for it, and then appends every other platform
// column of the pass with its default text (add_unused_columns).
//
//   ColumnNameInspectorInternal inspector(meta_data, meta_table_i, is_extension, &plan_params);
//   write_row(rows[0], inspector, plan_params, true, variant_id, is_extension);
//   inspector.add_unused_columns();
//   RowWriterInternal writer(std::move(inspector.field_write_opts));   // col_names -> COPY column list
//
// Invariants:
//   1. col_names and field_write_opts are parallel: entry i of one belongs
//      to entry i of the other.
//   2. No platform name occurs twice in col_names: a second unused field
//      with a name already listed is skipped, and a layout column whose name
//      is already listed stops the process (the COPY would fail on every
//      write).
//   3. Every unused column has a default text; no column put by the layout
//      has one.
// Metadata that does not fit the layouts stops the process while the list
// is built, before any row is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/hash.h"
#include "core/multi_type.h"
#include "core/value_text.h"
#include "db/meta_data.h"
#include "params/plan_params.h"

namespace tekro {

// The default text of an unused platform column: the zero reference for a
// reference column, else by its PostgreSQL type. An unknown type stops the
// process.
std::string_view internal_data_type_default_value(std::string_view data_type, bool is_uid);

// The multiplier and base multiplier that a field's value kind selects.
struct FieldMultipliers {
  std::optional<int64_t> multiplier;
  std::optional<int64_t> base_multiplier;
};
FieldMultipliers multipliers_for_field(const MetaField& field, const PlanParams& params);

class ColumnNameInspectorInternal {
 public:
  std::vector<std::string> col_names;
  std::vector<FieldWriteOpts> field_write_opts;

  // `meta_data` and `params_optional` must outlive the inspector. Without
  // plan parameters no column gets a multiplier.
  ColumnNameInspectorInternal(const MetaData& meta_data, size_t meta_table_i, bool is_extension,
                              const PlanParams* params_optional);

  template <class T>
  void put(std::string_view col_name_pg, const T&) {
    put_column(col_name_pg);
  }
  // Registers the four platform columns of a multi-type value, named after
  // the platform type column of `value_col_name`: X_type, X_rrref, X_rtref,
  // X_s. The type column's own name is not used.
  void put_multi_type(std::string_view type_col_name, std::string_view value_col_name, const MultiType& value);

  // Appends the platform columns of the pass that the layout did not put.
  void add_unused_columns();

 private:
  const MetaTable& table() const { return meta_data_.meta_tables[meta_table_i_]; }
  const MetaField& field_by_pg_name(std::string_view col_name_pg) const;
  void put_column(std::string_view col_name_pg);
  void push_column(const std::string& name, FieldWriteOpts opts, std::string_view field_pg_name);

  const MetaData& meta_data_;
  size_t meta_table_i_;
  bool is_extension_;
  const PlanParams* params_optional_;
  HashSet<std::string> listed_names_;
};

}  // namespace tekro
