/*
 * Maps the section text of a write-queue row to its section code by scanning a fixed table in
 * order. The match is exact, and any text not in the table ends the process.
 */
#include "tables/table_queue_row.h"

#include <utility>

#include "core/fatal.h"
#include "params/plan_sections.h"

namespace tekro {

namespace {

constexpr std::pair<std::string_view, int32_t> SECTION_TEXTS[] = {
    {"", 0}, {"Common", SECTION_COMMON}, {"MRP", SECTION_MRP}, {"APS", SECTION_APS}, {"MES", SECTION_MES},
};

}  // namespace

int32_t section_code_to_variant_id(std::string_view section) {
  for (const auto& [text, code] : SECTION_TEXTS)
    if (section == text) return code;
  fatal_fmt("internal error: entered unreachable code: неизвестный раздел плана \"{}\" в meta_tables_write_queue",
            section);
}

}  // namespace tekro
