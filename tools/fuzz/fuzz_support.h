// Shared by the fuzz targets. In a fuzz build the process's one stop
// (fatal(), exit 101) throws FuzzStop instead of ending the process: a stop
// on bad input is an expected outcome, not a finding. Findings are what the
// sanitizers report, hangs, and the checks below (FUZZ_CHECK aborts).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tekro::fuzz {

struct FuzzStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace tekro::fuzz

#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__, \
                   #condition);                                                      \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)
