#include "planning_data/build_trees.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "core/index.h"
#include "params/plan_params.h"
#include "messages/message_ref_data.h"
#include "messages/message_types.h"
#include "core/text_log.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

constexpr int32_t BUILD_TYPE_ORDINARY = 1;

// Appends "004": a position from 1, at least three digits. A code is made
// for every node of every tree, so it is written by hand, not formatted.
void append_position_code(std::string& code, size_t position) {
  char digits[20];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = char('0' + position % 10);
    position /= 10;
  } while (position != 0);
  while (end - at < 3) *--at = '0';
  code.append(at, end);
}

const MrpSchemeData::Batch* batch_of(const TablesData& data, OptIdx<MrpScheme> scheme_i) {
  return scheme_i ? data.mrp_schemes[*scheme_i].data.batch() : nullptr;
}

// The worktime of a route per unit, as a node of a batch with that route
// adds it up; a sum that reached the cap is not kept, so that its message
// is logged at every node as before.
int64_t route_norm_worktime_secs(const TablesData& data, Idx<Route> route_i) {
  int64_t secs = 0;
  for (Idx<RouteOperation> op_i : data.routes[route_i].route_operation_indices) {
    const RouteOperation& op = data.route_operations[op_i];
    assign_add_qty_checked(secs, mul_div_round(op.norm_item_worktime_secs, 1, op.norm_base_worktime));
  }
  return secs;
}

// A child of a scheme's vertex, as resolved when a node of that scheme is
// first expanded. A plan repeats its vertices in many trees; resolving each
// child once spares every later node the lookups into the line, the
// item-key-department map, the item key and the child's scheme, which are
// random accesses into tables that grow with the plan.
struct SchemeChild {
  bool is_resolved = false;
  Idx<ItemKey> item_key_i;
  int64_t norm = 0;
  int32_t norm_base = 1;
  OptIdx<ItemKeyDept> item_key_dept_i_optional;
  OptIdx<MrpScheme> mrp_scheme_i_optional;
  std::optional<Uid> bom_id;
  std::optional<Uid> route_id;
  Uid item_id;
  Uid characteristic_id;
};

// What the walk needs of a scheme, resolved at its first node; its
// children's places are laid out before the walk.
struct SchemeWalk {
  bool is_resolved = false;
  bool is_transfer = false;
  Idx<ItemKeyDept> item_key_dept_i;
  OptIdx<Route> route_i_optional;  // of a batch with a bill of materials
  // The route's worktime, summed at the scheme's first node.
  bool is_worktime_kept = false;
  int64_t norm_worktime_secs = 0;
  size_t child_count = 0;
  size_t first_child = 0;  // in BuildTreeWalk::children
};

// The number of children a node of `scheme` gets: a line each of its bill
// of materials, one below a transfer, none otherwise.
size_t child_count_of(const TablesData& data, const MrpScheme& scheme) {
  const MrpSchemeData::Batch* batch = scheme.data.batch();
  if (batch == nullptr) return 0;
  if (batch->bom_i_optional) return data.boms[*batch->bom_i_optional].bom_material_indices.size();
  return batch->is_manufacturing ? 0 : 1;
}

struct BuildTreeWalk {
  // One flag per item-key-department, set while it is on the current path.
  // The walk clears every flag it sets and empties the path on return, so
  // one set serves every tree as a fresh one would.
  std::vector<bool> is_used;
  std::vector<Uid> cycle_item_ids;
  std::vector<SchemeWalk> schemes;  // by scheme
  std::vector<SchemeChild> children;
  // The worktime of each vertex as its last finished subtree left it, moved
  // into item_key_depts at the end.
  std::vector<int64_t> norm_worktimes;
  std::vector<bool> has_norm_worktime;
  std::string code;  // the hierarchy code being composed
};

// One node on the path of the walk.
struct Frame {
  size_t node_i;
  Idx<ItemKeyDept> item_key_dept_i;
  size_t scheme_walk_i = 0;
  size_t next_child = 0;
  size_t child_count = 0;
  bool is_transfer = false;
  bool is_entered = false;
};

