// Reading the metadata at start-up from meta_fields, meta_tables and
// object_types: names sanitised and lowercased, columns linked to their
// tables, messages 13 and 15 echoed, the object-type maps, and failures.
#include "db/read_metadata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/error.h"
#include "db/ctx.h"
#include "db/internal_schema.h"
#include "db/meta_data.h"
#include "db/transaction_ctx.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/metadata_problems.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "support/result_row_fixture.h"
#include "support/source_files.h"
#include "writing/message_tables.h"
#include "writing/plan_statistics.h"

namespace tekro {
namespace {

using testing::PgTestDb;

// The inserts below give values by position, so the column order here must match their value
// lists.
constexpr std::string_view METADATA_TABLES_DDL =
    "CREATE TABLE meta_fields (table_pg_name text, line_number integer, field_pg_name text, field_1c_name text, "
    "field_1c_ext_name text, ext_data_type text, data_type text, is_uid_1c boolean, load_to_1c_method integer);"
    "CREATE TABLE meta_tables (table_pg_name text, table_1c_name text, table_1c_ext_name text, "
    "number_of_fields integer);"
    "CREATE TABLE object_types (object_type_id text, object_type_code integer, partition_name text);";

// Builds a uid from an all-zero prefix and the given last group of twelve hex digits.
Uid uid(std::string_view tail) { return Uid::from_uid_str(std::string("00000000-0000-0000-0000-") + std::string(tail)); }

// The text echoed once for a metadata problem: the message type's description, then the two
// metadata tables and the table concerned.
std::string metadata_message(int32_t type_id, std::string_view table) {
  return fmt::format("[WARNING]: {}\nТаблица (meta_fields), Таблица (meta_tables), Таблица ({})\n",
                     get_message_type_by_id(type_id).description, table);
}

// The line the name sanitiser prints for each rejected identifier.
std::string sanitiser_warning(std::string_view name) {
  return fmt::format("Некорректный идентификатор: {}. Возможно, это SQL-инъекция?\n", name);
}


// Column names of a table in the order of its index list.
std::vector<std::string> field_names(const MetaData& meta, const MetaTable& table) {
  std::vector<std::string> names;
  for (size_t i : table.meta_field_indices) names.push_back(meta.meta_fields[i].field_pg_name);
  return names;
}

TEST(ReadMetadataTest, LinksColumnsToTablesAndEchoesWhatItDrops) {
  PgTestDb db;
  db.exec(METADATA_TABLES_DDL);
  db.exec(R"(INSERT INTO meta_tables VALUES
      ('items', '_Reference10', '_Reference10X1', 3),
      ('builds', '_Document20', '', 2),
      ('builds', '_Document21', '', 0),
      ('bad name', '_X', '', 0);
    INSERT INTO meta_fields VALUES
      ('items', 1, 'Item_ID', '_IDRRef', '_Fld5RRef', '', 'text', true, 12),
      ('ghost', 1, 'x', '_fld1', NULL, '', 'text', false, 1),
      ('builds', 2, 'build_id', '_fld2', '', '', 'integer', false, 1),
      ('Items', 1, 'code', '_fld3', NULL, '', 'text', false, 1),
      ('ghost', 2, 'y', '_fld4', NULL, '', 'text', false, 1),
      ('items', 9, 'qty', '_fld6', NULL, 'quantity', 'bigint', false, 1),
      ('items', 0, 'qty', '_fld7', NULL, 'quantity', 'bigint', false, 21),
      ('builds', 1, 'status', '_fld8', NULL, '', 'integer', false, 1),
      ('items', 4, 'drop;table', '_fld9', NULL, '', 'text', false, 1);
    INSERT INTO object_types VALUES
      ('00000000-0000-0000-0000-000000000001', 0, 'plans'),
      ('00000000-0000-0000-0000-0000000000a1', 1, 'plan_sections'),
      ('00000000-0000-0000-0000-000000000002', 0, 'plans'),
      ('00000000-0000-0000-0000-0000000000a2', 2, 'plan_sections'),
      ('00000000-0000-0000-0000-0000000000a9', 1, 'plan_sections'),
      ('00000000-0000-0000-0000-0000000000b5', 5, 'build_types'),
      ('00000000-0000-0000-0000-0000000000c1', 1, 'resource_types'),
      ('00000000-0000-0000-0000-0000000000ff', 3, 'Plan_Sections'),
      ('00000000-0000-0000-0000-0000000000ee', 7, 'other');)");
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));

