// Loading a plan's input tables from the external database into TablesData.
//
//   TablesData data = read_from_db(transaction, params, meta_data.clone(), std::move(msg_data));
#pragma once

#include <string>

#include "db/meta_data.h"
#include "messages/messages_data.h"
#include "planning_data/tables_data.h"

namespace tekro {

class TransactionCtx;
struct PlanParams;

// Reads the plan's read queue (stored under its master plan) and every
// input table of the plan, each from the plan layers that the read queue
// names for it, inside `transaction` on the external database, which is
// left open. Takes over `meta_data` and `msg_data`. Resolves and checks
// nothing between tables. The first failing read fails the whole load and
// nothing read is returned.
TablesData read_from_db_unindexed_unprocessed(TransactionCtx& transaction, const PlanParams& params,
                                              MetaData meta_data, MessagesData msg_data);

// How long each half of read_from_db took, as stop_timer writes it.
struct LoadDurations {
  std::string load;
  std::string postprocess;
};

// The whole read of a plan's tables for the pipeline: the load above and the
// processing that readies the tables for planning, with their log lines.
// When `durations` is given, it receives the time of each half.
TablesData read_from_db(TransactionCtx& transaction, const PlanParams& params, MetaData meta_data,
                        MessagesData msg_data, LoadDurations* durations = nullptr);

}  // namespace tekro
