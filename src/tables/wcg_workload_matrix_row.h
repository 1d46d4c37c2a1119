// WcgWorkloadMatrixRow: capacity and workloads of a work-centre group over one aggregation window.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct WcgWorkloadMatrixRow {};

}  // namespace tekro