  ::testing::internal::CaptureStdout();
  // Problems are returned rather than printed, so the caller decides when to echo them.
  std::vector<MetaDataProblem> problems = read_metadata_from_db(*ctx);
  std::string reading_out = ::testing::internal::GetCapturedStdout();
  using Kind = MetaDataProblem::Kind;
  // Every field row of the twice-listed builds table reports REPEATED_TABLE. The table lookup is
  // case-sensitive, so "Items" is unknown.
  EXPECT_EQ(problems, (std::vector<MetaDataProblem>{{Kind::UNKNOWN_TABLE, "ghost"},
                                                    {Kind::REPEATED_TABLE, "builds"},
                                                    {Kind::UNKNOWN_TABLE, "Items"},
                                                    {Kind::UNKNOWN_TABLE, "ghost"},
                                                    {Kind::REPEATED_TABLE, "builds"}}))
      << "every problem in the order met";
  ::testing::internal::CaptureStdout();
  echo_metadata_problems(problems);
  std::string out = reading_out + ::testing::internal::GetCapturedStdout();

  // Warnings while each table is read, then one echo per distinct message.
  EXPECT_EQ(out, sanitiser_warning("drop;table") + sanitiser_warning("bad name") + metadata_message(13, "ghost") +
                     metadata_message(15, "builds") + metadata_message(13, "Items"));

  const MetaData& meta = ctx->meta_data;
  ASSERT_EQ(meta.meta_tables.size(), 4u);
  // The table named "bad name" is kept, under the replacement name.
  EXPECT_EQ(meta.meta_tables[3].table_pg_name, "invalid_identifier");
  ASSERT_EQ(meta.meta_fields.size(), 6u);
  const MetaTable& items = meta.meta_tables[0];
  // line_number is not used for ordering: the qty rows with 9 and 0 keep their row order.
  EXPECT_EQ(items.meta_field_indices, (std::vector<size_t>{0, 2, 3, 5})) << "in the order of the rows";
  EXPECT_EQ(field_names(meta, items), (std::vector<std::string>{"item_id", "qty", "qty", "invalid_identifier"}));
  EXPECT_EQ(items.pg_field_name_to_meta_field_i.at("qty"), 3u) << "a repeated column name maps to the later one";
  EXPECT_EQ(items.pg_field_name_to_meta_field_i.at("item_id"), 0u);
  EXPECT_FALSE(items.pg_field_name_to_meta_field_i.contains("Item_ID"));
  const MetaField& item_id = meta.meta_fields[0];
  EXPECT_EQ(item_id.field_1c_name, "_idrref");
  EXPECT_EQ(item_id.field_1c_ext_name, "_Fld5RRef") << "the extension name keeps its case";
  EXPECT_TRUE(item_id.is_uid_1c);
  EXPECT_EQ(item_id.load_to_1c_method, 12);

  EXPECT_EQ(field_names(meta, meta.meta_tables[1]), (std::vector<std::string>{"build_id", "status"}));
  // Field 1 is build_id, whose extension name was an empty text.
  EXPECT_FALSE(meta.meta_fields[1].field_1c_ext_name.has_value()) << "an empty text reads as absent";
  EXPECT_TRUE(meta.meta_tables[2].meta_field_indices.empty()) << "the repeated row keeps no columns";
  // Every kept field points back to a table with its own table name, including the builds fields
  // linked to the first builds row.
  for (size_t i = 0; i < meta.meta_fields.size(); ++i)
    EXPECT_EQ(meta.meta_tables[meta.meta_fields[i].meta_table_i].table_pg_name, meta.meta_fields[i].table_pg_name);

  // Of the two plans rows, the later one becomes the common plan.
  EXPECT_EQ(meta.common_plan_id, uid("000000000002"));
  // Code 1 maps to the later of its two rows. The Plan_Sections row and the other-partition row
  // are left out because the partition name match is case-sensitive.
  EXPECT_EQ(meta.plan_section_type_to_uid, (HashMap<int32_t, Uid>{{1, uid("0000000000a9")}, {2, uid("0000000000a2")}}));
  EXPECT_EQ(meta.build_type_to_uid, (HashMap<int32_t, Uid>{{5, uid("0000000000b5")}}));
  EXPECT_EQ(meta.resource_type_to_uid, (HashMap<int32_t, Uid>{{1, uid("0000000000c1")}}));
  EXPECT_TRUE(ctx->pg_table_name_to_meta_table_i.empty()) << "the table-name map is left as it was";
}

TEST(ReadMetadataTest, EmptyTablesGiveEmptyMetadataAndColumnsWithoutTablesAreDropped) {
  PgTestDb db;
  db.exec(METADATA_TABLES_DDL);
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  ::testing::internal::CaptureStdout();
  // Empty source tables read with no problems, so nothing is echoed.
  echo_metadata_problems(read_metadata_from_db(*ctx));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(ctx->meta_data.meta_fields.empty());
  EXPECT_TRUE(ctx->meta_data.meta_tables.empty());
  EXPECT_TRUE(ctx->meta_data.common_plan_id.is_zero()) << "no \"plans\" row";

  // Fields whose tables are absent from meta_tables are each reported as UNKNOWN_TABLE and
  // dropped.
  db.exec("INSERT INTO meta_fields VALUES ('items', 1, 'a', '_a', NULL, '', 'text', false, 1),"
          "('builds', 1, 'b', '_b', NULL, '', 'text', false, 1)");
  ::testing::internal::CaptureStdout();
  echo_metadata_problems(read_metadata_from_db(*ctx));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), metadata_message(13, "items") + metadata_message(13, "builds"));
  EXPECT_TRUE(ctx->meta_data.meta_fields.empty());
}

