// BuildTreeNode: one node of the product structure of a build.
// Its fields come with the planner that produces it.
#pragma once

namespace tekro {

struct BuildTreeNode {};

}  // namespace tekro
