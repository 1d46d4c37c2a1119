// The MRP on synthetic plans of growing size: products made from
// sub-assemblies made from purchased materials, with routes, stock,
// substitutes, consolidation windows and a technical loss, and builds
// spread over three months. Prints the time per build: a run that costs
// O(N log N) in its output keeps that figure nearly flat as N grows.
//
// BM_MrpSubstitutes: K products share one purchased component, and each
// product binds a substitution row of that component to itself (by its
// item or by its BOM, alternately). Every requirement of the component may
// use only its own parent's row, so the run should grow about linearly in K.
//
//   build/bench/mrp_bench
#include <benchmark/benchmark.h>

#include <cstdio>

#include <fmt/format.h>

#include "core/hash.h"
#include "params/plan_params.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/postprocess.h"
#include "planning_data/tables_data.h"

namespace {

using namespace tekro;

Uid uid(char kind, int64_t n) { return Uid::from_uid_str(fmt::format("{}0000000-0000-0000-0000-{:012}", kind, n)); }

PlanParams bench_params() {
  PlanParams p;
  p.qty_multiplier = 1000;
  p.norm_multiplier = 1000;
  p.substitution_coefficient_multiplier = 1000;
  p.tech_loss_percent_multiplier = 100;
  p.piece_percent_multiplier = 100;
  p.complete_percent_multiplier = 100;
  p.enable_absolute_tech_loss = true;
  p.enable_relative_tech_loss = true;
  p.use_stock = p.use_current_purchases = p.use_current_lots = true;
  p.use_routes = true;
  p.eps_qty = 1;
  return p;
}

// `builds` builds over products = builds / 8, sub-assemblies = products,
// materials = products / 2.
TablesData synthetic_plan(int64_t builds) {
  TablesData d;
  for (int type = 1; type <= 5; ++type) d.meta_data.build_type_to_uid[type] = uid('6', type);
  for (int type = 1; type <= 7; ++type) d.meta_data.resource_type_to_uid[type] = uid('5', type);
  const int64_t products = std::max<int64_t>(builds / 8, 1);
  const int64_t subs = products;
  const int64_t materials = std::max<int64_t>(products / 2, 2);
  const Uid dept = uid('d', 1);
  const NaiveDateTime start = NaiveDateTime::from_ymd_hms(2025, 1, 1);
  auto item = [&](int64_t n) {
    Item row{.item_id = uid('e', n), .item_code = d.items.add_text(fmt::format("I{}", n))};
    d.items.push_back(row);
  };
  auto scheme = [&](int64_t n, int64_t item_n, int32_t type) -> MrpSchemeRaw& {
    MrpSchemeRaw& s = d.mrp_schemes_raw.emplace_back();
    s.mrp_scheme_id = uid('8', n);
    s.item_id = uid('e', item_n);
    s.dept_id = dept;
    s.providing_type = type;
    s.leadtime_secs = 86400;
    s.consolidation_period_secs = 7 * 86400;
    return s;
  };
  auto made_of = [&](int64_t n, std::initializer_list<int64_t> parts) {
    d.boms.push_back(Bom{.bom_id = uid('b', n)});
    int32_t line = 1;
    for (int64_t part : parts) {
      BomMaterial& m = d.bom_materials.emplace_back();
      m.bom_id = uid('b', n);
      m.line_number = line++;
      m.material_id = uid('e', part);
      m.norm = 1000 + 500 * (line % 2);
    }
    MrpSchemeRaw& s = scheme(n, n, 2);
    s.bom_id = uid('b', n);
  };
  d.wcgs.emplace_back().wcg_id = uid('a', 1);
  const int64_t sub0 = products, mat0 = products + subs;
  for (int64_t n = 0; n < mat0 + materials; ++n) item(n);
  for (int64_t p = 0; p < products; ++p)
    made_of(p, {sub0 + p % subs, sub0 + (p * 7 + 1) % subs, sub0 + (p * 13 + 5) % subs});
  for (int64_t s = 0; s < subs; ++s) {
    made_of(sub0 + s, {mat0 + s % materials, mat0 + (s * 3 + 1) % materials});
    d.mrp_schemes_raw.back().route_id = uid('c', s);
    d.mrp_schemes_raw.back().size_constraints.tech_loss_qty = 10;
    d.routes.push_back(Route{.route_id = uid('c', s)});
    for (int32_t line = 1; line <= 2; ++line) {
      RouteOperation& op = d.route_operations.emplace_back();
      op.route_id = uid('c', s);
      op.line_number = line;
      op.wcg_id = uid('a', 1);
      op.norm_item_worktime_secs = 60 * line;
      op.norm_base_worktime = 1;
    }
  }
  for (int64_t m = 0; m < materials; ++m) {
    scheme(mat0 + m, mat0 + m, 1).size_constraints.multiplicity_qty = 5000;
    Resource& stock = d.resources_mrp.emplace_back();
    stock.resource_id = int32_t(m + 1);
    stock.resource_type = 1;
    stock.item_id = uid('e', mat0 + m);
    stock.dept_id = dept;
    stock.before_qty = stock.after_qty = 20000 * (m % 3);
    if (m % 5 == 0) {
      Substitution& sub = d.substitutions.emplace_back();
      sub.line_number = int32_t(m + 1);
      sub.item_id1 = uid('e', mat0 + m);
      sub.item_id2 = uid('e', mat0 + (m + 1) % materials);
      sub.coefficient = 1000;
    }
  }
  for (int64_t b = 0; b < builds; ++b) {
    Build& build = d.builds.emplace_back();
    build.build_id = int32_t(b + 1);
    build.build_type = 1;
    build.product_id = uid('e', b % products);
    build.dept_id = dept;
    build.required_qty = 1000 * (1 + b % 7);
    build.due_date = start.plus_secs((b * 7919 % 90) * 86400);
  }
  return d;
}

void BM_MrpRun(benchmark::State& state) {
  const PlanParams params = bench_params();
  size_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TablesData data = synthetic_plan(state.range(0));
    postprocess_and_index(data, params);
    state.ResumeTiming();
    run_mrp(data, params);
    rows = data.requirements_mrp.size() + data.requirement_pieces.size() + data.resource_pieces.size() +
           data.reserves_mrp.size() + data.resources_mrp.size() + data.resource_operations_mrp.size();
    state.PauseTiming();
    { TablesData dropped = std::move(data); }
    state.ResumeTiming();
  }
  state.counters["output_rows"] = double(rows);
  state.counters["ns_per_output_row"] =
      benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// K products made of one shared component C (purchased), each binding a
// substitution of C by S to itself: the even ones by their item, the odd
// ones by their BOM. S has stock for about a third of the demand, so early
// requirements draw on it and later ones find its queue empty.
TablesData parent_bound_substitutes_plan(int64_t parents) {
  TablesData d;
  for (int type = 1; type <= 5; ++type) d.meta_data.build_type_to_uid[type] = uid('6', type);
  for (int type = 1; type <= 7; ++type) d.meta_data.resource_type_to_uid[type] = uid('5', type);
  const Uid dept = uid('d', 1);
  const NaiveDateTime start = NaiveDateTime::from_ymd_hms(2025, 1, 1);
  const int64_t component = 0, substitute = 1;
  for (int64_t n = 0; n < parents + 2; ++n)
    d.items.push_back(Item{.item_id = uid('e', n), .item_code = d.items.add_text(fmt::format("I{}", n))});
  auto scheme = [&](int64_t item_n, int32_t type) -> MrpSchemeRaw& {
    MrpSchemeRaw& s = d.mrp_schemes_raw.emplace_back();
    s.mrp_scheme_id = uid('8', item_n);
    s.item_id = uid('e', item_n);
    s.dept_id = dept;
    s.providing_type = type;
    s.leadtime_secs = 86400;
    return s;
  };
  scheme(component, 1);
  scheme(substitute, 1);
  int64_t demand = 0;
  for (int64_t k = 0; k < parents; ++k) {
    const int64_t product = k + 2;
    d.boms.push_back(Bom{.bom_id = uid('b', product)});
    BomMaterial& m = d.bom_materials.emplace_back();
    m.bom_id = uid('b', product);
    m.line_number = int32_t(k + 1);
    m.material_id = uid('e', component);
    m.norm = 1000;
    scheme(product, 2).bom_id = uid('b', product);
    Substitution& sub = d.substitutions.emplace_back();
    sub.line_number = int32_t(k + 1);
    if (k % 2 == 0)
      sub.parent_item_id = uid('e', product);
    else
      sub.parent_bom_id = uid('b', product);
    sub.item_id1 = uid('e', component);
    sub.item_id2 = uid('e', substitute);
    sub.coefficient = 1000;
    Build& build = d.builds.emplace_back();
    build.build_id = int32_t(k + 1);
    build.build_type = 1;
    build.product_id = uid('e', product);
    build.dept_id = dept;
    build.required_qty = 1000 * (1 + k % 3);
    build.due_date = start.plus_secs((k * 7919 % 90) * 86400);
    demand += build.required_qty;
  }
  Resource& stock = d.resources_mrp.emplace_back();
  stock.resource_id = 1;
  stock.resource_type = 1;
  stock.item_id = uid('e', substitute);
  stock.dept_id = dept;
  stock.before_qty = stock.after_qty = demand / 3;
  return d;
}

// The label is a digest of the reserves, to compare the choices of two
// builds, and the number drawn on the substitute.
void BM_MrpSubstitutes(benchmark::State& state) {
  const PlanParams params = bench_params();
  Hasher digest;
  size_t on_substitute = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TablesData data = parent_bound_substitutes_plan(state.range(0));
    postprocess_and_index(data, params);
    state.ResumeTiming();
    run_mrp(data, params);
    state.PauseTiming();
    digest = Hasher();
    on_substitute = 0;
    for (const Reserve& r : data.reserves_mrp) {
      hash_append(digest, r.requirement_id);
      hash_append(digest, r.resource_id);
      hash_append(digest, r.requirement_qty);
      hash_append(digest, r.resource_qty);
      on_substitute += r.resource_id == 1;  // the substitute's stock
    }
    { TablesData dropped = std::move(data); }
    state.ResumeTiming();
  }
  state.SetLabel(fmt::format("reserves {:016x}, {} on the substitute", digest.finish(), on_substitute));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MrpRun)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MrpSubstitutes)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
