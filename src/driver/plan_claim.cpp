#include "driver/plan_claim.h"

#include <string>

#include <fmt/format.h>

#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "tables/plan.h"

namespace tekro {

namespace {

// The advisory locks of plans: this class number and the hash of the plan's
// id text. Two plans whose hashes meet only wait for each other.
constexpr int32_t PLAN_LOCK_CLASS = 742001;

std::string lock_key_sql(std::string_view function) {
  return fmt::format("{}({}, hashtext($1))", function, PLAN_LOCK_CLASS);
}

}  // namespace

bool try_claim_plan(TransactionCtx& poll, const Uid& plan_id) {
  const PgParam id[] = {PgParam::text(plan_id.to_string())};
  PgResult locked = exec_params(poll.client(), fmt::format("SELECT 1 WHERE {}", lock_key_sql("pg_try_advisory_lock")),
                                id, PGRES_TUPLES_OK);
  if (PQntuples(locked.get()) == 0) return false;
  // A statement of its own sees what other processes committed since the
  // poll read the plans.
  PgResult waiting = exec_params(
      poll.client(), fmt::format("SELECT 1 FROM plans WHERE plan_id = $1 AND status = {}", PLAN_STATUS_WAITING), id,
      PGRES_TUPLES_OK);
  if (PQntuples(waiting.get()) == 1) return true;
  exec_params(poll.client(), fmt::format("SELECT {}", lock_key_sql("pg_advisory_unlock")), id, PGRES_TUPLES_OK);
  return false;
}

void release_plan_claim(Ctx& ctx, const Uid& plan_id) {
  const PgParam id[] = {PgParam::text(plan_id.to_string())};
  exec_params(ctx.client(), fmt::format("SELECT {}", lock_key_sql("pg_advisory_unlock")), id, PGRES_TUPLES_OK);
}

}  // namespace tekro
