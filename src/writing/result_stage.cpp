#include "writing/result_stage.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/error.h"
#include "core/fatal.h"
#include "core/helpers.h"
#include "core/text_log.h"
#include "db/ctx.h"
#include "db/pg.h"
#include "db/server_wait.h"
#include "db/transaction_ctx.h"
#include "messages/logging_client.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "planning_data/tables_data.h"
#include "writing/plan_statistics.h"
#include "writing/registered_tables.h"
#include "writing/tables_write_queue.h"
#include "writing/write_streams.h"

namespace tekro {

namespace {

// Queue groups 2 and 4 are optional and switched by plan parameters; every
// other group is always written.
bool passes_queue_gate(const TableQueueRow& row, const PlanParams& params) {
  if (row.queue_number == 2) return params.write_queue_2;
  if (row.queue_number == 4) return params.write_queue_4;
  return true;
}

// Stage rows (section 0), rows that are not tables and rows bound for no
// database are never taken.
bool is_taken(const TableQueueRow& row, const PlanParams& params) {
  return row.is_table && row.variant_id != 0 && (row.write_external || row.write_internal) &&
         passes_queue_gate(row, params);
}

// Whole milliseconds since `started`; a duration beyond the 32-bit column
// is recorded as its largest value.
int32_t elapsed_ms(TimerInstant started) {
  auto elapsed = std::chrono::steady_clock::now() - started;
  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  if (ms < 0) return 0;
  if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ms);
}

// "запись строки 21 очереди записи (таблица `messages`) во внутренней базе
// `ib`": what failed, for the error's causes.
std::string describe_queue_row(std::string_view what, const TableQueueRow& row, PGconn* conn, bool is_internal) {
  const char* dbname = conn != nullptr ? PQdb(conn) : nullptr;
  return fmt::format("{} строки {} очереди записи (таблица `{}`) во {} базе `{}`", what, row.line_number,
                     row.table_pg_name, is_internal ? "внутренней" : "внешней", dbname != nullptr ? dbname : "");
}

std::string describe_queue_row(std::string_view what, const TableQueueRow& row, const TransactionCtx& transaction) {
  return describe_queue_row(what, row, transaction.client(), transaction.is_internal());
}

// Queue rows written side by side, each on connections of its own. The
// server does the heavy part of a write (parsing and storing the rows), so
// tables written at once take a fraction of the time; commits still follow
// the queue's order.
constexpr size_t WRITE_STREAMS = 4;

// How often the locks of the server are looked at while rows are written
// side by side.
constexpr auto LOCK_WATCH_INTERVAL = std::chrono::milliseconds(100);

// Errors a row can meet only because another session held it up: a
// serialization failure or deadlock, a lock timeout, a statement timeout.
bool is_held_up_error(std::string_view sql_state) {
  return sql_state.starts_with("40") || sql_state == "55P03" || sql_state == "57014";
}

// The counters of a row written on a stream's thread, handed to the plan
// statistics when the row's turn comes: the last totals and batch number
// the writer set are what the statistics row would have been left with.
class RecordedWriteStatistics final : public WriteStatistics {
 public:
  void set_totals(int32_t num_batches_total, int32_t num_rows_total) override {
    totals_ = {num_batches_total, num_rows_total};
  }
  void set_batch_number(int32_t processing_batch_num) override { batch_number_ = processing_batch_num; }

  void replay(WriteStatistics& statistics) const {
    if (totals_) statistics.set_totals(totals_->first, totals_->second);
    if (batch_number_) statistics.set_batch_number(*batch_number_);
  }

