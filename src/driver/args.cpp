#include "driver/args.h"

#include <fmt/format.h>

#include "core/fatal.h"

namespace tekro {

bool is_valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t extra;
    uint32_t code;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    if (size_t(end - p) <= extra) return false;
    for (size_t i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values above U+10FFFF are not UTF-8.
    static constexpr uint32_t MIN_CODE[] = {0, 0x80, 0x800, 0x10000};
    if (code < MIN_CODE[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

std::vector<std::string> collect_args(int argc, char** argv) {
  std::vector<std::string> args;
  args.reserve(size_t(argc));
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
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
