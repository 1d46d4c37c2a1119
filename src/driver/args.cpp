/*
 * Turns argv into strings checked as UTF-8, renders them as one quoted log line, and splits
 * key=value arguments. parse_startup_paths runs split_arg_or_stop on each argument after args[0]
 * and picks out the two parameter-file paths, keeping the defaults for keys not given.
 */
#include "driver/args.h"

#include <fmt/format.h>

#include "core/fatal.h"
#include "core/utf8.h"

namespace tekro {

std::vector<std::string> collect_args(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(size_t(argc));
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // The index counts the program's name as argument 0, so the first real argument is reported as
    // 1.
    if (!is_valid_utf8(arg)) fatal_fmt("Аргумент командной строки номер {} не является текстом в UTF-8.", i);
    args.push_back(std::move(arg));
  }
  return args;
}

std::string format_args_line(std::span<const std::string> args) {
  std::string out = "Args: [";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    for (char c : args[i]) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned char>(c));
          else
            out += c;
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

ArgKeyValue split_arg_or_stop(std::string_view arg) {
  // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c", and "=x" gives an empty
  // key.
  size_t eq = arg.find('=');
  if (eq == std::string_view::npos) fatal_fmt("Argument must have the '=' character: {}", arg);
  return {arg.substr(0, eq), arg.substr(eq + 1)};
}

StartupPaths parse_startup_paths(std::span<const std::string> args) {
  StartupPaths paths;
  for (size_t i = 1; i < args.size(); ++i) {
    ArgKeyValue kv = split_arg_or_stop(args[i]);
    if (kv.key == GLOBAL_PARAMS_PATH_KEY)
      paths.global_params_path = kv.value;
    else if (kv.key == DEFAULT_PLAN_PARAMS_PATH_KEY)
      paths.default_plan_params_path = kv.value;
  }
  return paths;
}

}  // namespace tekro