 private:
  std::optional<std::pair<int32_t, int32_t>> totals_;
  std::optional<int32_t> batch_number_;
};

// What the stage knows of a taken queue row.
struct TakenRow {
  const TableQueueRow* row = nullptr;
  std::optional<size_t> table_position;
  // A table that every plan rewrites whole is locked while it is written:
  // the row starts only at its turn, so that it holds the lock no longer
  // than writing one row at a time would.
  bool rewrites_whole_table = false;
  // Triggers or rules on its table may read or change what other rows
  // write: nothing runs beside the row, and it starts at its turn.
  bool runs_alone = false;
  // An attempt beside uncommitted rows came to nothing: the next one starts
  // at the row's turn.
  bool waits_for_turn = false;
  bool statistics_row_added = false;
  std::optional<TimerInstant> started;  // of its first attempt
};

// One attempt at writing a queue row, on a thread of its own, in
// transactions left open for the stage to commit in queue order. An
// attempt started while earlier rows were uncommitted is speculative: what
// it meets there does not count, and it is written again at its turn.
struct RowAttempt {
  size_t index = 0;  // among the taken rows
  uint64_t serial = 0;
  WriteStream* stream = nullptr;
  bool speculative = false;
  std::thread thread;
  std::vector<TransactionCtx> transactions;
  CapturedLogLines log_lines;
  RecordedWriteStatistics statistics;
  std::exception_ptr error;
  std::string sql_state;
  std::optional<std::string> stop_text;
  WaitInterrupt interrupt;
  // Under the stage's mutex:
  std::vector<StreamSession> sessions;  // once its connections are open
  bool finished = false;
  bool ended = false;        // its sessions were ended from outside
  bool had_company = false;  // another attempt held transactions beside it

  RowAttempt() = default;
  RowAttempt(const RowAttempt&) = delete;
  RowAttempt& operator=(const RowAttempt&) = delete;
  // The thread first: the transactions it writes in are rolled back after.
  ~RowAttempt() {
    if (thread.joinable()) thread.join();
  }

  bool failed() const { return error || stop_text; }
};

// The transactions are still open on the server: a session ended while it
// waited (by an administrator, say) shows here without a round trip.
bool transactions_open(const RowAttempt& attempt) {
  for (const TransactionCtx& transaction : attempt.transactions) {
    PGconn* conn = transaction.client();
    PQconsumeInput(conn);
    if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_INTRANS) return false;
  }
  return true;
}

// The walk of the queue. Rows start as streams free up, earliest first,
// and commit in queue order; at its turn a row's statistics row is added
// and what its thread kept (log lines, counters, error or stop) is handed
// on, as a walk of one row at a time would have made it.
//
// What a row does beside uncommitted rows can differ from what it would do
// after them: a foreign key or a trigger does not see their rows, a lock
// one of them holds makes it wait for a turn that cannot come before its
// own. So:
//   1. A speculative attempt that fails, or whose transactions are gone
//      when its turn comes, is rolled back and the row written again at its
//      turn; only what happens at its turn counts.
//   2. A watcher looks at the server's locks. When one row's session waits
//      for another's, directly or through other sessions, the later of the
//      two is ended and written again at its turn: the earlier one never
//      waits for a row that waits for it.
//   3. A row at its turn that fails because it was held up (a deadlock or a
//      timeout) while rows ran beside it is written once more, alone.
//   4. Rows of tables with triggers or rules run alone; rows that rewrite a
//      whole table start at their turn.
//   5. When a row fails at its turn, the rows beside it are ended at once
//      and the row's error is raised after its statistics and log lines.
class QueueWalk {
 public:
  QueueWalk(const TablesData& tables_data, const PlanParams& params, const GlobalParams& global_params,
            Ctx& ctx_external, Ctx* ctx_internal, const TablesWriteQueue& write_queue, std::vector<size_t> taken)
      : tables_data_(tables_data),
        params_(params),
        global_params_(global_params),
        ctx_external_(ctx_external),
        ctx_internal_(ctx_internal),
        write_queue_(write_queue),
        counters_(params) {
    for (size_t i : taken) {
      TakenRow row;
      row.row = &write_queue.rows[i];
      row.table_position = write_queue.table_positions[i];
      if (row.table_position)
        visit_table(*row.table_position,
                    [&](const auto& table) { row.rewrites_whole_table = table.deleting == Deleting::WholeTable; });
      rows_.push_back(row);
    }
    attempts_.resize(rows_.size());
  }

  ~QueueWalk() { end_everything(); }

