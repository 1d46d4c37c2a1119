// Build: a product to be made, with its quantity and due date, a row of
// `builds`. The planning model adds builds of its own (the artificial
// restocking, surplus and technical-loss builds, and the forced use of
// current batches), and the whole table is written back as a result under
// section MRP: the read columns in read order between plan_id/section_id
// and is_incorrect, build_type and dept_code for the external database only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/date_time.h"
#include "core/index.h"
#include "core/multi_type.h"
#include "core/text.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "tables/links.h"

namespace tekro {

struct Build {
  int32_t build_id = 0;  // row number within the plan
  int32_t build_type = 0;  // 1 ordinary, 2 restocking, 3 surplus, 4 technical loss, 5 forced use
  std::optional<Uid> product_id;  // absent: a build without a product
  Uid characteristic_id;
  Uid dept_id;
  // Keeps the new resources of different builds apart when the MRP
  // consolidates them per item, department and this key.
  Uid consolidation_split_id;
  int64_t required_qty = 0;
  NaiveDateTime due_date;
  int32_t priority = 0;
  Uid build_type_id;
  Text build_name;
  Uid serial_number_id;
  Uid purpose_id;
  Text dept_code;
  MultiType erp_basis_id;
  MultiType erp_basis2_id;
  Uid order_id;
  Uid customer_id;
  Uid source_id;
  int32_t source_line_number = 0;
  Uid plan_scenario_id;
  int32_t order_type = 0;
  int32_t source_type = 0;
  Idx<Dept> dept_i;
  OptIdx<Item> product_i_optional;
  OptIdx<ItemKey> item_key_i_optional;
  OptIdx<ItemKeyDept> item_key_dept_i_optional;
  bool is_incorrect = false;

  // serial_number_id and purpose_id are plain identifiers here (optional in
  // `resources`): "0" in them is a malformed identifier.
  template <class Reader>
  static Build read_from_row(Reader& reader, const PlanParams&) {
    Build row;
    row.build_id = reader.template get_parsed<int32_t>("build_id");
    row.build_type = reader.template get_parsed<int32_t>("build_type");
    row.build_type_id = reader.template get_parsed<Uid>("build_type_id");
    row.build_name = reader.template get_parsed<Text>("build_name");
    row.required_qty = reader.template get_parsed<int64_t>("required_qty");
    row.due_date = reader.template get_parsed<NaiveDateTime>("due_date");
    row.product_id = reader.template get_parsed<std::optional<Uid>>("product_id");
    row.characteristic_id = reader.template get_parsed<Uid>("characteristic_id");
    row.consolidation_split_id = reader.template get_parsed<Uid>("consolidation_split_id");
    row.dept_id = reader.template get_parsed<Uid>("dept_id");
    row.dept_code = reader.template get_parsed<Text>("dept_code");
    row.serial_number_id = reader.template get_parsed<Uid>("serial_number_id");
    row.purpose_id = reader.template get_parsed<Uid>("purpose_id");
    row.priority = reader.template get_parsed<int32_t>("priority");
    row.erp_basis_id = reader.get_multi_type("erp_basis_1c_type", "erp_basis_id");
    row.erp_basis2_id = reader.get_multi_type("erp_basis2_1c_type", "erp_basis2_id");
    row.order_id = reader.template get_parsed<Uid>("order_id");
    row.customer_id = reader.template get_parsed<Uid>("customer_id");
    row.source_id = reader.template get_parsed<Uid>("source_id");
    row.source_line_number = reader.template get_parsed<int32_t>("source_line_number");
    row.plan_scenario_id = reader.template get_parsed<Uid>("plan_scenario_id");
    row.order_type = reader.template get_parsed<int32_t>("order_type");
    row.source_type = reader.template get_parsed<int32_t>("source_type");
    return row;
  }

  // characteristic_id is always written as the all-zero identifier: the
  // ERP side reads the product's characteristic from its own documents.
  template <class W>
  void write_row_main(W& w, const PlanParams& params, bool is_internal, int32_t variant_id) const {
    w.put("plan_id", params.plan_id);
    w.put("section_id", params.get_section_id(variant_id));
    w.put("build_id", build_id);
    if (!is_internal) w.put("build_type", build_type);
    w.put("build_type_id", build_type_id);
    w.put("build_name", build_name);
    w.put("required_qty", required_qty);
    w.put("due_date", due_date);
    w.put("product_id", product_id);
    w.put("characteristic_id", Uid{});
    w.put("consolidation_split_id", consolidation_split_id);
    w.put("dept_id", dept_id);
    if (!is_internal) w.put("dept_code", dept_code);
    w.put("serial_number_id", serial_number_id);
    w.put("purpose_id", purpose_id);
    w.put("priority", priority);
    w.put_multi_type("erp_basis_1c_type", "erp_basis_id", erp_basis_id);
    w.put_multi_type("erp_basis2_1c_type", "erp_basis2_id", erp_basis2_id);
    w.put("order_id", order_id);
    w.put("customer_id", customer_id);
    w.put("source_id", source_id);
    w.put("source_line_number", source_line_number);
    w.put("plan_scenario_id", plan_scenario_id);
    w.put("order_type", order_type);
    w.put("source_type", source_type);
    w.put("is_incorrect", is_incorrect);
  }
};

}  // namespace tekro
