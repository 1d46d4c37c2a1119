// Bom: the header of one bill of materials, a row of `boms`. Its lines are
// the rows of `bom_materials` with the same bom_id.
#pragma once

#include <cstddef>
#include <vector>

#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct Bom {
  Uid bom_id;
  std::vector<Idx<BomMaterial>> bom_material_indices;  // into bom_materials; set when the links are resolved

  template <class Reader>
  static Bom read_from_row(Reader& reader, const PlanParams&) {
    Bom row;
    row.bom_id = reader.template get_parsed<Uid>("bom_id");
    return row;
  }
};

}  // namespace tekro
