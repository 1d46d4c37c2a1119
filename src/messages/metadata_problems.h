// The user messages of the faults that reading the metadata works around:
// 13 for a column of a table that meta_tables lacks, 15 for a column of a
// table named twice. They are echoed on standard output, once per distinct
// message, and kept nowhere: the metadata is read before any plan.
#pragma once

#include <span>

#include "db/read_metadata.h"

namespace tekro {

void echo_metadata_problems(std::span<const MetaDataProblem> problems);

}  // namespace tekro
