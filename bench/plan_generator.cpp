// Writes a whole synthetic plan for the end-to-end benchmarks: a factory of
// products made from sub-assemblies and parts three to four levels deep,
// with common raw materials, shared sub-assemblies, routes over about
// twenty work-centre groups, purchase, manufacturing and transfer schemes
// across departments, builds spread over months, stock, open purchases,
// current batches with their materials and operations, substitutions and
// stock buffers.
//
//   plan_generator OUT_DIR [scale=1] [seed=1] [case=base]
//
// OUT_DIR receives one COPY text file per input table (tab-separated, \N for
// absent values) and load.sql, a psql script that loads them with \copy and
// adds the plan's control rows: the plans row, its parameters, the read
// queue and the write queue that has every result table written. The
// script expects a database made by db/external.sql plus the metadata rows
// (object_types, meta_tables, meta_fields) of the sample plan.
//
// The same scale, seed and case give the same files, byte for byte: the
// random numbers come from our own generator, never from the standard
// library's distributions, and every date is fixed.
//
// scale multiplies every count (items, BOMs, builds, resources, ...) and
// the daily capacity of the work-centre groups, whose number stays 20, so
// that the shop's load stays about the same as the plan grows. case picks
// one of the pathological shapes instead of the ordinary plan:
//   saturated      the critical groups get a tenth of the capacity they need
//   zero_capacity  one critical group has no capacity at all, yet has work
//   far_capacity   one capacity row is dated decades after the plan
//   policy3        every scheme has order policy 3 (no consolidation) and
//                  each product has many small builds
//   shared_raw     one raw material is in every bill of materials
//   realistic      the ordinary plan, but the critical groups get the
//                  capacity for about 85-90% of the work that the builds
//                  ask of them before the last due date (the ordinary plan
//                  asks them for some twenty times their capacity there)
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace {

constexpr std::string_view SECTION = "a1000000-0000-0000-0000-000000000001";
constexpr std::string_view COMMON_PLAN = "a0000000-0000-0000-0000-000000000001";
constexpr std::string_view PLAN = "a0000000-0000-0000-0000-000000000010";
constexpr std::string_view WRITE_QUEUE = "a4000000-0000-0000-0000-000000000010";
constexpr std::string_view ZERO = "00000000-0000-0000-0000-000000000000";
constexpr std::string_view NUL = "\\N";
constexpr int64_t QTY = 1000;  // qty_multiplier and norm_multiplier of the plan
constexpr int64_t DAY = 86400;
// 2025-01-06 00:00:00, a Monday: the plan's begin date, in days since 1970.
constexpr int64_t PLAN_BEGIN_DAYS = 20094;

// splitmix64: small, fast and the same on every platform.
struct Rng {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A whole number in [lo, hi].
  int64_t range(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }
  bool chance(double p) { return double(next() >> 11) * 0x1.0p-53 < p; }
};

uint64_t mix(uint64_t x) {
  Rng r{x};
  return r.next();
}

// A random-looking but fixed identifier per kind and number, its first two
// hex digits naming the kind, as the sample plan's identifiers do.
std::string uid(unsigned kind, uint64_t n) {
  uint64_t h = mix((uint64_t(kind) << 40) ^ n);
  uint64_t g = mix(h);
  return fmt::format("{:02x}{:06x}-{:04x}-4{:03x}-8{:03x}-{:012x}", kind, h & 0xffffff, (h >> 24) & 0xffff,
                     (h >> 40) & 0xfff, g & 0xfff, (g >> 12) & 0xffffffffffffULL);
}

std::string date_text(int64_t secs_since_1970) {
  int64_t days = secs_since_1970 / DAY, secs = secs_since_1970 % DAY;
  // Civil date from days (Howard Hinnant's algorithm).
  int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, secs / 3600, secs / 60 % 60, secs % 60);
}

std::string at_day(int64_t day, int64_t secs = 0) { return date_text((PLAN_BEGIN_DAYS + day) * DAY + secs); }

// One table's COPY text file.
struct CopyFile {
  std::string table;
  std::string columns;
  std::string text;
  size_t rows = 0;

  template <typename... Fields>
  void row(const Fields&... fields) {
    bool first = true;
    ((text += first ? "" : "\t", first = false, append(fields)), ...);
    text += '\n';
    ++rows;
  }
  void append(std::string_view v) { text += v; }
  void append(const std::string& v) { text += v; }
  void append(const char* v) { text += v; }
  void append(int64_t v) { text += std::to_string(v); }
  void append(int v) { text += std::to_string(v); }
  void append(bool v) { text += v ? "t" : "f"; }
};

