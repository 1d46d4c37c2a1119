// The fuzz build's fatal(): throws instead of exiting (see fuzz_support.h).
// The stop's text is the program's: the message, then the description of
// every live ScopedStopLocation as a cause line, innermost first.
#include "core/fatal.h"

#include <string>

#include "fuzz_support.h"

namespace tekro {

namespace {

thread_local const ScopedStopLocation* innermost_location = nullptr;
thread_local bool describing = false;

}  // namespace

ScopedStopLocation::ScopedStopLocation(const StopLocation& location)
    : location_(location), outer_(innermost_location) {
  innermost_location = this;
}

ScopedStopLocation::~ScopedStopLocation() { innermost_location = outer_; }

std::string ScopedStopLocation::describe_all() {
  if (describing) return {};
  // Reset also when a description stops, which throws here.
  struct Describing {
    Describing() { describing = true; }
    ~Describing() { describing = false; }
  } guard;
  std::string out;
  for (const ScopedStopLocation* scope = innermost_location; scope != nullptr; scope = scope->outer_) {
    out += "\nCaused by: ";
    out += scope->location_.describe();
  }
  return out;
}

void fatal(std::string_view message) {
  throw fuzz::FuzzStop(std::string(message) + ScopedStopLocation::describe_all());
}

void fatal_at(std::string_view message, std::string_view location) {
  fatal(std::string(message) + "\nCaused by: " + std::string(location));
}

}  // namespace tekro
