// Internal column mapping: which platform columns a pass lists, in which
// order, with which options and defaults, and the metadata faults that stop
// the process before anything is written.
#include "params/plan_sections.h"
#include "writing/internal_columns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/row_writer.h"
#include "support/result_row_fixture.h"

namespace tekro {
namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using testing::FieldDef;
using testing::SampleRow;
using testing::TableDef;
using Names = std::vector<std::string>;

// Expected text for an unset reference: two backslashes, an 'x' and 32 zero digits. It is the
// default for reference columns and the value written for empty references.
const std::string ZERO_REF = "\\\\x" + std::string(32, '0');

// One pass's column list, kept as two parallel vectors: opts[i] holds the write options of
// names[i].
struct Inspected {
  Names names;
  std::vector<FieldWriteOpts> opts;
};

// Runs the sample row through an inspector and then appends the unused metadata columns. The
// layout always uses the sample plan parameters, so `params` changes only the options the
// inspector derives (such as multipliers), never the column names. The metadata is static, so
// every call shares one copy.
Inspected inspect_sample(bool is_extension, const PlanParams* params) {
  static const MetaData meta = testing::sample_meta_data();
  PlanParams layout_params = testing::sample_plan_params();
  ColumnNameInspectorInternal inspector(meta, 0, is_extension, params);
  // The inspector is the sink here, so writing the row records each column's name and options in
  // the order the layout puts them.
  write_row(SampleRow{}, inspector, layout_params, true, SECTION_MRP, is_extension);
  inspector.add_unused_columns();
  return {inspector.col_names, inspector.field_write_opts};
}

TEST(InternalColumnsTest, MainPassListsPutColumnsThenUnusedOnes) {
  PlanParams params = testing::sample_plan_params();
  Inspected main = inspect_sample(false, &params);
  EXPECT_EQ(main.names,
            (Names{"_fld1", "_fld2", "_fld3", "_fld4", "_fld5", "_fld6", "_fld7", "_fld8", "_fld9", "_fld10",
                   "_fld11", "_fld12", "_fld13", "_fld14", "_fld15_type", "_fld15_rrref", "_fld15_rtref", "_fld15_s",
                   "_fld16",
                   // Unused: extension-only fields and method 7 are left out; the
                   // type-code field's _fld15_type is listed already; the two
                   // fields sharing _fld24 give it once.
                   "_fld19", "_fld20", "_fld21", "_fld22", "_fld23", "_fld24"}));
  // opts_of and the index loop below depend on the two vectors having the same length.
  ASSERT_EQ(main.opts.size(), main.names.size());

  // Returns the options of the first column with this name. An unknown name records a failure and
  // yields default options, so the expectation that follows fails instead of reading past the
  // vector.
  auto opts_of = [&](std::string_view name) {
    for (size_t i = 0; i < main.names.size(); ++i)
      if (main.names[i] == name) return main.opts[i];
    ADD_FAILURE() << name;
    return FieldWriteOpts{};
  };
  // The multipliers show up in the written line. The quantity 12345 with multiplier 1000 becomes
  // "12.345", and the norm 2'500'000 with 1'000'000 becomes "2.500000".
  EXPECT_EQ(opts_of("_fld5").multiplier, 1000);  // quantity
  EXPECT_EQ(opts_of("_fld5").base_multiplier, std::nullopt);
  EXPECT_EQ(opts_of("_fld6").multiplier, 1'000'000);  // norm
  // The worktime has both multipliers at 1000. In the line test its raw value 90 is written as
  // "90.000".
  EXPECT_EQ(opts_of("_fld7").multiplier, 1000);       // worktime
  EXPECT_EQ(opts_of("_fld7").base_multiplier, 1000);
  EXPECT_EQ(opts_of("_fld8").multiplier, 100);  // piece percent
  EXPECT_FALSE(opts_of("_fld4").force_write_uid_as_text);
  EXPECT_TRUE(opts_of("_fld11").force_write_uid_as_text);  // identifier in a text column
  EXPECT_FALSE(opts_of("_fld15_rrref").force_write_uid_as_text);
  // The first 19 names are the columns the layout puts (_fld1 to _fld14, four for _fld15, then
  // _fld16), and none of them has a default. Only the appended unused columns get one.
  for (size_t i = 0; i < 19; ++i) EXPECT_EQ(main.opts[i].default_value, std::nullopt) << main.names[i];
  // Each unused column's default follows its data type, matching the DefaultTexts cases.
  EXPECT_EQ(opts_of("_fld19").default_value, ZERO_REF);  // reference of data type text
  EXPECT_EQ(opts_of("_fld20").default_value, "0");
  EXPECT_EQ(opts_of("_fld21").default_value, "f");
  EXPECT_EQ(opts_of("_fld22").default_value, "1970-01-01 00:00:00");
  EXPECT_EQ(opts_of("_fld23").default_value, "");
  for (const FieldWriteOpts& o : main.opts) EXPECT_TRUE(o.is_internal);

  // Without plan parameters no column is scaled.
  Inspected unscaled = inspect_sample(false, nullptr);
  // Without plan parameters the layout and names stay the same. Only the scaling is dropped.
  EXPECT_EQ(unscaled.names, main.names);
  for (const FieldWriteOpts& o : unscaled.opts) EXPECT_EQ(o.multiplier, std::nullopt);
}

TEST(InternalColumnsTest, ExtensionPassUsesExtensionNames) {
  PlanParams params = testing::sample_plan_params();
  Inspected ext = inspect_sample(true, &params);
  // The extension pass lists only fields that have an extension name, under that name.
  EXPECT_EQ(ext.names, (Names{"_fld1x", "_fld2x", "_fld3x", "_fld17x", "_fld18x", "_fld21x"}));
  // Index 3 is _fld17x, which is scaled like a quantity. Index 5 is _fld21x, an unused boolean
  // with default "f".
  EXPECT_EQ(ext.opts[3].multiplier, 1000);
  EXPECT_EQ(ext.opts[5].default_value, "f");
}

// Two passes over the same row: the inspector collects the options, then the writer formats values
// with them. The writer is built after add_unused_columns, so it also writes the defaults of the
// unused columns.
TEST(InternalColumnsTest, WrittenLineMatchesTheColumnList) {
  PlanParams params = testing::sample_plan_params();
  MetaData meta = testing::sample_meta_data();
  ColumnNameInspectorInternal inspector(meta, 0, false, &params);
  // made_note holds one backslash, and the written field shows it doubled.
  SampleRow row{.sample_id = 7,
                .qty = 12345,
                .norm = 2'500'000,
                .worktime = 90,
                .due_date = NaiveDateTime::from_ymd_hms(2024, 3, 1),
                .opt_id = Uid::from_uid_str("01234567-89ab-cdef-0123-456789abcdef"),
                .note = "n",
                .made_note = "a\\b",
                .erp_basis = MultiType::of_string("осн"),
                .is_incorrect = true};
  write_row(row, inspector, params, true, SECTION_MRP, false);
  inspector.add_unused_columns();
  // The writer takes the options positionally, so the second write_row must put columns in the
  // same order as the first.
  RowWriterInternal writer(inspector.field_write_opts);
  write_row(row, writer, params, true, SECTION_MRP, false);
  // new_line emits the unused columns' defaults and ends the line with '\n'. The last six expected
  // fields are those defaults for _fld19 to _fld24.
  writer.new_line();
  std::string expected;
  std::vector<std::string> fields = {
      "\\\\x44445555555555553333222211111111",  // plan_id as bytea
      "\\\\x00000000000000020000000000000000",  // section 2
      "7",
      ZERO_REF,
      "12.345",
      "2.500000",
      "90.000",
      "0.00",
      "2024-03-01 00:00:00",
      "1970-01-01 00:00:00",
      "01234567-89ab-cdef-0123-456789abcdef",
      "0",
      "n",
      "a\\\\b",
      "5",
      ZERO_REF,
      "\\\\x00000000",
      "осн",
      "t",
      ZERO_REF,
      "0",
      "f",
      "1970-01-01 00:00:00",
      "",
      "0",
  };
  // Fields are joined by '\x02', with no separator before the first field.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) expected.push_back('\x02');
    expected += fields[i];
  }
  expected.push_back('\n');
  EXPECT_EQ(writer.buf, expected);
}

