// MessageType: one row of the fixed message-type table (messages/
// message_types.h) and its write layout for the table `message_types`.
//
// The table belongs to no plan and no section: it is emptied and written
// whole each time, so its layout has no plan columns and takes no plan
// parameters (its additional data is NoData).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/row_reader.h"

namespace tekro {

// Severities of message types.
inline constexpr int32_t SEVERITY_WARNING = 2;
inline constexpr int32_t SEVERITY_ERROR = 3;
inline constexpr int32_t SEVERITY_CRITICAL = 4;

struct MessageType {
  int32_t message_type_id = 0;
  int32_t severity = 0;
  std::string_view name;
  std::string_view description;

  template <class W>
  void write_row_main(W& w, const NoData&, bool, int32_t) const {
    w.put("message_type_id", message_type_id);
    w.put("severity", severity);
    w.put("name", name);
    w.put("description", description);
  }
};

}  // namespace tekro
