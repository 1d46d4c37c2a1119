// WcgWorkload: capacity and scheduled work of a work-centre group in one day block.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct WcgWorkload {};

}  // namespace tekro
