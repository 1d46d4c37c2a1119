// Progress lines of the text log.
//
//   TEKRO_LOG(1, "Reading {} took {}", table, stop_timer(started));
//
// A line of level 1 or 2 is shown when its level is at most the global
// `text_log_level`. Each call site (file and line) shows at most 30 lines in
// the life of the process; the instances of a generic routine share their
// call sites. The text is only produced when the line is shown. Before the
// logging client is installed every line is dropped.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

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

void log_at_site(int level, const char* file, int line, LogTextProducer producer);

}  // namespace tekro

#define TEKRO_LOG(level, ...)                                                 \
  do {                                                                        \
    auto tekro_log_producer_ = [&]() { return fmt::format(__VA_ARGS__); };    \
    ::tekro::log_at_site((level), __FILE__, __LINE__, tekro_log_producer_);   \
  } while (false)
