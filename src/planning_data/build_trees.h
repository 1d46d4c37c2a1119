// Build trees: the product structure of every ordinary build, appended to
// build_tree_nodes when the plan is post-processed.
//
// A root stands for the build's product at the build's department. A node
// whose scheme is a manufacturing batch with a bill of materials gets one
// child per line of it (the line's item at the scheme's department); a node
// whose scheme is a transfer gets one child, the same item at the source
// department. Nodes are appended in depth-first pre-order. A vertex met
// again on the path from the root is a cycle: user message 12 with the
// items of that path, and the repeat stays an unexpanded leaf with worktimes
// 0. A vertex shared by two branches is expanded in each.
//
// The walk keeps its path on an explicit stack, so the depth of a bill of
// materials never reaches the call stack.
#pragma once

namespace tekro {

struct PlanParams;
struct TablesData;

// Every tree: for each build of type 1 with a resolved product, in table order.
void create_build_tree(TablesData& data, const PlanParams& params);

}  // namespace tekro
