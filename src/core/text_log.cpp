#include "core/text_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "core/hash.h"

namespace tekro {

namespace {

std::atomic<LogSink*> installed_sink{nullptr};

}  // namespace

void install_log_sink(LogSink* sink) { installed_sink.store(sink); }

uint64_t file_line_hash(const char* file, int line) {
  Hasher h;
  h.write_bytes(file);
  h.write_u64(static_cast<uint64_t>(line));
  return h.finish();
}

void log_at_site(int level, const char* file, int line, LogTextProducer producer) {
  if (std::fflush(stdout) != 0)
    fatal(fmt::format("Это баг. Не удалось записать стандартный вывод: {}", std::strerror(errno)));
  if (LogSink* sink = installed_sink.load()) sink->log_line(level, file_line_hash(file, line), producer);
}

}  // namespace tekro
