// Substitution: a permission to cover a requirement of item key 1 (an item
// with its characteristic) with item key 2, a row of
// `allowed_substitutes_single`. `coefficient` (scaled by
// substitution_coefficient_multiplier) is the quantity of item 2 that
// replaces one unit of item 1. When a parent item or bill of materials is
// given, the permission holds only below a resource of that item or made by
// that bill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct Substitution {
  int32_t line_number = 0;
  std::optional<Uid> parent_item_id;
  Uid parent_characteristic_id;
  std::optional<Uid> parent_bom_id;
  Uid item_id1;
  Uid characteristic_id1;
  Uid item_id2;
  Uid characteristic_id2;
  int64_t coefficient = 0;
  bool is_mutual = false;     // also holds from side 2 to side 1
  bool is_permanent = false;  // side 1 is replaced by side 2 for good
  std::optional<Uid> dept_id;  // not in the table; only mirrored rows get one
  Idx<Item> item_i1;
  Idx<Item> item_i2;
  Idx<ItemKey> item_key_i1;
  Idx<ItemKey> item_key_i2;
  OptIdx<Item> parent_item_i_optional;
  OptIdx<Bom> parent_bom_i_optional;
  OptIdx<ItemKey> parent_item_key_i;
  OptIdx<Dept> dept_i_optional;
  OptIdx<ItemKeyDept> item_key_dept_i1_optional;
  OptIdx<ItemKeyDept> item_key_dept_i2_optional;

  // The table has parent_bom_id before parent_characteristic_id, the
  // reverse of the record.
  template <class Reader>
  static Substitution read_from_row(Reader& reader, const PlanParams&) {
    Substitution row;
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.parent_item_id = reader.template get_parsed<std::optional<Uid>>("parent_item_id");
    row.parent_bom_id = reader.template get_parsed<std::optional<Uid>>("parent_bom_id");
    row.parent_characteristic_id = reader.template get_parsed<Uid>("parent_characteristic_id");
    row.item_id1 = reader.template get_parsed<Uid>("item_id1");
    row.characteristic_id1 = reader.template get_parsed<Uid>("characteristic_id1");
    row.item_id2 = reader.template get_parsed<Uid>("item_id2");
    row.characteristic_id2 = reader.template get_parsed<Uid>("characteristic_id2");
    row.coefficient = reader.template get_parsed<int64_t>("coefficient");
    row.is_mutual = reader.template get_parsed<bool>("is_mutual");
    row.is_permanent = reader.template get_parsed<bool>("is_permanent");
    return row;
  }
};

}  // namespace tekro
