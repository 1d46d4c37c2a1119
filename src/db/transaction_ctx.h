// TransactionCtx: one READ COMMITTED transaction on one connection, with
// the statement cache, the plan-scoped deletes and the table readers.
//
// State machine: begun -> committed (commit()) or begun -> rolled back (the
// object is destroyed uncommitted, e.g. while an error value passes
// through its owner). At most one transaction is open per connection.
//
// Reading a table (external database only):
//
//   auto tx = ctx.start_transaction();
//   Table<Item> items;
//   tx.read_table_from_db(items, "items", "plan_id = '...'", plan_params);
//   auto plans = tx.read_table_from_db<Plan>("plans", "status = '2'", NoData{});
//   tx.commit();
//
// The column list comes from the row type's reading function, the rows come
// by COPY in the database's order, and no partial result is ever returned.
// Which plan layers a plan's input table is read from is the loading's
// business (planning_data/plan_layers.h).
// The rows of a plan's tables go straight into a Table (core/table.h), each
// built in its place and its texts copied into the table's arena; control
// rows, which hold no Text, come as a vector.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/fatal.h"
#include "core/helpers.h"
#include "core/row_reader.h"
#include "core/table.h"
#include "db/ctx.h"

namespace tekro {

class TransactionCtx {
 public:
  static TransactionCtx start(Ctx& ctx);

  TransactionCtx(TransactionCtx&& other) noexcept : ctx_(std::exchange(other.ctx_, nullptr)) {}
  TransactionCtx& operator=(TransactionCtx&&) = delete;
  TransactionCtx(const TransactionCtx&) = delete;
  ~TransactionCtx();

  void commit();

  // Index of the statement in the connection's cache; prepared on the
  // server the first time the exact text is seen on this connection.
  size_t prepare_statement(std::string_view sql);
  // Runs a cached statement; returns the number of rows affected.
  uint64_t execute(std::string_view sql, std::span<const PgParam> params = {});
  // Runs the prepared "COPY ... FROM stdin" statement and sends `data`.
  void copy_in(std::string_view copy_sql, std::string_view data);
  // The connection the transaction runs on, lent to COPY streams fed piece
  // by piece (db/copy_in_stream.h).
  PGconn* client() const { return ctx_->client(); }

  void delete_rows(std::string_view table);
  // Locks a table that several plans rewrite whole, until the transaction
  // ends: writers queue up, so each one's delete sees the rows the one before
  // committed. Readers are not held up.
  void lock_table_for_rewrite(std::string_view table);
  void delete_rows_with_uid_conditions(std::string_view table, std::string_view column1, const Uid& value1,
                                       std::string_view column2, const Uid& value2, bool is_extension);
  void delete_rows_with_plan_variant(std::string_view table, const Uid& plan_id, int32_t section_code,
                                     bool is_extension);

  bool is_internal() const { return ctx_->is_internal; }
  // The connection's metadata and its lookups (db/ctx.h).
  const Ctx& ctx() const { return *ctx_; }
  const MetaData& meta_data() const { return ctx_->meta_data; }
  CtxHelper& ctx_helper() { return ctx_->ctx_helper; }

  template <class Row, class Data>
  std::vector<Row> read_table_from_db(std::string_view table, std::optional<std::string_view> condition,
                                      const Data& data) {
    std::vector<Row> rows;
    read_table(rows, table, condition, data, true);
    return rows;
  }

  // The same, appending to `rows` (whose arena takes the texts).
  template <class Row, class Data>
  void read_table_from_db(Table<Row>& rows, std::string_view table, std::optional<std::string_view> condition,
                          const Data& data) {
    read_table(rows, table, condition, data, true);
  }

  // The same steps without the two log lines (the polling loop's read of
  // `plans`, so an idle loop logs nothing).
  template <class Row, class Data>
  std::vector<Row> read_table_from_db_without_log(std::string_view table, std::optional<std::string_view> condition,
                                                  const Data& data) {
    std::vector<Row> rows;
    read_table(rows, table, condition, data, false);
    return rows;
  }

 private:
  explicit TransactionCtx(Ctx& ctx) : ctx_(&ctx) {}

  // Where a read is: the table, its condition, and the line being parsed.
  struct RowLocation {
    std::string_view table;
    std::optional<std::string_view> condition;
    const std::vector<std::string_view>& columns;
    size_t line_number = 0;
    std::string_view line;
    const RowReader* reader = nullptr;

    RowLocation(std::string_view t, std::optional<std::string_view> c, const std::vector<std::string_view>& cols)
        : table(t), condition(c), columns(cols) {}
    void next_line(std::string_view text, const RowReader& row_reader) {
      ++line_number;
      line = text;
      reader = &row_reader;
    }
    // The line's buffer and reader are gone once it is parsed.
    void between_lines() {
      line = {};
      reader = nullptr;
    }
    // "table `plans`, line 3 of the read, column `plan_id`, ..."
    std::string describe() const;
    static std::string describe_read(std::string_view table, std::optional<std::string_view> condition);
  };

