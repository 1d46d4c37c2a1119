/*
 * Converts between calendar fields and the seconds-since-1970 count of NaiveDateTime, parses ISO
 * and COPY date-time text, and formats it back. days_from_civil and civil_from_days are inverse
 * day-count conversions shared by construction, parsing, formatting and the calendar accessors.
 * valid_ymd_hms guards every construction from fields: from_ymd_hms stops the process on bad
 * fields, while parsing reports faults by throwing through IsoCursor. Sums that leave years 1 to
 * 9999 are clamped by saturated_plus_secs, while checked_plus_secs accepts the wider
 * MIN_YEAR..MAX_YEAR range.
 */
#include "core/date_time.h"

#include <iterator>

#include "core/error.h"
#include "core/fatal.h"
#include "core/text_log.h"

namespace tekro {

namespace {

// Calendar arithmetic on 64-bit day counts. std::chrono::year holds only
// -32767..32767 and silently wraps a larger year, so the proleptic Gregorian
// conversions are done here over the whole supported range.
constexpr int MIN_YEAR = -262143;
constexpr int MAX_YEAR = 262142;  // the range a 64-bit second count keeps exact

constexpr bool is_leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

constexpr unsigned days_in_month(int64_t year, unsigned month) {
  constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month must be 1..12 or DAYS is read out of bounds; valid_ymd_hms checks the month before it
  // asks for the day count.
  return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

// Days since 1970-01-01 of a valid date.
constexpr int64_t days_from_civil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day falls at the end of a year; January and February
  // belong to the year before.
  year -= month <= 2;
  // Floor division by 400 for negative years, so every era starts on a March 1 that is a multiple
  // of 400 years away.
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  // The day of a year that starts on March 1: March gives 0, April 31, May 61, from the
  // 153-days-per-five-months pattern.
  int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Eras start at 0000-03-01, and 719468 moves the origin to 1970-01-01. For 2000-03-01, era is 5,
  // day_of_era is 0, and 5 * 146097 - 719468 = 11017, as the static_assert checks.
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

constexpr CivilDate civil_from_days(int64_t days) {
  days += 719468;
  // Floor division by 146097, the days of a 400-year cycle, so negative day counts land in the
  // right era.
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  // Subtracts the leap days seen so far in the era before dividing by 365, giving 0..399.
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t mp = (5 * day_of_year + 2) / 153;
  unsigned day = unsigned(day_of_year - (153 * mp + 2) / 5 + 1);
  unsigned month = unsigned(mp < 10 ? mp + 3 : mp - 9);
  // Adds back the year that days_from_civil took away for January and February.
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(days_from_civil(1, 1, 1) * SECS_PER_DAY == EARLIEST_SUPPORTED_SECS);
static_assert(days_from_civil(9999, 12, 31) * SECS_PER_DAY + SECS_PER_DAY - 1 == LATEST_SUPPORTED_SECS);
static_assert(civil_from_days(-1).year == 1969 && civil_from_days(-1).month == 12 && civil_from_days(-1).day == 31);

bool valid_ymd_hms(long long year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                   uint32_t nanos) {
  // A long long year keeps parsed years of up to a million comparable here; the bounds keep every
  // date's second count exact in 64 bits.
  if (year < MIN_YEAR || year > MAX_YEAR) return false;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  return hour < 24 && minute < 60 && second < 60 && nanos < 1'000'000'000;
}

int64_t to_secs(int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  return days_from_civil(year, month, day) * SECS_PER_DAY + hour * 3600 + minute * 60 + second;
}

// A small cursor over the text being parsed, with the error texts of the
// date-time parser.
struct IsoCursor {
  std::string_view text;
  size_t pos = 0;

  [[noreturn]] void fail(std::string_view what) const {
    throw_error("Could not parse date-time `{}`: {}", text, what);
  }
  bool at_end() const { return pos >= text.size(); }
  void expect(char c) {
    if (at_end()) fail("premature end of input");
    if (text[pos] != c) fail("input contains invalid characters");
    ++pos;
  }
  // Exactly `count` digits.
  unsigned digits(size_t count) {
    unsigned value = 0;
    for (size_t i = 0; i < count; ++i) {
      if (at_end()) fail("premature end of input");
      char c = text[pos];
      if (c < '0' || c > '9') fail("input contains invalid characters");
      value = value * 10 + unsigned(c - '0');
      ++pos;
    }
    return value;
  }
};

}  // namespace

NaiveDateTime NaiveDateTime::from_ymd_hms(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                                          unsigned second, uint32_t nanos) {
  // Unlike the parsers, bad fields here end the process instead of throwing.
  if (!valid_ymd_hms(year, month, day, hour, minute, second, nanos))
    fatal_fmt("Некорректная дата: {}-{}-{} {}:{}:{}.{}", year, month, day, hour, minute, second, nanos);
  return {to_secs(year, month, day, hour, minute, second), nanos};
}

NaiveDateTime NaiveDateTime::parse_iso(std::string_view text) { return parse_iso_text(text, false); }

NaiveDateTime NaiveDateTime::parse_copy_text(std::string_view text) { return parse_iso_text(text, true); }

NaiveDateTime NaiveDateTime::parse_iso_text(std::string_view text, bool blank_separates) {
  IsoCursor cur{text};
  bool negative = false;
  if (!cur.at_end() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    ++cur.pos;
  }
  // Year: four digits, or more with an explicit sign.
  size_t year_start = cur.pos;
  long long year = 0;
  while (!cur.at_end() && text[cur.pos] >= '0' && text[cur.pos] <= '9') {
    year = year * 10 + (text[cur.pos] - '0');
    // The cap stops the year from overflowing on a long run of digits; valid_ymd_hms rejects
    // anything past MAX_YEAR later.
    if (year > 1'000'000) cur.fail("input is out of range");
    ++cur.pos;
  }
  size_t year_digits = cur.pos - year_start;
  // Fewer than four digits: the message tells a text that stopped early from one with a wrong
  // character.
  if (year_digits < 4) {
    if (cur.at_end()) cur.fail("premature end of input");
    cur.fail("input contains invalid characters");
  }
  // More than four digits need a sign: "12345-01-01" fails, "+12345-01-01" parses.
  if (year_digits > 4 && year_start == 0) cur.fail("input contains invalid characters");
  if (negative) year = -year;
  cur.expect('-');
  unsigned month = cur.digits(2);
  cur.expect('-');
  unsigned day = cur.digits(2);
  if (cur.at_end()) cur.fail("premature end of input");
  if (text[cur.pos] != 'T' && text[cur.pos] != 't' && !(blank_separates && text[cur.pos] == ' ')) cur.fail("input contains invalid characters");
  ++cur.pos;
  unsigned hour = cur.digits(2);
  cur.expect(':');
  unsigned minute = cur.digits(2);
  cur.expect(':');
  unsigned second = cur.digits(2);
  uint32_t nanos = 0;
  if (!cur.at_end() && text[cur.pos] == '.') {
    ++cur.pos;
    size_t frac_start = cur.pos;
    // Each digit is weighted by its place: ".5" gives 500,000,000 and ".123" gives 123,000,000.
    // After nine digits the scale is 0, so later digits add nothing.
    uint32_t scale = 100'000'000;
    while (!cur.at_end() && text[cur.pos] >= '0' && text[cur.pos] <= '9') {
      nanos += uint32_t(text[cur.pos] - '0') * scale;  // digits past the ninth are dropped
      scale /= 10;
      ++cur.pos;
    }
    // A dot with no digits after it is rejected.
    if (cur.pos == frac_start) {
      if (cur.at_end()) cur.fail("premature end of input");
      cur.fail("input contains invalid characters");
    }
  }
  if (!cur.at_end()) cur.fail("trailing input");
  // The range is checked only after the whole syntax, so syntax faults are reported first; a
  // seconds value of 60 is out of range.
  if (!valid_ymd_hms(year, month, day, hour, minute, second, nanos)) cur.fail("input is out of range");
  return {to_secs(year, month, day, hour, minute, second), nanos};
}

std::optional<NaiveDateTime> NaiveDateTime::checked_plus_secs(int64_t delta) const {
  // These bounds span MIN_YEAR..MAX_YEAR, wider than the years 1 to 9999 that plus_secs keeps.
  static constexpr int64_t LOWEST = days_from_civil(MIN_YEAR, 1, 1) * SECS_PER_DAY;
  static constexpr int64_t HIGHEST = days_from_civil(MAX_YEAR, 12, 31) * SECS_PER_DAY + SECS_PER_DAY - 1;
  int64_t sum;
  if (__builtin_add_overflow(secs, delta, &sum) || sum < LOWEST || sum > HIGHEST) return std::nullopt;
  return NaiveDateTime{sum, nanos};
}

NaiveDateTime NaiveDateTime::saturated_plus_secs(int64_t delta) const {
  // A sum that overflows lies beyond the end that delta points to.
  int64_t sum;
  // Reached only from plus_secs when the sum overflows or leaves the supported years, so it always
  // returns one of the two ends. On overflow the sign of delta picks the end: a huge positive
  // delta gives 9999-12-31 23:59:59.
  const bool overflows = __builtin_add_overflow(secs, delta, &sum);
  const bool below = overflows ? delta < 0 : sum < EARLIEST_SUPPORTED_SECS;
  const NaiveDateTime end{below ? EARLIEST_SUPPORTED_SECS : LATEST_SUPPORTED_SECS, 0};
  TEKRO_LOG(2, "WARNING: Дата {} плюс {} с выходит за годы 1-9999 и заменена на {}.", *this, delta, end);
  return end;
}

namespace {

// Writes `value` as exactly `width` digits ending just before `end`.
void put_digits(char* end, uint32_t value, int width) {
  // Fills from the end backwards and writes leading zeros; digits beyond `width` are dropped.
  for (int i = 0; i < width; ++i) {
    *--end = char('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

// Whole tables of date-times are written through here, so the usual case
// (years 0 to 9999) is formatted by hand rather than by a formatting library.
void NaiveDateTime::append_text(std::string& out) const {
  // Floor days keep secs_of_day in 0..86399 before 1970: secs -1 gives day -1 and 86399, that is
  // 1969-12-31 23:59:59.
  int64_t days = days_since_epoch();
  int64_t secs_of_day = secs - days * SECS_PER_DAY;
  CivilDate date = civil_from_days(days);
  if (date.year >= 0 && date.year <= 9999) {
    // Nineteen characters with no terminator; each put_digits call gets the end of its field.
    char text[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
    put_digits(text + 4, uint32_t(date.year), 4);
    put_digits(text + 7, date.month, 2);
    put_digits(text + 10, date.day, 2);
    put_digits(text + 13, uint32_t(secs_of_day / 3600), 2);
    put_digits(text + 16, uint32_t(secs_of_day / 60 % 60), 2);
    put_digits(text + 19, uint32_t(secs_of_day % 60), 2);
    out.append(text, sizeof text);
  } else {
    // An expanded year carries its sign.
    fmt::format_to(std::back_inserter(out), "{:+05}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day,
                   secs_of_day / 3600, secs_of_day / 60 % 60, secs_of_day % 60);
  }
  if (nanos == 0) return;
  // The shortest of three, six or nine digits that is exact.
  uint32_t fraction = nanos;
  // 500,000,000 nanoseconds print as ".500", 123,456,000 as ".123456" and 1 as ".000000001".
  int width = 9;
  if (fraction % 1'000'000 == 0) {
    width = 3;
    fraction /= 1'000'000;
  } else if (fraction % 1'000 == 0) {
    width = 6;
    fraction /= 1'000;
  }
  char text[10];
  text[0] = '.';
  put_digits(text + 1 + width, fraction, width);
  out.append(text, size_t(1 + width));
}

unsigned NaiveDateTime::weekday_from_monday() const {
  // 1970-01-01 was a Thursday (3 from Monday).
  int64_t w = (days_since_epoch() + 3) % 7;
  // The % of a negative count is negative: day -4 gives -1, which becomes 6, Sunday 1969-12-28.
  return unsigned(w < 0 ? w + 7 : w);
}

int64_t NaiveDateTime::year() const { return civil_from_days(days_since_epoch()).year; }

unsigned NaiveDateTime::month() const { return civil_from_days(days_since_epoch()).month; }

NaiveDateTime NaiveDateTime::first_day_of(int64_t year, unsigned month) {
  // No check of month here: it must be 1..12, as for days_in_month.
  return {days_from_civil(year, month, 1) * SECS_PER_DAY, 0};
}

std::string NaiveDateTime::to_string() const {
  std::string out;
  append_text(out);
  return out;
}

}  // namespace tekro
