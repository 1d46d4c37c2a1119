// The MRP: a plan's requirements netted layer by layer, from finished
// products (layer 0) down to purchased materials, against current
// resources, substitutes and new resources made by the supply schemes; the
// batches and transfers of each layer exploded into the requirements of
// the next ones.
//
//   run_mrp(data, params);
//
// The run, in order: dependency layers (dependency_layers.h); one
// requirement and piece per due ordinary build; the current-resource
// queues; each layer netted (process_mrp_layer); the free rest of every
// resource booked as surplus; the roll-up of dates, time buffers,
// indicators and work times from the last layer up; the pieces' percentages.
//
// Invariants of the run:
//   1. A layer is netted only after every layer above it, so all of its
//      requirements exist when it starts.
//   2. A queue holds the current resources still available to its
//      item-key-department, ascending; a resource leaves the front when its
//      free quantity is used up (0 or less) and it cannot grow.
//   3. Requirements of a layer are taken by required_date, ties in the
//      order of their item-key-departments and their creation.
//   4. No output depends on the iteration order of a hash container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <optional>
#include <vector>

#include "core/date_time.h"
#include "core/hash.h"
#include "core/uid.h"
#include "planning_data/mrp_records.h"

namespace tekro {

struct PlanParams;
struct TablesData;

// The current resources still available to one item-key-department, taken
// from the front: a list with a head, so taking costs nothing.
struct ResourceQueue {
  std::vector<uint32_t> items;
  size_t head = 0;

  bool empty() const { return head == items.size(); }
  size_t front() const { return items[head]; }
  void pop_front() { ++head; }
  void push_back(size_t res_i) { items.push_back(static_cast<uint32_t>(res_i)); }
};

struct ConsolidationKey {
  size_t item_key_dept_i = 0;
  Uid consolidation_split_id;
  friend bool operator==(const ConsolidationKey&, const ConsolidationKey&) = default;
};
inline void hash_append(Hasher& h, const ConsolidationKey& key) {
  hash_append(h, uint64_t(key.item_key_dept_i));
  hash_append(h, key.consolidation_split_id);
}

struct ConsolidationData {
  // The consolidation end of the group's last new resource; none before the
  // group has made one.
  std::optional<NaiveDateTime> last_cons_end;
  std::optional<size_t> last_new_resource_i;        // the new resource the group may still grow or draw from
};

struct MainLoopState {
  int32_t mrp_resource_number = 1;
  int32_t mrp_requirement_number = 1;
  std::vector<ResourceQueue> item_key_dept_current_resource_indices;
  // Only looked up by key, never walked. The groups without a split id sit
  // by item-key-department in `unsplit_consolidation` (sized once, so a
  // reference stays valid), away from a hash lookup per piece; the map
  // holds the split ones.
  HashMap<ConsolidationKey, ConsolidationData> info_for_consolidation_key;
  std::vector<ConsolidationData> unsplit_consolidation;

