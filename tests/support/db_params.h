// GlobalParams that point the code under test at a test database.
#pragma once

#include "params/global_params.h"
#include "support/pg_test_db.h"

namespace tekro::testing {

// The external database is always switched on for writing; the internal one only when `internal`
// is non-null, otherwise write_internal and the internal settings keep their GlobalParams
// defaults. Host, user and name come from the test database as libpq reached it.
inline GlobalParams global_params_for(const PgTestDb& external, const PgTestDb* internal = nullptr) {
  GlobalParams params;
  params.write_external = true;
  params.external_pg_host = external.host();
  params.external_pg_user = external.user();
  params.external_pg_dbname = external.name();
  params.external_pg_password = "unused";
  if (internal) {
    params.write_internal = true;
    params.internal_pg_host = internal->host();
    params.internal_pg_user = internal->user();
    params.internal_pg_dbname = internal->name();
    params.internal_pg_password = "unused";
  }
  return params;
}

}  // namespace tekro::testing
