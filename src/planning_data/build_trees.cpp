#include "planning_data/build_trees.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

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

// "004": a position from 1, at least three digits.
std::string position_code(size_t position) { return fmt::format("{:03}", position); }

const MrpSchemeData::Batch* batch_of(const TablesData& data, OptIdx<MrpScheme> scheme_i) {
  return scheme_i ? data.mrp_schemes[*scheme_i].data.batch() : nullptr;
}

// One node on the path of the walk.
struct Frame {
  size_t node_i;
  Idx<ItemKeyDept> item_key_dept_i;
  size_t next_child = 0;
  size_t child_count = 0;
  bool is_transfer = false;
  bool is_entered = false;
};

}  // namespace

size_t create_build_tree_node_for_build(TablesData& data, const PlanParams& params, size_t build_i) {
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
  node.hierarchy_code = position_code(build_i + 1);
  node.level = 1;
  node.line_number = static_cast<int32_t>(build_i + 1);
  node.root_node_id = node.node_id;
  data.build_tree_nodes.push_back(std::move(node));
  return data.build_tree_nodes.size() - 1;
}

size_t create_build_tree_node_for_child(TablesData& data, const PlanParams& params, size_t parent_node_i,
                                        size_t child_i) {
  const BuildTreeNode& parent = data.build_tree_nodes[parent_node_i];
  const MrpSchemeData::Batch* parent_batch = batch_of(data, parent.mrp_scheme_i_optional);
  if (parent_batch == nullptr) fatal("Это баг. Дочерний узел дерева сборки у узла без схемы партии.");
  const MrpScheme& parent_scheme = data.mrp_schemes[*parent.mrp_scheme_i_optional];

  BuildTreeNode node;
  Idx<ItemKey> item_key_i;
  if (parent_batch->bom_i_optional) {
    const Bom& bom = data.boms[*parent_batch->bom_i_optional];
    const BomMaterial& line = data.bom_materials[bom.bom_material_indices.at(child_i)];
    item_key_i = line.item_key_i;
    line.item_key_i.get("bom_material.item_key_i");
    node.norm = line.norm;
    node.norm_base = line.norm_base;
  } else {
    // Below a transfer: the same item, one for one, at the source department.
    item_key_i = parent.item_key_i_optional.value();
    node.norm = params.norm_multiplier;
    node.norm_base = 1;
  }
  auto found = data.item_key_depts_index_table.find({item_key_i, parent_scheme.source_dept_i});
  if (found != data.item_key_depts_index_table.end()) {
    node.item_key_dept_i_optional = found->second;
    node.mrp_scheme_i_optional = data.item_key_depts[found->second].mrp_scheme_i_optional;
    if (const MrpSchemeData::Batch* batch = batch_of(data, node.mrp_scheme_i_optional)) {
      node.bom_id = batch->bom_id;
      node.route_id = batch->route_id;
    }
  }
  const ItemKey& item_key = data.item_keys[item_key_i];
  node.build_id = parent.build_id;
  node.node_id = static_cast<int32_t>(data.build_tree_nodes.size() + 1);
  node.parent_node_id = parent.node_id;
  node.root_node_id = parent.root_node_id;
  node.dept_id = parent.dept_id;
  node.dept_i = parent.dept_i;
  node.item_id = item_key.item_id;
  node.characteristic_id = item_key.characteristic_id;
  node.item_key_i_optional = item_key_i;
  // A negative build quantity (bad ERP data, reported at the root) gives
  // its components 0.
  node.ordered_qty = apply_norm(std::max<int64_t>(parent.ordered_qty, 0), node.norm, node.norm_base,
                                params.norm_multiplier);
  node.required_qty = apply_norm(std::max<int64_t>(parent.required_qty, 0), node.norm, node.norm_base,
                                 params.norm_multiplier);
  node.hierarchy_code = parent.hierarchy_code + "." + position_code(child_i + 1);
  node.level = parent.level + 1;
  node.line_number = static_cast<int32_t>(child_i + 1);
  data.build_tree_nodes.push_back(std::move(node));
  return data.build_tree_nodes.size() - 1;
}

void create_build_tree_dfs(TablesData& data, const PlanParams& params, size_t node_i, std::vector<bool>& is_used,
                           std::vector<Uid>& cycle_item_ids) {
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
        const MrpScheme& scheme = data.mrp_schemes[*node.mrp_scheme_i_optional];
        frame.item_key_dept_i = scheme.item_key_dept_i;
        cycle_item_ids.push_back(node.item_id.value_or(Uid{}));
        if (is_used[frame.item_key_dept_i.get("k")]) {
          // The vertex is already on the path: the repeat stays a leaf.
          data.msg_data.log_to_db_with_item_references(message_type::DEPENDENCY_CYCLE, MessageRefData::new0(),
                                                       cycle_item_ids);
          cycle_item_ids.pop_back();
          path.pop_back();
        } else {
          is_used[frame.item_key_dept_i.get("k")] = true;
          if (const MrpSchemeData::Batch* batch = scheme.data.batch()) {
            if (batch->bom_i_optional) {
              if (batch->route_i_optional)
                for (Idx<RouteOperation> op_i : data.routes[*batch->route_i_optional].route_operation_indices) {
                  const RouteOperation& op = data.route_operations[op_i];
                  assign_add_qty_checked(node.current_norm_worktime_secs,
                                         mul_div_round(op.norm_item_worktime_secs, 1, op.norm_base_worktime));
                }
              frame.child_count = data.boms[*batch->bom_i_optional].bom_material_indices.size();
            } else if (!batch->is_manufacturing) {
              frame.is_transfer = true;
              frame.child_count = 1;
            }
          }
          node.accum_norm_worktime_secs = node.current_norm_worktime_secs;
          continue;
        }
      }
    } else if (frame.next_child < frame.child_count) {
      size_t child_node_i = create_build_tree_node_for_child(data, params, frame.node_i, frame.next_child++);
      path.push_back(Frame{.node_i = child_node_i});
      continue;
    } else {
      const Idx<ItemKeyDept> k = frame.item_key_dept_i;
      data.item_key_depts[k].norm_worktime = data.build_tree_nodes[frame.node_i].accum_norm_worktime_secs;
      is_used[k.get("k")] = false;
      cycle_item_ids.pop_back();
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

void create_build_tree(TablesData& data, const PlanParams& params) {
  // The walk clears every flag it sets and empties the path on return, so
  // one set serves every tree as a fresh one would.
  std::vector<bool> is_used(data.item_key_depts.size(), false);
  std::vector<Uid> cycle_item_ids;
  for (size_t build_i = 0; build_i < data.builds.size(); ++build_i) {
    const Build& build = data.builds[build_i];
    if (build.build_type != BUILD_TYPE_ORDINARY || !build.product_i_optional) continue;
    size_t root_i = create_build_tree_node_for_build(data, params, build_i);
    create_build_tree_dfs(data, params, root_i, is_used, cycle_item_ids);
  }
}

}  // namespace tekro
