/*
 * Checks how parse_field reads the text of one column into integers, flags, texts, optionals and
 * NaiveDateTime values, and how NaiveDateTime prints, adds and counts days. Each parse goes
 * through parse_or_error, which turns a thrown tekro::Error into its message, so a case holds
 * either the value or the exact error text in one variant. Optional kinds share one set of absent
 * forms and otherwise read as their inner kind. The date tests cover checked addition, which gives
 * nullopt outside its range, and plus_secs, which clamps to years 1 to 9999 and logs one warning
 * line for each clamp.
 */
#include "core/parse_field.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/date_time.h"
#include "core/error.h"
#include "support/captured_log.h"

namespace tekro {
// Readable values in failure output.
void PrintTo(const NaiveDateTime& value, std::ostream* out) { *out << value.to_string(); }
}  // namespace tekro

namespace {

using tekro::NaiveDateTime;
using tekro::parse_field;

// The value a parser gives, or the text of the Error it throws.
template <class T>
std::variant<T, std::string> parse_or_error(std::string_view text) {
  // Only tekro::Error is caught; any other exception leaves the test as a failure.
  try {
    return parse_field<T>(text);
  } catch (const tekro::Error& error) {
    return std::string(error.what());
  }
}

// The variant parse_or_error returns, so a case holds a value or the exact message in one field.
template <class T>
using Outcome = std::variant<T, std::string>;

// One text read at both widths, showing where i32 fails and i64 still holds.
struct IntCase {
  std::string text;
  Outcome<int32_t> as_i32;
  Outcome<int64_t> as_i64;
};

TEST(ParseFieldTest, Integers) {
  auto err32 = [](std::string_view text) { return fmt::format("Could not parse i32: `{}`", text); };
  auto err64 = [](std::string_view text) { return fmt::format("Could not parse i64: `{}`", text); };
  // Leading zeros and one + or - sign are accepted, and -0 is 0. 2147483648 is the first value
  // past i32 and -2147483649 the first below, both still i64; 9223372036854775808 fails both.
  const IntCase cases[] = {
      {"0", 0, 0},
      {"7", 7, 7},
      {"+7", 7, 7},
      {"-0", 0, 0},
      {"-15", -15, -15},
      {"007", 7, 7},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483648", INT32_MIN, -2147483648LL},
      {"2147483648", err32("2147483648"), 2147483648LL},
      {"-2147483649", err32("-2147483649"), -2147483649LL},
      {"9223372036854775807", err32("9223372036854775807"), INT64_MAX},
      {"-9223372036854775808", err32("-9223372036854775808"), INT64_MIN},
      {"9223372036854775808", err32("9223372036854775808"), err64("9223372036854775808")},
      // The inspection placeholder reads as 0.
      {"\x03", 0, 0},
      // Required integers have no null: the empty text and "\N" are errors.
      {"", "Could not parse i32: ``", "Could not parse i64: ``"},
      {"\\N", err32("\\N"), err64("\\N")},
      // One sign at most, digits only, nothing trimmed.
      {"+", err32("+"), err64("+")},
      {"-", err32("-"), err64("-")},
      {"+-5", err32("+-5"), err64("+-5")},
      {"-+5", err32("-+5"), err64("-+5")},
      {"--5", err32("--5"), err64("--5")},
      {"++5", err32("++5"), err64("++5")},
      {" 7", err32(" 7"), err64(" 7")},
      {"7 ", err32("7 "), err64("7 ")},
      {"1.0", err32("1.0"), err64("1.0")},
      {"1e3", err32("1e3"), err64("1e3")},
      {"0x10", err32("0x10"), err64("0x10")},
      {"12a", err32("12a"), err64("12a")},
      {"a", err32("a"), err64("a")},
  };
  for (const IntCase& c : cases) {
    // Labels each failure with its text, as all cases share the two checks below.
    SCOPED_TRACE("text: `" + c.text + "`");
    EXPECT_EQ(parse_or_error<int32_t>(c.text), c.as_i32);
    EXPECT_EQ(parse_or_error<int64_t>(c.text), c.as_i64);
  }
}

TEST(ParseFieldTest, Flags) {
  // The placeholder reads as false here as it reads as 0 for integers; the Cyrillic words count
  // only in the two spellings listed.
  for (std::string_view text : {"\x03", "0", "F", "f", "false", "False", "Нет", "нет"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_or_error<bool>(text), (Outcome<bool>{false}));
  }
  for (std::string_view text : {"1", "T", "t", "true", "True", "Да", "да"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_or_error<bool>(text), (Outcome<bool>{true}));
  }
  // Compared exactly: no case folding, no trimming, no other words.
  for (std::string_view text : {"TRUE", "FALSE", "yes", "no", "ДА", "НЕТ", "дА", "", "\\N", " t", "t ", "2", "tr"}) {
    SCOPED_TRACE(text);
    // The message quotes the text between backticks, the same shape as the integer errors.
    EXPECT_EQ(parse_or_error<bool>(text), (Outcome<bool>{fmt::format("Could not parse bool: `{}`", text)}));
  }
}

// A required text never fails: 0 stays 0 here although an optional reads it as absent, and \N with
// a trailing space is not the null form.
TEST(ParseFieldTest, Texts) {
  // The null forms give the empty text; every other text stays as stored,
  // COPY escapes included.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"\\N", ""},
      {"\x03", ""},
      {"0", "0"},
      {" a b ", " a b "},
      {"a\\\\b", "a\\\\b"},
      {"\\N ", "\\N "},
      {"x\\\x02y", "x\\\x02y"},
      {"Гайка М8", "Гайка М8"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_field<std::string>(text), expected);
  }
}