TEST(InternalColumnsTest, DefaultTexts) {
  // With the second argument true the result is the empty reference whatever the type. With false
  // the default depends on the type.
  EXPECT_EQ(internal_data_type_default_value("text", true), ZERO_REF);
  EXPECT_EQ(internal_data_type_default_value("boolean", true), ZERO_REF);
  EXPECT_EQ(internal_data_type_default_value("text", false), "");
  EXPECT_EQ(internal_data_type_default_value("bigint", false), "0");
  EXPECT_EQ(internal_data_type_default_value("integer", false), "0");
  EXPECT_EQ(internal_data_type_default_value("boolean", false), "f");
  EXPECT_EQ(internal_data_type_default_value("timestamp", false), "1970-01-01 00:00:00");
}

// A one-table metadata for the stop cases.
MetaData small_meta(std::vector<FieldDef> fields) {
  // The stop cases build a single table "t" from the given field rows.
  return testing::make_meta_data({TableDef{"t", "_t", "_tx", std::move(fields)}});
}

// Puts one column and then appends the unused ones, so a fault in either step stops the process.
void put_one(const MetaData& meta, std::string_view column, bool is_extension, const PlanParams* params) {
  ColumnNameInspectorInternal inspector(meta, 0, is_extension, params);
  inspector.put(column, int64_t(0));
  inspector.add_unused_columns();
}

