/*
 * Builds GlobalParams from the global parameters file. read_global_params_file loads the text,
 * prints it with the passwords masked, then hands it to parse_global_params. The reader in
 * parse_global_params scrubs passwords out of any TOML error message.
 */
#include "driver/global_params_file.h"

#include <cstdio>

#include <fmt/format.h>

#include "driver/params_file.h"
#include "driver/password_mask.h"

namespace tekro {

GlobalParams parse_global_params(const std::string& path, std::string_view text) {
  // The lambda holds only a view of `text`, so the text must outlive the reader.
  ParamsFileReader file(path, text,
                        [text](std::string message) { return mask_passwords_in_message(text, std::move(message)); });
  GlobalParams params;
  params.write_internal = file.required_bool("write_internal");
  params.write_external = file.required_bool("write_external");
  params.write_text_log_to_db = file.required_bool("write_text_log_to_db");
  params.text_log_level = file.required_i32("text_log_level");
  params.external_pg_host = file.required_string("external_pg_host");
  params.external_pg_user = file.required_string("external_pg_user");
  params.external_pg_dbname = file.required_string("external_pg_dbname");
  params.external_pg_password = file.required_string("external_pg_password");
  // The four internal database keys are optional and fall back to empty strings.
  params.internal_pg_host = file.get_string("internal_pg_host").value_or("");
  params.internal_pg_user = file.get_string("internal_pg_user").value_or("");
  params.internal_pg_dbname = file.get_string("internal_pg_dbname").value_or("");
  params.internal_pg_password = file.get_string("internal_pg_password").value_or("");
  // This runs after every key has been read, so a wrongly typed value is reported before a missing
  // required key.
  file.stop_if_a_required_key_is_missing();
  return params;
}

GlobalParams read_global_params_file(const std::string& path) {
  std::string text = read_params_file_or_stop(path);
  fmt::print("\n\n------\n\nGlobal parameters file:\n{}\n------\n\n\n", mask_password_values(text));
  // Flushing puts the echo out before parsing can stop the process.
  std::fflush(stdout);
  return parse_global_params(path, text);
}

}  // namespace tekro
