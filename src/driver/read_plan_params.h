// Building the parameters of one plan from four layers, each overriding the
// one before:
//   1. the default plan parameters file, read and echoed anew for every
//      plan, so that a changed file takes effect from the next plan on;
//   2. the plan's row: its id and dates (no later layer can change them);
//   3. the plan's rows of `plan_parameters`, in the order read;
//   4. the key=value arguments of the command line, in their order.
// Then the master plan defaults to the plan itself, the section map comes
// from the metadata, the settings are checked for use, and the message
// limit passes to the message store.
#pragma once

#include <span>
#include <string>

#include "params/plan_params.h"

namespace tekro {

class TransactionCtx;
struct MessagesData;
struct MetaData;
struct Plan;

// `args` is the whole command line, the program's name first. Reads
// `plan_parameters` inside `transaction`, which it neither commits nor
// rolls back. Throws an error value when a value cannot be parsed, when the
// read fails, or when the finished record is unusable (check_usable);
// faults of the file stop the process.
PlanParams read_plan_params(TransactionCtx& transaction, const Plan& plan, const MetaData& meta_data,
                            MessagesData& msg_data, const std::string& default_plan_params_path,
                            std::span<const std::string> args);

}  // namespace tekro
