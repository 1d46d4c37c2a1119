// The plan's write queue: read from `meta_tables_write_queue` on the real
// server, section texts turned into codes, rows sorted by line number and
// keyed with the later row winning.
#include "params/plan_sections.h"
#include "writing/tables_write_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/result_row_fixture.h"

namespace tekro {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using testing::PgTestDb;

// Checks how the plan's write queue is read from the PostgreSQL test server and built in memory.
// read_queue runs TablesWriteQueue::read_from_db inside one committed transaction, and row_of
// looks a row up through table_pg_name_to_row_i. The tests check four things: rows come back
// ordered by line number; the key (table name, section code, extension flag) points at the row
// with the higher line number; queue ids match whatever their letter case; and section texts map
// to codes only when spelt exactly.
const Uid QUEUE = Uid::from_uid_str("aaaaaaaa-0000-0000-0000-000000000001");
const Uid OTHER_QUEUE = Uid::from_uid_str("aaaaaaaa-0000-0000-0000-000000000002");

// Opens its own connection for each read, so the rows inserted through db.exec must already be
// visible to it.
TablesWriteQueue read_queue(PgTestDb& db, const Uid& queue_id) {
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  TransactionCtx tx = ctx->start_transaction();
  TablesWriteQueue queue = TablesWriteQueue::read_from_db(tx, queue_id);
  tx.commit();
  return queue;
}

// SIZE_MAX stands for "no such key" so that tests can assert a key's absence by comparing with it.
size_t row_of(const TablesWriteQueue& queue, std::string name, int32_t variant_id, bool is_extension) {
  auto it = queue.table_pg_name_to_row_i.find(WriteQueueKey{std::move(name), variant_id, is_extension});
  return it == queue.table_pg_name_to_row_i.end() ? SIZE_MAX : it->second;
}

TEST(WriteQueueTest, ReadSortedAndKeyed) {
  PgTestDb db(testing::EXTERNAL_SCHEMA);
  // Eight rows belong to QUEUE and one to OTHER_QUEUE. The OTHER_QUEUE row must not appear in the
  // result.
  db.exec(fmt::format(
      "INSERT INTO meta_tables_write_queue (write_queue_id, section_code, line_number, queue_number, table_pg_name, "
      "is_table, write_external, write_internal, is_extension) VALUES "
      "('{0}', 'MRP', 5, 1, 'requirements', true, true, false, false),"
      "('{0}', NULL, 1, 0, 'reading_data', false, false, false, false),"
      "('{0}', 'APS', 3, 2, 'requirements', true, false, true, true),"
      "('{0}', 'Common', 9, 1, 'messages', true, true, true, false),"
      "('{0}', 'Common', 4, 1, 'messages', true, false, false, false),"
      "('{0}', 'MES', -2, 4, 'resources', 'true', 't', 'f', 'false'),"
      "('{0}', '', 7, 0, 'finished', false, false, false, false),"
      "('{0}', 'MRP', 6, 1, 'requirements', true, true, true, true),"
      "('{1}', 'MRP', 1, 1, 'other_queue', true, true, true, false)",
      QUEUE, OTHER_QUEUE));
  TablesWriteQueue queue = read_queue(db, QUEUE);

  std::vector<int32_t> line_numbers;
  for (const TableQueueRow& row : queue.rows) line_numbers.push_back(row.line_number);
  // Line -2 comes first, so negative line numbers sort before the rest. Insertion order plays no
  // part.
  EXPECT_EQ(line_numbers, (std::vector<int32_t>{-2, 1, 3, 4, 5, 6, 7, 9}));

  // This row's booleans were inserted as the texts 'true', 't', 'f' and 'false', which the server
  // casts to booleans.
  const TableQueueRow& mes = queue.rows[0];
  EXPECT_EQ(mes.table_pg_name, "resources");
  EXPECT_EQ(mes.section, "MES");
  EXPECT_EQ(mes.variant_id, SECTION_MES);
  EXPECT_EQ(mes.queue_number, 4);
  EXPECT_TRUE(mes.is_table && mes.write_external);
  EXPECT_FALSE(mes.write_internal || mes.is_extension);
  const TableQueueRow& aps = queue.rows[2];
  EXPECT_EQ(aps.variant_id, SECTION_APS);
  EXPECT_TRUE(aps.write_internal && aps.is_extension);
  EXPECT_FALSE(aps.write_external);
  // A NULL and an empty section are both "no section".
  EXPECT_EQ(queue.rows[1].section, "");
  EXPECT_EQ(queue.rows[1].variant_id, 0);
  EXPECT_EQ(queue.rows[6].variant_id, 0);

  // Both "messages" rows stay; the key finds the later one (line 9).
  EXPECT_EQ(queue.rows[row_of(queue, "messages", SECTION_COMMON, false)].line_number, 9);
  EXPECT_EQ(queue.rows[3].table_pg_name, "messages");
  // Section and extension flag are part of the key.
  EXPECT_EQ(queue.rows[row_of(queue, "requirements", SECTION_MRP, false)].line_number, 5);
  EXPECT_EQ(queue.rows[row_of(queue, "requirements", SECTION_MRP, true)].line_number, 6);
  EXPECT_EQ(queue.rows[row_of(queue, "requirements", SECTION_APS, true)].line_number, 3);
  // No row has the APS code with a false extension flag, so this key is absent.
  EXPECT_EQ(row_of(queue, "requirements", SECTION_APS, false), SIZE_MAX);
  EXPECT_EQ(queue.rows[row_of(queue, "reading_data", 0, false)].line_number, 1);
  // Names match exactly.
  EXPECT_EQ(row_of(queue, "Messages", SECTION_COMMON, false), SIZE_MAX);
  // The eight rows give seven keys: the two "messages" rows share one key.
  EXPECT_EQ(queue.table_pg_name_to_row_i.size(), 7u);

  // An id with no rows gives an empty queue rather than an error.
  TablesWriteQueue empty = read_queue(db, Uid::from_uid_str("bbbbbbbb-0000-0000-0000-000000000000"));
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.table_pg_name_to_row_i.empty());
}

