// Reading tables by COPY: whole tables, conditions and plan layers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/error.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "messages/logging_client.h"
#include "params/plan_sections.h"
#include "planning_data/plan_layers.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "tables/plan.h"

namespace tekro {
namespace {

using testing::PgTestDb;

// Ids for the current, master and common plans and for the common and MRP sections; the fixture
// rows and the expected read conditions are built from them.
const Uid PLAN = Uid::from_uid_str("00000000-0000-0000-0000-00000000000a");
const Uid MASTER = Uid::from_uid_str("00000000-0000-0000-0000-00000000000b");
const Uid COMMON = Uid::from_uid_str("00000000-0000-0000-0000-00000000000c");
const Uid SECTION_COMMON_ID = Uid::from_uid_str("00000000-0000-0000-0000-0000000000a1");
const Uid SECTION_MRP_ID = Uid::from_uid_str("00000000-0000-0000-0000-0000000000a2");

// A minimal row type for read_table_for_plan: read_from_row takes each value by column name, so
// qty is parsed before name although the table lists name first.
struct Demand {
  std::string name;
  int64_t qty = 0;

  template <class Reader>
  static Demand read_from_row(Reader& reader, const PlanParams&) {
    Demand row;
    row.qty = reader.template get_parsed<int64_t>("qty");
    row.name = reader.template get_parsed<std::string>("name");
    return row;
  }
};

// Three plan layers of `demands`, plus a row of another section that no
// layer may take.
class LayeredReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One row per plan layer in the common section, named after its layer with qty 1, so a read's
    // result is simply the list of layers in the order they were taken.
    db.exec("CREATE TABLE demands (plan_id text, section_id text, name text, qty bigint)");
    for (auto [plan, name] : {std::pair{PLAN, "current"}, {MASTER, "master"}, {COMMON, "common"}})
      db.exec(fmt::format("INSERT INTO demands VALUES ('{}', '{}', '{}', 1)", plan, SECTION_COMMON_ID, name));
    // A current-plan row in the MRP section that no case expects, which shows each layer's
    // condition also filters on the section.
    db.exec(fmt::format("INSERT INTO demands VALUES ('{}', '{}', 'mrp result', 1)", PLAN, SECTION_MRP_ID));
    ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
    // The common layer reads this plan's rows, and the section map supplies the section_id that
    // appears in each layer's condition.
    ctx->meta_data.common_plan_id = COMMON;
    ctx->meta_data.plan_section_type_to_uid = {{SECTION_COMMON, SECTION_COMMON_ID}, {SECTION_MRP, SECTION_MRP_ID}};
    params.plan_id = PLAN;
    params.master_plan_id = MASTER;
  }

  // Reads in a transaction of its own and commits it, returning the names in the order
  // read_table_for_plan produced them.
  std::vector<std::string> read(const ReadOptions& options) {
    TransactionCtx tx = ctx->start_transaction();
    std::vector<std::string> names;
    for (const Demand& row : read_table_for_plan<Demand>(tx, "demands", params, options)) names.push_back(row.name);
    tx.commit();
    return names;
  }

  PgTestDb db;
  std::unique_ptr<Ctx> ctx;
  PlanParams params;
};

