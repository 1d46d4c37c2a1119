#include "driver/read_plan_params.h"

#include <fmt/format.h>

#include "core/helpers.h"
#include "core/text_log.h"
#include "core/value_text.h"
#include "db/meta_data.h"
#include "db/transaction_ctx.h"
#include "driver/args.h"
#include "driver/plan_params_file.h"
#include "messages/messages_data.h"
#include "tables/plan.h"
#include "tables/plan_parameter.h"

namespace tekro {

PlanParams read_plan_params(TransactionCtx& transaction, const Plan& plan, const MetaData& meta_data,
                            MessagesData& msg_data, const std::string& default_plan_params_path,
                            std::span<const std::string> args) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Считывание параметров плана...");
  PlanParams params = read_default_plan_params(plan, default_plan_params_path);

  std::string condition = fmt::format("plan_id = '{}'", plan.plan_id);
  for (const PlanParameter& row :
       transaction.read_table_from_db<PlanParameter>("plan_parameters", condition, NoData{}))
    update_param_by_name(params, row.parameter_name, row.parameter_value, msg_data);

  for (size_t i = 1; i < args.size(); ++i) {
    ArgKeyValue kv = split_arg_or_stop(args[i]);
    if (kv.key == GLOBAL_PARAMS_PATH_KEY || kv.key == DEFAULT_PLAN_PARAMS_PATH_KEY) continue;
    // Every text the system holds is in its COPY form, as read. A key typed
    // on the command line is not: escape it, so that an unknown name with a
    // backslash, line break or 0x02 lands in the message tables intact
    // instead of shifting fields or forging rows. No settable name changes.
    std::string key_as_stored;
    append_copy_escaped(key_as_stored, kv.key);
    update_param_by_name(params, key_as_stored, kv.value, msg_data);
  }

  if (params.master_plan_id.is_zero()) params.master_plan_id = params.plan_id;
  params.plan_section_type_to_uid = meta_data.plan_section_type_to_uid;
  params.check_usable();
  msg_data.update_with_plan_params(params);
  TEKRO_LOG(1, "Параметры плана считаны. Длительность: {}", stop_timer(started));
  return params;
}

}  // namespace tekro