// Each EXPECT_EXIT runs its statement in a child process, and every metadata fault exits with code
// 101.
TEST(InternalColumnsDeathTest, MetadataThatDoesNotFitStops) {
  PlanParams params = testing::sample_plan_params();
  MetaData meta = small_meta({
      {"f1", "_f1", std::nullopt, "", "integer", false, 1},
      {"f2", "_f2", "_f2x", "", "integer", false, 2},
      {"f7", "_f7", std::nullopt, "", "integer", false, 7},
      {"f12", "_f12", std::nullopt, "", "integer", false, 12},
      {"loss", "_f8", std::nullopt, "tech_losses_percent", "integer", false, 1},
      {"basis", "_f9", std::nullopt, "", "integer", false, 1},
      {"odd", "_f10", std::nullopt, "", "money", false, 1},
      {"same", "_f1", std::nullopt, "", "integer", false, 1},
  });
  EXPECT_EXIT(put_one(meta, "nope", false, &params), ExitedWithCode(101), HasSubstr("No such metafield: t.nope"));
  // Method 2 in a main pass stops and the message names the method. Method 7 does the same.
  EXPECT_EXIT(put_one(meta, "f2", false, &params), ExitedWithCode(101),
              HasSubstr("is_extension: false, table: t, field: f2, method: 2"));
  EXPECT_EXIT(put_one(meta, "f7", false, &params), ExitedWithCode(101),
              HasSubstr("is_extension: false, table: t, field: f7, method: 7"));
  // In an extension pass a field without an extension name stops.
  EXPECT_EXIT(put_one(meta, "f12", true, &params), ExitedWithCode(101),
              HasSubstr("field_1c_ext_name is empty. table_pg_name = t, field_pg_name = f12"));
  // With plan parameters, a field of kind tech_losses_percent must carry that name. "loss" fails
  // the equality check.
  EXPECT_EXIT(put_one(meta, "loss", false, &params), ExitedWithCode(101),
              HasSubstr("left: \"loss\"\n right: \"tech_losses_percent\""));
  // A multi-type column maps to _f9, which does not end in "_type", so the process stops.
  EXPECT_EXIT(
      {
        ColumnNameInspectorInternal inspector(meta, 0, false, &params);
        inspector.put_multi_type("basis_type", "basis", MultiType::none());
      },
      ExitedWithCode(101), HasSubstr("Имя поля должно заканчиваться на _type: _f9"));
  // Unused column of an unknown type ("odd").
  EXPECT_EXIT(put_one(meta, "f1", false, &params), ExitedWithCode(101), HasSubstr("Unknown postgres datatype: money"));
  // Two layout columns on one platform column.
  EXPECT_EXIT(
      {
        ColumnNameInspectorInternal inspector(meta, 0, false, &params);
        inspector.put("f1", int32_t(0));
        inspector.put("same", int32_t(0));
      },
      ExitedWithCode(101), HasSubstr("column: _f1"));
}

TEST(InternalColumnsTest, TechLossPercentAndUnparamedTechLoss) {
  PlanParams params = testing::sample_plan_params();
  MetaData meta = small_meta({{"tech_losses_percent", "_f1", std::nullopt, "tech_losses_percent", "integer", false, 1},
                              {"loss", "_f2", std::nullopt, "tech_losses_percent", "integer", false, 1}});
  ColumnNameInspectorInternal inspector(meta, 0, false, &params);
  inspector.put("tech_losses_percent", int64_t(0));
  // The correctly named tech-loss field is scaled by 10.
  EXPECT_EQ(inspector.field_write_opts[0].multiplier, 10);
  // Without plan parameters the kind is not looked at.
  ColumnNameInspectorInternal unparamed(meta, 0, false, nullptr);
  // With no parameters the kind/name mismatch that stopped "loss" above passes, and only _f2 is
  // listed.
  unparamed.put("loss", int64_t(0));
  EXPECT_EQ(unparamed.col_names, (Names{"_f2"}));
}

}  // namespace
}  // namespace tekro