enum class Case { Base, Saturated, ZeroCapacity, FarCapacity, Policy3, SharedRaw, Realistic };

Case parse_case(std::string_view name) {
  if (name == "base") return Case::Base;
  if (name == "saturated") return Case::Saturated;
  if (name == "zero_capacity") return Case::ZeroCapacity;
  if (name == "far_capacity") return Case::FarCapacity;
  if (name == "policy3") return Case::Policy3;
  if (name == "shared_raw") return Case::SharedRaw;
  if (name == "realistic") return Case::Realistic;
  std::fprintf(stderr, "unknown case %.*s\n", int(name.size()), name.data());
  std::exit(2);
}

enum Level { PRODUCT = 0, ASSEMBLY = 1, PART = 2, DETAIL = 3, RAW = 4 };

struct ItemRow {
  std::string id, code, name;
  Level level;
  int home_dept;  // manufacturing department of a made item
  bool is_integer;
};

struct Child {
  size_t item;
  int64_t norm;  // per norm_base units of the parent, scaled
  int norm_base;
};

struct RouteOp {
  int wcg;
  int64_t secs;  // per base units
  int base;
};

constexpr int WCG_COUNT = 20;
constexpr int CRITICAL_WCGS = 3;  // groups 0, 1 and 2
// Builds are due on days 14 to LAST_DUE_DAY of the plan.
constexpr int64_t LAST_DUE_DAY = 200;
const int64_t HOLIDAYS[] = {0, 1, 2, 3, 4, 53, 66, 118, 126, 133, 164, 308};
// The work the MRP plans on a critical group, per second of gross work
// (the builds exploded through the BOMs with no stock, batch or loss): lot
// sizes and losses add more than stock and current batches take away.
// Measured on the realistic shape: seed 1 at scales 1 and 5, seed 2.
constexpr double MRP_WORK_PER_GROSS_WORK = 1.07;
// The share of a critical group's capacity up to the last due date that
// the realistic shape's work takes.
constexpr double REALISTIC_LOAD = 0.875;
// Departments: 0 and 1 make things, 2 buys and stores, 3 is a second store
// that some raw materials come from.
const char* const DEPT_NAMES[] = {"Цех 1", "Цех 2", "Склад", "Склад 2"};
constexpr int DEPTS = 4;

struct Generator {
  double scale;
  Rng rng;
  Case shape;

  std::vector<ItemRow> items;
  std::vector<std::vector<Child>> children;  // by item, made items only
  std::vector<std::vector<RouteOp>> route_ops;  // by item, made items only
  std::vector<int64_t> build_demand;           // scaled quantity ordered, by item
  std::vector<size_t> by_level[5];
  std::vector<std::string> dept_ids;
  std::vector<std::string> wcg_ids;

  CopyFile f_items{"items", "plan_id,section_id,item_id,item_code,item_name,is_integer"};
  CopyFile f_boms{"boms", "plan_id,section_id,bom_id"};
  CopyFile f_bom_materials{"bom_materials",
                           "plan_id,section_id,bom_id,line_number,material_id,characteristic_id,norm,norm_base,"
                           "bom_name,material_name"};
  CopyFile f_routes{"routes", "plan_id,section_id,route_id"};
  CopyFile f_route_operations{"route_operations",
                              "plan_id,section_id,route_id,line_number,tech_operation_id,operation_number,"
                              "operation_type_id,wcg_id,norm_item_worktime_secs,norm_base_worktime"};
  CopyFile f_schemes{"mrp_schemes",
                     "plan_id,section_id,scheme_id,item_id,characteristic_id,dept_id,providing_type,bom_id,"
                     "route_id,is_phantom,source_dept_id,leadtime_secs,order_policy,consolidation_period_secs,"
                     "fixed_qty,batch_minimum_qty,batch_maximum_qty,batch_multiplicity_qty,tech_losses_qty,"
                     "tech_losses_percent"};
  CopyFile f_substitutions{"allowed_substitutes_single",
                           "plan_id,section_id,line_number,parent_item_id,parent_bom_id,parent_characteristic_id,"
                           "item_id1,characteristic_id1,item_id2,characteristic_id2,coefficient,is_mutual,"
                           "is_permanent"};
  CopyFile f_batch_materials{"batch_materials",
                             "plan_id,section_id,batch_id,line_number,material_name,ordered_qty,required_qty,"
                             "material_id,characteristic_id,line_code_1c"};
  CopyFile f_batch_operations{"batch_operations",
                              "plan_id,section_id,batch_id,line_number,operation_number,operation_type_id,"
                              "plan_worktime_secs,fact_worktime_secs,wcg_id"};
  CopyFile f_buffers{"ddmrp_stock_buffers",
                     "plan_id,section_id,item_id,characteristic_id,dept_id,begin_date,minimum_qty,maximum_qty"};
  CopyFile f_wcgs{"wcgs", "plan_id,section_id,wcg_id,wcg_code,wcg_name,is_critical,capacity_secs,is_five_days"};
  CopyFile f_wcg_capacities{"wcg_capacities", "plan_id,section_id,wcg_id,date,capacity_secs"};
  CopyFile f_builds{"builds",
                    "plan_id,section_id,build_id,build_type,build_type_id,build_name,required_qty,due_date,"
                    "product_id,characteristic_id,consolidation_split_id,dept_id,dept_code,serial_number_id,"
                    "purpose_id,priority,erp_basis_1c_type,erp_basis_id,erp_basis2_1c_type,erp_basis2_id,"
                    "order_id,customer_id,source_id,source_line_number,plan_scenario_id,order_type,source_type"};
  CopyFile f_resources{"resources",
                       "plan_id,section_id,resource_id,resource_name,resource_type,item_code,batch_id,item_name,"
                       "before_qty,reserved_qty,after_qty,tech_losses_qty,item_id,characteristic_id,"
                       "serial_number_id,purpose_id,erp_basis_1c_type,erp_basis_id,erp_basis2_1c_type,"
                       "erp_basis2_id,delivery_date,begin_date,end_date,dept_id,source_dept_id,scheme_id"};

