/*
 * Implements int64 fixed-point arithmetic over 128-bit intermediates. Products and quotients round
 * half up, and sums clamp to their range. Overflow caps at MAX_QTY with a level-2 log rather than
 * stopping the process. A zero divisor or a negative multiplication operand stops the process
 * through fatal. fix_qty_rounding_error rebalances shares to a target by largest remainder.
 */
#include "core/fixed_point.h"

#include <algorithm>
#include <numeric>

#include "core/fatal.h"
#include "core/text_log.h"

namespace tekro {

namespace {

std::string i128_to_string(__int128 value) {
  if (value == 0) return "0";
  bool negative = value < 0;
  // Negating in unsigned keeps the most negative value defined. Digits gather lowest first with
  // the sign last, so -42 collects "24-" and reverses to "-42".
  unsigned __int128 magnitude = negative ? -static_cast<unsigned __int128>(value) : value;
  std::string digits;
  while (magnitude > 0) {
    digits.push_back(char('0' + int(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

}  // namespace

PowerOfTen floor_power_of_ten(int64_t value) {
  PowerOfTen result;
  // Comparing with value / 10 keeps power from overflowing. 999 stops at 100 with exponent 2, and
  // any value below 10 gives 10^0.
  while (result.power <= value / 10) {
    result.power *= 10;
    ++result.exponent;
  }
  return result;
}

bool is_valid_multiplier(int64_t multiplier) {
  if (multiplier <= 0) return false;
  PowerOfTen floor = floor_power_of_ten(multiplier);
  return floor.power == multiplier && floor.exponent <= MAX_MULTIPLIER_EXPONENT;
}

int64_t mul_div128_round(int64_t a, int64_t b, __int128 c) {
  if (c == 0)
    fatal_fmt("Деление на ноль при расчете round(a * b / c). a = {}, b = {}, c = {}.", a, b, i128_to_string(c));
  if (a < 0 || b < 0 || c < 0)
    fatal_fmt("Все числа должны быть неотрицательными при расчете round(a * b / c). a = {}, b = {}, c = {}.", a, b,
              i128_to_string(c));
  using u128 = unsigned __int128;
  u128 divisor = static_cast<u128>(c);
  // Adding half the divisor rounds half up: 5 * 3 / 2 gives (15 + 1) / 2 = 8. The product plus the
  // half divisor fits in 128 unsigned bits.
  u128 q = (static_cast<u128>(a) * static_cast<u128>(b) + divisor / 2) / divisor;
  if (q > static_cast<u128>(MAX_QTY)) {
    TEKRO_LOG(2, "Переполнение при умножении чисел. round({} * {} / {}) = {} > {}.", a, b, i128_to_string(c),
              i128_to_string(static_cast<__int128>(q)), MAX_QTY);
    return MAX_QTY;
  }
  return static_cast<int64_t>(q);
}

int64_t mul_div_round(int64_t a, int64_t b, int64_t c) { return mul_div128_round(a, b, static_cast<__int128>(c)); }

int64_t mul_div_round_or_0(int64_t a, int64_t b, int64_t c) { return c == 0 ? 0 : mul_div_round(a, b, c); }

int64_t apply_norm(int64_t qty, int64_t norm, int32_t norm_base, int64_t norm_multiplier) {
  // Widening first keeps norm_base times a multiplier of up to 10^12 from overflowing int64.
  return mul_div128_round(qty, norm, static_cast<__int128>(norm_base) * static_cast<__int128>(norm_multiplier));
}

namespace {

[[gnu::cold]] void log_sum_overflow(int64_t a, int64_t b) {
  TEKRO_LOG(2, "Переполнение при сложении чисел. {} + {} = {} вне пределов ±{}.", a, b, i128_to_string(__int128(a) + b),
            MAX_QTY);
}

}  // namespace

int64_t add_qty_checked(int64_t a, int64_t b) {
  if (a < 0) fatal("assertion failed: 0 <= a");
  // a is at most MAX_QTY in practice, but any int64 b must not overflow.
  __int128 sum = static_cast<__int128>(a) + b;
  // A negative sum clamps silently to 0; only the upper cap is logged.
  if (sum < 0) return 0;
  if (sum > MAX_QTY) [[unlikely]] {
    log_sum_overflow(a, b);
    return MAX_QTY;
  }
  return static_cast<int64_t>(sum);
}

int64_t add_qty_saturated(int64_t a, int64_t b) {
  __int128 sum = static_cast<__int128>(a) + b;
  if (sum > MAX_QTY || sum < -MAX_QTY) [[unlikely]] {
    log_sum_overflow(a, b);
    return sum > 0 ? MAX_QTY : -MAX_QTY;
  }
  return static_cast<int64_t>(sum);
}

void assign_add_qty_checked(int64_t& a, int64_t b) { a = add_qty_checked(a, b); }

void fix_qty_rounding_error(int64_t target_sum, std::vector<int64_t>& values) {
  if (target_sum < 0) fatal("assertion failed: target_sum >= 0");
  if (values.empty()) return;
  __int128 sum = 0;
  for (int64_t v : values) sum += v;
  // An exact sum returns here, so the non-negativity check runs only when values are about to
  // change.
  if (sum == target_sum) return;
  for (int64_t v : values)
    if (v < 0) fatal_fmt("assertion failed: all values must be non-negative, found {}", v);

  __int128 diff = static_cast<__int128>(target_sum) - sum;
  size_t n = values.size();
  // With all shares zero, the target is split evenly and the first positions take one more: 7 over
  // three values gives 3, 2, 2.
  if (sum == 0) {
    __int128 each = diff / static_cast<__int128>(n);
    size_t extra = static_cast<size_t>(diff % static_cast<__int128>(n));
    for (size_t i = 0; i < n; ++i) values[i] = static_cast<int64_t>(each + (i < extra ? 1 : 0));
    return;
  }

  __int128 d = diff < 0 ? -diff : diff;
  std::vector<__int128> shares(n);
  std::vector<__int128> remainders(n);
  __int128 shared = 0;
  for (size_t i = 0; i < n; ++i) {
    // Each position takes floor(d * v / sum) and keeps the remainder, and the leftover units go to
    // the largest remainders. For values 1, 1, 1 with target 4, d is 1 and every floor is 0, so
    // position 0 takes the unit.
    __int128 scaled = d * values[i];
    shares[i] = scaled / sum;
    remainders[i] = scaled - shares[i] * sum;
    shared += shares[i];
  }
  __int128 left = d - shared;  // fewer than n
  if (left > 0) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // Only which positions come first matters, not their order among
    // themselves. The order is total (equal remainders go by position), so
    // selecting the first `left` gives the same set as sorting would, in
    // linear time; a partial sort of half a million positions is a heap
    // that misses the cache on nearly every step.
    auto by_remainder = [&](size_t x, size_t y) {
      return remainders[x] != remainders[y] ? remainders[x] > remainders[y] : x < y;
    };
    size_t take = static_cast<size_t>(left);
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(take), order.end(), by_remainder);
    for (size_t k = 0; k < take; ++k) shares[order[k]] += 1;
  }
  for (size_t i = 0; i < n; ++i)
    values[i] = static_cast<int64_t>(diff > 0 ? values[i] + shares[i] : values[i] - shares[i]);
}

}  // namespace tekro
