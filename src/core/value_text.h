// Value texts: the COPY text of every value kind the result rows hold, for
// the external database (values as held in memory: scaled integers,
// 36-character identifiers, "\N" for absent values) and for the internal
// platform database (decimal numbers where the column has a scale, 16-byte
// references in bytea form, platform defaults in place of nulls).
//
// Two kinds of text:
//   - Text, std::string, std::string_view: a "stored" text, one that was read
//     through COPY and still carries PostgreSQL's escapes. It goes back byte
//     for byte, so it round-trips unchanged.
//   - MadeText: a text the program composed itself (message texts built from
//     keys and names). It is escaped for COPY, so that a backslash, a line
//     break or the delimiter byte in it can neither shift fields nor start a
//     new row.
//
// Each kind has one AppendStr specialisation; the writers (core/row_writer.h)
// call AppendStr<T>::append_str with the column's FieldWriteOpts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/date_time.h"
#include "core/text.h"
#include "core/uid.h"

namespace tekro {

// How one column is written. The external database always gets the all-off
// value; internal columns get the options that the internal column mapping
// builds from the metadata.
struct FieldWriteOpts {
  bool is_internal = false;
  // Integers are written as decimal numbers with this scale (a power of ten).
  std::optional<int64_t> multiplier;
  // With `multiplier`: the value is first multiplied by it (work times).
  std::optional<int64_t> base_multiplier;
  // Internal side: identifiers as 36-character text instead of bytea.
  bool force_write_uid_as_text = false;
  // The text of a column the row does not fill (unused platform columns).
  std::optional<std::string_view> default_value;
};

inline constexpr FieldWriteOpts EXTERNAL_FIELD_WRITE_OPTS{};

// Internal numbers are clamped to this magnitude (fourteen nines).
inline constexpr int64_t MAX_INTERNAL_NUMBER = 99'999'999'999'999;

// The text of an absent optional date-time in the internal database.
inline constexpr std::string_view INTERNAL_ZERO_DATE_TIME = "1970-01-01 00:00:00";

// A text the program made itself; escaped for COPY when written.
struct MadeText {
  std::string_view text;
};

// Appends `value` as a fixed-point decimal with scale `multiplier`: 12345
// at 1000 is "12.345", -5 is "-0.005". The value is clamped to
// +-MAX_INTERNAL_NUMBER first. A multiplier that is not a power of ten from
// 1 to 10^12 stops the process.
void append_with_multiplier(std::string& buf, int64_t value, int64_t multiplier);

// Appends `text` in the form COPY itself writes a text in: backslash,
// backspace, form feed, line feed, carriage return, tab, vertical tab and
// the field delimiter 0x02 escaped. A text the program makes and the same
// text read back from a table are then byte for byte the same.
void append_copy_escaped(std::string& buf, std::string_view text);

inline void append_decimal(std::string& buf, int64_t value) {
  fmt::format_int digits(value);
  buf.append(digits.data(), digits.size());
}

// A 64-bit integer under the column's options: plain decimal without a
// multiplier; otherwise scaled by the base multiplier (sign kept) and
// written as a fixed-point decimal.
void append_int64(std::string& buf, int64_t value, const FieldWriteOpts& opts);

template <class T>
struct AppendStr;

template <class T>
concept WritableValue = requires(std::string& buf, const T& value, const FieldWriteOpts& opts) {
  AppendStr<T>::append_str(buf, value, opts);
};

template <>
struct AppendStr<std::string_view> {
  static void append_str(std::string& buf, std::string_view value, const FieldWriteOpts&) { buf.append(value); }
};
template <>
struct AppendStr<std::string> {
  static void append_str(std::string& buf, const std::string& value, const FieldWriteOpts&) { buf.append(value); }
};
template <>
struct AppendStr<std::optional<std::string>> {
  // Absent: an empty field on both sides.
  static void append_str(std::string& buf, const std::optional<std::string>& value, const FieldWriteOpts&) {
    if (value) buf.append(*value);
  }
};
template <>
struct AppendStr<Text> {
  static void append_str(std::string& buf, const Text& value, const FieldWriteOpts&) { buf.append(value.view()); }
};
template <>
struct AppendStr<std::optional<Text>> {
  // Absent: an empty field on both sides.
  static void append_str(std::string& buf, const std::optional<Text>& value, const FieldWriteOpts&) {
    if (value) buf.append(value->view());
  }
};
template <>
struct AppendStr<MadeText> {
  static void append_str(std::string& buf, MadeText value, const FieldWriteOpts&) {
    append_copy_escaped(buf, value.text);
  }
};
template <>
struct AppendStr<bool> {
  static void append_str(std::string& buf, bool value, const FieldWriteOpts&) { buf.push_back(value ? 't' : 'f'); }
};
template <>
struct AppendStr<int64_t> {
  static void append_str(std::string& buf, int64_t value, const FieldWriteOpts& opts) {
    append_int64(buf, value, opts);
  }
};
template <>
struct AppendStr<int32_t> {
  static void append_str(std::string& buf, int32_t value, const FieldWriteOpts& opts) {
    append_int64(buf, value, opts);
  }
};
template <>
struct AppendStr<std::optional<int64_t>> {
  // Absent: "\N" outside; 0 under the column's options inside (the platform
  // has no nulls).
  static void append_str(std::string& buf, const std::optional<int64_t>& value, const FieldWriteOpts& opts) {
    if (value)
      append_int64(buf, *value, opts);
    else if (opts.is_internal)
      append_int64(buf, 0, opts);
    else
      buf.append("\\N");
  }
};
template <>
struct AppendStr<std::optional<int32_t>> {
  static void append_str(std::string& buf, const std::optional<int32_t>& value, const FieldWriteOpts& opts) {
    std::optional<int64_t> wide;
    if (value) wide = *value;
    AppendStr<std::optional<int64_t>>::append_str(buf, wide, opts);
  }
};
template <>
struct AppendStr<NaiveDateTime> {
  static void append_str(std::string& buf, const NaiveDateTime& value, const FieldWriteOpts&) {
    value.append_text(buf);
  }
};
template <>
struct AppendStr<std::optional<NaiveDateTime>> {
  static void append_str(std::string& buf, const std::optional<NaiveDateTime>& value, const FieldWriteOpts& opts) {
    if (value)
      value->append_text(buf);
    else
      buf.append(opts.is_internal ? INTERNAL_ZERO_DATE_TIME : std::string_view("\\N"));
  }
};
template <>
struct AppendStr<Uid> {
  static void append_str(std::string& buf, const Uid& value, const FieldWriteOpts& opts) {
    if (opts.is_internal && !opts.force_write_uid_as_text)
      value.write_hex_bytes(buf);
    else
      value.write_text_bytes(buf);
  }
};
template <>
struct AppendStr<std::optional<Uid>> {
  // Absent: the zero identifier, in the column's form.
  static void append_str(std::string& buf, const std::optional<Uid>& value, const FieldWriteOpts& opts) {
    AppendStr<Uid>::append_str(buf, value ? *value : Uid{}, opts);
  }
};

template <WritableValue T>
void append_str(std::string& buf, const T& value, const FieldWriteOpts& opts) {
  AppendStr<T>::append_str(buf, value, opts);
}

}  // namespace tekro
