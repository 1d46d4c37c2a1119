// Writing a plan's user messages, their item references and the message
// types to both databases: every column, absent values on each side, the
// replacement of earlier rows, and the failures.
#include <gtest/gtest.h>

#include <functional>

#include "core/error.h"
#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/transaction_ctx.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"
#include "support/db_params.h"
#include "support/message_tables_fixture.h"
#include "support/pg_test_db.h"
#include "writing/message_tables.h"
#include "writing/plan_statistics.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;
using testing::section_uid;
using testing::uid_hex;

// Every test writes PLAN; OTHER_PLAN only owns pre-inserted rows that writes for PLAN must leave
// in place.
const Uid PLAN = Uid::from_uid_str("11111111-2222-3333-4444-555555555555");
const Uid OTHER_PLAN = Uid::from_uid_str("99999999-2222-3333-4444-555555555555");
const Uid ITEM_A = Uid::from_uid_str("aaaaaaaa-0000-0000-0000-000000000001");
const Uid ITEM_B = Uid::from_uid_str("bbbbbbbb-0000-0000-0000-000000000002");
const Uid ITEM_C = Uid::from_uid_str("cccccccc-0000-0000-0000-000000000003");
const Uid BOM = Uid::from_uid_str("dddddddd-0000-0000-0000-000000000004");
// The hex text of the zero Uid, 16 bytes as 32 digits, as encode(..., 'hex') returns it for unset
// uid columns.
const std::string ZERO_HEX(32, '0');

class MessageTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MetaData meta = testing::message_tables_meta_data();
    GlobalParams global = testing::global_params_for(external_db, &internal_db);
    // Each connection gets its own clone of the same metadata, and create_internal_schema builds
    // the internal tables from it.
    external = Ctx::connect_to_external_db(global);
    external->meta_data = meta.clone();  // the driver's external connection holds the metadata read
    internal = Ctx::connect_to_internal_db_if_needed(global, meta.clone());
    create_internal_schema(internal->client(), meta);
    params.plan_id = PLAN;
    // With a batch size of 2, the four messages of four_messages span more than one batch.
    params.write_batch_size = WriteBatchSize::of(2);
    // Section type codes 1 to 4 map to known Uids, so each row's section column can be compared
    // with section_uid(code).
    for (int32_t code = 1; code <= 4; ++code) params.plan_section_type_to_uid[code] = section_uid(code);
  }

  // Writes the three tables into both databases, one transaction each.
  void write_all(const MessagesData& data) {
    // Both databases get the same data in section 1; each transaction is committed before the next
    // database is written.
    for (Ctx* ctx : {external.get(), internal.get()}) {
      TransactionCtx tx = ctx->start_transaction();
      write_messages_to_db(data, params, tx, 1, counters);
      write_message_references_to_db(data, params, tx, 1, counters);
      write_message_types_to_db(params, tx, 1, counters);
      tx.commit();
    }
  }

  // Raising messages echoes them on standard output; capturing and discarding that output keeps
  // the test run quiet.
  static MessagesData quiet(const std::function<void(MessagesData&)>& raise) {
    MessagesData data;
    ::testing::internal::CaptureStdout();
    raise(data);
    ::testing::internal::GetCapturedStdout();
    return data;
  }

  PgTestDb external_db{testing::EXTERNAL_SCHEMA}, internal_db;
  std::unique_ptr<Ctx> external, internal;
  PlanParams params;
  // params is declared before counters, so it is already constructed when counters is built from
  // it.
  PlanStatisticsCounters counters{params};  // params.write_plan_statistics is off: counts nothing
};

// Gives messages 1 to 4: the first has four objects and items A, B and C, the second one string
// object, the third no objects but a bom, and the fourth one object and item B.
MessagesData four_messages() {
  MessagesData data;
  ::testing::internal::CaptureStdout();
  data.log_to_db_with_item_references(
      message_type::DEPENDENCY_CYCLE,
      MessageRefData{.objects = {{16, "builds"}, {0, "product_id"}, {2, ITEM_A.to_string()}, {19, "c"}}},
      {ITEM_A, ITEM_B, ITEM_C});
  data.log_to_db(message_type::UNKNOWN_PLAN_PARAMETER, MessageRefData::new1(object_type::STRING, "run_mrpp"));
  MessageRefData with_bom = MessageRefData::new0();
  with_bom.bom_id = BOM;
  data.log_to_db(message_type::DUPLICATE_PRIMARY_KEY, with_bom);
  data.log_to_db_with_item_references(message_type::INVALID_FOREIGN_KEY, MessageRefData::new1(16, "items"), {ITEM_B});
  ::testing::internal::GetCapturedStdout();
  return data;
}

