/*
 * Tests the fixed-point helpers in core/fixed_point.h. They cover rounded a * b / c in 64 and 128
 * bits with a cap at MAX_QTY, the zero-divisor variant, norm application, checked and saturating
 * quantity sums, and the rebalancing of a vector to a target sum. Most tests are tables run
 * through loops with SCOPED_TRACE, so a failure names its inputs. Death tests check that a zero
 * divisor, negative input or broken precondition ends the process with exit code 101 and a given
 * message. A randomized test checks the sum, sign, direction and per-value bound of
 * fix_qty_rounding_error over 20,000 generated vectors.
 */
#include "core/fixed_point.h"

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "support/captured_log.h"

namespace {

using tekro::MAX_QTY;

// One row of the rounding table. c is __int128 so a divisor past 64 bits can be written, and
// expected is the capped, rounded quotient that both mul_div functions must return.
struct MulDivCase {
  int64_t a;
  int64_t b;
  __int128 c;
  int64_t expected;
};

TEST(FixedPointTest, MulDivRoundsHalfUpAndCaps) {
  constexpr int64_t E15 = 1'000'000'000'000'000;
  constexpr int64_t E18 = 1'000'000'000'000'000'000;
  // E23 is 10^23, above INT64_MAX, so its case runs only through mul_div128_round. Traced: 4e18 *
  // 4e18 / 1e23 = 1.6e14, well under the cap.
  const __int128 E23 = static_cast<__int128>(E18) * 100'000;
  // Halves round up before the cap applies. (2 * E15 - 1) / 2 = 999999999999999.5 rounds to 10^15
  // and comes back as MAX_QTY. (2 * E15 - 5) / 2 = 999999999999997.5 rounds to MAX_QTY - 1.
  const MulDivCase cases[] = {
      {5, 1, 2, 3},  // 2.5: an exact half goes up
      {4, 1, 3, 1},
      {5, 1, 3, 2},
      {0, 7, 9, 0},
      {1, 1, 2, 1},
      {1, 1, 3, 0},
      {7, 0, 1, 0},
      {35, 1, 10, 4},
      {E15, 1, 1, MAX_QTY},
      {MAX_QTY, 1, 1, MAX_QTY},
      {MAX_QTY - 1, 1, 1, MAX_QTY - 1},
      {2 * E15 - 1, 1, 2, MAX_QTY},  // 999999999999999.5 rounds up to the cap, not past it
      {2 * E15 - 5, 1, 2, MAX_QTY - 1},
      // Products past 64 bits are exact in 128.
      {4 * E18, 4 * E18, E23, 160'000'000'000'000},
      {INT64_MAX, INT64_MAX, static_cast<__int128>(INT64_MAX) * INT64_MAX, 1},
      {INT64_MAX, INT64_MAX, static_cast<__int128>(INT64_MAX) * INT64_MAX * 2, 1},  // exactly 0.5
      {INT64_MAX, INT64_MAX, static_cast<__int128>(INT64_MAX) * INT64_MAX * 2 + 1, 0},
      {INT64_MAX, INT64_MAX, 1, MAX_QTY},
  };
  for (const MulDivCase& c : cases) {
    // The __int128 divisor is printed through long double, which can round it; only the trace uses
    // that value.
    SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << static_cast<long double>(c.c));
    EXPECT_EQ(tekro::mul_div128_round(c.a, c.b, c.c), c.expected);
    // mul_div_round takes a 64-bit divisor, so it runs only where c fits, and there it must agree
    // with the 128-bit version on every case.
    if (c.c <= INT64_MAX) {
      EXPECT_EQ(tekro::mul_div_round(c.a, c.b, static_cast<int64_t>(c.c)), c.expected);
    }
  }
}

