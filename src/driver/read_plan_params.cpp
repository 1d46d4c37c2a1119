#include "driver/read_plan_params.h"

#include <fmt/format.h>

#include "core/error.h"
#include "core/fatal.h"
#include "core/hash.h"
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

namespace {

// Where a parameter's value came from, for the messages of a value that
// cannot be used: a stop inside the setter (an identifier of the wrong
// shape) names it too.
class ParameterSource final : public StopLocation {
 public:
  explicit ParameterSource(std::string text) : text_(std::move(text)) {}
  std::string describe() const override { return text_; }

 private:
  std::string text_;
};

// Applies one layer-3 or layer-4 value, naming the parameter and its
// source in any failure.
void apply_by_name(PlanParams& params, std::string_view name, std::string_view value, MessagesData& msg_data,
                   const std::string& source, HashMap<std::string, std::string>& sources) {
  ParameterSource location(fmt::format("параметр плана `{}` из {}", name, source));
  ScopedStopLocation scope(location);
  try {
    update_param_by_name(params, name, value, msg_data);
  } catch (const Error&) {
    rethrow_with_location(location.describe());
  }
  sources.insert_or_assign(std::string(name), source);
}

}  // namespace

PlanParams read_plan_params(TransactionCtx& transaction, const Plan& plan, const MetaData& meta_data,
                            MessagesData& msg_data, const std::string& default_plan_params_path,
                            std::span<const std::string> args) {
  TimerInstant started = start_timer();
  TEKRO_LOG(1, "Считывание параметров плана...");
  PlanParams params = read_default_plan_params(plan, default_plan_params_path);
  // The layer that set each parameter last, for check_usable's messages.
  HashMap<std::string, std::string> sources;

  std::string condition = fmt::format("plan_id = '{}'", plan.plan_id);
  size_t row_number = 0;
  for (const PlanParameter& row :
       transaction.read_table_from_db<PlanParameter>("plan_parameters", condition, NoData{})) {
    std::string source = fmt::format("таблицы plan_parameters (план `{}`, строка {} прочитанных)", plan.plan_id,
                                     ++row_number);
    apply_by_name(params, row.parameter_name, row.parameter_value, msg_data, source, sources);
  }

  for (size_t i = 1; i < args.size(); ++i) {
    ArgKeyValue kv = split_arg_or_stop(args[i]);
    if (kv.key == GLOBAL_PARAMS_PATH_KEY || kv.key == DEFAULT_PLAN_PARAMS_PATH_KEY) continue;
    // Every text the system holds is in its COPY form, as read. A key typed
    // on the command line is not: it is escaped by the rule COPY itself
    // writes texts with, so that a name reads the same from both sources
    // and an unknown name with a backslash, tab, line break or 0x02 lands
    // in the message tables intact. No settable name changes.
    std::string key_as_stored;
    append_copy_escaped(key_as_stored, kv.key);
    apply_by_name(params, key_as_stored, kv.value, msg_data, fmt::format("командной строки (аргумент {})", i),
                  sources);
  }

  if (params.master_plan_id.is_zero()) params.master_plan_id = params.plan_id;
  params.plan_section_type_to_uid = meta_data.plan_section_type_to_uid;
  params.check_usable([&](std::string_view name) {
    auto it = sources.find(name);
    std::string source = it != sources.end()
                             ? it->second
                             : fmt::format("файла параметров плана `{}`", default_plan_params_path);
    return fmt::format("параметр плана `{}` из {}", name, source);
  });
  msg_data.update_with_plan_params(params);
  TEKRO_LOG(1, "Параметры плана считаны. Длительность: {}", stop_timer(started));
  return params;
}

}  // namespace tekro
