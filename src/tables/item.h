// Item: one product or material of the plan, a row of `items`.
#pragma once

#include <optional>

#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"

namespace tekro {

struct Item {
  Uid item_id;
  Text item_code;
  Text item_name;
  bool is_integer = false;  // counted in whole units

  // Columns: item_id, item_code, item_name, is_integer. An absent
  // is_integer means "not counted in whole units".
  template <class Reader>
  static Item read_from_row(Reader& reader, const PlanParams&) {
    Item row;
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.item_code = reader.template get_parsed<Text>("item_code");
    row.item_name = reader.template get_parsed<Text>("item_name");
    row.is_integer = reader.template get_parsed<std::optional<bool>>("is_integer").value_or(false);
    return row;
  }
};

}  // namespace tekro
