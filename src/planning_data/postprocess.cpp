/*
 * Prepares the read input tables for the MRP through one fixed sequence in postprocess_and_index.
 * It checks build ids, mirrors mutual substitutions and appends three artificial builds. It then
 * sorts tables stably, drops unusable lines and resolves foreign keys. Item keys, departments and
 * item-key-department pairs are numbered in first-seen order, and substitutions, stock buffers and
 * resources are indexed onto those pairs. The order is load-bearing: sort_tables finds the
 * artificial builds as the last three rows, and each numbering step reads the links the previous
 * one wrote.
 */
#include "planning_data/postprocess.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "core/helpers.h"
#include "core/index.h"
#include "params/plan_params.h"
#include "messages/message_ref_data.h"
#include "messages/message_types.h"
#include "messages/object_types.h"
#include "core/text_log.h"
#include "planning_data/build_trees.h"
#include "planning_data/foreign_keys.h"
#include "planning_data/mrp_records.h"
#include "planning_data/row_location.h"
#include "planning_data/supply_schemes.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// Build type codes of the three artificial builds, and the ids below 1 that they take;
// check_input_build_ids keeps every input build at 1 or above, so these ids never collide.
constexpr int32_t BUILD_TYPE_RESTOCKING = 2;
constexpr int32_t BUILD_TYPE_SURPLUS = 3;
constexpr int32_t BUILD_TYPE_TECH_LOSS = 4;
constexpr int32_t SURPLUS_BUILD_ID = -3;
constexpr int32_t TECH_LOSS_BUILD_ID = -4;
constexpr int32_t RESTOCKING_BUILD_ID = -2;

// The new resource type codes; postprocess_tables rejects any input resource whose type lies from
// 5 through 7.
constexpr int32_t RESOURCE_TYPE_NEW_PURCHASE = 5;
constexpr int32_t RESOURCE_TYPE_NEW_TRANSFER = 7;

// providing_type codes of a raw scheme: manufacturing is followed into its BOM, transfer into its
// source department.
constexpr int32_t PROVIDING_MANUFACTURING = 2;
constexpr int32_t PROVIDING_TRANSFER = 3;

// Numbers keys 0, 1, 2, ... in first-seen order and remembers them in that
// order, so that the records made from them never depend on the order of a
// hash container.
template <class Key, class Number = size_t>
struct KeyNumbering {
  // index maps each key to its number; keys[n] is the key numbered n.
  HashMap<Key, Number> index;
  std::vector<Key> keys;

  Number number(const Key& key) {
    // try_emplace offers keys.size() as the number, so a new key takes the next number and a seen
    // key keeps its first. For example, keys A, B, A are numbered 0, 1, 0, and keys ends as A, B.
    auto [it, inserted] = index.try_emplace(key, Number(keys.size()));
    if (inserted) keys.push_back(key);
    return it->second;
  }
};

// Sorts `rows` stably by `key` (equal keys keep their order); returns the
// old position of each new one. The keys are sorted with their positions,
// then every row moves once to its place; rows stay in their own table, so
// their texts stay in its arena. Rows already in order are not moved.
template <class Row, class KeyFn>
std::vector<uint32_t> stable_sort_rows(Table<Row>& rows, KeyFn key) {
  using Key = decltype(key(rows[0]));
  std::vector<std::pair<Key, uint32_t>> keyed;
  keyed.reserve(rows.size());
  // Each key is paired with its row's old position, and only the pairs are sorted, not the rows.
  for (const Row& row : rows) keyed.emplace_back(key(row), static_cast<uint32_t>(keyed.size()));
  std::vector<uint32_t> order(rows.size());
  const bool is_sorted = std::is_sorted(keyed.begin(), keyed.end(),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!is_sorted)
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // order[new] is the old position of the row that ends at new.
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  // Already sorted: order is the identity (0, 1, 2, ...) and no row is touched.
  if (is_sorted) return order;
  // Follows each cycle of the permutation, so that every row moves once.
  std::vector<uint32_t> source = order;
  for (size_t start = 0; start < source.size(); ++start) {
    if (source[start] == start) continue;
    // For example, order {2, 0, 1}: held takes old row 0, slot 0 takes old row 2, slot 2 takes old
    // row 1, and slot 1 takes held.
    Row held = std::move(rows[start]);
    size_t j = start;
    while (source[j] != start) {
      const size_t from = source[j];
      rows[j] = std::move(rows[from]);
      // Marking a filled slot as in place makes later starts in the same cycle skip it.
      source[j] = static_cast<uint32_t>(j);
      j = from;
    }
    // The slot whose source was start closes the cycle with the held row.
    rows[j] = std::move(held);
    source[j] = static_cast<uint32_t>(j);
  }
  return order;
}