TEST(WriteQueueTest, RowsAreFoundWhateverTheCaseTheirIdIsStoredIn) {
  PgTestDb db(testing::EXTERNAL_SCHEMA);
  // The first three stored ids differ from this one only in letter case. The fourth ends in BD
  // instead of BC, so it is a different id and must be left out.
  const Uid queue = Uid::from_uid_str("aaaaaaaa-0000-0000-0000-0000000000bc");
  db.exec(
      "INSERT INTO meta_tables_write_queue (write_queue_id, section_code, line_number, queue_number, table_pg_name, "
      "is_table, write_external, write_internal, is_extension) VALUES "
      "('aaaaaaaa-0000-0000-0000-0000000000bc', 'MRP', 1, 1, 'requirements', true, true, true, false),"
      "('AAAAAAAA-0000-0000-0000-0000000000BC', 'MRP', 2, 1, 'resources', true, true, true, false),"
      "('aAaAaAaA-0000-0000-0000-0000000000Bc', 'MRP', 3, 1, 'reserves', true, true, true, false),"
      "('AAAAAAAA-0000-0000-0000-0000000000BD', 'MRP', 4, 1, 'builds', true, true, true, false)");
  TablesWriteQueue read = read_queue(db, queue);
  std::vector<std::string> names;
  for (const TableQueueRow& row : read.rows) names.push_back(row.table_pg_name);
  EXPECT_EQ(names, (std::vector<std::string>{"requirements", "resources", "reserves"}));
}

TEST(WriteQueueTest, SectionTexts) {
  // The empty text means "no section" and maps to 0.
  EXPECT_EQ(section_code_to_variant_id(""), 0);
  EXPECT_EQ(section_code_to_variant_id("Common"), SECTION_COMMON);
  EXPECT_EQ(section_code_to_variant_id("MRP"), SECTION_MRP);
  EXPECT_EQ(section_code_to_variant_id("APS"), SECTION_APS);
  EXPECT_EQ(section_code_to_variant_id("MES"), SECTION_MES);
  // Parsed from the COPY null and from the inspection placeholder.
  EXPECT_EQ(section_code_to_variant_id(parse_field<std::string>("\\N")), 0);
  EXPECT_EQ(section_code_to_variant_id(parse_field<std::string>(INSPECTION_PLACEHOLDER)), 0);
}

TEST(WriteQueueDeathTest, UnknownSectionTextStops) {
  // Each text differs from a known section only in letter case or in a space. The process must
  // exit with code 101, and its message must quote the text.
  for (std::string_view text : {"common", "COMMON", "Common ", " MRP", "mes"})
    EXPECT_EXIT(section_code_to_variant_id(text), ExitedWithCode(101), HasSubstr(fmt::format("\"{}\"", text)));
}

TEST(WriteQueueTest, EqualLineNumbersKeepEveryRow) {
  std::vector<TableQueueRow> rows;
  for (int32_t i = 0; i < 40; ++i)
    rows.push_back(TableQueueRow{.line_number = i % 3, .table_pg_name = fmt::format("t{}", i), .variant_id = 2});
  TablesWriteQueue queue = TablesWriteQueue::from_rows(rows);
  ASSERT_EQ(queue.rows.size(), 40u);
  EXPECT_TRUE(std::is_sorted(queue.rows.begin(), queue.rows.end(),
                             [](const auto& a, const auto& b) { return a.line_number < b.line_number; }));
  // Since every name is distinct, each of the 40 rows gets its own key.
  EXPECT_EQ(queue.table_pg_name_to_row_i.size(), 40u);
  // Each key's index must point at the row that carries the key's own name.
  for (const auto& [key, i] : queue.table_pg_name_to_row_i) EXPECT_EQ(queue.rows[i].table_pg_name, key.table_pg_name);
}

}  // namespace
}  // namespace tekro
