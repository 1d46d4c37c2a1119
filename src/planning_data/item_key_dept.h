// ItemKeyDept: an item key at a department: a vertex of the MRP.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct ItemKeyDept {};

}  // namespace tekro
