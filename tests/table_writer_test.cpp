// The batched table writer against real databases: an external table and
// the internal main and extension tables generated from the sample
// metadata; batches, statistics counters, progress lines, the statement
// cache, failures, and texts that must round-trip byte for byte.
#include "params/plan_sections.h"
#include "writing/table_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/transaction_ctx.h"
#include "messages/logging_client.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/result_row_fixture.h"

namespace tekro {
namespace {

using ::testing::ElementsAre;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using testing::PgTestDb;
using testing::Row;
using testing::Rows;
using testing::SampleRow;

// A uid and its text, to compare against the external table's columns.
const Uid SOME_UID = Uid::from_uid_str("01234567-89ab-cdef-0123-456789abcdef");
const std::string SOME_UID_TEXT = "01234567-89ab-cdef-0123-456789abcdef";
// The plan id and MRP section id as they appear in the written rows; sample_plan_params and the
// MRP section supply them, not the rows.
const std::string PLAN_TEXT = "11111111-2222-3333-4444-555555555555";
const std::string MRP_TEXT = "00000000-0000-0000-0000-000000000002";
// The bytea text of 16 zero bytes, which is how an absent uid shows in the internal tables.
const std::string ZERO_BYTEA = "\\x" + std::string(32, '0');

// A text composed by the program, with every byte that could break a COPY line.
const std::string MADE = "C:\\dir\x02x\ny\rz";

// Records the counters, and how many rows the table held (in the open
// transaction) when each batch number was set.
struct RecordingStatistics final : WriteStatistics {
  // One entry per counter call, in call order.
  std::vector<std::string> calls;
  // When set, each batch number is recorded with the table's row count, queried on this connection
  // so it sees what the open transaction has already copied; otherwise '?'.
  PGconn* conn = nullptr;
  std::string table;

  void set_totals(int32_t batches, int32_t rows) override {
    calls.push_back(fmt::format("totals {} {}", batches, rows));
  }
  void set_batch_number(int32_t batch) override {
    std::string rows_before = "?";
    if (conn) {
      PgResult result(PQexec(conn, fmt::format("SELECT count(*) FROM {}", table).c_str()));
      rows_before = PQgetvalue(result.get(), 0, 0);
    }
    calls.push_back(fmt::format("batch {} after {}", batch, rows_before));
  }
};

// Every field set; note is a stored text with a doubled backslash, which the tables show as one,
// while made_note holds raw bytes.
SampleRow full_row() {
  return SampleRow{.sample_id = 1,
                   .item_id = SOME_UID,
                   .qty = 12345,
                   .norm = 2'500'000,
                   .worktime = 3600,
                   .piece_percent = 5050,
                   .due_date = NaiveDateTime{NaiveDateTime::from_ymd_hms(2024, 1, 2, 3, 4, 5).secs, 500'000'000},
                   .opt_date = NaiveDateTime::from_ymd_hms(2024, 2, 3),
                   .opt_id = SOME_UID,
                   .opt_count = 3,
                   .note = "stored \\\\ text",
                   .made_note = MADE,
                   .erp_basis = MultiType::of_uid(SOME_UID),
                   .is_incorrect = true,
                   .item_code = "A-1",
                   .ext_qty = 7,
                   .ext_note = "e"};
}

// Every optional value absent, negative numbers, a text basis.
SampleRow absent_row() {
  return SampleRow{.sample_id = 2,
                   .qty = -5,
                   .worktime = -3600,
                   .due_date = NaiveDateTime::from_ymd_hms(2024, 1, 1),
                   .erp_basis = MultiType::of_string("осн-2")};
}

// n rows like absent_row with sample_id 1..n and qty 0..n-1, so a key count and maximum show
// whether each row arrived once.
std::vector<SampleRow> numbered_rows(int32_t n) {
  std::vector<SampleRow> rows(size_t(n), absent_row());
  for (int32_t i = 0; i < n; ++i) {
    rows[size_t(i)].sample_id = i + 1;
    rows[size_t(i)].qty = i;
  }
  return rows;
}

class TableWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The external samples table comes from DDL; the internal tables are generated from the sample
    // metadata before any write.
    external_db.exec(testing::SAMPLES_EXTERNAL_DDL);
    GlobalParams global = testing::global_params_for(external_db, &internal_db);
    external = Ctx::connect_to_external_db(global);
    internal = Ctx::connect_to_internal_db_if_needed(global, testing::sample_meta_data());
    create_internal_schema(internal->client(), internal->meta_data);
  }

