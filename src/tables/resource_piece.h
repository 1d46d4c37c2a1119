// ResourcePiece: the part of one resource attributed to one build (given
// to a requirement by a reserve, booked as technical loss, or left over as
// surplus), a row of the result table `resource_pieces` with its write
// layout (18 columns, all in the main group, the same in both databases).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"
#include "tables/piece_columns.h"

namespace tekro {

struct RequirementPiece;
struct Reserve;

struct ResourcePiece {
  int32_t resource_piece_id = 0;  // position plus 1
  int32_t resource_id = 0;
  int32_t build_id = 0;
  int64_t qty = 0;
  int32_t resource_type = 0;
  Uid resource_type_id;
  int32_t build_type = 0;
  Uid build_type_id;
  std::optional<int32_t> mrp_level;      // the level of the requirement piece it serves
  std::optional<int64_t> piece_percent;  // set by the writer
  int64_t current_plan_worktime = 0;
  int64_t current_fact_worktime = 0;
  int64_t current_stock_worktime = 0;
  int64_t accum_plan_worktime = 0;
  int64_t accum_fact_worktime = 0;
  int64_t accum_stock_worktime = 0;
  // qty by resource type; transfers fill none of them.
  int64_t qty_stock = 0;
  int64_t qty_current_purchase = 0;
  int64_t qty_current_batch = 0;
  int64_t qty_new_purchase = 0;
  int64_t qty_new_batch = 0;
  OptIdx<Reserve> parent_reserve_i;  // the reserve that gave it to a requirement
  Idx<Resource> resource_i;
  Idx<Build> build_i;
  std::vector<Idx<RequirementPiece>> child_requirement_piece_indices;

  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    put_piece_prologue(w, params, variant_id, "resource_piece_id", resource_piece_id, "resource_id", resource_id,
                       build_id);
    w.put("qty", qty);
    w.put("resource_type_id", resource_type_id);
    w.put("build_type_id", build_type_id);
    put_piece_level_and_percent(w, mrp_level, piece_percent);
    w.put("current_plan_worktime", current_plan_worktime);
    w.put("current_fact_worktime", current_fact_worktime);
    w.put("current_stock_worktime", current_stock_worktime);
    w.put("qty_stock", qty_stock);
    w.put("qty_current_purchase", qty_current_purchase);
    w.put("qty_current_batch", qty_current_batch);
    w.put("qty_new_purchase", qty_new_purchase);
    w.put("qty_new_batch", qty_new_batch);
  }
};

}  // namespace tekro
