/*
 * Builds the MRP layers in four steps, run in order by compute_dependency_layers. A union-find
 * merges each item-key-department with its substitutes, and a graph is drawn between the group
 * roots. A depth-first search from the roots of builds and current batches then keeps every edge
 * except back edges. Finally, peeling from the leaves numbers the layers. The Dsu is shared by all
 * steps, so every edge joins group roots. Non-root vertices, and roots that no search reached,
 * have no edges in the acyclic graph.
 */
#include "planners/mrp/dependency_layers.h"

#include <algorithm>

#include "core/fatal.h"
#include "messages/message_types.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/mrp_records.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// Tree parent of search roots and of vertices that were never reached.
constexpr uint32_t NO_PARENT = UINT32_MAX;

}  // namespace

size_t item_key_dept_of(const TablesData& data, size_t item_key_i, size_t dept_i) {
  // A missing pair stops the run.
  auto it = data.item_key_depts_index_table.find(std::pair{Idx<ItemKey>(item_key_i), Idx<Dept>(dept_i)});
  if (it == data.item_key_depts_index_table.end())
    fatal_fmt("no entry found for key: item key {}, department {}", item_key_i, dept_i);
  return pos(it->second);
}

Dsu::Dsu(size_t n) : link(n) {
  // Each vertex starts as its own group.
  for (size_t i = 0; i < n; ++i) link[i] = static_cast<uint32_t>(i);
}

size_t Dsu::find(size_t x) {
  // An index outside the union-find stops the run.
  if (x >= link.size()) fatal_fmt("assertion failed: x < link.len() ({} >= {})", x, link.size());
  size_t root = x;
  while (link[root] != root) root = link[root];
  // The second pass points every vertex on the way straight at the root, so later finds from them
  // take one step.
  while (link[x] != root) {
    size_t next = link[x];
    link[x] = static_cast<uint32_t>(root);
    x = next;
  }
  return root;
}

void Dsu::unite(size_t x, size_t y) {
  size_t rx = find(x);
  // When both already share a root, that root is linked to itself and nothing changes.
  link[rx] = static_cast<uint32_t>(find(y));
}

Dsu get_substitutions_dsu(const TablesData& data) {
  Dsu dsu(data.item_key_depts.size());
  for (size_t i = 0; i < data.item_key_depts.size(); ++i) {
    const ItemKeyDept& ikd = data.item_key_depts[i];
    for (auto s : ikd.substitution_indices1) {
      const Substitution& sub = data.substitutions[pos(s)];
      // A substitute is merged within the same department as the item-key-department that names
      // it.
      dsu.unite(i, item_key_dept_of(data, pos(sub.item_key_i2), pos(ikd.dept_i)));
    }
  }
  return dsu;
}

Graph get_raw_dependency_graph(const TablesData& data, Dsu& dsu) {
  Graph graph(data.item_key_depts.size());
  auto add_edge = [&](size_t from, size_t to) {
    // Both ends go through find, so edges only leave and enter group roots. An edge between two
    // members of one group becomes a loop on its root, which the search drops as a back edge.
    graph[dsu.find(from)].push_back(static_cast<uint32_t>(dsu.find(to)));
  };
  for (const MrpScheme& scheme : data.mrp_schemes) {
    const MrpSchemeData::Batch* batch = scheme.data.batch();
    // Only batch schemes add edges.
    if (batch == nullptr) continue;
    const size_t from = pos(scheme.item_key_dept_i);
    // A non-manufacturing scheme depends on the same item key in its source department. A
    // manufacturing one depends on each BOM material in its own department, and on nothing when it
    // has no BOM.
    if (!batch->is_manufacturing) {
      add_edge(from, item_key_dept_of(data, pos(scheme.item_key_i), pos(scheme.source_dept_i)));
    } else if (std::optional<size_t> bom_i = opt_pos(batch->bom_i_optional)) {
      for (auto line_i : data.boms[*bom_i].bom_material_indices)
        add_edge(from, item_key_dept_of(data, pos(data.bom_materials[pos(line_i)].item_key_i), pos(scheme.dept_i)));
    }
  }
  // The explosion of current batches and transfers takes their components
  // from the source department when there is one; the graph holds the same
  // edges, or their demand would look like a cycle. A transfer with no
  // other department to come from depends on nothing: an edge to itself
  // would report a cycle that is not one (its explosion is cut anyway).
  for (const Resource& res : data.resources_mrp) {
    const size_t from = pos(res.item_key_dept_i);
    const size_t child_dept = res.source_dept_i_optional ? pos(*res.source_dept_i_optional) : pos(res.dept_i);
    for (auto m : res.batch_material_indices)
      add_edge(from, item_key_dept_of(data, pos(data.batch_materials[pos(m)].item_key_i), child_dept));
    if (res.resource_type == RES_TYPE_CURRENT_TRANSFER && child_dept != pos(res.dept_i))
      add_edge(from, item_key_dept_of(data, pos(res.item_key_i), child_dept));
  }
  // Duplicates out, first insertion kept.
  std::vector<uint32_t> seen(graph.size(), UINT32_MAX);
  for (size_t v = 0; v < graph.size(); ++v) {
    std::vector<uint32_t>& list = graph[v];
    size_t kept = 0;
    for (uint32_t w : list) {
      if (seen[w] == v) continue;
      seen[w] = static_cast<uint32_t>(v);
      list[kept++] = w;
    }
    list.resize(kept);
  }
  return graph;
}

