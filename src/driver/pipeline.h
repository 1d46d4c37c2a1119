// The pipeline of one plan, from its parameters to its written results,
// and the plan status updates that mark its progress in `plans`:
//   2 (waiting) -> 4 (tables read, calculating) -> 10 (writing) -> 70 (done).
// Each status update commits by itself, so the ERP side sees it at once. A
// failure sets no status: the plan keeps the last one set, and the error
// ends the process.
#pragma once

#include <cstdint>

#include "core/uid.h"
#include "db/meta_data.h"
#include "messages/messages_data.h"

namespace tekro {

class Ctx;
struct GlobalParams;
struct PlanParams;

// Reads the plan's write queue and input tables in one transaction, runs
// the planning the parameters ask for and writes the results, adding the
// stage statistics rows "reading_data", "calculation" and "finished".
// `meta_data` and `msg_data` end up in the plan's tables.
void process_plan(Ctx& ctx_external, Ctx* ctx_internal, const GlobalParams& global_params, const PlanParams& params,
                  MetaData meta_data, MessagesData msg_data, const Uid& write_queue_id);

// "UPDATE plans SET status = $1 WHERE plan_id = $2" outside any
// transaction; the move to 4 also needs the row to be still in status 2.
// An update that does not change exactly one row is an error value naming
// the plan: a plan whose status cannot be set is never taken again by this
// process, nor planned twice.
void set_plan_status(Ctx& ctx_external, const Uid& plan_id, int32_t status);

}  // namespace tekro
