// NaiveDateTime: a zone-less calendar date-time (seconds since
// 1970-01-01 00:00:00 plus nanoseconds), the only date-time of the system.
// Database timestamps carry no zone; "now" is the host's local time.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tekro {

inline constexpr int64_t SECS_PER_DAY = 86400;

// The date-times both databases accept, and so the range of every date the
// planners compute: 0001-01-01 00:00:00 to 9999-12-31 23:59:59.
inline constexpr int64_t EARLIEST_SUPPORTED_SECS = -62'135'596'800;
inline constexpr int64_t LATEST_SUPPORTED_SECS = 253'402'300'799;

// Whole days of a duration in seconds, truncated toward zero; 0 when absent.
inline int32_t whole_days(const std::optional<int32_t>& secs) {
  return secs ? static_cast<int32_t>(*secs / SECS_PER_DAY) : 0;
}

struct NaiveDateTime {
  int64_t secs = 0;    // seconds since 1970-01-01 00:00:00
  uint32_t nanos = 0;  // 0 .. 999'999'999

  // Stops the process when the fields do not form a valid date-time.
  static NaiveDateTime from_ymd_hms(int year, unsigned month, unsigned day, unsigned hour = 0,
                                    unsigned minute = 0, unsigned second = 0, uint32_t nanos = 0);

  // ISO 8601 "YYYY-MM-DDTHH:MM:SS[.fraction]". Throws Error describing the fault.
  static NaiveDateTime parse_iso(std::string_view text);
  // The same, but a blank may also separate date and time, as COPY writes
  // it. Parses in place: no blank-replaced copy of the text is made.
  static NaiveDateTime parse_copy_text(std::string_view text);

  // "YYYY-MM-DD HH:MM:SS", then ".mmm", ".uuuuuu" or ".nnnnnnnnn" when the
  // sub-second part is not zero (the shortest of the three that is exact).
  void append_text(std::string& out) const;
  std::string to_string() const;

  static NaiveDateTime parse_iso_text(std::string_view text, bool blank_separates);

  // The date-time `delta` seconds later (earlier when negative), saturating
  // at the ends of the supported years 1 to 9999 with a level-2 line, so
  // that a computed date can always be written.
  NaiveDateTime plus_secs(int64_t delta) const {
    int64_t sum;
    if (!__builtin_add_overflow(secs, delta, &sum) && sum >= EARLIEST_SUPPORTED_SECS &&
        sum <= LATEST_SUPPORTED_SECS) [[likely]]
      return {sum, nanos};
    return saturated_plus_secs(delta);
  }
  // This date-time, or the nearer end of the supported years when it lies
  // outside them (with the same line).
  NaiveDateTime within_supported_years() const { return plus_secs(0); }
  // nullopt when the sum leaves the supported range of years
  // (-262143 to 262142).
  std::optional<NaiveDateTime> checked_plus_secs(int64_t delta) const;

  // Calendar parts, used by the day blocks of the capacity schedule.
  // Days since 1970-01-01 (floor, so times before 1970 count back).
  int64_t days_since_epoch() const { return secs >= 0 ? secs / SECS_PER_DAY : -((-secs + SECS_PER_DAY - 1) / SECS_PER_DAY); }
  // Midnight that opens the date's day.
  NaiveDateTime date_at_midnight() const { return {days_since_epoch() * SECS_PER_DAY, 0}; }
  // True when the time of day is exactly 00:00:00 with no fraction.
  bool is_midnight() const { return nanos == 0 && secs == days_since_epoch() * SECS_PER_DAY; }
  // 0 Monday .. 6 Sunday.
  unsigned weekday_from_monday() const;
  int64_t year() const;
  unsigned month() const;  // 1 .. 12
  // Midnight of the first day of the month `month` (1 .. 12) of `year`.
  static NaiveDateTime first_day_of(int64_t year, unsigned month);

  friend bool operator==(const NaiveDateTime&, const NaiveDateTime&) = default;
  friend auto operator<=>(const NaiveDateTime&, const NaiveDateTime&) = default;

 private:
  NaiveDateTime saturated_plus_secs(int64_t delta) const;
};

}  // namespace tekro

template <>
struct fmt::formatter<tekro::NaiveDateTime> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const tekro::NaiveDateTime& dt, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(dt.to_string(), ctx);
  }
};