TEST(ParseFieldTest, OptionalForms) {
  // Absent: "", the placeholder, "0", "\N" and the all-zero identifier, for
  // every kind. An optional 0 cannot be told from a missing one.
  for (std::string_view text : {"", "\x03", "0", "\\N", "00000000-0000-0000-0000-000000000000"}) {
    SCOPED_TRACE(text);
    // Every optional kind, text and date included, treats these five texts alike.
    EXPECT_EQ(parse_field<std::optional<int64_t>>(text), std::nullopt);
    EXPECT_EQ(parse_field<std::optional<int32_t>>(text), std::nullopt);
    EXPECT_EQ(parse_field<std::optional<bool>>(text), std::nullopt);
    EXPECT_EQ(parse_field<std::optional<std::string>>(text), std::nullopt);
    EXPECT_EQ(parse_field<std::optional<NaiveDateTime>>(text), std::nullopt);
  }
  // Anything else is present with the kind's value or fails with its error.
  EXPECT_EQ(parse_field<std::optional<int64_t>>("5"), 5);
  // Only the exact text 0 is absent: -0 and 00 are a present 0.
  EXPECT_EQ(parse_field<std::optional<int64_t>>("-0"), 0);
  EXPECT_EQ(parse_field<std::optional<int64_t>>("00"), 0);
  EXPECT_EQ(parse_field<std::optional<bool>>("f"), false);
  EXPECT_EQ(parse_field<std::optional<bool>>("1"), true);
  // An optional text keeps 00 and a lone space as present values.
  EXPECT_EQ(parse_field<std::optional<std::string>>("00"), "00");
  EXPECT_EQ(parse_field<std::optional<std::string>>(" "), " ");
  EXPECT_EQ(parse_field<std::optional<NaiveDateTime>>("2024-03-05 07:08:09"),
            NaiveDateTime::from_ymd_hms(2024, 3, 5, 7, 8, 9));
  // A failing optional gives the message of its inner kind.
  EXPECT_EQ(parse_or_error<std::optional<int64_t>>("x"),
            (Outcome<std::optional<int64_t>>{std::string("Could not parse i64: `x`")}));
  EXPECT_EQ(parse_or_error<std::optional<bool>>("yes"),
            (Outcome<std::optional<bool>>{std::string("Could not parse bool: `yes`")}));
}

