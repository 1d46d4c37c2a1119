/*
 * Picks the plans whose rows a layered table read takes, and builds the condition that restricts
 * one layer's read to a plan's Common section.
 */
#include "planning_data/plan_layers.h"

#include <algorithm>

#include <fmt/format.h>

#include "params/plan_sections.h"

namespace tekro {

std::vector<Uid> plan_ids_to_read(const Uid& common_plan_id, std::string_view table, const PlanParams& params,
                                  const ReadOptions& read_options) {
  std::vector<Uid> plan_ids{common_plan_id};
  if (auto it = read_options.find(table); it != read_options.end()) {
    const MetaTablesReadQueueRow& row = it->second;
    plan_ids.clear();
    // A read flag of 1 takes its layer and ends the list; any other nonzero value takes it and
    // goes on. For example, read_current 2 with read_base 1 gives plan_id, then master_plan_id,
    // and never the common plan.
    [&] {
      if (row.read_current != 0) {
        plan_ids.push_back(params.plan_id);
        if (row.read_current == 1) return;
      }
      if (row.read_base != 0) {
        plan_ids.push_back(params.master_plan_id);
        if (row.read_base == 1) return;
      }
      if (row.read_common != 0) plan_ids.push_back(common_plan_id);
    }();
  }
  // A plan that is its own master (or the common plan) would otherwise have
  // its rows read twice, doubling its demand.
  std::vector<Uid> unique;
  for (const Uid& id : plan_ids)
    if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
  return unique;
}

std::string plan_section_condition(const MetaData& meta_data, const Uid& plan_id) {
  // The section uid is looked up by type, so the condition never hard-codes an id.
  const Uid& section = section_id_or_stop(meta_data.plan_section_type_to_uid, SECTION_COMMON);
  return fmt::format("plan_id = '{}' AND section_id = '{}'", plan_id, section);
}

}  // namespace tekro