  void run() {
    streams_ = open_write_streams(global_params_, ctx_external_, ctx_internal_, std::min(WRITE_STREAMS, rows_.size()));
    if (!streams_.shortfall.empty())
      TEKRO_LOG(1, "Потоков записи открыто {} из {}: {}", streams_.streams.size(), streams_.wanted,
                streams_.shortfall);
    if (streams_.side_by_side()) {
      mark_rows_with_triggers();
      watcher_ = std::thread([this] { watch_locks(); });
    }
    try {
      while (next_ < rows_.size()) step();
    } catch (...) {
      end_everything();
      throw;
    }
    stop_watcher();
  }

 private:
  // One move of the walk: start what may start, add the statistics row of
  // the row whose turn has come, and take that row once its attempt ends.
  void step() {
    std::unique_lock lock(mutex_);
    reap_void_attempts();
    start_attempts();
    TakenRow& taken = rows_[next_];
    if (!taken.statistics_row_added) {
      lock.unlock();
      const TableQueueRow& row = *taken.row;
      add_row_to_plan_statistics(params_, row.table_pg_name, row.variant_id, row.is_extension, write_queue_);
      taken.statistics_row_added = true;
      return;
    }
    RowAttempt* head = attempts_[next_].get();
    if (head == nullptr || !head->finished) {
      if (!has_void_attempts()) changed_.wait(lock);
      return;
    }
    lock.unlock();
    head->thread.join();
    if (head->ended || (head->speculative && (head->failed() || !transactions_open(*head)))) {
      write_again(false);
      return;
    }
    if (head->failed() && !rows_[next_].runs_alone && head->had_company && is_held_up_error(head->sql_state)) {
      write_again(true);
      return;
    }
    if (head->failed()) fail_with_row(*head);
    commit_head(*head);
  }

  // Drops the head's attempt and writes the row again at its turn, alone
  // when `alone` is set: the attempts beside it are ended for that.
  void write_again(bool alone) {
    const size_t index = next_;
    std::unique_lock lock(mutex_);
    if (alone) {
      rows_[index].runs_alone = true;
      for (auto& attempt : attempts_)
        if (attempt && attempt->index != index) end_attempt(*attempt, true);
    }
    drop_attempt(index);
    rows_[index].waits_for_turn = true;
  }

  // Attempts after the head whose outcome no longer counts: their streams
  // go back to work, and their rows wait for their turn.
  bool is_void(size_t j) const {
    const RowAttempt* attempt = attempts_[j].get();
    return j > next_ && attempt != nullptr && attempt->finished && (attempt->ended || attempt->failed());
  }
  bool has_void_attempts() const {
    for (size_t j = next_ + 1; j < attempts_.size(); ++j)
      if (is_void(j)) return true;
    return false;
  }
  void reap_void_attempts() {
    for (size_t j = next_ + 1; j < attempts_.size(); ++j) {
      if (!is_void(j)) continue;
      drop_attempt(j);
      rows_[j].waits_for_turn = true;
    }
  }

  // Under the mutex, once the attempt's thread has finished: its sessions
  // are shut rather than rolled back, so that no server holds the walk up.
  void drop_attempt(size_t index) {
    std::unique_ptr<RowAttempt> attempt = std::move(attempts_[index]);
    end_sessions(attempt->sessions, false);
    attempt->stream->stale = attempt->stream->is_own();
    attempt->stream->busy = false;
    attempt.reset();
  }

  // Under the mutex: starts every row that may start and has a free
  // stream, earliest first.
  void start_attempts() {
    for (size_t j = next_; j < rows_.size(); ++j) {
      const TakenRow& taken = rows_[j];
      if (attempts_[j]) {
        if (taken.runs_alone) return;
        continue;
      }
      if (j != next_ && (taken.runs_alone || taken.waits_for_turn || taken.rewrites_whole_table)) {
        if (taken.runs_alone) return;
        continue;
      }
      bool others_live = std::any_of(attempts_.begin(), attempts_.end(), [](const auto& a) { return a != nullptr; });
      if (taken.runs_alone && others_live) {
        // A row written alone starts once the others are gone.
        for (auto& attempt : attempts_)
          if (attempt) end_attempt(*attempt, true);
        return;
      }
      bool waits = false;
      for (size_t e = next_; e < j && !waits; ++e) waits = rows_[e].row->table_pg_name == taken.row->table_pg_name;
      if (waits) continue;
      auto& streams = streams_.streams;
      auto stream = std::find_if(streams.begin(), streams.end(), [](const WriteStream& s) { return !s.busy; });
      if (stream == streams.end()) {
        // The row whose turn it is always gets a stream: the latest row
        // beside it gives its one up.
        if (j != next_) return;
        free_a_stream();
        return;
      }
      start_attempt(j, *stream, others_live);
      if (taken.runs_alone) return;
    }
  }