SchemeWalk& scheme_walk(const TablesData& data, BuildTreeWalk& walk, Idx<MrpScheme> scheme_i) {
  SchemeWalk& sw = walk.schemes[scheme_i.get("scheme_i")];
  if (sw.is_resolved) return sw;
  const MrpScheme& scheme = data.mrp_schemes[scheme_i];
  sw.is_resolved = true;
  sw.item_key_dept_i = scheme.item_key_dept_i;
  if (const MrpSchemeData::Batch* batch = scheme.data.batch()) {
    if (batch->bom_i_optional) {
      sw.route_i_optional = batch->route_i_optional;
    } else if (!batch->is_manufacturing) {
      sw.is_transfer = true;
    }
  }
  return sw;
}

// Resolves child `child_i` of a node of scheme `parent_scheme_i` whose item
// key is `parent_item_key_i`.
const SchemeChild& scheme_child(const TablesData& data, const PlanParams& params, BuildTreeWalk& walk,
                                const SchemeWalk& sw, Idx<MrpScheme> parent_scheme_i,
                                Idx<ItemKey> parent_item_key_i, size_t child_i) {
  SchemeChild& child = walk.children[sw.first_child + child_i];
  // Below a transfer the child is the parent's own item key, which its
  // vertex has: kept for the item key it was resolved with.
  if (child.is_resolved && (!sw.is_transfer || child.item_key_i == parent_item_key_i)) return child;
  const MrpScheme& parent_scheme = data.mrp_schemes[parent_scheme_i];
  const MrpSchemeData::Batch* parent_batch = parent_scheme.data.batch();
  child = SchemeChild{.is_resolved = true};
  if (parent_batch->bom_i_optional) {
    const Bom& bom = data.boms[*parent_batch->bom_i_optional];
    const BomMaterial& line = data.bom_materials[bom.bom_material_indices.at(child_i)];
    child.item_key_i = line.item_key_i;
    line.item_key_i.get("bom_material.item_key_i");
    child.norm = line.norm;
    child.norm_base = line.norm_base;
  } else {
    // Below a transfer: the same item, one for one, at the source department.
    child.item_key_i = parent_item_key_i;
    child.norm = params.norm_multiplier;
    child.norm_base = 1;
  }
  auto found = data.item_key_depts_index_table.find({child.item_key_i, parent_scheme.source_dept_i});
  if (found != data.item_key_depts_index_table.end()) {
    child.item_key_dept_i_optional = found->second;
    child.mrp_scheme_i_optional = data.item_key_depts[found->second].mrp_scheme_i_optional;
    if (const MrpSchemeData::Batch* batch = batch_of(data, child.mrp_scheme_i_optional)) {
      child.bom_id = batch->bom_id;
      child.route_id = batch->route_id;
    }
  }
  const ItemKey& item_key = data.item_keys[child.item_key_i];
  child.item_id = item_key.item_id;
  child.characteristic_id = item_key.characteristic_id;
  return child;
}

// Appends the root of build `build_i`; returns its position.
size_t create_build_tree_node_for_build(TablesData& data, const PlanParams& params, BuildTreeWalk& walk,
                                        size_t build_i) {
  const Build& build = data.builds[build_i];
  if (build.build_id < 1) fatal("assertion failed: build.build_id >= 1");
  if (!build.item_key_i_optional && !build.is_incorrect) fatal("assertion failed: build.is_incorrect");

  OptIdx<MrpScheme> scheme_i;
  if (build.item_key_dept_i_optional) scheme_i = data.item_key_depts[*build.item_key_dept_i_optional].mrp_scheme_i_optional;
  const MrpSchemeData::Batch* batch = batch_of(data, scheme_i);

  if (build.required_qty < 0)
    TEKRO_LOG(1, "WARNING: Выпуск {}: отрицательное количество {}; количества состава считаются от нуля.",
              build.build_id, build.required_qty);
  BuildTreeNode node;
  if (batch != nullptr) node.mrp_scheme_i_optional = scheme_i;
  if (batch != nullptr && !build.is_incorrect) {
    node.bom_id = batch->bom_id;
    node.route_id = batch->route_id;
  } else {
    node.is_incorrect = true;
  }
  node.build_id = build.build_id;
  node.node_id = static_cast<int32_t>(data.build_tree_nodes.size() + 1);
  node.parent_node_id = 0;
  node.item_id = build.product_id;
  node.characteristic_id = build.characteristic_id;
  node.dept_id = build.dept_id;
  node.dept_i = build.dept_i;
  node.item_key_i_optional = build.item_key_i_optional;
  node.item_key_dept_i_optional = build.item_key_dept_i_optional;
  node.norm = params.norm_multiplier;
  node.norm_base = 1;
  node.ordered_qty = build.required_qty;
  node.required_qty = build.required_qty;
  std::string& code = walk.code;
  code.clear();
  append_position_code(code, build_i + 1);
  node.hierarchy_code = data.build_tree_nodes.texts().add(code);
  node.level = 1;
  node.line_number = static_cast<int32_t>(build_i + 1);
  node.root_node_id = node.node_id;
  data.build_tree_nodes.push_back(std::move(node));
  return data.build_tree_nodes.size() - 1;
}

