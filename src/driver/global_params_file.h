// Reading the global parameters file into GlobalParams.
#pragma once

#include <string>
#include <string_view>

#include "params/global_params.h"

namespace tekro {

// Reads the file at `path`, echoes it on standard output with the password
// values masked, and parses it. Every fault (missing or unreadable file, not
// UTF-8, not TOML, a missing required key, a repeated key, a value of the
// wrong type) stops the process; no password appears in the message.
GlobalParams read_global_params_file(const std::string& path);

// Parses the file's text (no echo). Faults stop the process as above.
GlobalParams parse_global_params(const std::string& path, std::string_view text);

// The file's text with the value of every `external_pg_password` and
// `internal_pg_password` key replaced by asterisks, whatever form the value
// takes (any of the four TOML strings, or a value of the wrong type); the
// rest of the text is unchanged.
std::string mask_password_values(std::string_view toml_text);

// `message` with every password value of the file's text masked, for
// messages that might quote the file.
std::string mask_passwords_in_message(std::string_view toml_text, std::string message);

}  // namespace tekro
