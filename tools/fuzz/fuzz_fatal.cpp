// The fuzz build's fatal(): throws instead of exiting (see fuzz_support.h).
#include "core/fatal.h"

#include <string>

#include "fuzz_support.h"

namespace tekro {

void fatal(std::string_view message) { throw fuzz::FuzzStop(std::string(message)); }

void fatal_at(std::string_view message, std::string_view location) {
  throw fuzz::FuzzStop(std::string(message) + "\nCaused by: " + std::string(location));
}

ScopedStopLocation::ScopedStopLocation(const StopLocation& location) : location_(location), outer_(nullptr) {}
ScopedStopLocation::~ScopedStopLocation() = default;
std::string ScopedStopLocation::describe_all() { return {}; }

}  // namespace tekro
