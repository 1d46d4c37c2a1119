// The command line: every argument after the program's name is key=value,
// split at the first "=". Start-up takes the two parameter-file paths from
// it; every other key overrides a plan parameter for every plan.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tekro {

inline constexpr std::string_view GLOBAL_PARAMS_PATH_KEY = "global_params_path";
inline constexpr std::string_view DEFAULT_PLAN_PARAMS_PATH_KEY = "default_plan_params_path";
inline constexpr std::string_view DEFAULT_GLOBAL_PARAMS_PATH = "global_params.toml";
inline constexpr std::string_view DEFAULT_DEFAULT_PLAN_PARAMS_PATH = "default_plan_params.toml";

struct ArgKeyValue {
  std::string_view key;
  std::string_view value;  // may be empty and may hold further "="
};

// The arguments as texts, the program's name first. An argument that is not
// valid UTF-8 stops the process.
std::vector<std::string> collect_args(int argc, char** argv);

// "Args: [\"prog\", \"a=b\"]": each argument quoted, with '"' and '\' escaped
// by a backslash, and tab, line feed and carriage return written as \t, \n
// and \r (other control characters as \u{..}).
std::string format_args_line(std::span<const std::string> args);

// Splits at the first "=". Stops the process with "Argument must have the
// '=' character: {}" when there is none.
ArgKeyValue split_arg_or_stop(std::string_view arg);

struct StartupPaths {
  std::string global_params_path{DEFAULT_GLOBAL_PARAMS_PATH};
  std::string default_plan_params_path{DEFAULT_DEFAULT_PLAN_PARAMS_PATH};
};

// Walks the arguments after the program's name (args[0]): every one must
// hold "=", a later path argument replaces an earlier one, other keys are
// passed over.
StartupPaths parse_startup_paths(std::span<const std::string> args);

}  // namespace tekro
