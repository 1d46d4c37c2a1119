// ResourceOperation: one operation of a manufacturing batch at a work-centre group.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct ResourceOperation {};

}  // namespace tekro