  // Options that count into `recorder`.
  WriteOptions options(int32_t variant_id, bool is_extension, uint64_t batch_size) {
    // The recorder is passed as statistics; tests that want none clear opts.statistics afterwards.
    return WriteOptions::make(variant_id, is_extension, WriteBatchSize::of(batch_size), recorder);
  }

  template <class Rows>
  void write(Ctx& ctx, const Rows& rows, WriteOptions opts) {
    TransactionCtx tx = ctx.start_transaction();
    write_to_db(tx, "samples", rows, params, &params, opts);
    tx.commit();
  }

  PgTestDb external_db{testing::EXTERNAL_SCHEMA};
  PgTestDb internal_db;
  std::unique_ptr<Ctx> external;
  std::unique_ptr<Ctx> internal;
  PlanParams params = testing::sample_plan_params();
  RecordingStatistics recorder;
};

TEST_F(TableWriterTest, ExternalTableReceivesValuesAsHeld) {
  write(*external, std::vector<SampleRow>{full_row(), absent_row()}, options(SECTION_MRP, false, 1));
  Rows rows = external_db.query_rows("SELECT * FROM samples ORDER BY sample_id");
  ASSERT_EQ(rows.size(), 2u);
  // plan_id and section_id come from the params and the options, not the row; the stored note
  // arrives with one backslash and the made note with its bytes unchanged.
  EXPECT_EQ(rows[0], (Row{PLAN_TEXT, MRP_TEXT, "1", SOME_UID_TEXT, "12345", "2500000", "3600", "5050",
                          "2024-01-02 03:04:05.5", "2024-02-03 00:00:00", SOME_UID_TEXT, "3", "stored \\ text", MADE,
                          "1", SOME_UID_TEXT, "t", "A-1", "7", "e"}));
  // An absent uid is written as the zero uid text, absent optional numbers and dates as NULL, and
  // absent texts as empty strings.
  EXPECT_EQ(rows[1], (Row{PLAN_TEXT, MRP_TEXT, "2", std::string(Uid::ZERO_TEXT), "-5", "0", "-3600", std::nullopt,
                          "2024-01-01 00:00:00", std::nullopt, std::string(Uid::ZERO_TEXT), std::nullopt, "", "", "5",
                          "осн-2", "f", "", "0", ""}));

  // An extension row rewrites the same columns outside.
  write(*external, std::vector<SampleRow>{full_row()}, options(SECTION_APS, true, 10));
  // The APS rows are picked out by the last digit of their section id.
  EXPECT_EQ(external_db.query_rows("SELECT section_id, ext_qty, ext_note FROM samples WHERE section_id LIKE '%3'"),
            (Rows{{"00000000-0000-0000-0000-000000000003", "7", "e"}}));
}

