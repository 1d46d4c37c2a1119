/*
 * Cleans the raw `mrp_schemes` rows in place and turns them into the plan's schemes.
 * duplicate_mrp_schemes_raw_without_dept first appends per-department copies of department-less
 * rows. create_clean_mrp_schemes_from_raw then repairs each row's quantities, order policy and
 * batch limits through postprocess_mrp_scheme_raw and postprocess_and_fix_errors. After that it
 * converts every row that has an item-key-department through mrp_scheme_from_raw and
 * mrp_scheme_data_from_raw. Bad data is logged, raised as a message, or turned into an Incorrect
 * scheme; it never stops the run.
 */
#include "planning_data/supply_schemes.h"

#include <numeric>
#include <optional>
#include <string_view>
#include <utility>

#include "core/fixed_point.h"
#include "core/hash.h"
#include "core/index.h"
#include "params/plan_params.h"
#include "messages/message_ref_data.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"
#include "core/text_log.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// Codes of `providing_type` as the raw rows hold them; mrp_scheme_data_from_raw maps any other
// code to Incorrect.
constexpr int32_t PROVIDING_PURCHASE = 1;
constexpr int32_t PROVIDING_MANUFACTURING = 2;
constexpr int32_t PROVIDING_TRANSFER = 3;
constexpr int32_t PROVIDING_CURRENT_RESOURCES_ONLY = 6;

// Codes of `order_policy`; NOT_SET is replaced in postprocess_mrp_scheme_raw by a default that
// depends on the providing type.
constexpr int32_t ORDER_POLICY_NOT_SET = 0;
constexpr int32_t ORDER_POLICY_DEFAULT = 1;
constexpr int32_t ORDER_POLICY_FIXED_QTY = 2;
constexpr int32_t ORDER_POLICY_NO_CONSOLIDATION = 3;

// A negative quantity or time in a scheme is bad ERP data: it counts as 0.
template <class Int>
void zero_if_negative(Int& value, std::string_view field, const MrpSchemeRaw& row) {
  if (value >= 0) return;
  TEKRO_LOG(1, "WARNING: Схема {} изделия {}: отрицательное значение {} = {} заменено на 0.", row.mrp_scheme_id,
            row.item_id, field, value);
  value = 0;
}

// A quantity above the supported range counts as the largest supported one,
// so that the batch sizing never leaves 64 bits.
void cap_at_max_qty(int64_t& value, std::string_view field, const MrpSchemeRaw& row) {
  if (value <= MAX_QTY) return;
  TEKRO_LOG(2, "WARNING: Схема {} изделия {}: значение {} = {} больше {} и заменено на {}.", row.mrp_scheme_id,
            row.item_id, field, value, MAX_QTY, MAX_QTY);
  value = MAX_QTY;
}

// References for the scheme's item and department; a row without a department falls back to a
// default-constructed Uid.
MessageRefData item_and_dept_objects(const MrpSchemeRaw& raw) {
  return MessageRefData::new2(object_type::ITEM, raw.item_id.to_string(), object_type::DEPT,
                              raw.dept_id.value_or(Uid{}).to_string());
}

}  // namespace

void duplicate_mrp_schemes_raw_without_dept(TablesData& data) {
  Table<MrpSchemeRaw>& raw = data.mrp_schemes_raw;
  // The departments that an explicit scheme covers, per item key. Not
  // updated while copying: two department-less schemes of one item key are
  // both copied to every uncovered department.
  HashSet<std::pair<Idx<ItemKey>, Idx<Dept>>> covered;
  for (const MrpSchemeRaw& row : raw) {
    row.item_key_i.get("mrp_scheme_raw.item_key_i");
    if (row.dept_i_optional) covered.insert({row.item_key_i, *row.dept_i_optional});
  }

  // Only the rows present before copying are scanned. Each copy already has a department, so
  // appended rows would be skipped anyway. Reading raw[i] by index rather than through a held
  // reference keeps it valid after push_back grows the table.
  const size_t rows_before = raw.size();
  for (size_t i = 0; i < rows_before; ++i) {
    // A row with a department is an explicit scheme and is never copied.
    if (raw[i].dept_id) continue;
    const Idx<ItemKey> item_key_i = raw[i].item_key_i;
    for (size_t d = 0; d < data.dept_ids.size(); ++d) {
      const Idx<Dept> dept_i(d);
      // An explicit scheme of this item key and department takes precedence over the
      // department-less one.
      if (covered.contains({item_key_i, dept_i})) continue;
      MrpSchemeRaw copy = raw[i];
      copy.dept_id = data.dept_ids[d];
      copy.source_dept_id = data.dept_ids[d];
      copy.dept_i_optional = dept_i;
      copy.source_dept_i_optional = dept_i;
      raw.push_back(std::move(copy));
    }
  }
}

