// The result-writing stage: the plan's write queue.
//
// Each taken queue row is its own unit of work: one transaction per
// database (the external one first), the row's plan-statistics row, the
// table's delete and write in every database the row names, then the
// commits, external first, and the row's duration. Up to four rows are
// written side by side, and they commit in queue order with the outcome of
// writing one row at a time (result_stage.cpp says how). A failure rolls
// back the failing row's transactions, and those of the rows beside it,
// and ends the stage; rows committed before it stay written, and the plan
// keeps the status it had (10).
#pragma once

#include <cstdint>
#include <string_view>

namespace tekro {

class Ctx;
class TransactionCtx;
class WriteStatistics;
struct GlobalParams;
struct PlanParams;
struct TablesData;
struct TablesWriteQueue;

// Walks the write queue and writes each taken row's table, one transaction
// per database and queue row. `ctx_internal` is null without an internal
// database.
void write_to_db(const TablesData& tables_data, const PlanParams& params, const GlobalParams& global_params,
                 Ctx& ctx_external, Ctx* ctx_internal, const TablesWriteQueue& write_queue);

// One queue row's table into one open transaction, chosen by name.
void write_table_to_db(const TablesData& tables_data, const PlanParams& params, TransactionCtx& transaction,
                       std::string_view table_pg_name, int32_t variant_id, bool is_extension,
                       WriteStatistics& statistics);

}  // namespace tekro
