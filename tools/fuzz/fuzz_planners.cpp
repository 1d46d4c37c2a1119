// The planners on a small plan made from the bytes: items, BOMs, routes,
// work-centre groups with capacities, supply schemes, builds, current
// resources with their batch lines, substitutions and stock buffers, and
// the plan parameters, with any value the database could hand over
// (quantities and capacities up to the 64-bit limits, dates from year 1 to
// 9999, negative lead times and work, type codes the metadata does not
// know, links to rows that are missing). Parameters that the reading of
// the plan parameters refuses end the input, as they end the run before
// any table is read.
//
// Post-processing, the MRP, the APS and the external write layouts of
// every result table run on it. Findings: what the sanitizers report,
// hangs, and a stop that does not name its row or parameter or that calls
// itself a program error. A stop is accepted only with a cause line that
// names a table ("таблица `...`") or a plan parameter ("параметр плана
// `...`"), and without an assertion's or a bug's wording.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "core/fixed_point.h"
#include "core/row_writer.h"
#include "core/text_log.h"
#include "core/uid.h"
#include "fuzz_support.h"
#include "params/plan_params.h"
#include "planners/aps/aps_planner.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/postprocess.h"
#include "planning_data/table_registry.h"
#include "planning_data/tables_data.h"
#include "writing/registered_tables.h"

using namespace tekro;

namespace {

constexpr int64_t DAY = SECS_PER_DAY;
// About three years: no pick of the APS horizon goes beyond it.
constexpr int32_t MAX_HORIZON_DAYS = 1100;

Uid kind_uid(char kind, uint64_t n) { return Uid::from_uid_str(fmt::format("{}0000000-0000-0000-0000-{:012x}", kind, n)); }

// Formats every shown log line, as the logging client would, and drops it.
class DroppingSink final : public LogSink {
 public:
  void log_line(int, uint64_t, LogTextProducer producer) override { (void)producer(); }
};

// Values by a leading choice: ordinary ones most of the time, the edges of
// the type and of the supported quantities, or any value at all.
class Values {
 public:
  explicit Values(FuzzedDataProvider& in) : in_(in) {}

  int64_t qty(int64_t unit) {
    switch (in_.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: return in_.ConsumeIntegral<int64_t>();
      case 1: return in_.PickValueInArray({int64_t{0}, int64_t{-1}, MAX_QTY, MAX_QTY + 1,
                                           std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                                           -MAX_QTY});
      case 2: return in_.ConsumeIntegralInRange<int64_t>(-10, 10) * unit;
      default: return in_.ConsumeIntegralInRange<int64_t>(0, 50) * unit + in_.ConsumeIntegralInRange<int64_t>(0, 3);
    }
  }
  int32_t i32(int32_t low, int32_t high) {
    switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: return in_.ConsumeIntegral<int32_t>();
      case 1: return in_.PickValueInArray({int32_t{0}, int32_t{-1}, std::numeric_limits<int32_t>::max(),
                                           std::numeric_limits<int32_t>::min(), int32_t{86400}});
      default: return in_.ConsumeIntegralInRange<int32_t>(low, high);
    }
  }
  int64_t secs() {
    switch (in_.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: return in_.ConsumeIntegral<int64_t>();
      case 1: return in_.PickValueInArray({int64_t{0}, int64_t{-3600}, std::numeric_limits<int64_t>::max(),
                                           std::numeric_limits<int64_t>::min(), MAX_QTY});
      default: return in_.ConsumeIntegralInRange<int64_t>(0, 40) * 3600;
    }
  }
  // Near the plan's begin, at the ends of the years the ERP uses, or any
  // moment of years 1 to 9999. Far dates are rarer: one far capacity row
  // or operation stretches every group's day blocks up to it, which makes
  // a run slow, not different.
  NaiveDateTime date(NaiveDateTime begin) {
    switch (in_.ConsumeIntegralInRange<int>(0, 15)) {
      case 0:
        return in_.PickValueInArray({NaiveDateTime::from_ymd_hms(1, 1, 1), NaiveDateTime::from_ymd_hms(1969, 6, 1),
                                     NaiveDateTime::from_ymd_hms(1969, 12, 31, 23, 59, 59),
                                     NaiveDateTime::from_ymd_hms(1970, 1, 1),
                                     NaiveDateTime::from_ymd_hms(9999, 12, 31),
                                     NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 59, 59)});
      case 1: {
        const int64_t first = NaiveDateTime::from_ymd_hms(1, 1, 1).secs;
        const int64_t last = NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 59, 59).secs;
        return NaiveDateTime{in_.ConsumeIntegralInRange<int64_t>(first, last), 0};
      }
      default:
        return begin.plus_secs(in_.ConsumeIntegralInRange<int64_t>(-20, 60) * DAY +
                               in_.ConsumeIntegralInRange<int64_t>(0, 3) * 6 * 3600);
    }
  }
  // A position among `count` rows, now and then one past them (a link to
  // a missing row).
  uint64_t ref(size_t count) {
    if (count == 0 || in_.ConsumeIntegralInRange<int>(0, 15) == 0) return count + 1;
    return in_.ConsumeIntegralInRange<uint64_t>(1, count);
  }
  size_t count(size_t most) { return in_.ConsumeIntegralInRange<size_t>(0, most); }
  bool flag() { return in_.ConsumeBool(); }

 private:
  FuzzedDataProvider& in_;
};

