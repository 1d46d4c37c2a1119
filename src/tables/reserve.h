// Reserve: a quantity of one resource piece allocated to one requirement
// piece, with the shortage of the piece and the free quantity of the
// resource before and after. A row of the result table `reserves` with its
// write layout (3 common, 10 main and 14 extension columns).
#pragma once

#include <cstdint>
#include <optional>

#include "core/index.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct RequirementPiece;
struct ResourcePiece;

// The technical-loss percentage column: the reserve has no value for it.
inline constexpr int32_t RESERVE_TECH_LOSSES_PERCENT = -1;

struct Reserve {
  int32_t reserve_id = 0;  // position plus 1
  int32_t requirement_id = 0;
  int32_t requirement_piece_id = 0;  // 0 in a condensed reserve
  int32_t resource_id = 0;
  int32_t resource_piece_id = 0;  // 0 in a condensed reserve
  int32_t build_id = 0;
  std::optional<Uid> mrp_scheme_id;
  int64_t requirement_qty = 0;
  int64_t resource_qty = 0;
  bool is_secondary = false;
  std::optional<int32_t> base_req_id;
  int64_t shortage_before_qty = 0;
  int64_t shortage_after_qty = 0;
  int64_t total_shortage_before_qty = 0;
  int64_t total_shortage_after_qty = 0;
  int64_t resource_before_qty = 0;
  int64_t resource_after_qty = 0;
  int64_t stock_qty = 0;
  int64_t current_purchase_qty = 0;
  int64_t current_batch_qty = 0;
  int64_t new_purchase_qty = 0;
  int64_t new_batch_qty = 0;
  int64_t tech_loss_qty = 0;
  int64_t resource_growth_qty = 0;
  Idx<RequirementPiece> requirement_piece_i;  // unset in a condensed reserve
  Idx<ResourcePiece> resource_piece_i;        // likewise

  template <class W>
  void write_row_common(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("reserve_id", reserve_id);
  }
  template <class W>
  void write_row_main(W& w, const PlanParams&, bool, int32_t) const {
    w.put("requirement_id", requirement_id);
    w.put("requirement_piece_id", requirement_piece_id);
    w.put("resource_id", resource_id);
    w.put("resource_piece_id", resource_piece_id);
    w.put("build_id", build_id);
    w.put("scheme_id", mrp_scheme_id.value_or(Uid{}));
    w.put("requirement_qty", requirement_qty);
    w.put("resource_qty", resource_qty);
    w.put("is_secondary", is_secondary);
    w.put("base_req_id", base_req_id);
  }
  template <class W>
  void write_row_ext(W& w, const PlanParams&, bool, int32_t) const {
    w.put("shortage_before_qty", shortage_before_qty);
    w.put("shortage_after_qty", shortage_after_qty);
    w.put("total_shortage_before_qty", total_shortage_before_qty);
    w.put("total_shortage_after_qty", total_shortage_after_qty);
    w.put("resource_before_qty", resource_before_qty);
    w.put("resource_after_qty", resource_after_qty);
    w.put("resource_growth_qty", resource_growth_qty);
    w.put("tech_losses_qty", tech_loss_qty);
    w.put("tech_losses_percent", RESERVE_TECH_LOSSES_PERCENT);
    w.put("stock_qty", stock_qty);
    w.put("current_purchase_qty", current_purchase_qty);
    w.put("current_batch_qty", current_batch_qty);
    w.put("new_purchase_qty", new_purchase_qty);
    w.put("new_batch_qty", new_batch_qty);
  }
};

}  // namespace tekro
