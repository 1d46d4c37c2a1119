// MrpScheme: the cleaned supply scheme of one item-key-department: how the
// item key is replenished there (bought, made from a bill of materials,
// transferred from another department, or covered from current resources
// only), with its lead time, consolidation period and batch-size limits.
// Made from the raw rows of `mrp_schemes` by planning_data/supply_schemes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "core/index.h"
#include "core/uid.h"
#include "tables/links.h"
#include "tables/resource.h"

namespace tekro {

// What a scheme does.
struct MrpSchemeData {
  struct Purchase {
    friend bool operator==(const Purchase&, const Purchase&) = default;
  };
  // A manufacturing batch (is_manufacturing, with a bill of materials) or a
  // transfer (no bill of materials, no route).
  struct Batch {
    OptIdx<Bom> bom_i_optional;
    OptIdx<Route> route_i_optional;
    bool is_phantom = false;
    std::optional<Uid> bom_id;
    std::optional<Uid> route_id;
    bool is_manufacturing = false;
    friend bool operator==(const Batch&, const Batch&) = default;
  };
  struct CurrentResourcesOnly {
    friend bool operator==(const CurrentResourcesOnly&, const CurrentResourcesOnly&) = default;
  };
  // The scheme cannot create resources.
  struct Incorrect {
    friend bool operator==(const Incorrect&, const Incorrect&) = default;
  };

  std::variant<Purchase, Batch, CurrentResourcesOnly, Incorrect> value{Incorrect{}};

  const Batch* batch() const { return std::get_if<Batch>(&value); }
  bool is_manufacturing_batch() const {
    const Batch* b = batch();
    return b != nullptr && b->is_manufacturing;
  }
  friend bool operator==(const MrpSchemeData&, const MrpSchemeData&) = default;
};

struct MrpScheme {
  Uid mrp_scheme_id;
  Uid item_id;
  Uid characteristic_id;
  Idx<Item> item_i;
  Idx<ItemKey> item_key_i;
  Uid dept_id;
  Idx<Dept> dept_i;
  Idx<ItemKeyDept> item_key_dept_i;
  // The department that supplies a transfer; the scheme's own department
  // for every other scheme.
  Idx<Dept> source_dept_i;
  int32_t leadtime_secs = 0;
  int32_t consolidation_period_secs = 0;  // -1: no consolidation
  NewResourceSizeConstraints size_constraints;
  MrpSchemeData data;
  // The free quantity of the resources of the scheme's vertex, current ones
  // only of the types the plan uses: a stock buffer's projected stock. Kept
  // exact in 128 bits: quantities read may be as large as 64 bits hold, and
  // a sum capped on the way up could fall below zero on the way down.
  __int128 qty_in_stock_for_minimax = 0;
};

}  // namespace tekro
