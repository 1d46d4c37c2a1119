// The tables of a plan, one descriptor each, in one list (TABLES).
//
// A descriptor gives what every generic routine needs to know of a table:
//   - its names: in the external database (`table_pg_name`), in the write
//     queue (`queue_name`, empty for a table that is not written) and as
//     the field of TablesData (`field_name`, the name user messages use);
//   - its row type, whose row file holds the read layout (read_from_row)
//     and the write layout (write_row_main, ...);
//   - how it is read: by the plan layers of the read queue, whole, or not
//     at all, and the Table it is read into;
//   - how it is written: the sections it is written in, whether it has an
//     extension table, how the rows of an earlier run are deleted first
//     (the plan's rows of the section, or every row), the rows written for
//     a section, and the additional data of its write layout.
//
// The list drives loading (planning_data/load_tables.cpp reads the tables
// in list order), writing (writing/result_stage.cpp: delete, then batches,
// with the write counters), the resolution of write-queue names
// (writing/tables_write_queue.cpp) and the column-list tests. A result
// table is written once its row type has a write layout; until then its
// queue rows are taken and write nothing.
//
// Adding a table is one entry here, plus its row file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ranges>
#include <cstdint>
#include <span>
#include <string_view>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/row_reader.h"
#include "core/table.h"
#include "params/plan_sections.h"
#include "messages/message_types.h"
#include "planning_data/mrp_records.h"
#include "params/plan_params.h"
#include "planning_data/resource_row.h"
#include "planning_data/result_filters.h"
#include "planning_data/tables_data.h"

namespace tekro {

enum class Reading {
  NotRead,
  ByPlanLayers,  // the plan layers its read-queue row selects
  WholeTable,    // every row, whatever plan it belongs to
};

enum class Deleting {
  PlanSection,  // the plan's rows of the section written (and of its extension table)
  WholeTable,   // every row: the table belongs to no plan
};

// A set of plan-section codes.
constexpr unsigned section_bit(int32_t variant_id) {
  return variant_id >= 0 && variant_id < 32 ? 1u << variant_id : 0u;
}
inline constexpr unsigned COMMON_ONLY = section_bit(SECTION_COMMON);
inline constexpr unsigned MRP_ONLY = section_bit(SECTION_MRP);
inline constexpr unsigned APS_ONLY = section_bit(SECTION_APS);
inline constexpr unsigned MRP_OR_APS = MRP_ONLY | APS_ONLY;
inline constexpr unsigned ANY_SECTION = COMMON_ONLY | MRP_OR_APS | section_bit(SECTION_MES);

// Which additional data a write layout takes.
enum class WriteData { PlanParams, None };

// `RowsT` is what written_rows returns for a section: a reference to a
// table or vector, or a prepared range by value (the rows before a horizon
// of the plan's parameters).
template <class RowT, Reading ReadingV, class RowsT = const Table<RowT>&, WriteData WriteDataV = WriteData::PlanParams>
struct TableDescriptor {
  using Row = RowT;
  using Rows = RowsT;
  // The row type of the write layout: the element of Rows, through a pointer.
  using WrittenRow = std::remove_cvref_t<std::remove_pointer_t<std::ranges::range_value_t<std::remove_cvref_t<RowsT>>>>;
  static constexpr Reading reading = ReadingV;
  static constexpr WriteData write_data = WriteDataV;

  std::string_view table_pg_name;
  std::string_view field_name;
  Table<Row> TablesData::*read_into = nullptr;  // when read
  std::string_view queue_name;                  // empty: not written
  unsigned accepted_sections = 0;
  bool has_extension = false;
  Deleting deleting = Deleting::PlanSection;
  // The rows written for a section; the plan parameters choose among them
  // where a table's rows are filtered (resource types, horizons, condensed
  // reserves).
  Rows (*written_rows)(const TablesData&, const PlanParams&, int32_t variant_id) = nullptr;

