// The plan parameters by name: the default plan parameters file, and the
// setter that the rows of `plan_parameters` and the command line go
// through. Both know the same table of settable names.
#pragma once

#include <string>
#include <string_view>

#include "params/plan_params.h"

namespace tekro {

struct MessagesData;
struct Plan;

// Reads the default plan parameters file at `path` (echoing it on standard
// output) and takes the plan's id and dates from `plan`. Every fault of the
// file stops the process.
PlanParams read_default_plan_params(const Plan& plan, const std::string& path);

// The record that the text of a default plan parameters file gives: the 36
// required keys, the optional ones with their defaults, unknown keys
// skipped. Every fault stops the process, a write_batch_size below 1
// included.
PlanParams plan_params_from_file_text(const std::string& path, std::string_view text);

// Sets the settable parameter `parameter_name` (exact, case-sensitive) from
// its text. An unknown name records user message 14 in `msg_data` and is not
// an error; a value its parser refuses (a write_batch_size below 1 included)
// throws an error value and leaves the field unchanged.
void update_param_by_name(PlanParams& params, std::string_view parameter_name, std::string_view value,
                          MessagesData& msg_data);

}  // namespace tekro