// Success cases compare the whole value; error cases only look for error_part inside the message.
struct DateTimeCase {
  std::string text;
  std::optional<NaiveDateTime> expected;  // nullopt: an error
  std::string error_part = {};            // a part of the error text
};

TEST(ParseFieldTest, DateTimes) {
  auto at = [](int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s, uint32_t nanos = 0) {
    return NaiveDateTime::from_ymd_hms(y, mo, d, h, mi, s, nanos);
  };
  // Date and time may be split by a space or T, and the fraction takes one to nine digits, so .5
  // is 500000000 ns. The epoch is the default NaiveDateTime and {-1, 0} the second before it.
  // Years past 9999 need a leading +.
  const DateTimeCase cases[] = {
      {"2024-03-05 07:08:09", at(2024, 3, 5, 7, 8, 9)},
      {"2024-03-05T07:08:09.5", at(2024, 3, 5, 7, 8, 9, 500'000'000)},
      {"2024-03-05 07:08:09.123456", at(2024, 3, 5, 7, 8, 9, 123'456'000)},
      {"2024-03-05 07:08:09.000000001", at(2024, 3, 5, 7, 8, 9, 1)},
      // Digits past nanoseconds are dropped, not rounded.
      {"2024-03-05 07:08:09.9999999999", at(2024, 3, 5, 7, 8, 9, 999'999'999)},
      {"1970-01-01 00:00:00", NaiveDateTime{}},
      {"1969-12-31 23:59:59", NaiveDateTime{-1, 0}},
      {"\x03", NaiveDateTime{}},
      {"2024-02-29 00:00:00", at(2024, 2, 29, 0, 0, 0)},
      {"2000-02-29 00:00:00", at(2000, 2, 29, 0, 0, 0)},
      {"+10000-01-01 00:00:00", at(10000, 1, 1, 0, 0, 0)},
      {"-0001-12-31 23:59:59", at(-1, 12, 31, 23, 59, 59)},

      {"2024-03-05", std::nullopt, "premature end of input"},
      {"07:08:09", std::nullopt, "invalid characters"},
      {"", std::nullopt, "premature end of input"},
      {"\\N", std::nullopt, "invalid characters"},
      {"2024-03-05 07:08", std::nullopt, "premature end of input"},
      {"2024-03-05 07:08:09+03", std::nullopt, "trailing input"},
      {"2024-03-05 07:08:09 ", std::nullopt, "trailing input"},
      {"2024-03-05 07:08:09.", std::nullopt, "premature end of input"},
      {"2024-3-5 07:08:09", std::nullopt, "invalid characters"},
      {"2024-03-05  07:08:09", std::nullopt, "invalid characters"},
      {"2023-02-29 00:00:00", std::nullopt, "out of range"},
      {"1900-02-29 00:00:00", std::nullopt, "out of range"},
      {"2024-04-31 00:00:00", std::nullopt, "out of range"},
      {"2024-13-01 00:00:00", std::nullopt, "out of range"},
      {"2024-03-05 24:00:00", std::nullopt, "out of range"},
      {"2024-03-05 23:60:00", std::nullopt, "out of range"},
      // Five year digits need a sign, as PostgreSQL's own output does not
      // give; and beyond the range of a second count nothing reads.
      {"10000-01-01 00:00:00", std::nullopt, "invalid characters"},
      {"+262143-01-01 00:00:00", std::nullopt, "out of range"},
  };
  for (const DateTimeCase& c : cases) {
    SCOPED_TRACE("text: `" + c.text + "`");
    auto outcome = parse_or_error<NaiveDateTime>(c.text);
    if (c.expected) {
      EXPECT_EQ(outcome, (Outcome<NaiveDateTime>{*c.expected}));
    } else {
      // Stops this case before std::get<std::string> can throw; the streamed date is read only
      // when the assertion fails, when the variant holds one.
      ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << std::get<NaiveDateTime>(outcome).to_string();
      // Matched by substring, so a case names only the kind of failure.
      EXPECT_NE(std::get<std::string>(outcome).find(c.error_part), std::string::npos) << std::get<std::string>(outcome);
    }
  }
}