TEST_F(LayeredReadTest, TheReadQueueFlagsChooseTheLayersInOrder) {
  struct Case {
    int current, base, common;
    std::vector<std::string> expected;
  };
  // Per the cases, 0 skips a layer, 1 reads it and ends the chain, and any other positive value
  // such as 2 or 5 reads it and goes on: {2, 1, 2} takes current and master but not common.
  const Case cases[] = {
      {1, 2, 2, {"current"}},
      {2, 1, 2, {"current", "master"}},
      {2, 2, 0, {"current", "master"}},
      {2, 2, 2, {"current", "master", "common"}},
      {2, 0, 0, {"current"}},
      {2, 0, 5, {"current", "common"}},
      {0, 1, 2, {"master"}},
      {0, 2, 0, {"master"}},
      {0, 2, 2, {"master", "common"}},
      {0, 0, 1, {"common"}},
      {0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    ReadOptions options;
    // The constructor takes the flags as common, base, current, the reverse of the Case fields.
    options["demands"] = MetaTablesReadQueueRow{"demands", c.common, c.base, c.current};
    EXPECT_EQ(read(options), c.expected) << c.current << c.base << c.common;
  }
  // With no read-queue row for the table, only the common layer is read.
  EXPECT_EQ(read(ReadOptions{}), (std::vector<std::string>{"common"})) << "no read-queue row";
}

TEST_F(LayeredReadTest, EachLayerLogsItsReadingLines) {
  // The logging client is global, so it is reset before this test installs its own and again right
  // after the capture, before any ASSERT can return early and leave it set.
  reset_global_logging_client_for_tests();
  db.exec("CREATE TABLE plan_text_log (plan_id text, line_number integer, date timestamp, text text)");
  GlobalParams log_params = testing::global_params_for(db);
  log_params.text_log_level = 1;
  init_global_logging_client(log_params, MetaData{});
  ReadOptions options;
  options["demands"] = MetaTablesReadQueueRow{"demands", 2, 2, 2};
  ::testing::internal::CaptureStdout();
  std::vector<std::string> names = read(options);
  std::string out = ::testing::internal::GetCapturedStdout();
  reset_global_logging_client_for_tests();
  EXPECT_EQ(names, (std::vector<std::string>{"current", "master", "common"}));
  // Each layer logs an empty line, the line naming the table and the start of its duration line;
  // the loop finds this block three times, each search starting after the previous match, and a
  // fourth would mean a layer was read twice.
  const std::string reading = "[INFO]: \n[INFO]: Чтение \"demands\" из базы данных...\n[INFO]: Длительность: ";
  size_t at = 0;
  for (int layer = 0; layer < 3; ++layer) {
    at = out.find(reading, at);
    ASSERT_NE(at, std::string::npos) << "layer " << layer << " in:\n" << out;
    at += reading.size();
  }
  EXPECT_EQ(out.find(reading, at), std::string::npos) << out;
}

TEST_F(LayeredReadTest, APlanThatIsItsOwnMasterIsReadOnce) {
  // With the master id equal to the plan id, the base layer would repeat the current rows; the
  // expected list shows it is skipped while common is still read.
  params.master_plan_id = PLAN;
  ReadOptions options;
  options["demands"] = MetaTablesReadQueueRow{"demands", 2, 2, 2};
  EXPECT_EQ(read(options), (std::vector<std::string>{"current", "common"}));
}

TEST_F(LayeredReadTest, AParseErrorInTheLastLayerFailsTheWholeRead) {
  // A NULL qty in the common layer, which is read last, so the failure comes after the current and
  // master layers were read.
  db.exec(fmt::format("INSERT INTO demands VALUES ('{}', '{}', 'bad', NULL)", COMMON, SECTION_COMMON_ID));
  ReadOptions options;
  options["demands"] = MetaTablesReadQueueRow{"demands", 2, 2, 2};
  TransactionCtx tx = ctx->start_transaction();
  try {
    read_table_for_plan<Demand>(tx, "demands", params, options);
    FAIL() << "the read succeeded";
  } catch (const Error& error) {
    // COPY sends NULL as \N, which the int64 parser quotes in its message.
    EXPECT_STREQ(error.what(), "Could not parse i64: `\\N`");
    // The rows have no plan column: the layer's condition names the plan.
    EXPECT_THAT(error_report(error),
                ::testing::MatchesRegex(fmt::format(
                    "Could not parse i64: `\\\\N`\nCaused by: таблица `demands`, строка [0-9] прочитанных, "
                    "столбец `qty` \\(условие чтения: plan_id = '{}' AND section_id = '{}'\\)",
                    COMMON, SECTION_COMMON_ID)));
  }
}

TEST_F(LayeredReadTest, AParseErrorLeavesTheConnectionUsable) {
  // Gives every existing row 20000 copies named x, so the current layer's COPY carries tens of
  // thousands of rows besides the bad one.
  db.exec("INSERT INTO demands SELECT plan_id, section_id, 'x', g FROM demands, generate_series(1, 20000) g");
  db.exec(fmt::format("INSERT INTO demands VALUES ('{}', '{}', 'bad', NULL)", PLAN, SECTION_COMMON_ID));
  ReadOptions options;
  options["demands"] = MetaTablesReadQueueRow{"demands", 0, 0, 1};
  {
    TransactionCtx tx = ctx->start_transaction();
    // The transaction goes out of scope uncommitted once the read has thrown.
    EXPECT_THROW(read_table_for_plan<Demand>(tx, "demands", params, options), Error);
  }
  TransactionCtx tx = ctx->start_transaction();
  // A new transaction on the same connection must still run a query; only the original master row
  // is named master, hence one row.
  EXPECT_EQ(tx.read_table_from_db<Demand>("demands", "name = 'master'", params).size(), 1u);
}

// A plan's table is parsed beside the receiving: many rows keep their
// order, and an error in an early line ends the read while most of the
// stream is still to come, leaving the connection usable.
TEST_F(LayeredReadTest, ManyRowsKeepTheirOrderAndAnEarlyErrorEndsTheRead) {
  ReadOptions options;
  options["demands"] = MetaTablesReadQueueRow{"demands", 0, 0, 1};
  // Replaces the fixture with 100000 current-plan rows, the g-th named 'row g' with qty g.
  db.exec(fmt::format("DELETE FROM demands; INSERT INTO demands SELECT '{}', '{}', 'row ' || g, g "
                      "FROM generate_series(1, 100000) g",
                      PLAN, SECTION_COMMON_ID));
  {
    TransactionCtx tx = ctx->start_transaction();
    Table<Demand> rows = read_table_for_plan<Demand>(tx, "demands", params, options);
    ASSERT_EQ(rows.size(), 100000u);
    // Row i must hold qty i + 1, so the parsed rows keep the order in which the stream delivered
    // them.
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i].qty, int64_t(i + 1));
      ASSERT_EQ(rows[i].name, "row " + std::to_string(i + 1));
    }
  }
  // The bad row goes in first and 200000 good rows after it, so parsing fails near the start of a
  // long stream.
  db.exec(fmt::format("DELETE FROM demands; INSERT INTO demands VALUES ('{0}', '{1}', 'bad', NULL);"
                      "INSERT INTO demands SELECT '{0}', '{1}', 'x', g FROM generate_series(1, 200000) g",
                      PLAN, SECTION_COMMON_ID));
  {
    TransactionCtx tx = ctx->start_transaction();
    try {
      read_table_for_plan<Demand>(tx, "demands", params, options);
      FAIL() << "the read succeeded";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), "Could not parse i64: `\\N`");
    }
  }
  TransactionCtx tx = ctx->start_transaction();
  // Exactly one generated row has qty 7; the query succeeding shows the interrupted COPY left the
  // connection usable.
  EXPECT_EQ(tx.read_table_from_db<Demand>("demands", "qty = 7", params).size(), 1u);
}

