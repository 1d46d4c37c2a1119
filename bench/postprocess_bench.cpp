// Post-processing of a plan of about a million input rows, against the
// floor of sorting the same rows.
//
// The plan: 400,000 builds, 400,000 resources (every tenth a batch with two
// material lines), 200,000 BOM lines in 20,000 BOMs over 2,000 items, a
// scheme per item (one in ten made from a BOM), 20 departments. The floor
// stable-sorts copies of the builds, resources and BOM lines by a shuffled
// key: what any step that touches every row in order costs at least. The
// ratio shows that resolving, numbering and indexing add no step that
// grows faster than the rows.
//
//   build/bench/postprocess_bench [scale]    (scale 1.0 = the plan above)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "params/plan_params.h"
#include "planning_data/postprocess.h"
#include "planning_data/tables_data.h"

namespace {

using namespace tekro;

Uid uid(char kind, uint64_t n) {
  return Uid::from_uid_str(fmt::format("{}{:07x}-0000-0000-0000-{:012x}", kind, n >> 48, n & 0xffffffffffffULL));
}

TablesData make_plan(double scale, PlanParams& params) {
  const size_t items = 2000, depts = 20;
  const size_t boms = size_t(20000 * scale), builds = size_t(400000 * scale), resources = size_t(400000 * scale);
  std::mt19937_64 rng(42);
  TablesData d;
  for (int type = 1; type <= 5; ++type) d.meta_data.build_type_to_uid[type] = uid('6', type);
  for (int type = 1; type <= 7; ++type) d.meta_data.resource_type_to_uid[type] = uid('5', type);
  for (size_t i = 0; i < items; ++i) d.items.push_back(Item{.item_id = uid('e', i), .is_integer = i % 3 == 0});
  for (size_t b = 0; b < boms; ++b) {
    d.boms.push_back(Bom{.bom_id = uid('b', b)});
    for (int line = 1; line <= 10; ++line) {
      BomMaterial& m = d.bom_materials.emplace_back();
      m.bom_id = uid('b', b);
      m.line_number = line;
      m.material_id = uid('e', 1000 + (rng() % 100) * 10 + 1 + rng() % 9);  // purchased materials
      m.norm = 1000 + int64_t(rng() % 5000);
      m.norm_base = 1;
    }
  }
  for (size_t i = 0; i < items; ++i) {
    MrpSchemeRaw& s = d.mrp_schemes_raw.emplace_back();
    s.mrp_scheme_id = uid('8', i);
    s.item_id = uid('e', i);
    if (i % 10 == 0) {
      s.providing_type = 2;
      s.bom_id = uid('b', i % boms);
      s.dept_id = uid('d', 1);
    } else {
      s.providing_type = 1;  // bought by every department
    }
    s.size_constraints.multiplicity_qty = 1000;
  }
  for (size_t i = 0; i < builds; ++i) {
    Build& b = d.builds.emplace_back();
    b.build_id = int32_t(builds - i);
    b.build_type = 1;
    b.product_id = uid('e', rng() % items);
    b.dept_id = uid('d', 1 + rng() % depts);
    b.required_qty = 1000 * int64_t(1 + rng() % 50);
  }
  for (size_t i = 0; i < resources; ++i) {
    Resource& r = d.resources_mrp.emplace_back();
    r.resource_id = int32_t(resources - i);
    r.resource_type = i % 10 == 0 ? 3 : 1;
    r.item_id = uid('e', rng() % items);
    r.dept_id = uid('d', 1 + rng() % depts);
    r.after_qty = 1000;
    if (i % 10 == 0) {
      r.batch_id = uid('f', i);
      for (int line = 1; line <= 2; ++line) {
        BatchMaterial& m = d.batch_materials.emplace_back();
        m.batch_id = uid('f', i);
        m.line_number = line;
        m.material_id = uid('e', rng() % items);
      }
    }
  }
  params.plan_id = uid('7', 3);
  params.qty_multiplier = 1000;
  params.norm_multiplier = 1000;
  params.substitution_coefficient_multiplier = 1000;
  return d;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Stable sort of a copy of `rows` by a shuffled key.
template <class Row>
double sort_floor(const Table<Row>& rows) {
  std::vector<std::pair<uint64_t, Row>> copy;
  copy.reserve(rows.size());
  std::mt19937_64 rng(7);
  for (const Row& row : rows) copy.emplace_back(rng(), row);
  auto start = std::chrono::steady_clock::now();
  std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  PlanParams params;
  TablesData data = make_plan(scale, params);
  const size_t rows = data.builds.size() + data.resources_mrp.size() + data.bom_materials.size() +
                      data.batch_materials.size() + data.boms.size() + data.items.size() + data.mrp_schemes_raw.size();
  const double floor = sort_floor(data.builds) + sort_floor(data.resources_mrp) + sort_floor(data.bom_materials);

  auto start = std::chrono::steady_clock::now();
  postprocess_and_index(data, params);
  const double took = seconds_since(start);

  fmt::print("input rows: {}; build-tree nodes: {}; item-key-departments: {}\n", rows, data.build_tree_nodes.size(),
             data.item_key_depts.size());
  fmt::print("post-processing: {:.3f} s; stable sort of builds, resources and BOM lines: {:.3f} s; ratio {:.2f}\n",
             took, floor, took / floor);
  return 0;
}
