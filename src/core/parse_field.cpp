#include "core/parse_field.h"

#include <charconv>

#include "core/error.h"

namespace tekro {

namespace {

template <class Int>
bool parse_integer(std::string_view text, Int& value) {
  if (text == INSPECTION_PLACEHOLDER) {
    value = 0;
    return true;
  }
  // One optional sign: "+" is dropped (from_chars does not take it), "-"
  // stays for from_chars. A second sign, as in "+-5", is not a digit below.
  std::string_view digits = text;
  size_t first_digit = 0;
  if (!digits.empty() && digits[0] == '+')
    digits.remove_prefix(1);
  else if (!digits.empty() && digits[0] == '-')
    first_digit = 1;
  if (digits.size() <= first_digit) return false;
  // The sign handled above, every byte left must be a digit: from_chars
  // alone would stop at the first non-digit and accept a prefix.
  for (size_t i = first_digit; i < digits.size(); ++i)
    if (digits[i] < '0' || digits[i] > '9') return false;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::string ParseField<std::string>::parse(std::string_view text) {
  if (text.empty() || text == COPY_NULL || text == INSPECTION_PLACEHOLDER) return std::string();
  return std::string(text);
}

int32_t ParseField<int32_t>::parse(std::string_view text) {
  int32_t value;
  if (!parse_integer(text, value)) throw_error("Could not parse i32: `{}`", text);
  return value;
}

int64_t ParseField<int64_t>::parse(std::string_view text) {
  int64_t value;
  if (!parse_integer(text, value)) throw_error("Could not parse i64: `{}`", text);
  return value;
}

bool ParseField<bool>::parse(std::string_view text) {
  static constexpr std::string_view FALSE_FORMS[] = {INSPECTION_PLACEHOLDER, "0", "F", "f", "false", "False",
                                                     "Нет", "нет"};
  static constexpr std::string_view TRUE_FORMS[] = {"1", "T", "t", "true", "True", "Да", "да"};
  for (std::string_view form : FALSE_FORMS)
    if (text == form) return false;
  for (std::string_view form : TRUE_FORMS)
    if (text == form) return true;
  throw_error("Could not parse bool: `{}`", text);
}

NaiveDateTime ParseField<NaiveDateTime>::parse(std::string_view text) {
  if (text == INSPECTION_PLACEHOLDER) return NaiveDateTime{};
  // COPY writes "date time"; ISO writes "dateTtime". Every other blank is
  // as invalid as a "T" there would be.
  return NaiveDateTime::parse_copy_text(text);
}

bool is_absent_optional_text(std::string_view text) {
  return text.empty() || text == INSPECTION_PLACEHOLDER || text == "0" || text == COPY_NULL ||
         text == Uid::ZERO_TEXT;
}

}  // namespace tekro
