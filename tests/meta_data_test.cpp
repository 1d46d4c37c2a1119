/*
 * Tests MetaField, MetaData and PlanParams on values built in memory, with nothing read from a
 * database. The `field` helper fills the five MetaField members these tests need, and
 * `sample_meta_data` joins two such fields to one table through indices and a name map. The
 * MetaField tests cover which `load_to_1c_method` values place a field in the main table, the
 * extension table or both, and how `get_1c_name` picks the platform or extension name. The clone
 * test compares lookups that go through those indices and maps, then changes the copy to show that
 * the original does not move. The PlanParams tests cover the section-id lookup, which stops the
 * process with code 101 on a missing key, and the bands of the indicator colour.
 */
#include "db/meta_data.h"
#include "params/plan_sections.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/uid.h"
#include "db/meta_field.h"
#include "db/meta_table.h"
#include "params/plan_params.h"

namespace {

using tekro::MetaData;
using tekro::MetaField;
using tekro::MetaTable;
using tekro::PlanParams;
using tekro::Uid;

// Sets only the table, the field names and the load method; every other MetaField member keeps its
// default, so `meta_table_i` has to be set by hand where a test needs it.
MetaField field(std::string table, std::string name, std::string name_1c, std::optional<std::string> ext_name,
                int32_t load_to_1c_method) {
  MetaField f;
  f.table_pg_name = std::move(table);
  f.field_pg_name = std::move(name);
  f.field_1c_name = std::move(name_1c);
  f.field_1c_ext_name = std::move(ext_name);
  f.load_to_1c_method = load_to_1c_method;
  return f;
}

// Each load method is checked against both halves of the split: -2 and 1 give the main table only,
// 2 gives the extension only, 12 and 21 give both, and the other values tried give neither.
TEST(MetaFieldTest, IsInThisTableSplit) {
  struct Case {
    int32_t method;
    bool in_main;
    bool in_extension;
  };
  const Case cases[] = {
      {-2, true, false}, {1, true, false},  {2, false, true},  {12, true, true},  {21, true, true},
      {0, false, false}, {5, false, false}, {-1, false, false}, {3, false, false}, {22, false, false},
  };
  for (const Case& c : cases) {
    // Failures report the load method of the row that failed.
    SCOPED_TRACE(c.method);
    MetaField f = field("items", "item_id", "_idrref", "_fld1rref", c.method);
    EXPECT_EQ(f.is_in_this_table_split(false), c.in_main);
    EXPECT_EQ(f.is_in_this_table_split(true), c.in_extension);
  }
}

// `get_1c_name(true)` returns the extension name and `get_1c_name(false)` the platform name,
// whatever the load method is.
TEST(MetaFieldTest, Get1cName) {
  MetaField with_ext = field("items", "item_id", "_fld10rref", "_fld20rref", 12);
  EXPECT_EQ(with_ext.get_1c_name(false), "_fld10rref");
  EXPECT_EQ(with_ext.get_1c_name(true), "_fld20rref");

  MetaField main_only = field("items", "name", "_fld11", std::nullopt, 1);
  EXPECT_EQ(main_only.get_1c_name(false), "_fld11");
  // An absent extension name ends the process with code 101, and the message names the table and
  // the field; the dots are escaped because the expected text is a regular expression.
  EXPECT_EXIT(main_only.get_1c_name(true), testing::ExitedWithCode(101),
              "field_1c_ext_name is empty\\. table_pg_name = items, field_pg_name = name");

  // An empty name is still a name: only an absent one stops.
  MetaField empty_ext = field("items", "qty", "_fld12", "", 12);
  EXPECT_EQ(empty_ext.get_1c_name(true), "");
}

// Two fields of table "items": the first has no extension name and the second has one, and the
// table reaches both through `meta_field_indices` and the name map. Each id map gets a single
// entry.
MetaData sample_meta_data() {
  MetaData meta;
  meta.meta_fields.push_back(field("items", "item_id", "_idrref", std::nullopt, 1));
  meta.meta_fields.push_back(field("items", "name", "_description", "_fld5", 12));
  // `field()` leaves `meta_table_i` at its default, so both fields are pointed at table 0 here.
  meta.meta_fields[0].meta_table_i = 0;
  meta.meta_fields[1].meta_table_i = 0;
  MetaTable table;
  table.table_pg_name = "items";
  table.table_1c_name = "_reference10";
  table.table_1c_ext_name = "_reference10x1";
  table.number_of_fields = 2;
  table.meta_field_indices = {0, 1};
  table.pg_field_name_to_meta_field_i = {{"item_id", 0}, {"name", 1}};
  meta.meta_tables.push_back(table);
  meta.build_type_to_uid[1] = Uid::from_uid_str("00000000-0000-0000-0000-00000000b001");
  meta.resource_type_to_uid[1] = Uid::from_uid_str("00000000-0000-0000-0000-00000000a001");
  meta.plan_section_type_to_uid[tekro::SECTION_MRP] = Uid::from_uid_str("00000000-0000-0000-0000-00000000c002");
  meta.common_plan_id = Uid::from_uid_str("00000000-0000-0000-0000-00000000d001");
  return meta;
}

TEST(MetaDataTest, CloneAnswersAlikeAndIsIndependent) {
  MetaData original = sample_meta_data();
  MetaData copy = original.clone();

  // Collects answers that are reached through the name map, the index list and the id maps, so
  // equal tuples show that the copy resolves the same lookups to the same values.
  auto lookups = [](const MetaData& m) {
    const MetaTable& table = m.meta_tables.at(0);
    size_t name_i = table.pg_field_name_to_meta_field_i.find(std::string_view("name"))->second;
    return std::make_tuple(m.meta_fields.size(), table.table_1c_ext_name, table.meta_field_indices,
                           m.meta_fields.at(name_i).get_1c_name(true), m.meta_fields.at(name_i).meta_table_i,
                           m.build_type_to_uid.at(1), m.resource_type_to_uid.at(1),
                           m.plan_section_type_to_uid.at(tekro::SECTION_MRP), m.common_plan_id);
  };
  EXPECT_EQ(lookups(copy), lookups(original));

  // Every member changed below is a vector, a map or a value inside the copy. If the clone shared
  // any of them with the original, `lookups(original)` would no longer equal `before`.
  auto before = lookups(original);
  copy.meta_fields[1].field_1c_ext_name = "_changed";
  copy.meta_tables[0].meta_field_indices.push_back(9);
  copy.meta_tables[0].pg_field_name_to_meta_field_i["name"] = 0;
  copy.plan_section_type_to_uid[tekro::SECTION_MRP] = Uid{};
  copy.common_plan_id = Uid{};
  EXPECT_EQ(lookups(original), before);
  // The extra assignment through `operator[]` overwrote an existing key in the copy, and the
  // original map still holds only its two keys.
  EXPECT_EQ(original.meta_tables[0].pg_field_name_to_meta_field_i.size(), 2u);
}

// Maps each section code to a uid whose last group ends in "c" followed by the code, so the
// expectations below show SECTION_MRP giving …c2 and SECTION_COMMON giving …c1.
PlanParams params_with_sections() {
  PlanParams params;
  for (int32_t code : {tekro::SECTION_COMMON, tekro::SECTION_MRP, tekro::SECTION_APS, tekro::SECTION_MES})
    params.plan_section_type_to_uid[code] =
        Uid::from_uid_str(fmt::format("00000000-0000-0000-0000-0000000000c{}", code));
  return params;
}

TEST(PlanParamsTest, GetSectionId) {
  PlanParams params = params_with_sections();
  EXPECT_EQ(params.get_section_id(tekro::SECTION_MRP), Uid::from_uid_str("00000000-0000-0000-0000-0000000000c2"));
  EXPECT_EQ(params.get_section_id(tekro::SECTION_COMMON), Uid::from_uid_str("00000000-0000-0000-0000-0000000000c1"));
  // Codes with no entry, and an empty PlanParams, stop the process with code 101 rather than
  // returning a default uid.
  EXPECT_EXIT(params.get_section_id(0), testing::ExitedWithCode(101), "no entry found for key");
  EXPECT_EXIT(params.get_section_id(5), testing::ExitedWithCode(101), "no entry found for key");
  EXPECT_EXIT(PlanParams{}.get_section_id(tekro::SECTION_MRP), testing::ExitedWithCode(101), "no entry found for key");
}

TEST(PlanParamsTest, GetIndicatorColor) {
  PlanParams params;
  params.min_green_indicator_time_secs = 86400;
  struct Case {
    int32_t buffer;
    int32_t expected;
  };
  // With a threshold of 86400 s, any negative buffer (down to INT32_MIN) gives 4, a buffer from 0
  // to 86399 gives 3, and 86400 or more (up to INT32_MAX) gives 2. When the second argument is
  // true, every buffer gives 0.
  const Case cases[] = {{INT32_MIN, 4}, {-1, 4}, {0, 3}, {86399, 3}, {86400, 2}, {INT32_MAX, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    EXPECT_EQ(params.get_indicator_color(c.buffer, false), c.expected);
    EXPECT_EQ(params.get_indicator_color(c.buffer, true), 0);
  }
  // With no green threshold a zero buffer is already green.
  params.min_green_indicator_time_secs = 0;
  // With a threshold of 0, the boundary between 3 and 2 falls at 0, and -1 still gives 4.
  EXPECT_EQ(params.get_indicator_color(0, false), 2);
  EXPECT_EQ(params.get_indicator_color(-1, false), 4);
}

}  // namespace