void set_fixed_qty(NewResourceSizeConstraints& constraints, int64_t qty) {
  constraints.min_qty = qty;
  constraints.max_qty = qty;
  constraints.multiplicity_qty = 1;
}

void postprocess_and_fix_errors(NewResourceSizeConstraints& c, const PlanParams& params, MessagesData& messages,
                                bool is_integer) {
  int64_t& m = c.multiplicity_qty;
  if (m <= 0) m = 1;
  // A whole unit of an integer item is qty_multiplier in scaled form, so
  // every batch size becomes a whole number of units.
  if (is_integer) {
    // This makes m the least common multiple of m and qty_multiplier. For example, m = 250 and
    // qty_multiplier = 1000 give gcd 250, so m = 250·1000/250 = 1000, exactly one unit.
    const uint64_t gcd = std::gcd(static_cast<uint64_t>(m), static_cast<uint64_t>(params.qty_multiplier));
    m = mul_div_round(m, params.qty_multiplier, static_cast<int64_t>(gcd));
  }
  if (c.min_qty <= 0) c.min_qty = m;
  // A maximum below the minimum counts as unset. It becomes the largest multiple of m that does
  // not exceed MAX_QTY.
  if (c.max_qty < c.min_qty) c.max_qty = MAX_QTY - MAX_QTY % m;
  if (int64_t rest = c.max_qty % m; rest != 0) {
    TEKRO_LOG(2, "!! WARNING: Максимум не делится на кратность: {} % {} = {}. Он будет округлен вниз.", c.max_qty, m,
              rest);
    // This rounds down so the maximum stays within its limit. For example, max 2500 with m = 1000
    // becomes 2000.
    c.max_qty -= rest;
  }
  if (int64_t rest = c.min_qty % m; rest != 0) {
    TEKRO_LOG(2, "!! WARNING: Минимум не делится на кратность: {} % {} = {}. Он будет округлен вверх.", c.min_qty, m,
              rest);
    // This rounds up to the next multiple. For example, min 1500 with m = 1000 gives 2499 − 2499 %
    // 1000 = 2000; a min that is already a multiple is unchanged.
    c.min_qty = (c.min_qty + m - 1) - (c.min_qty + m - 1) % m;
  }
  if (!params.enable_absolute_tech_loss) c.tech_loss_qty = 0;
  if (!params.enable_relative_tech_loss) c.tech_loss_percent = 0;
  // This check comes after the roundings, so it compares the loss with the final maximum.
  if (c.tech_loss_qty > c.max_qty) {
    messages.log_to_db(message_type::TECH_LOSS_ABOVE_BATCH_MAX, MessageRefData::new0());
    c.tech_loss_qty = 0;
  }
}

void postprocess_mrp_scheme_raw(TablesData& data, const PlanParams& params, size_t i) {
  MrpSchemeRaw& row = data.mrp_schemes_raw[i];
  NewResourceSizeConstraints& c = row.size_constraints;
  // Each limit is first floored at 0 and then capped at MAX_QTY, so every value ends in [0,
  // MAX_QTY] before the multiplicity arithmetic.
  for (auto [value, field] : {std::pair{&c.min_qty, "batch_minimum_qty"}, std::pair{&c.max_qty, "batch_maximum_qty"},
                               std::pair{&c.multiplicity_qty, "batch_multiplicity_qty"},
                               std::pair{&c.tech_loss_qty, "tech_losses_qty"}}) {
    zero_if_negative(*value, field, row);
    cap_at_max_qty(*value, field, row);
  }
  zero_if_negative(c.tech_loss_percent, "tech_losses_percent", row);
  if (row.fixed_qty) {
    zero_if_negative(*row.fixed_qty, "fixed_qty", row);
    cap_at_max_qty(*row.fixed_qty, "fixed_qty", row);
  }
  // A lead time that ends a resource before it begins.
  zero_if_negative(row.leadtime_secs, "leadtime_secs", row);

  // A transfer without a policy gets no consolidation; every other providing type gets the default
  // policy.
  if (row.order_policy == ORDER_POLICY_NOT_SET)
    row.order_policy = row.providing_type == PROVIDING_TRANSFER ? ORDER_POLICY_NO_CONSOLIDATION : ORDER_POLICY_DEFAULT;
  if (row.order_policy == ORDER_POLICY_FIXED_QTY) {
    // A fixed-quantity policy with no positive fixed quantity leaves no batch size, so the scheme
    // is marked incorrect.
    if (row.fixed_qty && *row.fixed_qty > 0)
      set_fixed_qty(c, *row.fixed_qty);
    else
      row.is_incorrect = true;
  } else if (row.order_policy == ORDER_POLICY_NO_CONSOLIDATION) {
    // -1 is the MrpScheme marker for "no consolidation"; it overrides any period read from the
    // row.
    row.consolidation_period_secs = -1;
  }

  const bool is_integer = data.items[TEKRO_INDEX(row.item_i)].is_integer;
  // For a fixed quantity this runs after set_fixed_qty, so min and max are rounded away from each
  // other and can cross.
  postprocess_and_fix_errors(c, params, data.msg_data, is_integer);
  // The roundings to the multiplicity can leave no batch size at all (an
  // integer item with a fixed quantity of 2.5 units): such a scheme cannot
  // create resources.
  if (c.min_qty > c.max_qty) {
    TEKRO_LOG(1,
              "WARNING: Схема {} изделия {}: минимум партии {} больше максимума {} при кратности {}. Схема "
              "некорректна.",
              row.mrp_scheme_id, row.item_id, c.min_qty, c.max_qty, c.multiplicity_qty);
    row.is_incorrect = true;
  }
}

