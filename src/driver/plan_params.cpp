/*
 * Looks up a plan section id by variant code, stopping the process when the map lacks it, and maps
 * a time buffer to an indicator colour code.
 */
#include "driver/plan_params.h"

#include "core/fatal.h"

namespace tekro {

Uid PlanParams::get_section_id(int32_t variant_id) const {
  auto it = plan_section_type_to_uid.find(variant_id);
  if (it == plan_section_type_to_uid.end())
    fatal_fmt("Это баг. Нет идентификатора раздела плана для кода {} (plan_section_type_to_uid).", variant_id);
  return it->second;
}

int32_t PlanParams::get_indicator_color(int32_t time_buffer_secs, bool is_stock) const {
  if (is_stock) return 0;
  // For example, with min_green_indicator_time_secs of 3600, a buffer of -1 s gives 4, 100 s gives
  // 3 and 3600 s gives 2.
  if (time_buffer_secs < 0) return 4;
  if (time_buffer_secs < min_green_indicator_time_secs) return 3;
  return 2;
}

}  // namespace tekro