  bool is_read() const { return reading != Reading::NotRead; }
  bool is_written() const { return !queue_name.empty(); }
};

namespace table_registry_detail {

template <class Row, Reading R>
constexpr TableDescriptor<Row, R> input(std::string_view table_pg_name, std::string_view field_name,
                                        Table<Row> TablesData::*read_into) {
  return {.table_pg_name = table_pg_name, .field_name = field_name, .read_into = read_into};
}

// A result table whose rows are a table of TablesData, the MRP or APS
// version by section where it has both.
template <class Row, Reading R = Reading::NotRead>
constexpr TableDescriptor<Row, R> result(std::string_view name, std::string_view field_name, unsigned sections,
                                         bool has_extension,
                                         const Table<Row>& (*rows)(const TablesData&, const PlanParams&, int32_t),
                                         Table<Row> TablesData::*read_into = nullptr) {
  return {.table_pg_name = name,
          .field_name = field_name,
          .read_into = read_into,
          .queue_name = name,
          .accepted_sections = sections,
          .has_extension = has_extension,
          .deleting = Deleting::PlanSection,
          .written_rows = rows};
}

// A result table of which only the rows dated before a horizon of the
// plan's parameters are written.
template <class Row>
constexpr TableDescriptor<Row, Reading::NotRead, std::vector<const Row*>> result_before_horizon(
    std::string_view name, std::string_view field_name, unsigned sections,
    std::vector<const Row*> (*rows)(const TablesData&, const PlanParams&, int32_t)) {
  return {.table_pg_name = name,
          .field_name = field_name,
          .queue_name = name,
          .accepted_sections = sections,
          .has_extension = false,
          .deleting = Deleting::PlanSection,
          .written_rows = rows};
}

}  // namespace table_registry_detail

// The row selections of the result tables that filter their rows.
inline std::vector<ResourceRow> written_resources(const TablesData& d, const PlanParams& params, int32_t variant_id) {
  const bool aps = variant_id == SECTION_APS;
  const Table<Resource>& resources = aps ? d.resources_aps : d.resources_mrp;
  const Table<ResourceState>& states = aps ? d.resources_aps_state : d.resources_mrp_state;
  if (!resources.empty())
    check_ids_are_row_numbers(params, IdCheckedTable::Resources, resources.back().resource_id, resources.size());
  std::vector<ResourceRow> rows;
  // Every resource has its state by the time it is written: the planner's, or,
  // when no planner ran, that of a read resource. A table without states has
  // nothing to write.
  if (states.size() != resources.size()) return rows;
  rows.reserve(resources.size());
  for (size_t i = 0; i < resources.size(); ++i)
    if (is_this_resource_type_enabled(resources[i], params)) rows.push_back(ResourceRow{&resources[i], &states[i]});
  return rows;
}

inline std::vector<const Reserve*> written_reserves(const TablesData& d, const PlanParams& params, int32_t) {
  std::vector<const Reserve*> rows;
  if (!params.reserves_condense_req_res_pieces) {
    rows.reserve(d.reserves_mrp.size());
    for (const Reserve& reserve : d.reserves_mrp) rows.push_back(&reserve);
    return rows;
  }
  rows.reserve(d.reserves_mrp_condensed.size());
  for (const auto& entry : d.reserves_mrp_condensed) rows.push_back(&entry.second);
  std::sort(rows.begin(), rows.end(), [](const Reserve* a, const Reserve* b) { return a->reserve_id < b->reserve_id; });
  return rows;
}

inline std::vector<const ResourceOperation*> written_resource_operations(const TablesData& d, const PlanParams& params,
                                                                          int32_t variant_id) {
  const Table<ResourceOperation>& ops = variant_id == SECTION_APS ? d.resource_operations_aps : d.resource_operations_mrp;
  if (!ops.empty())
    check_ids_are_row_numbers(params, IdCheckedTable::ResourceOperations, ops.back().resource_operation_id, ops.size());
  return rows_before_horizon(ops, &ResourceOperation::begin_date, params, params.resource_operations_horizon_days);
}

// Every table of a plan. The input tables come in the order in which a plan
// is loaded, which fixes the order of the statements and of the log lines.
inline constexpr auto TABLES = [] {
  using namespace table_registry_detail;
  using R = Reading;
  return std::make_tuple(
      input<Substitution, R::ByPlanLayers>("allowed_substitutes_single", "substitutions", &TablesData::substitutions),
      input<BatchMaterial, R::ByPlanLayers>("batch_materials", "batch_materials", &TablesData::batch_materials),
      input<BomMaterial, R::ByPlanLayers>("bom_materials", "bom_materials", &TablesData::bom_materials),
      input<BatchOperation, R::ByPlanLayers>("batch_operations", "batch_operations", &TablesData::batch_operations),
      input<RouteOperation, R::ByPlanLayers>("route_operations", "route_operations", &TablesData::route_operations),
      input<Bom, R::ByPlanLayers>("boms", "boms", &TablesData::boms),
      input<Route, R::ByPlanLayers>("routes", "routes", &TablesData::routes),
      input<Item, R::ByPlanLayers>("items", "items", &TablesData::items),
      // Schemes of every plan and section: the read queue does not apply.
      input<MrpSchemeRaw, R::WholeTable>("mrp_schemes", "mrp_schemes_raw", &TablesData::mrp_schemes_raw),
      input<DdmrpStockBuffer, R::ByPlanLayers>("ddmrp_stock_buffers", "ddmrp_stock_buffers",
                                               &TablesData::ddmrp_stock_buffers),
      // Builds and resources are read from section Common and written back
      // as results.
      result<Build, R::ByPlanLayers>(
          "builds", "builds", MRP_ONLY, false, [](const TablesData& d, const PlanParams&, int32_t) -> const Table<Build>& { return d.builds; },
          &TablesData::builds),
      // Written with their planning state; a type the plan does not use is
      // left out.
      TableDescriptor<Resource, R::ByPlanLayers, std::vector<ResourceRow>>{
          .table_pg_name = "resources",
          .field_name = "resources_mrp",
          .read_into = &TablesData::resources_mrp,
          .queue_name = "resources",
          .accepted_sections = MRP_OR_APS,
          .has_extension = true,
          .written_rows = written_resources},
      input<Wcg, R::ByPlanLayers>("wcgs", "wcgs", &TablesData::wcgs),
      input<WcgCapacity, R::ByPlanLayers>("wcg_capacities", "wcg_capacities", &TablesData::wcg_capacities),
      // The results of the planners.
      result<Requirement>("requirements", "requirements_mrp", MRP_OR_APS, true,
                          [](const TablesData& d, const PlanParams&, int32_t v) -> const Table<Requirement>& {
                            return v == SECTION_APS ? d.requirements_aps : d.requirements_mrp;
                          }),
      // The reserves, or, with reserves_condense_req_res_pieces, one per
      // requirement and resource, by reserve_id.
      TableDescriptor<Reserve, R::NotRead, std::vector<const Reserve*>>{.table_pg_name = "reserves",
                                                                       .field_name = "reserves_mrp",
                                                                       .queue_name = "reserves",
                                                                       .accepted_sections = ANY_SECTION,
                                                                       .has_extension = true,
                                                                       .written_rows = written_reserves},
      result<ResourcePiece>("resource_pieces", "resource_pieces", ANY_SECTION, false,
                            [](const TablesData& d, const PlanParams&, int32_t) -> const Table<ResourcePiece>& {
                              return d.resource_pieces;
                            }),
      result<RequirementPiece>("requirement_pieces", "requirement_pieces", ANY_SECTION, false,
                               [](const TablesData& d, const PlanParams&, int32_t) -> const Table<RequirementPiece>& {
                                 return d.requirement_pieces;
                               }),
      result<BuildTreeNode>("build_tree_nodes", "build_tree_nodes", MRP_ONLY, false,
                            [](const TablesData& d, const PlanParams&, int32_t) -> const Table<BuildTreeNode>& {
                              return d.build_tree_nodes;
                            }),
      // Operations that begin before the plan's horizon for operations.
      TableDescriptor<ResourceOperation, R::NotRead, std::vector<const ResourceOperation*>>{
          .table_pg_name = "resource_operations",
          .field_name = "resource_operations_mrp",
          .queue_name = "resource_operations",
          .accepted_sections = MRP_OR_APS,
          .written_rows = written_resource_operations},
      result<WcgWorkloadMatrixRow>("wcg_workload_matrix", "wcg_workload_matrix", MRP_ONLY, false,
                                   [](const TablesData& d, const PlanParams&, int32_t) -> const Table<WcgWorkloadMatrixRow>& {
                                     return d.wcg_workload_matrix;
                                   }),
      result_before_horizon<WcgWorkload>(
          "wcg_workload", "wcg_workload", APS_ONLY,
          [](const TablesData& d, const PlanParams& p, int32_t) {
            return rows_before_horizon(d.wcg_workload, &WcgWorkload::date, p, p.wcg_workload_horizon_days);
          }),
      result_before_horizon<WcgOperationWorkload>(
          "wcg_operation_workload", "wcg_operation_workload", APS_ONLY,
          [](const TablesData& d, const PlanParams& p, int32_t) {
            return rows_before_horizon(d.wcg_operation_workload, &WcgOperationWorkload::date, p,
                                       p.wcg_operation_workload_horizon_days);
          }),
      // The user messages. Their references go by the queue name
      // "messages_references".
      TableDescriptor<Message, R::NotRead, const std::vector<Message>&>{
          .table_pg_name = "messages",
          .field_name = "messages",
          .queue_name = "messages",
          .accepted_sections = COMMON_ONLY,
          .written_rows = [](const TablesData& d, const PlanParams&, int32_t) -> const std::vector<Message>& {
            return d.msg_data.messages;
          }},
      TableDescriptor<MessageReference, R::NotRead, const std::vector<MessageReference>&>{
          .table_pg_name = "message_references",
          .field_name = "message_references",
          .queue_name = "messages_references",
          .accepted_sections = COMMON_ONLY,
          .written_rows = [](const TablesData& d, const PlanParams&, int32_t) -> const std::vector<MessageReference>& {
            return d.msg_data.message_references;
          }},
      // The fixed message-type table belongs to no plan: it is emptied and
      // written whole, so it holds one row per type however many plans
      // wrote it.
      TableDescriptor<MessageType, R::NotRead, std::span<const MessageType>, WriteData::None>{
          .table_pg_name = "message_types",
          .field_name = "message_types",
          .queue_name = "message_types",
          .accepted_sections = COMMON_ONLY,
          .deleting = Deleting::WholeTable,
          .written_rows = [](const TablesData&, const PlanParams&, int32_t) { return message_types(); }});
}();

inline constexpr size_t TABLE_COUNT = std::tuple_size_v<std::remove_const_t<decltype(TABLES)>>;

// Runs f(descriptor) for every table, in list order.
template <class F>
void for_each_table(F&& f) {
  std::apply([&](const auto&... table) { (f(table), ...); }, TABLES);
}

// Runs f(descriptor) for the table at `position` in the list.
template <class F>
void visit_table(size_t position, F&& f) {
  size_t i = 0;
  for_each_table([&](const auto& table) {
    if (i++ == position) f(table);
  });
}

// The descriptor of the table whose rows are `Row`.
template <class Row, size_t I = 0>
constexpr const auto& table_of_row() {
  static_assert(I < TABLE_COUNT, "no table has this row type");
  if constexpr (std::is_same_v<typename std::tuple_element_t<I, std::remove_const_t<decltype(TABLES)>>::Row, Row>)
    return std::get<I>(TABLES);
  else
    return table_of_row<Row, I + 1>();
}

// The position of the table that a write-queue row names, or nullopt: a
// name that is no table, or an extension row of a table that has no
// extension table. Names are compared byte for byte.
inline std::optional<size_t> find_written_table(std::string_view queue_name, bool is_extension) {
  std::optional<size_t> found;
  size_t i = 0;
  for_each_table([&](const auto& table) {
    if (!found && table.is_written() && table.queue_name == queue_name && (!is_extension || table.has_extension))
      found = i;
    ++i;
  });
  return found;
}

}  // namespace tekro