  void free_a_stream() {
    for (size_t j = attempts_.size(); j-- > next_ + 1;)
      if (attempts_[j]) {
        end_attempt(*attempts_[j], true);
        return;
      }
  }

  void start_attempt(size_t index, WriteStream& stream, bool others_live) {
    TakenRow& taken = rows_[index];
    auto attempt = std::make_unique<RowAttempt>();
    attempt->index = index;
    attempt->serial = ++serials_;
    attempt->stream = &stream;
    attempt->speculative = index != next_;
    attempt->had_company = others_live;
    if (others_live)
      for (auto& other : attempts_)
        if (other) other->had_company = true;
    if (!taken.started) taken.started = start_timer();
    stream.busy = true;
    RowAttempt* a = attempt.get();
    attempts_[index] = std::move(attempt);
    a->thread = std::thread([this, a] { write_attempt(*a); });
  }

  // The thread of one attempt: its connections, its transactions, its table
  // in each of them. Its log lines, counters, error or stop are kept for
  // the row's turn.
  void write_attempt(RowAttempt& attempt) {
    const TableQueueRow& row = *rows_[attempt.index].row;
    ScopedThreadLogSink log(attempt.log_lines);
    ScopedDeferredStops stops;
    ScopedWaitInterrupt wait_interrupt(attempt.interrupt);
    try {
      WriteStream& stream = *attempt.stream;
      if (stream.stale) {
        try {
          stream.reconnect(global_params_, global_params_.write_external ? &ctx_external_ : nullptr, ctx_internal_);
        } catch (const Error&) {
          // The external connection opens first.
          bool is_internal = stream.own_external != nullptr || !global_params_.write_external;
          PGconn* driver = is_internal ? ctx_internal_->client() : ctx_external_.client();
          rethrow_with_location(describe_queue_row("запись", row, driver, is_internal));
        }
      }
      {
        std::lock_guard lock(mutex_);
        attempt.sessions = stream.is_own() ? stream.sessions() : std::vector<StreamSession>{};
        if (attempt.ended) end_sessions(attempt.sessions, false);
      }
      attempt.transactions.reserve(2);
      auto start = [&](Ctx& ctx) {
        try {
          attempt.transactions.push_back(ctx.start_transaction());
        } catch (const Error&) {
          rethrow_with_location(describe_queue_row("запись", row, ctx.client(), ctx.is_internal));
        }
      };
      if (stream.external != nullptr) start(*stream.external);
      if (stream.internal != nullptr) start(*stream.internal);
      const std::optional<size_t>& table_position = rows_[attempt.index].table_position;
      for (TransactionCtx& transaction : attempt.transactions) {
        bool applies = transaction.is_internal() ? row.write_internal : row.write_external;
        // A name that is no written table was resolved to none when the
        // queue was read: the row is taken and writes nothing.
        if (!applies || !table_position) continue;
        try {
          write_registered_table(tables_data_, *table_position, params_, transaction, row.variant_id,
                                 row.is_extension, attempt.statistics);
        } catch (const Error& error) {
          attempt.sql_state = sql_state_of(error);
          rethrow_with_location(describe_queue_row("запись", row, transaction));
        }
      }
    } catch (const DeferredStop& stop) {
      attempt.stop_text = stop.text;
    } catch (...) {
      attempt.error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      attempt.finished = true;
    }
    changed_.notify_all();
  }

  // Under the mutex: ends the attempt's work at once; its thread then
  // finishes with an error that does not count.
  void end_attempt(RowAttempt& attempt, bool cancel) {
    if (attempt.ended) return;
    attempt.ended = true;
    end_sessions(attempt.sessions, cancel && !attempt.finished);
    attempt.interrupt.interrupt();
    changed_.notify_all();
  }

