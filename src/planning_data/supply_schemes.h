// Supply schemes: the raw rows of `mrp_schemes` become one cleaned scheme
// per item-key-department, in three stages that the post-processing runs in
// its order:
//   1. duplicate_mrp_schemes_raw_without_dept: a scheme without a
//      department is copied to every department (the all-zero one included)
//      at which its item key has no explicit scheme, as a scheme of that
//      department whose source department is the same department;
//   2. postprocess_mrp_scheme_raw on every raw row: order policy, fixed
//      quantity and batch-size limits cleaned in place;
//   3. every raw row with an item-key-department becomes an MrpScheme, and
//      the item-key-department links the last one made for it.
//
// Bad quantities never stop the run: a negative batch-size limit, loss or
// fixed quantity counts as 0 (with a "WARNING:" text-log line), and a
// scheme whose minimum ends above its maximum is marked incorrect (with a
// "WARNING:" line) so that it creates no resource.
#pragma once

#include <cstddef>
#include <cstdint>

#include "planning_data/supply_scheme.h"
#include "tables/mrp_scheme.h"

namespace tekro {

struct MessagesData;
struct PlanParams;
struct TablesData;

// Stage 1. Needs dept_ids and every raw row's item_key_i and dept_i_optional.
void duplicate_mrp_schemes_raw_without_dept(TablesData& data);
// Stages 2 and 3. Needs the item-key-departments.
void create_clean_mrp_schemes_from_raw(TablesData& data, const PlanParams& params);
// Stage 2 for raw row `i`.
void postprocess_mrp_scheme_raw(TablesData& data, const PlanParams& params, size_t i);

// Minimum and maximum `qty`, multiplicity 1.
void set_fixed_qty(NewResourceSizeConstraints& constraints, int64_t qty);
// Repairs the batch-size limits in place: multiplicity at least 1 (for an
// integer item a multiple of a whole unit), minimum at least the
// multiplicity, maximum not below the minimum, both rounded to the
// multiplicity, losses disabled by the plan set to 0, and an absolute loss
// above the maximum set to 0 with message 16.
void postprocess_and_fix_errors(NewResourceSizeConstraints& constraints, const PlanParams& params,
                                MessagesData& messages, bool is_integer);

// Stage 3 conversion of one raw row that has an item-key-department; may
// raise messages 8 and 9.
MrpScheme mrp_scheme_from_raw(const MrpSchemeRaw& raw, MessagesData& messages);
MrpSchemeData mrp_scheme_data_from_raw(const MrpSchemeRaw& raw, MessagesData& messages);

}  // namespace tekro
