// Small helpers of every subsystem: identifier sanitising, timers, the
// current local date-time and spreading an optional pair.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "core/date_time.h"

namespace tekro {

bool can_byte_be_in_pg_identifier(unsigned char byte);

// Names read from the metadata go into statement texts. A name holding
// anything but ASCII letters, digits, "_" and "$" is replaced by
// "invalid_identifier" with a printed warning.
std::string sanitize_pg_identifier_string(std::string name);

using TimerInstant = std::chrono::steady_clock::time_point;
TimerInstant start_timer();
// Seconds since `start` with four decimals and "s", e.g. "1.2346s".
std::string stop_timer(TimerInstant start);
std::string format_duration_secs(double seconds);

// The host's local date and time now.
NaiveDateTime get_current_naive_datetime();

template <class A, class B>
std::pair<std::optional<A>, std::optional<B>> option_tuple_to_tuple_option(std::optional<std::pair<A, B>> pair) {
  if (!pair) return {std::nullopt, std::nullopt};
  return {std::move(pair->first), std::move(pair->second)};
}

}  // namespace tekro