struct Counts {
  size_t items = 0, depts = 0, boms = 0, routes = 0, wcgs = 0, batches = 0;
};

// Plan parameters as the reading would give them; false when the reading
// refuses them.
bool make_params(PlanParams& params, FuzzedDataProvider& in, Values& v) {
  params.plan_id = kind_uid('7', 3);
  params.master_plan_id = params.plan_id;
  params.plan_begin_date = v.date(NaiveDateTime::from_ymd_hms(2024, 3, 1));
  if (v.flag()) params.mrp_end_date = v.date(params.plan_begin_date);
  // A horizon of years lets one far capacity row or operation stretch
  // every group's day blocks up to it: a run slow for a known reason. Longer
  // picks fold into the short range (the bytes read stay the same), so
  // that a timeout points at something else.
  int32_t horizon = v.i32(0, 400);
  if (horizon > MAX_HORIZON_DAYS) horizon %= MAX_HORIZON_DAYS + 1;
  std::optional<NaiveDateTime> aps_end = params.plan_begin_date.checked_plus_secs(int64_t(horizon) * DAY);
  if (!aps_end) return false;  // the plan row's reading stops, naming the column
  params.aps_end_date = *aps_end;
  params.run_mrp = true;
  params.run_aps = v.flag();
  params.use_routes = v.flag();
  params.log_max_messages_of_same_type = in.ConsumeIntegralInRange<int64_t>(0, 50);
  const int64_t scales[] = {1, 10, 100, 1000, 1'000'000, 1'000'000'000'000};
  params.qty_multiplier = in.PickValueInArray(scales);
  params.norm_multiplier = in.PickValueInArray(scales);
  params.worktime_multiplier = in.PickValueInArray(scales);
  params.tech_loss_percent_multiplier = in.PickValueInArray(scales);
  params.piece_percent_multiplier = in.PickValueInArray(scales);
  params.complete_percent_multiplier = in.PickValueInArray(scales);
  params.substitution_coefficient_multiplier =
      in.PickValueInArray({int64_t{1000}, int64_t{1}, int64_t{3}, int64_t{0}, std::numeric_limits<int64_t>::max()});
  params.eps_qty = v.qty(1);
  params.min_green_indicator_time_secs = v.i32(0, 10 * 86400);
  params.fit_resource_operations_to_leadtime = v.flag();
  params.enable_absolute_tech_loss = v.flag();
  params.enable_relative_tech_loss = v.flag();
  params.log_writing_to_db_progress_every_x_rows = 1000;
  params.write_queue_2 = v.flag();
  params.write_queue_4 = v.flag();
  params.resource_operations_horizon_days = v.i32(0, 400);
  params.wcg_operation_workload_horizon_days = v.i32(0, 400);
  params.wcg_workload_horizon_days = v.i32(0, 400);
  params.manufacturing_default_consolidation_secs = v.i32(0, 7 * 86400);
  params.purchase_default_consolidation_secs = v.i32(0, 7 * 86400);
  params.wcg_matrix_aggregation_window_type = in.PickValueInArray({"day", "week", "month", "quarter", "year", "Day"});
  params.mrp_wcg_workload_use_operation_end_date = v.flag();
  params.use_stock = v.flag();
  params.use_current_lots = v.flag();
  params.use_current_purchases = v.flag();
  params.reserves_condense_req_res_pieces = v.flag();
  params.force_use_current_manufacturing_batches = v.flag();
  params.temp_errors = v.flag();
  for (int32_t code = 1; code <= 4; ++code) params.plan_section_type_to_uid[code] = kind_uid('1', code);
  try {
    params.check_usable();
  } catch (const Error&) {
    return false;
  }
  return true;
}