TEST_F(TableWriterTest, InternalMainTableGetsScaledNumbersReferencesAndDefaults) {
  write(*internal, std::vector<SampleRow>{full_row(), absent_row()}, options(SECTION_MRP, false, 1));
  Rows rows = internal_db.query_rows("SELECT * FROM _doc101 ORDER BY _fld3");
  ASSERT_EQ(rows.size(), 2u);
  // The bytea puts an id's fourth and fifth groups first, then the third, second and first:
  // 11111111-2222-3333-4444-555555555555 becomes 4444, 555555555555, 3333, 2222, 11111111.
  const std::string plan_bytea = "\\x44445555555555553333222211111111";
  const std::string mrp_bytea = "\\x00000000000000020000000000000000";
  const std::string uid_bytea = "\\x0123456789abcdefcdef89ab01234567";
  // _fld1.._fld14, the four _fld15 columns, _fld16, then the unused
  // _fld19.._fld24 with their defaults.
  EXPECT_EQ(rows[0],
            (Row{plan_bytea, mrp_bytea, "1", uid_bytea, "12.345", "2.500000", "3600.000", "50.50",
                 "2024-01-02 03:04:05.5", "2024-02-03 00:00:00", SOME_UID_TEXT, "3", "stored \\ text", MADE, "1",
                 uid_bytea, "\\x00000000", "", "t", ZERO_BYTEA, "0", "f", "1970-01-01 00:00:00", "", "0"}));
  // Scaled columns: qty -5 becomes -0.005, as 12345 became 12.345 and 5050 became 50.50 above;
  // absent dates take 1970-01-01 and absent uids the zero bytea instead of NULL.
  EXPECT_EQ(rows[1],
            (Row{plan_bytea, mrp_bytea, "2", ZERO_BYTEA, "-0.005", "0.000000", "-3600.000", "0.00",
                 "2024-01-01 00:00:00", "1970-01-01 00:00:00", std::string(Uid::ZERO_TEXT), "0", "", "", "5",
                 ZERO_BYTEA, "\\x00000000", "осн-2", "f", ZERO_BYTEA, "0", "f", "1970-01-01 00:00:00", "", "0"}));

  // The writer's column list covers every column of the generated table.
  EXPECT_EQ(internal_db.query_rows("SELECT count(*) FROM information_schema.columns WHERE table_name = '_doc101'"),
            (Rows{{"25"}}));
}

