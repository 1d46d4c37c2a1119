/*
 * Hands the messages, the message references and the full list from message_types() to
 * replace_table_rows, each under the table registered for its row type. All three pass false for
 * the same argument and forward variant_id and statistics unchanged.
 */
#include "writing/message_tables.h"

#include "db/transaction_ctx.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "params/plan_params.h"
#include "writing/registered_tables.h"

namespace tekro {

// The three tables go through the one routine of every written table
// (writing/registered_tables.h).
void write_messages_to_db(const MessagesData& msg_data, const PlanParams& params, TransactionCtx& transaction,
                          int32_t variant_id, WriteStatistics& statistics) {
  replace_table_rows(table_of_row<Message>(), msg_data.messages, params, transaction, variant_id, false, statistics);
}

void write_message_references_to_db(const MessagesData& msg_data, const PlanParams& params,
                                    TransactionCtx& transaction, int32_t variant_id, WriteStatistics& statistics) {
  replace_table_rows(table_of_row<MessageReference>(), msg_data.message_references, params, transaction, variant_id,
                     false, statistics);
}

void write_message_types_to_db(const PlanParams& params, TransactionCtx& transaction, int32_t variant_id,
                               WriteStatistics& statistics) {
  // The rows come from message_types(), not from msg_data, so this table does not depend on the
  // plan's messages.
  replace_table_rows(table_of_row<MessageType>(), message_types(), params, transaction, variant_id, false,
                     statistics);
}

}  // namespace tekro
