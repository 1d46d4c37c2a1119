// Row writers: how a result row becomes one line of COPY text.
//
// A row type lays out its columns once, in member templates over the writer
// kind (the row-layout contract, called WriteDbRow below):
//
//   struct Reserve {
//     template <class W>
//     void write_row_common(W& w, const PlanParams& p, bool is_internal, int32_t variant_id) const;  // optional
//     template <class W>
//     void write_row_main(W& w, const PlanParams& p, bool is_internal, int32_t variant_id) const {
//       w.put("reserve_id", reserve_id);
//       w.put("requirement_qty", requirement_qty);
//       w.put_multi_type("erp_basis_1c_type", "erp_basis_id", erp_basis);
//     }
//     template <class W>
//     void write_row_ext(W& w, const PlanParams& p, bool is_internal, int32_t variant_id) const;     // optional
//   };
//
// and write_row() composes the groups. The same layout runs against four
// writer kinds: the two column-name inspectors (external here, internal in
// writing/internal_columns.h) record the column list of the COPY statement,
// the two row writers append the field texts. Because one routine drives
// both, the column list and the field order always agree.
//
// Line framing: fields are separated by the byte 0x02, no delimiter before
// the first field or after the last, each row ends with "\n". Texts are
// appended as value_text.h describes.
//
// Invariants between rows: RowWriterExternal::should_put_delimiter is false
// and RowWriterInternal::col_i is 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "core/multi_type.h"
#include "core/row_reader.h"
#include "core/value_text.h"

namespace tekro {

// The reference-type field of an internal multi-type value: four zero bytes
// as bytea.
inline constexpr std::string_view INTERNAL_MULTI_TYPE_REF_TYPE = "\\\\x00000000";

// Appends the external COPY text of rows.
class RowWriterExternal {
 public:
  std::string buf;
  bool should_put_delimiter = false;

  template <WritableValue T>
  void put(std::string_view /*col_name*/, const T& value) {
    if (should_put_delimiter) buf.push_back(COPY_DELIMITER);
    AppendStr<T>::append_str(buf, value, EXTERNAL_FIELD_WRITE_OPTS);
    should_put_delimiter = true;
  }

  // Two fields: the type code (1 identifier, 5 text or nothing), then the
  // identifier text, the text, or nothing.
  void put_multi_type(std::string_view type_col_name, std::string_view value_col_name, const MultiType& value);

  void new_line() {
    buf.push_back('\n');
    should_put_delimiter = false;
  }
  // Empties the buffer for the next batch; its capacity stays.
  void clear() {
    buf.clear();
    should_put_delimiter = false;
  }
};

// Appends the internal COPY text of rows. Field i of a line is written with
// field_write_opts[i]; the columns after the row's own ones are filled with
// their default texts when the line ends.
class RowWriterInternal {
 public:
  std::string buf;
  std::vector<FieldWriteOpts> field_write_opts;
  size_t col_i = 0;

  explicit RowWriterInternal(std::vector<FieldWriteOpts> opts) : field_write_opts(std::move(opts)) {}

  template <WritableValue T>
  void put(std::string_view /*col_name*/, const T& value) {
    const FieldWriteOpts& opts = next_column();
    AppendStr<T>::append_str(buf, value, opts);
  }

  // Four fields, each with the options of its own column: the type code, the
  // reference (bytea, the zero reference unless an identifier), the
  // reference type, and the text (empty unless a text).
  void put_multi_type(std::string_view type_col_name, std::string_view value_col_name, const MultiType& value);

  void new_line();
  void clear() {
    buf.clear();
    col_i = 0;
  }

 private:
  // Writes the delimiter of the next field and returns its column options.
  const FieldWriteOpts& next_column() {
    if (col_i >= field_write_opts.size()) [[unlikely]]
      stop_out_of_columns();
    if (col_i > 0) buf.push_back(COPY_DELIMITER);
    return field_write_opts[col_i++];
  }
  [[noreturn]] void stop_out_of_columns() const;
};

// Records the external column list: the names exactly as the layout gives them.
class ColumnNameInspectorExternal {
 public:
  std::vector<std::string_view> col_names;

  template <class T>
  void put(std::string_view col_name, const T&) {
    col_names.push_back(col_name);
  }
  void put_multi_type(std::string_view type_col_name, std::string_view value_col_name, const MultiType&) {
    col_names.push_back(type_col_name);
    col_names.push_back(value_col_name);
  }
};

// The composition of one row (WriteDbRow::write_row): the common group; then
// outside both the main and the extension group; inside the extension group
// for an extension-table pass, else the main group. A row type without a
// common or extension group simply has no such member.
template <class Row, class Writer, class Data>
void write_row(const Row& row, Writer& writer, const Data& additional_data, bool is_internal, int32_t variant_id,
               bool is_extension) {
  constexpr bool has_common = requires { row.write_row_common(writer, additional_data, is_internal, variant_id); };
  constexpr bool has_ext = requires { row.write_row_ext(writer, additional_data, is_internal, variant_id); };
  if constexpr (has_common) row.write_row_common(writer, additional_data, is_internal, variant_id);
  if (!is_internal) {
    row.write_row_main(writer, additional_data, is_internal, variant_id);
    if constexpr (has_ext) row.write_row_ext(writer, additional_data, is_internal, variant_id);
  } else if (is_extension) {
    if constexpr (has_ext) row.write_row_ext(writer, additional_data, is_internal, variant_id);
  } else {
    row.write_row_main(writer, additional_data, is_internal, variant_id);
  }
}

}  // namespace tekro
