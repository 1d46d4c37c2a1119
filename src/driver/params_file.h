// Reading the two TOML parameter files: the file's text, its parse, and
// typed access to its top-level keys. Every fault here is a configuration
// fault and stops the process (exit 101) with a message that names the
// file and the fault; the file's text is never quoted in it, since the
// global parameters file holds passwords.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace tekro {

// The whole file as text. Stops the process when it cannot be opened
// ("Ошибка открытия файла: `{path}`." and the system's error on the lines
// after it), cannot be read or is not UTF-8.
std::string read_params_file_or_stop(const std::string& path);

// The system's error of the last failed file call, in several lines.
std::string describe_os_error(int error_number);

// Scrubs a text that goes into a stop message (removes secrets).
using MessageScrubber = std::function<std::string(std::string)>;

// Typed reading of a parsed parameters file. Keys are matched by exact name
// at the top level; keys nobody asks for are skipped.
class ParamsFileReader {
 public:
  // Parses `text`; a TOML fault stops the process with the parser's
  // description (passed through `scrub`) and the position.
  ParamsFileReader(std::string path, std::string_view text, MessageScrubber scrub = {});

  // nullopt when the key is absent; a value of another type stops.
  std::optional<bool> get_bool(std::string_view key) const;
  std::optional<int64_t> get_i64(std::string_view key) const;
  std::optional<int32_t> get_i32(std::string_view key) const;
  std::optional<uint64_t> get_positive(std::string_view key) const;
  std::optional<std::string> get_string(std::string_view key) const;

  bool required_bool(std::string_view key) const { return required(get_bool(key), key); }
  int64_t required_i64(std::string_view key) const { return required(get_i64(key), key); }
  int32_t required_i32(std::string_view key) const { return required(get_i32(key), key); }
  uint64_t required_positive(std::string_view key) const { return required(get_positive(key), key); }
  std::string required_string(std::string_view key) const { return required(get_string(key), key); }

  const toml::node* find(std::string_view key) const { return table_.get(key); }
  const std::string& path() const { return path_; }

  // A missing required key is reported only after every present key has
  // been checked: a wrongly typed value anywhere in the file is reported
  // first, then the first missing required key in the order asked.
  void stop_if_a_required_key_is_missing() const;
  [[noreturn]] void stop_missing_key(std::string_view key) const;
  [[noreturn]] void stop_wrong_value(std::string_view key, std::string_view expected) const;

 private:
  template <class T>
  T required(std::optional<T> value, std::string_view key) const {
    if (!value) {
      if (!first_missing_key_) first_missing_key_ = std::string(key);
      return T{};
    }
    return std::move(*value);
  }

  std::string path_;
  toml::table table_;
  mutable std::optional<std::string> first_missing_key_;
};

}  // namespace tekro
