#include "messages/metadata_problems.h"

#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"

namespace tekro {

void echo_metadata_problems(std::span<const MetaDataProblem> problems) {
  // A message set of its own, without a type limit: the messages are echoed
  // and then dropped, never written with a plan.
  MessagesData messages;
  for (const MetaDataProblem& problem : problems) {
    int32_t type = problem.kind == MetaDataProblem::Kind::UNKNOWN_TABLE ? message_type::INVALID_FOREIGN_KEY
                                                                          : message_type::REPEATED_UNIQUE_KEY;
    messages.log_to_db(type, MessageRefData::new3(object_type::TABLE, "meta_fields", object_type::TABLE,
                                                  "meta_tables", object_type::TABLE, problem.table_pg_name));
  }
}

}  // namespace tekro
