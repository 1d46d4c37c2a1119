#include "driver/global_params_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "driver/params_file.h"

namespace tekro {

namespace {

constexpr std::array<std::string_view, 2> PASSWORD_KEYS = {"external_pg_password", "internal_pg_password"};
constexpr std::string_view MASK = "********";

// Where a password value stands in the text: the whole value and the part
// between its delimiters (equal to the whole for a value without any).
struct ValueSpan {
  size_t begin, end;
  size_t inner_begin, inner_end;
};

// A small TOML scanner that finds the extent of the value of every key
// named like a password. It follows strings, comments, arrays and inline
// tables, so that a key-like text inside another value is not taken for a
// key; on malformed text it errs toward masking more.
class PasswordScanner {
 public:
  explicit PasswordScanner(std::string_view text) : t_(text) {}

  std::vector<ValueSpan> scan() {
    while (pos_ < t_.size()) {
      skip_blank();
      if (pos_ >= t_.size()) break;
      char c = t_[pos_];
      if (c == '\n' || c == '\r') {
        ++pos_;
      } else if (c == '#' || c == '[') {
        // A comment, or a table header: neither holds a value.
        skip_to_line_end();
      } else {
        key_value();
        skip_to_line_end();
      }
    }
    return std::move(spans_);
  }

 private:
  bool at(std::string_view s) const { return t_.substr(pos_, s.size()) == s; }
  static bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
  void skip_blank() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
  }
  // Skips blanks, line breaks and comments (inside arrays).
  void skip_blank_lines_and_comments() {
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        ++pos_;
      else if (c == '#')
        while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
      else
        break;
    }
  }
  // To the end of the line, stepping over strings so that a line break or
  // '#' inside a multi-line string does not end the scan early.
  void skip_to_line_end() {
    while (pos_ < t_.size() && t_[pos_] != '\n') {
      char c = t_[pos_];
      if (c == '#') {
        while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
      } else if (c == '"' || c == '\'') {
        skip_string();
      } else {
        ++pos_;
      }
    }
  }

  // One key segment; true when it names a password key.
  bool key_segment() {
    size_t start = pos_;
    if (pos_ < t_.size() && (t_[pos_] == '"' || t_[pos_] == '\'')) {
      char quote = t_[pos_++];
      std::string name;
      while (pos_ < t_.size() && t_[pos_] != quote && t_[pos_] != '\n') {
        if (quote == '"' && t_[pos_] == '\\' && pos_ + 1 < t_.size()) {
          // Escapes in a quoted key: the letters of a password key name are
          // plain ASCII, so an escaped character marks the key suspect.
          name += '\\';
          pos_ += 2;
          continue;
        }
        name += t_[pos_++];
      }
      if (pos_ < t_.size() && t_[pos_] == quote) ++pos_;
      return is_password_key(name) || name.find('\\') != std::string::npos;
    }
    while (pos_ < t_.size() && is_bare_key_char(t_[pos_])) ++pos_;
    return is_password_key(t_.substr(start, pos_ - start));
  }
  static bool is_password_key(std::string_view name) {
    for (std::string_view key : PASSWORD_KEYS)
      if (name == key) return true;
    return false;
  }

  // key = value, with a dotted key; records the value when any segment of
  // the key names a password.
  void key_value() {
    bool secret = false;
    for (;;) {
      size_t before = pos_;
      secret |= key_segment();
      skip_blank();
      if (pos_ < t_.size() && t_[pos_] == '.') {
        ++pos_;
        skip_blank();
        continue;
      }
      if (pos_ == before) return;  // not a key at all
      break;
    }
    if (pos_ >= t_.size() || t_[pos_] != '=') return;
    ++pos_;
    skip_blank();
    value(secret);
  }

