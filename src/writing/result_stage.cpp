#include "writing/result_stage.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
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
#include "db/transaction_ctx.h"
#include "params/global_params.h"
#include "params/plan_params.h"
#include "planning_data/tables_data.h"
#include "writing/plan_statistics.h"
#include "writing/registered_tables.h"
#include "writing/tables_write_queue.h"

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

// The connections a queue row is written through: the external one when
// the external database is written, the internal one when there is one.
// The first stream is the driver's own connections.
struct WriteStream {
  Ctx* external = nullptr;
  Ctx* internal = nullptr;
  std::unique_ptr<Ctx> own_external;
  std::unique_ptr<Ctx> own_internal;
  bool busy = false;
};

// Up to `wanted` streams. A stream whose connection fails is left out:
// the rows still go out, more of them one after another.
std::vector<WriteStream> open_write_streams(const GlobalParams& global_params, Ctx& ctx_external,
                                            Ctx* ctx_internal, size_t wanted) {
  std::vector<WriteStream> streams(1);
  streams.reserve(std::max<size_t>(wanted, 1));
  if (global_params.write_external) streams[0].external = &ctx_external;
  streams[0].internal = ctx_internal;
  while (streams.size() < wanted) {
    WriteStream stream;
    try {
      if (global_params.write_external) stream.own_external = ctx_external.connect_again(global_params);
      if (ctx_internal != nullptr) stream.own_internal = ctx_internal->connect_again(global_params);
    } catch (const Error&) {
      break;
    }
    stream.external = stream.own_external.get();
    stream.internal = stream.own_internal.get();
    streams.push_back(std::move(stream));
  }
  return streams;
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

// One queue row on its way: written on a thread of its own, in
// transactions left open for the result stage to commit in queue order.
struct QueueRowWrite {
  WriteStream* stream = nullptr;
  TimerInstant started = start_timer();
  std::thread thread;
  std::vector<TransactionCtx> transactions;
  CapturedLogLines log_lines;
  RecordedWriteStatistics statistics;
  std::exception_ptr error;
  std::optional<std::string> stop_text;

  QueueRowWrite() = default;
  QueueRowWrite(const QueueRowWrite&) = delete;
  QueueRowWrite& operator=(const QueueRowWrite&) = delete;
  // The thread first: the transactions it writes in are rolled back after.
  ~QueueRowWrite() {
    if (thread.joinable()) thread.join();
  }
};

// The thread of one queue row: its transactions, its table in each of
// them. Its log lines, counters, error or stop are kept for the result
// stage.
void write_row_on_stream(QueueRowWrite& write, const TableQueueRow& row, std::optional<size_t> table_position,
                         const TablesData& tables_data, const PlanParams& params) {
  ScopedThreadLogSink log(write.log_lines);
  ScopedDeferredStops stops;
  try {
    write.transactions.reserve(2);
    auto start = [&](Ctx& ctx) {
      try {
        write.transactions.push_back(ctx.start_transaction());
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("запись", row, ctx.client(), ctx.is_internal));
      }
    };
    if (write.stream->external != nullptr) start(*write.stream->external);
    if (write.stream->internal != nullptr) start(*write.stream->internal);
    for (TransactionCtx& transaction : write.transactions) {
      bool applies = transaction.is_internal() ? row.write_internal : row.write_external;
      // A name that is no written table was resolved to none when the queue
      // was read: the row is taken and writes nothing.
      if (!applies || !table_position) continue;
      try {
        write_registered_table(tables_data, *table_position, params, transaction, row.variant_id, row.is_extension,
                               write.statistics);
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("запись", row, transaction));
      }
    }
  } catch (const DeferredStop& stop) {
    write.stop_text = stop.text;
  } catch (...) {
    write.error = std::current_exception();
  }
}

}  // namespace

void write_to_db(const TablesData& tables_data, const PlanParams& params, const GlobalParams& global_params,
                 Ctx& ctx_external, Ctx* ctx_internal, const TablesWriteQueue& write_queue) {
  TimerInstant started = start_timer();
  PlanStatisticsCounters counters(params);
  TEKRO_LOG(1, "Запись результатов в базу данных...");
  std::vector<size_t> taken;
  for (size_t i = 0; i < write_queue.rows.size(); ++i)
    if (is_taken(write_queue.rows[i], params)) taken.push_back(i);

  std::vector<WriteStream> streams =
      open_write_streams(global_params, ctx_external, ctx_internal, std::min(WRITE_STREAMS, taken.size()));
  // Destroyed before the streams: each joins its thread, then rolls back
  // what was not committed.
  std::vector<std::unique_ptr<QueueRowWrite>> writes(taken.size());
  size_t next = 0;  // the first taken row not yet committed

  // Starts every row that has a free stream and no earlier uncommitted row
  // of its table, earliest first. The row at `next` always starts: the
  // stream of the row committed before it has just been freed.
  auto start_writes = [&] {
    for (size_t j = next; j < taken.size(); ++j) {
      if (writes[j]) continue;
      auto stream = std::find_if(streams.begin(), streams.end(), [](const WriteStream& s) { return !s.busy; });
      if (stream == streams.end()) return;
      const TableQueueRow& row = write_queue.rows[taken[j]];
      bool waits = false;
      for (size_t e = next; e < j && !waits; ++e) waits = write_queue.rows[taken[e]].table_pg_name == row.table_pg_name;
      if (waits) continue;
      stream->busy = true;
      auto write = std::make_unique<QueueRowWrite>();
      write->stream = &*stream;
      QueueRowWrite* w = write.get();
      std::optional<size_t> position = write_queue.table_positions[taken[j]];
      w->thread = std::thread([w, &row, position, &tables_data, &params] {
        write_row_on_stream(*w, row, position, tables_data, params);
      });
      writes[j] = std::move(write);
    }
  };

  for (; next < taken.size(); ++next) {
    start_writes();
    TEKRO_ASSERT(writes[next] != nullptr, "the first uncommitted queue row {} has no stream", next);
    QueueRowWrite& write = *writes[next];
    const TableQueueRow& row = write_queue.rows[taken[next]];
    add_row_to_plan_statistics(params, row.table_pg_name, row.variant_id, row.is_extension, write_queue);
    write.thread.join();
    // What the row logged and counted, in the place the row has in the
    // queue; a stop or an error of the row comes now, after the rows before
    // it are committed, as it would have writing one row after another.
    write.log_lines.replay();
    if (write.stop_text) stop_with_text(*write.stop_text);
    if (write.error) std::rethrow_exception(write.error);
    try {
      write.statistics.replay(counters);
    } catch (const Error&) {
      if (write.transactions.empty()) throw;
      rethrow_with_location(describe_queue_row("запись", row, write.transactions.front()));
    }
    // External first: when the internal commit then fails, the row stays
    // written in the external database only.
    for (TransactionCtx& transaction : write.transactions) {
      PGconn* conn = transaction.client();
      bool is_internal = transaction.is_internal();
      try {
        transaction.commit();
      } catch (const Error&) {
        rethrow_with_location(describe_queue_row("фиксация", row, conn, is_internal));
      }
    }
    update_last_plan_statistics_row(params, "duration_ms", elapsed_ms(write.started));
    write.stream->busy = false;
    writes[next].reset();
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
