/*
 * Loads a parameters file as UTF-8 text and wraps its TOML parse in ParamsFileReader. The reader's
 * typed getters return nullopt for an absent key and stop the process on a value of the wrong type
 * or range. The required_* wrappers only note the first missing key and return a default value. A
 * caller therefore reads all of its keys first and then calls stop_if_a_required_key_is_missing.
 */
#include "driver/params_file.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/fatal.h"
#include "core/utf8.h"

namespace tekro {

std::string describe_os_error(int error_number) {
  // strerrorname_np may return null for an unknown number; the message then shows "?" in its
  // place.
  const char* name = strerrorname_np(error_number);
  return fmt::format("Ошибка операционной системы:\n    код: {} ({})\n    описание: {}", error_number,
                     name != nullptr ? name : "?", std::strerror(error_number));
}

std::string read_params_file_or_stop(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fatal_fmt("Ошибка открытия файла: `{}`.\n{}", path, describe_os_error(errno));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    // Reads in 64 KiB chunks until read returns 0; a read interrupted by a signal (EINTR) is
    // retried.
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // errno is saved first because close may overwrite it.
      int error_number = errno;
      ::close(fd);
      fatal_fmt("Ошибка чтения файла: `{}`.\n{}", path, describe_os_error(error_number));
    }
    text.append(buffer, size_t(got));
  }
  ::close(fd);
  // The check runs on the whole text, so a multi-byte character split across two chunks is not
  // refused.
  if (!is_valid_utf8(text)) fatal_fmt("Файл `{}` не является текстом в UTF-8.", path);
  return text;
}

ParamsFileReader::ParamsFileReader(std::string path, std::string_view text, MessageScrubber scrub)
    : path_(std::move(path)) {
  try {
    // path_ is passed as the source name, so parser positions refer to this file.
    table_ = toml::parse(text, std::string_view(path_));
  } catch (const toml::parse_error& error) {
    std::string description(error.description());
    // The parser's description may quote the file's text, hence the scrub; with no scrubber it is
    // used as is.
    if (scrub) description = scrub(std::move(description));
    const toml::source_position& at = error.source().begin;
    fatal_fmt("Ошибка разбора TOML в файле `{}` (строка {}, столбец {}): {}", path_, at.line, at.column,
              description);
  }
}

void ParamsFileReader::stop_if_a_required_key_is_missing() const {
  if (first_missing_key_) stop_missing_key(*first_missing_key_);
}

void ParamsFileReader::stop_missing_key(std::string_view key) const {
  fatal_fmt("Ошибка в файле `{}`: нет обязательного ключа `{}`.", path_, key);
}

void ParamsFileReader::stop_wrong_value(std::string_view key, std::string_view expected) const {
  const toml::node* node = find(key);
  std::string where;
  // The line and column are added only when the node carries a source position.
  if (node != nullptr && node->source().begin)
    where = fmt::format(" (строка {}, столбец {})", node->source().begin.line, node->source().begin.column);
  fatal_fmt("Ошибка в файле `{}`{}: значение ключа `{}` должно быть {}.", path_, where, key, expected);
}

std::optional<bool> ParamsFileReader::get_bool(std::string_view key) const {
  const toml::node* node = find(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_boolean()) stop_wrong_value(key, "логическим значением (true или false)");
  return node->as_boolean()->get();
}

std::optional<int64_t> ParamsFileReader::get_i64(std::string_view key) const {
  const toml::node* node = find(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_integer()) stop_wrong_value(key, "целым числом");
  return node->as_integer()->get();
}

std::optional<int32_t> ParamsFileReader::get_i32(std::string_view key) const {
  std::optional<int64_t> value = get_i64(key);
  if (!value) return std::nullopt;
  // The range is checked on the 64-bit value, so 3000000000 stops the process instead of wrapping.
  if (*value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
    stop_wrong_value(key, "целым числом от -2147483648 до 2147483647");
  return static_cast<int32_t>(*value);
}

std::optional<uint64_t> ParamsFileReader::get_positive(std::string_view key) const {
  std::optional<int64_t> value = get_i64(key);
  if (!value) return std::nullopt;
  // Zero and negative values stop the process; a value of 5 is returned as 5 unsigned.
  if (*value < 1) stop_wrong_value(key, "целым числом не меньше 1");
  return static_cast<uint64_t>(*value);
}

std::optional<std::string> ParamsFileReader::get_string(std::string_view key) const {
  const toml::node* node = find(key);
  if (node == nullptr) return std::nullopt;
  if (!node->is_string()) stop_wrong_value(key, "строкой");
  return node->as_string()->get();
}

}  // namespace tekro
