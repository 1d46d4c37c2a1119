// Plan: a row of `plans` as the polling loop reads it.
#pragma once

#include <cstdint>
#include <optional>

#include "core/date_time.h"
#include "core/fatal.h"
#include "core/helpers.h"
#include "core/row_reader.h"
#include "core/uid.h"

namespace tekro {

// Plan status codes written by the pipeline.
inline constexpr int32_t PLAN_STATUS_WAITING = 2;
inline constexpr int32_t PLAN_STATUS_CALCULATING = 4;
inline constexpr int32_t PLAN_STATUS_WRITING = 10;
inline constexpr int32_t PLAN_STATUS_WRITTEN = 70;

inline constexpr int32_t DEFAULT_APS_HORIZON_DAYS = 1000;

struct Plan {
  Uid plan_id;
  NaiveDateTime plan_begin_date;  // now, when the row gives none
  std::optional<NaiveDateTime> mrp_end_date;
  int32_t aps_horizon_days = DEFAULT_APS_HORIZON_DAYS;  // "0" reads as absent, so 0 days means 1000
  NaiveDateTime aps_end_date;
  int32_t status = 0;
  Uid write_queue_id;

  template <class Reader>
  static Plan read_from_row(Reader& reader, const NoData&) {
    Plan plan;
    auto begin = reader.template get_parsed<std::optional<NaiveDateTime>>("mrp_begin_date");
    auto horizon = reader.template get_parsed<std::optional<int32_t>>("aps_horizon_days");
    plan.plan_begin_date = begin ? *begin : get_current_naive_datetime();
    plan.aps_horizon_days = horizon.value_or(DEFAULT_APS_HORIZON_DAYS);
    // Checked while the horizon is the column being read, so that the
    // stop's location names it.
    std::optional<NaiveDateTime> end =
        plan.plan_begin_date.checked_plus_secs(int64_t(plan.aps_horizon_days) * SECS_PER_DAY);
    if (!end)
      fatal_fmt("Переполнение даты и времени: начало плана {} плюс горизонт APS {} дн. выходит за поддерживаемый "
                "диапазон",
                plan.plan_begin_date, plan.aps_horizon_days);
    plan.aps_end_date = *end;
    // The plan's id goes into statements and results as the system writes
    // it: stored in another form, its rows would match nothing. The write
    // queue is found whatever the case of its id.
    plan.plan_id = Uid::from_matched_uid_str(reader.get("plan_id"));
    plan.status = reader.template get_parsed<int32_t>("status");
    plan.mrp_end_date = reader.template get_parsed<std::optional<NaiveDateTime>>("mrp_end_date");
    plan.write_queue_id = reader.template get_parsed<Uid>("write_queue_id");
    return plan;
  }
};

}  // namespace tekro
