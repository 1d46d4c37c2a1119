// The fuzz build's stop: throws instead of exiting (see fuzz_support.h).
// The stop's text is the program's: the message, then the description of
// every live ScopedStopLocation as a cause line, innermost first
// (src/core/stop_location.cpp, shared with the program).
#include "core/fatal.h"

#include <string>

#include "fuzz_support.h"

namespace tekro {

void fatal(std::string_view message) {
  std::string text(message);
  text += ScopedStopLocation::describe_all();
  if (ScopedDeferredStops::active()) throw DeferredStop{std::move(text)};
  stop_with_text(text);
}

void stop_with_text(std::string_view text) { throw fuzz::FuzzStop(std::string(text)); }

}  // namespace tekro
