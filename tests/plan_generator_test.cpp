// The benchmarks' plan generator: the same arguments give the same files,
// byte for byte, and the plan it writes loads into the reference schema
// with the row counts it reports, so the benchmarks keep working as the
// schema changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/pg_test_db.h"
#include "support/temp_dir.h"

namespace tekro {
namespace {

using testing::PgTestDb;
using testing::Rows;
using testing::TempDir;

const std::vector<std::string> TABLES = {"items", "boms", "bom_materials", "routes", "route_operations",
                                         "mrp_schemes", "allowed_substitutes_single", "batch_materials",
                                         "batch_operations", "ddmrp_stock_buffers", "wcgs", "wcg_capacities",
                                         "builds", "resources"};

// Runs the generator into `dir` and returns its report (table and rows per
// line).
std::string generate(const TempDir& dir, const std::string& args) {
  std::string report = dir.file("report.txt");
  std::string command = fmt::format("'{}' '{}' {} > '{}'", PLAN_GENERATOR, dir.path(), args, report);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return dir.read("report.txt");
}

TEST(PlanGeneratorTest, SameArgumentsGiveTheSameFilesAndAnotherSeedOthers) {
  TempDir a, b, c;
  generate(a, "scale=0.02 seed=3");
  generate(b, "scale=0.02 seed=3");
  generate(c, "scale=0.02 seed=4");
  for (const std::string& table : TABLES) {
    std::string file = table + ".copy";
    EXPECT_FALSE(a.read(file).empty()) << table;
    EXPECT_EQ(a.read(file), b.read(file)) << table;
  }
  EXPECT_NE(a.read("builds.copy"), c.read("builds.copy"));
}

// The realistic shape plans the same demand as the base one: only the
// capacities of the work-centre groups differ.
TEST(PlanGeneratorTest, RealisticShapeChangesOnlyTheCapacities) {
  TempDir base, realistic;
  generate(base, "scale=0.05");
  generate(realistic, "scale=0.05 case=realistic");
  for (const std::string& table : TABLES) {
    std::string file = table + ".copy";
    if (table == "wcgs" || table == "wcg_capacities")
      EXPECT_NE(base.read(file), realistic.read(file)) << table;
    else
      EXPECT_EQ(base.read(file), realistic.read(file)) << table;
  }
}

// The shapes differ in values only, not in columns; two of them suffice.
TEST(PlanGeneratorTest, ThePlanLoadsIntoTheReferenceSchemaWithTheRowsReported) {
  for (const char* shape : {"base", "far_capacity"}) {
    SCOPED_TRACE(shape);
    TempDir dir;
    std::istringstream report(generate(dir, fmt::format("scale=0.01 case={}", shape)));
    PgTestDb db(testing::EXTERNAL_SCHEMA);
    std::string command = fmt::format("psql -X -q -h '{}' -p '{}' -U '{}' -d '{}' -f '{}' > /dev/null", db.host(),
                                      db.port(), db.user(), db.name(), dir.file("load.sql"));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string table;
    size_t rows = 0;
    while (report >> table >> rows && table != "total")
      EXPECT_EQ(db.query_rows(fmt::format("SELECT count(*) FROM {}", table)), (Rows{{std::to_string(rows)}}))
          << table;
    EXPECT_EQ(db.query_rows("SELECT status FROM plans"), (Rows{{"2"}}));
    EXPECT_EQ(db.query_rows("SELECT count(*) FROM meta_tables_write_queue WHERE is_table"), (Rows{{"17"}}));
  }
}

}  // namespace
}  // namespace tekro
