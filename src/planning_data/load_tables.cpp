// Loading a plan's input tables from the external database.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/helpers.h"
#include "db/transaction_ctx.h"
#include "driver/plan_params.h"
#include "messages/text_log.h"
#include "planning_data/tables_data.h"

namespace tekro {

TablesData TablesData::read_from_db_unindexed_unprocessed(TransactionCtx& transaction, const PlanParams& params,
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
  data.substitutions = transaction.read_table_for_plan<Substitution>("allowed_substitutes_single", params, read_options);
  data.batch_materials = transaction.read_table_for_plan<BatchMaterial>("batch_materials", params, read_options);
  data.bom_materials = transaction.read_table_for_plan<BomMaterial>("bom_materials", params, read_options);
  data.batch_operations = transaction.read_table_for_plan<BatchOperation>("batch_operations", params, read_options);
  data.route_operations = transaction.read_table_for_plan<RouteOperation>("route_operations", params, read_options);
  data.boms = transaction.read_table_for_plan<Bom>("boms", params, read_options);
  data.routes = transaction.read_table_for_plan<Route>("routes", params, read_options);
  data.items = transaction.read_table_for_plan<Item>("items", params, read_options);
  // Schemes of every plan and section: the read queue does not apply.
  data.mrp_schemes_raw = transaction.read_table_from_db<MrpSchemeRaw>("mrp_schemes", std::nullopt, params);
  data.ddmrp_stock_buffers =
      transaction.read_table_for_plan<DdmrpStockBuffer>("ddmrp_stock_buffers", params, read_options);
  data.builds = transaction.read_table_for_plan<Build>("builds", params, read_options);
  data.resources_mrp = transaction.read_table_for_plan<Resource>("resources", params, read_options);
  data.wcgs = transaction.read_table_for_plan<Wcg>("wcgs", params, read_options);
  data.wcg_capacities = transaction.read_table_for_plan<WcgCapacity>("wcg_capacities", params, read_options);

  data.meta_data = std::move(meta_data);
  data.msg_data = std::move(msg_data);
  data.meta_tables_read_options = std::move(read_options);

  TEKRO_LOG(1, "Данные таблиц считаны. Длительность: {}", stop_timer(started));
  return data;
}

}  // namespace tekro