// Appends child `child_i` (the line of the bill of materials, or 0 below a
// transfer) of node `parent_node_i`, whose scheme is a batch; returns its
// position.
size_t create_build_tree_node_for_child(TablesData& data, const PlanParams& params, BuildTreeWalk& walk,
                                        const SchemeWalk& sw, size_t parent_node_i, size_t child_i) {
  const BuildTreeNode& parent = data.build_tree_nodes[parent_node_i];
  const Idx<MrpScheme> parent_scheme_i = *parent.mrp_scheme_i_optional;
  const Idx<ItemKey> parent_item_key_i = sw.is_transfer ? parent.item_key_i_optional.value() : Idx<ItemKey>();
  const SchemeChild& child = scheme_child(data, params, walk, sw, parent_scheme_i, parent_item_key_i, child_i);

  BuildTreeNode node;
  node.norm = child.norm;
  node.norm_base = child.norm_base;
  node.item_key_dept_i_optional = child.item_key_dept_i_optional;
  node.mrp_scheme_i_optional = child.mrp_scheme_i_optional;
  node.bom_id = child.bom_id;
  node.route_id = child.route_id;
  node.build_id = parent.build_id;
  node.node_id = static_cast<int32_t>(data.build_tree_nodes.size() + 1);
  node.parent_node_id = parent.node_id;
  node.root_node_id = parent.root_node_id;
  node.dept_id = parent.dept_id;
  node.dept_i = parent.dept_i;
  node.item_id = child.item_id;
  node.characteristic_id = child.characteristic_id;
  node.item_key_i_optional = child.item_key_i;
  // A negative build quantity (bad ERP data, reported at the root) gives
  // its components 0.
  node.ordered_qty = apply_norm(std::max<int64_t>(parent.ordered_qty, 0), node.norm, node.norm_base,
                                params.norm_multiplier);
  node.required_qty = apply_norm(std::max<int64_t>(parent.required_qty, 0), node.norm, node.norm_base,
                                 params.norm_multiplier);
  // The codes live in the table's texts: no node holds an allocation of
  // its own, and the parent's code stays where it is.
  std::string& code = walk.code;
  code.assign(parent.hierarchy_code.view());
  code += '.';
  append_position_code(code, child_i + 1);
  node.hierarchy_code = data.build_tree_nodes.texts().add(code);
  node.level = parent.level + 1;
  node.line_number = static_cast<int32_t>(child_i + 1);
  data.build_tree_nodes.push_back(std::move(node));
  return data.build_tree_nodes.size() - 1;
}

