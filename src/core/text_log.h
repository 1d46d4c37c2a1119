// Progress lines of the text log.
//
//   TEKRO_LOG(1, "Reading {} took {}", table, stop_timer(started));
//
// A line of level 1 or 2 is shown when its level is at most the global
// `text_log_level`. Each call site (file and line) shows at most 30 lines in
// the life of the process; the instances of a generic routine share their
// call sites. The text is only produced when the line is shown.
//
// This is only the interface: the lines go to the one installed LogSink,
// the logging client (messages/logging_client.h), which installs itself
// when it is created. Before that every line is dropped.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace tekro {

// A non-owning reference to the callable that produces the line's text.
class LogTextProducer {
 public:
  template <class F>
  LogTextProducer(F& producer)  // NOLINT: implicit by design
      : object_(&producer), call_([](void* object) { return (*static_cast<F*>(object))(); }) {}
  std::string operator()() const { return call_(object_); }

 private:
  void* object_;
  std::string (*call_)(void*);
};

// Where the lines go. `site` identifies the call site (file and line).
class LogSink {
 public:
  virtual void log_line(int level, uint64_t site, LogTextProducer producer) = 0;

 protected:
  ~LogSink() = default;
};

// The lines of a thread that works for another one, kept in order with
// their texts, to be handed to the installed sink later by the thread it
// works for, in the order that thread would have logged them. Every line's
// text is produced at once, as the sink's limits are only applied on
// replay.
class CapturedLogLines final : public LogSink {
 public:
  void log_line(int level, uint64_t site, LogTextProducer producer) override;
  // Hands the lines to the installed sink, from their call sites, and
  // forgets them.
  void replay();

 private:
  struct Line {
    int level;
    uint64_t site;
    std::string text;
  };
  std::vector<Line> lines_;
};

// While alive, the lines logged on this thread go to `sink` instead of the
// installed one.
class ScopedThreadLogSink {
 public:
  explicit ScopedThreadLogSink(LogSink& sink);
  ~ScopedThreadLogSink();
  ScopedThreadLogSink(const ScopedThreadLogSink&) = delete;
  ScopedThreadLogSink& operator=(const ScopedThreadLogSink&) = delete;

 private:
  LogSink* outer_;
};

// Installs `sink`, not owned, which must outlive its use; nullptr drops
// every line again.
void install_log_sink(LogSink* sink);

// The call-site key of a source location.
uint64_t file_line_hash(const char* file, int line);

// Flushes standard output (so that log lines and direct prints keep their
// order) and hands the line to the installed sink.
void log_at_site(int level, const char* file, int line, LogTextProducer producer);

}  // namespace tekro

#define TEKRO_LOG(level, ...)                                                 \
  do {                                                                        \
    auto tekro_log_producer_ = [&]() { return fmt::format(__VA_ARGS__); };    \
    ::tekro::log_at_site((level), __FILE__, __LINE__, tekro_log_producer_);   \
  } while (false)
