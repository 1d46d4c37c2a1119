// Dependency layers of the MRP: item-key-departments merged with their
// substitutes into groups, a graph between the groups (an edge v -> w when
// w supplies a component of v: scheme BOM lines, transfers to their source
// department, batch materials and current transfers), the edges that close
// a cycle dropped (one cycle reported as user message 12), and the groups
// numbered into layers so that every component sits in a later layer than
// each item that needs it. Layer 0 holds the finished products.
//
// Everything here is deterministic: successors keep their first-insertion
// order, roots are taken in ascending index, the search and the union-find
// use explicit loops, so the same data always gives the same layers, also
// with a cycle in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tekro {

struct TablesData;

// Union-find over item-key-departments, without union by rank.
struct Dsu {
  std::vector<uint32_t> link;

  explicit Dsu(size_t n);
  // The root of x, every vertex on the way pointed straight at it.
  size_t find(size_t x);
  // Joins x's group under y's root.
  void unite(size_t x, size_t y);
};

using Graph = std::vector<std::vector<uint32_t>>;

// Search states of a vertex.
inline constexpr uint8_t VERTEX_NOT_VISITED = 0;
inline constexpr uint8_t VERTEX_ON_PATH = 1;
inline constexpr uint8_t VERTEX_FINISHED = 2;

Dsu get_substitutions_dsu(const TablesData& data);
Graph get_raw_dependency_graph(const TablesData& data, Dsu& dsu);
// Representatives of the item-key-departments of ordinary builds and of
// current manufacturing batches, ascending.
std::vector<uint32_t> get_item_key_dept_indices_used_in_builds(const TablesData& data, Dsu& dsu);

struct AcyclicGraph {
  Graph graph;
  std::vector<uint8_t> states;
};
// The raw graph without the edges that close a cycle; reports the latest
// back edge of the first search tree that has one (message 12).
AcyclicGraph get_acyclic_subgraph_and_vertex_dfs_states(TablesData& data, Dsu& dsu, const Graph& raw);

// Searches from `root`; returns the latest back edge (source, target) found.
std::optional<std::pair<uint32_t, uint32_t>> dfs_with_cycle_detection(uint32_t root, const Graph& raw,
                                                                        std::vector<uint8_t>& states,
                                                                        std::vector<uint32_t>& tree_parents,
                                                                        Graph& acyclic);
void warn_about_graph_cycle(TablesData& data, std::pair<uint32_t, uint32_t> back_edge,
                            const std::vector<uint32_t>& tree_parents);
Graph reverse_graph(const Graph& graph);

// Sets item_key_dept_layers and the mrp_layer_i of every item-key-department.
void get_item_key_dept_layers(TablesData& data, Dsu& dsu, const AcyclicGraph& acyclic);

// The whole preparation, in order.
void compute_dependency_layers(TablesData& data);

}  // namespace tekro
