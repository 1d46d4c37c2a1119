// Min/max stock buffers: from its begin date on, the projected stock of an
// item at a department (the free quantity counted by its scheme) must not
// fall below the buffer's minimum; when it does, new supply brings it back
// up to the maximum.
//
// Buffers are evaluated along the timeline of the layer's requirements:
// before a requirement every buffer that has begun is brought up to date,
// after it the active buffer is evaluated again, and at the end of the
// layer each buffer still on the stack is filled once at its own begin
// date. An item-key-department's buffers form a stack, the earliest on
// top; it is moved out of the item-key-department while it is walked and
// moved back, never copied.
//
// Replenishment resources belong to the consolidation key (item-key-
// department, all-zero split), so requirements without a split draw from
// them. One that no requirement used by the end of its layer's netting is
// dated at the evaluation that made it, so that it is scheduled, gets its
// operations and explodes like any other new resource.
//
// A buffer whose item-key-department lies in no layer (no build or current
// batch reaches it) is never evaluated; the text log names it once.
#include <algorithm>
#include <utility>

#include "core/fatal.h"
#include "core/fixed_point.h"
#include "params/plan_params.h"
#include "messages/message_types.h"
#include "core/text_log.h"
#include "planners/mrp/mrp_planner.h"
#include "planning_data/positions.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// Evaluations of one buffer at one date stop after this many passes.
constexpr int32_t STOCK_BUFFER_PASS_LIMIT = 200;

bool is_made_for_buffer(const ResourceState& state, size_t stock_buf_i) {
  const auto* basis = std::get_if<ResourceBasis::DdmrpStockBuffer>(&state.basis.value);
  return basis != nullptr && pos(basis->ddmrp_stock_buffer_i) == stock_buf_i;
}

// Each unused replenishment resource of the item-key-department gets, as
// its end date, the date of the evaluation that made it: the consolidation
// end it was given minus the scheme's consolidation period.
void date_unused_stock_buffer_resources(TablesData& data, size_t item_key_dept_i) {
  for (Idx<Resource> res_link : data.item_key_depts[item_key_dept_i].resource_indices) {
    const size_t res_i = pos(res_link);
    Resource& res = data.resources_mrp[res_i];
    const ResourceState& state = data.resources_mrp_state[res_i];
    if (!std::holds_alternative<ResourceBasis::DdmrpStockBuffer>(state.basis.value)) continue;
    if (state.is_used_without_force_use || res.end_date) continue;
    const std::optional<size_t> scheme_i = opt_pos(res.mrp_scheme_i_optional);
    if (!scheme_i) fatal("assertion failed: a stock-buffer resource has a scheme");
    res.end_date = state.consolidation_end.plus_secs(-int64_t(data.mrp_schemes[*scheme_i].consolidation_period_secs));
  }
}

}  // namespace

void log_stock_buffers_outside_layers(const TablesData& data) {
  for (const DdmrpStockBuffer& buffer : data.ddmrp_stock_buffers) {
    const ItemKeyDept& ikd = data.item_key_depts[pos(buffer.item_key_dept_i)];
    if (opt_pos(ikd.mrp_layer_i)) continue;
    TEKRO_LOG(2,
              "WARNING: Минимакс не рассчитан: изделие в подразделении не используется ни объектами выпуска, ни "
              "текущими партиями. item_id = {}, characteristic_id = {}, dept_id = {}, begin_date = {}",
              buffer.item_id, buffer.characteristic_id, buffer.dept_id, buffer.begin_date);
  }
}

