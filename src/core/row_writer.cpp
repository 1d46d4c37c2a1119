/*
 * Out-of-line parts of the two row writers: splitting a MultiType into its COPY fields, padding an
 * internal line with its column defaults, and stopping when a layout writes more columns than the
 * internal writer has options for.
 */
#include "core/row_writer.h"

namespace tekro {

void RowWriterExternal::put_multi_type(std::string_view type_col_name, std::string_view value_col_name,
                                       const MultiType& value) {
  if (const Uid* uid = std::get_if<Uid>(&value.value)) {
    put(type_col_name, MULTI_TYPE_CODE_UID);
    put(value_col_name, *uid);
  } else if (const Text* text = std::get_if<Text>(&value.value)) {
    put(type_col_name, MULTI_TYPE_CODE_STRING);
    put(value_col_name, text->view());
  } else {
    // Nothing is written like an empty text: the string code and an empty field.
    put(type_col_name, MULTI_TYPE_CODE_STRING);
    put(value_col_name, std::string_view());
  }
}

void RowWriterInternal::put_multi_type(std::string_view type_col_name, std::string_view value_col_name,
                                       const MultiType& value) {
  const Uid* uid = std::get_if<Uid>(&value.value);
  const Text* text = std::get_if<Text>(&value.value);
  // There are always four put calls, so col_i advances by four whatever the variant holds; each
  // field takes its own column's options, and the same value column name is recorded for the last
  // three.
  put(type_col_name, uid ? MULTI_TYPE_CODE_UID : MULTI_TYPE_CODE_STRING);
  put(value_col_name, uid ? *uid : Uid{});
  put(value_col_name, INTERNAL_MULTI_TYPE_REF_TYPE);
  put(value_col_name, text ? text->view() : std::string_view());
}

void RowWriterInternal::new_line() {
  // Starts at the first column the row did not write; every remaining column needs a default or
  // the process stops. E.g. with five options and three fields written, the defaults of the fourth
  // and fifth columns are appended.
  for (; col_i < field_write_opts.size(); ++col_i) {
    const FieldWriteOpts& opts = field_write_opts[col_i];
    if (!opts.default_value)
      fatal_fmt("Это баг. Строка закончилась до столбца {} из {}, у которого нет значения по умолчанию.", col_i + 1,
                field_write_opts.size());
    // A row that wrote nothing gets no leading delimiter.
    if (col_i > 0) buf.push_back(COPY_DELIMITER);
    buf.append(*opts.default_value);
  }
  buf.push_back('\n');
  // Restores the between-rows invariant col_i == 0.
  col_i = 0;
}

void RowWriterInternal::stop_out_of_columns() const {
  fatal_fmt("index out of bounds: the len is {} but the index is {}", field_write_opts.size(), col_i);
}

}  // namespace tekro