TEST(ReadMetadataTest, AFieldThatDoesNotParseIsAnErrorValueAndKeepsTheOldMetadata) {
  PgTestDb db;
  db.exec(METADATA_TABLES_DDL);
  // The count column becomes text so that 'many' cannot be read as an integer.
  db.exec("ALTER TABLE meta_tables ALTER COLUMN number_of_fields TYPE text;"
          "INSERT INTO meta_tables VALUES ('items', '_r', '', 'many')");
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  // A seeded value shows that a failed read leaves meta_data untouched.
  ctx->meta_data.common_plan_id = uid("000000000007");
  EXPECT_THROW(read_metadata_from_db(*ctx), Error);
  EXPECT_EQ(ctx->meta_data.common_plan_id, uid("000000000007"));
  // The failed transaction was rolled back: the connection is usable.
  db.exec("DELETE FROM meta_tables");
  // A successful read replaces meta_data whole. With no object_types rows, the plan id falls back
  // to zero.
  read_metadata_from_db(*ctx);
  EXPECT_TRUE(ctx->meta_data.common_plan_id.is_zero());

  // A missing source table is also an Error, not a crash.
  db.exec("DROP TABLE object_types");
  EXPECT_THROW(read_metadata_from_db(*ctx), Error);
}

TEST(ReadMetadataTest, AnInternalConnectionIsABug) {
  PgTestDb db;
  // Passing the database a second time also configures an internal connection.
  GlobalParams params = testing::global_params_for(db, &db);
  auto internal = Ctx::connect_to_internal_db_if_needed(params, MetaData{});
  // Reading metadata through an internal context trips an assertion and exits with code 101.
  EXPECT_EXIT(read_metadata_from_db(*internal), ::testing::ExitedWithCode(101), "assertion failed: !self.is_internal");
}

// The reference schema with the sample plan: its metadata reads without a
// message and maps every column the message and statistics rows put, so
// they can be written to an internal database made from it.
TEST(ReadMetadataTest, TheSampleMetadataServesTheMessageAndStatisticsTables) {
  // The external database holds the sample plan. The internal one starts empty.
  PgTestDb external_db(testing::SAMPLE_PLAN), internal_db;
  GlobalParams global = testing::global_params_for(external_db, &internal_db);
  auto external = Ctx::connect_to_external_db(global);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(read_metadata_from_db(*external).empty());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const MetaData& meta = external->meta_data;
  EXPECT_EQ(meta.common_plan_id, Uid::from_uid_str("a0000000-0000-0000-0000-000000000001"));
  EXPECT_EQ(meta.plan_section_type_to_uid.at(2), Uid::from_uid_str("a1000000-0000-0000-0000-000000000002"));

  // The internal context gets its own clone of the metadata just read.
  auto internal = Ctx::connect_to_internal_db_if_needed(global, meta.clone());
  // Creates the internal tables from that metadata, so the writes below depend on every column
  // being mapped.
  create_internal_schema(internal->client(), meta);
  PlanParams params;
  params.plan_id = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");
  params.plan_section_type_to_uid = meta.plan_section_type_to_uid;
  params.write_batch_size = WriteBatchSize::of(100);
  MessagesData messages;
  ::testing::internal::CaptureStdout();
  // Logging a message also prints it. The captured output is discarded.
  messages.log_to_db_with_item_references(13, MessageRefData::new2(16, "items", 2, "x"), {Uid{}});
  ::testing::internal::GetCapturedStdout();
  PlanStatisticsCounters counters(params);
  TransactionCtx tx = internal->start_transaction();
  // The messages, references and message types are written in one transaction and committed
  // together.
  write_messages_to_db(messages, params, tx, 1, counters);
  write_message_references_to_db(messages, params, tx, 1, counters);
  write_message_types_to_db(params, tx, 1, counters);
  tx.commit();
  // The statistics row is written outside that transaction and then updated by its queue id 3.
  write_plan_statistics_row_to_single_db(params, *internal, PlanStatisticsRow{.queue_id = 3, .table_pg_name = "x"});
  update_plan_statistics_field(*internal, params.plan_id, 3, "num_rows_total", 7);
  // Expected: one message, one reference, 19 message types, and the updated statistics field of 7.
  EXPECT_EQ(internal_db.query_rows("SELECT (SELECT count(*) FROM _inforg4210), (SELECT count(*) FROM _inforg4220), "
                                   "(SELECT count(*) FROM _inforg4230), (SELECT _fld13411::text FROM _inforg4240)"),
            (testing::Rows{{"1", "1", "19", "7"}}));
}

}  // namespace
}  // namespace tekro
