// ItemKey: an item with a characteristic, the unit that substitutions,
// schemes and stock buffers are kept for. Item keys are numbered densely
// per plan, in first-seen order, by the post-processing.
#pragma once

#include <cstddef>
#include <vector>

#include "core/index.h"
#include "core/uid.h"
#include "tables/links.h"

namespace tekro {

struct ItemKey {
  Uid item_id;  // of items[item_i]
  Idx<Item> item_i;
  Uid characteristic_id;
  // Every item-key-department of this item key, ascending.
  std::vector<Idx<ItemKeyDept>> item_key_dept_indices;
};

}  // namespace tekro