void make_tables(TablesData& data, const PlanParams& params, FuzzedDataProvider& in, Values& v) {
  const int64_t unit = params.qty_multiplier;
  const NaiveDateTime begin = params.plan_begin_date;
  for (int32_t type = 1; type <= 5; ++type) data.meta_data.build_type_to_uid[type] = kind_uid('2', type);
  for (int32_t type = 1; type <= 7; ++type) data.meta_data.resource_type_to_uid[type] = kind_uid('3', type);
  data.meta_data.plan_section_type_to_uid = params.plan_section_type_to_uid;
  data.msg_data.update_with_plan_params(params);

  Counts n;
  n.items = 1 + v.count(5);
  n.depts = 1 + v.count(2);
  n.boms = v.count(3);
  n.routes = v.count(2);
  n.wcgs = v.count(2);
  n.batches = v.count(3);
  auto item = [&] { return kind_uid('e', v.ref(n.items)); };
  auto dept = [&] { return kind_uid('d', v.ref(n.depts)); };

  for (size_t i = 1; i <= n.items; ++i)
    data.items.push_back(Item{.item_id = kind_uid('e', i),
                              .item_code = data.items.add_text(fmt::format("I{}", i)),
                              .item_name = data.items.add_text(fmt::format("Item {}", i)),
                              .is_integer = v.flag()});
  for (size_t b = 1; b <= n.boms; ++b) {
    data.boms.push_back(Bom{.bom_id = kind_uid('b', b)});
    for (size_t line = v.count(3); line > 0; --line) {
      BomMaterial& row = data.bom_materials.emplace_back();
      row.bom_id = kind_uid('b', v.ref(n.boms));
      row.line_number = v.i32(1, 5);
      row.material_id = item();
      row.norm = v.qty(params.norm_multiplier);
      row.norm_base = v.i32(1, 3);
    }
  }
  for (size_t r = 1; r <= n.routes; ++r) {
    data.routes.push_back(Route{.route_id = kind_uid('c', r)});
    for (size_t op = v.count(3); op > 0; --op) {
      RouteOperation& row = data.route_operations.emplace_back();
      row.route_id = kind_uid('c', v.ref(n.routes));
      row.line_number = v.i32(1, 5);
      row.wcg_id = kind_uid('a', v.ref(n.wcgs));
      row.norm_item_worktime_secs = v.secs();
      row.norm_base_worktime = v.i32(1, 3);
    }
  }
  for (size_t w = 1; w <= n.wcgs; ++w) {
    Wcg& row = data.wcgs.emplace_back();
    row.wcg_id = kind_uid('a', w);
    row.wcg_code = data.wcgs.add_text(fmt::format("W{}", w));
    row.is_critical = v.flag();
    row.capacity_secs = v.flag() ? 28800 : v.qty(1);
    row.is_five_days = v.flag();
  }
  for (size_t c = v.count(4); c > 0; --c) {
    WcgCapacity& row = data.wcg_capacities.emplace_back();
    row.plan_id = v.flag() ? params.plan_id : kind_uid('7', 1);
    row.wcg_id = kind_uid('a', v.ref(n.wcgs));
    row.date = v.date(begin);
    row.capacity_secs = v.flag() ? 3600 : v.qty(1);
  }
  for (size_t s = 1 + v.count(7); s > 0; --s) {
    MrpSchemeRaw& row = data.mrp_schemes_raw.emplace_back();
    row.mrp_scheme_id = kind_uid('8', data.mrp_schemes_raw.size());
    row.item_id = item();
    if (v.flag()) row.dept_id = dept();
    row.providing_type = in.PickValueInArray({1, 2, 2, 3, 6, 0, 9});
    if (row.providing_type == 2 || v.flag()) row.bom_id = kind_uid('b', v.ref(n.boms));
    if (v.flag()) row.route_id = kind_uid('c', v.ref(n.routes));
    row.is_phantom = in.ConsumeIntegralInRange<int>(0, 7) == 0;
    if (row.providing_type == 3 || v.flag()) row.source_dept_id = dept();
    row.leadtime_secs = v.i32(-86400, 10 * 86400);
    row.order_policy = in.PickValueInArray({0, 0, 2, 3, 7});
    row.consolidation_period_secs = v.i32(0, 7 * 86400);
    if (v.flag()) row.fixed_qty = v.qty(unit);
    row.size_constraints.min_qty = v.flag() ? 0 : v.qty(unit);
    row.size_constraints.max_qty = v.flag() ? 0 : v.qty(unit);
    row.size_constraints.multiplicity_qty = v.flag() ? 0 : v.qty(unit);
    row.size_constraints.tech_loss_qty = v.flag() ? 0 : v.qty(unit);
    row.size_constraints.tech_loss_percent = v.flag() ? 0 : v.qty(params.tech_loss_percent_multiplier);
  }
  for (size_t b = v.count(5); b > 0; --b) {
    Build& row = data.builds.emplace_back();
    row.build_id = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? v.i32(0, 3) : int32_t(data.builds.size());
    row.build_type = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? v.i32(1, 9) : 1;
    if (v.flag() || v.flag()) row.product_id = item();
    row.dept_id = dept();
    row.required_qty = v.qty(unit);
    row.due_date = v.date(begin);
  }
  for (size_t r = v.count(5); r > 0; --r) {
    Resource& row = data.resources_mrp.emplace_back();
    row.resource_id = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? v.i32(0, 3) : int32_t(data.resources_mrp.size());
    row.resource_name = data.resources_mrp.add_text(fmt::format("R{}", row.resource_id));
    row.resource_type = in.ConsumeIntegralInRange<int>(0, 15) == 0 ? v.i32(1, 9) : in.ConsumeIntegralInRange(1, 4);
    if (row.resource_type == 3 || row.resource_type == 4 || v.flag()) row.batch_id = kind_uid('f', v.ref(n.batches));
    row.after_qty = v.qty(unit);
    row.reserved_qty = v.flag() ? 0 : v.qty(unit);
    row.before_qty = v.flag() ? row.after_qty : v.qty(unit);
    row.tech_loss_qty = v.flag() ? 0 : v.qty(unit);
    row.item_id = item();
    if (v.flag()) row.delivery_date = v.date(begin);
    if (v.flag()) row.begin_date = v.date(begin);
    if (v.flag()) row.end_date = v.date(begin);
    row.dept_id = dept();
    if (row.resource_type == 4 || v.flag()) row.source_dept_id = dept();
  }
  for (size_t m = v.count(4); m > 0; --m) {
    BatchMaterial& row = data.batch_materials.emplace_back();
    row.batch_id = kind_uid('f', v.ref(n.batches));
    row.line_number = v.i32(1, 5);
    row.ordered_qty = v.qty(unit);
    row.required_qty = v.qty(unit);
    row.material_id = item();
  }
  for (size_t o = v.count(4); o > 0; --o) {
    BatchOperation& row = data.batch_operations.emplace_back();
    row.batch_id = kind_uid('f', v.ref(n.batches));
    row.line_number = v.i32(1, 5);
    row.plan_worktime_secs = v.secs();
    row.fact_worktime_secs = v.flag() ? 0 : v.secs();
    row.wcg_id = kind_uid('a', v.ref(n.wcgs));
  }
  for (size_t s = v.count(3); s > 0; --s) {
    Substitution& row = data.substitutions.emplace_back();
    row.line_number = v.i32(1, 5);
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) row.parent_item_id = item();
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) row.parent_bom_id = kind_uid('b', v.ref(n.boms));
    row.item_id1 = item();
    row.item_id2 = item();
    row.coefficient = v.flag() ? params.substitution_coefficient_multiplier : v.qty(1000);
    row.is_mutual = v.flag();
    row.is_permanent = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  }
  for (size_t s = v.count(2); s > 0; --s) {
    DdmrpStockBuffer& row = data.ddmrp_stock_buffers.emplace_back();
    row.item_id = item();
    row.dept_id = dept();
    row.begin_date = v.date(begin);
    row.min_qty = v.qty(unit);
    row.max_qty = v.qty(unit);
  }
}

