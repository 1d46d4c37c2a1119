// WcgOperationWorkload: the work of one resource operation placed in one schedule block.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct WcgOperationWorkload {};

}  // namespace tekro
