// Plan sections: every plan-dependent row carries the identifier of its
// section, which the metadata maps from a section code.
#pragma once

#include <cstdint>

#include "core/fatal.h"
#include "core/hash.h"
#include "core/uid.h"

namespace tekro {

inline constexpr int32_t SECTION_COMMON = 1;
inline constexpr int32_t SECTION_MRP = 2;
inline constexpr int32_t SECTION_APS = 3;
inline constexpr int32_t SECTION_MES = 4;

// The section identifier of a plan-section code. A code the map does not
// hold means inconsistent control data: the process stops.
inline const Uid& section_id_or_stop(const HashMap<int32_t, Uid>& sections, int32_t section_code) {
  return find_or_stop(sections, section_code, [&] {
    return fmt::format("{}\nCaused by: раздел плана с кодом {} не найден в object_types (partition_name = "
                       "plan_sections)",
                       MISSING_KEY_MESSAGE, section_code);
  });
}

}  // namespace tekro
