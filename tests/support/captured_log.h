// The text-log lines written while a CapturedLog lives: it installs itself
// as the sink, sees every line (no per-site limit) and uninstalls itself.
//
//   testing::CapturedLog log;
//   run_mrp(data, params);
//   EXPECT_THAT(log.lines_of_level(2), Contains(HasSubstr("заменена")));
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/text_log.h"

namespace tekro::testing {

class CapturedLog : public LogSink {
 public:
  CapturedLog() { install_log_sink(this); }
  ~CapturedLog() { install_log_sink(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  void log_line(int level, uint64_t, LogTextProducer producer) override { lines.emplace_back(level, producer()); }

  std::vector<std::string> lines_of_level(int level) const {
    std::vector<std::string> texts;
    for (const auto& [line_level, text] : lines)
      if (line_level == level) texts.push_back(text);
    return texts;
  }

  std::vector<std::pair<int, std::string>> lines;
};

}  // namespace tekro::testing