std::vector<uint32_t> get_item_key_dept_indices_used_in_builds(const TablesData& data, Dsu& dsu) {
  std::vector<uint32_t> roots;
  for (const Build& build : data.builds)
    if (build.build_type == BUILD_TYPE_ORDINARY_BUILD && build.item_key_dept_i_optional)
      roots.push_back(static_cast<uint32_t>(dsu.find(pos(*build.item_key_dept_i_optional))));
  for (const Resource& res : data.resources_mrp)
    if (res.resource_type == RES_TYPE_CURRENT_BATCH)
      roots.push_back(static_cast<uint32_t>(dsu.find(pos(res.item_key_dept_i))));
  // Sorting and removing duplicates makes the searches start in ascending order, once per root.
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

std::optional<std::pair<uint32_t, uint32_t>> dfs_with_cycle_detection(uint32_t root, const Graph& raw,
                                                                        std::vector<uint8_t>& states,
                                                                        std::vector<uint32_t>& tree_parents,
                                                                        Graph& acyclic) {
  std::optional<std::pair<uint32_t, uint32_t>> latest_back_edge;
  // (vertex, position of its next successor)
  std::vector<std::pair<uint32_t, uint32_t>> stack;
  states[root] = VERTEX_ON_PATH;
  stack.emplace_back(root, 0);
  while (!stack.empty()) {
    // These are references into the stack's top. Each step takes one successor, so the search
    // keeps its place without recursion.
    auto& [v, next] = stack.back();
    if (next == raw[v].size()) {
      states[v] = VERTEX_FINISHED;
      stack.pop_back();
      continue;
    }
    const uint32_t w = raw[v][next++];
    // A finished successor is a forward or cross edge; it cannot close a cycle, so it is kept.
    if (states[w] == VERTEX_FINISHED) {
      acyclic[v].push_back(w);
    } else if (states[w] == VERTEX_ON_PATH) {
      // A successor still on the path closes a cycle. The edge is left out of the acyclic graph,
      // and only the latest such edge is remembered.
      latest_back_edge = std::pair{v, w};
    } else {
      // Not yet visited: a tree edge, kept, with v recorded as w's parent before w is entered.
      acyclic[v].push_back(w);
      tree_parents[w] = v;
      states[w] = VERTEX_ON_PATH;
      stack.emplace_back(w, 0);  // invalidates v and next: not used after
    }
  }
  return latest_back_edge;
}

void warn_about_graph_cycle(TablesData& data, std::pair<uint32_t, uint32_t> back_edge,
                            const std::vector<uint32_t>& tree_parents) {
  const auto [v, u] = back_edge;
  std::vector<uint32_t> below;  // v up to the vertex just below u
  // Example: a tree path u -> a -> v with back edge v -> u gives below = v, a, reversed to a, v,
  // and the cycle a, v, u, a. A loop v -> v gives u, u.
  for (uint32_t x = v; x != u;) {
    below.push_back(x);
    x = tree_parents[x];
    if (x == NO_PARENT) fatal("assertion failed: the cycle path reaches a vertex without a tree parent");
  }
  std::reverse(below.begin(), below.end());
  std::vector<uint32_t> cycle = below;
  cycle.push_back(u);
  cycle.push_back(below.empty() ? u : below.front());
  std::vector<Uid> item_ids;
  item_ids.reserve(cycle.size());
  // Each vertex is reported through the item of its item-key-department.
  for (uint32_t x : cycle) item_ids.push_back(data.items[pos(data.item_key_depts[x].item_i)].item_id);
  data.msg_data.log_to_db_with_item_references(message_type::DEPENDENCY_CYCLE, MessageRefData::new0(),
                                               std::move(item_ids));
}

AcyclicGraph get_acyclic_subgraph_and_vertex_dfs_states(TablesData& data, Dsu& dsu, const Graph& raw) {
  const size_t n = raw.size();
  AcyclicGraph result{Graph(n), std::vector<uint8_t>(n, VERTEX_NOT_VISITED)};
  std::vector<uint32_t> tree_parents(n, NO_PARENT);
  bool reported = false;
  for (uint32_t root : get_item_key_dept_indices_used_in_builds(data, dsu)) {
    // A root already reached by an earlier search is skipped, so each vertex is searched at most
    // once.
    if (result.states[root] != VERTEX_NOT_VISITED) continue;
    auto back_edge = dfs_with_cycle_detection(root, raw, result.states, tree_parents, result.graph);
    // Later back edges are still dropped from the graph but are not reported.
    if (back_edge && !reported) {
      warn_about_graph_cycle(data, *back_edge, tree_parents);
      reported = true;
    }
  }
  return result;
}

Graph reverse_graph(const Graph& graph) {
  Graph reversed(graph.size());
  for (size_t v = 0; v < graph.size(); ++v)
    for (uint32_t w : graph[v]) reversed[w].push_back(static_cast<uint32_t>(v));
  return reversed;
}

void get_item_key_dept_layers(TablesData& data, Dsu& dsu, const AcyclicGraph& acyclic) {
  const size_t n = acyclic.graph.size();
  const Graph reversed = reverse_graph(acyclic.graph);
  std::vector<int32_t> num_incoming(n);
  // Starts, despite its name, as each vertex's number of successors, and counts down as the
  // successors get their levels.
  for (size_t v = 0; v < n; ++v) num_incoming[v] = static_cast<int32_t>(acyclic.graph[v].size());
  std::vector<std::optional<size_t>> level_of(n);
  std::vector<uint32_t> level;
  // Level 0 holds the reached vertices with no successors; unreached vertices have no edges and
  // stay out.
  for (size_t v = 0; v < n; ++v)
    if (num_incoming[v] == 0 && acyclic.states[v] != VERTEX_NOT_VISITED) level.push_back(static_cast<uint32_t>(v));
  size_t levels = 0;
  std::vector<uint32_t> next;
  while (!level.empty()) {
    next.clear();
    for (uint32_t x : level) level_of[x] = levels;
    for (uint32_t x : level) {
      // A predecessor enters the next level once its last successor is placed, so a vertex's level
      // is the longest path from it down to a leaf.
      for (uint32_t p : reversed[x]) {
        if (num_incoming[p] <= 0) fatal("assertion failed: num_incoming[to] > 0");
        if (--num_incoming[p] == 0 && acyclic.states[p] != VERTEX_NOT_VISITED) next.push_back(p);
      }
    }
    std::swap(level, next);
    ++levels;
  }
  data.item_key_dept_layers.assign(levels, {});
  for (size_t i = 0; i < n; ++i) {
    // Every member of a group takes its root's layer.
    const size_t r = dsu.find(i);
    ItemKeyDept& ikd = data.item_key_depts[i];
    if (acyclic.states[r] != VERTEX_NOT_VISITED) {
      if (!level_of[r]) fatal("assertion failed: a reached group has a layer");
      // Flipped so that needing items come first. In a chain A -> B -> C, C has level 0, B level 1
      // and A level 2; with three levels, A gets layer 0, B layer 1 and C layer 2.
      const size_t layer = levels - 1 - *level_of[r];
      set_opt_link(ikd.mrp_layer_i, layer);
      data.item_key_dept_layers[layer].push_back(Idx<ItemKeyDept>(i));
    } else {
      if (level_of[r]) fatal("assertion failed: an unreached group has no layer");
      // Groups that no search reached are left out of every layer.
      ikd.mrp_layer_i = std::nullopt;
    }
  }
  // Every count reaches zero once all successor edges have been consumed; any count left over
  // stops the run.
  for (int32_t c : num_incoming)
    if (c != 0) fatal("assertion failed: num_incoming.iter().all(|&x| x == 0)");
}

void compute_dependency_layers(TablesData& data) {
  Dsu dsu = get_substitutions_dsu(data);
  Graph raw = get_raw_dependency_graph(data, dsu);
  AcyclicGraph acyclic = get_acyclic_subgraph_and_vertex_dfs_states(data, dsu, raw);
  get_item_key_dept_layers(data, dsu, acyclic);
}

}  // namespace tekro
