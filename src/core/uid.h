// Uid: the 16-byte reference identifier of every ERP object (item, plan,
// section, department, ...), held as eight 16-bit blocks in the platform's
// storage order.
//
// Forms:
//   text   "g1g1g1g1-g2g2-g3g3-g4g4-g5g5g5g5g5g5" (lowercase on output)
//   bytes  blocks 0..7, high byte first = text groups G4, G5, G3, G2, G1
//   blocks 0: G4, 1..3: G5 in thirds, 4: G3, 5: G2, 6..7: G1 in halves
//
// The empty text, "\N" and the lone byte 0x03 read as the zero identifier.
// Any other text that is not a well-formed 36-character identifier stops the
// process: an identifier of the wrong shape means the data is corrupt.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/hash.h"

namespace tekro {

struct Uid {
  std::array<uint16_t, 8> blocks{};

  static constexpr size_t TEXT_LEN = 36;
  static constexpr std::string_view ZERO_TEXT = "00000000-0000-0000-0000-000000000000";

  static Uid from_uid_str(std::string_view text);
  // The same for an identifier whose text other statements match, such as
  // a plan's id: upper-case digits, which from_uid_str accepts, are an
  // error value here, since rows stored under the text would never be found
  // by the lower-case text the system writes and looks for.
  static Uid from_matched_uid_str(std::string_view text);
  // One block from four hexadecimal digits, most significant first.
  static uint16_t parse_block(std::string_view four_digits);
  static std::array<char, 4> block_to_hex_string_bytes(uint16_t block);

  bool is_zero() const { return blocks == std::array<uint16_t, 8>{}; }

  std::string to_string() const;
  // Appends the 36-byte text form.
  void write_text_bytes(std::string& out) const;
  // Appends "\\x" and 32 hex digits: the bytea form inside a COPY text field.
  void write_hex_bytes(std::string& out) const;
  std::array<uint8_t, 16> get_bytes() const;

  friend bool operator==(const Uid&, const Uid&) = default;
  friend auto operator<=>(const Uid&, const Uid&) = default;
};

inline void hash_append(Hasher& h, const Uid& uid) {
  h.write_u64(8);
  for (uint16_t block : uid.blocks) h.write_u16(block);
}

}  // namespace tekro

// Formats as the 36-character text, also inside ranges: no quotes, no type
// name, so a list of identifiers prints as the list of their texts.
template <>
struct fmt::formatter<tekro::Uid> {
  constexpr auto parse(fmt::format_parse_context& ctx) { return ctx.begin(); }
  template <class Ctx>
  auto format(const tekro::Uid& uid, Ctx& ctx) const {
    std::string text = uid.to_string();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
