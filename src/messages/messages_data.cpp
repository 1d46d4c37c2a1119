/*
 * Collects a plan's user messages in memory. log_to_db_with_item_references applies the per-type
 * limit, drops repeats by a 64-bit digest of the type and references, prints the message, then
 * appends one Message row and one MessageReference row per item. Message ids and reference ids are
 * each their position plus one in their buffer. update_with_plan_params sets the per-type limit
 * from the plan parameters.
 */
#include "messages/messages_data.h"

#include <xxhash.h>

#include <bit>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/fatal.h"
#include "core/helpers.h"
#include "messages/message_types.h"
#include "params/plan_params.h"

namespace tekro {

namespace {

template <class T>
void append_le(std::string& buf, T value) {
  // Copying the value's bytes gives little-endian order only on such a machine, so the build
  // refuses other targets rather than hash a different input.
  static_assert(std::endian::native == std::endian::little, "the digest input is little-endian");
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  buf.append(bytes, sizeof(T));
}

void append_optional_uid(std::string& buf, const std::optional<Uid>& uid) {
  // A tag of 0 or 1 keeps an absent id apart from any present one. A present id then adds the
  // count 8 and each block as two bytes.
  append_le<uint64_t>(buf, uid ? 1 : 0);
  if (!uid) return;
  append_le<uint64_t>(buf, 8);
  for (uint16_t block : uid->blocks) append_le<uint16_t>(buf, block);
}

}  // namespace

uint64_t message_digest(int32_t message_type_id, const MessageRefData& refs) {
  std::string bytes;
  bytes.reserve(64);
  append_le<int32_t>(bytes, message_type_id);
  append_le<uint64_t>(bytes, refs.objects.size());
  for (const auto& [code, text] : refs.objects) {
    append_le<int32_t>(bytes, code);
    bytes.append(text);
    bytes.push_back('\xFF');  // no UTF-8 text holds this byte, so texts cannot run into each other
  }
  append_optional_uid(bytes, refs.item_id);
  append_optional_uid(bytes, refs.bom_id);
  return XXH3_64bits(bytes.data(), bytes.size());
}

void MessagesData::update_with_plan_params(const PlanParams& params) {
  max_same_type_msgs = params.log_max_messages_of_same_type;
}

void MessagesData::log_to_db(int32_t message_type_id, MessageRefData refs) {
  log_to_db_with_item_references(message_type_id, std::move(refs), {});
}

void MessagesData::log_to_db_with_item_references(int32_t message_type_id, MessageRefData refs,
                                                  std::vector<Uid> item_ids) {
  // The limit is tested only against a type that already has messages, so
  // the first message of a type is kept whatever the limit.
  if (auto it = message_type_counter.find(message_type_id);
      it != message_type_counter.end() && it->second >= max_same_type_msgs)
    return;
  // The limit is checked before the digest, so a message turned away by the limit leaves no digest
  // behind. A duplicate returns here, before printing, and is not counted.
  if (!insert_hash_if_not_duplicate(message_type_id, refs)) return;

  const MessageType& type = get_message_type_by_id(message_type_id);
  fmt::print("[{}]: {}\n{}\n", severity_label(type.severity), type.description, refs.objects_text());
  if (!item_ids.empty()) fmt::print("[{}]\n", fmt::join(item_ids, ", "));

  int32_t message_id = add_message_to_buffer(message_type_id, get_current_naive_datetime(), std::move(refs));
  add_message_item_references(message_id, std::move(item_ids));
  // Counted only once the message is stored. With a limit of 3, the fourth distinct message of a
  // type is dropped.
  ++message_type_counter[message_type_id];
}

bool MessagesData::insert_hash_if_not_duplicate(int32_t message_type_id, const MessageRefData& refs) {
  return message_hashes_set.insert(message_digest(message_type_id, refs)).second;
}

int32_t MessagesData::add_message_to_buffer(int32_t message_type_id, NaiveDateTime date, MessageRefData refs) {
  // Ids start at 1, so the third message stored gets id 3.
  int32_t message_id = static_cast<int32_t>(messages.size() + 1);
  messages.push_back(Message{.message_id = message_id,
                             .message_type_id = message_type_id,
                             .date = date,
                             .objects = std::move(refs.objects),
                             .item_id = refs.item_id,
                             .bom_id = refs.bom_id});
  return message_id;
}

void MessagesData::add_message_item_references(int32_t message_id, std::vector<Uid> item_ids) {
  message_references.reserve(message_references.size() + item_ids.size());
  // Reference ids run on across messages, so the items of a second message follow those of the
  // first; an empty list adds nothing.
  for (const Uid& item_id : item_ids)
    message_references.push_back(MessageReference{
        .message_reference_id = static_cast<int32_t>(message_references.size() + 1),
        .message_id = message_id,
        .item_id = item_id,
    });
}

}  // namespace tekro
