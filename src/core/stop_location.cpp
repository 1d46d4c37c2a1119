// The parts of a stop that every build shares: the live locations that
// describe where a stop happened, and the deferral of a worker thread's
// stops. Only what a stop then does differs (core/fatal.cpp; the fuzz
// build throws instead).
#include <string>

#include "core/fatal.h"

namespace tekro {

namespace {

thread_local const ScopedStopLocation* innermost_location = nullptr;
// Set while the locations are being described: a stop inside a description
// must not describe them again.
thread_local bool describing = false;
thread_local int deferral_depth = 0;

}  // namespace

ScopedStopLocation::ScopedStopLocation(const StopLocation& location)
    : location_(location), outer_(innermost_location) {
  innermost_location = this;
}

ScopedStopLocation::~ScopedStopLocation() { innermost_location = outer_; }

std::string ScopedStopLocation::describe_all() {
  if (describing) return {};
  // Reset also when a description stops, which throws where stops are
  // deferred.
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

ScopedDeferredStops::ScopedDeferredStops() { ++deferral_depth; }
ScopedDeferredStops::~ScopedDeferredStops() { --deferral_depth; }
bool ScopedDeferredStops::active() { return deferral_depth > 0; }

void fatal_at(std::string_view message, std::string_view location) {
  std::string text(message);
  text += "\nCaused by: ";
  text += location;
  fatal(text);
}

}  // namespace tekro
