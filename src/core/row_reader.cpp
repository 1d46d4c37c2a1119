/*
 * Out-of-line helpers for reading a COPY line: empty-text detection, arena copying of Text fields,
 * building a MultiType from its code and value, counting handed-out fields, indexed field lookup
 * and the out-of-fields stop. Field boundaries always come from find_unescaped_delimiter.
 */
#include "core/row_reader.h"

#include "core/error.h"
#include "core/fatal.h"

namespace tekro {

namespace {

bool is_empty_text(std::string_view field) {
  // All three forms give the empty Text without touching any arena.
  return field.empty() || field == COPY_NULL || field == INSPECTION_PLACEHOLDER;
}

}  // namespace

Text keep_text(std::string_view field, TextArena* texts) {
  if (is_empty_text(field)) return Text();
  // An empty field needs no arena, so a null arena stops the process only once a non-empty text
  // arrives.
  if (texts == nullptr) [[unlikely]]
    fatal("Это баг. Строке с текстовыми полями не передана область текстов таблицы.");
  return texts->add(field);
}

MultiType multi_type_from_parts(int32_t code, std::string_view value_text, TextArena* texts) {
  bool empty = is_empty_text(value_text);
  switch (code) {
    case 1:
      // An empty value gives the default Uid instead of being parsed.
      return MultiType::of_uid(empty ? Uid{} : Uid::from_uid_str(value_text));
    case 0:
    // Codes 0 and 5 both give a text, or none when the value is empty.
    case 5:
      if (empty) return MultiType::none();
      return MultiType::of_string(keep_text(value_text, texts));
    default:
      throw_error("Неизвестный код множественного типа: {}", code);
  }
}

size_t RowReader::fields_taken() const {
  size_t delimiters = 0;
  // Each unescaped delimiter before pos_ ends one handed-out field; the last field has none after
  // it, hence the extra one once exhausted. E.g. after two get() calls on fields a, b, c, two
  // delimiters are counted: 2 fields.
  for (const char* p = find_unescaped_delimiter(begin_, pos_); p < pos_; p = find_unescaped_delimiter(p + 1, pos_))
    ++delimiters;
  return delimiters + (exhausted_ ? 1 : 0);
}

std::string_view RowReader::field_of(std::string_view line, size_t index) {
  const char* p = line.data();
  const char* end = p + line.size();
  for (size_t i = 0;; ++i) {
    const char* delimiter = find_unescaped_delimiter(p, end);
    if (i == index) return {p, size_t(delimiter - p)};
    // An index past the last field gives an empty view.
    if (delimiter == end) return {};
    p = delimiter + 1;
  }
}

void RowReader::stop_out_of_fields(std::string_view column_name) {
  fatal_fmt("Index out of range in RowReader; row_name: {}.", column_name);
}

}  // namespace tekro
