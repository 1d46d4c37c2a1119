// Writing the plan's user messages: the messages, their item references and
// the whole message-type table, each into the open transaction of either
// database. Each first deletes what an earlier write left (the plan's rows of
// section Common; for message_types every row), then writes in batches of
// the plan's write_batch_size, keeping `statistics` up to date. `variant_id`
// must be 1 (Common). Database errors are error values; the transaction
// stays uncommitted.
#pragma once

#include <cstdint>

namespace tekro {

class TransactionCtx;
class WriteStatistics;
struct MessagesData;
struct PlanParams;

void write_messages_to_db(const MessagesData& msg_data, const PlanParams& params, TransactionCtx& transaction,
                          int32_t variant_id, WriteStatistics& statistics);
void write_message_references_to_db(const MessagesData& msg_data, const PlanParams& params,
                                    TransactionCtx& transaction, int32_t variant_id, WriteStatistics& statistics);
void write_message_types_to_db(const PlanParams& params, TransactionCtx& transaction, int32_t variant_id,
                               WriteStatistics& statistics);

}  // namespace tekro
