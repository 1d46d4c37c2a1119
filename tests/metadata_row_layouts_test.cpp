// The read layouts of the metadata tables meta_fields, meta_tables and
// object_types, with the treatment of the names they carry.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/error.h"
#include "core/row_reader.h"
#include "db/meta_field.h"
#include "db/meta_table.h"
#include "db/object_type.h"
#include "support/copy_line.h"

namespace tekro {
namespace {

using Columns = std::vector<std::string_view>;


// Parses one COPY line, given as its separate field texts, into a Row, with `NoData{}` as the
// context the read gets.
template <class Row>
Row read(const std::vector<std::string_view>& fields) {
  return testing::read_copy_line<Row>(fields, NoData{});
}

// Column order is the order in which fields are read: each `read<…>` call below passes its texts
// in exactly this order, so a change here moves every value.
TEST(MetadataRowLayoutsTest, ColumnListsInReadOrder) {
  EXPECT_EQ(column_names_of<MetaField>(),
            (Columns{"table_pg_name", "line_number", "field_pg_name", "field_1c_name", "field_1c_ext_name",
                     "ext_data_type", "data_type", "is_uid_1c", "load_to_1c_method"}));
  EXPECT_EQ(column_names_of<MetaTable>(),
            (Columns{"table_pg_name", "table_1c_name", "table_1c_ext_name", "number_of_fields"}));
  EXPECT_EQ(column_names_of<ObjectType>(), (Columns{"object_type_id", "object_type_code", "partition_name"}));
}

// System and main platform column names are found in lowercase; the
// extension name and the table names keep their case.
TEST(MetadataRowLayoutsTest, MetaFieldNamesAndCase) {
  // Only `field_pg_name` and `field_1c_name` come back lowercased here. The table name and the
  // extension name keep their case, "t" reads as true, and the read leaves `meta_table_i` unset.
  MetaField field = read<MetaField>(
      {"Requirements", "4", "Item_ID", "_Fld512RRef", "_Fld612RRef", "quantity", "bytea", "t", "12"});
  EXPECT_EQ(field.table_pg_name, "Requirements");
  EXPECT_EQ(field.line_number, 4);
  EXPECT_EQ(field.field_pg_name, "item_id");
  EXPECT_EQ(field.field_1c_name, "_fld512rref");
  EXPECT_EQ(field.field_1c_ext_name, "_Fld612RRef");
  EXPECT_EQ(field.ext_data_type, "quantity");
  EXPECT_EQ(field.data_type, "bytea");
  EXPECT_TRUE(field.is_uid_1c);
  EXPECT_EQ(field.load_to_1c_method, 12);
  EXPECT_EQ(field.meta_table_i, UNINITIALIZED_INDEX);

  // Each of these texts reads as an absent extension name: the empty text, the COPY null marker
  // \N, "0" and the nil uid.
  for (std::string_view absent : {"", "\\N", "0", "00000000-0000-0000-0000-000000000000"})
    EXPECT_EQ(read<MetaField>({"builds", "1", "plan_id", "_fld1", absent, "", "bytea", "t", "1"}).field_1c_ext_name,
              std::nullopt)
        << absent;
}

// A name that is not a plain identifier could change a statement it goes
// into, so it is replaced, with a warning on standard output.
TEST(MetadataRowLayoutsTest, NamesThatAreNotPlainIdentifiersAreReplaced) {
  ::testing::internal::CaptureStdout();
  // A semicolon and spaces, an embedded quote, and a trailing space each make a name invalid, so
  // it is replaced by "invalid_identifier". The extension name "_fld$2" keeps its "$" and is
  // stored as read.
  MetaField field =
      read<MetaField>({"builds; DROP TABLE plans", "1", "a\"b", "_fld1 ", "_fld$2", "", "text", "f", "1"});
  // "-" makes the platform table name invalid. The empty extension table name stays empty: it is
  // not replaced and not treated as invalid.
  MetaTable table = read<MetaTable>({"builds", "_Reference1-", "", "3"});
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(field.table_pg_name, "invalid_identifier");
  EXPECT_EQ(field.field_pg_name, "invalid_identifier");
  EXPECT_EQ(field.field_1c_name, "invalid_identifier");
  EXPECT_EQ(field.field_1c_ext_name, "_fld$2");
  EXPECT_EQ(table.table_pg_name, "builds");
  EXPECT_EQ(table.table_1c_name, "invalid_identifier");
  EXPECT_EQ(table.table_1c_ext_name, "");
  // The warning on standard output carries the rejected text as read.
  EXPECT_NE(printed.find("builds; DROP TABLE plans"), std::string::npos) << printed;
}

TEST(MetadataRowLayoutsTest, MetaTableAndObjectTypeRows) {
  // A table read from its row has no field indices and no name map yet.
  MetaTable table = read<MetaTable>({"Requirements", "_InfoRg512", "_InfoRg612", "55"});
  EXPECT_EQ(table.table_pg_name, "Requirements");  // not lowercased
  EXPECT_EQ(table.table_1c_name, "_InfoRg512");
  EXPECT_EQ(table.table_1c_ext_name, "_InfoRg612");
  EXPECT_EQ(table.number_of_fields, 55);
  EXPECT_TRUE(table.meta_field_indices.empty());
  EXPECT_TRUE(table.pg_field_name_to_meta_field_i.empty());

  ObjectType type = read<ObjectType>({"a1b2c3d4-0000-4000-8000-000000000001", "3", "Plan_Sections"});
  EXPECT_EQ(type.object_type_id, Uid::from_uid_str("a1b2c3d4-0000-4000-8000-000000000001"));
  EXPECT_EQ(type.object_type_code, 3);
  EXPECT_EQ(type.partition_name, "Plan_Sections");  // as read, case kept
}

// The partitions are compared by their exact text, which is why "Plan_Sections" is not refused.
TEST(MetadataRowLayoutsTest, UpperCaseIdsAreRefusedOnlyWhereTheirTextSelectsRows) {
  // The common plan's and the sections' ids go into statements and result
  // rows as the system writes them; the build and resource types are only
  // compared by value.
  struct Case {
    std::string_view partition;
    bool refused;
  };
  const Case cases[] = {{"plans", true},
                        {"plan_sections", true},
                        {"build_types", false},
                        {"resource_types", false},
                        {"Plan_Sections", false},
                        {"other", false}};
  // The same uid in upper case, used to see which partitions refuse it.
  constexpr std::string_view UPPER = "A1B2C3D4-0000-4000-8000-00000000000F";
  const Uid value = Uid::from_uid_str("a1b2c3d4-0000-4000-8000-00000000000f");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partition);
    // The lowercase form is accepted for every partition.
    EXPECT_EQ(read<ObjectType>({"a1b2c3d4-0000-4000-8000-00000000000f", "1", c.partition}).object_type_id, value);
    if (c.refused) {
      // Only "plans" and "plan_sections" throw Error for an upper-case id.
      EXPECT_THROW(read<ObjectType>({UPPER, "1", c.partition}), Error);
    } else {
      EXPECT_EQ(read<ObjectType>({UPPER, "1", c.partition}).object_type_id, value);
      // For every other partition, upper-case and mixed-case forms parse to the same value as the
      // lowercase form.
      EXPECT_EQ(read<ObjectType>({"a1B2c3D4-0000-4000-8000-00000000000F", "1", c.partition}).object_type_id, value);
    }
  }
}

