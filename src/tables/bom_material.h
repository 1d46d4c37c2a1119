// BomMaterial: one line of a bill of materials, a row of `bom_materials`:
// `norm` of the material (scaled by norm_multiplier) goes into `norm_base`
// units of the product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct BomMaterial {
  Uid bom_id;
  int32_t line_number = 0;
  Uid material_id;
  Uid characteristic_id;  // all-zero: the material has no characteristic
  int64_t norm = 0;
  int32_t norm_base = 1;
  Text bom_name;
  Text material_name;
  Idx<Bom> bom_i;
  Idx<Item> material_i;
  Idx<ItemKey> item_key_i;

  // An absent norm_base means one unit of the product. A present one is
  // taken as it stands, 0 and negatives included; the quantity stages judge it.
  template <class Reader>
  static BomMaterial read_from_row(Reader& reader, const PlanParams&) {
    BomMaterial row;
    row.bom_id = reader.template get_parsed<Uid>("bom_id");
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.material_id = reader.template get_parsed<Uid>("material_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.norm = reader.template get_parsed<int64_t>("norm");
    row.norm_base = reader.template get_parsed<std::optional<int32_t>>("norm_base").value_or(1);
    row.bom_name = reader.template get_parsed<Text>("bom_name");
    row.material_name = reader.template get_parsed<Text>("material_name");
    return row;
  }
};

}  // namespace tekro
