#include "planning_data/foreign_keys.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/helpers.h"
#include "core/uid.h"
#include "messages/message_ref_data.h"
#include "messages/message_types.h"
#include "messages/object_types.h"
#include "core/text_log.h"
#include "planning_data/table_registry.h"
#include "planning_data/tables_data.h"

namespace tekro {

namespace {

// One relation: the child rows' key field refers to the key field of the
// referenced table; the position of the referenced row goes into the link
// field. A required relation removes child rows whose key resolves to
// nothing; an optional one passes over absent keys and keeps every row.
// The two tables are those of the row types in the table registry, whose
// field names the messages use.
template <bool IsRequired, class Child, class ChildKey, class Ref, class RefKey, class Link>
struct ForeignKeyRelation {
  static constexpr bool is_required = IsRequired;
  ChildKey Child::*child_key;
  RefKey Ref::*referenced_key;
  Link Child::*link;
  int32_t object_type_code;  // of the referenced table, for the key in messages
  std::vector<Idx<Child>> Ref::*reverse_list = nullptr;
  void (*after_step)(TablesData&) = nullptr;
};

template <class Child, class ChildKey, class Ref, class RefKey, class Link>
constexpr auto required(ChildKey Child::*child_key, RefKey Ref::*ref_key, Link Child::*link, int32_t code,
                        std::vector<Idx<Child>> Ref::*reverse_list = nullptr) {
  return ForeignKeyRelation<true, Child, ChildKey, Ref, RefKey, Link>{child_key, ref_key, link, code, reverse_list,
                                                                      nullptr};
}

template <class Child, class ChildKey, class Ref, class RefKey, class Link>
constexpr auto optional(ChildKey Child::*child_key, RefKey Ref::*ref_key, Link Child::*link, int32_t code,
                        void (*after_step)(TablesData&) = nullptr) {
  return ForeignKeyRelation<false, Child, ChildKey, Ref, RefKey, Link>{child_key, ref_key, link, code, nullptr,
                                                                       after_step};
}

// A build that names a product missing from the items stays, marked
// incorrect: it gets no tree and the MRP plans nothing for it.
void mark_builds_without_product(TablesData& data) {
  for (Build& build : data.builds)
    if (build.product_id && !build.product_i_optional) build.is_incorrect = true;
}

namespace ot = object_type;

// The relations in the order every pass works them. `resources_mrp` is the
// only table that is both a child and a referenced table; its own relation
// comes before the two that refer to it, so the batch lines of a resource
// removed for a missing item go in the same pass and a second pass finds
// nothing more to remove. Resources are referred to by their optional
// batch_id: a resource without one is never referred to.
const auto FOREIGN_KEY_RELATIONS = std::tuple{
    optional(&Substitution::parent_item_id, &Item::item_id, &Substitution::parent_item_i_optional, ot::ITEM),
    optional(&Substitution::parent_bom_id, &Bom::bom_id, &Substitution::parent_bom_i_optional, ot::BOM),
    required(&Substitution::item_id1, &Item::item_id, &Substitution::item_i1, ot::ITEM),
    required(&Substitution::item_id2, &Item::item_id, &Substitution::item_i2, ot::ITEM),
    required(&Resource::item_id, &Item::item_id, &Resource::item_i, ot::ITEM),
    required(&BatchOperation::batch_id, &Resource::batch_id, &BatchOperation::resource_i, ot::RESOURCE,
             &Resource::batch_operation_indices),
    required(&BatchOperation::wcg_id, &Wcg::wcg_id, &BatchOperation::wcg_i, ot::WCG),
    required(&BatchMaterial::batch_id, &Resource::batch_id, &BatchMaterial::resource_i, ot::RESOURCE,
             &Resource::batch_material_indices),
    required(&BatchMaterial::material_id, &Item::item_id, &BatchMaterial::material_i, ot::ITEM),
    required(&BomMaterial::bom_id, &Bom::bom_id, &BomMaterial::bom_i, ot::BOM, &Bom::bom_material_indices),
    required(&BomMaterial::material_id, &Item::item_id, &BomMaterial::material_i, ot::ITEM),
    required(&RouteOperation::route_id, &Route::route_id, &RouteOperation::route_i, ot::ROUTE,
             &Route::route_operation_indices),
    required(&RouteOperation::wcg_id, &Wcg::wcg_id, &RouteOperation::wcg_i, ot::WCG),
    optional(&Build::product_id, &Item::item_id, &Build::product_i_optional, ot::ITEM, &mark_builds_without_product),
    optional(&MrpSchemeRaw::bom_id, &Bom::bom_id, &MrpSchemeRaw::bom_i_optional, ot::BOM),
    optional(&MrpSchemeRaw::route_id, &Route::route_id, &MrpSchemeRaw::route_i_optional, ot::ROUTE),
    required(&MrpSchemeRaw::item_id, &Item::item_id, &MrpSchemeRaw::item_i, ot::ITEM),
    required(&WcgCapacity::wcg_id, &Wcg::wcg_id, &WcgCapacity::wcg_i, ot::WCG),
    required(&DdmrpStockBuffer::item_id, &Item::item_id, &DdmrpStockBuffer::item_i, ot::ITEM),
};

const Uid* key_of(const Uid& key) { return &key; }
const Uid* key_of(const std::optional<Uid>& key) { return key ? &*key : nullptr; }

// Key -> (first row with the key, repeated flag), open addressing over a
// power-of-two table at most half full. Never iterated, so its order
// matters to nothing.
class FirstRowByKey {
 public:
  struct Entry {
    Uid key;
    uint32_t row_i = EMPTY;  // rows of a table fit 32 bits (core/index.h)
    bool is_repeated = false;
  };