  size_t count(double base) const { return std::max<size_t>(1, size_t(std::llround(base * scale))); }

  // Items of every level; the counts at scale 1.
  void make_items() {
    const size_t counts[5] = {count(400), count(600), count(900), count(500), count(700)};
    const char* const prefixes[5] = {"ИЗД", "СБ", "ДЕТ", "ЗАГ", "МАТ"};
    const char* const names[5] = {"Изделие", "Сборочная единица", "Деталь", "Заготовка", "Материал"};
    for (int level = PRODUCT; level <= RAW; ++level) {
      for (size_t n = 1; n <= counts[level]; ++n) {
        ItemRow item;
        item.id = uid(0xe0, items.size() + 1);
        item.code = fmt::format("{}-{:06}", prefixes[level], n);
        item.name = fmt::format("{} {} № {}", names[level], prefixes[level], n);
        item.level = Level(level);
        item.home_dept = level == PRODUCT ? 0 : int(rng.range(0, 1));
        // Raw materials are mostly measured in kilograms and metres.
        item.is_integer = level != RAW || rng.chance(0.3);
        by_level[level].push_back(items.size());
        items.push_back(std::move(item));
      }
    }
    children.resize(items.size());
    route_ops.resize(items.size());
    build_demand.resize(items.size());
    for (const ItemRow& item : items)
      f_items.row(COMMON_PLAN, SECTION, item.id, item.code, item.name, item.is_integer);
  }

  size_t pick(Level level) { return by_level[level][size_t(rng.range(0, int64_t(by_level[level].size()) - 1))]; }

  // A raw material: a tenth of them are the common ones that most items
  // share (sheet steel, paint, fasteners), the rest spread evenly.
  size_t pick_raw() {
    const auto& raws = by_level[RAW];
    size_t common = std::max<size_t>(1, raws.size() / 50);
    if (rng.chance(0.35)) return raws[size_t(rng.range(0, int64_t(common) - 1))];
    return raws[size_t(rng.range(0, int64_t(raws.size()) - 1))];
  }

