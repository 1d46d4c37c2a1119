/*
 * Walks the text once, skipping eight-byte ASCII runs and decoding each multi-byte sequence, to
 * reject malformed, overlong, surrogate or out-of-range code points.
 */
#include "core/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tekro {

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    if (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, 8);
      // No byte in the word has its high bit set, so all eight bytes are ASCII.
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p < static_cast<std::ptrdiff_t>(len)) return false;
    for (size_t i = 1; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // This is the smallest code point each length may encode: C0 80 decodes to 0, which is below
    // 0x80, so it is rejected as overlong.
    static constexpr uint32_t MIN_CP[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MIN_CP[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

}  // namespace tekro
