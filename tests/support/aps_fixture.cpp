/*
 * Builds APS planner input directly in the tables, then runs the planner and renders its workload
 * output as text. The constructor fixes the plan window and a daily matrix window. Wcg rows must
 * be added before capacities or operations refer to them, and a resource before its operations and
 * requirements. add_resource gives each resource a fresh item-key-department vertex and a state
 * row kept parallel to resources_mrp. Operations and requirements are linked through that state.
 * run passes the tables and parameters to run_aps, and workload_tables_text prints the resulting
 * workload tables.
 */
#include "support/aps_fixture.h"

#include <fmt/format.h>

#include "core/row_writer.h"
#include "params/plan_sections.h"
#include "planners/aps/aps_planner.h"
#include "support/planning_fixture.h"
#include "support/result_row_fixture.h"

namespace tekro::testing {

// All fixture dates go through this parser, in the copy-text format.
NaiveDateTime at(std::string_view text) { return NaiveDateTime::parse_copy_text(text); }

ApsFixture::ApsFixture() {
  params = sample_plan_params();
  params.plan_begin_date = at("2024-03-04 00:00:00");  // a Monday
  params.aps_end_date = at("2024-04-04 00:00:00");
  params.wcg_matrix_aggregation_window_type = "day";
}

// The id, code "W{n}" and name "Group {n}" all derive from n, and the texts go into the table's
// text store before the row is appended. Returns the new row's index.
Idx<Wcg> ApsFixture::add_wcg(int n, bool is_critical, int64_t capacity_secs, bool is_five_days) {
  Wcg row;
  row.wcg_id = wcg_uid(n);
  row.wcg_code = data.wcgs.add_text(fmt::format("W{}", n));
  row.wcg_name = data.wcgs.add_text(fmt::format("Group {}", n));
  row.is_critical = is_critical;
  row.capacity_secs = capacity_secs;
  row.is_five_days = is_five_days;
  return data.wcgs.append(row);
}

// The group id is read from the existing row at wcg_i, so that group must already be added. The
// row keeps both the id and the index.
void ApsFixture::add_capacity(Idx<Wcg> wcg_i, std::string_view date, int64_t capacity_secs) {
  WcgCapacity row;
  row.wcg_id = data.wcgs[wcg_i].wcg_id;
  row.date = at(date);
  row.capacity_secs = capacity_secs;
  row.wcg_i = wcg_i;
  data.wcg_capacities.push_back(row);
}

// Each call appends its own vertex carrying only the layer. The resource id is 1-based, so the
// third resource gets id 3, and its type is always 6. Its state is built from the read resource,
// then the duration is overridden. Returns the 0-based index shared by resources_mrp and
// resources_mrp_state.
size_t ApsFixture::add_resource(std::optional<size_t> layer, std::optional<NaiveDateTime> delivery_date,
                                std::optional<int32_t> duration_secs) {
  ItemKeyDept vertex;
  vertex.mrp_layer_i = layer;
  Idx<ItemKeyDept> vertex_i = data.item_key_depts.append(vertex);
  Resource res;
  res.resource_id = static_cast<int32_t>(data.resources_mrp.size() + 1);
  res.resource_type = 6;
  res.item_key_dept_i = vertex_i;
  res.delivery_date = delivery_date;
  size_t res_i = data.resources_mrp.size();
  data.resources_mrp.push_back(res);
  ResourceState state = ResourceState::of_read_resource(res);
  state.duration_secs = duration_secs;
  data.resources_mrp_state.push_back(state);
  return res_i;
}

Idx<ResourceOperation> ApsFixture::add_operation(size_t res_i, Idx<Wcg> wcg_i, int64_t plan_worktime_secs,
                                                 int32_t duration_secs, std::optional<NaiveDateTime> mrp_begin) {
  ResourceOperation op;
  op.resource_operation_id = static_cast<int32_t>(data.resource_operations_mrp.size() + 1);
  op.resource_id = data.resources_mrp[res_i].resource_id;
  op.line_number = static_cast<int32_t>(data.resources_mrp_state[res_i].resource_operation_indices.size() + 1);
  op.wcg_id = data.wcgs[wcg_i].wcg_id;
  op.plan_worktime_secs = plan_worktime_secs;
  op.duration_secs = duration_secs;
  op.operation_number = data.resource_operations_mrp.add_text(fmt::format("{}", op.resource_operation_id * 10));
  op.set_begin_date(mrp_begin.value_or(params.plan_begin_date));
  op.resource_i = Idx<Resource>(res_i);
  op.wcg_i = wcg_i;
  Idx<ResourceOperation> op_i = data.resource_operations_mrp.append(op);
  data.resources_mrp_state[res_i].resource_operation_indices.push_back(op_i);
  return op_i;
}

// The far-off required date is only a placeholder. A consumer becomes the parent resource, and a
// supplier lists this requirement in its state. Returns the 0-based index.
size_t ApsFixture::add_requirement(std::optional<size_t> supplier, std::optional<size_t> consumer) {
  Requirement req;
  req.requirement_id = static_cast<int32_t>(data.requirements_mrp.size() + 1);
  req.required_date = at("2030-01-01 00:00:00");  // the copy resets it
  if (consumer) req.parent_resource_i_optional = Idx<Resource>(*consumer);
  Idx<Requirement> req_i = data.requirements_mrp.append(req);
  if (supplier) data.resources_mrp_state[*supplier].parent_requirement_indices.push_back(req_i);
  return req_i.get("req_i");
}

void ApsFixture::run() {
  run_aps(data, params);
}

// The three tables are joined with "--" lines: the two workload tables in the APS section, then
// the matrix in the MRP section.
std::string workload_tables_text(const TablesData& data, const PlanParams& params) {
  std::string out;
  out += external_rows_text(data.wcg_operation_workload, params, SECTION_APS);
  out += "--\n";
  out += external_rows_text(data.wcg_workload, params, SECTION_APS);
  out += "--\n";
  out += external_rows_text(data.wcg_workload_matrix, params, SECTION_MRP);
  return out;
}

}  // namespace tekro::testing