// Text that does not parse throws Error for the row: a non-integer `line_number`, "yes" where a
// boolean is read, \N in `number_of_fields`, and an empty `object_type_code`.
TEST(MetadataRowLayoutsTest, UnparsableFieldsFailTheRow) {
  EXPECT_THROW(read<MetaField>({"builds", "x", "plan_id", "_fld1", "", "", "bytea", "t", "1"}), Error);
  EXPECT_THROW(read<MetaField>({"builds", "1", "plan_id", "_fld1", "", "", "bytea", "yes", "1"}), Error);
  EXPECT_THROW(read<MetaTable>({"builds", "_t1", "", "\\N"}), Error);
  EXPECT_THROW(read<ObjectType>({"a1b2c3d4-0000-4000-8000-000000000001", "", "plans"}), Error);
}

// Each line here lacks only its last column, and the process exits with code 101 naming that
// column after "row_name:".
TEST(MetadataRowLayoutsDeathTest, ShortLinesStopNamingTheMissingColumn) {
  EXPECT_EXIT(read<MetaField>({"builds", "1", "plan_id", "_fld1", "", "", "bytea", "t"}),
              ::testing::ExitedWithCode(101), "row_name: load_to_1c_method\\.");
  EXPECT_EXIT(read<MetaTable>({"builds", "_t1", ""}), ::testing::ExitedWithCode(101),
              "row_name: number_of_fields\\.");
  EXPECT_EXIT(read<ObjectType>({"a1b2c3d4-0000-4000-8000-000000000001", "1"}), ::testing::ExitedWithCode(101),
              "row_name: partition_name\\.");
}

}  // namespace
}  // namespace tekro
