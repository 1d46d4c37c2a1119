// Message: one accepted user message of a plan, and its write layout for
// the table `messages` (section Common only, main table only).
//
// The objects of a message are spread over four fixed pairs of columns
// (object_typeK, object_idK); the pairs beyond the message's objects hold
// absent values. A message never has more than four objects.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/fatal.h"
#include "core/uid.h"
#include "params/plan_params.h"

namespace tekro {

// The objects a message points at: (object-type code, text) pairs, in the
// order raised (codes in messages/object_types.h).
using MessageObjects = std::vector<std::pair<int32_t, std::string>>;

inline constexpr size_t MAX_MESSAGE_OBJECTS = 4;

struct Message {
  int32_t message_id = 0;  // 1, 2, ... in order of acceptance within the plan
  int32_t message_type_id = 0;
  NaiveDateTime date;  // host's local time of acceptance
  MessageObjects objects;
  std::optional<Uid> item_id;
  std::optional<Uid> bom_id;

  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    if (objects.size() > MAX_MESSAGE_OBJECTS) [[unlikely]]
      fatal("assertion failed: self.objects.len() <= 4");
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("message_id", message_id);
    w.put("message_type_id", message_type_id);
    w.put("date", date);
    static constexpr std::array<std::pair<const char*, const char*>, MAX_MESSAGE_OBJECTS> COLUMNS = {{
        {"object_type1", "object_id1"},
        {"object_type2", "object_id2"},
        {"object_type3", "object_id3"},
        {"object_type4", "object_id4"},
    }};
    for (size_t k = 0; k < MAX_MESSAGE_OBJECTS; ++k) {
      // An absent text is the empty field on both sides, so a view serves
      // for both cases without copying the text.
      std::optional<int32_t> code;
      std::string_view text;
      if (k < objects.size()) {
        code = objects[k].first;
        text = objects[k].second;
      }
      w.put(COLUMNS[k].first, code);
      w.put(COLUMNS[k].second, text);
    }
    w.put("item_id", item_id);
    w.put("bom_id", bom_id);
  }
};

}  // namespace tekro