void satisfy_single_minimax_constraint(TablesData& data, const PlanParams& params, MainLoopState& state,
                                       size_t stock_buf_i, size_t item_key_dept_i, NaiveDateTime required_date) {
  const DdmrpStockBuffer& buffer = data.ddmrp_stock_buffers[stock_buf_i];
  const ItemKeyDept& ikd = data.item_key_depts[item_key_dept_i];
  if (required_date < buffer.begin_date)
    fatal_fmt("assertion failed: stock_buf.begin_date <= required_date: {} > {}, item_id = {}", buffer.begin_date,
              required_date, ikd.item_id);
  const std::optional<size_t> scheme_i = opt_pos(ikd.mrp_scheme_i_optional);
  if (!scheme_i) {
    data.msg_data.log_to_db(message_type::NO_SCHEME_FOR_MINMAX,
                            MessageRefData::new3(2, ikd.item_id.to_string(), 19, ikd.characteristic_id.to_string(),
                                                 18, ikd.dept_id.to_string()));
    return;
  }
  const int64_t min_qty = buffer.min_qty;
  const int64_t max_qty = buffer.max_qty;
  if (data.mrp_schemes[*scheme_i].qty_in_stock_for_minimax >= min_qty) return;

  ConsolidationData& cons = state.consolidation_data(item_key_dept_i, Uid{});
  for (int32_t pass = 1; pass <= STOCK_BUFFER_PASS_LIMIT; ++pass) {
    const MrpScheme& scheme = data.mrp_schemes[*scheme_i];
    const __int128 missing = max_qty - scheme.qty_in_stock_for_minimax;
    if (missing <= 0) return;
    const int64_t wanted = static_cast<int64_t>(std::min<__int128>(missing, MAX_QTY));
    if (pass == STOCK_BUFFER_PASS_LIMIT && params.temp_errors)
      TEKRO_LOG(2, "ERROR: Достигнут лимит цикла на обеспечение потребности минимакса. mrp_scheme_id = {}",
                scheme.mrp_scheme_id);
    if (cons.last_new_resource_i) {
      const size_t res_i = *cons.last_new_resource_i;
      ResourceState& res_state = data.resources_mrp_state[res_i];
      // Another buffer's or a requirement's resource stops growing once the
      // evaluation reaches its consolidation end; this buffer's own does not.
      if (res_state.is_growth_allowed && !is_made_for_buffer(res_state, stock_buf_i) &&
          required_date >= res_state.consolidation_end)
        res_state.is_growth_allowed = false;
      grow_resource_constrained(data, params, res_i, wanted);
      if (!data.resources_mrp_state[res_i].is_growth_allowed) cons.last_new_resource_i = std::nullopt;
      continue;
    }
    // The consolidation end stays even when no resource can be made. A
    // scheme that cannot make a resource ends the evaluation, silently.
    cons.last_cons_end = required_date.plus_secs(scheme.consolidation_period_secs);
    std::variant<size_t, ResCreationError> made = create_grown_new_resource(
        data, params, *scheme_i, Uid{}, *cons.last_cons_end,
        ResourceBasis{ResourceBasis::DdmrpStockBuffer{Idx<DdmrpStockBuffer>(stock_buf_i)}}, wanted);
    if (std::holds_alternative<ResCreationError>(made)) return;
    cons.last_new_resource_i = std::get<size_t>(made);
  }
}

void satisfy_minimax_before_requirement(TablesData& data, const PlanParams& params, MainLoopState& state,
                                        size_t item_key_dept_i, NaiveDateTime required_date) {
  std::vector<Idx<DdmrpStockBuffer>> stack = std::move(data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack);
  data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack = {};
  while (!stack.empty()) {
    const size_t buf_i = pos(stack.back());
    const NaiveDateTime begin = data.ddmrp_stock_buffers[buf_i].begin_date;
    if (begin > required_date) break;
    satisfy_single_minimax_constraint(data, params, state, buf_i, item_key_dept_i, begin);
    // Superseded by a later buffer that has begun by the requirement's date.
    if (stack.size() >= 2 && data.ddmrp_stock_buffers[stack[stack.size() - 2]].begin_date <= required_date) {
      stack.pop_back();
      continue;
    }
    break;
  }
  data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack = std::move(stack);
}

void satisfy_minimax_after_requirement(TablesData& data, const PlanParams& params, MainLoopState& state,
                                       size_t item_key_dept_i, NaiveDateTime required_date) {
  const std::vector<Idx<DdmrpStockBuffer>>& stack = data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack;
  if (stack.empty()) return;
  const size_t buf_i = pos(stack.back());
  if (data.ddmrp_stock_buffers[buf_i].begin_date > required_date) return;
  const std::optional<size_t> next_i =
      stack.size() >= 2 ? std::optional<size_t>(pos(stack[stack.size() - 2])) : std::nullopt;
  satisfy_single_minimax_constraint(data, params, state, buf_i, item_key_dept_i, required_date);
  if (next_i && !(data.ddmrp_stock_buffers[*next_i].begin_date > required_date))
    fatal("assertion failed: next_buf.begin_date > req_date");
}

void satisfy_all_remaining_minimax_buffers_for_item_key_dept(TablesData& data, const PlanParams& params,
                                                             MainLoopState& state, size_t item_key_dept_i) {
  std::vector<Idx<DdmrpStockBuffer>> stack = std::move(data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack);
  data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack = {};
  while (!stack.empty()) {
    const size_t buf_i = pos(stack.back());
    satisfy_single_minimax_constraint(data, params, state, buf_i, item_key_dept_i,
                                      data.ddmrp_stock_buffers[buf_i].begin_date);
    stack.pop_back();
  }
  // The stack is empty; its storage goes back with it.
  data.item_key_depts[item_key_dept_i].minimax_buffer_indices_stack = std::move(stack);
  // Every requirement of the layer has been netted by now.
  date_unused_stock_buffer_resources(data, item_key_dept_i);
}

}  // namespace tekro