  // Bills of materials: products take assemblies, parts and raw materials;
  // assemblies take parts, details and raw materials; parts take details
  // (a fourth level for some) or raw materials; details take raw materials.
  // Assemblies and parts are drawn from shared pools, so many products use
  // the same sub-assemblies.
  void make_boms() {
    for (size_t i = 0; i < items.size(); ++i) {
      Level level = items[i].level;
      if (level == RAW) continue;
      std::vector<Child>& list = children[i];
      auto add = [&](size_t child, int64_t lo, int64_t hi) {
        for (const Child& c : list)
          if (c.item == child) return;
        bool per_base = rng.chance(0.2);
        int norm_base = per_base ? int(rng.range(2, 10)) : 1;
        int64_t norm = items[child].level == RAW ? rng.range(lo, hi) * QTY / 10 : rng.range(lo, hi) * QTY;
        list.push_back({child, norm, norm_base});
      };
      switch (level) {
        case PRODUCT:
          for (int k = int(rng.range(2, 3)); k > 0; --k) add(pick(ASSEMBLY), 1, 2);
          for (int k = int(rng.range(1, 2)); k > 0; --k) add(pick(PART), 1, 4);
          add(pick_raw(), 1, 30);
          break;
        case ASSEMBLY:
          for (int k = int(rng.range(1, 3)); k > 0; --k) add(pick(PART), 1, 4);
          if (rng.chance(0.5)) add(pick(DETAIL), 1, 6);
          add(pick_raw(), 1, 20);
          break;
        case PART:
          if (rng.chance(0.4)) add(pick(DETAIL), 1, 2);
          for (int k = int(rng.range(1, 2)); k > 0; --k) add(pick_raw(), 2, 60);
          break;
        case DETAIL:
          add(pick_raw(), 2, 80);
          break;
        case RAW:
          break;
      }
      if (shape == Case::SharedRaw) add(by_level[RAW][0], 1, 5);
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].level == RAW) continue;
      std::string bom = uid(0xb0, i);
      f_boms.row(COMMON_PLAN, SECTION, bom);
      int line = 0;
      for (const Child& c : children[i]) {
        std::string base = c.norm_base == 1 && rng.chance(0.5) ? std::string(NUL) : std::to_string(c.norm_base);
        f_bom_materials.row(COMMON_PLAN, SECTION, bom, ++line, items[c.item].id, ZERO, c.norm, base,
                            fmt::format("{} сборка", items[i].code), items[c.item].name);
      }
    }
  }

  // The routes' work on each group that the builds ask for: the builds'
  // quantities exploded level by level through the BOMs, with no stock,
  // batch sizes or losses. Children are always a level below their parent.
  std::vector<double> gross_work_by_wcg() const {
    std::vector<double> demand(build_demand.begin(), build_demand.end());
    std::vector<double> work(WCG_COUNT, 0.0);
    for (int level = PRODUCT; level <= DETAIL; ++level)
      for (size_t i : by_level[level]) {
        for (const RouteOp& op : route_ops[i]) work[size_t(op.wcg)] += demand[i] / QTY * double(op.secs) / op.base;
        for (const Child& c : children[i]) demand[c.item] += demand[i] * double(c.norm) / QTY / c.norm_base;
      }
    return work;
  }

  // Days of a group with its full capacity up to the last due date, half
  // days of overtime counted as halves.
  static double working_days_to_last_due(int w) {
    const bool five_days = w % 3 != 2;
    double days = 0;
    for (int64_t day = 0; day <= LAST_DUE_DAY; ++day) {
      bool holiday = false;
      for (int64_t h : HOLIDAYS) holiday = holiday || h == day;
      if (holiday) continue;
      if (day >= 5 + w % 7 && day < 180 && (day - 5 - w % 7) % 35 == 0) {
        days += 0.5;
        continue;
      }
      if (!five_days || day % 7 < 5) days += 1;  // day 0 is a Monday
    }
    return days;
  }

  // Twenty work-centre groups, three of them critical, with daily
  // capacities and a few holidays and overtime days over the months.
  // Made after the builds, as the realistic shape sizes the critical
  // groups by the work the builds ask of them.
  void make_wcgs() {
    const char* const kinds[] = {"Токарная", "Фрезерная", "Сварочная", "Сборочная", "Покрасочная"};
    const std::vector<double> gross = shape == Case::Realistic ? gross_work_by_wcg() : std::vector<double>();
    for (int w = 0; w < WCG_COUNT; ++w) {
      bool critical = w < CRITICAL_WCGS;
      int64_t per_day = (critical ? 2 : 4) * 28800;
      if (shape == Case::Saturated && critical) per_day /= 40;
      if (shape == Case::ZeroCapacity && w == 0) per_day = 0;
      int64_t capacity = int64_t(std::llround(double(per_day) * scale));
      if (shape == Case::Realistic && critical)
        capacity = int64_t(std::llround(gross[size_t(w)] * MRP_WORK_PER_GROSS_WORK /
                                        (REALISTIC_LOAD * working_days_to_last_due(w))));
      f_wcgs.row(COMMON_PLAN, SECTION, wcg_ids[w], fmt::format("РЦ-{:02}", w + 1),
                 fmt::format("{} группа {}", kinds[w % 5], w + 1), critical, capacity, w % 3 != 2);
      // Public holidays (no work) and a few Saturdays of overtime.
      for (int64_t day : HOLIDAYS)
        f_wcg_capacities.row(COMMON_PLAN, SECTION, wcg_ids[w], at_day(day), int64_t(0));
      for (int64_t day = 5 + w % 7; day < 180; day += 35)
        f_wcg_capacities.row(COMMON_PLAN, SECTION, wcg_ids[w], at_day(day), capacity / 2);
    }
    if (shape == Case::FarCapacity)
      f_wcg_capacities.row(PLAN, SECTION, wcg_ids[0], "2075-06-30 00:00:00", int64_t(28800));
  }

  // A route per made item: two to five operations; products end on the
  // assembly groups, parts and details pass the critical machining groups.
  void make_route(size_t i, const std::string& route) {
    f_routes.row(COMMON_PLAN, SECTION, route);
    int ops = int(rng.range(2, 5));
    for (int op = 1; op <= ops; ++op) {
      int wcg;
      Level level = items[i].level;
      if (level == PRODUCT || level == ASSEMBLY)
        wcg = op == ops ? int(rng.range(15, 19)) : int(rng.range(0, 19));
      else
        wcg = op == 1 && rng.chance(0.6) ? int(rng.range(0, CRITICAL_WCGS - 1)) : int(rng.range(3, 14));
      int base = rng.chance(0.15) ? int(rng.range(2, 10)) : 1;
      int64_t secs = rng.range(60, level == PRODUCT ? 3600 : 1200) * base;
      f_route_operations.row(COMMON_PLAN, SECTION, route, op, uid(0xb2, i * 8 + op), fmt::format("{:03}", op * 10),
                             uid(0xb3, uint64_t(wcg * 3 + op % 3)), wcg_ids[wcg], secs, base);
      route_ops[i].push_back({wcg, secs, base});
    }
  }

  // Order policy, consolidation, batch limits and technical loss of one
  // scheme; mostly plain, with every kind represented.
  struct Sizing {
    std::string order_policy = std::string(NUL);
    int64_t consolidation_secs = 0;
    std::string fixed_qty = std::string(NUL);
    int64_t min_qty = 0, max_qty = 0, multiplicity = 0, loss_qty = 0, loss_percent = 0;
  };
  Sizing sizing(bool is_integer, bool is_purchase) {
    Sizing s;
    int64_t unit = is_integer ? QTY : QTY / 10;
    if (shape == Case::Policy3) {
      s.order_policy = "3";
      s.multiplicity = is_integer ? QTY : 0;
      return s;
    }
    uint64_t roll = rng.next() % 100;
    if (roll < 8) {
      s.order_policy = "2";
      s.fixed_qty = std::to_string(rng.range(5, 50) * unit * 10);
    } else if (roll < 14) {
      s.order_policy = "3";
    } else if (roll < 60) {
      s.consolidation_secs = rng.range(1, 3) * 7 * DAY;
    }
    if (rng.chance(0.3)) s.min_qty = rng.range(2, 20) * unit * 10;
    if (rng.chance(0.1)) s.max_qty = rng.range(50, 200) * unit * 10;
    if (s.max_qty != 0 && s.max_qty < s.min_qty) s.max_qty = s.min_qty;
    if (is_integer)
      s.multiplicity = QTY * (rng.chance(0.2) ? rng.range(2, 10) : 1);
    else if (is_purchase && rng.chance(0.5))
      s.multiplicity = rng.range(1, 10) * QTY;
    if (!is_purchase && rng.chance(0.15)) s.loss_percent = rng.range(50, 500);  // 0.5 to 5 percent
    if (!is_purchase && rng.chance(0.05)) s.loss_qty = unit;
    return s;
  }

  void scheme_row(const std::string& id, size_t item, std::string_view dept, int providing_type,
                  std::string_view bom, std::string_view route, std::string_view source_dept, int64_t leadtime,
                  const Sizing& s) {
    f_schemes.row(COMMON_PLAN, SECTION, id, items[item].id, ZERO, dept, providing_type, bom, route, false,
                  source_dept, leadtime, s.order_policy, s.consolidation_secs, s.fixed_qty, s.min_qty, s.max_qty,
                  s.multiplicity, s.loss_qty, s.loss_percent);
  }

  // Made items are made in their home department and transferred to the
  // other workshop; raw materials are bought by a store and transferred to
  // both workshops, or bought by whichever department needs them (a scheme
  // without a department).
  void make_schemes() {
    uint64_t scheme_n = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const ItemRow& item = items[i];
      if (item.level != RAW) {
        std::string route = uid(0xb1, i);
        make_route(i, route);
        int home = item.home_dept;
        scheme_row(uid(0xf0, ++scheme_n), i, dept_ids[home], 2, uid(0xb0, i), route, NUL,
                   rng.range(1, 5) * DAY, sizing(item.is_integer, false));
        if (item.level != PRODUCT)
          scheme_row(uid(0xf0, ++scheme_n), i, dept_ids[1 - home], 3, NUL, NUL, dept_ids[home], DAY, Sizing{});
        continue;
      }
      if (rng.chance(0.2)) {
        scheme_row(uid(0xf0, ++scheme_n), i, NUL, 1, NUL, NUL, NUL, rng.range(7, 30) * DAY,
                   sizing(item.is_integer, true));
        continue;
      }
      int store = rng.chance(0.8) ? 2 : 3;
      scheme_row(uid(0xf0, ++scheme_n), i, dept_ids[store], 1, NUL, NUL, NUL, rng.range(7, 30) * DAY,
                 sizing(item.is_integer, true));
      for (int workshop = 0; workshop < 2; ++workshop)
        scheme_row(uid(0xf0, ++scheme_n), i, dept_ids[workshop], 3, NUL, NUL, dept_ids[store],
                   rng.range(1, 2) * DAY, Sizing{});
    }
  }

  // Builds over six months: customer orders of the products, a few spare
  // assemblies, spread over both workshops' products.
  void make_builds() {
    size_t build_count = count(2700);
    for (size_t b = 1; b <= build_count; ++b) {
      size_t product = rng.chance(0.9) ? pick(PRODUCT) : pick(ASSEMBLY);
      if (shape == Case::Policy3) product = by_level[PRODUCT][b % std::min<size_t>(by_level[PRODUCT].size(), 10)];
      int dept = items[product].home_dept;
      int64_t day = rng.range(14, LAST_DUE_DAY);
      int64_t qty = (shape == Case::Policy3 ? 1 : rng.range(1, 40)) * QTY;
      build_demand[product] += qty;
      uint64_t order = b / 3 + 1;
      f_builds.row(PLAN, SECTION, int64_t(b), 1, "a2000000-0000-0000-0000-000000000001",
                   fmt::format("Заказ клиента {} от {}", order, at_day(-30 + int64_t(order % 30)).substr(0, 10)),
                   qty, at_day(day, rng.chance(0.5) ? 0 : 17 * 3600), items[product].id, ZERO,
                   rng.chance(0.05) ? uid(0xa5, b % 7) : std::string(ZERO), dept_ids[dept],
                   fmt::format("Ц{}", dept + 1), ZERO, ZERO, int(rng.range(0, 9)), 1, uid(0xf2, order), 5,
                   fmt::format("Договор {}/25", order % 977), uid(0xf2, order), uid(0xf3, order % 1500),
                   uid(0xf2, order), int64_t(b % 3 + 1), ZERO, 1, 1);
    }
  }

  // Current resources: stock in the stores and workshops, open purchases,
  // manufacturing batches under way (with their materials and operations)
  // and transfers on the road.
  void make_resources() {
    int64_t resource_id = 0;
    auto resource = [&](int type, size_t item, std::string_view batch, int64_t qty, std::string_view delivery,
                        std::string_view begin, std::string_view end, int dept, std::string_view source_dept,
                        std::string_view scheme, std::string_view name) {
      f_resources.row(PLAN, SECTION, ++resource_id, name, type, items[item].code, batch, items[item].name, qty,
                      int64_t(0), qty, int64_t(0), items[item].id, ZERO, NUL, NUL, type == 1 ? 5 : 1,
                      type == 1 ? std::string() : uid(0xf4, uint64_t(resource_id)), 5, "", delivery, begin, end,
                      dept_ids[dept], source_dept, scheme);
    };
    for (size_t i : by_level[RAW]) {
      int64_t unit = items[i].is_integer ? QTY : QTY / 10;
      if (rng.chance(0.6)) resource(1, i, NUL, rng.range(10, 2000) * unit, NUL, NUL, NUL, 2, NUL, NUL, "Остаток");
      if (rng.chance(0.3))
        resource(1, i, NUL, rng.range(1, 200) * unit, NUL, NUL, NUL, int(rng.range(0, 1)), NUL, NUL, "Остаток");
      for (int k = int(rng.range(0, 2)); k > 0; --k)
        resource(2, i, NUL, rng.range(50, 3000) * unit, at_day(rng.range(1, 60), 10 * 3600), NUL, NUL, 2, NUL,
                 NUL, fmt::format("Заказ поставщику {}", resource_id + 1));
      if (rng.chance(0.05))
        resource(4, i, NUL, rng.range(5, 100) * unit, at_day(rng.range(1, 10)), NUL, NUL, 0, dept_ids[2], NUL,
                 fmt::format("Перемещение {}", resource_id + 1));
    }
    uint64_t batch_n = 0;
    for (int level = PRODUCT; level <= DETAIL; ++level) {
      for (size_t i : by_level[level]) {
        if (rng.chance(0.15))
          resource(1, i, NUL, rng.range(1, 20) * QTY, NUL, NUL, NUL, items[i].home_dept, NUL, NUL, "Остаток");
        if (!rng.chance(level == PRODUCT ? 0.1 : 0.3)) continue;
        std::string batch = uid(0xf1, ++batch_n);
        int64_t qty = rng.range(2, 30) * QTY;
        int64_t start = rng.range(-10, 5);
        resource(3, i, batch, qty, NUL, at_day(start, 8 * 3600), at_day(start + rng.range(2, 15), 17 * 3600),
                 items[i].home_dept, NUL, NUL, fmt::format("Заказ на производство {}", batch_n));
        int line = 0;
        for (const Child& c : children[i]) {
          int64_t required = c.norm * qty / QTY / c.norm_base;
          int64_t ordered = rng.chance(0.5) ? required : required / 2;
          f_batch_materials.row(PLAN, SECTION, batch, ++line, items[c.item].name, ordered, required,
                                items[c.item].id, ZERO, line);
        }
        for (int op = 1; op <= int(rng.range(1, 4)); ++op) {
          int wcg = int(rng.range(0, WCG_COUNT - 1));
          int64_t plan = rng.range(600, 14400);
          f_batch_operations.row(PLAN, SECTION, batch, op, fmt::format("{:03}", op * 10), uid(0xb3, uint64_t(wcg)),
                                 plan, op == 1 ? plan / 2 : int64_t(0), wcg_ids[wcg]);
        }
      }
    }
  }

  // Substitutes for some raw materials, one for one or by a coefficient,
  // and min/max stock buffers of common materials in the workshops.
  void make_substitutions_and_buffers() {
    const auto& raws = by_level[RAW];
    int line = 0;
    for (size_t k = 0; k + 1 < raws.size(); k += 9) {
      size_t a = raws[k], b = raws[k + 1];
      bool for_one_product = rng.chance(0.3);
      std::string parent = for_one_product ? items[pick(PRODUCT)].id : std::string(NUL);
      f_substitutions.row(PLAN, SECTION, ++line, parent, NUL, ZERO, items[a].id, ZERO, items[b].id, ZERO,
                          rng.chance(0.7) ? QTY : rng.range(500, 2000), rng.chance(0.3), rng.chance(0.1));
    }
    for (size_t k = 0; k < raws.size(); k += 12) {
      int64_t unit = items[raws[k]].is_integer ? QTY : QTY / 10;
      int64_t min_qty = rng.range(10, 100) * unit;
      f_buffers.row(PLAN, SECTION, items[raws[k]].id, ZERO, dept_ids[int(rng.range(0, 1))],
                    at_day(rng.range(0, 30)), min_qty, min_qty * rng.range(2, 4));
    }
  }

  void run() {
    for (int d = 0; d < DEPTS; ++d) dept_ids.push_back(uid(0xd0, uint64_t(d + 1)));
    for (int w = 0; w < WCG_COUNT; ++w) wcg_ids.push_back(uid(0xc0, uint64_t(w + 1)));
    make_items();
    make_boms();
    make_schemes();
    make_builds();
    make_resources();
    make_substitutions_and_buffers();
    make_wcgs();
  }

  std::vector<const CopyFile*> files() const {
    return {&f_items,         &f_boms,    &f_bom_materials, &f_routes,         &f_route_operations,
            &f_schemes,       &f_substitutions, &f_batch_materials, &f_batch_operations, &f_buffers,
            &f_wcgs,          &f_wcg_capacities, &f_builds, &f_resources};
  }
};

