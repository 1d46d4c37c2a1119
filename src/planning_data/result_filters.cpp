/*
 * Computes the end date of a result horizon and the developer warning for tables whose ids should
 * equal their row numbers. check_ids_are_row_numbers builds that warning with id_check_warning and
 * logs it only under temp_errors.
 */
#include "planning_data/result_filters.h"

#include <fmt/format.h>

#include "core/text_log.h"

namespace tekro {

NaiveDateTime horizon_end(const PlanParams& params, int32_t horizon_days) {
  // The day count is widened to 64 bits before it is multiplied by the seconds per day, so a long
  // horizon cannot overflow 32 bits. A negative count puts the end before the plan's begin date.
  return params.plan_begin_date.plus_secs(int64_t{horizon_days} * SECS_PER_DAY);
}

std::optional<std::string> id_check_warning(IdCheckedTable table, int64_t last_id, size_t row_count) {
  // With 5 rows and a last id of 5 there is no warning, while a last id of 7 with 5 rows gives
  // one. An empty table never warns, whatever last_id holds.
  if (row_count == 0 || last_id == static_cast<int64_t>(row_count)) return std::nullopt;
  if (table == IdCheckedTable::Resources)
    return fmt::format(
        "Предупреждение разработчику: при выгрузке ресурсов max id ресурса = {}, но количество строк в таблице "
        "ресурсов = {}. Скорее всего, в модуль были переданы непоследовательные ИД или они дублируются или они не "
        "начинаются с 1.",
        last_id, row_count);
  return fmt::format(
      "Предупреждение разработчику: при выгрузке операций ресурсов max id = {}, но количество строк в таблице = {}. "
      "Скорее всего, в модуль были переданы непоследовательные ИД или они дублируются или они не начинаются с 1.",
      last_id, row_count);
}

void check_ids_are_row_numbers(const PlanParams& params, IdCheckedTable table, int64_t last_id, size_t row_count) {
  if (!params.temp_errors) return;
  if (std::optional<std::string> warning = id_check_warning(table, last_id, row_count)) TEKRO_LOG(1, "{}", *warning);
}

}  // namespace tekro
