/*
 * Builds the plan parameters record from the default parameters file, and sets single parameters
 * from text by name. One table of names and member pointers drives both paths. The file path
 * visits every entry with a reader that takes the required key by the member's type. The name
 * setter finds one entry and visits it with a text parser. Ids, dates, temp_errors and the section
 * map are read from the file apart from the table, and missing required keys are reported together
 * only after every key has been tried.
 */
#include "params/plan_params.h"

#include <array>
#include <cstdio>
#include <variant>

#include <fmt/format.h>

#include "core/error.h"
#include "core/fatal.h"
#include "core/parse_field.h"
#include "driver/params_file.h"
#include "messages/message_types.h"
#include "messages/messages_data.h"
#include "messages/object_types.h"
#include "tables/plan.h"

namespace tekro {

namespace {

using FieldPtr = std::variant<bool PlanParams::*, int32_t PlanParams::*, int64_t PlanParams::*,
                              WriteBatchSize PlanParams::*, std::string PlanParams::*, Uid PlanParams::*>;

// One setting: the key name and the member it writes. The variant's alternative decides which
// reader or parser overload handles the value.
struct ParamField {
  std::string_view name;
  FieldPtr field;
};

// The settings that both the file (all required there) and the name setter
// know, in the record's order.
const std::array<ParamField, 36> FILE_FIELDS = {{
    {"exit_when_all_plans_are_processed", &PlanParams::exit_when_all_plans_are_processed},
    {"run_mrp", &PlanParams::run_mrp},
    {"run_aps", &PlanParams::run_aps},
    {"use_routes", &PlanParams::use_routes},
    {"log_max_messages_of_same_type", &PlanParams::log_max_messages_of_same_type},
    {"qty_multiplier", &PlanParams::qty_multiplier},
    {"tech_loss_percent_multiplier", &PlanParams::tech_loss_percent_multiplier},
    {"norm_multiplier", &PlanParams::norm_multiplier},
    {"worktime_multiplier", &PlanParams::worktime_multiplier},
    {"substitution_coefficient_multiplier", &PlanParams::substitution_coefficient_multiplier},
    {"piece_percent_multiplier", &PlanParams::piece_percent_multiplier},
    {"complete_percent_multiplier", &PlanParams::complete_percent_multiplier},
    {"eps_qty", &PlanParams::eps_qty},
    {"min_green_indicator_time_secs", &PlanParams::min_green_indicator_time_secs},
    {"workload_calculation_period_secs", &PlanParams::workload_calculation_period_secs},
    {"critical_wcg_percent", &PlanParams::critical_wcg_percent},
    {"fit_resource_operations_to_leadtime", &PlanParams::fit_resource_operations_to_leadtime},
    {"enable_absolute_tech_loss", &PlanParams::enable_absolute_tech_loss},
    {"enable_relative_tech_loss", &PlanParams::enable_relative_tech_loss},
    {"log_writing_to_db_progress_every_x_rows", &PlanParams::log_writing_to_db_progress_every_x_rows},
    {"write_batch_size", &PlanParams::write_batch_size},
    {"write_plan_statistics", &PlanParams::write_plan_statistics},
    {"write_queue_2", &PlanParams::write_queue_2},
    {"write_queue_4", &PlanParams::write_queue_4},
    {"resource_operations_horizon_days", &PlanParams::resource_operations_horizon_days},
    {"wcg_operation_workload_horizon_days", &PlanParams::wcg_operation_workload_horizon_days},
    {"wcg_workload_horizon_days", &PlanParams::wcg_workload_horizon_days},
    {"manufacturing_default_consolidation_secs", &PlanParams::manufacturing_default_consolidation_secs},
    {"purchase_default_consolidation_secs", &PlanParams::purchase_default_consolidation_secs},
    {"wcg_matrix_aggregation_window_type", &PlanParams::wcg_matrix_aggregation_window_type},
    {"mrp_wcg_workload_use_operation_end_date", &PlanParams::mrp_wcg_workload_use_operation_end_date},
    {"use_stock", &PlanParams::use_stock},
    {"use_current_lots", &PlanParams::use_current_lots},
    {"use_current_purchases", &PlanParams::use_current_purchases},
    {"reserves_condense_req_res_pieces", &PlanParams::reserves_condense_req_res_pieces},
    {"force_use_current_manufacturing_batches", &PlanParams::force_use_current_manufacturing_batches},
}};

// Settable by name beyond the file's required keys. The plan's id, dates
// and section map are not settable: they always come from the plan row and
// the metadata.
const std::array<ParamField, 2> EXTRA_SETTABLE_FIELDS = {{
    {"master_plan_id", &PlanParams::master_plan_id},
    {"temp_errors", &PlanParams::temp_errors},
}};

// Linear search by exact, case-sensitive name, file fields first. nullptr means the name is in
// neither table, which the setter reports as an unknown parameter.
const ParamField* find_settable(std::string_view name) {
  for (const ParamField& f : FILE_FIELDS)
    if (f.name == name) return &f;
  for (const ParamField& f : EXTRA_SETTABLE_FIELDS)
    if (f.name == name) return &f;
  return nullptr;
}

// Visitor for one FILE_FIELDS entry, holding the reader, the record and the key name. Each
// overload calls the required_* method matching the member's type and assigns its result.
struct FileFieldReader {
  const ParamsFileReader& file;
  PlanParams& params;
  std::string_view name;

