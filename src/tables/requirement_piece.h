// RequirementPiece: the part of one requirement attributed to one build, a
// row of the result table `requirement_pieces` with its write layout (15
// columns, all in the main group, the same in both databases).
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

struct Requirement;
struct ResourcePiece;
struct Reserve;

struct RequirementPiece {
  int32_t requirement_piece_id = 0;  // position plus 1
  int32_t requirement_id = 0;
  int32_t build_id = 0;
  int64_t ordered_qty = 0;
  int64_t required_qty = 0;  // 0 .. MAX_QTY
  int32_t build_type = 0;
  Uid build_type_id;
  int32_t basis_resource_id = 0;        // of the resource piece it was exploded from, else 0
  int32_t basis_resource_piece_id = 0;  // likewise
  std::optional<int32_t> mrp_level;
  std::optional<int64_t> piece_percent;  // set by the writer
  int64_t current_plan_worktime = 0;
  int64_t current_fact_worktime = 0;
  int64_t current_stock_worktime = 0;
  int64_t accum_plan_worktime = 0;
  int64_t accum_fact_worktime = 0;
  int64_t accum_stock_worktime = 0;
  OptIdx<ResourcePiece> basis_res_piece_i;
  Idx<Requirement> requirement_i;
  Idx<Build> build_i;
  Idx<Dept> dept_i;
  std::vector<Idx<Reserve>> child_reserve_indices;

  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    put_piece_prologue(w, params, variant_id, "requirement_piece_id", requirement_piece_id, "requirement_id",
                       requirement_id, build_id);
    w.put("ordered_qty", ordered_qty);
    w.put("required_qty", required_qty);
    w.put("build_type_id", build_type_id);
    w.put("basis_resource_id", basis_resource_id);
    w.put("basis_resource_piece_id", basis_resource_piece_id);
    put_piece_level_and_percent(w, mrp_level, piece_percent);
    w.put("accum_plan_worktime", accum_plan_worktime);
    w.put("accum_fact_worktime", accum_fact_worktime);
    w.put("accum_stock_worktime", accum_stock_worktime);
  }
};

}  // namespace tekro
