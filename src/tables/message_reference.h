// MessageReference: one item that an accepted user message names, and its
// write layout for the table `message_references` (section Common only,
// main table only). The references of one message are recorded together,
// right after it, so their ids are consecutive and message_id never
// decreases along the table.
#pragma once

#include <cstdint>

#include "core/uid.h"
#include "params/plan_params.h"

namespace tekro {

struct MessageReference {
  int32_t message_reference_id = 0;  // 1, 2, ... within the plan
  int32_t message_id = 0;
  Uid item_id;

  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("message_reference_id", message_reference_id);
    w.put("message_id", message_id);
    w.put("item_id", item_id);
  }
};

}  // namespace tekro