// A build or resource type code is looked up among the platform's types; a
// code the metadata lacks is a fault of the row (or of object_types), and
// the stop names both.
template <class Where>
const Uid& type_id_or_stop(const HashMap<int32_t, Uid>& type_to_uid, int32_t code, std::string_view what,
                           std::string_view partition, Where where) {
  auto it = type_to_uid.find(code);
  // where() is called only on a miss, so the row location is built just for the stop.
  if (it == type_to_uid.end()) [[unlikely]]
    fatal_at(fmt::format("Неизвестный {} {}: в object_types нет такого кода для {}.", what, code, partition), where());
  return it->second;
}

// Stops at the first input build whose id is below 1, naming its row by build_id.
void check_input_build_ids(const TablesData& data) {
  // The artificial builds take the ids below 1, and the results name a
  // build by its id: an input build must have one of its own.
  for (const Build& build : data.builds)
    if (build.build_id < 1) [[unlikely]]
      fatal_at(fmt::format("Недопустимый номер выпуска {}: номер выпуска должен быть не меньше 1.", build.build_id),
               plan_row_location("builds", "build_id", "build_id", build.build_id));
}

}  // namespace

// Appends a build carrying only its id, type and type uid, with every other field at Build's
// defaults, and returns its position, the last of data.builds.
size_t create_artificial_build(TablesData& data, int32_t build_id, int32_t build_type) {
  Build build;
  build.build_id = build_id;
  build.build_type = build_type;
  build.build_type_id = find_or_stop(data.meta_data.build_type_to_uid, build_type);
  data.builds.push_back(std::move(build));
  return data.builds.size() - 1;
}

void add_mirrored_mutual_substitutions(TablesData& data, const PlanParams& params) {
  // An item replaced by itself replaces nothing, and the netting takes a
  // substitute only from another item key. The mirrored coefficient is the
  // reciprocal of the row's, and every use of a coefficient needs it
  // positive. Such rows are skipped whole.
  data.substitutions.erase_if([](const Substitution& row) {
    if (row.item_id1 == row.item_id2 && row.characteristic_id1 == row.characteristic_id2) {
      TEKRO_LOG(1, "WARNING: Замена {} (характеристика {}) на само себя (строка {}) пропущена.", row.item_id1,
                row.characteristic_id1, row.line_number);
      return true;
    }
    // A non-mutual row keeps any coefficient; only a mutual one is dropped when its coefficient is
    // 0 or less.
    if (!row.is_mutual || row.coefficient > 0) return false;
    TEKRO_LOG(1, "WARNING: Взаимная замена {} на {} (строка {}) пропущена: коэффициент {} не больше нуля.",
              row.item_id1, row.item_id2, row.line_number, row.coefficient);
    return true;
  });
  const int64_t m = params.substitution_coefficient_multiplier;
  // The loop is bounded by the row count before appending, so a mirror is never mirrored again.
  const size_t rows_before = data.substitutions.size();
  for (size_t i = 0; i < rows_before; ++i) {
    if (!data.substitutions[i].is_mutual) continue;
    Substitution mirrored = data.substitutions[i];
    std::swap(mirrored.item_id1, mirrored.item_id2);
    std::swap(mirrored.characteristic_id1, mirrored.characteristic_id2);
    // The reciprocal in scaled terms is m*m/c. With a multiplier of 1000, a coefficient of 2000
    // (2.0) mirrors to 500 (0.5).
    mirrored.coefficient = mul_div_round(m, m, mirrored.coefficient);
    // The mirror keeps its row's line_number, so the later stable sort by line_number places it
    // after the rows that share that number.
    data.substitutions.push_back(std::move(mirrored));
  }
}

