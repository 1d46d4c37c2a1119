// GlobalParams: the process-wide settings from the global parameters file:
// where the two databases are and how to log in, whether results go to each
// database, and how much progress text is logged and where. Read once at
// start-up and lent read-only for the life of the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tekro {

struct GlobalParams {
  bool write_internal = false;
  bool write_external = false;
  bool write_text_log_to_db = false;
  int32_t text_log_level = 0;
  std::string external_pg_host;
  std::string external_pg_user;
  std::string external_pg_dbname;
  std::string external_pg_password;
  std::string internal_pg_host;
  std::string internal_pg_user;
  std::string internal_pg_dbname;
  std::string internal_pg_password;

  // Reads the file at `path`, echoes it on standard output with the
  // password values masked, and parses it. Every fault (missing or
  // unreadable file, not UTF-8, not TOML, a missing required key, a repeated
  // key, a value of the wrong type) stops the process; no password appears
  // in the message.
  static GlobalParams read_from_file(const std::string& path);

  // Parses the file's text (no echo). Faults stop the process as above.
  static GlobalParams parse(const std::string& path, std::string_view text);
};

// The file's text with the value of every `external_pg_password` and
// `internal_pg_password` key replaced by asterisks, whatever form the value
// takes (any of the four TOML strings, or a value of the wrong type); the
// rest of the text is unchanged.
std::string mask_password_values(std::string_view toml_text);

// `message` with every password value of the file's text masked, for
// messages that might quote the file.
std::string mask_passwords_in_message(std::string_view toml_text, std::string message);

}  // namespace tekro
