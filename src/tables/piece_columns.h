// The columns that rows of `requirement_pieces` and `resource_pieces` write
// alike: one layout for both keeps their shared columns in step.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "params/plan_params.h"

namespace tekro {

// Opens a piece row: plan, section, the piece's own id, the id of the
// requirement or resource it is a part of, and its build. The column names
// must outlive the write (string literals).
template <class W>
void put_piece_prologue(W& w, const PlanParams& params, int32_t variant_id, std::string_view piece_id_col,
                        int32_t piece_id, std::string_view whole_id_col, int32_t whole_id, int32_t build_id) {
  w.put("plan_id", params.plan_id);
  w.put("section_id", params.get_section_id(variant_id));
  w.put(piece_id_col, piece_id);
  w.put(whole_id_col, whole_id);
  w.put("build_id", build_id);
}

// The MRP level (0 when absent) and the piece's percentage of its whole.
template <class W>
void put_piece_level_and_percent(W& w, const std::optional<int32_t>& mrp_level,
                                 const std::optional<int64_t>& piece_percent) {
  w.put("mrp_level", mrp_level.value_or(0));
  w.put("piece_percent", piece_percent);
}

}  // namespace tekro