void sort_tables(TablesData& data, const PlanParams& params) {
  // The three artificial builds are the last three rows, appended just before in the order
  // surplus, tech loss, restocking; builds therefore holds at least three rows here.
  const size_t first_artificial = data.builds.size() - 3;
  std::vector<uint32_t> old_of_new = stable_sort_rows(data.builds, [](const Build& b) { return b.build_id; });
  // The artificial builds are found by their old positions and their new ones are recorded. For
  // example, builds 5, 7, -3, -4, -2 sort to -4, -3, -2, 5, 7, and old_of_new is {3, 2, 4, 0, 1}.
  // Surplus (old 2) lands at 1, tech loss (old 3) at 0 and restocking (old 4) at 2.
  for (size_t new_i = 0; new_i < old_of_new.size(); ++new_i) {
    if (old_of_new[new_i] == first_artificial) data.surplus_build_i = Idx<Build>(new_i);
    if (old_of_new[new_i] == first_artificial + 1) data.tech_loss_build_i = Idx<Build>(new_i);
    if (old_of_new[new_i] == first_artificial + 2) data.restocking_build_i = Idx<Build>(new_i);
  }
  // The other tables' orders are dropped. The sort is stable, so rows with an equal key keep the
  // order they were read in.
  stable_sort_rows(data.resources_mrp, [](const Resource& r) { return r.resource_id; });
  stable_sort_rows(data.substitutions, [](const Substitution& r) { return r.line_number; });
  stable_sort_rows(data.batch_materials, [](const BatchMaterial& r) { return r.line_number; });
  stable_sort_rows(data.bom_materials, [](const BomMaterial& r) { return r.line_number; });
  stable_sort_rows(data.route_operations, [](const RouteOperation& r) { return r.line_number; });
  stable_sort_rows(data.batch_operations, [](const BatchOperation& r) { return r.line_number; });
  // Capacities of the plan's own layer come last, so they win over the
  // inherited ones for the same group and day.
  std::stable_partition(data.wcg_capacities.begin(), data.wcg_capacities.end(),
                        [&](const WcgCapacity& c) { return c.plan_id != params.plan_id; });
}

void skip_rows_with_unusable_quantities(TablesData& data) {
  // Quantities and worktimes of a line are divided by its base and must not
  // be negative; such lines are bad ERP data and take no part in planning.
  data.bom_materials.erase_if([](const BomMaterial& row) {
    // A line stays only with a positive base and a nonnegative norm; a base of 0 could not divide.
    if (row.norm_base > 0 && row.norm >= 0) return false;
    TEKRO_LOG(1, "WARNING: Строка {} спецификации {} пропущена: норма {} на {} ед. изделия.", row.line_number,
              row.bom_id, row.norm, row.norm_base);
    return true;
  });
  data.route_operations.erase_if([](const RouteOperation& row) {
    if (row.norm_base_worktime > 0 && row.norm_item_worktime_secs >= 0) return false;
    TEKRO_LOG(1, "WARNING: Строка {} маршрута {} пропущена: норма времени {} с на {} ед. изделия.",
              row.line_number, row.route_id, row.norm_item_worktime_secs, row.norm_base_worktime);
    return true;
  });
}

