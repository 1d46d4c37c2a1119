// Claiming a waiting plan and moving its status: one process per plan, and
// every status update changes exactly one row or names the plan in an error.
#include "driver/plan_claim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/error.h"
#include "db/ctx.h"
#include "db/transaction_ctx.h"
#include "driver/pipeline.h"
#include "support/db_params.h"
#include "support/pg_test_db.h"
#include "tables/plan.h"

namespace tekro {
namespace {

using ::testing::HasSubstr;
using testing::PgTestDb;
using testing::Rows;

const Uid PLAN = Uid::from_uid_str("a0000000-0000-0000-0000-000000000003");

class PlanClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec("CREATE TABLE plans (plan_id text PRIMARY KEY, status integer NOT NULL)");
    db.exec(fmt::format("INSERT INTO plans VALUES ('{}', 2)", PLAN));
    first = Ctx::connect_to_external_db(testing::global_params_for(db));
    second = Ctx::connect_to_external_db(testing::global_params_for(db));
  }
  bool claim(Ctx& ctx) {
    TransactionCtx poll = ctx.start_transaction();
    return try_claim_plan(poll, PLAN);  // the poll rolls back; the claim stays
  }
  // The server ends a session whose client has gone a moment later.
  bool wait_for_claim() {
    for (int i = 0; i < 200; ++i) {
      if (claim(*second)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string error_of(const std::function<void()>& action) {
    try {
      action();
    } catch (const Error& error) {
      return error_report(error);
    }
    return "no error";
  }

  PgTestDb db;
  std::unique_ptr<Ctx> first, second;
};

TEST_F(PlanClaimTest, OneProcessHoldsAPlanUntilItLetsItGo) {
  EXPECT_TRUE(claim(*first));
  EXPECT_FALSE(claim(*second)) << "claimed by the first process";
  release_plan_claim(*first, PLAN);
  EXPECT_TRUE(claim(*second));
  release_plan_claim(*second, PLAN);

  // A plan that has left status 2 meanwhile is let go at once.
  db.exec("UPDATE plans SET status = 70");
  EXPECT_FALSE(claim(*first));
  db.exec("UPDATE plans SET status = 2");
  EXPECT_TRUE(claim(*second)) << "the first process did not keep the lock of the plan it let go";
}

TEST_F(PlanClaimTest, ADeadSessionLetsItsPlanGo) {
  EXPECT_TRUE(claim(*first));
  first.reset();
  EXPECT_TRUE(wait_for_claim());
}

TEST_F(PlanClaimTest, StatusUpdatesChangeExactlyOneRow) {
  set_plan_status(*first, PLAN, PLAN_STATUS_CALCULATING);
  EXPECT_EQ(db.query_rows("SELECT status FROM plans"), (Rows{{"4"}}));
  // The move to 4 needs the plan to wait still.
  EXPECT_THAT(error_of([&] { set_plan_status(*first, PLAN, PLAN_STATUS_CALCULATING); }),
              HasSubstr(fmt::format("Статус плана `{}` не изменён на 4: план уже не ожидает расчёта", PLAN)));
  set_plan_status(*first, PLAN, PLAN_STATUS_WRITING);
  set_plan_status(*first, PLAN, PLAN_STATUS_WRITTEN);
  EXPECT_EQ(db.query_rows("SELECT status FROM plans"), (Rows{{"70"}}));

  db.exec("DELETE FROM plans");
  EXPECT_THAT(error_of([&] { set_plan_status(*first, PLAN, PLAN_STATUS_WRITTEN); }),
              HasSubstr(fmt::format("Статус плана `{}` не изменён на 70: изменено строк плана: 0 вместо 1", PLAN)));
}

}  // namespace
}  // namespace tekro