  // Receives the lines of a COPY-out stream.
  class LineSink {
   public:
    // One line as received, line end included. The buffer belongs to the
    // sink from here on, which gives it back (free_line), also when it
    // throws; a throw abandons the stream.
    virtual void take(char* buffer, size_t length) = 0;
    // The whole stream has arrived: completes the work, throwing its first
    // error.
    virtual void finish() {}
    // True when the error thrown came from parsing a line, which names its
    // own location.
    virtual bool parse_failed() const = 0;

   protected:
    ~LineSink() = default;
  };

  // The text of a received line: its line end stripped, checked to be
  // UTF-8 (an error value otherwise).
  static std::string_view line_text(const char* buffer, size_t length);
  static void free_line(char* buffer);

  // Rows go to a vector (control rows: no arena) or to a Table, built in
  // place with their texts in the table's arena.
  template <class Row>
  static TextArena* texts_of(std::vector<Row>&) {
    return nullptr;
  }
  template <class Row>
  static TextArena* texts_of(Table<Row>& rows) {
    return &rows.texts();
  }
  template <class Row, class Data>
  static void append_row(std::vector<Row>& rows, RowReader& reader, const Data& data) {
    rows.push_back(Row::read_from_row(reader, data));
  }
  template <class Row, class Data>
  static void append_row(Table<Row>& rows, RowReader& reader, const Data& data) {
    rows.emplace_back_with([&] { return Row::read_from_row(reader, data); });
  }

  // Parses received lines into rows, on whichever thread parses. A line that
  // is not UTF-8 fails naming the read, a line its row type cannot take
  // naming the row; while it is in scope on the parsing thread
  // (ScopedStopLocation), a stop inside a field parser names the row too.
  template <class Rows, class Data>
  class LineParser final : public StopLocation {
   public:
    LineParser(Rows& rows, const Data& data, RowLocation where) : rows_(rows), data_(data), where_(std::move(where)) {}

    // Parses one line and gives its buffer back.
    void parse(char* buffer, size_t length) {
      struct Free {
        char* buffer;
        ~Free() { free_line(buffer); }
      } free{buffer};
      std::string_view line;
      try {
        line = line_text(buffer, length);
      } catch (const Error&) {
        rethrow_with_location(RowLocation::describe_read(where_.table, where_.condition));
      }
      RowReader reader(line, texts_of(rows_));
      where_.next_line(line, reader);
      struct BetweenLines {
        RowLocation& where;
        ~BetweenLines() { where.between_lines(); }
      } between_lines{where_};
      try {
        append_row(rows_, reader, data_);
      } catch (const Error&) {
        // Described here, while the line's reader still lives.
        rethrow_with_location(where_.describe());
      }
    }
    std::string describe() const override { return where_.describe(); }

   private:
    Rows& rows_;
    const Data& data_;
    RowLocation where_;
  };

  // Parses each line as it arrives, on the reading thread (control rows).
  template <class Rows, class Data>
  class ParsingSink final : public LineSink {
   public:
    ParsingSink(Rows& rows, const Data& data, RowLocation where) : parser_(rows, data, std::move(where)) {}
    void take(char* buffer, size_t length) override {
      try {
        parser_.parse(buffer, length);
      } catch (const Error&) {
        failed_ = true;
        throw;
      }
    }
    bool parse_failed() const override { return failed_; }
    const StopLocation& location() const { return parser_; }

   private:
    LineParser<Rows, Data> parser_;
    bool failed_ = false;
  };

  // Hands the lines, in batches, to a thread of its own that checks and
  // parses them into the table, while the reading thread goes on receiving
  // (a plan's tables: receiving then costs what psql's does, and parsing
  // and building rows run beside it). The lines stay in order; the first
  // error of the parsing thread ends the read at the next line received.
  // The table is touched only by the parsing thread until finish() or the
  // destructor has joined it.
  template <class Row, class Data>
  class ParallelParsingSink final : public LineSink {
   public:
    ParallelParsingSink(Table<Row>& rows, const Data& data, RowLocation where)
        : parser_(rows, data, std::move(where)) {
      batch_.reserve(BATCH_LINES);
      worker_ = std::thread([this] { run(); });
    }
    ~ParallelParsingSink() { stop(); }

    void take(char* buffer, size_t length) override {
      if (failed_.load(std::memory_order_acquire)) [[unlikely]] {
        free_line(buffer);
        std::rethrow_exception(error_);
      }
      batch_.push_back({buffer, length});
      if (batch_.size() == BATCH_LINES) hand_over();
    }

    void finish() override {
      hand_over();
      {
        std::lock_guard lock(mutex_);
        done_ = true;
      }
      ready_.notify_one();
      worker_.join();
      if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(error_);
    }

    bool parse_failed() const override { return failed_.load(std::memory_order_acquire); }

