// Field parsers: one per value kind, from the text of one COPY field to the
// value. Texts are taken exactly as stored: no COPY escape is undone.
//
// The one-byte text 0x03 is the inspection placeholder: the column-name
// inspector answers every field with it and every parser maps it to its
// kind's default, so a row's reading function runs to its end while only
// its column names are being recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/uid.h"

namespace tekro {

inline constexpr std::string_view INSPECTION_PLACEHOLDER = "\x03";
inline constexpr std::string_view COPY_NULL = "\\N";

template <class T>
struct ParseField;

template <class T>
T parse_field(std::string_view text) {
  return ParseField<T>::parse(text);
}

template <>
struct ParseField<std::string> {
  static std::string parse(std::string_view text);
};
template <>
struct ParseField<int32_t> {
  static int32_t parse(std::string_view text);
};
template <>
struct ParseField<int64_t> {
  static int64_t parse(std::string_view text);
};
template <>
struct ParseField<bool> {
  static bool parse(std::string_view text);
};
template <>
struct ParseField<NaiveDateTime> {
  static NaiveDateTime parse(std::string_view text);
};
template <>
struct ParseField<Uid> {
  static Uid parse(std::string_view text) { return Uid::from_uid_str(text); }
};

// True for the texts that make an optional field absent: "", the
// placeholder, "0", "\N" and the all-zero identifier. An optional quantity
// of 0 therefore reads as absent.
bool is_absent_optional_text(std::string_view text);

template <class T>
struct ParseField<std::optional<T>> {
  static std::optional<T> parse(std::string_view text) {
    if (is_absent_optional_text(text)) return std::nullopt;
    return ParseField<T>::parse(text);
  }
};

}  // namespace tekro
