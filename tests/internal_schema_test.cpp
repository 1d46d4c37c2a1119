// Creating internal platform tables from metadata, against the real server:
// column types fit the internal writer's texts, names cannot change the
// statements, and a failure creates nothing.
#include "db/internal_schema.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "db/pg.h"
#include "support/pg_test_db.h"
#include "support/result_row_fixture.h"

namespace tekro {
namespace {

using testing::FieldDef;
using testing::PgTestDb;
using testing::Rows;
using testing::TableDef;

// Holds one libpq connection to the test database, opened by database name alone; the constructor
// throws std::runtime_error with the server's message when the status is not CONNECTION_OK, so no
// test goes on with a dead connection.
struct Connection {
  PgConn conn;
  explicit Connection(const PgTestDb& db) : conn(PQconnectdb(fmt::format("dbname={}", db.name()).c_str())) {
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
  }
};

// Returns the name, data type and nullability of each column of one table, in column order;
// information_schema holds names as the server stored them, so callers pass the lowercased form.
Rows columns_of(PgTestDb& db, std::string_view table) {
  return db.query_rows(fmt::format(
      "SELECT column_name, data_type, is_nullable FROM information_schema.columns WHERE table_name = '{}' "
      "ORDER BY ordinal_position",
      table));
}

// Every column comes out NOT NULL, and field _fld15 becomes four columns in a fixed order: _type,
// _rrref, _rtref and _s.
TEST(InternalSchemaTest, SampleTablesGetTypesForTheWriterTexts) {
  PgTestDb db;
  Connection c(db);
  create_internal_schema(c.conn.get(), testing::sample_meta_data());
  Rows main = columns_of(db, "_doc101");
  const Rows expected_main = {
      {"_fld1", "bytea", "NO"},          {"_fld2", "bytea", "NO"},
      {"_fld3", "integer", "NO"},        {"_fld4", "bytea", "NO"},
      {"_fld5", "numeric", "NO"},        {"_fld6", "numeric", "NO"},
      {"_fld7", "numeric", "NO"},        {"_fld8", "numeric", "NO"},
      {"_fld9", "timestamp without time zone", "NO"},
      {"_fld10", "timestamp without time zone", "NO"},
      {"_fld11", "text", "NO"},          {"_fld12", "integer", "NO"},
      {"_fld13", "text", "NO"},          {"_fld14", "text", "NO"},
      {"_fld15_type", "integer", "NO"},  {"_fld15_rrref", "bytea", "NO"},
      {"_fld15_rtref", "bytea", "NO"},   {"_fld15_s", "text", "NO"},
      {"_fld16", "boolean", "NO"},       {"_fld19", "bytea", "NO"},
      {"_fld20", "bigint", "NO"},        {"_fld21", "boolean", "NO"},
      {"_fld22", "timestamp without time zone", "NO"},
      {"_fld23", "text", "NO"},          {"_fld24", "integer", "NO"},
  };
  EXPECT_EQ(main, expected_main);
  EXPECT_EQ(columns_of(db, "_doc101x"), (Rows{{"_fld1x", "bytea", "NO"},
                                              {"_fld2x", "bytea", "NO"},
                                              {"_fld3x", "integer", "NO"},
                                              {"_fld17x", "numeric", "NO"},
                                              {"_fld18x", "text", "NO"},
                                              {"_fld21x", "boolean", "NO"}}));
  // The platform defaults, for columns a statement leaves out.
  db.exec("INSERT INTO _doc101x DEFAULT VALUES");
  // The defaults read back as text: each bytea column as \x followed by 32 zero digits (16 zero
  // bytes), integer and numeric as 0, text as empty, and boolean false as f.
  EXPECT_EQ(db.query_rows("SELECT * FROM _doc101x"),
            (Rows{{"\\x" + std::string(32, '0'), "\\x" + std::string(32, '0'), "0", "0", "", "f"}}));
}

TEST(InternalSchemaTest, NamesAreLowercasedAndQuoted) {
  PgTestDb db;
  // A table that the second name would drop if it reached a statement unquoted.
  db.exec("CREATE TABLE victim (x int)");
  Connection c(db);
  MetaData meta = testing::make_meta_data({
      TableDef{"a", "_Doc7", "", {{"f", "_Fld1", std::nullopt, "", "integer", false, 1}}},
      TableDef{"b", "x\"; DROP TABLE victim; --", "", {{"f", "we\"ird col", std::nullopt, "", "text", false, 1}}},
      // A second metadata row of a platform table creates nothing more.
      TableDef{"a", "_Doc7", "", {}},
  });
  create_internal_schema(c.conn.get(), meta);
  EXPECT_EQ(columns_of(db, "_doc7"), (Rows{{"_fld1", "integer", "NO"}}));
  // The hostile name stays one table name, lowercased and with its quote kept, and its one column
  // keeps its quote and space.
  EXPECT_EQ(columns_of(db, "x\"; drop table victim; --"), (Rows{{"we\"ird col", "text", "NO"}}));
  // This query only succeeds if victim still exists, and 0 shows that nothing was written to it.
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM victim"), (Rows{{"0"}}));
}

TEST(InternalSchemaTest, UnknownTypeCreatesNothing) {
  PgTestDb db;
  Connection c(db);
  MetaData meta = testing::make_meta_data({
      TableDef{"a", "_first", "", {{"f", "_f", std::nullopt, "", "integer", false, 1}}},
      TableDef{"b", "_second", "", {{"g", "_g", std::nullopt, "", "money", false, 1}}},
  });
  // money has no column type here, so the call throws Error, and neither table exists afterwards
  // even though _first is valid and listed first.
  EXPECT_THROW(create_internal_schema(c.conn.get(), meta), Error);
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM pg_tables WHERE tablename IN ('_first', '_second')"), (Rows{{"0"}}));
  // A server error rolls back what came before it.
  db.exec("CREATE TABLE _second (x int)");
  // With a valid type, the pre-created _second is the only cause left, so this failure comes from
  // the server and not from the type check.
  meta.meta_fields[1].data_type = "integer";
  EXPECT_THROW(create_internal_schema(c.conn.get(), meta), Error);
  EXPECT_EQ(db.query_rows("SELECT count(*) FROM pg_tables WHERE tablename = '_first'"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace tekro
