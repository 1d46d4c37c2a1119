/*
 * Implements PlanFixture: builders that append one row to a TablesData table and fill in only the
 * identifiers and the few values given, plus calls that run post-processing or foreign-key
 * resolution and return what they printed. All identifiers come from kind_uid, so the tables refer
 * to each other purely through matching fixture numbers, such as a BOM line's bom number equal to
 * add_bom's n. The constructor fixes the multipliers and type mappings that every builder's scaled
 * values assume. messages and obj render messages as comparable strings in the same "code:object"
 * form.
 */
#include "support/planning_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "planning_data/foreign_keys.h"
#include "planning_data/postprocess.h"

namespace tekro::testing {

namespace {

// The kind letter is the first digit and n is the last group, padded with zeros to 12 decimal
// digits: item_uid(5) is e0000000-0000-0000-0000-000000000005.
Uid kind_uid(char kind, int n) { return Uid::from_uid_str(fmt::format("{}0000000-0000-0000-0000-{:012}", kind, n)); }

}  // namespace

// Each kind has its own leading digit, so equal numbers of different kinds never produce equal
// identifiers.
Uid item_uid(int n) { return kind_uid('e', n); }
Uid bom_uid(int n) { return kind_uid('b', n); }
Uid route_uid(int n) { return kind_uid('c', n); }
Uid wcg_uid(int n) { return kind_uid('a', n); }
Uid dept_uid(int n) { return kind_uid('d', n); }
Uid batch_uid(int n) { return kind_uid('f', n); }
Uid characteristic_uid(int n) { return kind_uid('9', n); }
Uid scheme_uid(int n) { return kind_uid('8', n); }
Uid plan_uid(int n) { return kind_uid('7', n); }
Uid build_type_uid(int type) { return kind_uid('6', type); }
Uid resource_type_uid(int type) { return kind_uid('5', type); }

PlanFixture::PlanFixture() {
  // Build types 1 to 5 and resource types 1 to 7 are registered, covering the resource types 1 and
  // 3 and the build type 5 that the MRP helpers use.
  for (int type = 1; type <= 5; ++type) data.meta_data.build_type_to_uid[type] = build_type_uid(type);
  for (int type = 1; type <= 7; ++type) data.meta_data.resource_type_to_uid[type] = resource_type_uid(type);
  // Plan 3 is the plan the run works on; capacity rows are given their plan number explicitly in
  // add_capacity.
  params.plan_id = plan_uid(3);
  // With qty_multiplier and norm_multiplier both at 1000, one whole unit is stored as 1000.
  params.qty_multiplier = 1000;
  params.norm_multiplier = 1000;
  params.substitution_coefficient_multiplier = 1000;
  params.tech_loss_percent_multiplier = 100;
  params.worktime_multiplier = 1;
  params.piece_percent_multiplier = 100;
  params.complete_percent_multiplier = 100;
  params.enable_absolute_tech_loss = true;
  params.enable_relative_tech_loss = true;
}

Item& PlanFixture::add_item(int n, bool is_integer) {
  // Code and name texts are stored in the items table's text store, giving "I5" and "Item 5" for n
  // = 5.
  return data.items.emplace_back(Item{.item_id = item_uid(n),
                                      .item_code = data.items.add_text(fmt::format("I{}", n)),
                                      .item_name = data.items.add_text(fmt::format("Item {}", n)),
                                      .is_integer = is_integer});
}

Bom& PlanFixture::add_bom(int n) { return data.boms.emplace_back(Bom{.bom_id = bom_uid(n)}); }

BomMaterial& PlanFixture::add_bom_line(int bom, int line_number, int material, int64_t norm, int32_t norm_base) {
  BomMaterial& row = data.bom_materials.emplace_back();
  row.bom_id = bom_uid(bom);
  row.line_number = line_number;
  row.material_id = item_uid(material);
  // The norm is stored as given, already scaled; make in the MRP fixture passes units times 1000.
  row.norm = norm;
  row.norm_base = norm_base;
  return row;
}

Route& PlanFixture::add_route(int n) { return data.routes.emplace_back(Route{.route_id = route_uid(n)}); }

RouteOperation& PlanFixture::add_route_op(int route, int line_number, int64_t worktime_secs, int32_t base, int wcg) {
  RouteOperation& row = data.route_operations.emplace_back();
  row.route_id = route_uid(route);
  row.line_number = line_number;
  row.wcg_id = wcg_uid(wcg);
  row.norm_item_worktime_secs = worktime_secs;
  row.norm_base_worktime = base;
  return row;
}

Wcg& PlanFixture::add_wcg(int n) {
  Wcg& row = data.wcgs.emplace_back();
  row.wcg_id = wcg_uid(n);
  return row;
}

WcgCapacity& PlanFixture::add_capacity(int wcg, int plan) {
  WcgCapacity& row = data.wcg_capacities.emplace_back();
  row.wcg_id = wcg_uid(wcg);
  row.plan_id = plan_uid(plan);
  return row;
}

MrpSchemeRaw& PlanFixture::add_scheme(int n, int item, std::optional<int> dept, int32_t providing_type) {
  MrpSchemeRaw& row = data.mrp_schemes_raw.emplace_back();
  row.mrp_scheme_id = scheme_uid(n);
  row.item_id = item_uid(item);
  // Without a department the row's dept_id keeps its default value.
  if (dept) row.dept_id = dept_uid(*dept);
  row.providing_type = providing_type;
  return row;
}

MrpSchemeRaw& PlanFixture::add_manufacturing(int n, int item, int dept, int bom, std::optional<int> route) {
  // Manufacturing schemes use providing type 2, transfers 3, and the MRP fixture's purchase uses
  // 1.
  MrpSchemeRaw& row = add_scheme(n, item, dept, 2);
  row.bom_id = bom_uid(bom);
  if (route) row.route_id = route_uid(*route);
  return row;
}

MrpSchemeRaw& PlanFixture::add_transfer(int n, int item, int dept, std::optional<int> source_dept) {
  MrpSchemeRaw& row = add_scheme(n, item, dept, 3);
  // Without a source department the source_dept_id keeps its default value.
  if (source_dept) row.source_dept_id = dept_uid(*source_dept);
  return row;
}

Build& PlanFixture::add_build(int32_t build_id, std::optional<int> product, int dept, int64_t qty,
                              int32_t build_type) {
  Build& row = data.builds.emplace_back();
  row.build_id = build_id;
  row.build_type = build_type;
  // Without a product the build's product_id keeps its default value.
  if (product) row.product_id = item_uid(*product);
  row.dept_id = dept_uid(dept);
  row.required_qty = qty;
  return row;
}

Resource& PlanFixture::add_resource(int32_t resource_id, int item, int dept, int32_t resource_type,
                                    std::optional<int> batch) {
  Resource& row = data.resources_mrp.emplace_back();
  row.resource_id = resource_id;
  row.item_id = item_uid(item);
  row.dept_id = dept_uid(dept);
  row.resource_type = resource_type;
  // The batch identifier is set only when a batch number is given, as current_batch does.
  if (batch) row.batch_id = batch_uid(*batch);
  return row;
}

BatchMaterial& PlanFixture::add_batch_material(int batch, int line_number, int material) {
  BatchMaterial& row = data.batch_materials.emplace_back();
  row.batch_id = batch_uid(batch);
  row.line_number = line_number;
  row.material_id = item_uid(material);
  return row;
}

BatchOperation& PlanFixture::add_batch_operation(int batch, int line_number, int wcg) {
  BatchOperation& row = data.batch_operations.emplace_back();
  row.batch_id = batch_uid(batch);
  row.line_number = line_number;
  row.wcg_id = wcg_uid(wcg);
  return row;
}

Substitution& PlanFixture::add_substitution(int line_number, int item1, int item2, int64_t coefficient) {
  Substitution& row = data.substitutions.emplace_back();
  row.line_number = line_number;
  row.item_id1 = item_uid(item1);
  row.item_id2 = item_uid(item2);
  row.coefficient = coefficient;
  return row;
}

DdmrpStockBuffer& PlanFixture::add_stock_buffer(int item, int dept, NaiveDateTime begin) {
  DdmrpStockBuffer& row = data.ddmrp_stock_buffers.emplace_back();
  row.item_id = item_uid(item);
  row.dept_id = dept_uid(dept);
  row.begin_date = begin;
  return row;
}

std::string PlanFixture::postprocess() {
  ::testing::internal::CaptureStdout();
  // Anything post-processing prints to stdout is returned instead of reaching the test output.
  postprocess_and_index(data, params);
  return ::testing::internal::GetCapturedStdout();
}

std::string PlanFixture::resolve_foreign_keys() {
  ::testing::internal::CaptureStdout();
  index_foreign_keys_with_error_handling(data);
  return ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> PlanFixture::messages() const {
  std::vector<std::string> texts;
  for (const Message& message : data.msg_data.messages) {
    // Example result: "12 1:<object> 3:<object> items:<uid>,<uid>", with objects in the message's
    // order and items in the order of the message_references table.
    std::string text = std::to_string(message.message_type_id);
    for (const auto& [code, object] : message.objects) text += fmt::format(" {}:{}", code, object);
    bool first = true;
    // Every reference is scanned for every message, matched by message_id; a message with no
    // references gets no " items:" part.
    for (const MessageReference& ref : data.msg_data.message_references) {
      if (ref.message_id != message.message_id) continue;
      text += first ? " items:" : ",";
      text += ref.item_id.to_string();
      first = false;
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

// Gives the same "code:uid" text that messages() writes for each object, for building expected
// lines.
std::string obj(int32_t code, const Uid& uid) { return fmt::format("{}:{}", code, uid); }

}  // namespace tekro::testing
