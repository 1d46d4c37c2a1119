/*
 * Finds the source tree through the TEKRO_SOURCE_DIR environment variable and reads files below it
 * whole, throwing std::runtime_error when the variable is unset or a file cannot be opened.
 */
#include "support/source_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tekro::testing {

std::string source_dir() {
  const char* root = std::getenv("TEKRO_SOURCE_DIR");
  if (root == nullptr) throw std::runtime_error("TEKRO_SOURCE_DIR is not set; run the tests through ctest");
  return root;
}

std::string read_source_file(const std::string& relative_path) {
  std::string path = source_dir() + "/" + relative_path;
  // Binary mode keeps the bytes unchanged, line endings included.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace tekro::testing
