// ResourceState: what the MRP works out for one resource, kept beside the
// resource table instead of in its rows.
//
// A table of resources is loaded lean (tables/resource.h: what is read and
// the links). The planner that needs a resource's planning state allocates
// one ResourceState per row when it runs, and one more with every resource
// it appends, so that
//
//   data.resources_mrp_state.size() == data.resources_mrp.size()
//
// holds from then on, and resources_mrp_state[i] belongs to resources_mrp[i].
// Until a planner has run, the state table is empty; a plan that runs no
// planner gives every read resource its starting state before writing. The
// APS copies the table of states with the table of resources, row for row.
//
//   for (const Resource& res : data.resources_mrp)
//     data.resources_mrp_state.push_back(ResourceState::of_read_resource(res));
//   ...
//   ResourceState& state = data.resources_mrp_state[TEKRO_INDEX(req.resource_i)];
//   state.is_growth_allowed = false;
//
// Field names and meanings are those of the resource record; each field
// says who changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/index.h"
#include "core/uid.h"
#include "tables/links.h"
#include "tables/resource.h"

namespace tekro {

struct Requirement;
struct ResourcePiece;
struct ResourceOperation;

// Why the MRP created a resource; None for every resource read.
struct ResourceBasis {
  struct Requirement {
    Idx<tekro::Requirement> requirement_i;
    friend bool operator==(const Requirement&, const Requirement&) = default;
  };
  struct DdmrpStockBuffer {
    Idx<tekro::DdmrpStockBuffer> ddmrp_stock_buffer_i;
    friend bool operator==(const DdmrpStockBuffer&, const DdmrpStockBuffer&) = default;
  };
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };

  std::variant<Requirement, DdmrpStockBuffer, None> value{None{}};

  bool is_none() const { return std::holds_alternative<None>(value); }
  friend bool operator==(const ResourceBasis&, const ResourceBasis&) = default;
};

struct ResourceState {
  // Durations: set by the scheduling of the resource's operations; stock
  // takes 0 for both.
  std::optional<int32_t> duration_secs;
  std::optional<int32_t> added_sec;  // seconds added to the duration
  // The supply chain below the resource, rolled up after the MRP run.
  std::optional<NaiveDateTime> early_start;
  std::optional<NaiveDateTime> early_manufacturing_start;  // resources with a BOM
  std::optional<int32_t> time_buffer_secs;                 // begin_date - plan begin date
  std::optional<int32_t> total_duration_secs;              // end_date - early_start
  std::optional<int32_t> total_duration_manufacturing_secs;
  std::optional<int32_t> total_time_buffer_secs;  // early_start - plan begin date
  std::optional<int32_t> total_time_manufacturing_buffer_secs;
  // Colour codes of the buffers: 4 negative, 3 below the green limit, else 2.
  std::optional<int32_t> early_start_proximity_indicator;
  std::optional<int32_t> early_manufacturing_start_proximity_indicator;
  std::optional<int32_t> begin_date_proximity_indicator;
  // A new manufacturing resource's BOM and route, fixed when it is made.
  std::optional<Uid> bom_id;
  std::optional<Uid> route_id;
  std::optional<int32_t> mrp_level;   // deepest level of its pieces
  std::optional<int32_t> mrp_number;  // order in which the MRP first used it
  Uid consolidation_split_id;         // the consolidation group of a new resource
  // Work times, rolled up after the MRP run.
  int64_t current_plan_worktime = 0;
  int64_t current_fact_worktime = 0;
  int64_t current_stock_worktime = 0;
  int64_t accum_plan_worktime = 0;
  int64_t accum_fact_worktime = 0;
  int64_t accum_stock_worktime = 0;
  int64_t accum_norm_worktime = 0;
  int64_t accum_plan_order_worktime = 0;
  int64_t accum_fact_order_worktime = 0;
  int64_t accum_stock_order_worktime = 0;
  ResourceBasis basis;
  std::vector<Idx<ResourcePiece>> resource_piece_indices;  // its pieces, in creation order
  std::vector<Idx<Requirement>> child_requirement_indices;  // requirements made for its components
  // Requirements it was reserved for, in the order of the reserves; one
  // reserved for in several reserves in a row is listed once. Only maxima
  // are taken over it, so a repeat would change nothing.
  std::vector<Idx<Requirement>> parent_requirement_indices;
  std::vector<Idx<ResourceOperation>> resource_operation_indices;
  bool is_new = false;  // made by the MRP (types 5 to 7)
  // A requirement due at or after this no longer grows the resource.
  NaiveDateTime consolidation_end;
  bool is_growth_allowed = false;
  int64_t tech_loss_qty_to_write_in_reserves = 0;
  int64_t res_growth_qty_to_write_in_reserves = 0;
  bool is_used_without_force_use = false;  // served a requirement in ordinary netting
  bool is_incorrect = false;               // building its dates or operations failed
  bool is_missing_route = false;           // a manufacturing resource without a route

  // The state a resource read from the plan starts the MRP with: its
  // consolidation window closed (1970-01-01), and, for stock, a duration
  // and added time of 0; every other current resource adds 1 second and
  // waits for its duration to be worked out.
  static ResourceState of_read_resource(const Resource& resource) {
    ResourceState state;
    state.consolidation_end = NaiveDateTime{};
    if (resource.resource_type == 1) {
      state.duration_secs = 0;
      state.added_sec = 0;
    } else {
      state.added_sec = 1;
    }
    return state;
  }
};

}  // namespace tekro
