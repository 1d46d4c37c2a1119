// The folders of src/ form layers, and an include may only point down or
// sideways: a file includes headers of its own folder and of the folders
// below it, never of a folder above. This test reads every include of src/
// and fails on any that points up, and on a folder that has no place in the
// order. docs/ARCHITECTURE.md states the same order.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "support/source_files.h"

namespace {

// From the bottom up. A new folder gets its place here and in
// docs/ARCHITECTURE.md.
const std::vector<std::string> LAYER_ORDER = {"core",          "params",   "db",      "tables", "messages",
                                              "planning_data", "planners", "writing", "driver"};

struct SourceFile {
  std::string path;  // below src/, e.g. "db/ctx.cpp"
  std::string text;
};

// The position of a folder in the order, or -1.
int layer_of(const std::string& folder) {
  auto it = std::find(LAYER_ORDER.begin(), LAYER_ORDER.end(), folder);
  return it == LAYER_ORDER.end() ? -1 : int(it - LAYER_ORDER.begin());
}

std::string first_component(const std::string& path) {
  size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// One line per include that runs against the order.
std::vector<std::string> layer_violations(const std::vector<SourceFile>& files) {
  static const std::regex INCLUDE(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> violations;
  for (const SourceFile& file : files) {
    std::string folder = first_component(file.path);
    if (folder.empty()) continue;  // src/main.cpp stands above every layer
    int own = layer_of(folder);
    if (own < 0) {
      violations.push_back(fmt::format("{}: the folder `{}` has no place in the layer order", file.path, folder));
      continue;
    }
    size_t line_number = 0;
    size_t start = 0;
    while (start <= file.text.size()) {
      size_t end = file.text.find('\n', start);
      if (end == std::string::npos) end = file.text.size();
      std::string line = file.text.substr(start, end - start);
      start = end + 1;
      ++line_number;
      std::smatch match;
      if (!std::regex_search(line, match, INCLUDE)) continue;
      std::string included = match[1];
      std::string included_folder = first_component(included);
      int layer = layer_of(included_folder);
      if (layer < 0)
        violations.push_back(fmt::format("{}:{}: \"{}\" names no layer", file.path, line_number, included));
      else if (layer > own)
        violations.push_back(fmt::format("{}:{}: {} includes \"{}\" of the higher layer {}", file.path, line_number,
                                         folder, included, included_folder));
    }
  }
  return violations;
}

std::vector<SourceFile> read_src_tree() {
  namespace fs = std::filesystem;
  const fs::path src = fs::path(tekro::testing::source_dir()) / "src";
  std::vector<SourceFile> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    std::string relative = fs::relative(entry.path(), src).generic_string();
    files.push_back({relative, tekro::testing::read_source_file("src/" + relative)});
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

TEST(LayersTest, NoIncludeOfSrcPointsUp) {
  std::vector<SourceFile> files = read_src_tree();
  ASSERT_GT(files.size(), 50u) << "the source tree was not found";
  std::vector<std::string> violations = layer_violations(files);
  EXPECT_TRUE(violations.empty()) << fmt::format("Includes against the layer order ({}):\n{}\n",
                                                 fmt::join(LAYER_ORDER, " → "), fmt::join(violations, "\n"));
}

TEST(LayersTest, TheCheckCatchesWhatPointsUpOrNowhere) {
  const std::vector<SourceFile> files = {
      {"core/clock.cpp",
       "#include \"core/clock.h\"\n#include <fmt/format.h>\n  #  include \"messages/logging_client.h\"\n"},
      {"db/ctx.h", "#include \"params/global_params.h\"\n#include \"driver/plan_params.h\"\n"},
      {"writing/stage.cpp", "#include \"planning_data/tables_data.h\"\n#include \"stage.h\"\n"},
      {"reports/summary.cpp", "#include \"core/uid.h\"\n"},
      {"main.cpp", "#include \"driver/tekro_main.h\"\n"},
  };
  EXPECT_EQ(layer_violations(files),
            (std::vector<std::string>{
                "core/clock.cpp:3: core includes \"messages/logging_client.h\" of the higher layer messages",
                "db/ctx.h:2: db includes \"driver/plan_params.h\" of the higher layer driver",
                "writing/stage.cpp:2: \"stage.h\" names no layer",
                "reports/summary.cpp: the folder `reports` has no place in the layer order",
            }));
}

TEST(LayersTest, TheArchitectureNotesStateTheSameOrder) {
  std::string notes = tekro::testing::read_source_file("docs/ARCHITECTURE.md");
  std::string order = fmt::format("{}", fmt::join(LAYER_ORDER, " → "));
  EXPECT_NE(notes.find(order), std::string::npos) << "docs/ARCHITECTURE.md does not state the order " << order;
}

}  // namespace
