// The password masking of the global parameters echo. The input is cut in
// three: a prefix, the choice of how the password line is written, and a
// suffix. The text is
//   prefix + separator + <password key> = <value holding MARKER> + "\n" + suffix
// Checks:
//   1. when the TOML parser reads the whole text and MARKER is the value (or
//      part of the value) of a key path with a password segment, MARKER is
//      not in the echo;
//   2. when the parser reads the whole text, the echo is not cut (the
//      scanner understands every valid file);
//   3. when the parser refuses the whole text but reads prefix and password
//      line alone, with MARKER in a password value, MARKER is not in the
//      echo: nothing after a password can bring it back;
//   4. the echo keeps the text before the first masked place unchanged:
//      the first difference is inside or right after a mask.
#include <cstdint>
#include <string>
#include <string_view>

#include <toml++/toml.h>

#include "driver/password_mask.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view MARKER = "Qv7ZkX2pLw9M";
constexpr std::string_view SEPARATORS[] = {"\n", "", "\r\n", "\xEF\xBB\xBF", "\n\n# c\n"};
constexpr std::string_view KEYS[] = {"external_pg_password",   "internal_pg_password", "\"external_pg_password\"",
                                     "'internal_pg_password'", "a.external_pg_password", "\"external_pg_\\u0070assword\""};
constexpr std::string_view VALUES[] = {"\"{}\"", "'{}'", "\"\"\"\n{}\"\"\"", "'''{}\n'''", "[\"{}\", \"x\"]",
                                       "{{ a = \"{}\" }}", "\"a\\\"{}\""};

bool is_password_segment(std::string_view key) {
  return key == "external_pg_password" || key == "internal_pg_password";
}

// True when MARKER is inside a string under a key path with a password
// segment.
bool marker_in_password_value(const toml::node& node, bool secret) {
  if (const auto* table = node.as_table()) {
    for (const auto& [key, child] : *table)
      if (marker_in_password_value(child, secret || is_password_segment(key.str()))) return true;
    return false;
  }
  if (const auto* array = node.as_array()) {
    for (const auto& child : *array)
      if (marker_in_password_value(child, secret)) return true;
    return false;
  }
  if (const auto* text = node.as_string()) return secret && text->get().find(MARKER) != std::string::npos;
  return false;
}

// 1 when the text parses with MARKER in a password value, 0 when it parses
// without, -1 when it does not parse.
int parse_and_find(std::string_view text) {
  try {
    toml::table table = toml::parse(text);
    return marker_in_password_value(table, false) ? 1 : 0;
  } catch (const toml::parse_error&) {
    return -1;
  }
}

std::string fill(std::string_view pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) == "{}") {
      out += MARKER;
      ++i;
    } else if (pattern.substr(i, 2) == "{{" || pattern.substr(i, 2) == "}}") {
      out += pattern[i];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The marker must come only from the password line.
  for (size_t i = 0; i + 4 <= MARKER.size(); ++i)
    if (input.find(MARKER.substr(i, 4)) != std::string_view::npos) return 0;
  size_t cut = input.find('\0');
  if (cut == std::string_view::npos || cut + 1 >= input.size()) {
    // Plain text: only rule 4 and the absence of crashes can be checked.
    (void)tekro::mask_passwords(input);
    return 0;
  }
  std::string_view prefix = input.substr(0, cut);
  uint8_t choice = static_cast<uint8_t>(input[cut + 1]);
  std::string_view suffix = input.substr(cut + 2);
  if (prefix.find('\0') != std::string_view::npos || suffix.find('\0') != std::string_view::npos) return 0;

  std::string line = std::string(KEYS[choice % std::size(KEYS)]) + " = " +
                     fill(VALUES[(choice / std::size(KEYS)) % std::size(VALUES)]) + "\n";
  std::string head = std::string(prefix) + std::string(SEPARATORS[(choice >> 5) % std::size(SEPARATORS)]) + line;
  std::string text = head + std::string(suffix);

  tekro::PasswordMaskResult masked = tekro::mask_passwords(text);
  bool shown = masked.text.find(MARKER) != std::string::npos;
  int whole = parse_and_find(text);
  if (whole >= 0) {
    if (whole == 1) FUZZ_CHECK(!shown);
    FUZZ_CHECK(masked.masked_from == std::string::npos);
  } else if (parse_and_find(head) == 1) {
    FUZZ_CHECK(!shown);
  }
  // Rule 4: the first difference is a mask.
  size_t same = 0;
  while (same < text.size() && same < masked.text.size() && text[same] == masked.text[same]) ++same;
  // (The file may hold asterisks of its own: the echo then parts from it
  // inside or right after a mask.)
  if (same < masked.text.size()) {
    size_t mask = masked.text.rfind(tekro::PASSWORD_MASK, same);
    FUZZ_CHECK(mask != std::string::npos && mask + tekro::PASSWORD_MASK.size() >= same);
  }
  return 0;
}
