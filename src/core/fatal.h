// The one way the process stops on a broken invariant or on data it cannot
// take: flush standard output, print the message on standard error and exit
// with code 101. It is not an exception, so no catch can swallow it (a
// worker thread's stop is carried to the thread it works for; see
// ScopedDeferredStops).
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tekro {

inline constexpr int FATAL_EXIT_CODE = 101;

// The stop of a lookup in the control data (section codes, table names)
// that finds no entry: inconsistent metadata, not bad planning data.
inline constexpr std::string_view MISSING_KEY_MESSAGE = "no entry found for key";

[[noreturn]] void fatal(std::string_view message);

// The value that `map` holds for `key`. A key the map lacks stops the
// process, with the text `describe()` gives, or with MISSING_KEY_MESSAGE:
// every lookup of control data by name or code (a table, a column, a
// section, a write-queue row) goes through here.
template <class Map, class Key, class Describe>
const auto& find_or_stop(const Map& map, const Key& key, Describe describe) {
  auto it = map.find(key);
  if (it == map.end()) [[unlikely]]
    fatal(describe());
  return it->second;
}

template <class Map, class Key>
const auto& find_or_stop(const Map& map, const Key& key) {
  return find_or_stop(map, key, [] { return MISSING_KEY_MESSAGE; });
}
// A stop whose message is followed by where it happened, as a cause line.
[[noreturn]] void fatal_at(std::string_view message, std::string_view location);

// Where the work is, for stop messages. While a ScopedStopLocation is
// alive, every stop on its thread prints the location's description below
// its message ("Caused by: ..."), innermost first, the way an error value
// prints its causes. The table reader uses it so that a stop deep in a
// field parser (an identifier of the wrong shape, a row with too few
// fields) names the table, the column and the row.
class StopLocation {
 public:
  virtual std::string describe() const = 0;

 protected:
  ~StopLocation() = default;
};

class ScopedStopLocation {
 public:
  explicit ScopedStopLocation(const StopLocation& location);
  ~ScopedStopLocation();
  ScopedStopLocation(const ScopedStopLocation&) = delete;
  ScopedStopLocation& operator=(const ScopedStopLocation&) = delete;

  // The description lines of every live location, innermost first, each
  // after a line break and "Caused by: ".
  static std::string describe_all();

 private:
  const StopLocation& location_;
  const ScopedStopLocation* outer_;
};

// Stops with `text`, the whole stop text (message and cause lines), as
// fatal() does once it has composed it.
[[noreturn]] void stop_with_text(std::string_view text);

// A stop on a thread that works for another one: while a
// ScopedDeferredStops is alive, a stop on its thread throws a DeferredStop
// carrying the stop text instead of ending the process, so that the thread
// it works for stops with that text (stop_with_text) at the moment the
// work would have stopped had it been done there. DeferredStop is no
// std::exception, so no handler of error values takes it.
struct DeferredStop {
  std::string text;
};

class ScopedDeferredStops {
 public:
  ScopedDeferredStops();
  ~ScopedDeferredStops();
  ScopedDeferredStops(const ScopedDeferredStops&) = delete;
  ScopedDeferredStops& operator=(const ScopedDeferredStops&) = delete;

  // True on a thread with a live scope.
  static bool active();
};

template <class... Args>
[[noreturn]] void fatal_fmt(fmt::format_string<Args...> format, Args&&... args) {
  fatal(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tekro

// Checks an internal invariant; on failure stops the process with the
// condition's text and the given message.
#define TEKRO_ASSERT(condition, ...)                                                    \
  do {                                                                                  \
    if (!(condition)) [[unlikely]]                                                      \
      ::tekro::fatal(fmt::format("assertion failed: {}: {}", #condition,                \
                                 fmt::format(__VA_ARGS__)));                            \
  } while (false)
