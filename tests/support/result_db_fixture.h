// The result stage's databases for the tests that write through it: an
// external database with the sample's metadata, an internal database made
// from it, connections to both, and the logging client on both.
//
//   class MyTest : public tekro::testing::ResultDbTest {
//     void SetUp() override {
//       ResultDbTest::SetUp();
//       ... the plan, with external->meta_data's section identifiers ...
//     }
//   };
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/ctx.h"
#include "params/global_params.h"
#include "support/pg_test_db.h"
#include "tables/table_queue_row.h"

namespace tekro::testing {

// A write-queue row of queue 1 for a table written to both databases.
TableQueueRow queue_row(int32_t line, std::string name, std::string section, bool is_extension = false);

class ResultDbTest : public ::testing::Test {
 protected:
  // The external database as a copy of the sample plan's template.
  ResultDbTest();
  // The external database empty, then loaded in SetUp with these files
  // below the source tree, in order.
  explicit ResultDbTest(std::vector<std::string> external_sql_files);

  void SetUp() override;
  void TearDown() override;

  PgTestDb external_db;
  PgTestDb internal_db;
  GlobalParams global;
  std::unique_ptr<Ctx> external;
  std::unique_ptr<Ctx> internal;

 private:
  std::vector<std::string> external_sql_files_;
};

}  // namespace tekro::testing