  void value(bool secret) {
    ValueSpan span{pos_, pos_, pos_, pos_};
    if (pos_ >= t_.size()) return;
    char c = t_[pos_];
    if (c == '"' || c == '\'') {
      size_t delimiter = (at("\"\"\"") || at("'''")) ? 3 : 1;
      span.inner_begin = pos_ + delimiter;
      skip_string();
      span.end = pos_;
      span.inner_end = string_inner_end(span.inner_begin, span.end, delimiter, c);
    } else if (c == '[') {
      ++pos_;
      for (;;) {
        skip_blank_lines_and_comments();
        if (pos_ >= t_.size()) break;
        if (t_[pos_] == ']') {
          ++pos_;
          break;
        }
        if (t_[pos_] == ',') {
          ++pos_;
          continue;
        }
        size_t before = pos_;
        value(secret);
        if (pos_ == before) ++pos_;
      }
      span.end = span.inner_end = pos_;
    } else if (c == '{') {
      ++pos_;
      for (;;) {
        skip_blank();
        if (pos_ >= t_.size() || t_[pos_] == '\n') break;
        if (t_[pos_] == '}') {
          ++pos_;
          break;
        }
        if (t_[pos_] == ',') {
          ++pos_;
          continue;
        }
        size_t before = pos_;
        key_value();
        if (pos_ == before) ++pos_;
      }
      span.end = span.inner_end = pos_;
    } else {
      while (pos_ < t_.size()) {
        char b = t_[pos_];
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == ',' || b == ']' || b == '}' || b == '#') break;
        ++pos_;
      }
      span.end = span.inner_end = pos_;
    }
    if (secret) spans_.push_back(span);
  }

  // Steps over a string of any of the four kinds from its opening quote;
  // an unterminated single-line string ends at its line's end, an
  // unterminated multi-line one at the end of the text.
  void skip_string() {
    char quote = t_[pos_];
    bool basic = quote == '"';
    if (at(basic ? "\"\"\"" : "'''")) {
      pos_ += 3;
      while (pos_ < t_.size()) {
        if (basic && t_[pos_] == '\\') {
          pos_ += 2;
          continue;
        }
        if (t_[pos_] == quote && t_.substr(pos_, 3) == std::string(3, quote)) {
          pos_ += 3;
          // Up to two quotes right before the closing ones belong to the text.
          for (int extra = 0; extra < 2 && pos_ < t_.size() && t_[pos_] == quote; ++extra) ++pos_;
          return;
        }
        ++pos_;
      }
      pos_ = t_.size();
      return;
    }
    ++pos_;
    while (pos_ < t_.size() && t_[pos_] != '\n') {
      if (basic && t_[pos_] == '\\') {
        pos_ += 2;
        continue;
      }
      if (t_[pos_] == quote) {
        ++pos_;
        return;
      }
      ++pos_;
    }
    if (pos_ > t_.size()) pos_ = t_.size();
  }

  // The end of a string's text: before its closing delimiter when it has
  // one, else the string's end.
  size_t string_inner_end(size_t inner_begin, size_t end, size_t delimiter, char quote) const {
    if (end >= inner_begin + delimiter && t_.substr(end - delimiter, delimiter) == std::string(delimiter, quote))
      return end - delimiter;
    return end;
  }

  std::string_view t_;
  size_t pos_ = 0;
  std::vector<ValueSpan> spans_;
};

}  // namespace

std::string mask_password_values(std::string_view toml_text) {
  std::vector<ValueSpan> spans = PasswordScanner(toml_text).scan();
  // A value inside a masked array is covered by the array's mask.
  std::sort(spans.begin(), spans.end(), [](const ValueSpan& a, const ValueSpan& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(toml_text.size());
  size_t copied = 0;
  for (const ValueSpan& span : spans) {
    if (span.begin < copied) continue;  // inside a value already masked
    out.append(toml_text.substr(copied, span.inner_begin - copied));
    out.append(MASK);
    copied = span.inner_end;
  }
  out.append(toml_text.substr(copied));
  return out;
}

std::string mask_passwords_in_message(std::string_view toml_text, std::string message) {
  for (const ValueSpan& span : PasswordScanner(toml_text).scan()) {
    for (std::string_view secret : {toml_text.substr(span.begin, span.end - span.begin),
                                    toml_text.substr(span.inner_begin, span.inner_end - span.inner_begin)}) {
      // Very short values would garble the message; they are also too short
      // to be told from its other words.
      if (secret.size() < 3) continue;
      for (size_t at = message.find(secret); at != std::string::npos; at = message.find(secret, at + MASK.size()))
        message.replace(at, secret.size(), MASK);
    }
  }
  return message;
}

GlobalParams parse_global_params(const std::string& path, std::string_view text) {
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
  params.internal_pg_host = file.get_string("internal_pg_host").value_or("");
  params.internal_pg_user = file.get_string("internal_pg_user").value_or("");
  params.internal_pg_dbname = file.get_string("internal_pg_dbname").value_or("");
  params.internal_pg_password = file.get_string("internal_pg_password").value_or("");
  file.stop_if_a_required_key_is_missing();
  return params;
}

GlobalParams read_global_params_file(const std::string& path) {
  std::string text = read_params_file_or_stop(path);
  fmt::print("\n\n------\n\nGlobal parameters file:\n{}\n------\n\n\n", mask_password_values(text));
  std::fflush(stdout);
  return parse_global_params(path, text);
}

}  // namespace tekro
