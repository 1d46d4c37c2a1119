#include "writing/message_tables.h"

#include "core/fatal.h"
#include "db/transaction_ctx.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "params/plan_params.h"
#include "params/plan_sections.h"
#include "writing/table_writer.h"

namespace tekro {

namespace {

void check_common_section(int32_t variant_id) {
  if (variant_id != SECTION_COMMON) [[unlikely]]
    fatal_fmt("assertion failed: `(left == right)`: message tables are written in section Common only (left: {}, "
              "right: {})",
              variant_id, SECTION_COMMON);
}

// The plan's rows of a message table in section Common, replaced.
template <class Rows>
void replace_plan_rows(std::string_view table, const Rows& rows, const PlanParams& params,
                       TransactionCtx& transaction, int32_t variant_id, WriteStatistics& statistics) {
  check_common_section(variant_id);
  transaction.delete_rows_with_plan_variant(table, params.plan_id, variant_id, false);
  write_to_db(transaction, table, rows, params, &params,
              WriteOptions::make(variant_id, false, params.write_batch_size, statistics));
}

}  // namespace

void write_messages_to_db(const MessagesData& msg_data, const PlanParams& params, TransactionCtx& transaction,
                          int32_t variant_id, WriteStatistics& statistics) {
  replace_plan_rows("messages", msg_data.messages, params, transaction, variant_id, statistics);
}

void write_message_references_to_db(const MessagesData& msg_data, const PlanParams& params,
                                    TransactionCtx& transaction, int32_t variant_id, WriteStatistics& statistics) {
  replace_plan_rows("message_references", msg_data.message_references, params, transaction, variant_id, statistics);
}

void write_message_types_to_db(const PlanParams& params, TransactionCtx& transaction, int32_t variant_id,
                               WriteStatistics& statistics) {
  check_common_section(variant_id);
  // The table belongs to no plan: it is emptied and written whole, so it
  // holds exactly one row per type however many plans wrote it. Under READ
  // COMMITTED a delete running beside another writer's would miss the rows
  // that writer is adding; the lock makes the writers take turns.
  transaction.lock_table_for_rewrite("message_types");
  transaction.delete_rows("message_types");
  write_to_db(transaction, "message_types", message_types(), NoData{}, &params,
              WriteOptions::make(variant_id, false, params.write_batch_size, statistics));
}

}  // namespace tekro