// Numbers each distinct (item, characteristic) pair in the order the tables below meet it, writes
// the number into each row, and rebuilds data.item_keys so that item_keys[n] is the key numbered
// n.
void generate_item_keys(TablesData& data) {
  TEKRO_LOG(1, "Создание ключей изделий...");
  TimerInstant started = start_timer();
  KeyNumbering<std::pair<Idx<Item>, Uid>> numbering;
  auto number = [&](Idx<Item> item_i, std::string_view what, const Uid& characteristic_id) {
    // get() stops on an item link that was never set, naming `what`; its value is otherwise unused
    // here.
    item_i.get(what);
    return Idx<ItemKey>(numbering.number({item_i, characteristic_id}));
  };
  for (BatchMaterial& row : data.batch_materials)
    row.item_key_i = number(row.material_i, "row.material_i", row.characteristic_id);
  for (BomMaterial& row : data.bom_materials)
    row.item_key_i = number(row.material_i, "row.material_i", row.characteristic_id);
  // A build without a product gets no item key.
  for (Build& row : data.builds)
    if (row.product_i_optional) row.item_key_i_optional = number(*row.product_i_optional, "product_i", row.characteristic_id);
  for (Resource& row : data.resources_mrp) row.item_key_i = number(row.item_i, "row.item_i", row.characteristic_id);
  for (DdmrpStockBuffer& row : data.ddmrp_stock_buffers)
    row.item_key_i = number(row.item_i, "row.item_i", row.characteristic_id);
  for (MrpSchemeRaw& row : data.mrp_schemes_raw) row.item_key_i = number(row.item_i, "row.item_i", row.characteristic_id);
  for (Substitution& row : data.substitutions) {
    if (row.parent_item_i_optional)
      row.parent_item_key_i = number(*row.parent_item_i_optional, "parent_item_i", row.parent_characteristic_id);
    row.item_key_i1 = number(row.item_i1, "row.item_i1", row.characteristic_id1);
    row.item_key_i2 = number(row.item_i2, "row.item_i2", row.characteristic_id2);
  }
  data.item_keys.clear();
  for (const auto& [item_i, characteristic_id] : numbering.keys)
    data.item_keys.push_back(ItemKey{.item_id = data.items[item_i].item_id, .item_i = item_i,
                                     .characteristic_id = characteristic_id});
  TEKRO_LOG(1, "Длительность: {}", stop_timer(started));
}

void apply_permanent_substitutions(TablesData& data) {
  // Applied once: a substitute that has its own permanent substitution is
  // not followed further.
  std::vector<OptIdx<ItemKey>> replacement(data.item_keys.size());
  // replacement[k] is the key that replaces item key k. The first permanent row for a key wins;
  // each later one for the same key is logged as SEVERAL_MANDATORY_SUBSTITUTIONS and ignored.
  for (const Substitution& row : data.substitutions) {
    if (!row.is_permanent) continue;
    OptIdx<ItemKey>& target = replacement[TEKRO_INDEX(row.item_key_i1)];
    if (target) {
      data.msg_data.log_to_db(message_type::SEVERAL_MANDATORY_SUBSTITUTIONS,
                              MessageRefData::new1(object_type::ITEM, row.item_id1.to_string()));
      continue;
    }
    row.item_key_i2.get("row.item_key_i2");
    target = row.item_key_i2;
  }
  // Points a row at the replacement key's position, item, id and characteristic; a key without a
  // replacement is left unchanged.
  auto replace = [&](Idx<ItemKey>& item_key_i, Idx<Item>& item_i, Uid& item_id, Uid& characteristic_id) {
    const OptIdx<ItemKey> target = replacement[item_key_i.get("item_key_i")];
    if (!target) return;
    const ItemKey& key = data.item_keys[*target];
    item_key_i = *target;
    item_i = key.item_i;
    item_id = key.item_id;
    characteristic_id = key.characteristic_id;
  };
  for (Build& row : data.builds) {
    // A build's product links are optionals, so they go through locals and are written back.
    // Builds without a product key, or whose key has no replacement, are skipped.
    if (!row.item_key_i_optional || !replacement[(*row.item_key_i_optional).get("item_key_i")]) continue;
    Idx<ItemKey> item_key_i = *row.item_key_i_optional;
    Idx<Item> item_i;
    Uid product_id;
    replace(item_key_i, item_i, product_id, row.characteristic_id);
    row.item_key_i_optional = item_key_i;
    row.product_i_optional = item_i;
    row.product_id = product_id;
  }
  // Only builds and batch and BOM material lines are redirected; resources, stock buffers, raw
  // schemes and substitutions keep their original item keys.
  for (BatchMaterial& row : data.batch_materials)
    replace(row.item_key_i, row.material_i, row.material_id, row.characteristic_id);
  for (BomMaterial& row : data.bom_materials)
    replace(row.item_key_i, row.material_i, row.material_id, row.characteristic_id);
}

