// Wcg: one work-centre group, a row of `wcgs`, with its default capacity of
// one day. The workload rows of its schedule are kept by the APS beside the
// table (planning_data/wcg_state.h).
#pragma once

#include <cstdint>

#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"

namespace tekro {

struct Wcg {
  Uid wcg_id;
  Text wcg_code;
  Text wcg_name;
  bool is_critical = false;    // the schedule books its operations against its free capacity
  int64_t capacity_secs = 0;   // default capacity of one day
  bool is_five_days = false;   // no capacity on Saturdays and Sundays

  template <class Reader>
  static Wcg read_from_row(Reader& reader, const PlanParams&) {
    Wcg row;
    row.wcg_id = reader.template get_parsed<Uid>("wcg_id");
    row.wcg_code = reader.template get_parsed<Text>("wcg_code");
    row.wcg_name = reader.template get_parsed<Text>("wcg_name");
    row.is_critical = reader.template get_parsed<bool>("is_critical");
    row.capacity_secs = reader.template get_parsed<int64_t>("capacity_secs");
    row.is_five_days = reader.template get_parsed<bool>("is_five_days");
    return row;
  }
};

}  // namespace tekro
