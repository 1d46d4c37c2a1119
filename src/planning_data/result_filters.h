// The two steps that the row selections of several result tables share
// (planning_data/table_registry.h).
//
// Horizon filter: only rows dated strictly before plan_begin_date plus the
// horizon (whole days of 86400 seconds, possibly negative) are written; a
// row exactly at the end is left out. The comparison includes fractions
// of a second. The rows are not copied: the writer takes pointers.
//
//   auto rows = rows_before_horizon(data.wcg_workload, &WcgWorkload::date, params,
//                                   params.wcg_workload_horizon_days);
//   write_to_db(transaction, "wcg_workload", rows, params, &params, opts);
//
// Identifier check: a developer warning when the last row's id differs from
// the number of rows (ids not numbered 1, 2, 3, ...); writing goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "params/plan_params.h"

namespace tekro {

// plan_begin_date plus `horizon_days` whole days.
NaiveDateTime horizon_end(const PlanParams& params, int32_t horizon_days);

template <class Rows, class Row = typename Rows::value_type>
std::vector<const Row*> rows_before_horizon(const Rows& rows, NaiveDateTime Row::*date, const PlanParams& params,
                                            int32_t horizon_days) {
  const NaiveDateTime end = horizon_end(params, horizon_days);
  std::vector<const Row*> kept;
  kept.reserve(rows.size());
  for (const Row& row : rows)
    if (row.*date < end) kept.push_back(&row);
  return kept;
}

// Which table the identifier check speaks of.
enum class IdCheckedTable { Resources, ResourceOperations };

// The warning text when `last_id` (of the table's last row) is not
// `row_count`; nothing for an empty table or a matching id.
std::optional<std::string> id_check_warning(IdCheckedTable table, int64_t last_id, size_t row_count);

// Logs that warning at level 1, only when the plan sets temp_errors.
void check_ids_are_row_numbers(const PlanParams& params, IdCheckedTable table, int64_t last_id, size_t row_count);

}  // namespace tekro
