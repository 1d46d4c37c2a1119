#include "driver/password_mask.h"

#include <algorithm>
#include <array>

#include <toml++/toml.h>

namespace tekro {

namespace {

constexpr std::array<std::string_view, 2> PASSWORD_KEYS = {"external_pg_password", "internal_pg_password"};
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr size_t NPOS = std::string_view::npos;

// Where a password value stands in the text: the whole value and the part
// between its delimiters (equal to the whole for a value without any).
struct ValueSpan {
  size_t begin, end;
  size_t inner_begin, inner_end;
};

bool is_password_key(std::string_view name) {
  return std::find(PASSWORD_KEYS.begin(), PASSWORD_KEYS.end(), name) != PASSWORD_KEYS.end();
}

bool is_bare_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A small TOML scanner: it finds the extent of the value of every key named
// like a password, and the first place where it cannot be sure of the
// structure. Each construct that fails marks the start of its own content,
// so an enclosing construct (an array around a broken string) wins.
class PasswordScanner {
 public:
  explicit PasswordScanner(std::string_view text) : t_(text) {}

  void scan() {
    if (t_.starts_with(BYTE_ORDER_MARK)) pos_ = BYTE_ORDER_MARK.size();
    while (pos_ < t_.size() && unsure_at == NPOS) {
      skip_blank();
      if (pos_ >= t_.size()) break;
      if (at_line_break()) {
        skip_line_break();
        continue;
      }
      if (t_[pos_] == '#') {
        skip_comment();
        continue;
      }
      size_t start = pos_;
      statement_starts.push_back(start);
      bool ok = t_[pos_] == '[' ? table_header() : key_value(false);
      // A construct that fails marks its own content; a key that fails
      // marks its statement.
      if (!ok) {
        if (unsure_at == NPOS) unsure(start);
        break;
      }
      if (!at_line_end()) unsure(pos_);
    }
  }

  std::vector<ValueSpan> spans;
  size_t unsure_at = NPOS;
  std::vector<size_t> statement_starts;

 private:
  bool at(std::string_view s) const { return t_.substr(pos_, s.size()) == s; }
  bool at_line_break() const { return at("\n") || at("\r\n"); }
  void skip_line_break() { pos_ += t_[pos_] == '\r' ? 2 : 1; }
  void unsure(size_t where) { unsure_at = std::min(unsure_at, where); }

  void skip_blank() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
  }
  void skip_comment() {
    while (pos_ < t_.size() && t_[pos_] != '\n') ++pos_;
  }
  // Blanks, line breaks and comments, as arrays allow between elements.
  void skip_blank_lines_and_comments() {
    for (;;) {
      skip_blank();
      if (pos_ >= t_.size()) return;
      if (at_line_break())
        skip_line_break();
      else if (t_[pos_] == '#')
        skip_comment();
      else
        return;
    }
  }
  // After a statement: blanks, then an optional comment, then the line's
  // end or the end of the text.
  bool at_line_end() {
    skip_blank();
    if (pos_ < t_.size() && t_[pos_] == '#') skip_comment();
    return pos_ >= t_.size() || at_line_break();
  }

  // "[a.b]" or "[[a.b]]".
  bool table_header() {
    bool array_of_tables = at("[[");
    pos_ += array_of_tables ? 2 : 1;
    bool secret = false;
    if (!key_path(secret)) return false;
    if (!at(array_of_tables ? "]]" : "]")) return false;
    pos_ += array_of_tables ? 2 : 1;
    return true;
  }

  // A dotted key; `secret` is set when a segment names a password.
  bool key_path(bool& secret) {
    for (;;) {
      skip_blank();
      if (!key_segment(secret)) return false;
      skip_blank();
      if (pos_ < t_.size() && t_[pos_] == '.') {
        ++pos_;
        continue;
      }
      return true;
    }
  }

