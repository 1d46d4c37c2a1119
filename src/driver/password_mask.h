// Masking the passwords of the global parameters file before its text is
// echoed: the value of every key named `external_pg_password` or
// `internal_pg_password` becomes asterisks, whatever TOML form it takes.
//
// The echo comes before the file is parsed for use, so the file may be
// malformed. Rules that keep a password out of the echo whatever precedes
// it:
//   1. A byte-order mark at the start is skipped like a blank.
//   2. The text is scanned as TOML: strings of all four kinds, arrays,
//      inline tables, table headers, comments and dotted or quoted keys are
//      followed, so that a key-like text inside another value is no key.
//   3. Where the scanner cannot tell where a value ends (an unterminated
//      string, array or inline table, a line that is no key/value pair, a
//      header or anything after a value), everything from there to the end
//      of the file is masked.
//   4. When the scanner sees nothing unclear but the TOML parser refuses
//      the file (a bad escape, a repeated key), everything from the start
//      of the statement that holds the parser's error is masked.
// Everything before the first such point is echoed unchanged except the
// password values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tekro {

inline constexpr std::string_view PASSWORD_MASK = "********";

struct PasswordMaskResult {
  std::string text;
  // Where rule 3 or 4 cut the echo (the masked tail begins), or npos.
  size_t masked_from = std::string_view::npos;
};

PasswordMaskResult mask_passwords(std::string_view toml_text);

// The echo text: the file with its password values masked.
inline std::string mask_password_values(std::string_view toml_text) { return mask_passwords(toml_text).text; }

// `message` with every password value of the file's text masked, for
// messages that might quote the file (the TOML parser's descriptions).
std::string mask_passwords_in_message(std::string_view toml_text, std::string message);

}  // namespace tekro
