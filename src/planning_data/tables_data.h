// TablesData: the whole planning model of one plan: every input table and
// every result table as a vector of rows, the dense keys and index tables
// built from them, the plan's user messages and a copy of the metadata.
//
// Invariants:
//   1. Rows refer to other rows only by position in the owning vector
//      (`_i` fields, `_i_optional` fields, `_indices` lists); no row holds a
//      pointer or reference to another row.
//   2. An `_i` field not yet set holds UNINITIALIZED_INDEX; an absent
//      optional index means "no such link", never "not yet set".
//   3. Once the links are resolved and the keys built, no stage removes or
//      reorders rows; new rows are only appended, so every index stays valid
//      for the life of the record.
//   4. The `_aps` vectors are row-for-row copies of their `_mrp` versions
//      made when the capacity schedule runs, so an index is valid in both.
//   5. dept_ids[0] is the all-zero department.
//
// Life: loading creates it from the external database
// (planning_data/load_tables.h: input vectors filled, everything else empty,
// the three artificial build indices unset); the pipeline owns it and moves
// it into each planner and back; the writer borrows it
// (writing/result_stage.h); it is dropped when the plan's processing ends.
//
// It is a plain record: the operations on it are free functions in the
// folders that own them, taking the tables they need, so that a planner
// file includes only what it uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/hash.h"
#include "core/index.h"
#include "core/uid.h"
#include "db/meta_data.h"
#include "messages/messages_data.h"
#include "planning_data/item_key.h"
#include "planning_data/item_key_dept.h"
#include "planning_data/supply_scheme.h"
#include "tables/batch_material.h"
#include "tables/batch_operation.h"
#include "tables/bom.h"
#include "tables/bom_material.h"
#include "tables/build.h"
#include "tables/build_tree_node.h"
#include "tables/ddmrp_stock_buffer.h"
#include "tables/item.h"
#include "tables/meta_tables_read_queue_row.h"
#include "tables/mrp_scheme.h"
#include "tables/requirement.h"
#include "tables/requirement_piece.h"
#include "tables/reserve.h"
#include "tables/resource.h"
#include "tables/resource_operation.h"
#include "tables/resource_piece.h"
#include "tables/route.h"
#include "tables/route_operation.h"
#include "tables/substitution.h"
#include "tables/wcg.h"
#include "tables/wcg_capacity.h"
#include "tables/wcg_operation_workload.h"
#include "tables/wcg_workload.h"
#include "tables/wcg_workload_matrix_row.h"

namespace tekro {

struct TablesData {
  std::vector<Substitution> substitutions;
  std::vector<BatchMaterial> batch_materials;
  std::vector<BatchOperation> batch_operations;
  std::vector<BomMaterial> bom_materials;
  std::vector<RouteOperation> route_operations;
  std::vector<Bom> boms;
  std::vector<Route> routes;
  std::vector<Item> items;
  MetaData meta_data;
  MessagesData msg_data;
  std::vector<MrpSchemeRaw> mrp_schemes_raw;  // the whole `mrp_schemes` table, every plan's
  std::vector<MrpScheme> mrp_schemes;
  std::vector<DdmrpStockBuffer> ddmrp_stock_buffers;
  std::vector<Build> builds;
  std::vector<Resource> resources_mrp;
  std::vector<ResourcePiece> resource_pieces;
  std::vector<Requirement> requirements_mrp;
  std::vector<RequirementPiece> requirement_pieces;
  std::vector<Reserve> reserves_mrp;
  std::vector<ItemKey> item_keys;
  std::vector<ItemKeyDept> item_key_depts;
  std::vector<BuildTreeNode> build_tree_nodes;
  std::vector<ResourceOperation> resource_operations_mrp;
  std::vector<Wcg> wcgs;
  std::vector<WcgOperationWorkload> wcg_operation_workload;
  std::vector<WcgWorkloadMatrixRow> wcg_workload_matrix;
  std::vector<WcgCapacity> wcg_capacities;
  std::vector<WcgWorkload> wcg_workload;
  std::vector<Resource> resources_aps;
  std::vector<Requirement> requirements_aps;
  std::vector<ResourceOperation> resource_operations_aps;
  std::vector<Uid> dept_ids;
  // (item key index, department index) -> index into item_key_depts.
  HashMap<std::pair<size_t, size_t>, size_t> item_key_depts_index_table;
  std::vector<std::vector<size_t>> item_key_dept_layers;  // MRP dependency layers, layer 0 first
  size_t surplus_build_i = UNINITIALIZED_INDEX;
  size_t tech_loss_build_i = UNINITIALIZED_INDEX;
  size_t restocking_build_i = UNINITIALIZED_INDEX;
  // The plan's read queue by table name; kept unchanged after loading.
  ReadOptions meta_tables_read_options;
  // (requirement index, resource index) -> the reserves between them, summed.
  HashMap<std::pair<size_t, size_t>, Reserve> reserves_mrp_condensed;
};

}  // namespace tekro
