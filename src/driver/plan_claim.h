// Claiming a waiting plan, so that processes polling one database never
// plan the same plan.
//
// A plan stays in status 2 until its input tables are read (a failure
// before that leaves it waiting for the next process), so the status alone
// cannot mark it as taken. The claim is a session-level advisory lock on the
// plan's id, held by the driver's external connection from the poll until
// the plan's pipeline ends:
//   1. the poll takes the first waiting plan whose lock it gets; plans that
//      another process holds are passed over;
//   2. with the lock held, the plan is read again: one that has left status
//      2 meanwhile (another process has just finished it) is let go;
//   3. the move to status 4 happens only while the row is still in status 2,
//      and anything else is an error value naming the plan;
//   4. the lock goes with the connection, so a process that dies lets its
//      plan go at once.
#pragma once

#include "core/uid.h"

namespace tekro {

class Ctx;
class TransactionCtx;

// Steps 1 and 2 inside the poll transaction: true when this process now
// holds the plan. The lock outlives the transaction.
bool try_claim_plan(TransactionCtx& poll, const Uid& plan_id);

// Lets the plan go once its pipeline has ended.
void release_plan_claim(Ctx& ctx, const Uid& plan_id);

}  // namespace tekro
