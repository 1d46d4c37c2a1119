// MultiType: a composite reference that is an object identifier, a text, or
// nothing (the basis documents of builds, resources and requirements).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/uid.h"

namespace tekro {

struct MultiType {
  // Variant order matters to nobody but keeps the platform's order: Uid, text, none.
  std::variant<Uid, std::string, std::monostate> value{std::monostate{}};

  static MultiType none() { return MultiType{}; }
  static MultiType of_uid(Uid uid) { return MultiType{uid}; }
  static MultiType of_string(std::string text) { return MultiType{std::move(text)}; }

  bool is_none() const { return std::holds_alternative<std::monostate>(value); }
  bool is_uid() const { return std::holds_alternative<Uid>(value); }
  bool is_string() const { return std::holds_alternative<std::string>(value); }

  // Type code and text as written: 1 and the identifier text for an
  // identifier; 5 and the text for a text; 5 and "" for nothing.
  std::pair<int32_t, std::string> as_parts() const;

  friend bool operator==(const MultiType&, const MultiType&) = default;
};

inline constexpr int32_t MULTI_TYPE_CODE_UID = 1;
inline constexpr int32_t MULTI_TYPE_CODE_STRING = 5;

}  // namespace tekro
