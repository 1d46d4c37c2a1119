// WcgCapacity: the capacity of one work-centre group on one day, a row of
// `wcg_capacities`; it replaces the group's default for that day. `plan_id`
// tells the plan's own rows from those of the layers it inherits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/date_time.h"
#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct WcgCapacity {
  Uid plan_id;
  Uid wcg_id;
  NaiveDateTime date;  // any moment of the day
  int64_t capacity_secs = 0;
  Idx<Wcg> wcg_i;

  template <class Reader>
  static WcgCapacity read_from_row(Reader& reader, const PlanParams&) {
    WcgCapacity row;
    row.plan_id = reader.template get_parsed<Uid>("plan_id");
    row.wcg_id = reader.template get_parsed<Uid>("wcg_id");
    row.date = reader.template get_parsed<NaiveDateTime>("date");
    row.capacity_secs = reader.template get_parsed<int64_t>("capacity_secs");
    return row;
  }
};

}  // namespace tekro
