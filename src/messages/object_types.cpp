/*
 * Looks up the name of an object-type code, stopping the process on a code outside the table, and
 * builds the start-up list of codes from that table.
 */
#include "messages/object_types.h"

#include <fmt/format.h>

#include "core/fatal.h"

namespace tekro {

std::string_view object_type_name(int32_t code) {
  if (code < 0 || size_t(code) >= OBJECT_TYPE_NAMES.size()) [[unlikely]]
    fatal_fmt("index out of bounds: the len is {} but the index is {} (object type code)", OBJECT_TYPE_NAMES.size(),
              code);
  return OBJECT_TYPE_NAMES[size_t(code)];
}

std::string object_type_codes_text() {
  std::string text;
  // Starts at 1, so the unnamed continuation entry 0 never appears in the list.
  for (size_t code = 1; code < OBJECT_TYPE_NAMES.size(); ++code)
    fmt::format_to(std::back_inserter(text), "{} = {}\n", OBJECT_TYPE_NAMES[code], code);
  return text;
}

}  // namespace tekro
