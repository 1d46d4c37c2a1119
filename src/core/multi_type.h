// MultiType: a composite reference that is an object identifier, a text, or
// nothing (the basis documents of builds, resources and requirements).
// A text is a Text kept as read (core/text.h), so it allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/text.h"
#include "core/uid.h"

namespace tekro {

struct MultiType {
  // Variant order matters to nobody but keeps the platform's order: Uid, text, none.
  std::variant<Uid, Text, std::monostate> value{std::monostate{}};

  static MultiType none() { return MultiType{}; }
  static MultiType of_uid(Uid uid) { return MultiType{uid}; }
  // `text` must outlive the reference: a table's text, or a literal.
  static MultiType of_string(Text text) { return MultiType{text}; }

  bool is_none() const { return std::holds_alternative<std::monostate>(value); }
  bool is_uid() const { return std::holds_alternative<Uid>(value); }
  bool is_string() const { return std::holds_alternative<Text>(value); }

  // Type code and text as written: 1 and the identifier text for an
  // identifier; 5 and the text for a text; 5 and "" for nothing.
  std::pair<int32_t, std::string> as_parts() const;

  friend bool operator==(const MultiType&, const MultiType&) = default;
};

inline constexpr int32_t MULTI_TYPE_CODE_UID = 1;
inline constexpr int32_t MULTI_TYPE_CODE_STRING = 5;

}  // namespace tekro