  void operator()(bool PlanParams::*field) const { params.*field = file.required_bool(name); }
  void operator()(int32_t PlanParams::*field) const { params.*field = file.required_i32(name); }
  void operator()(int64_t PlanParams::*field) const { params.*field = file.required_i64(name); }
  void operator()(WriteBatchSize PlanParams::*field) const {
    // 0 only when the key is missing, which is reported after every key.
    if (uint64_t rows = file.required_positive(name)) params.*field = WriteBatchSize::of(rows);
  }
  void operator()(std::string PlanParams::*field) const { params.*field = file.required_string(name); }
  // Uses from_uid_str, not the matched form that plan_id and master_plan_id go through, since
  // these identifiers select no rows by their text.
  void operator()(Uid PlanParams::*field) const { params.*field = Uid::from_uid_str(file.required_string(name)); }
};

// Parses `value` by the field's kind and stores it only when it parses.
struct TextFieldSetter {
  PlanParams& params;
  std::string_view value;

  void operator()(bool PlanParams::*field) const { params.*field = parse_field<bool>(value); }
  void operator()(int32_t PlanParams::*field) const { params.*field = parse_field<int32_t>(value); }
  void operator()(int64_t PlanParams::*field) const { params.*field = parse_field<int64_t>(value); }
  // A size is parsed as a signed number; one below 1 is refused here, so
  // that the record only ever holds a usable size.
  void operator()(WriteBatchSize PlanParams::*field) const {
    // from_setting refuses values below 1. For example, "0" or "-5" throws before the assignment,
    // so the member keeps its previous size.
    params.*field = WriteBatchSize::from_setting(parse_field<int64_t>(value));
  }
  void operator()(std::string PlanParams::*field) const { params.*field = parse_field<std::string>(value); }
  // master_plan_id selects the rows of the plan layers by its text.
  void operator()(Uid PlanParams::*field) const { params.*field = Uid::from_matched_uid_str(value); }
};

// Accepts a TOML local date-time, a TOML date (passed as year, month and day only) or an ISO text.
// An absent key gives nullopt, and any other form stops the process through stop_wrong_value.
std::optional<NaiveDateTime> read_date_time(const ParamsFileReader& file, std::string_view key) {
  const toml::node* node = file.find(key);
  if (node == nullptr) return std::nullopt;
  if (const auto* dt = node->as_date_time()) {
    const toml::date_time& v = dt->get();
    // A value with an offset cannot be held by a NaiveDateTime without losing the offset, so it is
    // refused rather than silently dropped.
    if (v.offset) file.stop_wrong_value(key, "датой и временем без часового пояса");
    return NaiveDateTime::from_ymd_hms(v.date.year, v.date.month, v.date.day, v.time.hour, v.time.minute,
                                       v.time.second, v.time.nanosecond);
  }
  if (const auto* d = node->as_date()) {
    const toml::date& v = d->get();
    return NaiveDateTime::from_ymd_hms(v.year, v.month, v.day);
  }
  if (const auto* s = node->as_string()) {
    try {
      std::string text = s->get();
      // Index 10 is the separator after the ten-character date, so "YYYY-MM-DD hh:mm:ss" becomes
      // "YYYY-MM-DDThh:mm:ss" before ISO parsing. Texts of ten characters or fewer are passed on
      // unchanged.
      if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
      return NaiveDateTime::parse_iso(text);
    } catch (const Error&) {
      file.stop_wrong_value(key, "датой и временем");
    }
  }
  // Reached by every other TOML type, such as a number, boolean, array or table under the date
  // key.
  file.stop_wrong_value(key, "датой и временем");
}

// An absent key gives an empty map, which leaves any later get_section_id call to stop the
// process. A present key must be a table whose keys parse as int32 codes and whose values are
// identifier strings, for example `3 = "<id>"` mapping code 3.
HashMap<int32_t, Uid> read_section_map(const ParamsFileReader& file) {
  HashMap<int32_t, Uid> map;
  const toml::node* node = file.find("plan_section_type_to_uid");
  if (node == nullptr) return map;
  constexpr std::string_view KEY = "plan_section_type_to_uid";
  constexpr std::string_view EXPECTED = "таблицей из кодов разделов плана и идентификаторов";
  const toml::table* table = node->as_table();
  // A non-table value, a non-numeric key and a non-string value all stop the process with the same
  // expected-form message.
  if (table == nullptr) file.stop_wrong_value(KEY, EXPECTED);
  for (const auto& [code_key, uid_node] : *table) {
    int32_t code = 0;
    try {
      code = parse_field<int32_t>(code_key.str());
    } catch (const Error&) {
      file.stop_wrong_value(KEY, EXPECTED);
    }
    const auto* uid_text = uid_node.as_string();
    if (uid_text == nullptr) file.stop_wrong_value(KEY, EXPECTED);
    // Two key texts that parse to the same code leave the entry that comes later in the table's
    // iteration order.
    map.insert_or_assign(code, Uid::from_uid_str(uid_text->get()));
  }
  return map;
}

// An identifier of the file whose text selects rows: upper-case digits stop
// like any other fault of the file.
Uid read_matched_uid(const ParamsFileReader& file, std::string_view key, const std::string& text) {
  try {
    return Uid::from_matched_uid_str(text);
  } catch (const Error&) {
    file.stop_wrong_value(key, "идентификатором, записанным строчными буквами");
  }
}

}  // namespace

// Ids and dates are taken only when present, because read_default_plan_params overwrites them from
// the plan row. mrp_end_date is stored as an optional, so its absence becomes nullopt, while the
// other dates keep their defaults.
PlanParams plan_params_from_file_text(const std::string& path, std::string_view text) {
  ParamsFileReader file(path, text);
  PlanParams params;
  if (auto id = file.get_string("plan_id")) params.plan_id = read_matched_uid(file, "plan_id", *id);
  if (auto id = file.get_string("master_plan_id"))
    params.master_plan_id = read_matched_uid(file, "master_plan_id", *id);
  if (auto date = read_date_time(file, "plan_begin_date")) params.plan_begin_date = *date;
  params.mrp_end_date = read_date_time(file, "mrp_end_date");
  if (auto date = read_date_time(file, "aps_end_date")) params.aps_end_date = *date;
  // Each visit dispatches on the member pointer's type, so adding a field of a new type needs an
  // overload in FileFieldReader and in TextFieldSetter.
  for (const ParamField& f : FILE_FIELDS) std::visit(FileFieldReader{file, params, f.name}, f.field);
  // temp_errors is not in FILE_FIELDS, so the file may omit it, and false is the value then.
  params.temp_errors = file.get_bool("temp_errors").value_or(false);
  params.plan_section_type_to_uid = read_section_map(file);
  // Must come after every lookup above, so that all missing required keys are reported in one stop
  // instead of one at a time.
  file.stop_if_a_required_key_is_missing();
  return params;
}

PlanParams read_default_plan_params(const Plan& plan, const std::string& path) {
  std::string text = read_params_file_or_stop(path);
  // The text is echoed before it is parsed, so it is shown even when a fault below stops the
  // process. The flush gets it out before that stop.
  fmt::print("\n\n------\n\nPlan parameters file:\n{}\n------\n\n\n", text);
  std::fflush(stdout);
  PlanParams params = plan_params_from_file_text(path, text);
  // The plan row wins over anything the file gave for the id and the three dates.
  params.plan_id = plan.plan_id;
  params.plan_begin_date = plan.plan_begin_date;
  params.mrp_end_date = plan.mrp_end_date;
  params.aps_end_date = plan.aps_end_date;
  return params;
}

void update_param_by_name(PlanParams& params, std::string_view parameter_name, std::string_view value,
                          MessagesData& msg_data) {
  const ParamField* field = find_settable(parameter_name);
  // An unknown name is recorded as a user message carrying the name as a string reference, and the
  // record is left untouched, without throwing.
  if (field == nullptr) {
    msg_data.log_to_db(message_type::UNKNOWN_PLAN_PARAMETER,
                       MessageRefData::new1(object_type::STRING, std::string(parameter_name)));
    return;
  }
  // The setter assigns only after its parser returns, so a refused value throws with the member
  // unchanged.
  std::visit(TextFieldSetter{params, value}, field->field);
}

}  // namespace tekro
