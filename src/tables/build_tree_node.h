// BuildTreeNode: one node of the product structure of an ordinary build, a
// row of the result table `build_tree_nodes`, with its write layout (the
// same 20 columns in both databases, section MRP only).
//
// A tree is its root (the build's product) and, depth first, the lines of
// the bill of materials of each node's manufacturing scheme, or the same
// item at the source department below a transfer. Quantities are for the
// whole build; worktimes are norm seconds for one unit of the node's item.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/index.h"
#include "core/text.h"
#include "core/uid.h"
#include "core/value_text.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

// The written hierarchy code is cut to this many bytes; the codes hold only
// ASCII digits and dots, so the cut never splits a character.
inline constexpr size_t HIERARCHY_CODE_MAX_BYTES = 100;

struct BuildTreeNode {
  int32_t build_id = 0;
  int32_t node_id = 0;         // position in build_tree_nodes plus 1
  int32_t parent_node_id = 0;  // 0 for a root
  std::optional<Uid> item_id;
  Uid characteristic_id;
  Uid dept_id;  // the build's department, handed down to every node
  int64_t norm = 0;  // per norm_base units of the parent, scaled by norm_multiplier
  int32_t norm_base = 1;
  int64_t ordered_qty = 0;   // for the whole build, scaled by qty_multiplier
  int64_t required_qty = 0;
  OptIdx<MrpScheme> mrp_scheme_i_optional;
  int64_t current_norm_worktime_secs = 0;  // the node's own route
  int64_t accum_norm_worktime_secs = 0;    // own plus the whole subtree
  Text hierarchy_code;                     // "004", "004.002.001", ..., in the table's texts
  int32_t level = 1;
  int32_t line_number = 0;
  bool is_incorrect = false;  // roots only
  int32_t root_node_id = 0;
  std::optional<Uid> bom_id;
  std::optional<Uid> route_id;
  Idx<Dept> dept_i;
  OptIdx<ItemKey> item_key_i_optional;
  OptIdx<ItemKeyDept> item_key_dept_i_optional;

  // Both databases get these columns; the two worktime columns drop the
  // `_secs` of their fields, and is_incorrect stands before root_node_id.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("build_id", build_id);
    w.put("node_id", node_id);
    w.put("parent_node_id", parent_node_id);
    w.put("item_id", item_id);
    w.put("characteristic_id", characteristic_id);
    w.put("norm", norm);
    w.put("norm_base", norm_base);
    w.put("ordered_qty", ordered_qty);
    w.put("required_qty", required_qty);
    w.put("bom_id", bom_id.value_or(Uid{}));
    w.put("route_id", route_id.value_or(Uid{}));
    w.put("current_norm_worktime", current_norm_worktime_secs);
    w.put("accum_norm_worktime", accum_norm_worktime_secs);
    const std::string_view code = hierarchy_code;
    w.put("hierarchy_code", MadeText{code.substr(0, std::min(code.size(), HIERARCHY_CODE_MAX_BYTES))});
    w.put("level", level);
    w.put("line_number", line_number);
    w.put("is_incorrect", is_incorrect);
    w.put("root_node_id", root_node_id);
  }
};

}  // namespace tekro
