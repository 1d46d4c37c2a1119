/*
 * Supplies identifier checks for statement texts, steady-clock timers formatted in seconds, and
 * the current local date-time.
 */
#include "core/helpers.h"

#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "core/fatal.h"

namespace tekro {

bool can_byte_be_in_pg_identifier(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '_' || byte == '$';
}

// A single byte outside ASCII letters, digits, "_" and "$" replaces the whole name, so UTF-8
// letters are rejected byte by byte. An empty name passes unchanged.
std::string sanitize_pg_identifier_string(std::string name) {
  for (char c : name) {
    if (!can_byte_be_in_pg_identifier(static_cast<unsigned char>(c))) {
      fmt::print("Некорректный идентификатор: {}. Возможно, это SQL-инъекция?\n", name);
      std::fflush(stdout);
      return "invalid_identifier";
    }
  }
  return name;
}

TimerInstant start_timer() { return std::chrono::steady_clock::now(); }

// Negative durations print as 0.0000s.
std::string format_duration_secs(double seconds) { return fmt::format("{:.4f}s", seconds < 0 ? 0.0 : seconds); }

std::string stop_timer(TimerInstant start) {
  auto elapsed = std::chrono::steady_clock::now() - start;
  return format_duration_secs(std::chrono::duration<double>(elapsed).count());
}

NaiveDateTime get_current_naive_datetime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  if (localtime_r(&now.tv_sec, &local) == nullptr)
    fatal("Это баг. Местное время не представимо как дата и время.");
  // tm_year counts from 1900 and tm_mon from 0. A leap second of 60 is clamped to 59, and the
  // nanoseconds come from the clock reading.
  return NaiveDateTime::from_ymd_hms(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday),
                                     unsigned(local.tm_hour), unsigned(local.tm_min),
                                     unsigned(local.tm_sec > 59 ? 59 : local.tm_sec), uint32_t(now.tv_nsec));
}

}  // namespace tekro
