/*
 * Checks the PgTestDb fixture against a live PostgreSQL server. Each instance gets its own
 * database with a distinct name, reachable through host, port and user, and query_rows returns
 * text cells with std::nullopt for NULL. Dropping an instance removes its database even while a
 * raw libpq connection to it is still open. Failing SQL surfaces as std::runtime_error carrying
 * the server's message. Instances built from SAMPLE_PLAN are independent copies of a template
 * whose plan rows stay intact.
 */
#include "support/pg_test_db.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using tekro::testing::PgTestDb;
using tekro::testing::Rows;
using tekro::testing::SAMPLE_PLAN;

TEST(PgTestDbTest, EachDatabaseIsNewAndSeparate) {
  PgTestDb a;
  PgTestDb b;
  EXPECT_NE(a.name(), b.name());
  EXPECT_EQ(a.host(), std::getenv("PGHOST"));
  EXPECT_FALSE(a.port().empty());
  EXPECT_FALSE(a.user().empty());
  EXPECT_EQ(a.query_rows("SELECT current_database()"), (Rows{{a.name()}}));
  EXPECT_EQ(b.query_rows("SELECT current_database()"), (Rows{{b.name()}}));

  a.exec("CREATE TABLE items (id int, name text); INSERT INTO items VALUES (1, 'гайка'), (2, NULL);");
  EXPECT_EQ(a.query_rows("SELECT id, name FROM items ORDER BY id"),
            (Rows{{"1", "гайка"}, {"2", std::nullopt}}));
  // to_regclass yields NULL for a name it cannot resolve, so "t" shows that the table created in a
  // does not exist in b.
  EXPECT_EQ(b.query_rows("SELECT to_regclass('items') IS NULL"), (Rows{{"t"}}));
}

TEST(PgTestDbTest, DatabaseIsDroppedEvenWithConnectionsLeftOpen) {
  PgTestDb survivor;
  auto db = std::make_unique<PgTestDb>();
  std::string name = db->name();
  // A connection the code under test forgot to close must not keep the
  // database alive.
  std::string conninfo = "dbname=" + name;
  PGconn* left_open = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(left_open), CONNECTION_OK) << PQerrorMessage(left_open);

  // The fixture is destroyed while the stray connection is still open, so the drop has to succeed
  // despite it. The check then runs through survivor, because the dropped database can no longer
  // be queried.
  db.reset();
  PQfinish(left_open);
  EXPECT_EQ(survivor.query_rows("SELECT count(*) FROM pg_database WHERE datname = '" + name + "'"),
            (Rows{{"0"}}));
}

TEST(PgTestDbTest, FailingSqlThrowsTheServerMessage) {
  PgTestDb db;
  try {
    // The first statement of the batch succeeds, so the exception must come from the second one
    // and name its missing table.
    db.exec("SELECT 1; SELECT * FROM no_such_table;");
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("no_such_table"), std::string::npos) << error.what();
  }
  EXPECT_THROW(db.query_rows("SELEC 1"), std::runtime_error);
  // The database stays usable after a failed statement.
  EXPECT_EQ(db.query_rows("SELECT 1 + 1"), (Rows{{"2"}}));
}

TEST(PgTestDbTest, ATemplateCopyStartsWithItsSchemaAndIsSeparate) {
  PgTestDb a(SAMPLE_PLAN);
  PgTestDb b(SAMPLE_PLAN);
  const std::string plans = "SELECT count(*) > 0 FROM plans WHERE status = 2";
  EXPECT_EQ(a.query_rows(plans), (Rows{{"t"}})) << "the sample plan is in the copy";
  a.exec("DELETE FROM plans; CREATE TABLE extra (id int)");
  EXPECT_EQ(a.query_rows("SELECT count(*) FROM plans"), (Rows{{"0"}}));
  EXPECT_EQ(b.query_rows(plans), (Rows{{"t"}})) << "another copy keeps its rows";
  EXPECT_EQ(b.query_rows("SELECT to_regclass('extra') IS NULL"), (Rows{{"t"}}));
  PgTestDb c(SAMPLE_PLAN);
  EXPECT_EQ(c.query_rows(plans), (Rows{{"t"}})) << "the template itself is untouched";
  EXPECT_NE(a.name(), b.name());
}

}  // namespace
