// Fixed-point arithmetic of quantities, norms, percentages and work times.
// Every such value is an int64 scaled by a plan multiplier. Products and
// quotients are rounded half up over a 128-bit intermediate and capped at
// MAX_QTY; shares of a total are rebalanced so they add up exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace tekro {

inline constexpr int64_t MAX_QTY = 999'999'999'999'999;  // 10^15 - 1

// Multipliers are powers of ten from 10^0 to 10^MAX_MULTIPLIER_EXPONENT.
inline constexpr int MAX_MULTIPLIER_EXPONENT = 12;

// The largest power of ten 10^k not above a positive `value`.
struct PowerOfTen {
  int exponent = 0;  // k
  int64_t power = 1;  // 10^k
};
PowerOfTen floor_power_of_ten(int64_t value);

// A multiplier the writer and the arithmetic accept: 10^k, k from 0 to
// MAX_MULTIPLIER_EXPONENT.
bool is_valid_multiplier(int64_t multiplier);

// round(a * b / c), half up, capped at MAX_QTY (the cap is logged at
// level 2). A zero divisor or a negative operand stops the process.
int64_t mul_div128_round(int64_t a, int64_t b, __int128 c);
int64_t mul_div_round(int64_t a, int64_t b, int64_t c);
// As mul_div_round, but 0 for an empty base (c == 0).
int64_t mul_div_round_or_0(int64_t a, int64_t b, int64_t c);
// The component quantity for a parent quantity: qty * norm / (norm_base * norm_multiplier).
int64_t apply_norm(int64_t qty, int64_t norm, int32_t norm_base, int64_t norm_multiplier);

// a + b kept within 0 .. MAX_QTY (a sum above is logged at level 2); a
// must not be negative.
int64_t add_qty_checked(int64_t a, int64_t b);
void assign_add_qty_checked(int64_t& a, int64_t b);

// a + b kept within -MAX_QTY .. MAX_QTY, a sum beyond logged at level 2:
// for sums whose terms may be negative as read (capacities, shortages).
int64_t add_qty_saturated(int64_t a, int64_t b);
inline void assign_add_qty_saturated(int64_t& a, int64_t b) { a = add_qty_saturated(a, b); }

// Adjusts the non-negative shares in `values` so that they add up to
// `target_sum` exactly, spreading the difference in proportion to the shares
// (largest remainders first, ties to the lower position). Linear on average.
void fix_qty_rounding_error(int64_t target_sum, std::vector<int64_t>& values);

}  // namespace tekro
