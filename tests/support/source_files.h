// Files of the source tree that tests load (the reference schema, the
// sample plan), found through TEKRO_SOURCE_DIR, which ctest sets.
#pragma once

#include <string>

namespace tekro::testing {

std::string source_dir();
// The text of `relative_path` below the source tree.
std::string read_source_file(const std::string& relative_path);

}  // namespace tekro::testing
