// PlanParams: every setting of one plan run. Built once per plan from the
// default plan parameters file, the plan's row, its `plan_parameters` rows
// and the command line (driver/read_plan_params.h), then never changed while
// the plan is processed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/hash.h"
#include "core/uid.h"
#include "params/write_batch_size.h"

namespace tekro {

// The windows of the workload matrix, by their value of
// `wcg_matrix_aggregation_window_type`.
inline constexpr std::string_view WCG_MATRIX_WINDOW_TYPES[] = {"day", "week", "month", "quarter", "year"};

struct PlanParams {
  Uid plan_id;
  Uid master_plan_id;  // all-zero means the plan itself
  NaiveDateTime plan_begin_date;
  std::optional<NaiveDateTime> mrp_end_date;
  NaiveDateTime aps_end_date;
  bool exit_when_all_plans_are_processed = false;
  bool run_mrp = false;
  bool run_aps = false;
  bool use_routes = false;
  int64_t log_max_messages_of_same_type = 0;
  int64_t qty_multiplier = 0;
  int64_t tech_loss_percent_multiplier = 0;
  int64_t norm_multiplier = 0;
  int64_t worktime_multiplier = 0;
  int64_t substitution_coefficient_multiplier = 0;
  int64_t piece_percent_multiplier = 0;
  int64_t complete_percent_multiplier = 0;
  int64_t eps_qty = 0;
  int32_t min_green_indicator_time_secs = 0;
  int32_t workload_calculation_period_secs = 0;
  int32_t critical_wcg_percent = 0;
  bool fit_resource_operations_to_leadtime = false;
  bool enable_absolute_tech_loss = false;
  bool enable_relative_tech_loss = false;
  int64_t log_writing_to_db_progress_every_x_rows = 0;
  WriteBatchSize write_batch_size;
  bool write_plan_statistics = false;
  bool write_queue_2 = false;
  bool write_queue_4 = false;
  int32_t resource_operations_horizon_days = 0;
  int32_t wcg_operation_workload_horizon_days = 0;
  int32_t wcg_workload_horizon_days = 0;
  int32_t manufacturing_default_consolidation_secs = 0;
  int32_t purchase_default_consolidation_secs = 0;
  std::string wcg_matrix_aggregation_window_type;
  bool mrp_wcg_workload_use_operation_end_date = false;
  bool use_stock = false;
  bool use_current_lots = false;
  bool use_current_purchases = false;
  bool reserves_condense_req_res_pieces = false;
  bool force_use_current_manufacturing_batches = false;
  bool temp_errors = false;
  HashMap<int32_t, Uid> plan_section_type_to_uid;

  // Throws an error value for settings that the writing and the planners
  // cannot work with: a writer multiplier that is not a power of ten from 1
  // to 10^12, a substitution multiplier below 1, a window type of the
  // workload matrix that names none. (The write batch size is checked as it
  // is set.)
  // `where`, when given, names a parameter's source; it goes first in the
  // error's causes.
  void check_usable(const std::function<std::string(std::string_view name)>& where = {}) const;

  // The section identifier of a plan-section code; stops the process for a
  // code the metadata does not map.
  Uid get_section_id(int32_t variant_id) const;

  // Proximity indicator of a time buffer: 0 for stock, 4 when late, 3 when
  // below the green threshold, else 2.
  int32_t get_indicator_color(int32_t time_buffer_secs, bool is_stock) const;
};

}  // namespace tekro