TEST(TableReaderTest, StatementsAndLineEnds) {
  PgTestDb db;
  db.exec("CREATE TABLE plans (plan_id text, status integer, mrp_begin_date timestamp, mrp_end_date timestamp,"
          " aps_horizon_days integer, write_queue_id text)");
  // Two plans; only the first has status 2, a begin date with half a second, a zero horizon and a
  // write queue id.
  db.exec(fmt::format("INSERT INTO plans VALUES ('{}', 2, '2024-01-02 03:04:05.5', NULL, 0, '{}'),"
                      " ('{}', 3, NULL, NULL, NULL, '{}')",
                      PLAN, MASTER, COMMON, MASTER));
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  TransactionCtx tx = ctx->start_transaction();
  std::vector<Plan> plans = tx.read_table_from_db_without_log<Plan>("plans", "status = '2'", NoData{});
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].plan_id, PLAN);
  // Fractional seconds print with three digits, so .5 becomes .500.
  EXPECT_EQ(plans[0].plan_begin_date.to_string(), "2024-01-02 03:04:05.500");
  EXPECT_EQ(plans[0].aps_horizon_days, 1000) << "an optional 0 reads as absent";
  // aps_end_date is derived from the begin date and the horizon: 1000 days of SECS_PER_DAY seconds
  // later.
  EXPECT_EQ(plans[0].aps_end_date, plans[0].plan_begin_date.plus_secs(1000 * SECS_PER_DAY));
  EXPECT_EQ(plans[0].write_queue_id, MASTER);
  // The COPY text is the statement cache key: with a condition the columns are wrapped in a SELECT
  // with the WHERE clause, listed in an order that is not the table's, and fields are split on the
  // 0x02 byte.
  EXPECT_EQ(ctx->ctx_helper.statement_indices.begin()->first,
            "COPY (SELECT mrp_begin_date,aps_horizon_days,plan_id,status,mrp_end_date,write_queue_id FROM plans "
            "WHERE status = '2') TO stdin WITH (DELIMITER '\x02')");
  // Without a condition the read uses the plain form COPY plans (columns), checked in the cache
  // below, and returns both plans.
  EXPECT_EQ(tx.read_table_from_db<Plan>("plans", std::nullopt, NoData{}).size(), 2u);
  EXPECT_TRUE(ctx->ctx_helper.statement_indices.contains(
      "COPY plans (mrp_begin_date,aps_horizon_days,plan_id,status,mrp_end_date,write_queue_id) TO stdin WITH "
      "(DELIMITER '\x02')"));
}

