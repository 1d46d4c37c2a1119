#include "planning_data/load_tables.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/helpers.h"
#include "core/text_log.h"
#include "db/transaction_ctx.h"
#include "params/plan_params.h"
#include "planning_data/plan_layers.h"
#include "planning_data/postprocess.h"
#include "planning_data/table_registry.h"

namespace tekro {

TablesData read_from_db_unindexed_unprocessed(TransactionCtx& transaction, const PlanParams& params,
                                              MetaData meta_data, MessagesData msg_data) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Считывание данных таблиц...");

  // The read queue of a plan is the one stored under its master plan. A
  // later row for a table replaces an earlier one.
  std::string queue_condition = fmt::format("plan_id = '{}'", params.master_plan_id);
  ReadOptions read_options;
  std::vector<MetaTablesReadQueueRow> queue_rows =
      transaction.read_table_from_db<MetaTablesReadQueueRow>("meta_tables_read_queue", queue_condition, NoData{});
  for (MetaTablesReadQueueRow& row : queue_rows) {
    std::string table = row.table_pg_name;
    read_options.insert_or_assign(std::move(table), std::move(row));
  }

  // The tables in the order of the registry, which is part of the
  // behaviour: it fixes the order of the statements and of the log lines.
  // Every read throws on failure, so a partly read record is never returned.
  TablesData data;
  for_each_table([&](const auto& table) {
    if constexpr (std::remove_cvref_t<decltype(table)>::reading == Reading::ByPlanLayers)
      read_table_for_plan(transaction, data.*table.read_into, table.table_pg_name, params, read_options);
    else if constexpr (std::remove_cvref_t<decltype(table)>::reading == Reading::WholeTable)
      transaction.read_table_from_db(data.*table.read_into, table.table_pg_name, std::nullopt, params);
  });

  data.meta_data = std::move(meta_data);
  data.msg_data = std::move(msg_data);
  data.meta_tables_read_options = std::move(read_options);

  TEKRO_LOG(1, "Данные таблиц считаны. Длительность: {}", stop_timer(started));
  return data;
}

TablesData read_from_db(TransactionCtx& transaction, const PlanParams& params, MetaData meta_data,
                        MessagesData msg_data, LoadDurations* durations) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Считывание и обработка данных таблиц...");
  TablesData data = read_from_db_unindexed_unprocessed(transaction, params, std::move(meta_data), std::move(msg_data));
  TimerInstant postprocess_started = start_timer();
  if (durations) durations->load = stop_timer(started);
  postprocess_and_index(data, params);
  if (durations) durations->postprocess = stop_timer(postprocess_started);
  TEKRO_LOG(1, "Данные таблиц считаны и обработаны. Суммарная длительность: {}", stop_timer(started));
  return data;
}

}  // namespace tekro
