#include "planning_data/load_tables.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/helpers.h"
#include "core/text_log.h"
#include "db/transaction_ctx.h"
#include "params/plan_params.h"
#include "planning_data/plan_layers.h"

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

  // The order of the reads is part of the behaviour: it fixes the order of
  // the statements and of the log lines. Every read throws on failure, so a
  // partly read record is never returned.
  TablesData data;
  data.substitutions = read_table_for_plan<Substitution>(transaction, "allowed_substitutes_single", params, read_options);
  data.batch_materials = read_table_for_plan<BatchMaterial>(transaction, "batch_materials", params, read_options);
  data.bom_materials = read_table_for_plan<BomMaterial>(transaction, "bom_materials", params, read_options);
  data.batch_operations = read_table_for_plan<BatchOperation>(transaction, "batch_operations", params, read_options);
  data.route_operations = read_table_for_plan<RouteOperation>(transaction, "route_operations", params, read_options);
  data.boms = read_table_for_plan<Bom>(transaction, "boms", params, read_options);
  data.routes = read_table_for_plan<Route>(transaction, "routes", params, read_options);
  data.items = read_table_for_plan<Item>(transaction, "items", params, read_options);
  // Schemes of every plan and section: the read queue does not apply.
  transaction.read_table_from_db(data.mrp_schemes_raw, "mrp_schemes", std::nullopt, params);
  data.ddmrp_stock_buffers =
      read_table_for_plan<DdmrpStockBuffer>(transaction, "ddmrp_stock_buffers", params, read_options);
  data.builds = read_table_for_plan<Build>(transaction, "builds", params, read_options);
  data.resources_mrp = read_table_for_plan<Resource>(transaction, "resources", params, read_options);
  data.wcgs = read_table_for_plan<Wcg>(transaction, "wcgs", params, read_options);
  data.wcg_capacities = read_table_for_plan<WcgCapacity>(transaction, "wcg_capacities", params, read_options);

  data.meta_data = std::move(meta_data);
  data.msg_data = std::move(msg_data);
  data.meta_tables_read_options = std::move(read_options);

  TEKRO_LOG(1, "Данные таблиц считаны. Длительность: {}", stop_timer(started));
  return data;
}

TablesData read_from_db(TransactionCtx& transaction, const PlanParams& params, MetaData meta_data,
                        MessagesData msg_data) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Считывание и обработка данных таблиц...");
  TablesData data = read_from_db_unindexed_unprocessed(transaction, params, std::move(meta_data), std::move(msg_data));
  TEKRO_LOG(1, "Данные таблиц считаны и обработаны. Суммарная длительность: {}", stop_timer(started));
  return data;
}

}  // namespace tekro
