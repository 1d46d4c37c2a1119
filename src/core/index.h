// Row links and dense keys.
//
// Rows refer to each other by position in the owning table. A link is an
// Idx<T>, a 32-bit position in a table of T rows; the type of the table is
// part of the link's type, so a link into `boms` cannot be used on `items`.
//
//   Idx<T>     a link that every row has once resolving has run (`_i`
//              fields). Until it is set it holds the "not set" value, and
//              reading it is a bug that stops the process:
//                size_t i = row.item_i.get("row.item_i");
//                const Item& item = data.items[TEKRO_INDEX(row.item_i)];
//   OptIdx<T>  a link that may be absent (`_i_optional` fields): absent
//              means there is no such row, never "not yet set".
//                if (row.product_i_optional) use(data.items[*row.product_i_optional]);
//
// The wide UNINITIALIZED_INDEX remains for the few plain size_t positions
// (dense keys, metadata links).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "core/fatal.h"
#include "core/hash.h"

namespace tekro {

inline constexpr size_t UNINITIALIZED_INDEX = 777'777'777'777'777'777ULL;

[[noreturn]] inline void stop_uninitialized_index(std::string_view what) {
  fatal_fmt("Это баг. Не инициализирован индекс `{}`.", what);
}

// Returns `index`, stopping the process when it was never set. `what` names
// the link in the message, e.g. "row.item_i".
inline size_t checked_index(size_t index, std::string_view what) {
  if (index == UNINITIALIZED_INDEX) [[unlikely]]
    stop_uninitialized_index(what);
  return index;
}

template <class T>
class Idx {
 public:
  // The "not set" value; no table reaches this many rows.
  static constexpr uint32_t UNSET = UINT32_MAX;

  constexpr Idx() = default;
  constexpr explicit Idx(size_t position) : value_(narrow(position)) {}

  constexpr bool is_set() const { return value_ != UNSET; }
  // The position; stops the process when the link was never set.
  size_t get(std::string_view what) const {
    if (value_ == UNSET) [[unlikely]]
      stop_uninitialized_index(what);
    return value_;
  }
  // The stored value, "not set" included (for printing and hashing).
  constexpr uint32_t raw() const { return value_; }

  friend constexpr bool operator==(Idx, Idx) = default;
  friend constexpr auto operator<=>(Idx, Idx) = default;

 private:
  static constexpr uint32_t narrow(size_t position) {
    if (position >= UNSET) [[unlikely]]
      fatal_fmt("Это баг. Позиция строки {} не помещается в индекс.", position);
    return uint32_t(position);
  }

  uint32_t value_ = UNSET;
};

template <class T>
class OptIdx {
 public:
  constexpr OptIdx() = default;
  constexpr OptIdx(std::nullopt_t) {}
  // A set link becomes present; an unset one is a bug.
  OptIdx(Idx<T> index) : value_(index.get("OptIdx")) {}

  constexpr bool has_value() const { return value_ != ABSENT; }
  constexpr explicit operator bool() const { return has_value(); }
  // The link; stops the process when it is absent.
  Idx<T> value() const {
    if (value_ == ABSENT) [[unlikely]]
      fatal("Это баг. Обращение к отсутствующему необязательному индексу.");
    return Idx<T>(value_);
  }
  Idx<T> operator*() const { return value(); }
  constexpr void reset() { value_ = ABSENT; }
  constexpr uint32_t raw() const { return value_; }

  friend constexpr bool operator==(OptIdx, OptIdx) = default;
  friend constexpr bool operator==(OptIdx a, std::nullopt_t) { return !a.has_value(); }

 private:
  static constexpr uint32_t ABSENT = UINT32_MAX;
  uint32_t value_ = ABSENT;
};

template <class T>
void hash_append(Hasher& h, Idx<T> index) {
  h.write_u64(index.raw());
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

// The position of a required link, naming the expression when it was never
// set: data.items[TEKRO_INDEX(row.item_i)].
#define TEKRO_INDEX(link) ((link).get(#link))

// Links print as their position, or as "unset" / "absent".
template <class T>
struct fmt::formatter<tekro::Idx<T>> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(tekro::Idx<T> index, Ctx& ctx) const {
    if (!index.is_set()) return fmt::formatter<std::string_view>::format("unset", ctx);
    return fmt::format_to(ctx.out(), "{}", index.raw());
  }
};
template <class T>
struct fmt::formatter<tekro::OptIdx<T>> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(tekro::OptIdx<T> index, Ctx& ctx) const {
    if (!index.has_value()) return fmt::formatter<std::string_view>::format("absent", ctx);
    return fmt::format_to(ctx.out(), "{}", index.raw());
  }
};
