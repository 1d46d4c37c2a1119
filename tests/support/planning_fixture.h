// Small TablesData fixtures for the planning-data tests: rows are added with
// short numbers instead of identifiers, the metadata knows every build and
// resource type, and the multipliers are 1000.
//
// Identifiers: kind letter and number, e.g. item 7 is
// e0000000-0000-0000-0000-000000000007, department 2 is d0000000-...-0002.
// The add_* helpers return a reference that is valid until the next row of
// the same table is added.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/row_writer.h"
#include "core/uid.h"
#include "params/plan_params.h"
#include "planning_data/tables_data.h"

namespace tekro::testing {

Uid item_uid(int n);
Uid bom_uid(int n);
Uid route_uid(int n);
Uid wcg_uid(int n);
Uid dept_uid(int n);
Uid batch_uid(int n);
Uid characteristic_uid(int n);
Uid scheme_uid(int n);
Uid plan_uid(int n);
Uid build_type_uid(int type);
Uid resource_type_uid(int type);

struct PlanFixture {
  TablesData data;
  PlanParams params;

  PlanFixture();

  Item& add_item(int n, bool is_integer = false);
  Bom& add_bom(int n);
  BomMaterial& add_bom_line(int bom, int line_number, int material, int64_t norm, int32_t norm_base = 1);
  Route& add_route(int n);
  RouteOperation& add_route_op(int route, int line_number, int64_t worktime_secs, int32_t base, int wcg = 1);
  Wcg& add_wcg(int n);
  WcgCapacity& add_capacity(int wcg, int plan);
  // A scheme of item `item`; `dept` absent: a department-less scheme.
  MrpSchemeRaw& add_scheme(int n, int item, std::optional<int> dept, int32_t providing_type);
  MrpSchemeRaw& add_manufacturing(int n, int item, int dept, int bom, std::optional<int> route = std::nullopt);
  MrpSchemeRaw& add_transfer(int n, int item, int dept, std::optional<int> source_dept);
  Build& add_build(int32_t build_id, std::optional<int> product, int dept, int64_t qty, int32_t build_type = 1);
  Resource& add_resource(int32_t resource_id, int item, int dept, int32_t resource_type,
                         std::optional<int> batch = std::nullopt);
  BatchMaterial& add_batch_material(int batch, int line_number, int material);
  BatchOperation& add_batch_operation(int batch, int line_number, int wcg = 1);
  Substitution& add_substitution(int line_number, int item1, int item2, int64_t coefficient = 1000);
  DdmrpStockBuffer& add_stock_buffer(int item, int dept, NaiveDateTime begin);

  // Runs the whole post-processing; returns what it printed (the echo of
  // the user messages).
  std::string postprocess();
  // Foreign keys only.
  std::string resolve_foreign_keys();

  // The recorded messages, one text each: the type id, then each object as
  // "code:text", separated by blanks, then "items:" and the item list when
  // the message names items.
  std::vector<std::string> messages() const;
};

// Positions of links, for comparing with plain numbers.
template <class T>
size_t pos(Idx<T> index) {
  return index.raw();
}
template <class T>
std::optional<size_t> pos(OptIdx<T> index) {
  return index ? std::optional<size_t>(index.raw()) : std::nullopt;
}
template <class T>
std::vector<size_t> positions(const std::vector<Idx<T>>& indices) {
  std::vector<size_t> out;
  for (Idx<T> index : indices) out.push_back(index.raw());
  return out;
}

// `rows` as the external database's COPY text, one line each.
template <class Rows>
std::string external_rows_text(const Rows& rows, const PlanParams& params, int32_t variant_id) {
  RowWriterExternal writer;
  for (const auto& row : rows) {
    write_row(row, writer, params, false, variant_id, false);
    writer.new_line();
  }
  return writer.buf;
}

// "code:text" of an identifier object, for the expected message texts.
std::string obj(int32_t code, const Uid& uid);

}  // namespace tekro::testing
