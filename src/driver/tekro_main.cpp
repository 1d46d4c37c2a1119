/*
 * Starts the process: echoes the command line and the object-type codes, checks the arguments and
 * reads the global parameters, opens the external connection and reads its metadata, installs the
 * logging client, opens the internal connection when one is configured, and then hands everything
 * to the polling loop.
 */
#include "driver/tekro_main.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "db/ctx.h"
#include "db/read_metadata.h"
#include "driver/args.h"
#include "driver/global_params_file.h"
#include "driver/polling_loop.h"
#include "messages/logging_client.h"
#include "messages/metadata_problems.h"
#include "messages/object_types.h"

namespace tekro {

void tekro_main(int argc, char** argv) {
  std::vector<std::string> args = collect_args(argc, argv);
  fmt::print("{}\n", format_args_line(args));
  fmt::print("{}\n", object_type_codes_text());
  // Flushed so that the echo is written out before the start-up steps that follow.
  std::fflush(stdout);

  // Every argument is checked before any file is read.
  StartupPaths paths = parse_startup_paths(args);
  GlobalParams global_params = read_global_params_file(paths.global_params_path);
  check_login_settings(global_params);  // before any connection or statement

  std::unique_ptr<Ctx> ctx_external = Ctx::connect_to_external_db(global_params);
  echo_metadata_problems(read_metadata_from_db(*ctx_external));
  init_global_logging_client(global_params, ctx_external->meta_data.clone());
  // This may be null. The loop gets a raw pointer, and both connections stay owned here for as
  // long as the loop runs.
  std::unique_ptr<Ctx> ctx_internal =
      Ctx::connect_to_internal_db_if_needed(global_params, ctx_external->meta_data.clone());

  MetaData meta_data = ctx_external->meta_data.clone();
  wait_for_plan_and_process(global_params, *ctx_external, ctx_internal.get(), meta_data,
                            paths.default_plan_params_path, args);
}

}  // namespace tekro
