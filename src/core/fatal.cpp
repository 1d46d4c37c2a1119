#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tekro {

void fatal(std::string_view message) {
  std::cout.flush();
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // _Exit: no destructors or atexit handlers run, so nothing half-done
  // (an open transaction, a held log lock) is touched on the way out.
  std::_Exit(FATAL_EXIT_CODE);
}

}  // namespace tekro
