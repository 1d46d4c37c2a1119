// Post-processing and indexing: the loaded tables of a plan become the
// linked and indexed model that the planners work on.
//
// postprocess_and_index runs these steps, in this order, once per plan:
//    1. mirrored rows for mutual substitutions (rows that replace an item by
//       itself, and mutual rows whose coefficient is not positive, are
//       skipped with a warning first);
//    2. the artificial surplus, technical-loss and restocking builds;
//    3. stable sorts (builds, resources, the line tables by line number,
//       capacities with the plan's own rows last), then rows whose
//       quantities no computation can take are skipped with a warning;
//    4. foreign keys (planning_data/foreign_keys.h);
//    5. item keys; 6. permanent substitutions; 7. departments;
//    8. department-less schemes copied (planning_data/supply_schemes.h);
//    9. item-key-departments and the substitution lists, with the index
//       of those lists by parent item key and parent BOM;
//   10. supply schemes cleaned and linked;
//   11. stock-buffer stacks; 12. current resources and build types;
//   13. build trees (planning_data/build_trees.h).
// After it no row is removed or reordered for the rest of the plan.
//
// Bad planning data never stops it: it becomes user messages or "WARNING:"
// text-log lines. A row that the planning cannot take at all stops the run
// naming its table, column and id: an input build numbered below 1, a build
// or resource type that the metadata does not know, an input resource of a
// type the MRP makes. A link read before it is set stops it too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tekro {

struct PlanParams;
struct TablesData;

void postprocess_and_index(TablesData& data, const PlanParams& params);

// Appends one artificial build (no product, every identifier all-zero,
// quantity 0, due 1970-01-01); returns its position.
size_t create_artificial_build(TablesData& data, int32_t build_id, int32_t build_type);

// The steps, each run once and only from postprocess_and_index.
void add_mirrored_mutual_substitutions(TablesData& data, const PlanParams& params);
void sort_tables(TablesData& data, const PlanParams& params);
void skip_rows_with_unusable_quantities(TablesData& data);
void generate_item_keys(TablesData& data);
void apply_permanent_substitutions(TablesData& data);
void generate_dept_indices(TablesData& data);
void generate_item_key_depts(TablesData& data);
void index_substitutions_by_parent(TablesData& data);
void item_key_depts_create_indices_to_minimax_buffers(TablesData& data);
void postprocess_tables(TablesData& data, const PlanParams& params);

}  // namespace tekro
