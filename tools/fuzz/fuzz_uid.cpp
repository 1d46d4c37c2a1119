// The identifier parser: any text either stops (exit 101 in the program),
// or gives an identifier whose text form is the input in lower case and
// reads back to the same identifier; the matched form refuses exactly the
// texts that differ from the written one.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/uid.h"
#include "fuzz_support.h"

using tekro::Uid;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Uid uid;
  try {
    uid = Uid::from_uid_str(text);
  } catch (const tekro::fuzz::FuzzStop&) {
    // Only texts of the wrong shape stop.
    FUZZ_CHECK(!(text.empty() || text == "\\N" || text == "\x03"));
    return 0;
  }
  std::string written = uid.to_string();
  FUZZ_CHECK(written.size() == Uid::TEXT_LEN);
  if (text.size() == Uid::TEXT_LEN) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(written == lower);
  } else {
    FUZZ_CHECK(uid.is_zero());
  }
  FUZZ_CHECK(Uid::from_uid_str(written) == uid);
  // The matched form takes exactly the texts the system writes.
  bool matched = true;
  try {
    FUZZ_CHECK(Uid::from_matched_uid_str(text) == uid);
  } catch (const tekro::Error&) {
    matched = false;
  }
  FUZZ_CHECK(matched == (text.size() != Uid::TEXT_LEN || written == text));
  // The byte form carries the same blocks.
  auto bytes = uid.get_bytes();
  for (size_t i = 0; i < 8; ++i) FUZZ_CHECK(((bytes[2 * i] << 8) | bytes[2 * i + 1]) == uid.blocks[i]);
  std::string hex;
  uid.write_hex_bytes(hex);
  FUZZ_CHECK(hex.size() == 35);
  return 0;
}