TEST(FixedPointTest, MulDivOr0AndApplyNorm) {
  // A zero divisor gives 0 here instead of stopping; otherwise it rounds like mul_div_round, so 5
  // * 7 / 2 = 17.5 gives 18.
  EXPECT_EQ(tekro::mul_div_round_or_0(5, 7, 0), 0);
  EXPECT_EQ(tekro::mul_div_round_or_0(5, 7, 2), 18);
  EXPECT_EQ(tekro::mul_div_round_or_0(0, 0, 0), 0);

  // qty * norm / (norm_base * norm_multiplier), the divisor multiplied out
  // in 128 bits.
  EXPECT_EQ(tekro::apply_norm(1000, 1500, 1, 1000), 1500);
  // 10 * 3 / (2 * 1000) = 0.015, which rounds to 0.
  EXPECT_EQ(tekro::apply_norm(10, 3, 2, 1000), 0);
  EXPECT_EQ(tekro::apply_norm(10, 300, 2, 1000), 2);  // 1.5
  // 4e18 * 1e10 / (2e9 * 1e10): the divisor 2e19 is above INT64_MAX, yet the quotient 2e9 comes
  // out exact.
  EXPECT_EQ(tekro::apply_norm(4'000'000'000'000'000'000, 10'000'000'000, 2'000'000'000, 10'000'000'000), 2'000'000'000);
}

// Each stop ends the process with exit code 101. The expected message is a regular expression, so
// the parentheses, asterisk and periods are escaped.
TEST(FixedPointTest, MulDivStops) {
  EXPECT_EXIT(tekro::mul_div_round(5, 7, 0), testing::ExitedWithCode(101),
              "Деление на ноль при расчете round\\(a \\* b / c\\)\\. a = 5, b = 7, c = 0\\.");
  // A norm_base of 0 makes the multiplied-out divisor 0, so it stops the same way.
  EXPECT_EXIT(tekro::apply_norm(5, 7, 0, 1000), testing::ExitedWithCode(101), "Деление на ноль");
  const char* negative = "Все числа должны быть неотрицательными при расчете round\\(a \\* b / c\\)\\. ";
  EXPECT_EXIT(tekro::mul_div_round(-1, 2, 3), testing::ExitedWithCode(101),
              std::string(negative) + "a = -1, b = 2, c = 3\\.");
  EXPECT_EXIT(tekro::mul_div_round(1, -2, 3), testing::ExitedWithCode(101),
              std::string(negative) + "a = 1, b = -2, c = 3\\.");
  EXPECT_EXIT(tekro::mul_div128_round(1, 2, -3), testing::ExitedWithCode(101),
              std::string(negative) + "a = 1, b = 2, c = -3\\.");
  // The _or_0 variant forgives only a zero divisor; a negative operand still stops.
  EXPECT_EXIT(tekro::mul_div_round_or_0(-1, 2, 3), testing::ExitedWithCode(101), "неотрицательными");
}

// add_qty_checked clamps a + b into [0, MAX_QTY]. b may be negative but a may not, and an addend
// as large as INT64_MAX still yields the cap.
TEST(FixedPointTest, AddQtyChecked) {
  struct Case {
    int64_t a, b, expected;
  };
  const Case cases[] = {
      {5, 3, 8},
      {5, -9, 0},
      {5, -5, 0},
      {999'999'999'999'990, 100, MAX_QTY},
      {999'999'999'999'990, 9, MAX_QTY},
      {MAX_QTY, INT64_MAX, MAX_QTY},  // no 64-bit overflow on the way
      {MAX_QTY, INT64_MIN, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
    EXPECT_EQ(tekro::add_qty_checked(c.a, c.b), c.expected);
    int64_t a = c.a;
    // The in-place form must leave a equal to what the returning form gives.
    tekro::assign_add_qty_checked(a, c.b);
    EXPECT_EQ(a, c.expected);
  }
  EXPECT_EXIT(tekro::add_qty_checked(-1, 5), testing::ExitedWithCode(101), "assertion failed: 0 <= a");
}

// add_qty_saturated clamps to ±MAX_QTY and allows sums below zero. It writes a level-2 line only
// when the true sum leaves the range: 999999999999990 + 9 lands exactly on the cap and logs
// nothing, while + 10 passes it and logs. INT64_MAX + INT64_MIN is -1, in range, so nothing is
// logged although both operands are far outside.
TEST(FixedPointTest, SumsSaturateAtTheSupportedMaximumWithALine) {
  struct Case {
    int64_t a, b, expected;
    bool logged;
  };
  const Case cases[] = {
      {5, -9, -4, false},
      {MAX_QTY, -MAX_QTY, 0, false},
      {999'999'999'999'990, 9, MAX_QTY, false},
      {999'999'999'999'990, 10, MAX_QTY, true},
      {-MAX_QTY, -1, -MAX_QTY, true},
      {INT64_MAX, INT64_MAX, MAX_QTY, true},
      {INT64_MIN, INT64_MIN, -MAX_QTY, true},
      {INT64_MAX, INT64_MIN, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
    // A fresh capture per case, so the count covers only this sum.
    tekro::testing::CapturedLog log;
    EXPECT_EQ(tekro::add_qty_saturated(c.a, c.b), c.expected);
    EXPECT_EQ(log.lines_of_level(2).size(), c.logged ? 1u : 0u);
  }
  tekro::testing::CapturedLog log;
  EXPECT_EQ(tekro::add_qty_checked(MAX_QTY, 1), MAX_QTY);
  EXPECT_EQ(tekro::add_qty_checked(3, -5), 0);
  // Of these two clamps only the one above MAX_QTY logs, and its message carries the true sum
  // 1000000000000000.
  ASSERT_EQ(log.lines_of_level(2).size(), 1u) << "a sum below 0 is no overflow";
  EXPECT_EQ(log.lines_of_level(2)[0],
            "Переполнение при сложении чисел. 999999999999999 + 1 = 1000000000000000 вне пределов ±999999999999999.");
}

struct RebalanceCase {
  int64_t target;
  std::vector<int64_t> values;
  std::vector<int64_t> expected;
};

// fix_qty_rounding_error rewrites values in place so they sum to target. It splits the difference
// in proportion to each value, hands out leftover units by largest remainder, and breaks ties
// toward the lower position. For {10^15, {1, 2}} the gain of 999999999999997 splits as
// 333333333333332.33 and 666666666666664.67. The floors leave one unit over, and it goes to the
// .67, giving 333333333333333 and 666666666666667.
TEST(FixedPointTest, FixQtyRoundingErrorVectors) {
  const RebalanceCase cases[] = {
      {2, {1, 1, 1}, {0, 1, 1}},
      {5, {0, 0, 0}, {2, 2, 1}},
      {4, {1, 2}, {1, 3}},
      {0, {3, 4}, {0, 0}},
      {7, {}, {}},
      {6, {1, 2, 3}, {1, 2, 3}},
      {0, {0, 0}, {0, 0}},
      {6, {0, 0, 0}, {2, 2, 2}},
      {1, {0, 0, 0}, {1, 0, 0}},
      {10, {0, 5, 0}, {0, 10, 0}},  // zero shares stay zero
      // Equal remainders: the lower position first.
      {3, {1, 1}, {2, 1}},
      {1, {1, 1, 1}, {0, 0, 1}},
      // Largest remainder first: 3 * 3/10 = 0.9, 3 * 7/10 = 2.1.
      {7, {3, 7}, {2, 5}},
      {13, {3, 7}, {4, 9}},
      {1'000'000'000'000'000, {1, 2}, {333'333'333'333'333, 666'666'666'666'667}},
  };
  for (const RebalanceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << ", " << testing::PrintToString(c.values));
    std::vector<int64_t> values = c.values;
    tekro::fix_qty_rounding_error(c.target, values);
    EXPECT_EQ(values, c.expected);
  }
}

// Shrinking 100,000 ones to 50,000 makes every remainder equal, so the tie rule alone decides
// which positions drop.
TEST(FixedPointTest, FixQtyRoundingErrorTiesAtScale) {
  // All remainders equal: the first half of the positions give up their 1.
  const size_t n = 100'000;
  std::vector<int64_t> values(n, 1);
  tekro::fix_qty_rounding_error(static_cast<int64_t>(n / 2), values);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(values[i], i < n / 2 ? 0 : 1) << i;
}

TEST(FixedPointTest, FixQtyRoundingErrorStops) {
  // A negative target and a negative value in the vector each stop with exit code 101.
  std::vector<int64_t> values = {1, 2};
  EXPECT_EXIT(tekro::fix_qty_rounding_error(-1, values), testing::ExitedWithCode(101),
              "assertion failed: target_sum >= 0");
  values = {3, -1, 2};
  EXPECT_EXIT(tekro::fix_qty_rounding_error(9, values), testing::ExitedWithCode(101), "non-negative");
}

TEST(FixedPointTest, FixQtyRoundingErrorProperties) {
  // A fixed seed keeps every run on the same 20,000 vectors, so a failure repeats.
  std::mt19937_64 random(20240305);
  const int64_t value_limits[] = {1, 3, 100, 1'000'000, MAX_QTY};
  for (int iteration = 0; iteration < 20'000; ++iteration) {
    // Every tenth iteration allows up to 2,000 values; the others allow up to 12.
    size_t n = 1 + random() % (iteration % 10 == 0 ? 2'000 : 12);
    int64_t limit = value_limits[random() % std::size(value_limits)];
    std::vector<int64_t> before(n);
    // About a quarter of the values are forced to 0, so zero shares sit next to non-zero ones.
    for (int64_t& v : before) v = (random() % 4 == 0) ? 0 : static_cast<int64_t>(random() % uint64_t(limit + 1));
    __int128 sum = 0;
    for (int64_t v : before) sum += v;
    int64_t target = 0;
    // There are four kinds of target: zero, a shrink within the sum, a grow of up to sum + 9 above
    // the sum, and a small value up to 10 * n unrelated to the sum.
    switch (random() % 4) {
      case 0: target = 0; break;
      case 1: target = static_cast<int64_t>(random() % uint64_t(sum + 1)); break;       // shrink
      case 2: target = static_cast<int64_t>(sum + random() % uint64_t(sum + 10)); break;  // grow
      default: target = static_cast<int64_t>(random() % (10 * n + 1)); break;
    }

    std::vector<int64_t> after = before;
    tekro::fix_qty_rounding_error(target, after);

    SCOPED_TRACE(testing::Message() << "iteration " << iteration << ", n " << n << ", target " << target);
    ASSERT_EQ(after.size(), n);
    __int128 new_sum = 0;
    for (int64_t v : after) new_sum += v;
    ASSERT_TRUE(new_sum == target) << "sum " << static_cast<long double>(new_sum);
    // d is the absolute gap that the function must move in total.
    __int128 d = target > sum ? target - sum : sum - target;
    for (size_t i = 0; i < n; ++i) {
      ASSERT_GE(after[i], 0) << i;
      __int128 moved = after[i] > before[i] ? after[i] - before[i] : before[i] - after[i];
      // Never against the direction of the difference.
      if (target > sum) {
        ASSERT_GE(after[i], before[i]) << i;
      } else {
        ASSERT_LE(after[i], before[i]) << i;
      }
      // Each value moves by at most its proportional share, rounded up;
      // with all values 0 the target is spread evenly.
      __int128 bound = sum == 0 ? (d + n - 1) / n : (d * before[i] + sum - 1) / sum;
      ASSERT_TRUE(moved <= bound) << i << ": moved " << static_cast<long double>(moved) << ", bound "
                                  << static_cast<long double>(bound);
    }
  }
}

}  // namespace
