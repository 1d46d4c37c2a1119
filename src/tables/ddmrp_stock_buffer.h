// DdmrpStockBuffer: the minimum and maximum stock of an item key at a
// department from a begin date on, a row of `ddmrp_stock_buffers`.
// Plain values only: the MRP copies a buffer whole where it needs its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct DdmrpStockBuffer {
  Uid item_id;
  Uid characteristic_id;
  Uid dept_id;
  NaiveDateTime begin_date;
  int64_t min_qty = 0;
  int64_t max_qty = 0;
  Idx<Item> item_i;
  Idx<ItemKey> item_key_i;
  Idx<Dept> dept_i;
  Idx<ItemKeyDept> item_key_dept_i;

  // The columns are minimum_qty and maximum_qty.
  template <class Reader>
  static DdmrpStockBuffer read_from_row(Reader& reader, const PlanParams&) {
    DdmrpStockBuffer row;
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.dept_id = reader.template get_parsed<Uid>("dept_id");
    row.begin_date = reader.template get_parsed<NaiveDateTime>("begin_date");
    row.min_qty = reader.template get_parsed<int64_t>("minimum_qty");
    row.max_qty = reader.template get_parsed<int64_t>("maximum_qty");
    return row;
  }
};

}  // namespace tekro
