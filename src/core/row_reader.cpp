#include "core/row_reader.h"

#include "core/error.h"
#include "core/fatal.h"

namespace tekro {

MultiType multi_type_from_parts(int32_t code, std::string_view value_text) {
  bool empty = value_text.empty() || value_text == COPY_NULL || value_text == INSPECTION_PLACEHOLDER;
  switch (code) {
    case 1:
      return MultiType::of_uid(empty ? Uid{} : Uid::from_uid_str(value_text));
    case 0:
    case 5:
      if (empty) return MultiType::none();
      return MultiType::of_string(std::string(value_text));
    default:
      throw_error("Неизвестный код множественного типа: {}", code);
  }
}

void RowReader::stop_out_of_fields(std::string_view column_name) {
  fatal_fmt("Index out of range in RowReader; row_name: {}.", column_name);
}

}  // namespace tekro
