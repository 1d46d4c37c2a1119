// A private temporary folder for the files a test writes (parameter files,
// captured output); removed with everything in it when it goes away.
//
//   tekro::testing::TempDir dir;
//   std::string path = dir.write("global_params.toml", "write_internal = false\n");
#pragma once

#include <string>
#include <string_view>

namespace tekro::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string file(std::string_view name) const;
  // Writes `content` to `name` (replacing it) and returns its path.
  std::string write(std::string_view name, std::string_view content) const;
  // The content of `name`; empty when it does not exist.
  std::string read(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace tekro::testing
