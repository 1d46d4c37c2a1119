/*
 * Prepares the databases in a fixed order: the external database is filled, its metadata is read,
 * the internal context gets a clone of that metadata, the internal schema is created from it, and
 * the logging client starts last. The logging client is reset in both SetUp and TearDown, so a
 * client never carries over from one test to the next.
 */
#include "support/result_db_fixture.h"

#include <utility>

#include "db/internal_schema.h"
#include "db/read_metadata.h"
#include "messages/logging_client.h"
#include "support/db_params.h"
#include "support/source_files.h"

namespace tekro::testing {

TableQueueRow queue_row(int32_t line, std::string name, std::string section, bool is_extension) {
  TableQueueRow row;
  row.line_number = line;
  row.queue_number = 1;
  row.table_pg_name = std::move(name);
  row.section = std::move(section);
  row.variant_id = section_code_to_variant_id(row.section);
  row.is_table = true;
  row.write_external = true;
  row.write_internal = true;
  row.is_extension = is_extension;
  return row;
}

ResultDbTest::ResultDbTest() : external_db(SAMPLE_PLAN) {}

ResultDbTest::ResultDbTest(std::vector<std::string> external_sql_files)
    : external_sql_files_(std::move(external_sql_files)) {}

void ResultDbTest::SetUp() {
  reset_global_logging_client_for_tests();
  // The files run in the given order; after the default constructor the list is empty and the
  // sample template is used as it is.
  for (const std::string& path : external_sql_files_) external_db.exec(read_source_file(path));
  global = global_params_for(external_db, &internal_db);
  external = Ctx::connect_to_external_db(global);
  read_metadata_from_db(*external);
  // This needs the metadata read just above; the internal context gets its own clone of it.
  internal = Ctx::connect_to_internal_db_if_needed(global, external->meta_data.clone());
  create_internal_schema(internal->client(), external->meta_data);
  init_global_logging_client(global, external->meta_data.clone());
}

void ResultDbTest::TearDown() { reset_global_logging_client_for_tests(); }

}  // namespace tekro::testing
