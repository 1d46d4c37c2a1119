// The process entry: runs the entry routine and turns its outcome into the
// exit code. This is the only place where error values are caught.
#include <cstdio>
#include <exception>

#include <fmt/format.h>

#include "core/error.h"
#include "driver/tekro_main.h"

int main(int argc, char** argv) {
  try {
    tekro::tekro_main(argc, argv);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    fmt::print(stderr, "Error: {}\n", tekro::error_report(error));
    return 1;
  }
  return 0;
}
