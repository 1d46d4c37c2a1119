// WcgState: what the capacity schedule keeps for one work-centre group,
// beside the `wcgs` table (tables/wcg.h): the APS allocates one per group
// when it runs, and wcgs_state[i] belongs to wcgs[i].
#pragma once

#include <vector>

#include "core/index.h"

namespace tekro {

struct WcgWorkload;

struct WcgState {
  std::vector<Idx<WcgWorkload>> wcg_workload_indices;  // one per day row of the group's schedule
};

}  // namespace tekro