void generate_dept_indices(TablesData& data) {
  TEKRO_LOG(1, "Создание ключей подразделений...");
  TimerInstant started = start_timer();
  KeyNumbering<Uid> numbering;
  auto number = [&](const Uid& dept_id) { return Idx<Dept>(numbering.number(dept_id)); };
  // The default Uid is numbered first, so it always holds department number 0, whether or not any
  // row names it.
  number(Uid{});
  for (MrpSchemeRaw& row : data.mrp_schemes_raw) {
    if (row.dept_id) row.dept_i_optional = number(*row.dept_id);
    if (row.source_dept_id) row.source_dept_i_optional = number(*row.source_dept_id);
  }
  for (Build& row : data.builds) row.dept_i = number(row.dept_id);
  for (DdmrpStockBuffer& row : data.ddmrp_stock_buffers) row.dept_i = number(row.dept_id);
  for (Resource& row : data.resources_mrp) {
    row.dept_i = number(row.dept_id);
    if (row.source_dept_id) row.source_dept_i_optional = number(*row.source_dept_id);
  }
  for (Substitution& row : data.substitutions)
    if (row.dept_id) row.dept_i_optional = number(*row.dept_id);
  // dept_ids[n] is the id of department number n.
  data.dept_ids = std::move(numbering.keys);
  TEKRO_LOG(1, "Длительность: {}", stop_timer(started));
}

void generate_item_key_depts(TablesData& data) {
  TEKRO_LOG(1, "Создание ключей на пары (ключ изделия, подразделение)...");
  TimerInstant started = start_timer();
  // The numbering's own map becomes the lookup of item-key-departments.
  KeyNumbering<std::pair<Idx<ItemKey>, Idx<Dept>>, Idx<ItemKeyDept>> numbering;
  auto number = [&](Idx<ItemKey> item_key_i, std::string_view key_what, Idx<Dept> dept_i, std::string_view dept_what) {
    item_key_i.get(key_what);
    dept_i.get(dept_what);
    return numbering.number({item_key_i, dept_i});
  };
  // A raw scheme without a department gets no pair. A transfer scheme also registers its item at
  // the source department, and a manufacturing scheme registers each BOM material at its own
  // department, so those pairs exist even when no other row names them.
  for (MrpSchemeRaw& row : data.mrp_schemes_raw) {
    if (!row.dept_i_optional) continue;
    const Idx<Dept> dept_i = *row.dept_i_optional;
    row.item_key_dept_i_optional = number(row.item_key_i, "mrp_scheme_raw.item_key_i", dept_i, "dept_i");
    if (row.providing_type == PROVIDING_TRANSFER && row.source_dept_i_optional)
      number(row.item_key_i, "mrp_scheme_raw.item_key_i", *row.source_dept_i_optional, "source_dept_i");
    if (row.providing_type == PROVIDING_MANUFACTURING && row.bom_i_optional)
      for (Idx<BomMaterial> line_i : data.boms[*row.bom_i_optional].bom_material_indices)
        number(data.bom_materials[line_i].item_key_i, "bom_material.item_key_i", dept_i, "dept_i");
  }
  for (Resource& row : data.resources_mrp) {
    row.item_key_dept_i = number(row.item_key_i, "res.item_key_i", row.dept_i, "res.dept_i");
    if (row.source_dept_i_optional) number(row.item_key_i, "res.item_key_i", *row.source_dept_i_optional, "source_dept_i");
    // Each batch material of a resource is registered at the resource's department.
    for (Idx<BatchMaterial> line_i : row.batch_material_indices)
      number(data.batch_materials[line_i].item_key_i, "batch_material.item_key_i", row.dept_i, "res.dept_i");
    // The materials of a resource with a source department are taken there.
    if (row.source_dept_i_optional)
      for (Idx<BatchMaterial> line_i : row.batch_material_indices)
        number(data.batch_materials[line_i].item_key_i, "batch_material.item_key_i", *row.source_dept_i_optional,
               "source_dept_i");
  }
  for (Build& row : data.builds)
    if (row.item_key_i_optional)
      row.item_key_dept_i_optional = number(*row.item_key_i_optional, "item_key_i", row.dept_i, "dept_i");
  for (DdmrpStockBuffer& row : data.ddmrp_stock_buffers)
    row.item_key_dept_i = number(row.item_key_i, "row.item_key_i", row.dept_i, "row.dept_i");
  for (Substitution& row : data.substitutions) {
    if (!row.dept_i_optional) continue;
    row.item_key_dept_i1_optional = number(row.item_key_i1, "row.item_key_i1", *row.dept_i_optional, "dept_i");
    row.item_key_dept_i2_optional = number(row.item_key_i2, "row.item_key_i2", *row.dept_i_optional, "dept_i");
  }

  // Each pair is appended in number order and listed on its item key, so every item key knows all
  // of its departments.
  data.item_key_depts.clear();
  for (size_t i = 0; i < numbering.keys.size(); ++i) {
    const auto [item_key_i, dept_i] = numbering.keys[i];
    ItemKey& key = data.item_keys[item_key_i];
    const Idx<ItemKeyDept> ikd_i = data.item_key_depts.append(ItemKeyDept{.item_id = key.item_id,
                                                                          .characteristic_id = key.characteristic_id,
                                                                          .dept_id = data.dept_ids[dept_i.get("dept_i")],
                                                                          .item_i = key.item_i,
                                                                          .item_key_i = item_key_i,
                                                                          .dept_i = dept_i});
    key.item_key_dept_indices.push_back(ikd_i);
  }
  data.item_key_depts_index_table = std::move(numbering.index);

  // A substitution without a department holds at every department where
  // both of its item keys are planned.
  for (size_t s = 0; s < data.substitutions.size(); ++s) {
    // A substitution with a department is listed only at its first key's pair there.
    const Substitution& row = data.substitutions[s];
    const Idx<Substitution> sub_i(s);
    if (row.item_key_dept_i1_optional) {
      data.item_key_depts[*row.item_key_dept_i1_optional].substitution_indices1.push_back(sub_i);
      continue;
    }
    // A substitution without a department is listed at each department of its first key where the
    // second key also has a pair. For example, with key 1 at departments A and B and key 2 only at
    // B, it is listed at (key 1, B) alone.
    for (Idx<ItemKeyDept> ikd : data.item_keys[row.item_key_i1].item_key_dept_indices)
      if (data.item_key_depts_index_table.contains({row.item_key_i2, data.item_key_depts[ikd].dept_i}))
        data.item_key_depts[ikd].substitution_indices1.push_back(sub_i);
  }
  TEKRO_LOG(1, "Длительность: {}", stop_timer(started));
}