MrpSchemeData mrp_scheme_data_from_raw(const MrpSchemeRaw& raw, MessagesData& messages) {
  // An incorrect mark from postprocessing overrides the providing type.
  if (raw.is_incorrect) return {MrpSchemeData::Incorrect{}};
  switch (raw.providing_type) {
    case PROVIDING_PURCHASE:
      return {MrpSchemeData::Purchase{}};
    // Manufacturing needs a bill of materials; without one the scheme raises a message and becomes
    // Incorrect. The route stays optional.
    case PROVIDING_MANUFACTURING:
      if (raw.bom_i_optional)
        return {MrpSchemeData::Batch{.bom_i_optional = raw.bom_i_optional,
                                     .route_i_optional = raw.route_i_optional,
                                     .is_phantom = raw.is_phantom,
                                     .bom_id = raw.bom_id,
                                     .route_id = raw.route_id,
                                     .is_manufacturing = true}};
      messages.log_to_db(message_type::NO_BOM_IN_MANUFACTURING_SCHEME, item_and_dept_objects(raw));
      return {MrpSchemeData::Incorrect{}};
    case PROVIDING_TRANSFER:
      // A transfer is a Batch with no bill of materials or route and with is_manufacturing false;
      // it needs only a source department.
      if (raw.source_dept_i_optional) return {MrpSchemeData::Batch{.is_phantom = raw.is_phantom}};
      messages.log_to_db(message_type::NO_DEPT_IN_TRANSFER_SCHEME, item_and_dept_objects(raw));
      return {MrpSchemeData::Incorrect{}};
    case PROVIDING_CURRENT_RESOURCES_ONLY:
      return {MrpSchemeData::CurrentResourcesOnly{}};
    default:
      return {MrpSchemeData::Incorrect{}};
  }
}

MrpScheme mrp_scheme_from_raw(const MrpSchemeRaw& raw, MessagesData& messages) {
  MrpScheme scheme;
  scheme.mrp_scheme_id = raw.mrp_scheme_id;
  scheme.item_id = raw.item_id;
  scheme.characteristic_id = raw.characteristic_id;
  scheme.item_i = raw.item_i;
  scheme.item_key_i = raw.item_key_i;
  // std::optional::value throws when the value is empty, so the row must have a department, a
  // department index and an item-key-department.
  scheme.dept_id = raw.dept_id.value();
  scheme.dept_i = raw.dept_i_optional.value();
  scheme.item_key_dept_i = raw.item_key_dept_i_optional.value();
  // A source department read for a non-transfer scheme is ignored; such a scheme supplies itself.
  scheme.source_dept_i = raw.source_dept_i_optional && raw.providing_type == PROVIDING_TRANSFER
                             ? *raw.source_dept_i_optional
                             : scheme.dept_i;
  scheme.leadtime_secs = raw.leadtime_secs;
  scheme.consolidation_period_secs = raw.consolidation_period_secs;
  scheme.size_constraints = raw.size_constraints;
  scheme.data = mrp_scheme_data_from_raw(raw, messages);
  return scheme;
}

void create_clean_mrp_schemes_from_raw(TablesData& data, const PlanParams& params) {
  // Stage 2 runs on every row, the stage-1 copies included, before any scheme is built from them.
  for (size_t i = 0; i < data.mrp_schemes_raw.size(); ++i) postprocess_mrp_scheme_raw(data, params, i);
  // Every raw row with a vertex becomes a scheme; the vertex keeps the
  // last one, so a later row of the same item key and department wins.
  for (const MrpSchemeRaw& raw : data.mrp_schemes_raw) {
    if (!raw.item_key_dept_i_optional) continue;
    // The index is taken before push_back, so it names the scheme pushed on the next line.
    data.item_key_depts[*raw.item_key_dept_i_optional].mrp_scheme_i_optional = data.mrp_schemes.next_index();
    data.mrp_schemes.push_back(mrp_scheme_from_raw(raw, data.msg_data));
  }
}

}  // namespace tekro
