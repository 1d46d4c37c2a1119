/*
 * Converts identifiers between the 36-character text, eight 16-bit blocks and 16 raw bytes. The
 * four digits of block i sit at BLOCK_TEXT_POS[i], so parsing and writing walk the same table and
 * agree on order. from_uid_str checks the length and the hyphens before it reads any digit, and a
 * malformed text ends the process instead of returning; from_matched_uid_str alone throws.
 */
#include "core/uid.h"

#include "core/error.h"
#include "core/fatal.h"

namespace tekro {

namespace {

// Text position of each block's first digit.
constexpr std::array<size_t, 8> BLOCK_TEXT_POS = {19, 24, 28, 32, 14, 9, 0, 4};
// These are exactly the four text positions that the eight blocks of BLOCK_TEXT_POS leave
// uncovered.
constexpr std::array<size_t, 4> HYPHEN_POS = {8, 13, 18, 23};
constexpr char HEX_DIGITS[] = "0123456789abcdef";

// Maps each byte to its hexadecimal value, in either case, and every other byte to -1;
// from_uid_str tests for that negative value.
constexpr std::array<int8_t, 256> make_digit_table() {
  std::array<int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  return table;
}
constexpr std::array<int8_t, 256> DIGIT_VALUE = make_digit_table();

[[noreturn]] void stop_on_length(std::string_view text) {
  fatal_fmt("assertion `left == right` failed: uid = {}\n  left: {}\n right: {}", text, text.size(),
            Uid::TEXT_LEN);
}

// Four hexadecimal digits, most significant first. A character that is no
// hexadecimal digit stops the process with `whole`, the text it came from.
uint16_t parse_block_of(std::string_view four_digits, std::string_view whole) {
  uint16_t block = 0;
  for (char c : four_digits) {
    int8_t digit = DIGIT_VALUE[static_cast<unsigned char>(c)];
    if (digit < 0) [[unlikely]]
      fatal_fmt("Некорректный символ '{}' в идентификаторе: uid = {}", c, whole);
    block = static_cast<uint16_t>(block * 16 + digit);
  }
  return block;
}

}  // namespace

uint16_t Uid::parse_block(std::string_view four_digits) { return parse_block_of(four_digits, four_digits); }

Uid Uid::from_uid_str(std::string_view text) {
  // Each short case ends in a return or in stop_on_length, which never returns, so no case falls
  // into the next.
  switch (text.size()) {
    case 0:
      return Uid{};
    case 1:
      if (text[0] == '\x03') return Uid{};
      stop_on_length(text);
    case 2:
      if (text == "\\N") return Uid{};
      stop_on_length(text);
    case TEXT_LEN:
      break;
    default:
      stop_on_length(text);
  }
  for (size_t pos : HYPHEN_POS) {
    if (text[pos] != '-') [[unlikely]]
      fatal_fmt("assertion `left == right` failed: uid = {}\n  left: '{}'\n right: '-'", text, text[pos]);
  }
  // Every digit is looked up and the faults are gathered in one value, so
  // the common case runs without a branch per digit; the slow path names
  // the first bad character.
  Uid uid;
  int fault = 0;
  for (size_t i = 0; i < 8; ++i) {
    const char* digits = text.data() + BLOCK_TEXT_POS[i];
    int d0 = DIGIT_VALUE[static_cast<unsigned char>(digits[0])];
    int d1 = DIGIT_VALUE[static_cast<unsigned char>(digits[1])];
    int d2 = DIGIT_VALUE[static_cast<unsigned char>(digits[2])];
    int d3 = DIGIT_VALUE[static_cast<unsigned char>(digits[3])];
    // A valid digit is 0 to 15 and an invalid one is -1, so the OR turns negative exactly when
    // some digit is invalid; a 'g' makes fault -1.
    fault |= d0 | d1 | d2 | d3;
    uid.blocks[i] = static_cast<uint16_t>((d0 << 12) | (d1 << 8) | (d2 << 4) | d3);
  }
  if (fault < 0) [[unlikely]]
    for (size_t i = 0; i < 8; ++i) parse_block_of(text.substr(BLOCK_TEXT_POS[i], 4), text);
  return uid;
}

Uid Uid::from_matched_uid_str(std::string_view text) {
  Uid uid = from_uid_str(text);
  // The zero forms are exempt. An upper-case digit such as 'A' parses above but is written back as
  // 'a', so the comparison fails.
  if (text.size() == TEXT_LEN) {
    std::string written = uid.to_string();
    if (written != text)
      throw_error("Идентификатор `{}` должен быть записан строчными буквами (`{}`): строки, связанные с ним, "
                  "ищутся по его тексту",
                  text, written);
  }
  return uid;
}

std::array<char, 4> Uid::block_to_hex_string_bytes(uint16_t block) {
  return {HEX_DIGITS[(block >> 12) & 0xF], HEX_DIGITS[(block >> 8) & 0xF], HEX_DIGITS[(block >> 4) & 0xF],
          HEX_DIGITS[block & 0xF]};
}

void Uid::write_text_bytes(std::string& out) const {
  size_t start = out.size();
  // The fill leaves '-' at the four hyphen positions, which no block overwrites.
  out.resize(start + TEXT_LEN, '-');
  char* text = out.data() + start;
  for (size_t i = 0; i < 8; ++i) {
    auto digits = block_to_hex_string_bytes(blocks[i]);
    __builtin_memcpy(text + BLOCK_TEXT_POS[i], digits.data(), 4);
  }
}

std::string Uid::to_string() const {
  std::string text;
  text.reserve(TEXT_LEN);
  write_text_bytes(text);
  return text;
}

void Uid::write_hex_bytes(std::string& out) const {
  out += "\\\\x";
  for (uint16_t block : blocks) {
    auto digits = block_to_hex_string_bytes(block);
    out.append(digits.data(), 4);
  }
}

std::array<uint8_t, 16> Uid::get_bytes() const {
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < 8; ++i) {
    // Each block goes high byte first, so block 0x1234 becomes the bytes 0x12 and 0x34, the same
    // order write_hex_bytes uses.
    bytes[2 * i] = static_cast<uint8_t>(blocks[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(blocks[i] & 0xFF);
  }
  return bytes;
}

}  // namespace tekro
