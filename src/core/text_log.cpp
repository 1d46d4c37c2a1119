/*
 * Routes each log line to the calling thread's sink if one is set. Otherwise it flushes standard
 * output and hands the line to the process-wide installed sink, if there is one. CapturedLogLines
 * is such a thread sink: it keeps each line with its text made at once, and replay() later sends
 * the lines through the installed sink.
 */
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
thread_local LogSink* thread_sink = nullptr;

void flush_stdout() {
  if (std::fflush(stdout) != 0)
    fatal(fmt::format("Это баг. Не удалось записать стандартный вывод: {}", std::strerror(errno)));
}

}  // namespace

void install_log_sink(LogSink* sink) { installed_sink.store(sink); }

uint64_t file_line_hash(const char* file, int line) {
  Hasher h;
  h.write_bytes(file);
  h.write_u64(static_cast<uint64_t>(line));
  return h.finish();
}

void log_at_site(int level, const char* file, int line, LogTextProducer producer) {
  // A thread sink takes the line without the stdout flush; the flush happens on replay instead.
  if (thread_sink != nullptr) {
    thread_sink->log_line(level, file_line_hash(file, line), producer);
    return;
  }
  flush_stdout();
  if (LogSink* sink = installed_sink.load()) sink->log_line(level, file_line_hash(file, line), producer);
}

void CapturedLogLines::log_line(int level, uint64_t site, LogTextProducer producer) {
  lines_.push_back({level, site, producer()});
}

void CapturedLogLines::replay() {
  for (Line& line : lines_) {
    flush_stdout();
    // Moving the text out is harmless, since every line is cleared after the loop.
    auto text = [&]() { return std::move(line.text); };
    if (LogSink* sink = installed_sink.load()) sink->log_line(line.level, line.site, text);
  }
  lines_.clear();
}

ScopedThreadLogSink::ScopedThreadLogSink(LogSink& sink) : outer_(thread_sink) { thread_sink = &sink; }

ScopedThreadLogSink::~ScopedThreadLogSink() { thread_sink = outer_; }

}  // namespace tekro
