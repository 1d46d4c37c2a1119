// ItemKeyDept: an item key at a department, the vertex of the MRP. It holds
// the supply scheme, the stock-buffer stack, the substitutions in which it
// is the required side, and the requirements and resources of that item key
// there. Numbered densely per plan by the post-processing;
// TablesData::item_key_depts_index_table finds one by (item key, department).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/index.h"
#include "core/uid.h"
#include "tables/links.h"

namespace tekro {

struct ItemKeyDept {
  Uid item_id;
  Uid characteristic_id;
  Uid dept_id;
  // Accumulated norm worktime (seconds) of the last build-tree expansion of
  // this vertex; 0 when no tree expanded it.
  int64_t norm_worktime = 0;
  Idx<Item> item_i;
  Idx<ItemKey> item_key_i;
  Idx<Dept> dept_i;
  std::optional<size_t> mrp_layer_i;  // into item_key_dept_layers; set by the dependency layers
  OptIdx<MrpScheme> mrp_scheme_i_optional;
  // Positions in ddmrp_stock_buffers, latest begin date first: the last
  // element, popped first, is the earliest buffer.
  std::vector<Idx<DdmrpStockBuffer>> minimax_buffer_indices_stack;
  // Substitutions in which this vertex is side 1 (the required item).
  std::vector<Idx<Substitution>> substitution_indices1;
  // Those of them that every requirement here reads: the rows bound to no
  // parent (and rows the substitute search stops on whatever the parent).
  // The rows bound to a parent are in TablesData's parent indices. Both in
  // row order, so that merging them gives substitution_indices1's order.
  std::vector<Idx<Substitution>> unbound_substitution_indices1;
  std::vector<Idx<Requirement>> requirement_indices;
  std::vector<Idx<Resource>> resource_indices;  // into resources_mrp
};

}  // namespace tekro