TEST_F(TableWriterTest, InternalExtensionTableGetsCommonAndExtensionColumns) {
  // An extension write fills only _doc101x, with the plan, section and sample keys, ext_qty scaled
  // from 7 to 0.007, and ext_note.
  write(*internal, std::vector<SampleRow>{full_row()}, options(SECTION_MRP, true, 1));
  EXPECT_EQ(internal_db.query_rows("SELECT * FROM _doc101x"),
            (Rows{{"\\x44445555555555553333222211111111", "\\x00000000000000020000000000000000", "1", "0.007", "e",
                   "f"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT count(*) FROM _doc101"), (Rows{{"0"}}));
}

TEST_F(TableWriterTest, BatchesAndStatisticsCounters) {
  struct Case {
    int32_t rows;
    size_t batch_size;
    bool statistics;
    std::vector<std::string> calls;
  };
  // totals gives the batch count and rows once, then each batch number is set before its batch:
  // 2500 rows in batches of 1000 make three, set when 0, 1000 and 2000 rows are in the table.
  const Case cases[] = {
      {2500, 1000, true, {"totals 3 2500", "batch 1 after 0", "batch 2 after 1000", "batch 3 after 2000"}},
      {1000, 1000, true, {"totals 1 1000", "batch 1 after 0"}},
      {3, 1, true, {"totals 3 3", "batch 1 after 0", "batch 2 after 1", "batch 3 after 2"}},
      {5, 1000, false, {}},
  };
  // Each case runs on both sides, each in a transaction that first deletes the table's rows.
  for (Ctx* ctx : {external.get(), internal.get()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fmt::format("{} rows, batches of {}, internal {}", c.rows, c.batch_size, ctx->is_internal));
      std::string table = ctx->is_internal ? "_doc101" : "samples";
      recorder.calls.clear();
      recorder.conn = ctx->client();
      recorder.table = table;
      TransactionCtx tx = ctx->start_transaction();
      tx.execute(fmt::format("DELETE FROM {}", table));
      WriteOptions opts = options(SECTION_MRP, false, c.batch_size);
      // Without statistics no counter is called at all.
      if (!c.statistics) opts.statistics = nullptr;
      write_to_db(tx, "samples", numbered_rows(c.rows), params, &params, opts);
      EXPECT_EQ(recorder.calls, c.calls);
      recorder.conn = nullptr;
      tx.commit();
      PgTestDb& db = ctx->is_internal ? internal_db : external_db;
      std::string key = ctx->is_internal ? "_fld3" : "sample_id";
      // Count, distinct count and maximum of the key all equal the row count only when each
      // numbered row arrived exactly once.
      EXPECT_EQ(db.query_rows(fmt::format("SELECT count(*), count(DISTINCT {0}), max({0}) FROM {1}", key, table)),
                (Rows{{std::to_string(c.rows), std::to_string(c.rows), std::to_string(c.rows)}}));
    }
  }
}

TEST_F(TableWriterTest, RowsMayBePointersIntoATable) {
  std::vector<SampleRow> table = numbered_rows(10);
  std::vector<const SampleRow*> even;
  for (const SampleRow& row : table)
    if (row.sample_id % 2 == 0) even.push_back(&row);
  // Only the even-numbered rows are passed, as pointers, in batches of two; the aggregate shows
  // just those ids.
  write(*external, even, options(SECTION_MRP, false, 2));
  EXPECT_EQ(external_db.query_rows("SELECT string_agg(sample_id::text, ',' ORDER BY sample_id) FROM samples"),
            (Rows{{"2,4,6,8,10"}}));
}

TEST_F(TableWriterTest, EmptyTableSendsNothingAndCountsNothing) {
  recorder.calls.clear();
  write(*external, std::vector<SampleRow>{}, options(SECTION_MRP, false, 10));
  write(*internal, std::vector<SampleRow>{}, options(SECTION_MRP, true, 10));
  EXPECT_TRUE(recorder.calls.empty());
  // No COPY statement was prepared on either connection.
  EXPECT_TRUE(external->ctx_helper.statement_indices.empty());
  EXPECT_TRUE(internal->ctx_helper.statement_indices.empty());
}

TEST_F(TableWriterTest, StatementIsPreparedOncePerConnectionAndText) {
  write(*external, numbered_rows(3), options(SECTION_MRP, false, 2));
  write(*external, numbered_rows(2), options(SECTION_APS, false, 1));
  // Two writes differing in section and batch size share one cached statement, since the COPY text
  // names only the table and its columns.
  ASSERT_EQ(external->ctx_helper.statement_indices.size(), 1u);
  EXPECT_EQ(external->ctx_helper.statement_indices.begin()->first,
            "COPY samples (plan_id,section_id,sample_id,item_id,qty,norm,worktime,piece_percent,due_date,opt_date,"
            "opt_id,opt_count,note,made_note,erp_basis_1c_type,erp_basis_id,is_incorrect,item_code,ext_qty,ext_note) "
            "FROM stdin WITH (DELIMITER '\x02')");
  write(*internal, numbered_rows(1), options(SECTION_MRP, false, 1));
  write(*internal, numbered_rows(1), options(SECTION_MRP, true, 1));
  // The internal main and extension tables have different COPY texts, so they add two entries;
  // internal names are quoted.
  ASSERT_EQ(internal->ctx_helper.statement_indices.size(), 2u);
  EXPECT_TRUE(internal->ctx_helper.statement_indices.contains(
      "COPY \"_doc101x\" (\"_fld1x\",\"_fld2x\",\"_fld3x\",\"_fld17x\",\"_fld18x\",\"_fld21x\") FROM stdin WITH "
      "(DELIMITER '\x02')"));
}

TEST_F(TableWriterTest, FailingBatchLeavesNothingCommitted) {
  // Rows above 2100 violate the check, so the third batch of 1000 fails.
  external_db.exec("ALTER TABLE samples ADD CHECK (sample_id <= 2100)");
  recorder.calls.clear();
  recorder.conn = external->client();
  recorder.table = "samples";
  {
    // The transaction is dropped uncommitted when the block ends after the throw.
    TransactionCtx tx = external->start_transaction();
    EXPECT_THROW(write_to_db(tx, "samples", numbered_rows(2500), params, &params,
                             options(SECTION_MRP, false, 1000)),
                 Error);
    recorder.conn = nullptr;
  }
  // All three batch numbers were set before the failure, the counts showing the first two batches
  // already copied.
  EXPECT_THAT(recorder.calls,
              ElementsAre("totals 3 2500", "batch 1 after 0", "batch 2 after 1000", "batch 3 after 2000"));
  // The rollback removes the first two batches as well.
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM samples"), (Rows{{"0"}}));
  // The connection goes on working.
  write(*external, numbered_rows(5), options(SECTION_MRP, false, 1000));
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM samples"), (Rows{{"5"}}));
}

TEST_F(TableWriterTest, BatchLargerThanAPieceArrivesWhole) {
  // Rows of 100 kB: a batch of five is sent in several pieces, cut inside lines.
  std::vector<SampleRow> rows = numbered_rows(7);
  // Row n gets a note of 100000 + n copies of the letter n places after a, so length and content
  // prove each row arrived whole.
  for (SampleRow& row : rows) row.note = std::string(100'000 + size_t(row.sample_id), char('a' + row.sample_id));
  recorder.calls.clear();
  write(*external, rows, options(SECTION_MRP, false, 5));
  // conn is unset here, so counts show as ?; seven rows in batches of five make two.
  EXPECT_THAT(recorder.calls, ElementsAre("totals 2 7", "batch 1 after ?", "batch 2 after ?"));
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM samples WHERE length(note) = 100000 + sample_id "
                                   "AND note = repeat(chr(ascii('a') + sample_id), 100000 + sample_id)"),
            (Rows{{"7"}}));
}

// A row read from one table and written to another: its text goes back as
// stored, so it round-trips byte for byte.
struct NoteRow {
  int32_t id = 0;
  std::string note;

  template <class Reader>
  static NoteRow read_from_row(Reader& reader, const NoData&) {
    NoteRow row;
    row.id = reader.template get_parsed<int32_t>("id");
    row.note = reader.template get_parsed<std::string>("note");
    return row;
  }
  template <class W>
  void write_row_main(W& w, const NoData&, bool, int32_t) const {
    // Values are put by column name, matching the notes tables.
    w.put("id", id);
    w.put("note", note);
  }
};

TEST_F(TableWriterTest, StoredTextsRoundTripAndMadeTextsArriveIntact) {
  // Texts with a backslash, a newline and carriage return, the 0x02 delimiter byte, a tab with a
  // literal \N, non-ASCII letters and an empty string.
  external_db.exec(
      "CREATE TABLE notes_in (id integer, note text); CREATE TABLE notes_out (id integer, note text);"
      "INSERT INTO notes_in VALUES (1, E'back\\\\slash'), (2, E'line\\nbreak\\rreturn'), (3, E'delim\\x02iter'), "
      "(4, E'tab\\tand \\\\N'), (5, 'юникод'), (6, '')");
  TransactionCtx tx = external->start_transaction();
  std::vector<NoteRow> notes = tx.read_table_from_db<NoteRow>("notes_in", std::nullopt, NoData{});
  // The reader keeps each text in COPY's escaped form, and the writer sends such stored texts back
  // as they are, here in batches of four.
  write_to_db(tx, "notes_out", notes, NoData{}, &params, options(SECTION_COMMON, false, 4));
  tx.commit();
  // IS NOT DISTINCT FROM compares every pair, so all six must match byte for byte.
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM notes_in i JOIN notes_out o USING (id) "
                                   "WHERE i.note IS NOT DISTINCT FROM o.note"),
            (Rows{{"6"}}));

  // A made text with the same bytes, written on both sides, arrives as made.
  write(*external, std::vector<SampleRow>{full_row()}, options(SECTION_MRP, false, 1));
  write(*internal, std::vector<SampleRow>{full_row()}, options(SECTION_MRP, false, 1));
  // MADE holds raw backslash, 0x02, newline and carriage return bytes, and both tables must hold
  // them unchanged.
  EXPECT_EQ(external_db.query_rows("SELECT made_note, count(*) OVER () FROM samples"), (Rows{{MADE, "1"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT _fld14, count(*) OVER () FROM _doc101"), (Rows{{MADE, "1"}}));
}

TEST_F(TableWriterTest, ProgressLines) {
  // Empties the external log table before the cases run.
  external_db.exec("TRUNCATE plan_text_log");
  struct Case {
    int64_t every;
    bool statistics;
    std::vector<std::string> lines;
  };
  // every 0 and 1000 both give a line after the first and second batch of 1000, 2000 only the line
  // at 2000, -1 none, and without statistics none; no line is expected at 2500.
  const Case cases[] = {
      {0, true, {"Записано строк: 1000 / 2500", "Записано строк: 2000 / 2500"}},
      {1000, true, {"Записано строк: 1000 / 2500", "Записано строк: 2000 / 2500"}},
      {2000, true, {"Записано строк: 2000 / 2500"}},
      {-1, true, {}},
      {0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("every {} statistics {}", c.every, c.statistics));
    GlobalParams global = testing::global_params_for(external_db);
    global.text_log_level = 1;
    init_global_logging_client(global, MetaData{});
    params.log_writing_to_db_progress_every_x_rows = c.every;
    WriteOptions opts = options(SECTION_MRP, false, 1000);
    if (!c.statistics) opts.statistics = nullptr;
    ::testing::internal::CaptureStdout();
    {
      // Not committed, so each case starts from the same empty table.
      TransactionCtx tx = external->start_transaction();
      write_to_db(tx, "samples", numbered_rows(2500), params, &params, opts);
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    reset_global_logging_client_for_tests();
    std::vector<std::string> progress;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("Записано строк") != std::string::npos) progress.push_back(line.substr(std::string("[INFO]: ").size()));
    EXPECT_EQ(progress, c.lines);
    // Every case still logs the heading and duration lines.
    EXPECT_THAT(out, HasSubstr("[INFO]: Запись \"samples\" во внешнюю базу..."));
    EXPECT_THAT(out, HasSubstr("[INFO]: Длительность: "));
  }
}

TEST_F(TableWriterTest, EmptyTableIsLogged) {
  GlobalParams global = testing::global_params_for(external_db);
  global.text_log_level = 1;
  init_global_logging_client(global, MetaData{});
  ::testing::internal::CaptureStdout();
  write(*internal, std::vector<SampleRow>{}, options(SECTION_MRP, false, 10));
  std::string out = ::testing::internal::GetCapturedStdout();
  reset_global_logging_client_for_tests();
  // An empty table logs the heading and a line saying the table is empty, and nothing more.
  EXPECT_EQ(out, "[INFO]: \n[INFO]: Таблица \"samples\" пустая\n");
}

TEST_F(TableWriterTest, TableMissingFromTheMetadataStopsBeforeAnyStatement) {
  // An unknown table name exits with code 101 on the metadata lookup, and the message names the
  // missing key.
  EXPECT_EXIT(
      {
        TransactionCtx tx = internal->start_transaction();
        write_to_db(tx, "no_such_table", numbered_rows(1), params, &params,
                    options(SECTION_MRP, false, 1));
      },
      ExitedWithCode(101), HasSubstr("no entry found for key"));
}

}  // namespace
}  // namespace tekro