  // The row's turn has come and its attempt succeeded: its log lines and
  // counters, then its commits, external first, and its duration.
  void commit_head(RowAttempt& head) {
    const TableQueueRow& row = *rows_[next_].row;
    head.log_lines.replay();
    try {
      head.statistics.replay(counters_);
    } catch (const Error&) {
      if (head.transactions.empty()) throw;
      rethrow_with_location(describe_queue_row("запись", row, head.transactions.front()));
    }
    // External first: when the internal commit then fails, the row stays
    // written in the external database only.
    for (TransactionCtx& transaction : head.transactions) {
      PGconn* conn = transaction.client();
      bool is_internal = transaction.is_internal();
      try {
        transaction.commit();
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("фиксация", row, conn, is_internal));
      }
    }
    update_last_plan_statistics_row(params_, "duration_ms", elapsed_ms(*rows_[next_].started));
    std::lock_guard lock(mutex_);
    head.stream->busy = false;
    attempts_[next_].reset();
    ++next_;
  }

  // The row failed at its turn: the rows beside it are ended first; then
  // what it logged and counted, as far as the databases take it, and its
  // error or stop.
  [[noreturn]] void fail_with_row(RowAttempt& head) {
    end_everything_but(head.index);
    {
      ScopedTextLogFailuresTolerated tolerated;
      head.log_lines.replay();
      if (!tolerated.failed()) {
        try {
          head.statistics.replay(counters_);
        } catch (const Error&) {
        }
      }
    }
    if (head.stop_text) stop_with_text(*head.stop_text);
    std::rethrow_exception(head.error);
  }

  // Ends every attempt but the one of row `kept` and the watcher, and waits
  // for their threads; the ended attempts' transactions are gone with their
  // sessions. The watcher's own wait for the server ends too: the run is
  // failing, and its connection is not used again.
  void end_everything_but(std::optional<size_t> kept) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      watch_interrupt_.interrupt();
      for (auto& attempt : attempts_)
        if (attempt && attempt->index != kept) end_attempt(*attempt, true);
    }
    watch_wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    for (auto& attempt : attempts_)
      if (attempt && attempt->index != kept) {
        if (attempt->thread.joinable()) attempt->thread.join();
        attempt.reset();
      }
  }

  void end_everything() {
    if (watcher_.joinable() || std::any_of(attempts_.begin(), attempts_.end(), [](const auto& a) { return a != nullptr; }))
      end_everything_but(std::nullopt);
  }

  // Every row is committed: the watcher ends after its current look.
  void stop_watcher() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    watch_wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
  }

  // Rows whose table has triggers or rules in a database the row writes.
  void mark_rows_with_triggers() {
    auto mark = [&](Ctx& ctx, bool is_internal) {
      std::vector<size_t> indices;
      std::vector<std::string> names;
      for (size_t i = 0; i < rows_.size(); ++i) {
        const TakenRow& taken = rows_[i];
        if (!taken.table_position || !(is_internal ? taken.row->write_internal : taken.row->write_external)) continue;
        std::string_view table_pg_name;
        bool has_extension = false;
        visit_table(*taken.table_position, [&](const auto& table) {
          table_pg_name = table.table_pg_name;
          has_extension = table.has_extension;
        });
        std::string name(table_pg_name);
        if (is_internal) {
          auto found = ctx.pg_table_name_to_meta_table_i.find(table_pg_name);
          if (found == ctx.pg_table_name_to_meta_table_i.end()) continue;  // stops at its turn
          const MetaTable& meta = ctx.meta_data.meta_tables[found->second];
          name = quote_pg_identifier(has_extension && taken.row->is_extension ? meta.table_1c_ext_name
                                                                              : meta.table_1c_name);
        }
        indices.push_back(i);
        names.push_back(std::move(name));
      }
      if (names.empty()) return;
      std::vector<bool> triggered;
      try {
        triggered = tables_with_triggers(ctx, names);
      } catch (const Error&) {
        rethrow_with_location(fmt::format("чтение триггеров таблиц результатов во {} базе `{}`",
                                          is_internal ? "внутренней" : "внешней", PQdb(ctx.client())));
      }
      for (size_t k = 0; k < indices.size(); ++k)
        if (triggered[k]) rows_[indices[k]].runs_alone = true;
    };
    if (global_params_.write_external) mark(ctx_external_, false);
    if (ctx_internal_ != nullptr) mark(*ctx_internal_, true);
  }

  // The watcher's thread: while rows are written side by side, it looks at
  // the locks of each database on the driver's connections (the streams
  // write on their own) and ends the later of two rows when one waits for
  // the other.
  void watch_locks() {
    ScopedWaitInterrupt wait_interrupt(watch_interrupt_);
    struct Watched {
      int pid;
      size_t index;
      uint64_t serial;
    };
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      watch_wake_.wait_for(lock, LOCK_WATCH_INTERVAL, [&] { return stopping_; });
      if (stopping_) break;
      std::vector<Watched> external, internal;
      size_t live = 0;
      for (const auto& attempt : attempts_) {
        if (!attempt || attempt->ended || attempt->sessions.empty()) continue;
        ++live;
        for (const StreamSession& session : attempt->sessions)
          (session.is_internal ? internal : external).push_back({session.pid, attempt->index, attempt->serial});
      }
      if (live < 2) continue;
      lock.unlock();
      std::vector<std::pair<Watched, Watched>> waits;
      auto look = [&](Ctx* ctx, const std::vector<Watched>& watched) {
        if (ctx == nullptr || watched.size() < 2) return;
        std::vector<int> pids;
        for (const Watched& w : watched) pids.push_back(w.pid);
        try {
          for (auto [waiting, holding] : lock_waits_among(*ctx, pids))
            waits.emplace_back(watched[waiting], watched[holding]);
        } catch (const Error&) {
          // A server that does not answer here fails the rows' own waits too.
        }
      };
      look(global_params_.write_external ? &ctx_external_ : nullptr, external);
      look(ctx_internal_, internal);
      lock.lock();
      for (const auto& [waiting, holding] : waits) {
        if (waiting.index == holding.index) continue;
        const Watched& later = waiting.index > holding.index ? waiting : holding;
        RowAttempt* attempt = attempts_[later.index].get();
        if (attempt != nullptr && attempt->serial == later.serial && later.index != next_) end_attempt(*attempt, true);
      }
    }
  }

  const TablesData& tables_data_;
  const PlanParams& params_;
  const GlobalParams& global_params_;
  Ctx& ctx_external_;
  Ctx* ctx_internal_;
  const TablesWriteQueue& write_queue_;
  PlanStatisticsCounters counters_;
  WriteStreams streams_;
  std::vector<TakenRow> rows_;

  std::mutex mutex_;
  std::condition_variable changed_;     // an attempt finished or was ended
  std::condition_variable watch_wake_;  // the watcher is to stop
  // Under the mutex:
  std::vector<std::unique_ptr<RowAttempt>> attempts_;  // by taken row
  size_t next_ = 0;  // the first taken row not yet committed
  uint64_t serials_ = 0;
  bool stopping_ = false;

  WaitInterrupt watch_interrupt_;
  std::thread watcher_;
};

}  // namespace

void write_to_db(const TablesData& tables_data, const PlanParams& params, const GlobalParams& global_params,
                 Ctx& ctx_external, Ctx* ctx_internal, const TablesWriteQueue& write_queue) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Запись результатов в базу данных...");
  std::vector<size_t> taken;
  for (size_t i = 0; i < write_queue.rows.size(); ++i)
    if (is_taken(write_queue.rows[i], params)) taken.push_back(i);
  if (!taken.empty()) {
    QueueWalk walk(tables_data, params, global_params, ctx_external, ctx_internal, write_queue, std::move(taken));
    walk.run();
  }
  TEKRO_LOG(1, "Результаты записаны в базу данных. Длительность: {}", stop_timer(started));
}

void write_table_to_db(const TablesData& tables_data, const PlanParams& params, TransactionCtx& transaction,
                       std::string_view table_pg_name, int32_t variant_id, bool is_extension,
                       WriteStatistics& statistics) {
  if (std::optional<size_t> table = find_written_table(table_pg_name, is_extension))
    write_registered_table(tables_data, *table, params, transaction, variant_id, is_extension, statistics);
}

}  // namespace tekro
