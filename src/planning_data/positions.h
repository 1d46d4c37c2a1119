// Positions of links whatever their stored form: the planners read links
// of the planning keys and schemes, some of which are plain positions and
// some typed links (core/index.h). pos() and opt_pos() give a plain
// position, stopping on a link that was never set.
#pragma once

#include <cstddef>
#include <optional>

#include "core/index.h"

namespace tekro {

inline size_t pos(size_t index) { return checked_index(index, "index"); }
template <class T>
size_t pos(Idx<T> index) {
  return index.get("index");
}
inline std::optional<size_t> opt_pos(const std::optional<size_t>& index) { return index; }
template <class T>
std::optional<size_t> opt_pos(OptIdx<T> index) {
  if (!index) return std::nullopt;
  return size_t(index.raw());
}

}  // namespace tekro

namespace tekro {

// Appends position `i` to a list of links, whatever its element type.
template <class Vec>
void push_link(Vec& list, size_t i) {
  list.push_back(typename Vec::value_type(i));
}
// Sets an optional link to position `i`.
template <class T>
void set_opt_link(OptIdx<T>& link, size_t i) {
  link = Idx<T>(i);
}
inline void set_opt_link(std::optional<size_t>& link, size_t i) { link = i; }
// Sets a required link to position `i`.
template <class T>
void set_link(Idx<T>& link, size_t i) {
  link = Idx<T>(i);
}
inline void set_link(size_t& link, size_t i) { link = i; }

}  // namespace tekro
