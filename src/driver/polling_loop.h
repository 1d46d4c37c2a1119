// The polling loop: the life of the process after start-up. Each pass looks
// for plans waiting in status 2; with none it waits 0.3 s, or ends the
// process once a processed plan has asked for that; with some it processes
// the first one found, to completion, and looks again at once.
#pragma once

#include <span>
#include <string>

namespace tekro {

class Ctx;
struct GlobalParams;
struct MetaData;

// Returns only to end the process (exit code 0); every failure is thrown.
// `args` is the whole command line; its plan-parameter overrides are
// applied to every plan.
void wait_for_plan_and_process(const GlobalParams& global_params, Ctx& ctx_external, Ctx* ctx_internal,
                               const MetaData& meta_data, const std::string& default_plan_params_path,
                               std::span<const std::string> args);

}  // namespace tekro