struct Texts {
  std::string a, b;
  template <class Reader>
  static Texts read_from_row(Reader& reader, const NoData&) {
    Texts row;
    row.a = reader.template get_parsed<std::string>("a");
    row.b = reader.template get_parsed<std::string>("b");
    return row;
  }
};
TEST(TableReaderTest, TrailingCarriageReturnsAreStrippedAndEscapesKept) {
  PgTestDb db;
  db.exec("CREATE TABLE texts (a text, b text)");
  // Values with a real carriage return, a backslash, a tab, an empty string and a NULL.
  db.exec("INSERT INTO texts VALUES (E'one\\r', E'two\\r'), (E'x\\\\y', E'tab\\there'), ('', NULL)");
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  TransactionCtx tx = ctx->start_transaction();
  auto rows = tx.read_table_from_db<Texts>("texts", std::nullopt, NoData{});
  ASSERT_EQ(rows.size(), 3u);
  // COPY escapes a carriage return as "\r": it stays as stored.
  EXPECT_EQ(rows[0].a, "one\\r");
  EXPECT_EQ(rows[0].b, "two\\r");
  // COPY doubles a backslash and writes a tab as \t; the reader keeps both escapes as received.
  EXPECT_EQ(rows[1].a, "x\\\\y");
  EXPECT_EQ(rows[1].b, "tab\\there");
  EXPECT_EQ(rows[2].a, "");
  // A NULL text reads as an empty string, the same as a stored empty text.
  EXPECT_EQ(rows[2].b, "");
}

struct Stock {
  std::string plan_id;
  Uid item_id;
  int64_t qty = 0;
  template <class Reader>
  static Stock read_from_row(Reader& reader, const NoData&) {
    Stock row;
    row.plan_id = reader.template get_parsed<std::string>("plan_id");
    row.item_id = reader.template get_parsed<Uid>("item_id");
    row.qty = reader.template get_parsed<int64_t>("qty");
    return row;
  }
};
class TableReaderLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec("CREATE TABLE stock (plan_id text, item_id text, qty bigint)");
    // p1 is valid, p2 has a NULL qty and p3 an item_id that is no uid, so each test picks its
    // failure through the condition.
    db.exec("INSERT INTO stock VALUES ('p1', '00000000-0000-0000-0000-000000000001', 1), "
            "('p2', '00000000-0000-0000-0000-000000000002', NULL), ('p3', 'junk', 3)");
    ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  }
  std::vector<Stock> read(std::string_view table, std::string_view condition) {
    TransactionCtx tx = ctx->start_transaction();
    return tx.read_table_from_db_without_log<Stock>(table, condition, NoData{});
  }
  PgTestDb db;
  std::unique_ptr<Ctx> ctx;
};

TEST_F(TableReaderLocationTest, AParseErrorNamesTableRowColumnAndTheRowsPlan) {
  try {
    // Excluding p3 and ordering by plan_id puts p2 second, hence 'строка 2': rows are counted from
    // 1 among those read.
    read("stock", "plan_id <> 'p3' ORDER BY plan_id");
    FAIL() << "the read succeeded";
  } catch (const Error& error) {
    // Because Stock has plan_id and item_id columns, the report names the row by both, unlike the
    // layered test whose rows carry only name and qty.
    EXPECT_EQ(error_report(error),
              "Could not parse i64: `\\N`\nCaused by: таблица `stock`, строка 2 прочитанных, столбец `qty`, plan_id "
              "строки `p2`, item_id строки `00000000-0000-0000-0000-000000000002` (условие чтения: plan_id <> 'p3' "
              "ORDER BY plan_id)");
  }
}

