#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tekro {

namespace {

thread_local const ScopedStopLocation* innermost_location = nullptr;
// Set while the locations are being described: a stop inside a description
// must not describe them again.
thread_local bool describing = false;

}  // namespace

ScopedStopLocation::ScopedStopLocation(const StopLocation& location)
    : location_(location), outer_(innermost_location) {
  innermost_location = this;
}

ScopedStopLocation::~ScopedStopLocation() { innermost_location = outer_; }

std::string ScopedStopLocation::describe_all() {
  if (describing) return {};
  describing = true;
  std::string out;
  for (const ScopedStopLocation* scope = innermost_location; scope != nullptr; scope = scope->outer_) {
    out += "\nCaused by: ";
    out += scope->location_.describe();
  }
  describing = false;
  return out;
}

void fatal_at(std::string_view message, std::string_view location) {
  std::string text(message);
  text += "\nCaused by: ";
  text += location;
  fatal(text);
}

void fatal(std::string_view message) {
  std::string locations = ScopedStopLocation::describe_all();
  std::cout.flush();
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fwrite(locations.data(), 1, locations.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // _Exit: no destructors or atexit handlers run, so nothing half-done
  // (an open transaction, a held log lock) is touched on the way out.
  std::_Exit(FATAL_EXIT_CODE);
}

}  // namespace tekro
