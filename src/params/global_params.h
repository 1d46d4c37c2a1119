// GlobalParams: the process-wide settings from the global parameters file:
// where the two databases are and how to log in, whether results go to each
// database, and how much progress text is logged and where. Read once at
// start-up (driver/global_params_file.h) and lent read-only for the life of
// the process.
#pragma once

#include <cstdint>
#include <string>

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
};

}  // namespace tekro