TEST(DateTimeTest, PrintsFractionOnlyWhenNotZero) {
  // The fraction prints in groups of three digits, as few as hold it exactly: 500 ms gives .500,
  // 1000 ns gives .000001, 1 ns nine digits. Years print four digits, with - below zero and +
  // above 9999.
  const std::pair<NaiveDateTime, std::string_view> cases[] = {
      {NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5), "2024-01-02 03:04:05"},
      {NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5, 500'000'000), "2024-01-02 03:04:05.500"},
      {NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5, 120'000'000), "2024-01-02 03:04:05.120"},
      {NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5, 1'000), "2024-01-02 03:04:05.000001"},
      {NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5, 123'456'000), "2024-01-02 03:04:05.123456"},
      {NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5, 1), "2024-01-02 03:04:05.000000001"},
      {NaiveDateTime{}, "1970-01-01 00:00:00"},
      {NaiveDateTime{-1, 0}, "1969-12-31 23:59:59"},
      {NaiveDateTime::from_ymd_hms(0, 1, 1, 0, 0, 0), "0000-01-01 00:00:00"},
      {NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
      {NaiveDateTime::from_ymd_hms(-1, 3, 1, 0, 0, 0), "-0001-03-01 00:00:00"},
      {NaiveDateTime::from_ymd_hms(10000, 1, 1, 0, 0, 0), "+10000-01-01 00:00:00"},
      // Beyond the 16-bit years of std::chrono: once wrapped to 2024.
      {NaiveDateTime::from_ymd_hms(67560, 1, 1, 0, 0, 0), "+67560-01-01 00:00:00"},
  };
  for (const auto& [value, text] : cases) {
    // to_string and the fmt formatter must agree on every case.
    EXPECT_EQ(value.to_string(), text);
    EXPECT_EQ(fmt::format("{}", value), text);
  }
}

TEST(DateTimeTest, CheckedAdditionStaysInTheSupportedRange) {
  // The last supported second keeps 5 ns, so adding 1 to the second before it shows the
  // nanoseconds pass through unchanged.
  const NaiveDateTime last = NaiveDateTime::from_ymd_hms(262142, 12, 31, 23, 59, 59, 5);
  const NaiveDateTime first = NaiveDateTime::from_ymd_hms(-262143, 1, 1);
  EXPECT_EQ((NaiveDateTime{last.secs - 1, last.nanos}).checked_plus_secs(1), last);
  // One past either end gives nullopt rather than a wrapped value.
  EXPECT_EQ(last.checked_plus_secs(1), std::nullopt);
  EXPECT_EQ(first.checked_plus_secs(-1), std::nullopt);
  EXPECT_EQ(first.checked_plus_secs(0), first);
  // A plan's horizon: the largest 32-bit number of days leaves the range.
  NaiveDateTime begin = NaiveDateTime::from_ymd_hms(2024, 3, 1);
  EXPECT_EQ(begin.checked_plus_secs(int64_t(2147483647) * tekro::SECS_PER_DAY), std::nullopt);
  // March 1 plus 90 days: 30 to March 31, 30 more to April 30, 30 more to May 30.
  EXPECT_EQ(begin.checked_plus_secs(90 * tekro::SECS_PER_DAY), NaiveDateTime::from_ymd_hms(2024, 5, 30));
  EXPECT_EQ(begin.checked_plus_secs(INT64_MAX), std::nullopt);
}

