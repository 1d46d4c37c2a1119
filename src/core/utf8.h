// The UTF-8 check of every text that comes in from outside: command-line
// arguments, parameter files and COPY lines.
#pragma once

#include <string_view>

namespace tekro {

// Strict: overlong forms, surrogates and values above U+10FFFF are not
// UTF-8. Runs of ASCII, which COPY lines almost wholly are, are checked
// eight bytes at a time.
bool is_valid_utf8(std::string_view text);

}  // namespace tekro
