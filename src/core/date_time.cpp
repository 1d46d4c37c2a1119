#include "core/date_time.h"

#include <chrono>

#include "core/error.h"
#include "core/fatal.h"

namespace tekro {

namespace {

using namespace std::chrono;

bool valid_ymd_hms(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                   uint32_t nanos) {
  if (year < -262143 || year > 262142) return false;  // the range a 64-bit second count keeps exact
  year_month_day ymd{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  return ymd.ok() && hour < 24 && minute < 60 && second < 60 && nanos < 1'000'000'000;
}

int64_t to_secs(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  sys_days days{year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
  return int64_t(days.time_since_epoch().count()) * SECS_PER_DAY + hour * 3600 + minute * 60 + second;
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
  if (!valid_ymd_hms(year, month, day, hour, minute, second, nanos))
    fatal_fmt("Некорректная дата: {}-{}-{} {}:{}:{}.{}", year, month, day, hour, minute, second, nanos);
  return {to_secs(year, month, day, hour, minute, second), nanos};
}

NaiveDateTime NaiveDateTime::parse_iso(std::string_view text) {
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
    if (year > 1'000'000) cur.fail("input is out of range");
    ++cur.pos;
  }
  size_t year_digits = cur.pos - year_start;
  if (year_digits < 4) {
    if (cur.at_end()) cur.fail("premature end of input");
    cur.fail("input contains invalid characters");
  }
  if (year_digits > 4 && year_start == 0) cur.fail("input contains invalid characters");
  if (negative) year = -year;
  cur.expect('-');
  unsigned month = cur.digits(2);
  cur.expect('-');
  unsigned day = cur.digits(2);
  if (cur.at_end()) cur.fail("premature end of input");
  if (text[cur.pos] != 'T' && text[cur.pos] != 't') cur.fail("input contains invalid characters");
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
    uint32_t scale = 100'000'000;
    while (!cur.at_end() && text[cur.pos] >= '0' && text[cur.pos] <= '9') {
      nanos += uint32_t(text[cur.pos] - '0') * scale;  // digits past the ninth are dropped
      scale /= 10;
      ++cur.pos;
    }
    if (cur.pos == frac_start) {
      if (cur.at_end()) cur.fail("premature end of input");
      cur.fail("input contains invalid characters");
    }
  }
  if (!cur.at_end()) cur.fail("trailing input");
  if (!valid_ymd_hms(int(year), month, day, hour, minute, second, nanos)) cur.fail("input is out of range");
  return {to_secs(int(year), month, day, hour, minute, second), nanos};
}

void NaiveDateTime::append_text(std::string& out) const {
  int64_t days = secs >= 0 ? secs / SECS_PER_DAY : -((-secs + SECS_PER_DAY - 1) / SECS_PER_DAY);
  int64_t secs_of_day = secs - days * SECS_PER_DAY;
  year_month_day ymd{sys_days{std::chrono::days{days}}};
  int year = int(ymd.year());
  char buf[64];
  char* p = buf;
  if (year >= 0 && year <= 9999)
    p = fmt::format_to(p, "{:04}", year);
  else
    p = fmt::format_to(p, "{:+05}", year);
  p = fmt::format_to(p, "-{:02}-{:02} {:02}:{:02}:{:02}", unsigned(ymd.month()), unsigned(ymd.day()),
                     secs_of_day / 3600, secs_of_day / 60 % 60, secs_of_day % 60);
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0)
      p = fmt::format_to(p, ".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0)
      p = fmt::format_to(p, ".{:06}", nanos / 1'000);
    else
      p = fmt::format_to(p, ".{:09}", nanos);
  }
  out.append(buf, p);
}

std::string NaiveDateTime::to_string() const {
  std::string out;
  append_text(out);
  return out;
}

}  // namespace tekro
