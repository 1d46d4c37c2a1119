// ItemKey: an item with a characteristic, numbered densely per plan.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct ItemKey {};

}  // namespace tekro
