// Route: the header of one route, a row of `routes`. Its operations are the
// rows of `route_operations` with the same route_id.
#pragma once

#include <cstddef>
#include <vector>

#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct Route {
  Uid route_id;
  std::vector<Idx<RouteOperation>> route_operation_indices;  // into route_operations; set when the links are resolved

  template <class Reader>
  static Route read_from_row(Reader& reader, const PlanParams&) {
    Route row;
    row.route_id = reader.template get_parsed<Uid>("route_id");
    return row;
  }
};

}  // namespace tekro
