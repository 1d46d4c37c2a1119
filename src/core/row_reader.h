// Positional reading of one COPY line, and the column-name inspector.
//
// Each row type has one reading function,
//
//   template <class Reader>
//   static Row read_from_row(Reader& reader, const Data& data);
//
// which asks the reader for its fields in column order. Run on a
// RowReaderColumnNamesInspector it records the column list of the COPY
// statement; run on a RowReader over one line it parses the line. The
// column list and the field order therefore cannot disagree:
//
//   auto columns = column_names_of<Item>(plan_params);   // "item_id", ...
//   RowReader reader(line, &items.texts());
//   Item item = Item::read_from_row(reader, plan_params);
//
// A Text field is copied, as it stands, into the arena the reader was given
// (the arena of the table the row goes to); every other value is parsed in
// place from the line.
#pragma once

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/multi_type.h"
#include "core/parse_field.h"
#include "core/text.h"

namespace tekro {

// The byte that separates the fields of every COPY line we read and write.
inline constexpr char COPY_DELIMITER = '\x02';

// Additional data of the control row types, which need none.
struct NoData {};

// Builds a MultiType from its type code and value text; a text is kept in
// `texts`. Throws Error for an unknown code.
MultiType multi_type_from_parts(int32_t code, std::string_view value_text, TextArena* texts);

// A stored text as a Text field: "", "\N" and the placeholder give the
// empty text, any other text is copied into `texts` as it stands.
Text keep_text(std::string_view field, TextArena* texts);

class RowReader {
 public:
  // `line` without its line end. Fields are views into it; Text fields are
  // copied into `texts`, which a row type with Text fields needs.
  explicit RowReader(std::string_view line, TextArena* texts = nullptr)
      : begin_(line.data()), pos_(line.data()), end_(line.data() + line.size()), texts_(texts) {}

  // The next field. Stops the process when the line has none left.
  std::string_view get(std::string_view column_name) {
    if (exhausted_) [[unlikely]]
      stop_out_of_fields(column_name);
    const char* field_start = pos_;
    const char* delimiter = find_unescaped_delimiter(pos_, end_);
    if (delimiter == end_) {
      exhausted_ = true;
      pos_ = end_;
      return {field_start, size_t(end_ - field_start)};
    }
    pos_ = delimiter + 1;
    return {field_start, size_t(delimiter - field_start)};
  }

  template <class T>
  T get_parsed(std::string_view column_name) {
    if constexpr (std::is_same_v<T, Text>) {
      return keep_text(get(column_name), texts_);
    } else if constexpr (std::is_same_v<T, std::optional<Text>>) {
      std::string_view field = get(column_name);
      if (is_absent_optional_text(field)) return std::nullopt;
      return keep_text(field, texts_);
    } else {
      return parse_field<T>(get(column_name));
    }
  }

  MultiType get_multi_type(std::string_view type_column, std::string_view value_column) {
    int32_t code = get_parsed<int32_t>(type_column);
    return multi_type_from_parts(code, get(value_column), texts_);
  }

  // How many fields get() has handed out; the last of them is the one being
  // parsed when a parser fails. Counted only when asked, so that reading
  // costs nothing for it.
  size_t fields_taken() const;

  // The text of field `index` of `line` (empty when the line has fewer).
  static std::string_view field_of(std::string_view line, size_t index);

  // The first delimiter at or after `from` that no backslash escapes.
  // PostgreSQL writes a delimiter byte inside a text as "\" + 0x02; such a
  // text stays one field, kept with its escape as stored.
  static const char* find_unescaped_delimiter(const char* from, const char* end) {
    const char* search = from;
    while (search < end) {
      const void* hit = std::memchr(search, COPY_DELIMITER, size_t(end - search));
      if (hit == nullptr) return end;
      const char* delimiter = static_cast<const char*>(hit);
      size_t backslashes = 0;
      for (const char* p = delimiter; p > from && p[-1] == '\\'; --p) ++backslashes;
      if (backslashes % 2 == 0) return delimiter;
      search = delimiter + 1;
    }
    return end;
  }

 private:
  [[noreturn]] static void stop_out_of_fields(std::string_view column_name);

  const char* begin_;
  const char* pos_;
  const char* end_;
  TextArena* texts_;
  bool exhausted_ = false;
};

class RowReaderColumnNamesInspector {
 public:
  std::vector<std::string_view> col_names;

  std::string_view get(std::string_view column_name) {
    col_names.push_back(column_name);
    return INSPECTION_PLACEHOLDER;
  }

  template <class T>
  T get_parsed(std::string_view column_name) {
    if constexpr (std::is_same_v<T, Text> || std::is_same_v<T, std::optional<Text>>) {
      get(column_name);
      return T{};
    } else {
      return parse_field<T>(get(column_name));
    }
  }

  MultiType get_multi_type(std::string_view type_column, std::string_view value_column) {
    col_names.push_back(type_column);
    col_names.push_back(value_column);
    return MultiType::none();
  }
};

// The column list of a row type, in the order its reading function asks.
template <class Row, class Data>
std::vector<std::string_view> column_names_of(const Data& data) {
  RowReaderColumnNamesInspector inspector;
  (void)Row::read_from_row(inspector, data);
  return std::move(inspector.col_names);
}

template <class Row>
std::vector<std::string_view> column_names_of() {
  return column_names_of<Row>(NoData{});
}

}  // namespace tekro