// A requirement reads only the rows that can apply below its parent. A row
// the search would stop on (a substitute of an item by itself, or one bound
// to another vertex) is read by every requirement, as it was when every
// row was read.
void index_substitutions_by_parent(TablesData& data) {
  // Both maps are rebuilt from scratch, as is each pair's unbound list below.
  data.substitutions_by_parent_item_key.clear();
  data.substitutions_by_parent_bom.clear();
  for (size_t ikd_i = 0; ikd_i < data.item_key_depts.size(); ++ikd_i) {
    ItemKeyDept& ikd = data.item_key_depts[ikd_i];
    const Idx<ItemKeyDept> ikd_link(ikd_i);
    ikd.unbound_substitution_indices1.clear();
    for (Idx<Substitution> sub_i : ikd.substitution_indices1) {
      const Substitution& row = data.substitutions[sub_i];
      const bool stops_search =
          row.item_key_i1 == row.item_key_i2 ||
          (row.item_key_dept_i1_optional && *row.item_key_dept_i1_optional != ikd_link);
      // A row with a parent item key is filed by (pair, parent item key); one with only a parent
      // BOM by (pair, parent BOM); the rest, and any stopping row, go to the unbound list.
      if (!stops_search && row.parent_item_key_i)
        data.substitutions_by_parent_item_key[{ikd_link, *row.parent_item_key_i}].push_back(sub_i);
      else if (!stops_search && row.parent_bom_i_optional)
        data.substitutions_by_parent_bom[{ikd_link, *row.parent_bom_i_optional}].push_back(sub_i);
      else
        ikd.unbound_substitution_indices1.push_back(sub_i);
    }
  }
}

void item_key_depts_create_indices_to_minimax_buffers(TablesData& data) {
  // Each buffer is pushed onto the stack of its own item-key-department pair, in row order.
  for (size_t i = 0; i < data.ddmrp_stock_buffers.size(); ++i) {
    const DdmrpStockBuffer& row = data.ddmrp_stock_buffers[i];
    data.item_key_depts[TEKRO_INDEX(row.item_key_dept_i)].minimax_buffer_indices_stack.push_back(
        Idx<DdmrpStockBuffer>(i));
  }
  // Latest first, so that the earliest buffer is popped first.
  for (ItemKeyDept& ikd : data.item_key_depts)
    std::stable_sort(ikd.minimax_buffer_indices_stack.begin(), ikd.minimax_buffer_indices_stack.end(),
                     [&](Idx<DdmrpStockBuffer> a, Idx<DdmrpStockBuffer> b) {
                       // Buffers with equal begin dates keep their row order, so of two such
                       // buffers the later row sits at the back and is popped first.
                       return data.ddmrp_stock_buffers[a].begin_date > data.ddmrp_stock_buffers[b].begin_date;
                     });
}

