// Plan statistics: the progress of each plan in the table
// `plan_statistics`, when the plan parameter write_plan_statistics is set.
// One row is added when a stage begins ("reading_data", "calculation",
// "finished") and one for each write-queue row whose tables are written;
// the counters of the latest row (num_batches_total, num_rows_total,
// processing_batch_num, duration_ms) are then updated in place.
//
// Rows go to the external database and, when the logging client has an
// internal connection, to the internal one as well. Every row is
// identified by the plan and its queue id, the line_number of the
// write-queue row that names it.
//
// Invariants:
//   1. Every operation runs on the logging client's own connections, under
//      its lock taken with a try-lock, and commits at once: statistics stay
//      whatever becomes of the driver's and the writer's transactions.
//      Nothing that runs under the lock logs.
//   2. last_plan_statistics_row_queue_id changes only once a row has been
//      written to every statistics database; counter updates address it.
//   3. Clearing a plan removes its rows with queue id 3 or more; rows with
//      smaller queue ids accumulate over runs of the plan.
// The free operations do nothing when write_plan_statistics is not set or
// no logging client exists.
//
//   add_row_to_plan_statistics(params, "calculation", 0, false, write_queue);
//   update_last_plan_statistics_row(params, "duration_ms", elapsed_ms);
#pragma once

#include <cstdint>
#include <string_view>

#include "core/uid.h"
#include "tables/plan_statistics_row.h"
#include "writing/write_statistics.h"

namespace tekro {

class Ctx;
struct LoggingClient;
struct PlanParams;
struct TablesWriteQueue;

// Rows of a plan with a smaller queue id survive clearing.
inline constexpr int32_t FIRST_CLEARED_QUEUE_ID = 3;

// The counters of the plan's latest statistics row, as the batched writer
// keeps them while it writes a table.
class PlanStatisticsCounters final : public WriteStatistics {
 public:
  explicit PlanStatisticsCounters(const PlanParams& params) : params_(params) {}
  void set_totals(int32_t num_batches_total, int32_t num_rows_total) override;
  void set_batch_number(int32_t processing_batch_num) override;

 private:
  const PlanParams& params_;
};

// The operations the other subsystems call. Each returns nothing or throws
// the error value of the first failing statement.
void clear_plan_statistics_for_plan(const PlanParams& params);
// A name, section code and extension flag that the write queue lacks stops
// the process.
void add_row_to_plan_statistics(const PlanParams& params, std::string_view table_pg_name, int32_t variant_id,
                                bool is_extension, const TablesWriteQueue& tables_write_queue);
// `field_name` is a column's name in the external database.
void update_last_plan_statistics_row(const PlanParams& params, std::string_view field_name, int32_t value);

// The same on the locked client.
void clear_plan_statistics_for_plan(LoggingClient& client, const PlanParams& params);
void write_plan_statistics_row(LoggingClient& client, const PlanParams& params, std::string_view table_pg_name,
                               int32_t variant_id, bool is_extension, const TablesWriteQueue& tables_write_queue);
void update_last_plan_statistics_row(LoggingClient& client, const PlanParams& params, std::string_view field_name,
                                     int32_t value);

// One database: the row in a transaction of its own (one prepared COPY),
// and one counter update.
void write_plan_statistics_row_to_single_db(const PlanParams& params, Ctx& ctx, PlanStatisticsRow row);
void update_last_plan_statistics_row_single_db(const PlanParams& params, Ctx& ctx, int32_t queue_id,
                                               std::string_view field_name, int32_t value);

// The two statements, run directly on the connection outside any
// transaction (each commits by itself) and not cached. Inside, table and
// columns take their platform names; a name the metadata lacks stops the
// process.
void delete_plan_statistics_rows(Ctx& ctx, const Uid& plan_id);
void update_plan_statistics_field(Ctx& ctx, const Uid& plan_id, int32_t table_queue_id,
                                  std::string_view field_name_pg, int32_t field_value);

}  // namespace tekro
