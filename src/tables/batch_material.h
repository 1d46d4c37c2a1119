// BatchMaterial: one material line of a current manufacturing batch or
// transfer, a row of `batch_materials`; it belongs to the resource whose
// batch_id is the same.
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

struct BatchMaterial {
  Uid batch_id;
  int32_t line_number = 0;
  std::optional<Text> material_name;
  int64_t ordered_qty = 0;
  int64_t required_qty = 0;
  Uid material_id;
  Uid characteristic_id;
  std::optional<int32_t> line_code_1c;
  std::optional<Uid> material_bom_id;  // not in the table
  Idx<Resource> resource_i;
  Idx<Item> material_i;
  Idx<ItemKey> item_key_i;
  OptIdx<Bom> material_bom_i_optional;

  template <class Reader>
  static BatchMaterial read_from_row(Reader& reader, const PlanParams&) {
    BatchMaterial row;
    row.batch_id = reader.template get_parsed<Uid>("batch_id");
    row.line_number = reader.template get_parsed<int32_t>("line_number");
    row.material_name = reader.template get_parsed<std::optional<Text>>("material_name");
    row.ordered_qty = reader.template get_parsed<int64_t>("ordered_qty");
    row.required_qty = reader.template get_parsed<int64_t>("required_qty");
    row.material_id = reader.template get_parsed<Uid>("material_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.line_code_1c = reader.template get_parsed<std::optional<int32_t>>("line_code_1c");
    return row;
  }
};

}  // namespace tekro
