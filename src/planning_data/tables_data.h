// TablesData: the whole planning model of one plan: every input table and
// every result table as a Table of rows, the dense keys and index tables
// built from them, the plan's user messages and a copy of the metadata.
//
// Invariants:
//   1. Rows refer to other rows only by position in the owning table
//      (`_i` fields of type Idx<T>, `_i_optional` fields of type OptIdx<T>,
//      `_indices` lists); no row holds a pointer or reference to another row.
//   2. An `_i` field not yet set holds the "not set" value and reading it
//      stops the process; an absent optional index means "no such link",
//      never "not yet set".
//   3. Once the links are resolved and the keys built, no stage removes or
//      reorders rows; new rows are only appended, so every index stays valid
//      for the life of the record. Appending never moves a row (core/table.h).
//   4. The `_aps` tables are row-for-row copies of their `_mrp` versions
//      made when the capacity schedule runs, so an index is valid in both.
//   5. dept_ids[0] is the all-zero department.
//   6. A table's rows hold what is read and their links; what a planner
//      works out per row lives in a state table beside it (`_state`), empty
//      until that planner allocates it and then exactly as long as the
//      table, position for position.
//   7. Text fields point into the arena of their own table (core/text.h),
//      which lives as long as the table and every copy of it.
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
#include "core/table.h"
#include "core/uid.h"
#include "db/meta_data.h"
#include "messages/messages_data.h"
#include "planning_data/item_key.h"
#include "planning_data/item_key_dept.h"
#include "planning_data/resource_state.h"
#include "planning_data/supply_scheme.h"
#include "planning_data/wcg_state.h"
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
  Table<Substitution> substitutions;
  Table<BatchMaterial> batch_materials;
  Table<BatchOperation> batch_operations;
  Table<BomMaterial> bom_materials;
  Table<RouteOperation> route_operations;
  Table<Bom> boms;
  Table<Route> routes;
  Table<Item> items;
  MetaData meta_data;
  MessagesData msg_data;
  Table<MrpSchemeRaw> mrp_schemes_raw;  // the whole `mrp_schemes` table, every plan's
  Table<MrpScheme> mrp_schemes;
  Table<DdmrpStockBuffer> ddmrp_stock_buffers;
  Table<Build> builds;
  Table<Resource> resources_mrp;
  Table<ResourcePiece> resource_pieces;
  Table<Requirement> requirements_mrp;
  Table<RequirementPiece> requirement_pieces;
  Table<Reserve> reserves_mrp;
  Table<ItemKey> item_keys;
  Table<ItemKeyDept> item_key_depts;
  Table<BuildTreeNode> build_tree_nodes;
  Table<ResourceOperation> resource_operations_mrp;
  Table<Wcg> wcgs;
  Table<WcgOperationWorkload> wcg_operation_workload;
  Table<WcgWorkloadMatrixRow> wcg_workload_matrix;
  Table<WcgCapacity> wcg_capacities;
  Table<WcgWorkload> wcg_workload;
  Table<Resource> resources_aps;
  Table<Requirement> requirements_aps;
  Table<ResourceOperation> resource_operations_aps;
  std::vector<Uid> dept_ids;  // by Idx<Dept>
  HashMap<std::pair<Idx<ItemKey>, Idx<Dept>>, Idx<ItemKeyDept>> item_key_depts_index_table;
  std::vector<std::vector<Idx<ItemKeyDept>>> item_key_dept_layers;  // MRP dependency layers, layer 0 first
  // The substitution_indices1 rows of an item-key-department bound to a
  // parent item key (whatever their parent BOM), and those bound to a
  // parent BOM only, each list in row order. Only looked up, never walked.
  HashMap<std::pair<Idx<ItemKeyDept>, Idx<ItemKey>>, std::vector<Idx<Substitution>>>
      substitutions_by_parent_item_key;
  HashMap<std::pair<Idx<ItemKeyDept>, Idx<Bom>>, std::vector<Idx<Substitution>>> substitutions_by_parent_bom;
  Idx<Build> surplus_build_i;
  Idx<Build> tech_loss_build_i;
  Idx<Build> restocking_build_i;
  // The plan's read queue by table name; kept unchanged after loading.
  ReadOptions meta_tables_read_options;
  // (requirement index, resource index) -> the reserves between them, summed;
  // kept only when the plan writes condensed reserves.
  HashMap<std::pair<Idx<Requirement>, Idx<Resource>>, Reserve> reserves_mrp_condensed;

  // Planning state kept beside the tables by the planners (empty until a
  // planner allocates it; then one record per row of its table, at the
  // same position). Chunked like the tables: the MRP appends a state with
  // every resource it makes, and a state never moves once made.
  Table<ResourceState> resources_mrp_state;
  Table<ResourceState> resources_aps_state;
  std::vector<WcgState> wcgs_state;
};

}  // namespace tekro