void write_file(const std::string& path, const std::string& text) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// The control rows: the plan (status 2, fixed dates, so that two runs give
// the same rows), its parameters, the read queue (master data from the
// common plan, the plan's own data from the plan) and the write queue with
// every result table, external database only.
std::string control_sql() {
  std::string sql;
  sql += fmt::format(
      "INSERT INTO plans (plan_id, mrp_begin_date, mrp_end_date, aps_horizon_days, status, write_queue_id) "
      "VALUES ('{}', '{}', NULL, 400, 2, '{}');\n",
      PLAN, at_day(0), WRITE_QUEUE);
  const std::pair<const char*, const char*> params[] = {
      {"run_mrp", "true"},        {"run_aps", "true"},         {"qty_multiplier", "1000"},
      {"norm_multiplier", "1000"}, {"write_queue_2", "true"},  {"write_queue_4", "true"},
      {"write_plan_statistics", "true"}, {"exit_when_all_plans_are_processed", "true"}};
  for (auto [name, value] : params)
    sql += fmt::format("INSERT INTO plan_parameters (plan_id, parameter_name, parameter_value) VALUES ('{}', '{}', '{}');\n",
                       PLAN, name, value);
  const char* const common_tables[] = {"items", "boms", "bom_materials", "routes", "route_operations", "wcgs"};
  const char* const plan_tables[] = {"allowed_substitutes_single", "batch_materials", "batch_operations",
                                     "ddmrp_stock_buffers", "builds", "resources"};
  for (const char* table : common_tables)
    sql += fmt::format("INSERT INTO meta_tables_read_queue VALUES ('{}', '{}', 1, 0, 0);\n", PLAN, table);
  for (const char* table : plan_tables)
    sql += fmt::format("INSERT INTO meta_tables_read_queue VALUES ('{}', '{}', 0, 0, 1);\n", PLAN, table);
  sql += fmt::format("INSERT INTO meta_tables_read_queue VALUES ('{}', 'wcg_capacities', 2, 0, 2);\n", PLAN);
  struct QueueRow {
    const char* section;
    int queue;
    const char* table;
    bool is_table;
  };
  const QueueRow queue[] = {
      {"", 0, "reading_data", false},          {"", 0, "calculation", false},
      {"MRP", 1, "requirements", true},        {"MRP", 1, "resources", true},
      {"MRP", 1, "reserves", true},            {"MRP", 1, "requirement_pieces", true},
      {"MRP", 1, "resource_pieces", true},     {"MRP", 1, "builds", true},
      {"MRP", 1, "build_tree_nodes", true},    {"MRP", 1, "resource_operations", true},
      {"MRP", 2, "wcg_workload_matrix", true}, {"APS", 4, "requirements", true},
      {"APS", 4, "resources", true},           {"APS", 4, "resource_operations", true},
      {"APS", 4, "wcg_workload", true},        {"APS", 4, "wcg_operation_workload", true},
      {"Common", 1, "messages", true},         {"Common", 1, "messages_references", true},
      {"Common", 1, "message_types", true},    {"", 0, "finished", false}};
  int line = 0;
  for (const QueueRow& row : queue)
    sql += fmt::format(
        "INSERT INTO meta_tables_write_queue VALUES ('{}', '{}', {}, {}, '{}', {}, {}, false, false);\n",
        WRITE_QUEUE, row.section, ++line, row.queue, row.table, row.is_table, row.is_table);
  return sql;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: plan_generator OUT_DIR [scale=1] [seed=1] [case=base]\n");
    return 2;
  }
  std::string out = argv[1];
  Generator gen{1.0, Rng{1}, Case::Base};
  for (int i = 2; i < argc; ++i) {
    std::string_view arg = argv[i];
    size_t eq = arg.find('=');
    std::string_view key = arg.substr(0, eq), value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    if (key == "scale")
      gen.scale = std::strtod(std::string(value).c_str(), nullptr);
    else if (key == "seed")
      gen.rng.state = std::strtoull(std::string(value).c_str(), nullptr, 10);
    else if (key == "case")
      gen.shape = parse_case(value);
    else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (!(gen.scale > 0)) {
    std::fprintf(stderr, "scale must be above 0\n");
    return 2;
  }
  gen.run();

  std::string load = "\\set ON_ERROR_STOP on\nBEGIN;\n";
  size_t rows = 0, bytes = 0;
  for (const CopyFile* file : gen.files()) {
    write_file(out + "/" + file->table + ".copy", file->text);
    load += fmt::format("\\copy {} ({}) FROM '{}/{}.copy'\n", file->table, file->columns, out, file->table);
    rows += file->rows;
    bytes += file->text.size();
    std::printf("%s %zu\n", file->table.c_str(), file->rows);
  }
  load += control_sql();
  load += "COMMIT;\n";
  write_file(out + "/load.sql", load);
  std::printf("total %zu rows, %zu bytes\n", rows, bytes);
  return 0;
}