  ConsolidationData& consolidation_data(size_t item_key_dept_i, const Uid& consolidation_split_id) {
    if (consolidation_split_id.is_zero()) return unsplit_consolidation.at(item_key_dept_i);
    return info_for_consolidation_key.try_emplace(ConsolidationKey{item_key_dept_i, consolidation_split_id})
        .first->second;
  }
};

// The failure of one requirement piece.
struct ProcessReqPieceError {
  enum class Kind { ResCreationError, ExceededIterationLimit } kind;
  ResCreationError res_creation_error = ResCreationError::EmptyMrpScheme;
};

// The working state of one requirement piece while it is covered.
struct ReqPieceProcessingState {
  size_t item_key_dept_i = 0;
  size_t item_key_i = 0;
  size_t dept_i = 0;
  size_t req_piece_i = 0;
  size_t req_i = 0;
  Uid consolidation_split_id;
  size_t layer_i = 0;
  int64_t remaining_qty = 0;
  int64_t reserved_with_new_qty = 0;
  int64_t cons_duration = 0;  // seconds; -1: no consolidation
  int32_t& mrp_resource_number;
  ResourceQueue& current_resources_queue;
  std::optional<NaiveDateTime>& last_cons_end;
  std::optional<size_t>& last_new_resource_i;
  std::vector<ResourceQueue>& item_key_dept_current_resource_indices;
};

// The most passes one requirement piece may take.
inline constexpr int32_t REQ_PIECE_PASS_LIMIT = 199;

// The whole MRP of the plan held in `data`.
void run_mrp(TablesData& data, const PlanParams& params);

// The item-key-department of item key `item_key_i` at department `dept_i`.
// Every pair the MRP asks for was numbered when the plan was loaded, so a
// missing one stops the run (dependency_layers.cpp).
size_t item_key_dept_of(const TablesData& data, size_t item_key_i, size_t dept_i);

// Steps of the run.
void create_requirements_for_builds(TablesData& data, const PlanParams& params);
MainLoopState get_main_loop_state(TablesData& data, const PlanParams& params);
void create_surplus_resource_pieces(TablesData& data);

// One layer and its parts (process_layer.cpp).
void process_mrp_layer(TablesData& data, const PlanParams& params, MainLoopState& state, size_t layer_i);
// A requirement of a layer with what ordering and netting it read first.
struct LayerRequirement {
  NaiveDateTime required_date;
  size_t req_i = 0;
  size_t item_key_dept_i = 0;
};
// The layer's requirements by required date, ties in the order of the
// layer's item-key-departments and of their requirements.
std::vector<LayerRequirement> get_sorted_requirements_on_layer(const TablesData& data, size_t layer_i);
// How many rows ahead the loops over a layer fetch a row, the lists it
// holds, and the rows those lists name.
inline constexpr size_t PREFETCH_AHEAD_ROW = 12;
inline constexpr size_t PREFETCH_AHEAD_LIST = 6;
inline constexpr size_t PREFETCH_AHEAD_LINKED = 3;
// Asks for every cache line of `object`, or for the start of a list's
// elements, ahead of their use.
template <class T>
void prefetch_object(const T& object) {
  const char* bytes = reinterpret_cast<const char*>(&object);
  for (size_t offset = 0; offset < sizeof(T); offset += 64) __builtin_prefetch(bytes + offset);
}
template <class T>
void prefetch_elements(const std::vector<T>& list) {
  if (!list.empty()) __builtin_prefetch(list.data());
}
// Fetches ahead what a pass over `resources` (positions, in the pass's
// order) reads at its k-th step and after: the resource and its state,
// their lists, and the pieces and requirements those name.
void prefetch_layer_resource(const TablesData& data, const std::vector<size_t>& resources, size_t k);
void process_requirement(TablesData& data, const PlanParams& params, size_t layer_i, MainLoopState& state,
                         size_t req_i);
std::optional<ProcessReqPieceError> process_requirement_piece(TablesData& data, const PlanParams& params,
                                                              ReqPieceProcessingState& piece);
void use_resource_for_req_piece(TablesData& data, const PlanParams& params, ReqPieceProcessingState& piece,
                                size_t res_i, int64_t coeff);
void update_is_growth_allowed(TablesData& data, const ReqPieceProcessingState& piece, size_t res_i);
bool try_substitute_resource_for_req_piece(TablesData& data, const PlanParams& params,
                                           ReqPieceProcessingState& piece);

// New resources and the explosion (new_resources.cpp).
std::variant<size_t, ProcessReqPieceError> create_new_resource(TablesData& data, const PlanParams& params,
                                                               ReqPieceProcessingState& piece);
// A new resource of the scheme, grown by `desired_qty`; none is kept when
// it frees nothing and cannot grow (IncorrectMrpScheme), so that
// requirements and stock buffers alike treat such a scheme as unusable.
std::variant<size_t, ResCreationError> create_grown_new_resource(TablesData& data, const PlanParams& params,
                                                                 size_t mrp_scheme_i, const Uid& consolidation_split_id,
                                                                 NaiveDateTime consolidation_end, ResourceBasis basis,
                                                                 int64_t desired_qty);
void create_tech_loss_resource_piece(TablesData& data, size_t res_i);
void create_requirements_for_new_batch(TablesData& data, const PlanParams& params, size_t res_i);
void create_requirements_for_current_batch(TablesData& data, const PlanParams& params, size_t res_i);

// Resource operations (resource_operations.cpp).
void create_resource_operations_and_calculate_duration(TablesData& data, const PlanParams& params, size_t res_i);

// Stock buffers (stock_buffers.cpp): one buffer evaluated at one date,
// the buffers before and after each requirement of a layer, and the rest
// of an item-key-department's buffers at the end of its layer.
void satisfy_single_minimax_constraint(TablesData& data, const PlanParams& params, MainLoopState& state,
                                       size_t stock_buf_i, size_t item_key_dept_i, NaiveDateTime required_date);
void satisfy_minimax_before_requirement(TablesData& data, const PlanParams& params, MainLoopState& state,
                                        size_t item_key_dept_i, NaiveDateTime required_date);
void satisfy_minimax_after_requirement(TablesData& data, const PlanParams& params, MainLoopState& state,
                                       size_t item_key_dept_i, NaiveDateTime required_date);
void satisfy_all_remaining_minimax_buffers_for_item_key_dept(TablesData& data, const PlanParams& params,
                                                             MainLoopState& state, size_t item_key_dept_i);
// One text-log line per buffer that no layer holds, so none is evaluated.
void log_stock_buffers_outside_layers(const TablesData& data);

// Forced use of idle current batches (forced_use.cpp).
void force_use_unused_current_resources_on_layer(TablesData& data, const PlanParams& params, MainLoopState& state,
                                                 size_t layer_i);
size_t create_build_for_unused_current_resource(TablesData& data, size_t res_i, NaiveDateTime date);

// The roll-up after the surplus (roll_up.cpp): the last layer first,
// resources before requirements.
void roll_up_mrp_layers(TablesData& data, const PlanParams& params);
void calculate_resource_current_worktime(TablesData& data, const PlanParams& params, size_t res_i);
void rev_loop_iter_set_resource_data(TablesData& data, const PlanParams& params, size_t res_i);
void rev_loop_iter_set_requirement_data(TablesData& data, const PlanParams& params, size_t req_i);

}  // namespace tekro