TEST_F(MessageTablesTest, WritesEveryColumnToBothDatabases) {
  MessagesData data = four_messages();
  write_all(data);

  // common is the Uid of section 1, the section write_all passes; zero is the zero Uid's text.
  const std::string plan = PLAN.to_string(), common = section_uid(1).to_string(), zero(Uid::ZERO_TEXT);
  Rows external_rows = external_db.query_rows("SELECT * FROM messages ORDER BY message_id");
  ASSERT_EQ(external_rows.size(), 4u);
  // The dates as recorded (the server keeps microseconds).
  for (const Message& m : data.messages) {
    Rows same = external_db.query_rows(fmt::format(
        "SELECT 1 FROM messages WHERE message_id = {} AND date = '{}'::timestamp", m.message_id, m.date));
    EXPECT_EQ(same.size(), 1u) << m.message_id;
    external_rows[size_t(m.message_id - 1)][4] = std::nullopt;
  }
  // External side: unset object codes are NULL with an empty text, and unset item and bom ids hold
  // the zero Uid; only message 3 has a bom, in the last column.
  EXPECT_EQ(external_rows,
            (Rows{
                {plan, common, "1", "12", std::nullopt, "16", "builds", "0", "product_id", "2", ITEM_A.to_string(),
                 "19", "c", zero, zero},
                {plan, common, "2", "14", std::nullopt, "17", "run_mrpp", std::nullopt, "", std::nullopt, "",
                 std::nullopt, "", zero, zero},
                {plan, common, "3", "20", std::nullopt, std::nullopt, "", std::nullopt, "", std::nullopt, "",
                 std::nullopt, "", zero, BOM.to_string()},
                {plan, common, "4", "13", std::nullopt, "16", "items", std::nullopt, "", std::nullopt, "",
                 std::nullopt, "", zero, zero},
            }));

  const std::string plan_hex = uid_hex(PLAN), common_hex = uid_hex(section_uid(1));
  // Internal side: uids are bytes and are read back as hex; unset object codes become 0 rather
  // than NULL; object texts, including ITEM_A's text in message 1, stay as given.
  EXPECT_EQ(internal_db.query_rows(
                "SELECT encode(_fld101rref, 'hex'), encode(_fld102rref, 'hex'), _fld103::text, _fld104::text, "
                "_fld106::text, _fld107, _fld108::text, _fld109, _fld110::text, _fld111, _fld112::text, _fld113, "
                "encode(_fld114rref, 'hex'), encode(_fld115rref, 'hex'), _fld116, encode(_fld117rref, 'hex') "
                "FROM _inforg4210 ORDER BY _inforg4210._fld103"),
            (Rows{
                {plan_hex, common_hex, "1", "12", "16", "builds", "0", "product_id", "2", ITEM_A.to_string(), "19",
                 "c", ZERO_HEX, ZERO_HEX, "", ZERO_HEX},
                {plan_hex, common_hex, "2", "14", "17", "run_mrpp", "0", "", "0", "", "0", "", ZERO_HEX, ZERO_HEX, "",
                 ZERO_HEX},
                {plan_hex, common_hex, "3", "20", "0", "", "0", "", "0", "", "0", "", ZERO_HEX, uid_hex(BOM), "",
                 ZERO_HEX},
                {plan_hex, common_hex, "4", "13", "16", "items", "0", "", "0", "", "0", "", ZERO_HEX, ZERO_HEX, "",
                 ZERO_HEX},
            }));
  // Dates on the internal side are checked the same way, one row per message id.
  for (const Message& m : data.messages)
    EXPECT_EQ(internal_db
                  .query_rows(fmt::format("SELECT 1 FROM _inforg4210 WHERE _fld103 = {} AND _fld105 = '{}'::timestamp",
                                          m.message_id, m.date))
                  .size(),
              1u);

  // Reference ids run over all messages: the three items of message 1 take ids 1 to 3, and message
  // 4's item takes id 4.
  const Rows expected_references = {
      {plan, common, "1", "1", ITEM_A.to_string()},
      {plan, common, "2", "1", ITEM_B.to_string()},
      {plan, common, "3", "1", ITEM_C.to_string()},
      {plan, common, "4", "4", ITEM_B.to_string()},
  };
  EXPECT_EQ(external_db.query_rows("SELECT * FROM message_references ORDER BY message_reference_id"),
            expected_references);
  EXPECT_EQ(internal_db.query_rows("SELECT encode(_fld201rref, 'hex'), encode(_fld202rref, 'hex'), _fld203::text, "
                                   "_fld204::text, encode(_fld205rref, 'hex') FROM _inforg4220 ORDER BY _inforg4220._fld203"),
            (Rows{{plan_hex, common_hex, "1", "1", uid_hex(ITEM_A)},
                  {plan_hex, common_hex, "2", "1", uid_hex(ITEM_B)},
                  {plan_hex, common_hex, "3", "1", uid_hex(ITEM_C)},
                  {plan_hex, common_hex, "4", "4", uid_hex(ITEM_B)}}));

  // Both databases receive the whole fixed type table, whatever messages were raised.
  Rows expected_types;
  for (const MessageType& t : message_types())
    expected_types.push_back(
        {std::to_string(t.message_type_id), std::to_string(t.severity), std::string(t.name), std::string(t.description)});
  EXPECT_EQ(external_db.query_rows("SELECT * FROM message_types ORDER BY message_type_id"), expected_types);
  Rows internal_types = internal_db.query_rows(
      "SELECT _fld301::text, _fld302::text, _fld303, _fld304 FROM _inforg4230 ORDER BY _inforg4230._fld301");
  EXPECT_EQ(internal_types, expected_types);
  // Every internal type row holds false in that column.
  EXPECT_EQ(internal_db.query_rows("SELECT DISTINCT _fld305::text FROM _inforg4230"), (Rows{{"false"}}));
}