  bool key_segment(bool& secret) {
    if (pos_ >= t_.size()) return false;
    char quote = t_[pos_];
    if (quote == '"' || quote == '\'') {
      ++pos_;
      std::string name;
      bool escaped = false;
      while (pos_ < t_.size() && t_[pos_] != quote) {
        char c = t_[pos_];
        if (c == '\n' || c == '\r') return false;
        if (quote == '"' && c == '\\') {
          // An escape could spell a password key's name: treat it as one.
          escaped = true;
          if (pos_ + 1 >= t_.size() || t_[pos_ + 1] == '\n' || t_[pos_ + 1] == '\r') return false;
          pos_ += 2;
          continue;
        }
        name += c;
        ++pos_;
      }
      if (pos_ >= t_.size()) return false;
      ++pos_;
      secret |= escaped || is_password_key(name);
      return true;
    }
    size_t start = pos_;
    while (pos_ < t_.size() && is_bare_key_char(t_[pos_])) ++pos_;
    if (pos_ == start) return false;
    secret |= is_password_key(t_.substr(start, pos_ - start));
    return true;
  }

  // key = value; inside an inline table `outer_secret` carries the
  // enclosing key's secrecy.
  bool key_value(bool outer_secret) {
    bool secret = outer_secret;
    if (!key_path(secret)) return false;
    if (pos_ >= t_.size() || t_[pos_] != '=') return false;
    ++pos_;
    skip_blank();
    return value(secret);
  }

  bool value(bool secret) {
    if (pos_ >= t_.size()) return false;
    size_t start = pos_;
    char c = t_[pos_];
    ValueSpan span{start, start, start, start};
    if (c == '"' || c == '\'') {
      size_t delimiter = (at("\"\"\"") || at("'''")) ? 3 : 1;
      span.inner_begin = start + delimiter;
      if (!skip_string()) {
        if (secret) spans.push_back({start, t_.size(), span.inner_begin, t_.size()});
        unsure(span.inner_begin);
        return false;
      }
      span.end = pos_;
      span.inner_end = pos_ - delimiter;
    } else if (c == '[') {
      if (!array(secret)) {
        unsure(start + 1);
        return false;
      }
      span.end = span.inner_end = pos_;
    } else if (c == '{') {
      if (!inline_table(secret)) {
        unsure(start + 1);
        return false;
      }
      span.end = span.inner_end = pos_;
    } else {
      if (!bare_value()) {
        unsure(start);
        return false;
      }
      span.end = span.inner_end = pos_;
    }
    if (secret) spans.push_back(span);
    return true;
  }

  bool array(bool secret) {
    ++pos_;
    for (;;) {
      skip_blank_lines_and_comments();
      if (pos_ >= t_.size()) return false;
      if (t_[pos_] == ']') {
        ++pos_;
        return true;
      }
      if (!value(secret)) return false;
      skip_blank_lines_and_comments();
      if (pos_ >= t_.size()) return false;
      if (t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (t_[pos_] != ']') return false;
    }
  }

  // One line only, as TOML has it.
  bool inline_table(bool secret) {
    ++pos_;
    skip_blank();
    if (pos_ < t_.size() && t_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      if (!key_value(secret)) return false;
      skip_blank();
      if (pos_ >= t_.size()) return false;
      if (t_[pos_] == ',') {
        ++pos_;
        skip_blank();
        continue;
      }
      if (t_[pos_] != '}') return false;
      ++pos_;
      return true;
    }
  }

  // A number, flag or date-time. A date and a time may be parted by one
  // blank ("1979-05-27 07:32:00").
  bool bare_value() {
    auto is_end = [](char b) {
      return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == ',' || b == ']' || b == '}' || b == '#';
    };
    size_t start = pos_;
    while (pos_ < t_.size() && !is_end(t_[pos_])) ++pos_;
    if (pos_ == start) return false;
    std::string_view token = t_.substr(start, pos_ - start);
    bool is_date = token.size() == 10 && token[4] == '-' && token[7] == '-' &&
                   std::all_of(token.begin(), token.begin() + 4, is_digit);
    if (is_date && pos_ + 1 < t_.size() && t_[pos_] == ' ' && is_digit(t_[pos_ + 1])) {
      ++pos_;
      while (pos_ < t_.size() && !is_end(t_[pos_])) ++pos_;
    }
    return true;
  }

  // Steps over a string of any of the four kinds from its opening quote.
  // False when it does not end: a single-line string at its line's end, a
  // multi-line one at the end of the text.
  bool skip_string() {
    char quote = t_[pos_];
    bool basic = quote == '"';
    const std::string_view triple = basic ? "\"\"\"" : "'''";
    if (at(triple)) {
      pos_ += 3;
      while (pos_ < t_.size()) {
        if (basic && t_[pos_] == '\\') {
          pos_ += 2;
          continue;
        }
        if (at(triple)) {
          pos_ += 3;
          // Up to two quotes right before the closing ones belong to the text.
          for (int extra = 0; extra < 2 && pos_ < t_.size() && t_[pos_] == quote; ++extra) ++pos_;
          return true;
        }
        ++pos_;
      }
      pos_ = t_.size();
      return false;
    }
    ++pos_;
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (c == '\n' || c == '\r') return false;
      if (basic && c == '\\') {
        if (pos_ + 1 >= t_.size() || t_[pos_ + 1] == '\n' || t_[pos_ + 1] == '\r') return false;
        pos_ += 2;
        continue;
      }
      ++pos_;
      if (c == quote) return true;
    }
    return false;
  }

