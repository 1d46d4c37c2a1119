// LoggingClient: the process-wide text log and plan-statistics client.
//
// It owns its own connections (external, and internal when internal writing
// is configured), so that log rows and statistics rows commit at once,
// independently of the driver's open transactions, and stay when a plan
// fails.
//
// Invariants:
//   1. GLOBAL_LOGGING_CLIENT is filled at most once and lives until exit;
//      every use of the client holds its mutex.
//   2. Text-log lines take the mutex with a blocking lock; setting the plan
//      id and the statistics operations take it with a try-lock, and a held
//      lock there is a bug (fatal): nothing that runs under the lock logs.
//   3. curr_text_log_line_number only grows, by one per inserted row, over
//      all plans of the process.
//   4. Each call site shows at most LOG_LINES_PER_SITE lines per process;
//      lines above the level are neither shown nor counted.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/hash.h"
#include "core/text_log.h"
#include "core/uid.h"
#include "db/ctx.h"
#include "db/meta_data.h"

namespace tekro {

struct GlobalParams;
struct PlanParams;

inline constexpr uint32_t LOG_LINES_PER_SITE = 30;

struct LoggingClient {
  std::unique_ptr<Ctx> ctx;
  std::unique_ptr<Ctx> ctx_internal;
  std::optional<std::string> text_log_statement;  // name of the prepared INSERT
  Uid plan_id;
  HashMap<uint64_t, uint32_t> logged_message_counter_for_line_hash;
  int32_t curr_text_log_line_number = 1;
  int32_t text_log_level = 0;
  bool write_text_log_to_db = false;
  int32_t last_plan_statistics_row_queue_id = 0;

  static std::unique_ptr<LoggingClient> create(const GlobalParams& params, MetaData meta_data);

  // Shows one line if its level and call site allow it, and inserts it
  // into the text-log table when that is configured and `to_table` is set.
  // Throws an error value when the text-log insert fails.
  void log_message(LogTextProducer get_text, int32_t level, uint64_t file_line_hash, bool to_table = true);
};

// While alive, a failing text-log insert on this thread does not stop the
// process: the line is still shown, and the lines after it, until the scope
// ends, are only shown. For the lines of a queue row whose own error is on
// its way: that error is what the run must report, whatever the text-log
// table meets.
class ScopedTextLogFailuresTolerated {
 public:
  ScopedTextLogFailuresTolerated();
  ~ScopedTextLogFailuresTolerated();
  ScopedTextLogFailuresTolerated(const ScopedTextLogFailuresTolerated&) = delete;
  ScopedTextLogFailuresTolerated& operator=(const ScopedTextLogFailuresTolerated&) = delete;

  // True once an insert has failed in the scope.
  bool failed() const { return failed_; }

 private:
  friend class GlobalClientLogSink;
  ScopedTextLogFailuresTolerated* outer_;
  bool failed_ = false;
};

// Creates the client and installs it, as the process-wide client and as the
// sink of the text log (core/text_log.h). A second installation is a bug.
void init_global_logging_client(const GlobalParams& params, MetaData meta_data);
void set_global_logging_client_plan_id(const PlanParams& params);

// The client under a try-lock, for the plan-statistics operations. `client`
// is null when no client is installed. A held lock stops the process.
struct LockedLoggingClient {
  std::unique_lock<std::mutex> lock;
  LoggingClient* client = nullptr;
};
LockedLoggingClient try_lock_global_logging_client();

// Removes the installed client and its log sink. Only tests use it, to start each case
// from a process without a client.
void reset_global_logging_client_for_tests();

}  // namespace tekro