TEST(DateTimeTest, ComputedDatesSaturateAtYearsOneAndNineThousandNineHundredNinetyNine) {
  const NaiveDateTime first = NaiveDateTime::from_ymd_hms(1, 1, 1);
  const NaiveDateTime last = NaiveDateTime::from_ymd_hms(9999, 12, 31, 23, 59, 59);
  const NaiveDateTime march = NaiveDateTime::from_ymd_hms(2024, 3, 1, 12, 0, 0, 250'000'000);
  struct Case {
    NaiveDateTime from;
    int64_t delta;
    NaiveDateTime sum;
    bool saturated;
  };
  // Clamping takes the nearer bound: 9999-12-31 plus 86399 s is exactly the last second and logs
  // nothing, one day more clamps and logs. A sum inside the years keeps the start's nanoseconds,
  // as the second case shows.
  const Case cases[] = {
      {march, 90 * tekro::SECS_PER_DAY, NaiveDateTime::from_ymd_hms(2024, 5, 30, 12, 0, 0, 250'000'000), false},
      {NaiveDateTime::from_ymd_hms(1, 1, 1, 0, 0, 5, 7), -5, NaiveDateTime::from_ymd_hms(1, 1, 1, 0, 0, 0, 7), false},
      {NaiveDateTime::from_ymd_hms(9999, 12, 31), 86399, last, false},
      {first, -1, first, true},
      {last, 1, last, true},
      {NaiveDateTime::from_ymd_hms(9999, 12, 31), tekro::SECS_PER_DAY, last, true},
      {march, INT64_MAX, last, true},
      {march, INT64_MIN, first, true},
      {NaiveDateTime::from_ymd_hms(1969, 6, 1), -int64_t{2147483647} * 1000, first, true},
      // A date read outside the years is brought back by any arithmetic.
      {NaiveDateTime::from_ymd_hms(20000, 1, 1), 0, last, true},
      {NaiveDateTime::from_ymd_hms(0, 12, 31), 0, first, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.to_string() + " + " + std::to_string(c.delta));
    // A new log per case, so each count covers only this case's plus_secs.
    tekro::testing::CapturedLog log;
    EXPECT_EQ(c.from.plus_secs(c.delta), c.sum);
    EXPECT_EQ(log.lines_of_level(2).size(), c.saturated ? 1u : 0u);
  }
  tekro::testing::CapturedLog log;
  // within_supported_years clamps the same way and writes the same warning, naming the date, the 0
  // seconds added and the replacement.
  EXPECT_EQ(NaiveDateTime::from_ymd_hms(10000, 1, 1).within_supported_years(), last);
  EXPECT_THAT(log.lines_of_level(2),
              ::testing::ElementsAre("WARNING: Дата +10000-01-01 00:00:00 плюс 0 с выходит за годы 1-9999 и заменена на "
                                     "9999-12-31 23:59:59."));
}

TEST(DateTimeTest, CalendarHoldsOverTheWholeYearRange) {
  // Independent of the conversion code: 400 Gregorian years are 146097 days
  // wherever they start, and February has 29 days by the leap rule.
  constexpr int64_t DAY = 86400;
  for (int year : {-200000, -2001, 1600, 1970, 30000, 32767, 32768, 67560, 200000}) {
    SCOPED_TRACE(year);
    auto first_of = [](int y, unsigned m) { return NaiveDateTime::from_ymd_hms(y, m, 1); };
    EXPECT_EQ(first_of(year + 400, 1).secs - first_of(year, 1).secs, 146097 * DAY);
    // Remainders of negative years are only compared with zero, so the rule holds for them too:
    // -2001 is common, -200000 leap.
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    EXPECT_EQ(first_of(year, 3).secs - first_of(year, 2).secs, (leap ? 29 : 28) * DAY);
    // December has 31 days in every year, checked across the year boundary.
    EXPECT_EQ(first_of(year + 1, 1).secs - first_of(year, 12).secs, 31 * DAY);
  }
  // Text round trip over a wide sweep of days, odd seconds included.
  for (int64_t day = -95'000'000; day <= 95'000'000; day += 9'973) {
    // The second of the day is day mod 86400 moved into 0..86399, so negative days give odd times
    // too; every thousandth day has no fraction, covering the form without one.
    NaiveDateTime value{day * DAY + (day % 86'400 + 86'400) % 86'400, uint32_t(day % 1000 == 0 ? 0 : 250'000'000)};
    std::string text = value.to_string();
    std::string iso = text;
    // The space becomes T, the other separator the reader takes; the year part has no space, so
    // the first one found is the separator.
    iso[iso.find(' ')] = 'T';
    ASSERT_EQ(NaiveDateTime::parse_iso(iso), value) << text;
  }
}

}  // namespace
