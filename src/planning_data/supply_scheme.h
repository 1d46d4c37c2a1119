// MrpScheme: the repaired supply scheme of an item key at a department.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct MrpScheme {};

}  // namespace tekro
