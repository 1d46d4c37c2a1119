// MessagesData: the user messages of one plan, with their item references.
//
// User messages tell the ERP user about problems in the planning data that
// the system worked around; they are never fatal. Raising one:
//
//   msg_data.log_to_db(message_type::INVALID_FOREIGN_KEY,
//                      MessageRefData::new3(object_type::TABLE, "builds",
//                                           object_type::CONTINUATION, "product_id",
//                                           object_type::ITEM, product_id.to_string()));
//
// An accepted message is echoed on standard output at once (whatever the
// text-log settings) and written with the plan's results
// (writing/message_tables.h); a dropped one leaves no trace at all.
//
// Invariants:
//   1. messages[i].message_id == i + 1 and message_references[i].
//      message_reference_id == i + 1; references of a message follow it.
//   2. message_hashes_set holds one digest per accepted message: the digest
//      of its type, objects, item and bom (not its item list). A repeat is
//      dropped, items included.
//   3. message_type_counter counts accepted messages only. A type is cut
//      off once it has max_same_type_msgs accepted messages; the first
//      message of a type is kept whatever the limit, since the limit is
//      only tested against a type that already has messages.
//   4. max_same_type_msgs is "no limit" until the plan parameters are
//      applied, so messages raised while they are read are never cut.
// One plan's processing owns it; it takes no lock.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "core/date_time.h"
#include "core/hash.h"
#include "core/uid.h"
#include "messages/message_ref_data.h"
#include "tables/message.h"
#include "tables/message_reference.h"

namespace tekro {

struct PlanParams;

struct MessagesData {
  std::vector<Message> messages;
  std::vector<MessageReference> message_references;
  HashSet<uint64_t> message_hashes_set;
  HashMap<int32_t, int64_t> message_type_counter;
  int64_t max_same_type_msgs = std::numeric_limits<int64_t>::max();

  // Takes the per-type limit from the plan parameters.
  void update_with_plan_params(const PlanParams& params);

  // Accepts or drops one message (see the invariants); an accepted one is
  // echoed on standard output.
  void log_to_db(int32_t message_type_id, MessageRefData refs);
  void log_to_db_with_item_references(int32_t message_type_id, MessageRefData refs, std::vector<Uid> item_ids);

  // The steps of acceptance.
  // True when the message's digest was new and has been recorded.
  bool insert_hash_if_not_duplicate(int32_t message_type_id, const MessageRefData& refs);
  // Appends the message; returns its message_id.
  int32_t add_message_to_buffer(int32_t message_type_id, NaiveDateTime date, MessageRefData refs);
  void add_message_item_references(int32_t message_id, std::vector<Uid> item_ids);
};

// The 64-bit digest that identifies a message for the repeat test.
uint64_t message_digest(int32_t message_type_id, const MessageRefData& refs);

}  // namespace tekro