  explicit FirstRowByKey(size_t rows) {
    size_t capacity = 16;
    while (capacity < 2 * rows) capacity *= 2;
    entries_.resize(capacity);
    mask_ = capacity - 1;
  }

  void add(const Uid& key, size_t row_i) {
    Entry& entry = slot(key);
    if (entry.row_i == EMPTY) {
      entry.key = key;
      entry.row_i = static_cast<uint32_t>(row_i);
    } else {
      entry.is_repeated = true;
    }
  }

  const Entry* find(const Uid& key) const {
    const Entry& entry = const_cast<FirstRowByKey*>(this)->slot(key);
    return entry.row_i == EMPTY ? nullptr : &entry;
  }

 private:
  static constexpr uint32_t EMPTY = UINT32_MAX;

  Entry& slot(const Uid& key) {
    uint64_t words[2];
    __builtin_memcpy(words, key.blocks.data(), sizeof words);
    // Identifiers often differ only in a few bytes anywhere in the 16: mix
    // every bit into the low bits that pick the slot.
    uint64_t h = words[0] ^ ((words[1] << 31) | (words[1] >> 33)) ^ (words[1] * 0x9e3779b97f4a7c15ULL);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    size_t i = static_cast<size_t>(h) & mask_;
    while (entries_[i].row_i != EMPTY && entries_[i].key != key) i = (i + 1) & mask_;
    return entries_[i];
  }

  std::vector<Entry> entries_;
  size_t mask_ = 0;
};

template <bool IsRequired, class Child, class ChildKey, class Ref, class RefKey, class Link>
void report(TablesData& data, const ForeignKeyRelation<IsRequired, Child, ChildKey, Ref, RefKey, Link>& relation,
            int32_t message_type_id, const Uid& key) {
  data.msg_data.log_to_db(message_type_id,
                          MessageRefData::new3(object_type::TABLE, std::string(table_of_row<Child>().field_name),
                                               object_type::TABLE, std::string(table_of_row<Ref>().field_name),
                                               relation.object_type_code, key.to_string()));
}

// One step of one relation; true when it removed a row.
template <bool IsRequired, class Child, class ChildKey, class Ref, class RefKey, class Link>
bool work_relation(TablesData& data, const ForeignKeyRelation<IsRequired, Child, ChildKey, Ref, RefKey, Link>& relation) {
  Table<Child>& children = data.*table_of_row<Child>().read_into;
  Table<Ref>& referenced = data.*table_of_row<Ref>().read_into;
  FirstRowByKey first_row(referenced.size());
  for (size_t i = 0; i < referenced.size(); ++i)
    if (const Uid* key = key_of(referenced[i].*relation.referenced_key)) first_row.add(*key, i);

  // Links and removes in one walk; kept rows move down over removed ones.
  size_t kept = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    auto& row = children[i];
    const Uid* key = key_of(row.*relation.child_key);
    bool keep = true;
    if (key != nullptr) {
      const FirstRowByKey::Entry* entry = first_row.find(*key);
      if (entry == nullptr) {
        report(data, relation, message_type::INVALID_FOREIGN_KEY, *key);
        keep = !relation.is_required;
      } else {
        if (entry->is_repeated) report(data, relation, message_type::REPEATED_UNIQUE_KEY, *key);
        row.*relation.link = Idx<Ref>(entry->row_i);
      }
    }
    if (!keep) continue;
    if (kept != i) children[kept] = std::move(row);
    ++kept;
  }
  const bool removed = kept != children.size();
  children.truncate(kept);

  if constexpr (IsRequired) {
    if (relation.reverse_list != nullptr) {
      for (Ref& ref_row : referenced) (ref_row.*relation.reverse_list).clear();
      for (size_t i = 0; i < children.size(); ++i)
        (referenced[children[i].*relation.link].*relation.reverse_list).push_back(Idx<Child>(i));
    }
  }
  if (relation.after_step != nullptr) relation.after_step(data);
  return removed;
}

}  // namespace

void index_foreign_keys_with_error_handling(TablesData& data) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Обработка внешних ключей...");
  for (int pass = 1;; ++pass) {
    TEKRO_LOG(1, "Итерация {}...", pass);
    bool removed = false;
    std::apply([&](const auto&... relation) { ((removed = work_relation(data, relation) || removed), ...); },
               FOREIGN_KEY_RELATIONS);
    if (!removed) break;
  }
  TEKRO_LOG(1, "Внешние ключи обработаны. Длительность: {}", stop_timer(started));
}

}  // namespace tekro
