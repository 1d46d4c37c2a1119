/*
 * Creates a uniquely named folder under the system temporary directory with mkdtemp, hands out
 * paths inside it for writing and reading whole files in binary mode, and deletes the folder and
 * everything in it on destruction, ignoring any error.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tekro::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tekro-test.XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so the buffer holds the created folder's path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::write(std::string_view name, std::string_view content) const {
  std::string target = file(name);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  if (!out) throw std::runtime_error("cannot write " + target);
  return target;
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tekro::testing
