#include "params/plan_params.h"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/error.h"
#include "core/fixed_point.h"
#include "params/plan_sections.h"
#include "params/write_batch_size.h"

namespace tekro {

WriteBatchSize WriteBatchSize::from_setting(int64_t setting) {
  if (setting < 1)
    throw_error("Недопустимое значение параметра плана `write_batch_size`: {}. Размер пакета записи должен быть не "
                "меньше 1.",
                setting);
  return WriteBatchSize(static_cast<uint64_t>(setting));
}

void PlanParams::check_usable(const std::function<std::string(std::string_view name)>& where) const {
  const std::pair<std::string_view, int64_t> multipliers[] = {
      {"qty_multiplier", qty_multiplier},
      {"norm_multiplier", norm_multiplier},
      {"worktime_multiplier", worktime_multiplier},
      {"piece_percent_multiplier", piece_percent_multiplier},
      {"complete_percent_multiplier", complete_percent_multiplier},
      {"tech_loss_percent_multiplier", tech_loss_percent_multiplier},
  };
  for (const auto& [name, value] : multipliers) {
    if (is_valid_multiplier(value)) continue;
    std::string message = fmt::format("Недопустимое значение параметра плана `{}`: {}. Множитель должен быть "
                                      "степенью десяти от 1 до 1000000000000.",
                                      name, value);
    if (where) throw_error_at(std::move(message), where(name));
    throw Error(std::move(message));
  }
}

Uid PlanParams::get_section_id(int32_t variant_id) const {
  return section_id_or_stop(plan_section_type_to_uid, variant_id);
}

int32_t PlanParams::get_indicator_color(int32_t time_buffer_secs, bool is_stock) const {
  if (is_stock) return 0;
  if (time_buffer_secs < 0) return 4;
  if (time_buffer_secs < min_green_indicator_time_secs) return 3;
  return 2;
}

}  // namespace tekro
