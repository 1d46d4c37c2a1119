/*
 * Resolves a field's platform name for the main or extension table, and uses load_to_1c_method to
 * decide which of the two tables the field belongs to.
 */
#include "db/meta_field.h"

#include "core/fatal.h"

namespace tekro {

const std::string& MetaField::get_1c_name(bool is_extension) const {
  if (!is_extension) return field_1c_name;
  if (!field_1c_ext_name)
    fatal_fmt("field_1c_ext_name is empty. table_pg_name = {}, field_pg_name = {}", table_pg_name, field_pg_name);
  return *field_1c_ext_name;
}

bool MetaField::is_in_this_table_split(bool is_extension) const {
  switch (load_to_1c_method) {
    case -2:
    case 1:
      return !is_extension;
    case 2:
      return is_extension;
    case 12:
    case 21:
      return true;
    // Any other code, 0 included, places the field in neither table.
    default:
      return false;
  }
}

}  // namespace tekro
