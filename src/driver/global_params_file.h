// Reading the global parameters file into GlobalParams.
#pragma once

#include <string>
#include <string_view>

#include "driver/password_mask.h"
#include "params/global_params.h"

namespace tekro {

// Reads the file at `path`, echoes it on standard output with the password
// values masked, and parses it. Every fault (missing or unreadable file, not
// UTF-8, not TOML, a missing required key, a repeated key, a value of the
// wrong type) stops the process; no password appears in the message.
GlobalParams read_global_params_file(const std::string& path);

// Parses the file's text (no echo). Faults stop the process as above.
GlobalParams parse_global_params(const std::string& path, std::string_view text);

}  // namespace tekro
