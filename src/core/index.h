// Row links and dense keys.
//
// Rows refer to each other by index into the owning table. A link that has
// not been set holds UNINITIALIZED_INDEX; reading it is a bug and stops the
// process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/fatal.h"
#include "core/hash.h"

namespace tekro {

inline constexpr size_t UNINITIALIZED_INDEX = 777'777'777'777'777'777ULL;

// Returns `index`, stopping the process when it was never set. `what` names
// the link in the message, e.g. "row.item_i".
inline size_t checked_index(size_t index, std::string_view what) {
  if (index == UNINITIALIZED_INDEX) [[unlikely]]
    fatal_fmt("Это баг. Не инициализирован индекс `{}`.", what);
  return index;
}

// Numbers keys densely in first-seen order: 0, 1, 2, ...
template <class Key>
using DenseIndex = HashMap<Key, size_t>;

template <class Key>
size_t get_or_create_index(DenseIndex<Key>& table, const Key& key) {
  auto [it, inserted] = table.try_emplace(key, table.size());
  return it->second;
}

}  // namespace tekro
