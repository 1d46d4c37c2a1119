// The write layout of `resources`: a resource's row together with its MRP
// state (planning_data/resource_state.h), 4 common, 39 main and 8
// extension columns. The characteristic is written as the all-zero
// identifier; absent levels, indicators and durations as 0, except
// added_sec and total_time_buffer_secs, which keep the absent marker.
#pragma once

#include <cstdint>
#include <optional>

#include "core/date_time.h"
#include "core/fixed_point.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "planning_data/resource_state.h"
#include "tables/resource.h"

namespace tekro {

// A write view of one resource that holds pointers to a resource row and to its MRP state and owns
// neither. The table writer calls the three write_row_ methods to fill the common, main and
// extension column groups, and each method reads only through these pointers.
struct ResourceRow {
  // Both pointers start at function-local statics, so a default-built row writes an empty
  // resource's columns and never dereferences null. The statics live until the program ends, so
  // the pointers stay valid.
  const Resource* res = &empty_resource();
  const ResourceState* state = &empty_state();

  // What a default row shows: an empty resource (the column-list tests).
  static const Resource& empty_resource() {
    // The static is built on the first call and then shared by every default row.
    static const Resource empty;
    return empty;
  }
  static const ResourceState& empty_state() {
    static const ResourceState empty;
    return empty;
  }

  template <class W>
  void write_row_common(W& w, const PlanParams& params, bool, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    // The section id comes from the plan parameters by variant id; nothing in the resource row
    // affects it.
    w.put("section_id", params.get_section_id(variant_id));
    w.put("resource_id", res->resource_id);
    w.put("item_id", res->item_id);
  }

  // The second parameter, the variant id, goes unused here. is_internal only decides whether the
  // three text columns are written.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t) const {
    const Resource& r = *res;
    const ResourceState& s = *state;
    w.put("resource_name", r.resource_name);
    // With is_internal set, resource_type, item_code and item_name are left out, but
    // resource_type_id is written in both cases.
    if (!is_internal) w.put("resource_type", r.resource_type);
    w.put("resource_type_id", r.resource_type_id);
    if (!is_internal) w.put("item_code", r.item_code);
    if (!is_internal) w.put("item_name", r.item_name);
    w.put("characteristic_id", Uid{});
    // An absent optional identifier is written as a default-built Uid.
    w.put("serial_number_id", r.serial_number_id.value_or(Uid{}));
    w.put("source_dept_id", r.source_dept_id.value_or(Uid{}));
    w.put("purpose_id", r.purpose_id.value_or(Uid{}));
    w.put("is_used", s.is_used_without_force_use);
    w.put("mrp_level", s.mrp_level.value_or(0));
    w.put("mrp_number", s.mrp_number.value_or(0));
    w.put("consolidation_split_id", s.consolidation_split_id);
    // Each ERP basis fills two columns, a type column and an id column, from the single value
    // passed to put_multi_type.
    w.put_multi_type("erp_basis_1c_type", "erp_basis_id", r.erp_basis_id);
    w.put_multi_type("erp_basis2_1c_type", "erp_basis2_id", r.erp_basis2_id);
    w.put("bom_id", s.bom_id.value_or(Uid{}));
    w.put("route_id", s.route_id.value_or(Uid{}));
    w.put("before_qty", r.before_qty);
    w.put("reserved_qty", r.reserved_qty);
    w.put("after_qty", r.after_qty);
    w.put("tech_losses_qty", r.tech_loss_qty);
    w.put("delivery_date", r.delivery_date);
    w.put("begin_date", r.begin_date);
    w.put("end_date", r.end_date);
    w.put("added_sec", s.added_sec);
    w.put("early_start", s.early_start);
    w.put("early_manufacturing_start", s.early_manufacturing_start);
    w.put("early_start_proximity_indicator", s.early_start_proximity_indicator.value_or(0));
    w.put("early_manufacturing_start_proximity_indicator", s.early_manufacturing_start_proximity_indicator.value_or(0));
    w.put("begin_date_proximity_indicator", s.begin_date_proximity_indicator.value_or(0));
    // The day columns come from the same second counts that write_row_ext writes in full as
    // duration_secs and time_buffer_secs.
    w.put("duration_days", whole_days(s.duration_secs));
    w.put("time_buffer_days", whole_days(s.time_buffer_secs));
    w.put("current_plan_worktime", s.current_plan_worktime);
    // The value is 100 times the plan's multiplier, times fact work time, divided by plan work
    // time, computed through mul_div_round_or_0. For example, a multiplier of 1 with fact 30 and
    // plan 120 gives 25.
    w.put("current_complete_percent",
          mul_div_round_or_0(100 * params.complete_percent_multiplier, s.current_fact_worktime, s.current_plan_worktime));
    w.put("dept_id", r.dept_id);
    w.put("scheme_id", r.mrp_scheme_id.value_or(Uid{}));
    w.put("is_incorrect", s.is_incorrect);
  }

  template <class W>
  void write_row_ext(W& w, const PlanParams&, bool, int32_t) const {
    const ResourceState& s = *state;
    w.put("batch_id", res->batch_id.value_or(Uid{}));
    w.put("duration_secs", s.duration_secs.value_or(0));
    w.put("time_buffer_secs", s.time_buffer_secs.value_or(0));
    w.put("total_duration_secs", s.total_duration_secs.value_or(0));
    w.put("total_duration_manufacturing_secs", s.total_duration_manufacturing_secs.value_or(0));
    w.put("total_time_buffer_secs", s.total_time_buffer_secs);
    w.put("total_time_manufacturing_buffer_secs", s.total_time_manufacturing_buffer_secs.value_or(0));
    w.put("current_fact_worktime", s.current_fact_worktime);
  }
};

}  // namespace tekro
