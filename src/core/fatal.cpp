#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tekro {

void fatal(std::string_view message) {
  std::string text(message);
  text += ScopedStopLocation::describe_all();
  if (ScopedDeferredStops::active()) throw DeferredStop{std::move(text)};
  stop_with_text(text);
}

void stop_with_text(std::string_view text) {
  std::cout.flush();
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // _Exit: no destructors or atexit handlers run, so nothing half-done
  // (an open transaction, a held log lock, another thread's work) is
  // touched on the way out.
  std::_Exit(FATAL_EXIT_CODE);
}

}  // namespace tekro
