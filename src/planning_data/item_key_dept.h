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

namespace tekro {

struct ItemKeyDept {
  Uid item_id;
  Uid characteristic_id;
  Uid dept_id;
  // Accumulated norm worktime (seconds) of the last build-tree expansion of
  // this vertex; 0 when no tree expanded it.
  int64_t norm_worktime = 0;
  size_t item_i = UNINITIALIZED_INDEX;
  size_t item_key_i = UNINITIALIZED_INDEX;
  size_t dept_i = UNINITIALIZED_INDEX;
  std::optional<size_t> mrp_layer_i;  // set by the dependency layers
  std::optional<size_t> mrp_scheme_i_optional;
  // Positions in ddmrp_stock_buffers, latest begin date first: the last
  // element, popped first, is the earliest buffer.
  std::vector<size_t> minimax_buffer_indices_stack;
  // Substitutions in which this vertex is side 1 (the required item).
  std::vector<size_t> substitution_indices1;
  std::vector<size_t> requirement_indices;
  std::vector<size_t> resource_indices;  // into resources_mrp
};

}  // namespace tekro