// The planning state of a current resource (its consolidation window and
// durations) is set when the MRP allocates it (ResourceState::of_read_resource).
void postprocess_tables(TablesData& data, const PlanParams& params) {
  for (size_t i = 0; i < data.resources_mrp.size(); ++i) {
    Resource& res = data.resources_mrp[i];
    // Input holds only current resources and stock; a new type stops the run, naming the resource
    // row.
    if (res.resource_type >= RESOURCE_TYPE_NEW_PURCHASE && res.resource_type <= RESOURCE_TYPE_NEW_TRANSFER)
      fatal_at(fmt::format("В MRP передан новый ресурс типа {}: новые закупки, партии и перемещения создаёт само MRP, "
                           "во входных данных их быть не может. resource_id = {}.",
                           res.resource_type, res.resource_id),
               plan_row_location("resources", "resource_type", "resource_id", res.resource_id));
    res.resource_type_id =
        type_id_or_stop(data.meta_data.resource_type_to_uid, res.resource_type, "тип ресурса", "resource_types",
                        [&] { return plan_row_location("resources", "resource_type", "resource_id", res.resource_id); });
    // The resource is listed at its pair and takes that pair's scheme link as it stands at this
    // step.
    ItemKeyDept& ikd = data.item_key_depts[TEKRO_INDEX(res.item_key_dept_i)];
    ikd.resource_indices.push_back(Idx<Resource>(i));
    res.mrp_scheme_i_optional = ikd.mrp_scheme_i_optional;
    // A stock buffer counts only the resources of the types the plan uses.
    if (res.mrp_scheme_i_optional && is_this_resource_type_enabled(res, params))
      data.mrp_schemes[*res.mrp_scheme_i_optional].qty_in_stock_for_minimax += res.after_qty;
  }
  // Every build's type uid is resolved again, the artificial ones included, with a stop that names
  // the build row.
  for (Build& build : data.builds)
    build.build_type_id =
        type_id_or_stop(data.meta_data.build_type_to_uid, build.build_type, "тип выпуска", "build_types",
                        [&] { return plan_row_location("builds", "build_type", "build_id", build.build_id); });
}

void postprocess_and_index(TablesData& data, const PlanParams& params) {
  // This runs before the artificial builds exist, so their ids below 1 pass the check.
  check_input_build_ids(data);
  add_mirrored_mutual_substitutions(data, params);
  // These three must be appended last and in this order: sort_tables finds them by their
  // positions.
  create_artificial_build(data, SURPLUS_BUILD_ID, BUILD_TYPE_SURPLUS);
  create_artificial_build(data, TECH_LOSS_BUILD_ID, BUILD_TYPE_TECH_LOSS);
  create_artificial_build(data, RESTOCKING_BUILD_ID, BUILD_TYPE_RESTOCKING);
  sort_tables(data, params);
  skip_rows_with_unusable_quantities(data);
  // This runs after every sort and erase of this sequence, so the positions it resolves are not
  // moved later.
  index_foreign_keys_with_error_handling(data);
  generate_item_keys(data);
  // This needs item_key_i on every row, set by the numbering just before.
  apply_permanent_substitutions(data);
  generate_dept_indices(data);
  duplicate_mrp_schemes_raw_without_dept(data);
  // This needs department numbers, and the raw schemes duplicated just before it.
  generate_item_key_depts(data);
  // This reads substitution_indices1, which generate_item_key_depts fills.
  index_substitutions_by_parent(data);
  create_clean_mrp_schemes_from_raw(data, params);
  item_key_depts_create_indices_to_minimax_buffers(data);
  // This runs after the schemes are built, since it copies each pair's scheme link and sums stock
  // into it.
  postprocess_tables(data, params);
  create_build_tree(data, params);
}

}  // namespace tekro