TEST_F(MessageTablesTest, ASecondWriteReplacesThePlansRowsAndTheWholeTypeTable) {
  const std::string other = OTHER_PLAN.to_string(), mrp = section_uid(2).to_string();
  // Pre-existing rows: OTHER_PLAN in section 1 ("x"), PLAN in section_uid(2) ("y"), plus two stale
  // types, 99 and a second row for 13.
  external_db.exec(fmt::format(
      "INSERT INTO messages VALUES ('{0}', '{1}', 1, 13, now(), 16, 'x', NULL, '', NULL, '', NULL, '', '{2}', '{2}'),"
      "('{3}', '{4}', 1, 13, now(), 16, 'y', NULL, '', NULL, '', NULL, '', '{2}', '{2}');"
      "INSERT INTO message_references VALUES ('{0}', '{1}', 1, 1, '{2}'), ('{3}', '{4}', 1, 1, '{2}');"
      "INSERT INTO message_types VALUES (99, 4, 'old', 'old'), (13, 2, 'old', 'old');",
      other, section_uid(1).to_string(), Uid::ZERO_TEXT, PLAN.to_string(), mrp));

  write_all(four_messages());
  MessagesData second = quiet([](MessagesData& d) { d.log_to_db_with_item_references(15, MessageRefData::new1(16, "z"), {ITEM_C}); });
  // Writing the same data twice must not duplicate anything; each write first removes PLAN's
  // section-1 rows.
  write_all(second);
  write_all(second);

  // Sorted on the plan comparison: the other plan's "x", then PLAN's section-2 "y" and section-1
  // "z"; four_messages' rows were replaced by "z".
  EXPECT_EQ(external_db.query_rows("SELECT plan_id = '" + PLAN.to_string() +
                                   "', message_id, object_id1 FROM messages ORDER BY 1, 2, 3"),
            (Rows{{"f", "1", "x"}, {"t", "1", "y"}, {"t", "1", "z"}}))
      << "other plans and other sections are left alone";
  // One reference each for OTHER_PLAN, PLAN's section 2 and message "z".
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM message_references"), (Rows{{"3"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT _fld103::text, _fld107 FROM _inforg4210"), (Rows{{"1", "z"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT _fld204::text, encode(_fld205rref, 'hex') FROM _inforg4220"),
            (Rows{{"1", uid_hex(ITEM_C)}}));
  // Type 99 and the stale 13 are gone, so the whole type table is rewritten: 19 rows with distinct
  // ids.
  EXPECT_EQ(external_db.query_rows("SELECT count(*), count(DISTINCT message_type_id) FROM message_types"),
            (Rows{{"19", "19"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT count(*), count(DISTINCT _fld301) FROM _inforg4230"), (Rows{{"19", "19"}}));

  // A plan without messages: its earlier rows go, nothing is written.
  write_all(MessagesData{});
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM messages WHERE plan_id = '" + PLAN.to_string() + "'"),
            (Rows{{"1"}})) << "only the row of section MRP stays";
  EXPECT_EQ(internal_db.query_rows("SELECT count(*) FROM _inforg4210"), (Rows{{"0"}}));
  EXPECT_EQ(internal_db.query_rows("SELECT count(*) FROM _inforg4220"), (Rows{{"0"}}));
  // The type table is still written when there are no messages.
  EXPECT_EQ(internal_db.query_rows("SELECT count(*) FROM _inforg4230"), (Rows{{"19"}}));
}

TEST_F(MessageTablesTest, AFailedCopyLeavesTheEarlierRows) {
  write_all(four_messages());
  // The check rejects only type 15, so a write holding types 13 and 15 fails partway.
  external_db.exec("ALTER TABLE messages ADD CONSTRAINT no_type_15 CHECK (message_type_id <> 15)");
  MessagesData second = quiet([](MessagesData& d) {
    d.log_to_db(13, MessageRefData::new1(16, "a"));
    d.log_to_db(15, MessageRefData::new1(16, "b"));
  });
  {
    TransactionCtx tx = external->start_transaction();
    // The transaction leaves this block without a commit, which rolls back the delete and the
    // partial copy.
    EXPECT_THROW(write_messages_to_db(second, params, tx, 1, counters), Error);
  }
  EXPECT_EQ(external_db.query_rows("SELECT count(*) FROM messages"), (Rows{{"4"}})) << "the delete was rolled back";
  // The connection is usable again.
  TransactionCtx tx = external->start_transaction();
  write_message_references_to_db(second, params, tx, 1, counters);
  tx.commit();
}

TEST_F(MessageTablesTest, InconsistentCallsStopTheProcess) {
  MessagesData data = four_messages();
  // The messages table is written only in section 1; in section 2 the process exits with code 101
  // and this assertion text.
  EXPECT_EXIT(
      {
        TransactionCtx tx = external->start_transaction();
        write_messages_to_db(data, params, tx, 2, counters);
      },
      ::testing::ExitedWithCode(101), "assertion failed: the table `messages` is not written in section 2");
  EXPECT_EXIT(
      {
        TransactionCtx tx = external->start_transaction();
        write_message_types_to_db(params, tx, 3, counters);
      },
      ::testing::ExitedWithCode(101), "assertion failed");

  // Built directly with five objects, one more than the four the writer accepts.
  MessagesData five_objects;
  five_objects.messages.push_back(Message{.message_id = 1,
                                          .message_type_id = 13,
                                          .objects = {{16, "a"}, {0, "b"}, {0, "c"}, {0, "d"}, {0, "e"}}});
  // The pattern is a regular expression, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        TransactionCtx tx = external->start_transaction();
        write_messages_to_db(five_objects, params, tx, 1, counters);
      },
      ::testing::ExitedWithCode(101), "assertion failed: self.objects.len\\(\\) <= 4");

  // This metadata holds only the messages table definition, so the internal connection has no type
  // table to write to.
  MetaData without_types = testing::make_meta_data({testing::messages_table_def()});
  auto bare_internal = Ctx::connect_to_internal_db_if_needed(testing::global_params_for(external_db, &internal_db),
                                                             std::move(without_types));
  EXPECT_EXIT(
      {
        TransactionCtx tx = bare_internal->start_transaction();
        write_message_types_to_db(params, tx, 1, counters);
      },
      ::testing::ExitedWithCode(101), "");
}

}  // namespace
}  // namespace tekro
