/*
 * Checks and reads plan settings. A write batch size enters only through its range check.
 * check_usable throws an error value for the first unusable setting it finds, and two lookups map
 * section codes to identifiers and time buffers to indicator colours.
 */
#include "params/plan_params.h"

#include <algorithm>
#include <iterator>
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
  // setting is at least 1 here, so the unsigned cast keeps its value.
  return WriteBatchSize(static_cast<uint64_t>(setting));
}

void PlanParams::check_usable(const std::function<std::string(std::string_view name)>& where) const {
  auto refuse = [&](std::string_view name, std::string message) {
    // With `where`, the error also names the parameter's source; without it, a plain Error
    // carrying only the message is thrown.
    if (where) throw_error_at(std::move(message), where(name));
    throw Error(std::move(message));
  };
  // The six multipliers in this list share one power-of-ten test and one message; the substitution
  // multiplier is tested after them by its own, looser rule.
  const std::pair<std::string_view, int64_t> multipliers[] = {
      {"qty_multiplier", qty_multiplier},
      {"norm_multiplier", norm_multiplier},
      {"worktime_multiplier", worktime_multiplier},
      {"piece_percent_multiplier", piece_percent_multiplier},
      {"complete_percent_multiplier", complete_percent_multiplier},
      {"tech_loss_percent_multiplier", tech_loss_percent_multiplier},
  };
  // The first failing multiplier throws, so one call reports at most one fault.
  for (const auto& [name, value] : multipliers) {
    if (is_valid_multiplier(value)) continue;
    refuse(name, fmt::format("Недопустимое значение параметра плана `{}`: {}. Множитель должен быть "
                             "степенью десяти от 1 до 1000000000000.",
                             name, value));
  }
  // Coefficients are divided by it (the multiplier itself means one for
  // one), and it scales no written column: any positive value serves.
  if (substitution_coefficient_multiplier < 1)
    refuse("substitution_coefficient_multiplier",
           fmt::format("Недопустимое значение параметра плана `substitution_coefficient_multiplier`: {}. Множитель "
                       "должен быть не меньше 1.",
                       substitution_coefficient_multiplier));
  // The match is exact, case included: "Week" is refused.
  if (std::find(std::begin(WCG_MATRIX_WINDOW_TYPES), std::end(WCG_MATRIX_WINDOW_TYPES),
                wcg_matrix_aggregation_window_type) == std::end(WCG_MATRIX_WINDOW_TYPES))
    refuse("wcg_matrix_aggregation_window_type",
           fmt::format("Недопустимое значение параметра плана `wcg_matrix_aggregation_window_type`: {}. Допустимы "
                       "day, week, month, quarter и year.",
                       wcg_matrix_aggregation_window_type));
}

Uid PlanParams::get_section_id(int32_t variant_id) const {
  return section_id_or_stop(plan_section_type_to_uid, variant_id);
}

int32_t PlanParams::get_indicator_color(int32_t time_buffer_secs, bool is_stock) const {
  // With min_green_indicator_time_secs = 3600, a buffer of -10 gives 4, 1800 gives 3 and 3600
  // gives 2; stock gives 0 whatever the buffer.
  if (is_stock) return 0;
  if (time_buffer_secs < 0) return 4;
  if (time_buffer_secs < min_green_indicator_time_secs) return 3;
  return 2;
}

}  // namespace tekro