// Expands node `node_i` and its subtree; the walk's path state is as given
// again on return.
void create_build_tree_dfs(TablesData& data, const PlanParams& params, BuildTreeWalk& walk, size_t node_i) {
  std::vector<Frame> path{Frame{.node_i = node_i}};
  while (!path.empty()) {
    Frame& frame = path.back();
    const size_t done_node_i = frame.node_i;  // the node that ends this round, unless it continues
    if (!frame.is_entered) {
      frame.is_entered = true;
      BuildTreeNode& node = data.build_tree_nodes[frame.node_i];
      if (!node.mrp_scheme_i_optional) {
        path.pop_back();
      } else {
        const Idx<MrpScheme> scheme_i = *node.mrp_scheme_i_optional;
        SchemeWalk& sw = scheme_walk(data, walk, scheme_i);
        frame.item_key_dept_i = sw.item_key_dept_i;
        frame.scheme_walk_i = scheme_i.get("scheme_i");
        walk.cycle_item_ids.push_back(node.item_id.value_or(Uid{}));
        if (walk.is_used[frame.item_key_dept_i.get("k")]) {
          // The vertex is already on the path: the repeat stays a leaf.
          data.msg_data.log_to_db_with_item_references(message_type::DEPENDENCY_CYCLE, MessageRefData::new0(),
                                                       walk.cycle_item_ids);
          walk.cycle_item_ids.pop_back();
          path.pop_back();
        } else {
          walk.is_used[frame.item_key_dept_i.get("k")] = true;
          if (sw.route_i_optional && sw.is_worktime_kept) {
            node.current_norm_worktime_secs = sw.norm_worktime_secs;
          } else if (sw.route_i_optional) {
            node.current_norm_worktime_secs = route_norm_worktime_secs(data, *sw.route_i_optional);
            sw.norm_worktime_secs = node.current_norm_worktime_secs;
            sw.is_worktime_kept = sw.norm_worktime_secs < MAX_QTY;
          }
          frame.child_count = sw.child_count;
          frame.is_transfer = sw.is_transfer;
          node.accum_norm_worktime_secs = node.current_norm_worktime_secs;
          continue;
        }
      }
    } else if (frame.next_child < frame.child_count) {
      const size_t child_node_i = create_build_tree_node_for_child(
          data, params, walk, walk.schemes[frame.scheme_walk_i], frame.node_i, frame.next_child++);
      path.push_back(Frame{.node_i = child_node_i});
      continue;
    } else {
      const size_t k = frame.item_key_dept_i.get("k");
      walk.norm_worktimes[k] = data.build_tree_nodes[frame.node_i].accum_norm_worktime_secs;
      walk.has_norm_worktime[k] = true;
      walk.is_used[k] = false;
      walk.cycle_item_ids.pop_back();
      path.pop_back();
    }
    // A node is done (a leaf, a cut cycle or a finished subtree): its
    // worktime goes into its parent's.
    if (path.empty()) break;
    const Frame& parent_frame = path.back();
    const BuildTreeNode& child = data.build_tree_nodes[done_node_i];
    const int64_t share = parent_frame.is_transfer ? child.accum_norm_worktime_secs
                                                   : apply_norm(child.accum_norm_worktime_secs, child.norm,
                                                                child.norm_base, params.norm_multiplier);
    assign_add_qty_checked(data.build_tree_nodes[parent_frame.node_i].accum_norm_worktime_secs, share);
  }
}

}  // namespace

void create_build_tree(TablesData& data, const PlanParams& params) {
  BuildTreeWalk walk;
  walk.is_used.assign(data.item_key_depts.size(), false);
  walk.schemes.resize(data.mrp_schemes.size());
  size_t children = 0;
  for (size_t i = 0; i < data.mrp_schemes.size(); ++i) {
    SchemeWalk& sw = walk.schemes[i];
    sw.child_count = child_count_of(data, data.mrp_schemes[Idx<MrpScheme>(i)]);
    sw.first_child = children;
    children += sw.child_count;
  }
  walk.children.resize(children);
  walk.norm_worktimes.assign(data.item_key_depts.size(), 0);
  walk.has_norm_worktime.assign(data.item_key_depts.size(), false);
  for (size_t build_i = 0; build_i < data.builds.size(); ++build_i) {
    const Build& build = data.builds[build_i];
    if (build.build_type != BUILD_TYPE_ORDINARY || !build.product_i_optional) continue;
    size_t root_i = create_build_tree_node_for_build(data, params, walk, build_i);
    create_build_tree_dfs(data, params, walk, root_i);
  }
  for (size_t k = 0; k < walk.norm_worktimes.size(); ++k)
    if (walk.has_norm_worktime[k]) data.item_key_depts[Idx<ItemKeyDept>(k)].norm_worktime = walk.norm_worktimes[k];
}

}  // namespace tekro
