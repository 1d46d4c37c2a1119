// PlanParameter: a row of `plan_parameters`, one override of a plan
// parameter by name, applied in the order read.
#pragma once

#include <string>

#include "core/row_reader.h"

namespace tekro {

struct PlanParameter {
  std::string parameter_name;
  std::string parameter_value;

  template <class Reader>
  static PlanParameter read_from_row(Reader& reader, const NoData&) {
    PlanParameter row;
    row.parameter_name = reader.template get_parsed<std::string>("parameter_name");
    row.parameter_value = reader.template get_parsed<std::string>("parameter_value");
    return row;
  }
};

}  // namespace tekro