TEST_F(TableReaderLocationTest, AFailedReadNamesTheTable) {
  try {
    // The server rejects the statement; the report wraps its message with the table and the
    // condition.
    read("no_such_table", "true");
    FAIL() << "the read succeeded";
  } catch (const Error& error) {
    EXPECT_THAT(error_report(error), ::testing::HasSubstr("Caused by: чтение таблицы `no_such_table` с условием true"));
    EXPECT_THAT(innermost_message(error), ::testing::HasSubstr("no_such_table"));
  }
}

TEST_F(TableReaderLocationTest, AStopInAFieldParserNamesTheRowToo) {
  // The uid parser stops the process with exit code 101 instead of throwing; the regex lets any
  // lines sit between its message and the same location text the throwing case gives.
  EXPECT_EXIT(read("stock", "plan_id = 'p3'"), ::testing::ExitedWithCode(101),
              "uid = junk(.|\n)*\nCaused by: таблица `stock`, строка 1 прочитанных, столбец `item_id`, plan_id "
              "строки `p3`, item_id строки `junk` \\(условие чтения: plan_id = 'p3'\\)");
}

// A plan's table is parsed on a thread beside the receiving one; its
// errors and stops name the row all the same.
TEST_F(TableReaderLocationTest, RowsParsedBesideTheStreamAreNamedAlike) {
  // Fills a Table through the overload that parses beside the stream, returning the row count.
  auto read_into_table = [&](std::string_view condition) {
    TransactionCtx tx = ctx->start_transaction();
    Table<Stock> rows;
    tx.read_table_from_db(rows, "stock", condition, NoData{});
    return rows.size();
  };
  try {
    read_into_table("plan_id <> 'p3' ORDER BY plan_id");
    FAIL() << "the read succeeded";
  } catch (const Error& error) {
    EXPECT_EQ(error_report(error),
              "Could not parse i64: `\\N`\nCaused by: таблица `stock`, строка 2 прочитанных, столбец `qty`, plan_id "
              "строки `p2`, item_id строки `00000000-0000-0000-0000-000000000002` (условие чтения: plan_id <> 'p3' "
              "ORDER BY plan_id)");
  }
  // After the failed read, a new transaction on the same connection reads p1 normally.
  EXPECT_EQ(read_into_table("plan_id = 'p1'"), 1u);
  EXPECT_EXIT(read_into_table("plan_id = 'p3'"), ::testing::ExitedWithCode(101),
              "uid = junk(.|\n)*\nCaused by: таблица `stock`, строка 1 прочитанных, столбец `item_id`, plan_id "
              "строки `p3`, item_id строки `junk` \\(условие чтения: plan_id = 'p3'\\)");
}

TEST(TableReaderTest, AnEmptyTableGivesNoRows) {
  PgTestDb db;
  db.exec("CREATE TABLE plans (plan_id text, status integer, mrp_begin_date timestamp, mrp_end_date timestamp,"
          " aps_horizon_days integer, write_queue_id text)");
  auto ctx = Ctx::connect_to_external_db(testing::global_params_for(db));
  TransactionCtx tx = ctx->start_transaction();
  EXPECT_TRUE(tx.read_table_from_db<Plan>("plans", std::nullopt, NoData{}).empty());
}

TEST(TableReaderDeathTest, ReadingFromTheInternalDatabaseStops) {
  PgTestDb db;
  // Passing the test database also as the internal one makes connect_to_internal_db_if_needed
  // return an internal context, whose reads stop with the assertion message.
  GlobalParams params = testing::global_params_for(db, &db);
  auto ctx = Ctx::connect_to_internal_db_if_needed(params, MetaData{});
  EXPECT_EXIT(
      {
        TransactionCtx tx = ctx->start_transaction();
        tx.read_table_from_db<Plan>("plans", std::nullopt, NoData{});
      },
      ::testing::ExitedWithCode(101), "assertion failed: !self.is_internal");
}

}  // namespace
}  // namespace tekro