  std::string_view t_;
  size_t pos_ = 0;
};

// The byte offset where line `line` (from 1) starts, or the text's size.
size_t line_start_offset(std::string_view text, size_t line) {
  size_t offset = 0;
  for (size_t current = 1; current < line; ++current) {
    offset = text.find('\n', offset);
    if (offset == NPOS) return text.size();
    ++offset;
  }
  return offset;
}

// Where the TOML parser refuses the text: the start of the statement that
// holds its error, or npos when it accepts the text.
size_t parser_refusal_point(std::string_view text, const std::vector<size_t>& statement_starts) {
  try {
    (void)toml::parse(text);
    return NPOS;
  } catch (const toml::parse_error& error) {
    size_t line = error.source().begin.line;
    size_t next_line = line_start_offset(text, line + 1);
    // The last statement that starts before the error line ends.
    auto after = std::lower_bound(statement_starts.begin(), statement_starts.end(), next_line);
    if (after == statement_starts.begin()) return 0;
    return *std::prev(after);
  }
}

}  // namespace

PasswordMaskResult mask_passwords(std::string_view toml_text) {
  PasswordScanner scanner(toml_text);
  scanner.scan();
  // The scanner's own point is the more precise one; the parser's refusal
  // counts where the scanner saw nothing unclear.
  size_t cut = scanner.unsure_at != NPOS ? scanner.unsure_at
                                         : parser_refusal_point(toml_text, scanner.statement_starts);

  std::vector<ValueSpan> spans = std::move(scanner.spans);
  // A value inside a masked array or table is covered by the outer mask.
  std::sort(spans.begin(), spans.end(), [](const ValueSpan& a, const ValueSpan& b) { return a.begin < b.begin; });
  PasswordMaskResult result;
  std::string& out = result.text;
  out.reserve(toml_text.size());
  size_t copied = 0;
  for (const ValueSpan& span : spans) {
    if (span.begin < copied) continue;
    if (span.inner_begin >= cut) break;
    out.append(toml_text.substr(copied, span.inner_begin - copied));
    out.append(PASSWORD_MASK);
    copied = span.inner_end;
  }
  if (cut != NPOS && cut < toml_text.size()) {
    if (copied < cut) out.append(toml_text.substr(copied, cut - copied));
    // A value that started before the cut and runs past it is covered too.
    if (out.size() < PASSWORD_MASK.size() || !std::string_view(out).ends_with(PASSWORD_MASK))
      out.append(PASSWORD_MASK);
    result.masked_from = cut;
    return result;
  }
  if (copied < toml_text.size()) out.append(toml_text.substr(copied));
  return result;
}

std::string mask_passwords_in_message(std::string_view toml_text, std::string message) {
  PasswordScanner scanner(toml_text);
  scanner.scan();
  for (const ValueSpan& span : scanner.spans) {
    for (std::string_view secret : {toml_text.substr(span.begin, span.end - span.begin),
                                    toml_text.substr(span.inner_begin, span.inner_end - span.inner_begin)}) {
      // Very short values would garble the message; they are also too short
      // to be told from its other words.
      if (secret.size() < 3) continue;
      for (size_t at = message.find(secret); at != std::string::npos;
           at = message.find(secret, at + PASSWORD_MASK.size()))
        message.replace(at, secret.size(), PASSWORD_MASK);
    }
  }
  return message;
}

}  // namespace tekro