// Every result row through its external write layout, as the result stage
// would send it.
void write_results(const TablesData& data, const PlanParams& params) {
  RowWriterExternal writer;
  for_each_table([&](const auto& table) {
    using Descriptor = std::remove_cvref_t<decltype(table)>;
    using Row = typename Descriptor::WrittenRow;
    if constexpr (Descriptor::write_data == WriteData::PlanParams && has_write_layout<Row>) {
      if (!table.is_written()) return;
      for (int32_t section = 1; section <= 4; ++section) {
        if ((table.accepted_sections & section_bit(section)) == 0) continue;
        for (const auto& entry : table.written_rows(data, params, section)) {
          const Row& row = [&]() -> const Row& {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(entry)>>)
              return *entry;
            else
              return entry;
          }();
          write_row(row, writer, params, false, section, false);
          if (table.has_extension) write_row(row, writer, params, false, section, true);
          writer.new_line();
        }
        writer.buf.clear();
      }
    }
  });
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A stop is an outcome only when it names the row or parameter at fault and
// does not call a data fault a program error.
void check_stop_names_its_place(std::string_view text) {
  const bool named = contains(text, "\nCaused by: таблица `") || contains(text, "\nCaused by: параметр плана `");
  const bool program_error = contains(text, "assertion failed") || contains(text, "Это баг") ||
                             contains(text, "ошибка в коде") || contains(text, "This is a bug") ||
                             contains(text, "internal error");
  if (named && !program_error) return;
  std::fprintf(stderr, "stop that names no row or parameter:\n%.*s\n", int(text.size()), text.data());
  FUZZ_CHECK(named && !program_error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Accepted user messages are echoed on standard output; log lines flush it.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  static DroppingSink sink;
  install_log_sink(&sink);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  Values v(in);
  PlanParams params;
  if (!make_params(params, in, v)) return 0;
  TablesData data;
  make_tables(data, params, in, v);
  try {
    postprocess_and_index(data, params);
    run_mrp(data, params);
    if (params.run_aps) run_aps(data, params);
    write_results(data, params);
  } catch (const fuzz::FuzzStop& stop) {
    check_stop_names_its_place(stop.what());
  } catch (const Error& error) {
    check_stop_names_its_place(error_report(error));
  }
  return 0;
}
