/*
 * Builds the column list and write options for one table's write to the internal database. A row
 * layout calls put_column and put_multi_type in its column order. Each call resolves the layout's
 * name to its metadata field, checks that the field belongs to the current pass (main or
 * extension), and appends through push_column. push_column keeps col_names, field_write_opts and
 * listed_names_ in step and rejects repeats. add_unused_columns must run after the layout, because
 * it skips every name already listed and gives each remaining column a default text.
 */
#include "writing/internal_columns.h"

#include "core/fatal.h"

namespace tekro {

namespace {

// The zero reference as bytea inside a COPY text field.
constexpr std::string_view ZERO_REFERENCE_TEXT = "\\\\x00000000000000000000000000000000";

// The platform type column of every multi-type field must end with this suffix; put_multi_type
// strips it to get the stem of the other three columns.
constexpr std::string_view TYPE_SUFFIX = "_type";

}  // namespace

std::string_view internal_data_type_default_value(std::string_view data_type, bool is_uid) {
  // The reference check comes first, so a reference column gets the zero reference whatever its
  // data_type says.
  if (is_uid) return ZERO_REFERENCE_TEXT;
  if (data_type == "text") return "";
  if (data_type == "bigint" || data_type == "integer") return "0";
  if (data_type == "boolean") return "f";
  if (data_type == "timestamp") return INTERNAL_ZERO_DATE_TIME;
  // The comparisons are exact and case-sensitive, so a spelling such as "BIGINT" or any type
  // outside this list, numeric included, reaches here.
  fatal_fmt("Unknown postgres datatype: {}", data_type);
}

// The value kind is read from ext_data_type. For example, with a worktime_multiplier of 100, a
// field of kind worktime_hrs gets {100, 100}, and a quantity field gets {qty_multiplier, none}.
FieldMultipliers multipliers_for_field(const MetaField& field, const PlanParams& params) {
  const std::string& kind = field.ext_data_type;
  if (kind == "quantity") return {params.qty_multiplier, std::nullopt};
  if (kind == "norm") return {params.norm_multiplier, std::nullopt};
  // A work time is held in whole units and written with the scale's zero
  // decimals: multiplied by the worktime multiplier, then divided by it.
  if (kind == "worktime" || kind == "worktime_hrs" || kind == "worktime_secs")
    return {params.worktime_multiplier, params.worktime_multiplier};
  if (kind == "piece_percent") return {params.piece_percent_multiplier, std::nullopt};
  if (kind == "complete_percent") return {params.complete_percent_multiplier, std::nullopt};
  if (kind == "tech_losses_percent") {
    // Only the field named tech_losses_percent may carry this kind; any other field of this kind
    // stops the process.
    if (field.field_pg_name != "tech_losses_percent")
      fatal_fmt("assertion `left == right` failed\n  left: \"{}\"\n right: \"tech_losses_percent\"",
                field.field_pg_name);
    return {params.tech_loss_percent_multiplier, std::nullopt};
  }
  // Every kind not matched above gets neither multiplier.
  return {};
}

ColumnNameInspectorInternal::ColumnNameInspectorInternal(const MetaData& meta_data, size_t meta_table_i,
                                                         bool is_extension, const PlanParams* params_optional)
    : meta_data_(meta_data),
      meta_table_i_(meta_table_i),
      is_extension_(is_extension),
      params_optional_(params_optional) {}

const MetaField& ColumnNameInspectorInternal::field_by_pg_name(std::string_view col_name_pg) const {
  return meta_data_.field_or_stop(table(), col_name_pg);
}

void ColumnNameInspectorInternal::push_column(const std::string& name, FieldWriteOpts opts,
                                              std::string_view field_pg_name) {
  // insert returns false for a name already present, so a repeat stops the process before either
  // vector grows; this keeps the three containers the same length.
  if (!listed_names_.insert(name).second)
    fatal_fmt("Столбец внутренней базы указан дважды: table: {}, field: {}, column: {}", table().table_pg_name,
              field_pg_name, name);
  col_names.push_back(name);
  field_write_opts.push_back(opts);
}

void ColumnNameInspectorInternal::put_column(std::string_view col_name_pg) {
  const MetaField& field = field_by_pg_name(col_name_pg);
  // A field of the other pass cannot be written in this one; the message gives the field's load
  // method.
  if (!field.is_in_this_table_split(is_extension_))
    fatal_fmt("is_extension: {}, table: {}, field: {}, method: {}", is_extension_, table().table_pg_name,
              field.field_pg_name, field.load_to_1c_method);
  FieldMultipliers multipliers;
  if (params_optional_) multipliers = multipliers_for_field(field, *params_optional_);
  // force_write_uid_as_text is the negation of is_uid_1c, and default_value stays empty because
  // the layout supplies every value of this column.
  FieldWriteOpts opts{.is_internal = true,
                      .multiplier = multipliers.multiplier,
                      .base_multiplier = multipliers.base_multiplier,
                      .force_write_uid_as_text = !field.is_uid_1c,
                      .default_value = std::nullopt};
  push_column(field.get_1c_name(is_extension_), opts, field.field_pg_name);
}

void ColumnNameInspectorInternal::put_multi_type(std::string_view /*type_col_name*/, std::string_view value_col_name,
                                                 const MultiType&) {
  const MetaField& field = field_by_pg_name(value_col_name);
  const std::string& type_name = field.get_1c_name(is_extension_);
  // For example, a value column whose platform name is "owner_type" gives the stem "owner" and the
  // columns owner_type, owner_rrref, owner_rtref and owner_s, pushed in that order.
  if (!type_name.ends_with(TYPE_SUFFIX)) fatal_fmt("Имя поля должно заканчиваться на _type: {}", type_name);
  std::string_view base = std::string_view(type_name).substr(0, type_name.size() - TYPE_SUFFIX.size());
  // All four columns share the same options: no multiplier and no default value.
  const FieldWriteOpts opts{.is_internal = true};
  push_column(type_name, opts, field.field_pg_name);
  push_column(fmt::format("{}_rrref", base), opts, field.field_pg_name);
  push_column(fmt::format("{}_rtref", base), opts, field.field_pg_name);
  push_column(fmt::format("{}_s", base), opts, field.field_pg_name);
}

void ColumnNameInspectorInternal::add_unused_columns() {
  // The walk follows the table's field order in the metadata, so the unused columns come after the
  // layout's columns in that order.
  for (size_t field_i : table().meta_field_indices) {
    const MetaField& field = meta_data_.meta_fields[field_i];
    if (!field.is_in_this_table_split(is_extension_)) continue;
    const std::string& name = field.get_1c_name(is_extension_);
    // Every name listed so far counts, the unused ones included: two unused
    // fields sharing one platform column give that column once.
    if (listed_names_.contains(name)) continue;
    // Each unused column gets force_write_uid_as_text and the default text of its type; a field of
    // unknown type stops the process here.
    push_column(name,
                FieldWriteOpts{.is_internal = true,
                               .force_write_uid_as_text = true,
                               .default_value = internal_data_type_default_value(field.data_type, field.is_uid_1c)},
                field.field_pg_name);
  }
}

}  // namespace tekro