   private:
    static constexpr size_t BATCH_LINES = 512;
    static constexpr size_t MAX_WAITING_BATCHES = 64;  // bounds the lines held in memory

    struct Line {
      char* buffer;
      size_t length;
    };

    void hand_over() {
      if (batch_.empty()) return;
      {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return waiting_.size() < MAX_WAITING_BATCHES || failed_.load(); });
        waiting_.push_back(std::move(batch_));
      }
      ready_.notify_one();
      batch_ = {};
      batch_.reserve(BATCH_LINES);
    }

    void run() {
      // A stop in a field parser on this thread names the row.
      ScopedStopLocation scope(parser_);
      for (;;) {
        std::vector<Line> batch;
        {
          std::unique_lock lock(mutex_);
          ready_.wait(lock, [&] { return !waiting_.empty() || done_; });
          if (waiting_.empty()) return;
          batch = std::move(waiting_.front());
          waiting_.pop_front();
        }
        space_.notify_one();
        for (const Line& line : batch) {
          if (failed_.load(std::memory_order_relaxed) || discard_.load(std::memory_order_relaxed)) {
            free_line(line.buffer);
            continue;
          }
          try {
            parser_.parse(line.buffer, line.length);
          } catch (...) {
            error_ = std::current_exception();
            failed_.store(true, std::memory_order_release);
            space_.notify_one();
          }
        }
      }
    }

    // Ends the parsing thread on the way out of an abandoned read: the
    // lines not yet parsed are only given back.
    void stop() {
      if (!worker_.joinable()) return;
      {
        std::lock_guard lock(mutex_);
        discard_.store(true);
        done_ = true;
      }
      ready_.notify_one();
      worker_.join();
      for (const Line& line : batch_) free_line(line.buffer);
    }

    LineParser<Table<Row>, Data> parser_;
    std::vector<Line> batch_;  // being filled by the reading thread
    std::mutex mutex_;
    std::condition_variable ready_;  // a batch is waiting, or the stream is done
    std::condition_variable space_;  // a batch was taken, or parsing failed
    std::deque<std::vector<Line>> waiting_;
    bool done_ = false;
    std::atomic<bool> failed_ = false;   // parsing failed: error_ holds why
    std::atomic<bool> discard_ = false;  // the read was abandoned
    std::exception_ptr error_;
    std::thread worker_;
  };

  template <class Rows, class Data>
  void read_table(Rows& rows, std::string_view table, std::optional<std::string_view> condition, const Data& data,
                  bool with_log) {
    using Row = typename Rows::value_type;
    if (ctx_->is_internal) fatal("assertion failed: !self.is_internal");
    TimerInstant started = start_timer();
    if (with_log) log_reading_start(table);
    std::vector<std::string_view> columns = inspect_columns<Row>(table, data);
    std::string sql = copy_out_statement(table, condition, columns);
    RowLocation where(table, condition, columns);
    if constexpr (std::is_same_v<Rows, Table<Row>>) {
      ParallelParsingSink<Row, Data> sink(rows, data, where);
      copy_out_located(sql, sink, table, condition);
    } else {
      ParsingSink<Rows, Data> sink(rows, data, where);
      ScopedStopLocation scope(sink.location());
      copy_out_located(sql, sink, table, condition);
    }
    if (with_log) log_reading_duration(started);
  }

  // copy_out, with the read named in the errors that name no row.
  void copy_out_located(std::string_view sql, LineSink& sink, std::string_view table,
                        std::optional<std::string_view> condition) {
    try {
      copy_out(sql, sink);
    } catch (const Error&) {
      if (sink.parse_failed()) throw;
      rethrow_with_location(RowLocation::describe_read(table, condition));
    }
  }

  // No reading function can fail on the inspector; if one did, the row
  // type itself would be broken.
  template <class Row, class Data>
  static std::vector<std::string_view> inspect_columns(std::string_view table, const Data& data) {
    try {
      return column_names_of<Row>(data);
    } catch (const std::exception& error) {
      fatal_fmt("Error when inspecting {}. Error: {}, backtrace:\n{}", table, error_report(error), "");
    }
  }

  static std::string copy_out_statement(std::string_view table, std::optional<std::string_view> condition,
                                        const std::vector<std::string_view>& columns);
  // Streams the lines of a prepared COPY-out statement into `sink`. Abandons
  // the stream (and rethrows) when the sink throws; checks the final result,
  // then lets the sink finish.
  void copy_out(std::string_view sql, LineSink& sink);
  static void log_reading_start(std::string_view table);
  static void log_reading_duration(TimerInstant started);
  PGconn* conn() const { return ctx_->client(); }
  const std::string& statement_name(size_t index) const { return ctx_->ctx_helper.prepared_statements[index]; }
  std::string resolve_table_name(std::string_view table, bool is_extension) const;

  Ctx* ctx_;
};

}  // namespace tekro
