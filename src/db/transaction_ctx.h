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

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
    bool failed = false;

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

  // Receives each line of a COPY-out stream, line end stripped.
  class LineSink {
   public:
    virtual void on_line(std::string_view line) = 0;

   protected:
    ~LineSink() = default;
  };

  // Rows go to a vector (control rows: no arena) or to a Table, built in
  // place with their texts in the table's arena.
  // `where` follows the line being parsed.
  template <class Row, class Data>
  static void append_row(std::vector<Row>& rows, std::string_view line, const Data& data, RowLocation& where) {
    RowReader reader(line);
    where.next_line(line, reader);
    rows.push_back(Row::read_from_row(reader, data));
  }
  template <class Row, class Data>
  static void append_row(Table<Row>& rows, std::string_view line, const Data& data, RowLocation& where) {
    RowReader reader(line, &rows.texts());
    where.next_line(line, reader);
    rows.emplace_back_with([&] { return Row::read_from_row(reader, data); });
  }

  template <class Rows, class Data>
  void read_table(Rows& rows, std::string_view table, std::optional<std::string_view> condition, const Data& data,
                  bool with_log) {
    using Row = typename Rows::value_type;
    if (ctx_->is_internal) fatal("assertion failed: !self.is_internal");
    TimerInstant started = start_timer();
    if (with_log) log_reading_start(table);
    std::vector<std::string_view> columns = inspect_columns<Row>(table, data);
    std::string sql = copy_out_statement(table, condition, columns);

    struct Sink final : LineSink, StopLocation {
      Rows& rows;
      const Data& data;
      RowLocation where;
      Sink(Rows& r, const Data& d, RowLocation w) : rows(r), data(d), where(std::move(w)) {}
      void on_line(std::string_view line) override {
        try {
          append_row(rows, line, data, where);
        } catch (const Error&) {
          where.failed = true;
          rethrow_with_location(where.describe());
        }
        where.between_lines();
      }
      std::string describe() const override { return where.describe(); }
    } sink(rows, data, RowLocation(table, condition, columns));
    {
      // A stop inside a field parser names the row as well.
      ScopedStopLocation scope(sink);
      try {
        copy_out(sql, sink);
      } catch (const Error&) {
        if (sink.where.failed) throw;
        rethrow_with_location(RowLocation::describe_read(table, condition));
      }
    }
    if (with_log) log_reading_duration(started);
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
  // Streams the rows of a prepared COPY-out statement into `sink`. Abandons
  // the stream (and rethrows) when the sink throws; checks the final result.
  void copy_out(std::string_view sql, LineSink& sink);
  static void log_reading_start(std::string_view table);
  static void log_reading_duration(TimerInstant started);
  PGconn* conn() const { return ctx_->client(); }
  const std::string& statement_name(size_t index) const { return ctx_->ctx_helper.prepared_statements[index]; }
  std::string resolve_table_name(std::string_view table, bool is_extension) const;

  Ctx* ctx_;
};

}  // namespace tekro
