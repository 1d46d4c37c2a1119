#include "core/value_text.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/fatal.h"
#include "core/fixed_point.h"

namespace tekro {

namespace {

// value * base, keeping the sign of a negative value (work-time columns
// may carry negative differences). The product saturates at MAX_QTY with
// the overflow line of mul_div_round; a negative base stops the process
// there.
int64_t scale_by_base_multiplier(int64_t value, int64_t base) {
  if (value >= 0 || base < 0) return mul_div_round(value, base, 1);
  int64_t magnitude = value == std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::max() : -value;
  return -mul_div_round(magnitude, base, 1);
}

}  // namespace

void append_with_multiplier(std::string& buf, int64_t value, int64_t multiplier) {
  value = std::clamp(value, -MAX_INTERNAL_NUMBER, MAX_INTERNAL_NUMBER);
  if (multiplier == 1) {
    append_decimal(buf, value);
    return;
  }
  if (multiplier <= 0) fatal_fmt("Это баг. Множитель должен быть положительным, а он равен {}.", multiplier);
  const auto [exponent, power] = floor_power_of_ten(multiplier);
  if (power != multiplier) fatal_fmt("assertion `left == right` failed\n  left: {}\n right: {}", power, multiplier);
  if (exponent > MAX_MULTIPLIER_EXPONENT)
    fatal_fmt("Множитель = 10^{} но должен быть <= 10^{}", exponent, MAX_MULTIPLIER_EXPONENT);

  if (value < 0) buf.push_back('-');
  uint64_t magnitude = value < 0 ? uint64_t(-value) : uint64_t(value);
  append_decimal(buf, int64_t(magnitude / uint64_t(power)));
  buf.push_back('.');
  // The remainder as exactly `exponent` digits, leading zeros kept.
  uint64_t remainder = magnitude % uint64_t(power);
  size_t start = buf.size();
  buf.resize(start + size_t(exponent));
  for (int i = exponent - 1; i >= 0; --i) {
    buf[start + size_t(i)] = char('0' + remainder % 10);
    remainder /= 10;
  }
}

void append_int64(std::string& buf, int64_t value, const FieldWriteOpts& opts) {
  if (!opts.multiplier) {
    append_decimal(buf, value);
    return;
  }
  if (opts.base_multiplier) value = scale_by_base_multiplier(value, *opts.base_multiplier);
  append_with_multiplier(buf, value, *opts.multiplier);
}

void append_copy_escaped(std::string& buf, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* escape;
    switch (text[i]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      case '\b':
        escape = "\\b";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '\v':
        escape = "\\v";
        break;
      case '\x02':
        // PostgreSQL takes a backslash before the delimiter as the byte itself.
        escape = "\\\x02";
        break;
      default:
        continue;
    }
    buf.append(text.substr(from, i - from));
    buf.append(escape, 2);
    from = i + 1;
  }
  buf.append(text.substr(from));
}

}  // namespace tekro
